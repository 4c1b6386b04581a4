#pragma once
// What a download of a road image leaves in Log_Head, checked the same way by
// the download-road and the session tests.
#include "RoadImage.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

// Each log kind as often as image s holds it; every alarm trend whole (720
// samples). count answers a "Select Count(*)" query.
inline void ExpectLogHeadsOf(const RoadImage& s, const std::function<int(const QString&)>& count)
{
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Log_Head Where Types=1")), s.intervalLogs);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Log_Head Where Types=11")), s.snapShots);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Log_Head Where Types=13")), s.leakChecks);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Log_Head Where Types=2 And Dcount=720")), s.alarmTrends);
    for (int kind : { 3, 5, 6, 7, 10 })
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From Log_Head Where Types=%1").arg(kind)), 1) << kind;
}
