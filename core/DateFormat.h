#pragma once
// The one date formatter of the program. Patterns use the classic tokens:
// yyyy yy mmmm mmm mm m dd d hh h nn n ss s AM/PM, "quoted" literals, and the
// named forms "General Date", "Medium Date", "Short Date", "Long Date",
// "Short Time", "Long Time". "mm" right after an hour token means minutes.
#include <QString>

QString FormatOleDate(double ole, const QString& pattern);

// The form every date takes in the database: "yyyy-MM-dd HH:mm:ss" (sortable).
QString DbDateText(double ole);
// Parses the database form back; false when the text is not a date.
bool DbDateFromText(const QString& text, double& ole);
