/*
 * Small text conversions for the rest of the program: placeholders for blank identifiers, the
 * parts of a log tree key, character filters for entries, locale separators, peak dates and the
 * decoding of a hexadecimal single. The functions work from their arguments and the current
 * locale; the one shared variable is CommSettings, which SetDefaultCommSettings overwrites. The
 * list key filter and the list text check go through one local helper, so they share a character
 * set.
 */
#include "SmallRoutines.h"

#include "DateFormat.h"
#include "Numeric.h"

#include <QLocale>
#include <cstring>

QString CommSettings;

namespace {

// Blanks only (not tabs): identifiers keep any other white space.
QString trimBlanks(const QString& s)
{
    int b = 0;
    int e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

bool isAsciiDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isListChar(int c)
{
    return c == ' ' || c == '-' || c == '_' || c == '/' || isAsciiDigit(c) || isAsciiLetter(c);
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The first character of a date or time pattern that is no field letter.
QString separatorOf(const QString& pattern, const QString& fieldLetters)
{
    // Text between apostrophes is literal in a Qt pattern, so nothing inside it is taken as the
    // separator. "dd.MM.yyyy" gives "."; a pattern of field letters alone gives an empty string.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !fieldLetters.contains(c))
            return QString(c);
    }
    return QString();
}

} // namespace

QString FormatIdText(const QString& text, int32_t kind)
{
    // A text of blanks alone counts as empty, so callers may pass " " for a missing value; a tab
    // is not trimmed and comes back as text.
    const QString t = trimBlanks(text);
    if (!t.isEmpty())
        return t;
    switch (kind) {
    case IdKindUser:
    case IdKindStation: {
        static const QString blank(16, QLatin1Char('-')); // shared, not made for every row
        return blank;
    }
    case IdKindSerial:
    case IdKindDummySerial: {
        static const QString blank(20, QLatin1Char('-'));
        return blank;
    }
    default:
        return QStringLiteral("*");
    }
}

std::optional<int32_t> GetKeyNumber(const QString& key)
{
    if (key.isEmpty())
        return 0;
    const int blank = key.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return std::nullopt;
    // "12 G" gives "12" here. A key that starts with a blank leaves an empty part, which fails
    // both conversions below and yields nullopt.
    const QString part = trimBlanks(key.left(blank));
    bool ok = false;
    double v = QLocale().toDouble(part, &ok);
    // The user's locale goes first; the C locale is the second try for a number the user's locale
    // does not accept.
    if (!ok)
        v = QLocale::c().toDouble(part, &ok);
    if (!ok)
        return std::nullopt;
    return ToInt32(v);
}

QString StripKeyKind(const QString& key)
{
    // The blank and the one-letter kind are cut by length, so "12 G" becomes "12"; a key under
    // three characters has no value part.
    if (key.size() < 3)
        return QString();
    return key.left(key.size() - 2);
}

QString GetKeyKind(const QString& key)
{
    // Without a blank lastIndexOf gives -1, so the whole key is returned as the kind.
    const int blank = key.lastIndexOf(QLatin1Char(' '));
    return trimBlanks(key.mid(blank + 1));
}

bool IsIdKeyAllowed(int16_t keyAscii)
{
    const int c = keyAscii;
    // 8 is Backspace, which must pass so that typing can be corrected.
    return c == 8 || c == ' ' || c == '*' || c == '-' || isAsciiDigit(c) || isAsciiLetter(c);
}

bool IsListKeyAllowed(int16_t keyAscii)
{
    const int c = keyAscii;
    return c == 8 || isListChar(c);
}

bool IsValidListText(const QString& text)
{
    // An empty text passes; Backspace does not, being a key and not text.
    for (const QChar c : text) {
        if (!isListChar(c.unicode()))
            return false;
    }
    return true;
}

bool IsAllDigits(const QString& text)
{
    // An empty text gives true; digits of other scripts give false.
    for (const QChar c : text) {
        if (!isAsciiDigit(c.unicode()))
            return false;
    }
    return true;
}

QString GetLocaleString(int32_t item)
{
    const QLocale loc;
    switch (item) {
    case LocaleDecimal:
        return loc.decimalPoint();
    case LocaleDateSeparator:
        return separatorOf(loc.dateFormat(QLocale::ShortFormat), QStringLiteral("dMyg"));
    case LocaleTimeSeparator:
        return separatorOf(loc.timeFormat(QLocale::ShortFormat), QStringLiteral("hHmsapAPt"));
    case LocaleShortDate:
        return loc.dateFormat(QLocale::ShortFormat);
    case LocaleLongDate:
        return loc.dateFormat(QLocale::LongFormat);
    case LocaleCalendarType:
        return QStringLiteral("1"); // Gregorian
    default:
        return QString();
    }
}

namespace {
QString peakDate(float value, double date, const QString& pattern)
{
    // One placeholder for "no value" wherever a peak is shown: the one the
    // value cells and the exports use. A peak without its value (-118, or
    // -101 where no closing summary gave one) or without its moment
    // (1900-01-01 00:00:00) has no date to show.
    if (value == -118.0f || value == -101.0f)
        return QStringLiteral("-----");
    return ShownDate(date, pattern);
}
} // namespace

QString FormatPeakDate(float value, double date)
{
    return peakDate(value, date, QStringLiteral("mm/dd hh:nn:ss"));
}

QString FormatPeakDateOnScreen(float value, double date)
{
    return peakDate(value, date, QStringLiteral("General Date"));
}

QString FormatPeakDateAlt(float value, double date)
{
    return FormatPeakDate(value, date);
}

std::optional<float> HexToSingle(const QString& hex)
{
    uint32_t bits = 0;
    for (int pair = 0; pair < 4; ++pair) {
        // Each byte is its own two-character field; a short last field still
        // counts, an empty or non-hexadecimal one is a conversion failure.
        const QString field = hex.mid(pair * 2, 2);
        if (field.isEmpty())
            return std::nullopt;
        int byte = 0;
        for (const QChar c : field) {
            const int d = hexDigit(c);
            if (d < 0)
                return std::nullopt;
            byte = byte * 16 + d;
        }
        // Earlier bytes move up, so the first pair ends as the highest: "42C80000" becomes
        // 0x42C80000, which is 100.0. Characters after the eighth are ignored.
        bits = (bits << 8) | static_cast<uint32_t>(byte);
    }
    float f = 0;
    static_assert(sizeof f == sizeof bits);
    // The bit pattern is copied as it stands; a cast would convert the integer's value instead.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void SetDefaultCommSettings()
{
    CommSettings = QStringLiteral("921600,n,8,1");
}
