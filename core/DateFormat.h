#pragma once
// The one date formatter of the program. Patterns use the classic tokens:
// yyyy yy mmmm mmm mm m dd d hh h nn n ss s AM/PM, "quoted" literals, and the
// named forms "General Date", "Medium Date", "Short Date", "Long Date",
// "Short Time", "Long Time". "mm" right after an hour token means minutes.
#include <QString>

#include <cstdint>
#include <optional>

QString FormatOleDate(double ole, const QString& pattern);

// 1900-01-01 00:00:00: what a record holds where its date could not be read.
constexpr double kDateNotRead = 2.0;
// A date that could not be read, or one counted from it (the samples of a
// log whose start could not be read): before 2000-01-01, the earliest date
// the instrument's clock holds.
bool DateNotRead(double ole);
// A date as it is shown, exported or printed: "-----" for a date that could
// not be read, the date in the pattern otherwise. Names and stored texts take
// the date itself (FormatOleDate).
QString ShownDate(double ole, const QString& pattern = QStringLiteral("General Date"));

// The whole seconds from the date that could not be read (1900-01-01
// 00:00:00) to a date counted from it (a sample of a log whose start could
// not be read); nullopt for a date that is no such count.
std::optional<int64_t> SecondsSinceUnreadDate(double ole);
// A time span as "h:mm:ss" (the hours not cut at a day).
QString ElapsedText(int64_t seconds);

// The form every date takes in the database: "yyyy-MM-dd HH:mm:ss" (sortable).
QString DbDateText(double ole);
// Parses the database form back; false when the text is not a date.
bool DbDateFromText(const QString& text, double& ole);
