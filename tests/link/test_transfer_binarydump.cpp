// Memory image access: ring searches, page stepping, header search, dates,
// texts and the bounds checks.
#include "Language.h"
#include "OleDate.h"
#include "TestUtil.h"
#include "modBinaryDump.h"

#include <QBitArray>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

QByteArray erasedImage()
{
    return QByteArray(DumpImageSize, char(0xFF));
}

void fill(QByteArray& img, qint64 from, qint64 count, char value)
{
    for (qint64 i = 0; i < count; ++i)
        img[from + i] = value;
}

// A minimal log header at address: one gas block (tag 02), end tag 09, the date.
void putHeader(
    QByteArray& img, qint64 address, int y, int mo, int d, int h, int mi, int s, quint8 kind = 0x00)
{
    img[address] = char(0xEE);
    img[address + 1] = char(0xEE);
    img[address + 4] = char(kind);
    img[address + 60] = 0x02;
    img[address + 86] = 0x09;
    const int date[6] = { y, mo, d, h, mi, s };
    for (int i = 0; i < 6; ++i)
        img[address + 87 + i] = char(date[i]);
}

double ole(int y, int mo, int d, int h, int mi, int s)
{
    double out = 0;
    DateSerialOle(y, mo, d, h, mi, s, out);
    return out;
}

struct Ring {
    qint64 start, end;
    int mode;
};

Ring interval(const QByteArray& img)
{
    Ring r {};
    FindIntervalTrendArea(DumpImage(img), r.start, r.end, r.mode);
    return r;
}

Ring alarm(const QByteArray& img)
{
    Ring r {};
    FindAlarmTrendArea(DumpImage(img), r.start, r.end, r.mode);
    return r;
}

// The interval walk as its decoder runs it: the start page, then NextTrendPage
// until it says stop. Returns the pages read.
std::vector<qint64> walkPages(const DumpImage& image, Ring r)
{
    std::vector<qint64> pages;
    qint64 page = r.start & ~qint64(0xFF);
    pages.push_back(page);
    int pos = 0, run = 0, mode = r.mode;
    QByteArray buf;
    while (NextTrendPage(mode, image, r.end, page, pos, 256, buf, run)) {
        pages.push_back(page);
        EXPECT_LT(pages.size(), 600u);
        if (pages.size() > 600)
            break;
    }
    return pages;
}

// The alarm decoder's slot walk (start, then step, wrap once in mode 3).
std::vector<qint64> walkSlots(Ring r)
{
    std::vector<qint64> visited;
    qint64 a = r.start;
    int mode = r.mode;
    for (;;) {
        visited.push_back(a);
        if (visited.size() > 20)
            break;
        if (mode == RingWrapped) {
            if (a >= 0x2B000) {
                a = 0x10000;
                mode = RingLinear;
            } else {
                a += 0x3000;
            }
        } else if (a >= r.end) {
            break;
        } else {
            a += 0x3000;
        }
    }
    return visited;
}

} // namespace

TEST(BinaryDumpRing, ErasedImageIsEmptyInBothRings)
{
    const QByteArray img = erasedImage();
    const Ring i = interval(img);
    EXPECT_EQ(i.start, 0x40000);
    EXPECT_EQ(i.end, 0x40000);
    EXPECT_EQ(i.mode, RingEmpty);
    const Ring a = alarm(img);
    EXPECT_EQ(a.start, 0x10000);
    EXPECT_EQ(a.end, 0x10000);
    EXPECT_EQ(a.mode, RingEmpty);
}

TEST(BinaryDumpRing, IntervalAllUsedWalksWholeArea)
{
    QByteArray img = erasedImage();
    fill(img, 0x40000, 0x10000, 0x00);
    const Ring r = interval(img);
    EXPECT_EQ(r.start, 0x40000);
    EXPECT_EQ(r.end, 0x4FE00);
    EXPECT_EQ(r.mode, RingLinear);
    const auto pages = walkPages(DumpImage(img), r);
    ASSERT_EQ(pages.size(), 256u);
    EXPECT_EQ(pages.front(), 0x40000);
    EXPECT_EQ(pages.back(), 0x4FF00);
}

TEST(BinaryDumpRing, IntervalWrappedAtGap)
{
    QByteArray img = erasedImage();
    fill(img, 0x40000, 0x5000, 0x00); // used to 0x44F00
    fill(img, 0x45100, 0x4FFFF - 0x45100 + 1, 0x00); // used behind the gap
    putHeader(img, 0x46010, 13, 12, 31, 23, 59, 59);
    const Ring r = interval(img);
    EXPECT_EQ(r.start, 0x46010);
    EXPECT_EQ(r.end, 0x44F00);
    EXPECT_EQ(r.mode, RingWrapped);

    const auto pages = walkPages(DumpImage(img), r);
    std::vector<qint64> expected;
    for (qint64 p = 0x46000; p <= 0x4FF00; p += 0x100)
        expected.push_back(p);
    for (qint64 p = 0x40000; p <= 0x45000; p += 0x100)
        expected.push_back(p);
    EXPECT_EQ(pages, expected);
}

TEST(BinaryDumpRing, IntervalGapAtStartRunsToAreaEnd)
{
    QByteArray img = erasedImage();
    fill(img, 0x40100, 0xFF00, 0x00);
    putHeader(img, 0x40200, 14, 1, 2, 3, 4, 5);
    const Ring r = interval(img);
    EXPECT_EQ(r.start, 0x40200);
    EXPECT_EQ(r.end, 0x4FE00);
    EXPECT_EQ(r.mode, RingGapToEnd);

    // The last page is 0x4FF00; the next call stops and reads it again.
    DumpImage image(img);
    int mode = r.mode, pos = 5, run = 0;
    qint64 page = 0x4FE00;
    QByteArray buf;
    EXPECT_TRUE(NextTrendPage(mode, image, r.end, page, pos, 256, buf, run));
    EXPECT_EQ(page, 0x4FF00);
    EXPECT_FALSE(NextTrendPage(mode, image, r.end, page, pos, 256, buf, run));
    EXPECT_EQ(page, 0x4FF00);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(buf, img.mid(0x4FF00, 256));
    EXPECT_FALSE(image.Failed());
}

TEST(BinaryDumpRing, IntervalCases)
{
    // Only the first page erased, a later page used without a header: empty.
    QByteArray img = erasedImage();
    fill(img, 0x48000, 0x100, 0x00);
    Ring r = interval(img);
    EXPECT_EQ(r.mode, RingEmpty);
    EXPECT_EQ(r.start, 0x40000);
    // A first page that begins erased but holds data further on is no gap:
    // the walk starts there and meets it.
    img[0x40000 + 4] = 0x00;
    r = interval(img);
    EXPECT_EQ(r.mode, RingLinear);
    EXPECT_EQ(r.start, 0x40000);
    EXPECT_EQ(r.end, 0x40000);

    // Gap only in the last page: linear from the first header.
    img = erasedImage();
    fill(img, 0x40000, 0xFF00, 0x00);
    putHeader(img, 0x40020, 14, 1, 2, 3, 4, 5);
    r = interval(img);
    EXPECT_EQ(r.start, 0x40020);
    EXPECT_EQ(r.end, 0x4FE00);
    EXPECT_EQ(r.mode, RingLinear);

    // Gap in the middle, nothing behind it, no header in the first page: the area start.
    img = erasedImage();
    fill(img, 0x40000, 0x3000, 0x00);
    r = interval(img);
    EXPECT_EQ(r.start, 0x40000);
    EXPECT_EQ(r.end, 0x42F00);
    EXPECT_EQ(r.mode, RingLinear);
}

TEST(BinaryDumpRing, AlarmCases)
{
    // Slots 0-2 used with headers, the rest erased: linear to the last used slot.
    QByteArray img = erasedImage();
    for (int k = 0; k < 3; ++k)
        putHeader(img, 0x10000 + k * 0x3000, 14, 1, 2 + k, 0, 0, 0);
    Ring r = alarm(img);
    EXPECT_EQ(r.start, 0x10000);
    EXPECT_EQ(r.end, 0x16000);
    EXPECT_EQ(r.mode, RingLinear);

    // Only the last slot erased.
    img = erasedImage();
    for (int k = 0; k < 9; ++k)
        putHeader(img, 0x10000 + k * 0x3000, 14, 1, 2 + k, 0, 0, 0);
    r = alarm(img);
    EXPECT_EQ(r.start, 0x10000);
    EXPECT_EQ(r.end, 0x28000);
    EXPECT_EQ(r.mode, RingLinear);

    // Gap at slot 2 with logs behind it: wrapped.
    img = erasedImage();
    for (int k : { 0, 1, 3, 4, 5, 6, 7, 8, 9 })
        putHeader(img, 0x10000 + k * 0x3000, 14, 1, 2 + k, 0, 0, 0);
    r = alarm(img);
    EXPECT_EQ(r.start, 0x19000);
    EXPECT_EQ(r.end, 0x13000);
    EXPECT_EQ(r.mode, RingWrapped);
    EXPECT_EQ(walkSlots(r).size(), 9u);
}

TEST(BinaryDumpRing, FullAlarmRingWalksAllTenSlotsFromTheOldest)
{
    // Written in ring order with the newest in slot 3: slot 4 holds the oldest.
    QByteArray img = erasedImage();
    for (int k = 0; k < 10; ++k) {
        const int age = (k + 6) % 10; // slot 4 -> 0 (oldest), slot 3 -> 9 (newest)
        putHeader(img, 0x10000 + k * 0x3000, 14, 2, 1 + age, 12, 0, 0);
    }
    Ring r = alarm(img);
    EXPECT_EQ(r.start, 0x1C000);
    EXPECT_EQ(r.end, 0x19000);
    EXPECT_EQ(r.mode, RingWrapped);
    std::vector<qint64> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back(0x10000 + ((4 + i) % 10) * 0x3000);
    EXPECT_EQ(walkSlots(r), expected);

    // Oldest in the first slot: a plain linear walk over all ten.
    img = erasedImage();
    for (int k = 0; k < 10; ++k)
        putHeader(img, 0x10000 + k * 0x3000, 14, 2, 1 + k, 12, 0, 0);
    r = alarm(img);
    EXPECT_EQ(r.start, 0x10000);
    EXPECT_EQ(r.end, 0x2B000);
    EXPECT_EQ(r.mode, RingLinear);
    EXPECT_EQ(walkSlots(r).size(), 10u);

    // Every slot used but none holds a header: nothing to decode.
    img = erasedImage();
    fill(img, 0x10000, 0x1E000, 0x00);
    r = alarm(img);
    EXPECT_EQ(r.start, -1);
}

TEST(BinaryDumpRing, MissingOrShortImageGivesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZD4400.DAT");
    qint64 start = 0, end = 0;
    int mode = 9;
    FindIntervalTrendArea(path, start, end, mode);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(mode, RingEmpty);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(0x1000, char(0x00)));
    f.close();
    mode = 9;
    FindAlarmTrendArea(path, start, end, mode);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(mode, RingEmpty);
}

TEST(BinaryDumpHeader, SkipsOtherKindsAndStaysInRange)
{
    QByteArray img = erasedImage();
    putHeader(img, 0x40000, 14, 1, 1, 0, 0, 0, 0x20);
    putHeader(img, 0x40100, 14, 1, 1, 0, 0, 0, 0x00);
    DumpImage image(img);
    EXPECT_EQ(FindLogHeader(image, 0x40000, 0x4FFFF), 0x40100);
    EXPECT_EQ(FindLogHeader(image, 0x40000, 0x40100), -1); // second EE past the range
    EXPECT_EQ(FindLogHeader(image, 0x40101, 0x4FFFF), -1);
    EXPECT_EQ(FindLogHeader(image, 0x50000, 0x40000), -1);
    EXPECT_FALSE(image.Failed());

    // Kind 0x40 counts too.
    img[0x40100 + 4] = 0x40;
    EXPECT_EQ(FindLogHeader(DumpImage(img), 0x40100, 0x401FF), 0x40100);

    // A range past the image is the caller's error, not a read past memory.
    EXPECT_EQ(FindLogHeader(image, 0x7FF00, 0x80000), -1);
    EXPECT_TRUE(image.Failed());
}

TEST(BinaryDumpPages, ErasedRunStopsOnTheThird)
{
    const QByteArray img = erasedImage();
    DumpImage image(img);
    int mode = RingLinear, pos = 0, run = 0;
    qint64 page = 0x40000;
    QByteArray buf;
    EXPECT_TRUE(NextTrendPage(mode, image, 0x4FE00, page, pos, 256, buf, run));
    EXPECT_TRUE(NextTrendPage(mode, image, 0x4FE00, page, pos, 256, buf, run));
    EXPECT_FALSE(NextTrendPage(mode, image, 0x4FE00, page, pos, 256, buf, run));
    EXPECT_EQ(run, 3);
    EXPECT_TRUE(NextTrendPage(mode, image, 0x4FE00, page, pos, 256, buf, run));
    EXPECT_EQ(run, 4);
    EXPECT_EQ(page, 0x40400);

    // A used page resets the run.
    QByteArray used = erasedImage();
    used[0x40500] = 0x00;
    DumpImage image2(used);
    run = 2;
    EXPECT_TRUE(NextTrendPage(mode, image2, 0x4FE00, page, pos, 256, buf, run));
    EXPECT_EQ(run, 0);
}

TEST(BinaryDumpPages, ReadOutsideTheImageStops)
{
    DumpImage image(QByteArray(0x4FF80, char(0x00)));
    int mode = RingLinear, pos = 0, run = 0;
    qint64 page = 0x4FE00;
    QByteArray buf;
    EXPECT_FALSE(NextTrendPage(mode, image, 0x4FE00, page, pos, 256, buf, run));
    EXPECT_TRUE(image.Failed());
    EXPECT_TRUE(buf.isEmpty());
}

TEST(BinaryDumpBytes, BoundsChecked)
{
    QByteArray img = erasedImage();
    img[0x7FFFF] = 0x12;
    DumpImage image(img);
    auto last = ReadDumpBytes(image, 0x7FFFF, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, QByteArray(1, 0x12));
    EXPECT_FALSE(image.Failed());

    struct Case {
        qint64 address;
        int count;
    };
    for (const Case c : { Case { 0x7FFFF, 2 }, Case { 0x80000, 1 }, Case { -1, 4 }, Case { 0, -1 },
             Case { 0x7FF00, 0x3000 } }) {
        DumpImage img2(img);
        EXPECT_FALSE(ReadDumpBytes(img2, c.address, c.count)) << c.address << " " << c.count;
        EXPECT_TRUE(img2.Failed());
    }
    DumpImage closed;
    EXPECT_FALSE(ReadDumpBytes(closed, 0, 1));
}

TEST(BinaryDumpFile, BlankImageAndFileReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZD4400.DAT");
    ASSERT_TRUE(CreateBlankDump(path, DumpImageSize));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_EQ(f.readAll(), erasedImage());
    // Over an existing, longer file: a new file of size bytes 0xFF takes its place.
    f.seek(0);
    f.write(QByteArray(0x80010, char(0x11)));
    f.close();
    ASSERT_TRUE(CreateBlankDump(path, DumpImageSize));
    EXPECT_EQ(ReadAll(path), erasedImage());
    ASSERT_TRUE(QFile::resize(path, 0x80010));

    // A reader takes only an image of the memory's size: longer or cut, it is refused.
    DumpImage image;
    EXPECT_FALSE(image.Open(path));
    EXPECT_FALSE(image.IsOpen());
    ASSERT_TRUE(QFile::resize(path, DumpImageSize - 1));
    EXPECT_FALSE(image.Open(path));
    ASSERT_TRUE(QFile::resize(path, DumpImageSize));
    EXPECT_TRUE(image.Open(path));
    ASSERT_TRUE(QFile::resize(path, 0x80010));
    EXPECT_EQ(*ReadDumpBytes(path, 0x7FFFE, 2), QByteArray("\xFF\x00", 2));
    EXPECT_FALSE(ReadDumpBytes(path, 0x80000, 0x20));
    EXPECT_FALSE(ReadDumpBytes(dir.filePath("missing"), 0, 1));
    EXPECT_FALSE(DumpImage().Open(dir.filePath("missing")));
}

// Blank image writes that do not reach the file fail.
TEST(BinaryDumpFile, BlankImageOnAFullDeviceFails)
{
    QString error;
    EXPECT_FALSE(CreateBlankDump(QStringLiteral("/dev/full"), DumpImageSize, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(CreateBlankDump(QStringLiteral("/dev/full"), 100, &error)) << "buffered, lost at close";
}

// Blocks a transfer did not fetch read as 0xFF without saying that the memory
// is erased there: a walk that needs their contents fails instead of ending.
TEST(BinaryDumpFetchMap, WalksStopAtBlocksThatWereNotFetched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ZD4400.DAT");
    QByteArray img = erasedImage();
    fill(img, 0x50000, 512, 0x01); // alarm events: the first block
    fill(img, 0x5FF00, 256, 0x02); // ... and the last of the second half
    fill(img, 0x40000, 0x300, 0x03); // interval pages 0-2
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(img), img.size());
    }
    const auto pagesSeen = [&] {
        std::vector<qint64> seen;
        const bool ok = ForEachDumpPage(path, MemoryAreaOf(MemoryAreaKind::AlarmEvents), [&](qint64 a, const QByteArray& p) {
            if (static_cast<quint8>(p[0]) != 0xFF)
                seen.push_back(a);
            return true;
        });
        return std::make_pair(ok, seen);
    };
    // Without a map every block counts as read.
    EXPECT_EQ(pagesSeen(), std::make_pair(true, std::vector<qint64> { 0x50000, 0x50100, 0x5FF00 }));

    QBitArray fetched(DumpBlockCount, true);
    for (int b = 704; b < 767; ++b)
        fetched.clearBit(b);
    SetDumpFetchMap(path, fetched);
    EXPECT_FALSE(pagesSeen().first) << "a used block behind blocks never read";
    fetched.fill(true);
    for (int b = 645; b < 704; ++b)
        fetched.clearBit(b);
    SetDumpFetchMap(path, fetched);
    EXPECT_TRUE(pagesSeen().first) << "the rest of a half past its data need not be read";

    // The interval walk meets page 0x40200 in a block that was not fetched.
    fetched.fill(true);
    fetched.clearBit(0x40200 / 512);
    SetDumpFetchMap(path, fetched);
    DumpImage image;
    ASSERT_TRUE(image.Open(path));
    int mode = RingLinear, pos = 0, run = 0;
    qint64 page = 0x40000;
    QByteArray buffer;
    EXPECT_TRUE(NextTrendPage(mode, image, 0x4FE00, page, pos, 256, buffer, run));
    EXPECT_FALSE(image.MetUnfetched());
    EXPECT_FALSE(NextTrendPage(mode, image, 0x4FE00, page, pos, 256, buffer, run));
    EXPECT_TRUE(image.MetUnfetched());
    EXPECT_TRUE(image.Failed());

    // A file changed after the transfer is not known to be whole any more.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("x");
    f.close();
    EXPECT_EQ(DumpFetchMap(path), QBitArray(DumpBlockCount));
    EXPECT_FALSE(image.Open(path));
    EXPECT_FALSE(image.OpenError().isEmpty());
}

TEST(BinaryDumpValues, Dates)
{
    struct Case {
        QByteArray bytes;
        double expected;
    };
    const double fallback = ole(1900, 1, 1, 0, 0, 0);
    const Case cases[] = {
        { QByteArray("\x0D\x0C\x1F\x17\x3B\x3B", 6), ole(2013, 12, 31, 23, 59, 59) },
        { QByteArray(6, char(0xFF)), fallback },
        { QByteArray("\x71\x01\x02\x03\x04\x05", 6), ole(2013, 1, 2, 3, 4, 5) }, // 113 -> "13"
        { QByteArray("\x05\x01\x02\x03\x04\x05", 6), ole(2005, 1, 2, 3, 4, 5) },
        { QByteArray("\x0D\x02\x1E\x00\x00\x00", 6), fallback }, // 30 February
        { QByteArray("\x0C\x02\x1D\x00\x00\x00", 6), ole(2012, 2, 29, 0, 0, 0) }, // leap day
        { QByteArray("\x0D\x0C\x1F\x18\x00\x00", 6), fallback }, // hour 24
        { QByteArray("\x0D\x00\x01\x00\x00\x00", 6), fallback }, // month 0
    };
    for (const Case& c : cases) {
        const auto d = DumpDate(c.bytes, 0);
        ASSERT_TRUE(d);
        EXPECT_DOUBLE_EQ(*d, c.expected) << c.bytes.toHex().constData();
    }
    const QByteArray six(6, 0x01);
    EXPECT_TRUE(DumpDate(QByteArray(8, 0x01), 2));
    EXPECT_FALSE(DumpDate(six, 1));
    EXPECT_FALSE(DumpDate(six, -1));
}

TEST(BinaryDumpValues, TextsAndSentinels)
{
    SetCurrentLanguage(Language::English);
    // the instrument's code page follows the machine's language: 1252 here on any machine
    SetInstrumentCodePage(Language::English);
    const auto machinePage = qScopeGuard([] { SetInstrumentCodePage(std::nullopt); });
    EXPECT_EQ(*DumpText(QByteArray("\x41\x00\x42", 3), 0, 3), QString("A B"));
    EXPECT_EQ(*DumpText(QByteArray("x\xE9 ", 3), 1, 2), QString::fromUtf8("\xC3\xA9 ")); // CP1252, untrimmed
    EXPECT_EQ(*DumpText(QByteArray("ab", 2), 2, 0), QString());
    EXPECT_FALSE(DumpText(QByteArray("ab", 2), 1, 2));
    EXPECT_FALSE(DumpText(QByteArray("ab", 2), -1, 1));

    struct Case {
        quint8 a, b;
        int expected;
    };
    for (const Case c : { Case { 0xDD, 0xDD, -121 }, Case { 0xFE, 0xFE, -118 }, Case { 0xFF, 0xFF, -101 },
             Case { 0xFF, 0xFE, 0 }, Case { 0x00, 0x00, 0 } })
        EXPECT_EQ(DumpSentinel(c.a, c.b), c.expected);
}

// Where the instrument writes next, area by area: the blocks of the newest
// record and after it, and of the unit the writer takes next; the blocks the
// next record goes into last (the block after the newest before them, where
// neither the newest's unit nor the next unit lies in it).
TEST(BinaryDumpWritePlaces, BlocksOfTheNewestRecordAndTheNextUnit)
{
    const auto used = [](QByteArray& img, qint64 from, qint64 count) { fill(img, from, count, 0x00); };
    const struct {
        const char* name;
        MemoryAreaKind area;
        std::function<void(QByteArray&)> build;
        QList<int> blocks;
    } cases[] = {
        { "interval ring wrapped, its gap the second page of a block", MemoryAreaKind::IntervalTrends,
            [&](QByteArray& img) {
                used(img, 0x40000, 0x10000);
                fill(img, 0x48100, 0x100, char(0xFF));
                putHeader(img, 0x48200, 14, 1, 2, 3, 4, 5);
            },
            { 577, 576 } },
        { "interval ring whose gap is its first page: the newest page is the last", MemoryAreaKind::IntervalTrends,
            [&](QByteArray& img) {
                used(img, 0x40100, 0xFF00);
                putHeader(img, 0x40100, 14, 1, 2, 3, 4, 5);
            },
            { 639, 512 } },
        { "interval ring whose gap runs over the area's end: the gap's first page", MemoryAreaKind::IntervalTrends,
            [&](QByteArray& img) {
                used(img, 0x40100, 0xFD00);
                putHeader(img, 0x40100, 14, 1, 2, 3, 4, 5);
            },
            { 638, 639 } },
        { "interval ring erased", MemoryAreaKind::IntervalTrends, [](QByteArray&) {}, { 512 } },
        { "alarm trends in slots 0 to 2: the next slot's first block", MemoryAreaKind::AlarmTrends,
            [&](QByteArray& img) {
                for (int k = 0; k < 3; ++k)
                    putHeader(img, 0x10000 + k * 0x3000, 14, 1, 2 + k, 0, 0, 0);
            },
            { 176, 177, 200 } },
        { "alarm ring whose gap runs over the area's end: its last slot", MemoryAreaKind::AlarmTrends,
            [&](QByteArray& img) {
                for (int k = 1; k < 9; ++k)
                    putHeader(img, 0x10000 + k * 0x3000, 14, 1, 2 + k, 0, 0, 0);
            },
            { 320, 321, 344 } },
        { "alarm ring full, whatever its dates: every slot may be written next, the one after where the dates "
          "go back last",
            MemoryAreaKind::AlarmTrends,
            [&](QByteArray& img) {
                for (int k = 0; k < 10; ++k)
                    putHeader(img, 0x10000 + k * 0x3000, 14, 1, k < 3 ? 20 + k : 2 + k, 0, 0, 0);
            },
            { 128, 129, 152, 153, 201, 224, 225, 248, 249, 272, 273, 296, 297, 320, 321, 344, 345, 176, 177, 200 } },
        { "snapshots gone round: the unit after the newest, before the erased one", MemoryAreaKind::SnapShots,
            [&](QByteArray& img) {
                used(img, 0x30000, 0x10000);
                fill(img, 0x30500, 0x100, char(0xFF));
            },
            { 387, 386 } },
        { "snapshots: the unit after the last one", MemoryAreaKind::SnapShots,
            [&](QByteArray& img) { used(img, 0x30000, 0x300); }, { 386, 385 } },
        { "snapshots erased", MemoryAreaKind::SnapShots, [](QByteArray&) {}, { 384 } },
        { "power events ending a block", MemoryAreaKind::PowerEvents,
            [&](QByteArray& img) { used(img, 0, 0x400); }, { 1, 2 } },
        { "power events in the second half", MemoryAreaKind::PowerEvents,
            [&](QByteArray& img) { used(img, 0x8000, 0x200); }, { 64, 65 } },
        { "alarm events filling the first half: the second half's start", MemoryAreaKind::AlarmEvents,
            [&](QByteArray& img) { used(img, 0x50000, 0x8000); }, { 703, 704 } },
        { "history filling the second half: the first half's start", MemoryAreaKind::History,
            [&](QByteArray& img) { used(img, 0x78000, 0x8000); }, { 1023, 896 } },
        { "power events in both halves full, their log counter and dates going back after unit 140: the unit "
          "after it",
            MemoryAreaKind::PowerEvents,
            [&](QByteArray& img) {
                for (int u = 0; u < 256; ++u) {
                    const int k = u <= 140 ? u + 256 : u; // units 0-140 written last
                    const char event[] = { char(k >> 8), char(k & 0xFF), 13, 10, char(1 + k / 24), char(k % 24), 0,
                        0, 1 };
                    img.replace(u * 0x100, int(sizeof event), QByteArray(event, int(sizeof event)));
                }
            },
            { 71, 70 } },
        { "trouble events erased", MemoryAreaKind::TroubleEvents, [](QByteArray&) {}, { 768 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray img = erasedImage();
        c.build(img);
        EXPECT_EQ(MemoryWriteBlocks(DumpImage(img), MemoryAreaOf(c.area)), c.blocks);
    }
    // A full area whose records show no order (here no date, one count), or
    // whose clock and log counter started again together (a flat battery:
    // both go back at the restart, unit 150, and on after the writer's
    // newest, unit 200): every block of it, the end of the restart's
    // records last.
    const auto power = [](QByteArray& img, int u, int count, QByteArray date) {
        img.replace(u * 0x100, 9, QByteArray(1, char(count >> 8)) + char(count & 0xFF) + date + char(1));
    };
    // year (from 2000), month, day, then k minutes and seconds on from midnight
    const auto at = [](int year, int month, int k) {
        return QByteArray(1, char(year)) + char(month) + char(1) + char(0) + char(k / 60) + char(k % 60);
    };
    const auto restarted = [=](QByteArray& img, bool zero) {
        for (int u = 0; u < 256; ++u) {
            if (u > 200)
                power(img, u, 1001 + u - 201, at(24, 5, u));
            else if (u >= 150)
                power(img, u, 1 + u - 150, zero ? QByteArray(6, 0) : at(0, 1, u - 150));
            else
                power(img, u, 1056 + u, at(24, 6, u));
        }
    };
    const struct {
        const char* name;
        MemoryAreaKind area;
        std::function<void(QByteArray&)> build;
        QList<int> last;
    } unordered[] = {
        { "no date, one count", MemoryAreaKind::TroubleEvents,
            [](QByteArray& img) { fill(img, 0x60000, 0x10000, 0x00); }, {} },
        { "a restart dated 2000-01-01", MemoryAreaKind::PowerEvents, [=](QByteArray& img) { restarted(img, false); },
            { 101, 100 } },
        { "a restart whose dates are zero bytes", MemoryAreaKind::PowerEvents,
            [=](QByteArray& img) { restarted(img, true); }, { 101, 100 } },
    };
    for (const auto& c : unordered) {
        SCOPED_TRACE(c.name);
        QByteArray img = erasedImage();
        c.build(img);
        const MemoryArea& area = MemoryAreaOf(c.area);
        QList<int> blocks = MemoryWriteBlocks(DumpImage(img), area);
        if (!c.last.isEmpty())
            EXPECT_EQ(blocks.mid(blocks.size() - c.last.size()), c.last);
        std::sort(blocks.begin(), blocks.end());
        QList<int> every;
        for (int b = area.FirstBlock(); b <= area.LastBlock(); ++b)
            every << b;
        EXPECT_EQ(blocks, every);
    }
}
