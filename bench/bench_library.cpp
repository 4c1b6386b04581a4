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

#include <algorithm>
#include <map>
#include <vector>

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
    state.counters["items"] = rig.w->Library->ListCount();
}

// What the user waits for: a click on a type folder holding n logs until
// the list is painted (the window shown, offscreen unless a display is
// named). Log_Head rows only, as the list reads nothing else. Goals: 30 ms
// for 10,240 logs, 0.2 s for 100,000.
struct BigFolder {
    QTemporaryDir dir;
    std::unique_ptr<frmMain> w;
    bool ok = false;

    explicit BigFolder(int n)
    {
        if (!UseRunFolder(dir))
            return;
        {
            DbConnection c;
            QSqlDatabase db = c.db();
            db.transaction();
            QSqlQuery q(db);
            q.prepare("Insert Into Log_Head (SeqNo, Types, Names, FolderID, SerialNo, StationID, UserID, Dates, "
                      "Sampling) Values (?, 1, ?, '10/13', ?, 'ST1', 'U1', ?, 0)");
            for (int i = 1; i <= n; ++i) {
                const QDateTime at = QDateTime(QDate(2013, 10, 1), QTime(0, 0)).addSecs(i * 60);
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("iv%1_ZD%2").arg(at.toString("ddhhmmss")).arg(i % 7));
                q.addBindValue(QStringLiteral("ZD%1").arg(i % 7));
                q.addBindValue(at.toString("yyyy-MM-dd HH:mm:ss"));
                if (!q.exec())
                    return;
            }
            if (!db.commit())
                return;
        }
        w = std::make_unique<frmMain>();
        w->resize(1000, 700);
        w->show();
        for (int i = 0; i < 3; ++i)
            w->chkLog[i]->setChecked(false);
        w->LogTreeDirty = true;
        w->Library->BuildLogTree();
        QApplication::processEvents();
        ok = w->Library->NodeByKey("10/13 I") != nullptr;
    }
};

void BM_ClickFolderToPainted(benchmark::State& state)
{
    static std::map<int64_t, std::unique_ptr<BigFolder>> rigs;
    auto& rig = rigs[state.range(0)];
    if (!rig)
        rig = std::make_unique<BigFolder>(static_cast<int>(state.range(0)));
    if (!rig->ok) {
        state.SkipWithError("no database");
        return;
    }
    frmMain& w = *rig->w;
    std::vector<double> times;
    for (auto _ : state) {
        // from another node, as a user comes to the folder
        w.Library->tvwLog_NodeClick(w.Library->NodeByKey("0 #"));
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        w.Library->tvwLog_NodeClick(w.Library->NodeByKey("10/13 I"));
        w.repaint();
        QApplication::processEvents();
        const double s = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        times.push_back(s * 1e3);
    }
    std::sort(times.begin(), times.end());
    state.counters["min_ms"] = times.front();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["items"] = static_cast<double>(w.Library->ListKeys().size());
}

} // namespace

// 0: grouped by folder only; 1: by serial number, station and user too
BENCHMARK(BM_RebuildTree)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ClickFolderToPainted)->Arg(10240)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListLargestFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
