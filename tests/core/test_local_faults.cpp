// Faults of the program's own files told by their own names: the settings
// file that cannot be read is never lost, the lock file says why it cannot be
// taken, and a database file that is not ours is refused untouched.
#include "Database.h"
#include "Globals.h"
#include "Language.h"
#include "LockFile.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallTmpfs.h"
#include "TestDatabase.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A start folder inside a folder of the test's own: whatever the program
// writes outside the start folder shows up beside it.
struct StartFolder {
    QTemporaryDir outer;
    QString path;
    QString saved = StartDir;
    StartFolder()
    {
        path = outer.filePath("start");
        EXPECT_TRUE(QDir().mkdir(path));
        StartDir = path;
    }
    ~StartFolder() { StartDir = saved; }
    QString file(const QString& name) const { return QDir(path).filePath(name); }
    QStringList beside() const
    {
        return QDir(outer.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

struct LanguageGuard {
    ~LanguageGuard() { SetCurrentLanguage(Language::English); }
};

} // namespace

// A settings file that cannot be read whole is always kept: aside under a
// name no earlier copy holds (a folder or an earlier kept file at .unread
// stays as it is), or, when no name is free, in its place, where the exit's
// write leaves it alone.
TEST(LocalFaults, UnreadableSettingsAreNeverLost)
{
    LanguageGuard language;
    StoredSettingsWindow window;
    SetSettingsWindow(&window);
    const QByteArray bad = "Retry\t7\r\nLimitDays\t99999\r\n"; // a line out of range: not read whole
    const QByteArray older = "an earlier kept copy\r\n";
    struct Case {
        const char* name;
        Language language;
        std::function<void(const QString& path)> make;
        const char* keptAs; // the name it goes to; empty: kept in place
    };
    const Case cases[] = {
        { "a folder at .unread", Language::English,
            [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path + ".unread")); }, ".unread.2" },
        { "an earlier kept copy", Language::Japanese,
            [&](const QString& path) { ASSERT_TRUE(WriteAll(path + ".unread", older)); }, ".unread.2" },
        { "two earlier kept copies", Language::English,
            [&](const QString& path) {
                ASSERT_TRUE(WriteAll(path + ".unread", older));
                ASSERT_TRUE(WriteAll(path + ".unread.2", older));
            },
            ".unread.3" },
        { "every free name taken", Language::English,
            [&](const QString& path) {
                ASSERT_TRUE(WriteAll(path + ".unread", older));
                for (int n = 2; n <= 1000; ++n)
                    ASSERT_TRUE(WriteAll(path + ".unread." + QString::number(n), QByteArray()));
            },
            "" },
        { "every free name taken (Japanese)", Language::Japanese,
            [&](const QString& path) { ASSERT_TRUE(QDir().mkdir(path + ".unread")); for (int n = 2; n <= 1000; ++n) ASSERT_TRUE(QDir().mkdir(path + ".unread." + QString::number(n))); },
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentLanguage(c.language);
        StartFolder start;
        const QString path = SettingsFilePath();
        ASSERT_TRUE(WriteAll(path, bad));
        c.make(path);
        TakeSettingsReadNotice();
        ReadSettingsFile();
        const QString notice = TakeSettingsReadNotice();
        EXPECT_EQ(LinkRetry, 7) << "what could be read is taken";
        if (*c.keptAs) {
            const QString kept = path + QLatin1String(c.keptAs);
            EXPECT_EQ(notice, LoadResText(22247, Native(kept)));
            EXPECT_EQ(ReadAll(kept), bad);
            EXPECT_TRUE(WriteSettingsFile());
            EXPECT_EQ(ReadAll(kept), bad);
        } else {
            EXPECT_EQ(notice, LoadResText(22253, Native(path), qt_error_string(EEXIST)));
            QString error;
            EXPECT_FALSE(WriteSettingsFile(&error)) << "the exit leaves it as it is";
            EXPECT_EQ(error, LoadResText(22254));
            EXPECT_EQ(ReadAll(path), bad);
            // A file that is read whole again lifts the hold.
            ASSERT_TRUE(WriteAll(path, "Retry\t5\r\n"));
            ReadSettingsFile();
            EXPECT_TRUE(TakeSettingsReadNotice().isEmpty());
            EXPECT_TRUE(WriteSettingsFile(&error)) << S(error);
        }
        // What lay at .unread before is there as it was.
        const QFileInfo first(path + ".unread");
        EXPECT_TRUE(first.exists());
        if (first.isFile())
            EXPECT_EQ(ReadAll(first.filePath()), older);
        EXPECT_EQ(start.beside(), QStringList { "start" }) << "nothing written outside the start folder";
    }
    SetSettingsWindow(nullptr);
}

// The count of saves stops at its largest value: the save goes on, in
// either language, and the file reads back.
TEST(LocalFaults, CounterAtItsLimitNeverBlocksTheSave)
{
    LanguageGuard language;
    StoredSettingsWindow window;
    SetSettingsWindow(&window);
    for (Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        StartFolder start;
        ExecuteCount = std::numeric_limits<int32_t>::max();
        QString error;
        ASSERT_TRUE(WriteSettingsFile(&error)) << S(error);
        EXPECT_TRUE(QString::fromUtf8(ReadAll(SettingsFilePath())).contains("Execute Count\t2147483647\r\n"));
        ExecuteCount = 0;
        TakeSettingsReadNotice();
        ReadSettingsFile();
        EXPECT_TRUE(TakeSettingsReadNotice().isEmpty());
        EXPECT_EQ(ExecuteCount, std::numeric_limits<int32_t>::max());
        EXPECT_TRUE(WriteSettingsFile(&error)) << S(error);
    }
    ExecuteCount = 0;
    SetSettingsWindow(nullptr);
}

// A lock file that cannot be written tells why (no room), never that
// another copy may use the database; the run goes on without a lock.
TEST(LocalFaults, LockFileOnAFullDiskNamesTheReason)
{
    LanguageGuard language;
    for (Language lang : { Language::English, Language::Japanese }) {
        SCOPED_TRACE(lang == Language::English ? "EN" : "JP");
        SetCurrentLanguage(lang);
        PathsGuard guard;
        SmallTmpfs fs(256 * 1024);
        ZD_SKIP_UNLESS_MOUNTED(fs);
        DataLocation = fs.path();
        ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
        ReleaseDatabaseLock();
        const QString lock = fs.filePath("ZD4400.LCK");
        ASSERT_FALSE(QFileInfo::exists(lock));
        ASSERT_TRUE(fs.Fill());
        const DatabaseOpenResult r = OpenDatabaseLocked();
        EXPECT_EQ(r.state, DatabaseLockState::Unlocked);
        EXPECT_EQ(r.message, LoadResText(22250, Native(lock), qt_error_string(ENOSPC)));
        EXPECT_FALSE(DatabaseLockHeld());
        fs.Free();
    }
}

// A folder the lock file cannot be made in (without root: root may write
// into any folder) names the system's reason.
TEST(LocalFaults, LockFileInAReadOnlyFolderNamesTheReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    PathsGuard guard;
    QTemporaryDir dir;
    DataLocation = dir.path();
    ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
    ReleaseDatabaseLock();
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    const DatabaseOpenResult r = OpenDatabaseLocked();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(r.state, DatabaseLockState::Unlocked);
    EXPECT_EQ(r.message, LoadResText(22250, Native(dir.path() + "/ZD4400.LCK"), qt_error_string(EACCES)));
}

// The part of a text before where its parameter goes.
QString Before(int id, const QString& other = QString())
{
    const QString text = other.isNull() ? LoadResText(id, QStringLiteral("@@"))
                                        : LoadResText(id, other, QStringLiteral("@@"));
    return text.left(text.indexOf(QStringLiteral("@@")));
}

// A file at ZD4400.mdb that holds another program's tables, a trigger on a
// table of ours, damage the engine finds, or that the engine cannot read, is
// refused with a text naming it and why, before anything is written into it:
// no table added, no lock file made, no path for the run's tasks, and each
// task that would use it is told that it was refused.
TEST(LocalFaults, DatabaseThatIsNotOursIsRefusedUntouched)
{
    LanguageGuard language;
    auto sqlite = [](const QString& path, const QStringList& statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign-fixture");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& s : statements)
                ASSERT_TRUE(q.exec(s)) << S(s);
            db.close();
        }
        QSqlDatabase::removeDatabase("foreign-fixture");
    };
    const QString zapEvents = "Create Trigger zap After Insert On Interval_Event Begin "
                              "Delete From Interval_Event Where SeqNo = new.SeqNo; End";
    const QString renameLogs = "Create Trigger rename_logs After Insert On Log_Head Begin "
                               "Update Log_Head Set Names = 'x' || new.Names Where SeqNo = new.SeqNo; End";
    auto damagedIndex = [&](const QString& p) {
        ASSERT_TRUE(CreateDatabase(p));
        QStringList rows;
        for (int i = 1; i <= 50; ++i)
            rows << QString(
                "Insert Into Power_Event (SeqNo, RelNo, Dates) Values (%1, %1, '2024-01-01 00:00:00')")
                        .arg(i);
        sqlite(p, rows);
        ASSERT_TRUE(DamageIndexPage(p, "IX_Power_Event_RelNo"));
    };
    struct Case {
        const char* name;
        Language language;
        std::function<void(const QString& path)> make;
        int head; // the text that names the refusal
        std::function<QString()> reason; // empty: the engine's own words
    };
    const Case cases[] = {
        { "another program's tables", Language::English,
            [&](const QString& p) {
                sqlite(p,
                    { "Create Table Customers (Id Integer, Name Text)",
                        "Insert Into Customers Values (1, 'x')" });
            },
            22255, [] { return LoadResText(22256, "Customers"); } },
        { "a Log_Head of another kind", Language::Japanese,
            [&](const QString& p) {
                sqlite(p,
                    { "Create Table Log_Head (SeqNo Integer, Names Text, UserID Text, StationID Text, "
                      "SerialNo Text, RomNum Integer)" });
            },
            22255, [] { return LoadResText(22257, "Log_Head", "types"); } },
        { "ours with one of another program", Language::English,
            [&](const QString& p) {
                ASSERT_TRUE(CreateDatabase(p));
                sqlite(p, { "Create Table Orders (Id Integer)" });
            },
            22255, [] { return LoadResText(22256, "Orders"); } },
        { "ours with a trigger that deletes the events stored", Language::English,
            [&](const QString& p) {
                ASSERT_TRUE(CreateDatabase(p));
                sqlite(p, { zapEvents });
            },
            22758, [] { return LoadResText(22661, "zap", "Interval_Event"); } },
        { "ours with a trigger that renames the logs stored", Language::Japanese,
            [&](const QString& p) {
                ASSERT_TRUE(CreateDatabase(p));
                sqlite(p, { renameLogs });
            },
            22758, [] { return LoadResText(22661, "rename_logs", "Log_Head"); } },
        { "a damaged index page", Language::English, damagedIndex, 22660, nullptr },
        { "a damaged index page", Language::Japanese, damagedIndex, 22660, nullptr },
        { "garbage bytes", Language::English,
            [](const QString& p) {
                QByteArray junk;
                for (int i = 0; i < 8192; ++i)
                    junk += char((i * 7919 + 13) & 0xFF);
                ASSERT_TRUE(WriteAll(p, junk));
            },
            22258, nullptr },
        { "a damaged database", Language::Japanese,
            [](const QString& p) {
                ASSERT_TRUE(CreateDatabase(p));
                QFile f(p);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.seek(100));
                ASSERT_EQ(f.write(QByteArray(2000, '\x5A')), 2000);
            },
            22258, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.language == Language::Japanese ? " (JP)" : " (EN)"));
        SetCurrentLanguage(c.language);
        PathsGuard guard;
        StartFolder start;
        DataLocation = start.path;
        const QString db = start.file("ZD4400.mdb");
        c.make(db);
        const QByteArray before = ReadAll(db);
        const DatabaseOpenResult r = OpenDatabaseLocked();
        EXPECT_EQ(r.state, DatabaseLockState::Unlocked);
        QString reason;
        if (c.reason) {
            reason = c.reason();
            EXPECT_EQ(r.message,
                LoadResText(c.head, Native(db), reason, Native(SettingsFilePath()), LoadResText(22759)));
        } else {
            // The engine's words, introduced as its own, after the file's path;
            // then what to do.
            const QString head = Before(c.head, Native(db)) + Before(22663);
            EXPECT_TRUE(r.message.startsWith(head)) << S(r.message) << "\n" << S(head);
            const QString full = LoadResText(c.head, Native(db), QString(), QString(), LoadResText(22759));
            EXPECT_TRUE(r.message.endsWith(full.mid(full.lastIndexOf('\n')))) << S(r.message);
            reason = r.message.mid(Before(c.head, Native(db)).size());
            reason = reason.section(QRegularExpression("[\r\n]"), 0, 0);
            // what the text puts after the reason on its line (its full stop)
            const QString after = full.mid(Before(c.head, Native(db)).size()).section(QRegularExpression("[\r\n]"), 0, 0);
            EXPECT_TRUE(reason.endsWith(after)) << S(reason);
            reason.chop(after.size());
            EXPECT_GT(reason.size(), Before(22663).size() + 2) << "the engine's words, never none";
        }
        // A task that would use the database is told it was refused, and why.
        EXPECT_EQ(S(RefusedDatabaseText()), S(LoadResText(22662, Native(db), reason)));
        {
            DbConnection conn;
            EXPECT_FALSE(conn.isOpen());
            EXPECT_EQ(conn.errorText(), RefusedDatabaseText());
            DbStoreStep step;
            EXPECT_FALSE(step.isOpen());
        }
        EXPECT_EQ(ReadAll(db), before) << "nothing written into it";
        EXPECT_TRUE(DatabasePath.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(start.file("ZD4400.LCK")));
        EXPECT_FALSE(DatabaseLockHeld());
        EXPECT_EQ(start.beside(), QStringList { "start" });
    }
}

namespace {

// The program's definition of table with extra put at the end of its column list.
QString WithAtEnd(const QString& definition, const QString& extra)
{
    const qsizetype close = definition.lastIndexOf(')');
    return definition.left(close) + extra + definition.mid(close);
}

} // namespace

// One of the program's tables made again by another tool (the sqlite3 shell)
// with a constraint the program never writes is refused at start, naming
// it: a uniqueness with any conflict clause (REPLACE and IGNORE lose logs
// after a download told as complete), a CHECK, a NOT NULL, another type,
// key, collation, column or order, WITHOUT ROWID, a unique index. What the
// program made itself, now or in an older version, and the same definition
// written another way, are taken. A refusal says what the start wrote: nothing,
// or the engine's rollback of a cut transaction.
TEST(LocalFaults, TableOfOursMadeOtherwiseIsRefusedNamingWhat)
{
    LanguageGuard language;
    auto logHeadAs = [](std::function<QString(const QString&)> edit) {
        return TableMadeAgainSql("Log_Head", edit);
    };
    auto logHeadWith = [&](const QString& extra) {
        return logHeadAs([extra](const QString& d) { return WithAtEnd(d, extra); });
    };
    auto replaced = [](const QString& from, const QString& to) {
        return [from, to](const QString& d) {
            QString out = d;
            EXPECT_TRUE(out.contains(from)) << S(from);
            return out.replace(from, to);
        };
    };
    // Leak and cLatestBumpHist as an older version left them
    const QString oldLeak = "Drop Table Leak; Drop Table cLatestBumpHist;\n"
        + QString(TableDefinition("Leak"))
              .replace("FolderID Varchar(10),Mode Varchar(5),WriteDates Date,Dates Date,",
                  "WriteDates Date,Dates Date,Mode Varchar(5),")
        + "\n";
    struct Case {
        QString name;
        QString sql; // run by the sqlite3 shell on a file the program made
        int head; // 0: taken
        std::function<QString()> reason;
        bool cut = false; // a transaction cut half-way left its journal
        Language language = Language::English;
    };
    std::vector<Case> cases;
    for (const char* clause : { "REPLACE", "IGNORE", "ABORT", "FAIL", "ROLLBACK" }) {
        const QString unique = QString("UNIQUE(SerialNo, Types) ON CONFLICT %1").arg(clause);
        cases.push_back({ unique, logHeadWith(", " + unique), 22758,
            [unique] { return LoadResText(22755, "Log_Head", unique); }, QString(clause) == "REPLACE",
            QString(clause) == "IGNORE" ? Language::Japanese : Language::English });
    }
    const struct {
        const char* name;
        const char* from;
        const char* to;
    } columns[] = {
        { "a unique column", "SerialNo Varchar(20),", "SerialNo Varchar(20) UNIQUE ON CONFLICT IGNORE," },
        { "a NOT NULL", "Names Varchar(40),", "Names Varchar(40) NOT NULL," },
        { "another type", "SerialNo Varchar(20),", "SerialNo Integer," },
        { "a key that replaces", "SeqNo Integer CONSTRAINT SeqNoKey PRIMARY KEY,",
            "SeqNo Integer CONSTRAINT SeqNoKey PRIMARY KEY ON CONFLICT REPLACE," },
        { "a collation", "Names Varchar(40),", "Names Varchar(40) COLLATE NOCASE," },
        { "a default", "Dcount Integer,", "Dcount Integer DEFAULT 0," },
    };
    for (const auto& c : columns) {
        const QString from = QString(c.from).chopped(1), to = QString(c.to).chopped(1);
        cases.push_back({ c.name, logHeadAs(replaced(c.from, c.to)), 22758,
            [from, to] { return LoadResText(22754, "Log_Head", to, from); } });
    }
    cases.push_back({ "a CHECK", logHeadWith(", CHECK (Types <> 2)"), 22758,
        [] { return LoadResText(22755, "Log_Head", "CHECK (Types <> 2)"); }, false, Language::Japanese });
    cases.push_back({ "WITHOUT ROWID", logHeadAs(replaced(");", ") WITHOUT ROWID;")), 22758,
        [] { return LoadResText(22755, "Log_Head", "WITHOUT ROWID"); } });
    cases.push_back({ "a column more", logHeadWith(", Note Text"), 22758,
        [] { return LoadResText(22753, "Log_Head", "Note Text"); } });
    cases.push_back({ "another order",
        logHeadAs(replaced("UserID Varchar(20),StationID Varchar(20)", "StationID Varchar(20),UserID Varchar(20)")),
        22758, [] { return LoadResText(22756, "Log_Head"); } });
    cases.push_back({ "a unique index", "Create Unique Index My_Heads On Log_Head (SerialNo, Types, Dates);", 22758,
        [] { return LoadResText(22757, "My_Heads", "Log_Head"); } });
    cases.push_back({ "an older Leak given FolderID of another type", oldLeak + "Alter Table Leak Add FolderID Integer;",
        22758, [] { return LoadResText(22754, "Leak", "FolderID Integer", "FolderID varchar(10)"); } });
    cases.push_back({ "a trigger, with a cut transaction",
        "Create Trigger zap After Insert On Log_Head Begin Delete From Log_Head; End;", 22758,
        [] { return LoadResText(22661, "zap", "Log_Head"); }, true, Language::Japanese });
    // taken
    cases.push_back({ "as the program makes it", "", 0, nullptr });
    cases.push_back({ "an older version's, without FolderID in Leak", oldLeak, 0, nullptr });
    cases.push_back({ "an older version's, upgraded", oldLeak + "alter Table Leak add FolderID varchar(10);", 0, nullptr });
    cases.push_back({ "the program's definition written another way",
        logHeadAs([](const QString& d) {
            return QString(d)
                .replace("Create Table Log_Head (", "CREATE TABLE \"Log_Head\" ( -- made again\n  ")
                .replace("SeqNo Integer CONSTRAINT SeqNoKey PRIMARY KEY", "[SeqNo] INTEGER PRIMARY KEY")
                .replace("Varchar(", "VARCHAR ( ")
                .replace("SerialNo", "`serialno`")
                .replace(",", " /* , */ ,\n  ");
        }),
        0, nullptr });

    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.name) + (c.language == Language::Japanese ? " (JP)" : " (EN)"));
        SetCurrentLanguage(c.language);
        PathsGuard guard;
        StartFolder start;
        QTemporaryDir made;
        DataLocation = start.path;
        const QString db = start.file("ZD4400.mdb");
        const QString source = c.cut ? made.filePath("ZD4400.mdb") : db;
        ASSERT_TRUE(CreateDatabase(source));
        QString said;
        if (!c.sql.isEmpty())
            ASSERT_TRUE(RunSqliteShell(source, c.sql, &said)) << S(said) << "\n" << S(c.sql);
        if (c.cut)
            ASSERT_TRUE(LeaveCutTransaction(source, db));
        const QByteArray before = ReadAll(db);
        const DatabaseOpenResult r = OpenDatabaseLocked();
        if (c.head == 0) {
            EXPECT_EQ(r.state, DatabaseLockState::Locked);
            EXPECT_TRUE(r.message.isEmpty()) << S(r.message);
            EXPECT_EQ(DatabasePath, db);
            continue;
        }
        EXPECT_EQ(r.state, DatabaseLockState::Unlocked);
        const QString reason = c.reason();
        EXPECT_EQ(S(r.message),
            S(LoadResText(c.head, Native(db), reason, Native(SettingsFilePath()), LoadResText(c.cut ? 22760 : 22759))));
        EXPECT_EQ(S(RefusedDatabaseText()), S(LoadResText(22662, Native(db), reason)));
        EXPECT_TRUE(DatabasePath.isEmpty());
        if (c.cut) {
            EXPECT_FALSE(QFileInfo::exists(db + "-journal")) << "the engine played it back";
            EXPECT_EQ(RowsOf(db, "Select count(*) From Power_Event").value(0).value(0).toInt(), 0);
        } else {
            EXPECT_EQ(ReadAll(db), before) << "nothing written into it";
        }
    }
}
