// Opening the longest interval trend in the Log Browse panel with the Table
// view: 54,001 samples that all differ and 2,049 events, reloaded condensed
// (Dcount above 54,000), 56,050 table rows. Goal: under 0.5 s, peak memory
// under 100 MiB (the "peak_rss_mib" counter).
//
// BM_DetailToPaintedTable is the wait the user sees: Detail clicked on that
// log, with Table chosen, until the table has painted. Its floor, measured in
// the same run: the log's stored data read as it lies (its Log_Head row, its
// events, its trend data file) and one paint of the filled table. Goal:
// within 120 ms.
#include "BenchSupport.h"
#include "BenchWidgets.h"
#include "BinaryLogHeader.h"
#include "Database.h"
#include "DateFormat.h"
#include "Globals.h"
#include "IntervalDigest.h"
#include "LogBrowse.h"
#include "LogLibrary.h"
#include "Settings.h"
#include "ShellWidgets.h"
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
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <map>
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
        seqNo = StoreLongIntervalTrend(54001, 2049);
        if (seqNo <= 0)
            qFatal("store failed");
    }
};

void BM_OpenLongIntervalTable(benchmark::State& state)
{
    static Setup& setup = KeepForTheRun(new Setup);
    frmMain w;
    w.Browse->Selection = { LogType::IntervalTrend, setup.seqNo };
    w.Browse->optBrowse[0]->setChecked(true);
    for (auto _ : state) {
        CondensedView = false;
        w.Browse->OpenLogBrowse();
        if (w.Browse->vfgBrowse->Rows() != 56051)
            state.SkipWithError("unexpected row count");
    }
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    state.counters["rows"] = w.Browse->vfgBrowse->Rows() - 1;
    state.counters["peak_rss_mib"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}
// The same open with Graph chosen: table, graph feed and the first drawing.
// Goal: under 0.5 s.
void BM_OpenLongIntervalGraph(benchmark::State& state)
{
    static Setup& setup = KeepForTheRun(new Setup);
    frmMain w;
    w.resize(1000, 700);
    w.Browse->Selection = { LogType::IntervalTrend, setup.seqNo };
    w.Browse->optBrowse[0]->setChecked(false);
    w.Browse->optBrowse[1]->setChecked(true);
    w.Browse->zelGraph->resize(800, 500);
    for (auto _ : state) {
        CondensedView = false;
        w.Browse->OpenLogBrowse();
        w.Browse->zelGraph->Refresh();
        if (w.Browse->zelGraph->SampleCount() < 2)
            state.SkipWithError("the graph was not fed");
    }
    state.counters["points"] = w.Browse->zelGraph->SampleCount();
}
BENCHMARK(BM_OpenLongIntervalGraph)->Unit(benchmark::kMillisecond)->Iterations(Times(3));

// The reload alone, for the share of the open that the log object takes.
void BM_ReloadLongInterval(benchmark::State& state)
{
    static Setup& setup = KeepForTheRun(new Setup);
    for (auto _ : state) {
        CondensedView = false;
        clsInterval r;
        r.setSeqNo(setup.seqNo);
        r.ReLoad();
        benchmark::DoNotOptimize(r.DataCount());
    }
}
BENCHMARK(BM_ReloadLongInterval)->Unit(benchmark::kMillisecond)->Iterations(Times(3));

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
BENCHMARK(BM_GridGrowRowByRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(Times(3));

void BM_GeneralDates(benchmark::State& state)
{
    for (auto _ : state)
        for (int r = 1; r <= 56050; ++r)
            benchmark::DoNotOptimize(FormatOleDate(41552.5 + r / 8640.0, QStringLiteral("General Date")));
}
BENCHMARK(BM_GeneralDates)->Unit(benchmark::kMillisecond)->Iterations(Times(3));

BENCHMARK(BM_OpenLongIntervalTable)->Unit(benchmark::kMillisecond)->Iterations(Times(3));

// The log's stored data read as it lies (its head, events and trend file):
// the bytes and rows read.
qint64 ReadStoredLogAsItLies(int32_t seqNo)
{
    qint64 got = 0;
    {
        DbConnection c;
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        q.prepare("Select * From Log_Head Where SeqNo = ?");
        q.addBindValue(seqNo);
        if (q.exec() && q.next())
            ++got;
        QSqlQuery e(c.db());
        e.setForwardOnly(true);
        e.prepare("Select * From Interval_Event Where RelNo = ? Order By SeqNo");
        e.addBindValue(seqNo);
        if (e.exec()) {
            const int columns = e.record().count(); // once: a record is built per call
            while (e.next())
                for (int i = 0; i < columns; ++i)
                    benchmark::DoNotOptimize(e.value(i));
        }
    }
    QFile f(TrendFilePath(QStringLiteral("10/13"), QStringLiteral("iv05140000_SN1")));
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (qint64 n; (n = f.read(piece.data(), piece.size())) > 0;)
            got += n;
    }
    return got;
}

// The floor: the log's stored data read as it lies, and a paint of the table
// as it stands.
double ReadAndPaintFloor(frmMain& w, int32_t seqNo)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 got = ReadStoredLogAsItLies(seqNo);
    w.Browse->vfgBrowse->viewport()->repaint();
    const double s = clock.nsecsElapsed() / 1e9;
    return got > 1 ? s : 0;
}

// The main window shown with Table chosen.
void ShowWithTable(frmMain& w)
{
    w.resize(1000, 700);
    w.show();
    w.Browse->optBrowse[1]->setChecked(false);
    w.Browse->optBrowse[0]->setChecked(true);
}

// Detail clicked on the log chosen in the Data panel's list, until the table
// has painted: its seconds, or -1 when it did not paint.
double DetailToPainted(frmMain& w, const PaintCounter& painted, int32_t seqNo)
{
    w.cmdInst_Click(2);
    w.Library->Selection = { LogType::IntervalTrend, seqNo };
    w.Library->cmdDetail->setEnabled(true);
    Settle();
    return ClickToPainted(w.Library->cmdDetail, w.Library->cmdDetail->rect().center(), painted);
}

void BM_DetailToPaintedTable(benchmark::State& state)
{
    static Setup& setup = KeepForTheRun(new Setup);
    frmMain w;
    ShowWithTable(w);
    PaintCounter painted(w.Browse->vfgBrowse->viewport());
    for (auto _ : state) {
        const double s = DetailToPainted(w, painted, setup.seqNo);
        if (s < 0) {
            state.SkipWithError("the table did not paint");
            return;
        }
        const double floor = ReadAndPaintFloor(w, setup.seqNo);
        if (floor <= 0) {
            state.SkipWithError("the floor found no data");
            return;
        }
        ReportAgainstFloor(state, s, floor);
    }
    state.counters["rows"] = w.Browse->vfgBrowse->Rows() - 1;
    state.counters["peak_rss_mib"] = PeakRssMiB();
}
BENCHMARK(BM_DetailToPaintedTable)->Apply(UserWait);

// The first open of a session: a program started on the folder of the
// setup, on the Data panel with the log chosen, clicks Detail once (Table
// chosen); this run measures that click until the table has painted, and its
// floor after it, and prints both (ms) and its peak memory (MiB). Its exit
// code: 0 when both were measured.
constexpr char kFirstOpenFolder[] = "ZD_BENCH_FIRST_OPEN_FOLDER";

int FirstOpenRun(const QString& folder)
{
    UseFolder(folder);
    frmMain w;
    ShowWithTable(w);
    PaintCounter painted(w.Browse->vfgBrowse->viewport());
    const double s = DetailToPainted(w, painted, 1);
    if (s < 0)
        return 1;
    const double floor = ReadAndPaintFloor(w, w.Library->Selection.seqNo);
    if (floor <= 0 || w.Browse->vfgBrowse->Rows() != 56051)
        return 1;
    std::printf("%.6f %.6f %.3f\n", s * 1e3, floor * 1e3, PeakRssMiB());
    return 0;
}

void BM_FirstDetailToPaintedTable(benchmark::State& state)
{
    static Setup& setup = KeepForTheRun(new Setup);
    double peak = 0;
    for (auto _ : state) {
        const QList<double> figures = RunFirstOfSession(kFirstOpenFolder, setup.dir.path());
        if (figures.size() != 3) {
            state.SkipWithError("the first open was not measured");
            return;
        }
        ReportAgainstFloor(state, figures[0] / 1e3, figures[1] / 1e3);
        peak = std::max(peak, figures[2]);
    }
    state.counters["rows"] = 56050;
    state.counters["peak_rss_mib"] = peak;
}
BENCHMARK(BM_FirstDetailToPaintedTable)->Apply(UserWait);

// View Data of a long steady-air log: 120,000, 900,000 or 4,170,000
// samples ten seconds apart in value runs of 255 (as the instrument records
// them; the longest fills its interval area), with 2,049 warnings and alarms
// over the whole log, opened with Table or Graph chosen. Each round is a
// program of its own, started on the Data panel with the log chosen: Detail
// clicked until the chosen view has painted the log (the window usable),
// the longest the window went meanwhile without handling its events
// ("stall_ms", a timer's longest gap), and the program's peak memory; its
// floor, in the same run, the log's stored data read as it lies (its
// Log_Head row, its events, its trend data file in large pieces) and one
// drawing and paint of the view. Goals: within 0.5 s, peak under 100 MiB.
constexpr char kViewDataRun[] = "ZD_BENCH_VIEW_DATA";

struct ViewDataRig {
    QTemporaryDir dir;
    bool ok = false;
    explicit ViewDataRig(int samples, int events = 2049, int run = 255)
    {
        ok = UseRunFolder(dir) && StoreLongIntervalTrend(samples, events, run) == 1;
        // ZD_BENCH_KEEP: the folder stays (named on stderr), so one round can
        // be run again alone under a profiler
        if (qEnvironmentVariableIsSet("ZD_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "rig %d %s\n", samples, qPrintable(dir.path()));
        }
    }
};

// The stored data of log 1 read as it lies, and the view drawn and painted once.
double ViewDataFloor(frmMain& w, bool graph)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 got = ReadStoredLogAsItLies(1);
    if (graph) {
        w.Browse->zelGraph->Refresh();
        w.Browse->zelGraph->findChild<QWidget*>(QStringLiteral("picGraph"))->repaint();
    } else {
        w.Browse->vfgBrowse->viewport()->repaint();
    }
    const double s = clock.nsecsElapsed() / 1e9;
    return got > 1 ? s : 0;
}

// One round in a program of its own: prints ms, floor ms, peak MiB and the
// longest stall (ms); exit code 0 when the view showed the log.
int ViewDataRun(const QString& folder, bool graph)
{
    UseFolder(folder);
    // ZD_BENCH_DIGEST_PARTS: the long log's digest in at most so many parts
    // (1: one pass), as on a machine that runs that many threads at once
    if (const int parts = qEnvironmentVariableIntValue("ZD_BENCH_DIGEST_PARTS"); parts > 0)
        SetIntervalDigestSharing(parts > 1 ? 500000 : std::numeric_limits<int32_t>::max(), parts);
    CompletelyView = true; // every sample, as the program's start leaves it
    frmMain w;
    w.resize(1000, 700);
    w.show();
    w.Browse->optBrowse[0]->setChecked(!graph);
    w.Browse->optBrowse[1]->setChecked(graph);
    w.cmdInst_Click(2);
    w.Library->Selection = { LogType::IntervalTrend, 1 };
    w.Library->cmdDetail->setEnabled(true);
    Settle();
    QWidget* view = graph ? w.Browse->zelGraph->findChild<QWidget*>(QStringLiteral("picGraph"))
                          : w.Browse->vfgBrowse->viewport();
    PaintCounter painted(view);
    // the window's event handling: a timer's longest gap while the view opens
    QElapsedTimer beat;
    qint64 stall = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stall = std::max(stall, beat.restart());
    });
    beat.start();
    tick.start();
    const double s = ClickToPainted(w.Library->cmdDetail, w.Library->cmdDetail->rect().center(), painted);
    stall = std::max(stall, beat.elapsed());
    tick.stop();
    const bool shown = graph ? w.Browse->zelGraph->SampleCount() > 2 : w.Browse->vfgBrowse->Rows() > 1000;
    if (s < 0 || !shown)
        return 1;
    const double floor = ViewDataFloor(w, graph);
    if (floor <= 0)
        return 1;
    std::printf("%.6f %.6f %.3f %lld\n", s * 1e3, floor * 1e3, PeakRssMiB(), static_cast<long long>(stall));
    return 0;
}

// Args: samples, 0 Table / 1 Graph.
void BM_ViewData(benchmark::State& state)
{
    static std::map<int, ViewDataRig*> rigs;
    const int samples = static_cast<int>(state.range(0));
    ViewDataRig*& rig = rigs[samples];
    if (!rig)
        rig = &KeepForTheRun(new ViewDataRig(samples));
    if (!rig->ok) {
        state.SkipWithError("the log was not stored");
        return;
    }
    const QString variable = QString::fromLatin1(kViewDataRun);
    qputenv("ZD_BENCH_VIEW_GRAPH", state.range(1) ? "1" : "0");
    double peak = 0, stall = 0;
    for (auto _ : state) {
        const QList<double> figures = RunFirstOfSession(kViewDataRun, rig->dir.path());
        if (figures.size() != 4) {
            state.SkipWithError("the view was not measured");
            return;
        }
        ReportAgainstFloor(state, figures[0] / 1e3, figures[1] / 1e3);
        state.counters["peak_rss_mib"] = figures[2];
        state.counters["stall_ms"] = figures[3];
        peak = std::max(peak, figures[2]);
        stall = std::max(stall, figures[3]);
    }
    state.counters["samples"] = samples;
    state.counters["max_peak_rss_mib"] = peak;
    state.counters["max_stall_ms"] = stall;
}
BENCHMARK(BM_ViewData)
    ->ArgsProduct({ Settings({ 120000, 900000, 4170000 }), { 0, 1 } })
    ->Apply(UserWait);

// The pass View Data waits for on a long steady-air log (4.17 M samples,
// 117 MB of trend data): its reload and the digest of its file, read in
// parts side by side, in this program (warm). Its CPU time ("cpu_ms", all
// threads) beside the wall time.
void BM_DigestLongLog(benchmark::State& state)
{
    static ViewDataRig* rig = nullptr;
    if (!rig)
        rig = &KeepForTheRun(new ViewDataRig(static_cast<int>(state.range(0))));
    if (!rig->ok) {
        state.SkipWithError("the log was not stored");
        return;
    }
    UseFolder(rig->dir.path());
    CompletelyView = true;
    if (const int parts = qEnvironmentVariableIntValue("ZD_BENCH_DIGEST_PARTS"); parts > 0)
        SetIntervalDigestSharing(parts > 1 ? 500000 : std::numeric_limits<int32_t>::max(), parts);
    double cpu = 0;
    for (auto _ : state) {
        CondensedView = false; // every sample, as View Data opens it
        const double cpu0 = ProcessCpuSeconds();
        clsInterval log;
        log.setSeqNo(1);
        if (!log.ReLoad() || log.Digest().Samples < state.range(0) / 2)
            state.SkipWithError("the log was not digested");
        cpu += ProcessCpuSeconds() - cpu0;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["load1"] = LoadAverage();
}
BENCHMARK(BM_DigestLongLog)->ArgsProduct({ Settings({ 120000, 4170000 }) })->Unit(benchmark::kMillisecond)->Iterations(Times(20));

// The first open of a log of many events: 1,000 samples that all differ and
// 14,000 warnings and alarms among them (more than one a sample), opened
// as View Data opens it (Table or Graph) in a program of its own; its
// floor, in the same rounds, the first open of a long log (4.12 M samples
// of steady air, 2,049 events) with the same view. The open costs what its
// shown rows and points cost, whatever the number of its events. Goal:
// within 2 x the long log's ("ratio_to_floor").
void BM_EventsLogFirstOpen(benchmark::State& state)
{
    static ViewDataRig* events = nullptr;
    static ViewDataRig* longLog = nullptr;
    if (!events) {
        events = &KeepForTheRun(new ViewDataRig(1000, 14000, 1));
        longLog = &KeepForTheRun(new ViewDataRig(4120000));
    }
    if (!events->ok || !longLog->ok) {
        state.SkipWithError("the logs were not stored");
        return;
    }
    qputenv("ZD_BENCH_VIEW_GRAPH", state.range(0) ? "1" : "0");
    double peak = 0, stall = 0;
    for (auto _ : state) {
        const QList<double> open = RunFirstOfSession(kViewDataRun, events->dir.path());
        const QList<double> floor = RunFirstOfSession(kViewDataRun, longLog->dir.path());
        if (open.size() != 4 || floor.size() != 4) {
            state.SkipWithError("a first open was not measured");
            return;
        }
        ReportAgainstFloor(state, open[0] / 1e3, floor[0] / 1e3);
        peak = std::max(peak, open[2]);
        stall = std::max(stall, open[3]);
    }
    state.counters["peak_rss_mib"] = peak;
    state.counters["max_stall_ms"] = stall;
}
// 0 Table, 1 Graph
BENCHMARK(BM_EventsLogFirstOpen)->Arg(0)->Arg(1)->Apply(UserWait);

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    const QString firstOpen = qEnvironmentVariable(kFirstOpenFolder);
    if (!firstOpen.isEmpty())
        return FirstOpenRun(firstOpen);
    const QString viewData = qEnvironmentVariable(kViewDataRun);
    if (!viewData.isEmpty())
        return ViewDataRun(viewData, qEnvironmentVariable("ZD_BENCH_VIEW_GRAPH") == QLatin1String("1"));
    return RunRegisteredBenchmarks(argc, argv);
}
