#include "Globals.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendDataFile.h"
#include "clsAlarms.h"

#include <gtest/gtest.h>

namespace {
const double kMoment = DateToOle(QDateTime(QDate(2013, 10, 5), QTime(14, 3, 9)));

// A record named by BB and BD lines, with gas 1 named for readings.
clsAlarm* Prepared(clsAlarms& alarms, const QString& id, int sampling)
{
    EXPECT_TRUE(alarms.SetDatas("/" + id + "BBSN1          0001 " + QString::number(sampling), false));
    EXPECT_TRUE(alarms.SetDatas("/" + Pad(id + "BD1310051403090010", 23), false));
    clsAlarm* r = alarms.Item(id + " L");
    r->GasSlot(0).Name = "CH4";
    r->GasSlot(0).Point = 0;
    return r;
}
} // namespace

TEST(AlarmLines, HeaderNamesByTheSamplingFlag)
{
    TestDatabase db;
    clsAlarms alarms;
    clsAlarm* al = Prepared(alarms, "01", 0);
    EXPECT_EQ(al->HeadInfo().Names, "al05140309_SN1");
    EXPECT_EQ(al->HeadInfo().Interval, 10);
    EXPECT_FALSE(al->Duplicate());
    clsAlarm* iv = Prepared(alarms, "02", 1);
    EXPECT_EQ(iv->HeadInfo().Names, "iv05140309_SN1");
    EXPECT_FALSE(alarms.SetDatas("/" + Pad("03BD1310051403090010", 22), false));
    // BB: a count that is no number refuses the line but keeps the serial number.
    EXPECT_FALSE(alarms.SetDatas("/04BBSN2          xx   1", false));
    EXPECT_EQ(alarms.Item("04 L")->HeadInfo().SerialNo, "SN2");
    EXPECT_EQ(alarms.Item("04 L")->HeadInfo().Sampling, 1);
    EXPECT_TRUE(alarms.SetDatas("/05B0", false));  // B0 is taken and does nothing
}

TEST(AlarmLines, RunsAreDatedAroundTheAlarmMoment)
{
    TestDatabase db;
    clsAlarms alarms;
    clsAlarm* r = Prepared(alarms, "02", 0);
    EXPECT_TRUE(alarms.SetDatas("/02B1", false));
    EXPECT_EQ(r->LastDataCode(), "B1");
    EXPECT_TRUE(alarms.SetDatas("$$$$!%", false));  // 0101, 0101, 0002: readings 1 to 3
    EXPECT_EQ(r->SampleCounter(0), 3);
    QFile f(TrendFilePath(r->HeadInfo().FolderID, r->HeadInfo().Names));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(TrendRecordCount(bytes.size()), 3);
    double date = 0;
    float values[kTrendGases];
    DecodeTrendRecord(bytes.mid(0, kTrendRecordSize), date, values);
    EXPECT_NEAR(date, kMoment - 360 * 10 / 86400.0, 1e-9);
    EXPECT_FLOAT_EQ(values[0], 257.0f);
    DecodeTrendRecord(bytes.mid(2 * kTrendRecordSize, kTrendRecordSize), date, values);
    EXPECT_NEAR(date, kMoment - 358 * 10 / 86400.0, 1e-9);
    EXPECT_FLOAT_EQ(values[0], 2.0f);

    // The sixth gas only counts.
    EXPECT_TRUE(alarms.SetDatas("/02B6", false));
    EXPECT_TRUE(alarms.SetDatas("C!!", false));
    EXPECT_EQ(r->SampleCounter(5), 3);
    EXPECT_EQ(TrendRecordCount(f.size()), 3);
}

TEST(AlarmLines, BarHoleSamplingKeepsOneHundredEightyReadings)
{
    TestDatabase db;
    clsAlarms alarms;
    clsAlarm* r = Prepared(alarms, "03", 2);
    ASSERT_TRUE(alarms.SetDatas("/03B1", false));
    // 600 readings: a count of 600 (J = 9 * 64 + X = 24) of group 0001.
    ASSERT_TRUE(alarms.SetDatas("IX!$", false));
    EXPECT_EQ(r->SampleCounter(0), 600);
    QFile f(TrendFilePath(r->HeadInfo().FolderID, r->HeadInfo().Names));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(TrendRecordCount(f.size()), 180);
    double date = 0;
    float values[kTrendGases];
    DecodeTrendRecord(f.read(kTrendRecordSize), date, values);
    EXPECT_NEAR(date, kMoment, 1e-9);
}

TEST(AlarmLines, OtherMembers)
{
    clsAlarm r;
    r.HeadInfo().Dates = kMoment;
    r.HeadInfo().Interval = 10;
    EXPECT_TRUE(r.SetDataXX(Pad("01XX      0181", 14), false));
    EXPECT_NEAR(r.DateTimes(180), kMoment, 1e-9);
    EXPECT_FLOAT_EQ(r.value(0, 180), -101.0f);
    EXPECT_FALSE(r.SetDataXX(Pad("01XX      0721", 14), false));
    EXPECT_FALSE(r.SetDataXX("01XX      018", false));
    r.setValue(3, 719, 5.0f);
    EXPECT_FLOAT_EQ(r.value(0, 719), 5.0f);
    r.setValue(0, 720, 5.0f);  // beyond the samples: nothing

    // Gas slots 2 and 3 from a short gas line; a blank name clears its slot.
    // The digit at 11 ends the full scale and also ends the resolution text.
    EXPECT_TRUE(r.SetData96("0196CO 10011.0 O2 02501.0", false));
    EXPECT_EQ(r.GasSlot(2).Name, "CO ");
    EXPECT_FLOAT_EQ(r.GasSlot(2).FullScale, 1001.0f);
    EXPECT_FLOAT_EQ(r.GasSlot(2).Desit, 1.01f);
    EXPECT_TRUE(r.SetData96("0196   xxxxx     O2 02501.0", false));
    EXPECT_EQ(r.GasSlot(2).Name, "");
    EXPECT_FLOAT_EQ(r.GasSlot(2).FullScale, -101.0f);
    EXPECT_FALSE(r.SetData96("0196XYZxxxx", false));
}

TEST(AlarmLines, GasAndUserLines)
{
    clsAlarms alarms;
    // BC: the fourth gas from its four name pieces, the fifth switched off.
    QString bc = "02BC" + Pad("H2S", 13) + Pad("", 13) + Pad("", 13) + Pad("", 3) + " 50.0  0.1" + "****";
    bc = Pad(bc, 70);
    EXPECT_TRUE(alarms.SetDatas("/" + bc, false));
    clsAlarm* r = alarms.Item("02 L");
    EXPECT_TRUE(r->GasSlot(3).Enable);
    EXPECT_EQ(r->GasSlot(3).Name, "H2S");
    EXPECT_FLOAT_EQ(r->GasSlot(3).FullScale, 50.0f);
    EXPECT_EQ(r->GasSlot(3).Point, 1);
    EXPECT_FALSE(r->GasSlot(4).Enable);
    EXPECT_FALSE(alarms.SetDatas("/" + bc.left(68), false));
    // BA: the user ID only.
    r->HeadInfo().StationID = "ST";
    EXPECT_TRUE(alarms.SetDatas("/" + Pad("02BAUSER9     OTHER", 24), false));
    EXPECT_EQ(r->HeadInfo().UserID, "USER9");
    EXPECT_EQ(r->HeadInfo().StationID, "ST");
    EXPECT_FALSE(alarms.SetDatas("/" + Pad("02BAUSER8", 23), false));
    EXPECT_EQ(r->HeadInfo().UserID, "USER9");
}
