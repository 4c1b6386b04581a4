// The store's own statements (DbStatement) against Qt's QSQLITE queries: the
// same values stored in the same forms, rows read back, failures reported.
#include "Database.h"
#include "DbStatement.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// An untyped column keeps what was bound as it was bound; a typed one shows
// its affinity's conversion.
const char* const kTable = "Create Table Forms (K Integer, A, N Integer, T Text, F Float)";

// Pairs typeof with quote for the four value columns, so the comparison happens on SQLite's own
// text for them. quote writes Null, '' and X'' differently and typeof tells 42 from 42.0,
// differences that a converted QVariant could hide.
QList<QVariantList> Forms(TestDatabase& db, int key)
{
    return db.Rows("Select typeof(A), quote(A), typeof(N), quote(N), typeof(T), quote(T), typeof(F), quote(F) "
                   "From Forms Where K=?",
        { key });
}

} // namespace

TEST(DbStatement, BindsEveryValueAsQtDoes)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    DbConnection c;
    ASSERT_TRUE(c.isOpen());
    ASSERT_TRUE(QSqlQuery(c.db()).exec(kTable));
    // Covers untyped and typed nulls, a null string with and without DbText, and integers beyond
    // 32 bits or beyond the signed range, such as 4000000000. The text "12" stays text in A but
    // becomes the integer 12 in N, through that column's affinity.
    const QVariant values[] = { QVariant(), QVariant(QMetaType::fromType<int>()), QVariant(QString()),
        DbText(QString()), QVariant(QStringLiteral("text 日本")), QVariant(42), QVariant(int16_t(-7)),
        QVariant(true), QVariant(0.1), DbSingle(0.1f), QVariant(qint64(1) << 40), QVariant(uint(4000000000u)),
        QVariant(QByteArray("\x01\x02", 2)), QVariant(QByteArray()), QVariant(QStringLiteral("12")),
        DbDate(45000.5) };
    const QString insert = QStringLiteral("Insert Into Forms (K, A, N, T, F) Values (?, ?, ?, ?, ?)");
    int key = 0;
    for (const QVariant& v : values) {
        SCOPED_TRACE(key);
        QSqlQuery qt(c.db());
        ASSERT_TRUE(qt.prepare(insert));
        DbStatement own(c.db(), insert);
        ASSERT_TRUE(own.isValid());
        // Both rows go into one table: Qt's under the even key, the store's under the odd one, so
        // value 3 gives rows 6 and 7. K is the first placeholder and has to be bound before the
        // loop fills the other four.
        qt.addBindValue(2 * key);
        own.addBindValue(2 * key + 1);
        // The same value goes to A, N, T and F, which puts it through no affinity, then integer,
        // text and real affinity.
        for (int i = 0; i < 4; ++i) {
            qt.addBindValue(v);
            own.addBindValue(v);
        }
        ASSERT_TRUE(qt.exec());
        ASSERT_TRUE(own.exec()) << own.lastError().text().toStdString();
        EXPECT_EQ(Forms(db, 2 * key + 1), Forms(db, 2 * key));
        ++key;
    }
}

// A placeholder's text is read in place: bound again, longer, shorter, in
// other scripts or empty, each run stores what it was given, and a look-up
// keeps its text while its rows are read.
TEST(DbStatement, ATextBoundAgainStoresWhatWasGiven)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    DbConnection c;
    ASSERT_TRUE(QSqlQuery(c.db()).exec(kTable));
    // Long text follows short and short follows long, so a length kept from the previous run would
    // show. The fifth entry is empty but not null.
    const QString texts[] = { QStringLiteral("short"), QString(300, QLatin1Char('x')), QStringLiteral("µg/m³"),
        QStringLiteral("ガス 検知"), QStringLiteral(""), QStringLiteral("a"), QStringLiteral("末尾のxyz") };
    DbStatement ins(c.db(), "Insert Into Forms (K, T, A) Values (?, ?, ?)");
    int k = 0;
    for (const QString& t : texts) {
        // K counts from 1, and k ends as the number of rows written, 7, which the look-up below
        // uses as its expected count.
        ins.addBindValue(++k);
        ins.addBindValue(t);
        ins.addBindValue(QStringLiteral("same"));
        ASSERT_TRUE(ins.exec());
    }
    const QList<QVariantList> rows = db.Rows("Select T, typeof(T) From Forms Order By K");
    // Stops here on a wrong row count, because the loop below indexes texts by row number.
    ASSERT_EQ(rows.size(), qsizetype(std::size(texts)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0].toString(), texts[i]) << i;
        EXPECT_EQ(rows[i][1].toString(), "text") << "an empty text stays a text, not Null";
    }
    DbStatement sel(c.db(), "Select K From Forms Where A=? Order By K");
    // "same" matches all 7 rows, "other" none, and "same" again shows that a run without rows
    // leaves the statement usable. Reading to the end is enough before the next bind; finish is
    // not called here.
    for (const QString& a : { QStringLiteral("same"), QStringLiteral("other"), QStringLiteral("same") }) {
        sel.addBindValue(a);
        ASSERT_TRUE(sel.exec());
        int n = 0;
        while (sel.next())
            ++n;
        EXPECT_EQ(n, a == "same" ? k : 0) << a.toStdString();
    }
}

TEST(DbStatement, ReadsRowsAndRunsAgain)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    DbConnection c;
    ASSERT_TRUE(QSqlQuery(c.db()).exec(kTable));
    DbStatement ins(c.db(), "Insert Into Forms (K, T) Values (?, ?)");
    for (int k = 1; k <= 3; ++k) {
        ins.addBindValue(k);
        // T is K times ten as text, so a row read back can be checked from its own key.
        ins.addBindValue(QString::number(k * 10));
        ASSERT_TRUE(ins.exec());
    }
    DbStatement sel(c.db(), "Select K, T, F From Forms Where K>=? Order By K");
    // Starting keys 2, 1 and 4 expect two rows, three rows and none, so the result grows and then
    // vanishes between runs of one statement.
    for (int from : { 2, 1, 4 }) {
        sel.addBindValue(from);
        ASSERT_TRUE(sel.exec());
        QList<int> keys;
        while (sel.next()) {
            keys << sel.value(0).toInt();
            EXPECT_EQ(sel.value(1).toString(), QString::number(keys.last() * 10));
            // F was left out of the insert and reads as Null, a column that exists but holds
            // nothing; index 3 lies past the three selected columns and gives an invalid QVariant
            // instead.
            EXPECT_TRUE(sel.value(2).isNull());
            EXPECT_FALSE(sel.value(3).isValid()) << "no such column";
        }
        QList<int> want;
        for (int k = from; k <= 3; ++k)
            want << k;
        EXPECT_EQ(keys, want);
    }
    // a look-up ended early leaves nothing open: the table can be changed
    sel.addBindValue(1);
    // Stops on the first of three rows, so the statement is still in the middle of its result.
    ASSERT_TRUE(sel.exec() && sel.next());
    // Has to come before the drop: SQLite refuses to drop a table while a statement on the same
    // connection is still reading.
    sel.finish();
    EXPECT_TRUE(QSqlQuery(c.db()).exec("Drop Table Forms"));
}

TEST(DbStatement, FailuresAreReported)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    DbConnection c;
    ASSERT_TRUE(c.isOpen());
    // The missing table is found when the statement is prepared, so isValid is already false
    // before exec; exec then fails as well and the error text still names the table.
    DbStatement bad(c.db(), "Insert Into NoSuchTable Values (?)");
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(bad.exec());
    EXPECT_NE(bad.lastError().text().indexOf("NoSuchTable"), -1);

    DbStatement ins(c.db(), "Insert Into Log_Head (SeqNo, Types) Values (?, 2)");
    ins.addBindValue(1);
    ASSERT_TRUE(ins.exec());
    ins.addBindValue(1);
    EXPECT_FALSE(ins.exec()) << "a second row of that SeqNo";
    EXPECT_FALSE(ins.lastError().text().isEmpty());
    EXPECT_FALSE(ins.exec()) << "no value bound";
    // Binding starts over after a failed run: this 2 goes to the first placeholder, not behind the
    // earlier 1. The final count of 2 stands for SeqNo 1 and 2.
    ins.addBindValue(2);
    EXPECT_TRUE(ins.exec()) << "the next run starts clean";
    EXPECT_EQ(db.Count("Log_Head"), 2);

    // A default-made QSqlDatabase has no usable driver, and the constructor has to cope with that
    // and report it through isValid.
    QSqlDatabase none;
    DbStatement closed(none, "Select 1");
    EXPECT_FALSE(closed.isValid());
}
