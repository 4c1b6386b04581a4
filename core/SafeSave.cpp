#include "SafeSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString FileWriteFailureReason(const QFileDevice& file)
{
    const QString reason = file.errorString();
    if (reason != QFile().errorString())
        return reason;
    const QStorageInfo storage(QFileInfo(file.fileName()).absolutePath());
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

bool SyncFileSystemOf(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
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
