// The log library on a database of about 10,000 logs, stored by the store
// code from 25 instruments' memory images (128 interval trends, 10 alarm
// trends, 200 snapshots and 56 leak checks each, months shared by every
// third instrument): rebuilding the tree, and listing the largest type folder
// (the snapshots of one month: one item per power-on period). Target: each
// under 0.2 s. Figures: "logs" stored, "items" listed.
//
// BM_ClickFolderToPainted is the wait the user sees: a click on a type folder
// holding 10,240 (or 100,000) interval trends until the list has painted.
// Its floor, measured in the same run: the folder's rows stepped straight
// from the database with the listing's query (the same three columns, the
// same order), and one paint of the filled list. Goal: 10,240 logs within
// 30 ms and 1.5 x the floor, 100,000 within 0.2 s.
//
// BM_DataButtonToPainted: the Data button clicked with the tree to be built
// anew (as after a download), 10,000 or 100,000 logs each under its own
// serial number, until the tree has painted, the tree grouped by folder (as
// a first start has it) or by serial number too (a serial node a log: the
// worst case); its floor a bare pass of the tree's source query on the
// SQLite C API. Goal: 10,000 within 30 ms, 100,000 within 0.2 s, both
// within 2 x the floor and under 100 MiB ("peak_rss_mib").
//
// BM_SerialBoxToPainted: the Serial No. box ticked on the Data panel with
// those logs, until the list of serial numbers has painted; the same floor
// and goals.
//
// BM_LongSessionPeak: a session in a program of its own on 100,000 logs,
// each under its own serial number, and one interval trend of 120,000
// samples: the Serial No. box ticked, the long log opened with Detail as
// table, then shown as graph, back to the Data panel, the box ticked again.
// Its figure: the program's peak memory ("peak_rss_mib"); goal under 100 MiB.
//
// BM_FirstClickFolderToPainted: the folder click of BM_ClickFolderToPainted
// as the first of a session (a program of its own); its floor the same
// program's warm click. Goal: within 2 x the warm click.
//
// BM_FirstDataClickToPainted: the Data button's first click in a session
// (a program of its own on the logs of BM_DataButtonToPainted, grouped by
// folder, after the start's database step, the window shown on the
// Download panel) until the tree has painted; its floor the same program's
// later click, which does the same work (the tree built anew, as after a
// download). Goal: within 2 x the later click.
//
// BM_StartStep: the start-up database step as the main window's load runs
// it (the lock, the checks that the file can be trusted, the upgrade's
// schema reads, then what a cut store left beside the trend files) on a
// library of 100,000 logs with their trend files on disk, spread over the
// months of eight years, its pages in the system's cache or (1) dropped
// from it first, as at the first start after a boot (with
// ZD_BENCH_DROP_CACHES=1 and root, every cache of the system, the folders'
// too); after a clean end of the program (the file known again: no check of
// every page) or (1) after another program changed the file (the engine's
// quick check of every page too). Its floor: the quick check alone
// ("quick_check_ms"), in the same cache state. Goal after a clean end: warm
// within 0.2 s, cold within 0.5 s.
#include "BenchSupport.h"
#include "BenchWidgets.h"
#include "Database.h"
#include "Globals.h"
#include "LibraryImages.h"
#include "LogBrowse.h"
#include "LogLibrary.h"
#include "PanelContext.h"
#include "TrendStore.h"
#include "frmMain.h"
#include "uclZelGraph.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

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
        for (int i = 0; i < CountOf(25, 2); ++i) {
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
    static Rig& rig = KeepForTheRun(new Rig);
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
        rig.w->Library->chkLog[i]->setChecked(state.range(0) != 0);
    for (auto _ : state) {
        rig.w->Context().LogTreeDirty = true;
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
        rig.w->Library->chkLog[i]->setChecked(false);
    rig.w->Context().LogTreeDirty = true;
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

// A bare pass of sql with its bound values on db's SQLite connection, on
// the C API: every row stepped and every column read as the engine holds it
// (texts as UTF-16, as the program takes them), nothing kept. Its seconds;
// rows: the rows stepped (0 when the query failed).
double TimedPass(QSqlDatabase& db, const QString& sql, const QVariantList& values, int& rows)
{
    rows = 0;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return 0;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    QElapsedTimer clock;
    clock.start();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, nullptr)
        != SQLITE_OK)
        return 0;
    int i = 0;
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString();
            sqlite3_bind_text16(stmt, ++i, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(stmt, ++i, v.toLongLong());
        }
    }
    const int columns = sqlite3_column_count(stmt);
    int rc = SQLITE_ROW;
    for (; (rc = sqlite3_step(stmt)) == SQLITE_ROW; ++rows)
        for (int c = 0; c < columns; ++c)
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text16(stmt, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes16(stmt, c));
            }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        rows = 0;
    return clock.nsecsElapsed() / 1e9;
}

// Copies the stored logs under other serial numbers (one a copy of them)
// until `count` logs are stored; logs: the count made, types: the stored
// logs' Log_Head.Types.
bool CopyLogs(int count, int& logs, QVariant& types)
{
    DbConnection c;
    QSqlDatabase db = c.db();
    QSqlQuery q(db);
    if (!q.exec("Select Count(*), Max(SeqNo), Min(Types) From Log_Head") || !q.next())
        return false;
    const int seed = q.value(0).toInt();
    const int top = q.value(1).toInt();
    types = q.value(2);
    if (seed == 0 || !db.transaction() || !q.exec("Create Temp Table seed As Select * From Log_Head"))
        return false;
    int n = seed;
    for (int copy = 1; n < count; ++copy) {
        QSqlQuery up(db);
        up.prepare("Update seed Set SeqNo = SeqNo + ?, SerialNo = ?");
        up.addBindValue(top);
        up.addBindValue(QStringLiteral("ZD%1").arg(copy, 5, 10, QLatin1Char('0')));
        QSqlQuery in(db);
        in.prepare("Insert Into Log_Head Select * From seed Limit ?");
        in.addBindValue(count - n);
        if (!up.exec() || !in.exec()) {
            qWarning("copying logs failed: %s", qPrintable(up.lastError().text() + in.lastError().text()));
            return false;
        }
        n += in.numRowsAffected();
    }
    q.exec("Drop Table seed");
    if (!db.commit())
        return false;
    logs = n;
    return true;
}

// `count` logs, every one under its own serial number (the worst case of
// the tree's source query), and the main window on the Download panel.
struct DataButtonRig {
    QTemporaryDir dir;
    std::unique_ptr<frmMain> w;
    int logs = 0;
    bool bySerial = false;
    bool ok = false;

    bool Holds(bool serial) const { return serial == bySerial; }

    DataButtonRig(int count, bool bySerial)
        : bySerial(bySerial)
    {
        if (!UseRunFolder(dir))
            return;
        LibraryImage li;
        li.serial = QStringLiteral("ZD00000");
        li.intervalLogs = 128;
        QVariant types;
        if (!li.Store(dir.filePath("ZD4400.DAT")) || !CopyLogs(count, logs, types))
            return;
        {
            DbConnection c;
            QSqlQuery q(c.db());
            if (!q.exec("Update Log_Head Set SerialNo = 'ZD' || SeqNo"))
                return;
        }
        w = std::make_unique<frmMain>();
        w->resize(1000, 700);
        w->show();
        // grouped by folder, as a first start has it, or by serial number too
        for (int i = 0; i < 3; ++i)
            w->Library->chkLog[i]->setChecked(i == 0 && bySerial);
        Settle();
        ok = true;
    }

    // The floor: a plain pass of the tree's source query, every value read.
    double Floor(QSqlDatabase& db)
    {
        int rows = 0;
        const double s = TimedPass(db, TreeSourceSql(bySerial, false, false), {}, rows);
        return rows > 0 ? s : 0;
    }
};

std::unique_ptr<DataButtonRig> dataRig;

// One month of `count` interval trends: 128 stored by the store code from a
// memory image, copied under other serial numbers until the count is reached.
struct FolderRig {
    QTemporaryDir dir;
    std::unique_ptr<frmMain> w;
    QString folderKey = FolderKey();
    QVariant types; // Log_Head.Types of the folder's logs
    int logs = 0;
    bool ok = false;

    bool Holds() const { return true; }
    static QString FolderKey() { return QStringLiteral("10/13 I"); }

    explicit FolderRig(int count)
    {
        if (!UseRunFolder(dir))
            return;
        LibraryImage li;
        li.serial = QStringLiteral("ZD00000");
        li.intervalLogs = 128;
        if (!li.Store(dir.filePath("ZD4400.DAT")) || !CopyLogs(count, logs, types))
            return;
        w = std::make_unique<frmMain>();
        ok = ShowFolder(*w, folderKey);
    }

    // The Data panel of w shown with the folder's node in view, grouped by
    // folder only; false when the tree has no such node.
    static bool ShowFolder(frmMain& w, const QString& folderKey)
    {
        w.resize(1000, 700);
        w.show();
        w.cmdInst_Click(2); // the Data panel
        for (int i = 0; i < 3; ++i)
            w.Library->chkLog[i]->setChecked(false);
        w.Context().LogTreeDirty = true;
        w.Library->BuildLogTree();
        const LogTreeNode folder = w.Library->NodeByKey(folderKey);
        if (!folder)
            return false;
        for (LogTreeNode n = folder->parent(); n; n = n->parent())
            n->setExpanded(true);
        w.Library->tvwLog->scrollTo(folder.index());
        Settle();
        return true;
    }

    // The floor: the folder's rows through the listing's query (the four
    // columns it reads, in its order), and a paint of the list as it stands.
    double Floor(QSqlDatabase& db)
    {
        int rows = 0;
        const double query = TimedPass(db,
            QStringLiteral("Select SeqNo, Names, Sampling, LunchBreak From Log_Head "
                           "Where FolderID = ? And Types = ? Order By Dates, SeqNo"),
            { QStringLiteral("10/13"), types }, rows);
        QElapsedTimer clock;
        clock.start();
        w->Library->lvwLog->viewport()->repaint();
        const double s = query + clock.nsecsElapsed() / 1e9;
        return rows == logs ? s : 0;
    }
};

// One rig at a time, kept over the repetitions of one count; main ends it
// while the application still stands.
std::unique_ptr<FolderRig> rig;

// The kept rig of the state's count, made anew (every kept rig ended first)
// when it holds another count; null, the state skipped, when it was not made.
template <class R, class... Args> R* RigFor(std::unique_ptr<R>& kept, benchmark::State& state, Args... args)
{
    const int count = static_cast<int>(state.range(0));
    if (!kept || kept->logs != count || !kept->Holds(args...)) {
        rig.reset();
        dataRig.reset();
        kept = std::make_unique<R>(count, args...);
    }
    if (!kept->ok)
        state.SkipWithError("no database or no folder node");
    return kept->ok ? kept.get() : nullptr;
}

// A click on the folder's node from the tree's root, as a user comes to the
// folder, until the list has painted: its seconds, -1 when it did not paint.
double ClickFolder(frmMain& w, const QString& folderKey, const PaintCounter& painted)
{
    QTreeView* tree = w.Library->tvwLog;
    const QModelIndex root = tree->model()->index(0, 0);
    const QModelIndex folder = w.Library->NodeByKey(folderKey).index();
    ClickAt(tree->viewport(), tree->visualRect(root).center());
    Settle();
    return ClickToPainted(tree->viewport(), tree->visualRect(folder).center(), painted);
}

void BM_ClickFolderToPainted(benchmark::State& state)
{
    if (!RigFor(rig, state))
        return;
    frmMain& w = *rig->w;
    PaintCounter painted(w.Library->lvwLog->viewport());
    DbConnection c;
    QSqlDatabase db = c.db();
    for (auto _ : state) {
        const double s = ClickFolder(w, rig->folderKey, painted);
        if (s < 0) {
            state.SkipWithError("the list did not paint");
            return;
        }
        const double floor = rig->Floor(db);
        if (floor <= 0) {
            state.SkipWithError("the floor query did not list the folder");
            return;
        }
        ReportAgainstFloor(state, s, floor);
    }
    state.counters["logs"] = rig->logs;
    state.counters["rows_in_view_model"] = w.Library->lvwLog->model()->rowCount();
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

// The first click of a session: a program started on the folder of a rig,
// on the Data panel with the folder's node in view, clicks it once; then,
// from the root, once more (warm). It prints both (ms) and its peak memory
// (MiB); exit code 0 when both were measured.
constexpr char kFirstClickFolder[] = "ZD_BENCH_FIRST_CLICK_FOLDER";

int FirstClickRun(const QString& folder)
{
    UseFolder(folder);
    const QString folderKey = FolderRig::FolderKey();
    frmMain w;
    if (!FolderRig::ShowFolder(w, folderKey))
        return 1;
    PaintCounter painted(w.Library->lvwLog->viewport());
    QTreeView* tree = w.Library->tvwLog;
    const QModelIndex node = w.Library->NodeByKey(folderKey).index();
    const double first = ClickToPainted(tree->viewport(), tree->visualRect(node).center(), painted);
    Settle();
    const double warm = ClickFolder(w, folderKey, painted);
    if (first < 0 || warm < 0 || w.Library->ListCount() == 0)
        return 1;
    std::printf("%.6f %.6f %.3f\n", first * 1e3, warm * 1e3, PeakRssMiB());
    return 0;
}

// Its floor: the warm click of the same program.
void BM_FirstClickFolderToPainted(benchmark::State& state)
{
    if (!RigFor(rig, state))
        return;
    double peak = 0;
    for (auto _ : state) {
        const QList<double> figures = RunFirstOfSession(kFirstClickFolder, rig->dir.path());
        if (figures.size() != 3) {
            state.SkipWithError("the first click was not measured");
            return;
        }
        ReportAgainstFloor(state, figures[0] / 1e3, figures[1] / 1e3);
        peak = std::max(peak, figures[2]);
    }
    state.counters["logs"] = rig->logs;
    state.counters["peak_rss_mib"] = peak;
}

// The first Data click of a session: a program started on the folder of a
// DataButtonRig, after the start's database step and with its window on
// the Download panel, clicks the Data button once (first), then, after the
// Download panel again and the tree marked to be built anew, once more
// (later). It prints both (ms) and its peak memory (MiB); exit code 0 when
// both painted the tree.
constexpr char kFirstDataClick[] = "ZD_BENCH_FIRST_DATA_CLICK";

bool StartStep(DatabaseOpenResult& r);

int FirstDataClickRun(const QString& folder)
{
    UseFolder(folder);
    // the start's database step first, as the program's load runs it
    DatabaseOpenResult r;
    const bool started = StartStep(r);
    const auto end = qScopeGuard([] { ReleaseDatabaseLock(); });
    if (!started)
        return 1;
    frmMain w;
    w.resize(1000, 700);
    w.show();
    for (int i = 0; i < 3; ++i)
        w.Library->chkLog[i]->setChecked(false);
    Settle();
    PaintCounter painted(w.Library->tvwLog->viewport());
    auto click = [&w, &painted] {
        w.cmdInst_Click(0);
        w.Context().LogTreeDirty = true;
        Settle();
        return ClickToPainted(w.cmdInst[2], w.cmdInst[2]->rect().center(), painted);
    };
    const double first = click();
    const double later = click();
    if (first < 0 || later < 0 || w.Library->tvwLog->model()->rowCount() != 1)
        return 1;
    std::printf("%.6f %.6f %.3f\n", first * 1e3, later * 1e3, PeakRssMiB());
    return 0;
}

void BM_FirstDataClickToPainted(benchmark::State& state)
{
    if (!RigFor(dataRig, state, false))
        return;
    double peak = 0;
    for (auto _ : state) {
        const QList<double> figures = RunFirstOfSession(kFirstDataClick, dataRig->dir.path());
        if (figures.size() != 3) {
            state.SkipWithError("the first Data click was not measured");
            return;
        }
        ReportAgainstFloor(state, figures[0] / 1e3, figures[1] / 1e3);
        peak = std::max(peak, figures[2]);
    }
    state.counters["logs"] = dataRig->logs;
    state.counters["peak_rss_mib"] = peak;
}

// The long session: a program started on the folder of a rig that holds the
// long log too, as BM_LongSessionPeak tells. It prints its peak memory (MiB)
// and the rows of the table and the points of the graph it showed; exit
// code 0 when each step showed what it should.
constexpr char kLongSession[] = "ZD_BENCH_LONG_SESSION";
constexpr int kLongSessionSamples = 120000;

int LongSessionRun(const QString& folder)
{
    UseFolder(folder);
    int32_t seqNo = 0;
    {
        DbConnection c;
        QSqlQuery q(c.db());
        if (!q.exec("Select SeqNo From Log_Head Where Names = 'iv05140000_SN1'") || !q.next())
            return 1;
        seqNo = q.value(0).toInt();
    }
    frmMain w;
    w.resize(1000, 700);
    w.show();
    w.cmdInst_Click(2); // the Data panel
    QCheckBox* box = w.Library->chkLog[0];
    auto tick = [&] {
        box->setChecked(false);
        Settle();
        box->click();
        Settle();
        return box->isChecked() && w.Library->ListCount() > 0;
    };
    if (!tick())
        return 1;
    w.Browse->optBrowse[1]->setChecked(false);
    w.Browse->optBrowse[0]->setChecked(true);
    w.Library->Selection = { LogType::IntervalTrend, seqNo };
    w.Library->cmdDetail->setEnabled(true);
    w.Library->cmdDetail->click();
    Settle();
    const int rows = w.Browse->vfgBrowse->Rows() - 1;
    w.Browse->optBrowse[1]->click(); // the graph
    Settle();
    w.Browse->zelGraph->Refresh();
    Settle();
    const int points = w.Browse->zelGraph->SampleCount();
    w.cmdInst_Click(2); // back
    Settle();
    if (!tick() || rows < kLongSessionSamples || points < 2)
        return 1;
    std::printf("%.3f %d %d\n", PeakRssMiB(), rows, points);
    return 0;
}

// The long log beside the logs of a DataButtonRig.
struct LongSessionRig : DataButtonRig {
    explicit LongSessionRig(int count)
        : DataButtonRig(count, false)
    {
        w.reset(); // the session runs in a program of its own
        ok = ok && StoreLongIntervalTrend(kLongSessionSamples, 2049) > 0;
    }
};

void BM_LongSessionPeak(benchmark::State& state)
{
    rig.reset();
    dataRig.reset();
    LongSessionRig session(static_cast<int>(state.range(0)));
    if (!session.ok) {
        state.SkipWithError("no database");
        return;
    }
    double peak = 0;
    QList<double> figures;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        figures = RunFirstOfSession(kLongSession, session.dir.path());
        if (figures.size() != 3) {
            state.SkipWithError("the long session did not run through");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["ms"] = clock.nsecsElapsed() / 1e6;
        peak = std::max(peak, figures[0]);
        state.counters["load1"] = LoadAverage();
    }
    state.counters["logs"] = session.logs;
    state.counters["peak_rss_mib"] = peak;
    state.counters["table_rows"] = figures.value(1);
    state.counters["graph_points"] = figures.value(2);
}

// The Data button clicked after a download stored logs (the tree to be
// built anew) until the tree has painted.
void BM_DataButtonToPainted(benchmark::State& state)
{
    if (!RigFor(dataRig, state, state.range(1) != 0))
        return;
    frmMain& w = *dataRig->w;
    PaintCounter painted(w.Library->tvwLog->viewport());
    DbConnection c;
    QSqlDatabase db = c.db();
    for (auto _ : state) {
        w.cmdInst_Click(0);
        w.Context().LogTreeDirty = true;
        Settle();
        const double s = ClickToPainted(w.cmdInst[2], w.cmdInst[2]->rect().center(), painted);
        if (s < 0) {
            state.SkipWithError("the tree did not paint");
            return;
        }
        const double floor = dataRig->Floor(db);
        if (floor <= 0 || w.Library->tvwLog->model()->rowCount() != 1) {
            state.SkipWithError("no tree or no floor");
            return;
        }
        ReportAgainstFloor(state, s, floor);
    }
    state.counters["logs"] = dataRig->logs;
    state.counters["peak_rss_mib"] = PeakRssMiB();
    // the nodes under the root (all of them would make every node)
    QAbstractItemModel* tree = w.Library->tvwLog->model();
    state.counters["top_nodes"] = tree->rowCount(tree->index(0, 0));
}

// The Serial No. box ticked on the Data panel (the tree grouped by folder
// before) until the list of the root's serial numbers has painted; its
// floor the same bare pass of the tree's source query by serial number.
void BM_SerialBoxToPainted(benchmark::State& state)
{
    if (!RigFor(dataRig, state, false))
        return;
    frmMain& w = *dataRig->w;
    QCheckBox* box = w.Library->chkLog[0];
    PaintCounter painted(w.Library->lvwLog->viewport());
    DbConnection c;
    QSqlDatabase db = c.db();
    w.cmdInst_Click(2);
    for (auto _ : state) {
        box->setChecked(false);
        Settle();
        // on its mark: the box takes a click on its mark and its text only
        const double s = ClickToPainted(box, QPoint(6, box->height() / 2), painted);
        if (s < 0 || !box->isChecked()) {
            state.SkipWithError("the list did not paint");
            return;
        }
        int rows = 0;
        const double floor = TimedPass(db, TreeSourceSql(true, false, false), {}, rows);
        if (rows == 0 || w.Library->ListCount() != rows) {
            state.SkipWithError("no floor, or the list holds other than a serial number a row");
            return;
        }
        ReportAgainstFloor(state, s, floor);
    }
    state.counters["logs"] = dataRig->logs;
    state.counters["items"] = w.Library->ListCount();
    box->setChecked(false);
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

// Drops the file's pages from the system's cache (only this file's); with
// ZD_BENCH_DROP_CACHES=1, as root, every cache of the system (the folders'
// entries and blocks too) after a sync.
void DropFromCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    if (qEnvironmentVariableIntValue("ZD_BENCH_DROP_CACHES") != 1)
        return;
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (drop.open(QIODevice::WriteOnly))
        drop.write("3\n");
}

// `count` logs copied from 128 interval trends stored by the store code,
// each copy under a name and a month of its own (eight years of months)
// with its trend file on disk (empty: the start reads none of them).
struct StartRig {
    QTemporaryDir dir;
    int logs = 0;
    int files = 0;
    bool ok = false;
    explicit StartRig(int count)
    {
        if (!UseRunFolder(dir))
            return;
        LibraryImage li;
        li.serial = QStringLiteral("ZD00000");
        li.intervalLogs = 128;
        QVariant types;
        if (!li.Store(dir.filePath("ZD4400.DAT")) || !CopyLogs(count, logs, types))
            return;
        DbConnection c;
        QSqlQuery q(c.db());
        if (!q.exec("Update Log_Head Set Names = Names || '~' || SeqNo, "
                    "FolderID = printf('%02d/%02d', 1 + SeqNo % 12, 10 + (SeqNo / 12) % 8) "
                    "Where SerialNo <> 'ZD00000'")
            || !q.exec("Select FolderID, Names From Log_Head"))
            return;
        while (q.next()) {
            const QString path = TrendFilePath(q.value(0).toString(), q.value(1).toString());
            if (!QFileInfo::exists(path)) {
                QFile f(path);
                if (!MakeTrendFolders(q.value(0).toString()) || !f.open(QIODevice::WriteOnly))
                    return;
            }
            ++files;
        }
        ok = files == logs;
    }
};

// The start-up step as the main window's load runs it: the database, then
// what a cut store left beside the trend files; false when it did not take
// the database or finish.
bool StartStep(DatabaseOpenResult& r)
{
    r = OpenDatabaseLocked();
    QString unfinished;
    return r.state == DatabaseLockState::Locked && FinishTrendPlacements(DatabasePath, unfinished);
}

// Changes the file at path as another program would (a row rewritten on
// its own connection, one commit); false when it could not.
bool ChangeAsAnotherProgram(const QString& path)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "Update Log_Head Set Names = Names Where SeqNo = (Select Min(SeqNo) From Log_Head)",
               nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The engine's quick check of every page alone, on a connection of its own
// (the file dropped from the cache first when cold); its seconds, 0 when it failed.
double QuickCheckSeconds(const QString& path, bool cold)
{
    if (cold)
        DropFromCache(path);
    DbConnection c(path);
    QSqlQuery q(c.db());
    QElapsedTimer clock;
    clock.start();
    if (!q.exec(QStringLiteral("PRAGMA quick_check(3)")))
        return 0;
    while (q.next()) { }
    return clock.nsecsElapsed() / 1e9;
}

void BM_StartStep(benchmark::State& state)
{
    static std::unique_ptr<StartRig> rig;
    if (!rig)
        rig = std::make_unique<StartRig>(CountOf(100000, 1000));
    if (!rig->ok) {
        state.SkipWithError("the library could not be made");
        return;
    }
    const bool cold = state.range(0) != 0;
    const bool changed = state.range(1) != 0;
    UseFolder(rig->dir.path());
    const QString path = DatabasePath;
    // The quick check alone, once for each cache state: its floor.
    static std::map<bool, double> checks;
    if (!checks.count(cold))
        checks[cold] = QuickCheckSeconds(path, cold);
    // A start and its clean end before the first round.
    OpenDatabaseLocked();
    ReleaseDatabaseLock();
    for (auto _ : state) {
        UseFolder(rig->dir.path());
        if (changed && !ChangeAsAnotherProgram(path)) {
            state.SkipWithError("the file could not be changed");
            return;
        }
        if (cold)
            DropFromCache(path);
        QElapsedTimer clock;
        clock.start();
        DatabaseOpenResult r;
        const bool finished = StartStep(r);
        const double s = clock.nsecsElapsed() / 1e9;
        ReleaseDatabaseLock();
        if (!finished || !r.message.isEmpty()) {
            state.SkipWithError("the start did not take the database");
            return;
        }
        if (r.checkedInFull != changed) {
            state.SkipWithError(changed ? "a file changed outside was not checked in full"
                                        : "a file closed cleanly was checked in full");
            return;
        }
        ReportAgainstFloor(state, s, checks[cold]);
    }
    state.counters["quick_check_ms"] = checks[cold] * 1e3;
    state.counters["file_mib"] = QFileInfo(path).size() / 1048576.0;
    state.counters["logs"] = rig->logs;
    state.counters["trend_files"] = rig->files;
}

} // namespace

BENCHMARK(BM_SerialBoxToPainted)->ArgsProduct({ Settings({ 10000, 100000 }) })->Apply(UserWait);
BENCHMARK(BM_ClickFolderToPainted)->ArgsProduct({ Settings({ 10240, 100000 }) })->Apply(UserWait);
BENCHMARK(BM_FirstClickFolderToPainted)->Arg(CountOf(100000, 1000))->Apply(UserWait);
BENCHMARK(BM_FirstDataClickToPainted)->Arg(CountOf(100000, 1000))->Apply(UserWait);
BENCHMARK(BM_LongSessionPeak)->Arg(CountOf(100000, 1000))->Apply(UserWait);
// logs, and 1: grouped by serial number (one node per log: the worst case)
BENCHMARK(BM_DataButtonToPainted)->ArgsProduct({ Settings({ 10000, 100000 }), { 0, 1 } })->Apply(UserWait);

// 0: grouped by folder only; 1: by serial number, station and user too
BENCHMARK(BM_RebuildTree)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Times(5));
BENCHMARK(BM_ListLargestFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Times(5));
// 1: the file's pages dropped from the system's cache first; then 0: after a
// clean end, 1: after another program changed the file
BENCHMARK(BM_StartStep)->Args({ 0, 0 })->Args({ 1, 0 })->Args({ 0, 1 })->Args({ 1, 1 })->Apply(UserWait);

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    const QString firstClick = qEnvironmentVariable(kFirstClickFolder);
    if (!firstClick.isEmpty())
        return FirstClickRun(firstClick);
    const QString firstDataClick = qEnvironmentVariable(kFirstDataClick);
    if (!firstDataClick.isEmpty())
        return FirstDataClickRun(firstDataClick);
    const QString longSession = qEnvironmentVariable(kLongSession);
    if (!longSession.isEmpty())
        return LongSessionRun(longSession);
    const int rc = RunRegisteredBenchmarks(argc, argv);
    rig.reset();
    dataRig.reset();
    return rc;
}
