#include "IntervalDigest.h"

#include "OleDate.h"
#include "ValueCodes.h"
#include "clsInterval.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

const IntervalDigest::Run& IntervalDigest::RunOf(int32_t n) const
{
    static const Run none;
    auto after = std::upper_bound(Runs.begin(), Runs.end(), n, [](int32_t v, const Run& r) { return v < r.Start; });
    return after == Runs.begin() ? none : *(after - 1);
}

bool IntervalDigest::DateOf(int32_t n, double& date) const
{
    if (RunDates.size() != 2 * Runs.size() || n < 0 || n >= Samples)
        return false;
    if (n == Samples - 1) {
        date = LastDate;
        return true;
    }
    // the run that begins after n, and the one n is in
    const auto after = std::upper_bound(Runs.begin(), Runs.end(), n, [](int32_t v, const Run& r) { return v < r.Start; });
    const size_t k = static_cast<size_t>(after - Runs.begin());
    if (k > 0 && Runs[k - 1].Start == n) {
        date = RunDates[2 * (k - 1) + 1];
        return true;
    }
    if (k < Runs.size() && Runs[k].Start == n + 1) {
        date = RunDates[2 * k];
        return true;
    }
    return false;
}

int32_t IntervalDigest::ChangePoints(std::vector<int32_t>* points) const
{
    int32_t count = 0;
    int32_t last = -1;
    auto add = [&](int32_t i) {
        if (i <= last)
            return;
        last = i;
        ++count;
        if (points)
            points->push_back(i);
    };
    for (const Run& r : Runs) {
        if (!r.Changed)
            continue;
        if (r.Start > 0)
            add(r.Start - 1);
        add(r.Start);
    }
    if (Samples > 0)
        add(Samples - 1);
    return count;
}

namespace {

int32_t gShareAbove = 500000;
int gShareParts = 0; // 0: as many as the machine runs at once, up to kMaxParts
constexpr int kMaxParts = 8;
// Samples before a part that set where it begins among the events.
constexpr int32_t kLead = 64;
// Runs up to which their dates are kept (16 bytes a run).
constexpr size_t kDatedRuns = size_t(1) << 19;

// The events as the merge and the graph read them.
struct EventTable {
    int32_t count = 0;
    std::vector<qint64> seconds;
    std::vector<int16_t> range; // range code, 0 for none

    // Dates below it are whole seconds before event k's, with room for the
    // rounding of dates of any real year.
    double boundOf(int32_t k) const
    {
        if (k >= count)
            return std::numeric_limits<double>::infinity();
        const qint64 s = seconds[static_cast<size_t>(k)];
        return s > -(qint64(1) << 40) && s < (qint64(1) << 40) ? (static_cast<double>(s) - 1.0) / 86400.0
                                                                : -std::numeric_limits<double>::infinity();
    }
    // The range in force once the events before e are placed.
    int16_t rangeBefore(int32_t e) const
    {
        for (int32_t m = e - 1; m >= 0; --m)
            if (range[static_cast<size_t>(m)] != 0)
                return range[static_cast<size_t>(m)];
        return ValueCode::RangeLel;
    }
};

// The pass over a stretch of the samples, from the place among the events
// where it begins and the sample before it. The run the last sample is in
// reads as that sample does (a run begins wherever gas 0 or 4 is written
// otherwise), so a pass can begin anywhere.
struct SamplePass {
    explicit SamplePass(const EventTable& table) : ev(table) { begin(0); }

    const EventTable& ev;
    int32_t e0 = 0; // the events before it placed
    int32_t e = 0;
    int16_t range = ValueCode::RangeLel;
    int16_t lastRange = ValueCode::RangeLel;
    float previous[kServedGases] = {};
    double previousDate = 0;
    bool afterSample = false; // a sample came before
    double bound = 0;
    double top = std::numeric_limits<double>::quiet_NaN(); // the stretch's latest date
    bool nanDate = false;
    bool begun = false;
    // what it found: the places of events e0 on, the latest second of
    // stretches e0 on, gas 0 shown, runs begun
    std::vector<int32_t> places;
    std::vector<qint64> latest;
    int32_t gas0Shown = 0;
    std::vector<IntervalDigest::Run> runs;
    std::vector<double> runDates; // two a run while there are not too many
    bool dated = true;
    size_t datedRuns = kDatedRuns; // a part's share

    void begin(int32_t placed)
    {
        e0 = e = placed;
        range = lastRange = ev.rangeBefore(placed);
        bound = ev.boundOf(placed);
        top = std::numeric_limits<double>::quiet_NaN();
        nanDate = false;
        places.clear();
        latest.assign(1, std::numeric_limits<qint64>::min());
        gas0Shown = 0;
        runs.clear();
        runDates.clear();
        dated = true;
    }
    // Begins after the sample that other's pass ended with.
    void beginAfter(const SamplePass& other)
    {
        begin(other.e);
        std::copy(other.previous, other.previous + kServedGases, previous);
        previousDate = other.previousDate;
        afterSample = other.afterSample;
        begun = true;
    }
    // Its guess was right: it began where other's pass, over the samples just
    // before, ended (at the same event; once begun, after a sample as that
    // pass ended after one).
    bool follows(const SamplePass& other) const
    {
        return e0 == other.e && (!begun || afterSample == other.afterSample);
    }
    // A sample before the pass: where the pass begins is guessed from the
    // events these samples pass (never more than the whole pass before
    // would have placed).
    void lead(double date, const float* v)
    {
        if (!(date < bound)) {
            const qint64 second = OleWholeSeconds(date);
            while (e < ev.count && ev.seconds[static_cast<size_t>(e)] < second)
                ++e;
            bound = ev.boundOf(e);
        }
        std::copy(v, v + kServedGases, previous);
        previousDate = date;
        afterSample = true;
    }
    void stretchEnds()
    {
        qint64& l = latest[static_cast<size_t>(e - e0)];
        if (top == top)
            l = std::max(l, OleWholeSeconds(top));
        if (nanDate)
            l = std::max<qint64>(l, 0);
        top = std::numeric_limits<double>::quiet_NaN();
        nanDate = false;
    }
    // a tight loop a piece of samples at a time: no call per sample
    void take(int32_t first, int32_t count, const double* dates, const float* values)
    {
        const float* v = values;
        for (int32_t n = first; n < first + count; ++n, v += kServedGases) {
            const double date = dates[n - first];
            // getOrder takes an event first only when it is a whole second earlier
            if (!(date < bound)) {
                const qint64 second = OleWholeSeconds(date);
                if (e < ev.count && ev.seconds[static_cast<size_t>(e)] < second) {
                    stretchEnds();
                    while (e < ev.count && ev.seconds[static_cast<size_t>(e)] < second) {
                        places.push_back(n);
                        if (ev.range[static_cast<size_t>(e)] != 0)
                            range = ev.range[static_cast<size_t>(e)];
                        ++e;
                    }
                    latest.resize(static_cast<size_t>(e - e0) + 1, std::numeric_limits<qint64>::min());
                    bound = ev.boundOf(e);
                }
            }
            if (!(date <= top)) {
                if (date == date)
                    top = date;
                else
                    nanDate = true;
            }
            if (v[0] >= 0 || v[0] == -107.0f)
                ++gas0Shown;
            bool changed = !afterSample;
            for (int g = 0; g < kServedGases && !changed; ++g)
                changed = v[g] != previous[g];
            if (changed || bitsOf(v[0]) != bitsOf(previous[0]) || bitsOf(v[4]) != bitsOf(previous[4])
                || range != lastRange) {
                runs.push_back({ n, v[0], v[4], range, changed });
                if (dated)
                    keepDates(afterSample ? previousDate : 0.0, date);
            }
            std::copy(v, v + kServedGases, previous);
            previousDate = date;
            lastRange = range;
            afterSample = true;
        }
    }
    void keepDates(double before, double at)
    {
        if (runs.size() > datedRuns) {
            dated = false;
            std::vector<double>().swap(runDates);
            return;
        }
        runDates.push_back(before);
        runDates.push_back(at);
    }
    // Its findings added to d, which holds those of the samples before.
    void addTo(IntervalDigest& d)
    {
        stretchEnds();
        std::copy(places.begin(), places.end(), d.EventPlaces.begin() + e0);
        for (size_t k = 0; k < latest.size(); ++k)
            d.StretchLatest[static_cast<size_t>(e0) + k] = std::max(d.StretchLatest[static_cast<size_t>(e0) + k], latest[k]);
        d.Gas0Shown += gas0Shown;
        // the dates stay only while every part kept its own and they are few
        const bool keep = dated && d.RunDates.size() == 2 * d.Runs.size() && d.Runs.size() + runs.size() <= kDatedRuns;
        d.Runs.insert(d.Runs.end(), runs.begin(), runs.end());
        if (keep)
            d.RunDates.insert(d.RunDates.end(), runDates.begin(), runDates.end());
        else
            std::vector<double>().swap(d.RunDates);
        if (afterSample)
            d.LastDate = previousDate;
    }
};

} // namespace

void SetIntervalDigestSharing(int32_t above, int parts)
{
    gShareAbove = above;
    gShareParts = parts;
}

int IntervalPassParts(int64_t samples)
{
    return samples > gShareAbove ? (gShareParts > 0 ? gShareParts : std::clamp(QThread::idealThreadCount(), 1, kMaxParts))
                                 : 1;
}

void DigestInterval(const clsInterval& log, IntervalDigest& d)
{
    d = IntervalDigest();
    const int32_t count = log.OrderedSamples();
    EventTable ev;
    ev.count = log.OrderedEvents();
    ev.seconds.resize(static_cast<size_t>(ev.count));
    ev.range.assign(static_cast<size_t>(ev.count), 0);
    for (int32_t m = 0; m < ev.count; ++m) {
        ev.seconds[static_cast<size_t>(m)] = OleWholeSeconds(log.EventDateTimes(m));
        bool ok = false;
        const double d64 = log.GasEvent(0, m).toDouble(&ok);
        const float code = ok ? static_cast<float>(d64) : 0.0f;
        if (ValueCode::IsRangeCode(code)) {
            ev.range[static_cast<size_t>(m)] = static_cast<int16_t>(code);
            ++d.RangeEvents;
        }
    }
    d.Samples = count;
    d.EventPlaces.assign(static_cast<size_t>(ev.count), count);
    d.StretchLatest.assign(static_cast<size_t>(ev.count) + 1, std::numeric_limits<qint64>::min());

    // A long log's file is read in parts at once; each part but the first
    // guesses where among the events it begins and is read again, after
    // the part before, when the guess was wrong.
    const int parts = IntervalPassParts(count);
    if (parts > 1) {
        std::vector<int32_t> starts;
        for (int c = 0; c < parts; ++c)
            starts.push_back(static_cast<int32_t>(static_cast<int64_t>(count) * c / parts));
        std::vector<SamplePass> passes(static_cast<size_t>(parts), SamplePass(ev));
        // parts side by side keep no more dates together than one pass
        for (SamplePass& p : passes)
            p.datedRuns = kDatedRuns / static_cast<size_t>(parts);
        const bool shared = log.ForEachSamplePieceInParts(
            starts, kLead,
            [&](int c, int32_t first, int32_t pieceCount, const double* dates, const float* values) {
                SamplePass& p = passes[static_cast<size_t>(c)];
                const int32_t start = starts[static_cast<size_t>(c)];
                int32_t i = 0;
                for (; i < pieceCount && first + i < start; ++i)
                    if (!p.begun)
                        p.lead(dates[i], values + i * kServedGases);
                if (i < pieceCount && !p.begun) {
                    p.begin(p.e);
                    p.begun = true;
                }
                if (i < pieceCount)
                    p.take(first + i, pieceCount - i, dates + i, values + i * kServedGases);
                return true;
            },
            [&](int c) {
                SamplePass& p = passes[static_cast<size_t>(c)];
                if (c > 0 && !p.follows(passes[static_cast<size_t>(c - 1)])) {
                    p.beginAfter(passes[static_cast<size_t>(c - 1)]);
                    return false;
                }
                p.addTo(d);
                return true;
            });
        if (shared)
            return;
    }
    SamplePass pass(ev);
    log.ForEachSamplePiece(0, count, [&](int32_t first, int32_t pieceCount, const double* dates, const float* values) {
        pass.take(first, pieceCount, dates, values);
        return true;
    });
    pass.addTo(d);
}
