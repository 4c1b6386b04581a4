#include "TrendAsides.h"

#include "Globals.h"
#include "RegularFile.h"
#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kListLimit = 16 << 20;

QString ListName(qint64 pid)
{
    return QStringLiteral("ZD4400.%1.asides").arg(pid);
}

// The pid of a list's name; 0 when it is none.
qint64 ListPid(const QString& name)
{
    if (!name.startsWith(QLatin1String("ZD4400.")) || !name.endsWith(QLatin1String(".asides")))
        return 0;
    bool ok = false;
    const qint64 pid = name.mid(7, name.size() - 7 - 7).toLongLong(&ok);
    return ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The path of a file below DataFolder, relative to it ("YY/MM/name" for a
// trend file); empty for any other path.
QString DataRelative(const QString& path)
{
    if (DataFolder.isEmpty())
        return QString();
    const QString rel = QDir(QFileInfo(DataFolder).absoluteFilePath()).relativeFilePath(QFileInfo(path).absoluteFilePath());
    if (QDir::isAbsolutePath(rel))
        return QString();
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (const QString& p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.contains(QLatin1Char('\n')))
            return QString();
    return rel;
}

// This process's list: what it recorded that is still there.
struct OwnList {
    QMutex lock;
    pid_t pid = 0;
    QString path; // the list, while it exists
    int fd = -1; // open on it for appending
    QSet<QString> held; // absolute paths
    bool folderSynced = true;

    // The list of this process in DataFolder, begun afresh in a forked
    // child or when the data folder is another one.
    QString Now()
    {
        const QString now = QFileInfo(QDir(DataFolder).filePath(ListName(::getpid()))).absoluteFilePath();
        if (pid != ::getpid() || (!path.isEmpty() && path != now)) {
            pid = ::getpid();
            Close();
            path.clear();
            held.clear();
            folderSynced = true;
        }
        return now;
    }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void Remove()
    {
        Close();
        if (!path.isEmpty())
            ::unlink(QFile::encodeName(path).constData());
        path.clear();
        held.clear();
    }
    // Opens the list for appending, made when missing; only a regular file
    // of its own: never through a link, never blocking on a pipe put there.
    // 0, or the system's error (EEXIST: something else lies there).
    int Open(const QString& list)
    {
        struct stat st {};
        // (one removed meanwhile, with the data folder, is made anew)
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return 0;
        Close();
        const QByteArray name = QFile::encodeName(list);
        if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return EEXIST;
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        const int failure = fd < 0 || ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EEXIST;
        if (failure) {
            Close();
            return failure;
        }
        path = list;
        // a list made now: its folder entry too must reach the disk
        folderSynced = folderSynced && st.st_size > 0;
        return 0;
    }
};

OwnList& Own()
{
    static OwnList list;
    return list;
}

QString Absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

bool RecordTrendAside(const QString& path, QString* reason)
{
    const QString rel = DataRelative(path);
    if (rel.isEmpty()) {
        if (reason)
            *reason = QDir::toNativeSeparators(path) + QStringLiteral(": ") + SystemText(EINVAL);
        return false;
    }
    OwnList& own = Own();
    QMutexLocker locker(&own.lock);
    const QString list = own.Now();
    int failure = own.Open(list);
    const QByteArray line = rel.toUtf8() + '\n';
    for (qsizetype done = 0; done < line.size() && !failure;) {
        const ssize_t n = ::write(own.fd, line.constData() + done, size_t(line.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            failure = n == 0 ? ENOSPC : errno;
    }
    if (failure) {
        // a list that names nothing that is there goes at once
        if (own.held.isEmpty())
            own.Remove();
        if (reason)
            *reason = failure == EEXIST ? NotRegularFileText(list)
                                        : QDir::toNativeSeparators(list) + QStringLiteral(": ") + SystemText(failure);
        return false;
    }
    own.held.insert(Absolute(path));
    return true;
}

void TrendAsideGone(const QString& path)
{
    if (path.isEmpty())
        return;
    OwnList& own = Own();
    QMutexLocker locker(&own.lock);
    own.Now();
    if (own.held.remove(Absolute(path)) && own.held.isEmpty())
        own.Remove();
}

bool SyncTrendAsides(QString* reason)
{
    OwnList& own = Own();
    QMutexLocker locker(&own.lock);
    own.Now();
    if (own.fd < 0)
        return true;
    if (::fdatasync(own.fd) != 0) {
        const int failure = errno;
        if (reason)
            *reason = QDir::toNativeSeparators(own.path) + QStringLiteral(": ") + SystemText(failure);
        return false;
    }
    if (!own.folderSynced) {
        QString why;
        if (!SyncFolder(QFileInfo(own.path).absolutePath(), &why)) {
            if (reason)
                *reason = QDir::toNativeSeparators(DataFolder) + QStringLiteral(": ") + why;
            return false;
        }
        own.folderSynced = true;
    }
    return true;
}

bool ReadTrendAsideLists(std::vector<TrendAsideList>& lists, QString* error)
{
    lists.clear();
    if (DataFolder.isEmpty() || !QFileInfo(DataFolder).isDir())
        return true;
    const QDir folder(DataFolder);
    const qint64 self = ::getpid();
    // a list rewritten aside by a process that did not get to its rename
    RemoveStaleAsides(DataFolder, [](const QString& base) { return ListPid(base) > 0; }, { QStringLiteral(".new") });
    bool all = true;
    // (a pipe or the like under a list's name is none of ours)
    for (const QString& name : folder.entryList({ QStringLiteral("ZD4400.*.asides") }, QDir::Files)) {
        const qint64 pid = ListPid(name);
        if (pid == 0)
            continue;
        TrendAsideList list;
        list.file = folder.filePath(name);
        list.ownerRuns = pid != self && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
        QByteArray bytes;
        // one that cannot be read stays, and is told, each time
        if (QString why; !ReadRegularFile(list.file, kListLimit, bytes, &why)) {
            if (all && error)
                *error = why;
            all = false;
            continue;
        }
        QSet<QString> seen;
        // a line cut short by a full disk named no file that was made
        const qsizetype end = bytes.lastIndexOf('\n');
        for (const QByteArray& line : bytes.left(end + 1).split('\n')) {
            const QString rel = QString::fromUtf8(line);
            if (rel.isEmpty() || seen.contains(rel))
                continue;
            seen.insert(rel);
            const QString path = folder.filePath(rel);
            if (DataRelative(path) == rel)
                list.paths << path;
        }
        lists.push_back(std::move(list));
    }
    return all;
}

bool KeepTrendAsides(const std::vector<TrendAsideList>& finished, const QStringList& left, QString* error)
{
    OwnList& own = Own();
    QMutexLocker locker(&own.lock);
    const QString ownPath = own.Now();
    if (left.isEmpty()) {
        own.path = ownPath; // gone too, whether it was read or not
        own.Remove();
    } else {
        QByteArray text;
        QSet<QString> held;
        for (const QString& path : left) {
            const QString rel = DataRelative(path);
            if (!rel.isEmpty() && !held.contains(Absolute(path))) {
                held.insert(Absolute(path));
                text += rel.toUtf8() + '\n';
            }
        }
        QString why;
        if (!ReplaceFileAside(ownPath, text, &why) || !SyncFolder(DataFolder, &why)) {
            if (error)
                *error = QDir::toNativeSeparators(ownPath) + QStringLiteral(": ") + why;
            return false;
        }
        own.Close(); // the list now is another file
        own.path = ownPath;
        own.held = held;
        own.folderSynced = true;
    }
    for (const TrendAsideList& list : finished)
        if (Absolute(list.file) != ownPath)
            ::unlink(QFile::encodeName(list.file).constData());
    return true;
}
