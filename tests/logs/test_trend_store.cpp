// The one store rule of the kinds that write a trend data file (interval
// trends and alarm trends): which stored log a decoded one is, the name its
// file gets, and row and file agreeing after a crash at any step.
#include "Database.h"
#include "Globals.h"
#include "SmallTmpfs.h"
#include "ImageBuilder.h"
#include "IntervalImages.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendDataFile.h"
#include "TrendStore.h"
#include "clsAlarms.h"
#include "clsInstrument.h"
#include "clsInterval.h"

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

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Kind { Interval, Alarm };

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

void putLog(Kind kind, ImageBuilder& img, RingWriter& ring, int slot, const LogSpec& l)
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
        putLog(kind, img, ring, i, logs[i]);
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
        if (!WriteAll(imagePath(), image))
            return false;
        clsIntervals intervals;
        clsAlarms alarms;
        bool ok = true;
        QString error;
        {
            TrendPlacements placements;
            DbStoreStep step;
            ok = step.isOpen();
            auto store = [&](auto& logs) {
                logs.setInstruments(&instrument);
                logs.ReadBinaryLog(imagePath());
                for (auto* r : logs) {
                    r->setInstrument(&instrument);
                    if (!r->Update()) {
                        ok = false;
                        if (failure)
                            *failure = r->LastError();
                    }
                }
            };
            if (GetParam() == Kind::Interval)
                store(intervals);
            else
                store(alarms);
            ok = ok && placements.SyncAside(error) && step.commit() && placements.Place(error);
        }
        if (!error.isEmpty() && failure)
            *failure = error;
        EXPECT_EQ(leftAside(), QStringList()) << "after the step";
        return ok;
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
            return leftAside();
        };
        return GetParam() == Kind::Interval ? decode(intervals) : decode(alarms);
    }
    QStringList leftAside()
    {
        QStringList out;
        QDirIterator it(DataFolder, { "*.new", "*.pending" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QFileInfo(it.next()).fileName();
        return out;
    }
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
                ASSERT_TRUE(download(imageOf(kind, { c.second })));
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

        for (const char* step : { "aside", "aside synced", "placing", "placed", "placed synced" }) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + sc.what + ", killed after: " + step);
            clearAll();
            if (!sc.before.isEmpty())
                ASSERT_TRUE(download(sc.before));
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                static std::string at;
                at = step;
                TrendStoreStepHook = [](const char* now) {
                    if (at == now)
                        ::_exit(7);
                };
                download(sc.memory);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 7) << "killed at that step";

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

// A waiting file's name carries the digest of its rows as Qt's SQL layer
// reads them (each value's type and text): files left waiting by a crash of
// an earlier run are recognised by the same digest.
TEST_P(TrendStoreTest, TheRowsDigestIsTheOneOfTheRowsAsQtReadsThem)
{
    ASSERT_TRUE(download(imageOf(GetParam(), { { headerOf(GetParam(), "ZD-1"), 100, 5 } })));
    DbConnection c(DatabasePath);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const char* sql :
        { "Select * From Log_Head Where SeqNo=1", "Select * From Interval_Event Where RelNo=1 Order By SeqNo" }) {
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(sql));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                hash.addData(QByteArray::number(v.isNull() ? -1 : v.typeId()) + ":" + v.toString().toUtf8() + "\x1f");
            }
            hash.addData("\x1e");
        }
    }
    EXPECT_EQ(TrendRowsDigest(c.db(), 1), QString::fromLatin1(hash.result().toHex().left(20)));
}

// The same memory again writes no trend file aside while it is decoded.
TEST_P(TrendStoreTest, TheSameMemoryAgainWritesNoFileAside)
{
    const QByteArray memory = imageOf(GetParam(), { { headerOf(GetParam(), "ZD-1"), 100, 5 } });
    ASSERT_TRUE(download(memory));
    const Stored s = stored();
    EXPECT_EQ(decodedAside(memory).join(' ').toStdString(), "");
    ASSERT_TRUE(download(memory));
    EXPECT_EQ(stored(), s);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrendStoreTest, ::testing::Values(Kind::Interval, Kind::Alarm),
    [](const auto& info) { return std::string(info.param == Kind::Interval ? "Interval" : "Alarm"); });

namespace {

class IntervalStoreTest : public TrendStoreTest {};

// A log of n value runs of 255 samples of one gas, closed (by a summary
// with that average).
QByteArray longLog(int runs, int average = 0)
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
    w.Put(ImageBuilder::Trailer({ g }, ImageDate { 13, 10, 7, 0, 0, 0 }.Bytes()));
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
    ASSERT_TRUE(download(longLog(424, 0x1234))); // the same samples, another summary
    ASSERT_TRUE(download(longLog(600)));
    EXPECT_EQ(rows("Select Names From Log_Head Order By SeqNo"),
        (QList<QVariantList> { { "iv05140309_SN123" }, { "iv05140309_SN123~2" }, { "iv05140309_SN123~3" } }));
    EXPECT_EQ(ReadAll(TrendFilePath("10/13", "iv05140309_SN123~2")), first);
    EXPECT_EQ(ReadAll(TrendFilePath("10/13", "iv05140309_SN123~3")), longer);
    expectRowsDescribeFiles();
}

// A bar-hole measurement without values is no log to store: its samples
// decoded aside go when its store ends.
TEST_P(IntervalStoreTest, ALogThatIsNotStoredLeavesNoFileAside)
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    ImageHeader h = twoGasHeader();
    h.gases[0].tag = 0x42;
    h.gases[1].tag = 0x43;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 2, 100));
    ImageTrailerGas g;
    g.average = g.maximum = g.minimum = 0xFFFF;
    w.Put(ImageBuilder::Trailer({ g }, ImageDate().Bytes()));
    ASSERT_TRUE(download(img.Bytes()));
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), (QList<QVariantList> { { 0 } }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntervalStoreTest, ::testing::Values(Kind::Interval),
    [](const auto&) { return std::string("Interval"); });
