#include "BrowseGraphFeed.h"

#include "LogExport.h"

#include "DateFormat.h"
#include "Numeric.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"
#include "clsAlarm.h"
#include "clsInterval.h"
#include "GraphThinning.h"
#include "IntervalDigest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <bit>
#include <map>
#include <tuple>

namespace {

constexpr float kNoPoint = -0.01f;
// Readings from here up may be raw two-byte values that read as "-----" or
// "*****" rather than as numbers.
constexpr float kRawTextsFrom = 50000.0f;

// A value as the display shows it with the gas's decimals, read back; a text
// that is no number (a raw sentinel shown as "*****") plots no value.
float shown(float value, int16_t decimals)
{
    const std::optional<double> v = NumberFromText(FormatGasValue(value, decimals));
    return v ? static_cast<float>(*v) : kNoPoint;
}

float single(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? static_cast<float>(d) : 0.0f;
}

// The table shows OVER for this reading, which the graph plots at the full scale.
bool overRange(float value, const GasInfoRecord& g)
{
    return g.Enable && value > ValueCode::NoValue
        && CheckOverRange(FormatGasValue(value, g.Point), g.FullScale) == QLatin1String("OVER");
}

bool ticked(QCheckBox* box) { return box && box->isChecked(); }

// A gas box and its channel, as the box's handler leaves them, without the
// handler's redraw: the feed draws the graph once, at its end.
void setBox(TrendGraphSink& graph, const BrowseGraphControls& c, int gas, bool on)
{
    if (QCheckBox* box = c.chkBrowse[static_cast<size_t>(gas)]) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
        box->setVisible(on);
    }
    graph.setSampleVisible(gas, on);
    // (an index past the channels would address the graph-wide flags)
    if (gas < graph.SampleDataCount())
        graph.setEventVisible(gas, on && ticked(c.chkBrowse[5]));
}

// The channel of gas 0 and the box that names it.
void channelSetUp(TrendGraphSink& graph, const BrowseGraphControls& c, const LogRecord& log, bool withFullScale)
{
    const GasInfoRecord& g = log.GasSlot(0);
    if (QCheckBox* box = c.chkBrowse[0]) {
        QPalette pal = box->palette();
        pal.setColor(QPalette::WindowText, ColorFromVb(GasColors[0]));
        box->setPalette(pal);
        box->setText(GetGasTitle(&log, 0));
    }
    graph.AddSample(g.Name, GasColors[0], QStringLiteral("#") + GetDecimalFormat(g.Point),
        withFullScale ? g.FullScale : 10.0f);
    graph.setEventVisible(0, ticked(c.chkBrowse[5]));
}

// The plotted value of gas 0 at a sample of an interval trend, from the
// sample's five gas values.
float intervalPoint(const GasInfoRecord& g, const float (&v)[kServedGases], int16_t rangeCode)
{
    if (!g.Enable)
        return kNoPoint;
    if (rangeCode == ValueCode::RangeVol) {
        // Gas slot 4 holds the reading in vol% while the range is switched.
        const float v4 = v[4];
        if (v4 <= ValueCode::NoValue || !(g.Ratio != 0.0f))
            return kNoPoint;
        const float y = static_cast<float>(static_cast<double>(v4) * 1e6 / g.Ratio);
        return std::isfinite(y) ? y : kNoPoint;
    }
    if (v[0] >= g.FullScale)
        return shown(g.FullScale, g.Point);
    if (v[0] > ValueCode::NoValue)
        return shown(v[0], g.Point);
    return kNoPoint;
}

} // namespace

IntervalGraphPlan PlanIntervalGraph(const clsInterval& log, int32_t capacity, bool values)
{
    const GasInfoRecord& g = log.GasSlot(0);
    const IntervalDigest& digest = log.Digest();
    // The plotted value of a run's samples.
    auto value = [&g](const IntervalDigest::Run& r) {
        float v[kServedGases] = { r.Gas0, 0, 0, 0, r.Gas4 };
        return intervalPoint(g, v, r.Range);
    };
    IntervalGraphPlan plan;
    std::vector<int32_t> wanted;
    digest.ChangePoints(&wanted);
    if (static_cast<int32_t>(wanted.size()) > capacity) {
        // The groups are ranked on a key that orders the samples as their
        // plotted values do and marks the same gaps, without working out the
        // displayed value of every run.
        const float fullScale = g.Enable ? shown(g.FullScale, g.Point) : kNoPoint;
        std::vector<int32_t> starts;
        std::vector<float> keys;
        starts.reserve(digest.Runs.size());
        keys.reserve(digest.Runs.size());
        for (const IntervalDigest::Run& r : digest.Runs) {
            const float v0 = r.Gas0;
            float key = kNoPoint;
            if (!g.Enable)
                key = kNoPoint;
            else if (r.Range == ValueCode::RangeVol)
                key = value(r);
            else if (v0 >= g.FullScale)
                key = fullScale;
            else if (v0 > ValueCode::NoValue)
                key = v0 >= kRawTextsFrom ? value(r) : v0; // raw sentinels are shown as texts
            starts.push_back(r.Start);
            keys.push_back(key);
        }
        plan.Fit = GraphThinning::Fit(starts, keys, digest.Samples, std::move(wanted), capacity, [&log] {
            if (log.Progress)
                log.Progress(0, 0);
        });
    } else {
        plan.Fit.SampleCount = digest.Samples;
        plan.Fit.Samples = std::move(wanted);
    }
    if (values) {
        plan.Values.reserve(plan.Fit.Samples.size());
        plan.Over.reserve(plan.Fit.Samples.size());
        // A reading's plotted value is worked out through its text: once for
        // each reading the points share, not once a point.
        struct Plotted {
            float value;
            bool over;
        };
        std::map<std::tuple<uint32_t, uint32_t, int16_t>, Plotted> plotted;
        for (int32_t i : plan.Fit.Samples) {
            const IntervalDigest::Run& r = digest.RunOf(i);
            auto [it, fresh] = plotted.try_emplace({ std::bit_cast<uint32_t>(r.Gas0), std::bit_cast<uint32_t>(r.Gas4), r.Range });
            if (fresh)
                it->second = { value(r), r.Range != ValueCode::RangeVol && overRange(r.Gas0, g) };
            plan.Values.push_back(it->second.value);
            plan.Over.push_back(it->second.over);
        }
    }
    return plan;
}

namespace {

void feedInterval(TrendGraphSink& graph, const BrowseGraphControls& c, clsInterval& log)
{
    const GasInfoRecord& g = log.GasSlot(0);
    channelSetUp(graph, c, log, false);
    const int32_t count = log.DataCount();
    // The whole period: a log with more points to plot than the graph holds
    // is thinned to fit, and the graph says so.
    const IntervalGraphPlan plan = PlanIntervalGraph(log, graph.MaxSamples() + 1);
    graph.setTitleTop(GraphThinning::Titled(
        LoadResText(5602, log.HeadInfo().Names) + QStringLiteral(" - ") + LoadResText(5624), plan.Fit));
    // A condensed or cut log says so under the graph, where the top title
    // may already carry the thinning.
    graph.setTitleBottom(GraphPeriodTitle(log.DateTimes(0), log.DateTimes(count - 1), IntervalViewNote(log, true), log.HeadInfo().Last));
    graph.setFormatX(QStringLiteral("hh:nn:ss"));

    // the dates of the points, read where they lie in a long log's file, a
    // stretch of points at a time
    constexpr size_t kPointsRead = 4096;
    const std::vector<int32_t>& points = plan.Fit.Samples;
    std::vector<int32_t> some;
    std::vector<double> dates;
    int n = 0;
    for (size_t from = 0; from < points.size(); from += kPointsRead) {
        if (log.Progress && from > 0)
            log.Progress(static_cast<int64_t>(from), static_cast<int64_t>(points.size()));
        some.assign(points.begin() + static_cast<ptrdiff_t>(from),
            points.begin() + static_cast<ptrdiff_t>(std::min(points.size(), from + kPointsRead)));
        log.DatesOf(some, dates);
        for (const double date : dates) {
            graph.setValueX(n, date);
            graph.setValueY(0, n, plan.Values[static_cast<size_t>(n)]);
            graph.setValueOver(0, n, plan.Over[static_cast<size_t>(n)]);
            ++n;
        }
    }

    // Flags from the whole log.
    int flags = 0;
    for (int32_t m = 0; m < log.EventCount(); ++m) {
        const float code = single(log.GasEvent(0, m));
        if (code < ValueCode::NoValue && code != ValueCode::RangeLel && code != ValueCode::RangeVol) {
            graph.setEventX(0, flags, log.EventDateTimes(m));
            graph.setEventFlag(0, flags, FormatGasValue(code, g.Point));
            ++flags;
        }
    }
    graph.setEventCount(0, flags);

    graph.setSampleCount(n);
    setBox(graph, c, 0, g.Enable);
}

void feedAlarm(TrendGraphSink& graph, const BrowseGraphControls& c, const clsAlarm& log)
{
    const GasInfoRecord& g = log.GasSlot(0);
    channelSetUp(graph, c, log, true);
    graph.setTitleTop(LoadResText(5602, log.HeadInfo().Names) + QStringLiteral(" - ") + LoadResText(5625));
    const int16_t count = log.DataCount();
    graph.setTitleBottom(GraphPeriodTitle(log.DateTimes(0), log.DateTimes(count - 1), AlarmViewNote(log)));
    graph.setFormatX(QStringLiteral("hh:nn:ss"));
    for (int16_t i = 0; i < count; ++i) {
        const float v = log.value(0, i);
        float y = kNoPoint;
        if (v >= g.FullScale && g.Enable)
            y = shown(g.FullScale, g.Point);
        else if (v > ValueCode::NoValue)
            y = shown(v, g.Point);
        graph.setValueX(i, log.DateTimes(i));
        graph.setValueY(0, i, y);
        graph.setValueOver(0, i, overRange(v, g));
    }
    graph.setSampleCount(count);
    for (int gas = 0; gas <= 3; ++gas) {
        const bool on = log.GasSlot(gas).Enable;
        setBox(graph, c, gas, on);
    }
    if (count > kAlarmMomentPoint + 1) {
        graph.setEventFlag(kGraphFlagChannel, kAlarmMomentPoint, QStringLiteral("Alarm"));
        graph.setEventVisible(kGraphFlagChannel, ticked(c.chkBrowse[5]));
    }
}

} // namespace

QStringList ZoomFactorsFor(int sampleCount)
{
    static const struct {
        const char* item;
        int above;
    } kZoom[] = { { "1", -1 }, { "3", 30 }, { "5", 50 }, { "10", 100 }, { "20", 200 }, { "30", 300 }, { "50", 500 } };
    QStringList items;
    for (const auto& z : kZoom)
        if (sampleCount > z.above)
            items << QString::fromLatin1(z.item);
    return items;
}

void BuildBrowseGraph(TrendGraphSink& graph, const BrowseGraphControls& c, int logType, clsInterval* interval,
    const clsAlarm* alarm)
{
    graph.Clear();
    graph.setCursorVisible(ticked(c.chkBrowse[6]));
    graph.setFontBold(true);

    if (logType == 1 && interval) {
        feedInterval(graph, c, *interval);
    } else if (logType == 2 && alarm) {
        feedAlarm(graph, c, *alarm);
    }
    if ((logType == 1 && interval) || (logType == 2 && alarm)) {
        if (c.graphChosen) {
            if (c.chkBrowse[5])
                c.chkBrowse[5]->setVisible(true);
            if (c.chkBrowse[6])
                c.chkBrowse[6]->setVisible(true);
        }
    }

    if (c.cmbBrowse) {
        // Refilled quietly: its handler would draw the graph before the feed
        // has set its window.
        const QSignalBlocker quiet(c.cmbBrowse);
        c.cmbBrowse->clear();
        c.cmbBrowse->addItems(ZoomFactorsFor(graph.SampleCount()));
        c.cmbBrowse->setCurrentIndex(0);
    }
    graph.setZoom(1);
    graph.setRanges(0, 0, 0, 0);
    graph.Refresh();
}
