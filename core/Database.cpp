#include "Database.h"
#include "DbStatement.h"

#include "DateFormat.h"
#include "Globals.h"
#include "LockFile.h"
#include "ResText.h"
#include "RegularFile.h"
#include "SafeSave.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <signal.h>
#include <sys/stat.h>
#include <cerrno>
#include <charconv>
#include <limits>

namespace {

// Per-gas column groups, repeated for gas 1 to 5.
QString GasColumns(std::initializer_list<std::pair<const char*, const char*>> cols)
{
    QStringList out;
    for (int n = 1; n <= 5; ++n)
        for (const auto& [name, type] : cols)
            out << QStringLiteral("Gas%1%2 %3").arg(n).arg(QLatin1String(name), QLatin1String(type));
    return out.join(QLatin1Char(','));
}

const QString kKey = QStringLiteral("SeqNo Integer CONSTRAINT SeqNoKey PRIMARY KEY");
const QString kIds = QStringLiteral("UserID Varchar(20),StationID Varchar(20),SerialNo Varchar(20)");

QString SampleGasColumns()
{
    return GasColumns(
        { { "Name", "Varchar(20)" }, { "Full", "Float" }, { "Desit", "Float" }, { "Point", "Integer" },
            { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "val", "Float" }, { "sts", "integer" } });
}

QString HistoryGasColumns(bool judge)
{
    if (judge)
        return GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
            { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "Before", "Float" }, { "After", "Float" },
            { "Judge", "integer" } });
    return GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
        { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "Before", "Float" }, { "After", "Float" } });
}

QString Create(const QString& table, const QString& columns)
{
    return QStringLiteral("Create Table %1 (%2,%3);").arg(table, kKey, columns);
}

struct Schema {
    QStringList tables;
    QHash<QString, QString> definitions; // by lower-case table name
    QHash<QString, QStringList> columns; // by lower-case table name, lower-case names
    QStringList indexes;
    QHash<QString, QString> indexDefinitions;
    QHash<QString, QString> indexTable; // index -> lower-case table name
};

const Schema& TheSchema()
{
    static const Schema s = [] {
        Schema s;
        auto add = [&s](const QString& name, const QString& cols) {
            s.tables << name;
            s.definitions.insert(name.toLower(), Create(name, cols));
            QStringList names;
            for (const QString& c : (kKey + QLatin1Char(',') + cols).split(QLatin1Char(',')))
                names << c.section(QLatin1Char(' '), 0, 0).toLower();
            s.columns.insert(name.toLower(), names);
        };
        add(QStringLiteral("Log_Head"),
            QStringLiteral("Names Varchar(40),") + kIds
                + QStringLiteral(
                    ",RomNum Integer,Types Integer,LogNo Integer,Dcount Integer,"
                    "FolderID Varchar(10),Dates Date,Last Date,Interval Integer,Sampling Integer,"
                    "LunchBreak Integer,LEL_lo Integer,LEL_hi Integer,ppm_lo Integer,ppm_hi Integer,"
                    "vol_lo Integer,vol_hi Integer,")
                + GasColumns({ { "Name", "Varchar(20)" }, { "Full", "Float" }, { "Desit", "Float" },
                    { "Enable", "YesNo" }, { "Point", "Integer" }, { "Unit", "Varchar(5)" },
                    { "Avr", "Float" }, { "Max", "Float" }, { "Min", "Float" }, { "Warning", "Float" },
                    { "Alarm", "Float" }, { "TWA", "Float" }, { "STEL", "Float" }, { "MaxDate", "Date" },
                    { "MinDate", "Date" }, { "Ratio", "Float" } }));
        add(QStringLiteral("Interval_Data"),
            QStringLiteral("RelNo Integer,Datetimes Date,EvtTime Date,")
                + GasColumns({ { "Value", "Float" }, { "cnt", "Integer" } }));
        add(QStringLiteral("Interval_Event"),
            QStringLiteral("RelNo Integer,Datetimes Date,BaseDate Date,Gas1Event Integer,Gas2Event Integer,"
                           "Gas3Event Integer,Gas4Event Integer,Gas5Event Integer,CommonData Varchar(20)"));
        add(QStringLiteral("Alarm_Data"),
            QStringLiteral("RelNo Integer,Datetimes Date,") + GasColumns({ { "Value", "Float" } }));
        add(QStringLiteral("SnapShot"),
            QStringLiteral("RelNo Integer,") + kIds + QStringLiteral(",WriteDates Date,Dates Date,")
                + SampleGasColumns());
        add(QStringLiteral("Leak"),
            QStringLiteral("RelNo Integer,") + kIds
                + QStringLiteral(",FolderID Varchar(10),Mode Varchar(5),WriteDates Date,Dates Date,")
                + SampleGasColumns());
        add(QStringLiteral("Bump"),
            QStringLiteral("RelNo Integer,") + kIds + QStringLiteral(",WriteDates Date,Dates Date,")
                + HistoryGasColumns(true));
        add(QStringLiteral("cHistory"),
            QStringLiteral("RelNo Integer,") + kIds + QStringLiteral(",WriteDates Date,Dates Date,")
                + HistoryGasColumns(false));
        add(QStringLiteral("cLatestHist"),
            kIds + QStringLiteral(",WriteDates Date,CalLimit Integer,")
                + GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
                    { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "AutoCal", "Float" },
                    { "CalDate", "Date" }, { "Before", "Float" }, { "After", "Float" } }));
        add(QStringLiteral("cLatestBumpHist"),
            kIds + QStringLiteral(",WriteDates Date,BumpLimit Integer,")
                + GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
                    { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "Concentration", "Float" },
                    { "BumpDate", "Date" }, { "Result", "Float" } }));
        const QString eventCols
            = QStringLiteral("RelNo Integer,GasNo Integer,GasName VarChar(20),Alarm_Type Integer,Dates Date");
        add(QStringLiteral("Alarm_Event"), eventCols);
        add(QStringLiteral("Trouble_Event"), eventCols);
        add(QStringLiteral("Power_Event"),
            QStringLiteral("RelNo Integer,LogCnt Long,Dates Date,Power_Type YesNo"));

        auto index = [&s](const QString& name, const QString& table, const QString& cols) {
            s.indexes << name;
            s.indexDefinitions.insert(
                name, QStringLiteral("Create Index %1 On %2 (%3);").arg(name, table, cols));
            s.indexTable.insert(name, table.toLower());
        };
        // Duplicate tests and per-instrument look-ups: kind, identifiers, date.
        index(QStringLiteral("IX_Log_Head_Kind"), QStringLiteral("Log_Head"),
            QStringLiteral("Types,SerialNo,StationID,UserID,Dates"));
        // A type folder's list: its logs in date order without a sort, and
        // the columns the list reads, so its rows come from the index alone.
        index(QStringLiteral("IX_Log_Head_Folder"), QStringLiteral("Log_Head"),
            QStringLiteral("FolderID,Types,Dates,SeqNo,Names,Sampling"));
        // The log tree grouped by serial number: its distinct rows read in
        // order from the index alone, not looked up in the table a log each
        // and sorted again.
        index(QStringLiteral("IX_Log_Head_Tree"), QStringLiteral("Log_Head"),
            QStringLiteral("SerialNo,FolderID,Types"));
        // Whether a trend file's name is free: the rows of a folder whose
        // names begin as the cleaned name does, not every row of the folder.
        index(QStringLiteral("IX_Log_Head_Names"), QStringLiteral("Log_Head"), QStringLiteral("FolderID,Names"));
        index(QStringLiteral("IX_Interval_Data_RelNo"), QStringLiteral("Interval_Data"),
            QStringLiteral("RelNo"));
        index(QStringLiteral("IX_Interval_Event_RelNo"), QStringLiteral("Interval_Event"),
            QStringLiteral("RelNo,Datetimes"));
        index(QStringLiteral("IX_Alarm_Data_RelNo"), QStringLiteral("Alarm_Data"), QStringLiteral("RelNo"));
        index(QStringLiteral("IX_SnapShot_RelNo"), QStringLiteral("SnapShot"), QStringLiteral("RelNo"));
        index(QStringLiteral("IX_Leak_RelNo"), QStringLiteral("Leak"), QStringLiteral("RelNo"));
        index(QStringLiteral("IX_Bump_RelNo"), QStringLiteral("Bump"), QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_cHistory_RelNo"), QStringLiteral("cHistory"), QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_cLatestHist_Ids"), QStringLiteral("cLatestHist"),
            QStringLiteral("SerialNo,StationID,UserID"));
        index(QStringLiteral("IX_cLatestBumpHist_Ids"), QStringLiteral("cLatestBumpHist"),
            QStringLiteral("SerialNo,StationID,UserID"));
        index(QStringLiteral("IX_Alarm_Event_RelNo"), QStringLiteral("Alarm_Event"),
            QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_Trouble_Event_RelNo"), QStringLiteral("Trouble_Event"),
            QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_Power_Event_RelNo"), QStringLiteral("Power_Event"),
            QStringLiteral("RelNo,Dates"));
        return s;
    }();
    return s;
}

// The older Leak layout (without FolderID) that the upgrade creates, as the
// previous program version did; FolderID is then added as its last column.
QString OldLeakDefinition()
{
    return Create(QStringLiteral("Leak"),
        QStringLiteral("RelNo Integer,") + kIds
            + QStringLiteral(",WriteDates Date,Dates Date,Mode Varchar(5),") + SampleGasColumns());
}

QString UniqueConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("zd4400-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

bool Exec(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// A probe query: true when it runs (table and column exist).
bool Probe(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

bool EndsWithSeparator(const QString& s)
{
    return s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'));
}

// Warnings of a start that runs without a database or without the lock.
constexpr int kNoDatabaseText = 22201;
constexpr int kNoLockText = 22202;

LockFile& TheLock()
{
    static LockFile lock;
    return lock;
}

} // namespace

const QStringList& DatabaseTableNames()
{
    return TheSchema().tables;
}

QString TableDefinition(const QString& table)
{
    return TheSchema().definitions.value(table.toLower());
}

const QStringList& DatabaseIndexNames()
{
    return TheSchema().indexes;
}

QString IndexDefinition(const QString& index)
{
    return TheSchema().indexDefinitions.value(index);
}

namespace {

// Removes what a start killed while making the database left beside it: the
// file made aside ("ZD4400.mdb.<pid>.new") and its journal, but only of a
// process that no longer runs (another copy may be making its file now).
void RemoveStaleDatabaseAsides(const QString& path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    RemoveStaleAsides(target.absolutePath(), [&name](const QString& base) { return base == name; },
        { QStringLiteral(".new"), QStringLiteral(".new-journal"), QStringLiteral(".new-wal"),
            QStringLiteral(".new-shm") });
}

// Why the file at path is no database of ours (a table we never make, or
// one of ours without a column we make), in the user's words; empty when it
// is ours, or holds no table at all (what a start killed before its tables
// were made left). Read only: nothing is written into a file of another
// program. An engine failure (no database, a damaged one) is told with the
// path and what the user can do.
QString ForeignDatabaseText(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(ShortPathText(path));
    QString text;
    const QString name = UniqueConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        QSqlQuery tables(db);
        if (!db.open()) {
            text = LoadResText(22258, shown, db.lastError().text());
        } else if (!tables.exec(QStringLiteral("Select name From sqlite_master Where type='table'"))) {
            text = LoadResText(22258, shown, tables.lastError().text());
        } else {
            const Schema& schema = TheSchema();
            QStringList present;
            while (tables.next())
                present << tables.value(0).toString();
            tables.finish();
            for (const QString& t : present) {
                if (t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                    continue;
                const auto ours = schema.columns.constFind(t.toLower());
                if (ours == schema.columns.cend()) {
                    text = LoadResText(22255, shown, LoadResText(22256, t));
                    break;
                }
                QSqlQuery cols(db);
                cols.prepare(QStringLiteral("Select name From pragma_table_info(?)"));
                cols.addBindValue(t);
                if (!cols.exec()) {
                    text = LoadResText(22258, shown, cols.lastError().text());
                    break;
                }
                QStringList has;
                while (cols.next())
                    has << cols.value(0).toString().toLower();
                for (const QString& c : *ours) {
                    // The upgrade adds the one column an older Leak lacks.
                    if (!has.contains(c) && !(ours.key() == QLatin1String("leak") && c == QLatin1String("folderid"))) {
                        text = LoadResText(22255, shown, LoadResText(22257, t, c));
                        break;
                    }
                }
                if (!text.isEmpty())
                    break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return text;
}

} // namespace

bool CreateDatabase(const QString& path, QString* error)
{
    // The engine would wait for ever on a pipe and fail oddly on a folder.
    if (PathKindOf(path) == PathKind::Other) {
        if (error)
            *error = NotRegularFileText(path);
        return false;
    }
    if (QFileInfo::exists(path))
        return true;
    // Made aside and renamed into place once every table is in it: a start
    // killed half-way leaves no file that a later start would take as complete.
    // The engine makes the file (with the usual permissions); a name of this
    // process, so two copies starting together never share it.
    const QString aside = AsidePathOf(path);
    QFile::remove(aside); // a leftover of a killed start with the same number
    bool ok = false;
    {
        const QString name = UniqueConnectionName();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(aside);
            if (!db.open()) {
                if (error)
                    *error = db.lastError().text();
            } else {
                ok = db.transaction();
                for (const QString& t : DatabaseTableNames())
                    ok = ok && Exec(db, TableDefinition(t), error);
                for (const QString& i : DatabaseIndexNames())
                    ok = ok && Exec(db, IndexDefinition(i), error);
                ok = ok && db.commit();
                if (!ok && error && error->isEmpty())
                    *error = db.lastError().text();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (ok && !QFile::rename(aside, path)) {
        ok = false;
        if (error)
            *error = QStringLiteral("%1 could not be renamed to %2").arg(aside, path);
    }
    if (!ok)
        QFile::remove(aside);
    // Another copy may have made the file meanwhile: then it is there all the same.
    return ok || QFileInfo::exists(path);
}

bool UpgradeDatabase(QSqlDatabase& db, QString* error)
{
    if (!Probe(db, QStringLiteral("Select count(*) From cLatestBumpHist"))
        && !Exec(db, TableDefinition(QStringLiteral("cLatestBumpHist")), error))
        return false;
    if (!Probe(db, QStringLiteral("Select count(*) From Leak")) && !Exec(db, OldLeakDefinition(), error))
        return false;
    if (!Probe(db, QStringLiteral("Select FolderID From Leak "))
        && !Exec(db, QStringLiteral("alter Table Leak add FolderID varchar(10);"), error))
        return false;
    // Any other table the file lacks (a file left empty by a start that was
    // killed before its tables were made).
    for (const QString& t : DatabaseTableNames()) {
        if (!Probe(db, QStringLiteral("Select count(*) From %1").arg(t)) && !Exec(db, TableDefinition(t), error))
            return false;
    }
    // Indexes that an older file lacks.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("Select name From sqlite_master Where type='index'"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    QStringList present;
    while (q.next())
        present << q.value(0).toString().toLower();
    q.finish();
    for (const QString& i : DatabaseIndexNames()) {
        if (present.contains(i.toLower()))
            continue;
        if (!Exec(db, IndexDefinition(i), error))
            return false;
    }
    return true;
}

QString DataFolderFor(const QString& dataLocation)
{
    return dataLocation + (EndsWithSeparator(dataLocation) ? QString() : QStringLiteral("/"))
        + QStringLiteral("Data");
}

QString DatabasePathFor(const QString& dataLocation)
{
    return dataLocation + (EndsWithSeparator(dataLocation) ? QString() : QStringLiteral("/"))
        + QStringLiteral("ZD4400.mdb");
}

QString LockFilePathFor(const QString& databasePath)
{
    return databasePath.left(databasePath.size() - 4) + QStringLiteral(".LCK");
}

QString ResolvedDataLocation(const QString& dataLocation)
{
    if (dataLocation.isEmpty())
        return StartDir;
    if (QDir::isRelativePath(dataLocation))
        return QDir(StartDir).filePath(dataLocation);
    return dataLocation;
}

DatabaseOpenResult OpenDatabaseLocked()
{
    DatabaseOpenResult result;
    const QString location = ResolvedDataLocation(DataLocation);
    DataFolder = DataFolderFor(location);
    if (!QFileInfo(DataFolder).isDir()) {
        errno = 0;
        if (!QDir().mkdir(DataFolder)) {
            const int reason = errno;
            // No folder: go on without database and lock, and say so.
            result.message = LoadResText(kNoDatabaseText, QDir::toNativeSeparators(DataFolder),
                reason != 0 ? qt_error_string(reason) : QStringLiteral("the folder could not be made"));
            return result;
        }
    }
    DatabasePath = DatabasePathFor(location);
    RemoveStaleDatabaseAsides(DatabasePath);
    QString error;
    if (!CreateDatabase(DatabasePath, &error)) {
        result.message = LoadResText(kNoDatabaseText, QDir::toNativeSeparators(DatabasePath), error);
        return result;
    }
    // A file of another program, or one the engine cannot read, is refused
    // before anything is written into it; no task of this run opens it.
    result.message = ForeignDatabaseText(DatabasePath);
    if (!result.message.isEmpty()) {
        DatabasePath.clear();
        return result;
    }

    const QString lockPath = LockFilePathFor(DatabasePath);
    LockFile& lock = TheLock();
    QString reason;
    const LockFile::Result taken = lock.take(lockPath, LockFile::computerName(), LockFile::userName(), &reason);
    if (taken == LockFile::Result::Busy) {
        QString computer, user;
        if (!LockFile::readNames(lockPath, computer, user)) {
            // Held, but its names unreadable: run without a lock, and say so.
            result.message = LoadResText(kNoLockText, QDir::toNativeSeparators(lockPath));
            return result;
        }
        result.state = DatabaseLockState::Refused;
        result.message = LoadResText(300, { computer, user });
        return result;
    }
    if (taken != LockFile::Result::Taken) {
        result.message = LoadResText(22250, QDir::toNativeSeparators(lockPath), reason);
        return result;
    }
    result.state = DatabaseLockState::Locked;
    // Trend files that a crash left half made beside their place ("<name>.Dat.<pid>.new").
    RemoveStaleAsides(DataFolder, [](const QString& base) { return base.endsWith(QLatin1String(".Dat")); },
        { QStringLiteral(".new") }, true);

    DbConnection conn(DatabasePath);
    if (!conn.isOpen())
        error = conn.errorText();
    else if (UpgradeDatabase(conn.db(), &error))
        return result;
    result.message = LoadResText(22258, QDir::toNativeSeparators(ShortPathText(DatabasePath)), error);
    return result;
}

void ReleaseDatabaseLock()
{
    TheLock().releaseAndDelete();
}

bool DatabaseLockHeld()
{
    return TheLock().held();
}

namespace {

// The connection of the running store step, shared by the step's tasks.
struct StoreStepShare {
    QString file; // absolute path
    QString name; // connection name; empty while no step holds one
    bool running = false; // a step's transaction is open on it
    QString sessionFile; // absolute path of a running DbStoreSession's file
    int savepoints = 0;
    QHash<QString, QSqlQuery> statements; // prepared on the step's connection
    QHash<QString, DbStatement> fast; // the same, straight on its SQLite connection
    // The last texts asked for, found by their buffer: most callers ask with
    // the same static text for every record, and a long text is slow to hash.
    // Each keeps its buffer alive, so the same buffer is the same text.
    std::array<std::pair<QString, DbStatement>, 16> recent;
    size_t nextRecent = 0;
};

// Moves on whenever a step begins or ends or a record of it goes back.
quint64 StepEpoch = 1;

StoreStepShare& TheStoreStep()
{
    static StoreStepShare s;
    return s;
}

QString AbsoluteDbPath(const QString& path)
{
    return QFileInfo(path.isEmpty() ? DatabasePath : path).absoluteFilePath();
}

// The running store step's connection when file is the step's file.
std::optional<QSqlDatabase> StepConnectionOf(const QString& file)
{
    const StoreStepShare& step = TheStoreStep();
    if (step.running && !file.isEmpty() && AbsoluteDbPath(file) == step.file)
        return QSqlDatabase::database(step.name, false);
    return std::nullopt;
}

// Opens db on an existing file only (the engine would make an empty one).
bool OpenFile(QSqlDatabase& db, const QString& file, QString& error)
{
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        error = QStringLiteral("No database file");
        return false;
    }
    db.setDatabaseName(file);
    // Another task of this program or a copy finishing its write: wait a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open())
        return true;
    error = db.lastError().text();
    return false;
}

} // namespace

DbConnection::DbConnection(const QString& path)
{
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (std::optional<QSqlDatabase> step = StepConnectionOf(file)) {
        m_db = *step;
        m_open = m_db.isOpen();
        m_shared = true;
        return;
    }
    m_name = UniqueConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_open = OpenFile(m_db, file, m_error);
}

DbConnection::~DbConnection()
{
    if (m_shared) {
        m_db = QSqlDatabase();
        return;
    }
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

DbKeptConnection::~DbKeptConnection()
{
    Close();
}

std::array<qint64, 6> DbKeptConnection::fileStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, 1 };
}

qint64 DbKeptConnection::dataVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    const qint64 version = q.exec(QStringLiteral("PRAGMA data_version")) && q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    return version;
}

void DbKeptConnection::Close()
{
    m_step = QSqlDatabase();
    if (m_name.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_file.clear();
}

bool DbKeptConnection::Open(const QString& path)
{
    const QString file = path.isEmpty() ? DatabasePath : path;
    m_step = QSqlDatabase();
    m_error.clear();
    if (std::optional<QSqlDatabase> step = StepConnectionOf(file)) {
        m_step = *step;
        if (m_step.isOpen())
            return true;
        m_step = QSqlDatabase();
        m_error = QStringLiteral("No database file");
        return false;
    }
    const QString absolute = file.isEmpty() ? QString() : AbsoluteDbPath(file);
    // The same file still under the path: kept. The engine tells other
    // connections' commits by the file's counter, but not another file copied
    // over this one in place with the same counter: the file changed on the
    // disk (size, times) while the engine saw no commit.
    if (!m_name.isEmpty() && absolute == m_file && m_db.isOpen() && QFileInfo(file).isFile()
        && !DbFileHasMoved(m_db)) {
        const std::array<qint64, 6> stamp = fileStamp(file);
        const qint64 version = dataVersion(m_db);
        const bool replacedInPlace = stamp != m_stamp && version == m_version;
        m_stamp = stamp;
        m_version = version;
        if (!replacedInPlace && version >= 0)
            return true;
    }
    Close();
    m_name = UniqueConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!OpenFile(m_db, file, m_error)) {
        Close();
        return false;
    }
    m_file = absolute;
    m_stamp = fileStamp(file);
    m_version = dataVersion(m_db);
    return true;
}

DbTransaction::DbTransaction(QSqlDatabase& db)
    : m_db(db)
{
    StoreStepShare& step = TheStoreStep();
    if (step.running && m_db.connectionName() == step.name) {
        // Savepoints nest by name, the latest first: one name serves them all,
        // and its statements are prepared once per step.
        m_savepoint = QStringLiteral("zd_step");
        static const QString open = QStringLiteral("Savepoint zd_step");
        DbStatement q = DbFastPrepared(m_db, open);
        m_active = q.exec();
        return;
    }
    m_active = m_db.transaction();
}

DbTransaction::~DbTransaction()
{
    if (!m_active)
        return;
    if (!m_savepoint.isEmpty()) {
        ++StepEpoch;
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("Rollback To ") + m_savepoint);
        q.exec(QStringLiteral("Release ") + m_savepoint);
        return;
    }
    m_db.rollback();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (!m_savepoint.isEmpty()) {
        static const QString close = QStringLiteral("Release zd_step");
        DbStatement release = DbFastPrepared(m_db, close);
        if (release.exec())
            return true;
        ++StepEpoch;
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("Rollback To ") + m_savepoint);
        q.exec(QStringLiteral("Release ") + m_savepoint);
        return false;
    }
    if (m_db.commit())
        return true;
    m_db.rollback();
    return false;
}

DbConnectedTransaction::DbConnectedTransaction(const QString& path)
    : m_connection(path)
{
    if (!m_connection.isOpen()) {
        m_error = m_connection.errorText();
        return;
    }
    m_transaction.emplace(m_connection.db());
    if (!m_transaction->isActive())
        m_error = m_connection.db().lastError().text();
}

namespace {

// Ends every read of the step's kept statements, so that no statement holds
// the file between steps.
void ResetStepStatements(StoreStepShare& step)
{
    for (auto it = step.statements.begin(); it != step.statements.end(); ++it)
        it.value().finish();
    for (auto it = step.fast.begin(); it != step.fast.end(); ++it)
        it.value().finish();
}

// Closes the step connection and forgets its statements (finalized before
// the connection closes); a session's file stays.
void CloseStepConnection()
{
    StoreStepShare& step = TheStoreStep();
    const QString name = step.name;
    const QString sessionFile = step.sessionFile;
    step.statements.clear();
    step.fast.clear();
    step.recent = {};
    if (!name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && step.running)
            db.rollback();
        db.close();
    }
    step = StoreStepShare();
    step.sessionFile = sessionFile;
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

} // namespace

DbStoreStep::DbStoreStep(const QString& path)
{
    StoreStepShare& step = TheStoreStep();
    if (step.running) {
        m_open = true; // inside a running step
        return;
    }
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QString absolute = AbsoluteDbPath(file);
    if (!step.name.isEmpty()) {
        // the session's kept connection: a new transaction on it
        if (step.file == absolute) {
            QSqlDatabase db = QSqlDatabase::database(step.name, false);
            if (db.isOpen() && db.transaction()) {
                m_name = step.name;
                step.running = true;
                step.savepoints = 0;
                ++StepEpoch;
                m_open = true;
                m_outer = true;
                return;
            }
        }
        CloseStepConnection(); // start afresh
    }
    m_name = UniqueConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open() || !db.transaction()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        return;
    }
    step.file = absolute;
    step.name = m_name;
    step.running = true;
    step.savepoints = 0;
    ++StepEpoch;
    m_open = true;
    m_outer = true;
}

DbStoreStep::~DbStoreStep()
{
    if (!m_outer)
        return;
    StoreStepShare& step = TheStoreStep();
    ++StepEpoch;
    if (m_open || m_failed || step.sessionFile != step.file) {
        // rolled back, failed, or no session keeps it: closed now
        CloseStepConnection();
        return;
    }
    ResetStepStatements(step);
    step.running = false;
    step.savepoints = 0;
}

quint64 DbStoreStepEpoch(const QSqlDatabase& db)
{
    const StoreStepShare& step = TheStoreStep();
    return step.running && db.connectionName() == step.name ? StepEpoch : 0;
}

QSqlQuery DbPrepared(QSqlDatabase& db, const QString& sql, bool* ok)
{
    StoreStepShare& step = TheStoreStep();
    const bool shared = step.running && db.connectionName() == step.name;
    if (shared) {
        const auto it = step.statements.constFind(sql);
        if (it != step.statements.constEnd()) {
            if (ok)
                *ok = true;
            return it.value();
        }
    }
    QSqlQuery q(db);
    const bool prepared = q.prepare(sql);
    if (ok)
        *ok = prepared;
    if (shared && prepared)
        step.statements.insert(sql, q);
    return q;
}

DbStatement DbFastPrepared(QSqlDatabase& db, const QString& sql, bool* ok)
{
    StoreStepShare& step = TheStoreStep();
    const bool shared = step.running && db.connectionName() == step.name;
    auto remember = [&step, &sql](const DbStatement& s) {
        step.recent[step.nextRecent] = { sql, s };
        step.nextRecent = (step.nextRecent + 1) % step.recent.size();
    };
    if (shared) {
        for (const auto& [text, kept] : step.recent) {
            if (text.constData() == sql.constData() && text.size() == sql.size() && kept.isValid()) {
                if (ok)
                    *ok = true;
                return kept;
            }
        }
        const auto it = step.fast.constFind(sql);
        if (it != step.fast.constEnd()) {
            remember(it.value());
            if (ok)
                *ok = true;
            return it.value();
        }
    }
    DbStatement s(db, sql);
    if (ok)
        *ok = s.isValid();
    if (shared && s.isValid()) {
        step.fast.insert(sql, s);
        remember(s);
    }
    return s;
}

bool DbStoreStep::commit()
{
    if (!m_outer)
        return m_open;
    if (!m_open)
        return false;
    m_open = false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    ResetStepStatements(TheStoreStep());
    if (db.commit())
        return true;
    db.rollback();
    m_failed = true;
    return false;
}

DbStoreSession::DbStoreSession(const QString& path)
{
    StoreStepShare& step = TheStoreStep();
    if (!step.sessionFile.isEmpty() || step.running)
        return; // inside a running session or step: that one keeps the connection
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (file.isEmpty())
        return;
    step.sessionFile = AbsoluteDbPath(file);
    m_outer = true;
}

DbStoreSession::~DbStoreSession()
{
    if (!m_outer)
        return;
    StoreStepShare& step = TheStoreStep();
    if (step.running) {
        step.sessionFile.clear(); // the running step closes it at its end
        return;
    }
    CloseStepConnection();
    step.sessionFile.clear();
}

int32_t NextSeqNo(QSqlDatabase& db, const QString& table)
{
    // Only a table of the schema: its name goes into the statement text.
    const QStringList& tables = DatabaseTableNames();
    const auto it = std::find_if(tables.begin(), tables.end(),
        [&](const QString& t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
    if (it == tables.end())
        return 0;
    // one text per table, so the step's statement is found without building it anew
    static const QList<QString> texts = [&] {
        QList<QString> t;
        for (const QString& name : tables)
            t.append(QStringLiteral("Select Max(SeqNo) As MaxSeq From %1;").arg(name));
        return t;
    }();
    DbStatement q = DbFastPrepared(db, texts.at(it - tables.begin()));
    if (!q.exec() || !q.next())
        return 0;
    const QVariant v = q.value(0);
    q.finish();
    if (v.isNull())
        return 1;
    bool ok = false;
    const qint64 max = v.toLongLong(&ok);
    if (!ok || max >= std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(max < 0 ? 1 : max + 1);
}

QVariant DbText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QVariant DbSingle(float v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return QVariant(d);
}

QVariant DbDate(double ole)
{
    return QVariant(DbDateText(ole));
}

double DbDateValue(const QVariant& v, double fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    double ole = 0;
    return DbDateFromText(v.toString(), ole) ? ole : fallback;
}
