#pragma once
// Writes that replace a whole file (exports, lists, copies): through
// QSaveFile, so the old file stays until the new one is complete. Qt's
// commit() can rename a file whose last buffered bytes never reached the disk
// (a full disk fails only at the flush inside it), so the buffer is flushed
// and every error checked before the commit, and the new file dropped when
// anything failed.
#include <QByteArray>
#include <QString>
#include <QStringList>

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
// Puts a folder's entries on the disk (a rename into it, a file removed from
// it). False, with the system's reason in error, when it cannot.
bool SyncFolder(const QString& folder, QString* error = nullptr);

// Writes bytes into a new file beside path (path.<pid>.new), syncs it and
// renames it over path: a link at path is replaced, never followed, and what
// it pointed to stays as it was; a regular file replaced keeps its rights.
// A folder, pipe or device at path is refused (never opened; the text names
// the path). False, with the system's reason, when the file cannot be made,
// written, synced or renamed; path is then unchanged.
bool ReplaceFileAside(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same with the content made in pieces (a long log's text is never held
// whole): next() gives the next piece, an empty one at the end, and false
// (with its reason in error) when the content cannot be made.
bool ReplaceFileAside(
    const QString& path, const std::function<bool(QByteArray& piece, QString& error)>& next, QString* error = nullptr);
// The name of the new file ReplaceFileAside and the trend files use beside
// path while they write it.
QString AsidePathOf(const QString& path);

// The two ends of ReplaceFileAside, for a writer that opens the file aside
// by its name (the PDF engine): MakeAsideFile makes AsidePathOf(path) anew
// and empty, with the rights of a regular file at path (a folder, pipe or
// device at path refused), and gives its descriptor (-1 with the reason in
// error); PlaceAsideFile syncs and closes fd and renames the file aside over
// path. False, with the system's reason, when it cannot: the file aside is
// then removed and path unchanged.
int MakeAsideFile(const QString& path, QString* error = nullptr);
bool PlaceAsideFile(int fd, const QString& path, QString* error = nullptr);

// Renames what lies at path (a file, folder, pipe or link: the link itself,
// never followed) to path + tail, or to path + tail + ".2", ".3", ... when
// that name is taken: nothing already there is ever replaced. The new path,
// or empty with the system's reason in reason.
QString MoveToFreeName(const QString& path, const QString& tail, QString* reason = nullptr);

// Removes the files in folder (and, with deep, the folders below it, links
// not followed) named "<base>.<pid><tail>" with a tail of tails and a base
// that isBase accepts, which a process that no longer runs left while it
// wrote them aside. A running process's files are kept.
void RemoveStaleAsides(const QString& folder, const std::function<bool(const QString& base)>& isBase,
    const QStringList& tails, bool deep = false);

// Writes n bytes at offset of file. An unbuffered file is written straight
// (a short write continued, so the system says why it cannot go on); a
// buffered one through Qt and flushed. False, with the system's reason (never
// "Unknown error" when the system gave one), when not all of them landed.
bool WriteFileAt(QFileDevice& file, qint64 offset, const char* data, qint64 n, QString* reason = nullptr);
