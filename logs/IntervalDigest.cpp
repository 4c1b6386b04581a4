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
    log.ForEachSample(0, count, [&](int32_t n, double date, const float* v) {
        // getOrder takes an event first only when it is a whole second earlier
        const qint64 second = OleWholeSeconds(date);
        while (e < events && eventSeconds[static_cast<size_t>(e)] < second) {
            d.EventPlaces[static_cast<size_t>(e)] = n;
            if (eventRange[static_cast<size_t>(e)] != 0)
                range = eventRange[static_cast<size_t>(e)];
            ++e;
        }
        qint64& latest = d.StretchLatest[static_cast<size_t>(e)];
        latest = std::max(latest, second);
        if (v[0] >= 0 || v[0] == -107.0f)
            ++d.Gas0Shown;
        bool changed = n == 0;
        for (int g = 0; g < kServedGases && !changed; ++g)
            changed = v[g] != previous[g];
        if (changed || bitsOf(v[0]) != bitsOf(d.Runs.back().Gas0) || bitsOf(v[4]) != bitsOf(d.Runs.back().Gas4)
            || range != d.Runs.back().Range)
            d.Runs.push_back({ n, v[0], v[4], range, changed });
        std::copy(v, v + kServedGases, previous);
        return true;
    });
}
