#pragma once
// Calibration and bump-test due dates, shared by the Instruments panel and
// the Last Calibration panel. "Now" is OleNow(), which tests can fix.
#include <QString>

#include <cstdint>

// A date is valid when its year is 2000 or later and its value is positive.
bool IsValidDueDate(double date);
// The date as "General Date" text when valid, else the empty text.
QString FormatValidDate(double date);
// lastDate + limit calendar days, the time of day kept.
double DueDate(double lastDate, int limitDays);
// Days from now to lastDate + limit days (calendar days, time of day kept),
// rounded half to even.
double DueDaysLeft(double lastDate, int limitDays);
// A colour as red + 256 green + 65536 blue, as the settings keep colours.
constexpr int32_t VbRgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
// The due colour: 0 (none) unless enabled and the date is valid;
// (255,0,0) overdue or last date in the future; (255,128,0) when fewer days
// are left than LimitDays.
int32_t GetDueColor(double lastDate, int limitDays, bool enabled);
// "" for an invalid date; text 5637 "Now" when overdue; else text 5638
// "Remaining ~1 Day" with the days left.
QString GetDueText(double lastDate, int limitDays);
