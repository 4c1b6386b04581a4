// Decoding and storing a memory image whose every area is in use, through
// the download's own store path (the seven steps of a session, each one
// transaction whose trend files wait beside their places until the commit,
// the folders synced before and after it). The figure that matters is
// "wire_share": the time taken as a share of the time the complete transfer
// of the image takes on the wire at 921600 baud. Target: at most 0.01, and a
// peak memory ("peak_rss_mib") under 100 MiB.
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
// renamed into place and each folder synced before and after the renames
// ("replay_files_ms"). Goal: within 120 ms, at most 1.5 x the in-process
// replay, peak memory under 100 MiB. Skipped when there is no sqlite3 shell.
//
// BM_StoreAndAgain: one memory stored into an empty database, then the same
// memory stored again (nothing new in it), each through the download's path;
// its floor the durable replay above with the store's syncs (the rows in one
// synced transaction a store step, files written, synced and renamed,
// folders synced before and after). Memories: 0 the road image with every
// area in use; 1 one interval trend of 255-sample value runs filling the
// interval area (4,169,760 samples, 117 MB of trend data), its summary as
// the instrument writes it (peaks at their samples, the end at start +
// samples x interval); 2 one interval trend of 15,000 events; 3 to 8 one
// kind of the road image alone: 3 alarm trends, 4 snapshots and leak
// checks, 5 alarm and trouble events, 6 power events, 7 calibration and
// bump histories, 8 the sixteen short interval trends. Second argument 1:
// the month folder of the interval trends holds 100,000 logs already; 2:
// the same with each one's trend file on disk (empty: the store reads none
// of them), as a fleet's library has them; the floor's files are then
// written beside the stored ones, among as many files. Goals: the store
// within 2 x its floor ("ratio_to_floor"), the same memory again within 0.5
// x the first store ("again_to_first"), the road image's first store within
// 0.01 of its time on the wire ("wire_share"), each store's peak resident
// memory under 100 MiB ("peak_rss_mib": the process's while the memory was
// first stored; "again_peak_rss_mib": while it was stored again).
// "dcount": the samples and events the interval trends were stored with,
// so each figure shows what it measured (a memory stored short shows).
#include "BenchSupport.h"
#include "Database.h"
#include "InstrumentSession.h"
#include "LogRecord.h"
#include "PanelContext.h"
#include "frmMain.h"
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

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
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

// One interval trend in the interval area, as the instrument writes it
// after a clear: from the area's start its header, then records laid as the
// instrument lays them (never across a page end) while its summary still
// fits, then the summary of the samples written (peaks at their samples,
// the end at start + samples x interval), the rest of the area erased.
struct OneIntervalLog {
    static constexpr qint64 kStart = 0x40000, kEnd = 0x50000;
    ImageBuilder img;
    ImageHeader header = RoadImage::Header(RoadImage::DateOf(4, 0));
    qint64 a = 0;
    QList<QPair<int, int>> runs; // count, word

    OneIntervalLog()
    {
        img.Bytes() = RoadImage::Full().Build();
        img.Fill(kStart, kEnd - kStart, 0xFF);
        a = img.PutLogHeader(kStart, header);
        Put(ImageBuilder::DataMarker());
    }
    // false, writing nothing, where the summary would no longer fit after b
    bool Put(const QByteArray& b)
    {
        const qint64 at = RoadImage::Place(a, static_cast<int>(b.size()));
        if (RoadImage::Place(at + b.size(), RoadImage::kTrailerSize) + RoadImage::kTrailerSize > kEnd)
            return false;
        img.PutBytes(at, b);
        a = at + b.size();
        return true;
    }
    bool Run(int count, int word)
    {
        if (!Put(ImageBuilder::ValueRun(0, count, word)))
            return false;
        runs.append({ count, word });
        return true;
    }
    bool Event(int status, int offset) { return Put(ImageBuilder::Event(0, status, offset)); }
    QByteArray Closed()
    {
        const QByteArray summary = ImageBuilder::TrendSummary(header, runs);
        img.PutBytes(RoadImage::Place(a, static_cast<int>(summary.size())), summary);
        return img.Bytes();
    }
};

// The memories of BM_StoreAndAgain.
QByteArray MemoryOf(int kind)
{
    if (kind == 1) { // value runs of 255 samples up to the area's end
        OneIntervalLog log;
        for (int n = 0; log.Run(255, 100 + n % 50); ++n) { }
        return log.Closed();
    }
    if (kind == 2) { // 15,000 events at their own instants, a sample now and then
        OneIntervalLog log;
        for (int e = 0; e < 15000; ++e)
            if ((e % 900 == 0 && !log.Run(1, 100)) || !log.Event(2, e % 900))
                break;
        return log.Closed();
    }
    if (kind >= 3 && kind <= 8) {
        // one kind of the road image alone, the other areas erased
        const RoadImage full = RoadImage::Full();
        RoadImage one;
        one.powerEvents = kind == 6 ? full.powerEvents : 0;
        one.alarmTrends = kind == 3 ? full.alarmTrends : 0;
        one.snapShots = kind == 4 ? full.snapShots : 0;
        one.leakChecks = kind == 4 ? full.leakChecks : 0;
        one.intervalLogs = kind == 8 ? full.intervalLogs : 0;
        one.intervalPages = full.intervalPages;
        one.alarmEventBlocks = kind == 5 ? full.alarmEventBlocks : 0;
        one.troubleEventBlocks = kind == 5 ? full.troubleEventBlocks : 0;
        one.calPages = kind == 7 ? full.calPages : 0;
        one.bumpPages = kind == 7 ? full.bumpPages : 0;
        return one.Build();
    }
    return RoadImage::Full().Build();
}

struct Rig {
    QTemporaryDir dir;
    QString image;
    std::unique_ptr<frmMain> w;
    bool ok = false;

    explicit Rig(const QByteArray& memory = RoadImage::Full().Build())
    {
        UseRunFolder(dir); // Fresh() empties it before every measured run
        image = dir.filePath("ZD4400.DAT");
        QFile f(image);
        ok = f.open(QIODevice::WriteOnly) && f.write(memory) == DumpImageSize;
        f.close();
        // the session of a main window stores the image as a download does
        w = std::make_unique<frmMain>();
        clsInstrument& instrument = w->Context().Instrument();
        instrument.setSerialNo(RoadImage::Serial());
        instrument.setStationID(RoadImage::Station());
        instrument.setUserID(RoadImage::User());
        w->Session->setLocalDumpPath(image);
    }

    // An empty database and data folder.
    bool Fresh()
    {
        QDir(DataFolder).removeRecursively();
        QFile::remove(DatabasePath);
        return QDir().mkpath(DataFolder) && CreateDatabase(DatabasePath);
    }

    // The seven store steps of a download.
    bool Download() { return w->Session->StoreAllLogs(); }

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
    struct Table {
        QString name;
        QList<QVariantList> rows;
        int step = 0; // the store step that writes them
    };
    QList<Table> tables; // in the order of their steps
    qint64 count = 0;
};

// The store step (0 interval trends .. 6 power events) that writes a table's
// rows, and a log's Log_Head row by its Types.
int StepOfTable(const QString& table)
{
    static const QMap<QString, int> steps { { "interval_event", 0 }, { "interval_data", 0 }, { "snapshot", 1 },
        { "leak", 1 }, { "alarm_data", 2 }, { "alarm_event", 3 }, { "trouble_event", 4 }, { "chistory", 5 },
        { "bump", 5 }, { "clatesthist", 5 }, { "clatestbumphist", 5 }, { "power_event", 6 } };
    return steps.value(table.toLower(), 0);
}

int StepOfLog(int types)
{
    switch (types) {
    case LogType::SnapShot:
    case LogType::LeakCheck:
        return 1;
    case LogType::AlarmTrend:
        return 2;
    case LogType::AlarmEvents:
        return 3;
    case LogType::TroubleEvents:
        return 4;
    case LogType::CalHistory:
    case LogType::BumpHistory:
    case LogType::SensorChange:
        return 5;
    case LogType::PowerEvents:
        return 6;
    default:
        return 0;
    }
}

// The rows a store added: those of the logs filed beforehand (their serial
// number beginning "FILL") are left out.
bool ReadRows(const QString& database, StoredRows& out)
{
    out = {};
    DbConnection c(database);
    if (!c.isOpen())
        return false;
    for (const QString& t : c.db().tables()) {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        const QString beforehand = t.compare(QStringLiteral("Log_Head"), Qt::CaseInsensitive) == 0
            ? QStringLiteral(" Where SerialNo Not Like 'FILL%'")
            : QString();
        if (!q.exec(QStringLiteral("Select * From \"%1\"").arg(t) + beforehand))
            return false;
        const bool heads = !beforehand.isEmpty();
        QMap<int, QList<QVariantList>> rows; // by step
        const int columns = q.record().count();
        const int types = q.record().indexOf(QStringLiteral("Types"));
        while (q.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row << q.value(i);
            rows[heads ? StepOfLog(row[types].toInt()) : StepOfTable(t)] << row;
            ++out.count;
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            out.tables.append({ t, it.value(), it.key() });
    }
    std::stable_sort(out.tables.begin(), out.tables.end(),
        [](const StoredRows::Table& a, const StoredRows::Table& b) { return a.step < b.step; });
    return true;
}

// The in-process floor: the rows inserted into an empty database of the same
// schema through the same engine, bound, in one synced transaction, from the
// connection's opening to the commit; its seconds, or 0 when it failed.
// Bound as the store binds, straight on the engine; throughQt: through Qt's
// SQL layer instead, whose binding costs more than the inserts themselves
// (reported beside it, as earlier figures were measured so).
// stepwise: one synced transaction a store step, as the store commits them.
double ReplayInProcess(const StoredRows& rows, const QString& database, bool throughQt = false, bool stepwise = false)
{
    QElapsedTimer clock;
    clock.start();
    DbConnection c(database);
    QSqlDatabase& db = c.db();
    if (!c.isOpen() || !db.transaction())
        return 0;
    int step = rows.tables.isEmpty() ? 0 : rows.tables.first().step;
    for (const auto& [table, list, tableStep] : rows.tables) {
        if (list.isEmpty())
            continue;
        if (stepwise && tableStep != step && !(db.commit() && db.transaction()))
            return 0;
        step = tableStep;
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

// The trend data files under folder (their paths relative to it), but for
// those of the logs filed beforehand.
QStringList TrendFilesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileName().contains(QLatin1String("_FILL")))
            out << QDir(folder).relativeFilePath(path);
    }
    return out;
}

// The least a durable store of the same samples does: each file written
// beside its place and synced, each folder synced, the files renamed into
// their places and each folder synced again; its seconds (the reads of the
// stored files, in pieces so that a large file costs no memory, not
// counted), or 0 when a write failed. bytes: what the files hold. Each
// file is placed at its name in folder with tail after it (folder may be
// the stored files' own, for files among as many others as theirs).
double ReplayFiles(const QStringList& files, const QString& from, const QString& folder, double& bytes,
    const QString& tail = QString())
{
    constexpr qint64 kPiece = 4 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    QElapsedTimer clock;
    qint64 timed = 0;
    QSet<QString> folders;
    bytes = 0;
    for (const QString& name : files) {
        const QString target = QDir(folder).filePath(name) + tail;
        const QString dir = QFileInfo(target).absolutePath();
        QFile source(QDir(from).filePath(name));
        if (!QDir().mkpath(dir) || !source.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray fresh = QFile::encodeName(target + QStringLiteral(".new"));
        clock.start();
        const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        timed += clock.nsecsElapsed();
        bool written = fd >= 0;
        for (qint64 n = 0; written && (n = source.read(piece.data(), kPiece)) > 0;) {
            clock.start();
            written = ::write(fd, piece.constData(), size_t(n)) == n;
            timed += clock.nsecsElapsed();
            bytes += static_cast<double>(n);
        }
        clock.start();
        written = written && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        timed += clock.nsecsElapsed();
        if (!written)
            return 0;
        folders.insert(dir);
    }
    clock.start();
    auto syncFolders = [&folders] {
        for (const QString& dir : folders) {
            const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool synced = fd >= 0 && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                return false;
        }
        return true;
    };
    // the new files are on the disk before the rows name them, in place after
    if (!syncFolders())
        return 0;
    for (const QString& name : files) {
        const QString target = QDir(folder).filePath(name) + tail;
        if (::rename(QFile::encodeName(target + QStringLiteral(".new")).constData(),
                QFile::encodeName(target).constData())
            != 0)
            return 0;
    }
    if (!syncFolders())
        return 0;
    timed += clock.nsecsElapsed();
    return timed / 1e9;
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
        const QStringList files = TrendFilesUnder(DataFolder);
        double bytes = 0;
        const double filesReplay = files.isEmpty() ? 0 : ReplayFiles(files, DataFolder, floorFiles, bytes);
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


// The month folder of the memory's interval trends filled with `count` logs
// of their kind beforehand, each of its own start and serial number ("FILL"
// and a number), as years of downloads leave it; with files, each with its
// trend file on disk.
bool FileLogsBeforehand(int count, bool files)
{
    DbConnection c;
    QSqlDatabase db = c.db();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < ?) "
        "Insert Into Log_Head(SeqNo,Types,Names,FolderID,SerialNo,StationID,UserID,Dates,Interval,Sampling) "
        "Select i, ?, 'iv' || printf('%02d%06d', 1 + i % 28, i) || '_FILL' || i, ?, 'FILL' || i, 'ST', 'U', "
        "'2013-10-01 00:00:00', 10, 0 From n"));
    q.addBindValue(count);
    q.addBindValue(static_cast<int>(LogType::IntervalTrend));
    q.addBindValue(QStringLiteral("10/13")); // the folder of RoadImage::DateOf(4, i)
    if (!db.transaction() || !q.exec() || !db.commit()) {
        std::fprintf(stderr, "filing logs beforehand: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    if (!files)
        return true;
    QSqlQuery names(db);
    if (!names.exec(QStringLiteral("Select FolderID, Names From Log_Head Where SerialNo Like 'FILL%'")))
        return false;
    while (names.next()) {
        QFile f(TrendFilePath(names.value(0).toString(), names.value(1).toString()));
        if (!MakeTrendFolders(names.value(0).toString()) || !f.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// The samples and events the memory's interval trends were stored with
// (their Dcount; the logs filed beforehand left out): what the store
// measured.
double StoredCount()
{
    DbConnection c;
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("Select Sum(Dcount) From Log_Head Where Types=? And SerialNo Not Like 'FILL%'"));
    q.addBindValue(static_cast<int>(LogType::IntervalTrend));
    return q.exec() && q.next() ? q.value(0).toDouble() : -1;
}

void BM_StoreAndAgain(benchmark::State& state)
{
    Rig rig(MemoryOf(static_cast<int>(state.range(0))));
    const int beforehand = state.range(1) != 0 ? CountOf(100000, 1000) : 0;
    const bool withFiles = state.range(1) == 2;
    if (!rig.ok) {
        state.SkipWithError("no image");
        return;
    }
    const QString floorDb = rig.dir.filePath(QStringLiteral("floor.mdb"));
    const QString floorFiles = rig.dir.filePath(QStringLiteral("floor-data"));
    double bytes = 0;
    double peak = 0;
    double againPeak = 0;
    double dcount = 0;
    for (auto _ : state) {
        if (!rig.Fresh() || (beforehand > 0 && !FileLogsBeforehand(beforehand, withFiles))) {
            state.SkipWithError("no database");
            return;
        }
        // each store's own peak (the process's whole one where it cannot be set back)
        const bool restarts = RestartPeakRss();
        const double first = rig.TimedDownload(state, false);
        if (first < 0)
            return;
        peak = restarts ? PeakRssSinceMiB() : PeakRssMiB();
        dcount = StoredCount();
        RestartPeakRss();
        const double second = rig.TimedDownload(state, false);
        if (second < 0)
            return;
        againPeak = restarts ? PeakRssSinceMiB() : PeakRssMiB();
        StoredRows stored;
        QFile::remove(floorDb);
        const double replay = ReadRows(DatabasePath, stored) && CreateDatabase(floorDb)
            ? ReplayInProcess(stored, floorDb, false, true)
            : 0;
        QDir(floorFiles).removeRecursively();
        const QStringList trendFiles = TrendFilesUnder(DataFolder);
        // among the files on disk, the floor's files go where the store's went
        const QString floorTail = withFiles ? QStringLiteral(".floor") : QString();
        const double filesReplay = trendFiles.isEmpty()
            ? 0
            : ReplayFiles(trendFiles, DataFolder, withFiles ? DataFolder : floorFiles, bytes, floorTail);
        for (const QString& name : trendFiles)
            QFile::remove(QDir(DataFolder).filePath(name) + floorTail + QStringLiteral(".new"));
        if (withFiles)
            for (const QString& name : trendFiles)
                QFile::remove(QDir(DataFolder).filePath(name) + floorTail);
        QDir(floorFiles).removeRecursively();
        // a memory of a kind without trend files has none to replay
        if (replay <= 0 || (!trendFiles.isEmpty() && filesReplay <= 0)) {
            state.SkipWithError("the rows or the trend files were not replayed");
            return;
        }
        ReportAgainstFloor(state, first, replay + filesReplay);
        state.counters["again_ms"] = second * 1e3;
        state.counters["again_to_first"] = second / first;
        state.counters["wire_share"] = first / kWireSeconds;
        state.counters["again_wire_share"] = second / kWireSeconds;
    }
    state.counters["dcount"] = dcount;
    state.counters["trend_mb"] = bytes / 1e6;
    state.counters["peak_rss_mib"] = peak;
    state.counters["again_peak_rss_mib"] = againPeak;
}
} // namespace

BENCHMARK(BM_StoreAgainstShell)->Apply(UserWait);
// memory (0 road, 1 long value runs, 2 many events, 3 .. 8 one kind of the
// road alone), 1: 100,000 logs in its month folder, 2: with their trend files
BENCHMARK(BM_StoreAndAgain)
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 3, 0 })
    ->Args({ 4, 0 })
    ->Args({ 5, 0 })
    ->Args({ 6, 0 })
    ->Args({ 7, 0 })
    ->Args({ 8, 0 })
    ->Args({ 0, 1 })
    ->Args({ 0, 2 })
    ->Apply(UserWait);

int main(int argc, char** argv)
{
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
