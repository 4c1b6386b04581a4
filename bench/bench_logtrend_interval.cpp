// Decoding a full interval-trend ring (one long log of about 16,000 samples
// through every page) and reloading it, plain and condensed.
#include "Database.h"
#include "Globals.h"
#include "clsInstrument.h"
#include "clsInterval.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

// One log from 0x40100 to the end of the area; page 0x40000 erased.
QByteArray fullRing()
{
    QByteArray img(0x80000, char(0xFF));
    qint64 a = 0x40100;
    put(img, a, header());
    put(img, a, QByteArray("\xEE\xEE", 2));
    int i = 0;
    while (a < 0x50000) {
        const int word = 100 + (i++ / 40) % 5;
        const char rec[4] = {char(word >> 8), char(word & 0xFF), char(0x80), char(1)};
        put(img, a, QByteArray(rec, 4));
    }
    return img;
}

struct Setup {
    QTemporaryDir dir;
    clsInstrument instrument;
    QString image;
    Setup()
    {
        DataFolder = dir.filePath("Data");
        QDir().mkpath(DataFolder);
        DatabasePath = dir.filePath("ZD4400.mdb");
        CreateDatabase(DatabasePath);
        image = dir.filePath("ZD4400.DAT");
        QFile f(image);
        f.open(QIODevice::WriteOnly);
        f.write(fullRing());
    }
};

Setup& setup()
{
    static Setup s;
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
