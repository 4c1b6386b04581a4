/*
 * Mounts a small tmpfs and fills it, so that a test can make writes fail for want of space.
 * m_folder is set only once a mount has succeeded, and Fill and Unmount do nothing while it is
 * empty. Free deletes the filler, which makes room again while the mount stays.
 */
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

TmpfsMount::~TmpfsMount()
{
    Unmount();
}

bool TmpfsMount::Mount(const QString& folder, int sizeKiB, QString* why)
{
    if (geteuid() != 0) {
        if (why)
            *why = QStringLiteral("not root");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("cannot make ") + folder;
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_folder = folder;
    return true;
}

bool TmpfsMount::Fill()
{
    if (m_folder.isEmpty())
        return false;
    m_filler = QDir(m_folder).filePath(QStringLiteral(".filler"));
    QFile f(m_filler);
    // Unbuffered, so each write reaches the file system and a full one shows at once as a short
    // count.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size()) {
    }
    // The last pieces, byte by byte, until nothing more fits.
    while (f.write("x", 1) == 1) {
    }
    f.close();
    return true;
}

void TmpfsMount::Free()
{
    if (!m_filler.isEmpty())
        QFile::remove(m_filler);
    m_filler.clear();
}

void TmpfsMount::Unmount()
{
    // MNT_DETACH below takes the mount off the folder even while files on it are open.
    if (m_folder.isEmpty())
        return;
    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    m_folder.clear();
}
