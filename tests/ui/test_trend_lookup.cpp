// The alarm trend found for an event of a browsed interval trend.
#include "Database.h"
#include "Globals.h"
#include "OleDate.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "TrendLookup.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// Stores alarm-trend rows in a test database at chosen distances from one fixed event and checks
// which one FindAlarmTrendAt returns, or -1 for none. The fixture pins the two search-window
// globals before a test and puts them back afterwards. Rows go in through addLog, placed in
// seconds from the event, and the lookup runs through find, which also expects an empty error
// text.
double eventDate()
{
    double d = 0;
    DateSerialOle(2024, 5, 1, 10, 15, 30, d);
    return d;
}

class TrendLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        savedBefore = TrendSearchBefore;
        savedAfter = TrendSearchAfter;
        // Seconds relative to the event: starts from 30 s before to 45 s after count, both ends
        // included. The edge cases below are written for these numbers.
        TrendSearchBefore = -30;
        TrendSearchAfter = 45;
    }
    void TearDown() override
    {
        TrendSearchBefore = savedBefore;
        TrendSearchAfter = savedAfter;
    }
    // A Log_Head row of the given kind starting offset seconds from the event.
    void addLog(int seqNo, int offsetSeconds, const QString& serial = QStringLiteral("SN0001"), int types = 2)
    {
        DbConnection c;
        QSqlQuery q(c.db());
        q.prepare("Insert Into Log_Head (SeqNo, Types, SerialNo, Dates) Values (?, ?, ?, ?)");
        q.addBindValue(seqNo);
        q.addBindValue(types);
        q.addBindValue(serial);
        // OLE dates count days, so seconds become day fractions; 86400.0 keeps the division in
        // floating point, where -30 / 86400 in integers would give 0.
        q.addBindValue(DbDate(eventDate() + offsetSeconds / 86400.0));
        ASSERT_TRUE(q.exec());
    }
    int32_t find(int32_t current = 1, const QString& serial = QStringLiteral("SN0001"))
    {
        QString error;
        const int32_t n = FindAlarmTrendAt(current, serial, eventDate(), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return n;
    }
    TestDatabase db;
    int16_t savedBefore = 0, savedAfter = 0;
};

TEST_F(TrendLookupTest, WindowEdgesOfTheDefaults)
{
    struct Case {
        int offset;
        bool found;
    };
    const Case cases[] = { { -31, false }, { -30, true }, { 45, true }, { 46, false }, { 0, true } };
    int seq = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        {
            DbConnection conn;
            QSqlQuery(conn.db()).exec("Delete From Log_Head");
        }
        addLog(++seq, c.offset);
        EXPECT_EQ(find(), c.found ? seq : -1);
    }
}

TEST_F(TrendLookupTest, NearestWinsAndATieKeepsTheEarlierStart)
{
    addLog(20, -20);
    addLog(21, 10);
    EXPECT_EQ(find(), 21);

    DbConnection conn;
    QSqlQuery(conn.db()).exec("Delete From Log_Head");
    // Both rows lie 10 s from the event; 30 wins although it was inserted second, so storage order
    // does not decide.
    addLog(31, 10); // stored first, starts later
    addLog(30, -10);
    EXPECT_EQ(find(), 30);
}

TEST_F(TrendLookupTest, WideWindowStillStopsShortOfTenMinutes)
{
    TrendSearchBefore = -900;
    TrendSearchAfter = 900;
    addLog(40, -600);
    addLog(41, 600);
    addLog(42, 700);
    EXPECT_EQ(find(), -1);
    addLog(43, 599);
    EXPECT_EQ(find(), 43);
}

TEST_F(TrendLookupTest, OnlyAlarmTrendsOfTheSameInstrumentOtherThanTheBrowsedLog)
{
    addLog(50, 5, QStringLiteral("SN0002"));
    addLog(51, 5, QStringLiteral("SN0001"), 1); // an interval trend
    addLog(52, 2);
    EXPECT_EQ(find(52), -1); // the browsed log itself
    EXPECT_EQ(find(1, QStringLiteral("SN0002")), 50);
    EXPECT_EQ(find(1, QStringLiteral("x' OR ''='")), -1);
    EXPECT_EQ(find(1, QStringLiteral("SN0001' OR SerialNo='SN0002")), -1);
}

TEST_F(TrendLookupTest, ADatabaseThatCannotBeOpenedIsReported)
{
    addLog(60, 0);
    const QString saved = DatabasePath;
    // The row at offset 0 would be found in the old database, so -1 shows that the new path was
    // used. A failed opening must not create the file either.
    DatabasePath = db.filePath("missing.mdb");
    QString error;
    EXPECT_EQ(FindAlarmTrendAt(1, "SN0001", eventDate(), &error), -1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(DatabasePath));
    DatabasePath = saved;
}

} // namespace
