// Six days of an instrument whose clock and counter begin again at each
// start (a flat clock battery) into one library, as the automatic mode with
// removal stores them: each day 128 short interval trends, every one dated
// 2000-01-01 00:00:00 and numbered from 1, with power and alarm events of
// the same dates; the memory is cleared after each day. The figure that
// matters is "ratio": the sixth day's store time over the first's (goal: at
// most 2): finding a log's stored row costs what the memory holds, not
// what the library holds. Run with --benchmark_repetitions=5 for min and
// median; ZD_BENCH_DAYS=1 prints each day's time and CPU time. Most of a
// day's time is the trend files' writes and syncs: TMPDIR=/dev/shm shows
// the store's own cost.
#include "BenchSupport.h"
#include "DbStoreStep.h"
#include "ImageBuilder.h"
#include "IntervalImages.h"
#include "TrendAsides.h"
#include "TrendPlacement.h"
#include "clsAlarmEvent.h"
#include "clsPowerEvent.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#if __has_include("MemoryClears.h")
#include "MemoryClears.h"
#endif

namespace {

constexpr int kLogsADay = 128;
constexpr int kDays = 6;
const char* const kSerial = "ZD44-000123";

// One day's memory: the logs one page each (their readings the day's own),
// a power-on and a power-off around every second log, an alarm event in
// every eighth.
QByteArray DayMemory(int day)
{
    ImageBuilder img;
    RingWriter ring { img, 0x40000 };
    const ImageDate reset { 0, 1, 1, 0, 0, 0 };
    for (int k = 1; k <= kLogsADay; ++k) {
        ImageHeader h = twoGasHeader();
        h.serialNo = kSerial;
        h.logNo = k;
        h.date = reset;
        PutLog(ring, 2, true, (day * 131 + k * 7) % 900, h);
        ring.NextPage();
    }
    const MemoryArea& power = MemoryAreaOf(MemoryAreaKind::PowerEvents);
    for (int k = 0; k < kLogsADay; ++k)
        img.PutBytes(power.UnitAt(k), ImageBuilder::PowerBlock(k / 2 + 1, ImageDate { 0, 1, 1, 0, 0, k % 2 }, 1 - k % 2));
    const MemoryArea& alarms = MemoryAreaOf(MemoryAreaKind::AlarmEvents);
    for (int k = 0; k < kLogsADay / 8; ++k) {
        ImageHeader h;
        h.serialNo = kSerial;
        h.logNo = k + 1;
        h.date = ImageDate { 0, 1, 1, 0, 0, 10 };
        img.PutBytes(alarms.UnitAt(k), ImageBuilder::EventBlock(h, { { 0x70, 1 } }));
    }
    return img.Bytes();
}

// One store step of a kind, as a download runs it.
template <class Logs> bool StoreStep(const QString& image, clsInstrument& instrument)
{
    TrendPlacements placements;
    DbStoreStep step;
    Logs logs;
    logs.setInstruments(&instrument);
    if (!step.isOpen() || (!logs.ReadBinaryLog(image) && !logs.AreaEmpty()))
        return false;
    bool ok = true;
    for (auto* r : logs) {
        r->setInstrument(&instrument);
        ok = r->Update() && ok;
    }
    QString error;
    return ok && placements.SyncAside(error) && step.commit() && placements.Place(error);
}

// The day's download: its store steps of the kinds it holds.
bool StoreDay(const QString& image, clsInstrument& instrument)
{
    TrendAsideDownload asides;
    bool ok = StoreStep<clsIntervals>(image, instrument);
    ok = StoreStep<clsAlarmEvents>(image, instrument) && ok;
    return StoreStep<clsPowerEvents>(image, instrument) && ok;
}

// The confirmed clear of the automatic mode with removal.
bool NoteClear()
{
#if __has_include("MemoryClears.h")
    // (a tree without it stores as before, for the figures before)
    DbConnection c;
    return c.isOpen() && RecordMemoryCleared(c.db(), QString::fromLatin1(kSerial));
#else
    return true;
#endif
}

void BM_ResetClockDays(benchmark::State& state)
{
    QList<QByteArray> memory;
    for (int day = 1; day <= kDays; ++day)
        memory << DayMemory(day);
    double first = 0, sixth = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!UseRunFolder(dir)) {
            state.SkipWithError("no run folder");
            return;
        }
        const QString image = dir.filePath("ZD4400.DAT");
        clsInstrument instrument;
        instrument.setSerialNo(QString::fromLatin1(kSerial));
        for (int day = 1; day <= kDays; ++day) {
            QFile f(image);
            if (!f.open(QIODevice::WriteOnly) || f.write(memory[day - 1]) != memory[day - 1].size()) {
                state.SkipWithError("no memory image");
                return;
            }
            f.close();
            QElapsedTimer clock;
            clock.start();
            timespec cpu0 {};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
            if (!StoreDay(image, instrument) || !NoteClear()) {
                state.SkipWithError("a store step failed");
                return;
            }
            const double s = clock.nsecsElapsed() / 1e9;
            if (qEnvironmentVariableIsSet("ZD_BENCH_DAYS")) {
                timespec cpu1 {};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
                std::fprintf(stderr, "day %d: %.3f s (cpu %.3f s)\n", day, s,
                    double(cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e9);
            }
            if (day == 1)
                first = s;
            if (day == kDays)
                sixth = s;
        }
        state.SetIterationTime(sixth);
        DbConnection c;
        QSqlQuery q(c.db());
        if (q.exec("Select (Select Count(*) From Log_Head Where Types=1), (Select Count(*) From Power_Event), "
                   "(Select Count(*) From Alarm_Event)")
            && q.next()) {
            state.counters["trends"] = q.value(0).toDouble();
            state.counters["power"] = q.value(1).toDouble();
            state.counters["alarms"] = q.value(2).toDouble();
        }
    }
    state.counters["day1_s"] = first;
    state.counters["day6_s"] = sixth;
    state.counters["ratio"] = first > 0 ? sixth / first : 0;
}

} // namespace

BENCHMARK(BM_ResetClockDays)
    ->UseManualTime()
    ->Iterations(1)
    ->ComputeStatistics("min",
        [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
