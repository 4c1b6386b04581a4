#pragma once
// Copies the display font onto a control's font (the font part of the shared
// small routines; it needs QtGui, so it lives with the windows).
#include <QColor>
#include <QFont>

#include <cstdint>

// Copies bold, italic, family, size, strike-out, underline and weight, in this
// order, from source to target. Qt fonts have no character set of their own.
void ApplyFont(QFont& target, const QFont& source);

// A colour kept as red + 256 green + 65536 blue; 0 gives the invalid colour
// (none), as the grids read it.
QColor ColorFromVb(int32_t rgb);
int32_t VbFromColor(const QColor& c);
