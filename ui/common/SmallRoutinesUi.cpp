#include "SmallRoutinesUi.h"

void ApplyFont(QFont& target, const QFont& source)
{
    target.setBold(source.bold());
    target.setItalic(source.italic());
    target.setFamily(source.family());
    if (source.pointSizeF() > 0)
        target.setPointSizeF(source.pointSizeF());
    else if (source.pixelSize() > 0)
        target.setPixelSize(source.pixelSize());
    target.setStrikeOut(source.strikeOut());
    target.setUnderline(source.underline());
    // Last, as the weight also decides boldness.
    target.setWeight(source.weight());
}

QColor ColorFromVb(int32_t rgb)
{
    if (rgb == 0)
        return {};
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

int32_t VbFromColor(const QColor& c)
{
    return c.isValid() ? c.red() + 256 * c.green() + 65536 * c.blue() : 0;
}
