// Memory transfer speed against the instrument emulator paced at 921600 baud.
// The figure that matters is "wire_ratio": the time taken divided by the time
// the bytes exchanged need on the wire (10 bits a byte). Target: at most 1.10.
//
// BM_CompleteReadAgainstClient is the complete read (all 1,024 blocks) as the
// user waits for it, against the emulator running as its own program, as an
// instrument is its own device. Its floor, measured in the same run against
// the same emulator: a minimal client that sends each block's request frame,
// waits for the whole 512-byte reply and asks for the next. Goal: at most
// 1.02 x that floor on an idle machine, and a link CPU time per block
// ("cpu_ms_per_block", the whole process) of at most 0.3 ms.
#include "BenchSupport.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "Zd4400Emulator.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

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
        emu.SetBaudRate(Paced(kBaud));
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

// The emulator program serving memory at the instrument's pace.
struct EmulatorProcess {
    QProcess process;
    QString port;

    bool Start(const QString& image)
    {
        process.start(QString::fromLocal8Bit(ZD_EMU_PROGRAM),
            { QStringLiteral("--image"), image, QStringLiteral("--baud"), QString::number(Paced(kBaud)) });
        if (!process.waitForStarted(5000))
            return false;
        while (!process.canReadLine())
            if (!process.waitForReadyRead(5000))
                return false;
        port = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !port.isEmpty();
    }
    ~EmulatorProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// The least a program can do: request a block, wait for all its bytes,
// request the next; the image written once at the end. Seconds taken (0 when
// the image read differs from memory) and the process CPU seconds used.
double MinimalClientRead(const QString& port, const QString& path, const QByteArray& memory, double& cpu)
{
    const int fd = ::open(port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 0;
    termios tio {};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B921600);
    ::tcsetattr(fd, TCSANOW, &tio);
    ::tcflush(fd, TCIOFLUSH);
    QByteArray image(DumpImageSize, char(0));
    const double cpu0 = ProcessCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    for (int block = 0; ok && block < DumpBlockCount; ++block) {
        const QByteArray frame
            = Zd4400Emulator::Frame("EP,R," + QByteArray::number(block, 16).toUpper().rightJustified(4, '0'), 4);
        ok = ::write(fd, frame.constData(), static_cast<size_t>(frame.size())) == frame.size();
        char* at = image.data() + qsizetype(block) * DumpBlockSize;
        int got = 0;
        while (ok && got < DumpBlockSize) {
            pollfd p { fd, POLLIN, 0 };
            const ssize_t n = ::poll(&p, 1, 3000) == 1 ? ::read(fd, at + got, size_t(DumpBlockSize - got)) : -1;
            ok = n > 0;
            got += ok ? static_cast<int>(n) : 0;
        }
    }
    QFile f(path);
    ok = ok && f.open(QIODevice::WriteOnly) && f.write(image) == image.size() && f.flush();
    f.close();
    const double s = clock.nsecsElapsed() / 1e9;
    cpu = ProcessCpuSeconds() - cpu0;
    ::close(fd);
    return ok && image == memory ? s : 0;
}

void BM_CompleteReadAgainstClient(benchmark::State& state)
{
    QTemporaryDir dir;
    StartDir = dir.path();
    const QByteArray memory = UsedMemory();
    const QString served = dir.filePath(QStringLiteral("served.DAT"));
    QFile m(served);
    if (!m.open(QIODevice::WriteOnly) || m.write(memory) != memory.size() || !m.flush()) {
        state.SkipWithError("cannot write the served image");
        return;
    }
    m.close();
    EmulatorProcess emu;
    if (!emu.Start(served)) {
        state.SkipWithError("the emulator program did not start");
        return;
    }
    for (auto _ : state) {
        double floorCpu = 0;
        const double floor = MinimalClientRead(emu.port, dir.filePath(QStringLiteral("client.DAT")), memory, floorCpu);
        if (floor <= 0) {
            state.SkipWithError("the minimal client did not read the image");
            return;
        }
        uclZdif link;
        SetUpEmulatorPort(link, emu.port);
        if (!OpenAndConnect(link)) {
            state.SkipWithError("no connection");
            return;
        }
        const QString image = dir.filePath(QStringLiteral("ZD4400.DAT"));
        const double cpu0 = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        const bool done = link.GetBinDump(image, 0, DumpBlockCount - 1);
        const double s = clock.nsecsElapsed() / 1e9;
        const double cpu = ProcessCpuSeconds() - cpu0;
        link.setPortOpen(false);
        QFile got(image);
        if (!done || !got.open(QIODevice::ReadOnly) || got.readAll() != memory) {
            state.SkipWithError("the program's read failed or differs");
            return;
        }
        ReportAgainstFloor(state, s, floor);
        state.counters["cpu_ms_per_block"] = cpu * 1e3 / DumpBlockCount;
        state.counters["floor_cpu_ms_per_block"] = floorCpu * 1e3 / DumpBlockCount;
        state.counters["cpu_ratio_to_client"] = floorCpu > 0 ? cpu / floorCpu : 0.0;
    }
    StartDir.clear();
}

} // namespace

// A full memory as the instrument leaves it (0): each two-half area with one
// half full and the writer in the other, the alarm ring full, the snapshot
// and interval rings gone round with an erased unit ahead of the newest.
// The worst memory for the check (1): no area shows where its writer
// stands (the rings full without an erased unit, every other unit of the
// two-half areas erased), so every candidate place is read.
QByteArray FullMemory(bool worst)
{
    QByteArray m(DumpImageSize, char(0xFF));
    const auto use = [&](qint64 from, qint64 count) {
        for (qint64 i = from; i < from + count; ++i)
            m[i] = char(i % 199);
    };
    for (const MemoryArea& area : MemoryAreas()) {
        if (area.writer == MemoryWriter::Halves) {
            for (int u = 0; u < area.Units(); ++u)
                if (worst ? u % 2 == 0 : u < area.Units() * 3 / 4)
                    use(area.UnitAt(u), area.unit);
        } else if (area.unit > DumpBlockSize) {
            for (int u = 0; u < area.Units(); ++u)
                use(area.UnitAt(u), 11904); // header and samples
        } else {
            use(area.first, area.Size());
            if (!worst)
                m.replace(area.UnitAt(100), area.unit, QByteArray(area.unit, char(0xFF)));
        }
    }
    return m;
}

// The check before a clear on a full memory: the blocks it reads again
// (each area's first block, run ends and where the instrument may write
// next) against the fast read of the same memory. "check_share": the
// check's time over the read's; "blocks": the check's block reads.
void BM_ClearCheckFullMemory(benchmark::State& state)
{
    const QByteArray full = FullMemory(state.range(0) == 1);
    Rig rig(full);
    if (!rig.ok) {
        state.SkipWithError("emulator not reachable");
        return;
    }
    double read = 0, check = 0;
    int blocks = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!rig.link.GetFastBinDump(rig.image)) {
            state.SkipWithError("transfer failed");
            return;
        }
        const double r = clock.nsecsElapsed() / 1e9;
        DumpImage image;
        image.Open(rig.image);
        clock.restart();
        blocks = 0;
        QString perArea;
        for (const MemoryArea& area : MemoryAreas()) {
            const QList<int> chosen = MemoryCheckBlocks(image, area);
            perArea += QStringLiteral(" %1 %2,").arg(QString::fromLatin1(area.name)).arg(chosen.size());
            for (const int b : chosen) {
                QByteArray bytes;
                if (rig.link.ReadMemoryBlock(b, bytes) != uclZdif::BlockRead::Whole) {
                    state.SkipWithError("check read failed");
                    return;
                }
                ++blocks;
            }
        }
        const double c = clock.nsecsElapsed() / 1e9;
        read += r;
        check += c;
        state.SetIterationTime(c);
        std::printf("clear check, %s memory: %d blocks (%s) %.1f ms, fast read %.1f ms, share %.2f %%\n",
            state.range(0) == 1 ? "worst" : "ordinary full", blocks, qPrintable(perArea), c * 1e3, r * 1e3,
            100 * c / r);
    }
    state.counters["blocks"] = blocks;
    state.counters["check_share"] = check / read;
}

BENCHMARK(BM_CompleteReadAgainstClient)->Apply(UserWait);
BENCHMARK(BM_ClearCheckFullMemory)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Times(5));
BENCHMARK(BM_CompleteRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Times(2));
BENCHMARK(BM_FastReadErased)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Times(10));
BENCHMARK(BM_FastReadUsed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Times(5));

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
