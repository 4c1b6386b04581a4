// The start reads the whole database file only when it may have changed
// outside the program: after a clean end the file is known again; changed
// by another program, damaged, given a trigger, replaced or left without a
// clean end, it is checked in full and refused or taken exactly as a start
// without any record of a clean end does.
#include "Database.h"
#include "DatabaseCleanEnd.h"
#include "Globals.h"
#include "SafeSave.h"
#include "TestDatabase.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the sqlite3 shell on path with sql; false when it failed.
bool Shell(const QString& shell, const QString& path, const QByteArray& sql)
{
    QProcess p;
    p.start(shell, { QStringLiteral("-batch"), QStringLiteral("-bail"), path });
    if (!p.waitForStarted())
        return false;
    p.write(sql);
    p.closeWriteChannel();
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The program's folders in a fresh folder, StartDir among them.
struct Folder {
    QTemporaryDir dir;
    QString savedStart = StartDir;
    PathsGuard paths;
    Folder()
    {
        StartDir = dir.path();
        DataLocation = dir.path();
    }
    ~Folder() { StartDir = savedStart; }
    QString db() const { return dir.filePath(QStringLiteral("ZD4400.mdb")); }
};

} // namespace

TEST(CleanEnd, OnlyTheFileLeftAsItWasSkipsTheFullCheck)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    struct Case {
        const char* name;
        std::function<void(const QString& db)> change; // after the clean end
        bool cleanEnd; // the run before ended cleanly
        bool full; // the start checks every page
        bool refused = false;
    };
    const Case cases[] = {
        { "nothing changed", [](const QString&) {}, true, false },
        { "no clean end (the run was killed)", [](const QString&) {}, false, true },
        { "a row added with the sqlite3 shell",
            [&](const QString& db) {
                ASSERT_TRUE(Shell(shell, db, "Insert Into Power_Event (SeqNo, RelNo) Values (900, 900);"));
            },
            true, true },
        { "a trigger added with the sqlite3 shell",
            [&](const QString& db) {
                ASSERT_TRUE(Shell(shell, db,
                    "Create Trigger zap After Insert On Log_Head Begin "
                    "Delete From Log_Head Where SeqNo = new.SeqNo; End;"));
            },
            true, true, true },
        { "a damaged page", [](const QString& db) { ASSERT_TRUE(DamageIndexPage(db, "IX_Power_Event_RelNo")); },
            true, true, true },
        { "a damaged page, the file's times put back",
            [](const QString& db) {
                struct stat before {};
                ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &before), 0);
                ASSERT_TRUE(DamageIndexPage(db, "IX_Power_Event_RelNo"));
                const timespec times[2] = { before.st_atim, before.st_mtim };
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(db).constData(), times, 0), 0);
            },
            true, true, true },
        { "replaced by a copy of itself",
            [](const QString& db) {
                ASSERT_TRUE(QFile::copy(db, db + ".copy"));
                ASSERT_TRUE(QFile::remove(db));
                ASSERT_TRUE(QFile::rename(db + ".copy", db));
            },
            true, true },
        { "a journal beside it", [](const QString& db) { ASSERT_TRUE(WriteAll(db + "-journal", {})); }, true,
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        // The program's first run: a new file, checked in full, some rows stored.
        DatabaseOpenResult r = OpenDatabaseLocked();
        ASSERT_EQ(r.state, DatabaseLockState::Locked);
        EXPECT_TRUE(r.checkedInFull);
        {
            DbConnection conn;
            QSqlQuery q(conn.db());
            for (int i = 1; i <= 50; ++i)
                ASSERT_TRUE(q.exec(QString("Insert Into Power_Event (SeqNo, RelNo) Values (%1, %1)").arg(i)));
        }
        if (c.cleanEnd) {
            ReleaseDatabaseLock();
            ASSERT_TRUE(QFileInfo::exists(CleanEndRecordPath()));
        }
        c.change(f.db());
        r = OpenDatabaseLocked();
        EXPECT_EQ(r.checkedInFull, c.full);
        // From here on the file is in use: no record is left to trust.
        EXPECT_FALSE(QFileInfo::exists(CleanEndRecordPath()));
        // What it refuses or takes is what a start without any record does
        // (this one, after the start above ended without a clean end).
        const DatabaseOpenResult plain = OpenDatabaseLocked();
        EXPECT_TRUE(plain.checkedInFull);
        EXPECT_EQ(r.state, plain.state);
        EXPECT_EQ(r.message.toStdString(), plain.message.toStdString());
        EXPECT_EQ(r.state, c.refused ? DatabaseLockState::Unlocked : DatabaseLockState::Locked);
        EXPECT_EQ(RefusedDatabaseText().isEmpty(), !c.refused);
    }
}

// A clean end records only the file the start took, and nothing while a
// transaction is open on it (its journal beside it).
TEST(CleanEnd, RecordedOnlyForTheFileTakenAndClosed)
{
    {
        Folder f;
        ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
        const QString record = CleanEndRecordPath();
        ASSERT_TRUE(WriteAll(f.db() + "-journal", "cut"));
        ReleaseDatabaseLock();
        EXPECT_FALSE(QFileInfo::exists(record)) << "a journal beside it: not closed cleanly";
        ASSERT_TRUE(QFile::remove(f.db() + "-journal"));
        ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
        ReleaseDatabaseLock();
        ASSERT_TRUE(QFileInfo::exists(record));
        // Another database location: the record names another file.
        QTemporaryDir other;
        DataLocation = other.path();
        const DatabaseOpenResult r = OpenDatabaseLocked();
        EXPECT_EQ(r.state, DatabaseLockState::Locked);
        EXPECT_TRUE(r.checkedInFull);
    }
    {
        // A start that does not take the file records nothing at its end.
        Folder f;
        ASSERT_TRUE(WriteAll(f.db(), QByteArray(4096, 'x')));
        EXPECT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Unlocked);
        ReleaseDatabaseLock();
        EXPECT_FALSE(QFileInfo::exists(CleanEndRecordPath()));
    }
}

// A run killed while it records its clean end, between the record's write
// and its rename, leaves the record aside ("ZD4400.end.<pid>.new"): the
// next start removes it, but not the one of a run that still goes on.
TEST(CleanEnd, ARecordLeftAsideByAKilledRunGoesAtTheNextStart)
{
    Folder f;
    const QString record = CleanEndRecordPath();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // its record written aside, then killed before the rename
        WriteAll(AsidePathOf(record), "ZD4400 clean end\n");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QString killed = record + QString(".%1.new").arg(child);
    ASSERT_TRUE(QFileInfo::exists(killed));
    QProcess running;
    running.start("sleep", { "600" });
    ASSERT_TRUE(running.waitForStarted());
    const QString runs = record + QString(".%1.new").arg(running.processId());
    ASSERT_TRUE(WriteAll(runs, "ZD4400 clean end\n"));

    ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(runs));
    running.kill();
    running.waitForFinished();
}
