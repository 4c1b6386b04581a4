#include "Database.h"
#include "Globals.h"
#include "LockFile.h"
#include "ResText.h"

#include "TestDatabase.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ReadAllText(const QString& path)
{
    return QString::fromUtf8(ReadAll(path));
}

std::string J(const QStringList& l)
{
    return l.join(',').toStdString();
}

// Column names in order, joined by commas.
QStringList Columns(QSqlDatabase& db, const QString& table)
{
    QStringList out;
    const QSqlRecord r = db.record(table);
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

QStringList Tables(QSqlDatabase& db)
{
    QStringList t = db.tables();
    t.sort(Qt::CaseInsensitive);
    return t;
}

// A database as an older program version left it: no cLatestBumpHist, and
// Leak either missing or without FolderID.
QString MakeOldDatabase(const QString& dir, bool withOldLeak)
{
    const QString path = dir + "/ZD4400.mdb";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-fixture");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& t : DatabaseTableNames()) {
            if (t == "cLatestBumpHist" || t == "Leak")
                continue;
            // Log_Head without the kept rest's column, as an older version made it
            QString definition = TableDefinition(t);
            if (t == "Log_Head")
                definition.replace(",KeptRest Integer", "");
            EXPECT_TRUE(q.exec(definition)) << t.toStdString();
        }
        if (withOldLeak) {
            QString leak = TableDefinition("Leak");
            leak.replace("FolderID Varchar(10),Mode Varchar(5),WriteDates Date,Dates Date,",
                "WriteDates Date,Dates Date,Mode Varchar(5),");
            EXPECT_TRUE(q.exec(leak));
            EXPECT_TRUE(q.exec("Insert Into Leak (SeqNo, RelNo, SerialNo) Values (1, 7, 'A')"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("old-fixture");
    return path;
}

// Opens read-only: any statement that writes fails, so a clean run of the
// upgrade shows that it ran none.
bool UpgradeReadOnly(const QString& path, QString* error)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ro");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        EXPECT_TRUE(db.open());
        ok = UpgradeDatabase(db, error);
        db.close();
    }
    QSqlDatabase::removeDatabase("ro");
    return ok;
}

// A process that has ended and one that runs, as the makers of files aside.
struct MakerProcesses {
    qint64 gone = 0;
    qint64 alive = 0;
    QProcess running;
    void Start()
    {
        QProcess ended;
        ended.start("sh", { "-c", "exit 0" });
        ASSERT_TRUE(ended.waitForStarted());
        gone = ended.processId();
        ASSERT_TRUE(ended.waitForFinished());
        running.start("sleep", { "600" });
        ASSERT_TRUE(running.waitForStarted());
        alive = running.processId();
    }
    ~MakerProcesses()
    {
        running.kill();
        running.waitForFinished();
    }
};

} // namespace

TEST(DatabaseSchema, NewFileHasTheFifteenTablesWithTheirColumns)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    DbConnection c(path);
    ASSERT_TRUE(c.isOpen());
    QStringList expected = DatabaseTableNames();
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(J(Tables(c.db())), J(expected));
    EXPECT_EQ(expected.size(), 15);
    EXPECT_FALSE(c.db().tables().contains("SensorHistory"));

    const QStringList head = Columns(c.db(), "Log_Head");
    ASSERT_EQ(head.size(), 102);
    EXPECT_EQ(J(head.mid(0, 3)), J(QStringList { "SeqNo", "Names", "UserID" }));
    EXPECT_EQ(head.at(20), "vol_hi");
    EXPECT_EQ(J(head.mid(21, 2)), J(QStringList { "Gas1Name", "Gas1Full" }));
    EXPECT_EQ(head.at(100), "Gas5Ratio");
    EXPECT_EQ(head.last(), "KeptRest");

    const QStringList leak = Columns(c.db(), "Leak");
    EXPECT_EQ(J(leak.mid(0, 9)),
        J(QStringList { "SeqNo", "RelNo", "UserID", "StationID", "SerialNo", "FolderID", "Mode", "WriteDates",
            "Dates" }));
    EXPECT_EQ(leak.size(), 9 + 40);
    EXPECT_EQ(Columns(c.db(), "cLatestHist").size(), 6 + 45);
    EXPECT_EQ(Columns(c.db(), "cLatestBumpHist").size(), 6 + 40);
    EXPECT_EQ(Columns(c.db(), "Bump").size(), 7 + 40);
    EXPECT_EQ(Columns(c.db(), "cHistory").size(), 7 + 35);
    EXPECT_EQ(J(Columns(c.db(), "Interval_Data").mid(4, 3)),
        J(QStringList { "Gas1Value", "Gas1cnt", "Gas2Value" }));
    EXPECT_EQ(J(Columns(c.db(), "Power_Event")),
        J(QStringList { "SeqNo", "RelNo", "LogCnt", "Dates", "Power_Type" }));

    // Table names are not case-sensitive to the statements.
    QSqlQuery q(c.db());
    EXPECT_TRUE(q.exec("Select count(*) From Log_head"));
    q.finish();

    // A second creation leaves the file as it is.
    EXPECT_TRUE(CreateDatabase(path));
}

TEST(DatabaseUpgrade, NewFileRunsNoStatement)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    QString error;
    EXPECT_TRUE(UpgradeReadOnly(path, &error)) << error.toStdString();
}

TEST(DatabaseUpgrade, OldFileGetsMissingTablesAndColumn)
{
    for (const bool withOldLeak : { false, true }) {
        SCOPED_TRACE(withOldLeak ? "Leak without FolderID" : "no Leak");
        QTemporaryDir dir;
        const QString path = MakeOldDatabase(dir.path(), withOldLeak);
        QString error;
        EXPECT_FALSE(UpgradeReadOnly(path, &error)); // it needs statements

        {
            DbConnection c(path);
            ASSERT_TRUE(c.isOpen());
            ASSERT_TRUE(UpgradeDatabase(c.db(), &error)) << error.toStdString();
            EXPECT_EQ(c.db().tables().size(), 15);
            const QStringList leak = Columns(c.db(), "Leak");
            EXPECT_EQ(J(leak.mid(0, 8)),
                J(QStringList {
                    "SeqNo", "RelNo", "UserID", "StationID", "SerialNo", "WriteDates", "Dates", "Mode" }));
            EXPECT_EQ(leak.size(), 8 + 40 + 1);
            EXPECT_EQ(leak.last(), "FolderID");
            EXPECT_EQ(Columns(c.db(), "cLatestBumpHist").size(), 6 + 40);
            if (withOldLeak) {
                QSqlQuery q(c.db());
                ASSERT_TRUE(q.exec("Select RelNo, FolderID From Leak"));
                ASSERT_TRUE(q.next());
                EXPECT_EQ(q.value(0).toInt(), 7); // old rows kept
                EXPECT_TRUE(q.value(1).isNull());
            }
        }
        // Up to date now: a further run changes nothing.
        EXPECT_TRUE(UpgradeReadOnly(path, &error)) << error.toStdString();
    }
}

// An older version kept the mark of a log whose rest stays on the
// instrument in LunchBreak above the header's byte (bit 13, the rest's bytes
// from bit 14): the start takes such a file, gives Log_Head a column for it
// and moves the marks of interval rows over; a negative LunchBreak (a hand
// edit) or another kind's row is no mark and stays as it was.
TEST(DatabaseOpen, KeptMarksInLunchBreakMoveToTheirOwnColumn)
{
    PathsGuard guard;
    QTemporaryDir dir;
    const QString path = MakeOldDatabase(dir.path(), false);
    const qint64 oldMark = 0x2000, firstPage = 0x1000, partial = 0x100;
    const struct {
        int seq;
        int types;
        qint64 lunchBreak; // as the older version stored it
        qint64 after;      // LunchBreak after the start
        QVariant kept;     // KeptRest after the start
    } rows[] = {
        { 1, 1, (16249LL << 14) | oldMark | firstPage | partial | 7, firstPage | partial | 7, 16249 },
        { 2, 9, oldMark | firstPage | partial, firstPage | partial, 1 },
        { 3, 1, -1, -1, QVariant() },
        { 4, 11, oldMark | 2, oldMark | 2, QVariant() },
        { 5, 1, 0x200, 0x200, QVariant() },
    };
    {
        DbConnection c(path);
        ASSERT_TRUE(c.isOpen());
        for (const auto& r : rows) {
            QSqlQuery q(c.db());
            ASSERT_TRUE(q.prepare("Insert Into Log_Head (SeqNo, Types, SerialNo, LunchBreak) Values (?, ?, 'S1', ?)"));
            q.addBindValue(r.seq);
            q.addBindValue(r.types);
            q.addBindValue(r.lunchBreak);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    DataLocation = dir.path();
    const DatabaseOpenResult opened = OpenDatabaseLocked();
    EXPECT_EQ(opened.state, DatabaseLockState::Locked);
    EXPECT_TRUE(opened.message.isEmpty()) << opened.message.toStdString();
    ReleaseDatabaseLock();
    const auto stored = RowsOf(path, "Select SeqNo, LunchBreak, KeptRest From Log_Head Order By SeqNo");
    ASSERT_EQ(stored.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].seq);
        EXPECT_EQ(stored[i][1].toLongLong(), rows[i].after);
        EXPECT_EQ(stored[i][2].isNull(), rows[i].kept.isNull());
        EXPECT_EQ(stored[i][2].toLongLong(), rows[i].kept.toLongLong());
    }
    // its column last, as a new file has it; a second start takes the file
    // as it is now and changes nothing
    {
        DbConnection c(path);
        ASSERT_TRUE(c.isOpen());
        EXPECT_EQ(Columns(c.db(), "Log_Head").last(), "KeptRest");
    }
    QString error;
    EXPECT_TRUE(UpgradeReadOnly(path, &error)) << error.toStdString();
    const DatabaseOpenResult again = OpenDatabaseLocked();
    EXPECT_EQ(again.state, DatabaseLockState::Locked);
    EXPECT_TRUE(again.message.isEmpty()) << again.message.toStdString();
    ReleaseDatabaseLock();
}

// A damaged index page makes a count of its table fail, but the table is
// there: the upgrade adds nothing (it never takes a failing read for a
// missing table).
TEST(DatabaseUpgrade, DamagedIndexIsNoMissingTable)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    {
        DbConnection c(path);
        QSqlQuery q(c.db());
        for (int i = 1; i <= 50; ++i)
            ASSERT_TRUE(q.exec(QString("Insert Into Power_Event (SeqNo, RelNo) Values (%1, %1)").arg(i)));
    }
    ASSERT_TRUE(DamageIndexPage(path, "IX_Power_Event_RelNo"));
    QString error;
    EXPECT_TRUE(UpgradeReadOnly(path, &error)) << error.toStdString();
}

// A type folder's list (its logs in date order, with their partial marks),
// the log tree grouped by serial number (its distinct rows) and the rows
// that name a trend file are read through an index alone, in a new file, in
// an older file and in one whose folder index lacks the partial mark, each
// brought up to date, without a sort.
TEST(DatabaseUpgrade, FolderListNeedsNoSort)
{
    struct Case {
        const char* sql;
        const char* index;
    };
    const Case cases[] = {
        { "Select SeqNo, Names, Sampling, LunchBreak From Log_Head Where Types=1 And FolderID='10/13' Order By "
          "Dates, SeqNo",
            "COVERING INDEX IX_Log_Head_List" },
        { "Select Distinct SerialNo, FolderID, Types From Log_Head", "COVERING INDEX IX_Log_Head_Tree" },
        // whether a trend file's name is free: the rows of the name's start,
        // not every row of the folder
        { "Select SeqNo,Names From Log_Head Where FolderID='10/13' And Names Glob 'iv05101010?ZD[*]1'",
            "INDEX IX_Log_Head_Names (FolderID=? AND Names>? AND Names<?)" },
    };
    for (const int made : { 0, 1, 2 }) {
        SCOPED_TRACE(made == 0 ? "new file" : made == 1 ? "older file" : "folder index without the partial mark");
        QTemporaryDir dir;
        QString path = dir.path() + "/ZD4400.mdb";
        if (made == 1)
            path = MakeOldDatabase(dir.path(), false);
        else
            ASSERT_TRUE(CreateDatabase(path));
        DbConnection c(path);
        ASSERT_TRUE(c.isOpen());
        if (made == 2) {
            QSqlQuery q(c.db());
            ASSERT_TRUE(q.exec("Drop Index IX_Log_Head_List"));
            ASSERT_TRUE(q.exec("Create Index IX_Log_Head_Folder On Log_Head (FolderID,Types,Dates,SeqNo,Names,Sampling)"));
        }
        QString error;
        ASSERT_TRUE(UpgradeDatabase(c.db(), &error)) << error.toStdString();
        // the index it replaces is kept up to date no longer
        EXPECT_TRUE(RowsOf(path, "Select name From sqlite_master Where name='IX_Log_Head_Folder'").isEmpty());
        for (const Case& k : cases) {
            SCOPED_TRACE(k.sql);
            QSqlQuery q(c.db());
            ASSERT_TRUE(q.exec(QStringLiteral("Explain Query Plan ") + QString::fromLatin1(k.sql)));
            QStringList plan;
            while (q.next())
                plan << q.value(3).toString();
            EXPECT_TRUE(plan.join('|').contains(QString::fromLatin1(k.index))) << J(plan);
            EXPECT_FALSE(plan.join('|').contains("TEMP B-TREE")) << J(plan);
        }
    }
}

TEST(DatabaseAccess, SeqNosAreMaxPlusOneIn32BitsAndNeverWrap)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    DbConnection c(path);
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(NextSeqNo(c.db(), "Power_Event"), 1);
    EXPECT_EQ(NextSeqNo(c.db(), "NoSuchTable"), 0);
    EXPECT_EQ(NextSeqNo(c.db(), "Power_Event; Drop Table Log_Head"), 0);

    struct Case {
        qint64 max;
        int32_t next;
    };
    for (const Case& k : { Case { 5, 6 }, Case { 32767, 32768 }, Case { 40000, 40001 },
             Case { 2147483646, 2147483647 }, Case { 2147483647, 0 }, Case { 5000000000, 0 } }) {
        DbTransaction t(c.db());
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.prepare("Insert Into power_event (SeqNo, RelNo) Values (:s, 1)"));
        q.bindValue(":s", k.max);
        ASSERT_TRUE(q.exec());
        QString why;
        EXPECT_EQ(NextSeqNo(c.db(), "power_event", &why), k.next) << k.max;
        // past the top: that cause, not an engine failure without words
        EXPECT_EQ(why, k.next ? QString() : SeqNoTopText(QStringLiteral("Power_Event"), k.max)) << k.max;
        if (!k.next)
            EXPECT_TRUE(why.contains(QStringLiteral("its highest is %1, which leaves 0 up to 2,147,483,647")
                                         .arg(QLocale().toString(k.max))))
                << why.toStdString();
        // rolled back when t ends
    }
    EXPECT_EQ(NextSeqNo(c.db(), "Power_Event"), 1);

    // A run of row numbers that reaches the top of the 32-bit range takes the
    // last number and then refuses, with the cause, every next one: it never
    // wraps. Its refusal gives the table's highest number, how many were
    // left, and how many the rows need where the run knows it (then it is
    // refused before it takes any).
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec("Insert Into Interval_Event (SeqNo, RelNo) Values (2147483645, 1)"));
    const QString left = QStringLiteral("Table Interval_Event has too few row numbers (SeqNo) left: its highest is "
                                        "2,147,483,645, which leaves 2 up to 2,147,483,647, the highest a row number "
                                        "can be, and the rows to store need %1. Nothing of it was stored.");
    for (const SeqNoRun::Start start : { SeqNoRun::Start::Table, SeqNoRun::Start::Step }) {
        SeqNoRun run(c.db(), QStringLiteral("Interval_Event"), start);
        QString why;
        EXPECT_EQ(run.Take(&why), 2147483646);
        EXPECT_EQ(run.Take(&why), 2147483647);
        EXPECT_EQ(why, QString());
        for (int more = 0; more < 2; ++more) {
            EXPECT_EQ(run.Take(&why), 0);
            EXPECT_EQ(why.toStdString(), left.arg(QStringLiteral("more than that")).toStdString());
        }
        for (const qint64 rows : { 2, 5 }) {
            SeqNoRun counted(c.db(), QStringLiteral("Interval_Event"), start, rows);
            why.clear();
            EXPECT_EQ(counted.Take(&why), rows == 2 ? 2147483646 : 0) << rows;
            EXPECT_EQ(why.toStdString(), rows == 2 ? std::string() : left.arg(rows).toStdString());
        }
    }
}

TEST(DatabaseAccess, ConnectionNeverCreatesAFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/ZD4400.mdb";
    {
        DbConnection c(path);
        EXPECT_FALSE(c.isOpen());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The Data panel's kept connection reads the file now under its path: what
// other connections committed, another file renamed over it, none when it
// is gone (and makes none); it holds no lock between reads, and inside a
// store step on the file it reads through the step's connection.
TEST(DatabaseAccess, KeptConnectionReadsTheFileNowUnderItsPath)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/ZD4400.mdb";
    const QString other = dir.path() + "/other.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    ASSERT_TRUE(CreateDatabase(other));
    auto add = [](const QString& file, int seqNo) {
        DbConnection c(file);
        QSqlQuery q(c.db());
        q.prepare("Insert Into Log_Head (SeqNo, Types, SerialNo) Values (?, 1, 'SN1')");
        q.addBindValue(seqNo);
        return q.exec();
    };
    auto logs = [](DbKeptConnection& k) {
        QSqlQuery q(k.db());
        return q.exec("Select Count(*) From Log_Head") && q.next() ? q.value(0).toInt() : -1;
    };
    for (int s = 1; s <= 3; ++s)
        ASSERT_TRUE(add(other, s));

    DbKeptConnection kept;
    ASSERT_TRUE(kept.Open(path));
    EXPECT_EQ(logs(kept), 0);
    const QString name = kept.db().connectionName();

    ASSERT_TRUE(add(path, 1));
    ASSERT_TRUE(kept.Open(path));
    EXPECT_EQ(kept.db().connectionName(), name) << "kept between reads";
    EXPECT_EQ(logs(kept), 1);
    {
        // a writer takes the whole file at once: told not to wait for a
        // lock, it still gets it (no reader holds one)
        DbConnection writer(path);
        QSqlQuery q(writer.db());
        ASSERT_TRUE(q.exec("Pragma busy_timeout = 0"));
        EXPECT_TRUE(q.exec("Begin Exclusive")) << q.lastError().text().toStdString();
        q.exec("Rollback");
    }

    {
        // Another file copied over it in place (an older copy, its time
        // kept) that the engine's header cannot tell apart: the same change
        // counter, page count and free list, since both took one insert after
        // they were alike.
        const QString twin = dir.path() + "/twin.mdb";
        ASSERT_TRUE(QFile::copy(path, twin));
        ASSERT_TRUE(add(path, 2));
        ASSERT_TRUE(add(twin, 5));
        auto last = [](DbKeptConnection& k) {
            QSqlQuery q(k.db());
            return q.exec("Select Max(SeqNo) From Log_Head") && q.next() ? q.value(0).toInt() : -1;
        };
        ASSERT_TRUE(kept.Open(path));
        EXPECT_EQ(last(kept), 2);
        ASSERT_EQ(ReadAll(path).mid(24, 16), ReadAll(twin).mid(24, 16)) << "headers alike";
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadWrite));
        ASSERT_TRUE(in.write(ReadAll(twin)) > 0 && in.flush());
        ASSERT_TRUE(in.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
        in.close();
        ASSERT_TRUE(kept.Open(path));
        EXPECT_EQ(last(kept), 5) << "the file copied over the path in place";
        EXPECT_EQ(logs(kept), 2);
    }

    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    ASSERT_TRUE(kept.Open(path));
    EXPECT_EQ(logs(kept), 3) << "the file renamed over the path";

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(kept.Open(path));
    EXPECT_FALSE(QFileInfo::exists(path)) << "no file made in its place";
    EXPECT_FALSE(QSqlDatabase::contains(name));

    ASSERT_TRUE(CreateDatabase(other));
    ASSERT_TRUE(add(other, 7));
    ASSERT_TRUE(kept.Open(other));
    EXPECT_EQ(logs(kept), 1) << "another path";
    {
        DbStoreStep step(other);
        ASSERT_TRUE(add(other, 8));
        ASSERT_TRUE(kept.Open(other));
        EXPECT_EQ(logs(kept), 2) << "what the running step stored so far";
    } // not committed: rolled back
    ASSERT_TRUE(kept.Open(other));
    EXPECT_EQ(logs(kept), 1);
    const QString last = kept.db().connectionName();
    kept.Close();
    EXPECT_FALSE(QSqlDatabase::contains(last));
}

TEST(DatabaseAccess, DateAndYesNoForms)
{
    EXPECT_EQ(DbYesNo(true).toInt(), -1);
    EXPECT_EQ(DbYesNo(false).toInt(), 0);
    EXPECT_TRUE(DbYesNoValue(QVariant(-1)));
    EXPECT_FALSE(DbYesNoValue(QVariant()));
    EXPECT_EQ(DbDate(45000.5).toString(), "2023-03-15 12:00:00");
    EXPECT_DOUBLE_EQ(DbDateValue(DbDate(45000.5)), 45000.5);
    EXPECT_DOUBLE_EQ(DbDateValue(QVariant(), -101.0), -101.0);
}

TEST(DatabasePaths, FromDataLocation)
{
    for (const QString& loc : { QString("/srv/Logs"), QString("/srv/Logs/") }) {
        EXPECT_EQ(DataFolderFor(loc), "/srv/Logs/Data");
        EXPECT_EQ(DatabasePathFor(loc), "/srv/Logs/ZD4400.mdb");
        EXPECT_EQ(LockFilePathFor(DatabasePathFor(loc)), "/srv/Logs/ZD4400.LCK");
    }
}

TEST(DatabaseOpen, FirstStartMakesFolderAndFileThenHoldsTheLock)
{
    PathsGuard guard;
    QTemporaryDir dir;
    DataLocation = dir.path();
    DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Locked);
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    EXPECT_EQ(DataFolder, dir.path() + "/Data");
    EXPECT_EQ(DatabasePath, dir.path() + "/ZD4400.mdb");
    EXPECT_TRUE(QFileInfo(DataFolder).isDir());
    EXPECT_TRUE(QFileInfo(DatabasePath).isFile());

    const QString lockPath = dir.path() + "/ZD4400.LCK";
    QString computer, user;
    ASSERT_TRUE(LockFile::readNames(lockPath, computer, user));
    EXPECT_EQ(computer, LockFile::computerName());
    EXPECT_EQ(user, LockFile::userName());
    EXPECT_EQ(ReadAllText(lockPath), computer + "\r\n" + user + "\r\n");

    ReleaseDatabaseLock();
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_FALSE(DatabaseLockHeld());

    // The second start creates nothing and takes the lock again.
    const QDateTime made = QFileInfo(DatabasePath).lastModified();
    r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Locked);
    EXPECT_EQ(QFileInfo(DatabasePath).lastModified(), made);
}

TEST(DatabaseOpen, MissingParentFolderGivesAnUnlockedRun)
{
    PathsGuard guard;
    QTemporaryDir dir;
    DataLocation = dir.path() + "/missing/deeper";
    const DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Unlocked);
    // The run goes on, but says that nothing can be stored.
    EXPECT_EQ(r.message,
        LoadResText(22201, QDir::toNativeSeparators(DataLocation + "/Data"), QString("No such file or directory")));
    EXPECT_FALSE(QFileInfo::exists(DataLocation));
}

TEST(DatabaseOpen, EmptyOrRelativeDataLocationLiesInTheStartFolder)
{
    PathsGuard guard;
    const QString savedStart = StartDir;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("logs"));
    StartDir = dir.path();
    struct Case {
        QString location, folder;
    };
    for (const Case& c : { Case { "logs", dir.path() + "/logs" }, Case { "", dir.path() } }) {
        SCOPED_TRACE(c.location.toStdString());
        ReleaseDatabaseLock();
        DataLocation = c.location;
        const DatabaseOpenResult r = OpenDatabaseLocked();
        // (An assertion: the old paths lay at the root of the file system.)
        ASSERT_EQ(DataFolder, c.folder + "/Data");
        EXPECT_EQ(DatabasePath, c.folder + "/ZD4400.mdb");
        EXPECT_EQ(r.state, DatabaseLockState::Locked);
        EXPECT_TRUE(QFileInfo(DatabasePath).isFile());
        EXPECT_TRUE(QFileInfo(c.folder + "/ZD4400.LCK").isFile());
        EXPECT_EQ(DataLocation, c.location); // the setting itself stays as written
    }
    StartDir = savedStart;
}

// What a user adds to read the data another way changes nothing the program
// stores: a view (with a trigger of its own, which fires only when the view
// is written) and a further index are kept, and the start goes on as usual.
TEST(DatabaseOpen, ViewsAndFurtherIndexesAreAccepted)
{
    PathsGuard guard;
    QTemporaryDir dir;
    DataLocation = dir.path();
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    {
        DbConnection c(path);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Create View Logs_By_Serial As Select SerialNo, Names From Log_Head"));
        ASSERT_TRUE(q.exec("Create Index My_Names On Log_Head (Names)"));
        ASSERT_TRUE(
            q.exec("Create Trigger Logs_Insert Instead Of Insert On Logs_By_Serial Begin Select 1; End"));
    }
    const DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Locked);
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    EXPECT_EQ(DatabasePath, path);
    EXPECT_TRUE(RefusedDatabaseText().isEmpty());
    EXPECT_EQ(
        RowsOf(path,
            "Select count(*) From sqlite_master Where name In ('Logs_By_Serial', 'My_Names', 'Logs_Insert')")
            .value(0)
            .value(0)
            .toInt(),
        3);
}

// A store cut half-way by a crash leaves its journal beside the file: the
// next start lets the engine put the file back as its last commit left it,
// and takes the database (never refuses it for the journal).
TEST(DatabaseOpen, TransactionCutByACrashIsRolledBackAtStart)
{
    PathsGuard guard;
    QTemporaryDir source, dir;
    const QString from = source.path() + "/ZD4400.mdb";
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(from));
    ASSERT_TRUE(LeaveCutTransaction(from, path));
    DataLocation = dir.path();
    const DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Locked);
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    EXPECT_EQ(DatabasePath, path);
    EXPECT_EQ(RowsOf(path, "Select count(*) From Power_Event").value(0).value(0).toInt(), 0);
}

// A start killed while it made the database left an empty file: the next
// start makes every table in it.
TEST(DatabaseOpen, FileWithoutTablesGetsThemAtStart)
{
    PathsGuard guard;
    QTemporaryDir dir;
    {
        QFile f(dir.path() + "/ZD4400.mdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    DataLocation = dir.path();
    const DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Locked);
    EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
    ReleaseDatabaseLock();
    DbConnection c(DatabasePath);
    ASSERT_TRUE(c.isOpen());
    QStringList expected = DatabaseTableNames();
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(J(Tables(c.db())), J(expected));
    QString error;
    EXPECT_TRUE(UpgradeDatabase(c.db(), &error)) << error.toStdString();
    QSqlQuery q(c.db());
    EXPECT_TRUE(q.exec("Select count(*) From Log_Head"));
}

// The database file appears under its name only when complete: made aside,
// then renamed into place, so a kill half-way leaves no file a later start
// would take as complete.
TEST(DatabaseSchema, NewFileAppearsOnlyByRename)
{
    QTemporaryDir dir;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    bool created = false, renamed = false;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && QString::fromLocal8Bit(e->name) == "ZD4400.mdb") {
                created = created || (e->mask & IN_CREATE);
                renamed = renamed || (e->mask & IN_MOVED_TO);
            }
            p += sizeof(inotify_event) + e->len;
        }
    }
    close(fd);
    EXPECT_FALSE(created);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "ZD4400.mdb" }); // nothing left aside
    DbConnection c(path);
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(c.db().tables().size(), 15);
}

TEST(DatabaseOpen, StartRemovesWhatAKilledFirstStartLeftUnlessItsProcessRuns)
{
    PathsGuard guard;
    QTemporaryDir dir;
    DataLocation = dir.path();
    ASSERT_TRUE(CreateDatabase(dir.path() + "/ZD4400.mdb")); // made by a later start
    MakerProcesses makers;
    ASSERT_NO_FATAL_FAILURE(makers.Start());
    const qint64 gone = makers.gone;
    const qint64 alive = makers.alive;

    const QStringList stale { QString("ZD4400.mdb.%1.new").arg(gone), QString("ZD4400.mdb.%1.new-journal").arg(gone) };
    const QStringList kept { QString("ZD4400.mdb.%1.new").arg(alive), QString("ZD4400.mdb.%1.new-journal").arg(alive),
        "ZD4400.mdb.x1.new", QString("ZD4400.mdb.%1.newer").arg(gone), QString("other.mdb.%1.new").arg(gone) };
    for (const QString& name : stale + kept) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Locked);
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
}

// A pipe or a folder where the database goes is refused, named, at once.
TEST(DatabaseOpen, DatabaseThatIsNoRegularFileIsRefusedAtOnce)
{
    for (const bool fifo : { true, false }) {
        PathsGuard guard;
        QTemporaryDir dir;
        DataLocation = dir.path();
        const QString path = dir.path() + "/ZD4400.mdb";
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(path));
        DatabaseOpenResult r;
        {
            HangGuard hang(20, QStringLiteral("opening a database that is a pipe or folder"));
            r = OpenDatabaseLocked();
        }
        EXPECT_NE(r.state, DatabaseLockState::Locked);
        EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(path))) << r.message.toStdString();
        ReleaseDatabaseLock();
    }
}

TEST(DatabaseOpen, StaleLockFileIsTakenOver)
{
    PathsGuard guard;
    QTemporaryDir dir;
    {
        QFile f(dir.path() + "/ZD4400.LCK");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("crashed-host\r\ncrashed-user\r\nmore\r\n");
    }
    DataLocation = dir.path();
    EXPECT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
    QString computer, user;
    ASSERT_TRUE(LockFile::readNames(dir.path() + "/ZD4400.LCK", computer, user));
    EXPECT_EQ(user, LockFile::userName());
    EXPECT_EQ(ReadAllText(dir.path() + "/ZD4400.LCK"), computer + "\r\n" + user + "\r\n");
}

TEST(DatabaseOpen, RefusedCopyLeavesTheHoldersFileOnShutdown)
{
    PathsGuard guard;
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Data");
    ASSERT_TRUE(CreateDatabase(dir.path() + "/ZD4400.mdb"));
    const QString lockPath = dir.path() + "/ZD4400.LCK";
    LockFile other; // another open of the file: flock treats it as another holder
    ASSERT_EQ(other.take(lockPath, "OTHER-PC", "alice"), LockFile::Result::Taken);

    DataLocation = dir.path();
    const DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Refused);
    EXPECT_EQ(r.message, LoadResText(300, QStringLiteral("OTHER-PC"), QStringLiteral("alice")));
    EXPECT_TRUE(r.message.startsWith("A database is being used by alice on OTHER-PC."));
    ReleaseDatabaseLock(); // the shutdown of a copy that holds nothing
    EXPECT_TRUE(QFileInfo::exists(lockPath));
    EXPECT_EQ(ReadAllText(lockPath), "OTHER-PC\r\nalice\r\n");

    // A holder whose file gives no two lines: run on without a lock, no message.
    {
        QFile f(lockPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("ONLY-HOST\r\n");
    }
    const DatabaseOpenResult r2 = OpenDatabaseLocked();
    EXPECT_EQ(r2.state, DatabaseLockState::Unlocked);
    EXPECT_EQ(r2.message, LoadResText(22202, QDir::toNativeSeparators(lockPath)));
}

// A second copy starting while another runs on the file is told so by the
// lock before it reads the file (its checks would hold the file while the
// running copy stores into it), whatever the file holds.
TEST(DatabaseOpen, SecondCopyIsToldOfTheFirstBeforeTheFileIsChecked)
{
    PathsGuard guard;
    QTemporaryDir dir;
    const QString path = dir.path() + "/ZD4400.mdb";
    ASSERT_TRUE(CreateDatabase(path));
    {
        DbConnection c(path);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Create Trigger zap After Insert On Log_Head Begin Delete From Log_Head; End"));
    }
    LockFile other;
    ASSERT_EQ(other.take(dir.path() + "/ZD4400.LCK", "OTHER-PC", "alice"), LockFile::Result::Taken);
    DataLocation = dir.path();
    const DatabaseOpenResult r = OpenDatabaseLocked();
    EXPECT_EQ(r.state, DatabaseLockState::Refused);
    EXPECT_EQ(r.message, LoadResText(300, QStringList { "OTHER-PC", "alice" }));
}

// What a copied data folder may bring where the lock file goes: never waited
// on, never written through; the start goes on without a lock and says so,
// and what lies there stays as it was.
TEST(DatabaseOpen, LockPathThatIsNoFileOfOursNeverHangsNorIsWrittenThrough)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath("names.txt");
    const QByteArray theirs = "FAR-PC\r\nbob\r\n";
    const struct {
        const char* name;
        std::function<void(const QString& lock)> make;
    } cases[] = {
        { "FIFO", [](const QString& lock) { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0); } },
        { "directory", [](const QString& lock) { ASSERT_TRUE(QDir().mkdir(lock)); } },
        { "link to a file outside", [&](const QString& lock) {
              ASSERT_TRUE(WriteAll(target, theirs));
              ASSERT_TRUE(QFile::link(target, lock));
          } },
        { "link to a FIFO outside", [&](const QString& lock) {
              ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
              ASSERT_TRUE(QFile::link(target, lock));
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathsGuard guard;
        QTemporaryDir dir;
        QFile::remove(target);
        DataLocation = dir.path();
        const QString lock = dir.path() + "/ZD4400.LCK";
        c.make(lock);
        const QFileInfo before(lock);
        DatabaseOpenResult r;
        {
            HangGuard hang(20, QStringLiteral("starting with a lock path that is: ") + c.name);
            r = OpenDatabaseLocked();
        }
        EXPECT_EQ(r.state, DatabaseLockState::Unlocked);
        EXPECT_EQ(r.message, LoadResText(22250, QDir::toNativeSeparators(lock), LoadResText(22251)));
        EXPECT_FALSE(DatabaseLockHeld());
        ReleaseDatabaseLock();
        const QFileInfo after(lock);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        if (QFileInfo(target).isFile())
            EXPECT_EQ(ReadAll(target), theirs);
    }
}

TEST(DatabaseOpen, SecondProcessIsRefusedWithTheHoldersNames)
{
    PathsGuard guard;
    QTemporaryDir dir;
    DataLocation = dir.path();
    ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
    const QString lockPath = dir.path() + "/ZD4400.LCK";
    const QByteArray before = ReadAll(lockPath);

    auto runProbe = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("USER", "second-copy-user");
        env.insert("ZD4400_LANG", "EN");
        p.setProcessEnvironment(env);
        p.start(ZD_LOCKPROBE, { dir.path() });
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    };

    const QStringList out = runProbe();
    ASSERT_GE(out.size(), 2);
    EXPECT_EQ(out.at(0), "REFUSED");
    EXPECT_EQ(out.at(1),
        QString("A database is being used by %1 on %2.\r")
            .arg(LockFile::userName(), LockFile::computerName()));
    // The holder's file and lock stay.
    EXPECT_EQ(ReadAll(lockPath), before);
    EXPECT_TRUE(DatabaseLockHeld());
    LockFile again;
    EXPECT_EQ(again.take(lockPath, "x", "y"), LockFile::Result::Busy);

    // Once released, the next copy takes it.
    ReleaseDatabaseLock();
    EXPECT_EQ(runProbe().value(0), "LOCKED");
}

TEST(DatabaseAccess, SingleIsStoredAsItsShortestText)
{
    EXPECT_EQ(DbSingle(0.1f).toDouble(), 0.1);
    EXPECT_EQ(DbSingle(-101.0f).toDouble(), -101.0);
    EXPECT_EQ(DbSingle(1.0e-5f).toDouble(), 1.0e-5);
}
