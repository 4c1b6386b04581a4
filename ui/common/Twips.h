#pragma once
// Layout geometry is in twips (1440 per inch), turned into pixels at the
// screen's logical DPI by this one helper.
#include <QRect>

int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(int px);
double PixelsToTwipsY(int px);
QRect TwipsRect(double left, double top, double width, double height);
