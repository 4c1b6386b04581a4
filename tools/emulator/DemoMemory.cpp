#include "DemoMemory.h"

#include "ImageBuilder.h"
#include "Zd4400Emulator.h"
#include "modBinaryDump.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

const QString kSerial = QStringLiteral("ZD4400-000123");
const QString kUser = QStringLiteral("USER-0001");
const QString kStation = QStringLiteral("STATION-01");

constexpr int kInterval = 60;   // seconds between interval-trend samples
constexpr int kSamples = 480;   // 08:00 to 16:00
constexpr int kAlarmSample = 210; // 11:30 on the alarm day
constexpr int kWarning = 100;   // 10.0 %LEL
constexpr int kAlarm = 200;     // 20.0 %LEL

ImageDate DateOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return ImageDate { d.year() % 100, d.month(), d.day(), c.hour(), c.minute(), c.second() };
}

ImageHeader HeaderAt(const QDateTime& t, int interval)
{
    ImageHeader h;
    h.serialNo = kSerial;
    h.userID = kUser;
    h.stationID = kStation;
    h.interval = interval;
    h.gases = { ImageGasBlock() };
    h.gases[0].flags = 0x11; // one decimal, %LEL
    h.gases[0].warning = kWarning;
    h.gases[0].alarm = kAlarm;
    h.date = DateOf(t);
    return h;
}

// A day's readings in tenths of %LEL: a quiet background with slow drift; on
// the alarm day a leak builds up to a peak past the alarm point and clears.
int Reading(int day, int n)
{
    const int background = static_cast<int>(std::lround(8 + 6 * std::sin((n + 40 * day) / 37.0)
        + 3 * std::sin((n * 7 + day) / 5.0)));
    if (day != 1)
        return std::max(0, background);
    const int d = n - kAlarmSample;
    if (d < -25 || d > 30)
        return std::max(0, background);
    // Up over 25 minutes, down over 30.
    const double peak = 262;
    const double f = d <= 0 ? 1.0 + d / 25.0 : 1.0 - d / 30.0;
    return std::max(background, static_cast<int>(std::lround(peak * f * f)));
}

// Writes one interval-trend (or bar-hole) log from its page at start; returns
// the address after it.
qint64 PutTrendLog(ImageBuilder& img, qint64 start, const ImageHeader& h, const QList<int>& words,
    const QList<QPair<int, int>>& events /* sample index, status */)
{
    qint64 a = img.PutLogHeader(start, h);
    auto put = [&](const QByteArray& b) {
        a = ImageBuilder::Place(a, static_cast<int>(b.size()));
        img.PutBytes(a, b);
        a += b.size();
    };
    put(ImageBuilder::DataMarker());
    QList<QPair<int, int>> runs;
    int n = 0;
    auto nextEvent = events.begin();
    while (n < words.size()) {
        int run = 1;
        while (n + run < words.size() && words[n + run] == words[n] && run < 255)
            ++run;
        // An event is recorded after the sample it belongs to.
        if (nextEvent != events.end() && nextEvent->first >= n && nextEvent->first < n + run)
            run = nextEvent->first - n + 1;
        put(ImageBuilder::ValueRun(0, run, words[n]));
        runs.append({ run, words[n] });
        n += run;
        while (nextEvent != events.end() && nextEvent->first == n - 1) {
            put(ImageBuilder::Event(0, nextEvent->second, h.interval / 3));
            ++nextEvent;
        }
    }
    put(ImageBuilder::TrendSummary(h, runs));
    return a;
}

QByteArray LatestText(const QDateTime& t, const QByteArray& values)
{
    return t.toString(QStringLiteral("yyMMddHHmmss")).toLatin1() + ' ' + values;
}

} // namespace

DemoMemory::DemoMemory(const QDateTime& now)
    : m_day(now.date(), QTime(0, 0))
{
}

QDateTime DemoMemory::Day(int i) const
{
    return m_day.addDays(i - 3);
}

QDateTime DemoMemory::AlarmMoment() const
{
    // An event is dated after the samples before it, the one it follows included.
    return Day(1).addSecs(8 * 3600 + (kAlarmSample + 1) * kInterval + kInterval / 3);
}

QByteArray DemoMemory::Build() const
{
    ImageBuilder img;
    const auto at = [this](int day, int hour, int minute) {
        return Day(day).addSecs(hour * 3600 + minute * 60);
    };

    // Power events: on in the morning, off in the afternoon.
    const MemoryArea& powerEvents = MemoryAreaOf(MemoryAreaKind::PowerEvents);
    int power = 0;
    for (int day = 0; day < 3; ++day) {
        img.PutBytes(powerEvents.UnitAt(power), ImageBuilder::PowerEvent(power, DateOf(at(day, 7, 52)), true));
        ++power;
        img.PutBytes(powerEvents.UnitAt(power), ImageBuilder::PowerEvent(power, DateOf(at(day, 16, 8)), false));
        ++power;
    }

    // The alarm trend around the alarm: 360 s before it, 360 s from it, a
    // sample a second.
    {
        QList<int> words;
        for (int k = 0; k < 720; ++k) {
            const double s = k - 360;
            const double v = s < 0 ? 200 + 0.12 * s + 4 * std::sin(k / 9.0) : 200 + 45 * std::sin(std::min(s, 300.0) / 300.0 * 3.1416 / 2) + 4 * std::sin(k / 9.0);
            words << std::max(0, static_cast<int>(std::lround(v)));
        }
        words[360] = std::max(words[360], kAlarm);
        ImageHeader h = HeaderAt(AlarmMoment(), 1);
        h.logNo = 0;
        img.PutAlarmTrend(0, h, words);
    }

    // Snapshots and leak checks.
    const QList<QPair<QDateTime, int>> samples { { at(0, 10, 15), 0 }, { at(2, 14, 40), 1 }, { at(1, 9, 10), 2 },
        { at(2, 13, 25), 3 } };
    for (int i = 0; i < samples.size(); ++i) {
        ImageHeader h = HeaderAt(samples[i].first, 10);
        h.lunchBreak = samples[i].second;
        const qint64 unit = MemoryAreaOf(MemoryAreaKind::SnapShots).UnitAt(i);
        img.PutBytes(img.PutLogHeader(unit, h), ImageBuilder::Sample(i));
    }

    // Interval trends, one a day, then a bar-hole measurement; each log
    // starts on a page of its own.
    qint64 a = MemoryAreaOf(MemoryAreaKind::IntervalTrends).first;
    for (int day = 0; day < 3; ++day) {
        QList<int> words;
        for (int n = 0; n < kSamples; ++n)
            words << Reading(day, n);
        QList<QPair<int, int>> events;
        if (day == 1) {
            int warnAt = -1, alarmAt = -1, clearAt = -1;
            for (int n = 0; n < kSamples; ++n) {
                if (warnAt < 0 && words[n] >= kWarning)
                    warnAt = n;
                if (alarmAt < 0 && words[n] >= kAlarm)
                    alarmAt = n;
                if (alarmAt >= 0 && clearAt < 0 && words[n] < kWarning)
                    clearAt = n;
            }
            // The alarm is raised at kAlarmSample, its trend's moment.
            alarmAt = kAlarmSample;
            events = { { warnAt, 1 }, { alarmAt, 2 }, { clearAt, 0 } };
        }
        a = PutTrendLog(img, a, HeaderAt(at(day, 8, 0), kInterval), words, events);
        a = (a | 0xFF) + 1;
    }
    {
        ImageHeader h = HeaderAt(at(1, 15, 5), 10);
        h.gases[0].tag = 0x42;
        QList<int> words;
        for (int n = 0; n < 30; ++n)
            words << 40 + 3 * n - (n > 20 ? 5 * (n - 20) : 0);
        PutTrendLog(img, a, h, words, {});
    }

    // The alarm event, and a trouble event on the first day.
    img.PutBytes(MemoryAreaOf(MemoryAreaKind::AlarmEvents).first,
        ImageBuilder::EventBlock(HeaderAt(AlarmMoment(), kInterval), { { 0x70, 2 }, { 0x70, 1 } }));
    img.PutBytes(MemoryAreaOf(MemoryAreaKind::TroubleEvents).first,
        ImageBuilder::EventBlock(HeaderAt(at(0, 9, 5), kInterval), { { 0x71, 16 } }));

    // Calibration and bump-test history: the latest calibration, and the
    // bump tests before the last one went by.
    int page = 0;
    img.PutBytes(MemoryAreaOf(MemoryAreaKind::History).UnitAt(page++),
        ImageBuilder::HistoryBlock(HeaderAt(LatestCalibration(), kInterval), QByteArray::fromHex("6000640050")));
    for (int back = 2; back >= 0; --back) {
        const QDateTime t = LatestBumpTest().addDays(-back);
        img.PutBytes(MemoryAreaOf(MemoryAreaKind::History).UnitAt(page++),
            ImageBuilder::HistoryBlock(HeaderAt(t, kInterval), QByteArray::fromHex("700064005A01")));
    }
    return img.Bytes();
}

void DemoMemory::ApplyTo(Zd4400Emulator& emu) const
{
    emu.SetMemory(Build());
    emu.SetValue("IN,R,", kSerial.toLatin1());
    emu.SetValue("XZ,R,", kUser.toLatin1());
    emu.SetValue("XS,R,****", "****," + kStation.toLatin1());
    emu.SetValue("SC,R,", QByteArray::number(kCalLimitDays, 16).toUpper().rightJustified(4, '0'));
    emu.SetValue("BK,R,", QByteArray::number(kBumpLimitDays, 16).toUpper().rightJustified(4, '0'));
    const QByteArray none(22, '-');
    emu.SetValue("SO,R,", LatestText(LatestCalibration(), "0.0025.01") + ',' + none + ',' + none + ',' + none + ',' + none);
    const QByteArray bump = LatestText(LatestBumpTest(), "0.0050.00");
    emu.SetValue("BO,R,", bump + ',' + bump + ',' + bump + ',' + bump + ',' + bump);
}
