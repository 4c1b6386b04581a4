/*
 * Replaces files so that the old content stays until the new one is completely written.
 * SaveWholeFile does this through QSaveFile and ends in CommitSaveFile; ReplaceFileAside writes
 * pieces to a file named by AsidePathOf in the same folder, with MakeAsideFile creating it and
 * PlaceAsideFile renaming it over the target. RemoveStaleAsides takes that naming apart again to
 * delete what ended processes left behind. The remaining functions sync to disk, move a file to an
 * unused name, write at an offset and find a reason for a failed write.
 */
#include "SafeSave.h"

#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

QString FileWriteFailureReason(const QFileDevice& file)
{
    const QString reason = file.errorString();
    // A fresh QFile's text is the one that stands for no recorded error; anything else is a real
    // reason and is passed on.
    if (reason != QFile().errorString())
        return reason;
    const QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
    // Without a recorded reason, less than 65536 bytes of room is taken as a full disk.
    if (storage.isValid() && std::min(storage.bytesAvailable(), storage.bytesFree()) < 64 * 1024)
        return qt_error_string(ENOSPC);
    return reason;
}

bool CommitSaveFile(QSaveFile& file, QString* error)
{
    if (!file.isOpen()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A write that failed before (the buffer was full) left its error set.
    const bool writesOk = file.error() == QFileDevice::NoError;
    if (!file.flush() || !writesOk) {
        // A short write sets no system error: a second attempt meets it and
        // gives its reason (no space, no rights).
        file.flush();
        // Must come before cancelWriting, which sets an error text of its own.
        if (error)
            *error = FileWriteFailureReason(file);
        file.cancelWriting();
        file.commit(); // closes and removes the new file; the old one stays
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = FileWriteFailureReason(file);
        return false;
    }
    return true;
}

// The callback returns false to give up, with its reason in error; the old file then stays. An
// empty function saves an empty file. A write error the callback did not report is still caught by
// CommitSaveFile.
bool SaveWholeFile(const QString& path, const std::function<bool(QIODevice& out, QString& error)>& write,
    QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString reason;
    if (write && !write(file, reason)) {
        // The device's own error goes before the callback's reason, which counts only when it says
        // more than the default text.
        if (file.error() != QFileDevice::NoError) {
            // The file refused a write: its reason, as the system gives it.
            file.flush();
            reason = FileWriteFailureReason(file);
        } else if (reason.isEmpty() || reason == QFile().errorString()) {
            reason = FileWriteFailureReason(file); // a short write
        }
        if (error)
            *error = reason;
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitSaveFile(file, error);
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return SaveWholeFile(
        path,
        [&bytes](QIODevice& out, QString& reason) {
            if (out.write(bytes) == bytes.size())
                return true;
            reason = out.errorString();
            return false;
        },
        error);
}

// The path serves only to name the file system: syncfs writes out everything pending on it, not
// just this file.
bool SyncFileSystemOf(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        // Kept before close, which may change errno.
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(e));
        return false;
    }
    ::close(fd);
    return true;
}

// Syncing the directory makes the names in it lasting, such as a rename just done; the files'
// contents are not covered.
bool SyncFolder(const QString& folder, QString* error)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    const int e = errno;
    if (dir >= 0)
        ::close(dir);
    if (!synced && error)
        *error = QString::fromLocal8Bit(std::strerror(e));
    return synced;
}

// For "a.dat" in process 1234 this gives "a.dat.1234.new". The same folder means the same file
// system, which rename needs, and the process id keeps two programs apart. Two threads replacing
// one path would share the name. RemoveStaleAsides relies on this form.
QString AsidePathOf(const QString& path)
{
    return path + QStringLiteral(".%1.new").arg(QCoreApplication::applicationPid());
}

bool ReplaceFileAside(const QString& path, const QByteArray& bytes, QString* error)
{
    bool given = false;
    return ReplaceFileAside(
        path,
        [&](QByteArray& piece, QString&) {
            // The whole content is the first piece and an empty one ends the loop; empty bytes end
            // it at once and place an empty file.
            piece = given ? QByteArray() : bytes;
            given = true;
            return true;
        },
        error);
}

// Returns an open descriptor that the caller owns: it goes to PlaceAsideFile, or is closed and the
// file unlinked. A link at path is accepted, and the later rename replaces the link itself, not
// its target.
int MakeAsideFile(const QString& path, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    // Zeroed, so that with nothing at path the mode is not a regular file's and the new file keeps
    // the rights open gave it.
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (error)
            *error = NotRegularFileText(path);
        return -1;
    }
    const QByteArray asideName = QFile::encodeName(AsidePathOf(path));
    // One left by an earlier run of this process id: only its name is ours.
    ::unlink(asideName.constData());
    // O_EXCL: a new file or nothing, never a link's target.
    const int fd = ::open(asideName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = qt_error_string(errno);
        return -1;
    }
    // The file it replaces keeps its rights (a settings file made private stays so).
    if (S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 0777);
    return fd;
}

// Takes over fd and closes it whether it succeeds or not; on failure the new file is removed and
// the target is untouched.
bool PlaceAsideFile(int fd, const QString& path, QString* error)
{
    const QByteArray asideName = QFile::encodeName(AsidePathOf(path));
    int failure = 0;
    // The data must reach the disk before the rename, or a crash could leave the name on a file
    // without its content.
    if (::fdatasync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && ::rename(asideName.constData(), QFile::encodeName(path).constData()) != 0)
        failure = errno;
    if (failure) {
        ::unlink(asideName.constData());
        if (error)
            *error = qt_error_string(failure);
        return false;
    }
    return true;
}

// Calls next for piece after piece until it gives an empty one. The same array is passed each time
// and still holds the previous piece, so next must set it on every call; left alone, that piece
// would be written again.
bool ReplaceFileAside(
    const QString& path, const std::function<bool(QByteArray& piece, QString& error)>& next, QString* error)
{
    const int fd = MakeAsideFile(path, error);
    if (fd < 0)
        return false;
    int failure = 0;
    QString madeError;
    QByteArray bytes;
    while (!failure) {
        if (!next(bytes, madeError)) {
            // A value below 0 marks that next gave up and madeError holds the reason; system
            // failures are positive errno values.
            failure = -1;
            break;
        }
        if (bytes.isEmpty())
            break;
        qint64 done = 0;
        while (done < bytes.size() && !failure) {
            // A write may take only part: of 10 bytes with 6 taken, the next round writes 4 from
            // position 6. An interrupted call is repeated, and 0 counts as a full disk so that the
            // loop ends.
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR)
                failure = errno;
            else if (n == 0)
                failure = ENOSPC;
        }
    }
    if (!failure)
        return PlaceAsideFile(fd, path, error);
    ::close(fd);
    ::unlink(QFile::encodeName(AsidePathOf(path)).constData());
    if (error)
        *error = failure < 0 ? madeError : qt_error_string(failure);
    return false;
}

// Tries path and tail, then the same with ".2", ".3" and so on: "a.dat" with ".bad" becomes
// "a.dat.bad" or "a.dat.bad.2". Returns the name used, or a null string with the reason.
QString MoveToFreeName(const QString& path, const QString& tail, QString* reason)
{
    const QByteArray from = QFile::encodeName(path);
    int failure = 0;
    // A bound, so a folder full of kept copies ends the search with a reason.
    for (int n = 1; n <= 1000; ++n) {
        const QString to = path + tail + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        const QByteArray target = QFile::encodeName(to);
        // RENAME_NOREPLACE makes the check and the rename one step, so an existing file is not
        // overwritten.
        int r = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) {
            // A file system without the flag: look first, then rename.
            struct stat st {};
            // Gives the same result as the flag would, so the code below goes on to the next
            // number.
            if (::lstat(target.constData(), &st) == 0)
                errno = EEXIST;
            else
                r = ::rename(from.constData(), target.constData());
        }
        if (r == 0)
            return to;
        failure = errno;
        // Only a taken name is worth another try; other errors would meet the next name too.
        if (failure != EEXIST)
            break;
    }
    if (reason)
        *reason = qt_error_string(failure);
    return QString();
}

void RemoveStaleAsides(const QString& folder, const std::function<bool(const QString& base)>& isBase,
    const QStringList& tails, bool deep)
{
    // every tail holds ".new": names without it are passed over at once
    // (no pattern is built for a listing each download)
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden,
        deep ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (!name.contains(QLatin1String(".new"), Qt::CaseInsensitive))
            continue;
        for (const QString& tail : tails) {
            if (!name.endsWith(tail))
                continue;
            // Undoes AsidePathOf: "a.dat.1234.new" with the tail ".new" leaves "a.dat.1234", which
            // splits at the last dot into the base "a.dat" and process 1234.
            const QString rest = name.left(name.size() - tail.size());
            const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
            bool ok = false;
            const qint64 pid = dot > 0 ? rest.mid(dot + 1).toLongLong(&ok) : 0;
            // Zero and negative numbers must not reach kill, where they mean process groups, and a
            // number beyond pid_t would change in the cast. The first tail that matches decides,
            // so the others are not tried.
            if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || !isBase(rest.left(dot)))
                break;
            // Signal 0 only asks whether the process exists; EPERM means it does, under another
            // user. A number since reused by another process keeps the file for now.
            const bool running = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
            if (!running)
                QFile::remove(path);
            break;
        }
    }
}

bool WriteFileAt(QFileDevice& file, qint64 offset, const char* data, qint64 n, QString* reason)
{
    // With a buffer in the QFile, or without a descriptor, the write must go through the QFile to
    // stay in step with it; flush then brings out errors at once.
    if (!(file.openMode() & QIODevice::Unbuffered) || file.handle() < 0) {
        if (file.seek(offset) && file.write(data, n) == n && file.flush())
            return true;
        if (reason)
            *reason = FileWriteFailureReason(file);
        return false;
    }
    qint64 done = 0;
    while (done < n) {
        // pwrite leaves the file position alone. After a partial write both the data and the
        // offset move on by done: 4 of 10 bytes at offset 100 leave 6 for offset 104.
        const ssize_t w = ::pwrite(file.handle(), data + done, size_t(n - done), offset + done);
        if (w > 0) {
            done += w;
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (reason)
            *reason = w < 0 ? qt_error_string(errno) : FileWriteFailureReason(file);
        return false;
    }
    return true;
}
