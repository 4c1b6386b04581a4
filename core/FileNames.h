#pragma once
// The one cleaner for names taken from instrument data or files before they
// become part of a path: the result is a single, harmless path component.
#include <QString>

QString CleanFileName(const QString& name);

// True when path is folder itself or lies below it (after resolving "." and "..").
bool PathIsInside(const QString& path, const QString& folder);

// True when path, every symbolic link in it followed, is folder or lies below
// it (folder's links followed too). False when either does not exist. The one
// rule for what the program reads from, or deletes in, its data folder.
bool RealPathIsInside(const QString& path, const QString& folder);
