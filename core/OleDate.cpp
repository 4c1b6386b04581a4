#include "OleDate.h"

#include <functional>
#include <utility>

#include <cmath>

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

bool DateSerialOle(int year, int month, int day, int hour, int minute, int second, double& out)
{
    const QDate d(year, month, day);
    if (!d.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    out = DateToOle(QDateTime(d, QTime(hour, minute, second)));
    return true;
}

void OleToDateAndTime(double ole, QDate& date, QTime& time)
{
    double days = std::trunc(ole);
    double frac = std::fabs(ole - days);
    // Round to the millisecond so that a stored 14:03:09 reads back as 14:03:09.
    qint64 ms = static_cast<qint64>(std::llround(frac * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        days += (ole < 0 ? -1 : 1);
    }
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

qint64 OleWholeSeconds(double ole)
{
    const double s = std::round(ole * 86400.0);
    constexpr double limit = 9.0e18;
    if (std::isnan(s))
        return 0;
    if (s >= limit)
        return static_cast<qint64>(limit);
    if (s <= -limit)
        return -static_cast<qint64>(limit);
    return static_cast<qint64>(s);
}
