#pragma once
// The one cleaner for names taken from instrument data or files before they
// become part of a path: the result is a single, harmless path component.
#include <QString>

QString CleanFileName(const QString& name);

// True when path is folder itself or lies below it (after resolving "." and "..").
bool PathIsInside(const QString& path, const QString& folder);
