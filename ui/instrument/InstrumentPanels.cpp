// The panels' object: wiring of the Instruments and Set panels' controls, the
// main timer and the display options (font, graph colour, detail settings).
#include "InstrumentPanels.h"

#include "uclZelGraph.h"

#include "DateFormat.h"
#include "DownloadSession.h"
#include "Dialogs.h"
#include "GridCellEditor.h"
#include "GridLook.h"
#include "Globals.h"
#include "OleDate.h"
#include "Settings.h"
#include "SettingsFontUi.h"
#include "SmallRoutinesUi.h"
#include "clsInstrument.h"
#include "frmFsDialog.h"
#include "frmMain.h"
#include "PanelContext.h"
#include "uclZdif.h"
#include "uclZelGraph.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

// Wires the controls of frmMain to handlers on this object. Typed keys in the three ID boxes pass
// through eventFilter, and the boxes' text signals and the grid editor's callbacks lead to the
// option handlers. Whether the settings take edits follows the link's connect and disconnect
// signals. The main timer refreshes the two clock labels, and the display buttons update the font,
// the graph colour or the model's detail settings. The controls stay owned by frmMain, so this
// object works on them through its reference.
InstrumentPanels::InstrumentPanels(frmMain& main)
    : QObject(&main)
    , Main(main)
{
    for (FlexGrid* g : {Main.vfgInst, Main.vfgBump, Main.vfgInstSensor, Main.vfgOption})
        SetDisplayGridLook(g);
    Main.vfgOption->setFocusPolicy(Qt::StrongFocus);
    // The layout leaves the last column 100 twips wide for the grid to extend
    // it over the rest of its width: the auto-calibration column.
    Main.vfgOption->horizontalHeader()->setStretchLastSection(true);

    // The user list lies hidden under the user ID box.
    cmbUser = new QComboBox(Main.txtOption[2]->parentWidget());
    cmbUser->setObjectName(QStringLiteral("cmbUser"));
    cmbUser->setGeometry(Main.txtOption[2]->geometry());
    cmbUser->hide();

    // A list that already has entries is kept, so the intervals are not added twice.
    if (Main.cmbInterval->count() == 0)
        Main.cmbInterval->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                    QStringLiteral("60"), QStringLiteral("180"), QStringLiteral("300"),
                                    QStringLiteral("600")});
    connect(Main.cmbStation, &QComboBox::activated, this, [this] { cmbStation_Click(); });
    connect(Main.cmbInterval, &QComboBox::activated, this, [this] { cmbInterval_Click(); });

    // The lambdas capture i by value, because the loop variable is gone by the time a signal
    // arrives.
    for (int i = 0; i < 3; ++i) {
        QLineEdit* box = Main.txtOption[i];
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& t) { OptionTextEdited(i, t); });
        // What the box holds, whoever set it: an edit is judged against it.
        connect(box, &QLineEdit::textChanged, this, [this, i] { m_optionText[i] = Main.txtOption[i]->text(); });
        connect(box, &QLineEdit::editingFinished, this, [this, i] { txtOption_Validate(i); });
    }

    m_optionEditor = new GridCellEditor(Main.vfgOption);
    // Both callbacks must be set before the user can open a cell: the first decides whether a cell
    // may be edited, the second judges the text and may rewrite it through the reference.
    m_optionEditor->BeforeEdit = [this](int row, int col) { return vfgOption_BeforeEdit(row, col); };
    m_optionEditor->ValidateEdit = [this](int row, int col, QString& text) {
        return vfgOption_ValidateEdit(row, col, text);
    };

    for (int i = 0; i < 4; ++i)
        connect(Main.cmdOption[i], &QPushButton::clicked, this, [this, i] { cmdOption_Click(i); });
    for (int i : {0, 1, 5})
        connect(Main.cmdOptionDisp[i], &QPushButton::clicked, this, [this, i] { cmdOptionDisp_Click(i); });
    connect(&Main.tmrInter, &QTimer::timeout, this, [this] { tmrInter_Timer(); });
    // A connect or a disconnect may change whose settings the panel shows.
    const auto follow = [this] { SetOptionEditable(Main.Session->SettingsFromConnectedInstrument()); };
    connect(Main.uclZD4400, &uclZdif::OnConnect, this, follow);
    connect(Main.uclZD4400, &uclZdif::OnDisconnect, this, follow);
    // The panel starts locked; the connect and disconnect handlers above decide from then on.
    SetOptionEditable(false);
    // Kept as a replaceable function, so a caller can answer the detail settings without a modal
    // dialog. The dialog lives on the stack and works on the model by pointer, so the model must
    // outlive the ExecModal call.
    ShowDetailSettings = [this](QWidget* parent, clsInstrument& model) {
        frmFsDialog dialog(parent);
        dialog.setInstrument(&model);
        // RefuseUnlessRead returns true when it refuses, hence the negation. Its message gets the
        // dialog as parent, not the main window.
        dialog.TakeOverAllowed = [this](QWidget* d) { return !RefuseUnlessRead(d); };
        AppDialogs().ExecModal(&dialog);
    };
}

bool InstrumentPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    int index = -1;
    // The filter serves three boxes, so the box is found by comparing pointers; its position is
    // the index that txtOption_KeyPress expects.
    for (int i = 0; i < 3; ++i)
        if (watched == Main.txtOption[i])
            index = i;
    if (index < 0)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only typed characters pass the filter; editing keys and shortcuts (a
    // paste among them, whose text is checked when it arrives) go on.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = key->text();
    // Keys without exactly one character of text, such as the arrows, go to the box unfiltered.
    if (t.size() != 1)
        return false;
    // Backspace is recognised by its key code and passed on as 8, whatever text the platform gives
    // it. Other control characters, for example Tab (9) or Delete (127), skip the check below.
    int ascii = key->key() == Qt::Key_Backspace ? 8 : t.front().unicode();
    if (ascii != 8 && (ascii < 32 || ascii == 127))
        return false;
    const int typed = ascii;
    // Returning true swallows the key, so a refused character never reaches the box.
    if (!txtOption_KeyPress(index, ascii)) {
        QApplication::beep();
        return true;
    }
    // The check may replace the character: a typed "a" (97) comes back as 65, so "A" is inserted
    // here and the original key is swallowed. Letting the event go on as well would enter the
    // letter twice.
    if (ascii != typed) {
        Main.txtOption[index]->insert(QString(QChar(ascii)));
        return true;
    }
    return false;
}

void InstrumentPanels::tmrInter_Timer()
{
    // Counted before the visibility test, so the ticks go on while the panel is hidden.
    ++Main.InterTicks;
    if (Main.fraMenu[5]->isHidden())
        return;
    const double now = OleNow();
    const QString nowText = FormatOleDate(now, QStringLiteral("General Date"));
    // Without a link there is no instrument time to show: the PC clock is written on each tick and
    // the second label stays empty.
    if (Main.uclZD4400->Status() == LinkIdle) {
        Main.lblOption[5]->setText(nowText);
        Main.lblOption[6]->clear();
        return;
    }
    // The timer runs several times within one displayed second. The last text is kept in the Tag
    // property, so the labels are rewritten only when the formatted time changes.
    if (Main.lblOption[5]->property("Tag").toString() == nowText)
        return;
    Main.lblOption[5]->setProperty("Tag", nowText);
    Main.lblOption[5]->setText(nowText);
    // The offset is PC time minus instrument time, in days. With an offset of 0.5 at 18:00 on the
    // PC, the label shows 06:00; after a successful clock set the offset is 0 and both labels
    // agree.
    Main.lblOption[6]->setText(
        FormatOleDate(now - Main.Instrument().SysDateOffset(), QStringLiteral("General Date")));
}

void InstrumentPanels::cmdOptionDisp_Click(int index)
{
    switch (index) {
    case 0: {
        // The button's own font is the starting point, so the chooser opens with what the button
        // currently shows.
        const QFont prepared = SettingsFontAsQFont(Main.cmdOptionDisp[0]->font());
        QFont chosen = prepared;
        // Cancel applies the prepared font again.
        if (!AppDialogs().ChooseFont(&Main, chosen))
            chosen = prepared;
        // The chooser offers no effects: underline and strike-out stay as prepared.
        chosen.setUnderline(prepared.underline());
        chosen.setStrikeOut(prepared.strikeOut());
        // Starting from the button's font keeps the attributes that are not copied below.
        QFont shown = Main.cmdOptionDisp[0]->font();
        shown.setFamily(chosen.family());
        shown.setPointSizeF(chosen.pointSizeF());
        shown.setBold(chosen.bold());
        shown.setItalic(chosen.italic());
        shown.setUnderline(chosen.underline());
        Main.cmdOptionDisp[0]->setFont(shown);
        // The caption names the choice, for example "Arial(9)".
        Main.cmdOptionDisp[0]->setText(shown.family() + QLatin1Char('(') + QString::number(shown.pointSizeF())
                                       + QLatin1Char(')'));
        // The global settings are taken from the font put on the button, so the two hold the same
        // values.
        SettingsFont.Name = shown.family();
        SettingsFont.Size = static_cast<float>(shown.pointSizeF());
        SettingsFont.Bold = shown.bold();
        SettingsFont.Italic = shown.italic();
        SettingsFont.Underline = shown.underline();
        break;
    }
    case 1: {
        QColor color = Main.cmdOptionDisp[1]->BackColor();
        const QColor prepared = color;
        // Cancel or an invalid colour falls back to the button's present colour. If that is
        // invalid too, nothing is changed.
        if (!AppDialogs().ChooseColor(&Main, color) || !color.isValid())
            color = prepared;
        if (!color.isValid())
            break;
        Main.cmdOptionDisp[1]->setBackColor(color);
        // Graph series 0 and GasColors[0] must get the same converted value, or the drawn graph
        // and the stored colour would differ.
        Main.Context().SetGraphValueColor(0, VbFromColor(color));
        GasColors[0] = VbFromColor(color);
        break;
    }
    case 5:
        if (ShowDetailSettings)
            ShowDetailSettings(&Main, Main.Instrument());
        // The dialog edits the same model that this panel displays, so the panel is filled again
        // once the dialog has closed.
        FillOptionPanel();
        break;
    default: break;
    }
}
