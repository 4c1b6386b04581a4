#pragma once
// The trend graph's arithmetic that does not need a drawing: value-axis
// scaling, time-label spacing and the grid colour. Every rounding into an
// integer is half to even and checked: a value that does not fit gives
// nullopt (a corrupt trend spoils a drawing, never more).
#include <cstdint>
#include <optional>

namespace ZelGraphMath {

// The automatic axis minimum from the smallest value m: -nearest(-m) when m is
// below the no-value marker, else 0.
std::optional<float> AutoMinY(float m);
// The automatic axis maximum from the largest value M: 0 when M is at or below
// the no-value marker, else (nearest(1.2 M) \ a + 1) * a with a = 10 for a
// full scale of 10 or more, else 1.
std::optional<float> AutoMaxY(float M, float fullScale);
// Time labels: a label w wide centred on x, moved inside areaLeft .. areaRight
// where it would stick out of the drawing, is drawn when it starts after the
// previous label's end (lastEnd, -infinity before the first label); lastEnd
// then moves 0.0625 w past its end. Its left edge, or nullopt when skipped.
std::optional<double> PlaceTimeLabel(double& lastEnd, double x, double w, double areaLeft, double areaRight);
// 80 % background and 20 % foreground per component (colours as
// red + 256 green + 65536 blue).
int32_t BlendColor(int32_t background, int32_t foreground, float part);
// A colour as it prints on white paper: the same colour while it stands out
// from white (a contrast of 4.5 : 1 or more), else darkened, hue kept, just
// enough to do so.
int32_t InkOnWhite(int32_t colour);

} // namespace ZelGraphMath
