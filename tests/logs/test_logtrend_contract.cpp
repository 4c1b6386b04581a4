// The record contract, the keyed collections, the log header and the trend
// data files.
#include "BinaryLogHeader.h"
#include "FileNames.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "LogCollection.h"
#include "LogRecord.h"
#include "OleDate.h"
#include "TrendDataFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A record with nothing of its own, paired below with a collection whose image walk does no work,
// lets the contract tests reach the base classes directly: fields are set and read through the
// record, and collections are filled by Add instead of by decoding. The tests that decode headers
// or touch trend files run in a fixture that points the global DataFolder at a temporary
// directory, so whatever they create or delete stays there.
class PlainRecord : public LogRecord {
public:
    PlainRecord() { ClearDatas(); }
};

class PlainCollection : public LogCollection<PlainRecord> {
public:
    // Decides what Clear does with a record whose own key is empty; ClearByCurrentKeys runs it
    // both ways.
    bool keepUnkeyed = false;

protected:
    bool WalkImage(const DumpImage&) override { return true; }
    bool KeepsUnkeyedOnClear() const override { return keepUnkeyed; }
};

// Reads from the start whatever the position was and leaves the file at its end. Flush pending
// writes before calling it.
QByteArray ReadAllBytes(QFile& f)
{
    f.seek(0);
    return f.readAll();
}

double oleDate(int y, int mo, int d, int h, int mi, int s)
{
    double out = 0;
    DateSerialOle(y, mo, d, h, mi, s, out);
    return out;
}

// DataFolder is global, so it is saved and put back; otherwise later tests in the same process
// would use a directory that is gone.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = DataFolder;
        // A subfolder, not the temporary directory itself, so that tests can place neighbours such
        // as "keep" outside DataFolder and still have them removed at the end.
        DataFolder = dir.filePath("Data");
        QDir().mkpath(DataFolder);
    }
    void TearDown() override { DataFolder = saved; }
    QTemporaryDir dir;
    QString saved;
};

} // namespace

TEST(LogRecordContract, ClearedValues)
{
    PlainRecord r;
    EXPECT_EQ(r.GasBaseInfo(BaseInfoItem::Dates).toDateTime(), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_EQ(r.GasBaseInfo(BaseInfoItem::UserID).toString(), QString(16, '-'));
    EXPECT_EQ(r.GasBaseInfo(BaseInfoItem::SerialNo).toString(), QString(20, '-'));
    EXPECT_EQ(r.GasListInfo(0, GasInfoItem::FullScale).toFloat(), -101.0f);
    EXPECT_EQ(r.GasListInfo(0, GasInfoItem::Point).metaType().id(), QMetaType::Short);
    EXPECT_EQ(r.GasListInfo(0, GasInfoItem::Point).toInt(), -101);
    EXPECT_FALSE(r.GasListInfo(0, GasInfoItem::Enable).toBool());
    EXPECT_EQ(r.GasListInfo(4, GasInfoItem::Name).toString(), QString());
    EXPECT_EQ(r.GasListInfo(4, GasInfoItem::Name).metaType().id(), QMetaType::QString);
}

TEST(LogRecordContract, EmptyAndNullKeptApart)
{
    PlainRecord r;
    // A gas index outside 0 to 4 gives Empty, while a valid gas with an unknown item gives Null.
    // Index 5 counts as outside here although GasSlot(5) exists.
    for (int gas : {5, -1}) {
        const QVariant v = r.GasListInfo(gas, 0);
        EXPECT_TRUE(IsVariantEmpty(v));
        EXPECT_FALSE(IsVariantNull(v));
    }
    EXPECT_TRUE(IsVariantNull(r.GasListInfo(0, 16)));
    for (int item : {4, 5, 20, -1})
        EXPECT_TRUE(IsVariantNull(r.GasBaseInfo(item))) << item;
}

TEST(LogRecordContract, LetRules)
{
    PlainRecord r;
    const double last = r.HeadInfo().Last;
    // Setting Last reports success but changes nothing, so a true result does not prove that a
    // value was stored.
    EXPECT_TRUE(r.setGasBaseInfo(BaseInfoItem::Last, QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3))));
    EXPECT_EQ(r.HeadInfo().Last, last);

    r.setGasBaseInfo(BaseInfoItem::Interval, 30);
    // Text that is no number is accepted and ignored: the result is true and 30 stays.
    EXPECT_TRUE(r.setGasBaseInfo(BaseInfoItem::Interval, QStringLiteral("abc")));
    EXPECT_EQ(r.HeadInfo().Interval, 30);
    // Halves round to the even neighbour: 12.5 becomes 12 and the text "13.5" becomes 14. Point
    // (2.5 to 2) and LEL_lo (10.5 to 10) below follow the same rule.
    r.setGasBaseInfo(BaseInfoItem::Interval, 12.5);
    EXPECT_EQ(r.HeadInfo().Interval, 12);
    r.setGasBaseInfo(BaseInfoItem::Interval, QStringLiteral("13.5"));
    EXPECT_EQ(r.HeadInfo().Interval, 14);

    r.setGasBaseInfo(BaseInfoItem::UserID, QStringLiteral("  Bob  "));
    EXPECT_EQ(r.GasBaseInfo(BaseInfoItem::UserID).toString(), QStringLiteral("Bob"));
    // An empty user ID falls back to the sixteen dashes of a cleared record.
    r.setGasBaseInfo(BaseInfoItem::UserID, QString());
    EXPECT_EQ(r.GasBaseInfo(BaseInfoItem::UserID).toString(), QString(16, '-'));

    r.setGasListInfo(0, GasInfoItem::Point, 2.5);
    EXPECT_EQ(r.GasListInfo(0, GasInfoItem::Point).toInt(), 2);
    r.setGasListInfo(0, GasInfoItem::Warning, 50);
    r.setGasListInfo(0, GasInfoItem::Warning, QStringLiteral("x"));
    EXPECT_EQ(r.GasListInfo(0, GasInfoItem::Warning).toFloat(), 50.0f);
    r.setGasListInfo(0, GasInfoItem::Enable, true);
    r.setGasListInfo(0, GasInfoItem::Enable, 0);
    EXPECT_FALSE(r.GasListInfo(0, GasInfoItem::Enable).toBool());

    // Conversions without a test report what they cannot convert; the field stays.
    r.setGasBaseInfo(BaseInfoItem::LogNo, 7);
    // 40000 exceeds 32767, the largest signed 16-bit value, and 70000 below exceeds even the
    // unsigned limit of 65535. Both are refused, not wrapped.
    EXPECT_FALSE(r.setGasBaseInfo(BaseInfoItem::LogNo, 40000));
    EXPECT_FALSE(r.setGasBaseInfo(BaseInfoItem::LogNo, VariantNull()));
    EXPECT_EQ(r.HeadInfo().LogNo, 7);
    EXPECT_FALSE(r.setGasBaseInfo(BaseInfoItem::Sampling, 70000));
    EXPECT_FALSE(r.setGasListInfo(0, GasInfoItem::Ratio, QStringLiteral("x")));
    EXPECT_FALSE(r.setGasBaseInfo(BaseInfoItem::Names, VariantNull()));

    r.setGasBaseInfo(BaseInfoItem::Dates, QStringLiteral("2013/10/05 14:03:09"));
    EXPECT_EQ(r.HeadInfo().Dates, oleDate(2013, 10, 5, 14, 3, 9));
    r.setGasBaseInfo(BaseInfoItem::Dates, QStringLiteral("not a date"));
    EXPECT_EQ(r.HeadInfo().Dates, oleDate(2013, 10, 5, 14, 3, 9));
    r.setGasBaseInfo(BaseInfoItem::LEL_lo, 10.5);
    EXPECT_EQ(r.HeadInfo().LEL_lo, 10);
}

// LunchBreak is the header's byte to everyone outside the store: the marks
// kept above it (partial, closed) are neither shown nor lost by an edit.
TEST(LogRecordContract, LunchBreakIsTheHeadersByte)
{
    PlainRecord r;
    r.HeadInfo().LunchBreak = static_cast<int16_t>(7 | kPartialLogMark | kClosedLogMark);
    EXPECT_EQ(r.GasBaseInfo(BaseInfoItem::LunchBreak).toInt(), 7);
    EXPECT_TRUE(r.setGasBaseInfo(BaseInfoItem::LunchBreak, 9));
    EXPECT_EQ(r.HeadInfo().LunchBreak, 9 | kPartialLogMark | kClosedLogMark);
    // 0x209 has the low byte 9 that is already stored, plus a higher bit. It must be refused as a
    // whole, not cut down to 9, or a caller could reach the marks.
    for (const int outside : { 256, -1, 0x209 }) {
        EXPECT_FALSE(r.setGasBaseInfo(BaseInfoItem::LunchBreak, outside)) << outside;
        EXPECT_EQ(r.HeadInfo().LunchBreak, 9 | kPartialLogMark | kClosedLogMark) << outside;
    }
}

TEST(LogRecordContract, ClearDatasKeepsLogNoAndSlot5)
{
    PlainRecord r;
    r.setKey("1 L");
    r.setSeqNo(4);
    r.setError(true);
    r.HeadInfo().LogNo = 9;
    r.GasSlot(5).Name = "X";
    r.GasSlot(0).Name = "CH4";
    // Key, sequence number, error flag and slot 0 are reset, but LogNo and slot 5 survive. Code
    // that reuses a record must overwrite those two itself.
    r.ClearDatas();
    EXPECT_EQ(r.Key(), QString());
    EXPECT_EQ(r.SeqNo(), 0);
    EXPECT_FALSE(r.Error());
    EXPECT_EQ(r.HeadInfo().LogNo, 9);
    EXPECT_EQ(r.GasSlot(5).Name, QStringLiteral("X"));
    EXPECT_EQ(r.GasSlot(0).Name, QString());
}

TEST(LogCollections, KeysPositionsAndSelection)
{
    PlainCollection c;
    ASSERT_NE(c.Add("1 L", 0), nullptr);
    // A duplicate key adds nothing and returns null; the first record stays.
    EXPECT_EQ(c.Add("1 L", 0), nullptr);
    EXPECT_EQ(c.Count(), 1);
    c.Add("2 L", 5);
    // Positions run from 1 to Count(), so both 0 and Count() + 1 give null.
    EXPECT_EQ(c.Item(0), nullptr);
    EXPECT_EQ(c.Item(c.Count() + 1), nullptr);
    EXPECT_EQ(c.Item("9 L"), nullptr);
    EXPECT_EQ(c.Item(2)->SeqNo(), 5);
    EXPECT_EQ(c.Item("2 L"), c.Item(2));

    c.setSelectedItem(nullptr);
    EXPECT_EQ(c.SelectedItem(), nullptr);
    c.setSelectedItem(c.Item(2));
    EXPECT_EQ(c.SelectedItem(), c.Item("2 L"));

    int n = 0;
    // Iteration follows position order, which the 1-based counter checks item by item.
    for (PlainRecord* r : c)
        EXPECT_EQ(r, c.Item(++n));
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(c.Remove(3));
    EXPECT_TRUE(c.Remove("1 L"));
    EXPECT_EQ(c.Count(), 1);
    // the key after the removed one names its item in its new place
    ASSERT_NE(c.Item("2 L"), nullptr);
    EXPECT_EQ(c.Item("2 L"), c.Item(1));
    EXPECT_EQ(c.Item("1 L"), nullptr);
    // The key is the address in decimal followed by " L": 0x40300 is 262144 + 768 = 262912.
    EXPECT_EQ(LogCollectionBase::LogKey(0x40300), QStringLiteral("262912 L"));
}

TEST(LogCollections, ClearByCurrentKeys)
{
    PlainCollection all;
    all.Add("1 L", 0);
    all.Add("2 L", 0);
    EXPECT_TRUE(all.Clear());
    EXPECT_EQ(all.Count(), 0);

    PlainCollection intervals;
    intervals.keepUnkeyed = true;
    intervals.Add("1 L", 0);
    // Only the record's own key is emptied; the collection still files it under "2 L". Clear goes
    // by the record's current key, so this one stays while its keyed neighbours go.
    intervals.Add("2 L", 0)->setKey(QString());
    intervals.Add("3 L", 0);
    EXPECT_TRUE(intervals.Clear());
    ASSERT_EQ(intervals.Count(), 1);
    EXPECT_EQ(intervals.Item("2 L")->Key(), QString());
}

TEST_F(DataFolderTest, HeaderWithRangeWords)
{
    ImageHeader h;
    h.gases = {ImageGasBlock(), ImageGasBlock()};
    h.gases[1].tag = 0x03;
    h.gases[1].name = "O2";
    h.endTag = 0x08;
    for (int i = 0; i < 6; ++i)
        h.range[i] = 100 + i;
    // 0xDDDD is a code, not a reading: it decodes to -121, while the other words keep their
    // numbers, from 100 in LEL_lo to 105 in vol_hi.
    h.range[2] = 0xDDDD;
    h.lunchBreak = 7;
    // Three leading bytes and a start position of 3 show that the decoder works relative to pos
    // and does not assume the block's start.
    QByteArray block = QByteArray(3, char(0xFF)) + h.Bytes();
    PlainRecord r;
    int16_t pos = 3;
    ASSERT_TRUE(DecodeBinaryLogHeader(block, pos, r, {true, true, "iv"}));
    // Offset of the end tag: 3 leading bytes, a 60-byte head and two gas blocks of 26 bytes make
    // 115. With tag 08 the header ends 21 bytes later, at 136; with tag 09, only 8 bytes after the
    // tag.
    const int t = 3 + 60 + 2 * 26;
    EXPECT_EQ(pos, t + 21);
    EXPECT_TRUE(r.GasSlot(0).Enable);
    EXPECT_TRUE(r.GasSlot(1).Enable);
    EXPECT_EQ(r.GasSlot(1).Name, QStringLiteral("O2"));
    EXPECT_EQ(r.HeadInfo().Sampling, 0);
    EXPECT_EQ(r.HeadInfo().LEL_lo, 100);
    EXPECT_EQ(r.HeadInfo().ppm_lo, -121);
    EXPECT_EQ(r.HeadInfo().vol_hi, 105);
    EXPECT_EQ(r.HeadInfo().LunchBreak, 7);
    EXPECT_EQ(r.HeadInfo().Dates, oleDate(2013, 10, 5, 14, 3, 9));
    // The name is the prefix, then day, hour, minute and second (05 14 03 09), then the serial
    // number. Month and year appear only in the folder ID, as "10/13".
    EXPECT_EQ(r.HeadInfo().Names, QStringLiteral("iv05140309_SN123"));
    EXPECT_EQ(r.HeadInfo().FolderID, QStringLiteral("10/13"));
    // The folder is made with the trend's file, not by the header.
    EXPECT_FALSE(QDir(DataFolder + "/13").exists());

    // The same header with end tag 09: date right after the tag, range words untouched.
    h.endTag = 0x09;
    block = h.Bytes();
    PlainRecord r2;
    pos = 0;
    ASSERT_TRUE(DecodeBinaryLogHeader(block, pos, r2, {true, true, "iv"}));
    EXPECT_EQ(pos, 60 + 2 * 26 + 8);
    EXPECT_EQ(r2.HeadInfo().LEL_lo, 0);
    EXPECT_EQ(r2.HeadInfo().LunchBreak, 7);
}

TEST_F(DataFolderTest, GasBlockFields)
{
    // The low digit of flags gives the decimals and the high digit the unit: 0x21 is ppm with one
    // decimal, so 0x07D0 = 2000 reads 200.0. Codes such as 0xFFFF apply to the warning (-101) but
    // not to the full scale, where 65535 with two decimals reads 655.35. The large ratios fit (raw
    // - 0xD000 + 500) * 100 / 10^decimals: 0xD001 gives 501 * 100 = 50100, and 0xFFFF with two
    // decimals gives 12787.
    struct Case {
        int flags, full, warning, ratio;
        const char* unit;
        int point;
        float fullScale, warn, rat;
    } cases[] = {
        {0x21, 0x07D0, 0xDDDD, 10, "ppm", 1, 200.0f, -121.0f, 1.0f},
        {0x00, 100, 0xFEFE, 0xD001, "vol%", 0, 100.0f, -118.0f, 50100.0f},
        {0xF0, 100, 0xFFFF, 0xDDDD, " ", 0, 100.0f, -101.0f, -121.0f},
        {0x12, 0xFFFF, 5, 0xFFFF, "%LEL", 2, 655.35f, 0.05f, 12787.0f},
    };
    for (const Case& c : cases) {
        ImageHeader h;
        h.gases[0].flags = c.flags;
        h.gases[0].fullScale = c.full;
        h.gases[0].warning = c.warning;
        h.gases[0].ratio = c.ratio;
        PlainRecord r;
        int16_t pos = 0;
        ASSERT_TRUE(DecodeBinaryLogHeader(h.Bytes(), pos, r, {true, true, "iv"}));
        const GasInfoRecord& g = r.GasSlot(0);
        EXPECT_EQ(g.Unit, QString::fromLatin1(c.unit)) << c.flags;
        EXPECT_EQ(g.Point, c.point);
        EXPECT_FLOAT_EQ(g.FullScale, c.fullScale);
        EXPECT_FLOAT_EQ(g.Warning, c.warn);
        EXPECT_FLOAT_EQ(g.Ratio, c.rat);
    }
}

TEST_F(DataFolderTest, SamplingTagsSlotFiveAndSerialRules)
{
    PlainRecord r;
    ImageHeader h;
    h.gases = {ImageGasBlock(), ImageGasBlock()};
    h.gases[0].tag = 0x42;
    h.gases[1].tag = 0x07;
    h.gases[1].name = "H2S";
    // The low digit minus 2 is the slot, so 7 lands in slot 5. The 0x40 bit turns Sampling on;
    // 0x22 further down leaves it off.
    h.gases[1].tag = 0x47;
    int16_t pos = 0;
    ASSERT_TRUE(DecodeBinaryLogHeader(h.Bytes(), pos, r, {true, true, "iv"}));
    EXPECT_EQ(r.HeadInfo().Sampling, 1);
    EXPECT_EQ(r.GasSlot(5).Name, QStringLiteral("H2S"));

    h.gases = {ImageGasBlock()};
    h.gases[0].tag = 0x22;
    // The record is reused, so the 1 from the previous decode is cleared first and cannot be
    // mistaken for a result of this one.
    r.HeadInfo().Sampling = 0;
    pos = 0;
    ASSERT_TRUE(DecodeBinaryLogHeader(h.Bytes(), pos, r, {true, true, "iv"}));
    EXPECT_EQ(r.HeadInfo().Sampling, 0);

    // The serial ends at the control character and is padded with blanks to 20: twelve letters and
    // eight blanks. The log's name keeps those blanks.
    h.serialNo = QString("ABCDEFGHIJKL") + QChar(3) + "XYZ";
    pos = 0;
    ASSERT_TRUE(DecodeBinaryLogHeader(h.Bytes(), pos, r, {true, true, "iv"}));
    EXPECT_EQ(r.HeadInfo().SerialNo, QStringLiteral("ABCDEFGHIJKL        "));
    EXPECT_TRUE(r.HeadInfo().Names.endsWith("_ABCDEFGHIJKL        "));

    h.serialNo = QString();
    h.date = {255, 13, 40, 0, 0, 0};  // no valid date
    pos = 0;
    ASSERT_TRUE(DecodeBinaryLogHeader(h.Bytes(), pos, r, {true, true, "iv"}));
    // An invalid date falls back to 1900-01-01 00:00:00, which gives day 01 and time 000000 in the
    // name and "01/00" as the folder.
    EXPECT_EQ(r.HeadInfo().Names, QStringLiteral("iv01000000_") + QString(20, '-'));
    EXPECT_EQ(r.HeadInfo().FolderID, QStringLiteral("01/00"));
    EXPECT_FALSE(QDir(DataFolder + "/00").exists());
}

TEST_F(DataFolderTest, HeaderRunningPastTheBlockFails)
{
    ImageHeader h;
    const QByteArray full = h.Bytes();
    // 10 and 59 cut the 60-byte head, 70 cuts the first gas block (bytes 60 to 85), and the last
    // cut lacks a single byte.
    for (int cut : {10, 59, 70, static_cast<int>(full.size()) - 1}) {
        PlainRecord r;
        int16_t pos = 0;
        EXPECT_FALSE(DecodeBinaryLogHeader(full.left(cut), pos, r, {true, true, "iv"})) << cut;
    }
    // A chain of gas tags without an end tag inside the block.
    QByteArray chain = full.left(60) + QByteArray(26 * 3, char(0x02));
    PlainRecord r;
    int16_t pos = 0;
    EXPECT_FALSE(DecodeBinaryLogHeader(chain, pos, r, {true, true, "iv"}));
}

TEST_F(DataFolderTest, HostileSerialStaysInsideDataFolder)
{
    ImageHeader h;
    h.serialNo = "../x";
    PlainRecord r;
    int16_t pos = 0;
    ASSERT_TRUE(DecodeBinaryLogHeader(h.Bytes(), pos, r, {true, true, "iv"}));
    EXPECT_EQ(r.HeadInfo().Names, QStringLiteral("iv05140309_../x"));  // the real name is kept
    // The folder ID reads month/year but the path is year/month, hence 13/10. Only the file name
    // is altered: the slash in "../x" becomes an underscore, so it cannot climb out of the folder.
    const QString path = TrendFilePath(r.HeadInfo().FolderID, r.HeadInfo().Names);
    EXPECT_TRUE(PathIsInside(path, DataFolder + "/13/10"));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("iv05140309_.._x.Dat"));
    EXPECT_TRUE(PathIsInside(TrendFilePath("../..", "a"), DataFolder));
}

TEST_F(DataFolderTest, TrendValuesAndRecordCount)
{
    QFile f(dir.filePath("t.Dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const double d = oleDate(2013, 10, 5, 14, 3, 9);
    // A record is 28 bytes: an 8-byte date and five 4-byte gas values. Record 3 starts at 56 and
    // its gas 2 lies at 56 + 8 + 4 = 68, so the file ends at 72.
    ASSERT_TRUE(PutTrendValue(3, f, 2, 0.0f, d));
    f.flush();
    const QByteArray bytes = ReadAllBytes(f);
    ASSERT_EQ(bytes.size(), 72);
    EXPECT_EQ(qFromLittleEndian<double>(bytes.constData() + 56), d);
    // A reading of 0 is stored as -100, because a zero in the file means never written and reads
    // back as -101, as record 1 shows below.
    EXPECT_EQ(qFromLittleEndian<float>(bytes.constData() + 68), -100.0f);
    float v = 1;
    ASSERT_TRUE(GetTrendValue(3, f, 2, v));
    EXPECT_EQ(v, 0.0f);
    ASSERT_TRUE(GetTrendValue(1, f, 1, v));
    EXPECT_EQ(v, -101.0f);
    // Reading past the end is no failure: the call succeeds and gives -101.
    ASSERT_TRUE(GetTrendValue(40, f, 1, v));  // past the end
    EXPECT_EQ(v, -101.0f);
    ASSERT_TRUE(PutTrendValue(1, f, 1, -101.0f, d));
    ASSERT_TRUE(GetTrendValue(1, f, 1, v));
    EXPECT_EQ(v, -101.0f);
    // Record numbers start at 1.
    EXPECT_FALSE(PutTrendValue(0, f, 1, 1.0f, d));

    // A last record cut short still counts: 264 = 9 * 28 + 12, which is nine full records plus a
    // date and gas 1.
    EXPECT_EQ(TrendRecordCount(264), 10);  // gas 1 only for ten records
    EXPECT_EQ(TrendRecordCount(268), 10);
    EXPECT_EQ(TrendRecordCount(0), 0);
    EXPECT_EQ(TrendFileName("a*b*c"), QStringLiteral("a_b_c"));
    EXPECT_EQ(TrendFileName("iv01_SN  "), QStringLiteral("iv01_SN  "));
}

TEST_F(DataFolderTest, DeleteTrendFolderOnlyInsideDataFolder)
{
    const QString outside = dir.filePath("keep");
    QDir().mkpath(outside + "/sub");
    DeleteTrendFolder(outside);
    // The path begins with DataFolder as text but leads out of it, so comparing prefixes alone
    // would not protect "keep".
    DeleteTrendFolder(DataFolder + "/../keep");
    EXPECT_TRUE(QDir(outside + "/sub").exists());
    QDir().mkpath(DataFolder + "/13/10");
    DeleteTrendFolder(DataFolder + "/13");
    EXPECT_FALSE(QDir(DataFolder + "/13").exists());
    // DataFolder itself counts as inside and may be deleted.
    DeleteTrendFolder(DataFolder);
    EXPECT_FALSE(QDir(DataFolder).exists());
    DeleteTrendFolder(dir.filePath("missing"));  // silently nothing
}
