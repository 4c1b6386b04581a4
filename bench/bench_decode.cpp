// Decoding and storing a memory image whose every area is in use: the seven
// store steps of a download into an empty database, and again into a database
// that already holds the image. The figure that matters is "wire_share": the
// time taken as a share of the time the complete transfer of the image takes
// on the wire at 921600 baud. Target: at most 0.05 each, and a peak memory
// ("peak_rss_mib") under 100 MiB.
#include "BenchSupport.h"
#include "Database.h"
#include "Globals.h"
#include "RoadImage.h"
#include "clsAlarmEvent.h"
#include "clsAlarms.h"
#include "clsHistorys.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsPowerEvent.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"
#include "modBinaryDump.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// 1024 blocks of 512 bytes, each asked for by a 16-byte request, 10 bits a byte.
constexpr double kWireSeconds = 1024.0 * (512 + 16) * 10 / 921600.0;

struct Rig {
    QTemporaryDir dir;
    QString image;
    clsInstrument instrument;
    bool ok = false;

    Rig()
    {
        UseRunFolder(dir); // Fresh() empties it before every measured run
        image = dir.filePath("ZD4400.DAT");
        instrument.setSerialNo(RoadImage::Serial());
        instrument.setStationID(RoadImage::Station());
        instrument.setUserID(RoadImage::User());
        QFile f(image);
        ok = f.open(QIODevice::WriteOnly) && f.write(RoadImage::Full().Build()) == DumpImageSize;
    }

    // An empty database and data folder.
    bool Fresh()
    {
        QDir(DataFolder).removeRecursively();
        QFile::remove(DatabasePath);
        return QDir().mkpath(DataFolder) && CreateDatabase(DatabasePath);
    }

    template <typename Collection, typename Store> bool Step(Store store)
    {
        Collection logs;
        logs.setInstruments(&instrument);
        logs.ReadBinaryLog(image);
        DbStoreStep step;
        bool all = step.isOpen();
        for (auto* r : logs) {
            r->setInstrument(&instrument);
            all = store(*r) && all;
        }
        return step.commit() && all && logs.Count() > 0;
    }

    // The seven store steps in the download's order.
    bool Download()
    {
        auto update = [](auto& r) { return r.Update(); };
        bool all = Step<clsIntervals>(update);
        all = Step<clsSnapShots>(update) && all;
        all = Step<clsAlarms>(update) && all;
        all = Step<clsAlarmEvents>(update) && all;
        all = Step<clsTroubleEvents>(update) && all;
        all = Step<clsHistorys>([](clsHistory& r) { return r.HistoryUpdate(); }) && all;
        all = Step<clsPowerEvents>(update) && all;
        return all;
    }
};

double PeakRssMiB()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Times the download of the image; fresh: into an empty database each time,
// else into one that holds the image already.
void Measure(benchmark::State& state, bool fresh)
{
    Rig rig;
    if (!rig.ok || (!fresh && !(rig.Fresh() && rig.Download()))) {
        state.SkipWithError("no image or first download failed");
        return;
    }
    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        if (fresh && !rig.Fresh()) {
            state.SkipWithError("no database");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool done = rig.Download();
        const double s = clock.nsecsElapsed() / 1e9;
        if (!done) {
            state.SkipWithError("a store step failed");
            return;
        }
        state.SetIterationTime(s);
        seconds += s;
        ++runs;
    }
    state.counters["wire_share"] = seconds / runs / kWireSeconds;
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

void BM_DecodeIntoEmptyDatabase(benchmark::State& state)
{
    Measure(state, true);
}

void BM_DecodeIntoDatabaseHoldingIt(benchmark::State& state)
{
    Measure(state, false);
}

} // namespace

BENCHMARK(BM_DecodeIntoEmptyDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeIntoDatabaseHoldingIt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
