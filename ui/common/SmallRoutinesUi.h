#pragma once
// Copies the display font onto a control's font (the font part of the shared
// small routines; it needs QtGui, so it lives with the windows).
#include <QColor>
#include <QFont>
#include <QStringList>

#include <cstdint>
#include <functional>

// Copies bold, italic, family, size, strike-out, underline and weight, in this
// order, from source to target. Qt fonts have no character set of their own.
void ApplyFont(QFont& target, const QFont& source);

// A colour kept as red + 256 green + 65536 blue; 0 gives the invalid colour
// (none), as the grids read it.
QColor ColorFromVb(int32_t rgb);
int32_t VbFromColor(const QColor& c);

// A text broken into lines no wider than width as measure gives it: at the
// places a line may break (spaces, between Japanese characters), and inside
// a word only where one alone is wider than the room.
QStringList WrapToWidth(const QString& text, double width, const std::function<double(const QString&)>& measure);
