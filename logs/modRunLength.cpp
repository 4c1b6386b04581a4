/*
 * Expands packed printable text into groups of four hexadecimal digits and turns one such group
 * into a gas reading. Each character's code range decides its part: two fixed digits, half of a
 * digit pair, or a repeat count for the group being built. RunLengthReading then takes a single
 * group from the expanded text.
 */
#include "modRunLength.h"

#include <cmath>

namespace {

enum class CharClass { ByteCode, Nibble, Count, None };

CharClass classOf(ushort code)
{
    if (code >= 32 && code <= 47)
        return CharClass::ByteCode;
    if (code >= 48 && code <= 63)
        return CharClass::Nibble;
    if (code >= 64 && code <= 127)
        return CharClass::Count;
    return CharClass::None;
}

// The hexadecimal text of a nibble value as the classic Hex() gives it for a
// 16-bit number: one digit for 0..15, more for anything else, so a broken pair
// can never complete a group again.
QString hexText(int v)
{
    // A negative value wraps to 16 bits: '!' as second nibble is 33 - 48 = -15, which gives FFF1.
    const unsigned u = v < 0 ? static_cast<unsigned>(v) & 0xFFFFu : static_cast<unsigned>(v);
    return QString::number(u, 16).toUpper();
}

} // namespace

QString RunLengthCode(QChar c)
{
    switch (c.unicode()) {
    case 33: return QStringLiteral("00");
    case 34: return QStringLiteral("FF");
    case 35: return QStringLiteral("D1");
    case 36: return QStringLiteral("01");
    case 37: return QStringLiteral("02");
    case 38: return QStringLiteral("03");
    case 39: return QStringLiteral("FE");
    default: return QString();
    }
}

QString RunLengthDecode(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    if (text.size() > 32767) {
        if (ok)
            *ok = false;
        return QString();
    }
    int count = 1;
    QString group;
    QString result;
    auto flush = [&] {
        // A group grown past four digits never matches again, so the rest of the text adds
        // nothing. One still short of four at the end is dropped with ok left true.
        if (group.size() == 4) {
            for (int k = 0; k < count; ++k)
                result += group;
            count = 1;
            group.clear();
        }
    };
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const ushort code = text[i].unicode();
        switch (classOf(code)) {
        case CharClass::ByteCode:
            group += RunLengthCode(text[i]);
            flush();
            break;
        case CharClass::Nibble:
            if (i + 1 >= n) {
                if (ok)
                    *ok = false;
                return result;
            }
            group += hexText(code - 48) + hexText(text[i + 1].unicode() - 48);
            ++i;
            flush();
            break;
        case CharClass::Count:
            if (i + 1 >= n) {
                if (ok)
                    *ok = false;
                return result;
            }
            if (classOf(text[i + 1].unicode()) == CharClass::Count) {
                // Two count characters form a base-64 number: AB is 1 * 64 + 2 = 66. A single B
                // followed by the characters 33 and 34 gives 2 and yields 00FF00FF.
                count = (code - 64) * 64 + (text[i + 1].unicode() - 64);
                ++i;
            } else {
                count = code - 64;
            }
            break;
        case CharClass::None:
            break;
        }
    }
    return result;
}

float RunLengthReading(const QString& group, int slot, const QString& name, int point, float fullScale, bool* ok)
{
    if (ok)
        *ok = true;
    // The two marker groups come first because they hold for a slot without a gas name as well.
    if (group == QLatin1String("FEFE"))
        return -118.0f;
    if (group == QLatin1String("FFFF"))
        return -101.0f;
    if (name.isEmpty())
        return -101.0f;
    bool hexOk = false;
    const uint raw = group.toUInt(&hexOk, 16);
    if (!hexOk || group.isEmpty()) {
        if (ok)
            *ok = false;
        return -101.0f;
    }
    // Groups are read unsigned (0..65535) before scaling.
    double value = raw * std::pow(0.1, point);
    // A raw 300 at one decimal is 30.0; in slot 4 with a full scale of 10 it becomes 20.0.
    if (slot == 4)
        value -= fullScale;
    return static_cast<float>(value);
}
