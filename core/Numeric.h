#pragma once
// Integer conversions round half to even and report overflow instead of wrapping.
#include <cstdint>
#include <optional>

double RoundHalfEven(double v);
// Nullopt when the rounded value does not fit (or is not a number).
std::optional<int16_t> ToInt16(double v);
std::optional<int32_t> ToInt32(double v);
std::optional<uint8_t> ToByte(double v);
