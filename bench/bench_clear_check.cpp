// The check before a data clear as the user waits for it: the main window
// against the instrument emulator, a download (Complete Download; the fast
// read, or the complete read when the second argument is 1) and then Clear
// Logger Data, five rounds. Memories: 0 erased, 1 the road image (every area
// full of every log kind, written from its start, the headers of each area
// numbered as the writer counts), 2 full (every area full, no erased unit in
// the rings, the interval ring showing where its writer stopped), 3 the worst
// (every area full with every other unit erased), 4 full with a restart
// (memory 2, every one-record area's clock and count started again 50 units
// before its newest record), 5 full without the interval ring's stop (memory
// 2, its newest log recording up to a page's end, so that the memory does not
// show where the writer stopped; the logs' numbers show which log is the
// newest), 6 memory 5 with every one-record area full of records whose clock
// started again at each start (every few records) while their count counted
// on, the newest at unit 200. Figures: "fast_blocks", the
// blocks the download fetched; "check_blocks" and "check_s", the blocks the
// check read and its time from Yes to the clear sent; "total_blocks" and the
// time reported, the download and the check together (the click on Complete
// Download to the clear sent); "window_ms", the time between the last read of
// a place where the instrument may write next (of any area) and the clear;
// "interval_window_ms" the same for the interval trends; in memory 5,
// "next_page_reads" and "next_page_window_ms", the block reads and the time
// between the last read of the page the interval ring's writer truly enters
// next and the clear; in memories 5 and 6, for each area, "<area>_reads": the
// block reads between the last read of the block its next record truly goes
// into and the clear. Goal: the window
// within a few block reads (under 100 ms), the check at most a complete read's
// time, and the fast read with its check no more blocks and no more time than
// the complete read with its check.
#include "BenchSupport.h"
#include "Dialogs.h"
#include "DownloadPanel.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "InstrumentSession.h"
#include "IntervalImages.h"
#include "Database.h"
#include "frmOpen.h"
#include "MemoryStates.h"
#include "ResText.h"
#include "RoadImage.h"
#include "Settings.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

QByteArray Written(MemoryAreaKind kind, int step, QByteArray memory)
{
    ImageBuilder img;
    img.Bytes() = memory;
    const int n = MemoryAreaOf(kind).Units();
    for (int u = 0, k = 0; u < n; u += step)
        MemoryStates::WriteRecord(img, kind, u, k++);
    return img.Bytes();
}

// The page the interval ring's writer enters next, where the memory does not
// show it (memories 5 and 6); -1 in the others.
qint64 IntervalNextPage = -1;
// Per area of the map, the unit its next record truly goes to (memories 5
// and 6; -1 in the others).
QList<int> NextUnits;

QByteArray MemoryOf(int kind)
{
    IntervalNextPage = -1;
    NextUnits = QList<int>(qsizetype(std::size(InstrumentMemoryMap)), -1);
    if (kind == 6) {
        ImageBuilder img;
        img.Bytes() = MemoryOf(5);
        for (qsizetype i = 0; i < NextUnits.size(); ++i) {
            const MemoryArea& area = InstrumentMemoryMap[i];
            for (const AreaState& s : MemoryStates::Of(area.kind))
                if (QLatin1String(s.name) == QLatin1String(MemoryStates::ClockAtEachStart)) {
                    img.Fill(area.first, area.Size(), 0xFF);
                    s.build(img);
                    NextUnits[i] = s.next.first();
                }
        }
        return img.Bytes();
    }
    if (kind == 0)
        return QByteArray(DumpImageSize, char(0xFF));
    if (kind == 1)
        return RoadImage::Full().Build();
    if (kind == 4) {
        ImageBuilder img;
        img.Bytes() = MemoryOf(2);
        for (const MemoryArea& area : InstrumentMemoryMap)
            for (const AreaState& s : MemoryStates::Of(area.kind))
                if (QLatin1String(s.name) == QLatin1String(MemoryStates::Restarted50)) {
                    img.Fill(area.first, area.Size(), 0xFF);
                    s.build(img);
                }
        return img.Bytes();
    }
    QByteArray memory(DumpImageSize, char(0xFF));
    for (const MemoryArea& area : InstrumentMemoryMap)
        memory = Written(area.kind, kind == 3 ? 2 : 1, memory);
    if (kind == 3)
        return memory;
    // The interval ring as a writer that frees a page at a time leaves it,
    // logs of many pages gone round: the newest closed shows its writer; the
    // newest recording up to a page's end does not.
    ImageBuilder img;
    img.Bytes() = memory;
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x43700, true };
    for (int n = 0; n < 11; ++n) {
        ImageHeader h = twoGasHeader();
        h.date.day = 1 + n;
        const bool newest = n == 10;
        PutOwnLog(ring, 600 + 7 * n, !newest || kind == 2, 1 + n, h);
        if (newest && kind == 5) {
            // up to its page's end: no record fits in what is left
            do
                ring.Put(ImageBuilder::ValueRun(0, 1, 100));
            while (ring.address % 0x100 != 0 && 0x100 - ring.address % 0x100 >= 4);
            const qint64 page = ring.address % 0x100 == 0 ? ring.address : (ring.address | 0xFF) + 1;
            IntervalNextPage = page > 0x4FF00 ? 0x40000 : page;
        }
    }
    if (kind == 5) {
        // every other area written from its first unit to its last: the
        // writer goes on at the first
        for (qsizetype i = 0; i < NextUnits.size(); ++i)
            NextUnits[i] = InstrumentMemoryMap[i].kind == MemoryAreaKind::IntervalTrends
                ? int((IntervalNextPage - 0x40000) / 0x100)
                : 0;
    }
    return img.Bytes();
}

int BlockOf(const QByteArray& frame)
{
    const qsizetype at = frame.indexOf("EP,R,");
    return at < 0 ? -1 : frame.mid(at + 5, 4).toInt(nullptr, 16);
}

// The main window connected to the emulator (replies paced at baud, 0: at
// once) in a run folder of its own, every question answered Yes; what it
// changed of the process is put back when it goes.
class WindowOnEmulator {
public:
    explicit WindowOnEmulator(int baud)
    {
        if (!UseRunFolder(m_dir)) {
            error = "no database";
            return;
        }
        QDir::setCurrent(m_dir.path());
        m_dialogs.defaultAnswer = vbYes;
        SetAppDialogs(&m_dialogs);
        SetInstanceLockPath(m_dir.filePath(QStringLiteral("instance.lock")));
        AutoLoad = AutoRemove = CompletelyRead = false;
        emu.SetBaudRate(baud);
        if (!emu.Start()) {
            error = "emulator not reachable";
            return;
        }
        qputenv("ZD4400_PORT", emu.PortPath().toLocal8Bit());
        w = std::make_unique<frmMain>();
        if (!w->Load()) {
            error = "window not loaded";
            return;
        }
        w->show();
        PumpUntil([&] { return w->uclZD4400->Connected() && w->uclZD4400->Status() == LinkCompleted; });
    }
    ~WindowOnEmulator()
    {
        if (w)
            w->Unload();
        w.reset();
        ReleaseDatabaseLock();
        ReleaseInstanceLock();
        SetAppDialogs(nullptr);
        qunsetenv("ZD4400_PORT");
        QDir::setCurrent(m_before);
    }
    WindowOnEmulator(const WindowOnEmulator&) = delete;
    WindowOnEmulator& operator=(const WindowOnEmulator&) = delete;

    const char* error = nullptr;
    Zd4400Emulator emu;
    std::unique_ptr<frmMain> w;

private:
    const QString m_before = QDir::currentPath();
    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
};

void BM_ClearCheck(benchmark::State& state)
{
    const QByteArray memory = MemoryOf(int(state.range(0)));
    const bool complete = state.range(1) == 1;
    // ZD_BENCH_BAUD: the emulator's replies paced at that line speed (the
    // instrument's is 921600), else sent at once.
    WindowOnEmulator run(qEnvironmentVariableIntValue("ZD_BENCH_BAUD"));
    if (run.error) {
        state.SkipWithError(run.error);
        return;
    }
    Zd4400Emulator& emu = run.emu;
    const std::unique_ptr<frmMain>& w = run.w;
    {
        // The places the check reads last, by the memory's positions.
        QList<int> places, intervalPlaces;
        for (const MemoryArea& area : InstrumentMemoryMap) {
            const QList<int> write = MemoryWriteBlocks(DumpImage(memory), area);
            places += write;
            if (area.kind == MemoryAreaKind::IntervalTrends)
                intervalPlaces = write;
        }
        // Per area, the block its next record truly goes into, and the
        // block reads since its last read.
        QList<int> truth, since;
        for (qsizetype i = 0; i < NextUnits.size(); ++i) {
            const MemoryArea& area = InstrumentMemoryMap[i];
            truth << (NextUnits[i] < 0 ? -1 : int(area.UnitAt(NextUnits[i]) / DumpBlockSize));
            since << -1;
        }
        QElapsedTimer clock;
        clock.start();
        qint64 clearAt = -1, lastPlace = -1, lastInterval = -1, firstCheck = -1, lastNext = -1;
        const int nextBlock = IntervalNextPage < 0 ? -1 : int(IntervalNextPage / DumpBlockSize);
        int checkBlocks = 0, readsAfterNext = 0;
        bool checking = false;
        QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
            if (!checking)
                return;
            const qint64 now = clock.nsecsElapsed();
            if (f.contains("XC,W")) {
                clearAt = now;
                return;
            }
            const int b = BlockOf(f);
            if (b < 0)
                return;
            if (firstCheck < 0)
                firstCheck = now;
            ++checkBlocks;
            for (qsizetype i = 0; i < truth.size(); ++i)
                since[i] = b == truth[i] ? 0 : since[i] < 0 ? -1 : since[i] + 1;
            if (places.contains(b))
                lastPlace = now;
            if (intervalPlaces.contains(b))
                lastInterval = now;
            if (b == nextBlock) {
                lastNext = now;
                readsAfterNext = 0;
            } else if (lastNext >= 0) {
                ++readsAfterNext;
            }
        });
        double fast = 0, blocks = 0, seconds = 0, window = 0, intervalWindow = 0, nextWindow = 0,
               nextReads = 0;
        QList<double> areaReads(truth.size(), 0.0);
        int rounds = 0;
        for (auto _ : state) {
            emu.SwitchOn();
            PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); });
            ClearDelay = 0;
            emu.SetMemory(memory);
            emu.ClearReceived();
            checking = false;
            CompletelyRead = complete;
            const qint64 download = clock.nsecsElapsed();
            w->Download->cmdDown[0]->click();
            CompletelyRead = false;
            fast += emu.ReceivedCount("EP,R");
            // What a full ring keeps back is cleared anyway only this way.
            if (state.range(0) >= 5)
                w->Download->cmdDown[1]->click();
            clearAt = lastPlace = lastInterval = firstCheck = lastNext = -1;
            since.fill(-1);
            checkBlocks = readsAfterNext = 0;
            checking = true;
            const qint64 yes = clock.nsecsElapsed();
            w->Download->cmdDown[3]->click();
            checking = false;
            if (clearAt < 0) {
                state.SkipWithError("the clear was not sent");
                break;
            }
            blocks += checkBlocks;
            seconds += (clearAt - yes) / 1e9;
            state.SetIterationTime((clearAt - download) / 1e9);
            window += lastPlace < 0 ? 0 : (clearAt - lastPlace) / 1e6;
            intervalWindow += lastInterval < 0 ? 0 : (clearAt - lastInterval) / 1e6;
            nextWindow += lastNext < 0 ? 0 : (clearAt - lastNext) / 1e6;
            nextReads += readsAfterNext;
            for (qsizetype i = 0; i < truth.size(); ++i)
                areaReads[i] += since[i];
            ++rounds;
        }
        if (rounds > 0) {
            state.counters["fast_blocks"] = fast / rounds;
            state.counters["check_blocks"] = blocks / rounds;
            state.counters["check_s"] = seconds / rounds;
            state.counters["total_blocks"] = (fast + blocks) / rounds;
            state.counters["window_ms"] = window / rounds;
            state.counters["interval_window_ms"] = intervalWindow / rounds;
            if (nextBlock >= 0) {
                state.counters["next_page_reads"] = nextReads / rounds;
                state.counters["next_page_window_ms"] = nextWindow / rounds;
            }
            // (-1: the block was never read)
            static const char* const names[]
                = { "power", "alarm_trend", "snapshot", "interval", "alarm_event", "trouble", "history" };
            for (qsizetype i = 0; i < truth.size(); ++i)
                if (truth[i] >= 0)
                    state.counters[std::string(names[qMin<qsizetype>(i, 6)]) + "_reads"] = areaReads[i] / rounds;
        }
    }
}

// The automatic mode with removal, the fleet's everyday run, at the real
// line speed (921600 baud, the emulator paced): the download reads every
// block, the check before the clear the blocks that prove the memory and the
// places where the instrument writes next. Memories 0 erased, 1 ordinary, 2
// full. Figures: "download_blocks" (block reads of the download) and
// "download_distinct" (the different blocks among them), "download_s" (its
// first block read to its last), "check_blocks" and "check_s" (from the
// check's first line to the clear sent), "stores" (how often the store
// steps ran). Run with --benchmark_repetitions=5 for min and median.
void BM_AutomaticRemoval(benchmark::State& state)
{
    // An ordinary memory: a few logs of every kind, each area filled from its start.
    const QByteArray memory = state.range(0) == 1 ? RoadImage().Build() : MemoryOf(int(state.range(0)));
    WindowOnEmulator run(Paced(921600));
    if (run.error) {
        state.SkipWithError(run.error);
        return;
    }
    Zd4400Emulator& emu = run.emu;
    const std::unique_ptr<frmMain>& w = run.w;
    {
        QElapsedTimer clock;
        clock.start();
        qint64 firstBlock = -1, lastBlock = -1, checkStart = -1, clearAt = -1;
        QList<int> download;
        int checkBlocks = 0, stores = 0;
        bool checking = false;
        QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
            const qint64 now = clock.nsecsElapsed();
            if (f.contains("XC,W")) {
                clearAt = now;
                return;
            }
            const int b = BlockOf(f);
            if (b < 0)
                return;
            if (checking) {
                ++checkBlocks;
                return;
            }
            if (firstBlock < 0)
                firstBlock = now;
            lastBlock = now;
            download << b;
        });
        QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(), [&](const QString& text, const QColor&) {
            if (text == LoadResText(5418))
                ++stores;
            if (text == LoadResText(22942)) {
                checking = true;
                checkStart = clock.nsecsElapsed();
            }
        });
        double downloadBlocks = 0, distinct = 0, downloadS = 0, blocks = 0, seconds = 0, storeRuns = 0;
        int rounds = 0;
        for (auto _ : state) {
            emu.SwitchOn();
            PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); });
            w->tmrInter.setInterval(5);
            ClearDelay = 0;
            emu.SetMemory(memory);
            emu.ClearReceived();
            firstBlock = lastBlock = checkStart = clearAt = -1;
            download.clear();
            checkBlocks = stores = 0;
            checking = false;
            AutoLoad = AutoRemove = true;
            w->Session->RunAutomaticMode();
            AutoLoad = AutoRemove = false;
            if (clearAt < 0 || checkStart < 0) {
                state.SkipWithError("the clear was not sent");
                break;
            }
            downloadBlocks += download.size();
            distinct += QSet<int>(download.begin(), download.end()).size();
            downloadS += (lastBlock - firstBlock) / 1e9;
            blocks += checkBlocks;
            seconds += (clearAt - checkStart) / 1e9;
            storeRuns += stores;
            ++rounds;
        }
        if (rounds > 0) {
            state.counters["download_blocks"] = downloadBlocks / rounds;
            state.counters["download_distinct"] = distinct / rounds;
            state.counters["download_s"] = downloadS / rounds;
            state.counters["check_blocks"] = blocks / rounds;
            state.counters["check_s"] = seconds / rounds;
            state.counters["stores"] = storeRuns / rounds;
        }
    }
}

} // namespace

// memory: 0 erased, 1 ordinary, 2 full, 3 worst, 4 full with a restart, 5 full without the interval
// ring's stop, 6 memory 5 with a clock started again at each start; read: 0 fast, 1 complete
BENCHMARK(BM_ClearCheck)->ArgsProduct({ { 0, 1, 2, 3, 4, 5, 6 }, { 0, 1 } })->Apply(UserWait);
// memory: 0 erased, 1 ordinary, 2 full
BENCHMARK(BM_AutomaticRemoval)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->ComputeStatistics("min",
        [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    // the program's pauses for a real instrument: a tick in a single run
    if (RunOnce())
        Pauses() = { 2, 1 };
    return RunRegisteredBenchmarks(argc, argv);
}
