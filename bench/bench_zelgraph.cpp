// The trend graph's repaint and event search at full size: one channel of
// 16,361 changing points with 2,048 or 7,000 marks onto a 1200 x 800 image
// (goal: a repaint under 16 ms), and SearchEvent over 2,048 or 7,000 marks a
// channel (goal: under 1 ms, so a mouse move over the graph never waits).
#include "BenchSupport.h"
#include "uclZelGraph.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

void FeedFull(uclZelGraph& g, int channels, int marks = 2048)
{
    g.Clear();
    const double day0 = 46000.0;
    for (int ch = 0; ch < channels; ++ch)
        g.AddSample(QStringLiteral("G%1").arg(ch), 0x0000C0 << (ch * 4), QStringLiteral("#0.0"), 100);
    for (int i = 0; i <= uclZelGraph::MaxSamples(); ++i) {
        g.setValueX(i, day0 + i * 10 / 86400.0);
        for (int ch = 0; ch < channels; ++ch) {
            const float v = (i % 97 == 5) ? uclZelGraph::NoValue()
                                          : float(40 + 30 * std::sin(i / (50.0 + ch)) + (i * 7919 % 13));
            g.setValueY(ch, i, v);
        }
    }
    for (int ch = 0; ch < channels; ++ch) {
        // spread over the whole period
        const double every = uclZelGraph::MaxSamples() * 10.0 / marks;
        for (int k = 0; k < marks; ++k) {
            g.setEventX(ch, k, day0 + (k * every + 30) / 86400.0);
            g.setEventFlag(ch, k, k % 2 ? QStringLiteral("ALARM") : QStringLiteral("WARNING"));
        }
        g.setEventCount(ch, marks);
        g.setEventVisible(ch, true);
    }
    g.setSampleCount(int16_t(uclZelGraph::PointSlots));
    g.setZoom(1);
    g.setMinX(0);
    g.setMaxX(0);
    g.setMinY(0);
    g.setMaxY(0);
}

// Arg: the number of marks (0: the lines alone, to tell the parts apart).
void BM_RefreshFullGraph(benchmark::State& state)
{
    uclZelGraph g;
    g.resize(1200, 800);
    FeedFull(g, 1, std::max<int>(1, int(state.range(0))));
    g.setEventVisible(0, state.range(0) != 0);
    g.Refresh();
    for (auto _ : state) {
        g.Refresh();
        benchmark::DoNotOptimize(g.Picture().constBits());
    }
}
BENCHMARK(BM_RefreshFullGraph)
    ->ArgsProduct({ Settings({ 2048, 7000 }) })
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_SearchEvent(benchmark::State& state)
{
    uclZelGraph g;
    g.resize(1200, 800);
    FeedFull(g, int(state.range(0)), int(state.range(1)));
    g.Refresh();
    const int32_t row = int32_t(g.MarkRow(0));
    float x = 0;
    for (auto _ : state) {
        double date = 0;
        QString name;
        g.SearchEvent(x, row, date, name);
        benchmark::DoNotOptimize(date);
        x = x > g.MaxX() ? 0 : x + 37.5f;
    }
}
// Args: channels, marks per channel.
BENCHMARK(BM_SearchEvent)
    ->ArgsProduct({ { 1 }, Settings({ 2048, 7000 }) })
    ->Args({ 5, 2048 })
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
