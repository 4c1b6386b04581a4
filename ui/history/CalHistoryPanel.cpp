/*
 * Fills two grids, the latest calibrations and the latest bump tests, and lets the user delete
 * calibration entries and print either list. Checking a radio button leads through its click
 * handler to Fill(Frame), which finds the view, reads the whole table with readRows and passes the
 * rows to fillDateView or fillRecordView. Both lists share this path, and sourceOf supplies the
 * table, columns and heading that differ. Fill ends with a relayout because the column count and
 * BumpHistoryEmpty, which it sets, are inputs of LayoutPanel. A delete takes its keys from the
 * grid's cells and then fills the calibration list again.
 */
#include "CalHistoryPanel.h"

#include "Database.h"
#include "Dialogs.h"
#include "FormBuild.h"
#include "DueDates.h"
#include "HistoryLayout.h"
#include "LatestHistory.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SmallRoutines.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"
#include "frmPassword.h"
#include "frmPrint.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>
#include <vector>

namespace {

// Given to GetDueColor as the interval for the download date, where the calibration or bump date
// uses the row's own limit.
constexpr int kStaleDownloadDays = 91;
const QString kNoHistoryValue = QStringLiteral("-----");

// What tells the two lists apart.
struct HistorySource {
    QString table;
    QString dateColumn;   // the last calibration or bump test
    QString limitColumn;  // its interval in days
    // Their number sets the width of view 2: 6 + 3 = 9 columns for calibrations, 6 + 2 = 8 for
    // bump tests. Their order must match the heading text.
    QStringList valueColumns; // view 2's value columns, before the due text
    int recordHeadings;   // view 2's heading text
};

const HistorySource& sourceOf(bool bump)
{
    // Both descriptions are static, so the reference returned stays valid for as long as a caller
    // needs it.
    static const HistorySource cal { QStringLiteral("cLatestHist"), QStringLiteral("Gas1CalDate"),
        QStringLiteral("CalLimit"),
        { QStringLiteral("Gas1Before"), QStringLiteral("Gas1After"), QStringLiteral("Gas1AutoCal") }, 5662 };
    static const HistorySource bmp { QStringLiteral("cLatestBumpHist"), QStringLiteral("Gas1BumpDate"),
        QStringLiteral("BumpLimit"), { QStringLiteral("Gas1Result"), QStringLiteral("Gas1Concentration") },
        5687 };
    return bump ? bmp : cal;
}

// One row of the table as the views use it. A Null date reads 0 (not
// valid); a Null number stays empty and shows "-----".
struct HistoryRow {
    QString serial, user, station, gasName;
    double writeDates = 0;
    double lastDate = 0;
    // Empty means no interval is stored, which differs from an interval of 0 days: no due colour
    // or due text is worked out for it.
    std::optional<int> limit;
    int16_t decimals = 0;
    bool enabled = false;
    // One entry for each of the source's valueColumns, in the same order.
    std::vector<std::optional<float>> values;
};

// A value that does not convert to a number counts as missing, like Null, so a view never shows it
// as a real 0.
std::optional<int> intValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<float> singleValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<float>(static_cast<float>(d)) : std::nullopt;
}

// Reads the table newest download first. False with the engine's text when
// the database does not open or the query fails.
bool readRows(const HistorySource& src, std::vector<HistoryRow>& rows, QString& error)
{
    // Declared before the query, so the query is destroyed first and does not outlive its
    // connection.
    DbConnection conn;
    if (!conn.isOpen()) {
        error = conn.errorText();
        return false;
    }
    QSqlQuery q(conn.db());
    // A table name cannot be bound as a parameter; %1 receives one of the two fixed names in
    // sourceOf. The order decides the number shown in column 0 and which row names the gas in the
    // date views' headings.
    if (!q.exec(QStringLiteral("Select * From %1 Order By WriteDates DESC;").arg(src.table))) {
        error = DbEngineText(q.lastError());
        return false;
    }
    const QSqlRecord rec = q.record();
    // "Select *" leaves the column order to the table, so positions are looked up by name once. A
    // name not found gives -1, for which the query returns an invalid value, and the number fields
    // then read as missing.
    const int cSerial = rec.indexOf(QStringLiteral("SerialNo"));
    const int cUser = rec.indexOf(QStringLiteral("UserID"));
    const int cStation = rec.indexOf(QStringLiteral("StationID"));
    const int cWrite = rec.indexOf(QStringLiteral("WriteDates"));
    const int cLimit = rec.indexOf(src.limitColumn);
    const int cName = rec.indexOf(QStringLiteral("Gas1Name"));
    const int cPoint = rec.indexOf(QStringLiteral("Gas1Point"));
    const int cEnable = rec.indexOf(QStringLiteral("Gas1Enable"));
    const int cDate = rec.indexOf(src.dateColumn);
    std::vector<int> cValues;
    for (const QString& c : src.valueColumns)
        cValues.push_back(rec.indexOf(c));
    while (q.next()) {
        HistoryRow r;
        r.serial = q.value(cSerial).toString();
        r.user = q.value(cUser).toString();
        r.station = q.value(cStation).toString();
        r.gasName = q.value(cName).toString();
        r.writeDates = DbDateValue(q.value(cWrite));
        r.lastDate = DbDateValue(q.value(cDate));
        r.limit = intValue(q.value(cLimit));
        // Without a stored number of decimals the values are formatted with none.
        r.decimals = static_cast<int16_t>(intValue(q.value(cPoint)).value_or(0));
        r.enabled = DbYesNoValue(q.value(cEnable));
        for (int c : cValues)
            r.values.push_back(singleValue(q.value(c)));
        rows.push_back(std::move(r));
    }
    return true;
}

// The due colour of a row's last date; none without an interval.
int32_t dueColor(const HistoryRow& r, bool enabled)
{
    // 0 is the "no colour" result, which setColor leaves alone and the due-only view filters out.
    return r.limit ? GetDueColor(r.lastDate, *r.limit, enabled) : 0;
}

// Headings split at "|" with the gas name put in afterwards, so a "|" in a
// name cannot add a column.
QVariantList headings(int id, const QString& gasName)
{
    // U+0001 holds the gas name's place until the split is done. A text of three parts still gives
    // three headings when the gas is called "A|B".
    const QChar mark(0x1);
    QVariantList out;
    for (const QString& h : LoadResText(id, QString(mark)).split(QLatin1Char('|')))
        out << QString(h).replace(mark, gasName);
    return out;
}

void setColor(FlexGrid* g, int row, int col, int32_t color)
{
    // Because 0 means no colour, the cell keeps its background, and black cannot be set through
    // this function.
    if (color != 0)
        g->setCellBackColorAt(row, col, ColorFromVb(color));
}

// Columns 0 to 3: the place in the list and the instrument.
QVariantList idTexts(size_t p, const HistoryRow& r)
{
    return { QString::number(p + 1), FormatIdText(r.serial, IdKindSerial), FormatIdText(r.user, IdKindUser),
        FormatIdText(r.station, IdKindStation) };
}

// Views 0 and 1: the kept rows with their position in the query.
void fillDateView(FlexGrid* g, const std::vector<HistoryRow>& rows, bool dueOnly)
{
    // The rows must not be empty, as front() needs one; Fill checks this first. The heading
    // carries the gas name of the newest download, also where other rows name another gas.
    SetGridRowTexts(g, 0, 0, false, headings(5661, rows.front().gasName));
    int gridRow = 0;
    for (size_t p = 0; p < rows.size(); ++p) {
        const HistoryRow& r = rows[p];
        const int32_t due = dueColor(r, r.enabled);
        // The skipped row still counts in p, so column 0 keeps the place in the full list. If only
        // the second and fifth of five rows are due, the grid's two rows are numbered 2 and 5.
        if (dueOnly && due == 0)
            continue;
        // The number of kept rows is not known beforehand, so the grid grows with each one. Row 0
        // is the heading: the first kept row makes gridRow 1 and the row count 2.
        g->setRows(++gridRow + 1);
        SetGridRowTexts(g, gridRow, 0, false,
            idTexts(p, r) + QVariantList { r.enabled ? FormatValidDate(r.lastDate) : kNoHistoryValue,
                FormatValidDate(r.writeDates) });
        // Column 4 shows dashes for a disabled sensor, so it gets no colour even if one was found
        // above.
        if (r.enabled)
            setColor(g, gridRow, 4, due);
        // The age of the download matters whether or not the sensor is enabled, hence the fixed
        // true.
        if (GetDueColor(r.writeDates, kStaleDownloadDays, true) != 0)
            setColor(g, gridRow, 5, VbRgb(255, 64, 224));
    }
}

// View 2: every row with its values and the days left.
void fillRecordView(FlexGrid* g, const HistorySource& src, const std::vector<HistoryRow>& rows)
{
    // Four identity columns, the gas name and the due text make six, with the value columns
    // between the last two.
    const int cols = 6 + int(src.valueColumns.size());
    const QVariantList heads = headings(src.recordHeadings, QString());
    g->Clear();
    g->setCols(cols);
    g->setRows(int(rows.size()) + 1);
    SetGridRowTexts(g, 0, 0, false, heads);
    for (size_t p = 0; p < rows.size(); ++p) {
        const HistoryRow& r = rows[p];
        const int row = int(p) + 1;
        SetGridRowTexts(g, row, 0, false, idTexts(p, r) + QVariantList { r.gasName });
        // A disabled sensor keeps its identity and gas name but shows no values, due text or
        // colour, whatever the table holds.
        if (!r.enabled) {
            SetGridRowTexts(g, row, 5, true, { kNoHistoryValue });
            continue;
        }
        QVariantList texts;
        for (const std::optional<float>& v : r.values)
            texts << (v ? FormatGasValue(*v, r.decimals) : kNoHistoryValue);
        texts << (r.limit ? GetDueText(r.lastDate, *r.limit) : kNoHistoryValue);
        SetGridRowTexts(g, row, 5, false, texts);
        // The due text is in the last column: index 8 of 9 for calibrations, 7 of 8 for bump
        // tests.
        setColor(g, row, cols - 1, dueColor(r, true));
    }
}

} // namespace

CalHistoryPanel::CalHistoryPanel(PanelContext& context, QWidget* window)
    : ShellPanel(context, window, 4, true)
{
    using namespace form;
    fraMenu41 = frame(this, QStringLiteral("fraMenu41"));
    fraMenu42 = frame(this, QStringLiteral("fraMenu42"));
    // Radio buttons exclude each other within one parent. Having the two sets in separate frames
    // lets each list keep its own view.
    for (int i = 0; i < 3; ++i) {
        optHistory[i] = placed<QRadioButton>(fraMenu41, indexed("optHistory", i), 0, 0, 1000, 252);
        optBumpHistory[i] = placed<QRadioButton>(fraMenu42, indexed("optBumpHistory", i), 0, 0, 1000, 252);
    }
    cmdLastCal = make<WrapButton>(fraMenu41, QStringLiteral("cmdLastCal"));
    cmdLastBump = make<WrapButton>(fraMenu42, QStringLiteral("cmdLastBump"));
    vfgHistory = grid(fraMenu41, QStringLiteral("vfgHistory"), 2);
    vfgBumpHistory = grid(fraMenu42, QStringLiteral("vfgBumpHistory"), 2);
    mnuHistDel = new QAction(this);
    mnuHistDel->setObjectName(QStringLiteral("mnuHistDel"));

    for (int i = 0; i < 3; ++i) {
        // A change of view toggles two buttons, one off and one on. Acting only on the one
        // switched on fills the list once.
        connect(optHistory[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optHistory_Click(i);
        });
        connect(optBumpHistory[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optBumpHistory_Click(i);
        });
    }
    mnuHistDels = new QMenu(QStringLiteral("HistoryDeletes"), this);
    mnuHistDels->setObjectName(QStringLiteral("mnuHistDels"));
    mnuHistDels->addAction(mnuHistDel);
    connect(mnuHistDel, &QAction::triggered, this, [this] { mnuHistDel_Click(); });
    connect(cmdLastCal, &QAbstractButton::clicked, this, [this] { cmdLastCal_Click(); });
    connect(cmdLastBump, &QAbstractButton::clicked, this, [this] { cmdLastBump_Click(); });

    // The last column reaches the grid's right edge; the layout sizes the others.
    for (FlexGrid* grid : { vfgHistory, vfgBumpHistory })
        grid->horizontalHeader()->setStretchLastSection(true);

    FlexGrid* g = vfgHistory;
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { vfgHistory_MouseDown(Qt::RightButton, pos); });
    // The model's rows start at 0 below the heading, while the grid's own Row counts the heading
    // as 0, hence the + 1. An invalid index becomes 0, which mnuHistDel_Click refuses.
    connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { vfgHistory_RowChange(current.isValid() ? current.row() + 1 : 0); });
}

// Child widgets are deleted by the base class, after this class's members are gone. findChildren
// searches at every depth, so it also reaches the buttons and grids inside the two frames.
CalHistoryPanel::~CalHistoryPanel()
{
    // The controls go after this object: nothing they send on the way may
    // reach the handlers above.
    for (QObject* o : findChildren<QObject*>())
        o->disconnect(this);
}

// The grid headings are not set here. They are loaded during a fill, so changed texts reach them
// only with the next one.
void CalHistoryPanel::SetCaptions()
{
    auto t = [](int id) { return LoadResText(id); };
    setTitle(t(5254));
    optHistory[0]->setText(t(5251));
    optHistory[1]->setText(t(5252));
    optHistory[2]->setText(t(5253));
    cmdLastCal->setText(t(5161));
    fraMenu41->setTitle(t(5254));
    fraMenu42->setTitle(t(5258));
    optBumpHistory[0]->setText(t(5255));
    optBumpHistory[1]->setText(t(5256));
    optBumpHistory[2]->setText(t(5257));
    cmdLastBump->setText(t(5161));
    mnuHistDel->setText(t(22902));
}

void CalHistoryPanel::LayoutPanel(const TwipRect& panel)
{
    HistoryInput in;
    in.PanelLeft = panel.Left;
    in.PanelTop = panel.Top;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.BumpHistoryEmpty = BumpHistoryEmpty;
    in.OptionHeight = HeightTw(optHistory[0]);
    // The count changes with the view (6, 8 or 9), and the column widths are worked out from it.
    in.HistoryCols = vfgHistory->Cols();
    in.BumpHistoryCols = vfgBumpHistory->Cols();
    const HistoryGeometry g = LayoutHistoryPanel(in);

    auto apply = [](const HistoryFrameGeometry& x, ShellFrame* f, const std::array<QRadioButton*, 3>& opts,
                     FlexGrid* table, WrapButton* print) {
        MoveTw(f, x.Frame);
        for (int i = 0; i < 3; ++i)
            MoveTw(opts[i], x.Options[i]);
        MoveTw(table, x.Table);
        ApplyColumnWidths(table, x.TableWidths);
        MoveTw(print, x.Print);
    };
    apply(g.Calibration, fraMenu41, optHistory, vfgHistory, cmdLastCal);
    // The bump frame is placed before it is shown, so it does not appear at an old position. While
    // hidden it keeps its last geometry.
    if (g.BumpVisible) {
        apply(g.Bump, fraMenu42, optBumpHistory, vfgBumpHistory, cmdLastBump);
        fraMenu42->setVisible(true);
    } else {
        fraMenu42->setVisible(false);
    }
}

void CalHistoryPanel::InitDefaults()
{
    // setChecked sends toggled and so runs the click handlers, which set the print buttons and may
    // fill the lists. A button already checked sends nothing.
    optBumpHistory[0]->setChecked(true);
    optHistory[0]->setChecked(true);
}

void CalHistoryPanel::ShowCalHistory() { Fill(Frame::Calibration); }
void CalHistoryPanel::ShowBumpHistory() { Fill(Frame::Bump); }

void CalHistoryPanel::Fill(Frame frame)
{
    const bool bump = frame == Frame::Bump;
    const auto& opts = bump ? optBumpHistory : optHistory;
    FlexGrid* g = bump ? vfgBumpHistory : vfgHistory;
    int view = -1;
    for (int i = 0; i < 3 && view < 0; ++i)
        if (opts[i]->isChecked())
            view = i;
    // With no view chosen yet the grid, the database and BumpHistoryEmpty are left untouched.
    if (view < 0)
        return;
    const HistorySource& src = sourceOf(bump);

    // Painting stays off while the grid is rebuilt. Each branch below has to switch it on again.
    g->setRedraw(false);
    g->Clear();
    g->setRows(1);
    if (view == 2) {
        g->setCols(6 + int(src.valueColumns.size()));
        // View 2 has its headings before the read, so they also stand over an empty or unreadable
        // table. The date views need a gas name from the first row and get theirs in fillDateView.
        SetGridRowTexts(g, 0, 0, false, headings(src.recordHeadings, QString()));
        g->setRowSelection(false, false);
    } else {
        g->setCols(6);
        g->setRowSelection(true, true);
    }

    std::vector<HistoryRow> rows;
    QString error;
    const bool read = readRows(src, rows, error);
    // A failed read leaves the flag as it was, so an error alone does not hide or show the bump
    // frame.
    if (bump && read)
        // Set at every fill, so the frame comes back once rows exist.
        BumpHistoryEmpty = rows.empty();
    if (!read) {
        // Painting is switched on before the message, as the grid would otherwise stay unpainted
        // behind the box until it is answered.
        g->setRedraw(true);
        AppDialogs().MsgBox(&Context.Window(), LoadResText(22001, error), int(vbOKOnly) | vbCritical, LoadResText(5353));
    } else if (rows.empty()) {
        g->setRedraw(true);
        // An empty bump list gives no message: its frame is hidden by the relayout instead.
        if (!bump)
            AppDialogs().MsgBox(&Context.Window(), LoadResText(5352), int(vbOKOnly) | vbCritical, LoadResText(5353));
    } else {
        if (view == 2)
            fillRecordView(g, src, rows);
        else
            fillDateView(g, rows, view == 0);
        g->setColAlignment(-1, Qt::AlignLeft | Qt::AlignVCenter);
        g->setRedraw(true);
    }
    g->Refresh();
    // Has to come last, since LayoutPanel reads the column counts and BumpHistoryEmpty set above.
    Context.Relayout();
}

void CalHistoryPanel::optHistory_Click(int index)
{
    // During the first activation a selection only sets the print button and does not read the
    // database.
    if (!Context.FirstActivation())
        ShowCalHistory();
    // The record view, index 2, cannot be printed.
    cmdLastCal->setEnabled(index == 0 || index == 1);
}

void CalHistoryPanel::optBumpHistory_Click(int index)
{
    if (!Context.FirstActivation())
        ShowBumpHistory();
    cmdLastBump->setEnabled(index == 0 || index == 1);
}

void CalHistoryPanel::vfgHistory_MouseDown(Qt::MouseButton button, const QPoint& pos)
{
    if (button != Qt::RightButton)
        return;
    // The record view offers no delete menu.
    if (!optHistory[0]->isChecked() && !optHistory[1]->isChecked())
        return;
    // For a scroll area the requested position is relative to the viewport, so the viewport has to
    // map it.
    mnuHistDels->popup(vfgHistory->viewport()->mapToGlobal(pos));
}

void CalHistoryPanel::vfgHistory_RowChange(int row)
{
    // Selecting a row can change the current index, which calls this handler again; the flag ends
    // that second call at once.
    if (m_inRowChange)
        return;
    m_inRowChange = true;
    FlexGrid* g = vfgHistory;
    g->setRow(row);
    if (row > 0 && g->selectionBehavior() == QAbstractItemView::SelectRows)
        g->selectRow(row - 1);
    m_inRowChange = false;
}

void CalHistoryPanel::mnuHistDel_Click()
{
    FlexGrid* g = vfgHistory;
    const int r = g->Row();
    // Row 0 is the heading, and the current row may lie past the end once a fill has shortened the
    // list.
    if (r <= 0 || r >= g->Rows())
        return;
    // The password comes before the question, and refusing either one leaves the table unchanged.
    if (!frmPassword::AskPassword(&Context.Window()))
        return;
    const QString shownSerial = g->TextMatrix(r, 1);
    if (AppDialogs().MsgBox(&Context.Window(), LoadResText(5357, shownSerial), int(vbYesNo) | vbInformation, LoadResText(5358))
        != vbYes)
        return;
    // The keys come from the shown cells, so columns 1 and 2 must stay serial and user as idTexts
    // writes them. The station is not part of the key.
    const QString serial = FormatIdText(shownSerial, IdKindSerial);
    const QString user = FormatIdText(g->TextMatrix(r, 2), IdKindUser);
    QString error;
    if (!DeleteLatestHistory(serial, user, &error))
        AppDialogs().MsgBox(&Context.Window(), LoadResText(22002, error), int(vbOKOnly) | vbCritical, LoadResText(5358));
    // Runs after a failed delete too, so the grid shows what the table really holds.
    ShowCalHistory();
}

void CalHistoryPanel::PrintGrid(FlexGrid* grid, int32_t dataType)
{
    if (grid->Rows() <= 0)
        return;
    // The form is one shared instance, so both types are set on every call, before Load, and do
    // not carry over from an earlier print.
    frmPrint& form = frmPrint::Instance();
    form.setDataType(dataType);
    form.setPrintType(0);
    form.Load();
    form.MainForm = &Context.Window();
    form.GoPrinter();
}

// The grid serves only for the row check in PrintGrid; the form is told the list by the data type,
// 4 here and 12 for bump tests.
void CalHistoryPanel::cmdLastCal_Click() { PrintGrid(vfgHistory, 4); }

void CalHistoryPanel::cmdLastBump_Click() { PrintGrid(vfgBumpHistory, 12); }

// Each list does its own read, message and relayout, so a database that does not open is reported
// once for each.
void CalHistoryPanel::Fill()
{
    ShowCalHistory();
    ShowBumpHistory();
}
