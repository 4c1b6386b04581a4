// The ledger of an area and the erased test read most of the memory at every
// store step, so they skip erased stretches a word at a time: what they find
// must be what a byte-by-byte look finds, wherever a stretch begins or ends.
#include "DumpLedger.h"
#include "modBinaryDump.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the ledger must give: runs of bytes holding data, neither read nor in
// a stretch that holds a named byte, looked at one byte at a time.
std::vector<DumpLedger::Run> OneByOne(const QByteArray& image, qint64 first, qint64 size,
    const std::vector<std::pair<qint64, qint64>>& read, const std::vector<qint64>& named)
{
    std::vector<bool> isRead(static_cast<size_t>(size)), isNamed(static_cast<size_t>(size));
    for (const auto& [a, n] : read)
        for (qint64 i = a - first; i < a - first + n; ++i)
            if (i >= 0 && i < size)
                isRead[size_t(i)] = true;
    for (qint64 a : named)
        if (a - first >= 0 && a - first < size)
            isNamed[size_t(a - first)] = true;
    std::vector<DumpLedger::Run> out;
    qint64 from = -1, to = -1;
    bool seenNamed = false;
    auto close = [&] {
        if (from >= 0 && !seenNamed)
            out.push_back({ first + from, to - from + 1 });
        from = to = -1;
        seenNamed = false;
    };
    for (qint64 i = 0; i < size; ++i) {
        if (isRead[size_t(i)]) {
            close();
            continue;
        }
        seenNamed = seenNamed || isNamed[size_t(i)];
        if (static_cast<quint8>(image[first + i]) != 0xFF) {
            if (from < 0)
                from = i;
            to = i;
        }
    }
    close();
    return out;
}

struct LedgerCase {
    const char* what;
    qint64 first;
    qint64 size;
    std::vector<qint64> data; // addresses that hold 0x00
    std::vector<std::pair<qint64, qint64>> read;
    std::vector<qint64> named;
};

TEST(DumpLedgerTest, FindsWhatAByteByByteLookFindsWhereverAStretchBeginsOrEnds)
{
    const std::vector<LedgerCase> cases = {
        { "data in the last byte of an area whose end is no word's end", 0x103, 0x3D, { 0x13F }, {}, {} },
        { "data in the first byte of an area that begins mid-word", 0x105, 0x40, { 0x105 }, {}, {} },
        { "data right behind a word of erased bytes", 0x100, 0x40, { 0x108, 0x111 }, {}, {} },
        { "a named byte mid-word keeps its stretch from being told", 0x100, 0x40, { 0x120 }, {}, { 0x11B } },
        { "a named byte in an erased word, data in the next", 0x100, 0x40, { 0x130 }, {}, { 0x128 } },
        { "a read stretch ends the named one", 0x100, 0x40, { 0x110, 0x130 }, { { 0x118, 3 } }, { 0x10F } },
        { "read stretches mid-word on both sides of data", 0x101, 0x3E, { 0x112, 0x125 },
            { { 0x103, 0xD }, { 0x11A, 0x9 } }, {} },
        { "nothing but erased bytes", 0x100, 0x100, {}, {}, {} },
        { "an area of fewer bytes than a word", 0x102, 5, { 0x105 }, {}, {} },
    };
    for (const LedgerCase& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes(0x400, char(0xFF));
        for (qint64 a : c.data)
            bytes[a] = 0;
        const DumpImage image(bytes);
        DumpLedger ledger(image, c.first, c.size);
        for (const auto& [a, n] : c.read)
            ledger.Read(a, n);
        for (qint64 a : c.named)
            ledger.Named(a);
        const std::vector<DumpLedger::Run> got = ledger.Unaccounted();
        const std::vector<DumpLedger::Run> want = OneByOne(bytes, c.first, c.size, c.read, c.named);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].address, want[i].address);
            EXPECT_EQ(got[i].bytes, want[i].bytes);
        }
    }
}

TEST(DumpLedgerTest, ErasedTestSeesEveryByteOfItsStretch)
{
    QByteArray bytes(0x40, char(0xFF));
    EXPECT_TRUE(DumpBytesErased(bytes, 0, bytes.size()));
    EXPECT_TRUE(DumpBytesErased(bytes, 3, 0));
    EXPECT_FALSE(DumpBytesErased(bytes, 0x30, 0x11)); // past the end
    for (int at : { 0, 5, 7, 8, 0x1F, 0x3F }) {
        SCOPED_TRACE(at);
        QByteArray one = bytes;
        one[at] = char(0xFE);
        EXPECT_FALSE(DumpBytesErased(one, 0, one.size()));
        // a stretch that begins or ends beside it
        EXPECT_TRUE(at == 0 || DumpBytesErased(one, 0, at));
        EXPECT_TRUE(DumpBytesErased(one, at + 1, one.size() - at - 1));
        EXPECT_FALSE(DumpBytesErased(one, at > 2 ? at - 2 : 0, 3));
    }
}

} // namespace
