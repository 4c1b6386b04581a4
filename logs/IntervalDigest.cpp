#include "IntervalDigest.h"

#include "OleDate.h"
#include "ValueCodes.h"
#include "clsInterval.h"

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

void DigestInterval(const clsInterval& log, IntervalDigest& d)
{
    d = IntervalDigest();
    const int32_t count = log.OrderedSamples();
    const int32_t events = log.OrderedEvents();
    // The events' seconds and range codes, as the merge and the graph read them.
    std::vector<qint64> eventSeconds(static_cast<size_t>(events));
    std::vector<int16_t> eventRange(static_cast<size_t>(events), 0);
    for (int32_t m = 0; m < events; ++m) {
        eventSeconds[static_cast<size_t>(m)] = OleWholeSeconds(log.EventDateTimes(m));
        bool ok = false;
        const double d64 = log.GasEvent(0, m).toDouble(&ok);
        const float code = ok ? static_cast<float>(d64) : 0.0f;
        if (code == ValueCode::RangeLel || code == ValueCode::RangePpm || code == ValueCode::RangeVol)
            eventRange[static_cast<size_t>(m)] = static_cast<int16_t>(code);
    }
    d.Samples = count;
    d.EventPlaces.assign(static_cast<size_t>(events), count);
    d.StretchLatest.assign(static_cast<size_t>(events) + 1, std::numeric_limits<qint64>::min());

    int32_t e = 0;
    int16_t range = ValueCode::RangeLel;
    float previous[kServedGases] = {};
    // Whole seconds are worked out only where they can matter: near the next
    // event's second, and once a stretch for its latest, from its latest
    // date (seconds never fall as dates rise; not a number gives 0).
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    auto boundOf = [&](int32_t k) {
        if (k >= events)
            return kInfinity;
        // dates below it are whole seconds before event k's, with room for
        // the rounding of dates of any real year
        const qint64 s = eventSeconds[static_cast<size_t>(k)];
        return s > -(qint64(1) << 40) && s < (qint64(1) << 40) ? (static_cast<double>(s) - 1.0) / 86400.0 : -kInfinity;
    };
    double bound = boundOf(0);
    double top = kNone; // the stretch's latest date
    bool nanDate = false;
    auto stretchEnds = [&] {
        qint64& latest = d.StretchLatest[static_cast<size_t>(e)];
        if (top == top)
            latest = std::max(latest, OleWholeSeconds(top));
        if (nanDate)
            latest = std::max<qint64>(latest, 0);
        top = kNone;
        nanDate = false;
    };
    // a tight loop a piece of samples at a time: no call per sample
    log.ForEachSamplePiece(0, count, [&](int32_t first, int32_t pieceCount, const double* dates, const float* values) {
        const float* v = values;
        for (int32_t n = first; n < first + pieceCount; ++n, v += kServedGases) {
            const double date = dates[n - first];
            // getOrder takes an event first only when it is a whole second earlier
            if (!(date < bound)) {
                const qint64 second = OleWholeSeconds(date);
                if (e < events && eventSeconds[static_cast<size_t>(e)] < second) {
                    stretchEnds();
                    while (e < events && eventSeconds[static_cast<size_t>(e)] < second) {
                        d.EventPlaces[static_cast<size_t>(e)] = n;
                        if (eventRange[static_cast<size_t>(e)] != 0)
                            range = eventRange[static_cast<size_t>(e)];
                        ++e;
                    }
                    bound = boundOf(e);
                }
            }
            if (!(date <= top)) {
                if (date == date)
                    top = date;
                else
                    nanDate = true;
            }
            if (v[0] >= 0 || v[0] == -107.0f)
                ++d.Gas0Shown;
            bool changed = n == 0;
            for (int g = 0; g < kServedGases && !changed; ++g)
                changed = v[g] != previous[g];
            if (changed || bitsOf(v[0]) != bitsOf(d.Runs.back().Gas0) || bitsOf(v[4]) != bitsOf(d.Runs.back().Gas4)
                || range != d.Runs.back().Range)
                d.Runs.push_back({ n, v[0], v[4], range, changed });
            std::copy(v, v + kServedGases, previous);
        }
        return true;
    });
    stretchEnds();
}
