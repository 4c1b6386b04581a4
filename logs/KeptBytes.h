#pragma once
// What a download read and did not store as a log (the rest of a log it cut,
// what is left behind a log still being recorded, bytes no log reads, a
// record it could not read) is kept in the library's data folder, one file a
// stretch, named by the instrument's serial number, the download and the
// address, so that a clear never erases the only copy of anything read.
#include "LogCollectionContract.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class DumpImage;

// The bytes of record r in image: its stretch (the bytes or pages it names,
// round its area's end in a ring), or the rest of the unit it begins in for
// a record without a length. Empty when it lies in no area.
QByteArray UnstoredBytesOf(const DumpImage& image, const UnreadRecord& r);

// The folder the kept bytes of instrument serial lie in (under the data folder).
QString KeptBytesFolder(const QString& serial);

// Keeps bytes read from address of instrument serial at the download of
// when: written aside, synced and renamed into place. path: the file; false
// with the system's reason in error.
// logName: the log whose rest the bytes are ("": none), in the file's name.
bool KeepUnstoredBytes(const QString& serial, const QDateTime& when, qint64 address, const QByteArray& bytes,
    const QString& logName, QString& path, QString& error);

// The latest copy kept of the rest of the log stored as names (a name the
// store gave another log of the same name, "name~n", is that log's own
// name too); "" when there is none.
QString KeptCopyOfLog(const QString& serial, const QString& names);
