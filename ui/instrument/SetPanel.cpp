// The Set panel's object: its controls as the form design has them, their
// wiring, captions, layout and defaults, the main timer and the display
// options (font, graph colour, detail settings).
#include "SetPanel.h"

#include "DateFormat.h"
#include "InstrumentSession.h"
#include "Dialogs.h"
#include "FormBuild.h"
#include "GasTable.h"
#include "GridCellEditor.h"
#include "GridLook.h"
#include "Globals.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SetPanelLayout.h"
#include "Settings.h"
#include "SettingsFontUi.h"
#include "SmallRoutinesUi.h"
#include "Twips.h"
#include "clsInstrument.h"
#include "frmFsDialog.h"
#include "uclZdif.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace form;

namespace {
// The stored number keeps red in the lowest byte, green in the next and blue in the third, so 255
// gives pure red and 65280 pure green. A fourth byte is ignored.
QColor ColorFromSetting(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// The inverse of ColorFromSetting: red 255, green 128, blue 0 gives 255 + 32768 = 33023. An
// invalid colour would come out as 0, the same as black, so the caller checks validity first.
int32_t SettingFromColor(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }
} // namespace

SetPanel::SetPanel(PanelContext& context, InstrumentSession& session, QWidget* window)
    : ShellPanel(context, window, 5)
    , Session(session)
{
    // Has to run first: the lines below use the boxes, lists, buttons and grid it creates.
    BuildControls();

    SetDisplayGridLook(vfgOption);
    vfgOption->setFocusPolicy(Qt::StrongFocus);
    // The layout leaves the last column 100 twips wide for the grid to extend
    // it over the rest of its width: the auto-calibration column.
    vfgOption->horizontalHeader()->setStretchLastSection(true);

    // The user list lies hidden under the user ID box.
    cmbUser = new QComboBox(txtOption[2]->parentWidget());
    cmbUser->setObjectName(QStringLiteral("cmbUser"));
    cmbUser->setGeometry(txtOption[2]->geometry());
    cmbUser->hide();

    // cmbInterval_Click reads the entry's text back as a number of seconds, so every entry has to
    // stay a bare integer; one with a unit behind it would not convert and would leave the model
    // unchanged.
    if (cmbInterval->count() == 0)
        cmbInterval->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                               QStringLiteral("60"), QStringLiteral("180"), QStringLiteral("300"),
                               QStringLiteral("600")});
    // The activated signal comes from a choice by the user, not from setCurrentIndex. A fill can
    // therefore select entries without writing to the model, and calls the click handlers itself
    // where it wants the write.
    connect(cmbStation, &QComboBox::activated, this, [this] { cmbStation_Click(); });
    connect(cmbInterval, &QComboBox::activated, this, [this] { cmbInterval_Click(); });

    for (int i = 0; i < 3; ++i) {
        QLineEdit* box = txtOption[i];
        // The filter sees a key before the box does, which lets it refuse the key or replace it
        // with its capital.
        box->installEventFilter(this);
        // Comes before textChanged for the same edit, so m_optionText still holds the text from
        // before it and OptionTextEdited can restore that. The textChanged handler reads the box
        // instead of the signal's argument, because OptionTextEdited may have replaced the text in
        // between.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& t) { OptionTextEdited(i, t); });
        // What the box holds, whoever set it: an edit is judged against it.
        connect(box, &QLineEdit::textChanged, this, [this, i] { m_optionText[i] = txtOption[i]->text(); });
        // Stores the finished text. txtOption_KeyPress only stores the box as it was before each
        // key, so without this the last character typed would not reach the model.
        connect(box, &QLineEdit::editingFinished, this, [this, i] { txtOption_Validate(i); });
    }

    m_optionEditor = new GridCellEditor(vfgOption);
    // The result is a permission: false keeps the cell closed, as for the heading rows, the gas
    // title column and cells painted in the fixed colour.
    m_optionEditor->BeforeEdit = [this](int row, int col) { return vfgOption_BeforeEdit(row, col); };
    m_optionEditor->ValidateEdit = [this](int row, int col, QString& text) {
        return vfgOption_ValidateEdit(row, col, text);
    };

    for (int i = 0; i < 4; ++i)
        connect(cmdOption[i], &QPushButton::clicked, this, [this, i] { cmdOption_Click(i); });
    // These are the display buttons that stay visible; BuildControls hides the other four.
    for (int i : {0, 1, 5})
        connect(cmdOptionDisp[i], &QPushButton::clicked, this, [this, i] { cmdOptionDisp_Click(i); });
    // Connections to senders that are not children of the panel are kept in m_outside, because the
    // destructor's pass over the children does not find them. A new connection of this kind needs
    // a slot there too.
    m_outside[0] = connect(&Context.MainTimer(), &QTimer::timeout, this, [this] { tmrInter_Timer(); });
    // A connect or a disconnect may change whose settings the panel shows.
    const auto follow = [this] { SetOptionEditable(Session.SettingsFromConnectedInstrument()); };
    // Only locks or unlocks the controls; the values shown stay until the next fill.
    m_outside[1] = connect(&Context.Link(), &uclZdif::OnConnect, this, follow);
    m_outside[2] = connect(&Context.Link(), &uclZdif::OnDisconnect, this, follow);
    // Update and Date/Time Set wait for an instrument; Date/Time Set keeps its
    // state when it goes.
    m_outside[3] = connect(&Session, &InstrumentSession::InstrumentConnected, this, [this] {
        cmdOption[0]->setEnabled(true);
        cmdOption[1]->setEnabled(true);
    });
    m_outside[4] = connect(&Session, &InstrumentSession::InstrumentDisconnected, this,
                           [this] { cmdOption[0]->setEnabled(false); });
    // A read, or a model that no longer holds the connected instrument's.
    m_outside[5] = connect(&Session, &InstrumentSession::InstrumentChanged, this, [this] { FillOptionPanel(); });
    // The panel starts locked. The call has to come after m_optionEditor is created, since locking
    // cancels a running cell edit through it.
    SetOptionEditable(false);
    // The dialog works on the caller's model through a pointer and runs modally, so the model has
    // to live until ExecModal returns. TakeOverAllowed turns the result round: RefuseUnlessRead
    // returning true means not allowed.
    ShowDetailSettings = [this](QWidget* parent, clsInstrument& model) {
        frmFsDialog dialog(parent);
        dialog.setInstrument(&model);
        dialog.TakeOverAllowed = [this](QWidget* d) { return !RefuseUnlessRead(d); };
        AppDialogs().ExecModal(&dialog);
    };
}

SetPanel::~SetPanel()
{
    // The controls outlive this object's members (Qt deletes them once this
    // destructor has run, and after the window's context is gone): nothing
    // they or the window send may reach the panel any more.
    for (const QMetaObject::Connection& c : m_outside)
        disconnect(c);
    for (QLineEdit* box : txtOption)
        box->removeEventFilter(this);
    // The null signal and slot act as wildcards: every connection from a child, at any depth, to
    // the panel is cut, including the lambdas that name the panel as their context.
    for (QObject* o : findChildren<QObject*>())
        disconnect(o, nullptr, this, nullptr);
    // Deleted while the grid it edits still exists; its callbacks also hold a pointer to this
    // panel.
    delete m_optionEditor;
    m_optionEditor = nullptr;
}

// Sizes and positions are in twips. The contents of the first two frames sit in inner frames of
// fixed size, so LayoutPanel can centre each group by moving one widget. The buttons below and the
// option grid get their places only in LayoutPanel.
void SetPanel::BuildControls()
{
    QWidget* p = this;
    for (int i = 0; i < 3; ++i)
        fraOption[i] = frame(p, indexed("fraOption", i));
    fraOptionCenter0 = frame(fraOption[0], QStringLiteral("fraOptionCenter0"), true);
    SizeTw(fraOptionCenter0, 2055, 3135);
    // font, graph colours (only the first shown), detail settings, FRAM dump
    const double dispTops[7] = {0, 360, 720, 1080, 1440, 2220, 1800};
    // The tops do not follow the index order: button 6 stands at 1800, above button 5 at 2220.
    for (int i = 0; i < 7; ++i)
        cmdOptionDisp[i] = placed<WrapButton>(fraOptionCenter0, indexed("cmdOptionDisp", i), 0, dispTops[i], 2052, 252);
    for (int i : {2, 3, 4, 6})
        cmdOptionDisp[i]->hide();
    cmdOptionDisp[6]->setText(QStringLiteral("FRAM DUMP"));

    fraOptionCenter1 = frame(fraOption[1], QStringLiteral("fraOptionCenter1"), true);
    SizeTw(fraOptionCenter1, 5895, 2595);
    QWidget* c1 = fraOptionCenter1;
    lblOption[0] = placed<QLabel>(c1, indexed("lblOption", 0), 0, 0, 2655, 255);
    txtOption[0] = placed<QLineEdit>(c1, indexed("txtOption", 0), 2280, 0, 3495, 330);
    lblOption[1] = placed<QLabel>(c1, indexed("lblOption", 1), 0, 360, 2655, 255);
    txtOption[1] = placed<QLineEdit>(c1, indexed("txtOption", 1), 2280, 360, 3495, 330);
    cmbStation = placed<QComboBox>(c1, QStringLiteral("cmbStation"), 2280, 360, 3495, 345);
    cmbStation->raise(); // the station list lies over the station ID box
    lblOption[2] = placed<QLabel>(c1, indexed("lblOption", 2), 0, 720, 2655, 255);
    txtOption[2] = placed<QLineEdit>(c1, indexed("txtOption", 2), 2280, 720, 3495, 330);
    // Label numbers do not run from top to bottom: 7 and 8 stand between 2 and 3, which matters to
    // loops over neighbouring captions.
    lblOption[7] = placed<QLabel>(c1, indexed("lblOption", 7), 0, 1080, 2670, 225);
    cmbInterval = placed<QComboBox>(c1, QStringLiteral("cmbInterval"), 2280, 1080, 1455, 345);
    lblOption[8] = placed<QLabel>(c1, indexed("lblOption", 8), 0, 1440, 2670, 225);
    lblOption[8]->hide();
    lblOption[3] = placed<QLabel>(c1, indexed("lblOption", 3), 0, 1920, 1695, 255);
    // Labels 5 and 6 hold values, not captions: tmrInter_Timer writes the computer's time into 5
    // and the instrument's into 6.
    lblOption[5] = boxedLabel(c1, indexed("lblOption", 5), 2280, 1920, 2535, 255, true);
    lblOption[4] = placed<QLabel>(c1, indexed("lblOption", 4), 0, 2280, 1695, 255);
    lblOption[6] = boxedLabel(c1, indexed("lblOption", 6), 2280, 2280, 2535, 255, true);

    for (int i = 0; i < 4; ++i) {
        cmdOption[i] = make<WrapButton>(p, indexed("cmdOption", i));
        SizeTw(cmdOption[i], 1200, 372);
    }
    cmdOption[2]->hide();
    cmdOption[3]->hide();
    vfgOption = grid(p, QStringLiteral("vfgOption"), 7);

    // the calibration frame stands where the instrument frame does; it is
    // never offered, so it stays hidden
    fraOption[2]->hide();
    vfgCal = grid(fraOption[2], QStringLiteral("vfgCal"), 3);
    MoveTw(vfgCal, {120, 240, 5000, 1500});
    // A step of 1320 is the button width of 1200 plus a gap of 120, giving left edges at 120, 1440
    // and 2760.
    for (int i = 0; i < 3; ++i)
        cmdCal[i] = placed<WrapButton>(fraOption[2], indexed("cmdCal", i), 120 + 1320.0 * i, 1860, 1200, 372);
}

void SetPanel::SetCaptions()
{
    auto t = [](int id) { return LoadResText(id); };
    setTitle(t(5201));
    fraOption[0]->setTitle(t(5202));
    // Button numbers run one ahead of the gas channels: button 1 carries the name of channel 0,
    // button 3 that of channel 2.
    for (int i = 1; i <= 3; ++i)
        cmdOptionDisp[i]->setText(LoadResText(5204, DefaultInstrument().GasName(i - 1)));
    cmdOptionDisp[4]->setText(t(5204));
    cmdOptionDisp[5]->setText(t(5226));
    fraOption[1]->setTitle(t(5208));
    lblOption[0]->setText(t(5209));
    lblOption[1]->setText(t(5210));
    lblOption[2]->setText(t(5211));
    lblOption[3]->setText(t(5212));
    lblOption[4]->setText(t(5213));
    lblOption[7]->setText(t(5223));
    lblOption[8]->setText(t(5224));
    cmdOption[0]->setText(t(5214));
    cmdOption[1]->setText(t(5215));
    cmdOption[2]->setText(t(5216));
    cmdOption[3]->setText(t(5221));
    fraOption[2]->setTitle(t(5216));
    vfgCal->setFormatString(t(5217));
    cmdCal[0]->setText(t(5218));
    cmdCal[1]->setText(t(5219));
    cmdCal[2]->setText(t(5220));

    // A caption longer than its designed box (the Japanese texts often are)
    // wraps onto a second line where a field stands to its right...
    const int fieldLeft = TwipsToPixelsX(2280 - 60);
    // Labels 5 and 6 are left out because they show times, and 8 because it is hidden. The limit
    // of 2220 twips is 148 pixels at 96 dpi.
    for (int i : {0, 1, 2, 3, 4, 7}) {
        QLabel* lb = lblOption[i];
        if (lb->sizeHint().width() <= fieldLeft)
            continue;
        // Wrapping has to be on before the height is measured, or heightForWidth would answer for
        // a single line. The box never gets wider or lower than it was.
        lb->setWordWrap(true);
        lb->resize(std::min(lb->width(), fieldLeft), std::max(lb->height(), lb->heightForWidth(fieldLeft)));
    }
    // ...and keeps clear of the controls to its right or below.
    for (int i : {0, 1, 2, 7, 3, 4})
        FitCaptionToRoom(lblOption[i]);
}

// Collects the present sizes, lets LayoutOptionPanel work out the geometry and then applies it, so
// the controls must exist already. Everything handed over and returned is in twips.
void SetPanel::LayoutPanel(const TwipRect& panel)
{
    OptionInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.Center0Width = WidthTw(fraOptionCenter0);
    in.Center0Height = HeightTw(fraOptionCenter0);
    in.Center1Width = WidthTw(fraOptionCenter1);
    in.Center1Height = HeightTw(fraOptionCenter1);
    in.ButtonHeight = HeightTw(cmdOption[0]);
    in.Language = LoadResText(101);
    in.OptionCols = vfgOption->Cols();
    const OptionGeometry g = LayoutOptionPanel(in);

    MoveTw(fraOption[0], g.Display);
    // Only the position is set: the inner frame keeps the size that went into the calculation.
    MoveTwPos(fraOptionCenter0, g.Center0.Left, g.Center0.Top);
    MoveTw(fraOption[1], g.Settings);
    for (int i = 0; i < 4; ++i)
        MoveTw(cmdOption[i], g.Buttons[i]);
    MoveTwPos(fraOptionCenter1, g.Center1.Left, g.Center1.Top);
    MoveTw(vfgOption, g.Grid);
    ApplyColumnWidths(vfgOption, g.GridWidths);
    vfgOption->viewport()->update();
}

// Update starts disabled and is released by InstrumentConnected or by a fill while the link is
// connected.
void SetPanel::InitDefaults()
{
    ShowFontButton();
    cmdOptionDisp[1]->setBackColor(ColorFromSetting(GasColors[0]));
    cmdOption[0]->setEnabled(false);
}

void SetPanel::ShowDisplaySettings()
{
    ShowFontButton();
    cmdOptionDisp[1]->setBackColor(ColorFromSetting(GasColors[0]));
}

// Takes the choices back from the buttons that display them: the font of button 0 and the
// background of button 1.
void SetPanel::KeepDisplaySettings()
{
    const QFont f = cmdOptionDisp[0]->font();
    SettingsFont.Name = f.family();
    SettingsFont.Size = static_cast<float>(f.pointSizeF());
    SettingsFont.Bold = f.bold();
    SettingsFont.Italic = f.italic();
    SettingsFont.Underline = f.underline();
    // Without a valid background the stored colour stays; converting an invalid one would store
    // black.
    if (cmdOptionDisp[1]->BackColor().isValid())
        GasColors[0] = SettingFromColor(cmdOptionDisp[1]->BackColor());
}

void SetPanel::Loaded()
{
    // The Tag holds the last time text handled by tmrInter_Timer, which skips ticks with the same
    // text while the link is not idle.
    lblOption[5]->setProperty("Tag", FormatOleDate(OleNow(), QStringLiteral("General Date")));
    fraOption[1]->setVisible(true);
    fraOption[2]->setVisible(false);
}

// The caption is the family name with the size in brackets, such as Name(9.75); whole sizes show
// no decimals.
void SetPanel::ShowFontButton()
{
    cmdOptionDisp[0]->setText(SettingsFont.Name + QLatin1Char('(') + QString::number(SettingsFont.Size) +
                              QLatin1Char(')'));
}

// Returning true swallows the key, false lets the box handle it. Keys for the three ID boxes are
// judged here; everything else goes to the base class.
bool SetPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return ShellPanel::eventFilter(watched, event);
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (watched == txtOption[i])
            index = i;
    if (index < 0)
        return ShellPanel::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only typed characters pass the filter; editing keys and shortcuts (a
    // paste among them, whose text is checked when it arrives) go on.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = key->text();
    // Keys without text, such as the arrows, and input of several characters go on to the box;
    // text that arrives that way is checked in OptionTextEdited.
    if (t.size() != 1)
        return false;
    // Backspace is always passed on as 8, which the length limit lets through, so a full box can
    // still be shortened. Other control characters, such as Tab (9) and Return (13), skip the
    // check.
    int ascii = key->key() == Qt::Key_Backspace ? 8 : t.front().unicode();
    if (ascii != 8 && (ascii < 32 || ascii == 127))
        return false;
    const int typed = ascii;
    // The code is passed by reference and may come back as a capital: 97 becomes 65. The copy in
    // typed shows whether that happened.
    if (!txtOption_KeyPress(index, ascii)) {
        QApplication::beep();
        return true;
    }
    // The box would enter the letter as typed, so the capital is inserted here and the original
    // key swallowed.
    if (ascii != typed) {
        txtOption[index]->insert(QString(QChar(ascii)));
        return true;
    }
    return false;
}

void SetPanel::tmrInter_Timer()
{
    // Counted before the visibility check, so the ticks go on while the panel is hidden.
    ++Context.InterTicks;
    if (isHidden())
        return;
    // Both clocks are worked out from this one reading, so they refer to the same moment.
    const double now = OleNow();
    const QString nowText = FormatOleDate(now, QStringLiteral("General Date"));
    if (Context.Link().Status() == LinkIdle) {
        lblOption[5]->setText(nowText);
        lblOption[6]->clear();
        return;
    }
    // The text changes once a second at most, so faster ticks end here without redrawing the
    // labels.
    if (lblOption[5]->property("Tag").toString() == nowText)
        return;
    lblOption[5]->setProperty("Tag", nowText);
    lblOption[5]->setText(nowText);
    // OLE dates count in days, so an offset of 0.5 shows the instrument twelve hours behind the
    // computer.
    lblOption[6]->setText(
        FormatOleDate(now - Context.Instrument().SysDateOffset(), QStringLiteral("General Date")));
}

void SetPanel::cmdOptionDisp_Click(int index)
{
    switch (index) {
    case 0: {
        const QFont prepared = SettingsFontAsQFont(cmdOptionDisp[0]->font());
        QFont chosen = prepared;
        // Cancel applies the prepared font again.
        if (!AppDialogs().ChooseFont(&Context.Window(), chosen))
            chosen = prepared;
        // The chooser offers no effects: underline and strike-out stay as prepared.
        chosen.setUnderline(prepared.underline());
        chosen.setStrikeOut(prepared.strikeOut());
        // Starts from the button's own font and takes over only family, size, bold, italic and
        // underline; its other attributes stay.
        QFont shown = cmdOptionDisp[0]->font();
        shown.setFamily(chosen.family());
        shown.setPointSizeF(chosen.pointSizeF());
        shown.setBold(chosen.bold());
        shown.setItalic(chosen.italic());
        shown.setUnderline(chosen.underline());
        cmdOptionDisp[0]->setFont(shown);
        cmdOptionDisp[0]->setText(shown.family() + QLatin1Char('(') + QString::number(shown.pointSizeF())
                                  + QLatin1Char(')'));
        SettingsFont.Name = shown.family();
        SettingsFont.Size = static_cast<float>(shown.pointSizeF());
        SettingsFont.Bold = shown.bold();
        SettingsFont.Italic = shown.italic();
        SettingsFont.Underline = shown.underline();
        break;
    }
    case 1: {
        QColor color = cmdOptionDisp[1]->BackColor();
        const QColor prepared = color;
        // Cancel and an invalid choice both fall back to the button's present colour. If that is
        // invalid too, nothing is changed.
        if (!AppDialogs().ChooseColor(&Context.Window(), color) || !color.isValid())
            color = prepared;
        if (!color.isValid())
            break;
        cmdOptionDisp[1]->setBackColor(color);
        // The graph and the stored setting get the same value, so the curve of channel 0 changes
        // at once and agrees with what is kept.
        Context.SetGraphValueColor(0, VbFromColor(color));
        GasColors[0] = VbFromColor(color);
        break;
    }
    case 5:
        if (ShowDetailSettings)
            ShowDetailSettings(&Context.Window(), Context.Instrument());
        // The dialog had the model itself in hand, so the panel is filled again however the dialog
        // was closed.
        FillOptionPanel();
        break;
    default: break;
    }
}

void SetPanel::Fill()
{
    FillOptionPanel();
    Context.Link().setEnabled(true);
}
