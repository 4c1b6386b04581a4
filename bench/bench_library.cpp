// The log library on a database of about 10,000 logs, stored by the store
// code from 25 instruments' memory images (128 interval trends, 10 alarm
// trends, 200 snapshots and 56 leak checks each, months shared by every
// third instrument): rebuilding the tree, and listing the largest type folder
// (the snapshots of one month: one item per power-on period). Target: each
// under 0.2 s. Figures: "logs" stored, "items" listed.
#include "BenchSupport.h"
#include "Database.h"
#include "Globals.h"
#include "LibraryImages.h"
#include "LogLibrary.h"
#include "frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<frmMain> w;
    int logs = 0;
    QString largestFolder; // a type folder key of the month tree
    bool ok = false;

    Rig()
    {
        if (!UseRunFolder(dir))
            return;
        const QString image = dir.filePath("ZD4400.DAT");
        for (int i = 0; i < 25; ++i) {
            LibraryImage li;
            li.serial = QStringLiteral("ZD%1").arg(i, 3, 10, QLatin1Char('0'));
            li.station = QStringLiteral("ST%1").arg(i % 4);
            li.user = QStringLiteral("U%1").arg(i % 5);
            li.month = 1 + i % 3;
            for (int h = 0; h < 24; ++h)
                li.powerHours << h;
            for (int s = 0; s < 200; ++s)
                li.snapHours << s / 60; // minute: s % 60
            for (int s = 0; s < 56; ++s)
                li.leakHours << 4 + s / 60;
            li.alarmTrends = 10;
            li.intervalLogs = 128;
            li.alarmEventBlocks = 4;
            li.troubleEventBlocks = 2;
            li.calPages = 3;
            li.bumpPages = 2;
            if (!li.Store(image))
                return;
        }
        DbConnection c;
        QSqlQuery q(c.db());
        if (!q.exec("Select Count(*) From Log_Head") || !q.next())
            return;
        logs = q.value(0).toInt();
        w = std::make_unique<frmMain>();
        w->resize(1000, 700);
        largestFolder = QStringLiteral("01/13 O");
        ok = true;
    }
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

void BM_RebuildTree(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.ok) {
        state.SkipWithError("no database");
        return;
    }
    for (int i = 0; i < 3; ++i)
        rig.w->chkLog[i]->setChecked(state.range(0) != 0);
    for (auto _ : state) {
        rig.w->LogTreeDirty = true;
        QElapsedTimer clock;
        clock.start();
        rig.w->Library->BuildLogTree();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["logs"] = rig.logs;
    state.counters["nodes"] = rig.w->Library->TreeKeys().size();
}

void BM_ListLargestFolder(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.ok) {
        state.SkipWithError("no database");
        return;
    }
    for (int i = 0; i < 3; ++i)
        rig.w->chkLog[i]->setChecked(false);
    rig.w->LogTreeDirty = true;
    rig.w->Library->BuildLogTree();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        rig.w->Library->ShowLogList(rig.largestFolder);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["logs"] = rig.logs;
    state.counters["items"] = rig.w->lvwLog->topLevelItemCount();
}

} // namespace

// 0: grouped by folder only; 1: by serial number, station and user too
BENCHMARK(BM_RebuildTree)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListLargestFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
