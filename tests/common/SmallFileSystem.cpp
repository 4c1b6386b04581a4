/*
 * Mounts a size-limited tmpfs over a temporary folder and uses up its space with one filler file.
 * Mount has to succeed before the filling means anything, because Free measures whichever file
 * system holds the folder.
 */
#include "SmallFileSystem.h"

#include <QFile>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
const char* const kFiller = ".filler";
}

SmallFileSystem::~SmallFileSystem()
{
    // Runs before m_dir is destroyed, so the folder is no longer a mount point when QTemporaryDir
    // removes it.
    Unmount();
}

bool SmallFileSystem::Mount(qint64 bytes, QString* reason)
{
    if (::geteuid() != 0) {
        *reason = QStringLiteral("mounting a tmpfs needs root");
        return false;
    }
    if (!m_dir.isValid()) {
        *reason = QStringLiteral("no temporary folder");
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        *reason = QStringLiteral("tmpfs not mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_mounted = true;
    return true;
}

void SmallFileSystem::Unmount()
{
    // MNT_DETACH lets go even while files are open. On failure the flag stays set, so a later call
    // tries again.
    if (m_mounted && ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH) == 0)
        m_mounted = false;
}

qint64 SmallFileSystem::Free() const
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &s) != 0)
        return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

bool SmallFileSystem::FillUpTo(qint64 freeBytes)
{
    QFile f(filePath(kFiller));
    // Unbuffered, so that each page reaches the file system before Free is asked again; Append
    // lets a second call go on from the first.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, '\0');
    // Stops at or below the target: with 12288 bytes free and 6000 asked for, two pages go and
    // 4096 stay.
    while (Free() > freeBytes) {
        if (f.write(page) != page.size())
            return false;
    }
    return true;
}

void SmallFileSystem::Unfill()
{
    QFile::remove(filePath(kFiller));
}
