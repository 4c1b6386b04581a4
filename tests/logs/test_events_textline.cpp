#include "Globals.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TextLine.h"
#include "clsAlarmEvent.h"
#include "clsPowerEvent.h"
#include "clsTroubleEvent.h"

#include <gtest/gtest.h>

namespace {

// A gas line: slot 3 named over four pieces with full scale and step, slot 4 by its four characters.
QString GasLine(const QString& head, const QString& name3, const QString& full3, const QString& step3,
                const QString& name4, const QString& full4, const QString& step4, int length = 70)
{
    QString l = Pad(head, 4);
    l += Pad(name3.left(3), 13) + Pad(name3.mid(3, 3), 13) + Pad(name3.mid(6, 3), 13) + Pad(name3.mid(9, 3), 3);
    l += Pad(full3, 5) + Pad(step3, 5) + Pad(name4, 4) + Pad(full4, 5) + Pad(step4, 5);
    return l.left(length);
}
} // namespace

TEST(EventLines, AlarmEventLines)
{
    clsAlarmEvents events;
    struct Case {
        QString line;
        bool expected;
    } cases[] = {
        {Pad("01C105", 25), true},
        {Pad("01C105", 24), false},                // alarm events need 25
        {Pad("01C005", 25), false},                // C0 names no gas
        {Pad("01ZZ", 21), true},                   // an unknown code is taken as it is
        {Pad("01C2", 20), false},                  // 20 characters or fewer
        {Pad("ABC1", 25), false},                  // the id is no number
        {Pad("01CBSERIAL12345 xx", 24), false},    // the count is no number
    };
    for (const auto& c : cases)
        EXPECT_EQ(events.SetDatas(c.line, false), c.expected) << c.line.toStdString();
    ASSERT_EQ(events.Count(), 1);
    clsAlarmEvent* r = events.Item("01 L");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->DataCount(), 1);
    EXPECT_EQ(r->GasNo(0), 0);
    EXPECT_EQ(r->Events(0), -107);
    // The serial number of the refused CB line is kept.
    EXPECT_EQ(r->GasBaseInfo(BaseInfoItem::SerialNo).toString(), "SERIAL12345");

    // Two event lines: only the second remains.
    EXPECT_TRUE(events.SetDatas(Pad("01C202", 25), false));
    EXPECT_EQ(r->GasNo(0), 1);
    EXPECT_EQ(r->Events(0), -104);
    EXPECT_EQ(r->DataCount(), 1);

    EXPECT_TRUE(events.SetDatas(Pad("02CAUSER1     STATION1", 24), false));
    EXPECT_EQ(events.Item("02 L")->GasBaseInfo(BaseInfoItem::UserID).toString(), "USER1");
    EXPECT_EQ(events.Item("02 L")->GasBaseInfo(BaseInfoItem::StationID).toString(), "STATION1");
}

TEST(EventLines, TestModeGathersRefusedLines)
{
    clsTroubleEvents events;
    EXPECT_TRUE(events.SetDatas(Pad("01D105", 24), true));   // trouble events need 24
    EXPECT_FALSE(events.SetDatas(Pad("01D1", 20), true));
    EXPECT_FALSE(events.SetDatas(Pad("AB\x01" "D1", 22), true));
    EXPECT_FALSE(events.SetDatas(Pad("01D005", 24), true));
    EXPECT_EQ(events.FailLine(), "\r\n\r\n" + Pad("ABD1", 21) + "\r\n" + Pad("01D005", 24));
    // Test mode creates the record but stores nothing.
    ASSERT_NE(events.Item("01 L"), nullptr);
    EXPECT_EQ(events.Item("01 L")->DataCount(), 0);
}

TEST(EventLines, DateLines)
{
    clsAlarmEvents alarms;
    // Month 13, day 45: Error, the date stays, the time is added all the same.
    ASSERT_TRUE(alarms.SetDatas(Pad("01CD134513140309", 24), false));
    clsAlarmEvent* a = alarms.Item("01 L");
    EXPECT_TRUE(a->Error());
    EXPECT_EQ(OleToDateTime(a->HeadInfo().Dates), QDateTime(QDate(1900, 1, 1), QTime(14, 3, 9)));
    EXPECT_EQ(a->HeadInfo().Names, "ae01140309");
    EXPECT_EQ(a->HeadInfo().FolderID, "01/00");

    ASSERT_TRUE(alarms.SetDatas(Pad("02CD131005140309", 24), false));
    clsAlarmEvent* good = alarms.Item("02 L");
    EXPECT_FALSE(good->Error());
    EXPECT_EQ(good->HeadInfo().Names, "ae05140309");
    EXPECT_EQ(good->HeadInfo().FolderID, "10/13");
    ASSERT_TRUE(alarms.SetDatas(Pad("03CD131005123x00", 24), false));
    EXPECT_TRUE(alarms.Item("03 L")->Error());
    // Three numbers are a time to the alarm kind, not to the trouble kind.
    ASSERT_TRUE(alarms.SetDatas(Pad("04CD131005250000", 24), false));
    EXPECT_FALSE(alarms.Item("04 L")->Error());
    clsTroubleEvents troubles;
    ASSERT_TRUE(troubles.SetDatas(Pad("01DD131005250000", 24), false));
    EXPECT_TRUE(troubles.Item("01 L")->Error());
    EXPECT_EQ(troubles.Item("01 L")->HeadInfo().Names, "te05000000");
}

TEST(EventLines, GasLines)
{
    clsAlarmEvent r;
    // Slot 3 from its four name pieces, slot 4 off by blanks.
    const QString on = GasLine("01CC", "H2SABCDEFGHI", " 50.0", "  0.1", "    ", "", "");
    EXPECT_TRUE(r.SetDataBC(on, false));
    EXPECT_TRUE(r.GasSlot(3).Enable);
    EXPECT_EQ(r.GasSlot(3).Name, "H2SABCDEFGHI");
    EXPECT_FLOAT_EQ(r.GasSlot(3).FullScale, 50.0f);
    EXPECT_FLOAT_EQ(r.GasSlot(3).Desit, 0.1f);
    EXPECT_EQ(r.GasSlot(3).Point, 1);
    EXPECT_FALSE(r.GasSlot(4).Enable);
    // Both switched off; one character short is refused.
    const QString off = GasLine("01CC", "***", "", "", "****", "", "", 69);
    r.GasSlot(4).Enable = true;
    EXPECT_TRUE(r.SetDataBC(off, false));
    EXPECT_FALSE(r.GasSlot(3).Enable);
    EXPECT_FALSE(r.GasSlot(4).Enable);
    EXPECT_FALSE(r.SetDataBC(off.left(68), false));
    // A slot whose numbers are no numbers stays, the other is still taken.
    const QString bad = GasLine("01CC", "CO ", "abc  ", "  1  ", "TMP ", " 25  ", "  1.0");
    EXPECT_FALSE(r.SetDataBC(bad, false));
    EXPECT_FALSE(r.GasSlot(3).Enable);
    EXPECT_TRUE(r.GasSlot(4).Enable);
    EXPECT_EQ(r.GasSlot(4).Name, "TMP ");
    EXPECT_EQ(LineValueText(" OVER"), -107.0f);
    EXPECT_EQ(LineValueText("max"), 0.0f);
    EXPECT_EQ(LineValueText("xyz"), -101.0f);
}

TEST(EventLines, PowerLines)
{
    TestDatabase db;
    clsPowerEvents power;
    EXPECT_TRUE(power.SetDatas(Pad("01FD1310051403091111", 24), false));
    EXPECT_TRUE(power.SetDatas(Pad("01FD1310051404090000", 24), false));
    EXPECT_TRUE(power.SetDatas(Pad("01FD1313051404091111", 24), false));
    clsPowerEvent* r = power.Item("01 L");
    ASSERT_EQ(r->DataCount(), 3);
    EXPECT_TRUE(r->Flags(0));
    EXPECT_FALSE(r->Flags(1));
    EXPECT_EQ(OleToDateTime(r->Dates(1)), QDateTime(QDate(2013, 10, 5), QTime(14, 4, 9)));
    EXPECT_DOUBLE_EQ(r->Dates(2), 0.0);
    EXPECT_TRUE(r->Error());
    const QString log = QString::fromUtf8(ReadAll(StartDir + "/SerialLog.log"));
    EXPECT_EQ(log.count("<<< improper date in SetDataF0() >>> 01FD131305"), 1);
}

TEST(EventLines, TroubleIdentityCountAndGasLines)
{
    clsTroubleEvents events;
    EXPECT_TRUE(events.SetDatas(Pad("01DAUSER1     STATION1", 24), false));
    EXPECT_TRUE(events.SetDatas(Pad("01DBSN5", 17) + "0003", false));
    EXPECT_TRUE(events.SetDatas(GasLine("01DC", "CO", "  500", "    1", "TMP ", " 25  ", "  1.0"), false));
    clsTroubleEvent* r = events.Item("01 L");
    EXPECT_EQ(r->HeadInfo().UserID, "USER1");
    EXPECT_EQ(r->HeadInfo().StationID, "STATION1");
    EXPECT_EQ(r->HeadInfo().SerialNo, "SN5");
    EXPECT_EQ(r->DataCount(), 3);
    EXPECT_EQ(r->GasSlot(3).Name, "CO");
    EXPECT_FLOAT_EQ(r->GasSlot(3).FullScale, 500.0f);
    EXPECT_EQ(r->GasSlot(4).Name, "TMP ");
    EXPECT_EQ(r->GasSlot(4).Point, 1);
    // Short lines for their codes are refused and change nothing.
    EXPECT_FALSE(events.SetDatas(Pad("01DAUSER2", 23), false));
    EXPECT_FALSE(events.SetDatas(GasLine("01DC", "***", "", "", "****", "", "", 68), false));
    EXPECT_EQ(r->HeadInfo().UserID, "USER1");
    EXPECT_TRUE(r->GasSlot(3).Enable);
}
