#include "GraphThinning.h"

#include "ResText.h"
#include "uclZelGraph.h"

#include <QLocale>

#include <algorithm>

namespace GraphThinning {

namespace {

// The points of groups of g samples: per group its lowest and highest reading
// and its first gap, plus the first and the last sample.
void Select(const std::vector<float>& values, int32_t g, std::vector<int32_t>& out)
{
    out.clear();
    const auto n = static_cast<int32_t>(values.size());
    for (int32_t s = 0; s < n; s += g) {
        const int32_t e = std::min(n, s + g);
        int32_t lo = -1, hi = -1, gap = -1;
        for (int32_t i = s; i < e; ++i) {
            const float v = values[static_cast<size_t>(i)];
            if (uclZelGraph::IsNoValue(v)) {
                if (gap < 0)
                    gap = i;
                continue;
            }
            if (lo < 0 || v < values[static_cast<size_t>(lo)])
                lo = i;
            if (hi < 0 || v > values[static_cast<size_t>(hi)])
                hi = i;
        }
        int32_t picks[5] = {lo, hi, gap, s == 0 ? 0 : -1, e == n ? n - 1 : -1};
        std::sort(std::begin(picks), std::end(picks));
        for (int32_t p : picks)
            if (p >= 0 && (out.empty() || out.back() != p))
                out.push_back(p);
    }
}

} // namespace

Result Fit(const std::vector<float>& values, const std::vector<bool>& wanted, int32_t capacity)
{
    Result r;
    r.SampleCount = static_cast<int32_t>(values.size());
    const auto n = r.SampleCount;
    for (int32_t i = 0; i < n; ++i)
        if (i < static_cast<int32_t>(wanted.size()) && wanted[static_cast<size_t>(i)])
            r.Samples.push_back(i);
    if (static_cast<int32_t>(r.Samples.size()) <= capacity)
        return r;
    // The smallest group that fits: at most three points a group and the two
    // ends, so a group of 3 n / capacity samples always does.
    capacity = std::max(capacity, 5);
    for (int32_t g = std::max(2, (n + capacity - 1) / capacity);; ++g) {
        Select(values, g, r.Samples);
        if (static_cast<int32_t>(r.Samples.size()) <= capacity) {
            r.Group = g;
            return r;
        }
    }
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
