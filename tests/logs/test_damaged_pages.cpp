// Damaged memories: erased bytes where records were written. Every used page
// of the trend areas is read by a log or named; a damaged memory never stores
// as if it were whole.
#include "DecodeAndStore.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "IntervalImages.h"
#include "LogCollectionContract.h"
#include "TestDatabase.h"
#include "TrendDataFile.h"
#include "clsAlarms.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "IntervalRing.h"
#include "modBinaryDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

namespace {

constexpr qint64 kArea = 0x40000;
constexpr qint64 kPage = 0x100;
constexpr int kPages = 256;

// A two-gas log's own summary: peaks at its start, its end when its records
// (gas 0 and gas 1 in turn, a minute apart) end, or end when given.
QByteArray ownSummary(const ImageDate& start, int records, std::optional<ImageDate> end = std::nullopt)
{
    ImageTrailerGas g0, g1;
    g0.maxDate = g0.minDate = g1.maxDate = g1.minDate = start.Bytes();
    g1.tag = 0x21;
    ImageDate last = start;
    if (end) {
        last = *end;
    } else {
        last.minute += records / 2;
        last.hour += last.minute / 60;
        last.minute %= 60;
        last.day += last.hour / 24;
        last.hour %= 24;
    }
    return ImageBuilder::Trailer({ g0, g1 }, last.Bytes());
}

// One two-gas log as the writer writes it: its header dated date, records
// of gas 0 and gas 1 in turn and one event, and when closed its own summary.
struct RingLog {
    ImageDate date;
    int records = 0;
    bool closed = true;
    std::optional<ImageDate> end;
    int number = 1; // its log number, as the writer counts them
    // where its header landed, filled as it is written
    qint64 at = -1;

    void WriteWith(RingWriter& w)
    {
        ImageHeader h = twoGasHeader();
        h.date = date;
        h.logNo = number;
        const QByteArray header = h.Bytes();
        w.Put(header);
        at = w.address - header.size();
        w.Put(ImageBuilder::DataMarker());
        for (int i = 0; i < records; ++i) {
            w.Put(ImageBuilder::ValueRun(i % 2, 1, i % 2 ? 209 : 100 + (i / 40) % 7));
            if (i == 5)
                w.Put(ImageBuilder::Event(0, 2, 10));
        }
        if (closed)
            w.Put(ownSummary(date, records, end));
    }
};

// What the ring stored of log against the same log written alone at its
// place by the same writer: never more samples than its own, none of
// another's, no summary of another's, partial where it is cut. Whether it
// was stored whole; nullopt (and a failure) where it was not stored at all.
template <class Log>
std::optional<bool> storedAsItsOwn(const Outcome& o, Log log)
{
    ImageBuilder blank;
    RingWriter again { blank, log.at, true };
    log.WriteWith(again);
    const Outcome alone = decodeAndStore(blank.Bytes());
    EXPECT_EQ(alone.logs.size(), 1);
    if (alone.logs.size() != 1)
        return std::nullopt;
    const QString name = alone.logs.firstKey();
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(o.logs.contains(name));
    if (!o.logs.contains(name))
        return std::nullopt;
    const StoredLog& own = alone.logs.first();
    const StoredLog& got = o.logs[name];
    EXPECT_LE(got.dcount, own.dcount) << "samples not its own";
    // (a log cut back may end on a sample of which one gas was read)
    EXPECT_TRUE(own.file.startsWith(got.file.chopped(qMin<qsizetype>(got.file.size(), kTrendRecordSize))))
        << "samples not its own";
    if ((own.lunchBreak & kClosedLogMark) == 0)
        EXPECT_EQ(got.lunchBreak & kClosedLogMark, 0) << "another log's summary";
    const bool whole = got == own || (got.dcount == own.dcount && got.file == own.file);
    if (!whole)
        EXPECT_NE(got.lunchBreak & kPartialLogMark, 0) << got.dcount << " of " << own.dcount << ", cut and not told";
    EXPECT_TRUE(whole || !o.named.empty()) << "cut, and nothing kept";
    return whole;
}

// A log of the given records, started at minute past the hour.
void putLog(RingWriter& w, int minute, int records, bool closed)
{
    ImageDate date;
    date.minute = minute;
    RingLog { date, records, closed }.WriteWith(w);
}
// Two logs in the first 8 pages, the newest still open.
QByteArray twoLogMemory()
{
    ImageBuilder img;
    RingWriter w { img, kArea };
    putLog(w, 1, 200, true);
    putLog(w, 2, 200, false);
    EXPECT_EQ(w.address >> 8, (kArea + 7 * kPage) >> 8) << "ends in the eighth page";
    return img.Bytes();
}

// A ring that has wrapped: a gap of erased pages (width pages from page
// gap; the writer erases 16-page sectors ahead of itself, so a gap ends at
// a sector start), behind it what is left of a log written over (leftover
// records, none: the first log's header begins the page after the gap),
// then four logs, the newest open up to the gap. Written from the gap's end
// on, the same logs wherever the gap stands. Width 0: a full ring, no page
// erased, the newest log ending right before the leftover.
QByteArray wrappedRing(int gap = 0x9F, int width = 1, int leftover = 90, int records = 4000)
{
    ImageBuilder img;
    const qint64 gapAt = kArea + gap * kPage;
    RingWriter w { img, kArea + (gap + width) % kPages * kPage };
    for (int i = 0; i < leftover; ++i)
        w.Put(ImageBuilder::ValueRun(i % 2, 1, 100));
    for (int n = 0; n < 3; ++n)
        putLog(w, 10 + n, records, true);
    ImageHeader h = twoGasHeader();
    h.date.minute = 20;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    for (int i = 0; w.address != gapAt; ++i)
        w.Put(ImageBuilder::ValueRun(i % 2, 1, 100 + (i / 30) % 5));
    return img.Bytes();
}

// The memory with a newer log (a day later than the others) written from
// page from over pages pages, as a writer that frees a page at a time
// writes it: each page erased before it is written, its records filling
// the last one.
QByteArray newerLogOver(const QByteArray& memory, int from, int pages, int day = 6)
{
    ImageBuilder img;
    img.Bytes() = memory;
    for (int p = 0; p < pages; ++p)
        img.Fill(kArea + (from + p) % kPages * kPage, kPage, 0xFF);
    const qint64 end = kArea + (from + pages) % kPages * kPage;
    RingWriter w { img, kArea + from * kPage };
    ImageHeader h = twoGasHeader();
    h.date.day = day;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    for (int i = 0; w.address != end; ++i)
        w.Put(ImageBuilder::ValueRun(i % 2, 1, 150 + i % 3));
    return img.Bytes();
}

int usedPages(const QByteArray& image)
{
    int used = 0;
    for (int i = 0; i < kPages; ++i)
        used += image.mid(static_cast<int>(kArea + i * kPage), kPage).count(char(0xFF)) != kPage;
    return used;
}

// Whether the image is itself a sound memory: one run of erased pages at
// most and no page that begins erased while it holds data. Such a memory
// cannot be told from one written that way.
bool looksSound(const QByteArray& image)
{
    int runs = 0;
    bool all = true;
    auto erased = [&](int i) {
        return image.mid(static_cast<int>(kArea + (i % kPages) * kPage), kPage).count(char(0xFF)) == kPage;
    };
    for (int i = 0; i < kPages; ++i) {
        const QByteArray page = image.mid(static_cast<int>(kArea + i * kPage), kPage);
        if (page.left(4) == QByteArray(4, char(0xFF)) && !erased(i))
            return false;
        all = all && erased(i);
        runs += erased(i) && !erased(i + kPages - 1);
    }
    return runs <= 1 || all;
}

} // namespace

// A damaged page start (four erased bytes) and a whole erased page at each used
// page of a two-log memory and of a full wrapped ring: every case stores each
// log whole or names at least one record; none would let the instrument be
// cleared with a log lost or cut short unseen.
TEST(DamagedPages, EveryCaseStoresWholeOrNamesARecord)
{
    // Some five hundred stores: their databases and files live in memory
    // where the machine has a memory file system, so the syncs cost nothing.
    const QByteArray tmp = qgetenv("TMPDIR");
    const auto restoreTmp = qScopeGuard([&] {
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    });
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    int whole = 0, named = 0, sound = 0, cases = 0;
    struct Memory {
        const char* what;
        QByteArray image;
        int logs;
        int used;
    };
    const Memory memories[] = {
        { "two logs in 8 pages", twoLogMemory(), 2, 8 },
        { "a full wrapped ring", wrappedRing(), 4, 255 },
    };
    for (const Memory& m : memories) {
        SCOPED_TRACE(m.what);
        const Outcome reference = decodeAndStore(m.image);
        ASSERT_TRUE(reference.named.empty());
        ASSERT_EQ(reference.logs.size(), m.logs);
        for (const StoredLog& s : reference.logs) {
            EXPECT_EQ(s.lunchBreak & kPartialLogMark, 0);
            EXPECT_GT(s.file.size(), 0);
        }
        EXPECT_EQ(usedPages(m.image), m.used);
        for (int i = 0; i < kPages; ++i) {
            const qint64 page = kArea + i * kPage;
            if (m.image.mid(static_cast<int>(page), kPage).count(char(0xFF)) == kPage)
                continue;
            for (const int erased : { 4, static_cast<int>(kPage) }) {
                SCOPED_TRACE(
                    QStringLiteral("%1 erased bytes at 0x%2").arg(erased).arg(page, 0, 16).toStdString());
                QByteArray image = m.image;
                image.replace(static_cast<int>(page), erased, QByteArray(erased, char(0xFF)));
                const Outcome o = decodeAndStore(image);
                ++cases;
                const bool stored = o.logs == reference.logs;
                if (!o.named.empty()) {
                    ++named;
                } else if (stored) {
                    ++whole;
                } else {
                    // Only a memory that reads as sound may store less without
                    // a word: what it holds is all it says, and each log it
                    // holds is stored as a log of its own, none marked cut.
                    EXPECT_TRUE(looksSound(image)) << "a log lost or cut unseen";
                    ++sound;
                    for (const StoredLog& s : o.logs)
                        EXPECT_EQ(s.lunchBreak & kPartialLogMark, 0);
                }
                // Whatever was stored of a log that is not whole is marked partial.
                for (auto it = o.logs.cbegin(); it != o.logs.cend(); ++it) {
                    const auto ref = reference.logs.constFind(it.key());
                    if (ref != reference.logs.cend() && !(*ref == *it) && !o.named.empty())
                        EXPECT_EQ(it->lunchBreak & kPartialLogMark, kPartialLogMark)
                            << it.key().toStdString();
                }
            }
        }
    }
    std::cout << "damaged-page table: " << cases << " cases, " << whole << " store every log whole, " << named
              << " name a record, " << sound << " read as a sound memory of shorter logs" << std::endl;
}

namespace {

// How the cases of one table came out.
struct Tally {
    int cases = 0, whole = 0, named = 0, neither = 0;
    int openEnd = 0; // of neither: the open newest log read as ending earlier
    QMap<QString, int> why; // of neither: why it reads as a sound memory
    void print(const char* table) const
    {
        std::cout << table << ": " << cases << " cases, " << whole << " store every log whole, " << named
                  << " name a record, " << neither << " do neither (" << openEnd
                  << " the open newest log ending earlier";
        for (auto it = why.cbegin(); it != why.cend(); ++it)
            std::cout << ", " << it.value() << " " << it.key().toStdString();
        std::cout << ")" << std::endl;
    }
};

// One damaged memory against the sound one it came from: each log stored
// whole, or a record named; what is stored of a log that is not whole is
// marked partial. A case that does neither must still have lost nothing
// (every log stored with all its samples and events, none marked partial):
// only the values read differ, as in a sound memory written with them.
// why: how the damaged memory may read as a sound one, when it may (its
// values lie in a header or a sample; the record erased was the last before
// a summary or header that the page could not have held); nullptr when not.
// openEnd: the damage may make the open newest log read as ending earlier.
void judge(Tally& t, const Outcome& reference, const Outcome& o, const char* why, bool openEnd = false)
{
    ++t.cases;
    if (!o.named.empty()) {
        ++t.named;
        for (auto it = o.logs.cbegin(); it != o.logs.cend(); ++it) {
            const auto ref = reference.logs.constFind(it.key());
            if (ref != reference.logs.cend() && ref->dcount > it->dcount)
                EXPECT_EQ(it->lunchBreak & kPartialLogMark, kPartialLogMark) << it.key().toStdString();
        }
        return;
    }
    if (o.logs == reference.logs) {
        ++t.whole;
        return;
    }
    ++t.neither;
    const int openEndBefore = t.openEnd;
    QList<int> stored, expected;
    for (const StoredLog& s : o.logs) {
        stored << s.dcount;
        EXPECT_EQ(s.lunchBreak & kPartialLogMark, 0);
    }
    for (const StoredLog& s : reference.logs)
        expected << s.dcount;
    // The newest log still being recorded may read as one that stopped a
    // record or a page earlier: erased memory after its last record is
    // where its next record would go.
    for (auto it = reference.logs.cbegin(); openEnd && it != reference.logs.cend(); ++it) {
        const auto now = o.logs.constFind(it.key());
        if ((it->lunchBreak & kClosedLogMark) == 0 && now != o.logs.cend() && now->dcount <= it->dcount
            && !(*now == *it)) {
            ++t.openEnd;
            expected.removeOne(it->dcount);
            stored.removeOne(now->dcount);
        }
    }
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected) << "a log or part of one lost without a word";
    if (o.logs != reference.logs && t.openEnd == openEndBefore) {
        EXPECT_NE(why, nullptr) << "logs stored otherwise without a word";
        ++t.why[QString::fromLatin1(why ? why : "unexplained")];
    }
}

// The used pages of the interval area.
QList<int> usedPageList(const QByteArray& image)
{
    QList<int> out;
    for (int i = 0; i < kPages; ++i)
        if (image.mid(static_cast<int>(kArea + i * kPage), kPage).count(char(0xFF)) != kPage)
            out << i;
    return out;
}

// Addresses of the log headers in the interval area, in address order.
QList<qint64> headerAddresses(const QByteArray& image)
{
    QList<qint64> out;
    for (qint64 a = kArea; a + 4 < kArea + kPages * kPage; ++a)
        if (static_cast<quint8>(image[a]) == 0xEE && static_cast<quint8>(image[a + 1]) == 0xEE
            && (image[a + 4] == 0x00 || image[a + 4] == 0x40) && (a % kPage) + 60 < kPage)
            out << a;
    return out;
}

} // namespace

// FF FF FF FF at each record position of the used pages: the page's padding
// only where the rest of the page is erased, damage otherwise. The pages are
// dealt out to a few parts that run apart, so the table does not hold up a
// sanitizer run alone.
struct ErasedRecordPart {
    int memory; // 0: two logs in 8 pages, 1: a full wrapped ring
    int part;
};
constexpr int kErasedRecordParts = 4;

class ErasedRecordAtEachPosition : public ::testing::TestWithParam<ErasedRecordPart> { };

TEST_P(ErasedRecordAtEachPosition, StoresWholeOrNamesARecord)
{
    const TmpInMemory inMemory;
    struct Memory {
        const char* what;
        QByteArray image;
        int pageStep; // every page, or a sample of the wrapped ring's
    };
    const Memory m = GetParam().memory == 0 ? Memory { "two logs in 8 pages", twoLogMemory(), 1 }
                                            : Memory { "a full wrapped ring", wrappedRing(), 16 };
    SCOPED_TRACE(m.what);
    Tally t;
    const Outcome reference = decodeAndStore(m.image);
    ASSERT_TRUE(reference.named.empty());
    const QList<int> used = usedPageList(m.image);
    const QList<qint64> headers = headerAddresses(m.image);
    const int headerSize = static_cast<int>(twoGasHeader().Bytes().size());
    for (int k = GetParam().part * m.pageStep; k < used.size(); k += kErasedRecordParts * m.pageStep) {
        for (int pos = 4; pos < kPage; pos += 4) {
            const qint64 at = kArea + used[k] * kPage + pos;
            SCOPED_TRACE(QStringLiteral("FF FF FF FF at 0x%1").arg(at, 0, 16).toStdString());
            QByteArray image = m.image;
            image.replace(static_cast<int>(at), 4, QByteArray(4, char(0xFF)));
            bool inHeader = false;
            for (const qint64 h : headers)
                inHeader = inHeader || (at + 4 > h && at < h + headerSize);
            const qint64 next = (at | 0xFF) + 1 == kArea + kPages * kPage ? kArea : (at | 0xFF) + 1;
            const bool beforeMarker = at + 4 == (at | 0xFF) + 1 && static_cast<quint8>(m.image[next]) == 0xEE
                && static_cast<quint8>(m.image[next + 1]) == 0xEE;
            judge(t, reference, decodeAndStore(image),
                inHeader           ? "other values in a header"
                    : beforeMarker ? "the last record before a summary or header that begins the next page"
                                   : nullptr,
                true);
        }
    }
    t.print(QStringLiteral("%1, part %2").arg(QLatin1String(m.what)).arg(GetParam().part).toLatin1().constData());
}

INSTANTIATE_TEST_SUITE_P(DamagedPages, ErasedRecordAtEachPosition,
    ::testing::Values(ErasedRecordPart { 0, 0 }, ErasedRecordPart { 0, 1 }, ErasedRecordPart { 0, 2 },
        ErasedRecordPart { 0, 3 }, ErasedRecordPart { 1, 0 }, ErasedRecordPart { 1, 1 }, ErasedRecordPart { 1, 2 },
        ErasedRecordPart { 1, 3 }),
    [](const ::testing::TestParamInfo<ErasedRecordPart>& info) {
        return std::string(info.param.memory == 0 ? "TwoLogs" : "WrappedRing") + "Part"
            + std::to_string(info.param.part);
    });

// Each byte of a log header changed (to its complement): the log is stored
// whole or a record is named; a header that still reads as one is a header
// of other values, which no walk can tell.
TEST(DamagedPages, EachHeaderByteChangedStoresWholeOrNamesARecord)
{
    const TmpInMemory inMemory;
    struct Memory {
        const char* what;
        QByteArray image;
        int headers; // the first ones of the area
    };
    const Memory memories[] = {
        { "two logs in 8 pages", twoLogMemory(), 2 },
        { "a full wrapped ring", wrappedRing(), 2 },
    };
    const int headerSize = static_cast<int>(twoGasHeader().Bytes().size());
    for (const Memory& m : memories) {
        SCOPED_TRACE(m.what);
        Tally t;
        const Outcome reference = decodeAndStore(m.image);
        ASSERT_TRUE(reference.named.empty());
        const QList<qint64> headers = headerAddresses(m.image);
        ASSERT_GE(headers.size(), m.headers);
        for (int h = 0; h < m.headers; ++h) {
            for (int i = 0; i < headerSize; ++i) {
                const qint64 at = headers[h] + i;
                SCOPED_TRACE(QStringLiteral("byte 0x%1 changed").arg(at, 0, 16).toStdString());
                QByteArray image = m.image;
                image[at] = static_cast<char>(~static_cast<quint8>(image[at]));
                judge(t, reference, decodeAndStore(image), "other values in a header");
            }
        }
        t.print(m.what);
    }
}

// Each alarm slot's header and samples damaged: four erased bytes at its
// start, at its header's gas block, and inside its samples; one byte of
// its header and one of its samples changed.
TEST(DamagedPages, EachAlarmSlotDamagedStoresWholeOrNamesARecord)
{
    const TmpInMemory inMemory;
    constexpr qint64 kRing = 0x10000, kSlot = 0x3000;
    ImageBuilder img;
    for (int slot = 0; slot < 4; ++slot) {
        ImageHeader h;
        h.logNo = slot;
        h.interval = 10;
        h.date = ImageDate { 13, 10, slot + 1, 14, 3, 9 };
        img.PutAlarmTrend(slot, h);
    }
    const Outcome reference = decodeAndStore<clsAlarms>(img.Bytes());
    ASSERT_TRUE(reference.named.empty());
    ASSERT_EQ(reference.logs.size(), 4);
    struct Damage {
        const char* what;
        qint64 offset;
        bool erase; // four erased bytes, or one byte changed
        bool values; // what is left may be values a sound memory holds
    };
    const Damage damages[] = {
        { "erased header start", 0, true, false },
        { "erased gas block", 60, true, true },
        { "erased samples", 384 + 16 * 100, true, true },
        { "erased last sample", 384 + 16 * 719, true, true },
        { "header kind changed", 4, false, true },
        { "header date changed", 60 + 26 + 1, false, true },
        { "a sample's mask changed", 384 + 16 * 10 + 1, false, true },
        { "data after the samples", 384 + 16 * 720 + 8, false, false },
    };
    Tally t;
    for (int slot = 0; slot < 4; ++slot) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(QStringLiteral("slot %1: %2").arg(slot).arg(QLatin1String(d.what)).toStdString());
            QByteArray image = img.Bytes();
            const qint64 at = kRing + slot * kSlot + d.offset;
            if (d.erase)
                image.replace(static_cast<int>(at), 4, QByteArray(4, char(0xFF)));
            else
                image[at] = static_cast<char>(~static_cast<quint8>(image[at]));
            const Outcome o = decodeAndStore<clsAlarms>(image);
            // bytes no sound memory holds there are named, whatever was stored
            if (!d.values)
                EXPECT_FALSE(o.named.empty());
            judge(t, reference, o, d.values ? "other values in a header or sample" : nullptr);
        }
    }
    t.print("alarm slots");
}

// A sound ring that has gone round, its gap of any length a writer leaves
// (one page freed at a time, up to sectors erased ahead: 80 pages) standing
// anywhere, across the area's end too, whatever its alignment: every log is
// stored as with the gap in the middle, nothing is named, so the instrument
// is cleared.
TEST(DamagedPages, ASoundRingIsStoredWholeWhereverItsGapStands)
{
    const TmpInMemory inMemory;
    for (const int width : { 1, 3, 17, 64, 79, 80 }) {
        // Logs that leave room for the widest gaps.
        const int records = width > 40 ? 2500 : 4000;
        const Outcome reference = decodeAndStore(wrappedRing(0xA0 - width, width, 90, records));
        ASSERT_TRUE(reference.named.empty());
        ASSERT_EQ(reference.logs.size(), 4);
        for (int at = 0; at < kPages; at += 11) {
            SCOPED_TRACE(QStringLiteral("%1 erased pages from 0x%2").arg(width).arg(kArea + at * kPage, 0, 16)
                             .toStdString());
            const Outcome o = decodeAndStore(wrappedRing(at, width, 90, records));
            EXPECT_TRUE(o.named.empty()) << "0x" << std::hex << (o.named.empty() ? 0 : o.named.front().address)
                                         << " named";
            EXPECT_TRUE(o.logs == reference.logs) << "every log stored as the memory holds it";
        }
    }
}

// The first log header after the gap of a ring that has gone round, damaged
// byte by byte (each byte changed, four erased bytes from each): its log is
// stored whole, or a record is named (and the instrument kept). A header
// that no longer reads as one is never taken for what is left of a log the
// ring wrote over: only records whose header the writer erased are that.
// The header begins the page after the gap, or follows such a leftover.
TEST(DamagedPages, TheFirstHeaderAfterTheGapDamagedIsStoredOrNamed)
{
    const TmpInMemory inMemory;
    const int headerSize = static_cast<int>(twoGasHeader().Bytes().size());
    for (const int leftover : { 0, 90 }) {
        SCOPED_TRACE(leftover ? "after a leftover" : "at the start of the page after the gap");
        const QByteArray sound = wrappedRing(0x9F, 1, leftover);
        const Outcome reference = decodeAndStore(sound);
        ASSERT_TRUE(reference.named.empty());
        ASSERT_EQ(reference.logs.size(), 4);
        qint64 header = -1;
        for (const qint64 h : headerAddresses(sound))
            if (header < 0 && h >= kArea + 0xA0 * kPage)
                header = h;
        ASSERT_EQ(header == kArea + 0xA0 * kPage, leftover == 0);
        Tally t;
        for (const bool erase : { false, true }) {
            for (int i = 0; i < headerSize; ++i) {
                SCOPED_TRACE(QStringLiteral("%1 at header byte %2").arg(erase ? "FF FF FF FF" : "changed").arg(i)
                                 .toStdString());
                QByteArray image = sound;
                if (erase)
                    image.replace(static_cast<int>(header + i), 4, QByteArray(4, char(0xFF)));
                else
                    image[header + i] = static_cast<char>(~static_cast<quint8>(image[header + i]));
                // Damage that leaves its marker and kind byte leaves a header,
                // read with other values.
                const auto touches = [&](int b) { return erase ? b >= i && b < i + 4 : b == i; };
                const bool markerKept = !touches(0) && !touches(1) && !touches(4);
                judge(t, reference, decodeAndStore(image), markerKept ? "other values in a header" : nullptr);
            }
        }
        t.print(leftover ? "first header after the gap, after a leftover" : "first header after the gap");
    }
}

namespace {

bool namedFor(const Outcome& o, int reason)
{
    return std::any_of(o.named.begin(), o.named.end(), [&](const UnreadRecord& r) { return r.reason == reason; });
}

// The names of the stored logs that are not among those of reference.
QStringList strangeLogs(const Outcome& reference, const Outcome& o)
{
    QStringList out;
    for (auto it = o.logs.cbegin(); it != o.logs.cend(); ++it)
        if (!reference.logs.contains(it.key()))
            out << it.key();
    return out;
}

} // namespace

// One page erased whole at each used page of a ring that never went round
// (its first page, the header page of its first log, included) and of one
// that did: every log is stored whole, or a record is named. Only the page
// the writer wrote last may go without a word: the memory then reads as the
// same one before that page was written (its newest log ends earlier).
TEST(DamagedPages, AnErasedPageAtEachUsedPositionIsNamedOrStoredWhole)
{
    const TmpInMemory inMemory;
    struct Memory {
        const char* what;
        QByteArray image;
        int lastWritten; // the page the writer wrote last
    };
    const Memory memories[] = {
        { "a ring that never went round", twoLogMemory(), 7 },
        { "a ring that went round", wrappedRing(), 0x9E },
    };
    for (const Memory& m : memories) {
        SCOPED_TRACE(m.what);
        const Outcome reference = decodeAndStore(m.image);
        ASSERT_TRUE(reference.named.empty());
        Tally t;
        for (const int page : usedPageList(m.image)) {
            SCOPED_TRACE(QStringLiteral("page 0x%1 erased").arg(kArea + page * kPage, 0, 16).toStdString());
            QByteArray image = m.image;
            image.replace(static_cast<int>(kArea + page * kPage), kPage, QByteArray(kPage, char(0xFF)));
            judge(t, reference, decodeAndStore(image), nullptr, page == m.lastWritten);
        }
        t.print(m.what);
    }
}

// What lies behind a gap is passed over as what is left of a log the ring
// wrote over only where the memory shows the ring went round: one erased
// run, of any alignment, no longer than the longest a writer leaves. A
// longer run (the erased part of a ring that never went round) or a second
// one leaves those records named, and the instrument is kept; every log is
// stored.
TEST(DamagedPages, ALeftoverIsPassedOverOnlyBehindOneWritersGap)
{
    const TmpInMemory inMemory;
    // A ring that never went round, written from a sector start: records
    // without their header there, then two logs; every other page erased.
    const auto unwrapped = [] {
        ImageBuilder img;
        RingWriter w { img, kArea + 0x10 * kPage };
        for (int i = 0; i < 90; ++i)
            w.Put(ImageBuilder::ValueRun(i % 2, 1, 100));
        putLog(w, 10, 500, true);
        putLog(w, 20, 300, false);
        return img.Bytes();
    };
    // A second erased run: a page of the oldest log's records, inside its
    // data, erased too.
    const auto twoRuns = [] {
        QByteArray image = wrappedRing(0x9F, 1, 90, 4000);
        image.replace(static_cast<int>(kArea + 0xB0 * kPage), kPage, QByteArray(kPage, char(0xFF)));
        return image;
    };
    const struct {
        const char* what;
        QByteArray image;
        qint64 leftover; // -1: passed over; 0: named with the erased page before it
        int logs;
    } cases[] = {
        { "one page, ending at a sector start", wrappedRing(0x9F, 1), -1, 4 },
        { "one page, ending inside a sector", wrappedRing(0xA0, 1), -1, 4 },
        { "one page, then 16 bytes of the oldest log", wrappedRing(0xC0, 1, 4), -1, 4 },
        { "three pages, ending inside a sector", wrappedRing(0x9E, 3), -1, 4 },
        { "seventeen pages", wrappedRing(0x8F, 17), -1, 4 },
        { "eighty pages, the longest a writer leaves", wrappedRing(0x50, 80, 90, 2500), -1, 4 },
        { "eighty-one pages", wrappedRing(0x4F, 81, 90, 2500), kArea + 0xA0 * kPage, 4 },
        { "the rest of a ring that never went round", unwrapped(), kArea + 0x10 * kPage, 2 },
        { "a second erased run", twoRuns(), 0, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = decodeAndStore(c.image);
        const bool named = std::any_of(o.named.begin(), o.named.end(), [&](const UnreadRecord& r) {
            return r.address == c.leftover;
        });
        if (c.leftover < 0)
            EXPECT_TRUE(o.named.empty()) << "0x" << std::hex << o.named.front().address << " named";
        else if (c.leftover == 0)
            EXPECT_FALSE(o.named.empty());
        else
            EXPECT_TRUE(named) << "the leftover is not named";
        EXPECT_EQ(o.logs.size(), c.logs);
    }
}

// A full ring with no erased page (the writer wrote its last unit and has
// not erased ahead yet), its newest log running over the area's end or
// ending in the middle before what is left of the oldest: the bytes before
// the first header are named as such, each log that does not end with its
// summary is stored as partial and named, and the closed logs are stored
// whole. Downloaded again, it says the same: the instrument is kept until it
// records on or is cleared by hand, as the text says.
TEST(DamagedPages, AFullRingWithoutAnErasedPageNamesWhatItCannotPlace)
{
    const TmpInMemory inMemory;
    const Outcome reference = decodeAndStore(wrappedRing());
    ASSERT_TRUE(reference.named.empty());
    for (const int start : { 0x20, 0xA0, 0x00 }) {
        for (const int leftover : { 90, 0 }) {
            SCOPED_TRACE(QStringLiteral("written from page 0x%1, %2 leftover records")
                             .arg(start, 0, 16)
                             .arg(leftover)
                             .toStdString());
            const QByteArray image = wrappedRing(start, 0, leftover);
            ASSERT_EQ(usedPages(image), kPages);
            const Outcome o = decodeAndStore(image);
            EXPECT_FALSE(o.named.empty());
            EXPECT_TRUE(std::all_of(o.named.begin(), o.named.end(), [](const UnreadRecord& r) {
                return FullRingReason(r.reason);
            })) << "a full ring is no damage";
            EXPECT_EQ(strangeLogs(reference, o), QStringList());
            for (auto it = o.logs.cbegin(); it != o.logs.cend(); ++it) {
                const bool partial = (it->lunchBreak & kPartialLogMark) != 0;
                const bool closed = (it->lunchBreak & kClosedLogMark) != 0;
                EXPECT_TRUE(partial || (closed && *it == reference.logs.value(it.key())))
                    << it.key().toStdString() << " stored neither whole nor partial";
            }
            const auto newest = o.logs.constFind(QStringLiteral("iv05142009_SN123"));
            ASSERT_NE(newest, o.logs.cend());
            EXPECT_NE(newest->lunchBreak & kPartialLogMark, 0) << "the newest log";
        }
    }
}

namespace {

// A full ring of older logs (a leftover, four logs closed or not, then one
// open to the area's end), and over it a newer log (a day later) written
// from page from over pages pages, its records filling them: the writer
// frees one page at a time, so no page is erased.
QByteArray overwrittenFullRing(int from, int pages, bool closed)
{
    ImageBuilder img;
    RingWriter w { img, kArea };
    for (int i = 0; i < 90; ++i)
        w.Put(ImageBuilder::ValueRun(i % 2, 1, 100));
    for (int n = 0; n < 4; ++n)
        putLog(w, 10 + n, 2000, closed);
    ImageHeader h = twoGasHeader();
    h.date.minute = 20;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    while (w.address != kArea)
        w.Put(ImageBuilder::ValueRun(0, 1, 100));
    return newerLogOver(img.Bytes(), from, pages);
}

} // namespace

// A full ring with no erased page whose newest log was written over older
// ones: nothing shows where it ends, so it never takes in what follows it
// (an older log's records and summary, an older header, what lies at the
// area's start before an older log): it is stored as partial with its
// first page, what follows that page is named, every log stored is one of
// the memory's own, and the instrument is kept.
TEST(DamagedPages, TheNewestLogOfAFullRingNeverRunsOnIntoAnOlderOne)
{
    const TmpInMemory inMemory;
    const struct {
        const char* what;
        int from;
        int pages;
        bool closed;
    } cases[] = {
        { "into an older log's records and summary", 0x00, 4, true },
        { "into an older log's header", 0x00, 4, false },
        { "written from the middle, into an older summary", 0x70, 9, true },
        { "over the area's end, into what lies before an older log", 0xFA, 6, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray image = overwrittenFullRing(c.from, c.pages, c.closed);
        ASSERT_EQ(usedPages(image), kPages);
        // The newer log's first page alone, in an otherwise erased ring.
        QByteArray firstPage(image.size(), char(0xFF));
        const int first = static_cast<int>(kArea + c.from * kPage);
        firstPage.replace(first, kPage, image.mid(first, kPage));
        const Outcome alone = decodeAndStore(firstPage);
        ASSERT_EQ(alone.logs.size(), 1);
        const QString newer = alone.logs.firstKey();

        const Outcome o = decodeAndStore(image);
        ASSERT_TRUE(o.logs.contains(newer));
        const StoredLog& log = o.logs[newer];
        EXPECT_NE(log.lunchBreak & kPartialLogMark, 0);
        EXPECT_EQ(log.lunchBreak & kClosedLogMark, 0) << "an older log's summary taken";
        EXPECT_EQ(log.dcount, alone.logs[newer].dcount) << "samples beyond its first page";
        EXPECT_EQ(log.file, alone.logs[newer].file);
        EXPECT_TRUE(namedFor(o, UnreadReason::FullRingRest));
        const qint64 rest = kArea + (c.from + 1) % kPages * kPage;
        const auto named = std::find_if(o.named.begin(), o.named.end(), [&](const UnreadRecord& r) {
            return r.reason == UnreadReason::FullRingRest && r.address == rest;
        });
        ASSERT_NE(named, o.named.end()) << "named from the page after its first";
        // its row says its rest is kept on the instrument, and how much
        EXPECT_EQ(
            log.lunchBreak & (kFirstPageLogMark | kRestKeptLogMark), kFirstPageLogMark | kRestKeptLogMark);
        EXPECT_EQ(RestKeptOfRow(log.keptRest), named->detail.toLongLong());
        EXPECT_GT(log.keptRest, 0);
    }
}

// That newest log, cut back to its first page, is brought up to date by a
// later download in which the instrument recorded on and began a newer log
// after it: its records then end where the newer one begins. One row, all
// its samples, no second log.
TEST(DamagedPages, TheNewestLogOfAFullRingIsBroughtUpToDateOnceANewerOneFollowsIt)
{
    const TmpInMemory inMemory;
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    const QByteArray first = overwrittenFullRing(0x00, 4, true);
    const Outcome before = decodeAndStoreIn(db, first);
    QByteArray later = newerLogOver(newerLogOver(first, 0x00, 8), 0x08, 2, 7);
    // the newer one still being recorded: the rest of its page not yet written
    later.replace(static_cast<int>(kArea + 0x0A * kPage - 40), 40, QByteArray(40, char(0xFF)));
    const Outcome alone = decodeAndStore(later);
    const Outcome after = decodeAndStoreIn(db, later);
    ASSERT_EQ(before.logs.size() + 1, after.logs.size()) << "the newer log, and no second row of the first";
    // The log of the 6th, its first page stored before.
    const auto cut = std::find_if(before.logs.keyBegin(), before.logs.keyEnd(),
        [](const QString& name) { return name.startsWith(QStringLiteral("iv06")); });
    ASSERT_NE(cut, before.logs.keyEnd());
    EXPECT_NE(before.logs[*cut].lunchBreak & kPartialLogMark, 0);
    EXPECT_NE(before.logs[*cut].lunchBreak & kRestKeptLogMark, 0);
    // stored whole now: nothing of it kept, no partial mark
    EXPECT_EQ(after.logs[*cut].lunchBreak & (kPartialLogMark | kFirstPageLogMark | kRestKeptLogMark), 0);
    EXPECT_EQ(after.logs[*cut].keptRest, 0);
    EXPECT_GT(after.logs[*cut].dcount, before.logs[*cut].dcount);
    EXPECT_EQ(after.logs[*cut].dcount, alone.logs[*cut].dcount);
    EXPECT_EQ(after.logs[*cut].file, alone.logs[*cut].file);
}

// Bytes that only look like a log header (a record's word changed to
// EE EE before a record that begins 00) and a header whose end tag changed
// are named, and no row nor file is made of them: each stored log is one of
// the memory's own.
TEST(DamagedPages, AHeaderThatCannotBeReadStoresNoRow)
{
    const TmpInMemory inMemory;
    ImageBuilder img;
    RingWriter w { img, kArea };
    ImageHeader ranged = twoGasHeader();
    ranged.endTag = 0x08; // with range words: another end tag reads a date of them
    PutLog(w, 40, true, 100, ranged);
    ranged.date.minute = 4;
    PutLog(w, 40, false, 100, ranged);
    const QByteArray memory = img.Bytes();
    const Outcome reference = decodeAndStore(memory);
    ASSERT_TRUE(reference.named.empty());
    ASSERT_EQ(reference.logs.size(), 2);
    const QList<qint64> headers = headerAddresses(memory);
    ASSERT_EQ(headers.size(), 2);
    const int endTag = 60 + 2 * 26;
    ASSERT_EQ(static_cast<quint8>(memory[headers[0] + endTag]), 0x08);
    int cases = 0;
    auto check = [&](const QByteArray& image) {
        ++cases;
        const Outcome o = decodeAndStore(image);
        EXPECT_FALSE(o.named.empty());
        EXPECT_EQ(strangeLogs(reference, o), QStringList());
    };
    for (const qint64 h : headers) {
        for (const int tag : { 0x00, 0x0A, 0x26, 0xF7, 0xFF }) {
            SCOPED_TRACE(QStringLiteral("end tag of 0x%1 changed to %2").arg(h, 0, 16).arg(tag).toStdString());
            QByteArray image = memory;
            image[h + endTag] = static_cast<char>(tag);
            check(image);
        }
        // the first gas tag changed: no gas block, the end tag stands there
        SCOPED_TRACE(QStringLiteral("gas tag of 0x%1 changed").arg(h, 0, 16).toStdString());
        QByteArray image = memory;
        image[h + 60] = static_cast<char>(0x01);
        check(image);
    }
    // each record of the first log's second page whose next record begins 00
    const qint64 page = kArea + kPage;
    for (qint64 at = page; at + 8 <= page + kPage; at += 4) {
        if (static_cast<quint8>(memory[at + 4]) != 0x00 || static_cast<quint8>(memory[at]) == 0xFF)
            continue;
        SCOPED_TRACE(QStringLiteral("record at 0x%1 begins EE EE").arg(at, 0, 16).toStdString());
        QByteArray image = memory;
        image[at] = image[at + 1] = static_cast<char>(0xEE);
        check(image);
    }
    EXPECT_GT(cases, 40);
}

// The alarm trend walk: a slot header whose end tag changed (to one that
// reads a date of the range words) is named and stores no row.
TEST(DamagedPages, AnAlarmHeaderThatCannotBeReadStoresNoRow)
{
    const TmpInMemory inMemory;
    constexpr qint64 kRing = 0x10000;
    ImageBuilder img;
    for (int slot = 0; slot < 2; ++slot) {
        ImageHeader h;
        h.logNo = slot;
        h.interval = 10;
        h.endTag = 0x08;
        h.date = ImageDate { 13, 10, slot + 1, 14, 3, 9 };
        img.PutAlarmTrend(slot, h);
    }
    const Outcome reference = decodeAndStore<clsAlarms>(img.Bytes());
    ASSERT_TRUE(reference.named.empty());
    ASSERT_EQ(reference.logs.size(), 2);
    for (const int tag : { 0x00, 0x0A, 0xF7 }) {
        SCOPED_TRACE(tag);
        QByteArray image = img.Bytes();
        image[kRing + 60 + 26] = static_cast<char>(tag);
        const Outcome o = decodeAndStore<clsAlarms>(image);
        EXPECT_FALSE(o.named.empty());
        EXPECT_EQ(strangeLogs(reference, o), QStringList());
        EXPECT_EQ(o.logs.size(), 1);
    }
}

// Full rings as a writer that frees one page at a time leaves them: logs
// written round the ring, the newest closed (its summary, then the rest of
// its page erased and what is left of the log it went over), open with the
// rest of its page erased, or open up to a page's end; written from several
// places, so that logs cross the area's end, one ending on its last page; the
// newest dated as the clock left it. Every log whose header is left is
// stored as it alone would be, sample by sample, the one across the end too;
// no log is ever longer than its own or closed by another's summary. Where
// the ring shows its writer, the check before a clear reads there alone, and
// nothing is named but what lies behind a log still being recorded.
TEST(FullRings, EveryLogIsStoredAsItsOwnWhateverTheClockDid)
{
    const TmpInMemory inMemory;
    enum Newest { Closed, OpenMidPage, OpenToPageEnd };
    const struct Clock {
        const char* what;
        ImageDate date;
        std::optional<ImageDate> end; // the newest log's summary end, when closed
    } clocks[] = {
        { "the clock right", { 13, 10, 9, 8, 0, 0 }, std::nullopt },
        { "set back a day", { 13, 10, 7, 20, 0, 0 }, std::nullopt },
        { "set back before the older logs", { 12, 1, 2, 3, 4, 5 }, std::nullopt },
        { "reset to 2000", { 0, 1, 1, 0, 0, 0 }, std::nullopt },
        { "reset to zero bytes", { 0, 0, 0, 0, 0, 0 }, ImageDate { 0, 0, 0, 0, 30, 0 } },
        { "set back during the log", { 13, 10, 9, 8, 0, 0 }, ImageDate { 13, 10, 9, 7, 0, 0 } },
    };
    for (const int from : { 0x00, 0x37, 0xE9 }) {
        for (const Newest newest : { Closed, OpenMidPage, OpenToPageEnd }) {
            for (const Clock& clock : clocks) {
                SCOPED_TRACE(QStringLiteral("written from page 0x%1, newest %2, %3")
                                 .arg(from, 0, 16)
                                 .arg(newest == Closed ? "closed" : newest == OpenMidPage ? "open" : "open to a page's end")
                                 .arg(QLatin1String(clock.what))
                                 .toStdString());
                ImageBuilder img;
                RingWriter w { img, kArea + from * kPage, true };
                std::vector<RingLog> logs;
                // older logs, a day apart, until the ring has gone round
                for (int n = 0; n < 9; ++n) {
                    RingLog log { ImageDate { 13, 9, 20 + n, 10, 0, 0 }, 1700 + 90 * n, n % 3 != 1 };
                    log.number = 101 + n;
                    log.WriteWith(w);
                    logs.push_back(log);
                }
                // the newest, over the oldest
                RingLog last { clock.date, 300, newest == Closed, clock.end };
                last.number = 110;
                // a summary followed by its page's erased rest and what no log
                // begins with is the newest's own, whatever its clock did
                const bool stopShows = newest == OpenMidPage || newest == Closed;
                if (newest == OpenToPageEnd) {
                    last.records = 0;
                    last.WriteWith(w);
                    for (int i = 0; w.address % kPage != 0 || i < 300; ++i, ++last.records)
                        w.Put(ImageBuilder::ValueRun(i % 2, 1, i % 2 ? 209 : 100 + (i / 40) % 7));
                } else {
                    last.WriteWith(w);
                }
                logs.push_back(last);
                ASSERT_EQ(usedPages(img.Bytes()), kPages) << "the ring went round";
                if (newest == OpenMidPage)
                    ASSERT_GE(kPage - (w.address - kArea) % kPage, 20) << "its page's rest is erased";

                // where the check before a clear reads: the writer's stop, where it shows
                const QList<MemoryWritePlace> places
                    = MemoryWritePlaces(DumpImage(img.Bytes()), MemoryAreaOf(MemoryAreaKind::IntervalTrends));
                const qint64 page = (w.address - 1) & ~(kPage - 1);
                const qint64 next = kArea + (page + kPage - kArea) % (kPages * kPage);
                if (!stopShows) {
                    EXPECT_EQ(places.size(), kPages) << "every page may be the next";
                    // the logs' numbers show the newest: where it may end is read last
                    EXPECT_TRUE(places.contains(MemoryWritePlace { page, next, true }));
                } else {
                    EXPECT_EQ(places, QList<MemoryWritePlace>({ { page, next } }));
                }

                const Outcome o = decodeAndStore(img.Bytes());
                // each log whose header the newest left, alone in an erased ring
                for (size_t k = 0; k < logs.size(); ++k) {
                    const RingLog& log = logs[k];
                    if (img.Bytes().mid(static_cast<int>(log.at), 2) != QByteArray("\xEE\xEE", 2))
                        continue;
                    const std::optional<bool> whole = storedAsItsOwn(o, log);
                    // Where the ring does not show its writer, the newest may have
                    // run on: it may be cut, and says so. The others are whole.
                    if (whole && (k + 1 < logs.size() || stopShows))
                        EXPECT_TRUE(*whole) << "not stored whole";
                }
                if (newest == Closed && stopShows)
                    EXPECT_TRUE(o.named.empty()) << "0x" << std::hex
                                                 << (o.named.empty() ? 0 : o.named.front().address) << " named";
                if (newest == OpenMidPage) {
                    // what lies behind a log still being recorded: kept, no damage
                    const qint64 behind = kArea + (((w.address - 1) & ~(kPage - 1)) + kPage - kArea) % (kPages * kPage);
                    ASSERT_EQ(o.named.size(), 1u);
                    EXPECT_EQ(o.named.front().reason, UnreadReason::FullRingBehindRecording);
                    EXPECT_EQ(o.named.front().address, behind);
                }
                EXPECT_LE(o.logs.size(), logs.size());
            }
        }
    }
}

// In a full ring that shows its writer, the newest log still being recorded
// at one download and closed at the next: one row, stored whole both times,
// closed at the second.
TEST(FullRings, ALogOpenAtOneDownloadAndClosedAtTheNextIsOneRow)
{
    const TmpInMemory inMemory;
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    ImageBuilder img;
    RingWriter w { img, kArea + 0x37 * kPage, true };
    for (int n = 0; n < 9; ++n)
        RingLog { ImageDate { 13, 9, 20 + n, 10, 0, 0 }, 1700 + 90 * n }.WriteWith(w);
    RingLog newest { ImageDate { 13, 10, 9, 8, 0, 0 }, 300, false };
    newest.WriteWith(w);
    ASSERT_TRUE(FullRingWriterStop(DumpImage(img.Bytes())).Shown());
    const Outcome open = decodeAndStoreIn(db, img.Bytes());

    // the instrument records on and closes it
    RingWriter on { img, w.address, true };
    newest.records = 340;
    for (int i = 300; i < newest.records; ++i)
        on.Put(ImageBuilder::ValueRun(i % 2, 1, i % 2 ? 209 : 100 + (i / 40) % 7));
    on.Put(ownSummary(newest.date, newest.records));
    const Outcome closed = decodeAndStoreIn(db, img.Bytes());

    ImageBuilder blank;
    RingWriter alone { blank, newest.at, true };
    newest.closed = true;
    newest.WriteWith(alone);
    const Outcome own = decodeAndStore(blank.Bytes());
    ASSERT_EQ(own.logs.size(), 1);
    const QString name = own.logs.firstKey();
    ASSERT_TRUE(open.logs.contains(name));
    EXPECT_NE(open.logs[name].lunchBreak & kRecordingLogMark, 0);
    EXPECT_EQ(open.logs[name].lunchBreak & kPartialLogMark, 0);
    EXPECT_EQ(closed.logs.size(), open.logs.size()) << "no second row";
    EXPECT_EQ(closed.logs[name], own.logs.first());
}

namespace {

ImageDate imageDate(const QDateTime& t)
{
    return { t.date().year() - 2000, t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
        t.time().second() };
}

QDateTime dateTimeOf(const ImageDate& d)
{
    return QDateTime(QDate(2000 + d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
}

// A two-gas log laid out as the format allows it: its data on its header's
// page or on the next, one sample a record at any interval, its own summary
// (moved on to the next page only where it does not fit), numbered as the
// writer counts.
struct LaidLog {
    ImageDate date;
    int records = 0;
    bool closed = true;
    int number = 1;
    int interval = 60;
    bool dataOnNextPage = false;
    bool newPage = false; // its header begins a page
    bool oddTag = false; // its summary's second block tag names no gas
    std::optional<ImageDate> end; // the summary's end where the clock moved during the log
    qint64 at = -1;

    QByteArray Header() const
    {
        ImageHeader h = twoGasHeader();
        h.date = date;
        h.logNo = number;
        h.interval = interval;
        // a name of its own whatever its clock did
        h.serialNo = QStringLiteral("SN%1").arg(number);
        return h.Bytes();
    }
    // the data marker goes with the first record: its kind byte is the record's
    QByteArray Record(int i) const
    {
        const QByteArray record = ImageBuilder::ValueRun(i % 2, 1, i % 2 ? 209 : 100 + (i / 40) % 7);
        return i == 0 ? ImageBuilder::DataMarker() + record : record;
    }
    QByteArray Summary() const
    {
        ImageTrailerGas g0, g1;
        g0.maxDate = g0.minDate = g1.maxDate = g1.minDate = date.Bytes();
        g1.tag = oddTag ? 0x33 : 0x21;
        const QDateTime start = dateTimeOf(date);
        const ImageDate last = end ? *end
            : start.isValid()      ? imageDate(start.addSecs(qint64(records + 1) / 2 * interval))
                                   : date;
        return ImageBuilder::Trailer({ g0, g1 }, last.Bytes());
    }
    void Begin(RingWriter& w)
    {
        const QByteArray header = Header();
        if (newPage && w.address % kPage)
            w.NextPage();
        w.Put(header);
        at = w.address - header.size();
        if (dataOnNextPage)
            w.NextPage();
    }
    void WriteWith(RingWriter& w)
    {
        Begin(w);
        for (int i = 0; i < records; ++i)
            w.Put(Record(i));
        if (closed)
            w.Put(Summary());
    }
};

} // namespace

// Full rings whose newest log is read as its writer left it, in layouts the
// format allows and under clocks that cannot order the logs: no log is
// stored with another's samples or summary; a log cut is partial and what
// is cut is kept; where the memory can tell, every log is whole and nothing
// but what lies behind a log still being recorded is named; the place the
// writer takes next is read by the check, and where a stop shows it is the
// true one; downloaded again as the writer goes on, one row per log.
TEST(FullRings, TheNewestLogIsReadAsItsWriterLeftItInEveryLayout)
{
    const TmpInMemory inMemory;
    using Page = std::function<bool(const QByteArray& image, qint64 address)>;
    const QDateTime dayOne(QDate(2013, 9, 1), QTime(10, 0, 0));
    struct Case {
        const char* what;
        int from; // the page the first log is written at
        std::function<void(LaidLog& log, int n)> older; // the older logs, n from 0
        std::function<void(LaidLog& log)> newest;
        // where the newest stops: after its own records end when this holds
        Page stopWhen;
        bool canTell; // every log whole, nothing named but behind a recording log
        std::function<void(QByteArray& image, qint64 writer)> damage = nullptr;
        // the logs' numbers show the newest: only it may be cut
        bool olderWhole = true;
    };
    const auto dated = [&](LaidLog& log, int n) {
        log.date = imageDate(dayOne.addDays(n));
        log.records = 600 + 37 * n;
        log.number = 1 + n;
    };
    // 0 to 3 bytes left: no record fits
    const auto pageFull = [](const QByteArray&, qint64 a) { return a % kPage == 0 || kPage - a % kPage < 4; };
    const auto movedSummaryNext = [](const QByteArray& image, qint64 a) {
        const QByteArray next = image.mid(static_cast<int>(((a | 0xFF) + 1 - kArea) % (kPages * kPage) + kArea), 5);
        return a % kPage == 12 && next.startsWith("\xEE\xEE") && (next[4] & 0xF0) == 0x20;
    };
    const Case cases[] = {
        { "data on the page after its header, the newest recording to a page's end", 0x21,
            [&](LaidLog& l, int n) { dated(l, n); l.dataOnNextPage = n % 3 == 0; },
            [&](LaidLog& l) { l.closed = false; }, pageFull, false },
        { "the newest recording, its summary would have fitted before an older log's moved on summary", 0x30,
            [&](LaidLog& l, int n) { dated(l, n); l.records = 641 + 12 * n; },
            [&](LaidLog& l) { l.closed = false; }, movedSummaryNext, true },
        { "every log dated zero bytes, the newest recording to a page's end", 0x10,
            [&](LaidLog& l, int n) { dated(l, n); l.date = ImageDate { 0, 0, 0, 0, 0, 0 }; },
            [&](LaidLog& l) { l.closed = false; }, pageFull, false },
        { "every log started at 2000-01-01, the newest recording to a page's end", 0x10,
            [&](LaidLog& l, int n) { dated(l, n); l.date = ImageDate { 0, 1, 1, 0, 0, 0 }; },
            [&](LaidLog& l) { l.closed = false; }, pageFull, false },
        { "the newest set back before the log it went over, at 900 s, its page full", 0x44,
            [&](LaidLog& l, int n) { dated(l, n); l.interval = 900; },
            [&](LaidLog& l) { l.closed = false; l.interval = 900; l.date = imageDate(dayOne.addDays(-2)); },
            pageFull, false },
        { "a record damaged in the older data behind the newest", 0x05,
            [&](LaidLog& l, int n) { dated(l, n); },
            [&](LaidLog& l) { l.closed = false; }, pageFull, false,
            [](QByteArray& image, qint64 writer) { image.replace(int(writer + 3 * kPage + 40), 4, QByteArray(4, char(0xFF))); },
            false },
        { "an older log whose clock moved an hour during it, the newest recording to a page's end", 0x60,
            [&](LaidLog& l, int n) {
                dated(l, n);
                if (n == 8)
                    l.end = imageDate(dateTimeOf(l.date).addSecs(qint64(l.records) / 2 * 60 + 3600));
            },
            [&](LaidLog& l) { l.closed = false; }, pageFull, false },
        { "summaries with a block tag of no gas, moved on where they did not fit, the newest recording to a page's end",
            0x4A, [&](LaidLog& l, int n) { dated(l, n); l.oddTag = true; }, [&](LaidLog& l) { l.closed = false; },
            pageFull, false },
        { "a log whose data begins on the page after its header, the newest closed", 0x21,
            [&](LaidLog& l, int n) { dated(l, n); l.dataOnNextPage = n % 3 == 0; },
            [&](LaidLog&) {}, nullptr, true },
        { "the newest recording with 4 to 16 bytes left in its page", 0x37,
            [&](LaidLog& l, int n) { dated(l, n); },
            [&](LaidLog& l) { l.closed = false; },
            [](const QByteArray& image, qint64 a) {
                const qint64 next = ((a | 0xFF) + 1 - kArea) % (kPages * kPage) + kArea;
                return a % kPage >= 240 && a % kPage <= 252 && image.at(int(next)) != char(0xEE);
            },
            true },
        { "the newest recording, what lies behind it across the area's end", 0xC0,
            [&](LaidLog& l, int n) { dated(l, n); },
            [&](LaidLog& l) { l.closed = false; },
            [](const QByteArray&, qint64 a) { return a >= 0x4FE00 && a % kPage == 128; }, true },
        { "the newest filling its one page up to the next log's header", 0x00,
            [&](LaidLog& l, int n) {
                dated(l, n);
                l.records = 8;
                l.newPage = true;
            },
            [&](LaidLog& l) { l.closed = false; }, pageFull, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder img;
        RingWriter w { img, kArea + c.from * kPage, true };
        std::vector<LaidLog> logs;
        for (int n = 0; usedPages(img.Bytes()) < kPages || n < 8; ++n) {
            LaidLog log;
            c.older(log, n);
            log.WriteWith(w);
            logs.push_back(log);
        }
        LaidLog newest;
        c.older(newest, int(logs.size()));
        c.newest(newest);
        newest.records = 0;
        newest.Begin(w);
        const int most = 20000;
        if (c.stopWhen) {
            while (newest.records < most && !(newest.records > 2 && c.stopWhen(img.Bytes(), w.address)))
                w.Put(newest.Record(newest.records++));
        } else {
            for (; newest.records < 300; ++newest.records)
                w.Put(newest.Record(newest.records));
        }
        ASSERT_LT(newest.records, most) << "the layout never came about";
        if (newest.closed)
            w.Put(newest.Summary());
        logs.push_back(newest);
        ASSERT_EQ(usedPages(img.Bytes()), kPages) << "the ring is full";
        if (c.damage)
            c.damage(img.Bytes(), w.address);

        // the check reads where the writer goes on; a stop that shows is the true one
        const DumpImage image(img.Bytes());
        const MemoryArea& area = MemoryAreaOf(MemoryAreaKind::IntervalTrends);
        // (a page whose rest no record fits in is left for the next)
        const qint64 nextWrite = kPage - w.address % kPage < 4 ? kArea + ((w.address | 0xFF) + 1 - kArea) % (kPages * kPage) : w.address;
        const int nextBlock = int(nextWrite / DumpBlockSize);
        const QList<int> blocks = MemoryWriteBlocks(image, area);
        EXPECT_TRUE(blocks.contains(nextBlock)) << "the block the writer writes next is read";
        const QList<MemoryWritePlace> places = MemoryWritePlaces(image, area);
        if (places.size() == 1)
            EXPECT_EQ(places.front().next, w.address % kPage ? (w.address | 0xFF) + 1 - (w.address >= 0x4FF00 ? 0x10000 : 0) : w.address)
                << "a false stop";
        else
            EXPECT_GE(blocks.indexOf(nextBlock), blocks.size() - 64) << "read among the last";

        TestDatabase db;
        ASSERT_TRUE(db.ok());
        const Outcome o = decodeAndStoreIn(db, img.Bytes());
        for (const LaidLog& log : logs) {
            if (img.Bytes().mid(static_cast<int>(log.at), log.Header().size()) != log.Header())
                continue;
            const std::optional<bool> whole = storedAsItsOwn(o, log);
            if (whole && (c.canTell || (c.olderWhole && log.at != newest.at)))
                EXPECT_TRUE(*whole) << "not stored whole";
        }
        for (const UnreadRecord& r : o.named)
            if (c.canTell)
                EXPECT_TRUE(FullRingBehindReason(r.reason)) << "0x" << std::hex << r.address;
        if (c.canTell)
            EXPECT_LE(o.named.size(), 1u) << "named once";

        // the writer goes on and closes the newest: one row a log
        RingWriter on { img, w.address, true };
        for (int i = 0; i < 40; ++i)
            on.Put(newest.Record(newest.records++));
        on.Put(newest.Summary());
        const Outcome later = decodeAndStoreIn(db, img.Bytes());
        EXPECT_EQ(later.logs.size(), o.logs.size()) << "no second row";
    }
}
