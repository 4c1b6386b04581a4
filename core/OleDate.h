#pragma once
// Dates in memory are OLE automation dates: days since 1899-12-30 00:00 with the
// time of day as the fraction, in local time (no zone arithmetic).
#include <QDate>
#include <QDateTime>

#include <functional>

// An OLE date counts days: a second is this fraction of one.
inline constexpr double kSecondsPerDay = 86400.0;

double DateToOle(const QDateTime& dt);
double DateToOle(const QDate& d);
// Builds the date from its parts; false when a part is out of range.
bool DateSerialOle(int year, int month, int day, int hour, int minute, int second, double& out);
QDateTime OleToDateTime(double ole);
// The same as plain date and time of day (to the millisecond), without a zone
// look-up: the fast form for code that formats or compares many dates.
void OleToDateAndTime(double ole, QDate& date, QTime& time);
// The whole day (counted from 1899-12-30) and the time of day in
// milliseconds of an OLE date: the time rounded to the millisecond, a
// rounding up to midnight carried into the day.
void OleToDayAndMs(double ole, double& days, qint64& ms);
double DateToOle(const QDate& d, const QTime& t);
// The current local time as an OLE date (to the second).
double OleNow();
// Tests fix the clock that OleNow reads; an empty function restores the
// system clock.
void SetOleNowOverride(std::function<double()> now);
// Whole seconds of an OLE date, rounded and held within 64 bits whatever the
// double holds (a damaged file may put any bytes where a date goes; not a
// number gives 0). Compare them; a difference of two may not fit.
// Inline, and rounded without a library call: a pass over a long log takes
// one a sample.
inline qint64 OleWholeSeconds(double ole)
{
    const double s = ole * 86400.0;
    constexpr double limit = 9.0e18; // a whole number: rounding never crosses it
    if (s != s)
        return 0;
    if (s >= limit)
        return static_cast<qint64>(limit);
    if (s <= -limit)
        return -static_cast<qint64>(limit);
    // halves away from zero, as std::round: what truncation leaves is exact
    const qint64 whole = static_cast<qint64>(s);
    const double rest = s - static_cast<double>(whole);
    return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}
