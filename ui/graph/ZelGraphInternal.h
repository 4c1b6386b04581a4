// What the parts of the trend graph share: the stop of a drawing on a value
// that does not fit, the colour and twips helpers and the layout constants.
#pragma once

#include "GraphTarget.h"
#include "Numeric.h"
#include "Twips.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

namespace ZelGraphInternal {

// A rounding that does not fit its integer, or an index outside a table met
// while drawing: the drawing stops there (caught at the public member).
struct GraphFault {};

inline int32_t nearestI(double v)
{
    const auto r = ToInt32(v);
    if (!r)
        throw GraphFault{};
    return *r;
}

inline QColor vbColor(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline double screenPixelX() { return PixelsToTwipsX(1); }
inline double screenPixelY() { return PixelsToTwipsY(1); }

// Room between a value label and what stands next to it.
constexpr double kAxisGap = 60;
// The thinnest line that shows on paper: 0.3 mm in twips.
constexpr double kPaperLineTwips = 0.3 / 25.4 * 1440;

// The marks of alarms and warnings (colours as the settings keep them), and
// an alarm's mark size (a plain mark's is 50).
constexpr int32_t kAlarmMarkColour = 0x0000FF;   // red
constexpr int32_t kWarningMarkColour = 0x0080FF; // orange
constexpr double kAlarmMarkSize = 65;

inline const QString kFormatX = QStringLiteral("mm/dd hh:nn:ss");

// The own image's pixels are screen pixels: its twips are the twips helper's.
class ImageTarget : public PainterTarget {
public:
    explicit ImageTarget(QImage* image) : PainterTarget(image) {}
    double DevicePixelTwips() const override { return screenPixelY(); }

protected:
    double DpiX() const override { return 1440.0 / screenPixelX(); }
    double DpiY() const override { return 1440.0 / screenPixelY(); }
};

} // namespace ZelGraphInternal
