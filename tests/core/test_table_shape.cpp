// The SQL-text reader of the trust check, over a table of definitions: the
// texts of a table of ours it must read as the program's own definition, and
// those it must refuse, each refusal naming what is made otherwise.
#include "Database.h"
#include "TableShape.h"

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
        { "a table constraint", "Log_Head", Edited("Log_Head", "Gas5Ratio Float)", "Gas5Ratio Float, UNIQUE(Names))"),
            "UNIQUE(Names)" },
        { "WITHOUT ROWID", "Power_Event", Edited("Power_Event", "YesNo)", "YesNo) WITHOUT ROWID"), "WITHOUT ROWID" },
        { "a column more", "Power_Event", Edited("Power_Event", "Power_Type YesNo", "Power_Type YesNo, Note Text"),
            "Note Text" },
        { "another order", "Log_Head",
            Edited("Log_Head", "UserID Varchar(20),StationID Varchar(20)", "StationID Varchar(20),UserID Varchar(20)"),
            "" },
        { "an older Leak given FolderID of another type", "Leak", oldLeak.chopped(1) + ",FolderID Integer)",
            "FolderID Integer" },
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
