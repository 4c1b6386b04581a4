#pragma once
// A trend with more points to plot than the graph's point table holds: its
// samples are taken in groups of consecutive samples, and each group keeps its
// lowest and its highest reading and its first gap (a sample without a
// reading), in time order, so the whole period is shown and no peak and no gap
// is lost. The first and the last sample always stay.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace GraphThinning {

struct Result {
    std::vector<int32_t> Samples; // sample indexes to plot, ascending
    int32_t Group = 1;            // samples per group; 1: not thinned
    int32_t SampleCount = 0;      // samples of the trend
    bool Thinned() const { return Group > 1; }
};

// values: the plotted value of every sample (the graph's no-value marker for
// none); wanted: the samples an unthinned graph plots (flat stretches
// compressed to their ends), used as they are when they fit; capacity: the
// points the table holds (at least 5).
Result Fit(const std::vector<float>& values, const std::vector<bool>& wanted, int32_t capacity);

// The same fit with the values given in runs, so a long log costs what its
// changes cost: run k holds keys[k] from starts[k] (ascending, the first 0)
// up to the next start, the last up to count; wanted the samples an
// unthinned graph plots, ascending. yield is called between the group sizes
// tried.
Result Fit(const std::vector<int32_t>& starts, const std::vector<float>& keys, int32_t count,
    std::vector<int32_t> wanted, int32_t capacity, const std::function<void()>& yield = {});

// The note that says a graph is thinned and by how much ("" when it is not),
// for a summary; the short form goes on the graph's title.
QString Note(const Result& r);
QString ShortNote(const Result& r);
// The graph's top title with the short note when the graph is thinned.
QString Titled(const QString& title, const Result& r);

} // namespace GraphThinning
