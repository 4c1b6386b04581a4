// The summary grid of the Log Browse panel: caption and value rows that name
// the log and, for the trends, the statistics of gas channel 0.
#include "AlarmTrendGrids.h"
#include "LogGridRows.h"
#include "BrowseGraphFeed.h"
#include "BrowseCodes.h"
#include "BrowseText.h"
#include "LogBrowse.h"

#include <QLocale>
#include <QScrollBar>

#include "DateFormat.h"
#include "Globals.h"
#include "LogExport.h"
#include "Numeric.h"
#include "ResText.h"
#include "SmallRoutines.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"
#include "clsAlarm.h"
#include "clsAlarmEvent.h"
#include "clsPowerEvent.h"
#include "clsTroubleEvent.h"
#include "clsHistory.h"
#include "clsInterval.h"
#include "clsLeak.h"
#include "clsSnapShot.h"
#include "uclZelGraph.h"

using namespace LogGridRows;

namespace {

// Average and maximum: "-----" without data, "OVER" out of range, else the
// number and its unit.
QString statisticText(const GasFacts& f, float value)
{
    if (!f.hasData)
        return QStringLiteral("-----");
    QString text = CheckOverRange(FormatGasValue(value, f.decimals), f.fullScale);
    if (IsNumberText(text))
        text += QLatin1Char(' ') + f.unit;
    return text;
}

// One more row of the whole width under caption.
void noteRow(FlexGrid* g, int caption, const QString& note)
{
    const int r = g->Rows();
    g->setRows(r + 1);
    propertyRow(g, r, caption, note);
    g->setMergeRow(r, true);
    g->setRangeAlignment(r, 0, r, g->Cols() - 1, kAlignLeft);
    // whole, on as many lines as it takes, as the red notes are
    g->setWrapRow(r, true);
}

// A graph thinned to fit its point table: one more row says by how much.
void noteThinnedGraph(FlexGrid* g, const QString& note)
{
    noteRow(g, 5695, note);
}

} // namespace

void LogBrowse::BuildSummary()
{
    FlexGrid* g = vfgSummary;
    switch (Selection.type) {
    case LogType::IntervalTrend: TrendSummary(false); break;
    case LogType::BarHole: TrendSummary(true); break;
    case LogType::AlarmTrend: AlarmSummary(); break;
    case LogType::CalHistory:
    case LogType::AlarmEvents:
    case LogType::TroubleEvents:
    case LogType::PowerEvents:
    case LogType::BumpHistory: IdentitySummary(5, false); break;
    case LogType::SnapShot: IdentitySummary(6, true); break;
    case LogType::LeakCheck: LeakSummary(); break;
    case LogType::SensorChange: break; // its table step fills the summary
    default:
        g->Clear();
        g->setCols(1);
        g->setRows(1);
        g->hide();
        break;
    }
    // every log's summary opens at its top, not where the last one was left
    g->scrollToTop();
    g->horizontalScrollBar()->setValue(0);
}

void LogBrowse::TrendSummary(bool barHole)
{
    FlexGrid* g = vfgSummary;
    const clsInterval& log = IntervalLog();
    startLayout(g, 14);
    const GasFacts f = gasFacts(log);
    propertyRow(g, 1, 5606, log.GasBaseInfo(BaseInfoItem::Names).toString());
    propertyRow(g, 2, 5607, SamplingPeriodText(log.HeadInfo().Dates, log.HeadInfo().Last));
    propertyRow(g, 3, 5608, log.GasBaseInfo(BaseInfoItem::SerialNo).toString());
    propertyRow(g, 4, 5609, log.GasBaseInfo(BaseInfoItem::StationID).toString());
    propertyRow(g, 5, 5610, log.GasBaseInfo(BaseInfoItem::UserID).toString());
    if (barHole)
        SetGridRowTexts(g, 6, 0, true, {QStringLiteral("-----"), QStringLiteral("-----")});
    else {
        // a partial log's count is marked as in the Data panel; grouped as
        // the locale groups it, as the notes below write counts
        const QString count = QLocale().toString(static_cast<qlonglong>(log.SampleTotal() + log.EventCount()));
        propertyRow(g, 6, 5611, log.Partial() ? LoadResText(22156, count) : count);
    }
    propertyRow(g, 7, 5612, QString::number(log.GasBaseInfo(BaseInfoItem::Interval).toLongLong()));
    gasRow(g, 8, 5750, GetGasTitle(&log, 0));
    gasRow(g, 9, 5613, statisticText(f, log.GasListInfo(0, GasInfoItem::Avr).toFloat()));
    const float maximum = log.GasListInfo(0, GasInfoItem::Max).toFloat();
    gasRow(g, 10, 5614, statisticText(f, maximum));
    double maxDate = kClearedDate;
    VariantDate(log.GasListInfo(0, GasInfoItem::MaxDate), maxDate);
    gasRow(g, 11, 5663, f.hasData ? FormatPeakDateOnScreen(maximum, maxDate) : QStringLiteral("-----"));
    gasRow(g, 12, 5642, pointText(f, log.GasListInfo(0, GasInfoItem::Warning).toFloat()));
    gasRow(g, 13, 5643, pointText(f, log.GasListInfo(0, GasInfoItem::Alarm).toFloat()));
    unitPass(g, 9, 13, f.unit);
    trendFormat(g, true);
    if (log.Truncated())
        MarkTruncated();
    if (!barHole && log.Condensed())
        noteThinnedGraph(g, IntervalViewNote(log));
    if (!barHole) {
        // the samples the graph would plot, without their plotted values
        const QString thinned
            = GraphThinning::Note(PlanIntervalGraph(IntervalLog(), uclZelGraph::PointSlots, false).Fit);
        if (!thinned.isEmpty())
            noteThinnedGraph(g, thinned);
    }
    if (!barHole && !NoGraph.isEmpty())
        noteThinnedGraph(g, NoGraph);
    if (log.SamplesMissing())
        MarkSummaryTruncated(g, IntervalMissingText(log, 5698));
    if (log.Partial())
        MarkSummaryTruncated(g, PartialLogText(log.HeadInfo().LunchBreak, log.HeadInfo().RestKept, false));
    noteRow(g, 22832, IntervalEndingText(log));
}

void LogBrowse::AlarmSummary()
{
    FillAlarmTrendSummary(vfgSummary, AlarmLog());
    if (!NoGraph.isEmpty())
        noteThinnedGraph(vfgSummary, NoGraph);
}

// History, event and snapshot layouts: the identity of the log; the snapshot
// adds its name and moment.
void LogBrowse::IdentitySummary(int rows, bool named)
{
    FlexGrid* g = vfgSummary;
    const LogRecord* log = &SummaryRecord();
    startLayout(g, rows);
    double when = 0;
    VariantDate(log->GasBaseInfo(BaseInfoItem::Dates), when);
    int r = 1;
    if (named) {
        propertyRow(g, r++, 5606, log->GasBaseInfo(BaseInfoItem::Names).toString());
        propertyRow(g, r++, 5607, GeneralDate(when));
    }
    propertyRow(g, r++, 5608, log->GasBaseInfo(BaseInfoItem::SerialNo).toString());
    propertyRow(g, r++, 5609, log->GasBaseInfo(BaseInfoItem::StationID).toString());
    propertyRow(g, r++, 5610, log->GasBaseInfo(BaseInfoItem::UserID).toString());
    if (!named)
        propertyRow(g, r++, 5668, GeneralDate(when));
    const int lastCol = g->Cols() - 1;
    g->setRangeAlignment(0, 0, 0, lastCol, kAlignCentre);
    // rows 1 to 3 left; the last rows keep the grid's own alignment
    g->setRangeAlignment(1, 0, 3, lastCol, kAlignLeft);
}

const LogRecord& LogBrowse::SummaryRecord()
{
    switch (Selection.type) {
    case LogType::AlarmEvents: return AlarmEventLog();
    case LogType::TroubleEvents: return TroubleEventLog();
    case LogType::PowerEvents: return PowerEventLog();
    case LogType::SnapShot: return SnapShotLog();
    default: return HistoryLog();
    }
}

void LogBrowse::LeakSummary()
{
    FlexGrid* g = vfgSummary;
    const clsLeak& log = LeakLog();
    startLayout(g, 3);
    double from = 0, to = 0;
    VariantDate(log.GasBaseInfo(4), from);
    VariantDate(log.GasBaseInfo(5), to);
    propertyRow(g, 1, 5607, GeneralDate(from) + QStringLiteral(" - ") + GeneralDate(to));
    propertyRow(g, 2, 5608, log.GasBaseInfo(BaseInfoItem::SerialNo).toString());
    const int lastCol = g->Cols() - 1;
    g->setRangeAlignment(0, 0, 0, lastCol, kAlignCentre);
    g->setRangeAlignment(1, 0, 2, lastCol, kAlignLeft);
}

// A log cut at its record's capacity must never pass for the whole log: one
// more row, in red, says so.
void LogBrowse::MarkTruncated() { MarkSummaryTruncated(vfgSummary); }

// The summary may be hidden: the heading says it too, in brief.
void LogBrowse::NoteTableEnd()
{
    if (!TableEnd)
        return;
    AddSummaryNote(vfgSummary, TableEndNote(*TableEnd));
    m_tableEndHeading = QStringLiteral("  [") + TableEndNote(*TableEnd, true) + u']';
    setTitle(title() + m_tableEndHeading);
}

