/*
 * Gives a test a tmpfs of a fixed size for the life of the object, on a folder of its own or on
 * one the caller names. Both constructors leave m_mounted false and a reason in m_reason when a
 * step fails, and end in MountAt, which needs m_path and m_ownFolder set already.
 */
#include "SmallTmpfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallTmpfs::SmallTmpfs(qint64 bytes)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    QByteArray templ = QDir::temp().filePath(QStringLiteral("zd-tmpfs-XXXXXX")).toLocal8Bit();
    // mkdtemp replaces the XXXXXX inside templ itself, so the path is taken from it only
    // afterwards.
    if (!::mkdtemp(templ.data())) {
        m_reason = QStringLiteral("no mount point: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QString::fromLocal8Bit(templ);
    m_ownFolder = true;
    MountAt(bytes);
}

SmallTmpfs::SmallTmpfs(const QString& folder, qint64 bytes)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    if (!QDir().mkpath(folder)) {
        m_reason = QStringLiteral("cannot make ") + folder;
        return;
    }
    m_path = folder;
    MountAt(bytes);
}

void SmallTmpfs::MountAt(qint64 bytes)
{
    const QByteArray native = QFile::encodeName(m_path);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", native.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_reason = QStringLiteral("tmpfs not mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
        // Only a folder made here is removed; one named by the caller stays, here as in the
        // destructor.
        if (m_ownFolder)
            ::rmdir(native.constData());
        return;
    }
    m_mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    if (m_mounted) {
        const QByteArray native = QFile::encodeName(m_path);
        // Detached: a file still open in the test does not keep it mounted.
        ::umount2(native.constData(), MNT_DETACH);
        if (m_ownFolder)
            ::rmdir(native.constData());
    }
}

QString SmallTmpfs::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

bool SmallTmpfs::Fill(qint64 room)
{
    if (!m_mounted)
        return false;
    const QByteArray native = QFile::encodeName(filePath(QStringLiteral(".filler")));
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(4096, 'x');
    // A short write is no end: the loop goes on until write fails, so the last partial piece is
    // taken too.
    for (;;) {
        const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    bool full = errno == ENOSPC;
    if (full && room > 0) {
        // The room comes from cutting the filler's end: a filler of 1048576 bytes with room 4096
        // is cut to 1044480. A filler smaller than room cannot give that much, and the call
        // returns false.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        full = size >= room && ::ftruncate(fd, size - room) == 0;
    }
    ::close(fd);
    return full;
}

void SmallTmpfs::Free()
{
    if (m_mounted)
        QFile::remove(filePath(QStringLiteral(".filler")));
}
