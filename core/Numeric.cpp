#include "Numeric.h"

#include <QLocale>
#include <QString>

#include <cfenv>
#include <cmath>

double RoundHalfEven(double v)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even by default.
    return std::nearbyint(v);
}

namespace {
template <typename T>
std::optional<T> toInt(double v, double lo, double hi)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = RoundHalfEven(v);
    if (r < lo || r > hi)
        return std::nullopt;
    return static_cast<T>(r);
}
} // namespace

std::optional<int16_t> ToInt16(double v) { return toInt<int16_t>(v, -32768.0, 32767.0); }
std::optional<int32_t> ToInt32(double v) { return toInt<int32_t>(v, -2147483648.0, 2147483647.0); }
std::optional<uint8_t> ToByte(double v) { return toInt<uint8_t>(v, 0.0, 255.0); }

std::optional<double> NumberFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QLocale user;
    user.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = user.toDouble(t, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
