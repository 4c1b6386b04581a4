#pragma once
// Small shared routines: identifier placeholders, log tree key parts, key and
// text filters of identifier and list entries, locale texts, peak dates, the
// hexadecimal single decoder and the default serial settings.
#include <QString>
#include <cstdint>
#include <optional>

// The kind of identifier given to FormatIdText. Any other value is a kind
// without a placeholder of its own (4 is used for other database texts).
enum IdKind : int32_t {
    IdKindUser = 0,
    IdKindStation = 1,
    IdKindSerial = 2,
    IdKindDummySerial = 3, // manufacture number
    IdKindOther = 4,
};

// Serial settings text of the link.
extern QString CommSettings;

// The text trimmed; when that is empty, the kind's placeholder: 16 "-" for user
// and station IDs, 20 "-" for serial and manufacture numbers, "*" otherwise.
QString FormatIdText(const QString& text, int32_t kind);

// Parts of a log tree key ("<value> <kind letter>").
// The value before the first blank as a 32-bit integer; 0 for an empty key;
// nullopt when that part is not a number or does not fit.
std::optional<int32_t> GetKeyNumber(const QString& key);
QString StripKeyKind(const QString& key);
QString GetKeyKind(const QString& key);

// Key filters of the identifier boxes and of the list cells.
bool IsIdKeyAllowed(int16_t keyAscii);
bool IsListKeyAllowed(int16_t keyAscii);
bool IsValidListText(const QString& text);
bool IsAllDigits(const QString& text);

// Windows locale item numbers that GetLocaleString answers.
enum LocaleItem : int32_t {
    LocaleDecimal = 0x0E,        // LOCALE_SDECIMAL
    LocaleDateSeparator = 0x1D,  // LOCALE_SDATE
    LocaleTimeSeparator = 0x1E,  // LOCALE_STIME
    LocaleShortDate = 0x1F,      // LOCALE_SSHORTDATE
    LocaleLongDate = 0x20,       // LOCALE_SLONGDATE
    LocaleCalendarType = 0x1009, // LOCALE_ICALENDARTYPE
};
// The text of a locale item for the user's locale; empty for an item not known.
QString GetLocaleString(int32_t item);

// "-----" for the value -118 or -101 and for the date 1900-01-01 00:00:00
// (the one placeholder of a value not there), else the date as
// "mm/dd hh:nn:ss".
QString FormatPeakDate(float value, double date);
QString FormatPeakDateAlt(float value, double date);
// The same on screen: the date in the "General Date" form every other date of
// the screen has (the printed and exported form keeps "mm/dd hh:nn:ss").
QString FormatPeakDateOnScreen(float value, double date);

// The IEEE single given by 8 hexadecimal digits, most significant byte first.
// Nullopt when a pair is missing or not hexadecimal.
std::optional<float> HexToSingle(const QString& hex);

// CommSettings := "921600,n,8,1".
void SetDefaultCommSettings();
