// Decoding a full interval-trend ring (one long log of about 16,000 samples
// through every page) and reloading it, plain and condensed; and storing the
// longest quiet log the ring can hold (every record a run of 255 steady
// readings: about 4 million samples, 117 MB of trend data), first into an
// empty data folder and then a second time over its own trend file. And a
// view's reader of such a file after a touch.
#include "BenchSupport.h"
#include "Database.h"
#include "Globals.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "TrendDataFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

void put(QByteArray& img, qint64& a, const QByteArray& b)
{
    if ((a & 0xFF) + b.size() > 0x100)
        a = (a | 0xFF) + 1;
    for (int i = 0; i < b.size() && a + i < 0x50000; ++i)
        img[a + i] = b[i];
    a += b.size();
}

QByteArray header()
{
    QByteArray h("\xEE\xEE\x00\x01\x00", 5);
    h += QByteArray(16, 'U') + QByteArray(16, 'S') + QByteArray(1, 0) + QByteArray("SN123").leftJustified(20, ' ');
    h += QByteArray("\x00\x3C", 2);
    h += QByteArray("\x02", 1) + QByteArray("CH4").leftJustified(10, ' ')
        + QByteArray("\x03\xE8\x00\x01\x11\x00\x64\x00\xC8\xFF\xFF\xFF\xFF\x00\x0A", 15);
    h += QByteArray("\x09\x0D\x0A\x05\x0E\x03\x09\x00", 8);
    return h;
}

// One log from 0x40100 to the end of the area; page 0x40000 erased. Each
// record is a run of runLength samples.
QByteArray fullRing(int runLength = 1)
{
    QByteArray img(0x80000, char(0xFF));
    qint64 a = 0x40100;
    put(img, a, header());
    put(img, a, QByteArray("\xEE\xEE", 2));
    int i = 0;
    while (a < 0x50000) {
        const int word = 100 + (i++ / 40) % 5;
        const char rec[4] = {char(word >> 8), char(word & 0xFF), char(0x80), char(runLength)};
        put(img, a, QByteArray(rec, 4));
    }
    return img;
}

struct Setup {
    QTemporaryDir dir;
    clsInstrument instrument;
    QString image;
    bool ok = false;
    explicit Setup(int runLength = 1)
    {
        image = dir.filePath("ZD4400.DAT");
        QFile f(image);
        const QByteArray memory = fullRing(runLength);
        ok = UseRunFolder(dir) && f.open(QIODevice::WriteOnly) && f.write(memory) == memory.size()
            && f.flush();
    }
};

Setup& setup()
{
    static Setup& s = KeepForTheRun(new Setup);
    return s;
}

void BM_DecodeFullRing(benchmark::State& state)
{
    for (auto _ : state) {
        clsIntervals logs;
        if (!setup().ok || !logs.ReadBinaryLog(setup().image) || logs.Count() != 1) {
            state.SkipWithError("the ring was not decoded into its one log");
            return;
        }
    }
}
BENCHMARK(BM_DecodeFullRing)->Unit(benchmark::kMillisecond);

void BM_ReloadFullRing(benchmark::State& state)
{
    static bool stored = [] {
        clsIntervals logs;
        if (!setup().ok || !logs.ReadBinaryLog(setup().image) || logs.Count() < 1)
            return false;
        logs.Item(1)->setInstrument(&setup().instrument);
        return logs.Item(1)->Update();
    }();
    if (!stored) {
        state.SkipWithError("the ring's log was not stored");
        return;
    }
    CondensedView = state.range(0) != 0;
    for (auto _ : state) {
        clsInterval r;
        r.setSeqNo(1);
        if (!r.ReLoad()) {
            state.SkipWithError("the stored log was not loaded");
            break;
        }
    }
    CondensedView = false;
}
BENCHMARK(BM_ReloadFullRing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double PeakMiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Decodes the image (which writes the trend file) and stores the log.
bool StoreImage(Setup& s)
{
    if (!s.ok)
        return false;
    clsIntervals logs;
    logs.setInstruments(&s.instrument);
    if (!logs.ReadBinaryLog(s.image) || logs.Count() < 1)
        return false;
    bool ok = true;
    for (int i = 1; i <= logs.Count(); ++i) {
        logs.Item(i)->setInstrument(&s.instrument);
        ok = logs.Item(i)->Update() && ok;
    }
    return ok;
}

void BM_StoreLongQuietLog(benchmark::State& state)
{
    for (auto _ : state) {
        Setup s(255);
        QElapsedTimer clock;
        clock.start();
        const bool first = StoreImage(s);
        const double firstSeconds = clock.nsecsElapsed() / 1e9;
        clock.restart();
        const bool second = StoreImage(s);
        const double secondSeconds = clock.nsecsElapsed() / 1e9;
        qint64 trendBytes = 0;
        QDirIterator it(DataFolder, {"*.Dat"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            trendBytes += QFileInfo(it.next()).size();
        if (!first || !second)
            state.SkipWithError("store failed");
        state.counters["first_store_s"] = firstSeconds;
        state.counters["second_store_s"] = secondSeconds;
        state.counters["peak_MiB"] = PeakMiB();
        state.counters["trend_MB"] = trendBytes / 1e6;
        std::printf("long quiet log: first store %.2f s, second store %.2f s, peak memory %.0f MiB, "
                    "trend data %.1f MB\n",
            firstSeconds, secondSeconds, PeakMiB(), trendBytes / 1e6);
    }
}
BENCHMARK(BM_StoreLongQuietLog)->Iterations(1)->Unit(benchmark::kSecond);

// A view of a 4.12-million-sample log (115 MB of trend data) that has read
// its whole file, once the file was touched: its next read compares what it
// read with the file again. Goal: no longer than a pass over the file (the
// "pass_ms" counter: what the view's own reading of it costs).
void BM_TouchedTrendFileCompared(benchmark::State& state)
{
    constexpr int64_t kRecords = 4120000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.Dat"));
    {
        QFile f(path);
        QByteArray piece(1 << 20, '\0');
        for (qsizetype i = 0; i < piece.size(); ++i)
            piece[i] = char(i * 7);
        bool ok = f.open(QIODevice::WriteOnly);
        for (int64_t left = kRecords * kTrendRecordSize; ok && left > 0; left -= piece.size())
            ok = f.write(piece.constData(), std::min<int64_t>(left, piece.size())) > 0;
        if (!ok) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    TrendFileReader reader;
    QElapsedTimer clock;
    clock.start();
    if (!reader.Open(path) || !reader.ForEach(0, kRecords, [](int64_t, double, const float*) { return true; })) {
        state.SkipWithError("the file could not be read");
        return;
    }
    const double passMs = clock.nsecsElapsed() / 1e6;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    ::stat(name.constData(), &st);
    timespec times[2] = { st.st_atim, st.st_mtim };
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        times[1].tv_sec += 1;
        ::utimensat(AT_FDCWD, name.constData(), times, 0);
        state.ResumeTiming();
        double date = 0;
        float values[kTrendGases];
        // a record far from the last one read: read from the file, compared first
        if (!reader.Read((n += 500000) % kRecords, date, values) || reader.Changed())
            state.SkipWithError("the touched file was taken as changed");
    }
    state.counters["pass_ms"] = passMs;
    state.counters["trend_MB"] = kRecords * kTrendRecordSize / 1e6;
}
BENCHMARK(BM_TouchedTrendFileCompared)->Iterations(Times(5))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
