#include "TrendAsides.h"

#include "Globals.h"
#include "RegularFile.h"
#include "ResText.h"
#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

bool AllDigits(QByteArrayView s, bool hex = false)
{
    if (s.isEmpty())
        return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The kind of a name in a month folder, and where its trend file's name ends
// ("<file>.Dat"); 0 when it is no name this program sets aside.
enum class AsideKind { None, Decoded, Step, Final };
AsideKind AsideKindOf(QByteArrayView name, qsizetype& targetEnd)
{
    auto tailOf = [&](QByteArrayView end, QByteArrayView& field) {
        if (!name.endsWith(end))
            return false;
        const QByteArrayView rest = name.first(name.size() - end.size());
        const qsizetype dot = rest.lastIndexOf('.');
        if (dot < 0)
            return false;
        field = rest.sliced(dot + 1);
        targetEnd = dot;
        // "<file>.Dat" with a file name before it
        return rest.first(dot).endsWith(".Dat") && dot > 4;
    };
    QByteArrayView field;
    if (tailOf(".new", field))
        return AllDigits(field) ? AsideKind::Decoded : AsideKind::None;
    if (tailOf(".pending", field)) {
        if (field.size() == 20 && AllDigits(field, true))
            return AsideKind::Final;
        if (field.startsWith("step") && AllDigits(field.sliced(4)))
            return AsideKind::Step;
    }
    return AsideKind::None;
}

// A line of a list as its parts when it is a plain "YY/MM/<name>" of a name
// this program sets aside: printable text only (no NUL, no control
// character), no empty, "." or ".." part, nothing absolute.
bool LineParts(QByteArrayView line, QByteArrayView& year, QByteArrayView& month, QByteArrayView& name,
    AsideKind& kind, qsizetype& targetEnd)
{
    if (line.isEmpty() || line.size() > kTrendAsideLineLimit)
        return false;
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    if (!line.isValidUtf8())
        return false;
    const qsizetype first = line.indexOf('/');
    const qsizetype second = first < 0 ? -1 : line.indexOf('/', first + 1);
    if (first <= 0 || second < 0 || line.indexOf('/', second + 1) >= 0)
        return false;
    year = line.first(first);
    month = line.sliced(first + 1, second - first - 1);
    name = line.sliced(second + 1);
    for (const QByteArrayView part : { year, month, name })
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    kind = AsideKindOf(name, targetEnd);
    return kind != AsideKind::None;
}

// The path of a file below the data folder, relative to it ("YY/MM/name" for
// a trend file); empty for any other path, and for one no list could name.
// data: the folder's absolute path and "/" (empty: no data folder).
QString DataRelative(const QString& path, const QString& data)
{
    if (data.isEmpty())
        return QString();
    TrendAsideName parsed;
    // a plain path below the folder, as this program makes them, without QDir
    if (path.size() > data.size() && path.startsWith(data)) {
        const QString rel = path.sliced(data.size());
        if (ParseTrendAside(rel.toUtf8(), parsed))
            return rel;
    }
    const QString rel = QDir(data.chopped(1)).relativeFilePath(QFileInfo(path).absoluteFilePath());
    if (QDir::isAbsolutePath(rel))
        return QString();
    return ParseTrendAside(rel.toUtf8(), parsed) ? rel : QString();
}

// Reads the lines of fd from its start (a line cut short at the end, as a
// full disk leaves it, is none), handing each to line(bytes, number) until
// it returns false; a line longer than the line limit is handed on as its
// first limit + 1 bytes. 0, or the system's error; EFBIG past limit bytes
// (0: no limit).
template <class F> int ReadLines(int fd, qint64 limit, F line)
{
    constexpr qsizetype kPiece = 1 << 16;
    QByteArray buffer(kPiece + kTrendAsideLineLimit + 1, Qt::Uninitialized);
    qsizetype held = 0;
    qint64 at = 0;
    qint64 number = 0;
    bool skipping = false; // the rest of a line too long
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data() + held, size_t(kPiece), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        at += n;
        if (limit > 0 && at > limit)
            return EFBIG;
        held += n;
        qsizetype from = 0;
        for (;;) {
            const void* nl = std::memchr(buffer.constData() + from, '\n', size_t(held - from));
            const qsizetype end = nl ? static_cast<const char*>(nl) - buffer.constData() : held;
            if (!skipping && end - from > kTrendAsideLineLimit) {
                if (!line(QByteArrayView(buffer.constData() + from, kTrendAsideLineLimit + 1), ++number))
                    return 0;
                skipping = true;
            } else if (nl && !skipping && !line(QByteArrayView(buffer.constData() + from, end - from), ++number)) {
                return 0;
            }
            if (!nl) {
                from = skipping ? held : from;
                break;
            }
            skipping = false;
            from = end + 1;
        }
        std::memmove(buffer.data(), buffer.constData() + from, size_t(held - from));
        held -= from;
    }
}

QString UnusableText(const QString& list, const QString& reason)
{
    return LoadResText(23020, QDir::toNativeSeparators(list), reason);
}

// Whether the process pid runs this program (where no lock can tell).
bool RunsThisProgram(qint64 pid)
{
    if (!(::kill(pid_t(pid), 0) == 0 || errno == EPERM))
        return false;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // (one whose program cannot be seen may be this one)
    return exe.isEmpty() || exe == QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

bool LockUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

std::shared_ptr<int> HandleOf(int fd)
{
    return std::shared_ptr<int>(new int(fd), [](int* f) {
        if (*f >= 0)
            ::close(*f);
        delete f;
    });
}

// This process's list: what it recorded that is still there.
struct OwnList {
    QMutex lock;
    pid_t pid = 0;
    QString path; // the list, while it exists
    int fd = -1; // open on it for appending
    QSet<QString> held; // absolute paths
    bool folderSynced = true;
    int downloads = 0; // holds of TrendAsideDownload

    QString folder; // the DataFolder that data and now were found for
    QString data; // its absolute path and "/"
    QString now;

    // The list of this process in DataFolder, begun afresh in a forked
    // child or when the data folder is another one.
    QString Now()
    {
        // (found again each time only for a folder relative to the current one)
        if (pid == ::getpid() && folder == DataFolder && QDir::isAbsolutePath(folder))
            return now;
        folder = DataFolder;
        data = DataFolder.isEmpty() ? QString() : QFileInfo(DataFolder).absoluteFilePath() + QLatin1Char('/');
        now = QFileInfo(QDir(DataFolder).filePath(ListName(::getpid()))).absoluteFilePath();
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
    // (removed while still held, so that no start takes it for a list left)
    void Remove()
    {
        if (!path.isEmpty())
            ::unlink(QFile::encodeName(path).constData());
        Close();
        path.clear();
        held.clear();
    }
    // It names nothing that is there: it goes, or while a download holds it,
    // it is emptied and stays open, its folder entry already on the disk.
    void Emptied()
    {
        held.clear();
        if (downloads == 0 || fd < 0 || ::ftruncate(fd, 0) != 0)
            Remove();
    }
    // Opens the list for appending, made when missing, and holds its lock;
    // only a regular file of its own: never through a link, never blocking
    // on a pipe put there. 0, or the system's error (EEXIST: something else
    // lies there).
    int Open(const QString& list)
    {
        struct stat st {};
        // (one removed meanwhile, with the data folder, is made anew)
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return 0;
        // (a list removed meanwhile is no longer ours to remove at its path)
        Close();
        path.clear();
        const QByteArray name = QFile::encodeName(list);
        for (int attempt = 0;; ++attempt) {
            if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
                return EEXIST;
            fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
            int failure = fd < 0 || ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EEXIST;
            // A start that finishes a list an earlier process of this number
            // left holds it a moment, then removes it.
            if (!failure && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && !LockUnsupported(errno))
                failure = errno;
            struct stat now {};
            if (!failure && ::fstat(fd, &st) == 0 && st.st_nlink > 0 && ::lstat(name.constData(), &now) == 0
                && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
                break;
            Close();
            if (failure && failure != EWOULDBLOCK)
                return failure;
            if (attempt >= 300)
                return failure ? failure : EAGAIN;
            QThread::msleep(10);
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
    OwnList& own = Own();
    QMutexLocker locker(&own.lock);
    const QString list = own.Now();
    const QString rel = DataRelative(path, own.data);
    if (rel.isEmpty()) {
        if (reason)
            *reason = QDir::toNativeSeparators(path) + QStringLiteral(": ") + SystemText(EINVAL);
        return false;
    }
    int failure = own.Open(list);
    struct stat before {};
    if (!failure && ::fstat(own.fd, &before) != 0)
        failure = errno;
    const QByteArray line = rel.toUtf8() + '\n';
    for (qsizetype done = 0; done < line.size() && !failure;) {
        const ssize_t n = ::write(own.fd, line.constData() + done, size_t(line.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            failure = n == 0 ? ENOSPC : errno;
    }
    if (failure) {
        // a list that names nothing that is there goes at once; one that
        // does loses the cut line, or the next name would join it and the
        // whole list could not be used
        if (own.held.isEmpty())
            own.Emptied();
        else if (own.fd >= 0 && before.st_size > 0)
            (void)::ftruncate(own.fd, before.st_size);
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
        own.Emptied();
}

TrendAsideDownload::TrendAsideDownload()
{
    OwnList& own = Own();
    QMutexLocker locker(&own.lock);
    ++own.downloads;
}

TrendAsideDownload::~TrendAsideDownload()
{
    OwnList& own = Own();
    QMutexLocker locker(&own.lock);
    own.Now();
    if (--own.downloads == 0 && own.held.isEmpty())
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

QString TrendAsideName::Relative() const
{
    return QString::fromUtf8(year + '/' + month + '/' + name);
}

QString TrendAsideName::Target() const
{
    return QString::fromUtf8(name.left(targetEnd));
}

bool ParseTrendAside(QByteArrayView line, TrendAsideName& out)
{
    QByteArrayView year, month, name;
    AsideKind kind = AsideKind::None;
    qsizetype targetEnd = 0;
    if (!LineParts(line, year, month, name, kind, targetEnd))
        return false;
    out.year = year.toByteArray();
    out.month = month.toByteArray();
    out.name = name.toByteArray();
    out.targetEnd = targetEnd;
    out.decoded = kind == AsideKind::Decoded;
    out.digest = kind == AsideKind::Final
        ? name.sliced(targetEnd + 1, name.size() - targetEnd - 1 - qsizetype(sizeof ".pending" - 1)).toByteArray()
        : QByteArray();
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
    // (a pipe or the like under a list's name is none of ours); the names
    // "ZD4400.*.asides" in any case, matched without a pattern built each time
    const QLatin1String head("ZD4400."), tail(".asides");
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (name.size() < head.size() + tail.size() || !name.startsWith(head, Qt::CaseInsensitive)
            || !name.endsWith(tail, Qt::CaseInsensitive))
            continue;
        const qint64 pid = ListPid(name);
        if (pid == 0)
            continue;
        TrendAsideList list;
        list.file = folder.filePath(name);
        const int fd = ::open(QFile::encodeName(list.file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int failure = errno;
            if (fd >= 0)
                ::close(fd);
            if (failure == ENOENT)
                continue; // finished meanwhile by another start
            // a link is none of ours; one that cannot be read may name anything
            list.mayNameAny = failure != ELOOP;
            list.unusable = UnusableText(list.file, failure == ELOOP ? LoadResText(22251) : SystemText(failure));
        } else {
            list.handle = HandleOf(fd);
            if (!S_ISREG(st.st_mode)) {
                list.unusable = UnusableText(list.file, LoadResText(22251));
            } else if (pid != self) {
                // a running copy holds its list's lock; held here, no other start finishes it meanwhile
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    if (::fstat(fd, &st) == 0 && st.st_nlink == 0)
                        continue; // finished meanwhile by another start
                } else {
                    list.ownerRuns = errno == EWOULDBLOCK || (LockUnsupported(errno) && RunsThisProgram(pid));
                }
            }
            if (list.unusable.isEmpty() && st.st_size > kTrendAsideListLimit)
                list.unusable = UnusableText(list.file, LoadResText(23021, QString::number(kTrendAsideListLimit >> 20)));
        }
        // one that cannot be used stays, and is told, each time
        if (!list.unusable.isEmpty()) {
            if (all && error)
                *error = list.unusable;
            all = false;
        }
        lists.push_back(std::move(list));
    }
    return all;
}

bool ForEachTrendAside(TrendAsideList& list, const std::function<void(const TrendAsideName&)>& each)
{
    if (!list.unusable.isEmpty() || !list.handle)
        return false;
    const int fd = *list.handle;
    auto unusable = [&](int failure, qint64 line) {
        list.unusable = UnusableText(list.file,
            line > 0                ? LoadResText(23022, QString::number(line))
                : failure == EFBIG ? LoadResText(23021, QString::number(kTrendAsideListLimit >> 20))
                                   : SystemText(failure));
        return false;
    };
    // Every line first: a list with one line that is no name of ours is not
    // the program's, and nothing it names is touched.
    qint64 bad = 0;
    QByteArrayView year, month, name;
    AsideKind kind = AsideKind::None;
    qsizetype targetEnd = 0;
    int failure = ReadLines(fd, kTrendAsideListLimit, [&](QByteArrayView line, qint64 number) {
        if (line.isEmpty() || LineParts(line, year, month, name, kind, targetEnd))
            return true;
        bad = number;
        return false;
    });
    if (bad || failure)
        return unusable(failure, bad);
    QByteArray previous;
    TrendAsideName parsed;
    failure = ReadLines(fd, kTrendAsideListLimit, [&](QByteArrayView line, qint64) {
        // (a name again right after itself: a step that renamed a file back)
        if (line.isEmpty() || line == previous || !ParseTrendAside(line, parsed))
            return true;
        previous = line.toByteArray();
        each(parsed);
        return true;
    });
    return failure ? unusable(failure, 0) : true;
}

bool TrendAsideListNames(const TrendAsideList& list, const QSet<QString>& targets)
{
    if (!list.handle)
        return list.mayNameAny;
    // one past the limit is not read at all (a sparse one of gigabytes
    // would hold every download up): what it names is not known
    struct stat st {};
    if (::fstat(*list.handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kTrendAsideListLimit)
        return true;
    bool names = false;
    TrendAsideName parsed;
    const int failure = ReadLines(*list.handle, kTrendAsideListLimit, [&](QByteArrayView line, qint64) {
        if (ParseTrendAside(line, parsed)
            && targets.contains(QString::fromUtf8(parsed.year + '/' + parsed.month + '/' + parsed.name.left(parsed.targetEnd))))
            names = true;
        return !names;
    });
    return names || failure != 0;
}

TrendAsideFolders::~TrendAsideFolders()
{
    if (m_month >= 0)
        ::close(m_month);
    if (m_data >= 0)
        ::close(m_data);
}

int TrendAsideFolders::Month(const QByteArray& year, const QByteArray& month)
{
    const QByteArray key = year + '/' + month;
    if (key != m_key || m_data < 0) {
        if (m_month >= 0)
            ::close(m_month);
        m_month = -1;
        m_key = key;
        if (m_data < 0)
            m_data = ::open(QFile::encodeName(DataFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        const int y = m_data < 0 ? -1 : ::openat(m_data, year.constData(), flags);
        if (y >= 0) {
            m_month = ::openat(y, month.constData(), flags);
            m_monthError = errno;
            ::close(y);
        } else {
            m_monthError = errno;
        }
        if (m_data < 0)
            m_key.clear();
    }
    if (m_month < 0)
        errno = m_monthError;
    return m_month;
}

namespace {

// Writes text as the list of this process, aside first and locked before it
// takes the list's name; the open descriptor, or -1 with errno.
int WriteOwnList(const QString& list, const QByteArray& text)
{
    const QByteArray aside = QFile::encodeName(AsidePathOf(list));
    ::unlink(aside.constData());
    const int fd = ::open(aside.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return -1;
    int failure = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && !LockUnsupported(errno) ? errno : 0;
    for (qsizetype done = 0; done < text.size() && !failure;) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            failure = n == 0 ? ENOSPC : errno;
    }
    if (!failure && ::fdatasync(fd) != 0)
        failure = errno;
    if (!failure && ::rename(aside.constData(), QFile::encodeName(list).constData()) != 0)
        failure = errno;
    if (failure) {
        ::unlink(aside.constData());
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

} // namespace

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
            const QString rel = DataRelative(path, own.data);
            if (!rel.isEmpty() && !held.contains(Absolute(path))) {
                held.insert(Absolute(path));
                text += rel.toUtf8() + '\n';
            }
        }
        const int fd = WriteOwnList(ownPath, text);
        QString why;
        if (fd < 0 || !SyncFolder(DataFolder, &why)) {
            if (fd < 0)
                why = SystemText(errno);
            else
                ::close(fd);
            if (error)
                *error = QDir::toNativeSeparators(ownPath) + QStringLiteral(": ") + why;
            return false;
        }
        own.Close(); // the list now is another file
        own.fd = fd;
        own.path = ownPath;
        own.held = held;
        own.folderSynced = true;
    }
    // (each still held by the caller, so no start takes it meanwhile)
    for (const TrendAsideList& list : finished)
        if (Absolute(list.file) != ownPath)
            ::unlink(QFile::encodeName(list.file).constData());
    return true;
}
