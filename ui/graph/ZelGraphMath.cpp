/*
 * Works out axis limits, time label positions and colours from its arguments alone. No state is
 * kept here: the end of the previous label lives in the caller's lastEnd, so labels must be placed
 * from left to right. An axis limit that does not fit an integer comes back as nullopt, which
 * AutoRangeY turns into a GraphFault that ends the drawing.
 */
#include "ZelGraphMath.h"

#include "Numeric.h"

#include <array>
#include <cmath>

namespace ZelGraphMath {

namespace {
// The marker compared as the 32-bit float it is, so the marker itself is
// neither below nor above itself.
constexpr float kNoAutoValue = -0.01f;
} // namespace

std::optional<float> AutoMinY(float m)
{
    // Written as a negation so that NaN also gives 0. Rounding is to the nearest integer, not
    // outwards: -3.7 gives -4, but -3.2 gives -3.
    if (!(m < kNoAutoValue))
        return 0.0f;
    const auto r = ToInt32(-static_cast<double>(m));
    if (!r)
        return std::nullopt;
    return -static_cast<float>(*r);
}

std::optional<float> AutoMaxY(float M, float fullScale)
{
    if (M <= kNoAutoValue)
        return 0.0f;
    const int32_t a = fullScale >= 10 ? 10 : 1;
    const auto r = ToInt32(1.2 * static_cast<double>(M));
    if (!r)
        return std::nullopt;
    // 64 bits keep the step up from overflowing near the int32 limit. For M = 95 and a full scale
    // of 100, 114 / 10 + 1 is 12, giving 120.
    const int64_t v = (static_cast<int64_t>(*r) / a + 1) * a;
    return static_cast<float>(v);
}

std::optional<double> PlaceTimeLabel(double& lastEnd, double x, double w, double areaLeft, double areaRight)
{
    double left = x - w / 2;
    if (left + w > areaRight)
        left = areaRight - w;
    // Tested after the right edge, so a label wider than the area starts at its left edge.
    if (left < areaLeft)
        left = areaLeft;
    if (!(lastEnd < left))
        return std::nullopt;
    lastEnd = left + 1.0625 * w;
    return left;
}

int32_t BlendColor(int32_t background, int32_t foreground, float part)
{
    int32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int b = (background >> shift) & 0xFF;
        const int f = (foreground >> shift) & 0xFF;
        const float v = static_cast<float>(b - f) * part + static_cast<float>(f);
        const int c = static_cast<int>(std::nearbyint(v));
        out |= (c < 0 ? 0 : c > 255 ? 255 : c) << shift;
    }
    return out;
}

namespace {

double Linear(int c)
{
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(int r, int g, int b) { return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b); }

} // namespace

int32_t InkOnWhite(int32_t colour)
{
    // Contrast with white (1.05 / (L + 0.05)) of 4.5 : 1 at most this luminance.
    constexpr double kDarkEnough = 1.05 / 4.5 - 0.05;
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (Luminance(r, g, b) <= kDarkEnough)
        return colour & 0xFFFFFF;
    auto scaled = [&](double f) {
        return std::array<int, 3> {static_cast<int>(std::floor(r * f)), static_cast<int>(std::floor(g * f)),
                                   static_cast<int>(std::floor(b * f))};
    };
    // Bisection: lo is always dark enough, starting from black, and hi never is, so the result is
    // taken from lo.
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        const auto c = scaled(mid);
        (Luminance(c[0], c[1], c[2]) <= kDarkEnough ? lo : hi) = mid;
    }
    const auto c = scaled(lo);
    return c[0] | (c[1] << 8) | (c[2] << 16);
}

} // namespace ZelGraphMath
