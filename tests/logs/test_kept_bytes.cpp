// The bytes of what a download named and did not store, as the library
// keeps them: a stretch of a ring goes on from its area's start, a record
// without a length is the rest of its unit.
#include "KeptBytes.h"
#include "LogCollectionContract.h"
#include "modBinaryDump.h"

#include <gtest/gtest.h>

TEST(KeptBytes, AStretchIsReadAsItsAreaHoldsIt)
{
    QByteArray memory(DumpImageSize, char(0xFF));
    for (qsizetype i = 0; i < memory.size(); ++i)
        memory[i] = char(i * 7 + i / 256);
    const DumpImage image(memory);
    const MemoryArea& ring = MemoryAreaOf(MemoryAreaKind::IntervalTrends);
    const struct {
        const char* what;
        UnreadRecord r;
        QByteArray bytes;
    } cases[] = {
        { "bytes behind a log, round the ring's end",
            { ring.last + 1 - 0x80, UnreadReason::FullRingBehindRecording, QStringLiteral("512") },
            memory.mid(ring.last + 1 - 0x80, 0x80) + memory.mid(ring.first, 0x180) },
        { "a rest inside the ring", { ring.first + 0x300, UnreadReason::FullRingRest, QStringLiteral("1000") },
            memory.mid(ring.first + 0x300, 1000) },
        { "pages no log read", { ring.first + 0x200, UnreadReason::UnreadPages, QStringLiteral("2") },
            memory.mid(ring.first + 0x200, 0x200) },
        { "a record that could not be read: the rest of its unit",
            { ring.first + 0x210, UnreadReason::Samples, QString() }, memory.mid(ring.first + 0x210, 0xF0) },
        { "in no area", { 0x2E000, UnreadReason::Header, QString() }, QByteArray() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnstoredBytesOf(image, c.r), c.bytes);
    }
}
