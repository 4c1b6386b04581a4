// Memory blocks over the link against the emulator paced at the instrument's
// 921600 baud: the time of one 512-byte block exchange, as the real link has it.
#include "BenchSupport.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "Zd4400Emulator.h"
#include "uclZdif.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times single block exchanges between a link and an emulator whose port it opens. Connecting and
// writing the dump image come before the loop, so they stay untimed; each pass then sets a block's
// offset and runs its request to completion. A failed start, connection or exchange skips the
// benchmark with an error.
void BM_MemoryBlock(benchmark::State& state)
{
    QTemporaryDir dir;
    StartDir = dir.path();
    Zd4400Emulator emu;
    emu.SetBaudRate(static_cast<int>(state.range(0)));
    if (!emu.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    uclZdif link;
    link.setRetry(3);
    link.setTimeout(3);
    link.setSerialComm(true);
    link.setCommPort(emu.PortPath());
    link.setSettings("921600,n,8,1");
    link.setPortOpen(true);
    PumpUntil([&] { return link.Connected() && link.Status() == LinkCompleted; });
    if (!link.Connected()) {
        state.SkipWithError("no connection");
        return;
    }
    const QString image = dir.filePath("ZD4400.DAT");
    QFile f(image);
    f.open(QIODevice::WriteOnly);
    // 0x80000 bytes is 1024 blocks of 512, so every offset the loop passes lies inside the image.
    f.write(QByteArray(0x80000, char(0xFF)));
    f.close();
    link.setBinDumpPath(image);
    link.setBlockLength(512);
    int block = 0;
    for (auto _ : state) {
        link.BeginBlock(qint64(block) * 512);
        // The block number goes out as four uppercase hex digits: block 26 gives "EP,R,001A".
        const QByteArray text = "EP,R," + QByteArray::number(block, 16).toUpper().rightJustified(4, '0');
        if (link.RunExchange(text, LinkBlockRunning, {}, true) != LinkCompleted) {
            state.SkipWithError("block failed");
            break;
        }
        // Wraps after block 1023, whose offset 523776 is the image's last 512 bytes.
        block = (block + 1) % 1024;
    }
    state.SetBytesProcessed(state.iterations() * 512);
    StartDir.clear();
}
// Wall time is used because waiting on the line takes little CPU time.
BENCHMARK(BM_MemoryBlock)
    ->ArgsProduct({ Settings({ 921600, 0 }) })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
