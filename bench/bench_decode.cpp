// Decoding and storing a memory image whose every area is in use: the seven
// store steps of a download into an empty database, and again into a database
// that already holds the image. The figure that matters is "wire_share": the
// time taken as a share of the time the complete transfer of the image takes
// on the wire at 921600 baud. Target: at most 0.05 each, and a peak memory
// ("peak_rss_mib") under 100 MiB.
//
// BM_StoreAgainstShell is the same store into an empty database as the user
// waits for it, against its floor measured in the same run: the sqlite3 shell
// inserting the rows the store produced (dumped from its database as INSERT
// statements) into an empty database of the same schema, in one transaction,
// counted from the shell's start to its end (which counts the shell's start
// too); the same rows replayed in-process ("replay_ms": bound inserts in one
// synced transaction, bound as the store binds; "replay_qt_ms": bound through
// Qt's SQL layer, as earlier figures were measured); and, like for like, that
// replay plus the trend data files the store wrote, each written, synced and
// renamed into place and each folder synced once ("replay_files_ms"). Goal:
// within 120 ms, at most 1.5 x the in-process replay, peak memory under
// 100 MiB. Skipped when there is no sqlite3 shell.
#include "BenchSupport.h"
#include "Database.h"
#include "DbStatement.h"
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
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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
        DbStoreSession session; // as the download keeps one connection for its steps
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

    // Times one download, into an empty database when fresh; its seconds, or
    // a negative value when it failed (the state is then skipped).
    double TimedDownload(benchmark::State& state, bool fresh)
    {
        if (fresh && !Fresh()) {
            state.SkipWithError("no database");
            return -1;
        }
        QElapsedTimer clock;
        clock.start();
        const bool done = Download();
        const double s = clock.nsecsElapsed() / 1e9;
        if (!done) {
            state.SkipWithError("a store step failed");
            return -1;
        }
        return s;
    }
};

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
        const double s = rig.TimedDownload(state, fresh);
        if (s < 0)
            return;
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

// Runs the sqlite3 shell on database with script as its input; its output,
// or a null array when it failed.
QByteArray RunShell(const QString& shell, const QString& database, const QByteArray& script)
{
    QProcess p;
    p.start(shell, { QStringLiteral("-batch"), QStringLiteral("-bail"), database });
    if (!p.waitForStarted())
        return {};
    p.write(script);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
        return {};
    }
    QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// Every row of the tables of database as INSERT statements, and their count.
QByteArray DumpRows(const QString& shell, const QString& database, qint64& rows)
{
    const QByteArray names = RunShell(shell, database,
        "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name;\n");
    QByteArray script;
    QByteArray count = "select 0";
    for (const QByteArray& t : names.split('\n')) {
        if (t.isEmpty())
            continue;
        script += ".mode insert \"" + t + "\"\nselect * from \"" + t + "\";\n";
        count += " + (select count(*) from \"" + t + "\")";
    }
    rows = RunShell(shell, database, count + ";\n").trimmed().toLongLong();
    return names.isNull() ? QByteArray() : RunShell(shell, database, script);
}

// Every row of every table of database, by table, read ahead of the replay.
struct StoredRows {
    QList<QPair<QString, QList<QVariantList>>> tables;
    qint64 count = 0;
};

bool ReadRows(const QString& database, StoredRows& out)
{
    out = {};
    DbConnection c(database);
    if (!c.isOpen())
        return false;
    for (const QString& t : c.db().tables()) {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("Select * From \"%1\"").arg(t)))
            return false;
        QList<QVariantList> rows;
        const int columns = q.record().count();
        while (q.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row << q.value(i);
            rows << row;
        }
        out.count += rows.size();
        out.tables.append({ t, rows });
    }
    return true;
}

// The in-process floor: the rows inserted into an empty database of the same
// schema through the same engine, bound, in one synced transaction, from the
// connection's opening to the commit; its seconds, or 0 when it failed.
// Bound as the store binds, straight on the engine; throughQt: through Qt's
// SQL layer instead, whose binding costs more than the inserts themselves
// (reported beside it, as earlier figures were measured so).
double ReplayInProcess(const StoredRows& rows, const QString& database, bool throughQt = false)
{
    QElapsedTimer clock;
    clock.start();
    DbConnection c(database);
    QSqlDatabase& db = c.db();
    if (!c.isOpen() || !db.transaction())
        return 0;
    for (const auto& [table, list] : rows.tables) {
        if (list.isEmpty())
            continue;
        QString marks(list.first().size() * 2 - 1, QLatin1Char(','));
        for (qsizetype i = 0; i < marks.size(); i += 2)
            marks[i] = QLatin1Char('?');
        const QString sql = QStringLiteral("Insert Into \"%1\" Values (%2)").arg(table, marks);
        if (throughQt) {
            QSqlQuery q(db);
            if (!q.prepare(sql))
                return 0;
            for (const QVariantList& row : list) {
                for (int i = 0; i < row.size(); ++i)
                    q.bindValue(i, row[i]);
                if (!q.exec())
                    return 0;
            }
            continue;
        }
        DbStatement q(db, sql);
        if (!q.isValid())
            return 0;
        for (const QVariantList& row : list) {
            for (const QVariant& v : row)
                q.addBindValue(v);
            if (!q.exec())
                return 0;
        }
    }
    if (!db.commit())
        return 0;
    return clock.nsecsElapsed() / 1e9;
}

// The trend data files under folder, read ahead of their replay.
QList<QPair<QString, QByteArray>> ReadFiles(const QString& folder)
{
    QList<QPair<QString, QByteArray>> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.append({ QDir(folder).relativeFilePath(f.fileName()), f.readAll() });
    }
    return out;
}

// The least a durable store of the same samples does: each file written
// beside its place, synced, renamed into it, and each folder synced once;
// its seconds, or 0 when a write failed.
double ReplayFiles(const QList<QPair<QString, QByteArray>>& files, const QString& folder)
{
    QElapsedTimer clock;
    clock.start();
    QSet<QString> folders;
    for (const auto& [name, bytes] : files) {
        const QString target = QDir(folder).filePath(name);
        const QString dir = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(dir))
            return 0;
        const QByteArray fresh = QFile::encodeName(target + QStringLiteral(".new"));
        const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
            && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!written || ::rename(fresh.constData(), QFile::encodeName(target).constData()) != 0)
            return 0;
        folders.insert(dir);
    }
    for (const QString& dir : folders) {
        const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            return 0;
    }
    return clock.nsecsElapsed() / 1e9;
}

void BM_StoreAgainstShell(benchmark::State& state)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("no sqlite3 shell: install the sqlite3 package for this floor");
        return;
    }
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no image");
        return;
    }
    const QString floorDb = rig.dir.filePath(QStringLiteral("floor.mdb"));
    qint64 rows = 0;
    for (auto _ : state) {
        const double s = rig.TimedDownload(state, true);
        if (s < 0)
            return;
        // the same rows through the shell, into the same empty schema
        const QByteArray inserts = DumpRows(shell, DatabasePath, rows);
        QFile::remove(floorDb);
        if (inserts.isEmpty() || rows == 0 || !CreateDatabase(floorDb)) {
            state.SkipWithError("no rows dumped for the floor");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool floorDone = !RunShell(shell, floorDb, "BEGIN;\n" + inserts + "COMMIT;\n").isNull();
        const double floor = clock.nsecsElapsed() / 1e9;
        if (!floorDone) {
            state.SkipWithError("the shell did not insert the rows");
            return;
        }
        StoredRows stored;
        QFile::remove(floorDb);
        const double replay = ReadRows(DatabasePath, stored) && stored.count == rows && CreateDatabase(floorDb)
            ? ReplayInProcess(stored, floorDb)
            : 0;
        QFile::remove(floorDb);
        const double replayQt = CreateDatabase(floorDb) ? ReplayInProcess(stored, floorDb, true) : 0;
        const QString floorFiles = rig.dir.filePath(QStringLiteral("floor-data"));
        QDir(floorFiles).removeRecursively();
        const auto files = ReadFiles(DataFolder);
        const double filesReplay = files.isEmpty() ? 0 : ReplayFiles(files, floorFiles);
        if (replay <= 0 || replayQt <= 0 || filesReplay <= 0) {
            state.SkipWithError("the rows or the trend files were not replayed in-process");
            return;
        }
        ReportAgainstFloor(state, s, floor);
        state.counters["replay_ms"] = replay * 1e3;
        state.counters["ratio_to_replay"] = s / replay;
        state.counters["replay_qt_ms"] = replayQt * 1e3;
        state.counters["ratio_to_replay_qt"] = s / replayQt;
        // like for like: the rows and the trend files the store writes
        state.counters["replay_files_ms"] = (replay + filesReplay) * 1e3;
        state.counters["ratio_to_replay_files"] = s / (replay + filesReplay);
        state.counters["trend_files"] = static_cast<double>(files.size());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["wire_share"] = state.counters["ms"] / 1e3 / kWireSeconds;
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

} // namespace

BENCHMARK(BM_StoreAgainstShell)->Apply(UserWait);
BENCHMARK(BM_DecodeIntoEmptyDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeIntoDatabaseHoldingIt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
