#include "Numeric.h"

#include "DefaultLocale.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <iterator>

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

namespace {

// The default locale's number symbols, worked out once per locale: the
// browse tables test tens of thousands of cell texts in a row.
struct NumberSymbols {
    QLocale locale {QLocale::c()};
    QLocale user {QLocale::c()}; // the same, rejecting group separators
    QChar point, minus;
    bool plain = false; // one-character symbols and the digits 0-9
    bool ready = false;
};

const NumberSymbols& numberSymbols()
{
    thread_local NumberSymbols s;
    const QLocale& loc = DefaultLocale();
    if (!s.ready || !(s.locale == loc)) {
        s.locale = loc;
        s.user = loc;
        s.user.setNumberOptions(QLocale::RejectGroupSeparator);
        const QString point = loc.decimalPoint(), minus = loc.negativeSign();
        s.plain = point.size() == 1 && minus.size() == 1 && loc.zeroDigit() == QLatin1String("0")
            && !point[0].isDigit() && point != minus;
        s.point = point.isEmpty() ? QChar() : point[0];
        s.minus = minus.isEmpty() ? QChar() : minus[0];
        s.ready = true;
    }
    return s;
}

// A text of the form [-]digits[.digits] in the locale's symbols, read
// without the locale's parser (which gives the same value for it); nullopt
// for every other form.
std::optional<double> plainNumber(const QString& t, const NumberSymbols& s)
{
    if (!s.plain || t.size() > 60)
        return std::nullopt;
    char buf[64];
    int n = 0;
    bool digits = false, point = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            buf[n++] = static_cast<char>(c.unicode());
            digits = true;
        } else if (i == 0 && c == s.minus) {
            buf[n++] = '-';
        } else if (c == s.point && digits && !point && i + 1 < t.size()) {
            buf[n++] = '.';
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(buf, buf + n, v);
    if (ec != std::errc() || end != buf + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> NumberFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // no digit, no finite number (the texts of the value codes: "OVER", "WARN")
    if (std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const NumberSymbols& s = numberSymbols();
    if (const std::optional<double> v = plainNumber(t, s))
        return v;
    bool ok = false;
    double v = s.user.toDouble(t, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double SingleAsDecimal(float v)
{
    // Nearly every stored single has a few decimals: the nearest number of k
    // decimals that reads back as v, for the least k, is the shortest text's
    // value. v * 10^k and the quotient are exact or rounded once for k <= 7
    // (24 + 17 bits), so the test reads as the text would. A tie, a large
    // value or many decimals goes by the text.
    const double d = v;
    if (std::isfinite(d) && std::fabs(d) < 16777216.0) {
        for (int k = 0; k <= 7; ++k) {
            const double p = PowerOfTen(k);
            const double scaled = d * p;
            const double low = std::floor(scaled);
            const double fraction = scaled - low;
            if (fraction == 0.5)
                break;
            const double candidate = (fraction < 0.5 ? low : low + 1) / p;
            if (static_cast<float>(candidate) == v)
                return candidate;
        }
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    double out = 0;
    std::from_chars(buf, r.ptr, out);
    return out;
}

double PowerOfTen(int n)
{
    // Every power up to 1e22 is exact in a double, as std::pow returns it.
    static constexpr double exact[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    if (n >= 0 && n < int(std::size(exact)))
        return exact[n];
    return std::pow(10.0, n);
}
