#pragma once
// Calibration and bump-test due dates, shared by the Instruments panel and
// the Last Calibration panel. "Now" is OleNow(), which tests can fix.
#include <QColor>
#include <QString>

#include <cstdint>

// A date is valid when its year is 2000 or later and its value is positive.
bool IsValidDueDate(double date);
// The date as "General Date" text when valid, else the empty text.
QString FormatValidDate(double date);
// Days from now to lastDate + limit days (calendar days, time of day kept),
// rounded half to even.
double DueDaysLeft(double lastDate, int limitDays);
// The due colour: invalid (none) unless enabled and the date is valid;
// (255,0,0) overdue or last date in the future; (255,128,0) when fewer days
// are left than LimitDays.
QColor GetDueColor(double lastDate, int limitDays, bool enabled);
// "" for an invalid date; text 5637 "Now" when overdue; else text 5638
// "Remaining ~1 Day" with the days left.
QString GetDueText(double lastDate, int limitDays);
