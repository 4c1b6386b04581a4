// The report routines of the print window: log information block, graph
// feed, trend table, event, history and last calibration reports.
#include "frmPrint.h"
#include "ColumnFit.h"
#include "SqlNames.h"

#include "Database.h"
#include "DateFormat.h"
#include "DueDates.h"
#include "Globals.h"
#include "LogExport.h"
#include "FlexGrid.h"
#include "Numeric.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutinesUi.h"
#include "SmallRoutines.h"
#include "ValueCodes.h"
#include <QPrinter>
#include "GraphThinning.h"
#include "IntervalDigest.h"
#include "uclZelGraph.h"

#include "clsAlarm.h"
#include "clsHistory.h"
#include "clsInterval.h"
#include "clsLeak.h"
#include "clsSnapShot.h"

#include <QCheckBox>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Printed where there is no value to show: a disabled gas, the count row of a bar-hole log, a
// history entry without a gas, a bump test that neither passed nor failed.
const QString kDashes = QStringLiteral("-----");

// Starts from an empty text, so a variant that VariantText leaves unwritten prints as a blank
// cell.
QString Txt(const QVariant& v)
{
    QString s;
    VariantText(v, s);
    return s;
}

QString PrintedDate(double ole) { return ShownDate(ole); }

// A variant that does not convert to a date prints as its own text, so an odd stored value still
// shows on paper.
QString PrintedDate(const QVariant& v)
{
    double ole = 0;
    return VariantDate(v, ole) ? PrintedDate(ole) : Txt(v);
}

// The result of the conversion is not passed on: a variant that gives no number counts as 0, and
// callers cannot tell it from a real 0.
double PrintedNum(const QVariant& v)
{
    double d = 0;
    VariantNumber(v, d);
    return d;
}

// A variant that VariantBool leaves unwritten counts as false, so a gas with no readable Enable
// item is treated as disabled.
bool Flag(const QVariant& v)
{
    bool b = false;
    VariantBool(v, b);
    return b;
}

// Decimal places of gas 0. When ToInt16 gives no value the result is 0, so the gas prints as whole
// numbers.
int16_t Decimals(const IGasListInfo* log)
{
    return ToInt16(PrintedNum(log->GasListInfo(0, GasInfoItem::Point))).value_or(0);
}

// Decides whether a unit may follow a text: dashes and code words give no number and stay bare.
bool IsPrintedNumber(const QString& s) { return NumberFromText(s.trimmed()).has_value(); }

// A gas value as the tables print it, read back as a number; a text that is
// no number (a raw sentinel, NaN) plots no value, as on the screen graph.
float Rounded(float v, int16_t decimals)
{
    // The value goes through its printed text and back, so the curve passes through the same
    // digits that the table shows.
    const std::optional<double> d = NumberFromText(FormatGasValue(v, decimals));
    return d && std::isfinite(*d) ? static_cast<float>(*d) : uclZelGraph::NoValue();
}

// The value cell of gas 0's item in the information block.
QString GasCell(const LogRecord* log, int item)
{
    // The Enable flag of gas 0 comes first: whatever number is stored for a disabled gas, dashes
    // are printed.
    if (!Flag(log->GasListInfo(0, GasInfoItem::Enable)))
        return kDashes;
    // The order matters: the text is formatted, then checked against full scale, and only what is
    // still a number after that gets the unit. Adding the unit earlier would put it inside the
    // text that CheckOverRange and the number test look at.
    QString text = FormatGasValue(static_cast<float>(PrintedNum(log->GasListInfo(0, item))), Decimals(log));
    text = CheckOverRange(text, static_cast<float>(PrintedNum(log->GasListInfo(0, GasInfoItem::FullScale))));
    if (IsPrintedNumber(text))
        text += QLatin1Char(' ') + Txt(log->GasListInfo(0, GasInfoItem::Unit));
    return text;
}

// Ends the running report by throwing PrintError with the given text, so the lines after a call
// can rely on the condition without testing it again.
void Need(bool ok, const char* what)
{
    if (!ok)
        throw PrintError(what);
}

} // namespace

// Picks the record that belongs to the data type; trend and bar hole share the interval object.
// The result may be null, which PrintLogInfo checks. PrintLogInfo then casts the record by a
// switch of its own, so both switches must map a type to the same class: a type added to one alone
// would be cast to the wrong class.
LogRecord* frmPrint::InfoRecord() const
{
    switch (m_dataType) {
    case 1: case 9: return m_interval;
    case 11: return m_snap;
    case 13: return m_leak;
    default: return m_alarm;
    }
}

// Looks for the table by object name among all descendants of owner. A null owner and a name that
// is not found both end the print by Need, so the returned pointer is not null.
FlexGrid* frmPrint::Grid(QWidget* owner, const char* name) const
{
    FlexGrid* g = owner ? owner->findChild<FlexGrid*>(QString::fromLatin1(name)) : nullptr;
    Need(g != nullptr, "the table to print is missing");
    return g;
}

// ---- log information block ----

void frmPrint::PrintLogInfo(PrintTarget& t)
{
    LogRecord* log = InfoRecord();
    Need(log != nullptr, "no log to print");
    const double sw = t.ScaleWidth();
    const std::array<double, 7> stops {0.02, 0.25, 0.40, 0.55, 0.70, 0.85, 1.0};
    // The stops are fractions of the page width. On a page 10000 units wide they are 200, 2500,
    // 4000, 5500, 7000, 8500 and 10000; these are the starting positions that ColumnFit may then
    // shift.
    for (int i = 0; i < 7; ++i)
        ColumnStops[i] = static_cast<float>(i == 6 ? sw : stops[i] * sw);
    {
        // No label runs into its value.
        ColumnFit fit(t, m_fits);
        // Only the labels matter for the width here, so a plain "0" takes the place of the value.
        // A label printed further down but not listed here would not be measured and could run
        // into its value. When Kept() is true the measuring is skipped and Apply alone sets the
        // stops.
        if (!fit.Kept())
            for (int label : {5604, 5606, 5607, 5608, 5609, 5610, 5611, 5612, 5613, 5614, 5616, 5642, 5643, 5663, 5695, 5750, 22832})
                fit.Add({LoadResText(label), QStringLiteral("0")}, Aligned(0));
        fit.Apply(ColumnStops);
    }
    SetAligns(0);
    t.ForeColor = Qt::black;
    // The block starts one twentieth down the page: at 750 on a page 15000 units high.
    t.CurrentY = t.ScaleHeight() / 20;

    auto row = [&](int label, const QString& value) { PrintRow(t, {LoadResText(label), value}); };
    auto empty = [&] { PrintRow(t, {QString()}); };
    auto noteRow = [&](const QString& note) { PrintNoteRow(t, LoadResText(5695), note); };
    auto ids = [&] {
        row(5608, Txt(log->GasBaseInfo(BaseInfoItem::SerialNo)));
        row(5609, Txt(log->GasBaseInfo(BaseInfoItem::StationID)));
        row(5610, Txt(log->GasBaseInfo(BaseInfoItem::UserID)));
    };
    // Sets alignment 1 for all columns but the label column, and leaves it in force. The gas rows
    // printed after this call depend on that, so it must run before them.
    auto gasPart = [&] {
        Rule(t, 1);
        SetAligns(1);
        ColumnAligns[0] = 0;
        empty();
        PrintRow(t, {LoadResText(5750), GetGasTitle(log, 0)});
    };

    PrintRow(t, {LoadResText(5604), LoadResText(5605)});
    Rule(t, 1);
    empty();
    // A log that is not whole (partial, cut, samples missing) says so first,
    // in red, as its summary does on screen.
    auto faultNotes = [&](std::initializer_list<std::pair<bool, int>> notes) {
        t.ForeColor = QColor(255, 0, 0);
        for (const auto& [on, id] : notes)
            if (on)
                noteRow(LoadResText(id));
        t.ForeColor = Qt::black;
    };
    switch (m_dataType) {
    case 1:
    case 9: {
        // The cast holds because InfoRecord returns m_interval for types 1 and 9. The notes on a
        // cut log and on missing samples are for the trend alone, while the partial note is for
        // the bar hole too.
        const auto* iv = static_cast<clsInterval*>(log);
        const bool trend = m_dataType == 1;
        faultNotes({ { trend && iv->Truncated(), 22103 } });
        if (iv->Partial()) {
            t.ForeColor = QColor(255, 0, 0);
            noteRow(PartialLogText(iv->HeadInfo().LunchBreak, iv->HeadInfo().RestKept, false));
            t.ForeColor = Qt::black;
        }
        if (trend && iv->SamplesMissing()) {
            t.ForeColor = QColor(255, 0, 0);
            noteRow(IntervalMissingText(*iv, 22104));
            t.ForeColor = Qt::black;
        }
        row(5606, Txt(log->GasBaseInfo(BaseInfoItem::Names)));
        // a printed table cut by its rule gives its period, counts and says
        // as the summary does
        const bool tableEnds = trend && m_printType == 0 && m_tableEnd;
        // An end equal to kClearedDate is handed to PeriodText as an empty text rather than
        // printed as a date.
        double last = 0;
        VariantDate(log->GasBaseInfo(BaseInfoItem::Last), last);
        if (tableEnds)
            PrintNoteRow(t, LoadResText(5607), TableEndPeriodText(*m_tableEnd));
        else
            row(5607, PeriodText(PrintedDate(log->GasBaseInfo(BaseInfoItem::Dates)),
                                 last == kClearedDate ? QString() : PrintedDate(last)));
        ids();
        if (trend) {
            // grouped as the locale groups it, as the notes below write counts
            const QLocale loc;
            // Without a table end the count is samples plus events: 1200 samples and 3 events give
            // 1203, written with the locale's group separator. With a table end the text counts
            // what the cut table shows instead.
            const QString count = tableEnds ? TableEndCountText(*m_tableEnd)
                                            : loc.toString(static_cast<qlonglong>(iv->SampleTotal() + iv->EventCount()));
            row(5611, iv->Partial() ? LoadResText(22156, count) : count);
            if (tableEnds)
                noteRow(TableEndNote(*m_tableEnd));
            // A log held condensed must not pass for a whole one.
            if (iv->Condensed()) {
                // The note sets the number of points held, DataCount, against the number of
                // samples the log stands for, StoredSamples.
                noteRow(LoadResText(22151, loc.toString(static_cast<qlonglong>(iv->DataCount())),
                                    loc.toString(static_cast<qlonglong>(iv->StoredSamples()))));
            }
            // A graph thinned to fit says so and by how much.
            if (m_printType != 0 && !m_graphNote.isEmpty())
                noteRow(m_graphNote);
        } else {
            // A bar-hole log has dashes in the place where a trend prints its count.
            PrintRow(t, {kDashes, kDashes});
        }
        row(5612, Txt(log->GasBaseInfo(BaseInfoItem::Interval)));
        // How it ended, as the summary and the export say it; a log not
        // closed by its summary (an open bar hole) stands out in red.
        if (iv->Ending() != LogEnding::Closed)
            t.ForeColor = QColor(255, 0, 0);
        PrintNoteRow(t, LoadResText(22832), IntervalEndingText(*iv));
        t.ForeColor = Qt::black;
        gasPart();
        row(5613, GasCell(log, GasInfoItem::Avr));
        row(5614, GasCell(log, GasInfoItem::Max));
        double maxDate = 0;
        VariantDate(log->GasListInfo(0, GasInfoItem::MaxDate), maxDate);
        row(5663,
            Flag(log->GasListInfo(0, GasInfoItem::Enable)) ? FormatPeakDate(
                static_cast<float>(PrintedNum(log->GasListInfo(0, GasInfoItem::Max))), maxDate)
                                                           : kDashes);
        row(5642, GasCell(log, GasInfoItem::Warning));
        row(5643, GasCell(log, GasInfoItem::Alarm));
        Rule(t, 4);
        break;
    }
    case 11:
        row(5606, Txt(log->GasBaseInfo(BaseInfoItem::Names)));
        row(5607, PrintedDate(log->GasBaseInfo(BaseInfoItem::Dates)));
        ids();
        Rule(t, 1);
        Rule(t, 4);
        break;
    case 13:
        // The leak check's start and end are read by their bare item numbers 4 and 5 and joined to
        // one period.
        row(5607,
            PrintedDate(log->GasBaseInfo(4)) + QStringLiteral(" - ") + PrintedDate(log->GasBaseInfo(5)));
        row(5608, Txt(log->GasBaseInfo(BaseInfoItem::SerialNo)));
        Rule(t, 1);
        Rule(t, 4);
        break;
    default: {
        const auto* al = static_cast<clsAlarm*>(log);
        faultNotes({{al->Truncated(), 22103}, {al->SamplesMissing(), 22104}});
        row(5606, Txt(log->GasBaseInfo(BaseInfoItem::Names)));
        // The label depends on the Sampling item: 2 prints the date under 5607, the label the
        // other logs use for their date or period, and anything else under 5616. An unreadable
        // item counts as 0 and so gets 5616.
        row(PrintedNum(log->GasBaseInfo(BaseInfoItem::Sampling)) == 2 ? 5607 : 5616,
            PrintedDate(log->GasBaseInfo(BaseInfoItem::Dates)));
        ids();
        row(5611, QLocale().toString(static_cast<qlonglong>(al->DataCount())));
        row(5612, Txt(log->GasBaseInfo(BaseInfoItem::Interval)));
        gasPart();
        row(5642, GasCell(log, GasInfoItem::Warning));
        row(5643, GasCell(log, GasInfoItem::Alarm));
        Rule(t, 4);
        break;
    }
    }
    // Puts the line width back to 1 after the closing rule, so that what is drawn next on the
    // target does not take over the thick line.
    t.DrawWidth = 1;
}

// ---- graph feed ----

void frmPrint::SetPrintGraph()
{
    // Fills the graph control from scratch with the log that was handed to the form: the interval
    // trend for type 1, the alarm trend for any other type. Points, marks and titles of an earlier
    // print must be gone first, hence Clear() before anything else is set.
    uclZelGraph& g = *zelPrint;
    g.Clear();
    g.setCursorVisible(false);
    QFont f = g.font();
    f.setBold(true);
    g.setFont(f);
    g.setDrawLineWidth(PrintLineWidths[0]);
    g.setScaleLineWidth(PrintLineWidths[1]);

    const bool interval = m_dataType == 1;
    LogRecord* log = interval ? static_cast<LogRecord*>(m_interval) : static_cast<LogRecord*>(m_alarm);
    Need(log != nullptr, "no trend to print");
    const int16_t dec = Decimals(log);
    const QString format = QStringLiteral("#") + GetDecimalFormat(dec);
    const QString name = Txt(log->GasListInfo(0, GasInfoItem::Name));
    const float fullScale = static_cast<float>(PrintedNum(log->GasListInfo(0, GasInfoItem::FullScale)));
    const bool enabled = Flag(log->GasListInfo(0, GasInfoItem::Enable));
    if (interval)
        g.AddSample(name, GasColors[0], format);
    else
        g.AddSample(name, GasColors[0], format, fullScale);
    // The marks print as the screen shows them: with the caller's Event box.
    const QCheckBox* eventBox = frmObj ? frmObj->findChild<QCheckBox*>(QStringLiteral("chkBrowse(5)")) : nullptr;
    // Without a caller window, or when it has no such box, the event marks stay hidden.
    g.setEventVisible(0, eventBox && eventBox->isChecked());
    // PrintLogInfo prints this note in the information block, so the graph must be fed before that
    // block is printed. Clearing it here keeps the note of an earlier, thinned graph off the
    // present one; the alarm branch below does not set it again.
    m_graphNote.clear();
    g.setTitleTop(LoadResText(5602, Txt(log->GasBaseInfo(BaseInfoItem::Names))) + QStringLiteral(" - ")
                  + LoadResText(interval ? 5624 : 5625));
    if (interval) {
        clsInterval& iv = *m_interval;
        const int32_t count = iv.DataCount();
        // the same partial or cut note as on screen
        g.setTitleBottom(GraphPeriodTitle(iv.DateTimes(0), iv.DateTimes(count - 1), IntervalViewNote(iv, true), iv.HeadInfo().Last));
        g.setFormatX(QStringLiteral("hh:nn:ss"));
        // Turns a stored value into a plotted one. With full scale 100, a value of 120 is drawn at
        // 100, -5 stays -5, and -173 leaves a gap because values from -101 down are codes and not
        // readings. A NaN fails both comparisons and becomes a gap in Rounded.
        auto plotted = [&](float v) {
            if (!enabled)
                return uclZelGraph::NoValue();
            if (v >= fullScale)
                return Rounded(fullScale, dec);
            if (v <= -101.0f)
                return uclZelGraph::NoValue();
            return Rounded(v, dec);
        };
        // The whole trend: flat stretches compressed to their ends, and a
        // trend with more points than the graph holds thinned to fit; worked
        // out from the log's digest, so a long log costs what its changes cost.
        const IntervalDigest& digest = iv.Digest();
        std::vector<int32_t> wanted;
        digest.ChangePoints(&wanted);
        std::vector<int32_t> starts;
        std::vector<float> ys;
        // The runs are handed over only when the change points outnumber the graph's slots.
        // Otherwise nothing has to be thinned, and Fit gets empty lists, which saves walking
        // through the runs.
        if (static_cast<int32_t>(wanted.size()) > uclZelGraph::PointSlots) {
            for (const IntervalDigest::Run& r : digest.Runs) {
                starts.push_back(r.Start);
                ys.push_back(plotted(r.Gas0));
            }
        }
        // The list of wanted samples is moved into Fit and must not be used afterwards;
        // fit.Samples is the list to plot.
        const GraphThinning::Result fit
            = GraphThinning::Fit(starts, ys, digest.Samples, std::move(wanted), uclZelGraph::PointSlots);
        m_graphNote = GraphThinning::Note(fit);
        // Builds on the title set above by reading it back, so it has to come after setTitleTop
        // and must run once per feed.
        g.setTitleTop(GraphThinning::Titled(g.TitleTop(), fit));
        int32_t point = 0;
        // n is the number of a sample in the log, point its place in the graph. Samples 0, 50 and
        // 900 become points 0, 1 and 2, each with its own time, so the gaps in time are kept. The
        // value comes from the run that holds n, as the samples of a run share one value.
        for (int32_t n : fit.Samples) {
            g.setValueX(point, iv.DateTimes(n));
            g.setValueY(0, point, plotted(digest.RunOf(n).Gas0));
            ++point;
        }
        // k counts the marks that are drawn, m all events of the log. Codes of -101 and above, and
        // -173 and -175, are skipped without leaving a hole: events -120, -173, -130 become marks
        // 0 and 1. The total set after the loop must therefore be k and not EventCount().
        int32_t k = 0;
        for (int32_t m = 0; m < iv.EventCount(); ++m) {
            const int32_t code = static_cast<int32_t>(PrintedNum(iv.GasEvent(0, m)));
            if (code < -101 && code != -173 && code != -175) {
                g.setEventX(0, k, iv.EventDateTimes(m));
                g.setEventFlag(0, k, FormatGasValue(static_cast<float>(code), dec));
                ++k;
            }
        }
        g.setEventCount(0, k);
        g.setSampleCount(static_cast<int16_t>(point));
        g.setSampleVisible(0, enabled || Flag(log->GasListInfo(4, GasInfoItem::Enable)));
    } else {
        clsAlarm& al = *m_alarm;
        const int16_t count = al.DataCount();
        g.setTitleBottom(GraphPeriodTitle(al.DateTimes(0), al.DateTimes(count - 1), AlarmViewNote(al)));
        g.setFormatX(QStringLiteral("hh:nn:ss"));
        const float fs4 = static_cast<float>(PrintedNum(log->GasListInfo(4, GasInfoItem::FullScale)));
        const float ratio = static_cast<float>(PrintedNum(log->GasListInfo(0, GasInfoItem::Ratio)));
        // At or above full scale, gas 4 takes over if its reading lies above 0 and within its own
        // full scale: with full scale 100, a value of 105, a gas 4 reading of 6 and a ratio of
        // 50000, the point is 6 * 1000000 / 50000 = 120. Without a usable reading or ratio the
        // point is held at full scale. A disabled gas still gets points here, but the curve is
        // hidden by setSampleVisible below.
        for (int16_t n = 0; n < count; ++n) {
            g.setValueX(n, al.DateTimes(n));
            const float v = al.value(0, n);
            float y;
            if (v >= fullScale && enabled) {
                const float r4 = al.value(4, n);
                y = r4 > 0 && r4 <= fs4 && ratio != 0 ? r4 * 1000000.0f / ratio : Rounded(fullScale, dec);
            } else if (v > -101.0f) {
                y = Rounded(v, dec);
            } else {
                y = uclZelGraph::NoValue();
            }
            g.setValueY(0, n, y);
        }
        g.setSampleCount(count);
        g.setSampleVisible(0, enabled);
        // Index 360 counts from 0 and is the 361st sample. PrintTrendTable draws its line below
        // row 361, so both numbers have to change together. With 361 samples or fewer there is no
        // mark.
        if (count > 361) {
            g.setEventFlag(uclZelGraph::GlobalFlags, 360, QStringLiteral("Alarm"));
            g.setEventVisible(uclZelGraph::GlobalFlags, true);
        }
    }
    g.setZoom(1);
    g.setMinX(0);
    g.setMaxX(0);
    g.setMinY(0);
    g.setMaxY(0);
    // Refresh comes last, so that it works from the finished points, titles, zoom and limits.
    g.Refresh();
}

// ---- trend table ----

void frmPrint::PrintTrendTable(PrintTarget& t)
{
    const double sw = t.ScaleWidth();
    const std::array<double, 8> stops {0.02, 0.05, 0.25, 0.40, 0.55, 0.70, 0.85, 1.0};
    for (int i = 0; i < 8; ++i)
        ColumnStops[i] = static_cast<float>(i == 7 ? sw : stops[i] * sw);
    SetAligns(1);
    t.ForeColor = Qt::black;
    PrintRow(t, {QString()});
    PrintRow(t, {QString()});

    // The rows come from the caller's table as it stands on screen; the log record supplies only
    // the gas title of the heading. frmObj must therefore be set, and its table filled, before
    // this runs. Row 0 holds the column headings, so a table of 21 rows has n = 20 lines to print.
    FlexGrid* grid = Grid(frmObj, "vfgBrowse");
    const int rows = grid->Rows();
    const int n = rows - 1;
    auto cells = [&](int r, int cols) {
        QStringList c;
        for (int k = 0; k < cols; ++k)
            c << grid->TextMatrix(r, k);
        return c;
    };
    auto heading = [&](const IGasListInfo* log) {
        SetAligns(1);
        PrintRow(t, {LoadResText(5620), LoadResText(5621), GetGasTitle(log, 0)});
        Rule(t, 1);
    };
    // Coloured value-code cells of an interval trend stand out by sitting at
    // their stop.
    auto intervalAligns = [&](int r) {
        // ColumnAligns has 11 entries, so a wider table must not be followed beyond them.
        const int cols = std::min(grid->Cols(), 11);
        for (int c = 0; c < cols; ++c) {
            const QColor back = grid->CellBackColorAt(r, c);
            // No colour and black both count as uncoloured and get alignment 1; any other
            // background gives 0.
            ColumnAligns[c] = back.isValid() && back != Qt::black ? 0 : 1;
        }
    };

    // Every row is measured before the first is printed, so that no text
    // runs into the next column and the columns are the same on every page.
    {
        ColumnFit fit(t, m_fits, n);
        const bool leak = m_dataType == 13;
        const IGasListInfo* log = m_dataType == 1 ? static_cast<const IGasListInfo*>(m_interval)
                                  : m_dataType == 11 ? static_cast<const IGasListInfo*>(m_snap)
                                                     : static_cast<const IGasListInfo*>(m_alarm);
        // These alignments must match the ones set before the rows are printed below. If they
        // differ, the width is measured for a layout that is not the printed one and texts may
        // overlap.
        std::array<int32_t, 11> data = Aligned(1);
        if (leak)
            data[1] = data[2] = data[4] = 0;
        else if (m_dataType != 1)
            data[1] = 0;
        if (!fit.Kept()) {
            // The record may still be null here, since the check with an error text comes only in
            // the switch below. The heading is then left out of the measuring.
            if (leak)
                fit.Add(cells(0, 6), Aligned(1));
            else if (log)
                fit.Add({LoadResText(5620), LoadResText(5621), GetGasTitle(log, 0)}, Aligned(1));
            for (int r = 1; r <= n; ++r) {
                // In an interval trend the alignment changes from row to row with the cell
                // colours, so it is worked out anew for each row. intervalAligns writes to the
                // member ColumnAligns, from which it is copied.
                if (m_dataType == 1) {
                    intervalAligns(r);
                    data = ColumnAligns;
                }
                fit.Add(cells(r, leak ? 6 : 3), data);
            }
        }
        // Undoes what intervalAligns left in ColumnAligns while measuring.
        SetAligns(1);
        fit.Apply(ColumnStops);
    }

    switch (m_dataType) {
    case 1: {
        Need(m_interval != nullptr, "no interval trend to print");
        heading(m_interval);
        for (int r = 1; r <= n; ++r) {
            intervalAligns(r);
            PrintRow(t, cells(r, 3));
            // The second argument says whether more rows follow, so the last row does not ask for
            // another page. When PageCheck reports a new page, the heading is repeated at its top.
            if (PageCheck(t, r < n))
                heading(m_interval);
        }
        break;
    }
    case 11:
        Need(m_snap != nullptr, "no snapshot to print");
        heading(m_snap);
        // heading() sets all columns to alignment 1, so the date column has to be put back to 0
        // after each call, here and after a page break.
        ColumnAligns[1] = 0;
        for (int r = 1; r <= n; ++r) {
            PrintRow(t, cells(r, 3));
            if (PageCheck(t, r < n)) {
                heading(m_snap);
                ColumnAligns[1] = 0;
            }
        }
        break;
    case 13: {
        // The leak table takes its heading from row 0 of the grid, not from the resource texts,
        // and restores the alignments of the data rows itself. The loop can thus call it after a
        // page break without further steps.
        auto leakHeading = [&] {
            SetAligns(1);
            PrintRow(t, cells(0, 6));
            Rule(t, 1);
            ColumnAligns[1] = ColumnAligns[2] = ColumnAligns[4] = 0;
        };
        leakHeading();
        // A long leak check breaks pages like the trend tables do, instead of
        // running off the foot of the first page.
        for (int r = 1; r <= n; ++r) {
            PrintRow(t, cells(r, 6));
            if (PageCheck(t, r < n))
                leakHeading();
        }
        break;
    }
    default:
        Need(m_alarm != nullptr, "no alarm trend to print");
        heading(m_alarm);
        ColumnAligns[1] = 0;
        for (int r = 1; r <= n; ++r) {
            PrintRow(t, cells(r, 3));
            // The line separates the first 361 rows from the rest. It is drawn before PageCheck,
            // so it stays on the page of row 361 even when the next row starts a new one.
            if (r == 361) {
                t.CurrentX = 0;
                t.Line(0, t.CurrentY, t.ScaleWidth(), t.CurrentY, Qt::black);
            }
            if (PageCheck(t, r < n)) {
                heading(m_alarm);
                ColumnAligns[1] = 0;
            }
        }
        break;
    }
}

// ---- event reports ----

void frmPrint::PrintEventReport(PrintTarget& t)
{
    const double sw = t.ScaleWidth();
    const std::array<double, 7> stops {0.02, 0.10, 0.40, 0.55, 0.70, 0.85, 1.0};
    for (int i = 0; i < 7; ++i)
        ColumnStops[i] = static_cast<float>(i == 6 ? sw : stops[i] * sw);
    t.ForeColor = Qt::black;
    PrintRow(t, {QString()});
    PrintRow(t, {QString()});
    // Only types 5 to 8 have an event table. For any other type the report ends after the two
    // blank rows, before the database is opened.
    if (m_dataType < 5 || m_dataType > 8)
        return;

    DbConnection conn(DatabasePath);
    Need(conn.isOpen(), "the database could not be opened");
    QSqlQuery head(conn.db());
    head.prepare(QStringLiteral("SELECT SeqNo, SerialNo, StationID, UserID, Dates FROM Log_Head WHERE SeqNo = ?"));
    head.addBindValue(m_seqNo);
    Need(head.exec(), "the log could not be read");
    const bool found = head.next();
    // The event tables point to their log by RelNo, which is matched with the SeqNo of the head
    // record. If no head was found the number is 0 and the event query below is not run.
    const int64_t relNo = found ? head.value(0).toLongLong() : 0;

    double last = 0;
    // A date text that cannot be read as a date is printed as it is stored.
    const QString lastText = !found ? QString()
        : DbDateFromText(head.value(4).toString(), last) ? PrintedDate(last) : head.value(4).toString();
    // The middle cell stays empty: the first column is narrow, as it also holds the event numbers,
    // so a label needs the room of the second column before the value starts in the third.
    const QList<QStringList> block {{LoadResText(5608), QString(), found ? head.value(1).toString() : QString()},
                                    {LoadResText(5609), QString(), found ? head.value(2).toString() : QString()},
                                    {LoadResText(5610), QString(), found ? head.value(3).toString() : QString()},
                                    {LoadResText(5668), QString(), lastText}};

    // Table and column names cannot be bound as query parameters, so they come from the fixed
    // texts below and only the log number is bound. The loop that reads the query takes the
    // columns by position, so a change in their order here needs the same change there.
    QString table, columns;
    QStringList headings {LoadResText(5620), LoadResText(5621)};
    switch (m_dataType) {
    case 5: table = QStringLiteral("Alarm_Event"); columns = QStringLiteral("Dates, GasName, Alarm_Type"); break;
    case 6: table = QStringLiteral("Trouble_Event"); columns = QStringLiteral("Dates, GasName, Alarm_Type"); break;
    case 7: table = QStringLiteral("Power_Event"); columns = QStringLiteral("Dates, Power_Type"); break;
    default: table = QStringLiteral("SensorHistory"); columns = QStringLiteral("Dates, SensorNo, GasName, FullScale"); break;
    }
    headings << EventReportHeadings(m_dataType);
    // The events are read before anything is printed: the header block and
    // the event lines share the column stops, measured on all of them. No
    // writer creates the sensor history table: its report is then the header
    // block alone.
    QList<QStringList> lines;
    if (found && DbHasTable(conn.db(), table)) {
        QSqlQuery q(conn.db());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE RelNo = ? ORDER BY Dates DESC").arg(columns, table));
        q.addBindValue(static_cast<qlonglong>(relNo));
        Need(q.exec(), "the events could not be read");
        while (q.next()) {
            QStringList c;
            double d = 0;
            c << (DbDateFromText(q.value(0).toString(), d) ? PrintedDate(d) : q.value(0).toString());
            switch (m_dataType) {
            case 5:
            case 6:
                c << q.value(1).toString() << GetEventCodeText(q.value(2).toInt());
                break;
            case 7: c << (q.value(1).toInt() != 0 ? QStringLiteral("ON") : QStringLiteral("OFF")); break;
            default: c << q.value(1).toString() << q.value(2).toString() << q.value(3).toString(); break;
            }
            lines.append(c);
        }
    }
    // The event number has alignment 1 and the texts 0; the sensor history has a fifth column, the
    // full scale, with alignment 1 too. The same array serves for measuring and for printing,
    // which keeps the two alike.
    std::array<int32_t, 11> eventAligns = Aligned(0);
    eventAligns[0] = 1;
    if (m_dataType == 8)
        eventAligns[4] = 1;
    {
        ColumnFit fit(t, m_fits, lines.size());
        std::array<int32_t, 11> property = Aligned(0);
        property[0] = property[1] = property[2] = 1;
        if (!fit.Kept()) {
            // The title row has alignments of its own, repeated when it is printed below. The
            // headings are measured only if events follow, as otherwise they are not printed.
            fit.Add({LoadResText(5604), QString(), LoadResText(5605)}, property);
            for (const QStringList& c : block)
                fit.Add(c, Aligned(0));
            if (!lines.isEmpty())
                fit.Add(headings, Aligned(1));
            for (qsizetype i = 0; i < lines.size(); ++i)
                fit.Add(QStringList {QString::number(i + 1)} + lines[i], eventAligns);
        }
        fit.Apply(ColumnStops);
    }

    auto rule = [&] { Rule(t, 1); };
    ColumnAligns[0] = ColumnAligns[1] = ColumnAligns[2] = 1;
    PrintRow(t, {LoadResText(5604), QString(), LoadResText(5605)});
    ColumnAligns[0] = ColumnAligns[1] = ColumnAligns[2] = 0;
    rule();
    PrintRow(t, {QString()});
    Need(found, "the log is not in the database");
    for (const QStringList& c : block)
        PrintRow(t, c);
    PrintRow(t, {QString()});
    PrintRow(t, {QString()});

    if (lines.isEmpty())
        return;
    auto dataAligns = [&] { ColumnAligns = eventAligns; };
    // The headings need alignment 1 and the events their own, so the switch back is part of the
    // heading. A page break in the loop then needs no more than this one call.
    auto heading = [&] {
        SetAligns(1);
        PrintRow(t, headings);
        dataAligns();
        rule();
    };
    heading();
    const int64_t n = lines.size();
    for (int64_t i = 0; i < n; ++i) {
        PrintRow(t, QStringList {QString::number(i + 1)} + lines[i]);
        if (PageCheck(t, i < n - 1))
            heading();
    }
}

// ---- calibration and bump-test history ----

void frmPrint::PrintHistoryReport(PrintTarget& t)
{
    // The history is read afresh by log number and not taken from a record of the form. The number
    // must be set before ReLoad.
    clsHistory h;
    h.setSeqNo(m_seqNo);
    Need(h.ReLoad(), "the history could not be read");
    const double sw = t.ScaleWidth();
    const std::array<double, 9> stops {0.02, 0.05, 0.20, 0.28, 0.42, 0.56, 0.70, 0.84, 1.0};
    for (int i = 0; i < 9; ++i)
        ColumnStops[i] = static_cast<float>(i == 8 ? sw : stops[i] * sw);
    SetAligns(0);
    t.ForeColor = Qt::black;
    t.CurrentY = t.ScaleHeight() / 20;

    const QString title = GetGasTitle(&h, 0);
    // Compares with the exact text that GetGasTitle gives here for a missing gas. If that text
    // changes, values would print in place of dashes.
    const bool noGas = title == QStringLiteral("----(---)");
    const int16_t dec = Decimals(&h);
    const QString unit = Txt(h.GasListInfo(0, GasInfoItem::Unit));
    auto value = [&](float x) {
        if (noGas)
            return kDashes;
        QString s = FormatGasValue(x, dec);
        if (IsPrintedNumber(s))
            s += QLatin1Char(' ') + unit;
        return s;
    };

    // Type 3 is the calibration history; any other type reaching this routine is printed as a bump
    // test.
    const bool bump = m_dataType != 3;
    const int32_t n = h.DataCount();
    const QList<QStringList> block { { LoadResText(5608), QString(),
                                         Txt(h.GasBaseInfo(BaseInfoItem::SerialNo)) },
        { LoadResText(5609), QString(), Txt(h.GasBaseInfo(BaseInfoItem::StationID)) },
        { LoadResText(5610), QString(), Txt(h.GasBaseInfo(BaseInfoItem::UserID)) },
        { LoadResText(5668), QString(), PrintedDate(h.GasBaseInfo(BaseInfoItem::Dates)) } };
    // The rows of entry i, newest first.
    auto entry = [&](int32_t i) {
        // A calibration entry has three rows, a bump test a fourth for the verdict. Number and
        // date stand in the first row only, and entry 0 is printed as number 1.
        QList<QStringList> rows {
            {QString::number(i + 1), PrintedDate(h.Dates(i)), LoadResText(5631), h.GasName(0, i)},
            {QString(), QString(), LoadResText(bump ? 5682 : 5633), value(h.Before(0, i))},
            {QString(), QString(), LoadResText(bump ? 5681 : 5634), value(h.After(0, i))}};
        if (bump) {
            const float j = h.Judge(0, i);
            // A missing gas outranks the verdict. After that 2 means PASS, 1 means FAIL, and any
            // other value gives dashes.
            const QString judge = noGas ? kDashes : j == 2 ? QStringLiteral("PASS") : j == 1 ? QStringLiteral("FAIL") : kDashes;
            rows.append({QString(), QString(), LoadResText(5683), judge});
        }
        return rows;
    };
    std::array<int32_t, 11> entryAligns = Aligned(1);
    entryAligns[1] = entryAligns[2] = 0;
    {
        // A date must not run into the row label, nor the label into its value.
        ColumnFit fit(t, m_fits, n);
        // The heading of later pages differs from the first one: it carries the gas title, and its
        // date column has alignment 1. It is measured separately so that the title fits there as
        // well.
        std::array<int32_t, 11> later = entryAligns;
        later[1] = 1;
        if (!fit.Kept()) {
            fit.Add({LoadResText(5604), QString(), LoadResText(5605)}, Aligned(0));
            for (const QStringList& c : block)
                fit.Add(c, Aligned(0));
            fit.Add({LoadResText(5620), LoadResText(5621), QString(), QString()}, Aligned(1));
            fit.Add({LoadResText(5620), LoadResText(5621), QString(), title}, later);
            for (int32_t i = 0; i < n; ++i)
                for (const QStringList& c : entry(i))
                    fit.Add(c, entryAligns);
        }
        fit.Apply(ColumnStops);
    }

    PrintRow(t, {LoadResText(5604), QString(), LoadResText(5605)});
    Rule(t, 1);
    PrintRow(t, {QString()});
    for (const QStringList& c : block)
        PrintRow(t, c);
    PrintRow(t, {QString()});
    PrintRow(t, {QString()});

    SetAligns(1);
    PrintRow(t, {LoadResText(5620), LoadResText(5621), QString(), QString()});
    ColumnAligns = entryAligns;
    Rule(t, 1);
    PrintRow(t, {QString()});

    for (int32_t i = 0; i < n; ++i) {
        for (const QStringList& c : entry(i))
            PrintRow(t, c);
        // PageCheck is asked after a whole entry and not after each row, so the break it makes
        // falls between two entries. The alignment of column 1 is changed for the heading alone
        // and put back before the next entry.
        if (PageCheck(t, i < n - 1)) {
            ColumnAligns[1] = 1;
            PrintRow(t, {LoadResText(5620), LoadResText(5621), QString(), title});
            Rule(t, 1);
            ColumnAligns[1] = 0;
        }
    }
    Rule(t, 4);
    t.DrawWidth = 1;
}

// ---- last calibration and last bump test ----

namespace {

// A cell of the Last Calibration panel's lists as paper shows it: what its
// colour tells on screen (due, due soon, an old download) also in words, so
// a black-and-white printout keeps it.
QString markedCell(const QString& text, const QColor& back)
{
    // Colours are compared exactly, so they must stay equal to those set in the panel's lists; a
    // cell in another shade prints its text without words. The resource text takes the cell's own
    // text as its argument.
    static const struct {
        int32_t colour;
        int text;
    } marks[] = { { VbRgb(255, 0, 0), 22935 }, { VbRgb(255, 128, 0), 22936 }, { VbRgb(255, 64, 224), 22937 } };
    for (const auto& m : marks)
        if (back.isValid() && back == ColorFromVb(m.colour))
            return LoadResText(m.text, text);
    return text;
}

} // namespace

// Prints a list of the main window, not of the caller, with six cells per row. The table must be
// filled before the call, as nothing is read from the database here. stop0 is the left edge of the
// first column as a fraction of the page width.
void frmPrint::PrintLastTable(PrintTarget& t, const char* gridName, float stop0)
{
    FlexGrid* grid = Grid(MainForm, gridName);
    // Row i's cells 0 to 5, marked as the screen colours them, and their inks.
    const auto rowCells = [grid](int i, QList<QColor>* inks) {
        QStringList c;
        // A cell is inked in its screen colour only when it was also marked in words; the rest get
        // an invalid colour. The heading row is never looked up for a colour. While measuring,
        // inks is null and only the marked texts are needed, since the added words make a cell
        // wider.
        for (int k = 0; k < 6; ++k) {
            const QColor back = i > 0 ? grid->CellBackColorAt(i, k) : QColor();
            const QString text = grid->TextMatrix(i, k);
            const QString marked = markedCell(text, back);
            c << marked;
            if (inks)
                inks->append(marked != text ? back : QColor());
        }
        return c;
    };
    const double sw = t.ScaleWidth();
    const std::array<double, 11> stops {0, 0.04, 0.17, 0.27, 0.37, 0.57, 0.57, 0.67, 0.77, 0.87, 1.0};
    for (int i = 0; i < 11; ++i)
        ColumnStops[i] = static_cast<float>(i == 10 ? sw : stops[i] * sw);
    // Replaces the 0 that the loop has just written, so it must come after it.
    ColumnStops[0] = static_cast<float>(stop0 * sw);
    {
        // Measured in the font of the later pages, the larger one.
        ColumnFit fit(t, m_fits, grid->Rows());
        std::array<int32_t, 11> body = Aligned(0);
        body[0] = 1;
        // The body alignments repeat those of bodyAligns below, and the heading is measured with
        // 1, as it is printed.
        for (int i = 0; i < grid->Rows() && !fit.Kept(); ++i)
            fit.Add(rowCells(i, nullptr), i == 0 ? Aligned(1) : body);
        fit.Apply(ColumnStops);
    }
    // A target without a printer counts as portrait. The smaller size, 6.5 points for a 10 point
    // font, is set only after the columns were measured in the larger one, so the texts of the
    // first page fit too.
    const bool portrait = !t.Printer() || t.Printer()->pageLayout().orientation() == QPageLayout::Portrait;
    if (portrait)
        t.setFontSize(0.65 * font().pointSizeF());
    auto bodyAligns = [&] {
        SetAligns(0);
        ColumnAligns[0] = 1;
    };
    auto heading = [&] {
        SetAligns(1);
        QStringList c;
        for (int k = 0; k < 6; ++k)
            c << grid->TextMatrix(0, k);
        PrintRow(t, c);
    };
    bodyAligns();
    t.ForeColor = Qt::black;
    t.CurrentY = t.ScaleHeight() / 20;
    Rule(t, 1);
    PrintRow(t, {QString()});
    heading();
    // heading() leaves alignment 1 in all columns, so the body's own has to be set again before
    // the first row, as after each page break.
    bodyAligns();
    const int r = grid->Rows();
    for (int i = 1; i < r; ++i) {
        QList<QColor> inks;
        const QStringList c = rowCells(i, &inks);
        PrintRow(t, c, inks);
        // r includes the heading row, so the last line has index r - 1: in a grid of 21 rows, row
        // 20 is the last and asks for no further page.
        if (PageCheck(t, i < r - 1)) {
            heading();
            Rule(t, 1);
            bodyAligns();
        }
    }
    Rule(t, 4);
    t.DrawWidth = 1;
}

// The first column starts 2 percent in from the left here and at the very edge in the bump-test
// list: at 200 against 0 on a page 10000 units wide.
void frmPrint::PrintLastCalibration(PrintTarget& t) { PrintLastTable(t, "vfgHistory", 0.02f); }

void frmPrint::PrintLastBumpTest(PrintTarget& t) { PrintLastTable(t, "vfgBumpHistory", 0.0f); }
