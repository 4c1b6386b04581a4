#pragma once
// What every benchmark program shares: its run folder, its main's end,
// which ends what was kept for the run and fails when a case failed, and the
// single run the test command makes.
#include "BinaryLogHeader.h"
#include "Database.h"
#include "Globals.h"
#include "OleDate.h"
#include "TrendDataFile.h"
#include "clsInstrument.h"
#include "clsInterval.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// ZD_BENCH_ONCE=1, as the test command runs each benchmark program: every
// case once at its least setting, the emulator unpaced. What it shows is
// that each step still does what it should; its figures mean nothing then.
inline bool RunOnce()
{
    static const bool once = qEnvironmentVariableIntValue("ZD_BENCH_ONCE") == 1;
    return once;
}

// The settings a case is measured at (a size, a count); a single run takes
// the least of them alone.
inline std::vector<int64_t> Settings(std::initializer_list<int64_t> all)
{
    if (RunOnce())
        return { std::min(all) };
    return all;
}

// A count a case builds its data with (logs, files, instruments) where its
// one setting is large: a single run builds `single`, enough for every step
// to do what it does.
inline int CountOf(int measured, int single)
{
    return RunOnce() ? single : measured;
}

// Rounds or repetitions of a case: one in a single run.
inline int Times(int n)
{
    return RunOnce() ? 1 : n;
}

// The line speed the emulator's replies are paced at: unpaced (0) in a
// single run.
inline int Paced(int baud)
{
    return RunOnce() ? 0 : baud;
}

// The program's folders inside folder, as a program started there has them.
inline void UseFolder(const QString& folder)
{
    StartDir = folder;
    DataLocation = folder;
    DataFolder = QDir(folder).filePath(QStringLiteral("Data"));
    DatabasePath = QDir(folder).filePath(QStringLiteral("ZD4400.mdb"));
}

// The program's folders and a fresh database inside dir; false when they
// cannot be made.
inline bool UseRunFolder(const QTemporaryDir& dir)
{
    UseFolder(dir.path());
    return QDir().mkpath(DataFolder) && CreateDatabase(DatabasePath);
}

// A session's first wait is measured in a program of its own: this program
// run again with `variable` naming the folder to start on; it prints its
// figures on one line. Those figures, or none when it failed.
inline QList<double> RunFirstOfSession(const char* variable, const QString& folder)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), folder);
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), {});
    QList<double> figures;
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return figures;
    for (const QByteArray& f : run.readAllStandardOutput().trimmed().split(' ')) {
        bool ok = false;
        figures << f.toDouble(&ok);
        if (!ok)
            return {};
    }
    return figures;
}

// What RunRegisteredBenchmarks ends once the benchmarks have run, last kept
// first.
inline std::vector<std::function<void()>>& RunEnders()
{
    static std::vector<std::function<void()>> enders;
    return enders;
}

// Keeps a set-up object made on first use for the rest of the run; main ends
// it while the application still stands, and its run folder goes with it.
// `static Setup& setup = KeepForTheRun(new Setup);`
template <class T> T& KeepForTheRun(T* kept)
{
    RunEnders().push_back([kept] { delete kept; });
    return *kept;
}

// Widgets draw offscreen unless a platform is named.
inline void UseOffscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A long interval trend "iv05140000_SN1" (folder 10/13) stored by the store
// code in the current folders: `samples` readings of gas 1 ten seconds apart,
// all different, or with run above 1 steady air (one reading for `run`
// samples, as the instrument records value runs), and `events` warnings and
// alarms among them, every 26 samples (spread over the whole log of steady
// air, or of a log too short for so many every 26 samples: more than one
// a sample then, as a log of many events has them). Its SeqNo, 0 when it
// was not stored.
inline int32_t StoreLongIntervalTrend(int samples, int events, int run = 1)
{
    const double start = DateToOle(QDateTime(QDate(2013, 10, 5), QTime(14, 0, 0)));
    const double step = 10.0 / 86400;
    clsInterval r;
    LogHeadInfo& h = r.HeadInfo();
    h.Names = "iv05140000_SN1";
    h.FolderID = "10/13";
    h.Dates = start;
    h.Last = start + samples * step;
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
    if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return 0;
    {
        TrendFileWriter w(f);
        for (int n = 1; n <= samples; ++n) {
            const int value = run > 1 ? 100 + (n - 1) / run % 50 : n % 2 ? n : samples - n;
            w.Put(n, 1, static_cast<float>(value), start + n * step);
        }
    }
    f.close();
    r.setSampleCounter(0, samples);
    const int every = run > 1 && events > 0 ? std::max(26, samples / events) : 26;
    const bool crowded = static_cast<qint64>(events) * every > samples;
    for (int m = 0; m < events; ++m) {
        const double at = crowded ? static_cast<double>(m) * samples / events : m * every + 5;
        r.AddEvents(0, start + at * step, m % 2 ? -103 : -104, start, QString());
    }
    clsInstrument instrument;
    instrument.setRomNumber(7);
    r.setInstrument(&instrument);
    return r.Update() ? r.SeqNo() : 0;
}

// The largest resident set the process has had, in MiB.
inline double PeakRssMiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The resident set's peak measured from here on: the system's high-water
// mark set back to what is resident now (false when it cannot be).
inline bool RestartPeakRss()
{
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The resident set's peak since the process began or RestartPeakRss, in
// MiB (0 when it cannot be read).
inline double PeakRssSinceMiB()
{
    double kib = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf", &kib) == 1)
                break;
        std::fclose(f);
    }
    return kib / 1024.0;
}

// CPU seconds the whole process has used (all its threads).
inline double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The machine's load average over the last minute, to read a figure against.
inline double LoadAverage()
{
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

// A wait the user sees, timed once per repetition: five repetitions, reported
// with their minimum (and maximum, for peaks) next to the usual median.
inline void UserWait(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(Times(5))
        ->ComputeStatistics("min",
            [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max",
            [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); });
}

// The counters every user wait reports: its time, the time of its floor
// measured in the same run, their ratio and the load it ran under.
inline void ReportAgainstFloor(benchmark::State& state, double seconds, double floorSeconds)
{
    state.SetIterationTime(seconds);
    state.counters["ms"] = seconds * 1e3;
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["ratio_to_floor"] = floorSeconds > 0 ? seconds / floorSeconds : 0.0;
    state.counters["load1"] = LoadAverage();
}

// The console's report, counting the runs that ended in an error
// (SkipWithError): Google Benchmark reports them and exits 0 all the same.
class ErrorCountingReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                ++errors;
        ConsoleReporter::ReportRuns(runs);
    }
    int errors = 0;
};

// Google Benchmark's run, once the program has made its Qt application; 1
// when a case reported an error or none ran. The display is the console's
// (--benchmark_out keeps the figures in a file, as bench/run_user_waits.sh
// does). A single run takes every case with one iteration.
inline int RunRegisteredBenchmarks(int& argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    static char oneIteration[] = "--benchmark_min_time=1e-9";
    if (RunOnce())
        args.insert(args.begin() + std::min<qsizetype>(1, argc), oneIteration);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    ErrorCountingReporter reporter(isatty(STDOUT_FILENO) ? ErrorCountingReporter::OO_Defaults
                                                         : ErrorCountingReporter::OO_Tabular);
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::vector<std::function<void()>>& enders = RunEnders();
    while (!enders.empty()) {
        const std::function<void()> end = std::move(enders.back());
        enders.pop_back();
        end();
    }
    if (reporter.errors > 0)
        std::fprintf(stderr, "%d benchmark run(s) failed\n", reporter.errors);
    return reporter.errors > 0 || ran == 0 ? 1 : 0;
}
