#pragma once
// The program's own files (trend files, the memory image and its map, the
// database, the settings and the lists it reads) are opened only when they
// are regular files. A named pipe, a device or a directory put where one of
// them goes (a copied or restored data folder brings such things) would
// block the program for good or feed it endless bytes; it is refused with a
// text that names the path, without waiting for anything.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <ctime>

class QFile;

enum class PathKind {
    Missing, // nothing there (also a link to nothing)
    Regular, // a regular file, links followed
    Other, // a directory, pipe, device or socket, or a link loop
};

// What lies at path, links followed; never blocks.
PathKind PathKindOf(const QString& path);

// Opens path into file (read only, or read-write when mode writes) only when,
// links followed, it is a regular file; a missing one is made when create and
// mode writes (Append appends at the end). The file is opened without blocking and checked on the
// descriptor it got, so nothing swapped in between is read. False, with a
// text naming the path in error, otherwise.
bool OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error = nullptr,
    bool create = false);

// Reads the whole regular file at path when it holds at most maxBytes; a
// longer one is refused without being read. False, with the reason naming
// the path, when it is missing, not a regular file, too long or unreadable.
bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error = nullptr);

// The system stamps a file's change with its coarse clock: a write later in
// the same tick leaves the times as they were. Waits (about 100 ms at most)
// until the tick of changed, a file's change time, is over, so that every
// later write shows in the times; false when the clock did not pass it.
bool WaitPastFileTick(const timespec& changed);

// The user's text for a path that is not a regular file.
QString NotRegularFileText(const QString& path);
// The user's text for a file longer than what it can hold.
QString FileTooLongText(const QString& path, qint64 size, qint64 limit);

// The system's limit on a path's length (PATH_MAX), in encoded bytes.
bool PathFitsSystem(const QString& path);
// A path shortened to a length a message box can show.
QString ShortPathText(const QString& path);
