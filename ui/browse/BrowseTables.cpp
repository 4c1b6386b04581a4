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
#include "IntervalDigest.h"

#include <QCheckBox>
#include <QDate>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <utility>

using namespace LogGridRows;

namespace {

// The rows of an interval trend's table, made when they are read: the rows in
// view come from the log (a reloaded log's file), and what is kept is where
// each shown event sits among the sample rows and where the range changes,
// so a long log's table costs what its events cost.
class IntervalRows {
public:
    IntervalRows(const clsInterval& log, std::shared_ptr<const IntervalDigest> digest)
        : m_log(log)
        , m_digest(std::move(digest))
    {
    }

    // Laid out: rows of samples (in order from the first) and shown events.
    int32_t Rows = 0;
    bool Samples = true; // Event Only: none
    std::vector<std::pair<int32_t, int32_t>> Events; // (row, event), by row
    std::vector<std::pair<int32_t, int16_t>> Ranges; // (first sample, code): the range in force from there
    bool LeftMarks = false; // value-code cells aligned left
    int16_t Decimals = 0;
    float FullScale = 0;
    float Ratio = 0;
    QString Unit;
    // Told (while a row is read) that the log's file changed under the view.
    std::function<void()> FileChanged;

    QString Text(int row, int col) const
    {
        const Item& i = at(row);
        if (i.kind == Item::None)
            return QString();
        switch (col) {
        case 0: return QString::number(row);
        case 1: return GeneralDate(i.when);
        default: return value(i);
        }
    }
    FlexGridModel::MadeLook Look(int row) const
    {
        const Item& i = at(row);
        if (i.kind != Item::Event || i.code >= -101)
            return {};
        // as the cell had no colour of its own when it was given one
        const QColor back = ColorFromVb(GetValueCodeColor(i.code, VbFromColor(QColor())));
        return { back, LeftMarks && back.isValid() ? kAlignLeft : Qt::Alignment() };
    }
    QVariant Date(int row) const
    {
        const Item& i = at(row);
        return i.kind == Item::None ? QVariant() : QVariant(i.when);
    }

private:
    struct Item {
        enum Kind { None, Sample, Event } kind = None;
        int32_t index = 0;
        double when = 0;
        int32_t code = 0;
    };
    // What row holds; the last row read is kept (its three cells are read in turn).
    const Item& at(int row) const
    {
        // rows of a log since reloaded or changed read blank
        if (m_log.KeptDigest() != m_digest.get()) {
            m_row = -1;
            m_item = Item();
            return m_item;
        }
        if (row == m_row)
            return m_item;
        m_row = row;
        m_item = Item();
        if (row < 1 || row > Rows)
            return m_item;
        const auto after = std::upper_bound(Events.begin(), Events.end(), row,
            [](int32_t r, const std::pair<int32_t, int32_t>& e) { return r < e.first; });
        if (after != Events.begin() && (after - 1)->first == row) {
            const int32_t m = (after - 1)->second;
            m_item = { Item::Event, m, m_log.EventDateTimes(m),
                static_cast<int32_t>(std::lround(m_log.GasEvent(0, m).toDouble())) };
        } else if (Samples) {
            const auto n = static_cast<int32_t>(row - 1 - (after - Events.begin()));
            m_item = { Item::Sample, n, m_log.DateTimes(n), 0 };
        }
        // what a changed file gives is not this log's
        if (m_log.FileChanged()) {
            m_row = -1;
            m_item = Item();
            if (FileChanged)
                FileChanged();
        }
        return m_item;
    }
    QString value(const Item& i) const
    {
        if (i.kind == Item::Event) {
            if (i.code == -182)
                return QStringLiteral("S ID Change:") + m_log.ComEvent(i.index).toString().trimmed();
            return FormatGasValue(static_cast<float>(i.code), Decimals);
        }
        bool number = false;
        QString text = GasReadingText(m_log.GasValue(0, i.index).toFloat(), Decimals, FullScale, &number);
        if (number) {
            const auto after = std::upper_bound(Ranges.begin(), Ranges.end(), i.index,
                [](int32_t n, const std::pair<int32_t, int16_t>& r) { return n < r.first; });
            text += GetUnitSuffix(after == Ranges.begin() ? ValueCode::RangeLel : (after - 1)->second, Ratio, Unit);
        }
        return text;
    }

    const clsInterval& m_log;
    const std::shared_ptr<const IntervalDigest> m_digest;
    mutable int m_row = -1;
    mutable Item m_item;
};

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

    const bool eventOnly = chkEvent->isChecked();
    const std::shared_ptr<const IntervalDigest> digest = log.SharedDigest();
    auto rows = std::make_shared<IntervalRows>(log, digest);
    rows->Samples = !eventOnly;
    rows->Decimals = decimalsOf(log, 0);
    rows->FullScale = log.GasListInfo(0, GasInfoItem::FullScale).toFloat();
    rows->Ratio = log.GasListInfo(0, GasInfoItem::Ratio).toFloat();
    rows->Unit = log.GasListInfo(0, GasInfoItem::Unit).toString();
    // rows are read while painted: the panel empties its views afterwards,
    // once however many rows found the file changed meanwhile
    rows->FileChanged = [panel = QPointer<LogBrowse>(this), due = std::make_shared<bool>(false)] {
        if (std::exchange(*due, true))
            return;
        QMetaObject::invokeMethod(
            panel,
            [panel, due] {
                *due = false;
                if (panel)
                    panel->TrendFileChanged();
            },
            Qt::QueuedConnection);
    };

    // The rows in time order, as the merge of samples and events gives them:
    // the events one by one, each stretch of samples between them at once.
    int32_t rowCounter = 0;
    int32_t sampleRows = 0;
    int32_t hiddenRange = 0;
    // samples and events before a cut-off, hidden range events aside
    qint64 visitedSamples = 0;
    qint64 visitedEvents = 0;
    const double initialCutOff = 72686.0; // 2099-01-01 00:00:00
    double cutOff = initialCutOff;
    bool cut = false;
    const int32_t samples = digest->Samples;
    const auto events = static_cast<int32_t>(digest->EventPlaces.size());
    int32_t next = 0; // the next sample
    IntervalTableEnd tableEnd; // the failure event that moved the cut-off first
    for (int32_t m = 0; m <= events && !cut; ++m) {
        const int32_t end = m < events ? digest->EventPlaces[static_cast<size_t>(m)] : samples;
        const qint64 limit = OleWholeSeconds(cutOff);
        // Event Only skips the samples without a row.
        if (end > next && !eventOnly) {
            // Only a stretch that reaches past the cut-off is read sample by sample.
            const bool late = digest->StretchLatest[static_cast<size_t>(m)] > limit;
            int32_t firstLate = end;
            if (late) {
                log.ForEachSample(next, end, [&](int32_t n, double when, const float*) {
                    if (OleWholeSeconds(when) <= limit)
                        return true;
                    firstLate = std::min(firstLate, n);
                    return false; // a sample row past the cut-off ends the table
                });
            }
            const int32_t shown = firstLate - next;
            rowCounter += shown;
            sampleRows += shown;
            visitedSamples += shown;
            if (firstLate < end) {
                cut = true;
                break;
            }
            next = end;
        }
        if (m == events)
            break;
        const double when = log.EventDateTimes(m);
        if (OleWholeSeconds(when) > limit) {
            cut = true;
            break;
        }
        const int32_t code = static_cast<int32_t>(std::lround(log.GasEvent(0, m).toDouble()));
        bool rangeEvent = false;
        bool shown = false;
        if (ValueCode::IsRangeCode(code)) {
            rows->Ranges.emplace_back(digest->EventPlaces[static_cast<size_t>(m)], static_cast<int16_t>(code));
            rangeEvent = !DebugMode;
        } else if (code < -101) {
            shown = true;
        }
        if (rangeEvent && !shown) {
            ++hiddenRange;
            continue;
        }
        rows->Events.emplace_back(rowCounter + 1, m);
        if (!fix001(static_cast<int16_t>(code), sampleRows)) {
            if (tableEnd.EventRow == 0) {
                tableEnd.EventRow = rowCounter + 1;
                tableEnd.Event = FormatGasValue(static_cast<float>(code), rows->Decimals);
            }
            cutOff = when;
        }
        ++rowCounter;
        ++visitedEvents;
    }
    rows->Rows = rowCounter;

    // a partial log's count is marked as in the Data panel
    const auto countCell = [&log](const QString& count) {
        return QVariant(log.Partial() ? LoadResText(22156, count) : count);
    };
    // The log's count as the table counts: without the range events it
    // leaves out; grouped as the locale groups it, as the summary's notes
    // write counts.
    const qint64 stored = log.SampleTotal() + log.EventCount() - (DebugMode ? 0 : digest->RangeEvents);
    if (cut) {
        // Only what the table holds: the rows written, and as the data count
        // the log's samples and events up to where it ends, said as such
        // beside the log's own count, and its period beside the log's;
        // where the table ends and why is said above it. A condensed view
        // counts the samples its file stores, as the whole view would; Event
        // Only holds no sample, so it counts its events alone.
        tableEnd.LastRow = rowCounter;
        if (rowCounter > 0)
            tableEnd.At = rows->Date(rowCounter).toDouble();
        tableEnd.Counted = visitedEvents
            + (eventOnly         ? 0
                  : log.Condensed() ? log.StoredSamplesUpTo(OleWholeSeconds(cutOff))
                                    : visitedSamples);
        tableEnd.Stored = stored;
        tableEnd.Start = log.HeadInfo().Dates;
        tableEnd.LogEnd = log.HeadInfo().Last;
        TableEnd = tableEnd;
        // whole, on as many lines as they take, as the note is
        const int periodRow = captionRow(summary, 5607, 2);
        const int countRow = captionRow(summary, 5611, 6);
        SetGridRowTexts(summary, periodRow, 0, true, {LoadResText(5607), TableEndPeriodText(tableEnd)});
        SetGridRowTexts(summary, countRow, 0, true, {LoadResText(5611), countCell(TableEndCountText(tableEnd))});
        summary->setWrapRow(periodRow, true);
        summary->setWrapRow(countRow, true);
        NoteTableEnd();
        g->setRows(rowCounter + 1);
    } else {
        // The stored count, also when the table holds the change points only.
        SetGridRowTexts(
            summary, captionRow(summary, 5611, 6), 0, true, {LoadResText(5611), countCell(QLocale().toString(stored))});
        g->setRows(static_cast<int>((eventOnly ? 0 : log.DataCount()) + log.EventCount() - hiddenRange + 1));
    }

    rows->LeftMarks = g->Rows() <= 5400 || CondensedView;
    for (int c = 0; c < 3; ++c)
        g->setMadeTexts(c, [rows, c](int row) { return rows->Text(row, c); });
    g->setMadeLooks(2, [rows](int row) { return rows->Look(row); });
    g->setMadeRowData([rows](int row) { return rows->Date(row); }); // the event-mark lookup reads the date here
    CommonAlignment(g);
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
