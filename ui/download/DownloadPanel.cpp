// The Download panel's controls as the form design has them, their captions,
// their layout and their defaults; what the session tells, shown on them.
#include "DownloadPanel.h"

#include "Dialogs.h"
#include "DownloadLayout.h"
#include "FormBuild.h"
#include "PanelContext.h"

#include "Globals.h"
#include "ResText.h"
#include "Settings.h"
#include "Twips.h"
#include "clsInstrument.h"
#include "uclZdif.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <initializer_list>

using namespace form;

// Builds the controls parent first and connects the session's signals last, so that every slot
// finds its controls in place. Texts, positions and lamp colours are still unset here;
// SetCaptions, LayoutPanel and InitDefaults supply them.
DownloadPanel::DownloadPanel(PanelContext& context, InstrumentSession& session, QWidget* window)
    : ShellPanel(context, window, 0)
    , Session(session)
{
    for (int i = 0; i < 4; ++i)
        fraDown[i] = frame(this, indexed("fraDown", i));
    SizeTw(fraDown[0], 6000, 612);
    SizeTw(fraDown[1], 3900, 852);
    for (int i = 0; i < 4; ++i) {
        shpStatus[i] = placed<ShellLamp>(fraDown[0], indexed("shpStatus", i), 120, 240, 200, 200);
    }
    // Labels 0, 1, 8 and 9 belong to lamps 0 to 3 in that order; LayoutPanel pairs them by the
    // same list.
    for (int i : {0, 1, 8, 9})
        lblStatus[i] = placed<QLabel>(fraDown[0], indexed("lblStatus", i), 0, 240, i == 0 ? 1092 : 852, 252);
    lblTitle = make<QLabel>(this, indexed("lblTitle", 0));
    rtbLog = make<QTextEdit>(this, QStringLiteral("rtbLog"));
    rtbLog->setReadOnly(true);
    ShowScrollThumbs(rtbLog);

    fraDown3Ceneter = frame(fraDown[3], QStringLiteral("fraDown3Ceneter"), true);
    SizeTw(fraDown3Ceneter, 5055, 975);
    const double tops[3] = {180, 420, 660};
    for (int i = 0; i < 3; ++i) {
        lblStatus[2 + i] = make<QLabel>(fraDown3Ceneter, indexed("lblStatus", 2 + i));
        MoveTwPos(lblStatus[2 + i], 240, tops[i]);
        // Each caption has its value box three indexes further on in the same row: caption 3 and
        // box 6 both sit at 420.
        lblStatus[5 + i] = boxedLabel(fraDown3Ceneter, indexed("lblStatus", 5 + i), 2400, tops[i], 2415, 255);
    }
    picOptionToVelmor = placed<QWidget>(fraDown[3], QStringLiteral("picOptionToVelmor"), 0, 0, 5055, 615);
    lblStatus[11] = placed<QLabel>(picOptionToVelmor, indexed("lblStatus", 11), 240, 60, 2100, 255);
    txtSuffix = placed<QLineEdit>(picOptionToVelmor, QStringLiteral("txtSuffix"), 2400, 0, 2415, 330);
    picOptionToVelmor->hide();

    for (int i = 0; i < 2; ++i)
        chkAutoLoad[i] = make<QCheckBox>(fraDown[1], indexed("chkAutoLoad", i));
    for (int i = 0; i < 6; ++i)
        cmdDown[i] = make<WrapButton>(fraDown[2], indexed("cmdDown", i));
    cmdDown[5]->hide();
    cmdInportDat = make<WrapButton>(fraDown[2], QStringLiteral("cmdInportDat"));
    cmdInportDat->setText(QStringLiteral("LOCAL BIN.DAT IMPORT"));
    cmdInportDat->hide();

    // Nothing can be run until the session reports it: CommandsAvailable opens 0, 1, 2 and 4,
    // while button 3 waits for a RestoreCommands call with released set.
    for (WrapButton* b : cmdDown)
        b->setEnabled(false);
    // Button 5 gets no handler; it stays hidden, and cmdDown_Click refuses its index too.
    for (int i = 0; i < 5; ++i)
        connect(cmdDown[i], &QPushButton::clicked, this, [this, i] { cmdDown_Click(i); });
    connect(cmdInportDat, &QPushButton::clicked, this, [this] { cmdInportDat_Click(); });
    // Qt emits clicked for the user's clicks but not for setChecked, so the corrections made in
    // chkAutoLoad_Click and SettingsRead don't come back as new clicks.
    for (int i = 0; i < 2; ++i)
        connect(chkAutoLoad[i], &QCheckBox::clicked, this, [this, i] { chkAutoLoad_Click(i); });

    using S = InstrumentSession;
    connect(&Session, &S::InfoText, this, &DownloadPanel::AppendInfoText);
    connect(&Session, &S::ClearRunning, this, &DownloadPanel::ShowClearRunning);
    connect(&Session, &S::LampChanged, this, &DownloadPanel::SetLamp);
    connect(&Session, &S::InstrumentChanged, this, &DownloadPanel::ShowDownloadIds);
    connect(&Session, &S::OperationStarted, this, &DownloadPanel::LockCommands);
    connect(&Session, &S::OperationEnded, this, &DownloadPanel::RestoreCommands);
    // When queued, the permission goes into the saved states and takes effect in RestoreCommands.
    // Enabling the buttons at once would open them in the middle of a locked operation.
    connect(&Session, &S::CommandsAvailable, this, [this](bool queued) {
        for (int i : { 0, 1, 2, 4 }) {
            if (queued)
                m_saved[i] = true;
            else
                cmdDown[i]->setEnabled(true);
        }
    });
    connect(&Session, &S::InstrumentDisconnected, this, [this] {
        for (WrapButton* b : cmdDown)
            b->setEnabled(false);
        // The saved states are dropped as well; otherwise RestoreCommands(false) after a
        // disconnect would bring back buttons that were enabled before it.
        m_saved.fill(false);
    });
    connect(&Session, &S::ReadRefused, this, [this] {
        // Cleared in both places, so that the refusal holds whether it arrives during a locked
        // operation or outside one.
        m_saved[3] = false;
        cmdDown[3]->setEnabled(false);
    });
    connect(&Session, &S::AutomaticModeStarted, this, [this] {
        for (QCheckBox* c : chkAutoLoad)
            c->setEnabled(false);
    });
    connect(&Session, &S::AutomaticModeEnded, this, &DownloadPanel::EnableAutoBoxes);
    connect(&Session, &S::Reinitialised, this, [this] {
        ShowDownloadIds();
        EnableAutoBoxes();
    });
}

// ---- what the session tells ----

void DownloadPanel::AppendInfoText(const QString& text, const QColor& colour)
{
    QTextEdit* box = rtbLog;
    // A separate cursor writes at the document's end, wherever the user has put the caret or a
    // selection in the box.
    QTextCursor c(box->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(colour);
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The closing line break leaves an empty last block, so the next text starts on its own line.
    // ShowClearRunning relies on this when it counts blocks.
    c.insertText(line + QLatin1Char('\n'), f);
    box->setTextCursor(c);
    box->ensureCursorVisible();
}

// The first call appends a line and remembers its block; later calls overwrite that line in place,
// so progress doesn't fill the box. A call with first set must therefore come before the others.
void DownloadPanel::ShowClearRunning(const QString& text, bool first)
{
    QTextDocument* doc = rtbLog->document();
    if (first) {
        AppendInfoText(text, InstrumentSession::Progress);
        // Block numbers start at 0 and the last block is the empty one after the line break. In an
        // empty box a one-line text makes two blocks, and 2 - 2 = 0 is the text's own.
        m_clearBlock = doc->blockCount() - 2;
    } else {
        QTextCursor c(doc->findBlockByNumber(m_clearBlock));
        // The selection stops before the block's separator, so insertText replaces only this
        // line's text and the lines after it keep their numbers.
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(InstrumentSession::Progress);
        c.insertText(text, f);
    }
}

void DownloadPanel::ShowDownloadIds()
{
    QWidget* panel = this;
    const bool visible = panel->isVisible();
    // Painting is held back while the three labels change, so they appear together and not one by
    // one.
    panel->setUpdatesEnabled(false);
    const clsInstrument& inst = Context.Instrument();
    // All three conditions must hold. Otherwise the labels are blanked, so that an identity left
    // in the model from elsewhere is not shown as the connected instrument's.
    const bool show = Context.Link().Status() != LinkIdle && inst.CommFlags() && Session.ReadInThisConnection();
    lblStatus[5]->setText(show ? inst.SerialNo() : QString());
    lblStatus[6]->setText(show ? inst.StationID() : QString());
    lblStatus[7]->setText(show ? inst.UserID() : QString());
    panel->setUpdatesEnabled(true);
    if (visible)
        panel->update();
}

void DownloadPanel::SetLamp(int index, InstrumentSession::Lamp state)
{
    // Any state other than Green or Grey shows as red, including one added to the enum later.
    const LampColors& colours = state == InstrumentSession::Lamp::Green ? LampGreen
        : state == InstrumentSession::Lamp::Grey                      ? LampGrey
                                                                      : LampRed;
    shpStatus[index]->setFillColor(colours.Fill);
    shpStatus[index]->setBorderColor(colours.Border);
}

// Takes a snapshot of the buttons before disabling them. A second call without RestoreCommands
// between would save the locked states, and all the buttons would then come back disabled.
void DownloadPanel::LockCommands()
{
    for (std::size_t i = 0; i < cmdDown.size(); ++i) {
        m_saved[i] = cmdDown[i]->isEnabled();
        cmdDown[i]->setEnabled(false);
    }
    for (QCheckBox* c : chkAutoLoad)
        c->setEnabled(false);
}

void DownloadPanel::RestoreCommands(bool released)
{
    // With 0, 1, 2 and 4 saved as enabled, a call without released leaves 3 and 5 disabled; with
    // released all six are enabled, whatever was saved.
    for (std::size_t i = 0; i < cmdDown.size(); ++i)
        cmdDown[i]->setEnabled(released || m_saved[i]);
    EnableAutoBoxes();
}

void DownloadPanel::EnableAutoBoxes()
{
    chkAutoLoad[0]->setEnabled(true);
    // The second box depends on the first: it can be used only while the first is checked.
    chkAutoLoad[1]->setEnabled(chkAutoLoad[0]->isChecked());
}

// ---- commands ----

void DownloadPanel::cmdDown_Click(int index)
{
    // A direct call is held to the same rule as a mouse click: a disabled button's command does
    // not reach the session.
    if (index < 0 || index > 4 || !cmdDown[index]->isEnabled())
        return;
    Session.RunCommand(index);
}

void DownloadPanel::cmdInportDat_Click()
{
    // isVisible is also false while the panel or a window above it is hidden, so a call then does
    // nothing.
    if (!cmdInportDat->isVisible())
        return;
    Session.ImportLocalImage();
}

// Qt has already switched the box when this runs, so isChecked gives the state the user wants. An
// answer other than yes puts the box back, which keeps the boxes in step with AutoLoad and
// AutoRemove.
void DownloadPanel::chkAutoLoad_Click(int index)
{
    if (!AutoLoadClicksOn || index < 0 || index > 1)
        return;
    // Shut while a question is open, so that a click arriving meanwhile is ignored. Each branch
    // below runs on to the line that opens it again; an early return would leave both boxes dead.
    AutoLoadClicksOn = false;
    QCheckBox* load = chkAutoLoad[0];
    QCheckBox* remove = chkAutoLoad[1];
    // The second text is the one numbered after the question: ask(5303) uses 5303 and 5304, so the
    // two must stay neighbours in the resources.
    const auto ask = [this](int text) {
        return AppDialogs().MsgBox(&Context.Window(), LoadResText(text), int(vbYesNo) | vbQuestion,
                                   LoadResText(text + 1))
            == vbYes;
    };
    if (index == 0 && load->isChecked()) {
        const bool yes = ask(5303);
        AutoLoad = yes;
        remove->setEnabled(yes);
        if (!yes)
            load->setChecked(false);
    } else if (index == 0) {
        // Switching the first box off takes the dependent choice with it. If the user declines,
        // the check mark returns and AutoRemove keeps its value.
        if (ask(5305)) {
            AutoLoad = false;
            AutoRemove = false;
            remove->setChecked(false);
            remove->setEnabled(false);
        } else {
            AutoLoad = true;
            remove->setEnabled(true);
            load->setChecked(true);
        }
    } else if (remove->isChecked()) {
        AutoRemove = ask(5333);
        if (!AutoRemove)
            remove->setChecked(false);
    } else {
        // Switching the second box off needs no confirmation; only switching it on asks.
        AutoRemove = false;
    }
    AutoLoadClicksOn = true;
}

// Has to run before LayoutPanel, which reads the title's height and the first lamp caption's
// width. On a repeated call the first two lamp labels can grow but not shrink, since their present
// width is the lower limit.
void DownloadPanel::SetCaptions()
{
    auto t = [](int id) { return LoadResText(id); };
    setTitle(t(5002));
    fraDown[0]->setTitle(t(5021));
    lblStatus[0]->setText(t(5022));
    lblStatus[1]->setText(t(5023));
    lblTitle->setText(t(5012));
    fraDown[3]->setTitle(t(5025));
    lblStatus[2]->setText(t(5026));
    lblStatus[3]->setText(t(5027));
    lblStatus[4]->setText(t(5028));
    lblStatus[11]->setText(t(5048));
    fraDown[1]->setTitle(t(5032));
    chkAutoLoad[0]->setText(t(5033));
    chkAutoLoad[1]->setText(t(5034));
    fraDown[2]->setTitle(t(5035));
    // The numbers are not consecutive (5039 is skipped, and the last is 5047), so they are listed
    // in button order.
    const int down[6] = {5036, 5037, 5038, 5040, 5041, 5047};
    for (int i = 0; i < 6; ++i)
        cmdDown[i]->setText(t(down[i]));

    // labels that size themselves to their text
    for (QLabel* lb : {lblTitle, lblStatus[2], lblStatus[3], lblStatus[4]})
        lb->adjustSize();
    // A lamp caption longer than its designed box (the Japanese texts often
    // are) widens the box where the layout places the next lamp after it.
    for (QWidget* w : std::initializer_list<QWidget*> {lblStatus[0], lblStatus[1]})
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    // Captions with a value box at a fixed place to their right.
    for (QWidget* w : std::initializer_list<QWidget*> {lblStatus[2], lblStatus[3], lblStatus[4]})
        FitCaptionToRoom(w);
}

// Sizes set by the form design or by the text are read back from the controls; the rest follows
// from the panel's size. The status and automatic boxes get their own heights back, so repeated
// layouts don't stretch them.
void DownloadPanel::LayoutPanel(const TwipRect& panel)
{
    DownloadInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.StatusHeight = HeightTw(fraDown[0]);
    in.LampWidth = WidthTw(shpStatus[0]);
    in.TitleHeight = HeightTw(lblTitle);
    in.AutoHeight = HeightTw(fraDown[1]);
    in.CenterWidth = WidthTw(fraDown3Ceneter);
    in.CenterHeight = HeightTw(fraDown3Ceneter);
    const DownloadGeometry g = LayoutDownloadPanel(in);

    MoveTw(fraDown[0], g.Status);
    const int lampLabels[4] = {0, 1, 8, 9};
    for (int i = 0; i < 4; ++i) {
        MoveTwPos(shpStatus[i], g.Lamps[i].Left, g.Lamps[i].Top);
        MoveTwPos(lblStatus[lampLabels[i]], g.LampLabels[i].Left, g.LampLabels[i].Top);
    }
    // A lamp caption longer than a quarter of the status box (the Japanese
    // "Serial Port") pushes the second lamp right instead of running under it,
    // with room enough that the lamp is not read as the caption's own.
    const int clear = lblStatus[0]->x() + lblStatus[0]->sizeHint().width() + TwipsToPixelsX(240);
    // In pixels: a caption at 25 that needs 110, plus a gap of 16, gives clear = 151, so a lamp at
    // 140 moves right by 11 and its label with it. Lamps 2 and 3 are not moved.
    if (shpStatus[1]->x() < clear) {
        const int shift = clear - shpStatus[1]->x();
        shpStatus[1]->move(shpStatus[1]->x() + shift, shpStatus[1]->y());
        lblStatus[1]->move(lblStatus[1]->x() + shift, lblStatus[1]->y());
    }
    MoveTwPos(lblTitle, g.Title.Left, g.Title.Top);
    MoveTw(rtbLog, g.Log);
    MoveTw(fraDown[3], g.Instrument);
    MoveTw(fraDown[1], g.Auto);
    for (int i = 0; i < 2; ++i)
        MoveTwFit(chkAutoLoad[i], g.AutoChecks[i]);
    MoveTw(fraDown[2], g.Commands);
    for (int k = 0; k < 6; ++k)
        MoveTw(cmdDown[k], g.Buttons[k]);
    MoveTwPos(fraDown3Ceneter, g.Center.Left, g.Center.Top);
    // Hidden again at each layout. Button 5 still gets its rectangle, because the import button's
    // place is reckoned from that slot.
    picOptionToVelmor->setVisible(false);
    cmdDown[5]->setVisible(false);
    MoveTw(cmdInportDat, g.Import);
}

void DownloadPanel::InitDefaults()
{
    // SetLamp paints from these three pairs, so they must be filled before the session's first
    // lamp change; until then their colours are invalid.
    LampGreen = {QColor(0, 255, 0), QColor(0, 192, 0)};
    LampGrey = {QColor(160, 160, 160), QColor(128, 128, 128)};
    LampRed = {QColor(254, 0, 0), QColor(192, 0, 0)};
    shpStatus[0]->setFillColor(LampGreen.Fill);
    shpStatus[0]->setBorderColor(LampGreen.Border);
    for (int i = 1; i <= 3; ++i) {
        shpStatus[i]->setFillColor(LampGrey.Fill);
        shpStatus[i]->setBorderColor(LampGrey.Border);
    }
    // The session decides whether earlier lines survive a new initialisation.
    if (!Session.KeepsInfoBox())
        rtbLog->clear();
    shpStatus[2]->hide();
    shpStatus[3]->hide();
    lblStatus[8]->hide();
    lblStatus[9]->hide();
    // The import button shows only in debug mode, and cmdInportDat_Click checks that visibility
    // before it acts.
    cmdInportDat->setVisible(DebugMode);
}

void DownloadPanel::SettingsRead()
{
    // Showing the kept choices asks nothing.
    AutoLoadClicksOn = false;
    chkAutoLoad[0]->setChecked(AutoLoad);
    chkAutoLoad[1]->setChecked(AutoRemove);
    // This only disables the second box; enabling it is left to EnableAutoBoxes and
    // chkAutoLoad_Click.
    if (!AutoLoad)
        chkAutoLoad[1]->setEnabled(false);
    // The flag starts out false, so clicks on the two boxes have no effect until the settings have
    // been shown once.
    AutoLoadClicksOn = true;
}

void DownloadPanel::Loaded()
{
    txtSuffix->setText(FactoryRecordSuffix);
    // The panel and the session each hold this path, so a later change has to be made in both.
    LocalDumpPath = QDir(StartDir).filePath(QStringLiteral("ZD4400.DAT"));
    Session.setLocalDumpPath(LocalDumpPath);
}

void DownloadPanel::Fill()
{
    ShowDownloadIds();
    Context.Link().setEnabled(true);
}
