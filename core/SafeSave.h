#pragma once
// Writes that replace a whole file (settings, exports, lists, copies): through
// QSaveFile, so the old file stays until the new one is complete. Qt's
// commit() can rename a file whose last buffered bytes never reached the disk
// (a full disk fails only at the flush inside it), so the buffer is flushed
// and every error checked before the commit, and the new file dropped when
// anything failed.
#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;
class QIODevice;
class QSaveFile;

// The system's reason of a failed write to file. A short write (the disk
// filled during it) sets no error number and Qt then knows none; on a file
// system without room the reason is the lack of room.
QString FileWriteFailureReason(const QFileDevice& file);

// Ends a QSaveFile write: commits only when every write and the flush
// succeeded, else drops the new file and keeps the old one. False with the
// system's reason in error.
bool CommitSaveFile(QSaveFile& file, QString* error = nullptr);

// Writes path through QSaveFile: write puts the content into out and returns
// false, with its reason in error, when it cannot. False, with the reason,
// when the file cannot be made, write fails, or a write, flush or commit
// fails; the old file at path is then unchanged.
bool SaveWholeFile(const QString& path, const std::function<bool(QIODevice& out, QString& error)>& write,
    QString* error = nullptr);
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Puts what was written on the file system holding path on the disk (the
// trend files and the database, before the instrument is cleared). False, with
// the system's reason in error, when it cannot.
bool SyncFileSystemOf(const QString& path, QString* error = nullptr);
