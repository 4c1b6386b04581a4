// Memory transfer speed against the instrument emulator paced at 921600 baud.
// The figure that matters is "wire_ratio": the time taken divided by the time
// the bytes exchanged need on the wire (10 bits a byte). Target: at most 1.10.
#include "BenchSupport.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "Zd4400Emulator.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int kBaud = 921600;

struct Rig {
    QTemporaryDir dir;
    Zd4400Emulator emu;
    uclZdif link;
    QString image;
    bool ok = false;

    explicit Rig(const QByteArray& memory)
    {
        StartDir = dir.path();
        image = dir.filePath("ZD4400.DAT");
        if (!emu.Start())
            return;
        emu.SetMemory(memory);
        SetUpEmulatorPort(link, emu);
        OpenAndConnect(link);
        ok = link.Connected();
        emu.SetBaudRate(kBaud);
    }

    // Bytes on the wire since the last call: the requests and 512 bytes a block.
    qint64 TakeWireBytes()
    {
        qint64 n = 0;
        for (const QByteArray& f : emu.Received())
            n += f.size() + (f.mid(5, 5) == "EP,R," ? 512 : 0);
        emu.ClearReceived();
        return n;
    }
};

void Run(benchmark::State& state, const char* name, const QByteArray& memory,
    const std::function<bool(Rig&)>& transfer)
{
    Rig rig(memory);
    if (!rig.ok) {
        state.SkipWithError("emulator not reachable");
        return;
    }
    double seconds = 0;
    double wire = 0;
    for (auto _ : state) {
        rig.TakeWireBytes();
        QElapsedTimer clock;
        clock.start();
        const bool done = transfer(rig);
        const double s = clock.nsecsElapsed() / 1e9;
        if (!done) {
            state.SkipWithError("transfer failed");
            return;
        }
        seconds += s;
        wire += rig.TakeWireBytes() * 10.0 / kBaud;
        state.SetIterationTime(s);
    }
    state.counters["wire_s"] = wire / state.iterations();
    state.counters["wire_ratio"] = seconds / wire;
    std::printf("%s: %.3f s for %.3f s of wire time, ratio %.3f x\n", name, seconds / state.iterations(),
        wire / state.iterations(), seconds / wire);
}

QByteArray UsedMemory()
{
    // A typical instrument: some events and histories, three alarm trends,
    // a quarter of the interval ring, a few snapshots.
    QByteArray m(DumpImageSize, char(0xFF));
    auto fill = [&m](qint64 from, qint64 count) {
        for (qint64 i = 0; i < count; ++i)
            m[from + i] = char((from + i) % 199);
    };
    fill(0x00000, 0x2000);
    fill(0x10000, 3 * 0x3000);
    fill(0x30000, 0x1000);
    fill(0x40000, 0x4000);
    fill(0x50000, 0x1000);
    fill(0x60000, 0x800);
    fill(0x70000, 0x1000);
    return m;
}

void BM_CompleteRead(benchmark::State& state)
{
    Run(state, "complete read", UsedMemory(),
        [](Rig& r) { return r.link.GetBinDump(r.image, 0, DumpBlockCount - 1); });
}

void BM_FastReadErased(benchmark::State& state)
{
    Run(state, "fast read, erased memory", QByteArray(DumpImageSize, char(0xFF)),
        [](Rig& r) { return r.link.GetFastBinDump(r.image); });
}

void BM_FastReadUsed(benchmark::State& state)
{
    Run(state, "fast read, used memory", UsedMemory(), [](Rig& r) { return r.link.GetFastBinDump(r.image); });
}

} // namespace

BENCHMARK(BM_CompleteRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FastReadErased)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FastReadUsed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
