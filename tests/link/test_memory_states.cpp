// Every memory area in every state the instrument leaves it in: the check
// before a clear reads again a block that changes wherever the instrument
// may write its next record, and the fast read stores what the complete
// read stores.
#include "MemoryStates.h"
#include "TestDatabase.h"
#include "TransferLinkFixture.h"
#include "modBinaryDump.h"

#include <QBitArray>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QList<int> CheckedBlocks(const DumpImage& image)
{
    QList<int> blocks;
    for (const MemoryArea& area : InstrumentMemoryMap)
        blocks += MemoryCheckBlocks(image, area);
    return blocks;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Whatever the dates say, and wherever the memory does not show which unit
// is the newest (an area full, gone round, erased memory inside its data),
// one more record at any unit the writer may take next changes a block that
// the check reads again.
TEST(ClearCheckBlocks, ARecordWhereverTheWriterMayGoNextChangesABlockTheCheckReads)
{
    for (const AreaState& s : MemoryStates::All()) {
        SCOPED_TRACE(std::string(MemoryAreaOf(s.area).name) + ", " + s.name);
        const QByteArray base = MemoryStates::Build({ s });
        const QList<int> checked = CheckedBlocks(DumpImage(base));
        for (const int unit : s.next) {
            const QByteArray grown = MemoryStates::WithRecord(base, s.area, unit);
            ASSERT_NE(grown, base);
            const bool seen = std::any_of(checked.begin(), checked.end(), [&](int b) {
                return grown.mid(b * DumpBlockSize, DumpBlockSize) != base.mid(b * DumpBlockSize, DumpBlockSize);
            });
            EXPECT_TRUE(seen) << "a record at unit " << unit << " is not read by the check";
        }
    }
}

// The fast read fetches every used run of every area: the image it leaves
// is the complete read's (but for the part of the memory in no area), every
// log kind walks it alike, and every block the check reads again was sent
// by the instrument.
TEST_F(TransferLinkTest, FastReadStoresWhatTheCompleteReadStoresInEveryState)
{
    const TestDatabase db;
    ASSERT_TRUE(db.ok());
    const QString whole = dir.filePath("whole.DAT");
    const QString fast = dir.filePath("fast.DAT");
    const MemoryArea& alarms = MemoryAreaOf(MemoryAreaKind::AlarmTrends);
    const MemoryArea& snapShots = MemoryAreaOf(MemoryAreaKind::SnapShots);
    for (const QList<AreaState>& memory : MemoryStates::Memories()) {
        std::string states;
        for (const AreaState& s : memory)
            states += std::string(MemoryAreaOf(s.area).name) + ": " + s.name + "; ";
        SCOPED_TRACE(states);
        emu.SetMemory(MemoryStates::Build(memory));
        ASSERT_TRUE(link.GetBinDump(whole, 0, DumpBlockCount - 1));
        ASSERT_TRUE(link.GetFastBinDump(fast));
        QByteArray expected = ReadAll(whole);
        // Between the alarm trends and the snapshots lies memory of no area.
        expected.replace(alarms.last + 1, snapShots.first - alarms.last - 1,
            QByteArray(snapShots.first - alarms.last - 1, char(0xFF)));
        const QByteArray got = ReadAll(fast);
        ASSERT_EQ(got.size(), expected.size());
        for (int b = 0; b < DumpBlockCount; ++b)
            ASSERT_EQ(got.mid(b * DumpBlockSize, DumpBlockSize), expected.mid(b * DumpBlockSize, DumpBlockSize))
                << "block " << b;
        EXPECT_EQ(MemoryStates::DecodeEveryKind(fast), MemoryStates::DecodeEveryKind(whole));
        DumpImage image;
        ASSERT_TRUE(image.Open(fast));
        for (const int b : CheckedBlocks(image))
            EXPECT_TRUE(image.BlockFetched(qint64(b) * DumpBlockSize)) << "the check reads block " << b;
    }
}
