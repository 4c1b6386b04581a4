/*
 * Converts between twips and pixels with the primary screen's logical DPI, read afresh on each
 * call.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
// 96 is used when there is no primary screen.
double dpiX()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}
double dpiY()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}
} // namespace

// Rounds to the nearest pixel: 100 twips at 96 DPI are 6.67, so 7.
int TwipsToPixelsX(double twips) { return static_cast<int>(std::lround(twips * dpiX() / 1440.0)); }
int TwipsToPixelsY(double twips) { return static_cast<int>(std::lround(twips * dpiY() / 1440.0)); }
double PixelsToTwipsX(int px) { return px * 1440.0 / dpiX(); }
double PixelsToTwipsY(int px) { return px * 1440.0 / dpiY(); }
QRect TwipsRect(double left, double top, double width, double height)
{
    return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}
