// A store step of a download: one connection and one transaction for all its
// records, each record's own store a savepoint inside it.
#include "Database.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// One record's store: two rows in its own transaction; the second fails when
// asked to.
bool StoreRecord(int seq, bool failSecond)
{
    DbConnection c;
    if (!c.isOpen())
        return false;
    DbTransaction tx(c.db());
    QSqlQuery q = DbPrepared(c.db(), "Insert Into Log_Head (SeqNo, Types) Values (?, 2)");
    q.addBindValue(seq);
    if (!q.exec())
        return false;
    QSqlQuery d = DbPrepared(c.db(),
        failSecond ? "Insert Into NoSuchTable (SeqNo) Values (?)"
                   : "Insert Into Alarm_Data (SeqNo, RelNo) Values (?, ?)");
    d.addBindValue(seq);
    if (!failSecond)
        d.addBindValue(seq);
    if (!d.exec())
        return false;
    return tx.commit();
}

} // namespace

TEST(StoreStep, RecordsShareOneTransaction)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    {
        DbStoreStep step;
        ASSERT_TRUE(step.isOpen());
        EXPECT_TRUE(StoreRecord(1, false));
        EXPECT_FALSE(StoreRecord(2, true)) << "its half-written row goes back alone";
        EXPECT_TRUE(StoreRecord(3, false));
        {
            DbStoreStep inner; // inside a running step it adds nothing
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(StoreRecord(4, false));
        EXPECT_TRUE(step.commit());
    }
    EXPECT_EQ(
        db.Rows("Select SeqNo From Log_Head Order By SeqNo"), (QList<QVariantList> { { 1 }, { 3 }, { 4 } }));
    EXPECT_EQ(db.Count("Alarm_Data"), 3);

    {
        DbStoreStep step;
        EXPECT_TRUE(StoreRecord(5, false));
        // No commit: the whole step goes back.
    }
    EXPECT_EQ(db.Count("Log_Head"), 3);
    // Without a step every record commits on its own again.
    EXPECT_TRUE(StoreRecord(6, false));
    EXPECT_EQ(db.Count("Log_Head"), 4);
}
