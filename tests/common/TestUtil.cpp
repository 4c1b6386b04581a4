/*
 * Gives tests whole-file reading and writing, random seeds, a watchdog and ways to alter a file on
 * disk. The file helpers report failure by an empty or false result, whereas the watchdog ends the
 * whole process. ChangeFile builds on ReadAll and WriteAll and confirms some changes by comparing
 * the file's change time before and after.
 */
#include "TestUtil.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

QString TestSourceDir()
{
#ifdef ZD_SOURCE_DIR
    return QStringLiteral(ZD_SOURCE_DIR) + "/tests";
#else
    return QString();
#endif
}

std::string S(const QString& s)
{
    return s.toStdString();
}

QString Pad(const QString& s, int n)
{
    return s.leftJustified(n, ' ');
}

QList<quint32> TestSeeds(const QList<quint32>& fixed)
{
    const QString given = qEnvironmentVariable("ZD_TEST_SEEDS").trimmed();
    if (given.isEmpty())
        return fixed;
    if (given == QLatin1String("fresh"))
        return { QRandomGenerator::global()->generate() };
    QList<quint32> seeds;
    // Pieces that are no unsigned number are skipped, so "7,x,19" gives 7 and 19; when none is
    // left, the fixed seeds are used.
    for (const QString& part : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 seed = part.trimmed().toUInt(&ok);
        if (ok)
            seeds << seed;
    }
    return seeds.isEmpty() ? fixed : seeds;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // write() may only fill QFile's buffer, so its count proves little until flush() has handed
    // the bytes to the system.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    f.close();
    return f.error() == QFileDevice::NoError;
}

struct HangGuard::State {
    std::mutex mutex;
    std::condition_variable done;
    bool left = false;
    std::thread watcher;
};

HangGuard::HangGuard(int seconds, QString what)
    : m_state(new State)
{
    m_state->watcher = std::thread([s = m_state, seconds, what] {
        std::unique_lock lock(s->mutex);
        // The predicate also covers a scope left before this thread starts waiting. _Exit runs no
        // destructors or exit handlers, which could block on the stuck call.
        if (!s->done.wait_for(lock, std::chrono::seconds(seconds), [s] { return s->left; })) {
            std::fprintf(stderr, "HUNG for %d s: %s\n", seconds, qPrintable(what));
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
}

HangGuard::~HangGuard()
{
    {
        // Set under the mutex, so the change cannot fall between the watcher's check and its sleep
        // and be missed.
        std::lock_guard lock(m_state->mutex);
        m_state->left = true;
    }
    m_state->done.notify_all();
    m_state->watcher.join();
    delete m_state;
}

bool ChangeFile(const QString& path, FileChange how)
{
    const QByteArray before = ReadAll(path);
    if (before.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat was {};
    if (::stat(name.constData(), &was) != 0)
        return false;
    // file times move in clock ticks: one passes, so the change shows
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto moved = [&] {
        struct stat now {};
        return ::stat(name.constData(), &now) == 0
            && (now.st_ctim.tv_sec != was.st_ctim.tv_sec || now.st_ctim.tv_nsec != was.st_ctim.tv_nsec);
    };
    QByteArray other = before;
    // XOR with a nonzero value changes each byte but not the length: 0x00 becomes 0x5A.
    for (char& c : other)
        c = static_cast<char>(c ^ 0x5A);
    switch (how) {
    case FileChange::Cut:
        return QFile::resize(path, before.size() / 2);
    case FileChange::Extended: {
        QFile f(path);
        return f.open(QIODevice::Append) && f.write(other.left(28 * 4)) == std::min<qsizetype>(other.size(), 28 * 4);
    }
    case FileChange::Rewritten: {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.write(other) == other.size();
    }
    case FileChange::Replaced: {
        const QString beside = path + QStringLiteral(".other");
        // A reader that has the old file open keeps the old inode; only the name moves to the new
        // one.
        return WriteAll(beside, other) && std::rename(QFile::encodeName(beside).constData(),
                                               QFile::encodeName(path).constData()) == 0;
    }
    case FileChange::Touched: {
        const timespec times[2] = { was.st_atim, { was.st_mtim.tv_sec + 1, was.st_mtim.tv_nsec } };
        return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0 && moved();
    }
    case FileChange::ModeChanged:
        // The mask drops the file-type bits and the XOR flips group write, so 0644 becomes 0664.
        return ::chmod(name.constData(), (was.st_mode & 07777) ^ S_IWGRP) == 0 && moved();
    case FileChange::Linked:
        return ::link(name.constData(), (name + ".link").constData()) == 0 && moved();
    case FileChange::RewrittenAlike: {
        QFile f(path);
        // Without the flush the bytes could still sit in QFile's buffer when moved() compares the
        // times.
        return f.open(QIODevice::ReadWrite) && f.write(before) == before.size() && f.flush() && moved();
    }
    }
    return false;
}
