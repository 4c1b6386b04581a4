#pragma once
// The conventions of the text-line form of the logs: a line names its log by
// a two-character id (positions 1-2), says what it carries by a two-character
// code (3-4), and holds fixed-width fields from position 5 (1-based).
#include "LogRecord.h"

#include <QString>

#include <functional>
#include <optional>

// The line without characters below 32 or above highest (126 or 127).
QString StripLineChars(const QString& line, ushort highest);
// Characters pos (1-based) to pos + len - 1; shorter or empty beyond the end.
QString LineField(const QString& line, int pos, int len);
// The number a field reads as (digits, sign, decimal point, blanks around).
std::optional<double> FieldNumber(const QString& field);
// Blanks (only) removed at both ends.
QString TrimBlanks(const QString& text);

// Year 2000 + yy, month mm, day dd at midnight, when the three read as a valid date.
std::optional<double> LineDate(const QString& yy, const QString& mm, const QString& dd);
// The fraction of a day of hh:nn:ss, when the three read as a valid time.
std::optional<double> LineTime(const QString& hh, const QString& nn, const QString& ss);

// A value text of a statistics or gas line: a number, or by its first three
// characters without blanks, upper case: OVE -107, WAR -103, ALR -104,
// STE -105, TWA -106, NOR -102, FAI/MAX/MIN 0, anything else -101.
float LineValueText(const QString& text);

// Gas slots 3 and 4 from a gas line (AC, BC, CC, DC): 5-7, 18-20, 31-33, 44-46
// the fourth gas's name, 47-51 its full scale, 52-56 its resolution; 57-60 the
// fifth gas's name, 61-65 and 66-70 its numbers. "***"/"****" or blanks switch
// a slot off. False for a line shorter than 69 characters (nothing changes) or
// a slot whose numbers do not read as numbers (that slot stays).
bool SetGasSlots34FromLine(LogRecord& record, const QString& line, bool testFlag);

// The AA/CA/DA line: user ID 5-14 and station ID 15-24, placeholders for blanks.
void SetIdentityFromLine(LogRecord& record, const QString& line);

// A trend line taken apart: stripped to 32-127; a slash line carries its own
// id and code (with carryPrefix, a slash line whose third character is not "A"
// takes the previous ones and gets them put in front, so its fields keep their
// places); any other line is a continuation (compressed) of the previous id and code.
struct TrendLine {
    QString line;
    QString id;
    QString code;
    bool compressed = false;
};
TrendLine SplitTrendLine(const QString& rawLine, const QString& prevId, const QString& prevCode, bool carryPrefix);

// The header line of the trend kinds (AD, BD): 5-10 the start date YYMMDD,
// 11-16 the start time hhnnss, 17-20 the interval. A bad field sets Error (in
// test mode too) and, in normal mode, writes "<<< improper date in <member>() >>> "
// and the line to the serial log. Unless in test mode and while Error is
// clear, the log is named prefix + "ddhhnnss_" + serial number, gets its
// FolderID and trend folders, and exists() answers whether it is stored.
void TakeTrendHeaderLine(LogRecord& record, const QString& line, bool testFlag, const QString& prefix,
                         const QString& member, const std::function<void()>& named);

// Test mode's record of a refused line: CR LF and the line.
void AppendFailLine(QString& failLine, const QString& line);
