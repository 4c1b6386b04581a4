// The data tables of the trend, snapshot and leak-check logs.
#include "AlarmTrendGrids.h"
#include "LogGridRows.h"
#include "BrowseCodes.h"
#include "BrowseText.h"
#include "LogBrowse.h"

#include "Globals.h"
#include "LogExport.h"
#include "Numeric.h"
#include "OleDate.h"
#include "ResText.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"
#include "clsAlarm.h"
#include "clsInterval.h"
#include "clsLeak.h"
#include "clsSnapShot.h"

#include <QCheckBox>
#include <QDate>

#include <cmath>

using namespace LogGridRows;

namespace {

// A row of the trend table: its value, and its date as the row's value; the
// row's number and date texts are made when read (see trendRowTexts).
void writeTrendRow(FlexGrid* g, int32_t r, double when, const QString& text)
{
    g->setTextMatrix(r, 2, text);
    g->setRowData(r, when); // the event-mark lookup reads the date here too
}

// The number and date columns of a trend table, as SetGridRowTexts would
// write them: made for the rows shown, not for every row of a long log.
void trendRowTexts(FlexGrid* g)
{
    g->setMadeTexts(0, [g](int row) { return g->RowData(row).isValid() ? QString::number(row) : QString(); });
    g->setMadeTexts(1, [g](int row) {
        const QVariant when = g->RowData(row);
        return when.isValid() ? GeneralDate(when.toDouble()) : QString();
    });
}

} // namespace

void LogBrowse::IntervalTable()
{
    FlexGrid* g = vfgBrowse;
    FlexGrid* summary = vfgSummary;
    clsInterval& log = IntervalLog();
    g->Clear();
    g->setRows(1);
    g->setCols(3);
    SetGridRowTexts(g, 0, 0, false, {LoadResText(5620), LoadResText(5621), GetGasTitle(&log, 0)});

    const int16_t decimals = decimalsOf(log, 0);
    const float fullScale = log.GasListInfo(0, GasInfoItem::FullScale).toFloat();
    const float ratio = log.GasListInfo(0, GasInfoItem::Ratio).toFloat();
    const QString unit = log.GasListInfo(0, GasInfoItem::Unit).toString();
    const bool eventOnly = chkEvent->isChecked();

    int32_t rowCounter = 0;
    int32_t sampleRows = 0;
    int32_t hiddenRange = 0;
    int32_t visited = 0; // samples and events before a cut-off, hidden range events aside
    int16_t rangeCode = ValueCode::RangeLel;
    QString suffix; // the unit suffix of suffixCode
    int suffixCode = -1; // no range code yet
    const double initialCutOff = 72686.0; // 2099-01-01 00:00:00
    double cutOff = initialCutOff;
    bool cut = false;

    // Room for every row at once (rows are never more than samples and
    // events); trimmed to what was written at the end.
    g->setRows(static_cast<int>((eventOnly ? 0 : log.DataCount()) + log.EventCount() + 1));
    g->ReserveRowData(g->Rows());
    log.setGetOrder(0);
    for (;;) {
        const int32_t k = log.getOrder();
        if (k == 0)
            break;
        if (k > 0) {
            const int32_t n = k - 1;
            const double when = log.DateTimes(n);
            const bool late = OleWholeSeconds(when) > OleWholeSeconds(cutOff);
            if (eventOnly) {
                // skipped without a row; counted while before any cut-off
                if (!late)
                    ++visited;
                continue;
            }
            if (late) {
                cut = true;
                break;
            }
            const int32_t r = rowCounter + 1;
            const float value = log.GasValue(0, n).toFloat();
            bool number = false;
            QString text = GasReadingText(value, decimals, fullScale, &number);
            if (number) {
                if (rangeCode != suffixCode) { // made anew only when a range event changes it
                    suffix = GetUnitSuffix(rangeCode, ratio, unit);
                    suffixCode = rangeCode;
                }
                text += suffix;
            }
            writeTrendRow(g, r, when, text);
            ++rowCounter;
            ++sampleRows;
            ++visited;
            continue;
        }
        const int32_t m = -k - 1;
        const double when = log.EventDateTimes(m);
        if (OleWholeSeconds(when) > OleWholeSeconds(cutOff)) {
            cut = true;
            break;
        }
        const int32_t code = static_cast<int32_t>(std::lround(log.GasEvent(0, m).toDouble()));
        bool rangeEvent = false;
        bool shown = false;
        if (code == ValueCode::RangeLel || code == ValueCode::RangePpm || code == ValueCode::RangeVol) {
            rangeCode = static_cast<int16_t>(code);
            rangeEvent = !DebugMode;
        } else if (code < -101) {
            shown = true;
        }
        if (rangeEvent && !shown) {
            ++hiddenRange;
            continue;
        }
        const int32_t r = rowCounter + 1;
        QString text = FormatGasValue(static_cast<float>(code), decimals);
        if (code < -101) {
            const int32_t present = VbFromColor(g->CellBackColorAt(r, 2));
            g->setCellBackColorAt(r, 2, ColorFromVb(GetValueCodeColor(code, present)));
        }
        if (!fix001(static_cast<int16_t>(code), sampleRows))
            cutOff = when;
        if (code == -182)
            text = QStringLiteral("S ID Change:") + log.ComEvent(m).toString().trimmed();
        writeTrendRow(g, r, when, text);
        ++rowCounter;
        ++visited;
    }

    // a partial log's count is marked as in the Data panel
    const auto countText = [&log](qint64 n) {
        return log.Partial() ? QVariant(LoadResText(22156, QString::number(n))) : QVariant(n);
    };
    if (cut) {
        if (log.HeadInfo().Last != kClearedDate)
            SetGridRowTexts(summary, captionRow(summary, 5607, 2), 0, true,
                {LoadResText(5607), PeriodText(GeneralDate(log.HeadInfo().Dates), GeneralDate(cutOff))});
        // Only what the table holds: the rows written, and as the data count
        // the samples and events before the cut-off.
        SetGridRowTexts(summary, captionRow(summary, 5611, 6), 0, true, {LoadResText(5611), countText(visited)});
        g->setRows(rowCounter + 1);
    } else {
        // The stored count, also when the table holds the change points only.
        const qint64 all = log.SampleTotal() + log.EventCount() - hiddenRange;
        SetGridRowTexts(summary, captionRow(summary, 5611, 6), 0, true, {LoadResText(5611), countText(all)});
        g->setRows(static_cast<int>((eventOnly ? 0 : log.DataCount()) + log.EventCount() - hiddenRange + 1));
    }

    trendRowTexts(g);
    CommonAlignment(g);
    if (g->Rows() <= 5400 || CondensedView) {
        for (int r = 1; r < g->Rows(); ++r)
            for (int c = 0; c < g->Cols(); ++c)
                if (g->CellBackColorAt(r, c).isValid())
                    g->setCellAlignmentAt(r, c, kAlignLeft);
    }
}

void LogBrowse::AlarmTable() { FillAlarmTrendTable(vfgBrowse, AlarmLog()); }

void LogBrowse::CentreAlarmMoment() { CentreAlarmRow(vfgBrowse); }

void LogBrowse::SnapShotTable()
{
    FlexGrid* g = vfgBrowse;
    const clsSnapShot& log = SnapShotLog();
    g->Clear();
    g->setCols(3);
    g->setRows(3);
    const int16_t gas = log.GasValue(0).toFloat() == kNoValue ? 4 : 0;
    const int16_t decimals = decimalsOf(log, gas);
    const float fullScale = log.GasListInfo(gas, GasInfoItem::FullScale).toFloat();
    const QString unit = log.GasListInfo(gas, GasInfoItem::Unit).toString();
    SetGridRowTexts(g, 0, 0, false, {LoadResText(5620), LoadResText(5621), GetGasTitle(&log, gas)});
    double when = 0;
    VariantDate(log.GasBaseInfo(BaseInfoItem::Dates), when);
    bool number = false;
    QString text = GasReadingText(log.GasValue(gas).toFloat(), decimals, fullScale, &number);
    if (number)
        text += QLatin1Char(' ') + unit;
    SetGridRowTexts(g, 1, 0, false, {1, GeneralDate(when), text});
    const int16_t flags = static_cast<int16_t>(std::lround(log.GasEvent(gas, 0).toDouble()));
    const int16_t state = DecodeAlarmFlags(flags);
    SetGridRowTexts(g, 2, 0, false, {QString(), QString(), FormatGasValue(state, decimals)});
    g->setCellBackColorAt(2, 2, ColorFromVb(GetValueCodeColor(state, 0)));
    CommonAlignment(g);
}

void LogBrowse::LeakTable()
{
    FlexGrid* g = vfgBrowse;
    const clsLeak& log = LeakLog();
    g->Clear();
    g->setCols(6);
    g->setRows(log.LeakCount() + 1);
    const int16_t decimals = decimalsOf(log, 0);
    const QString unit = log.GasListInfo(0, GasInfoItem::Unit).toString();
    SetGridRowTexts(g, 0, 0, false,
        {LoadResText(5620), LoadResText(5610), LoadResText(5609), QString(), LoadResText(5621),
            MakeGasTitle(log.GasListInfo(0, GasInfoItem::Name).toString(), unit,
                log.GasListInfo(0, GasInfoItem::FullScale).toFloat(), decimals)});
    for (int32_t n = 0; n < log.LeakCount(); ++n) {
        const int32_t r = n + 1;
        bool number = false;
        QString text = GasReadingText(log.GasValue(n, 0), log.GasPoint(n, 0), log.GasFullScale(n, 0), &number);
        if (number)
            text += QLatin1Char(' ') + unit;
        SetGridRowTexts(g, r, 0, false,
            {r, log.UserID(n), log.StationID(n), log.GasMode(n), GeneralDate(log.GasDate(n)), text});
        if (log.GasMode(n) == QLatin1String("BASE"))
            g->setRangeBackColor(r, 0, r, g->Cols() - 1, ColorFromVb(VbRgb(255, 255, 0)));
    }
    CommonAlignment(g);
}
