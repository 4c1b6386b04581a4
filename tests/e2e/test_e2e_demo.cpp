// The emulator's demonstration instrument downloaded as a newcomer would:
// every log kind lands, the interval trend's alarm finds its alarm trend, and
// the latest calibration and bump test are due.
#include "Database.h"
#include "DemoMemory.h"
#include "DueDates.h"
#include "EmulatorLink.h"
#include "LogRecord.h"
#include "OleDate.h"
#include "ResText.h"
#include "SessionWindow.h"
#include "TrendLookup.h"
#include "Zd4400Emulator.h"
#include "DownloadPanel.h"
#include "frmMain.h"
#include "uclZdif.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class DemoInstrument : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        ASSERT_TRUE(emu.Start());
        demo.ApplyTo(emu);
    }

    QString Text(const QString& sql) const { return db.Rows(sql).value(0).value(0).toString(); }

    Zd4400Emulator emu;
    DemoMemory demo { QDateTime::currentDateTime() };
};

} // namespace

TEST_F(DemoInstrument, EveryPanelHasSomethingToShow)
{
    StartWindow(&emu);
    w->Download->cmdDown[0]->click();
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[0]->isEnabled(); }, 60000));
    const QStringList lines = InfoTexts();
    for (int noData : { 5443, 5444, 5451, 5456, 5461, 5471 })
        EXPECT_FALSE(lines.contains(Line(noData))) << Line(noData).toStdString();
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("Failed"))) << lines.join('\n').toStdString();

    for (int type : { LogType::IntervalTrend, LogType::AlarmTrend, LogType::CalHistory, LogType::AlarmEvents,
             LogType::TroubleEvents, LogType::PowerEvents, LogType::BarHole, LogType::BumpHistory,
             LogType::SnapShot, LogType::LeakCheck })
        EXPECT_GE(Rows(QStringLiteral("Select Count(*) From Log_Head Where Types = %1").arg(type)), 1) << type;
    EXPECT_EQ(Rows(QStringLiteral("Select Count(*) From Log_Head Where Types = %1").arg(LogType::IntervalTrend)), 3);

    // The interval trend's alarm mark lies at the alarm moment, and the
    // alarm-trend lookup of that mark finds the alarm trend.
    const QList<QVariantList> alarms = db.Rows(QStringLiteral(
        "Select h.SeqNo, h.SerialNo, e.Datetimes From Interval_Event e Join Log_Head h On h.SeqNo = e.RelNo "
        "Where h.Types = 1 And e.Gas1Event = -104"));
    ASSERT_EQ(alarms.size(), 1);
    const double mark = DbDateValue(alarms[0][2]);
    EXPECT_NEAR(mark, DateToOle(demo.AlarmMoment()), 0.5 / 86400);
    const int32_t trend = FindAlarmTrendAt(alarms[0][0].toInt(), alarms[0][1].toString(), mark);
    EXPECT_EQ(trend, Rows(QStringLiteral("Select SeqNo From Log_Head Where Types = 2")));

    // Due: the calibration in ten days, the bump test two days ago.
    const double cal = DbDateValue(db.Rows(QStringLiteral("Select Gas1CalDate From cLatestHist")).value(0).value(0));
    EXPECT_EQ(DueDaysLeft(cal, DemoMemory::kCalLimitDays), 10);
    const double bump
        = DbDateValue(db.Rows(QStringLiteral("Select Gas1BumpDate From cLatestBumpHist")).value(0).value(0));
    EXPECT_EQ(GetDueColor(bump, DemoMemory::kBumpLimitDays, true), VbRgb(255, 0, 0));
}

// An emulator started again later the same day serves the same memory and
// identity: the history it holds is not stored twice.
TEST(DemoMemoryDates, AStartLaterTheSameDayServesTheSameInstrument)
{
    const QDate day = QDate::currentDate();
    Zd4400Emulator first, again;
    DemoMemory(QDateTime(day, QTime(0, 0, 1))).ApplyTo(first);
    DemoMemory(QDateTime(day, QTime(23, 59, 58))).ApplyTo(again);
    EXPECT_TRUE(first.Memory() == again.Memory());
    for (const QByteArray request : { "SO,R,", "BO,R,", "IN,R," })
        EXPECT_EQ(first.Value(request), again.Value(request)) << request.constData();
    // the next day moves it on
    Zd4400Emulator tomorrow;
    DemoMemory(QDateTime(day.addDays(1), QTime(0, 0, 1))).ApplyTo(tomorrow);
    EXPECT_FALSE(first.Memory() == tomorrow.Memory());
}
