// Decoding a full interval-trend ring (one long log of about 16,000 samples
// through every page) and reloading it, plain and condensed; and storing the
// longest quiet log the ring can hold (every record a run of 255 steady
// readings: about 4 million samples, 117 MB of trend data), first into an
// empty data folder and then a second time over its own trend file.
#include "BenchSupport.h"
#include "Database.h"
#include "Globals.h"
#include "clsInstrument.h"
#include "clsInterval.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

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
    explicit Setup(int runLength = 1)
    {
        UseRunFolder(dir);
        image = dir.filePath("ZD4400.DAT");
        QFile f(image);
        f.open(QIODevice::WriteOnly);
        f.write(fullRing(runLength));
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
        benchmark::DoNotOptimize(logs.ReadBinaryLog(setup().image));
    }
}
BENCHMARK(BM_DecodeFullRing)->Unit(benchmark::kMillisecond);

void BM_ReloadFullRing(benchmark::State& state)
{
    static bool stored = [] {
        clsIntervals logs;
        logs.ReadBinaryLog(setup().image);
        logs.Item(1)->setInstrument(&setup().instrument);
        return logs.Item(1)->Update();
    }();
    CondensedView = state.range(0) != 0;
    for (auto _ : state) {
        clsInterval r;
        r.setSeqNo(1);
        benchmark::DoNotOptimize(stored && r.ReLoad());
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
