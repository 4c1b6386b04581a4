#include "OleDate.h"

#include <QHash>

#include <functional>
#include <utility>

#include <cmath>
#include <cstdlib>

namespace {
// A function, not a global object, so that dates computed while other
// globals are initialised already see the epoch.
QDate epoch()
{
    return QDate(1899, 12, 30);
}
} // namespace

double DateToOle(const QDate& d)
{
    return static_cast<double>(epoch().daysTo(d));
}

double DateToOle(const QDate& d, const QTime& t)
{
    const double frac = (t.hour() * 3600.0 + t.minute() * 60.0 + t.second() + t.msec() / 1000.0) / 86400.0;
    const double days = DateToOle(d);
    // Before the epoch the fraction still counts forward in the day (OLE's sign rule).
    return days >= 0 ? days + frac : days - frac;
}

double DateToOle(const QDateTime& dt)
{
    return DateToOle(dt.date(), dt.time());
}

namespace {

// Whether the local clock keeps every time of day d as it is (no change of
// the zone's offset near that day), asked of the zone once per day and kept
// for a second of the wall clock: a store step decodes thousands of dates of
// a few days, and each local-time look-up reads the zone file's state anew.
// A system zone changed meanwhile is seen within that second, as OleNow sees
// it; a zone set in TZ at once.
bool KeepsEveryTime(const QDate& d)
{
    thread_local qint64 filledAt = -1;
    thread_local QByteArray filledTz;
    thread_local QHash<qint64, bool> days;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    const char* tz = std::getenv("TZ"); // a zone named for the process counts at once
    if (second != filledAt || filledTz != (tz ? tz : "\x01")) {
        days.clear();
        filledAt = second;
        filledTz = tz ? tz : "\x01";
    }
    const auto found = days.constFind(d.toJulianDay());
    if (found != days.constEnd())
        return *found;
    // The offset at instants 12 hours apart from a day before to a day
    // after: the same at all of them, and the day's local times have no gap.
    const qint64 midnight = (d.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400;
    bool keeps = true;
    int offset = 0;
    for (int k = -2; k <= 4 && keeps; ++k) {
        const int o = QDateTime::fromSecsSinceEpoch(midnight + k * 43200LL, Qt::LocalTime).offsetFromUtc();
        keeps = k == -2 || o == offset;
        offset = o;
    }
    days.insert(d.toJulianDay(), keeps);
    return keeps;
}

} // namespace

bool DateSerialOle(int year, int month, int day, int hour, int minute, int second, double& out)
{
    const QDate d(year, month, day);
    if (!d.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const QTime t(hour, minute, second);
    // Near a change of the zone's offset (a time the clock skips or repeats)
    // the date is taken as QDateTime takes it.
    out = KeepsEveryTime(d) ? DateToOle(d, t) : DateToOle(QDateTime(d, t));
    return true;
}

void OleToDayAndMs(double ole, double& days, qint64& ms)
{
    days = std::trunc(ole);
    // Round to the millisecond so that a stored 14:03:09 reads back as 14:03:09.
    ms = static_cast<qint64>(std::llround(std::fabs(ole - days) * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        days += (ole < 0 ? -1 : 1);
    }
}

void OleToDateAndTime(double ole, QDate& date, QTime& time)
{
    double days = 0;
    qint64 ms = 0;
    OleToDayAndMs(ole, days, ms);
    date = epoch().addDays(static_cast<qint64>(days));
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime OleToDateTime(double ole)
{
    QDate d;
    QTime t;
    OleToDateAndTime(ole, d, t);
    return QDateTime(d, t);
}

namespace {
std::function<double()>& nowOverride()
{
    static std::function<double()> f;
    return f;
}
} // namespace

void SetOleNowOverride(std::function<double()> now) { nowOverride() = std::move(now); }

double OleNow()
{
    if (nowOverride())
        return nowOverride()();
    // The local clock to the second; asking the zone again within the same
    // second would give the same value (and costs a file look-up each time).
    static qint64 lastSecond = -1;
    static double lastValue = 0;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != lastSecond) {
        QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        lastValue = DateToOle(now.date(), now.time());
        lastSecond = second;
    }
    return lastValue;
}

