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
// Qt's queries come shared with the step that keeps them.
QSqlQuery& Run(const std::shared_ptr<QSqlQuery>& q) { return *q; }
DbStatement& Run(DbStatement& s) { return s; }

template <typename Prepare>
bool StoreRecord(Prepare prepare, int seq, bool failSecond)
{
    DbConnection c;
    if (!c.isOpen())
        return false;
    DbTransaction tx(c.db());
    auto q = prepare(c.db(), "Insert Into Log_Head (SeqNo, Types) Values (?, 2)");
    Run(q).addBindValue(seq);
    if (!Run(q).exec())
        return false;
    auto d = prepare(c.db(),
        failSecond ? "Insert Into NoSuchTable (SeqNo) Values (?)"
                   : "Insert Into Alarm_Data (SeqNo, RelNo) Values (?, ?)");
    Run(d).addBindValue(seq);
    if (!failSecond)
        Run(d).addBindValue(seq);
    if (!Run(d).exec())
        return false;
    return tx.commit();
}

bool StoreRecord(bool fast, int seq, bool failSecond)
{
    auto qt = [](QSqlDatabase& db, const char* sql) { return DbPrepared(db, QString::fromLatin1(sql)); };
    auto own = [](QSqlDatabase& db, const char* sql) { return DbFastPrepared(db, QString::fromLatin1(sql)); };
    return fast ? StoreRecord(own, seq, failSecond) : StoreRecord(qt, seq, failSecond);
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

// The engine takes back a step's whole transaction by itself (as on a full
// disk, an I/O error or no memory; here a statement ends it): no later
// record runs outside it, not a record's own savepoint nor a statement the
// step keeps, and the step commits nothing; the next step stores again.
TEST(StoreStep, ATransactionTheEngineEndedStoresNothingMore)
{
    for (const bool fast : { false, true }) {
        SCOPED_TRACE(fast ? "the store's own statements" : "Qt's queries");
        TestDatabase db;
        ASSERT_TRUE(db.ok());
        {
            DbStoreStep step;
            ASSERT_TRUE(step.isOpen());
            EXPECT_TRUE(StoreRecord(fast, 1, false));
            {
                DbConnection c;
                QSqlQuery q(c.db());
                ASSERT_TRUE(q.exec("Rollback"));
                q.finish();
                DbStatement kept = DbFastPrepared(c.db(), "Insert Into Log_Head (SeqNo, Types) Values (?, 2)");
                kept.addBindValue(3);
                EXPECT_FALSE(kept.exec()) << "a statement of the step runs only inside it";
            }
            EXPECT_FALSE(StoreRecord(fast, 2, false)) << "a later record is refused";
            EXPECT_TRUE(DbStoreStep::TransactionLost());
            EXPECT_FALSE(step.commit());
            EXPECT_FALSE(step.errorText().isEmpty());
        }
        EXPECT_EQ(db.Count("Log_Head"), 0);
        EXPECT_EQ(db.Count("Alarm_Data"), 0);
        {
            DbStoreStep step;
            EXPECT_FALSE(DbStoreStep::TransactionLost());
            EXPECT_TRUE(StoreRecord(fast, 4, false));
            EXPECT_TRUE(step.commit());
        }
        EXPECT_EQ(db.Rows("Select SeqNo From Log_Head"), (QList<QVariantList> { { 4 } }));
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

namespace {

// The connection a DbConnection inside the running step gets.
QString StepConnectionName()
{
    DbConnection c;
    return c.db().connectionName();
}

} // namespace

// The steps of one download share one connection, each still its own
// transaction: what one step committed is in the file before the next begins,
// a step that goes back takes only its own rows, and the connection ends with
// the session.
TEST(StoreStep, SessionKeepsOneConnectionForItsSteps)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    QString first;
    {
        DbStoreSession session;
        {
            DbStoreStep step;
            ASSERT_TRUE(step.isOpen());
            first = StepConnectionName();
            EXPECT_TRUE(StoreRecord(true, 1, false));
            EXPECT_FALSE(StoreRecord(true, 2, true));
            EXPECT_TRUE(step.commit());
        }
        EXPECT_EQ(db.Count("Log_Head"), 1) << "committed when the step ended";
        EXPECT_FALSE(QFileInfo::exists(DatabasePath + "-journal"));
        EXPECT_TRUE(QSqlDatabase::connectionNames().contains(first)) << "kept for the next step";
        {
            DbStoreStep step;
            ASSERT_TRUE(step.isOpen());
            EXPECT_EQ(StepConnectionName(), first);
            EXPECT_TRUE(StoreRecord(true, 3, false));
            // No commit: this step alone goes back, and its connection with it.
        }
        EXPECT_EQ(db.Count("Log_Head"), 1);
        EXPECT_FALSE(QSqlDatabase::connectionNames().contains(first));
        QString second;
        {
            DbStoreStep step;
            ASSERT_TRUE(step.isOpen());
            second = StepConnectionName();
            EXPECT_NE(second, first) << "a fresh connection after a step that went back";
            EXPECT_TRUE(StoreRecord(false, 4, false));
            EXPECT_TRUE(step.commit());
        }
        {
            DbStoreStep step;
            EXPECT_EQ(StepConnectionName(), second);
            EXPECT_TRUE(StoreRecord(false, 5, false));
            EXPECT_TRUE(step.commit());
        }
        EXPECT_EQ(db.Rows("Select SeqNo From Log_Head Order By SeqNo"), (QList<QVariantList> { { 1 }, { 4 }, { 5 } }));
        EXPECT_TRUE(QSqlDatabase::connectionNames().contains(second));
        first = second;
    }
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(first)) << "closed with the session";
    EXPECT_EQ(db.Count("Alarm_Data"), 3);
}
