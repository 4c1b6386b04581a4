#include "GraphThinning.h"

#include "ResText.h"
#include "uclZelGraph.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace GraphThinning {

namespace {

// The points of groups of g samples: per group its lowest and highest reading
// and its first gap, plus the first and the last sample. Within a run the
// first sample of the group stands for the others, as the first of equal
// readings is the one kept. Stops once more than limit are found.
void Select(const std::vector<int32_t>& starts, const std::vector<float>& keys, int32_t n, int32_t g,
    std::vector<int32_t>& out, size_t limit)
{
    out.clear();
    const size_t runs = starts.size();
    size_t k = 0; // the run that holds the group's first sample
    for (int32_t s = 0; s < n && out.size() <= limit; s += g) {
        const int32_t e = static_cast<int32_t>(std::min<int64_t>(n, int64_t(s) + g));
        while (k + 1 < runs && starts[k + 1] <= s)
            ++k;
        int32_t lo = -1, hi = -1, gap = -1;
        float low = 0, high = 0;
        for (size_t j = k; j < runs && starts[j] < e; ++j) {
            const int32_t i = std::max(starts[j], s);
            const float v = keys[j];
            if (uclZelGraph::IsNoValue(v)) {
                if (gap < 0)
                    gap = i;
                continue;
            }
            if (lo < 0 || v < low)
                lo = i, low = v;
            if (hi < 0 || v > high)
                hi = i, high = v;
        }
        int32_t picks[5] = {lo, hi, gap, s == 0 ? 0 : -1, e == n ? n - 1 : -1};
        std::sort(std::begin(picks), std::end(picks));
        for (int32_t p : picks)
            if (p >= 0 && (out.empty() || out.back() != p))
                out.push_back(p);
    }
}

} // namespace

Result Fit(const std::vector<int32_t>& starts, const std::vector<float>& keys, int32_t count,
    std::vector<int32_t> wanted, int32_t capacity, const std::function<void()>& yield)
{
    Result r;
    r.SampleCount = count;
    r.Samples = std::move(wanted);
    if (static_cast<int32_t>(r.Samples.size()) <= capacity)
        return r;
    // The smallest group that fits: at most three points a group and the two
    // ends, so a group of 3 n / capacity samples always does.
    capacity = std::max(capacity, 5);
    for (int32_t g = std::max(2, (count + capacity - 1) / capacity);; ++g) {
        Select(starts, keys, count, g, r.Samples, static_cast<size_t>(capacity));
        if (static_cast<int32_t>(r.Samples.size()) <= capacity) {
            r.Group = g;
            return r;
        }
        if (yield)
            yield();
    }
}

Result Fit(const std::vector<float>& values, const std::vector<bool>& wanted, int32_t capacity)
{
    // runs of equal readings (the same bits)
    std::vector<int32_t> starts;
    std::vector<float> keys;
    const auto n = static_cast<int32_t>(values.size());
    for (int32_t i = 0; i < n; ++i) {
        const float v = values[static_cast<size_t>(i)];
        if (keys.empty() || std::memcmp(&v, &keys.back(), sizeof v) != 0) {
            starts.push_back(i);
            keys.push_back(v);
        }
    }
    std::vector<int32_t> plotted;
    for (int32_t i = 0; i < n; ++i)
        if (i < static_cast<int32_t>(wanted.size()) && wanted[static_cast<size_t>(i)])
            plotted.push_back(i);
    return Fit(starts, keys, n, std::move(plotted), capacity);
}

QString Note(const Result& r)
{
    if (!r.Thinned())
        return QString();
    const QLocale loc;
    return LoadResText(5751, QString::number(r.Group), loc.toString(r.SampleCount),
                       loc.toString(static_cast<qlonglong>(r.Samples.size())));
}

QString ShortNote(const Result& r)
{
    return r.Thinned() ? LoadResText(5752, QString::number(r.Group)) : QString();
}

QString Titled(const QString& title, const Result& r)
{
    return r.Thinned() ? title + QStringLiteral("  [") + ShortNote(r) + u']' : title;
}

} // namespace GraphThinning
