// The SQL-text reader of the trust check, over a table of definitions: the
// texts of a table of ours it must read as the program's own definition, and
// those it must refuse, each refusal naming what is made otherwise.
#include "Database.h"
#include "SqlNames.h"
#include "TableShape.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The program's definition of table as the engine keeps it (without its
// closing ";").
QString Kept(const QString& table)
{
    QString sql = TableDefinition(table);
    EXPECT_TRUE(sql.endsWith(';'));
    sql.chop(1);
    return sql;
}

// The same with from replaced by to (from must be in it).
QString Edited(const QString& table, const QString& from, const QString& to)
{
    QString sql = Kept(table);
    EXPECT_TRUE(sql.contains(from)) << table.toStdString() << ": " << from.toStdString();
    return sql.replace(from, to);
}

} // namespace

TEST(TableShape, EveryTableAsTheProgramMakesItIsItsOwn)
{
    for (const QString& t : DatabaseTableNames()) {
        SCOPED_TRACE(t.toStdString());
        const TableShape shape = TableShapeOf(Kept(t));
        EXPECT_TRUE(shape.parsed);
        EXPECT_GT(shape.columns.size(), 1);
        EXPECT_EQ(TableMadeOtherwise(t, Kept(t)).toStdString(), "");
    }
}

// Texts of our tables as another tool may write them: the engine reads some
// as the program's own definition; any other is refused, naming the column
// or clause as the file writes it. A type split into two words is no type
// of ours: the engine takes a column's affinity from its type's text, so
// "VARC HAR(20)" would store the serial number 0012345678 as 12345678.
TEST(TableShape, ATextIsOursOnlyWhenTheEngineReadsItAsOurs)
{
    const QString oldLeak = Edited("Leak", "FolderID Varchar(10),Mode Varchar(5),WriteDates Date,Dates Date,",
        "WriteDates Date,Dates Date,Mode Varchar(5),");
    const struct {
        const char* what;
        QString table;
        QString sql;
        const char* named; // nullptr: ours
    } cases[] = {
        { "keywords in another case, spaced and on lines", "Log_Head",
            Edited("Log_Head", "Names Varchar(40),UserID Varchar(20)", "names VARCHAR ( 40 ) ,\n\tuserid varchar(20 )"),
            nullptr },
        { "quoted names", "Log_Head",
            Edited("Log_Head", "Create Table Log_Head (SeqNo Integer", "CREATE TABLE \"Log_Head\" ([SeqNo] Integer")
                .replace("SerialNo Varchar(20)", "`SerialNo` Varchar(20)"),
            nullptr },
        { "comments", "Power_Event",
            Edited("Power_Event", "LogCnt Long,", "LogCnt /* a count */ Long, -- the log's\n"), nullptr },
        { "the key's constraint named otherwise, or not named", "Alarm_Event",
            Edited("Alarm_Event", "CONSTRAINT SeqNoKey PRIMARY KEY", "PRIMARY KEY"), nullptr },
        { "an older Leak, without FolderID", "Leak", oldLeak, nullptr },
        { "an older Leak, FolderID added last", "Leak", oldLeak.chopped(1) + ",FolderID varchar(10))", nullptr },

        { "a type split into two words", "Log_Head", Edited("Log_Head", "SerialNo Varchar(20)", "SerialNo VARC HAR(20)"),
            "SerialNo VARC HAR(20)" },
        { "a type split into two words", "Log_Head", Edited("Log_Head", "Gas1Full Float", "Gas1Full FLO AT"),
            "Gas1Full FLO AT" },
        { "a type split into two words, spaced", "SnapShot",
            Edited("SnapShot", "Gas3Unit Varchar(5)", "Gas3Unit Var char ( 5 )"), "Gas3Unit Var char ( 5 )" },
        { "a type of two words", "Power_Event", Edited("Power_Event", "LogCnt Long", "LogCnt Long Integer"),
            "LogCnt Long Integer" },
        { "another type", "Log_Head", Edited("Log_Head", "SerialNo Varchar(20)", "SerialNo Integer"),
            "SerialNo Integer" },
        { "a NOT NULL", "Log_Head", Edited("Log_Head", "Names Varchar(40)", "Names Varchar(40) NOT NULL"),
            "Names Varchar(40) NOT NULL" },
        { "a default", "Log_Head", Edited("Log_Head", "Dcount Integer", "Dcount Integer DEFAULT 0"),
            "Dcount Integer DEFAULT 0" },
        { "a unique column", "Bump", Edited("Bump", "SerialNo Varchar(20)", "SerialNo Varchar(20) UNIQUE"),
            "SerialNo Varchar(20) UNIQUE" },
        { "a table constraint", "Log_Head", Edited("Log_Head", "KeptRest Integer)", "KeptRest Integer, UNIQUE(Names))"),
            "UNIQUE(Names)" },
        { "WITHOUT ROWID", "Power_Event", Edited("Power_Event", "YesNo)", "YesNo) WITHOUT ROWID"), "WITHOUT ROWID" },
        { "a column more", "Power_Event", Edited("Power_Event", "Power_Type YesNo", "Power_Type YesNo, Note Text"),
            "Note Text" },
        { "another order", "Log_Head",
            Edited("Log_Head", "UserID Varchar(20),StationID Varchar(20)", "StationID Varchar(20),UserID Varchar(20)"),
            "" },
        { "an older Leak given FolderID of another type", "Leak", oldLeak.chopped(1) + ",FolderID Integer)",
            "FolderID Integer" },
        { "a type with a ligature the engine does not fold", "Log_Head",
            Edited("Log_Head", "Gas1Full Float", QString::fromUtf8("Gas1Full \uFB02oat")),
            "Gas1Full \uFB02oat" },
        { "a name with a letter the engine does not fold", "Log_Head",
            Edited("Log_Head", "Names Varchar(40)", QString::fromUtf8("Name\u017F Varchar(40)")), "Name\u017F" },
        { "a space the engine does not take for one", "Log_Head",
            Edited("Log_Head", "SerialNo Varchar(20)", QString::fromUtf8("SerialNo Varchar\u00A0(20)")),
            "SerialNo Varchar" },
        // Log_Head as an older version made it, without its last column, and
        // that column of another type
        { "an older Log_Head", "Log_Head", Edited("Log_Head", ",KeptRest Integer", ""), nullptr },
        { "an older Log_Head given KeptRest of another type", "Log_Head",
            Edited("Log_Head", "KeptRest Integer", "KeptRest Text"), "KeptRest Text" },
        { "no table's text", "Power_Event", "Create View Power_Event As Select 1", "Create View Power_Event As Select 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.named ? std::string(": ") + c.named : std::string()));
        const QString otherwise = TableMadeOtherwise(c.table, c.sql);
        if (!c.named) {
            EXPECT_EQ(otherwise.toStdString(), "");
            continue;
        }
        EXPECT_FALSE(otherwise.isEmpty());
        EXPECT_TRUE(otherwise.contains(c.named)) << otherwise.toStdString();
    }
}

// Names compared as the engine compares them: ASCII letters in either case,
// any other letter only as itself, whatever Unicode folds it to.
TEST(TableShape, NamesCompareAsTheEngineComparesThem)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        { "Log_Head", "LOG_HEAD", true },
        { "leak", "Leak", true },
        { "Lea\u212A", "LEAK", false }, // Kelvin sign
        { "\uFB02oat", "FLOAT", false }, // ligature
        { "Name\u017F", "NAMES", false }, // long s
        { "\u00E9t\u00E9", "\u00C9T\u00C9", false }, // the engine folds no accented letter
        { "Leak", "Leak ", false },
    };
    QTemporaryDir dir;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlnames"));
    db.setDatabaseName(dir.filePath(QStringLiteral("names.db")));
    ASSERT_TRUE(db.open());
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameSqlName(a, b), c.same);
        EXPECT_EQ(SqlUpper(a) == SqlUpper(b), c.same);
        EXPECT_EQ(SqlLower(a) == SqlLower(b), c.same);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("Create Table \"%1\" (x)").arg(a)));
        EXPECT_EQ(DbHasTable(db, b), c.same);
        // the engine's own answer: b is a's name only when it cannot be made beside it
        const bool engine = q.exec(QStringLiteral("Create Table \"%1\" (x)").arg(b)) == false;
        EXPECT_EQ(engine, c.same);
        ASSERT_TRUE(q.exec(QStringLiteral("Drop Table \"%1\"").arg(a)));
        if (!c.same)
            q.exec(QStringLiteral("Drop Table \"%1\"").arg(b));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("sqlnames"));
}
