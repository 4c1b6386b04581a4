// The lists of trend files set aside (Data/ZD4400.<pid>.asides), as a start
// finds them: only plain names of the program's own files in a month folder
// are acted upon, never through a link, never for a running copy, and a list
// that cannot be used is told by its name and left, keeping only the clear of
// an instrument whose stored logs it names.
#include "EndedPid.h"
#include "DbConnection.h"
#include "Globals.h"
#include "ResText.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendAsides.h"
#include "TrendStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another program that runs under its own id while it lives.
class OtherProgram {
public:
    OtherProgram()
        : m_pid(::fork())
    {
        if (m_pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~OtherProgram()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid;
};

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class TrendAsideLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(QDir().mkpath(month));
        ASSERT_TRUE(QDir().mkpath(outside));
        // a stored log of the instrument "A1", whose file is in its place
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Names, FolderID, SerialNo) "
                           "Values (1, 'iv01000000_A1', '01/26', 'A1')"));
        ASSERT_TRUE(WriteFile(month + "/iv01000000_A1.Dat", "stored"));
    }
    QString listOf(qint64 pid) const { return QDir(DataFolder).filePath(QString("ZD4400.%1.asides").arg(pid)); }

    TestDatabase db;
    const QString month = QDir(DataFolder).filePath("26/01");
    const QString outside = db.filePath("outside");
};

// Each hostile list: what a start does with it, the files it must leave, and
// whether the list is told (by its name) and left, or finished and gone.
TEST_F(TrendAsideLists, OnlyPlainNamesOfTheProgramsOwnFilesAreFinished)
{
    const QString stored = month + "/iv01000000_A1.Dat";
    const QString decoded = month + "/iv02000000_A1.Dat.77.new";
    const QString victim = outside + "/iv03000000_A1.Dat.77.new";
    const struct {
        const char* what;
        std::function<void()> plant; // the files and folders beside the list
        QByteArray lines;
        QStringList kept; // files that must stay
        QStringList removed; // files that must go
        bool told; // the list cannot be used: told and left
    } cases[] = {
        { "a plain name of a decode's file", [] {}, "26/01/iv02000000_A1.Dat.77.new\n", { stored }, { decoded },
            false },
        { "a NUL byte after a stored log's file name", [] {},
            QByteArray("26/01/iv01000000_A1.Dat\0.77.new\n", 32), { stored, decoded }, {}, true },
        { "a control character", [&] { WriteFile(month + "/iv04000000_A1\x01.Dat.77.new", "x"); },
            "26/01/iv04000000_A1\x01.Dat.77.new\n", { stored, decoded, month + "/iv04000000_A1\x01.Dat.77.new" },
            {}, true },
        { "a part \"..\"", [] {}, "26/01/../01/iv02000000_A1.Dat.77.new\n", { stored, decoded }, {}, true },
        { "an absolute path", [&] {}, (month + "/iv02000000_A1.Dat.77.new\n").toUtf8(), { stored, decoded }, {},
            true },
        { "a name of no file the program sets aside", [] {}, "26/01/iv01000000_A1.Dat\n", { stored, decoded }, {},
            true },
        { "a line too long", [] {}, "26/01/" + QByteArray(5000, 'x') + ".Dat.77.new\n", { stored, decoded }, {},
            true },
        { "a month folder that is a link out of the data folder",
            [&] {
                QDir(month).removeRecursively();
                QFile::link(outside, month);
            },
            "26/01/iv03000000_A1.Dat.77.new\n", { victim }, {}, false },
        { "a year folder that is a link out of the data folder",
            [&] {
                QDir(QDir(DataFolder).filePath("26")).removeRecursively();
                QDir().mkpath(db.filePath("year/01"));
                WriteFile(db.filePath("year/01/iv03000000_A1.Dat.77.new"), "x");
                QFile::link(db.filePath("year"), QDir(DataFolder).filePath("26"));
            },
            "26/01/iv03000000_A1.Dat.77.new\n", { db.filePath("year/01/iv03000000_A1.Dat.77.new") }, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(DataFolder).removeRecursively();
        QDir(outside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(month) && QDir().mkpath(outside));
        ASSERT_TRUE(WriteFile(stored, "stored") && WriteFile(decoded, "x") && WriteFile(victim, "x"));
        c.plant();
        const QString list = listOf(EndedPid());
        ASSERT_TRUE(WriteFile(list, c.lines));

        QString error;
        TrendFinishFaults faults;
        const bool finished = FinishTrendPlacements(DatabasePath, error, &faults);
        for (const QString& path : c.kept)
            EXPECT_TRUE(QFileInfo::exists(path)) << "kept: " << path.toStdString();
        for (const QString& path : c.removed)
            EXPECT_FALSE(QFileInfo::exists(path)) << "removed: " << path.toStdString();
        EXPECT_EQ(finished, !c.told) << error.toStdString();
        EXPECT_EQ(QFileInfo::exists(list), c.told) << "a list used is finished, one not used stays";
        if (c.told) {
            EXPECT_TRUE(error.startsWith(LoadResText(23020, QDir::toNativeSeparators(list), "").section(':', 0, 0)))
                << error.toStdString();
            ASSERT_EQ(faults.unusable.size(), 1u);
        }
        QFile::remove(list);
    }
}

// A list whose number another program has now is no running copy's: it is
// finished. One that a running copy holds is left to it.
TEST_F(TrendAsideLists, AListIsLeftOnlyToARunningCopyOfTheProgram)
{
    const QString decoded = month + "/iv02000000_A1.Dat.77.new";
    {
        OtherProgram other;
        ASSERT_TRUE(WriteFile(decoded, "x"));
        ASSERT_TRUE(WriteFile(listOf(other.Pid()), "26/01/iv02000000_A1.Dat.77.new\n"));
        QString error;
        EXPECT_TRUE(FinishTrendPlacements(DatabasePath, error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(decoded));
        EXPECT_FALSE(QFileInfo::exists(listOf(other.Pid())));
    }
    {
        // a copy that runs holds its list's lock
        OtherProgram copy;
        ASSERT_TRUE(WriteFile(decoded, "x"));
        ASSERT_TRUE(WriteFile(listOf(copy.Pid()), "26/01/iv02000000_A1.Dat.77.new\n"));
        const int held = ::open(QFile::encodeName(listOf(copy.Pid())).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        QString error;
        EXPECT_TRUE(FinishTrendPlacements(DatabasePath, error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(decoded));
        EXPECT_TRUE(QFileInfo::exists(listOf(copy.Pid())));
        ::close(held);
        EXPECT_TRUE(FinishTrendPlacements(DatabasePath, error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(decoded));
        EXPECT_FALSE(QFileInfo::exists(listOf(copy.Pid())));
    }
}

// A list that cannot be used keeps the memory of an instrument whose stored
// logs it names, and only that: another instrument may be cleared. A list too
// large is not read: it may name any, and keeps every instrument.
TEST_F(TrendAsideLists, AListNotUsedKeepsOnlyTheInstrumentWhoseLogsItNames)
{
    QByteArray large = "26/01/iv01000000_A1.Dat.0123456789abcdef0123.pending\n";
    while (large.size() <= kTrendAsideListLimit)
        large += "26/01/iv05000000_C3.Dat.step7.pending\n";
    // (B2 has a stored log too)
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Names, FolderID, SerialNo) "
                           "Values (2, 'iv02000000_B2', '01/26', 'B2')"));
    }
    const struct {
        const char* what;
        QByteArray lines;
        bool namesA1;
        bool keepsB2;
    } cases[] = {
        { "a line not of the program's, then a stored log's file", "26/01/../x\n26/01/iv01000000_A1.Dat.77.new\n",
            true, false },
        { "a line not of the program's only", QByteArray("26/01/iv01000000_B2.Dat\0.77.new\n", 32), false, false },
        { "too large, naming a stored log's file", large, true, true },
        { "too large, naming another's", QByteArray(large).replace("_A1.", "_B2."), true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = listOf(EndedPid());
        ASSERT_TRUE(WriteFile(list, c.lines));
        QString error;
        TrendFinishFaults faults;
        EXPECT_FALSE(FinishTrendPlacements(DatabasePath, error, &faults));
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(list))) << error.toStdString();
        EXPECT_EQ(TrendFinishBlocksClear(DatabasePath, faults, "A1"), c.namesA1);
        EXPECT_EQ(TrendFinishBlocksClear(DatabasePath, faults, "B2"), c.keepsB2);
        std::vector<bool> naming;
        EXPECT_EQ(TrendFinishBlocksClear(DatabasePath, faults, "A1", &naming), c.namesA1);
        EXPECT_EQ(naming, std::vector<bool> { c.namesA1 });
        EXPECT_TRUE(QFileInfo::exists(month + "/iv01000000_A1.Dat"));
        QFile::remove(list);
    }
}

// The bytes this process has read from files so far.
qint64 BytesRead()
{
    const QByteArray io = ReadAll("/proc/self/io");
    for (const QByteArray& line : io.split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A list past the size limit is refused at the limit without being read, at
// the start as at every download: a sparse list of 4 GiB costs nothing to
// look at, and keeps every instrument (it may name any).
TEST_F(TrendAsideLists, AListPastTheLimitIsRefusedUnread)
{
    const QString list = listOf(EndedPid());
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("26/01/iv01000000_B2.Dat.77.new\n") > 0 && f.flush());
        ASSERT_EQ(::ftruncate(f.handle(), qint64(4) << 30), 0) << std::strerror(errno);
    }
    const qint64 before = BytesRead();
    ASSERT_GE(before, 0);
    QString error;
    TrendFinishFaults faults;
    EXPECT_FALSE(FinishTrendPlacements(DatabasePath, error, &faults));
    ASSERT_EQ(faults.unusable.size(), 1u);
    const QString refused = LoadResText(23020, QDir::toNativeSeparators(list),
        LoadResText(23021, QString::number(kTrendAsideListLimit >> 20)));
    EXPECT_EQ(faults.unusable[0].unusable, refused);
    EXPECT_EQ(error, refused);
    EXPECT_TRUE(faults.OnlyUnusableLists());
    std::vector<bool> naming;
    EXPECT_TRUE(TrendFinishBlocksClear(DatabasePath, faults, "A1", &naming));
    EXPECT_EQ(naming, std::vector<bool> { true });
    EXPECT_LT(BytesRead() - before, kTrendAsideListLimit) << "the list was read";
    EXPECT_EQ(QFileInfo(list).size(), qint64(4) << 30) << "left as it is";
    QFile::remove(list);
}

} // namespace

// A name whose write is cut (a full disk) leaves no part line in a list that
// names other files: the next name would join it, and a start could use
// none of the list's names.
TEST_F(TrendAsideLists, ACutWriteLeavesTheListUsable)
{
    const QString first = month + "/iv05000000_A1.Dat.77.new";
    const QString cut = month + "/iv06000000_A1.Dat.77.new";
    const QString next = month + "/iv07000000_A1.Dat.77.new";
    ASSERT_TRUE(RecordTrendAside(first));
    const qint64 size = QFileInfo(listOf(::getpid())).size();
    ASSERT_GT(size, 0);
    {
        // the file may grow by a few bytes only: the write stops inside the name
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = rlim_t(size + 5);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString reason;
        EXPECT_FALSE(RecordTrendAside(cut, &reason));
        EXPECT_FALSE(reason.isEmpty());
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
    }
    ASSERT_TRUE(RecordTrendAside(next));

    std::vector<TrendAsideList> lists;
    ASSERT_TRUE(ReadTrendAsideLists(lists));
    QStringList names;
    bool found = false;
    for (TrendAsideList& list : lists) {
        if (QFileInfo(list.file).fileName() != QFileInfo(listOf(::getpid())).fileName())
            continue;
        found = true;
        EXPECT_TRUE(ForEachTrendAside(list, [&](const TrendAsideName& n) { names << n.Relative(); }))
            << list.unusable.toStdString();
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(names.join(' ').toStdString(), "26/01/iv05000000_A1.Dat.77.new 26/01/iv07000000_A1.Dat.77.new");
    TrendAsideGone(first);
    TrendAsideGone(next);
    EXPECT_FALSE(QFileInfo::exists(listOf(::getpid())));
}
