// Interval trends: the ring walk over built memory images, storing into a
// fresh database, reloading, the record decoder and the time-ordered merge.
#include "BinaryLogHeader.h"
#include "Database.h"
#include "FileNames.h"
#include "IntervalDigest.h"
#include "LogCollectionContract.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "IntervalImages.h"
#include "LogExport.h"
#include "OleDate.h"
#include "RegularFile.h"
#include "ResText.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendDataFile.h"
#include "clsAlarms.h"
#include "clsInstrument.h"
#include "clsInterval.h"

#include <QBitArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <functional>
#include <string>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace {

double ole(int y, int mo, int d, int h, int mi, int s)
{
    double out = 0;
    DateSerialOle(y, mo, d, h, mi, s, out);
    return out;
}

class IntervalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        CondensedView = false;
        ExportRawData = false;
        instrument.setRomNumber(4711);
    }
    void TearDown() override
    {
        CondensedView = false;
        ExportRawData = false;
    }

    QString imagePath() const { return db.filePath("ZD4400.DAT"); }

    int rows(const QString& sql)
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        q.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Decodes the image into a new collection and stores every log.
    void decodeAndStore(clsIntervals& logs, bool expected = true)
    {
        logs.setInstruments(&instrument);
        ASSERT_EQ(logs.ReadBinaryLog(imagePath()), expected);
        for (clsInterval* r : logs) {
            r->setInstrument(&instrument);
            ASSERT_TRUE(r->Update()) << r->LastError().toStdString();
        }
    }

    QByteArray trendBytes(const clsInterval& r)
    {
        QFile f(TrendFilePath(r.HeadInfo().FolderID, r.HeadInfo().Names));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestDatabase db;
    clsInstrument instrument;
};

float trendValue(const QByteArray& file, int record, int gas)
{
    return qFromLittleEndian<float>(file.constData() + (record - 1) * 28 + 8 + (gas - 1) * 4);
}

} // namespace

TEST_F(IntervalTest, LinearAreaDecodedStoredReloaded)
{
    ImageBuilder img;
    RingWriter w{img, 0x40000};
    w.Put(twoGasHeader().Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 3, 100));          // 10.0 for samples 1-3
    w.Put(ImageBuilder::Event(0, 2, 30));              // alarm, 30 s after sample 3
    w.Put(ImageBuilder::ValueRun(1, 3, 209));
    w.Put(ImageBuilder::Event(15, 0, 1000));           // every named gas, 1000 -> 40 s
    w.Put(ImageBuilder::StationEvent(0, 5, "ST-A"));
    w.Put(ImageBuilder::ValueRun(0, 1, 0));            // a reading of 0
    w.Put(trailer());
    // A bar-hole log in the next page.
    w.NextPage();
    ImageHeader bar = twoGasHeader();
    bar.gases[0].tag = 0x42;
    bar.gases[1].tag = 0x43;
    bar.date.minute = 30;
    w.Put(bar.Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 2, 55));
    w.Put(trailer());
    ASSERT_TRUE(img.Save(imagePath()));

    clsIntervals logs;
    decodeAndStore(logs);
    ASSERT_EQ(logs.Count(), 2);
    clsInterval* iv = logs.Item("262144 L");
    clsInterval* bh = logs.Item("262400 L");
    ASSERT_TRUE(iv && bh);
    EXPECT_EQ(iv->Key(), QString());  // the decoder's reset empties it
    const double start = ole(2013, 10, 5, 14, 3, 9);
    EXPECT_EQ(iv->HeadInfo().Names, QStringLiteral("iv05140309_SN123"));
    EXPECT_EQ(iv->SampleCounter(0), 4);
    EXPECT_EQ(iv->SampleCounter(1), 3);
    ASSERT_EQ(iv->EventCount(), 3);
    EXPECT_DOUBLE_EQ(iv->EventDateTimes(0), start + (3 * 60 + 30) / 86400.0);
    EXPECT_EQ(iv->GasEvent(0, 0).toFloat(), -104.0f);
    EXPECT_DOUBLE_EQ(iv->EventDateTimes(1), start + (3 * 60 + 40) / 86400.0);
    EXPECT_EQ(iv->GasEvent(0, 1).toFloat(), -102.0f);
    EXPECT_EQ(iv->GasEvent(1, 1).toFloat(), -102.0f);
    EXPECT_EQ(iv->GasEvent(2, 1).toFloat(), -101.0f);  // no name, no event
    EXPECT_EQ(iv->GasEvent(0, 2).toFloat(), -182.0f);
    EXPECT_EQ(iv->ComEvent(2).toString(), QStringLiteral("ST-A            "));
    EXPECT_FLOAT_EQ(iv->GasSlot(0).Avr, 5.0f);
    EXPECT_FLOAT_EQ(iv->GasSlot(1).Max, -118.0f);
    EXPECT_FLOAT_EQ(iv->GasSlot(1).Min, -121.0f);
    EXPECT_EQ(iv->GasSlot(1).MaxDate, kClearedDate);
    EXPECT_EQ(iv->HeadInfo().Last, ole(2013, 10, 5, 15, 0, 0));
    EXPECT_TRUE(bh->HasValues());

    const QByteArray file = trendBytes(*iv);
    ASSERT_EQ(file.size(), 4 * 28);  // whole records; record 4 holds gas 1 only, the rest no value
    EXPECT_FLOAT_EQ(trendValue(file, 4, 2), 0.0f);
    EXPECT_FLOAT_EQ(trendValue(file, 1, 1), 10.0f);
    EXPECT_FLOAT_EQ(trendValue(file, 3, 2), 20.9f);
    EXPECT_FLOAT_EQ(trendValue(file, 4, 1), -100.0f);
    EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(file.constData() + 3 * 28), start + 240 / 86400.0);

    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 2);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event"), 3);
    EXPECT_EQ(rows("Select Count(*) From Interval_Data"), 0);
    EXPECT_EQ(rows("Select Dcount From Log_Head Where Types=1"), 4 + 3);
    EXPECT_EQ(rows("Select Types From Log_Head Where Names='iv05143009_SN123'"), 9);
    EXPECT_EQ(rows("Select RomNum From Log_Head Where SeqNo=1"), 4711);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event Where RelNo=1"), 3);
    // Events without station text keep an empty text, not Null.
    EXPECT_EQ(rows("Select Count(*) From Interval_Event Where CommonData Is Null"), 0);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event Where CommonData=''"), 2);

    // Storing the same image again adds nothing.
    clsIntervals again;
    decodeAndStore(again);
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 2);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event"), 3);

    clsInterval browse;
    browse.setSeqNo(1);
    ASSERT_TRUE(browse.ReLoad()) << browse.LastError().toStdString();
    EXPECT_EQ(browse.HeadInfo().Names, QStringLiteral("iv05140309_SN123"));
    EXPECT_EQ(browse.GasListInfo(0, GasInfoItem::Name).toString(), QStringLiteral("CH4"));
    EXPECT_EQ(browse.GasListInfo(0, GasInfoItem::Unit).toString(), QStringLiteral("%LEL"));
    EXPECT_EQ(browse.HeadInfo().Dcount, 7);
    ASSERT_EQ(browse.DataCount(), 4);
    EXPECT_EQ(browse.GasValue(0, 3).toFloat(), 0.0f);    // a written 0
    EXPECT_EQ(browse.GasValue(1, 3).toFloat(), -101.0f); // never written
    EXPECT_EQ(browse.GasValue(2, 0).toFloat(), -101.0f);
    ASSERT_EQ(browse.EventCount(), 3);
    EXPECT_EQ(browse.ComEvent(2).toString(), QStringLiteral("ST-A            "));
    // Samples at 1, 2, 3, 4 intervals; events at 3:30, 3:40 and 3:05.
    browse.setGetOrder(0);
    std::vector<int> order;
    for (int k = browse.getOrder(); k != 0; k = browse.getOrder())
        order.push_back(k);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, -1, -2, -3, 4}));
}

TEST_F(IntervalTest, WrappedRingWithHeaderInsidePage)
{
    // Page 0x40200 is the erased one. Log A begins inside page 0x40300 after
    // old records, runs to the last page and on from 0x40000; log B follows.
    ImageBuilder img;
    img.PutBytes(0x40300, ImageBuilder::ValueRun(0, 200, 100) + ImageBuilder::ValueRun(0, 200, 100));
    RingWriter w{img, 0x40340};
    ImageHeader a = twoGasHeader();
    w.Put(a.Bytes());
    w.Put(ImageBuilder::DataMarker());
    int samplesA = 0;
    while (!(w.address >= 0x40000 && w.address < 0x40100)) {
        w.Put(ImageBuilder::ValueRun(0, 1, 100 + (samplesA / 50) % 3));
        ++samplesA;
    }
    w.Put(ImageBuilder::Event(0, 3, 10));
    w.Put(trailer());
    w.NextPage();
    ASSERT_EQ(w.address, 0x40100);
    ImageHeader b = twoGasHeader();
    b.date.hour = 18;
    w.Put(b.Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 5, 100));
    w.Put(trailer());
    ASSERT_TRUE(img.Save(imagePath()));

    clsIntervals logs;
    decodeAndStore(logs);
    ASSERT_EQ(logs.Count(), 2);
    clsInterval* first = logs.Item(1);
    clsInterval* second = logs.Item(2);
    EXPECT_EQ(logs.Item("262976 L"), first);  // log A's header at 0x40340
    EXPECT_EQ(logs.Item("262400 L"), second);
    EXPECT_EQ(first->SampleCounter(0), samplesA);  // no page decoded twice
    EXPECT_EQ(first->EventCount(), 1);
    EXPECT_EQ(first->HeadInfo().Last, ole(2013, 10, 5, 15, 0, 0));
    EXPECT_EQ(second->SampleCounter(0), 5);
    EXPECT_EQ(static_cast<int>(trendBytes(*first).size()), samplesA * 28);
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 2);
    EXPECT_EQ(rows("Select Dcount From Log_Head Where SeqNo=1"), samplesA + 1);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event"), 1);

    // The long log comes back condensed to its change points when asked.
    clsInterval browse;
    browse.setSeqNo(1);
    CondensedView = true;
    ASSERT_TRUE(browse.ReLoad());
    EXPECT_LT(browse.DataCount(), samplesA);
    EXPECT_GT(browse.DataCount(), 0);
}

TEST_F(IntervalTest, GapAtAreaStartStopsAtLastPage)
{
    // Page 0x40000 erased; one log from 0x40100 runs through the last page;
    // the alarm-event area behind it holds bytes that would decode as samples.
    ImageBuilder img;
    RingWriter w{img, 0x40100};
    w.Put(twoGasHeader().Bytes());
    w.Put(ImageBuilder::DataMarker());
    int samples = 0;
    while (w.address != 0x40000) {
        w.Put(ImageBuilder::ValueRun(1, 1, 209));
        ++samples;
    }
    for (qint64 a = 0x50000; a < 0x50100; a += 4)
        img.PutBytes(a, ImageBuilder::ValueRun(1, 1, 209));
    ASSERT_TRUE(img.Save(imagePath()));

    clsIntervals logs;
    decodeAndStore(logs);
    ASSERT_EQ(logs.Count(), 1);
    EXPECT_EQ(logs.Item(1)->SampleCounter(1), samples);
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 1);
    EXPECT_EQ(rows("Select Dcount From Log_Head"), samples);  // no trailer, no events

    clsInterval browse;
    browse.setSeqNo(1);
    ASSERT_TRUE(browse.ReLoad());
    ASSERT_EQ(browse.DataCount(), samples);
    EXPECT_FLOAT_EQ(browse.GasValue(1, samples - 1).toFloat(), 20.9f);
    EXPECT_EQ(browse.GasValue(0, 0).toFloat(), -101.0f);
    EXPECT_EQ(browse.HeadInfo().Last, kClearedDate);  // no trailer
}

TEST_F(IntervalTest, ErasedAreaAndHostileSerial)
{
    ImageBuilder img;
    ASSERT_TRUE(img.Save(imagePath()));
    clsIntervals empty;
    EXPECT_FALSE(empty.ReadBinaryLog(imagePath()));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(empty.ReadBinaryLog(db.filePath("missing.DAT")));

    ImageHeader h = twoGasHeader();
    h.serialNo = "../x";
    RingWriter w{img, 0x40000};
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 2, 100));
    w.Put(trailer());
    ASSERT_TRUE(img.Save(imagePath()));
    clsIntervals logs;
    decodeAndStore(logs);
    ASSERT_EQ(logs.Count(), 1);
    const QString path = TrendFilePath(logs.Item(1)->HeadInfo().FolderID, logs.Item(1)->HeadInfo().Names);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(PathIsInside(path, DataFolder));
    EXPECT_FALSE(QFile::exists(db.filePath("Data/13/x.Dat")));
    DbConnection c(DatabasePath);
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec("Select Names, SerialNo From Log_Head"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("iv05140309_../x"));  // the real name
}

// A download reads its image once and each kind walks it: what one walk
// met (a page the fast read did not fetch) is no fault of the next walk
// over the same image, which reads it as it would read it alone.
TEST_F(IntervalTest, EachKindWalksTheImageReadOnceAsIfItWereReadAlone)
{
    ImageBuilder img;
    RingWriter w{img, 0x40000};
    PutLog(w, 100, true); // across the ring's first five pages
    ASSERT_GT(w.address, 0x40400);
    DumpImage image(img.Bytes());
    QBitArray fetched(DumpBlockCount, true);
    fetched.clearBit(0x40200 / DumpBlockSize);
    image.SetFetchMap(fetched);

    clsIntervals intervals;
    EXPECT_FALSE(intervals.ReadImage(image)) << "a log runs on into a page never fetched";
    EXPECT_FALSE(intervals.AreaEmpty());
    // the erased alarm ring of the same image is no data, as it is alone
    clsAlarms alarms;
    EXPECT_FALSE(alarms.ReadImage(image));
    EXPECT_TRUE(alarms.AreaEmpty());
    EXPECT_TRUE(alarms.UnreadRecords().empty());
    DumpImage alone(img.Bytes());
    alone.SetFetchMap(fetched);
    clsAlarms alarmsAlone;
    EXPECT_FALSE(alarmsAlone.ReadImage(alone));
    EXPECT_TRUE(alarmsAlone.AreaEmpty());
}

// A log whose header cannot be read is named as unread and kept out of the
// store; the walk itself goes on.
TEST_F(IntervalTest, TruncatedHeaderIsNamedAndNotStored)
{
    ImageBuilder img;
    ImageHeader h = twoGasHeader();
    // A gas-block chain that runs past its page.
    img.PutBytes(0x40000, h.Bytes().left(60) + QByteArray(26 * 8, char(0x02)));
    ASSERT_TRUE(img.Save(imagePath()));
    clsIntervals logs;
    EXPECT_TRUE(logs.ReadBinaryLog(imagePath()));
    EXPECT_EQ(logs.Count(), 0);  // no log of a header that cannot be read
    ASSERT_EQ(logs.UnreadRecords().size(), 1u);
    EXPECT_EQ(logs.UnreadRecords()[0].address, 0x40000);
    EXPECT_EQ(logs.UnreadRecords()[0].reason, UnreadReason::Header);
}

TEST_F(IntervalTest, RecordDecoding)
{
    clsInterval r;
    ImageHeader h = twoGasHeader();
    int16_t pos = 0;
    ASSERT_TRUE(r.SetHeader(h.Bytes(), pos));
    QFile f(db.filePath("t.Dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    TrendFileWriter w(f);
    const double start = r.HeadInfo().Dates;

    QByteArray page = ImageBuilder::ValueRun(1, 10, 209) + ImageBuilder::ValueRun(1, 3, 210)
        + ImageBuilder::ValueRun(1, 0, 1) + ImageBuilder::ValueRun(7, 2, 1);
    pos = 0;
    EXPECT_TRUE(r.SetData(page, pos, w));
    EXPECT_TRUE(r.SetData(page, pos, w));
    EXPECT_TRUE(r.SetData(page, pos, w));  // count 0 writes nothing
    EXPECT_EQ(r.SampleCounter(1), 13);
    EXPECT_FALSE(r.SetData(page, pos, w)); // gas 7
    EXPECT_EQ(pos, 16);
    ASSERT_TRUE(w.Flush());
    f.seek(0);
    const QByteArray file = f.readAll();
    EXPECT_EQ(file.size(), 12 * 28 + 16);
    for (int n : {11, 12, 13}) {
        EXPECT_FLOAT_EQ(trendValue(file, n, 2), 21.0f);
        EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(file.constData() + (n - 1) * 28), start + n * 60 / 86400.0);
    }

    // Events: offset after the gas's last sample; unnamed gases skipped; same
    // time twice for one gas gives two entries; gas 5 unnamed and 6 fail.
    QByteArray ev = ImageBuilder::ValueRun(0, 5, 1) + ImageBuilder::Event(0, 1, 30) + ImageBuilder::Event(0, 2, 30)
        + ImageBuilder::Event(1, 2, 30) + ImageBuilder::Event(5, 2, 0) + ImageBuilder::Event(6, 2, 0);
    pos = 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(r.SetData(ev, pos, w)) << i;
    EXPECT_FALSE(r.SetData(ev, pos, w));
    EXPECT_EQ(r.DataFault().reason, UnreadReason::UnknownGas);
    EXPECT_EQ(r.DataFault().detail, QStringLiteral("6"));
    EXPECT_FALSE(r.DataCutsLog()) << "an event moves no sample";
    EXPECT_FALSE(r.SetData(ev, pos, w));
    ASSERT_EQ(r.EventCount(), 3);
    EXPECT_DOUBLE_EQ(r.EventDateTimes(0), start + 330 / 86400.0);
    EXPECT_EQ(r.GasEvent(0, 0).toFloat(), -103.0f);
    EXPECT_EQ(r.GasEvent(0, 1).toFloat(), -104.0f);
    EXPECT_EQ(r.GasEvent(1, 0).toFloat(), -101.0f);  // gas 1 at 13 samples: another time
    EXPECT_EQ(r.AddEvents(1, r.EventDateTimes(1), -104, start, QString()), 1);  // merges
}

TEST_F(IntervalTest, EventListFullAndStationStep)
{
    clsInterval r;
    int16_t pos = 0;
    ASSERT_TRUE(r.SetHeader(twoGasHeader().Bytes(), pos));
    for (int i = 0; i < kIntervalEventCapacity; ++i)
        ASSERT_EQ(r.AddEvents(0, 1000.0 + i, -104, 0, QString()), i);
    EXPECT_EQ(r.AddEvents(0, 5000.0, -104, 0, QString()), -1);
    EXPECT_EQ(r.AddEvents(1, 1000.0, -104, 0, QString()), 0);  // merges still
    EXPECT_TRUE(r.Truncated());
    QFile f(db.filePath("t.Dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    TrendFileWriter w(f);
    const QByteArray station = ImageBuilder::StationEvent(0, 7, "X") + ImageBuilder::ValueRun(0, 1, 5);
    pos = 0;
    EXPECT_FALSE(r.SetData(station, pos, w));
    EXPECT_EQ(r.DataFault().reason, UnreadReason::EventList) << "never dropped unseen";
    EXPECT_EQ(pos, 20);
    EXPECT_EQ(r.EventCount(), kIntervalEventCapacity);
    // Station text running past the page end.
    clsInterval s;
    pos = 0;
    ASSERT_TRUE(s.SetHeader(twoGasHeader().Bytes(), pos));
    pos = 0;
    EXPECT_FALSE(s.SetData(ImageBuilder::StationEvent(0, 7, "X").left(10), pos, w));
    EXPECT_EQ(pos, 20);
}

TEST_F(IntervalTest, BarHoleWithoutValuesAndErrorFlagStoreNothing)
{
    clsInterval r;
    ImageHeader h = twoGasHeader();
    h.gases[0].tag = 0x42;
    h.gases[1].tag = 0x43;
    int16_t pos = 0;
    ASSERT_TRUE(r.SetHeader(h.Bytes(), pos));
    ImageTrailerGas g;
    g.average = g.maximum = g.minimum = 0xFFFF;
    const QByteArray t = ImageBuilder::Trailer({g}, ImageDate().Bytes());
    pos = 0;
    ASSERT_TRUE(r.SetTrailer(t, pos));
    EXPECT_EQ(pos, t.size());
    EXPECT_FALSE(r.HasValues());
    r.setInstrument(&instrument);
    EXPECT_TRUE(r.Update());
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 0);

    clsInterval e;
    pos = 0;
    ASSERT_TRUE(e.SetHeader(twoGasHeader().Bytes(), pos));
    e.setInstrument(&instrument);
    e.setError(true);
    EXPECT_TRUE(e.Update());
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 0);
    e.setError(false);
    e.setInstrument(nullptr);
    EXPECT_FALSE(e.Update());
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 0);
}

TEST_F(IntervalTest, StoreStepIsOneTransaction)
{
    clsInterval r;
    int16_t pos = 0;
    ASSERT_TRUE(r.SetHeader(twoGasHeader().Bytes(), pos));
    r.AddEvents(0, r.HeadInfo().Dates + 0.01, -104, r.HeadInfo().Dates, QString());
    r.setInstrument(&instrument);
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Drop Table Interval_Event"));
    }
    EXPECT_FALSE(r.Update());
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 0);
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(TableDefinition("Interval_Event")));
    }
    ASSERT_TRUE(r.Update());
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 1);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event"), 1);
    EXPECT_EQ(rows("Select SeqNo From Interval_Event"), 1);
}

namespace {

// A stored log whose trend file holds the given gas-0 values, one per minute.
void writeLog(const QString& databasePath, const QList<float>& values, int dcount = 0)
{
    const double start = ole(2013, 10, 5, 14, 3, 9);
    const QString names = "iv05140309_SN";
    MakeTrendFolders("10/13");
    QFile f(TrendFilePath("10/13", names));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    for (int n = 1; n <= values.size(); ++n)
        for (int g = 1; g <= 5; ++g)
            PutTrendValue(n, f, static_cast<int16_t>(g), g == 1 ? values[n - 1] : 3.0f, start + n / 1440.0);
    DbConnection c(databasePath);
    QSqlQuery q(c.db());
    q.prepare("Insert Into Log_Head(SeqNo,Names,FolderID,Dates,Dcount,Types) Values (1,?,?,?,?,1)");
    q.addBindValue(names);
    q.addBindValue("10/13");
    q.addBindValue(DbDate(start));
    q.addBindValue(dcount ? dcount : values.size());
    ASSERT_TRUE(q.exec());
}

} // namespace

TEST_F(IntervalTest, CondensedReload)
{
    writeLog(DatabasePath, {5, 5, 5, 7, 7, 5, 5, 5, 5, 5});
    clsInterval r;
    r.setSeqNo(1);
    CondensedView = true;
    ASSERT_TRUE(r.ReLoad());
    ASSERT_EQ(r.DataCount(), 7);
    EXPECT_EQ(r.ValueCount(), 7);
    const double start = ole(2013, 10, 5, 14, 3, 9);
    const int kept[] = {1, 3, 4, 5, 6, 9, 10};
    for (int k = 0; k < 7; ++k)
        EXPECT_DOUBLE_EQ(r.DateTimes(k), start + kept[k] / 1440.0) << k;
    // Columns empty in the row take their stand-ins.
    EXPECT_EQ(r.GasListInfo(0, GasInfoItem::MaxDate).toDateTime().date(), QDate(1899, 9, 20));
    EXPECT_EQ(r.HeadInfo().Last, kClearedDate);
    EXPECT_TRUE(r.GasListInfo(0, GasInfoItem::Enable).toBool());
    EXPECT_EQ(r.HeadInfo().LEL_lo, -101);

    CondensedView = false;
    r.ClearDatas();
    r.setSeqNo(1);
    ASSERT_TRUE(r.ReLoad());
    EXPECT_EQ(r.DataCount(), 10);
    EXPECT_EQ(r.DateTimes(-1), 0.0);
    EXPECT_EQ(r.DateTimes(10), 0.0);
    EXPECT_TRUE(IsVariantEmpty(r.GasValue(0, 10)));
    bool ok = true;
    EXPECT_TRUE(IsVariantNull(r.GasValue(5, 0, &ok)));
    EXPECT_FALSE(ok);
    r.setDataCount(54000);
    EXPECT_EQ(r.DataCount(), 10);
}

// A stored log longer than the instrument's record is held whole; condensed
// only when the view asks for it, and then it says so and keeps the count.
TEST_F(IntervalTest, LongLogIsHeldWholeUnlessCondensed)
{
    QList<float> values(60000, 1.0f);
    values.last() = 2;
    writeLog(DatabasePath, values);
    clsInterval r;
    r.setSeqNo(1);
    ASSERT_TRUE(r.ReLoad());
    EXPECT_FALSE(CondensedView);
    EXPECT_FALSE(r.Condensed());
    EXPECT_FALSE(r.Truncated());
    EXPECT_EQ(r.DataCount(), 60000);
    EXPECT_EQ(r.GasValue(0, 59999).toFloat(), 2.0f);
    EXPECT_EQ(r.SampleTotal(), 60000);

    CondensedView = true;
    ASSERT_TRUE(r.ReLoad());
    EXPECT_TRUE(r.Condensed());
    EXPECT_EQ(r.DataCount(), 3); // the first, the last and the one before it
    EXPECT_EQ(r.StoredSamples(), 60000);
    EXPECT_EQ(r.SampleTotal(), 60000);
    CondensedView = false;
}

// A reload reads its log's events, in the order they were stored, whatever
// the table holds around them: other logs' events between its own (read
// along the key) or far from them, and rows of its number under another
// start.
TEST_F(IntervalTest, ReloadReadsItsOwnEventsInTheirOrder)
{
    struct Row {
        int seqNo;
        int relNo;
        bool ownStart;
    };
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<int> expected;
    };
    std::vector<Row> far { { 1, 1, true } };
    for (int seq = 2; seq < 30; ++seq)
        far.push_back({ seq, 2, true });
    far.push_back({ 30, 1, true });
    const Case cases[] = {
        { "others' events between its own", { { 1, 1, true }, { 2, 2, true }, { 3, 1, true }, { 4, 2, true },
                                                { 5, 1, false }, { 6, 1, true } },
            { 1, 3, 6 } },
        { "others' events far between its own", far, { 1, 30 } },
        { "a row of its number under another start last", { { 7, 1, true }, { 8, 1, true }, { 9, 1, false } },
            { 7, 8 } },
    };
    const double start = ole(2013, 10, 5, 14, 3, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            DbConnection conn(DatabasePath);
            QSqlQuery q(conn.db());
            ASSERT_TRUE(q.exec("Delete From Log_Head"));
            ASSERT_TRUE(q.exec("Delete From Interval_Event"));
        }
        writeLog(DatabasePath, { 1, 2, 3 }, 3 + static_cast<int>(c.expected.size()));
        DbConnection conn(DatabasePath);
        QSqlQuery q(conn.db());
        for (const Row& r : c.rows) {
            q.prepare("Insert Into Interval_Event(SeqNo,RelNo,Datetimes,BaseDate,Gas1Event) Values (?,?,?,?,?)");
            q.addBindValue(r.seqNo);
            q.addBindValue(r.relNo);
            q.addBindValue(DbDate(start + r.seqNo / 1440.0));
            q.addBindValue(DbDate(r.ownStart ? start : start - 1));
            q.addBindValue(-100 - r.seqNo);
            ASSERT_TRUE(q.exec());
        }
        clsInterval log;
        log.setSeqNo(1);
        ASSERT_TRUE(log.ReLoad()) << log.LastError().toStdString();
        EXPECT_FALSE(log.SamplesMissing());
        ASSERT_EQ(log.EventCount(), static_cast<int32_t>(c.expected.size()));
        for (size_t m = 0; m < c.expected.size(); ++m) {
            const int32_t i = static_cast<int32_t>(m);
            EXPECT_EQ(log.EventEntry(i)->SeqNo, c.expected[m]);
            EXPECT_DOUBLE_EQ(log.EventDateTimes(i), start + c.expected[m] / 1440.0);
            EXPECT_EQ(log.GasEvent(0, i).toInt(), -100 - c.expected[m]);
        }
    }
}

TEST_F(IntervalTest, RawDataCopy)
{
    writeLog(DatabasePath, {1, 2, 3});
    {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        for (int i = 1; i <= 2; ++i) {
            q.prepare("Insert Into Interval_Event(SeqNo,RelNo,Datetimes,BaseDate,Gas1Event) Values (?,1,?,?,-104)");
            q.addBindValue(i);
            q.addBindValue(DbDate(ole(2013, 10, 5, 14, 4, 0)));
            q.addBindValue(DbDate(ole(2013, 10, 5, 14, 3, 9)));
            ASSERT_TRUE(q.exec());
        }
        // the stored count holds the events as a store counts them
        ASSERT_TRUE(q.exec("Update Log_Head Set Dcount = Dcount + 2 Where SeqNo = 1"));
    }
    // A link where the copy goes is replaced, never written through.
    QTemporaryDir outside;
    const QString theirs = outside.filePath("theirs.csv");
    ASSERT_TRUE(WriteAll(theirs, "theirs\n"));
    ASSERT_TRUE(QFile::link(theirs, db.filePath("iv05140309_SN.csv")));
    ExportRawData = true;
    clsInterval r;
    r.setSeqNo(1);
    ASSERT_TRUE(r.ReLoad());
    const QStringList lines
        = QString::fromUtf8(ReadAll(db.filePath("iv05140309_SN.csv"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].endsWith(",1,3,3,3,3"));
    EXPECT_TRUE(lines[3].endsWith(",ALARM,-----,-----,-----,-----"));
    EXPECT_EQ(ReadAll(theirs), "theirs\n");
    EXPECT_FALSE(QFileInfo(db.filePath("iv05140309_SN.csv")).isSymLink());
}

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
uint64_t bitsOf(double v)
{
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The digest against a walk sample by sample through the time-ordered merge
// (getOrder), as the views once worked it out: where each event falls, the
// range in force, the latest second between events, the plotted change
// points (a sample differs from the last one plotted, or the next does) and
// the samples of gas 0 a graph can show.
void ExpectDigestOfWalk(clsInterval& r)
{
    const IntervalDigest& d = r.Digest();
    const int32_t n = r.DataCount();
    ASSERT_EQ(d.Samples, n);
    std::vector<int32_t> places;
    std::vector<int16_t> range(static_cast<size_t>(n));
    std::vector<qint64> latest(static_cast<size_t>(r.EventCount()) + 1, std::numeric_limits<qint64>::min());
    int16_t inForce = -173;
    int32_t samples = 0;
    r.setGetOrder(0);
    for (int32_t k = r.getOrder(); k != 0; k = r.getOrder()) {
        if (k < 0) {
            places.push_back(samples);
            const float code = r.GasEvent(0, -k - 1).toFloat();
            if (code == -173 || code == -174 || code == -175)
                inForce = static_cast<int16_t>(code);
            continue;
        }
        range[static_cast<size_t>(k - 1)] = inForce;
        qint64& l = latest[places.size()];
        l = std::max(l, OleWholeSeconds(r.DateTimes(k - 1)));
        ++samples;
    }
    EXPECT_EQ(d.EventPlaces, places);
    EXPECT_EQ(d.StretchLatest, latest);
    auto tuple = [&r](int32_t i) {
        std::array<float, 5> t {};
        for (int g = 0; g < 5; ++g)
            t[static_cast<size_t>(g)] = r.GasValue(g, i).toFloat(); // 0 past the last
        return t;
    };
    std::array<float, 5> remembered;
    remembered.fill(-99);
    std::vector<int32_t> plotted;
    int32_t shown = 0;
    for (int32_t i = 0; i < n; ++i) {
        const std::array<float, 5> cur = tuple(i);
        if (i == 0 || i == n - 1 || cur != remembered || tuple(i + 1) != remembered) {
            plotted.push_back(i);
            remembered = cur;
        }
        shown += cur[0] >= 0 || cur[0] == -107.0f ? 1 : 0;
        const IntervalDigest::Run& run = d.RunOf(i);
        EXPECT_EQ(bitsOf(run.Gas0), bitsOf(cur[0])) << i;
        EXPECT_EQ(bitsOf(run.Gas4), bitsOf(cur[4])) << i;
        EXPECT_EQ(run.Range, range[static_cast<size_t>(i)]) << i;
    }
    std::vector<int32_t> points;
    EXPECT_EQ(d.ChangePoints(&points), static_cast<int32_t>(plotted.size()));
    EXPECT_EQ(points, plotted);
    EXPECT_EQ(d.Gas0Shown, shown);
    // the dates it keeps are the samples' own, bit for bit, every point's
    std::vector<double> read;
    ASSERT_TRUE(r.DatesOf(points, read));
    for (size_t k = 0; k < points.size(); ++k) {
        double date = 0;
        EXPECT_TRUE(d.DateOf(points[k], date)) << points[k];
        EXPECT_EQ(bitsOf(date), bitsOf(r.DateTimes(points[k]))) << points[k];
        EXPECT_EQ(bitsOf(read[k]), bitsOf(date)) << points[k];
    }
}

// The trend file of interval log 1: count records, each one's date and gas
// values as record(i, date, values) gives them.
template <typename Record>
void WriteLogOneFile(int count, Record record)
{
    MakeTrendFolders("10/13");
    QFile f(TrendFilePath("10/13", "iv05140309_SN"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray bytes(count * kTrendRecordSize, '\0');
    for (int i = 0; i < count; ++i) {
        double date = 0;
        std::array<float, 5> v {};
        record(i, date, v);
        char* r = bytes.data() + i * kTrendRecordSize;
        qToLittleEndian(date, r);
        for (int g = 0; g < 5; ++g)
            qToLittleEndian(v[static_cast<size_t>(g)], r + 8 + 4 * g);
    }
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The rows of interval log 1, "iv05140309_SN" in folder 10/13, of samples
// and events (seconds after start, the event's code).
template <typename Second>
void StoreIntervalRows(double start, int samples, const std::vector<std::pair<Second, float>>& events)
{
    DbConnection c(DatabasePath);
    QSqlQuery q(c.db());
    q.prepare("Insert Into Log_Head(SeqNo,Names,FolderID,Dates,Dcount,Types) Values (1,?,?,?,?,1)");
    q.addBindValue("iv05140309_SN");
    q.addBindValue("10/13");
    q.addBindValue(DbDate(start));
    q.addBindValue(static_cast<int>(samples + events.size()));
    ASSERT_TRUE(q.exec());
    int seq = 0;
    for (const auto& [second, code] : events) {
        q.prepare("Insert Into Interval_Event(SeqNo,RelNo,Datetimes,BaseDate,Gas1Event) Values (?,1,?,?,?)");
        q.addBindValue(++seq);
        q.addBindValue(DbDate(start + second / 86400.0));
        q.addBindValue(DbDate(start));
        q.addBindValue(code);
        ASSERT_TRUE(q.exec());
    }
}

} // namespace

// What the views work from instead of every sample held: the digest of a
// log, one pass over its samples, is what a walk through the merge finds,
// for samples held in memory and for a reloaded log's file read in pieces,
// whole and condensed. Readings that equal nothing (NaN), -0, a gas that
// changes alone, range events (and a code that only looks like one), events
// in a sample's second, before the first sample and after the last.
TEST_F(IntervalTest, DigestIsWhatAWalkThroughTheMergeFinds)
{
    const double start = ole(2013, 10, 5, 14, 3, 9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::array<float, 5>> values;
    for (int i = 0; i < 900; ++i) {
        std::array<float, 5> v { float(i / 40 % 7), 3, 3, 3, 3 };
        if (i >= 100 && i < 103)
            v[0] = nan;
        if (i == 150)
            v[0] = -0.0f;
        if (i >= 200 && i < 230)
            v[2] = 9; // another gas changes alone
        if (i >= 300 && i < 310)
            v[4] = 0.25f; // gas 4 (the vol range's reading) alone
        if (i == 400)
            v[0] = -101; // no reading
        if (i == 401)
            v[0] = -107;
        values.push_back(v);
    }
    const std::vector<std::pair<int, float>> events { { -5, -104 }, { 3 * 60, -103 }, { 250 * 60 + 30, -174 },
        { 305 * 60 + 30, -175 }, { 320 * 60, -174.4f }, { 500 * 60 + 30, -173 }, { 700 * 60 + 1, -102 },
        { 950 * 60, -104 } };
    auto at = [start](int seconds) { return start + seconds / 86400.0; };

    clsInterval held;
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        IntervalSample* s = held.SampleEntry(i);
        s->Datetimes = at(i * 60);
        std::copy(values[static_cast<size_t>(i)].begin(), values[static_cast<size_t>(i)].end(), s->Value);
    }
    held.setDataCount(static_cast<int32_t>(values.size()));
    for (const auto& [second, code] : events)
        held.setGasEvent(0, held.AddEvents(0, at(second), -104, start, QString()), code);
    {
        SCOPED_TRACE("held");
        ExpectDigestOfWalk(held);
    }

    // stored: the file and the events' rows
    MakeTrendFolders("10/13");
    QFile f(TrendFilePath("10/13", "iv05140309_SN"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        for (int g = 0; g < 5; ++g)
            ASSERT_TRUE(PutTrendValue(i + 1, f, static_cast<int16_t>(g + 1), values[static_cast<size_t>(i)][static_cast<size_t>(g)], at(i * 60)));
    f.close();
    ASSERT_NO_FATAL_FAILURE(StoreIntervalRows(start, static_cast<int>(values.size()), events));
    for (const bool condensed : { false, true }) {
        SCOPED_TRACE(condensed ? "condensed" : "whole");
        CondensedView = condensed;
        clsInterval r;
        r.setSeqNo(1);
        ASSERT_TRUE(r.ReLoad()) << r.LastError().toStdString();
        ASSERT_EQ(r.EventCount(), static_cast<int32_t>(events.size()));
        if (condensed)
            ASSERT_LT(r.DataCount(), static_cast<int32_t>(values.size()) / 4);
        ExpectDigestOfWalk(r);
        // the dates a graph's points take, read together: each sample's own
        std::vector<int32_t> some { -1 };
        for (int32_t i = 0; i < r.DataCount(); i += 7)
            some.push_back(i);
        some.push_back(r.DataCount() - 1);
        some.push_back(r.DataCount());
        std::vector<double> dates;
        ASSERT_TRUE(r.DatesOf(some, dates));
        ASSERT_EQ(dates.size(), some.size());
        for (size_t k = 0; k < some.size(); ++k)
            EXPECT_EQ(dates[k], r.DateTimes(some[k])) << some[k];
    }
}

// The digest of dates a damaged file may hold is still the walk's: dates that
// are not a number, infinite or far out of range, dates that go back, and
// dates about half a second from an event's second, also where the pass moves
// from one piece of samples to the next.
TEST_F(IntervalTest, DigestOfDamagedDatesIsWhatAWalkThroughTheMergeFinds)
{
    const double start = ole(2013, 10, 5, 14, 3, 9);
    auto at = [start](double seconds) { return start + seconds / 86400.0; };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<int, double>> damaged { { 0, -1e300 }, { 1, std::numeric_limits<double>::quiet_NaN() },
        { 2, -inf }, { 3, -1e300 }, { 10, std::numeric_limits<double>::quiet_NaN() },
        { 12, -inf }, { 14, -1e300 }, { 20, 0.0 }, { 4300, at(5000 * 10) }, { 4990, inf }, { 4992, 1e300 },
        { 4094, at(4100 * 10 + 0.55) }, { 4095, at(4100 * 10 - 0.45) }, { 4096, at(3000 * 10) },
        { 4097, std::numeric_limits<double>::quiet_NaN() }, { 4200, at(4210 * 10 + 0.45) },
        { 4201, at(4210 * 10 + 0.55) }, { 4202, at(4210 * 10 + 1.55) } };
    const std::vector<std::pair<double, float>> events { { -5, -104 }, { 25 * 10, -103 }, { 3000 * 10, -174 },
        { 4100 * 10, -102 }, { 4100 * 10 + 1, -175 }, { 4210 * 10, -104 }, { 4210 * 10 + 1, -173 },
        { 6000 * 10, -104 } };
    clsInterval held;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        IntervalSample* s = held.SampleEntry(i);
        s->Datetimes = at(i * 10);
        const float v[5] = { float(i / 255 % 3), 1, 1, 1, 1 };
        std::copy(v, v + 5, s->Value);
    }
    for (const auto& [i, date] : damaged)
        held.SampleEntry(i)->Datetimes = date;
    held.setDataCount(count);
    for (const auto& [second, code] : events)
        held.setGasEvent(0, held.AddEvents(0, at(second), -104, start, QString()), code);
    ExpectDigestOfWalk(held);
}

namespace {

void ExpectSameDigest(const IntervalDigest& a, const IntervalDigest& b)
{
    EXPECT_EQ(a.Samples, b.Samples);
    EXPECT_EQ(a.EventPlaces, b.EventPlaces);
    EXPECT_EQ(a.StretchLatest, b.StretchLatest);
    EXPECT_EQ(a.Gas0Shown, b.Gas0Shown);
    ASSERT_EQ(a.RunDates.size(), b.RunDates.size());
    for (size_t k = 0; k < a.RunDates.size(); ++k)
        EXPECT_EQ(bitsOf(a.RunDates[k]), bitsOf(b.RunDates[k])) << k;
    EXPECT_EQ(bitsOf(a.LastDate), bitsOf(b.LastDate));
    ASSERT_EQ(a.Runs.size(), b.Runs.size());
    for (size_t k = 0; k < a.Runs.size(); ++k) {
        const IntervalDigest::Run& x = a.Runs[k];
        const IntervalDigest::Run& y = b.Runs[k];
        EXPECT_EQ(std::make_tuple(x.Start, bitsOf(x.Gas0), bitsOf(x.Gas4), x.Range, x.Changed),
            std::make_tuple(y.Start, bitsOf(y.Gas0), bitsOf(y.Gas4), y.Range, y.Changed))
            << k;
    }
}

} // namespace

// A long log's file is digested in parts at once: whatever the parts, the
// digest is the one pass's, also where runs, events, range changes and
// damaged dates (going back, not a number, far ahead before a part, so that
// a part cannot tell where among the events it begins) meet a part's start;
// and a file changed before the pass gives what the one pass gives.
TEST_F(IntervalTest, DigestInPartsIsTheOnePassDigest)
{
    auto restore = qScopeGuard([] { SetIntervalDigestSharing(500000, 0); });
    const double start = ole(2013, 10, 5, 14, 3, 9);
    auto at = [start](double seconds) { return start + seconds / 86400.0; };
    const int count = 120000; // parts of 2, 3 and 4 begin at these
    const std::vector<int> borders { 30000, 40000, 60000, 80000, 90000 };
    std::vector<double> dates(count);
    std::vector<std::array<float, 5>> values(count);
    for (int i = 0; i < count; ++i) {
        dates[static_cast<size_t>(i)] = at(i * 10.0);
        values[static_cast<size_t>(i)] = { float(1 + i / 700 % 3), 2, 2, 2, 2 };
    }
    // a run across 30000, a change at 40000, -0 at 60000 (equal, written
    // otherwise), gas 4 alone across 80000, not a number before 90000
    auto set = [&](int from, int to, int gas, float v) {
        for (int i = from; i < to; ++i)
            values[static_cast<size_t>(i)][static_cast<size_t>(gas)] = v;
    };
    set(29000, 31000, 0, 5);
    set(39000, 40000, 0, 6);
    set(40000, 41000, 0, 7);
    set(59990, 60000, 0, 0);
    set(60000, 60001, 0, -0.0f);
    set(60001, 60010, 0, 0);
    set(79990, 80010, 4, 0.5f);
    set(89999, 90000, 0, std::numeric_limits<float>::quiet_NaN());
    // damaged dates
    dates[29999] = std::numeric_limits<double>::quiet_NaN();
    dates[40000] = at(39000 * 10.0); // back
    dates[58000] = at(60500 * 10.0); // far ahead of the lead before 60000
    dates[79999] = 0;
    dates[90000] = std::numeric_limits<double>::infinity();
    dates[90001] = at(85000 * 10.0);
    // events: at a part's first sample's second and just before it, range
    // events placed at a part's start, several in one step, some a lead
    // cannot see
    const std::vector<std::pair<double, float>> events { { -5, -104 }, { 29999 * 10.0 + 5, -174 },
        { 30000 * 10.0, -103 }, { 40000 * 10.0 - 1, -175 }, { 40000 * 10.0 + 1, -102 }, { 59000 * 10.0, -104 },
        { 60000 * 10.0, -173 }, { 60200 * 10.0, -174 }, { 79999 * 10.0 + 9, -175 }, { 80000 * 10.0 + 9, -104 },
        { 89990 * 10.0, -173 }, { 90000 * 10.0, -104 }, { 130000 * 10.0, -104 } };

    ASSERT_NO_FATAL_FAILURE(WriteLogOneFile(count, [&](int i, double& date, std::array<float, 5>& v) {
        date = dates[static_cast<size_t>(i)];
        v = values[static_cast<size_t>(i)];
    }));
    ASSERT_NO_FATAL_FAILURE(StoreIntervalRows(start, count, events));
    auto digest = [](int parts, bool changeFile) {
        SetIntervalDigestSharing(parts > 1 ? 0 : std::numeric_limits<int32_t>::max(), parts);
        auto r = std::make_unique<clsInterval>();
        r->setSeqNo(1);
        EXPECT_TRUE(r->ReLoad()) << r->LastError().toStdString();
        int64_t told = 0;
        bool rising = true;
        r->Progress = [&](int64_t done, int64_t total) {
            rising = rising && done >= told && done <= total;
            told = done;
        };
        if (changeFile) {
            QFile f(TrendFilePath("10/13", "iv05140309_SN"));
            EXPECT_TRUE(f.open(QIODevice::Append));
            f.write("x");
        }
        const IntervalDigest d = r->Digest();
        r->Progress = {};
        EXPECT_TRUE(rising);
        EXPECT_EQ(r->FileChanged(), changeFile);
        if (changeFile)
            QFile::resize(TrendFilePath("10/13", "iv05140309_SN"), static_cast<qint64>(count) * kTrendRecordSize);
        return std::make_pair(d, std::move(r));
    };
    auto [one, r] = digest(1, false);
    {
        SCOPED_TRACE("one pass");
        ASSERT_EQ(r->EventCount(), static_cast<int32_t>(events.size()));
        ExpectDigestOfWalk(*r);
    }
    for (const int parts : { 2, 3, 4 }) {
        SCOPED_TRACE(parts);
        ExpectSameDigest(digest(parts, false).first, one);
    }
    const IntervalDigest changed = digest(1, true).first;
    ExpectSameDigest(digest(3, true).first, changed);
}

// A log whose readings change at nearly every sample keeps no dates in its
// digest (they would grow with its length): its points' dates are read from
// its file instead, the same dates.
TEST_F(IntervalTest, ManyRunsKeepNoDatesAndThePointsDatesAreRead)
{
    const double start = ole(2013, 10, 5, 14, 3, 9);
    const int count = 600000;
    ASSERT_NO_FATAL_FAILURE(WriteLogOneFile(count, [&](int i, double& date, std::array<float, 5>& v) {
        date = start + i * 10.0 / 86400.0;
        v.fill(float(1 + i % 2));
    }));
    ASSERT_NO_FATAL_FAILURE(StoreIntervalRows(start, count, std::vector<std::pair<double, float>> {}));
    clsInterval r;
    r.setSeqNo(1);
    ASSERT_TRUE(r.ReLoad()) << r.LastError().toStdString();
    const IntervalDigest& d = r.Digest();
    EXPECT_EQ(d.Runs.size(), static_cast<size_t>(count));
    EXPECT_TRUE(d.RunDates.empty());
    const std::vector<int32_t> points { 0, 1, 300000, count - 1 };
    std::vector<double> dates;
    ASSERT_TRUE(r.DatesOf(points, dates));
    for (size_t k = 0; k < points.size(); ++k)
        EXPECT_EQ(dates[k], start + points[k] * 10.0 / 86400.0) << points[k];
}

TEST(IntervalOrder, MergeAndSearch)
{
    clsInterval r;
    const double t10 = ole(2013, 10, 5, 10, 0, 0);
    const double t11 = ole(2013, 10, 5, 10, 1, 0);
    r.SampleEntry(0)->Datetimes = t10;
    r.SampleEntry(1)->Datetimes = t11;
    r.setDataCount(2);
    r.AddEvents(0, t11, -104, t10, QString());
    r.setGetOrder(0);
    EXPECT_EQ(r.getOrder(), 1);
    EXPECT_EQ(r.getOrder(), 2);
    EXPECT_EQ(r.getOrder(), -1);
    EXPECT_EQ(r.getOrder(), 0);
    EXPECT_EQ(r.getOrder(), 0);

    EXPECT_EQ(r.SerchDatas(t10, 0), 1);
    EXPECT_EQ(r.SerchDatas(t11, 0), -1);
    EXPECT_EQ(r.SerchEvent(t10, 0), 0);
    EXPECT_EQ(r.SerchValue(t10), -1);  // equal times: the event first
    EXPECT_EQ(r.SerchValue(t11), 0);
    EXPECT_EQ(r.SerchValue(ole(1997, 1, 1, 0, 0, 0)), 0);
}

// A code joins the last event of its instant that lacks the gas's code, as
// the events stand at that moment: also after an entry was changed through
// its setters or the list was cut, and a code of "no value" leaves it open.
TEST(IntervalOrder, EventCodesJoinTheLastOpenEventOfTheirInstant)
{
    clsInterval r;
    struct Step {
        int gas;
        double when;
        int code;
        int index; // where the code went
    };
    auto run = [&r](std::initializer_list<Step> steps) {
        for (const Step& s : steps)
            EXPECT_EQ(r.AddEvents(static_cast<int16_t>(s.gas), s.when, s.code, 0, QString()), s.index)
                << "gas " << s.gas << " at " << s.when;
    };
    run({ { 0, 10, -104, 0 }, { 0, 10, -103, 1 }, { 1, 10, -104, 1 }, { 1, 10, -103, 0 }, { 1, 10, -102, 2 },
        { 3, 30, -101, 3 }, { 3, 30, -104, 3 } });
    r.setEventDateTimes(2, 20.0); // moved to another instant: its codes go with it
    run({ { 0, 20, -104, 2 }, { 2, 10, -104, 1 }, { 2, 10, -104, 0 } });
    ASSERT_TRUE(r.setGasEvent(1, 0, QVariant(-101))); // a code taken back opens the event again
    run({ { 1, 10, -105, 0 }, { 2, 10, -104, 4 } });
    r.setEventCount(1); // the list cut: the events after it are gone
    run({ { 1, 20, -104, 1 }, { 0, 20, -104, 1 } });
    EXPECT_EQ(r.EventCount(), 2);
}

TEST_F(IntervalTest, DamagedImagesNeverReadOutOfBounds)
{
    // Headers followed by arbitrary bytes: the walk may fail, never misbehave.
    for (quint32 seed = 1; seed <= 30; ++seed) {
        quint32 x = seed * 2654435761u;
        auto next = [&x]() {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return static_cast<int>(x & 0xFF);
        };
        ImageBuilder img;
        ImageHeader h = twoGasHeader();
        const qint64 page = 0x40000 + 0x100 * (seed % 4);
        img.PutBytes(page + next() % 40, h.Bytes() + ImageBuilder::DataMarker() + ImageBuilder::ValueRun(0, 1, 1));
        for (qint64 a = page + 0x100; a < page + 0x300; ++a)
            img.PutByte(a, next() % 5 == 0 ? 0xEE : next());
        ASSERT_TRUE(img.Save(imagePath()));
        clsIntervals logs;
        logs.ReadBinaryLog(imagePath());
        for (clsInterval* r : logs) {
            EXPECT_LE(r->EventCount(), kIntervalEventCapacity);
            r->setInstrument(&instrument);
            r->Update();
        }
    }
}

TEST_F(IntervalTest, TwoLogsBeginningInOnePageAreBothKept)
{
    ImageBuilder img;
    RingWriter w{img, 0x40000};
    // Two short one-gas logs.
    ImageHeader a;
    ImageHeader b;
    b.logNo = 2;
    b.date.hour = 16;
    ImageTrailerGas g;
    const QByteArray end = ImageBuilder::Trailer({g}, ImageDate{13, 10, 5, 15, 0, 0}.Bytes());
    w.Put(a.Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 2, 100));
    w.Put(end);
    const qint64 second = w.address;
    w.Put(b.Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 3, 100));
    w.Put(end);
    ASSERT_LT(second, 0x40100);  // both headers begin in the first page
    ASSERT_TRUE(img.Save(imagePath()));

    clsIntervals logs;
    decodeAndStore(logs);
    ASSERT_EQ(logs.Count(), 2);
    EXPECT_EQ(logs.Item(1)->HeadInfo().LogNo, 1);
    EXPECT_EQ(logs.Item(2)->HeadInfo().LogNo, 2);
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 2);
    // The second log's key is its own address.
    clsIntervals again;
    ASSERT_TRUE(again.ReadBinaryLog(imagePath()));
    EXPECT_NE(again.Item(LogCollectionBase::LogKey(second)), nullptr);
}


// Downloaded while still recorded, then again after it grew: the one row is
// brought up to date (statistics, count, end, the later events, the whole
// file); a third download of the same memory stores nothing.
TEST_F(IntervalTest, GrownLogIsBroughtUpToDateOnce)
{
    ASSERT_TRUE(WriteAll(imagePath(), LogImage(3, false)));
    clsIntervals first;
    decodeAndStore(first);
    EXPECT_EQ(rows("Select Dcount From Log_Head"), 6 + 3);
    EXPECT_EQ(db.Rows("Select Last From Log_Head")[0][0].toString(), "1900-01-01 00:00:00") << "no end yet";

    ASSERT_TRUE(WriteAll(imagePath(), LogImage(5, true)));
    clsIntervals grown;
    decodeAndStore(grown);
    EXPECT_EQ(rows("Select Count(*) From Log_Head"), 1);
    EXPECT_EQ(rows("Select SeqNo From Log_Head"), 1) << "the same row";
    EXPECT_EQ(rows("Select Dcount From Log_Head"), 10 + 5);
    EXPECT_EQ(db.Rows("Select Last From Log_Head")[0][0].toString(), "2013-10-05 15:00:00");
    EXPECT_FLOAT_EQ(db.Rows("Select Gas1Avr From Log_Head")[0][0].toFloat(), 5.0f);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event Where RelNo=1"), 5);
    EXPECT_EQ(rows("Select Count(Distinct Datetimes) From Interval_Event"), 5) << "none twice";
    const QByteArray file = trendBytes(*grown.Item(1));
    ASSERT_EQ(file.size(), 10 * 28);
    EXPECT_FLOAT_EQ(trendValue(file, 10, 1), 10.4f);
    EXPECT_FLOAT_EQ(trendValue(file, 10, 2), 20.9f);

    clsInterval browse;
    browse.setSeqNo(1);
    ASSERT_TRUE(browse.ReLoad());
    EXPECT_EQ(browse.DataCount(), 10);
    EXPECT_EQ(browse.EventCount(), 5);
    EXPECT_FALSE(browse.SamplesMissing());

    const auto before = db.Rows("Select * From Log_Head");
    const auto events = db.Rows("Select * From Interval_Event");
    clsIntervals again;
    decodeAndStore(again);
    EXPECT_EQ(db.Rows("Select * From Log_Head"), before);
    EXPECT_EQ(db.Rows("Select * From Interval_Event"), events);
    EXPECT_EQ(trendBytes(*again.Item(1)), file);
}

// A memory that holds only the beginning of a stored log (or less of it)
// stores nothing and leaves its file as it is.
TEST_F(IntervalTest, ShorterFormOfAStoredLogStoresNothing)
{
    ASSERT_TRUE(WriteAll(imagePath(), LogImage(5, true)));
    clsIntervals whole;
    decodeAndStore(whole);
    const QByteArray file = trendBytes(*whole.Item(1));
    const auto before = db.Rows("Select * From Log_Head");

    ASSERT_TRUE(WriteAll(imagePath(), LogImage(3, false)));
    clsIntervals part;
    decodeAndStore(part);
    EXPECT_EQ(db.Rows("Select * From Log_Head"), before);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event"), 5);
    EXPECT_EQ(trendBytes(*whole.Item(1)), file);
}

// Two different logs under one identity (a clock reset gives the same start):
// across two downloads and inside one memory, each is stored as a log of its
// own, the second under the name with "~2", and no file is replaced.
TEST_F(IntervalTest, DifferentLogsOfOneIdentityAreBothKept)
{
    const QString name = QStringLiteral("iv05140309_SN123");
    const QString folder = QStringLiteral("10/13");
    for (const bool oneMemory : {false, true}) {
        SCOPED_TRACE(oneMemory ? "inside one memory" : "across two downloads");
        {
            DbConnection c(DatabasePath);
            QSqlQuery q(c.db());
            ASSERT_TRUE(q.exec("Delete From Log_Head") && q.exec("Delete From Interval_Event"));
        }
        QFile::remove(TrendFilePath(folder, name));
        QFile::remove(TrendFilePath(folder, name + "~2"));

        if (oneMemory) {
            ImageBuilder img;
            RingWriter w{img, 0x40000};
            PutLog(w, 3, true, 100);
            w.NextPage();
            PutLog(w, 2, true, 300);
            ASSERT_TRUE(img.Save(imagePath()));
            clsIntervals logs;
            decodeAndStore(logs);
        } else {
            ASSERT_TRUE(WriteAll(imagePath(), LogImage(3, true, 100)));
            clsIntervals first;
            decodeAndStore(first);
            const QByteArray firstFile = ReadAll(TrendFilePath(folder, name));
            ASSERT_EQ(firstFile.size(), 6 * 28);
            ASSERT_TRUE(WriteAll(imagePath(), LogImage(2, true, 300)));
            clsIntervals second;
            decodeAndStore(second);
            EXPECT_EQ(ReadAll(TrendFilePath(folder, name)), firstFile) << "the stored log's file is kept";
        }
        EXPECT_EQ(db.Rows("Select Names, Dcount From Log_Head Order By SeqNo"),
            (QList<QVariantList> { { name, 6 + 3 }, { name + "~2", 4 + 2 } }));
        const QByteArray first = ReadAll(TrendFilePath(folder, name));
        const QByteArray second = ReadAll(TrendFilePath(folder, name + "~2"));
        ASSERT_EQ(first.size(), 6 * 28);
        ASSERT_EQ(second.size(), 4 * 28);
        EXPECT_FLOAT_EQ(trendValue(first, 1, 1), 10.0f);
        EXPECT_FLOAT_EQ(trendValue(second, 1, 1), 30.0f);
        EXPECT_EQ(rows("Select Count(*) From Interval_Event Where RelNo=2"), 2);
        QDirIterator left(DataFolder, {"*.new"}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(left.hasNext()) << "no file left aside";

        // Both again: nothing twice.
        clsIntervals again;
        decodeAndStore(again);
        EXPECT_EQ(rows("Select Count(*) From Log_Head"), 2);
        EXPECT_EQ(rows("Select Count(*) From Interval_Event"), 5);
    }
}

// A data record that cannot be placed is named with its address and reason;
// the log is stored without it, every other sample at its own time.
TEST_F(IntervalTest, UnplaceableRecordsAreNamedAndMoveNothing)
{
    const struct {
        const char* what;
        QByteArray record;
        int reason;
        QString detail;
    } cases[] = {
        {"an event of a gas the log lacks", ImageBuilder::Event(2, 2, 10), UnreadReason::UnknownGas, "3"},
        {"an event of the sixth channel, which the log lacks", ImageBuilder::Event(5, 2, 10), UnreadReason::UnknownGas, "6"},
        {"an event of no gas channel", ImageBuilder::Event(7, 2, 10), UnreadReason::UnknownGas, "8"},
        {"a station text past its page", QByteArray(), UnreadReason::PastPage, QString()},
    };
    const double start = ole(2013, 10, 5, 14, 3, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder img;
        RingWriter w{img, 0x40000};
        w.Put(twoGasHeader().Bytes());
        w.Put(ImageBuilder::DataMarker());
        w.Put(ImageBuilder::ValueRun(1, 4, 209));
        qint64 at = 0;
        if (!c.record.isEmpty()) {
            w.Put(ImageBuilder::ValueRun(0, 2, 100));
            at = w.address;
            w.Put(c.record);
        } else {
            // runs up to the page's end, the station record's text cut by it
            while (((w.address | 0xFF) + 1) - w.address >= 20)
                w.Put(ImageBuilder::ValueRun(0, 0, 100));
            w.Put(ImageBuilder::ValueRun(0, 2, 100));
            at = w.address;
            const int room = static_cast<int>(((at | 0xFF) + 1) - at);
            ASSERT_GE(room, 4);
            img.PutBytes(at, ImageBuilder::StationEvent(0, 5, "ST-A").left(room));
            w.NextPage();
        }
        w.Put(ImageBuilder::ValueRun(0, 2, 200));
        w.Put(trailer());
        ASSERT_TRUE(img.Save(imagePath()));

        clsIntervals logs;
        decodeAndStore(logs);
        ASSERT_EQ(logs.UnreadRecords().size(), 1u);
        EXPECT_EQ(logs.UnreadRecords()[0].address, at);
        EXPECT_EQ(logs.UnreadRecords()[0].reason, c.reason);
        EXPECT_EQ(logs.UnreadRecords()[0].detail, c.detail);
        ASSERT_EQ(logs.Count(), 1);
        const QByteArray file = trendBytes(*logs.Item(1));
        ASSERT_EQ(file.size(), 4 * 28);
        EXPECT_FLOAT_EQ(trendValue(file, 3, 1), 20.0f);
        EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(file.constData() + 2 * 28), start + 180 / 86400.0);
        EXPECT_EQ(logs.Item(1)->EventCount(), 0);
    }
}

// A month folder that is a link out of the data folder: no file is made
// through it, and the decode fails with that reason.
TEST_F(IntervalTest, MonthFolderLinkedOutOfTheDataFolderIsNotWrittenThrough)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(QDir(DataFolder).mkpath("13"));
    ASSERT_TRUE(QFile::link(outside.path(), QDir(DataFolder).filePath("13/10")));
    ASSERT_TRUE(WriteAll(imagePath(), LogImage(3, true)));

    clsIntervals logs;
    logs.setInstruments(&instrument);
    EXPECT_FALSE(logs.ReadBinaryLog(imagePath()));
    EXPECT_FALSE(logs.AreaEmpty());
    EXPECT_TRUE(logs.DecodeError().contains(QFileInfo(outside.path()).canonicalFilePath())) << logs.DecodeError().toStdString();
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// What a copied or restored data folder may hold where a log's trend file
// goes: each is refused at once with a text that names the path (a pipe
// would wait for a writer for ever, a huge file would be read whole).
TEST_F(IntervalTest, HostileTrendFilesAreRefusedAtOnce)
{
    writeLog(DatabasePath, { 5, 5, 7 });
    const QString path = TrendFilePath("10/13", "iv05140309_SN");
    const QByteArray native = QFile::encodeName(path);
    QTemporaryDir outside;
    ASSERT_TRUE(WriteAll(outside.filePath("x.Dat"), QByteArray(3 * kTrendRecordSize, '\1')));
    const QString pipeInside = QFileInfo(path).absolutePath() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeInside).constData(), 0600), 0);
    const struct {
        const char* name;
        std::function<void()> make;
        bool read;
    } cases[] = {
        { "junk of a few bytes", [&] { ASSERT_TRUE(WriteAll(path, "junk")); }, true },
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); }, false },
        { "link to a FIFO in the folder", [&] { ASSERT_TRUE(QFile::link(pipeInside, path)); }, false },
        { "directory", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, false },
        { "link out of the data folder", [&] { ASSERT_TRUE(QFile::link(outside.filePath("x.Dat"), path)); }, false },
        { "huge sparse file", [&] {
              ASSERT_TRUE(WriteAll(path, "x"));
              ASSERT_TRUE(QFile::resize(path, qint64(2) << 30));
          }, false },
        { "over twice the capacity", [&] {
              ASSERT_TRUE(WriteAll(path, "x"));
              ASSERT_TRUE(QFile::resize(path, qint64(2 * kIntervalSampleCapacity + 1) * kTrendRecordSize));
          }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.make();
        for (const bool condensed : { false, true }) {
            CondensedView = condensed;
            clsInterval r;
            r.setSeqNo(1);
            bool read = false;
            {
                HangGuard guard(20, QStringLiteral("reloading an interval trend: ") + c.name);
                read = r.ReLoad();
            }
            EXPECT_EQ(read, c.read) << r.LastError().toStdString();
            if (!c.read)
                EXPECT_TRUE(r.LastError().contains(QDir::toNativeSeparators(path))) << r.LastError().toStdString();
        }
        CondensedView = false;
    }
}

// A log downloaded again whose stored trend file was swapped for a pipe: the
// comparison with what is stored never waits on it; the file is left as it
// is and the log stored as one of its own.
TEST_F(IntervalTest, ADownloadAgainNeverWaitsOnAStoredFileThatIsNoFile)
{
    const QString path = TrendFilePath("10/13", "iv05140309_SN123");
    const QString pipeInside = QFileInfo(path).absolutePath() + "/pipe";
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); } },
        { "link to a FIFO in the folder", [&] {
              ASSERT_EQ(::mkfifo(QFile::encodeName(pipeInside).constData(), 0600), 0);
              ASSERT_TRUE(QFile::link(pipeInside, path));
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            DbConnection conn(DatabasePath);
            QSqlQuery q(conn.db());
            ASSERT_TRUE(q.exec("Delete From Log_Head") && q.exec("Delete From Interval_Event"));
        }
        QFile::remove(path);
        QFile::remove(pipeInside);
        QFile::remove(TrendFilePath("10/13", "iv05140309_SN123~2"));
        ASSERT_TRUE(WriteAll(imagePath(), LogImage(3, true)));
        clsIntervals first;
        decodeAndStore(first);
        ASSERT_TRUE(QFile::remove(path));
        c.make();
        {
            HangGuard guard(20, QStringLiteral("downloading a log again over: ") + c.name);
            clsIntervals again;
            decodeAndStore(again);
        }
        EXPECT_EQ(PathKindOf(path), PathKind::Other) << "left as it is";
        EXPECT_EQ(rows("Select Count(*) From Log_Head"), 2);
    }
}

// A stored log may be longer than the instrument's capacity (its count says
// so): its file is read whole.
TEST_F(IntervalTest, StoredCountBoundsTheReload)
{
    QList<float> values(kIntervalSampleCapacity + 10, 1.0f);
    writeLog(DatabasePath, values);
    clsInterval r;
    r.setSeqNo(1);
    ASSERT_TRUE(r.ReLoad()) << r.LastError().toStdString();
    EXPECT_EQ(r.DataCount(), kIntervalSampleCapacity + 10);
}

namespace {

// What a walk named: address, reason and detail of each record it could not read.
using Named = std::tuple<qint64, int, std::string>;
std::vector<Named> namedOf(const clsIntervals& logs)
{
    std::vector<Named> out;
    for (const UnreadRecord& r : logs.UnreadRecords())
        out.emplace_back(r.address, r.reason, r.detail.toStdString());
    return out;
}

double sampleDate(const QByteArray& file, int n)
{
    return qFromLittleEndian<double>(file.constData() + (n - 1) * 28);
}

} // namespace

// The newest log, still being recorded, has no closing summary yet: the
// erased page after its last record is no record. The log is stored as far
// as it was written and nothing is named (so a download with removal may
// clear the instrument); without removal, the log closed later brings its
// row up to date. The same for a bar-hole log still being measured.
TEST_F(IntervalTest, OpenNewestLogIsStoredAsFarAsItWasWritten)
{
    for (const bool barHole : { false, true })
    for (const bool toPageEnd : { false, true }) {
        SCOPED_TRACE(barHole ? "bar hole" : "interval");
        SCOPED_TRACE(toPageEnd ? "records up to the end of a page" : "records ending inside a page");
        ImageBuilder img;
        RingWriter w { img, 0x40000 };
        ImageHeader closed = twoGasHeader();
        closed.date.minute = toPageEnd ? 1 : 2;
        closed.date.second = barHole ? 30 : 9;
        w.Put(closed.Bytes());
        w.Put(ImageBuilder::DataMarker());
        w.Put(ImageBuilder::ValueRun(0, 2, 100));
        w.Put(trailer());
        w.NextPage();
        ImageHeader open = twoGasHeader();
        open.date.minute = toPageEnd ? 41 : 42;
        open.date.second = barHole ? 30 : 9;
        if (barHole) {
            open.gases[0].tag = 0x42;
            open.gases[1].tag = 0x43;
        }
        w.Put(open.Bytes());
        w.Put(ImageBuilder::DataMarker());
        w.Put(ImageBuilder::ValueRun(1, 0, 209));
        w.Put(ImageBuilder::Event(0, 2, 10));
        int records = 0;
        while (toPageEnd ? w.address < 0x40300 : records < 21) {
            w.Put(ImageBuilder::ValueRun(records % 2, 1, records % 2 ? 209 : 100 + records));
            ++records;
        }
        if (toPageEnd)
            ASSERT_EQ(w.address, 0x40300) << "the erased page follows the last record";
        ASSERT_TRUE(img.Save(imagePath()));
        const int gas0 = (records + 1) / 2, gas1 = records / 2;

        clsIntervals logs;
        decodeAndStore(logs);
        EXPECT_EQ(namedOf(logs), std::vector<Named> {});
        ASSERT_EQ(logs.Count(), 2);
        const clsInterval& r = *logs.Item(2);
        EXPECT_EQ(r.LogTypeOfLog(), barHole ? LogType::BarHole : LogType::IntervalTrend);
        EXPECT_FALSE(r.Partial()) << "written up to here, nothing lost";
        EXPECT_EQ(r.SampleCounter(0), gas0);
        EXPECT_EQ(r.SampleCounter(1), gas1);
        EXPECT_EQ(r.EventCount(), 1);
        const QByteArray file = trendBytes(r);
        ASSERT_EQ(TrendRecordCount(file.size()), gas0);
        const double start = ole(2013, 10, 5, 14, open.date.minute, open.date.second);
        EXPECT_DOUBLE_EQ(sampleDate(file, gas0), start + gas0 * 60 / 86400.0);
        const QString name = r.HeadInfo().Names;
        EXPECT_EQ(rows("Select Dcount From Log_Head Where Names='" + name + "'"), gas0 + 1);

        // Closed since, the memory not cleared: the same row, brought up to date.
        w.Put(ImageBuilder::ValueRun(0, 3, 150));
        w.Put(trailer());
        ASSERT_TRUE(img.Save(imagePath()));
        clsIntervals later;
        decodeAndStore(later);
        EXPECT_EQ(namedOf(later), std::vector<Named> {});
        EXPECT_EQ(rows("Select Count(*) From Log_Head Where Names Like '" + name + "%'"), 1);
        EXPECT_EQ(rows("Select Dcount From Log_Head Where Names='" + name + "'"), gas0 + 3 + 1);
    }
}

// Each log says how it ended: closed by its summary; ended without it where
// the next log's header follows its records (on the next page, or inside
// the page of its last records); still being recorded (an interval trend)
// or measured (a bar hole) when it is the newest and has none. The row
// keeps it, the reload, the view's text and the export say it; a row stored
// without it (as earlier versions stored a log that ended so, or one still
// being recorded) gains it from the same memory again, still one row.
TEST_F(IntervalTest, EachLogSaysHowItEnded)
{
    for (const bool barHole : { false, true }) {
        SCOPED_TRACE(barHole ? "the newest a bar hole" : "the newest an interval trend");
        ImageBuilder img;
        RingWriter w { img, 0x40000 };
        auto header = [&](int minute, bool bar) {
            ImageHeader h = twoGasHeader();
            h.date.minute = minute;
            if (bar) {
                h.gases[0].tag = 0x42;
                h.gases[1].tag = 0x43;
            }
            return h;
        };
        PutLog(w, 3, true, 100, header(1, false));
        w.NextPage();
        PutLog(w, 3, false, 100, header(2, false));
        w.NextPage();
        w.Put(header(3, false).Bytes());
        w.Put(ImageBuilder::DataMarker());
        w.Put(ImageBuilder::ValueRun(0, 2, 100));
        w.Put(ImageBuilder::ValueRun(1, 2, 209));
        const qint64 inside = w.address;
        PutLog(w, 3, false, 100, header(4, barHole));
        ASSERT_EQ(inside >> 8, 0x402) << "the last log's header stands in the page of the records before it";
        ASSERT_TRUE(img.Save(imagePath()));

        const QList<int> marks { kClosedLogMark, kEndedLogMark, kEndedLogMark, kRecordingLogMark };
        const QList<int> texts { 22833, 22836, 22836, barHole ? 22835 : 22834 };
        for (const bool earlierRows : { false, true }) {
            if (earlierRows) {
                DbConnection c(DatabasePath);
                QSqlQuery q(c.db());
                ASSERT_TRUE(q.exec(QStringLiteral("Update Log_Head Set LunchBreak = LunchBreak & %1")
                                       .arg(~int(kEndedLogMark | kRecordingLogMark))));
            }
            clsIntervals logs;
            decodeAndStore(logs);
            EXPECT_EQ(namedOf(logs), std::vector<Named> {}) << "a sound memory";
            EXPECT_EQ(rows("Select Count(*) From Log_Head"), 4);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(rows(QStringLiteral("Select LunchBreak From Log_Head Where SeqNo=%1").arg(i + 1)), marks[i]);
                clsInterval browse;
                browse.setSeqNo(i + 1);
                ASSERT_TRUE(browse.ReLoad()) << browse.LastError().toStdString();
                EXPECT_EQ(IntervalEndingText(browse), LoadResText(texts[i]));
                LogExport ex;
                ex.Interval = &browse;
                ex.Selection.type = browse.LogTypeOfLog();
                EXPECT_TRUE(ex.ExportLogData(QStringLiteral(","), nullptr).contains(
                    LoadResText(22832) + QLatin1Char(',') + LoadResText(texts[i])));
            }
        }
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Delete From Log_Head") && q.exec("Delete From Interval_Event"));
    }
}

// A log may hold more events than any fixed list would: each is stored.
TEST_F(IntervalTest, EveryEventOfALongEventListIsStored)
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    w.Put(twoGasHeader().Bytes());
    w.Put(ImageBuilder::DataMarker());
    constexpr int kEvents = 2200;
    for (int i = 0; i < kEvents; ++i) {
        w.Put(ImageBuilder::ValueRun(0, 1, 100));
        w.Put(ImageBuilder::Event(0, 2, 10));
    }
    w.Put(trailer());
    ASSERT_TRUE(img.Save(imagePath()));
    clsIntervals logs;
    decodeAndStore(logs);
    EXPECT_EQ(namedOf(logs), std::vector<Named> {});
    ASSERT_EQ(logs.Count(), 1);
    EXPECT_EQ(logs.Item(1)->EventCount(), kEvents);
    EXPECT_EQ(rows("Select Count(*) From Interval_Event"), kEvents);
    EXPECT_EQ(rows("Select Dcount From Log_Head"), 2 * kEvents);
    clsInterval browse;
    browse.setSeqNo(1);
    ASSERT_TRUE(browse.ReLoad()) << browse.LastError().toStdString();
    EXPECT_EQ(browse.EventCount(), kEvents);
    EXPECT_FALSE(browse.Truncated());
}

// The sixth channel has no event column: its event is named, never dropped
// unseen (a log without that channel: see UnplaceableRecordsAreNamedAndMoveNothing).
TEST_F(IntervalTest, AnEventOfTheSixthChannelIsNamed)
{
    ImageHeader six = twoGasHeader();
    for (int tag = 0x04; tag <= 0x07; ++tag) {
        ImageGasBlock g;
        g.tag = tag;
        g.name = QStringLiteral("G%1").arg(tag - 1);
        six.gases << g;
    }
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    w.Put(six.Bytes());
    w.Put(ImageBuilder::DataMarker());
    w.Put(ImageBuilder::ValueRun(0, 2, 100));
    const qint64 at = w.address;
    w.Put(ImageBuilder::Event(5, 2, 10));
    w.Put(ImageBuilder::Event(0, 2, 10));
    w.Put(trailer());
    ASSERT_TRUE(img.Save(imagePath()));
    clsIntervals logs;
    decodeAndStore(logs);
    ASSERT_EQ(logs.Count(), 1);
    ASSERT_FALSE(logs.Item(1)->GasSlot(5).Name.isEmpty());
    EXPECT_EQ(namedOf(logs), (std::vector<Named> { { at, UnreadReason::UnkeptGas, "6" } }));
    EXPECT_EQ(rows("Select Count(*) From Interval_Event"), 1);
    EXPECT_EQ(LoadResText(UnreadReason::UnkeptGas, "6"), QStringLiteral("it is an event of gas channel 6, which is not stored"));
}

// Damage whose extent is not known ends the log where it begins: the log is
// stored up to there, each sample at the time the instrument gave it,
// marked partial where it is shown, and the damage and the rest are named.
// The same memory again stores nothing.
TEST_F(IntervalTest, DamageStoresTheLogUpToItAsPartial)
{
    struct Case {
        const char* what;
        // writes the damage after gas 0's 3 and gas 1's 2 samples and one
        // event; the expected named records
        std::function<std::vector<Named>(ImageBuilder&, RingWriter&)> damage;
    };
    const auto missingGasRun = [](int gas) {
        return [gas](ImageBuilder&, RingWriter& w) {
            const qint64 at = w.address;
            w.Put(ImageBuilder::ValueRun(gas, 3, 210));
            const qint64 rest = w.address;
            // what follows: samples of the gas whose run it may have been
            w.Put(ImageBuilder::ValueRun(1, 4, 209));
            w.Put(ImageBuilder::ValueRun(0, 3, 120));
            w.Put(ImageBuilder::Event(1, 2, 5));
            w.Put(trailer());
            return std::vector<Named> { { at, UnreadReason::UnknownGas, std::to_string(gas + 1) },
                { rest, UnreadReason::LogRest, "" } };
        };
    };
    const Case cases[] = {
        { "a value run of the fifth channel, which the log lacks", missingGasRun(4) },
        { "a value run past the fifth channel", missingGasRun(5) },
        { "a record cut by the end of its page",
            [](ImageBuilder& img, RingWriter& w) {
                while (((w.address | 0xFF) + 1) - w.address >= 4)
                    w.Put(ImageBuilder::ValueRun(0, 0, 100));
                const qint64 at = w.address;
                const int left = static_cast<int>(((at | 0xFF) + 1) - at);
                EXPECT_GT(left, 0) << "the header leaves no cut record";
                img.PutBytes(at, ImageBuilder::ValueRun(0, 5, 100).left(left));
                w.NextPage();
                const qint64 rest = w.address;
                w.Put(ImageBuilder::ValueRun(0, 2, 120));
                w.Put(trailer());
                return std::vector<Named> { { at, UnreadReason::PastPage, "" }, { rest, UnreadReason::LogRest, "" } };
            } },
        { "a closing summary without its end tag",
            [](ImageBuilder&, RingWriter& w) {
                const qint64 at = w.address;
                QByteArray t("\xEE\xEE\x00\x00", 4);
                t.append(QByteArray(static_cast<int>(((at | 0xFF) + 1) - at - 4), char(0x20)));
                w.Put(t);
                return std::vector<Named> { { at, UnreadReason::Trailer, "" } };
            } },
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder img;
        RingWriter w { img, 0x40000 };
        ImageHeader h = twoGasHeader();
        h.date.minute = ++minute;
        w.Put(h.Bytes());
        w.Put(ImageBuilder::DataMarker());
        w.Put(ImageBuilder::ValueRun(0, 3, 100));
        w.Put(ImageBuilder::ValueRun(1, 2, 209));
        w.Put(ImageBuilder::Event(0, 2, 10));
        const std::vector<Named> expected = c.damage(img, w);
        // the next log, whole, in the next page
        if (w.address & 0xFF)
            w.NextPage();
        ImageHeader next = twoGasHeader();
        next.date.hour = 20 + minute % 3;
        next.date.minute = minute;
        w.Put(next.Bytes());
        w.Put(ImageBuilder::DataMarker());
        w.Put(ImageBuilder::ValueRun(0, 2, 100));
        w.Put(trailer());
        ASSERT_TRUE(img.Save(imagePath()));

        clsIntervals logs;
        decodeAndStore(logs);
        EXPECT_EQ(namedOf(logs), expected);
        EXPECT_EQ(logs.Count(), 2);
        if (logs.Count() != 2)
            continue; // the next case still runs
        const clsInterval& r = *logs.Item(1);
        EXPECT_TRUE(r.Partial());
        EXPECT_FALSE(logs.Item(2)->Partial());
        EXPECT_EQ(r.SampleCounter(0), 3);
        EXPECT_EQ(r.SampleCounter(1), 2);
        EXPECT_EQ(r.EventCount(), 1);
        EXPECT_EQ(r.HeadInfo().Last, kClearedDate) << "no summary of the log is taken";
        EXPECT_NE(r.GasSlot(0).Avr, 822.4f);
        const QByteArray file = trendBytes(r);
        EXPECT_EQ(file.size(), 3 * 28);
        if (file.size() != 3 * 28)
            continue;
        const double start = ole(2013, 10, 5, 14, minute, 9);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_DOUBLE_EQ(sampleDate(file, n), start + n * 60 / 86400.0) << n;
            EXPECT_FLOAT_EQ(trendValue(file, n, 1), 10.0f) << n;
        }
        EXPECT_FLOAT_EQ(trendValue(file, 3, 2), 0.0f) << "never written";

        const QString name = r.HeadInfo().Names;
        EXPECT_EQ(rows("Select Dcount From Log_Head Where Names='" + name + "'"), 3 + 1);
        EXPECT_EQ(rows("Select LunchBreak From Log_Head Where Names='" + name + "'"), kPartialLogMark);
        clsInterval browse;
        browse.setSeqNo(rows("Select SeqNo From Log_Head Where Names='" + name + "'"));
        ASSERT_TRUE(browse.ReLoad()) << browse.LastError().toStdString();
        EXPECT_TRUE(browse.Partial());
        EXPECT_TRUE(IntervalViewNote(browse).contains(LoadResText(22155)));
        EXPECT_TRUE(IntervalViewNote(browse, true).contains(LoadResText(22154)));

        const auto before = db.Rows("Select * From Log_Head");
        clsIntervals again;
        decodeAndStore(again);
        EXPECT_EQ(db.Rows("Select * From Log_Head"), before);
    }
}

// A folder of the data tree that cannot be made (something else lies there,
// or, without root, no permission) fails the decode with the folder's path
// and the system's reason; no record is named unread for it.
TEST_F(IntervalTest, TrendFolderThatCannotBeMadeFailsWithItsPathAndReason)
{
    const QDir data(DataFolder);
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<void()> make;
        const char* folder; // the one that cannot be made
        int error;
        bool needsNonRoot;
    } cases[] = {
        { "a file at the year folder", [&] { ASSERT_TRUE(WriteAll(data.filePath("13"), "x")); }, "13", ENOTDIR, false },
        { "a file at the month folder", [&] {
              ASSERT_TRUE(data.mkpath("13"));
              ASSERT_TRUE(WriteAll(data.filePath("13/10"), "x"));
          }, "13/10", ENOTDIR, false },
        { "a read-only data folder", [&] {
              ASSERT_EQ(::chmod(QFile::encodeName(DataFolder).constData(), 0555), 0);
          }, "13", EACCES, true },
        { "a read-only year folder", [&] {
              ASSERT_TRUE(data.mkpath("13"));
              ASSERT_EQ(::chmod(QFile::encodeName(data.filePath("13")).constData(), 0555), 0);
          }, "13/10", EACCES, true },
    };
    ASSERT_TRUE(WriteAll(imagePath(), LogImage(3, true)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && root)
            continue; // root makes folders in any folder
        QFile::remove(data.filePath("13"));
        QDir(data.filePath("13")).removeRecursively();
        c.make();
        clsIntervals logs;
        logs.setInstruments(&instrument);
        EXPECT_FALSE(logs.ReadBinaryLog(imagePath()));
        EXPECT_FALSE(logs.AreaEmpty());
        EXPECT_EQ(logs.DecodeError(),
            LoadResText(22259, QDir::toNativeSeparators(data.filePath(c.folder)), qt_error_string(c.error)));
        EXPECT_TRUE(logs.UnreadRecords().empty());
        ::chmod(QFile::encodeName(DataFolder).constData(), 0755);
        ::chmod(QFile::encodeName(data.filePath("13")).constData(), 0755);
    }
    // Once the folder can be made, the same image decodes.
    QFile::remove(data.filePath("13"));
    QDir(data.filePath("13")).removeRecursively();
    clsIntervals logs;
    decodeAndStore(logs);
    EXPECT_EQ(logs.Count(), 1);
}

// A bar-hole log cut by damage is stored up to it and marked partial, as an
// interval log is: four erased bytes at a page start, or a whole page erased
// inside the written area (a second log follows the damage).
TEST_F(IntervalTest, BarHoleLogCutByDamageIsStoredUpToItAsPartial)
{
    for (const int erased : { 4, 0x100 }) {
        SCOPED_TRACE(erased == 4 ? "a damaged page start" : "a whole page erased");
        ImageBuilder img;
        RingWriter w { img, 0x40000 };
        ImageHeader bar = twoGasHeader();
        bar.gases[0].tag = 0x42;
        bar.gases[1].tag = 0x43;
        bar.date.minute = erased == 4 ? 31 : 32;
        w.Put(bar.Bytes());
        w.Put(ImageBuilder::DataMarker());
        int before = 0;
        while (w.address < 0x40100 && (w.address | 0xFF) + 1 - w.address >= 4) {
            w.Put(ImageBuilder::ValueRun(0, 1, 55));
            ++before;
        }
        for (int i = 0; i < 100; ++i)
            w.Put(ImageBuilder::ValueRun(0, 1, 56));
        w.Put(trailer());
        w.NextPage();
        ImageHeader next = twoGasHeader();
        next.date.hour = 19;
        w.Put(next.Bytes());
        w.Put(ImageBuilder::DataMarker());
        w.Put(ImageBuilder::ValueRun(0, 2, 100));
        w.Put(trailer());
        img.PutBytes(0x40100, QByteArray(erased, char(0xFF)));
        ASSERT_TRUE(img.Save(imagePath()));

        clsIntervals logs;
        decodeAndStore(logs);
        const std::vector<Named> named = namedOf(logs);
        ASSERT_FALSE(named.empty());
        EXPECT_EQ(std::get<0>(named[0]), 0x40100);
        EXPECT_EQ(std::get<1>(named[0]), erased == 4 ? UnreadReason::ErasedStart : UnreadReason::ErasedPage);
        ASSERT_EQ(logs.Count(), 2);
        ASSERT_NE(logs.Item("262144 L"), nullptr);
        const clsInterval& r = *logs.Item("262144 L");
        EXPECT_EQ(r.LogTypeOfLog(), LogType::BarHole);
        EXPECT_TRUE(r.Partial());
        EXPECT_EQ(r.SampleCounter(0), before);
        const QString name = r.HeadInfo().Names;
        EXPECT_EQ(rows("Select Count(*) From Log_Head Where Names='" + name + "'"), 1);
        EXPECT_EQ(rows("Select LunchBreak From Log_Head Where Names='" + name + "'"), kPartialLogMark);
        EXPECT_EQ(TrendRecordCount(trendBytes(r).size()), before);
        EXPECT_FALSE(logs.Item("262912 L")->Partial());
        clsInterval browse;
        browse.setSeqNo(rows("Select SeqNo From Log_Head Where Names='" + name + "'"));
        ASSERT_TRUE(browse.ReLoad()) << browse.LastError().toStdString();
        EXPECT_TRUE(browse.Partial());
        EXPECT_TRUE(IntervalViewNote(browse).contains(LoadResText(22155)));
    }
}
