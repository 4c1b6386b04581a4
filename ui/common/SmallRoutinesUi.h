#pragma once
// Copies the display font onto a control's font (the font part of the shared
// small routines; it needs QtGui, so it lives with the windows).
#include <QFont>

// Copies bold, italic, family, size, strike-out, underline and weight, in this
// order, from source to target. Qt fonts have no character set of their own.
void ApplyFont(QFont& target, const QFont& source);
