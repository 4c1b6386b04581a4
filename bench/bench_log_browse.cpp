// Opening the longest interval trend in the Log Browse panel with the Table
// view: 54,001 samples that all differ and 2,049 events, reloaded condensed
// (Dcount above 54,000), 56,050 table rows. Goal: under 0.5 s, peak memory
// under 100 MiB (the "peak_rss_mib" counter).
#include "BenchSupport.h"
#include "BinaryLogHeader.h"
#include "Database.h"
#include "DateFormat.h"
#include "Globals.h"
#include "LogBrowse.h"
#include "LogLibrary.h"
#include "OleDate.h"
#include "TrendDataFile.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "frmMain.h"
#include "uclZelGraph.h"

#include <QApplication>
#include <QRadioButton>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

namespace {

struct Setup {
    QTemporaryDir dir;
    clsInstrument instrument;
    int32_t seqNo = 0;
    Setup()
    {
        UseRunFolder(dir);
        const double start = DateToOle(QDateTime(QDate(2013, 10, 5), QTime(14, 0, 0)));
        const double step = 10.0 / 86400;
        clsInterval r;
        LogHeadInfo& h = r.HeadInfo();
        h.Names = "iv05140000_SN1";
        h.FolderID = "10/13";
        h.Dates = start;
        h.Last = start + 54001 * step;
        h.SerialNo = "SN1";
        h.Interval = 10;
        GasInfoRecord& g = r.GasSlot(0);
        g.Name = "HC";
        g.FullScale = 10000;
        g.Point = 0;
        g.Unit = "ppm";
        g.Enable = true;
        MakeTrendFolders(h.FolderID);
        QFile f(TrendFilePath(h.FolderID, h.Names));
        f.open(QIODevice::ReadWrite | QIODevice::Truncate);
        for (int n = 1; n <= 54001; ++n)
            PutTrendValue(n, f, 1, static_cast<float>(n % 2 ? n : 54001 - n), start + n * step);
        f.close();
        for (int m = 0; m < 2049; ++m)
            r.AddEvents(0, start + (m * 26 + 5) * step, m % 2 ? -103 : -104, start, QString());
        instrument.setRomNumber(7);
        r.setInstrument(&instrument);
        if (!r.Update())
            qFatal("store failed: %s", qPrintable(r.LastError()));
        seqNo = 1;
    }
};

void BM_OpenLongIntervalTable(benchmark::State& state)
{
    static Setup setup;
    frmMain w;
    SelectedLogType = LogType::IntervalTrend;
    SelectedSeqNo = setup.seqNo;
    w.optBrowse[0]->setChecked(true);
    for (auto _ : state) {
        CondensedView = false;
        w.Browse->OpenLogBrowse();
        if (w.vfgBrowse->Rows() != 56051)
            state.SkipWithError("unexpected row count");
    }
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    state.counters["rows"] = w.vfgBrowse->Rows() - 1;
    state.counters["peak_rss_mib"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}
// The same open with Graph chosen: table, graph feed and the first drawing.
// Goal: under 0.5 s.
void BM_OpenLongIntervalGraph(benchmark::State& state)
{
    static Setup& setup = *new Setup;
    frmMain w;
    w.resize(1000, 700);
    SelectedLogType = LogType::IntervalTrend;
    SelectedSeqNo = setup.seqNo;
    w.optBrowse[0]->setChecked(false);
    w.optBrowse[1]->setChecked(true);
    w.zelGraph->resize(800, 500);
    for (auto _ : state) {
        CondensedView = false;
        w.Browse->OpenLogBrowse();
        w.zelGraph->Refresh();
        if (w.zelGraph->SampleCount() < 2)
            state.SkipWithError("the graph was not fed");
    }
    state.counters["points"] = w.zelGraph->SampleCount();
}
BENCHMARK(BM_OpenLongIntervalGraph)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the user waits for: Detail on the library's chosen log until the
// panel is painted, with Table chosen (the window shown, offscreen unless a
// display is named). Goal: 120 ms.
void BM_DetailToPaintedTable(benchmark::State& state)
{
    static Setup& setup = *new Setup;
    frmMain w;
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    w.optBrowse[1]->setChecked(false);
    w.optBrowse[0]->setChecked(true);
    std::vector<double> times;
    for (auto _ : state) {
        SelectedLogType = LogType::IntervalTrend;
        SelectedSeqNo = setup.seqNo;
        QElapsedTimer clock;
        clock.start();
        w.Library->cmdDetail_Click();
        w.repaint();
        QApplication::processEvents();
        const double s = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        times.push_back(s * 1e3);
        if (w.vfgBrowse->Rows() != 56051 || w.vfgBrowse->isHidden())
            state.SkipWithError("the table was not shown");
    }
    std::sort(times.begin(), times.end());
    state.counters["min_ms"] = times.front();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["rows"] = w.vfgBrowse->Rows() - 1;
}
BENCHMARK(BM_DetailToPaintedTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(1);

// The reload alone, for the share of the open that the log object takes.
void BM_ReloadLongInterval(benchmark::State& state)
{
    static Setup& setup = *new Setup;
    for (auto _ : state) {
        CondensedView = false;
        clsInterval r;
        r.setSeqNo(setup.seqNo);
        r.ReLoad();
        benchmark::DoNotOptimize(r.DataCount());
    }
}
BENCHMARK(BM_ReloadLongInterval)->Unit(benchmark::kMillisecond)->Iterations(3);

// Parts of the table build on a bare grid.
void BM_GridGrowRowByRow(benchmark::State& state)
{
    FlexGrid g;
    g.setCols(3);
    for (auto _ : state) {
        g.setRedraw(false);
        g.Clear();
        g.setRows(1);
        for (int r = 1; r <= 56050; ++r) {
            g.setRows(r + 1);
            if (state.range(0))
                SetGridRowTexts(&g, r, 0, false, {r, QStringLiteral("10/5/13 2:00:00 PM"), QStringLiteral("5 %LEL")});
        }
        g.setRedraw(true);
    }
}
BENCHMARK(BM_GridGrowRowByRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeneralDates(benchmark::State& state)
{
    for (auto _ : state)
        for (int r = 1; r <= 56050; ++r)
            benchmark::DoNotOptimize(FormatOleDate(41552.5 + r / 8640.0, QStringLiteral("General Date")));
}
BENCHMARK(BM_GeneralDates)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_OpenLongIntervalTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
