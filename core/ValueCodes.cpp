#include "ValueCodes.h"

#include "DefaultLocale.h"
#include "GasListInfoSource.h"
#include "Numeric.h"
#include "ResText.h"
#include "clsInstrument.h"

#include <QLocale>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

int16_t ValueClass = 0;

namespace {

struct CodeText {
    int16_t code;
    const char* display; // FormatGasValue
    int16_t cls;
    const char* event; // GetEventCodeText; nullptr: the same as display
};

// -181 is not here: it is shown as a number and has no event text.
constexpr CodeText kCodes[] = {
    { -101, "-----", 9, "" },
    { -102, "NORMAL", 1, nullptr },
    { -103, "WARNING", 1, nullptr },
    { -104, "ALARM", 1, nullptr },
    { -105, "STEL", 1, nullptr },
    { -106, "TWA", 1, nullptr },
    { -107, "OVER", 1, nullptr },
    { -118, "-----", 9, "*****" },
    { -121, "*****", 9, "NODATA" },
    { -130, "Fail(Air)", 2, nullptr },
    { -131, "Fail(Span)", 2, nullptr },
    { -132, "Fail(Sen.)", 2, "Fail(Sens.)" },
    { -133, "Fail(Com.)", 2, nullptr },
    { -134, "Fail(Ram)", 2, nullptr },
    { -135, "Fail(Rom)", 2, nullptr },
    { -136, "Fail(Ext.)", 2, nullptr },
    { -137, "Fail(Fol.)", 2, nullptr },
    { -150, "Fail(ALK.)", 3, nullptr },
    { -151, "Fail(Li-ion)", 3, nullptr },
    { -152, "Fail(FLOW)", 3, nullptr },
    { -153, "Fail(RAM)", 3, nullptr },
    { -154, "Fail(ROM)", 3, nullptr },
    { -155, "Fail(FRAM)", 3, nullptr },
    { -156, "Fail(FLA.)", 3, nullptr },
    { -157, "Fail(CLO.)", 3, nullptr },
    { -158, "NORMAL", 3, nullptr },
    { -170, "CAL ON", 4, "CALON" },
    { -171, "CAL OFF", 4, "CALOFF" },
    { -172, "CLEAR", 4, "CLR" },
    { -173, "LEL", 4, nullptr },
    { -174, "ppm", 4, nullptr },
    { -175, "vol", 4, nullptr },
    { -176, "ELE ON", 4, "EL. ON" },
    { -177, "ELE OFF", 4, "EL.OFF" },
    { -178, "CAT ON", 4, "CATON" },
    { -179, "CAT OFF", 4, "CATOFF" },
    { -180, "AIR", 4, nullptr },
    { -182, "STATION", 4, "" },
    { -193, "-WARNING", 1, nullptr },
    { -194, "-ALARM", 1, nullptr },
    { -195, "-STEL", 1, nullptr },
    { -196, "-TWA", 1, nullptr },
    { -197, "-OVER", 1, nullptr },
};

// Raw two-byte values that some log kinds store unconverted.
struct RawText {
    float value;
    const char* display;
};
constexpr RawText kRaw[] = { { 65535.0f, "-----" }, { 65287.0f, "-----" }, { 56797.0f, "*****" } };

const QString kNoGasTitle = QStringLiteral("----(---)");

bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c != u' ')
            return false;
    return true;
}

QString trimFieldBlanks(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

// A number text as a Single; nullopt when it is not a number, *overflow set
// when it is one beyond the Single range.
std::optional<float> singleFromText(const QString& text, bool& overflow)
{
    overflow = false;
    const std::optional<double> d = NumberFromText(text);
    if (!d)
        return std::nullopt;
    if (std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max())) {
        overflow = true;
        return std::nullopt;
    }
    return static_cast<float>(*d);
}

// std::to_chars(fixed, decimals) of a whole number.
std::to_chars_result wholeFixed(char* first, char* last, int64_t value, int decimals)
{
    std::to_chars_result r = std::to_chars(first, last, value);
    if (r.ec != std::errc() || decimals <= 0)
        return r;
    if (last - r.ptr < decimals + 1)
        return { last, std::errc::value_too_large };
    *r.ptr++ = '.';
    for (int i = 0; i < decimals; ++i)
        *r.ptr++ = '0';
    return r;
}

// *written, when given, gets the number the text reads as where that is
// known without parsing it back (the locale's parser reads such a text as
// exactly that number); else it is left alone.
QString fixedDecimals(double value, int decimals, std::optional<double>* written = nullptr)
{
    // made once per default locale: the tables format a value per row
    thread_local QLocale key = QLocale::c();
    thread_local QLocale loc = QLocale::c();
    thread_local bool ready = false;
    thread_local bool plain = false; // digits 0-9, one-character point and minus
    thread_local QChar point, minus;
    thread_local bool readable = false; // a text of plain symbols reads back as its digits
    if (const QLocale& now = DefaultLocale(); !ready || !(now == key)) {
        key = now;
        loc = now;
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString p = loc.decimalPoint(), m = loc.negativeSign();
        plain = loc.zeroDigit() == QLatin1String("0") && p.size() == 1 && m.size() == 1;
        point = p.isEmpty() ? QChar() : p[0];
        minus = m.isEmpty() ? QChar() : m[0];
        readable = plain && point != minus && !point.isDigit() && !point.isSpace() && !minus.isSpace();
        ready = true;
    }
    // The digits as the locale writes them (both round the exact binary
    // value), without the locale's formatter. Aside: zero, large values, and
    // a value halfway between two results (exactly an odd multiple of
    // 2^-(decimals+1)), which the locale rounds away from zero.
    char buf[64];
    const double halves = std::ldexp(value, decimals + 1);
    // odd: below 2^53 as an integer; every double from there on is even
    const bool tie = std::trunc(halves) == halves && std::fabs(halves) < 0x1p53
        && (static_cast<int64_t>(std::fabs(halves)) & 1) == 1;
    if (plain && !tie && value != 0.0 && std::fabs(value) < 1e15 && decimals >= 0 && decimals <= 9) {
        // A whole number (the readings of most gases) as its integer digits
        // and zero decimals, the same text as the general form gives.
        const bool whole = std::trunc(value) == value;
        const auto [end, ec] = whole ? wholeFixed(buf, buf + sizeof buf, static_cast<int64_t>(value), decimals)
                                     : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        if (ec == std::errc()) {
            QString out(end - buf, Qt::Uninitialized);
            QChar* o = out.data();
            for (const char* c = buf; c != end; ++c)
                *o++ = *c == '.' ? point : *c == '-' ? minus : QChar(QLatin1Char(*c));
            if (written && readable) {
                double back = value; // a whole number below 1e15 is written exactly
                if (whole || std::from_chars(buf, end, back).ec == std::errc())
                    *written = back;
            }
            return out;
        }
    }
    return loc.toString(value, 'f', decimals);
}

// "#0" for 0 decimals, "#0.0" ... "#0.000" for 1 to 3, "#0" for any other count.
QString displayNumber(float value, int16_t decimals, std::optional<double>* written = nullptr)
{
    return fixedDecimals(value, decimals >= 1 && decimals <= 3 ? decimals : 0, written);
}

QString gasTitle(const QString& name, const QString& unit, float fullScale, int16_t decimals)
{
    if (isBlank(name))
        return kNoGasTitle;
    return name + u'(' + FormatDecimalNumber(fullScale, GetDecimalFormat(decimals)) + unit + u')';
}

enum : int { ItemName = 0, ItemFullScale = 1, ItemDecimals = 3, ItemUnit = 4 };

} // namespace

namespace {

// FormatGasValue; *written as fixedDecimals gives it for a number.
QString gasValueText(float value, int16_t decimals, std::optional<double>* written)
{
    for (const CodeText& c : kCodes) {
        if (sameBits(value, static_cast<float>(c.code))) {
            ValueClass = c.cls;
            return QString::fromLatin1(c.display);
        }
    }
    for (const RawText& r : kRaw) {
        if (sameBits(value, r.value)) {
            ValueClass = 9;
            return QString::fromLatin1(r.display);
        }
    }
    ValueClass = 0;
    return displayNumber(value, decimals, written);
}

} // namespace

QString FormatGasValue(float value, int16_t decimals) { return gasValueText(value, decimals, nullptr); }

QString GasReadingText(float value, int16_t decimals, float fullScale, bool* number)
{
    std::optional<double> written;
    QString text = gasValueText(value, decimals, &written);
    if (!written) { // a code's text, or a number only its text tells
        text = CheckOverRange(text, fullScale);
        *number = NumberFromText(text).has_value();
        return text;
    }
    // As CheckOverRange and NumberFromText would read the text back; a number
    // written with at most 15 digits before the point is within the Single range.
    *number = false;
    if (fullScale == ValueCode::NoValue)
        return QStringLiteral("-----");
    const float v = static_cast<float>(*written);
    if (v < 0 || v > fullScale)
        return QStringLiteral("OVER");
    *number = true;
    return text;
}

QString GetEventCodeText(int32_t code)
{
    for (const CodeText& c : kCodes)
        if (c.code == code)
            return QString::fromLatin1(c.event ? c.event : c.display);
    return QString();
}

int16_t DecodeStatusCode(const QString& status, bool* ok)
{
    if (ok)
        *ok = true;
    const std::optional<double> d = NumberFromText(status);
    if (!d)
        return 0;
    const std::optional<int16_t> n = ToInt16(*d);
    if (!n) {
        if (ok)
            *ok = false;
        return 0;
    }
    const int v = *n;
    if (v >= 0 && v <= 5)
        return static_cast<int16_t>(-102 - v);
    if (v >= 6 && v <= 10)
        return static_cast<int16_t>(-193 - (v - 6));
    if (v >= 16 && v <= 23)
        return static_cast<int16_t>(-130 - (v - 16));
    if (v >= 32 && v <= 40)
        return static_cast<int16_t>(-150 - (v - 32));
    if (v >= 48 && v <= 60)
        return static_cast<int16_t>(-170 - (v - 48));
    return ValueCode::NoValue;
}

int16_t DecodeAlarmFlags(int16_t flags)
{
    if (flags == 255)
        return ValueCode::NoValue;
    if (flags & 8)
        return ValueCode::Stel;
    if (flags & 16)
        return ValueCode::Twa;
    if (flags & 128)
        return ValueCode::Over;
    if (flags & 2)
        return ValueCode::Alarm;
    if (flags & 1)
        return ValueCode::Warning;
    return ValueCode::NoValue;
}

float DecodeRawValue(int32_t raw)
{
    if (raw <= 53248)
        return static_cast<float>(raw);
    return static_cast<float>((static_cast<int64_t>(raw) - 53248) * 100 + 50000);
}

float ParseGasValueText(const QString& text, bool* ok)
{
    bool overflow = false;
    const std::optional<float> v = singleFromText(text, overflow);
    if (ok)
        *ok = !overflow;
    if (v)
        return *v;
    return ValueCode::NoValue;
}

bool ParseGasInfoText(const QString& text, clsInstrument& instrument, int16_t channel)
{
    if (text == QString(25, u'*')) {
        instrument.setGasName(channel, QString());
        instrument.setGasEnabled(channel, 0);
        instrument.setGasFullScale(channel, ValueCode::NoValue);
        instrument.setGasDesit(channel, 0);
        instrument.setGasPoint(channel, ValueCode::NoValue);
        instrument.setGasUnit(channel, QString());
        return true;
    }
    instrument.setGasName(channel, trimFieldBlanks(text.mid(0, 10)));
    instrument.setGasEnabled(channel, -1);
    bool overflow = false;
    const QString fullScaleField = text.mid(11, 5);
    const std::optional<float> fullScale = singleFromText(fullScaleField, overflow);
    if (!fullScale)
        return false;
    instrument.setGasFullScale(channel, *fullScale);
    const std::optional<float> step = singleFromText(text.mid(16, 5), overflow);
    if (!step)
        return false;
    instrument.setGasDesit(channel, *step);
    instrument.setGasPoint(channel, CountDecimals(fullScaleField));
    instrument.setGasUnit(channel, trimFieldBlanks(text.mid(21, 4)));
    return true;
}

int16_t CountDecimals(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return 0;
    const qsizetype n = text.size() - dot - 1;
    return static_cast<int16_t>(std::min<qsizetype>(n, std::numeric_limits<int16_t>::max()));
}

QString GetDecimalFormat(int16_t decimals)
{
    if (decimals == 0)
        return QStringLiteral("#0");
    if (decimals >= 1 && decimals <= 9)
        return QStringLiteral("#0.") + QString(decimals, u'0');
    return QString();
}

QString FormatDecimalNumber(float value, const QString& format)
{
    if (format.isEmpty())
        return ResTextArg(value); // the general form of the Single
    const qsizetype dot = format.indexOf(u'.');
    return fixedDecimals(value, dot < 0 ? 0 : static_cast<int>(format.size() - dot - 1));
}

QString FormatGasReading(float value, int16_t decimals)
{
    if (!(value >= 0))
        return QStringLiteral("*****");
    // Framed for the instrument: always a point, whatever the user's locale.
    const int places = decimals >= 1 && decimals <= 3 ? decimals : 0;
    return QString::number(static_cast<double>(value), 'f', places).rightJustified(5, u' ');
}

QString GetUnitSuffix(int16_t rangeCode, float ratio, const QString& unit)
{
    if (ratio > 0) {
        switch (rangeCode) {
        case ValueCode::RangeLel:
            return QStringLiteral(" %LEL");
        case ValueCode::RangePpm:
            return QStringLiteral(" ppm");
        case ValueCode::RangeVol:
            return QStringLiteral(" vol%");
        default:
            return QString();
        }
    }
    return u' ' + unit;
}

QString CheckOverRange(const QString& reading, float fullScale, bool* ok)
{
    if (ok)
        *ok = true;
    if (fullScale == ValueCode::NoValue)
        return QStringLiteral("-----");
    bool overflow = false;
    const std::optional<float> v = singleFromText(reading, overflow);
    if (overflow && ok)
        *ok = false;
    if (!v)
        return reading;
    if (*v < 0 || *v > fullScale)
        return QStringLiteral("OVER");
    return reading;
}

QString GetGasTitle(const clsInstrument* instrument, int16_t gas)
{
    if (!instrument)
        return kNoGasTitle;
    return gasTitle(instrument->GasName(gas), instrument->GasUnit(gas), instrument->GasFullScale(gas),
        instrument->GasPoint(gas));
}

QString GetGasTitle(const IGasListInfo* record, int16_t gas)
{
    if (!record)
        return kNoGasTitle;
    const QVariant name = record->GasListInfo(gas, ItemName);
    if (!name.isValid() || isBlank(name.toString()))
        return kNoGasTitle;
    const int16_t decimals = ToInt16(record->GasListInfo(gas, ItemDecimals).toDouble()).value_or(0);
    return gasTitle(name.toString(), record->GasListInfo(gas, ItemUnit).toString(),
        record->GasListInfo(gas, ItemFullScale).toFloat(), decimals);
}

QString MakeGasTitle(const QString& name, const QString& unit, float fullScale, int16_t decimals)
{
    if (isBlank(name))
        return kNoGasTitle;
    if (fullScale == -1.0f)
        return name + u'(' + unit + u')';
    return gasTitle(name, unit, fullScale, decimals);
}

int16_t GetIntervalIndex(int16_t seconds)
{
    switch (seconds) {
    case 10:
        return 0;
    case 20:
        return 1;
    case 30:
        return 2;
    case 60:
        return 3;
    case 180:
        return 4;
    case 300:
        return 5;
    case 600:
        return 6;
    default:
        return 5;
    }
}

float RoundToStep(float value, float step, bool* ok)
{
    if (ok)
        *ok = true;
    if (!(value >= 0) || step == 0)
        return 0;
    // Single arithmetic throughout, as the settings panels compute it.
    const float quotient = value / step;
    const std::optional<int16_t> n = ToInt16(quotient);
    if (!n) {
        if (ok)
            *ok = false;
        return 0;
    }
    return static_cast<float>(*n) * step;
}
