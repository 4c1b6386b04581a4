// The Set panel's commands: Update (the flagged settings to the instrument)
// and Date/Time Set (the PC clock to the instrument).
#include "SetPanel.h"

#include "BusyState.h"
#include "DateFormat.h"
#include "Dialogs.h"
#include "Globals.h"
#include "GridCellEditor.h"
#include "OleDate.h"
#include "OptionChecks.h"
#include "InstrumentSession.h"
#include "PanelContext.h"
#include "ResText.h"
#include "clsInstrument.h"
#include "frmUpload.h"
#include "uclZdif.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <memory>

namespace {
const QColor Green(0, 192, 0);
const QColor Red(255, 0, 0);
// Information-box lines of a refused upload and of a refused clock.
constexpr int UploadFailedText = 9201;
constexpr int ClockFailedText = 9202;
// Update, Date/Time Set or the detail settings' OK without a read of the
// instrument now connected.
constexpr int ReadFirstText = 9211;
// Update with a refused entry in the open grid cell.
constexpr int ImproperCellText = 9217;
// The settings an upload did not get into the instrument, by name.
constexpr int NotTakenText = 9461;
constexpr int NotSentText = 9462;
constexpr int CommitName = 9463;
constexpr int ListEntryName = 9464;

// A settings write named as the panels and the detail settings name it.
QString SettingName(const QString& key)
{
    static const QHash<QString, int> captions = {
        { "XZ,W", 5211 },
        { "XS,W,****", 5210 },
        { "IN,W", 5209 },
        { "GJ,W", 5648 },
        { "AP,W", 8004 },
        { "SD,W", 8010 },
        { "SM,W", 8011 },
        { "XW,W", 8009 },
        { "XT,W", 8023 },
        { "UQ,W", 8027 },
        { "AM,W", 8028 },
        { "BU,W", 5678 },
        { "WB,W", 8033 },
        { "AF,W", 8037 },
        { "AT,W", 8022 },
        { "A1,W", 5650 },
        { "A2,W", 5651 },
        { "SA,W", 5654 },
        { "AS,W", 5652 },
        { "AW,W", 5653 },
        { "SC,W", 8007 },
        { "XP,W", 5223 },
        { "SJ,W", 8019 },
        { "SG,W", 8020 },
        { "DW,W", CommitName },
    };
    // The captions' notes of length and range are left out.
    static const QRegularExpression note(
        QStringLiteral("\\s*[(\\x{FF08}][^()\\x{FF08}\\x{FF09}]*[)\\x{FF09}]\\s*$"));
    const auto caption = [](int id) { return LoadResText(id).remove(note).trimmed(); };
    if (const auto it = captions.find(key); it != captions.end())
        return caption(it.value());
    if (key.size() == 9
        && (key.startsWith(QLatin1String("XS,W,")) || key.startsWith(QLatin1String("XZ,W,")))) {
        bool ok = false;
        const int index = key.mid(5).toInt(&ok, 16);
        if (ok)
            return LoadResText(
                ListEntryName, caption(key.startsWith(QLatin1String("XS")) ? 8038 : 8042), index + 1);
    }
    return key.left(2);
}

QString SettingNames(const QStringList& keys)
{
    QStringList names;
    for (const QString& k : keys)
        names << SettingName(k);
    return names.join(QStringLiteral(", "));
}

// The progress dialog of one command, closed when the command ends.
struct UploadProgress {
    explicit UploadProgress(PanelContext& context)
        : dialog(new frmUpload(&context.Link(), &context.Window()))
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // titled before it shows: the window manager keeps the first title it saw
        dialog->lblUpload->setText(LoadResText(6001));
        dialog->setWindowTitle(LoadResText(6057));
        dialog->show();
    }
    ~UploadProgress() { dialog->close(); }
    std::unique_ptr<frmUpload> dialog;
};
} // namespace

bool SetPanel::LinkBusy() const
{
    if (Session.Running() || BusyState() != 0)
        return true;
    switch (Context.Link().Status()) {
    case LinkDumpListRunning:
    case LinkRequestRunning:
    case LinkCommandRunning:
    case LinkBlockRunning: return true;
    default: return false;
    }
}

SetPanel::UploadResult SetPanel::RunUpload(const std::function<bool()>& operation, bool writes)
{
    UploadProgress progress(Context);
    // Right before the first write: the instrument on the wire must be the one read.
    if (writes && !Session.InstrumentStillTheOneRead())
        return UploadResult::Refused;
    Context.Link().AddLog(LoadResText(5535, FormatOleDate(OleNow(), QStringLiteral("General Date"))));
    Session.AppendInfoText(LoadResText(5428), Green);
    return operation() ? UploadResult::Done : UploadResult::Failed;
}

bool SetPanel::RefuseUnlessRead(QWidget* parent)
{
    if (Session.SettingsFromConnectedInstrument())
        return false;
    AppDialogs().MsgBox(parent, LoadResText(ReadFirstText), vbOKOnly | vbExclamation, LoadResText(5001));
    return true;
}

void SetPanel::cmdOption_Click(int index)
{
    if (index != 0 && index != 1)
        return;
    // One link operation at a time: a click that arrives while another one
    // (a download, the automatic mode, an upload in progress) waits is refused.
    if (LinkBusy() || !Session.BeginLinkOperation()) {
        QApplication::beep();
        return;
    }
    // From the click on the command runs, its questions included: the port
    // scan, the connect poll and the automatic mode wait for its end.
    struct EndOperation {
        InstrumentSession* session;
        ~EndOperation() { session->EndLinkOperation(); }
    } end { &Session };
    // Settings and the clock go only to the instrument they were read from.
    if (RefuseUnlessRead(&Context.Window()))
        return;
    // A box still being edited gives its text to the model first.
    for (int i = 0; i < 3; ++i)
        if (txtOption[i]->hasFocus())
            txtOption_Validate(i);
    clsInstrument& in = Context.Instrument();
    uclZdif* link = &Context.Link();
    const auto confirmed = [&] {
        if (Session.AskDuringOperation(&Context.Window(), LoadResText(5309), vbYesNo | vbQuestion,
                                                 LoadResText(5310))
            != vbYes)
            return false;
        // The question may have outlasted the connection it was asked in.
        return !RefuseUnlessRead(&Context.Window());
    };

    if (index == 0) {
        // So does a grid cell, through the same checks: a refused entry
        // stops the upload with nothing sent, and says so.
        if (m_optionEditor->Editing() && !m_optionEditor->Commit()) {
            // An out-of-range number was told by the check itself.
            if (!m_cellRefusalTold)
                AppDialogs().MsgBox(&Context.Window(), LoadResText(ImproperCellText, m_optionEditor->Editor()->text()),
                    vbOKOnly | vbCritical, LoadResText(5001));
            return;
        }
        if (!CheckAlarmOrder(in, 0)) {
            AppDialogs().MsgBox(&Context.Window(), LoadResText(5361), vbOKOnly | vbCritical, LoadResText(5362));
            return;
        }
        if (!CheckAutoCalRange(in, 0, in.AutoCalib(0))) {
            AppDialogs().MsgBox(&Context.Window(), LoadResText(5380), vbOKOnly | vbCritical, LoadResText(5381));
            return;
        }
        if (in.GasEnabled(0) == 0) {
            AppDialogs().MsgBox(&Context.Window(), LoadResText(5365), vbOKOnly | vbCritical, LoadResText(5366));
            return;
        }
        if (!confirmed())
            return;
        const bool anything = HasFlaggedSettings(in);
        const bool serialFlagged = in.Change_SerialNo();
        // Nothing flagged sends nothing: no check is needed then.
        const UploadResult result = RunUpload([&] { return link->SetInstrument(&in); }, anything);
        if (serialFlagged && !in.Change_SerialNo())
            Session.NoteSerialWritten();
        if (result == UploadResult::Refused) {
            // Told where the user clicked as well; the panel no longer shows
            // the settings as the connected instrument's.
            ShowCommandFailure(Session.LastWireRefusal());
            return;
        }
        const bool done = result == UploadResult::Done;
        // Nothing flagged is no failure: the instrument already holds the settings.
        if (done || !anything) {
            Session.AppendInfoText(LoadResText(5429), Green);
            if (done)
                AppDialogs().MsgBox(
                    &Context.Window(), LoadResText(5311), vbOKOnly | vbInformation, LoadResText(5312));
            return;
        }
        // Each setting that did not get into the instrument is named; its
        // flags stay, so the panel shows what the next Update sends.
        QStringList lines { LoadResText(UploadFailedText).trimmed() };
        if (!link->NotTaken().isEmpty())
            lines << LoadResText(NotTakenText, SettingNames(link->NotTaken()));
        if (!link->NotSent().isEmpty())
            lines << LoadResText(NotSentText, SettingNames(link->NotSent()));
        Session.AppendInfoText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), Red);
        FillOptionPanel();
        ShowCommandFailure(lines.join(QLatin1Char('\n')));
        return;
    }

    if (!confirmed())
        return;
    const UploadResult result = RunUpload([&] { return link->SetDateTime(OleToDateTime(OleNow())); });
    if (result == UploadResult::Refused) {
        ShowCommandFailure(Session.LastWireRefusal());
        return;
    }
    const bool done = result == UploadResult::Done;
    // The instrument's clock is the PC's only once the instrument took it.
    if (done)
        in.setSysDateOffset(0);
    Session.AppendInfoText(LoadResText(done ? 5429 : ClockFailedText), done ? Green : Red);
    if (done)
        AppDialogs().MsgBox(&Context.Window(), LoadResText(5311), vbOKOnly | vbInformation, LoadResText(5312));
    else
        ShowCommandFailure(LoadResText(ClockFailedText));
}

void SetPanel::ShowCommandFailure(const QString& text)
{
    AppDialogs().MsgBox(&Context.Window(), text.trimmed(), vbOKOnly | vbCritical, LoadResText(5001));
}
