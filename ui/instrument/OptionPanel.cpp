// The Set panel: identifiers, interval, station list and the grid of the
// alarm points and auto-calibration value of gas channel 0, with its edits.
#include "SetPanel.h"

#include "Dialogs.h"
#include "GasTable.h"
#include "GridCellEditor.h"
#include "GridLook.h"
#include "OptionChecks.h"
#include "ResText.h"
#include "SmallRoutines.h"
#include "ValueCodes.h"
#include "InstrumentSession.h"
#include "PanelContext.h"
#include "clsInstrument.h"
#include "uclZdif.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {
const QString OptionDashes = QStringLiteral("-----");
constexpr int IdLimits[3] = {20, 16, 16};
const QColor OptionRed(255, 0, 0);

// Rows 0 and 1 and the gas title column are fixed cells.
void PrepareOptionGrid(FlexGrid* g)
{
    g->Clear();
    g->setRows(3);
    g->setCols(6);
    g->setMergeCells(2);
    g->setMergeRow(0, true);
    for (int c = 0; c < 6; ++c)
        g->setColumnHidden(c, false);
}

QVariantList Captions()
{
    QVariantList row;
    for (int id : {5648, 5650, 5651, 5652, 5653, 5654})
        row << LoadResText(id);
    return row;
}

// STEL and TWA are kept but not offered: hidden and read-only.
void LockStelTwa(FlexGrid* g)
{
    g->setCellBackColorAt(2, 3, FixedCellColor(g));
    g->setCellBackColorAt(2, 4, FixedCellColor(g));
    g->setColumnHidden(3, true);
    g->setColumnHidden(4, true);
}

// The ID box checks of typed keys, applied to every character of a text.
bool IsIdText(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 126 || c.unicode() == 8 || !IsIdKeyAllowed(static_cast<int16_t>(c.unicode())))
            return false;
    return true;
}

// Fills a list with the 128 entries as stored; the index of the ID's entry
// (the last match), -1 when the ID is not listed.
int FillIdList(QComboBox* list, const std::function<QString(int)>& entry, const QString& id)
{
    list->clear();
    int selected = -1;
    const QString wanted = id.trimmed();
    for (int i = 0; i < clsInstrument::ListEntries; ++i) {
        list->addItem(entry(i));
        if (entry(i).trimmed() == wanted)
            selected = i;
    }
    return selected;
}

int BadIdChars(const QString& text)
{
    int n = 0;
    for (const QChar c : text)
        if (c.unicode() > 126 || c.unicode() == 8 || !IsIdKeyAllowed(static_cast<int16_t>(c.unicode())))
            ++n;
    return n;
}
} // namespace

void SetPanel::FillOptionPanel()
{
    ShellFrame* panel = this;
    const bool wasShown = !panel->isHidden();
    panel->hide();
    m_optionEditor->CancelEdit();
    OptionGridLock = true;
    clsInstrument& in = Context.Instrument();
    // Values that are not the connected instrument's as read are shown, if at
    // all, read-only, and the fill writes nothing into the model for them.
    const bool current = Session.SettingsFromConnectedInstrument();

    // An instrument connected since the read is not shown the read values as its own.
    const bool shown = Context.Link().Status() != LinkIdle && in.CommFlags() != 0
        && Session.ReadInThisConnection();
    SelectStation(in, current);
    SelectUser(in);
    if (!shown) {
        // No station ID of an instrument that is not shown.
        cmbStation->setPlaceholderText(QString());
        cmbStation->setCurrentIndex(-1);
    }

    vfgOption->setVisible(true);
    cmdOptionDisp[6]->hide();
    cmdOption[2]->hide();
    const bool linked = Context.Link().Connected();
    for (WrapButton* b : cmdOption)
        b->setEnabled(linked);

    if (shown) {
        SetOptionText(0, in.SerialNo());
        SetOptionText(1, in.StationID());
        SetOptionText(2, in.UserID());
        cmbInterval->setCurrentIndex(GetIntervalIndex(in.Intervals()));
        if (current)
            cmbInterval_Click();
        FillOptionGridShown(in);
    } else {
        for (int i = 0; i < 3; ++i)
            SetOptionText(i, QString());
        cmbInterval->setCurrentIndex(-1);
        FillOptionGridEmpty();
    }
    SetOptionEditable(current);
    FlexGrid* g = vfgOption;
    g->setRangeAlignment(1, 1, g->Rows() - 1, g->Cols() - 1, Qt::AlignCenter);
    g->horizontalHeader()->viewport()->update();

    OptionGridLock = false;
    panel->setVisible(wasShown);
}

void SetPanel::SelectStation(clsInstrument& in, bool writeBack)
{
    const int listed = FillIdList(cmbStation, [&in](int i) { return in.StationList(i); }, in.StationID());
    // Selecting the listed entry writes it back as the station ID. An ID the
    // list lacks stays as read, shown with no entry selected: replacing it with
    // entry 0 would overwrite the instrument's station ID at the next Update
    // without the user asking.
    cmbStation->setPlaceholderText(in.StationID());
    cmbStation->setCurrentIndex(listed);
    if (listed >= 0 && writeBack)
        cmbStation_Click();
}

void SetPanel::SelectUser(clsInstrument& in)
{
    cmbUser->setCurrentIndex(std::max(FillIdList(cmbUser, [&in](int i) { return in.UserList(i); }, in.UserID()), 0));
}

void SetPanel::FillOptionGridEmpty()
{
    FlexGrid* g = vfgOption;
    PrepareOptionGrid(g);
    SetGridRowTexts(g, 0, 0, false, {QString(), LoadResText(5672), LoadResText(5672), LoadResText(5672),
                                     LoadResText(5672), QString()});
    SetGridRowTexts(g, 1, 0, false, Captions());
    const clsInstrument& d = DefaultInstrument();
    SetGridRowTexts(g, 2, 0, true,
        { MakeGasTitle(d.GasName(0), d.GasUnit(0), d.GasFullScale(0), d.GasPoint(0)), OptionDashes });
    PaintFixedCells(g, 1, 1);
    g->setCellAlignmentAt(0, 1, Qt::AlignCenter);
    LockStelTwa(g);
    g->Refresh();
}

void SetPanel::FillOptionGridShown(clsInstrument& in)
{
    FlexGrid* g = vfgOption;
    PrepareOptionGrid(g);
    SetGridRowTexts(g, 0, 0, true, {QString(), LoadResText(5647)});
    SetGridRowTexts(g, 1, 0, false, Captions());
    const int16_t decimals = in.GasPoint(0);
    SetGridRowTexts(g, 2, 0, false,
                    {MakeGasTitle(in.GasName(0), in.GasUnit(0), in.GasFullScale(0), decimals),
                     FormatGasValue(in.Warning(0), decimals), FormatGasValue(in.Alarm(0), decimals),
                     FormatGasValue(in.Stel(0), decimals), FormatGasValue(in.Twa(0), decimals),
                     FormatGasValue(in.AutoCalib(0), decimals)});
    PaintFixedCells(g, 1, 1);
    g->setCellAlignmentAt(0, 1, Qt::AlignCenter);
    LockStelTwa(g);
    if (!CheckAlarmOrder(in, 0)) {
        g->setCellBackColorAt(2, 1, OptionRed);
        g->setCellBackColorAt(2, 2, OptionRed);
    }
    g->Refresh();
}

void SetPanel::SetOptionEditable(bool editable)
{
    m_optionEditable = editable;
    if (!editable)
        m_optionEditor->CancelEdit();
    // Disabled, not only read-only: the boxes must not look editable.
    for (QLineEdit* box : txtOption)
        box->setEnabled(editable);
    cmbStation->setEnabled(editable);
    cmbInterval->setEnabled(editable);
}

bool SetPanel::OptionEditsAllowed() const
{
    // The state shown, and the state now: a power-off leaves the panel as it
    // was until its next fill.
    return m_optionEditable && Session.SettingsFromConnectedInstrument();
}

void SetPanel::SetOptionText(int index, const QString& text)
{
    txtOption[index]->setText(text);
}

void SetPanel::cmbStation_Click()
{
    const int i = cmbStation->currentIndex();
    if (i >= 0)
        Context.Instrument().setStationID(Context.Instrument().StationList(i));
}

void SetPanel::cmbInterval_Click()
{
    bool ok = false;
    const int seconds = cmbInterval->currentText().toInt(&ok);
    if (ok)
        Context.Instrument().setIntervals(static_cast<int16_t>(seconds));
}

bool SetPanel::txtOption_KeyPress(int index, int& keyAscii)
{
    if (index < 0 || index > 2)
        return false;
    QLineEdit* box = txtOption[index];
    const bool allowed = OptionEditsAllowed() && keyAscii <= 126 && IsIdKeyAllowed(static_cast<int16_t>(keyAscii))
        && (keyAscii == 8 || box->text().size() < IdLimits[index]);
    if (!allowed)
        return false;
    // The model follows the box as it was before this key.
    clsInstrument& in = Context.Instrument();
    switch (index) {
    case 0: in.setSerialNo(box->text()); break;
    case 1: in.setStationID(box->text()); break;
    default: in.setUserID(box->text()); break;
    }
    if (keyAscii >= 'a' && keyAscii <= 'z')
        keyAscii -= 'a' - 'A';
    return true;
}

void SetPanel::OptionTextEdited(int index, const QString& text)
{
    // Whatever reached the box other than by the key filter (a paste, a drop,
    // an input method) passes the same character rules and length: upper-case
    // letters, nothing the filter refuses, at most the limit. An edit that
    // would add a refused character is undone; characters already there (as
    // read from the instrument) may still be deleted.
    QLineEdit* box = txtOption[index];
    const QString upper = text.toUpper();
    const QString before = m_optionText[index];
    const bool tooLong = upper.size() > IdLimits[index] && upper.size() > before.size();
    if (tooLong || (!IsIdText(upper) && BadIdChars(upper) > BadIdChars(before))) {
        const int pos = std::min(static_cast<int>(before.size()), std::max(0, box->cursorPosition() - 1));
        box->setText(before);
        box->setCursorPosition(pos);
        QApplication::beep();
        return;
    }
    if (upper != text) {
        const int pos = box->cursorPosition();
        box->setText(upper);
        box->setCursorPosition(pos);
    }
}

void SetPanel::txtOption_Validate(int index)
{
    if (index < 0 || index > 2 || !OptionEditsAllowed())
        return;
    clsInstrument& in = Context.Instrument();
    const QString text = txtOption[index]->text();
    switch (index) {
    case 0: in.setSerialNo(text); break;
    case 1: in.setStationID(text); break;
    default: in.setUserID(text); break;
    }
}

bool SetPanel::vfgOption_BeforeEdit(int row, int col)
{
    if (OptionGridLock || !OptionEditsAllowed())
        return false;
    OptionGridLock = true;
    FlexGrid* g = vfgOption;
    const bool refused = row < 2 || g->CellBackColorAt(row, col) == FixedCellColor(g) || col == 0;
    OptionGridLock = false;
    return !refused;
}

bool SetPanel::vfgOption_ValidateEdit(int row, int col, QString& text)
{
    if (OptionGridLock)
        return true;
    OptionGridLock = true;
    const OptionEntry result = ValidateOptionEntry(Context.Instrument(), row - 2, col, text);
    OptionGridLock = false;
    MarkOptionGridErrors();
    m_cellRefusalTold = result == OptionEntry::RefusedOutOfRange;
    if (m_cellRefusalTold)
        AppDialogs().MsgBox(&Context.Window(), LoadResText(5361), vbOKOnly | vbCritical, LoadResText(5362));
    return result == OptionEntry::Accepted;
}

void SetPanel::MarkOptionGridErrors()
{
    FlexGrid* g = vfgOption;
    const clsInstrument& in = Context.Instrument();
    const QColor order = CheckAlarmOrder(in, 0) ? QColor() : OptionRed;
    g->setCellBackColorAt(2, 1, order);
    g->setCellBackColorAt(2, 2, order);
    g->setCellBackColorAt(2, 5, CheckAutoCalRange(in, 0, in.AutoCalib(0)) ? QColor() : OptionRed);
}
