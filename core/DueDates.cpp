/*
 * Works out from a last date and a limit in days when the next one is due, and turns that into a
 * colour and a text. Both check the date first, then read OleNow() once, so that the overdue test
 * and the days left are judged against the same moment.
 */
#include "DueDates.h"

#include "DateFormat.h"
#include "OleDate.h"
#include "ResText.h"
#include "Settings.h"

#include <cmath>

bool IsValidDueDate(double date)
{
    // Written as !(date > 0) so that NaN is refused too.
    if (!(date > 0) || !std::isfinite(date))
        return false;
    return OleToDateTime(date).date().year() >= 2000;
}

QString FormatValidDate(double date)
{
    return IsValidDueDate(date) ? FormatOleDate(date, QStringLiteral("General Date")) : QString();
}

double DueDate(double lastDate, int limitDays)
{
    QDate d;
    QTime t;
    OleToDateAndTime(lastDate, d, t);
    return DateToOle(d.addDays(limitDays), t);
}

namespace {

bool overdue(double lastDate, int limitDays, double now)
{
    return DueDate(lastDate, limitDays) < now || lastDate > now;
}

double daysLeft(double lastDate, int limitDays, double now)
{
    // In the default rounding mode 1.5 and 2.5 days both give 2, and 0.4 gives 0 though it is not
    // yet overdue.
    return std::nearbyint(DueDate(lastDate, limitDays) - now);
}
} // namespace

double DueDaysLeft(double lastDate, int limitDays)
{
    return daysLeft(lastDate, limitDays, OleNow());
}

int32_t GetDueColor(double lastDate, int limitDays, bool enabled)
{
    if (!enabled || !IsValidDueDate(lastDate))
        return 0;
    const double now = OleNow();
    if (overdue(lastDate, limitDays, now))
        return VbRgb(255, 0, 0);
    if (daysLeft(lastDate, limitDays, now) < LimitDays)
        return VbRgb(255, 128, 0);
    return 0;
}

QString GetDueText(double lastDate, int limitDays)
{
    if (!IsValidDueDate(lastDate))
        return {};
    const double now = OleNow();
    if (overdue(lastDate, limitDays, now))
        return LoadResText(5637);
    return LoadResText(5638, daysLeft(lastDate, limitDays, now));
}
