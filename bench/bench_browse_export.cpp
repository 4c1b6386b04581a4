// The Log Browse panel's heavy steps on the longest interval trend a log can
// hold (54,000 samples with 2,049 events): the export text into a file, and
// the graph feed. Goals: the export under 1 s; the open with Graph (table,
// feed and first drawing) under 0.5 s.
#include "BenchSupport.h"
#include "BrowseGraphFeed.h"
#include "LogExport.h"
#include "OleDate.h"
#include "clsInterval.h"

#include <QApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Samples every 10 s, a slow wave with flat stretches; an event every 26 samples.
void fillLongTrend(clsInterval& r)
{
    GasInfoRecord& g = r.GasSlot(0);
    g.Name = "CH4";
    g.FullScale = 100;
    g.Point = 1;
    g.Unit = "%LEL";
    g.Enable = true;
    g.Max = 80;
    g.Ratio = 1;
    r.HeadInfo().Names = "iv0001";
    const double start = DateToOle(QDate(2026, 5, 1), QTime(0, 0));
    int32_t events = 0;
    // The last sample, n = 53,998, lies 539,980 s after the start, at 05:59:40 on 7 May.
    for (int32_t n = 0; n < 53999; ++n) {
        IntervalSample* s = r.SampleEntry(n);
        s->Datetimes = start + n * 10.0 / 86400.0;
        // Halving a whole number gives steps of 0.5 between 5 and 35, 20.0 at n = 0; neighbours
        // that round down to the same number make the flat stretches.
        s->Value[0] = float(std::floor(40 + 30 * std::sin(n / 500.0)) / 2.0);
        // The cap is reached at n = 26 * 2048 = 53,248, so the last 750 samples carry no event.
        if (n % 26 == 0 && events < 2049) {
            IntervalEvent* e = r.EventEntry(events++);
            e->Datetimes = s->Datetimes;
            // The counter has already moved on, so the third, sixth and every further third event
            // gets -174 and the first gets -103.
            e->Code[0] = (events % 3 == 0) ? -174 : -103;
        }
    }
    // Must match the loop's bound: the entries were filled in place through pointers.
    r.setDataCount(53999);
    r.setEventCount(events);
}

// Drops what it is given except the sample count, so the time measured is the feed's own, without
// any drawing.
class NullGraph : public TrendGraphSink {
public:
    int count = 0;
    void Clear() override { }
    void setCursorVisible(bool) override { }
    void setFontBold(bool) override { }
    int AddSample(const QString&, int32_t, const QString&, float) override { return 0; }
    void setEventVisible(int, bool) override { }
    void setTitleTop(const QString&) override { }
    void setTitleBottom(const QString&) override { }
    void setFormatX(const QString&) override { }
    void setValueX(int, double) override { }
    void setValueY(int, int, float) override { }
    // Less than a third of the trend's 53,999 samples.
    int MaxSamples() const override { return 16360; }
    void setEventX(int, int, double) override { }
    void setEventFlag(int, int, const QString&) override { }
    void setEventCount(int, int) override { }
    int SampleCount() const override { return count; }
    void setSampleCount(int n) override { count = n; }
    void setSampleVisible(int, bool) override { }
    void setZoom(int) override { }
    void setRanges(double, double, double, double) override { }
    void Refresh() override { }
    int SampleDataCount() const override { return 1; }
    QImage Picture() const override { return {}; }
};

void BM_IntervalExport(benchmark::State& state)
{
    clsInterval r;
    fillLongTrend(r);
    QTemporaryDir dir;
    // The trend and the folder are made before the loop and stay out of the time; opening, writing
    // and committing the file are in it.
    for (auto _ : state) {
        QSaveFile f(dir.filePath("export.csv"));
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the export file could not be made");
            return;
        }
        LogExport ex;
        ex.Selection.type = 1;
        ex.FilterIndex = int(state.range(0));
        ex.Interval = &r;
        // Handling pending events here counts towards the export's time.
        ex.Yield = [](int64_t, int64_t) {
            QCoreApplication::processEvents();
            return true;
        };
        ex.ExportLogData(QStringLiteral(","), &f);
        f.write("\r\n");
        // QSaveFile puts the file in place only on commit, which also fails after an earlier write
        // error; a failed export is never committed.
        if (ex.Failed() || !f.commit()) {
            state.SkipWithError("the export failed");
            return;
        }
    }
}
BENCHMARK(BM_IntervalExport)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_GraphFeed(benchmark::State& state)
{
    clsInterval r;
    fillLongTrend(r);
    NullGraph graph;
    BrowseGraphControls controls;
    for (auto _ : state)
        BuildBrowseGraph(graph, controls, 1, &r, nullptr);
    // The count is still 0 if the feed never set it.
    if (graph.count < 2)
        state.SkipWithError("the graph was not fed");
    state.counters["points"] = graph.count;
}
BENCHMARK(BM_GraphFeed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the application is constructed, so this has to come first.
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
