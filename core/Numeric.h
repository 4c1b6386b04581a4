#pragma once
// Integer conversions round half to even and report overflow instead of wrapping.
#include <cstdint>
#include <optional>

double RoundHalfEven(double v);
// Nullopt when the rounded value does not fit (or is not a number).
std::optional<int16_t> ToInt16(double v);
std::optional<int32_t> ToInt32(double v);
std::optional<uint8_t> ToByte(double v);

class QString;
// The number a text holds, blanks around it allowed: in the user's locale
// first, then in the C form; no group separators. Nullopt when the text is not
// a finite number.
std::optional<double> NumberFromText(const QString& text);

// 10 to the power n, as std::pow(10.0, n) gives it; the decoders divide every
// sample word by it, so the exact powers come from a table.
double PowerOfTen(int n);

// The value of a single's shortest decimal text, as a double: 0.1f gives 0.1,
// what std::to_chars and std::from_chars make of it.
double SingleAsDecimal(float v);
