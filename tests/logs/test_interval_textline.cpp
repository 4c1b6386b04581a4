#include "DbConnection.h"
#include "Globals.h"
#include "MemoryClears.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendDataFile.h"
#include "clsInterval.h"

#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
double IntervalAt(int y, int mo, int d, int h, int mi, int s)
{
    return DateToOle(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}
} // namespace

TEST(IntervalLines, HeaderLineNamesTheLog)
{
    TestDatabase db;
    clsIntervals logs;
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01ABSN77", 24), false));
    EXPECT_TRUE(logs.SetDatas("/01AD1310051403090060abcd", false));
    clsInterval* r = logs.Item("01 L");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->Error());
    EXPECT_DOUBLE_EQ(r->HeadInfo().Dates, IntervalAt(2013, 10, 5, 14, 3, 9));
    EXPECT_EQ(r->HeadInfo().Interval, 60);
    EXPECT_EQ(r->HeadInfo().Names, "iv05140309_SN77");
    EXPECT_EQ(r->HeadInfo().FolderID, "10/13");
    EXPECT_TRUE(QDir(DataFolder + "/13/10").exists());
    EXPECT_FALSE(r->Duplicate());

    // Month 13 and an hour of 25: Error, a serial-log line, nothing named; still True.
    EXPECT_TRUE(logs.SetDatas("/02AD1313051403090060abcd", false));
    EXPECT_TRUE(logs.SetDatas("/03AD1310052500000060abcd", false));
    EXPECT_TRUE(logs.Item("02 L")->Error());
    EXPECT_EQ(logs.Item("02 L")->HeadInfo().Names, "");
    clsInterval* late = logs.Item("03 L");
    EXPECT_TRUE(late->Error());
    EXPECT_DOUBLE_EQ(late->HeadInfo().Dates, IntervalAt(2013, 10, 5, 0, 0, 0));
    const QString log = QString::fromUtf8(ReadAll(StartDir + "/SerialLog.log"));
    EXPECT_EQ(log.count("<<< improper date in SetDataAD() >>> "), 2);
    // In test mode a bad header line marks the record but is no refused line.
    EXPECT_TRUE(logs.SetDatas("/04AD1313051403090060abcd", true));
    EXPECT_TRUE(logs.Item("04 L")->Error());
    EXPECT_TRUE(logs.FailLine().isEmpty());
}

TEST(IntervalLines, DataLinesEventsAndRuns)
{
    TestDatabase db;
    clsIntervals logs;
    ASSERT_TRUE(logs.SetDatas("/01AD1310051403090060abcd", false));
    clsInterval* r = logs.Item("01 L");
    r->setGasListInfo(0, GasInfoItem::Name, "CH4");
    r->setGasListInfo(0, GasInfoItem::Point, 1);
    // A short slash data line is only remembered.
    EXPECT_TRUE(logs.SetDatas("/01A1", false));
    EXPECT_EQ(r->LastDataCode(), "A1");
    // A continuation line: ten readings 0, then 29.1.
    EXPECT_TRUE(logs.SetDatas("J!!0123", false));
    EXPECT_EQ(r->SampleCounter(0), 11);
    QFile f(TrendFilePath("10/13", r->HeadInfo().Names));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    float v = 0;
    ASSERT_TRUE(GetTrendValue(11, f, 1, v));
    EXPECT_FLOAT_EQ(v, 29.1f);
    ASSERT_TRUE(GetTrendValue(1, f, 1, v));
    EXPECT_FLOAT_EQ(v, 0.0f);
    f.close();
    // An event line 30 s after the eleventh reading of gas 1.
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01A102", 22) + "0030", false));
    ASSERT_EQ(r->EventCount(), 1);
    EXPECT_NEAR(r->EventDateTimes(0), IntervalAt(2013, 10, 5, 14, 3, 9) + (11 * 60 + 30) / 86400.0, 1e-9);
    EXPECT_EQ(r->GasEvent(0, 0).toInt(), -104);
    // A gas without a name takes no event.
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01A202", 22) + "0030", false));
    EXPECT_EQ(r->EventCount(), 1);
    EXPECT_EQ(r->LastDataCode(), "A2");
    // A cut run-length text marks the record; later data lines are ignored.
    EXPECT_TRUE(logs.SetDatas("12C", false));
    EXPECT_TRUE(r->Error());
    EXPECT_TRUE(QString::fromUtf8(ReadAll(StartDir + "/SerialLog.log")).contains("<<< error catch in SetDataA0() >>> "));
}

TEST(IntervalLines, StatisticsAndGasLines)
{
    TestDatabase db;
    clsIntervals logs;
    // Slash line without an "A" third: the previous id and code are carried.
    ASSERT_TRUE(logs.SetDatas("/" + Pad("01AE 12.5 OVER131005140309", 26), false));
    clsInterval* r = logs.Item("01 L");
    EXPECT_FLOAT_EQ(r->GasSlot(0).Avr, 12.5f);
    EXPECT_FLOAT_EQ(r->GasSlot(0).Max, -107.0f);
    EXPECT_DOUBLE_EQ(r->GasSlot(0).MaxDate, IntervalAt(2013, 10, 5, 14, 3, 9));
    EXPECT_FLOAT_EQ(r->GasSlot(0).Min, -101.0f);
    ASSERT_TRUE(logs.SetDatas("/  3.0  1.0************", false));
    EXPECT_FLOAT_EQ(r->GasSlot(0).Avr, 3.0f);
    EXPECT_DOUBLE_EQ(r->GasSlot(0).MaxDate, 2.0);
    // AF writes the minimum and keeps it; a date that is neither numbers nor stars is refused.
    ASSERT_TRUE(logs.SetDatas("/01AF  1.0  0.5131005******", false));
    EXPECT_FLOAT_EQ(r->GasSlot(1).Min, 0.5f);
    EXPECT_DOUBLE_EQ(r->GasSlot(1).MinDate, 2.0);
    EXPECT_FALSE(logs.SetDatas("/01AG  1.0  0.513xx05140309", true));
    EXPECT_FALSE(logs.SetDatas("/01AC" + QString(64, ' '), true));  // 68 characters
    EXPECT_EQ(logs.FailLine(), "\r\n01AG  1.0  0.513xx05140309\r\n01AC" + QString(64, ' '));
    // A data line of a log already stored is ignored.
    r->setDuplicate(true);
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01A102", 22) + "0030", false));
    EXPECT_EQ(r->LastDataCode(), "");
}

TEST(IntervalLines, ValueRoutines)
{
    clsInterval r;
    const double d = IntervalAt(2013, 10, 5, 14, 3, 9);
    EXPECT_EQ(r.AddValue(0, d, 1.0f), 0);
    EXPECT_EQ(r.AddValue(2, d, 3.0f), 0);
    EXPECT_EQ(r.DataCount(), 1);
    EXPECT_FLOAT_EQ(r.GasValue(2, 0).toFloat(), 3.0f);
    EXPECT_FLOAT_EQ(r.GasValue(1, 0).toFloat(), -101.0f);
    EXPECT_EQ(r.AddValue(7, d + 1, 1.0f), -1);  // dated, then refused
    EXPECT_EQ(r.DataCount(), 2);
    struct {
        int newEvent;
        float cur;
        bool expected;
    } cases[] = {{-102, -103, true}, {-104, -103, false}, {-103, -104, false}, {-101, -105, true},
                 {-105, -106, true}, {-106, -107, true},  {-104, -105, false}, {-150, -105, true}};
    for (const auto& c : cases)
        EXPECT_EQ(clsInterval::priorityEvent(c.newEvent, c.cur), c.expected) << c.newEvent << " " << c.cur;
    r.GasSlot(1).FullScale = 100.0f;
    EXPECT_FLOAT_EQ(r.ScaleFromText(1, "OVER"), 100.0f);
    EXPECT_FLOAT_EQ(r.ScaleFromText(1, " 7.5"), 7.5f);
    bool ok = true;
    r.ScaleFromText(9, "MAX", &ok);
    EXPECT_FALSE(ok);
    r.GasSlot(0).Warning = 20.0f;
    EXPECT_FLOAT_EQ(clsIntervals::LevelFromText(r, 0, "WARN"), 20.0f);
    EXPECT_FLOAT_EQ(clsIntervals::LevelFromText(r, 5, "WARN"), 0.0f);
}

TEST(IntervalLines, StatisticsCodesFillTheirSlots)
{
    TestDatabase db;
    const double when = IntervalAt(2013, 10, 5, 14, 3, 9);
    // The code picks the slot, whether 10-14 is the maximum or the minimum,
    // and what becomes of Min (7 before the line).
    struct Case {
        QString code;
        int slot;
        bool secondIsMin;
        float minAfter;
    } cases[] = {
        {"AE", 0, false, -101.0f}, {"AF", 1, true, 0.5f}, {"AG", 1, false, 7.0f},
        {"AH", 2, false, -101.0f}, {"AI", 3, false, -101.0f},
    };
    for (const auto& c : cases) {
        clsIntervals logs;
        ASSERT_TRUE(logs.SetDatas("/01AD1310051403090060abcd", false));
        clsInterval* r = logs.Item("01 L");
        r->GasSlot(c.slot).Min = 7.0f;
        EXPECT_TRUE(logs.SetDatas("/01" + c.code + "  1.0  0.5131005140309", false)) << c.code.toStdString();
        const GasInfoRecord& g = r->GasSlot(c.slot);
        EXPECT_FLOAT_EQ(g.Avr, 1.0f) << c.code.toStdString();
        EXPECT_FLOAT_EQ(c.secondIsMin ? g.Min : g.Max, 0.5f) << c.code.toStdString();
        EXPECT_DOUBLE_EQ(c.secondIsMin ? g.MinDate : g.MaxDate, when) << c.code.toStdString();
        if (!c.secondIsMin)
            EXPECT_FLOAT_EQ(g.Min, c.minAfter) << c.code.toStdString();
    }
}

TEST(IntervalLines, IdentityLines)
{
    clsIntervals logs;
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01AAUSER1     STATION1", 24), false));
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01ABSN77", 22) + "1", false));
    clsInterval* r = logs.Item("01 L");
    EXPECT_EQ(r->HeadInfo().UserID, "USER1");
    EXPECT_EQ(r->HeadInfo().StationID, "STATION1");
    EXPECT_EQ(r->HeadInfo().SerialNo, "SN77");
    EXPECT_EQ(r->HeadInfo().Sampling, 1);
    // Too short for their codes; test mode stores nothing.
    EXPECT_FALSE(logs.SetDatas("/" + Pad("02AAUSER2", 23), true));
    EXPECT_FALSE(logs.SetDatas("/02ABSN2", true));
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01AAUSER3", 24), true));
    EXPECT_EQ(r->HeadInfo().UserID, "USER1");
    EXPECT_EQ(logs.FailLine(), "\r\n" + Pad("02AAUSER2", 23) + "\r\n02ABSN2");
}

// A log stored before the instrument's last clear is no log of the memory
// the lines come from after it: the header line of an equal log is no
// duplicate then.
TEST(IntervalLines, ALogStoredBeforeTheLastClearIsNoDuplicate)
{
    TestDatabase db;
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into Log_Head(SeqNo,Names,UserID,StationID,SerialNo,Types,LogNo,Dates) Values "
                           "(1,'iv05140309_SN77','----------------','----------------','SN77',1,0,"
                           "'2013-10-05 14:03:09')"));
    }
    clsIntervals logs;
    EXPECT_TRUE(logs.SetDatas("/" + Pad("01ABSN77", 24), false));
    EXPECT_TRUE(logs.SetDatas("/01AD1310051403090060abcd", false));
    EXPECT_TRUE(logs.Item("01 L")->Duplicate()) << "stored";
    {
        DbConnection c;
        ASSERT_TRUE(RecordMemoryCleared(c.db(), "SN77"));
    }
    EXPECT_TRUE(logs.SetDatas("/" + Pad("02ABSN77", 24), false));
    EXPECT_TRUE(logs.SetDatas("/02AD1310051403090060abcd", false));
    EXPECT_FALSE(logs.Item("02 L")->Duplicate()) << "stored before the clear";
}
