#include "DatabaseCleanEnd.h"

#include "Globals.h"
#include "RegularFile.h"
#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kHeaderSize = 100; // the engine's file header
constexpr qint64 kRecordLimit = 64 * 1024;

// A journal or write-ahead log beside the file: a transaction that was cut
// or is still open, whatever the rest looks like.
bool JournalBeside(const QString& path)
{
    for (const char* tail : { "-journal", "-wal" }) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path + QLatin1String(tail)).constData(), &st) == 0 || errno != ENOENT)
            return true;
    }
    return false;
}

// What the record holds of the database at path: its path, device, inode,
// size, times and header. Empty when it is no regular file, its header is
// none of the engine's, or (with sync) its data cannot be put on the disk.
QByteArray RecordText(const QString& path, bool sync)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    char header[kHeaderSize];
    const bool ok = (!sync || ::fsync(fd) == 0) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && ::pread(fd, header, kHeaderSize, 0) == kHeaderSize
        && std::memcmp(header, "SQLite format 3", 16) == 0; // its terminating zero included
    ::close(fd);
    if (!ok)
        return {};
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // made only once the tick of its last change is over, so every later change shows
    if (sync)
        WaitPastFileTick(st.st_ctim);
    return QByteArrayLiteral("ZD4400 clean end\n") + "Database\t" + QFileInfo(path).absoluteFilePath().toUtf8()
        + "\nFile\t" + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
        + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(ns(st.st_mtim)) + ' '
        + QByteArray::number(ns(st.st_ctim)) + "\nHeader\t" + QByteArray(header, kHeaderSize).toHex() + '\n';
}

} // namespace

QString CleanEndRecordPath()
{
    return StartDir.isEmpty() ? QString() : QDir(StartDir).filePath(QStringLiteral("ZD4400.end"));
}

bool TakeCleanEnd(const QString& path, const QString& record)
{
    if (record.isEmpty())
        return false;
    // A run killed between the record's write and its rename left it aside.
    const QFileInfo place(record);
    RemoveStaleAsides(place.absolutePath(), [name = place.fileName()](const QString& base) { return base == name; },
        { QStringLiteral(".new") });
    if (PathKindOf(record) == PathKind::Missing)
        return false;
    QByteArray kept;
    bool same = ReadRegularFile(record, kRecordLimit, kept) && !JournalBeside(path);
    same = same && kept == RecordText(path, false);
    // From here on the file is in use: a run that ends without a clean end
    // must leave no record behind, also after a power cut.
    if (::unlink(QFile::encodeName(record).constData()) != 0 && errno != ENOENT)
        return false;
    return SyncFolder(QFileInfo(record).absolutePath()) && same;
}

bool KeepCleanEnd(const QString& path, const QString& record)
{
    if (record.isEmpty() || JournalBeside(path))
        return false;
    const QByteArray text = RecordText(path, true);
    return !text.isEmpty() && ReplaceFileAside(record, text) && SyncFolder(QFileInfo(record).absolutePath());
}
