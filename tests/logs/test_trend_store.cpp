// The one store rule of the kinds that write a trend data file (interval
// trends and alarm trends): which stored log a decoded one is, the name its
// file gets, and row and file agreeing after a crash at any step.
#include "Database.h"
#include "DbConnection.h"
#include "SmallRoutines.h"
#include "Globals.h"
#include "MemoryClears.h"
#include "SmallTmpfs.h"
#include "ImageBuilder.h"
#include "LogExport.h"
#include "ResText.h"
#include "IntervalImages.h"
#include "../e2e/RoadImage.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendAsides.h"
#include "TrendDataFile.h"
#include "TrendStore.h"
#include "clsAlarmEvent.h"
#include "clsAlarms.h"
#include "clsHistorys.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsPowerEvent.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"

#include <QDate>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Kind { Interval, Alarm };

// The names of the files made (created or renamed into place) in folder and
// every folder below it while it lives.
class FilesMade {
public:
    explicit FilesMade(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        QStringList folders { folder };
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << it.next();
        for (const QString& f : folders)
            EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(f).constData(), IN_CREATE | IN_MOVED_TO), 0);
    }
    ~FilesMade() { ::close(m_fd); }
    QStringList Names()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0)
                    names << QString::fromLocal8Bit(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

const char* kindName(Kind k)
{
    return k == Kind::Interval ? "interval trend" : "alarm trend";
}

ImageHeader headerOf(Kind kind, const QString& serial, const QString& station = QStringLiteral("STATION"))
{
    ImageHeader h = kind == Kind::Interval ? twoGasHeader() : ImageHeader();
    h.serialNo = serial;
    h.stationID = station;
    if (kind == Kind::Alarm) {
        h.interval = 1;
        h.logNo = 0;
    }
    return h;
}

// One log (interval: steps, ended; alarm: 720 samples, the first `written`
// of them) with readings shifted by value.
struct LogSpec {
    ImageHeader header;
    int value = 100;
    int steps = 3;
    bool ended = true;
    int written = 720;
};

void putTrendLog(Kind kind, ImageBuilder& img, RingWriter& ring, int slot, const LogSpec& l)
{
    if (kind == Kind::Interval) {
        PutLog(ring, l.steps, l.ended, l.value, l.header);
        ring.NextPage();
        return;
    }
    ImageHeader h = l.header;
    h.logNo = slot;
    QList<int> words;
    for (int k = 0; k < l.written; ++k)
        words << l.value + k % 50;
    img.PutAlarmTrend(slot, h, words);
}

QByteArray imageOf(Kind kind, const QList<LogSpec>& logs)
{
    ImageBuilder img;
    RingWriter ring { img, 0x40000 };
    for (int i = 0; i < logs.size(); ++i)
        putTrendLog(kind, img, ring, i, logs[i]);
    return img.Bytes();
}

float firstValue(const QByteArray& file)
{
    return file.size() >= 12 ? qFromLittleEndian<float>(file.constData() + 8) : -1;
}

// A new log, and a log that meets a stored one of its identity: the interval
// trend grown since, or a second alarm trend beside the stored one.
struct Scenario {
    const char* what;
    QByteArray before; // stored first, without a fault
    QByteArray memory; // the download that meets the fault
};

std::vector<Scenario> scenariosOf(Kind kind)
{
    const ImageHeader h = headerOf(kind, "ZD-1");
    std::vector<Scenario> scenarios { { "a new log", {}, imageOf(kind, { { h, 100, 5 } }) } };
    if (kind == Kind::Interval)
        scenarios.push_back({ "a grown log", imageOf(kind, { { h, 100, 3, false } }), imageOf(kind, { { h, 100, 5 } }) });
    else
        scenarios.push_back({ "a second trend of one identity", imageOf(kind, { { h, 100 } }),
            imageOf(kind, { { h, 100 }, { h, 300 } }) });
    return scenarios;
}

class TrendStoreTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        instrument.setRomNumber(44);
    }

    QString imagePath() const { return db.filePath("ZD4400.DAT"); }

    // One download's store step of the kind: every log decoded from image,
    // stored in one step, the files placed once it committed.
    // The decoded logs live on after the step (the program keeps the last
    // collection of each kind): nothing of a log not stored stays aside.
    bool download(const QByteArray& image, QString* failure = nullptr)
    {
        return downloadKinds(image, { GetParam() }, failure);
    }
    // The same with one step per kind, in turn. A record that fails does not
    // stop the step's later records.
    bool downloadKinds(const QByteArray& image, std::initializer_list<Kind> kinds, QString* failure = nullptr)
    {
        if (!WriteAll(imagePath(), image))
            return false;
        // held as the session holds it over a download's steps
        std::optional<TrendAsideDownload> asides(std::in_place);
        clsIntervals intervals;
        clsAlarms alarms;
        bool all = true;
        for (const Kind kind : kinds) {
            bool ok = true;
            QString error;
            {
                TrendPlacements placements;
                DbStoreStep step;
                ok = step.isOpen();
                auto store = [&](auto& logs) {
                    logs.setInstruments(&instrument);
                    // a kind not decoded whole stores nothing
                    if (!logs.ReadBinaryLog(imagePath()) && !logs.AreaEmpty()) {
                        ok = false;
                        error = logs.DecodeError();
                        for (auto* r : logs)
                            r->DropDecodedFiles();
                        return;
                    }
                    for (auto* r : logs) {
                        r->setInstrument(&instrument);
                        if (!r->Update()) {
                            ok = false;
                            if (failure)
                                *failure = r->LastError();
                        }
                    }
                };
                if (kind == Kind::Interval)
                    store(intervals);
                else
                    store(alarms);
                ok = ok && placements.SyncAside(error) && step.commit() && placements.Place(error);
            }
            if (!error.isEmpty() && failure)
                *failure = error;
            all = all && ok;
        }
        asides.reset();
        EXPECT_EQ(leftAside(), QStringList()) << "after the step";
        return all;
    }

    // A download of memory in a child process that ends at the store's step
    // named step.
    void downloadKilledAt(const char* step, const QByteArray& memory)
    {
        const pid_t child = downloadHeldAt(step, memory);
        ASSERT_GT(child, 0);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "killed at that step";
    }
    // The same download in a child process that waits at the step named step
    // until it is killed; its pid (0 when it did not come to the step).
    pid_t downloadHeldAt(const char* step, const QByteArray& memory)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return 0;
        const pid_t child = ::fork();
        if (child == 0) {
            static std::string at;
            static int tell;
            at = step;
            tell = ready[1];
            TrendStoreStepHook = [](const char* now) {
                if (at != now)
                    return;
                [[maybe_unused]] const ssize_t told = ::write(tell, "x", 1);
                for (;;)
                    ::pause();
            };
            download(memory);
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        const bool came = child > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        if (child > 0 && !came)
            ::waitpid(child, nullptr, 0);
        return came ? child : 0;
    }

    // The rows of a query on the database the store uses now.
    static QList<QVariantList> rows(const QString& sql, const QVariantList& values = {})
    {
        return RowsOf(DatabasePath, sql, values);
    }

    // Every stored log: its row (every column), events and file bytes.
    struct Stored {
        QList<QVariantList> heads;
        QList<QVariantList> events;
        std::map<QString, QByteArray> files;
        bool operator==(const Stored&) const = default;
    };
    Stored stored()
    {
        Stored s;
        s.heads = rows("Select * From Log_Head Order By SeqNo");
        s.events = rows("Select * From Interval_Event Order By SeqNo");
        for (const QVariantList& r : rows("Select FolderID, Names From Log_Head"))
            s.files[r[1].toString()] = ReadAll(TrendFilePath(r[0].toString(), r[1].toString()));
        return s;
    }
    // Each row counts the samples its file holds (Dcount: samples and events).
    void expectRowsDescribeFiles()
    {
        for (const QVariantList& r : rows("Select FolderID, Names, Dcount - (Select Count(*) From "
                                             "Interval_Event e Where e.RelNo=Log_Head.SeqNo) From Log_Head"))
            EXPECT_EQ(TrendRecordCount(ReadAll(TrendFilePath(r[0].toString(), r[1].toString())).size()), r[2].toInt())
                << "the row describes its file: " << r[1].toString().toStdString();
    }
    // The files left aside by decoding image, before anything is stored.
    QStringList decodedAside(const QByteArray& image)
    {
        EXPECT_TRUE(WriteAll(imagePath(), image));
        clsIntervals intervals;
        clsAlarms alarms;
        auto decode = [&](auto& logs) {
            logs.setInstruments(&instrument);
            logs.ReadBinaryLog(imagePath());
            return filesAside();
        };
        return GetParam() == Kind::Interval ? decode(intervals) : decode(alarms);
    }
    QStringList filesAside()
    {
        QStringList out;
        QDirIterator it(DataFolder, { "*.new", "*.pending" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QFileInfo(it.next()).fileName();
        return out;
    }
    // The files aside, and the lists that name them.
    QStringList leftAside() { return filesAside() + QDir(DataFolder).entryList({ "ZD4400.*.asides*" }, QDir::Files); }
    // Identity of every stored file: a rename gives a new one.
    std::map<QString, std::pair<ino_t, qint64>> fileIds()
    {
        std::map<QString, std::pair<ino_t, qint64>> ids;
        for (const QVariantList& r : rows("Select FolderID, Names From Log_Head")) {
            struct stat st {};
            ::stat(QFile::encodeName(TrendFilePath(r[0].toString(), r[1].toString())).constData(), &st);
            ids[r[1].toString()] = { st.st_ino, qint64(st.st_mtim.tv_nsec) + st.st_mtim.tv_sec * 1000000000LL };
        }
        return ids;
    }
    void clearAll()
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Delete From Log_Head") && q.exec("Delete From Interval_Event"));
        QDir(DataFolder).removeRecursively();
        QDir().mkpath(DataFolder);
    }

    TestDatabase db;
    clsInstrument instrument;
};

} // namespace

// Logs under one identity (kind, start, IDs) that hold different samples, a
// name shared by another station, and serial numbers whose file names clean
// alike: each is a log of its own, with a file of its own that holds its own
// samples, across two downloads and inside one memory. The same memory
// stored again stores nothing and renames no file.
TEST_P(TrendStoreTest, EveryLogKeepsItsOwnRowAndFile)
{
    const Kind kind = GetParam();
    const QString serial = QStringLiteral("4400A-234567");
    const struct {
        const char* what;
        LogSpec first, second;
    } cases[] = {
        { "one identity, other samples", { headerOf(kind, serial), 100 }, { headerOf(kind, serial), 300 } },
        { "one name, another station", { headerOf(kind, serial), 100 },
            { headerOf(kind, serial, QStringLiteral("OTHER")), 100 } },
        { "serial numbers with * and ?", { headerOf(kind, "4400A*234567"), 100 },
            { headerOf(kind, "4400A?234567"), 300 } },
        { "serial numbers with : and _", { headerOf(kind, "4400A:234567"), 100 },
            { headerOf(kind, "4400A_234567"), 300 } },
    };
    for (const auto& c : cases) {
        for (const bool oneMemory : { false, true }) {
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + c.what
                + (oneMemory ? ", inside one memory" : ", across two downloads"));
            clearAll();
            const QByteArray both = imageOf(kind, { c.first, c.second });
            if (oneMemory) {
                ASSERT_TRUE(download(both));
            } else {
                ASSERT_TRUE(download(imageOf(kind, { c.first })));
                const Stored firstOnly = stored();
                ASSERT_EQ(firstOnly.files.size(), 1u);
                // the second where the memory of both holds it: an alarm
                // trend's number names its slot
                ImageBuilder img;
                RingWriter ring { img, 0x40000 };
                putTrendLog(kind, img, ring, kind == Kind::Alarm ? 1 : 0, c.second);
                ASSERT_TRUE(download(img.Bytes()));
                const Stored after = stored();
                EXPECT_EQ(after.files.at(firstOnly.files.begin()->first), firstOnly.files.begin()->second)
                    << "the stored log's file is kept";
            }
            const Stored s = stored();
            ASSERT_EQ(s.heads.size(), 2);
            ASSERT_EQ(s.files.size(), 2u) << "two rows, two files";
            const QString name1 = s.heads[0][1].toString(), name2 = s.heads[1][1].toString();
            EXPECT_EQ(TrendFileName(name2), TrendFileName(name1) + "~2") << name2.toStdString();
            EXPECT_NE(TrendFileName(name1), TrendFileName(name2));
            const float scale = kind == Kind::Interval ? 10.0f : 1.0f; // the gas's decimals
            EXPECT_FLOAT_EQ(firstValue(s.files.at(name1)) * scale, c.first.value);
            EXPECT_FLOAT_EQ(firstValue(s.files.at(name2)) * scale, c.second.value);
            expectRowsDescribeFiles();
            EXPECT_EQ(leftAside(), QStringList());

            const auto ids = fileIds();
            ASSERT_TRUE(download(both));
            EXPECT_EQ(stored(), s) << "nothing twice";
            EXPECT_EQ(fileIds(), ids) << "no file written again";
            EXPECT_EQ(leftAside(), QStringList());
        }
    }
}

// A kill at each step of a store (a new log's, a grown log's): the start after
// it and another download leave the row, its events and its file as one
// download without a kill does, and the row agrees with its file right after
// the start.
TEST_P(TrendStoreTest, AKillAtAnyStepIsFinishedByTheNextStartAndDownload)
{
    const Kind kind = GetParam();
    const std::vector<Scenario> scenarios = scenariosOf(kind);
    for (const Scenario& sc : scenarios) {
        clearAll();
        if (!sc.before.isEmpty())
            ASSERT_TRUE(download(sc.before));
        ASSERT_TRUE(download(sc.memory));
        const Stored expected = stored();

        for (const char* step : { "decoded", "aside", "aside synced", "placing", "placed", "placed synced" }) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + sc.what + ", killed after: " + step);
            clearAll();
            if (!sc.before.isEmpty())
                ASSERT_TRUE(download(sc.before));
            downloadKilledAt(step, sc.memory);
            if (HasFatalFailure())
                return;

            // the next start
            QString error;
            ASSERT_TRUE(FinishTrendPlacements(DatabasePath, error)) << error.toStdString();
            EXPECT_EQ(leftAside(), QStringList());
            expectRowsDescribeFiles();

            // and another download
            ASSERT_TRUE(download(sc.memory));
            EXPECT_EQ(stored(), expected);
            EXPECT_EQ(leftAside(), QStringList());
        }
    }
}

// What a store still running in another process has aside is its own: a
// start meanwhile leaves it, but for a file whose rows that process
// committed, which it puts in place. Once that process is gone, the next
// start finishes the rest.
TEST_P(TrendStoreTest, WhatAStoreStillRunningHasAsideIsLeftToIt)
{
    const Scenario sc = scenariosOf(GetParam()).front();
    ASSERT_TRUE(download(sc.memory));
    const Stored expected = stored();
    for (const char* step : { "decoded", "aside synced", "placing" }) {
        SCOPED_TRACE(std::string("held at: ") + step);
        clearAll();
        const pid_t child = downloadHeldAt(step, sc.memory);
        ASSERT_GT(child, 0);
        const QStringList aside = leftAside();
        ASSERT_FALSE(aside.isEmpty());
        QString error;
        EXPECT_TRUE(FinishTrendPlacements(DatabasePath, error)) << error.toStdString();
        if (std::string(step) == "placing") {
            expectRowsDescribeFiles();
            EXPECT_EQ(stored(), expected) << "its rows committed: in place";
        } else {
            EXPECT_EQ(leftAside(), aside);
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        EXPECT_TRUE(FinishTrendPlacements(DatabasePath, error)) << error.toStdString();
        EXPECT_EQ(leftAside(), QStringList());
        expectRowsDescribeFiles();
    }
}

// The database's disk fills at some point of the step (its journal, the
// pages it adds, the commit): the step leaves the rows and files as they were
// before it or as a whole download makes them, never a mix and no file
// aside; with room again the next download stores everything.
TEST_P(TrendStoreTest, ADatabaseDiskFullAtAnyPointLeavesRowsAndFilesWhole)
{
    SmallTmpfs disk(1024 * 1024);
    ZD_SKIP_UNLESS_MOUNTED(disk);
    const QString saved = DatabasePath;
    const auto restore = qScopeGuard([&] { DatabasePath = saved; });
    DatabasePath = disk.filePath("ZD4400.mdb");
    ASSERT_TRUE(CreateDatabase(DatabasePath));
    for (const Scenario& sc : scenariosOf(GetParam())) {
        clearAll();
        if (!sc.before.isEmpty())
            ASSERT_TRUE(download(sc.before));
        ASSERT_TRUE(download(sc.memory));
        const Stored expected = stored();
        int failed = 0;
        for (const qint64 room : { 0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768, 65536 }) {
            SCOPED_TRACE(std::string(kindName(GetParam())) + ", " + sc.what + ", room " + std::to_string(room));
            clearAll();
            if (!sc.before.isEmpty())
                ASSERT_TRUE(download(sc.before));
            const Stored before = stored();
            ASSERT_TRUE(disk.Fill(room));
            const bool stepOk = download(sc.memory);
            failed += stepOk ? 0 : 1;
            disk.Free();
            const Stored after = stored();
            EXPECT_TRUE(after == (stepOk ? expected : before)) << "the step's result or nothing of it";
            EXPECT_EQ(leftAside(), QStringList());
            expectRowsDescribeFiles();

            ASSERT_TRUE(download(sc.memory));
            EXPECT_EQ(stored(), expected);
        }
        EXPECT_GT(failed, 0) << "the disk was full for the step at least once";
    }
}

namespace {

// The head of a bar-hole measurement of two gases, up to its first sample.
void putBarHoleHead(RingWriter& w)
{
    ImageHeader h = twoGasHeader();
    h.gases[0].tag = 0x42;
    h.gases[1].tag = 0x43;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
}

// Closed bar-hole measurements with values, one after the other (all of
// one identity, sample for sample equal): two runs of each gas.
QByteArray barHoleImage(int measurements = 1)
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    for (int n = 0; n < measurements; ++n) {
        putBarHoleHead(w);
        for (int i = 0; i < 2; ++i) {
            w.Put(ImageBuilder::ValueRun(0, 2, 100 + i));
            w.Put(ImageBuilder::ValueRun(1, 2, 209));
        }
        w.Put(trailer());
        w.NextPage();
    }
    return img.Bytes();
}

} // namespace

// A stored file that no longer holds what its row says (cut or removed by
// hand), then the same memory: the file is made again from the memory under
// its row, for every kind that writes one; nothing is stored as a second log.
TEST_P(TrendStoreTest, AFileCutOrRemovedByHandIsMadeAgainFromTheMemory)
{
    const Kind kind = GetParam();
    std::vector<std::pair<const char*, QByteArray>> memories;
    if (kind == Kind::Interval) {
        memories.push_back({ "a closed interval trend", LogImage(5, true) });
        memories.push_back({ "an open interval trend", LogImage(5, false) });
        memories.push_back({ "a bar-hole measurement", barHoleImage() });
    } else {
        memories.push_back({ "an alarm trend", imageOf(kind, { { headerOf(kind, "ZD-1"), 100 } }) });
    }
    const struct {
        const char* what;
        qint64 keep; // bytes kept; -1: the file removed
    } cuts[] = { { "cut to half a record", 14 }, { "cut after two records", 2 * kTrendRecordSize },
        { "cut to nothing", 0 }, { "removed", -1 } };
    for (const auto& [what, memory] : memories) {
        for (const auto& cut : cuts) {
            SCOPED_TRACE(std::string(what) + ", its file " + cut.what);
            clearAll();
            ASSERT_TRUE(download(memory));
            const Stored whole = stored();
            ASSERT_EQ(whole.heads.size(), 1);
            const QList<QVariantList> at = rows("Select FolderID, Names From Log_Head");
            const QString path = TrendFilePath(at[0][0].toString(), at[0][1].toString());
            if (cut.keep < 0)
                ASSERT_TRUE(QFile::remove(path));
            else
                ASSERT_TRUE(QFile::resize(path, cut.keep));
            ASSERT_TRUE(download(memory));
            EXPECT_EQ(stored(), whole) << "the row as it was, its file whole again";
            expectRowsDescribeFiles();
        }
    }
}

// Something in the database takes away the row the store just wrote (a
// trigger): the step fails naming the trend file whose rows are gone and
// why, stores nothing, and leaves no file.
TEST_P(TrendStoreTest, RowsTheDatabaseDidNotKeepFailTheStepNamingTheFile)
{
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Create Trigger gone After Insert On Log_Head Begin Delete From Log_Head Where "
                           "SeqNo=new.SeqNo; End"));
    }
    QString failure;
    EXPECT_FALSE(download(scenariosOf(GetParam())[0].memory, &failure));
    EXPECT_TRUE(failure.contains(QDir::toNativeSeparators(DataFolder))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral(".Dat")) && !failure.contains(u'@')) << failure.toStdString();
    EXPECT_FALSE(failure.trimmed().endsWith(u':')) << "a reason is given: " << failure.toStdString();
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), (QList<QVariantList> { { 0 } }));
    EXPECT_EQ(leftAside(), QStringList());
    QDirIterator files(DataFolder, { "*.Dat" }, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

// A waiting file's name carries the digest of its rows as Qt's SQL layer
// reads them (each value's type and text): files left waiting by a crash of
// an earlier run are recognised by the same digest. Its events as written,
// with another log's between them, and with one far from the others; values
// of every kind.
TEST_P(TrendStoreTest, TheRowsDigestIsTheOneOfTheRowsAsQtReadsThem)
{
    ASSERT_TRUE(download(imageOf(GetParam(), { { headerOf(GetParam(), "ZD-1"), 100, 5 } })));
    DbConnection c(DatabasePath);
    auto expected = [&c]() {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const char* sql :
            { "Select * From Log_Head Where SeqNo=1", "Select * From Interval_Event Where RelNo=1 Order By SeqNo" }) {
            QSqlQuery q(c.db());
            EXPECT_TRUE(q.exec(sql));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    hash.addData(
                        QByteArray::number(v.isNull() ? -1 : v.typeId()) + ":" + v.toString().toUtf8() + "\x1f");
                }
                hash.addData("\x1e");
            }
        }
        return QString::fromLatin1(hash.result().toHex().left(20));
    };
    EXPECT_EQ(TrendRowsDigest(c.db(), 1), expected());
    const int32_t next = NextSeqNo(c.db(), QStringLiteral("Interval_Event"));
    for (const QString& sql : {
             // another log's event among this one's keys
             QStringLiteral("Update Interval_Event Set RelNo=2 Where SeqNo=%1").arg(next - 2),
             // one far from the others, of a Null, a real number, a text where a number goes
             QStringLiteral("Insert Into Interval_Event(SeqNo,RelNo,Datetimes,Gas1Event,Gas2Event,CommonData) "
                            "Values (%1,1,NULL,2.5,'x',-7)")
                 .arg(next + 1000),
         }) {
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        EXPECT_EQ(TrendRowsDigest(c.db(), 1), expected()) << sql.toStdString();
    }
}

// The same memory again makes no trend file aside while it is decoded (not
// even an empty one), for every kind that writes one.
TEST_P(TrendStoreTest, TheSameMemoryAgainWritesNoFileAside)
{
    std::vector<std::pair<const char*, QByteArray>> memories { { kindName(GetParam()),
        imageOf(GetParam(), { { headerOf(GetParam(), "ZD-1"), 100, 5 } }) } };
    if (GetParam() == Kind::Interval)
        memories.push_back({ "bar-hole measurement", barHoleImage() });
    for (const auto& [what, memory] : memories) {
        SCOPED_TRACE(what);
        clearAll();
        ASSERT_TRUE(download(memory));
        const Stored s = stored();
        EXPECT_EQ(decodedAside(memory).join(' ').toStdString(), "");
        // the database file's change counter (bytes 24-27 of its header): no
        // row is written again either
        const auto changeCounter = [] { return ReadAll(DatabasePath).mid(24, 4); };
        const QByteArray before = changeCounter();
        FilesMade made(DataFolder);
        ASSERT_TRUE(download(memory));
        EXPECT_EQ(made.Names().join(' ').toStdString(), "");
        EXPECT_EQ(stored(), s);
        EXPECT_EQ(changeCounter().toHex().toStdString(), before.toHex().toStdString()) << "rows written again";
    }
}

// Two recordings of one identity in one memory, equal sample for sample, are
// two logs with a file each, for every kind that writes one (the interval
// trend's table of such cases stands below); the same memory again adds none.
TEST_P(TrendStoreTest, TwoEqualRecordingsInOneMemoryAreTwoLogs)
{
    const ImageHeader h = headerOf(GetParam(), "ZD-1");
    const QByteArray memory = GetParam() == Kind::Interval ? barHoleImage(2)
                                                           : imageOf(Kind::Alarm, { { h, 100 }, { h, 100 } });
    for (int download = 1; download <= 2; ++download) {
        SCOPED_TRACE(download == 1 ? "first download" : "the same memory again");
        ASSERT_TRUE(this->download(memory));
        EXPECT_EQ(rows("Select Count(*) From Log_Head"), (QList<QVariantList> { { 2 } }));
        EXPECT_EQ(stored().files.size(), 2u);
        expectRowsDescribeFiles();
    }
}

// An instrument whose clock begins again at each start (every log dated
// 2000-01-01 00:00:00), cleared by the program after each download: the log
// of the next memory equals the first in every column, and is a log of its
// own; the same memory downloaded again stores nothing twice.
TEST_P(TrendStoreTest, ALogStoredBeforeTheLastClearIsNoLogOfTheMemoryAfterIt)
{
    const Kind kind = GetParam();
    ImageHeader h = headerOf(kind, QStringLiteral("ZD-1"));
    h.date = ImageDate { 0, 1, 1, 0, 0, 0 };
    const QByteArray memory = imageOf(kind, { { h, 100, 3 } });
    ASSERT_TRUE(download(memory));
    ASSERT_EQ(stored().heads.size(), 1);
    for (int day = 2; day <= 3; ++day) {
        {
            DbConnection c;
            ASSERT_TRUE(RecordMemoryCleared(c.db(), QStringLiteral("ZD-1")));
        }
        ASSERT_TRUE(download(memory));
        const Stored s = stored();
        EXPECT_EQ(s.heads.size(), day) << "day " << day << ": the log after the clear is a log of its own";
        EXPECT_EQ(s.files.size(), size_t(day)) << "each with a file of its own";
        ASSERT_TRUE(download(memory));
        EXPECT_EQ(stored(), s) << "day " << day << ": the same memory again";
        expectRowsDescribeFiles();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrendStoreTest, ::testing::Values(Kind::Interval, Kind::Alarm),
    [](const auto& info) { return std::string(info.param == Kind::Interval ? "Interval" : "Alarm"); });

namespace {
class AlarmStoreTest : public TrendStoreTest { };
} // namespace

// An alarm trend read while its tail was still erased is the beginning of
// the whole one: a later download brings it up to date; the shorter form
// read after the whole one stores nothing.
TEST_P(AlarmStoreTest, AnAlarmTrendWithAnErasedTailBeginsTheWholeOne)
{
    const ImageHeader h = headerOf(Kind::Alarm, "ZD-1");
    const QByteArray erasedTail = imageOf(Kind::Alarm, { { h, 100, 3, true, 400 } });
    const QByteArray whole = imageOf(Kind::Alarm, { { h, 100 } });
    ASSERT_TRUE(download(whole));
    const Stored complete = stored();
    clearAll();
    ASSERT_TRUE(download(erasedTail));
    ASSERT_TRUE(download(whole));
    EXPECT_EQ(stored(), complete) << "one log, brought up to date";
    ASSERT_TRUE(download(erasedTail));
    EXPECT_EQ(stored(), complete) << "its beginning again stores nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AlarmStoreTest, ::testing::Values(Kind::Alarm), [](const auto&) { return std::string("Alarm"); });

namespace {

class IntervalStoreTest : public TrendStoreTest {};

// A log of n value runs of 255 samples of one gas, closed (by a summary
// with that average).
QByteArray longLog(int runs, int average = 0, int closedMinute = 0)
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    ImageHeader h;
    h.interval = 1;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    for (int i = 0; i < runs; ++i)
        w.Put(ImageBuilder::ValueRun(0, 255, 100 + i % 7));
    ImageTrailerGas g;
    if (average)
        g.average = average;
    w.Put(ImageBuilder::Trailer({ g }, ImageDate { 13, 10, 7, 0, closedMinute, 0 }.Bytes()));
    return img.Bytes();
}

} // namespace

// Two recordings of one identity, each closed by its summary, the shorter
// the beginning of the longer (steady air): two logs, in either order.
TEST_P(IntervalStoreTest, TwoClosedLogsAreNeverOne)
{
    for (const bool shorterFirst : { true, false }) {
        SCOPED_TRACE(shorterFirst ? "shorter first" : "longer first");
        clearAll();
        ASSERT_TRUE(download(LogImage(shorterFirst ? 3 : 5, true)));
        ASSERT_TRUE(download(LogImage(shorterFirst ? 5 : 3, true)));
        EXPECT_EQ(rows("Select Names, Dcount From Log_Head Order By SeqNo"),
            (QList<QVariantList> { { "iv05140309_SN123", shorterFirst ? 9 : 15 },
                { "iv05140309_SN123~2", shorterFirst ? 15 : 9 } }));
        expectRowsDescribeFiles();
    }
}

// An event entry that gained another gas's code at the same instant since the
// last download is updated when the log is brought up to date; the same
// memory again stores nothing.
TEST_P(IntervalStoreTest, AnEventThatGainedAGasIsUpdated)
{
    ASSERT_TRUE(download(LogImage(3, false)));
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    PutLog(w, 3, false);
    w.Put(ImageBuilder::Event(1, 2, 10)); // the O2 event of the last entry's instant
    for (int i = 3; i < 5; ++i) {
        w.Put(ImageBuilder::ValueRun(0, 2, 100 + i));
        w.Put(ImageBuilder::ValueRun(1, 2, 209));
    }
    w.Put(trailer());
    ASSERT_TRUE(download(img.Bytes()));
    const auto events = rows("Select Gas1Event, Gas2Event From Interval_Event Order By Datetimes");
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[2][1], events[2][0]) << "the gained code is stored";
    EXPECT_EQ(events[1][1].toInt(), -101);
    const Stored s = stored();
    ASSERT_TRUE(download(img.Bytes()));
    EXPECT_EQ(stored(), s) << "nothing twice";
}

// A closed log stored, its events then found otherwise in the database: the
// same memory again is that log only while every event is the same at its
// place (a stored text of no common data reads as none); any other event,
// one more or one less, makes it another log.
TEST_P(IntervalStoreTest, TheSameLogAgainIsTheStoredOneOnlyWithTheSameEvents)
{
    const QByteArray memory = LogImage(3, true);
    const struct {
        const char* what;
        const char* change; // of the stored events, in SeqNo order 1, 2, 3
        int logs;
    } cases[] = {
        { "unchanged", "Select 1", 1 },
        { "common data stored as Null where there is none",
            "Update Interval_Event Set CommonData=Null Where Coalesce(CommonData,'')=''", 1 },
        { "another code of the last event",
            "Update Interval_Event Set Gas1Event=Gas1Event+1 Where SeqNo=(Select Max(SeqNo) From Interval_Event)",
            2 },
        { "a code of the middle event not written",
            "Update Interval_Event Set Gas1Event=Null Where SeqNo=(Select Min(SeqNo)+1 From Interval_Event)", 2 },
        { "another instant of the first event",
            "Update Interval_Event Set Datetimes='2001-01-01 00:00:00' "
            "Where SeqNo=(Select Min(SeqNo) From Interval_Event)",
            2 },
        { "other common data of the middle event",
            "Update Interval_Event Set CommonData='x' Where SeqNo=(Select Min(SeqNo)+1 From Interval_Event)", 2 },
        { "the last event missing", "Delete From Interval_Event Where SeqNo=(Select Max(SeqNo) From Interval_Event)",
            2 },
        { "one event more",
            "Insert Into Interval_Event(SeqNo,RelNo,Datetimes,Gas1Event) Select Max(SeqNo)+1,RelNo,Max(Datetimes),2 "
            "From Interval_Event",
            2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearAll();
        ASSERT_TRUE(download(memory));
        ASSERT_EQ(rows("Select Count(*) From Interval_Event"), (QList<QVariantList> { { 3 } }));
        {
            DbConnection conn(DatabasePath);
            QSqlQuery q(conn.db());
            ASSERT_TRUE(q.exec(QString::fromLatin1(c.change))) << q.lastError().text().toStdString();
        }
        const Stored before = stored();
        ASSERT_TRUE(download(memory));
        EXPECT_EQ(rows("Select Count(*) From Log_Head"), (QList<QVariantList> { { c.logs } }));
        if (c.logs == 1)
            EXPECT_EQ(stored(), before) << "nothing stored again";
    }
}

// A log as long as the memory can hold is stored, and once only.
TEST_P(IntervalStoreTest, ALongLogIsStoredOnce)
{
    for (const int runs : { 423, 424 }) {
        SCOPED_TRACE(runs);
        clearAll();
        QString failure;
        ASSERT_TRUE(download(longLog(runs), &failure)) << failure.toStdString();
        EXPECT_EQ(rows("Select Dcount From Log_Head"), (QList<QVariantList> { { runs * 255 } }));
        expectRowsDescribeFiles();
        const Stored s = stored();
        ASSERT_TRUE(download(longLog(runs), &failure)) << failure.toStdString();
        EXPECT_EQ(stored(), s);
    }
}

// The same log downloaded again writes nothing beside its stored file while
// its samples are decoded. Samples that begin or equal a stored file's, of a
// log stored as one of its own, get a whole file of their own.
TEST_P(IntervalStoreTest, ALogDownloadedAgainWritesNoFileAside)
{
    ASSERT_TRUE(download(longLog(600)));
    const QByteArray longer = ReadAll(TrendFilePath("10/13", "iv05140309_SN123"));
    ASSERT_EQ(longer.size(), 600 * 255 * kTrendRecordSize);
    clearAll();
    ASSERT_TRUE(download(longLog(424)));
    const QByteArray first = ReadAll(TrendFilePath("10/13", "iv05140309_SN123"));
    EXPECT_EQ(decodedAside(longLog(424)).join(' ').toStdString(), "") << "the same samples";
    EXPECT_EQ(decodedAside(longLog(300)).size(), 1) << "the beginning of the stored samples";
    EXPECT_EQ(decodedAside(longLog(600)).size(), 1) << "more samples than stored";
    ASSERT_TRUE(download(longLog(424, 0x1234, 30))); // the same samples, another summary and end
    ASSERT_TRUE(download(longLog(600)));
    EXPECT_EQ(rows("Select Names From Log_Head Order By SeqNo"),
        (QList<QVariantList> { { "iv05140309_SN123" }, { "iv05140309_SN123~2" }, { "iv05140309_SN123~3" } }));
    EXPECT_EQ(ReadAll(TrendFilePath("10/13", "iv05140309_SN123~2")), first);
    EXPECT_EQ(ReadAll(TrendFilePath("10/13", "iv05140309_SN123~3")), longer);
    expectRowsDescribeFiles();
}

// A bar-hole measurement without values (neither a reading nor a summary
// value) is no log to store: its samples decoded aside go when its store
// ends.
TEST_P(IntervalStoreTest, ALogThatIsNotStoredLeavesNoFileAside)
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    putBarHoleHead(w);
    w.Put(ImageBuilder::ValueRun(0, 2, 0xFFFF));
    ImageTrailerGas g;
    g.average = g.maximum = g.minimum = 0xFFFF;
    w.Put(ImageBuilder::Trailer({ g }, ImageDate().Bytes()));
    ASSERT_TRUE(download(img.Bytes()));
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), (QList<QVariantList> { { 0 } }));
}

namespace {

// A bar-hole measurement as the instrument writes it, stage by stage: ten
// readings of gas 1 while it is measured, then ten of gas 2, then its
// summary with fill words (the values not yet written), then the values
// written into those words.
QByteArray barHoleStage(int stage)
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    putBarHoleHead(w);
    for (int i = 0; i < 10; ++i)
        w.Put(ImageBuilder::ValueRun(0, 1, 30 + i));
    if (stage >= 1) {
        for (int i = 0; i < 10; ++i)
            w.Put(ImageBuilder::ValueRun(1, 1, 50 + i));
    }
    if (stage >= 2) {
        const QByteArray none(6, char(0xFF));
        QList<ImageTrailerGas> gases { ImageTrailerGas(), ImageTrailerGas() };
        gases[1].tag = 0x21;
        QByteArray last = none;
        for (ImageTrailerGas& g : gases) {
            g.average = g.maximum = g.minimum = 0xFFFF;
            g.maxDate = g.minDate = none;
        }
        if (stage >= 3) {
            gases[0] = { 0x20, 34, 39, ImageDate { 13, 10, 5, 14, 13, 9 }.Bytes(), 30,
                ImageDate { 13, 10, 5, 14, 4, 9 }.Bytes() };
            gases[1] = { 0x21, 54, 59, ImageDate { 13, 10, 5, 14, 13, 9 }.Bytes(), 50,
                ImageDate { 13, 10, 5, 14, 4, 9 }.Bytes() };
            last = ImageDate { 13, 10, 5, 14, 14, 0 }.Bytes();
        }
        w.Put(ImageBuilder::Trailer(gases, last));
    }
    return img.Bytes();
}

} // namespace

// A bar-hole measurement downloaded while it is measured, then again at each
// stage of the same memory: one row, brought up to date each time, whatever
// its summary holds, with the file and row a download of that stage alone
// stores (the fill words of a summary stored as the instrument wrote them).
TEST_P(IntervalStoreTest, AnOpenBarHoleLogIsBroughtUpToDateWhateverItsSummaryHolds)
{
    std::vector<Stored> alone;
    for (int stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(stage);
        clearAll();
        ASSERT_TRUE(download(barHoleStage(stage)));
        alone.push_back(stored());
        ASSERT_EQ(alone.back().heads.size(), 1) << "a measurement with readings is stored";
        const QByteArray file = alone.back().files.begin()->second;
        ASSERT_EQ(TrendRecordCount(file.size()), 10);
        // the last reading of each gas, as it was measured
        EXPECT_FLOAT_EQ(qFromLittleEndian<float>(file.constData() + 9 * kTrendRecordSize + 8), 3.9f);
        EXPECT_FLOAT_EQ(qFromLittleEndian<float>(file.constData() + 9 * kTrendRecordSize + 12),
            stage >= 1 ? 5.9f : 0.0f);
    }
    EXPECT_EQ(rows("Select LunchBreak & ?, Gas1Max, Gas2Avr From Log_Head", { kClosedLogMark }),
        (QList<QVariantList> { { kClosedLogMark, 3.9, 5.4 } }));
    clearAll();
    for (int stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(download(barHoleStage(stage)));
        EXPECT_EQ(stored(), alone[stage]) << "one row, as the instrument holds the log now";
    }
    const Stored s = stored();
    ASSERT_TRUE(download(barHoleStage(2)));
    EXPECT_EQ(stored(), s) << "its summary without values again stores nothing";
    expectRowsDescribeFiles();
}

namespace {

// One recording of the two-gas log: steps of both gases, closed by a
// summary whose closing date has the bytes given (none: still open).
struct Recording {
    int steps = 3;
    bool closed = true;
    int average = 50; // gas 1's average in the summary
};

// Every header and closing date of a clock that was reset (DD) or cannot be
// read (FF) has these bytes; "dated": a clock that runs.
QByteArray memoryOf(const QList<Recording>& recordings, int clockByte)
{
    ImageHeader h = twoGasHeader();
    QByteArray last = ImageDate { 13, 10, 5, 15, 0, 0 }.Bytes();
    if (clockByte >= 0) {
        h.date = ImageDate { clockByte, clockByte, clockByte, clockByte, clockByte, clockByte };
        last = QByteArray(6, char(clockByte));
    }
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    for (const Recording& r : recordings) {
        PutLog(w, r.steps, false, 100, h);
        if (r.closed) {
            ImageTrailerGas g0;
            g0.average = r.average;
            g0.maximum = 100;
            ImageTrailerGas g1;
            g1.tag = 0x21;
            g1.average = 209;
            g1.maximum = 209;
            g1.minimum = 209;
            if (clockByte >= 0)
                g0.maxDate = g0.minDate = g1.maxDate = g1.minDate = last;
            w.Put(ImageBuilder::Trailer({ g0, g1 }, last));
        }
        w.NextPage();
    }
    return img.Bytes();
}

} // namespace

// Recordings of one identity whose samples begin one another (clean air):
// two recordings are two logs whatever their samples, inside one memory and
// across downloads in either order. A closing summary read closes a log
// whatever its date bytes (a reset clock's DD, an unreadable FF), and the row
// keeps that it was read. A log closed at a date read is the stored one
// whatever one count of its summary says. The last memory again stores
// nothing.
TEST_P(IntervalStoreTest, TwoRecordingsAreTwoLogs)
{
    using Memory = QList<Recording>;
    const struct {
        const char* what;
        QList<Memory> downloads;
        QList<int> dcounts; // the stored logs, in SeqNo order
        bool dated = false; // otherwise: run with DD and with FF
    } cases[] = {
        { "shorter and longer, one memory", { { { 3 }, { 5 } } }, { 9, 15 } },
        { "shorter, then longer", { { { 3 } }, { { 5 } } }, { 9, 15 } },
        { "longer, then shorter", { { { 5 } }, { { 3 } } }, { 15, 9 } },
        { "two equal recordings, one memory", { { { 3 }, { 3 } } }, { 9, 9 } },
        { "equal length, other summaries, one memory", { { { 3, true, 50 }, { 3, true, 51 } } }, { 9, 9 } },
        { "equal length, other summaries, two downloads", { { { 3, true, 50 } }, { { 3, true, 51 } } },
            { 9, 9 } },
        { "a closed log and an open one equal to its beginning", { { { 5 }, { 3, false } } }, { 15, 9 } },
        { "a closed log and an open one equal to its beginning", { { { 5 }, { 3, false } } }, { 15, 9 },
            true },
        { "a closed log, then an open one equal to its beginning", { { { 5 } }, { { 3, false } } },
            { 15, 9 } },
        { "an open log, then a closed one and an open one equal to its beginning",
            { { { 3, false } }, { { 5 }, { 3, false } } }, { 15, 9 } },
        { "a log ended by the next one's header, then a longer one still recorded",
            { { { 3, false }, { 4 } }, { { 6, false } } }, { 9, 12, 18 } },
        { "a longer log, then a log of its header alone ended by the next one's",
            { { { 5 } }, { { 0, false }, { 4 } } }, { 15, 0, 12 }, true },
        { "one count of the summary apart at one closing date read",
            { { { 3, true, 50 } }, { { 3, true, 51 } } }, { 9 }, true },
    };
    for (const auto& c : cases) {
        for (const int clockByte : c.dated ? QList<int> { -1 } : QList<int> { 0xDD, 0xFF }) {
            SCOPED_TRACE(std::string(c.what)
                + (clockByte < 0            ? ", dated"
                        : clockByte == 0xDD ? ", DD"
                                            : ", FF"));
            clearAll();
            for (const Memory& m : c.downloads)
                ASSERT_TRUE(download(memoryOf(m, clockByte)));
            QList<QVariantList> expected;
            for (int i = 0; i < c.dcounts.size(); ++i)
                expected.push_back({ c.dcounts[i] });
            EXPECT_EQ(rows("Select Dcount From Log_Head Order By SeqNo"), expected);
            expectRowsDescribeFiles();
            EXPECT_EQ(rows("Select Count(*) From Log_Head Where (LunchBreak & ?) = 0 And Dcount = 15",
                          { kClosedLogMark }),
                (QList<QVariantList> { { 0 } }))
                << "every closed log says so";
            const Stored s = stored();
            ASSERT_TRUE(download(memoryOf(c.downloads.last(), clockByte)));
            EXPECT_EQ(stored(), s) << "nothing twice";
        }
    }
}

// A grown log whose later event has the instant of an earlier entry with a
// free slot for its gas (not the last entry: the gases' sample counters
// apart): the entry gains the code and the log is brought up to date.
TEST_P(IntervalStoreTest, AnEventMergedIntoAnEarlierEntryIsUpdated)
{
    auto memory = [](bool grown) {
        ImageBuilder img;
        RingWriter w { img, 0x40000 };
        PutLog(w, 3, false);
        // gas 1 goes on alone: an entry of its own after the last common one
        w.Put(ImageBuilder::ValueRun(0, 2, 103));
        w.Put(ImageBuilder::Event(0, 2, 10));
        if (grown) {
            w.Put(ImageBuilder::Event(1, 2, 10)); // O2 at the instant of the entry before
            w.Put(ImageBuilder::ValueRun(1, 2, 209));
            w.Put(ImageBuilder::ValueRun(0, 2, 104));
            w.Put(trailer());
        }
        return img.Bytes();
    };
    ASSERT_TRUE(download(memory(false)));
    ASSERT_TRUE(download(memory(true)));
    EXPECT_EQ(rows("Select Names From Log_Head"), (QList<QVariantList> { { "iv05140309_SN123" } }));
    const auto events = rows("Select Gas1Event, Gas2Event From Interval_Event Order By SeqNo");
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[2][1], events[2][0]) << "the earlier entry gained the code";
    EXPECT_EQ(events[3][1].toInt(), -101);
    expectRowsDescribeFiles();
    const Stored s = stored();
    ASSERT_TRUE(download(memory(true)));
    EXPECT_EQ(stored(), s) << "nothing twice";
}

// A download that meets the instrument writing a log's closing summary
// (the closing date's bytes from one on not yet written), then the whole
// memory, and the other way round: one row, brought up to the date read;
// the whole memory again stores nothing.
TEST_P(IntervalStoreTest, AClosingDateCutIsTheSameLog)
{
    const QByteArray whole = LogImage(3, true);
    // where the closing date lies: the last six bytes written
    int end = static_cast<int>(whole.size());
    while (end > 0 && static_cast<quint8>(whole[end - 1]) == 0xFF)
        --end;
    ASSERT_EQ(whole.mid(end - 6, 6), (ImageDate { 13, 10, 5, 15, 0, 0 }.Bytes()));
    for (const bool cutFirst : { true, false }) {
        for (int cut = 0; cut < 6; ++cut) {
            SCOPED_TRACE(QStringLiteral("closing date written up to byte %1, %2")
                             .arg(cut)
                             .arg(cutFirst ? "then whole" : "after the whole")
                             .toStdString());
            clearAll();
            QByteArray cutMemory = whole;
            cutMemory.replace(end - 6 + cut, 6 - cut, QByteArray(6 - cut, char(0xFF)));
            ASSERT_TRUE(download(cutFirst ? cutMemory : whole));
            ASSERT_TRUE(download(cutFirst ? whole : cutMemory));
            EXPECT_EQ(rows("Select Names, Last From Log_Head"),
                (QList<QVariantList> { { "iv05140309_SN123", "2013-10-05 15:00:00" } }));
            expectRowsDescribeFiles();
            const Stored s = stored();
            ASSERT_TRUE(download(whole));
            EXPECT_EQ(stored(), s) << "nothing twice";
        }
    }
}

// A row stored before the "still being recorded" mark was kept (no mark on
// it) says its ending is not known; downloaded again while the log is still
// being recorded, it takes the mark.
TEST_P(IntervalStoreTest, ARowWithoutTheMarkSaysItsEndingIsNotKnown)
{
    const QByteArray open = LogImage(3, false);
    ASSERT_TRUE(download(open));
    const auto marks = [] { return rows("Select LunchBreak From Log_Head").value(0).value(0).toInt(); };
    EXPECT_EQ(LogEndingOf(static_cast<int16_t>(marks()), kClearedDate), LogEnding::Recording);
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Update Log_Head Set LunchBreak = LunchBreak & 255"));
    }
    for (const bool barHole : { false, true })
        EXPECT_EQ(LogEndingText(LogEndingOf(static_cast<int16_t>(marks()), kClearedDate), barHole),
            LoadResText(22982));
    ASSERT_TRUE(download(open));
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), (QList<QVariantList> { { 1 } }));
    EXPECT_EQ(LogEndingOf(static_cast<int16_t>(marks()), kClearedDate), LogEnding::Recording);
}

// A short clean-air log a day, each equal to the others in every column but
// its number (5, 6, then 1 after a flat battery), with no clear between:
// three logs; each day's memory downloaded again stores nothing twice.
TEST_P(IntervalStoreTest, TwoLogsThatDifferOnlyInTheirNumberAreTwoLogs)
{
    ImageHeader h = headerOf(Kind::Interval, QStringLiteral("ZD-1"));
    h.date = ImageDate { 0, 1, 1, 0, 0, 0 };
    int day = 0;
    for (const int number : { 5, 6, 1 }) {
        ++day;
        h.logNo = number;
        const QByteArray memory = imageOf(Kind::Interval, { { h, 100, 2 } });
        ASSERT_TRUE(download(memory));
        const Stored s = stored();
        EXPECT_EQ(s.heads.size(), day) << "log " << number;
        ASSERT_TRUE(download(memory));
        EXPECT_EQ(stored(), s) << "log " << number << " again";
    }
    EXPECT_EQ(rows("Select LogNo From Log_Head Order By SeqNo"),
        (QList<QVariantList> { { 5 }, { 6 }, { 1 } }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntervalStoreTest, ::testing::Values(Kind::Interval),
    [](const auto&) { return std::string("Interval"); });

namespace {

// Two logs in one memory, the second from the next page on.
QByteArray twoLogs(const std::function<void(RingWriter&)>& first, const std::function<void(RingWriter&)>& second)
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    first(w);
    w.NextPage();
    second(w);
    return img.Bytes();
}

} // namespace

// Two logs of one identity in one memory whose rows would bring one up to
// date with the other: the rows of both come out equal (the O2 run that had
// not ended, now ended), or the same samples come closed by their summary.
// They are two logs, each with its file in place under its own name; also
// when the store is killed at any step of its files, once the next start and
// download finished it.
TEST_P(IntervalStoreTest, TwoRecordingsOfOneIdentityInOneStepKeepTheirFiles)
{
    const ImageHeader h = twoGasHeader();
    const struct {
        const char* what;
        QByteArray memory;
    } cases[] = {
        { "equal rows, the O2 run ended since",
            twoLogs(
                [&](RingWriter& w) { // the last step's O2 run not ended: its samples read 0
                    w.Put(h.Bytes());
                    w.Put(ImageBuilder::DataMarker());
                    for (int i = 0; i < 3; ++i) {
                        w.Put(ImageBuilder::ValueRun(0, 2, 100 + i));
                        if (i < 2)
                            w.Put(ImageBuilder::ValueRun(1, 2, 209));
                        w.Put(ImageBuilder::Event(0, 2, 10));
                    }
                },
                [&](RingWriter& w) { PutLog(w, 3, false); }) },
        { "the same samples, closed since",
            twoLogs([](RingWriter& w) { PutLog(w, 3, false); }, [](RingWriter& w) { PutLog(w, 3, true); }) },
    };
    for (const auto& c : cases) {
        // two recordings are two logs, each with its own file
        clearAll();
        ASSERT_TRUE(download(c.memory));
        const Stored expected = stored();
        ASSERT_EQ(expected.files.size(), 2u);
        for (const auto& file : expected.files)
            ASSERT_FALSE(file.second.isEmpty());
        for (const char* step : { "", "decoded", "aside", "aside synced", "placing", "placed", "placed synced" }) {
            SCOPED_TRACE(std::string(c.what) + (*step ? std::string(", killed after: ") + step : ""));
            clearAll();
            if (*step) {
                downloadKilledAt(step, c.memory);
                if (HasFatalFailure())
                    return;
                // the next start: what the dead process decoded goes, what it stored is finished
                QString error;
                ASSERT_TRUE(FinishTrendPlacements(DatabasePath, error)) << error.toStdString();
                EXPECT_EQ(leftAside(), QStringList());
                expectRowsDescribeFiles();
                // once the rows are committed, the start alone puts the file in place
                if (std::string(step).starts_with("plac"))
                    EXPECT_EQ(stored(), expected) << "after the start";
            }
            QString failure;
            EXPECT_TRUE(download(c.memory, &failure)) << failure.toStdString();
            EXPECT_EQ(stored(), expected);
            expectRowsDescribeFiles();
        }
    }
}

namespace {

// Every kind of a memory, one store step each in the download's order, as
// the session runs them. A record that fails does not stop the step's later
// records; a kind not decoded whole stores nothing.
class StepStoreTest : public TrendStoreTest {
protected:
    bool downloadAll(const QByteArray& image, QString* failure = nullptr)
    {
        if (!WriteAll(imagePath(), image))
            return false;
        clsInstrument inst;
        inst.setSerialNo(RoadImage::Serial());
        inst.setStationID(RoadImage::Station());
        inst.setUserID(RoadImage::User());
        inst.setRomNumber(4400);
        std::optional<TrendAsideDownload> asides(std::in_place);
        bool all = true;
        auto step = [&](auto logs, auto store) {
            bool ok = true;
            QString error;
            {
                logs.setInstruments(&inst);
                TrendPlacements placements;
                DbStoreStep s;
                ok = s.isOpen();
                if (!logs.ReadBinaryLog(imagePath()) && !logs.AreaEmpty()) {
                    ok = false;
                } else {
                    for (auto* r : logs) {
                        r->setInstrument(&inst);
                        if (!store(*r)) {
                            ok = false;
                            if (failure)
                                *failure = r->LastError();
                        }
                    }
                }
                ok = ok && placements.SyncAside(error) && s.commit() && placements.Place(error);
            }
            for (auto* r : logs)
                r->DropDecodedFiles();
            if (!error.isEmpty() && failure)
                *failure = error;
            all = all && ok;
        };
        const auto update = [](auto& r) { return r.Update(); };
        step(clsIntervals(), update);
        step(clsSnapShots(), update);
        step(clsAlarms(), update);
        step(clsAlarmEvents(), update);
        step(clsTroubleEvents(), update);
        step(clsHistorys(), [](clsHistory& r) { return r.HistoryUpdate(); });
        step(clsPowerEvents(), update);
        asides.reset();
        EXPECT_EQ(leftAside(), QStringList()) << "after the steps";
        return all;
    }

    // Every row of every table, and the trend files, as a download leaves
    // them whatever order its steps committed in: a row's SeqNo left out,
    // a RelNo as the kind and name of its head, the time of the download
    // left out, the rows sorted.
    std::pair<QList<QStringList>, Stored> everything()
    {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        std::map<qint64, QString> heads;
        for (const QVariantList& r : rows("Select SeqNo, Types, Names From Log_Head"))
            heads[r[0].toLongLong()] = r[1].toString() + '|' + r[2].toString();
        QList<QStringList> tables;
        DbConnection c(DatabasePath);
        for (const QString& t : DatabaseTableNames()) {
            QSqlQuery q(c.db());
            EXPECT_TRUE(q.exec("Select * From " + t)) << t.toStdString();
            QStringList lines;
            while (q.next()) {
                const QSqlRecord rec = q.record();
                QStringList line;
                for (int k = 0; k < rec.count(); ++k) {
                    const QString column = rec.fieldName(k);
                    const QVariant v = q.value(k);
                    if (column.compare("SeqNo", Qt::CaseInsensitive) == 0)
                        continue;
                    if (column.compare("RelNo", Qt::CaseInsensitive) == 0)
                        line << heads[v.toLongLong()];
                    else if (v.typeId() == QMetaType::QString && v.toString().startsWith(today))
                        line << QString();
                    else
                        line << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                }
                lines << line.join(QChar(0x1f));
            }
            lines.sort();
            tables << lines;
        }
        Stored files = stored();
        files.heads.clear();
        files.events.clear();
        return { tables, files };
    }
    // The stored logs that have a trend file hold the file a clean download gives them.
    void expectTrendFilesOf(const Stored& clean)
    {
        for (const auto& [name, bytes] : stored().files)
            if (!clean.files.at(name).isEmpty())
                EXPECT_EQ(bytes, clean.files.at(name)) << "the row's own file: " << name.toStdString();
    }
    // How many rows each step left: Log_Head by kind, the other tables whole.
    static QList<QVariantList> perStep()
    {
        QList<QVariantList> out = rows("Select 'Log_Head', Types, Count(*) From Log_Head Group By Types");
        for (const QString& t : DatabaseTableNames())
            if (t != QStringLiteral("Log_Head"))
                out << rows("Select '" + t + "', 0, Count(*) From " + t + " Having Count(*) > 0");
        return out;
    }
    void clearEverything()
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        for (const QString& t : DatabaseTableNames())
            ASSERT_TRUE(q.exec("Delete From " + t)) << t.toStdString();
        QDir(DataFolder).removeRecursively();
        QDir().mkpath(DataFolder);
    }
};

} // namespace

// The start folder on a small disk (the database and the trend files) that
// fills at any point of a download of a memory with every kind, where a
// record's failure is followed by the step's later records: each step
// stores all of its rows or none, no row without its file and nothing
// aside; with room again the same memory stores what one clean download
// stores, nothing twice.
TEST_P(StepStoreTest, AFullDiskAtAnyPointOfAWholeMemoryLeavesEachStepWholeOrNothing)
{
    const QString savedDb = DatabasePath, savedData = DataFolder;
    const auto restore = qScopeGuard([&] {
        DatabasePath = savedDb;
        DataFolder = savedData;
    });
    SmallTmpfs disk(1024 * 1024);
    ZD_SKIP_UNLESS_MOUNTED(disk);
    DatabasePath = disk.filePath("ZD4400.mdb");
    DataFolder = disk.filePath("Data");
    ASSERT_TRUE(QDir().mkpath(DataFolder));
    ASSERT_TRUE(CreateDatabase(DatabasePath));
    const QByteArray memory = RoadImage().Build();
    QString failure;
    ASSERT_TRUE(downloadAll(memory, &failure)) << failure.toStdString();
    const auto expected = everything();
    const QList<QVariantList> expectedSteps = perStep();
    ASSERT_GE(expectedSteps.size(), 7);
    int failed = 0;
    for (qint64 room = 0;; room += 4096) {
        SCOPED_TRACE("room " + std::to_string(room));
        ASSERT_LT(room, 1024 * 1024) << "a full download never fitted";
        clearEverything();
        ASSERT_TRUE(disk.Fill(room));
        const bool ok = downloadAll(memory);
        disk.Free();
        failed += ok ? 0 : 1;
        for (const QVariantList& t : perStep())
            EXPECT_TRUE(expectedSteps.contains(t)) << "every row of the step or none: " << t[0].toString().toStdString()
                                                   << " " << t[1].toInt() << ", " << t[2].toInt() << " rows";
        expectTrendFilesOf(expected.second);
        EXPECT_EQ(leftAside(), QStringList());

        ASSERT_TRUE(downloadAll(memory, &failure)) << failure.toStdString();
        EXPECT_TRUE(everything() == expected) << "one clean download, nothing twice";
        if (ok)
            break;
    }
    EXPECT_GT(failed, 0);
}

// A library whose row numbers (SeqNo) stand one below the top of their range
// in any table a download writes (edited by another tool; at the top where
// the download writes one row there): the first row takes the last number,
// and a log whose rows would pass it is refused with that cause, nothing of
// it stored; no number wraps. Every log stored is whole, as one clean
// download stores it.
TEST_P(StepStoreTest, RowNumbersThatWouldPassTheTopAreRefusedNeverWrapped)
{
    // every kind; two interval trends of 3 and 4 events
    const std::pair<const char*, QByteArray> memories[] = { { "every kind", RoadImage().Build() },
        { "interval events",
            imageOf(Kind::Interval,
                { { headerOf(Kind::Interval, "ZD-1"), 100, 3 }, { headerOf(Kind::Interval, "ZD-2"), 100, 4 } }) } };
    // each log's rows in each table, by its kind and name
    const auto rowsPerLog = [] {
        std::map<QString, std::map<QString, qint64>> out;
        for (const QVariantList& r : rows("Select SeqNo, Types, Names From Log_Head Where Names Is Not Null"))
            out[r[1].toString() + '|' + r[2].toString()];
        for (const QString& t : DatabaseTableNames()) {
            if (!TableDefinition(t).contains(QStringLiteral("RelNo")))
                continue;
            for (const QVariantList& r : rows("Select h.Types, h.Names, Count(*) From " + t
                     + " d Join Log_Head h On d.RelNo = h.SeqNo Group By h.SeqNo"))
                out[r[0].toString() + '|' + r[1].toString()][t] = r[2].toLongLong();
        }
        return out;
    };
    for (const auto& [what, memory] : memories) {
        SCOPED_TRACE(what);
        clearEverything();
        QString failure;
        ASSERT_TRUE(downloadAll(memory, &failure)) << failure.toStdString();
        const auto clean = rowsPerLog();
        std::map<QString, qint64> written;
        for (const QVariantList& r : perStep())
            written[r[0].toString()] += r[2].toLongLong();
        for (const auto& [table, count] : written) {
            SCOPED_TRACE(table.toStdString());
            clearEverything();
            {
                DbConnection c(DatabasePath);
                QSqlQuery q(c.db());
                ASSERT_TRUE(q.prepare("Insert Into " + table + " (SeqNo) Values (?)"));
                q.addBindValue(qint64(std::numeric_limits<int32_t>::max()) - (count > 1 ? 1 : 0));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            failure.clear();
            EXPECT_FALSE(downloadAll(memory, &failure));
            EXPECT_TRUE(failure.startsWith(
                QStringLiteral("Table %1 has too few row numbers (SeqNo) left: its highest is ").arg(table)))
                << failure.toStdString();
            for (const QString& t : DatabaseTableNames())
                EXPECT_EQ(rows("Select Count(*) From " + t + " Where SeqNo < 1 Or SeqNo > 2147483647"),
                    (QList<QVariantList> { { 0 } }))
                    << t.toStdString();
            const auto topped = rowsPerLog();
            EXPECT_LT(topped.size(), clean.size());
            for (const auto& [log, tables] : topped) {
                ASSERT_TRUE(clean.count(log)) << log.toStdString();
                EXPECT_EQ(tables, clean.at(log)) << "nothing of a log, or all of it: " << log.toStdString();
            }
        }
        if (std::string(what) == "interval events")
            EXPECT_EQ(written.count(QStringLiteral("Interval_Event")), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StepStoreTest, ::testing::Values(Kind::Interval),
    [](const auto&) { return std::string("EveryKind"); });

// An instrument's kept rests are read from the interval ring's rows alone,
// from their own column: a LunchBreak that another tool or a hand made
// negative, or a row of another kind, is no kept rest and never keeps the
// instrument from being cleared. A confirmed clear ends the marks and keeps
// how many bytes were never stored.
TEST(KeptRests, OnlyTheIntervalRowsOwnColumnKeepsARest)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    const QString serial = FormatIdText(QStringLiteral("ZD44-1"), IdKindSerial);
    const struct {
        int seq;
        int types;
        int lunchBreak;
        QVariant kept;
    } rows[] = {
        { 1, LogType::IntervalTrend, -1, QVariant() },
        { 2, LogType::SnapShot, -32768, QVariant() },
        { 3, LogType::AlarmEvents, 0x2000, 5 },
        { 4, LogType::IntervalTrend, kFirstPageLogMark | kPartialLogMark, -300 },
    };
    for (const auto& r : rows)
        db.Rows("Insert Into Log_Head (SeqNo, Types, SerialNo, LunchBreak, KeptRest) Values (?, ?, ?, ?, ?)",
            { r.seq, r.types, serial, r.lunchBreak, r.kept });
    DbConnection conn;
    ASSERT_TRUE(conn.isOpen());
    int logs = -1;
    qint64 bytes = -1;
    QString error;
    ASSERT_TRUE(KeptRestsOfInstrument(conn.db(), QStringLiteral("ZD44-1"), logs, bytes, error))
        << error.toStdString();
    EXPECT_EQ(logs, 0);
    EXPECT_EQ(bytes, 0);

    // a log of it and one of its bar holes stored up to their first page
    db.Rows("Insert Into Log_Head (SeqNo, Types, SerialNo, LunchBreak, KeptRest) Values (5, ?, ?, ?, 1200)",
        { int(LogType::IntervalTrend), serial, kFirstPageLogMark | kPartialLogMark });
    db.Rows("Insert Into Log_Head (SeqNo, Types, SerialNo, LunchBreak, KeptRest) Values (6, ?, ?, ?, 34)",
        { int(LogType::BarHole), serial, kFirstPageLogMark | kPartialLogMark });
    ASSERT_TRUE(KeptRestsOfInstrument(conn.db(), QStringLiteral("ZD44-1"), logs, bytes, error));
    EXPECT_EQ(logs, 2);
    EXPECT_EQ(bytes, 1234);
    ASSERT_TRUE(DropKeptRests(conn.db(), QStringLiteral("ZD44-1"), error)) << error.toStdString();
    ASSERT_TRUE(KeptRestsOfInstrument(conn.db(), QStringLiteral("ZD44-1"), logs, bytes, error));
    EXPECT_EQ(logs, 0);
    const auto after = db.Rows("Select SeqNo, LunchBreak, KeptRest From Log_Head Order By SeqNo");
    ASSERT_EQ(after.size(), 6);
    EXPECT_EQ(after[4][2].toLongLong(), -1200) << "the bytes never stored stay counted";
    EXPECT_EQ(after[5][2].toLongLong(), -34);
    EXPECT_EQ(after[0][1].toInt(), -1);
    EXPECT_TRUE(after[0][2].isNull());
}
