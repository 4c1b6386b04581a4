// Snapshots and leak checks: the blocks of the snapshot area, storing each
// sample once as a snapshot or a leak check, the snapshot reload and the
// leak-check period view.
#include "Database.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "clsInstrument.h"
#include "clsLeak.h"
#include "clsSnapShots.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Blocks are placed from here in steps of 0x100. The decoded records are looked up by the decimal
// address, so 0x30000 is "196608 L" and a block at 0x3FF00 is "261888 L".
constexpr qint64 kSnapShotArea = 0x30000;

// A header with one gas block. The mode goes into the lunch break byte: 0 and 1 make a snapshot, 2
// a PEAK and 3 a BASE leak check, and the other modes used here (4 and 7) neither. The date runs
// year, month, day, hour, minute, second, so the default shows up as folder "10/13" and as
// 05080309 in the name.
ImageHeader snapHeader(int mode, ImageDate date = ImageDate { 13, 10, 5, 8, 3, 9 })
{
    ImageHeader h;
    h.serialNo = QStringLiteral("ABC");
    h.gases = { ImageGasBlock() };
    h.gases[0].flags = 0x12; // decimals 2, %LEL
    h.date = date;
    h.lunchBreak = mode;
    return h;
}

// The sample: five gas entries of value word and status, two unread bytes.
QByteArray sample(QList<int> words, QList<int> states = { 0, 0, 0, 0, 0 })
{
    // Each value word goes high byte first, so 0x04D2 becomes 04 D2. Both lists must hold at least
    // five entries, as the loop indexes them without a check. The result is 5 * 3 + 2 = 17 bytes.
    QByteArray b;
    for (int g = 0; g < 5; ++g) {
        b.append(static_cast<char>(words[g] >> 8));
        b.append(static_cast<char>(words[g] & 0xFF));
        b.append(static_cast<char>(states[g]));
    }
    return b + QByteArray(2, '\0');
}

// The header's length depends on its gas blocks and range words, so the sample goes where
// PutLogHeader says the header ended, after two zero bytes. Writing it at a fixed offset would
// break as soon as a test adds a gas.
void putBlock(ImageBuilder& img, qint64 address, const ImageHeader& h, const QByteArray& s)
{
    const qint64 after = img.PutLogHeader(address, h);
    img.PutBytes(after, QByteArray(2, '\0') + s);
}

// 0x04D2 is 1234, which the two decimals of snapHeader turn into 12.34. The other slots stay 0
// because a header with one gas block cannot scale a reading there.
const QByteArray kPlain = sample({ 0x04D2, 0, 0, 0, 0 });

// The date as a count of days with the time as a fraction, so one minute is 1/1440.
double snapOleOf(int y, int mo, int d, int h, int mi, int s)
{
    double out = 0;
    DateSerialOle(y, mo, d, h, mi, s, out);
    return out;
}

// The test framework builds a new fixture for each test, and with it a new TestDatabase. The tests
// count on that when they expect the first stored row to have SeqNo 1.
class SnapShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal check: without a working database the test body does not run.
        ASSERT_TRUE(db.ok());
        image = db.path() + "/ZD4400.DAT";
        // An arbitrary number that has to come back as RomNum in the stored header row.
        instrument.setRomNumber(55);
    }
    // Goes through a real file: the image is saved under the fixture's one path and read back from
    // there, so a later call in the same test replaces the earlier image. The result is that of
    // the reader and stays true when single blocks are bad; those are found in UnreadRecords().
    bool decode(const ImageBuilder& img, clsSnapShots& col)
    {
        EXPECT_TRUE(img.Save(image));
        col.setInstruments(&instrument);
        return col.ReadBinaryLog(image);
    }
    // Update() is expected to succeed for bad blocks and for blocks of neither kind too, although
    // they give no row. A test that wants to know what was stored must therefore count rows.
    void storeAll(clsSnapShots& col)
    {
        for (clsSnapShot* r : col) {
            r->setInstrument(&instrument);
            EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
        }
    }
    // The first column of the first row, or an invalid QVariant when the query gives no row.
    QVariant one(const QString& sql)
    {
        const auto rows = db.Rows(sql);
        return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0][0];
    }

    TestDatabase db;
    QString image;
    clsInstrument instrument;
};

} // namespace

TEST_F(SnapShotTest, BlockDecoding)
{
    ImageBuilder img;
    ImageHeader h = snapHeader(0);
    h.endTag = 0x08;
    // The same words mean different things here and in the sample: as a range word 0xDDDD reads as
    // -121, but 0xFFFF stays the number 65535.
    h.range[0] = 0xDDDD;
    h.range[1] = 0xFFFF;
    // In the sample 0xFFFF, 0xDDDD and 0xFEFE are codes that read as -101, -121 and -118 without
    // scaling. They are accepted in slots 1 and 2 although the header has no gas block for these.
    // The status 0xFF must come out as 255, not as a negative number.
    putBlock(img, kSnapShotArea, h, sample({ 0xFFFF, 0xDDDD, 0xFEFE, 0, 0 }, { 0xFF, 1, 2, 3, 4 }));
    img.PutBytes(kSnapShotArea + 0x100, QByteArray("\xEE\x00", 2)); // passed over
    ImageHeader last = snapHeader(2);
    last.gases[0].tag = 0x32;
    last.serialNo = QStringLiteral("ABCDEFGHIJKL\x03");
    // The highest address used here, at 0x3FF00: the walk has to reach this far past the empty
    // blocks between.
    putBlock(img, 0x3FF00, last, kPlain);
    // Mode 7 is neither kind, yet the block is still decoded; it only gets a name without the "ss"
    // or "lk" prefix. The 0x42 gas tag is what sets Sampling to 1.
    ImageHeader other = snapHeader(7);
    other.gases[0].tag = 0x42;
    putBlock(img, kSnapShotArea + 0x200, other, kPlain);

    clsSnapShots col;
    ASSERT_TRUE(decode(img, col));
    // Three of the four blocks count, as the one starting with 0xEE gives no record.
    ASSERT_EQ(col.Count(), 3);
    clsSnapShot* r = col.Item("196608 L");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->HeadInfo().Names, "ss05080309_ABC");
    EXPECT_EQ(r->HeadInfo().FolderID, "10/13");
    EXPECT_EQ(r->HeadInfo().LEL_lo, -121);
    EXPECT_EQ(r->HeadInfo().LEL_hi, 65535);
    EXPECT_FLOAT_EQ(r->GasValue(0).toFloat(), -101.0f);
    EXPECT_FLOAT_EQ(r->GasValue(1).toFloat(), -121.0f);
    EXPECT_FLOAT_EQ(r->GasValue(2).toFloat(), -118.0f);
    EXPECT_FLOAT_EQ(r->GasEvent(0, 0).toFloat(), 255.0f);
    EXPECT_FLOAT_EQ(r->GasEvent(4, 0).toFloat(), 4.0f);
    // A slot beyond the five entries gives an invalid value rather than one of the negative codes.
    EXPECT_FALSE(r->GasValue(6).isValid());
    EXPECT_TRUE(IsVariantNull(r->GasBaseInfo(BaseInfoItem::Dcount)));
    // The block's own date is in 2013, so Last cannot have been taken from the header.
    EXPECT_GT(r->HeadInfo().Last, snapOleOf(2020, 1, 1, 0, 0, 0));

    clsSnapShot* lk = col.Item("261888 L");
    ASSERT_TRUE(lk);
    EXPECT_FLOAT_EQ(lk->GasValue(0).toFloat(), 12.34f) << "0x04D2 with Point 2";
    EXPECT_EQ(lk->GasListInfo(0, GasInfoItem::Unit).toString(), "%LEL");
    EXPECT_EQ(lk->GasBaseInfo(BaseInfoItem::SerialNo).toString(), "ABCDEFGHIJKL")
        << "the end byte after 12 characters is cut";
    EXPECT_TRUE(lk->HeadInfo().Names.startsWith("lk05080309_ABCDEFGHIJKL"));
    EXPECT_EQ(lk->GasBaseInfo(BaseInfoItem::Sampling).toInt(), 0);

    // Positions count from 1 and follow the address, not the order of writing: the block at +0x200
    // was put last but is the second record.
    clsSnapShot* none = col.Item(2);
    EXPECT_EQ(none->HeadInfo().Names, "05080309_ABC");
    EXPECT_EQ(none->GasBaseInfo(BaseInfoItem::Sampling).toInt(), 1);
}

TEST_F(SnapShotTest, BadBlockIsAnErrorAndTheWalkGoesOn)
{
    ImageBuilder img;
    putBlock(img, kSnapShotArea, snapHeader(0), kPlain);
    // Gas 1 has no header block: a reading other than 0 cannot be scaled.
    putBlock(img, kSnapShotArea + 0x100, snapHeader(0, ImageDate { 13, 10, 5, 8, 4, 0 }),
        sample({ 1, 1, 0, 0, 0 }));
    // Gas blocks running to the end of the block.
    img.PutBytes(kSnapShotArea + 0x200, snapHeader(0).Bytes().left(60));
    for (int p = 60; p < 256; ++p)
        img.PutByte(kSnapShotArea + 0x200 + p, 0x02);
    putBlock(img, kSnapShotArea + 0x300, snapHeader(1, ImageDate { 13, 10, 5, 8, 5, 0 }), kPlain);
    clsSnapShots col;
    EXPECT_TRUE(decode(img, col)) << "a bad block costs only itself";
    ASSERT_EQ(col.UnreadRecords().size(), 2u);
    EXPECT_EQ(col.UnreadRecords()[0].address, kSnapShotArea + 0x100);
    EXPECT_EQ(col.UnreadRecords()[0].reason, UnreadReason::Samples);
    EXPECT_EQ(col.UnreadRecords()[1].address, kSnapShotArea + 0x200);
    EXPECT_EQ(col.UnreadRecords()[1].reason, UnreadReason::Header);
    // Bad blocks stay in the collection with Error() set, so positions still match the blocks, and
    // each one is also listed in UnreadRecords() with its address and reason.
    ASSERT_EQ(col.Count(), 4);
    EXPECT_FALSE(col.Item(1)->Error());
    EXPECT_TRUE(col.Item(2)->Error());
    EXPECT_TRUE(col.Item(3)->Error());
    EXPECT_FALSE(col.Item(4)->Error());
    storeAll(col);
    EXPECT_EQ(db.Count("SnapShot"), 2) << "half-read blocks are not stored";
}

// Each byte of a snapshot block changed in turn (a leak check's block is
// read the same way): its sample is stored, or the block is named (which
// keeps the instrument from being cleared); none is passed over without a
// word, also when the mode byte names neither kind.
TEST_F(SnapShotTest, EachByteOfABlockChangedIsStoredOrNamed)
{
    for (const int mode : { 0 }) {
        ImageHeader h = snapHeader(mode);
        h.gases = { ImageGasBlock(), ImageGasBlock(), ImageGasBlock(), ImageGasBlock() };
        for (int g = 0; g < 4; ++g)
            h.gases[g].tag = 0x02 + g;
        ImageBuilder img;
        putBlock(img, kSnapShotArea, h, kPlain);
        // Guards the layout the test relies on: 60 bytes and four gas blocks of 26 put the end tag
        // at 0xA4, and the mode byte follows 7 bytes later at 0xAB.
        ASSERT_EQ(static_cast<quint8>(img.Bytes()[kSnapShotArea + 0xAB]), mode) << "the mode byte";
        for (int i = 0; i < 0x100; ++i) {
            SCOPED_TRACE(QStringLiteral("mode %1, byte +0x%2 changed").arg(mode).arg(i, 0, 16).toStdString());
            ImageBuilder damaged = img;
            // Flipping all eight bits makes sure the byte really differs, for instance 0x02
            // becomes 0xFD. The mask is needed because ~ works on an int and would set the upper
            // bits as well.
            damaged.PutByte(kSnapShotArea + i, ~static_cast<quint8>(img.Bytes()[kSnapShotArea + i]) & 0xFF);
            clsSnapShots col;
            // The result is left unchecked on purpose of the test: what counts is whether a row
            // was stored or the block was named.
            decode(damaged, col);
            storeAll(col);
            const int stored = db.Count("Log_Head");
            EXPECT_TRUE(stored == 1 || !col.UnreadRecords().empty()) << "passed over without a word";
            DbConnection c(DatabasePath);
            QSqlQuery q(c.db());
            // Each round must start from empty tables. A row left from the round before would make
            // the count 1 even if this block was passed over.
            ASSERT_TRUE(q.exec("Delete From Log_Head") && q.exec("Delete From SnapShot") && q.exec("Delete From Leak"));
        }
    }
}

TEST_F(SnapShotTest, StoresEachSampleOnce)
{
    ImageBuilder img;
    putBlock(img, kSnapShotArea, snapHeader(0), kPlain);
    // Differs from the first block in the mode byte only, so the mode has to take part in deciding
    // whether a sample is already stored.
    putBlock(img, kSnapShotArea + 0x100, snapHeader(1), kPlain); // same date, same kind: a sample of its own
    putBlock(img, kSnapShotArea + 0x200, snapHeader(2), kPlain); // leak check: its own row
    putBlock(img, kSnapShotArea + 0x300, snapHeader(3, ImageDate { 13, 10, 5, 8, 3, 10 }), kPlain);
    putBlock(img, kSnapShotArea + 0x400, snapHeader(4), kPlain); // neither
    {
        clsSnapShots col;
        ASSERT_TRUE(decode(img, col));
        storeAll(col);
    }
    // Modes 0 to 3 give a row each; mode 4 gives none.
    EXPECT_EQ(db.Count("Log_Head"), 4);
    EXPECT_EQ(one("Select SeqNo From SnapShot Where RelNo=1"), QVariant(1))
        << "the first into an empty database";
    // Types 11 is a snapshot, and LunchBreak holds the mode byte. 55 is the number set in SetUp.
    EXPECT_EQ(one("Select Types || '/' || Dcount || '/' || LunchBreak || '/' || RomNum From Log_Head Where "
                  "SeqNo=1"),
        QVariant("11/1/0/55"));
    EXPECT_EQ(one("Select Names From Log_Head Where SeqNo=1"), QVariant("ss05080309_ABC"));
    // The Leak table numbers its own rows from 1, while RelNo points to the SeqNo of the row in
    // Log_Head. That is why the two leak checks, stored third and fourth, have RelNo 3 and 4 but
    // SeqNo 1 and 2.
    EXPECT_EQ(db.Rows("Select Mode, RelNo, SeqNo From Leak Order By SeqNo"),
        (QList<QVariantList> { { "PEAK", 3, 1 }, { "BASE", 4, 2 } }));
    EXPECT_EQ(one("Select Gas1val From SnapShot"), QVariant(12.34));
    // A slot without a gas block is stored with a single space as name and unit and with -101 as
    // its point, not with Nulls; a Null would make the joined text Null.
    EXPECT_EQ(
        one("Select Gas2Name || '|' || Gas2Unit || '|' || Gas2Point From SnapShot"), QVariant(" | |-101"));
    EXPECT_FALSE(one("Select Last From Log_Head Where SeqNo=1").isNull());

    // A new collection knows nothing of the first store, so the samples can only be recognised
    // from what the database holds.
    clsSnapShots again;
    ASSERT_TRUE(decode(img, again));
    storeAll(again);
    EXPECT_EQ(db.Count("Log_Head"), 4);
    EXPECT_EQ(db.Count("SnapShot") + db.Count("Leak"), 4);
}

TEST_F(SnapShotTest, HeaderAndSampleRowAreStoredTogether)
{
    ImageBuilder img;
    putBlock(img, kSnapShotArea, snapHeader(0), kPlain);
    clsSnapShots col;
    ASSERT_TRUE(decode(img, col));
    {
        DbConnection c;
        QSqlQuery q(c.db());
        // With its table renamed, the sample row cannot be written. The header row must then be
        // gone too, or a header without a reading would be left behind.
        ASSERT_TRUE(q.exec("Alter Table SnapShot Rename To Away"));
    }
    col.Item(1)->setInstrument(&instrument);
    EXPECT_FALSE(col.Item(1)->Update());
    EXPECT_EQ(db.Count("Log_Head"), 0);
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Alter Table Away Rename To SnapShot"));
    }
    // The same record object is stored again, so a failed Update() must not leave it marked as
    // done.
    EXPECT_TRUE(col.Item(1)->Update());
    EXPECT_EQ(db.Count("SnapShot"), 1) << "a later store completes it";
}

TEST_F(SnapShotTest, Reload)
{
    ImageBuilder img;
    ImageHeader h = snapHeader(0);
    h.gases = { h.gases[0], h.gases[0] };
    // The tag picks the slot: 0x02 is slot 0, so 0x06 is slot 4. Slots 1 to 3 stay without a gas,
    // which tells lookup by slot from lookup by order of the blocks.
    h.gases[1].tag = 0x06;
    h.gases[1].name = "CO";
    // The second gas copies the flags of the first, so 0x0010 is 16 with two decimals, 0.16.
    putBlock(img, kSnapShotArea, h, sample({ 0x04D2, 0, 0, 0, 0x0010 }, { 0, 0, 0, 0, 9 }));
    clsSnapShots col;
    ASSERT_TRUE(decode(img, col));
    storeAll(col);

    // A fresh record that gets nothing but the SeqNo, so each value checked below must have come
    // from the database.
    clsSnapShot view;
    view.setSeqNo(1);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.HeadInfo().Names, "ss05080309_ABC");
    EXPECT_FLOAT_EQ(view.GasValue(0).toFloat(), 12.34f);
    EXPECT_FLOAT_EQ(view.GasValue(4).toFloat(), 0.16f);
    EXPECT_FLOAT_EQ(view.GasEvent(4, 0).toFloat(), 9.0f);
    EXPECT_EQ(view.GasListInfo(4, GasInfoItem::Name).toString(), "CO");
    EXPECT_EQ(view.GasListInfo(1, GasInfoItem::Name).toString(), " ");
    EXPECT_EQ(view.SampleSeqNo(), 1);

    // A header row without its sample row: no reading, not the previous one.
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Types) Values (5, 11)"));
    }
    // The same object is used again so that the 12.34 read before would show if it were carried
    // over.
    view.ClearDatas();
    view.setSeqNo(5);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.HeadInfo().Names, "Name None");
    EXPECT_EQ(view.HeadInfo().FolderID, "00/00");
    EXPECT_EQ(view.HeadInfo().LEL_lo, -101);
    EXPECT_TRUE(view.GasListInfo(0, GasInfoItem::Enable).toBool());
    // -101 stands for no value here as well: counted in days from 30 December 1899, it is 20
    // September 1899.
    EXPECT_EQ(
        view.GasListInfo(0, GasInfoItem::MaxDate).toDateTime(), QDateTime(QDate(1899, 9, 20), QTime(0, 0)));
    EXPECT_FLOAT_EQ(view.GasValue(0).toFloat(), -101.0f);
    EXPECT_FLOAT_EQ(view.GasEvent(0, 0).toFloat(), -101.0f);
}

namespace {

// Adds one power event to the log with SeqNo 100, which the calling tests insert into Log_Head
// themselves. The fatal check inside ends only this helper, not the test that calls it.
void addPower(TestDatabase& db, int seq, double date, bool on)
{
    DbConnection c;
    QSqlQuery q(c.db());
    q.prepare("Insert Into Power_Event (SeqNo, RelNo, LogCnt, Dates, Power_Type) Values (?, 100, 0, ?, ?)");
    q.addBindValue(seq);
    q.addBindValue(DbDate(date));
    q.addBindValue(DbYesNo(on));
    ASSERT_TRUE(q.exec());
    (void)db;
}

} // namespace

// The view is opened on one leak check and gathers the samples between the last power-on before it
// and the next power-off after it.
TEST_F(SnapShotTest, LeakViewHoldsThePowerOnPeriod)
{
    {
        DbConnection c;
        QSqlQuery q(c.db());
        // Taking SeqNo 100 for the power-event log makes the samples stored later start at 101, in
        // the order of their blocks. The SeqNo values used below depend on this.
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Types, SerialNo, StationID, UserID) "
                           "Values (100, 7, 'ABC', '----------------', '----------------')"));
    }
    auto at = [](int h, int m) { return snapOleOf(2013, 10, 5, h, m, 0); };
    addPower(db, 1, at(8, 0), true);
    addPower(db, 2, at(9, 30), true); // at exactly the log's date: no bound
    addPower(db, 3, at(11, 0), false);
    addPower(db, 4, at(12, 0), true);

    // Samples stored out of order, and one after the power-off.
    ImageBuilder img;
    int block = 0;
    // Block order gives the SeqNo: 10:00 is 101, 09:30 is 102, 08:00 is 103, 09:00 is 104, 11:00
    // is 105 and 12:30 is 106.
    for (auto [h, m, mode] :
        { std::tuple { 10, 0, 2 }, { 9, 30, 3 }, { 8, 0, 2 }, { 9, 0, 3 }, { 11, 0, 2 }, { 12, 30, 3 } })
        putBlock(
            img, kSnapShotArea + 0x100 * block++, snapHeader(mode, ImageDate { 13, 10, 5, h, m, 0 }), kPlain);
    clsSnapShots col;
    ASSERT_TRUE(decode(img, col));
    storeAll(col);

    clsLeak view;
    view.setSeqNo(102); // the 09:30 sample (the power-event log is row 100)
    ASSERT_TRUE(view.ReLoad()) << view.LastError().toStdString();
    // Items 4 and 5 are the start and the end of the period. The start is 08:00 and not 09:30,
    // since the power-on at the log's own time is no bound.
    EXPECT_EQ(view.GasBaseInfo(4).toDateTime(), OleToDateTime(at(8, 0)));
    EXPECT_EQ(view.GasBaseInfo(5).toDateTime(), OleToDateTime(at(11, 0)));
    ASSERT_EQ(view.LeakCount(), 5) << "bounds are inclusive";
    // The samples come sorted by date although they were stored out of order. 08:00 and 11:00 lie
    // exactly on the bounds and are included, and 12:30 is left out.
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(
            view.GasDate(i), (QList<double> { at(8, 0), at(9, 0), at(9, 30), at(10, 0), at(11, 0) })[i]);
    EXPECT_EQ(view.GasMode(0), "PEAK");
    EXPECT_EQ(view.GasMode(1), "BASE");
    EXPECT_FLOAT_EQ(view.GasValue(0, 0), 12.34f);
    EXPECT_EQ(view.GasPoint(0, 0), 2);
    EXPECT_EQ(view.GasUnit(0, 0), "%LEL");
    // Row 5 is one past the last sample; it reads as 0, unlike a Null reading in an existing row,
    // which gives -101.
    EXPECT_FLOAT_EQ(view.GasValue(5, 0), 0.0f);
    EXPECT_TRUE(IsVariantNull(view.GasBaseInfo(BaseInfoItem::Dcount)));

    // The 12:30 sample: a power-on before it, no power-off after: only itself.
    view.ClearDatas();
    view.setSeqNo(106);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.LeakCount(), 1);
    EXPECT_DOUBLE_EQ(view.GasDate(0), at(12, 30));

    // A SeqNo without a row shows nothing.
    view.ClearDatas();
    view.setSeqNo(99);
    // ReLoad() reports success even without a row, so a caller has to look at LeakCount() to see
    // that there is nothing to show.
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.LeakCount(), 0);
    EXPECT_EQ(view.GasBaseInfo(BaseInfoItem::SerialNo).toString(), QString(20, '-'));
}

// Enough samples to show a fixed limit on the view. They start at 08:30, one a minute, so the last
// is at 13:29, well inside the power-on period from 08:00 to 18:00.
TEST_F(SnapShotTest, LeakViewHoldsEverySampleOfTheDay)
{
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Types, SerialNo, StationID, UserID) "
                           "Values (100, 7, 'ABC', '----------------', '----------------')"));
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Types, SerialNo, Dates) "
                           "Values (1, 13, 'ABC', '2013-10-05 09:00:00')"));
        DbTransaction tx(c.db());
        q.prepare("Insert Into Leak (SeqNo, RelNo, SerialNo, Dates, Mode, Gas1val) Values (?, 1, 'ABC', ?, "
                  "'PEAK', ?)");
        for (int i = 0; i < 300; ++i) {
            // Values are bound by position, so the order must match the placeholders: SeqNo,
            // Dates, Gas1val.
            q.addBindValue(i + 1);
            q.addBindValue(DbDate(snapOleOf(2013, 10, 5, 8, 30, 0) + i / 1440.0));
            // Each reading equals its index, so the check on row 299 shows both that the last
            // sample is there and that the order held. The first is Null to test a missing
            // reading.
            q.addBindValue(i == 0 ? QVariant() : QVariant(i));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(tx.commit());
    }
    addPower(db, 1, snapOleOf(2013, 10, 5, 8, 0, 0), true);
    addPower(db, 2, snapOleOf(2013, 10, 5, 18, 0, 0), false);
    clsLeak view;
    view.setSeqNo(1);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.LeakCount(), 300);
    EXPECT_FLOAT_EQ(view.GasValue(299, 0), 299.0f);
    EXPECT_FLOAT_EQ(view.GasValue(0, 0), -101.0f) << "a Null reading is no value";
    EXPECT_EQ(view.GasEvent(0, 0), -101);
}

TEST_F(SnapShotTest, TextsWithQuotesAreStoredAsTheyStand)
{
    ImageBuilder img;
    ImageHeader h = snapHeader(0);
    // Pasted into a statement, this text would close the quote and add a condition that is true
    // for every row. It has to be handled as a plain value both when a sample is stored and when
    // it is looked up.
    h.stationID = QStringLiteral("x' OR ''='");
    h.gases[0].name = QStringLiteral("O'2");
    putBlock(img, kSnapShotArea, h, kPlain);
    putBlock(img, kSnapShotArea + 0x100, snapHeader(0), kPlain); // same date and serial, other station
    // The second run repeats the store, so the lookup for existing samples also meets the quoted
    // texts. There must still be two rows afterwards.
    for (int run = 0; run < 2; ++run) {
        clsSnapShots col;
        ASSERT_TRUE(decode(img, col));
        storeAll(col);
    }
    EXPECT_EQ(db.Rows("Select StationID, Gas1Name From SnapShot Order By SeqNo"),
        (QList<QVariantList> { { "x' OR ''='", "O'2" }, { "STATION", "CH4" } }));
}

// Every layout a snapshot or leak-check header may have: two gas blocks of
// each tag group (the second names slot 1), each end tag with or without the
// six range words. Each is stored with its date, its range words, the sample
// read from where the layout puts it and the gas of each slot; an end tag
// that no layout of the area has is named and stores nothing.
TEST_F(SnapShotTest, EveryHeaderLayoutOfTheAreaIsRead)
{
    struct EndTag {
        int tag;
        bool ranged;
    };
    // Three end tags come with the range words and five without them.
    const EndTag listed[] = { { 0x08, true }, { 0x28, true }, { 0x48, true }, { 0x09, false }, { 0x29, false },
        { 0x49, false }, { 0x38, false }, { 0x39, false } };
    int minute = 0;
    for (const int group : { 0x02, 0x42, 0x22, 0x32 }) {
        for (const EndTag& end : listed) {
            for (const int mode : { 0, 2 }) {
                SCOPED_TRACE(QStringLiteral("gas tags %1, end tag %2, mode %3")
                                 .arg(group, 2, 16, QLatin1Char('0'))
                                 .arg(end.tag, 2, 16, QLatin1Char('0'))
                                 .arg(mode)
                                 .toStdString());
                ++minute; // another log each time
                // The database is kept through all 64 rounds, so each needs a date of its own. The
                // counter is split into minutes and seconds: 4 gives 08:04:00 and 64 gives
                // 08:04:01.
                ImageHeader h = snapHeader(mode, ImageDate { 13, 10, 5, 8, minute % 60, minute / 60 });
                h.gases = { ImageGasBlock(), ImageGasBlock() };
                h.gases[0].tag = group;
                h.gases[0].flags = 0x12;
                h.gases[1].tag = group + 1;
                h.gases[1].name = QStringLiteral("O2");
                // One decimal instead of two, so 0x00D1 is 209 and reads as 20.9. Each slot must
                // be scaled by its own flags.
                h.gases[1].flags = 0x01;
                h.endTag = end.tag;
                // The first and the last of the six range words are set, so a reader that is off
                // by one word fails on LEL_lo or vol_hi. With an end tag without range words both
                // columns must be 0.
                h.range[0] = 1234;
                h.range[5] = 4321;
                ImageBuilder img;
                putBlock(img, kSnapShotArea, h, sample({ 0x04D2, 0x00D1, 0, 0, 0 }));
                clsSnapShots col;
                ASSERT_TRUE(decode(img, col));
                EXPECT_TRUE(col.UnreadRecords().empty());
                storeAll(col);
                const QString table = mode == 0 ? QStringLiteral("SnapShot") : QStringLiteral("Leak");
                const QVariant date = DbDate(snapOleOf(2013, 10, 5, 8, minute % 60, minute / 60));
                // The sample row is joined to its header through RelNo, and the date picks out
                // this round's log among those stored before.
                const QList<QVariantList> rows
                    = db.Rows(QStringLiteral("Select h.Types, h.Sampling, h.LEL_lo, h.vol_hi, d.Dates, d.Gas1val, "
                                             "d.Gas2Name, d.Gas2val From Log_Head h Join %1 d On d.RelNo=h.SeqNo "
                                             "Where d.Dates=?")
                                  .arg(table),
                        { date });
                ASSERT_EQ(rows.size(), 1);
                const QVariantList& r = rows[0];
                EXPECT_EQ(r[0].toInt(), mode == 0 ? 11 : 13);
                // Only the 0x42 group sets Sampling.
                EXPECT_EQ(r[1].toInt(), group == 0x42 ? 1 : 0);
                EXPECT_EQ(r[2].toInt(), end.ranged ? 1234 : 0);
                EXPECT_EQ(r[3].toInt(), end.ranged ? 4321 : 0);
                EXPECT_EQ(r[4], date);
                EXPECT_DOUBLE_EQ(r[5].toDouble(), 12.34);
                EXPECT_EQ(r[6].toString(), "O2");
                EXPECT_DOUBLE_EQ(r[7].toDouble(), 20.9);
            }
        }
    }
    EXPECT_EQ(db.Count("Log_Head"), minute);

    // End tags that no layout of the area has, after each tag group.
    for (const int group : { 0x02, 0x42, 0x22, 0x32 }) {
        for (const int tag : { 0x00, 0x18, 0x3A, 0x58, 0x68 }) {
            SCOPED_TRACE(QStringLiteral("gas tags %1, end tag %2")
                             .arg(group, 2, 16, QLatin1Char('0'))
                             .arg(tag, 2, 16, QLatin1Char('0'))
                             .toStdString());
            ImageHeader h = snapHeader(2);
            h.gases[0].tag = group;
            h.endTag = tag;
            ImageBuilder img;
            putBlock(img, kSnapShotArea, h, kPlain);
            clsSnapShots col;
            // An unknown end tag does not fail the whole reading; the block is listed as unread,
            // and the row count stays at what the loop above left.
            ASSERT_TRUE(decode(img, col));
            ASSERT_EQ(col.UnreadRecords().size(), 1u);
            EXPECT_EQ(col.UnreadRecords()[0].address, kSnapShotArea);
            storeAll(col);
            EXPECT_EQ(db.Count("Log_Head"), minute) << "no row of it";
        }
    }
}

// A block whose header's end tag changed (to one that reads the date of the
// range words, or to none the instrument writes) is named and stores no row;
// its neighbour is stored.
TEST_F(SnapShotTest, AHeaderWhoseEndTagChangedStoresNoRow)
{
    ImageHeader h = snapHeader(0);
    h.endTag = 0x08;
    int stored = 0;
    for (const int tag : { 0x00, 0x0A, 0xF7 }) {
        SCOPED_TRACE(tag);
        // Gives the minutes 0, 10 and 7 (247 % 60), so the good block is a new snapshot in each
        // round and adds exactly one row.
        h.date.minute = tag % 60; // another snapshot each time
        ImageBuilder img;
        putBlock(img, kSnapShotArea, h, kPlain);
        putBlock(img, kSnapShotArea + 0x100, h, kPlain);
        // The end tag follows the 60 bytes before the gas blocks and the single gas block of 26.
        // It is overwritten after the block is built, so the rest keeps the layout of tag 0x08.
        img.PutByte(kSnapShotArea + 0x100 + 60 + 26, tag);
        clsSnapShots col;
        ASSERT_TRUE(decode(img, col));
        storeAll(col);
        ASSERT_EQ(col.UnreadRecords().size(), 1u);
        EXPECT_EQ(col.UnreadRecords()[0].address, kSnapShotArea + 0x100);
        ++stored;
        EXPECT_EQ(db.Count("Log_Head"), stored);
        EXPECT_EQ(db.Count("SnapShot"), stored);
    }
}
