#include "ZelGraphMath.h"

#include "Numeric.h"

#include <cmath>

namespace ZelGraphMath {

namespace {
// The marker compared as the 32-bit float it is, so the marker itself is
// neither below nor above itself.
constexpr float kNoValue = -0.01f;
} // namespace

std::optional<float> AutoMinY(float m)
{
    if (!(m < kNoValue))
        return 0.0f;
    const auto r = ToInt32(-static_cast<double>(m));
    if (!r)
        return std::nullopt;
    return -static_cast<float>(*r);
}

std::optional<float> AutoMaxY(float M, float fullScale)
{
    if (M <= kNoValue)
        return 0.0f;
    const int32_t a = fullScale >= 10 ? 10 : 1;
    const auto r = ToInt32(1.2 * static_cast<double>(M));
    if (!r)
        return std::nullopt;
    const int64_t v = (static_cast<int64_t>(*r) / a + 1) * a;
    return static_cast<float>(v);
}

bool TimeLabelFits(double& lastEnd, double x, double w)
{
    if (!(lastEnd < x - w / 2))
        return false;
    lastEnd = x + 0.5625 * w;
    return true;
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

} // namespace ZelGraphMath
