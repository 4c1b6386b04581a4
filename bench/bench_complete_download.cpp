// Complete Download of a fully used memory image through the main window,
// against the instrument emulator paced at 921600 baud: from the click to the
// last store line. The figure that matters is "wire_ratio": the time taken
// divided by the wire time of what the download moved (every frame the
// emulator received and every byte it sent, at 10 bits a byte: the fast read
// skips erased areas, so fewer than the 1,024 blocks). Target: at most 1.12.
#include "BenchSupport.h"
#include "Database.h"
#include "Dialogs.h"
#include "EmulatorLink.h"
#include "InstrumentSession.h"
#include "Globals.h"
#include "Language.h"
#include "RoadImage.h"
#include "Settings.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "DownloadPanel.h"
#include "frmOpen.h"
#include "uclZdif.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kBaud = 921600;

void BM_CompleteDownload(benchmark::State& state)
{
    double seconds = 0;
    double wire = 0;
    qint64 frames = 0;
    qint64 blocks = 0;
    for (auto _ : state) {
        // A fresh folder and database each time, so every log is stored anew.
        state.PauseTiming();
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        StartDir = dir.path();
        ScriptedDialogs dialogs;
        SetAppDialogs(&dialogs);
        SetInstanceLockPath(dir.filePath("instance.lock"));
        Zd4400Emulator emu;
        if (!emu.Start()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        emu.SetMemory(RoadImage::Full().Build());
        emu.SetValue("IN,R,", RoadImage::Serial().toLatin1());
        emu.SetValue("XZ,R,", RoadImage::User().toLatin1());
        emu.SetValue("XS,R,****", "****," + RoadImage::Station().toLatin1());
        emu.SetBaudRate(Paced(kBaud));
        qputenv("ZD4400_PORT", emu.PortPath().toLocal8Bit());
        auto w = std::make_unique<frmMain>();
        if (!w->Load() || (w->show(), !PumpUntil([&] { return w->Download->cmdDown[0]->isEnabled(); }, 10000))) {
            state.SkipWithError("the window did not connect");
            return;
        }
        emu.ClearReceived();
        const qint64 sent0 = emu.BytesSent();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        w->Download->cmdDown[0]->click();
        const double s = clock.nsecsElapsed() / 1e9;

        state.PauseTiming();
        qint64 moved = emu.BytesSent() - sent0;
        for (const QByteArray& f : emu.Received())
            moved += f.size();
        frames += emu.Received().size();
        blocks += emu.ReceivedCount("EP,R");
        wire += moved * 10.0 / kBaud;
        const bool stored = w->Download->cmdDown[3]->isEnabled(); // released only after full success
        w->Unload();
        w.reset();
        ReleaseDatabaseLock();
        ReleaseInstanceLock();
        SetAppDialogs(nullptr);
        state.ResumeTiming();
        if (!stored) {
            state.SkipWithError("the download failed");
            return;
        }
        seconds += s;
        state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    const double per = seconds / n;
    state.counters["wire_s"] = wire / n;
    state.counters["wire_ratio"] = seconds / wire;
    state.counters["frames"] = frames / n;
    state.counters["blocks"] = blocks / n;
    std::printf("complete download, full image: %.3f s for %.3f s of wire time (%.0f frames, %.0f blocks moved), "
                "ratio %.3f x (target 1.12)\n",
        per, wire / n, frames / n, blocks / n, seconds / wire);
}

} // namespace

BENCHMARK(BM_CompleteDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Times(2));

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    SetCurrentLanguage(Language::English);
    return RunRegisteredBenchmarks(argc, argv);
}
