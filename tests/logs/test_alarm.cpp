// Alarm trends: the ten-slot ring of a memory image, the 720 samples written to
// each trend's data file, storing each trend once, and the reload.
#include "Database.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendDataFile.h"
#include "clsAlarms.h"
#include "clsInstrument.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <sys/stat.h>

namespace {

// The slots lie end to end from here, so slot n starts at kRing + n * kSlot: slot 5 at 0x1F000,
// decimal 126976, the number its collection key is made of.
constexpr qint64 kRing = 0x10000;
// A slot has 12288 bytes. The 384 before the samples and 720 samples of 16 bytes take 11904 of
// them; putAlarm leaves the last 384 unwritten.
constexpr qint64 kSlot = 0x3000;

// The day goes into the trend's name, so tests give each slot its own day to keep the names apart,
// or repeat one on purpose.
ImageHeader alarmHeader(int slot, int day)
{
    ImageHeader h;
    h.logNo = slot;
    h.serialNo = QStringLiteral("ZD777");
    h.interval = 10;
    h.gases = { ImageGasBlock() };
    h.gases[0].flags = 0x11; // decimals 1, %LEL
    // Years count from 2000: this is 14:03:09 on the given day of October 2013.
    h.date = ImageDate { 13, 10, day, 14, 3, 9 };
    return h;
}

// A trend in slot: its header and 720 samples, each with mask and the value
// words of gases 0 to 4.
void putAlarm(ImageBuilder& img, int slot, const ImageHeader& h, int mask = 0x01,
    QList<int> words = { 0x01F4, 0, 0, 0, 0 })
{
    const qint64 base = kRing + slot * kSlot;
    img.PutLogHeader(base, h);
    for (int k = 0; k < 720; ++k) {
        // Sixteen bytes a sample: a zero byte, the mask, five value words and four zero bytes. The
        // words are read by index, so the list passed in must hold at least five.
        const qint64 s = base + 384 + 16 * k;
        img.PutByte(s, 0);
        img.PutByte(s + 1, mask);
        for (int g = 0; g < 5; ++g)
            img.PutWord(s + 2 + 2 * g, words[g]);
        img.Fill(s + 12, 4, 0);
    }
}

double oleOf(int y, int mo, int d, int h, int mi, int s)
{
    double out = 0;
    DateSerialOle(y, mo, d, h, mi, s, out);
    return out;
}

// Gives each test its own database, image path and instrument. A test decodes an image into a
// collection, stores it with storeAll, then checks rows with count and samples in the trend files.
class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a database
        // that did not open.
        ASSERT_TRUE(db.ok());
        image = db.filePath("ZD4400.DAT");
        instrument.setRomNumber(77);
    }
    // ExportRawData is a global. Resetting it here also covers a test that stopped at a failed
    // ASSERT, so the flag does not leak into the next one.
    void TearDown() override { ExportRawData = false; }
    // Every call saves to the same path, so a second image in one test replaces the first. The
    // result is that of ReadBinaryLog, which may be true with some trends unread.
    bool decode(const ImageBuilder& img, clsAlarms& col)
    {
        EXPECT_TRUE(img.Save(image));
        col.setInstruments(&instrument);
        return col.ReadBinaryLog(image);
    }
    QStringList keys(const clsAlarms& col)
    {
        QStringList out;
        for (int i = 1; i <= col.Count(); ++i)
            out << col.Item(i)->HeadInfo().Names;
        return out;
    }
    // Gives -1 when the query yields no row, which cannot be mistaken for a count of 0.
    int count(const QString& sql)
    {
        DbConnection c;
        QSqlQuery q(c.db());
        EXPECT_TRUE(q.exec(sql));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Update must succeed for each trend, also for one that adds no row: a trend with its error
    // set, or one stored before.
    void storeAll(clsAlarms& col)
    {
        for (clsAlarm* r : col) {
            r->setInstrument(&instrument);
            EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
        }
    }

    TestDatabase db;
    QString image;
    clsInstrument instrument;
};

} // namespace

TEST_F(AlarmTest, RingIsWalkedFromTheOldestSlot)
{
    struct Case {
        QList<int> used;
        QList<int> order;
    };
    // Slots in use, then the order in which the collection must hold them. An erased slot with
    // used ones behind it marks the oldest: with slot 4 free the walk starts at 5 and comes round
    // to 0.
    const Case cases[] = {
        { { 0, 1, 2, 3 }, { 0, 1, 2, 3 } },
        { { 0, 1, 2, 3, 5, 6, 7, 8, 9 }, { 5, 6, 7, 8, 9, 0, 1, 2, 3 } }, // slot 4 erased: wrapped
        { { 1, 2 }, { 1, 2 } }, // first slot erased
    };
    for (const Case& c : cases) {
        ImageBuilder img;
        for (int slot : c.used)
            putAlarm(img, slot, alarmHeader(slot, slot + 1));
        clsAlarms col;
        ASSERT_TRUE(decode(img, col));
        ASSERT_EQ(col.Count(), c.order.size());
        for (int i = 0; i < c.order.size(); ++i) {
            // The key is the slot's decimal address followed by " L". Key and 1-based position
            // must lead to the same object, hence the comparison of pointers.
            EXPECT_TRUE(col.Item(QString::number(kRing + c.order[i] * kSlot) + " L") == col.Item(i + 1));
            EXPECT_EQ(col.Item(i + 1)->HeadInfo().LogNo, c.order[i]);
        }
    }
    // This is the key of slot 5; an empty collection answers with null.
    EXPECT_TRUE(clsAlarms().Item("126976 L") == nullptr);

    // Nothing to read: an erased ring. One with its first slot erased and no
    // header behind it has nothing to store, but the slot that holds data
    // without a header is named.
    for (bool firstErased : { false, true }) {
        ImageBuilder img;
        if (firstErased)
            img.Fill(kRing + 2 * kSlot, 4, 0);
        clsAlarms col;
        // A wholly erased ring makes the read return false. Four zero bytes in slot 2 are enough
        // to make it true, although no trend comes of them.
        EXPECT_EQ(decode(img, col), firstErased);
        EXPECT_EQ(col.Count(), 0);
        EXPECT_EQ(col.UnreadRecords().size(), firstErased ? 1u : 0u);
    }
}

// With 10 s between samples, record n is dated (n - 361) * 10 s from the alarm: record 1 lies 3600
// s before it, record 361 on it and record 720 lies 3590 s after it.
TEST_F(AlarmTest, SamplesAreDatedAroundTheAlarmMoment)
{
    ImageBuilder img;
    putAlarm(img, 0, alarmHeader(0, 5));
    clsAlarms col;
    ASSERT_TRUE(decode(img, col));
    ASSERT_EQ(col.Count(), 1);
    storeAll(col);
    clsAlarm* r = col.Item(1);
    // The name holds day, hour, minute, second and serial number; month and year are found in the
    // folder, 10/13.
    EXPECT_EQ(r->HeadInfo().Names, "al05140309_ZD777");
    EXPECT_EQ(r->HeadInfo().FolderID, "10/13");
    EXPECT_EQ(r->GasBaseInfo(BaseInfoItem::Sampling).toInt(), 0);
    EXPECT_TRUE(IsVariantNull(r->GasBaseInfo(BaseInfoItem::Last)));

    QFile f(TrendFilePath("10/13", "al05140309_ZD777"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), 720 * kTrendRecordSize);
    const double alarm = oleOf(2013, 10, 5, 14, 3, 9);
    // Takes the record number from 1, as GetTrendValue does, so the seek goes to n - 1 records.
    auto dateOf = [&](int n) {
        f.seek((n - 1) * kTrendRecordSize);
        double d = 0;
        float v[kTrendGases];
        DecodeTrendRecord(f.read(kTrendRecordSize), d, v);
        return d;
    };
    EXPECT_NEAR((dateOf(1) - alarm) * 86400.0, -3600.0, 1e-3);
    EXPECT_DOUBLE_EQ(dateOf(361), alarm);
    EXPECT_NEAR((dateOf(720) - alarm) * 86400.0, 3590.0, 1e-3);
    // Mask 01, value bytes 01 F4, decimals 1: gas number 1 is 50.0, the others have no value.
    float v = 0;
    ASSERT_TRUE(GetTrendValue(361, f, 1, v));
    EXPECT_FLOAT_EQ(v, 50.0f);
    for (int16_t gas = 2; gas <= 5; ++gas) {
        ASSERT_TRUE(GetTrendValue(361, f, gas, v));
        EXPECT_FLOAT_EQ(v, -101.0f);
    }
}

TEST_F(AlarmTest, SampleValues)
{
    struct Case {
        int mask;
        QList<int> words;
        QList<float> expected;
    };
    // Bit g of the mask says whether gas g has a reading; a clear bit gives -101, no value. With
    // one decimal 0x000A reads as 1.0, while 0xDDDD, 0xFEFE and 0xFFFF come out as the codes -121,
    // -118 and -101.
    const Case cases[] = {
        { 0x00, { 0x01F4, 1, 2, 3, 4 }, { -101, -101, -101, -101, -101 } },
        { 0x1F, { 0xDDDD, 0xFEFE, 0xFFFF, 0x0000, 0x000A }, { -121, -118, -101, 0, 1.0f } },
        // Gas 2 has no header block: its value stays "no value" and the walk goes on.
        { 0x07, { 0x0001, 0x0002, 0x1234, 0, 0 }, { 0.1f, 0.2f, -101, -101, -101 } },
    };
    for (const Case& c : cases) {
        ImageHeader h = alarmHeader(0, 5);
        h.gases = { ImageGasBlock(), ImageGasBlock(), ImageGasBlock(), ImageGasBlock(), ImageGasBlock() };
        for (int g = 0; g < 5; ++g) {
            h.gases[g].tag = 0x02 + g;
            h.gases[g].flags = 0x11;
        }
        // Taking out index 2 leaves the tags 0x02, 0x03, 0x05 and 0x06: a gap in the middle, not
        // just a shorter list.
        if (c.mask == 0x07)
            h.gases.removeAt(2);
        ImageBuilder img;
        putAlarm(img, 0, h, c.mask, c.words);
        putAlarm(img, 1, alarmHeader(1, 6));
        clsAlarms col;
        ASSERT_TRUE(decode(img, col));
        ASSERT_EQ(col.Count(), 2);
        storeAll(col);
        // each case another trend of one identity: stored under its own name
        const LogHeadInfo& head = col.Item(1)->HeadInfo();
        QFile f(TrendFilePath(head.FolderID, head.Names));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (int g = 0; g < 5; ++g) {
            float v = 0;
            ASSERT_TRUE(GetTrendValue(720, f, static_cast<int16_t>(g + 1), v));
            EXPECT_FLOAT_EQ(v, c.expected[g]) << "mask " << c.mask << " gas " << g;
        }
        if (c.expected[3] == 0) {
            // Past the 719 records before it, the 8-byte date and three 4-byte values, this is the
            // fourth gas of the last record. It is read raw because GetTrendValue turns the stored
            // -100 back into 0.
            f.seek(719 * kTrendRecordSize + 8 + 3 * 4);
            float raw = 0;
            f.read(reinterpret_cast<char*>(&raw), 4);
            EXPECT_FLOAT_EQ(raw, -100.0f) << "a reading of 0 is stored as -100";
        }
    }
}

TEST_F(AlarmTest, LogNumberOutsideTheRingIsAnError)
{
    ImageBuilder img;
    putAlarm(img, 0, alarmHeader(0, 5));
    ImageHeader far = alarmHeader(1, 6);
    // The ring has no slot 36. The trend stays in the collection with its error set, so positions
    // do not shift, but it gets neither a file nor a row: three items, two rows.
    far.logNo = 36;
    putAlarm(img, 1, far);
    putAlarm(img, 2, alarmHeader(2, 7));
    clsAlarms col;
    EXPECT_TRUE(decode(img, col)) << "a trend not read costs only itself";
    ASSERT_EQ(col.UnreadRecords().size(), 1u);
    EXPECT_EQ(col.UnreadRecords()[0].address, 0x13000);
    EXPECT_EQ(col.UnreadRecords()[0].reason, UnreadReason::LogNumber);
    EXPECT_EQ(col.UnreadRecords()[0].detail, "36");
    ASSERT_EQ(col.Count(), 3);
    EXPECT_FALSE(col.Item(1)->Error());
    EXPECT_TRUE(col.Item(2)->Error());
    EXPECT_FALSE(col.Item(3)->Error());
    EXPECT_FALSE(QFile::exists(TrendFilePath("10/13", col.Item(2)->HeadInfo().Names)));
    storeAll(col);
    EXPECT_EQ(count("Select Count(*) From Log_Head"), 2);
}

TEST_F(AlarmTest, StoresEachTrendOnce)
{
    ImageBuilder img;
    putAlarm(img, 0, alarmHeader(0, 5));
    putAlarm(img, 1, alarmHeader(1, 6));
    // Same moment and serial number as slot 0, with only the station differing. That is enough to
    // count as another trend, so three rows are expected.
    ImageHeader other = alarmHeader(2, 5);
    other.stationID = QStringLiteral("OTHER");
    putAlarm(img, 2, other);
    {
        clsAlarms col;
        ASSERT_TRUE(decode(img, col));
        storeAll(col);
    }
    EXPECT_EQ(
        count("Select Count(*) From Log_Head Where Types=2 And Dcount=720 And Sampling=0 And RomNum=77"), 3);
    EXPECT_EQ(
        count("Select Count(*) From Log_Head Where Gas1Avr=-101 And Gas1MaxDate='1900-01-01 00:00:00'"), 3);
    // The samples go to the trend files, so this table stays empty.
    EXPECT_EQ(count("Select Count(*) From Alarm_Data"), 0);
    EXPECT_EQ(count("Select Max(SeqNo) From Log_Head"), 3);

    clsAlarms again;
    ASSERT_TRUE(decode(img, again));
    EXPECT_TRUE(again.Item(1)->AlarmLogExists());
    // Update reports success for a trend already stored and adds nothing, so reading the same
    // image twice is harmless.
    storeAll(again);
    EXPECT_EQ(count("Select Count(*) From Log_Head"), 3);
}

TEST_F(AlarmTest, ReloadReadsGasZeroBack)
{
    ImageBuilder img;
    putAlarm(img, 0, alarmHeader(0, 5));
    clsAlarms col;
    ASSERT_TRUE(decode(img, col));
    storeAll(col);

    // Must be set before ReLoad: the csv checked below is written while the flag is on.
    ExportRawData = true;
    clsAlarm view;
    view.setSeqNo(1);
    ASSERT_TRUE(view.ReLoad()) << view.LastError().toStdString();
    EXPECT_EQ(view.DataCount(), 720);
    EXPECT_EQ(view.HeadInfo().Names, "al05140309_ZD777");
    EXPECT_EQ(view.GasListInfo(0, GasInfoItem::Point).toInt(), 1);
    // DateTimes counts from 0, so index 360 is record 361, the alarm moment. An index outside 0 to
    // 719 gives 0.
    EXPECT_DOUBLE_EQ(view.DateTimes(360), oleOf(2013, 10, 5, 14, 3, 9));
    EXPECT_DOUBLE_EQ(view.DateTimes(720), 0.0);
    EXPECT_DOUBLE_EQ(view.DateTimes(-1), 0.0);
    EXPECT_FLOAT_EQ(view.value(0, 0), 50.0f);
    // Only the first gas is read back. The others show 0 here, though GetTrendValue finds -101 for
    // them in such a file.
    EXPECT_FLOAT_EQ(view.value(1, 0), 0.0f);
    EXPECT_FLOAT_EQ(view.value(5, 0), 0.0f);
    EXPECT_EQ(view.GasBaseInfo(BaseInfoItem::Dcount).toInt(), 0);

    QFile csv(db.filePath("al05140309_ZD777.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_EQ(lines.size(), 721);
    EXPECT_EQ(lines[0].split(',').size(), 6);

    // A count above 720 is cut to 720, but a negative one is kept as given, so callers cannot
    // count on a lower bound.
    view.setDataCount(1000);
    EXPECT_EQ(view.DataCount(), 720);
    view.setDataCount(-5);
    EXPECT_EQ(view.DataCount(), -5);

    // A row whose name and folder are Null names a file that does not exist.
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Types) Values (9, 2)"));
    }
    view.ClearDatas();
    view.setSeqNo(9);
    EXPECT_FALSE(view.ReLoad());
    EXPECT_EQ(view.HeadInfo().Names, "Name None");
    EXPECT_EQ(view.HeadInfo().FolderID, "00/00");
}

// A pipe or a folder where an alarm trend's file goes is refused at once,
// named (a click on the Alarm Trend folder reloads the first log).
TEST_F(AlarmTest, HostileTrendFilesAreRefusedAtOnce)
{
    ImageBuilder img;
    putAlarm(img, 0, alarmHeader(0, 5));
    clsAlarms col;
    ASSERT_TRUE(decode(img, col));
    storeAll(col);
    const QString path = TrendFilePath(col.Item(1)->HeadInfo().FolderID, col.Item(1)->HeadInfo().Names);
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); } },
        { "directory", [&] { ASSERT_TRUE(QDir().mkdir(path)); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What the case before left must go first, since mkfifo and mkdir fail on an existing
        // path. The first call handles a directory, the second a file or pipe; in the first case
        // that is the stored trend itself.
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.make();
        clsAlarm view;
        view.setSeqNo(1);
        bool read = true;
        {
            // Opening a pipe for reading can block until a writer appears. The guard's scope
            // covers just the reload, so a hang is reported as such.
            HangGuard guard(20, QStringLiteral("reloading an alarm trend: ") + c.name);
            read = view.ReLoad();
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(view.LastError().contains(QDir::toNativeSeparators(path))) << view.LastError().toStdString();
    }
}

// A used slot whose header begins erased while the slot holds data is named,
// never taken for the ring's gap: the trends around it are stored as before.
TEST_F(AlarmTest, SlotWithAnErasedHeaderStartIsNamed)
{
    // The first, a middle and the last of the four used slots, so the damage stands at either end
    // of the used run as well as inside it.
    for (const int damaged : { 0, 1, 3 }) {
        SCOPED_TRACE(damaged);
        ImageBuilder img;
        for (int slot = 0; slot < 4; ++slot)
            putAlarm(img, slot, alarmHeader(slot, slot + 1));
        // An unused slot begins with these same four bytes; what tells this one apart is the data
        // still behind them.
        img.Fill(kRing + damaged * kSlot, 4, 0xFF);
        clsAlarms col;
        ASSERT_TRUE(decode(img, col));
        ASSERT_EQ(col.UnreadRecords().size(), 1u);
        EXPECT_EQ(col.UnreadRecords()[0].address, kRing + damaged * kSlot);
        EXPECT_EQ(col.UnreadRecords()[0].reason, UnreadReason::ErasedStart);
        EXPECT_EQ(col.Count(), 3);
        storeAll(col);
        for (clsAlarm* r : col)
            EXPECT_EQ(count("Select Count(*) From Log_Head Where Names='" + r->HeadInfo().Names + "'"), 1);
    }
}
