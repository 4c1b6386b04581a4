/*
 * Edits instrument settings on a private working copy and hands the changes back on OK. The first
 * show copies the caller's model into that copy, clears its change flags and fills a text table
 * and two name grids from it. The grids hold the names being edited, and a cell's background
 * colour holds the verdict on its name. OK judges the names, writes differing values into the
 * working copy, whose setters raise change flags, and then copies the flagged settings to the
 * caller's model. Cancel leaves that model as it was. The instrument must be set before the first
 * show, because the copy is made once.
 */
#include "frmFsDialog.h"

#include "Dialogs.h"
#include "RegularFile.h"
#include "GridCellEditor.h"
#include "GridLook.h"
#include "Globals.h"
#include "Language.h"
#include "ShellWidgets.h"
#include "Numeric.h"
#include "ResText.h"
#include "ExportSave.h"
#include "SafeSave.h"
#include "SettingsFontUi.h"
#include "SmallRoutines.h"
#include "SmallRoutinesUi.h"
#include "Twips.h"
#include "clsInstrument.h"
#include "clsToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>

#include <functional>

namespace {
constexpr int ListNameLimit = 16;
// Lines of a list file read at most, and bytes of one line.
constexpr int ListLines = clsInstrument::ListEntries;
constexpr qint64 ListLineBytes = 4096;
constexpr int NotTextText = 9204;
// These colours are state as well as display: CheckList and ShowMarkedCell find a bad name by
// comparing its background with Invalid.
const QColor Valid(255, 255, 255);
const QColor Invalid(255, 0, 0);

// The length is counted in QString units, so a character outside the basic plane takes two of the
// 16.
bool IsListName(const QString& text) { return text.size() <= ListNameLimit && IsValidListText(text); }

// One row of the settings table: its caption, member and how its text reads back.
struct Setting {
    // Index into m_detail, so it must stay between 1 and DetailRows - 1; AddDetailRow ignores a
    // row outside that range, but SaveDetailGrid indexes with it unchecked.
    int row;
    int captionId;
    // True when the value is a position in the item list, false when it is a plain number. Number
    // rows leave items and code empty, and calling an empty std::function throws, so test this
    // first.
    bool choice;
    // A function rather than a string because the table is built once, while resource texts are
    // loaded each time the rows are filled.
    std::function<QString()> items;
    std::function<int(const clsInstrument&)> get;
    std::function<void(clsInstrument&, int)> set;
    // The code of a choice row's text (trimmed, any case).
    std::function<int(const QString&)> code;
};

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
// Anything but "off" counts as 1, so an empty text has to be caught before this is called.
int OffOn(const QString& t) { return Same(t, QStringLiteral("OFF")) ? 0 : 1; }
// Rows read back by the number their text holds.
std::function<int(const QString&)> ByNumber(std::initializer_list<int> values)
{
    // Turns a text into the position of its number: with {30, 45, 60, 90}, "60" gives 2. A text
    // that is no number or is not listed gives -1 from indexOf, which becomes 0.
    const QList<int> list(values);
    return [list](const QString& t) {
        const int n = t.toInt();
        const int at = static_cast<int>(list.indexOf(n));
        return at > 0 ? at : 0;
    };
}
// Captures the pointer, not the characters, so pass a string literal or something else that
// outlives the static table.
std::function<QString()> Fixed(const char* items)
{
    return [items] { return QString::fromLatin1(items); };
}

// Expands to two initialisers, the get and the set of a Setting, which is why it fills two places
// in a row of the table. The setter's name is pasted together, so the member's spelling must match
// it, as in autoBackLight and setautoBackLight. Values are narrowed to 16 bits.
#define MEMBER(name)                                                                                                   \
    [](const clsInstrument& i) { return int(i.name()); }, [](clsInstrument& i, int v) { i.set##name(int16_t(v)); }

const std::vector<Setting>& Settings()
{
    // In a choice row the code function must return the position its text has in items, since
    // AddDetailRow uses the stored value as that index. In row 6 "Auto|LEL|vol" gives 0, 1 and 2,
    // with 1 as the fallback. Row 21 has its own accessors because its value is not narrowed to 16
    // bits.
    static const std::vector<Setting> table = {
        {1, 8004, true, [] { return LoadResText(8005) + u'|' + LoadResText(8006); }, MEMBER(AlarmMode),
         [](const QString& t) { return Same(t, LoadResText(8005)) ? 0 : 1; }},
        {2, 8009, true, Fixed("Off|On"), MEMBER(LogOverWrite), OffOn},
        {3, 8007, false, {}, MEMBER(CalLimit), {}},
        {4, 8010, true, Fixed("Off|On"), MEMBER(DispCalLimit), OffOn},
        {5, 8011, true,
         [] { return LoadResText(8012) + u'|' + LoadResText(8013) + QStringLiteral("||") + LoadResText(8014); },
         MEMBER(CalCheck),
         [](const QString& t) { return Same(t, LoadResText(8012)) ? 0 : Same(t, LoadResText(8013)) ? 1 : 2; }},
        {6, 8036, true, Fixed("Auto|LEL|vol"), MEMBER(HcMode),
         [](const QString& t) { return Same(t, QStringLiteral("AUTO")) ? 0 : Same(t, QStringLiteral("VOL")) ? 2 : 1; }},
        {7, 8022, true, Fixed("H-L|L-LL"), MEMBER(AlarmO2),
         [](const QString& t) { return Same(t, QStringLiteral("H-L")) ? 0 : 1; }},
        {8, 8027, true, Fixed("Off|On"), MEMBER(autoBackLight), OffOn},
        {9, 8023, false, {}, MEMBER(LcdBackLight), {}},
        {10, 8037, true, Fixed("Off|On"), MEMBER(AlarmOnOff), OffOn},
        {11, 8028, true, Fixed("Off|On"), MEMBER(StelTwaOnOff), OffOn},
        {12, 8029, true, Fixed("30|45|60|90"), MEMBER(BumpTime), ByNumber({30, 45, 60, 90})},
        {13, 8030, true, Fixed("10|20|30|40|50"), MEMBER(BumpThreshold), ByNumber({10, 20, 30, 40, 50})},
        {14, 8032, true, Fixed("90|120"), MEMBER(BumpFailCalTime), ByNumber({90, 120})},
        {15, 8031, true, Fixed("Off|On"), MEMBER(BumpFailAfter), OffOn},
        {16, 8033, true, Fixed("Off|On"), MEMBER(LcBhMode), OffOn},
        {17, 8034, true, Fixed("30|45|60"), MEMBER(BhTime), ByNumber({30, 45, 60})},
        {18, 8035, true, Fixed("Off|On"), MEMBER(LcBuzzer), OffOn},
        {19, 8019, true, Fixed("Off|On"), MEMBER(AutoZero), OffOn},
        {20, 8020, true, Fixed("Off|On"), MEMBER(DemandZero), OffOn},
        {21, 8026, false, {}, [](const clsInstrument& i) { return int(i.FlowLevel()); },
         [](clsInstrument& i, int v) { i.setFlowLevel(v); }, {}},
    };
    return table;
}
#undef MEMBER

// Null for a row without an entry in the table, row 0 among them.
const Setting* SettingOf(int row)
{
    for (const Setting& s : Settings())
        if (s.row == row)
            return &s;
    return nullptr;
}

// Empty parts are dropped, so the double bar in row 5 does not shift its third item from index 2
// to 3.
QStringList Items(const QString& items) { return items.split(QLatin1Char('|'), Qt::SkipEmptyParts); }
} // namespace

// The window flags leave a title bar without the usual close button. The constructor builds and
// captions the controls; the model's values arrive later, in Activate.
frmFsDialog::frmFsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmFsDialog"));
    setModal(true);
    const auto button = [this](const char* name, const TwipRect& r) {
        auto* b = new WrapButton(this);
        b->setObjectName(QString::fromLatin1(name));
        MoveTw(b, r);
        return b;
    };
    const auto caption = [this](int index, const TwipRect& r) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("Label3(%1)").arg(index));
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        MoveTw(l, r);
        return l;
    };
    Label3[1] = caption(1, {1560, 480, 3015, 315});
    Label3[0] = caption(0, {6240, 480, 3015, 315});
    vfgStation = new FlexGrid(this);
    vfgStation->setObjectName(QStringLiteral("vfgStation"));
    MoveTw(vfgStation, {1560, 780, 3015, 5235});
    vfgUser = new FlexGrid(this);
    vfgUser->setObjectName(QStringLiteral("vfgUser"));
    MoveTw(vfgUser, {6240, 780, 3015, 5235});
    cmdExport[0] = button("cmdStationExport", {4800, 4800, 1095, 555});
    cmdImport[0] = button("cmdStationImport", {4800, 5460, 1095, 555});
    cmdExport[1] = button("cmdUserExport", {9480, 4800, 1095, 555});
    cmdImport[1] = button("cmdUserImport", {9480, 5460, 1095, 555});
    cmdOK = button("cmdOK", {240, 6480, 1572, 492});
    cmdCancel = button("cmdCancel", {2040, 6480, 1572, 492});
    cmdOK->setDefault(true);
    // At 6015 twips the window ends before the user list, which starts at 6240. ShowMarkedCell
    // widens it when a user name needs attention.
    SizeTw(this, 6015, 7110);
    setFixedSize(size());

    for (int list = 0; list < 2; ++list) {
        FlexGrid* g = ListGrid(list);
        g->horizontalHeader()->hide();
        g->setRowSelection(false, false);
        auto* ed = new GridCellEditor(g);
        // Column 0 holds the line numbers and takes no edits.
        ed->BeforeEdit = [](int, int col) { return col == 1; };
        // The upper bound is tested before the cast, so a large key code cannot wrap into an
        // allowed 16-bit one. Backspace (8) is exempt from the length test, or a name of 16
        // characters could not be shortened with it.
        ed->KeyFilter = [](int key, const QString& text) {
            return key <= 126 && IsListKeyAllowed(static_cast<int16_t>(key))
                && (key == 8 || text.size() < ListNameLimit);
        };
        // Grid rows are one ahead of list entries because row 0 is the hidden caption row.
        ed->AfterEdit = [this, list](int row, int) { MarkCell(list, row - 1); };
        m_editors[list] = ed;
        connect(cmdExport[list], &QPushButton::clicked, this, [this, list] { ExportList(list); });
        connect(cmdImport[list], &QPushButton::clicked, this, [this, list] { ImportList(list); });
    }
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Load: the display font, the captions.
    const QFont display = SettingsFontAsQFont(font());
    // findChildren also reaches nested widgets, such as those inside the grids. The fonts have to
    // be in place before ShowList, which derives its row height from the grid's font metrics.
    for (QWidget* w : findChildren<QWidget*>()) {
        QFont f = w->font();
        ApplyFont(f, display);
        w->setFont(f);
    }
    setWindowTitle(LoadResText(8025));
    cmdOK->setText(LoadResText(7010));
    cmdCancel->setText(LoadResText(7011));
    for (int list = 0; list < 2; ++list) {
        cmdExport[list]->setText(LoadResText(8039));
        cmdImport[list]->setText(LoadResText(8040));
    }
    Label3[1]->setText(LoadResText(8038));
    Label3[0]->setText(LoadResText(8042));
}

// Defined here, where clsInstrument is a complete type; the header only declares it forward, and
// the unique_ptr needs the full type to delete it.
frmFsDialog::~frmFsDialog() = default;

// Created on first use, so the table and list methods also work before the dialog has been shown.
// Without an instrument it keeps a new clsInstrument's own values.
clsInstrument& frmFsDialog::WorkInstrument()
{
    if (!m_work)
        m_work = std::make_unique<clsInstrument>();
    return *m_work;
}

// Qt calls this on each show; Activate itself makes sure that the loading happens once.
void frmFsDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Activate();
}

void frmFsDialog::Activate()
{
    // A second show keeps the texts as they stand and does not read the instrument again.
    if (m_activated)
        return;
    m_activated = true;
    clsInstrument& work = WorkInstrument();
    if (m_instrument)
        CopySettings(work, *m_instrument, false);
    // The full copy went through the setters and raised their flags. Without this reset OK would
    // treat each copied setting as changed and write it back to the caller's model.
    work.ClearChangeFlags();
    SetDetailGrid();
    ShowStationList();
    ShowUserList();
}

// ---- the settings table ----

void frmFsDialog::SetDetailGrid()
{
    // Empties the rows first, so a row without a Setting, such as row 0, stays blank. Kind 2 marks
    // a choice row for AddDetailRow, 0 a number row.
    m_detail.fill({});
    for (const Setting& s : Settings())
        AddDetailRow(s.row, LoadResText(s.captionId), s.get(WorkInstrument()), s.choice ? 2 : 0,
                     s.choice ? s.items() : QString());
}

// For a choice row the value is an index into the items: 2 in "30|45|60|90" shows "60". An index
// outside the list, such as 7, gives an empty text, which SaveDetailGrid takes as a sign to leave
// the setting alone.
void frmFsDialog::AddDetailRow(int row, const QString& caption, int value, int kind, const QString& items)
{
    if (row <= 0 || row >= DetailRows)
        return;
    DetailRow& d = m_detail[row];
    d.Caption = caption;
    if (kind != 2) {
        d.Value = QString::number(value);
        return;
    }
    d.Items = items;
    const QStringList list = Items(items);
    d.Value = value >= 0 && value < list.size() ? list[value] : QString();
}

// Stores the text unchecked; it is interpreted when SaveDetailGrid runs.
void frmFsDialog::setDetailValue(int row, const QString& text)
{
    if (row > 0 && row < DetailRows)
        m_detail[row].Value = text;
}

// An empty or unknown text still yields the row's fallback code rather than -1, so callers that
// care must test for empty text themselves.
int frmFsDialog::GetSettingCode(int row) const
{
    const Setting* s = SettingOf(row);
    if (!s || !s->choice)
        return -1;
    return s->code(m_detail[row].Value.trimmed());
}

// Reads the texts back into the working copy. A setter is called only when the value differs,
// because calling it raises the change flag that CopySettings later goes by. Names are not judged
// here, so cmdOK_Click must have checked both lists first.
void frmFsDialog::SaveDetailGrid()
{
    clsInstrument& work = WorkInstrument();
    for (const Setting& s : Settings()) {
        const QString text = m_detail[s.row].Value.trimmed();
        if (s.choice) {
            // A value that had no item in its row shows empty: it is left as
            // it was rather than replaced by the row's fallback code.
            if (text.isEmpty())
                continue;
            const int code = GetSettingCode(s.row);
            if (code != s.get(work))
                s.set(work, code);
            continue;
        }
        // A text that gives no number, or one that does not convert to the row's integer size,
        // leaves v empty and the setting as it was. Row 21 converts to 32 bits, the other number
        // rows to 16.
        const std::optional<double> n = NumberFromText(text);
        std::optional<int32_t> v;
        if (n && s.row == 21)
            v = ToInt32(*n);
        else if (n)
            if (const std::optional<int16_t> small = ToInt16(*n))
                v = *small;
        if (v && *v != s.get(work))
            s.set(work, *v);
    }
    // The list names live in the grids until this point; edits do not touch the working copy
    // before it.
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < clsInstrument::ListEntries; ++i) {
            const QString text = ListName(list, i);
            if (list == 0 && text != work.StationList(i))
                work.setStationList(i, text);
            else if (list == 1 && text != work.UserList(i))
                work.setUserList(i, text);
        }
}

// Used in both directions: Activate copies everything into the working copy, and OK copies the
// flagged settings back. The source's flags are read but not cleared. A new setting needs a line
// here, or it will neither reach the working copy nor return from it.
void frmFsDialog::CopySettings(clsInstrument& d, const clsInstrument& s, bool onlyChanged)
{
    // Runs the setter at once, so the lambdas passed in may capture by reference, including the
    // loop index below.
    const auto copy = [onlyChanged](bool flagged, const std::function<void()>& set) {
        if (!onlyChanged || flagged)
            set();
    };
    // These are copied without looking at a flag, so they belong to the full copy and never travel
    // back on OK. The same holds for the gas name, unit, full scale and the other unflagged
    // channel values further down.
    if (!onlyChanged) {
        d.setRomNumber(s.RomNumber());
        d.setSysDate(s.SysDate());
        d.setSysDateOffset(s.SysDateOffset());
    }
    copy(s.Change_UserID(), [&] { d.setUserID(s.UserID()); });
    copy(s.Change_StationID(), [&] { d.setStationID(s.StationID()); });
    copy(s.Change_SerialNo(), [&] { d.setSerialNo(s.SerialNo()); });
    copy(s.Change_DummySerial(), [&] { d.setDummySerial(s.DummySerial()); });
    copy(s.Change_HCMode(), [&] { d.setHcMode(s.HcMode()); });
    copy(s.Change_AlarmMode(), [&] { d.setAlarmMode(s.AlarmMode()); });
    copy(s.Change_DispCalLimit(), [&] { d.setDispCalLimit(s.DispCalLimit()); });
    copy(s.Change_CalLimit(), [&] { d.setCalLimit(s.CalLimit()); });
    copy(s.Change_CalCheck(), [&] { d.setCalCheck(s.CalCheck()); });
    copy(s.Change_LogOverWrite(), [&] { d.setLogOverWrite(s.LogOverWrite()); });
    copy(s.Change_LcdBackLight(), [&] { d.setLcdBackLight(s.LcdBackLight()); });
    copy(s.Change_autoBackLight(), [&] { d.setautoBackLight(s.autoBackLight()); });
    copy(s.Change_AlarmOnOff(), [&] { d.setAlarmOnOff(s.AlarmOnOff()); });
    copy(s.Change_StelTwaOnOff(), [&] { d.setStelTwaOnOff(s.StelTwaOnOff()); });
    copy(s.Change_BumpTime(), [&] { d.setBumpTime(s.BumpTime()); });
    copy(s.Change_BumpThreshold(), [&] { d.setBumpThreshold(s.BumpThreshold()); });
    copy(s.Change_BumpFailAfter(), [&] { d.setBumpFailAfter(s.BumpFailAfter()); });
    copy(s.Change_BumpFailCalTime(), [&] { d.setBumpFailCalTime(s.BumpFailCalTime()); });
    copy(s.Change_LcBhMode(), [&] { d.setLcBhMode(s.LcBhMode()); });
    copy(s.Change_BhTime(), [&] { d.setBhTime(s.BhTime()); });
    copy(s.Change_LcBuzzer(), [&] { d.setLcBuzzer(s.LcBuzzer()); });
    for (int i = 0; i < clsInstrument::ListEntries; ++i) {
        copy(s.Change_StationList(i), [&] { d.setStationList(i, s.StationList(i)); });
        copy(s.Change_UserList(i), [&] { d.setUserList(i, s.UserList(i)); });
    }
    copy(s.Change_FlowLevel(), [&] { d.setFlowLevel(s.FlowLevel()); });
    copy(s.Change_AlarmO2(), [&] { d.setAlarmO2(s.AlarmO2()); });
    copy(s.Change_SpecType(), [&] { d.setSpecType(s.SpecType()); });
    copy(s.Change_AutoZero(), [&] { d.setAutoZero(s.AutoZero()); });
    copy(s.Change_DemandZero(), [&] { d.setDemandZero(s.DemandZero()); });
    copy(s.Change_UseUserPassword(), [&] { d.setUseUserPassword(s.UseUserPassword()); });
    copy(s.Change_UserPassword2(), [&] { d.setUserPassword2(s.UserPassword2()); });
    // Gas channel 0 only.
    if (!onlyChanged) {
        d.setGasName(0, s.GasName(0));
        d.setGasDesit(0, s.GasDesit(0));
        d.setGasUnit(0, s.GasUnit(0));
        d.setGasFullScale(0, s.GasFullScale(0));
        d.setAutoCalib(0, s.AutoCalib(0));
    }
    copy(s.Change_GasPoint(0), [&] { d.setGasPoint(0, s.GasPoint(0)); });
    copy(s.Change_GasEnable(0), [&] { d.setGasEnabled(0, s.GasEnabled(0)); });
    copy(s.Change_Warn(0), [&] { d.setWarning(0, s.Warning(0)); });
    copy(s.Change_Alarm(0), [&] { d.setAlarm(0, s.Alarm(0)); });
    copy(s.Change_Stel(0), [&] { d.setStel(0, s.Stel(0)); });
    copy(s.Change_Twa(0), [&] { d.setTwa(0, s.Twa(0)); });
    copy(s.Change_Zero(0), [&] { d.setZero(0, s.Zero(0)); });
    copy(s.Change_OverScale(0), [&] { d.setOverScale(0, s.OverScale(0)); });
}

// ---- the lists ----

QString frmFsDialog::ListTitle(int list) const { return LoadResText(list == 0 ? 8038 : 8042); }

// Rebuilds the grid from the working copy, so names typed or imported since the last
// SaveDetailGrid are lost if it is called again.
void frmFsDialog::ShowList(int list)
{
    FlexGrid* g = ListGrid(list);
    const clsInstrument& work = WorkInstrument();
    g->hide();
    g->setRedraw(false);
    g->Clear();
    g->setCols(2);
    g->setRows(ListLines + 1); // row 0 is the hidden caption row
    g->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    // rows one line of the display font high, so that a screenful of names shows
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    // Both lists take the station grid's width; the name column leaves room
    // for the scroll bar so that no name is cut.
    g->setColWidth(0, 400);
    // Taken from the scroll bar's size hint, in pixels, and converted to twips to match the column
    // widths. If it came to 300 twips, the name column would get 3015 - 400 - 300 = 2315.
    const double scroll = PixelsToTwipsX(g->verticalScrollBar()->sizeHint().width() + 2 * g->frameWidth());
    g->setColWidth(1, WidthTw(vfgStation) - 400 - scroll);
    for (int i = 0; i < ListLines; ++i) {
        g->setTextMatrix(i + 1, 0, QString::number(i + 1));
        // Names from the model are shown without being judged, so one the instrument already held
        // does not block OK just because it breaks the rules here.
        g->setTextMatrix(i + 1, 1, list == 0 ? work.StationList(i) : work.UserList(i));
        g->setCellBackColorAt(i + 1, 0, FixedCellColor(g));
        g->setCellAlignmentAt(i + 1, 0, Qt::AlignCenter);
        g->setCellAlignmentAt(i + 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    g->setRedraw(true);
    g->show();
}

// Entries count from 0 and grid rows from 1; this and ListMark do the shift for their callers.
QString frmFsDialog::ListName(int list, int entry) const { return ListGrid(list)->TextMatrix(entry + 1, 1); }

QColor frmFsDialog::ListMark(int list, int entry) const { return ListGrid(list)->CellBackColorAt(entry + 1, 1); }

// Does what an edit by the user does: sets the text and judges it at once. An entry outside the
// list is ignored.
void frmFsDialog::SetListName(int list, int entry, const QString& text)
{
    if (entry < 0 || entry >= ListLines)
        return;
    ListGrid(list)->setTextMatrix(entry + 1, 1, text);
    MarkCell(list, entry);
}

void frmFsDialog::MarkCell(int list, int entry)
{
    // The whole name is judged, however it reached the cell.
    ListGrid(list)->setCellBackColorAt(entry + 1, 1, IsListName(ListName(list, entry)) ? Valid : Invalid);
}

// Looks at the marks, not at the names. A cell that was never judged passes, so run MarkCell first
// where the text may have changed.
bool frmFsDialog::CheckList(int list) const
{
    for (int i = 0; i < ListLines; ++i)
        if (ListMark(list, i) == Invalid)
            return false;
    return true;
}

// Goes to the first invalid name and stops there; with none marked it does nothing.
void frmFsDialog::ShowMarkedCell(int list)
{
    FlexGrid* g = ListGrid(list);
    for (int i = 0; i < ListLines; ++i) {
        if (ListMark(list, i) != Invalid)
            continue;
        // The user list lies beyond the window's edge: open the window up to it.
        if (list == 1)
            setFixedSize(TwipsToPixelsX(10815), height());
        // Into view only when it is not: rows the user sees stay where they
        // are, so the next click edits the name under the pointer.
        const QModelIndex cell = g->model()->index(i, 1);
        g->scrollTo(cell, QAbstractItemView::EnsureVisible);
        g->setCurrentIndex(cell);
        g->setFocus();
        return;
    }
}

// The order matters: ask the hook, judge the names, refuse if one is marked, and only then write
// to the working copy and on to the caller's model. A refusal at any step returns before either
// model is changed.
void frmFsDialog::cmdOK_Click()
{
    if (TakeOverAllowed && !TakeOverAllowed(this))
        return;
    // Every name that OK would take over is judged, whatever its mark: an
    // import that stopped part-way leaves earlier marks on new text.
    const clsInstrument& work = WorkInstrument();
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < ListLines; ++i) {
            // Compares with the working copy, which still holds the names as loaded. The flag
            // catches an imported name that happens to equal the old one.
            const QString model = list == 0 ? work.StationList(i) : work.UserList(i);
            const bool flagged = list == 0 ? work.Change_StationList(i) : work.Change_UserList(i);
            if (ListName(list, i) != model || flagged)
                MarkCell(list, i);
        }
    // Nothing unchecked reaches the model: a marked name in either list keeps the dialog open.
    for (int list = 0; list < 2; ++list) {
        // Stations come first; if both lists hold bad names, the users are reported at the next
        // OK, once the stations are right.
        if (CheckList(list))
            continue;
        AppDialogs().MsgBox(this, LoadResText(8056, ListTitle(list)), vbOKOnly | vbCritical, LoadResText(5001));
        ShowMarkedCell(list);
        return;
    }
    // Must come before CopySettings, which finds its work by the flags raised here.
    SaveDetailGrid();
    if (m_instrument)
        CopySettings(*m_instrument, WorkInstrument(), true);
    accept();
}

void frmFsDialog::cmdCancel_Click() { reject(); }

// Writes the names as the grid shows them, including edits not yet taken over by OK. A list with a
// marked name is refused before a file name is asked for.
void frmFsDialog::ExportList(int list)
{
    if (!CheckList(list)) {
        AppDialogs().MsgBox(this, LoadResText(8056, ListTitle(list)), vbOKOnly | vbCritical, LoadResText(5001));
        return;
    }
    const QString proposed = QDir(StartDir).filePath(list == 0 ? QStringLiteral("Station.csv") : QStringLiteral("User.csv"));
    // A CSV text: a name typed without extension gets .csv, one typed .txt stays.
    const QString path = CompletedSavePath(this,
        AppDialogs().SaveFileName(this, QString(), proposed, LoadResText(22904)),
        QStringLiteral("csv"), { QStringLiteral("txt") });
    if (path.isEmpty())
        return;
    QByteArray out = PeopleTextMark();
    // Each entry is its number, a comma and the name, so entry 0 holding "PUMP" becomes "1,PUMP"
    // with CR LF. Empty names are written too, which keeps a line's position equal to its entry
    // when the file is read back.
    for (int i = 0; i < ListLines; ++i)
        out += (QString::number(i + 1) + u',' + ListName(list, i) + QStringLiteral("\r\n")).toUtf8();
    QString error;
    if (!SaveWholeFile(path, out, &error)) {
        // The system's reason, as the other exports give it.
        AppDialogs().MsgBox(this, ExportFailureText(path, error), vbOKOnly | vbCritical, LoadResText(5001));
        return;
    }
    AppDialogs().MsgBox(this, LoadResText(22474), vbOKOnly, QStringLiteral("ZD-4400"));
}

// Replaces names in the grid by line position and flags them in the working copy; the texts
// themselves reach it at OK. Entries beyond the file's last line keep their names. The file is
// read and decoded before the first cell is changed.
void frmFsDialog::ImportList(int list)
{
    const QString path = AppDialogs().OpenFileName(this, QString(), QDir(StartDir).path(),
                                                   LoadResText(22904));
    if (path.isEmpty())
        return;
    // A regular file only: opening a FIFO would wait for a writer, a device
    // would never end.
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly))
        return;
    // What the lists hold, and no more: 128 lines of a bounded length.
    QByteArray bytes;
    int lines = 0;
    bool tooLong = false;
    while (lines < ListLines && !file.atEnd()) {
        // readLine(n) returns at most n - 1 bytes: room for the longest line
        // with its CR LF, and one byte more to see a longer one.
        QByteArray line = file.readLine(ListLineBytes + 3 + (lines == 0 ? 3 : 0));
        // the mark a list written in a Japanese session opens with
        if (lines == 0 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        // The limit applies to the text without its line end: 4096 bytes followed by CR LF pass,
        // 4097 do not. The untrimmed line is what gets collected.
        QByteArray text = line;
        if (text.endsWith('\n'))
            text.chop(1);
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.size() > ListLineBytes) {
            // Ends the reading but keeps the lines before this one, which are still imported
            // below.
            tooLong = true;
            break;
        }
        bytes += line;
        ++lines;
    }
    file.close();
    // A zero byte means this is not a text file; the grid is still untouched at this point.
    if (bytes.contains('\0')) {
        AppDialogs().MsgBox(this, LoadResText(NotTextText), vbOKOnly | vbCritical, LoadResText(5001));
        return;
    }
    QStringList texts = DecodeTextFile(bytes).split(QLatin1Char('\n'));
    // "1,A\n2,B\n" splits into three parts, the last one empty. Left in, it would blank the name
    // of the third entry.
    if (!bytes.isEmpty() && bytes.endsWith('\n'))
        texts.removeLast();
    // Splitting an empty text still gives one empty part, which would wipe entry 0.
    if (bytes.isEmpty())
        texts.clear();
    clsInstrument& work = WorkInstrument();
    for (int i = 0; i < texts.size() && i < ListLines; ++i) {
        QString line = texts[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        clsToken token;
        token.AddDelimiters(QStringLiteral(","));
        token.AddDelimiters(QStringLiteral("\t"));
        // A line of more than 51 fields ends the import there.
        if (!token.setSource(line))
            return;
        QStringList fields;
        // Starts at 1 to drop the leading number, which is not used to place the name:
        // "5,North,Gate" on the first line goes to entry 0. The remaining fields are joined again
        // with commas, giving "North,Gate", so a comma inside a name survives; a tab comes back as
        // a comma.
        for (int t = 1; t < token.TokenCount(); ++t)
            fields << token.Tokens(t);
        ListGrid(list)->setTextMatrix(i + 1, 1, fields.join(u','));
        // The text is new: a mark judged the one before it.
        ListGrid(list)->setCellBackColorAt(i + 1, 1, QColor());
        // Raised even if the text is unchanged, so that OK judges this entry and copies it to the
        // caller's model.
        if (list == 0)
            work.setChange_StationList(i, true);
        else
            work.setChange_UserList(i, true);
    }
    // The imported names stay unmarked here; their flags make cmdOK_Click judge them.
    if (tooLong)
        return;
    // Judges the whole list, so names the file did not reach are now marked as well and can hold
    // up OK.
    for (int i = 0; i < ListLines; ++i)
        MarkCell(list, i);
    FlexGrid* g = ListGrid(list);
    g->resizeColumnToContents(1);
    // Trims the fitted width by 100 twips, with 0 as the floor so that a narrow column cannot go
    // negative.
    g->setColWidth(1, std::max(0.0, g->ColWidth(1) - 100));
}
