// A store step of a download: one connection and one transaction for all its
// records, each record's own store a savepoint inside it.
#include "Database.h"
#include "DbStatement.h"
#include "Globals.h"
#include "TestDatabase.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// One record's store: two rows in its own transaction; the second fails when
// asked to. Through Qt's queries or the store's own statements.
template <typename Statement, typename Prepare>
bool StoreRecord(Prepare prepare, int seq, bool failSecond)
{
    DbConnection c;
    if (!c.isOpen())
        return false;
    DbTransaction tx(c.db());
    Statement q = prepare(c.db(), "Insert Into Log_Head (SeqNo, Types) Values (?, 2)");
    q.addBindValue(seq);
    if (!q.exec())
        return false;
    Statement d = prepare(c.db(),
        failSecond ? "Insert Into NoSuchTable (SeqNo) Values (?)"
                   : "Insert Into Alarm_Data (SeqNo, RelNo) Values (?, ?)");
    d.addBindValue(seq);
    if (!failSecond)
        d.addBindValue(seq);
    if (!d.exec())
        return false;
    return tx.commit();
}

bool StoreRecord(bool fast, int seq, bool failSecond)
{
    auto qt = [](QSqlDatabase& db, const char* sql) { return DbPrepared(db, QString::fromLatin1(sql)); };
    auto own = [](QSqlDatabase& db, const char* sql) { return DbFastPrepared(db, QString::fromLatin1(sql)); };
    return fast ? StoreRecord<DbStatement>(own, seq, failSecond) : StoreRecord<QSqlQuery>(qt, seq, failSecond);
}

} // namespace

TEST(StoreStep, RecordsShareOneTransaction)
{
    for (const bool fast : { false, true }) {
        SCOPED_TRACE(fast ? "the store's own statements" : "Qt's queries");
        TestDatabase db;
        ASSERT_TRUE(db.ok());
        {
            DbStoreStep step;
            ASSERT_TRUE(step.isOpen());
            EXPECT_TRUE(StoreRecord(fast, 1, false));
            EXPECT_FALSE(StoreRecord(fast, 2, true)) << "its half-written row goes back alone";
            EXPECT_TRUE(StoreRecord(fast, 3, false));
            {
                DbStoreStep inner; // inside a running step it adds nothing
                EXPECT_TRUE(inner.commit());
            }
            EXPECT_TRUE(StoreRecord(fast, 4, false));
            EXPECT_TRUE(step.commit());
        }
        EXPECT_EQ(
            db.Rows("Select SeqNo From Log_Head Order By SeqNo"), (QList<QVariantList> { { 1 }, { 3 }, { 4 } }));
        EXPECT_EQ(db.Count("Alarm_Data"), 3);

        {
            DbStoreStep step;
            EXPECT_TRUE(StoreRecord(fast, 5, false));
            // No commit: the whole step goes back.
        }
        EXPECT_EQ(db.Count("Log_Head"), 3);
        // Without a step every record commits on its own again.
        EXPECT_TRUE(StoreRecord(fast, 6, false));
        EXPECT_EQ(db.Count("Log_Head"), 4);
    }
}

// A step's commit is on the disk when it returns (the instrument is cleared
// only after every step committed): the rollback journal with full syncs.
TEST(StoreStep, CommitSyncsFully)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    {
        DbStoreStep step;
        ASSERT_TRUE(step.isOpen());
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("PRAGMA synchronous") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 2) << "FULL";
        ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
        EXPECT_EQ(q.value(0).toString(), "delete");
        q.finish();
        EXPECT_TRUE(StoreRecord(true, 1, false));
        EXPECT_TRUE(step.commit());
    }
    EXPECT_EQ(db.Count("Log_Head"), 1);
    EXPECT_FALSE(QFileInfo::exists(DatabasePath + "-journal")) << "the commit ran to its end";
}
