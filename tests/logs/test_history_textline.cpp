#include "Globals.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "clsHistorys.h"

#include <gtest/gtest.h>

namespace {
double At(int y, int mo, int d, int h, int mi, int s)
{
    return DateToOle(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}
} // namespace

TEST(HistoryLines, LinesFillEntriesByDate)
{
    TestDatabase db;
    clsHistorys histories;
    EXPECT_FALSE(histories.SetDatas(0, QString(20, ' '), false));
    EXPECT_EQ(histories.Count(), 0);
    // Control characters do not move the fields.
    EXPECT_TRUE(histories.SetDatas(0, "\x02" "xx131005140309 10.0  9.5  CH4     \r\n", false));
    EXPECT_TRUE(histories.SetDatas(1, "xx131005140309 20.9OVER", false));
    clsHistory* r = histories.Item("01 L");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Dcount(), 1);
    EXPECT_DOUBLE_EQ(r->Dates(0), At(2013, 10, 5, 14, 3, 9));
    EXPECT_FLOAT_EQ(r->Before(0, 0), 10.0f);
    EXPECT_FLOAT_EQ(r->After(0, 0), 9.5f);
    EXPECT_EQ(r->GasName(0, 0), "CH4");
    EXPECT_FLOAT_EQ(r->After(1, 0), -107.0f);
    EXPECT_EQ(r->GasName(1, 0), "");
    // The same date again overwrites.
    EXPECT_TRUE(histories.SetDatas(0, "xx131005140309 11.0  9.0", false));
    EXPECT_EQ(r->Dcount(), 1);
    EXPECT_FLOAT_EQ(r->Before(0, 0), 11.0f);
    EXPECT_FALSE(r->Error());

    // Hour 25: an entry at midnight, Error, one serial-log line; a bad date adds nothing.
    EXPECT_TRUE(histories.SetDatas(0, "xx131006250000  1.0  1.0", false));
    EXPECT_TRUE(histories.SetDatas(0, "xx131306140309  1.0  1.0", false));
    EXPECT_TRUE(r->Error());
    EXPECT_EQ(r->Dcount(), 2);
    EXPECT_DOUBLE_EQ(r->Dates(1), At(2013, 10, 6, 0, 0, 0));
    const QString log = QString::fromUtf8(ReadAll(StartDir + "/SerialLog.log"));
    EXPECT_EQ(log.count("<<< improper date in clsHistory.SetDatas() >>> "), 2);

    // Test mode stores and writes nothing.
    EXPECT_TRUE(histories.SetDatas(0, "xx131007140309  1.0  1.0", true));
    EXPECT_EQ(r->Dcount(), 2);
}

TEST(HistoryLines, AtMostThreeHundredEntries)
{
    clsHistory r;
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(r.AddHistory(0, 1000.0 + i, 1.0f, 2.0f, "CO"));
    EXPECT_EQ(r.Dcount(), 300);
    r.AddHistory(0, 1000.0, 5.0f, 5.0f, "CO");
    EXPECT_FLOAT_EQ(r.Before(0, 0), 1.0f);
    EXPECT_EQ(r.Dcount(), 300);
    clsHistory other;
    EXPECT_FALSE(other.AddHistory(6, 5.0, 1.0f, 1.0f, ""));
    EXPECT_EQ(other.Dcount(), 1);
    // A gas outside 0 to 5: the new date is added and counted, the line fails
    // and writes no serial-log line; in test mode nothing is stored, so it passes.
    TestDatabase db;
    clsHistorys lines;
    EXPECT_FALSE(lines.SetDatas(6, "xx131005250000 10.0  9.5", false));
    EXPECT_EQ(lines.Item("01 L")->Dcount(), 1);
    EXPECT_FALSE(QFile::exists(StartDir + "/SerialLog.log"));
    EXPECT_TRUE(lines.SetDatas(6, "xx131006140309 10.0  9.5", true));
    // A collection of decoded pages has no "01 L".
    clsHistorys decoded;
    decoded.Add("458752 L", 0);
    EXPECT_FALSE(decoded.SetDatas(0, "xx131005140309 10.0  9.5", false));
}
