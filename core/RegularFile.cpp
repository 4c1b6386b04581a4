/*
 * Opens and reads files only after the system has confirmed, on the open descriptor, that they are
 * regular. OpenRegularFile does the check and hands the descriptor to the QFile; ReadRegularFile
 * builds on it and adds a length limit that holds even while the file grows. Failures become texts
 * naming the path, taken from the system's error or from the string table. WaitPastFileTick stands
 * apart and compares a change time with the coarse clock.
 */
#include "RegularFile.h"

#include "ResText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason(const QString& path, int error)
{
    return nativePath(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

PathKind PathKindOf(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ELOOP ? PathKind::Other : PathKind::Missing;
    return S_ISREG(st.st_mode) ? PathKind::Regular : PathKind::Other;
}

bool OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error, bool create)
{
    if (file.isOpen())
        file.close();
    file.setFileName(path);
    const bool write = mode & QIODevice::WriteOnly;
    // O_TRUNC is not among the flags, so this open leaves the content of an existing file in
    // place, also when mode writes.
    int flags = (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (write && create)
        flags |= O_CREAT;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    // A pipe opened for reading waits for a writer unless told not to.
    const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) {
        const int e = path.isEmpty() ? ENOENT : errno;
        // A socket fails with ENXIO, a directory opened for writing with EISDIR and a link loop
        // with ELOOP, so they get the text for a wrong kind of file. A directory opened for
        // reading passes the open and is refused by the fstat check.
        if (error)
            *error = e == ENXIO || e == EISDIR || e == ELOOP ? NotRegularFileText(path) : systemReason(path, e);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        ::close(fd);
        if (error)
            *error = S_ISREG(st.st_mode) ? systemReason(path, e) : NotRegularFileText(path);
        return false;
    }
    // Regular files never block; the flag only kept the open from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here on the QFile owns the descriptor and closes it; when this open fails it must be
    // closed by hand.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = nativePath(path) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error)
{
    // The bytes' own room is read into when they hold it alone: a file read
    // again and again takes no fresh memory each time.
    if (!bytes.isDetached())
        bytes = QByteArray();
    bytes.resize(0);
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly, error))
        return false;
    const qint64 size = file.size();
    if (size > maxBytes) {
        if (error)
            *error = FileTooLongText(path, size, maxBytes);
        return false;
    }
    // One byte more than allowed tells a file that grew meanwhile: read to
    // its end, or to that byte.
    const qint64 most = maxBytes + 1;
    qint64 got = 0;
    // The spare byte lets the end be seen without growing: for 10 bytes the room is 11, the first
    // read can give 10 and the next one gives 0. A file that reports size 0 starts with one byte,
    // and the room doubles up to most.
    bytes.resize(std::min(size, maxBytes) + 1);
    while (file.error() == QFileDevice::NoError) {
        if (got == bytes.size()) {
            if (got >= most)
                break;
            bytes.resize(std::min(most, got * 2));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.resize(got);
    // A read that gives nothing ends the loop both at the end and on an error; only the error
    // state tells them apart, and a partial content is dropped.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = nativePath(path) + QStringLiteral(": ") + file.errorString();
        bytes.clear();
        return false;
    }
    if (bytes.size() > maxBytes) {
        if (error)
            *error = FileTooLongText(path, bytes.size(), maxBytes);
        bytes.clear();
        return false;
    }
    return true;
}

bool WaitPastFileTick(const timespec& changed)
{
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    for (int waited = 0; waited < 100; ++waited) {
        timespec now {};
        if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
            return false;
        // Strictly later, since an equal time is still the same tick. A change time well ahead of
        // the clock uses up the 100 tries and gives false.
        if (ns(now) > ns(changed))
            return true;
        ::usleep(1000);
    }
    return false;
}

QString NotRegularFileText(const QString& path)
{
    return LoadResText(22245, nativePath(ShortPathText(path)));
}

QString FileTooLongText(const QString& path, qint64 size, qint64 limit)
{
    return LoadResText(22246, nativePath(ShortPathText(path)), QString::number(size), QString::number(limit));
}

bool PathFitsSystem(const QString& path)
{
    // PATH_MAX counts the closing null byte, so the length must stay below it: with 4096, 4095
    // bytes still fit.
    return QFile::encodeName(path).size() < PATH_MAX;
}

QString ShortPathText(const QString& path)
{
    constexpr qsizetype kShown = 200;
    if (path.size() <= kShown)
        return path;
    // Keeps both ends, where the folder and the file name stand: 500 characters become 100, the
    // ellipsis and 100.
    return path.left(kShown / 2) + QStringLiteral("…") + path.right(kShown / 2);
}
