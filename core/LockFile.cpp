#include "LockFile.h"

#include <pwd.h>
#include <unistd.h>

#include "Language.h"
#include "RegularFile.h"
#include "ResText.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

LockFile::~LockFile()
{
    close();
}

LockFile::Result LockFile::take(const QString& path, const QString& computer, const QString& user, QString* reason)
{
    close();
    const auto failed = [reason](Result r, int error) {
        if (reason)
            *reason = r == Result::NotAFile ? LoadResText(22251) : qt_error_string(error);
        return r;
    };
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    // The holder deletes the file at exit while still holding it: a lock won
    // on a file that is no longer at path is no lock, so try the new file.
    for (int attempt = 0; fd < 0; ++attempt) {
        // No O_TRUNC: the file of a running holder must stay readable as it is.
        // Never through a link, and nothing but a regular file is taken.
        const int f = ::open(
            native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        if (f < 0) {
            const int err = errno;
            // A link (not followed), a folder or a pipe without a reader.
            const bool other = err == ELOOP || err == EISDIR || err == ENXIO || err == EMLINK;
            return failed(other ? Result::NotAFile : Result::Failed, err);
        }
        struct stat kind {};
        if (::fstat(f, &kind) != 0 || !S_ISREG(kind.st_mode)) {
            const int err = errno;
            ::close(f);
            return failed(S_ISREG(kind.st_mode) ? Result::Failed : Result::NotAFile, err);
        }
        if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(f);
            return err == EWOULDBLOCK ? Result::Busy : failed(Result::Failed, err);
        }
        struct stat held {
        }, now {};
        if (::fstat(f, &held) == 0 && ::stat(native.constData(), &now) == 0 && held.st_dev == now.st_dev
            && held.st_ino == now.st_ino) {
            fd = f;
        } else {
            ::close(f);
            if (attempt >= 3)
                return failed(Result::Failed, ESTALE);
        }
    }
    const QByteArray text = (computer + QStringLiteral("\r\n") + user + QStringLiteral("\r\n")).toUtf8();
    int err = ::ftruncate(fd, 0) == 0 ? 0 : errno;
    qsizetype done = 0;
    while (!err && done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            done += n;
        else
            err = n < 0 ? errno : ENOSPC; // nothing written: no room
    }
    if (err) {
        ::close(fd);
        return failed(Result::Failed, err);
    }
    m_fd = fd;
    m_path = path;
    return Result::Taken;
}

void LockFile::releaseAndDelete()
{
    if (m_fd < 0)
        return;
    QFile::remove(m_path);
    close();
}

void LockFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd); // drops the lock
        m_fd = -1;
    }
    m_path.clear();
}

bool LockFile::readNames(const QString& path, QString& computer, QString& user)
{
    // A holder writes two short lines into a regular file of its own: a link
    // is none of ours, and anything else is refused without waiting on it.
    struct stat st {};
    QByteArray bytes;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode)
        || !ReadRegularFile(path, 64 * 1024, bytes))
        return false;
    const QString text = DecodeTextFile(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast(); // no line after the last break
    if (lines.size() < 2)
        return false;
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    computer = lines.at(0);
    user = lines.at(1);
    return true;
}

QString LockFile::computerName()
{
    return QSysInfo::machineHostName();
}

QString LockFile::userName()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("USERNAME");
    if (u.isEmpty()) {
        // Services and containers often run without USER: ask the account database.
        if (const passwd* pw = getpwuid(getuid()))
            u = QString::fromLocal8Bit(pw->pw_name);
    }
    return u;
}
