// Every memory area in every state the instrument leaves it in: the check
// before a clear reads again a block that changes wherever the instrument
// may write its next record, and the fast read stores what the complete
// read stores.
#include "MemoryStates.h"
#include "TestDatabase.h"
#include "TestUtil.h"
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

} // namespace

// Whatever the dates say, and wherever the memory does not show which unit
// is the newest (an area full, gone round, erased memory inside its data),
// one more record at any unit the writer may take next changes a block that
// the check reads again, whether the writer frees one unit at a time or
// erases the sector it enters.
TEST(ClearCheckBlocks, ARecordWhereverTheWriterMayGoNextChangesABlockTheCheckReads)
{
    for (const AreaState& s : MemoryStates::All()) {
        SCOPED_TRACE(std::string(MemoryAreaOf(s.area).name) + ", " + s.name);
        const QByteArray base = MemoryStates::Build({ s });
        const QList<int> checked = CheckedBlocks(DumpImage(base));
        for (const auto erase : { MemoryStates::Erase::Unit, MemoryStates::Erase::Sector }) {
            for (const int unit : s.next) {
                const QByteArray grown = MemoryStates::WithRecord(base, s.area, unit, erase);
                ASSERT_NE(grown, base);
                const bool seen = std::any_of(checked.begin(), checked.end(), [&](int b) {
                    return grown.mid(b * DumpBlockSize, DumpBlockSize) != base.mid(b * DumpBlockSize, DumpBlockSize);
                });
                EXPECT_TRUE(seen) << "a record at unit " << unit << " is not read by the check"
                                  << (erase == MemoryStates::Erase::Unit ? " (a unit freed)" : " (a sector erased)");
            }
        }
    }
}

// In an area with no erased unit, the place its records' order shows (the
// unit after the one where the log numbers, or the power events' log
// counter, and the dates go back together) is read last, right before the
// clear, and alone: the area is not read whole. Where the dates go back
// elsewhere (a clock set back), or cannot be read (a clock reset to zero
// bytes), or there is no count (an interval ring's pages), or the clock
// and the count started again, every block of the area is read, the places
// the dates or counts show (the end of the restart's records) last.
TEST(ClearCheckBlocks, AFullAreasShownPlaceIsReadLastAndAloneWhereItsRecordsAgree)
{
    using Kind = MemoryAreaKind;
    struct Case {
        Kind area;
        const char* state;
        int newest;
        bool whole;
    };
    QList<Case> cases = {
        { Kind::SnapShots, "gone round, no erased unit", 9, false },
        { Kind::SnapShots, "gone round, no erased unit, the newest at unit 100", 100, false },
        { Kind::SnapShots, "gone round, no erased unit, the newest at unit 100, the clock set back", 100, true },
        { Kind::SnapShots, "gone round, no erased unit, the newest at unit 100, the clock reset", 100, true },
        { Kind::IntervalTrends, "gone round, no erased unit", 9, true },
        { Kind::IntervalTrends, "gone round, no erased unit, the newest at unit 100", 100, true },
        { Kind::AlarmEvents, "both halves full, the writer inside the second half", 139, false },
        { Kind::PowerEvents, "both halves full, the writer inside the second half", 139, false },
        { Kind::TroubleEvents, "both halves full, the writer inside the first half", 39, false },
        { Kind::History, "both halves full", 127, false },
        // a first round whose count begins at 0
        { Kind::PowerEvents, "both halves full", 127, false },
        { Kind::History, "both halves full, the writer inside the second half, the clock set back", 139, true },
        { Kind::PowerEvents, "both halves full, the writer inside the first half, the clock reset", 39, true },
    };
    // A clock and a count that started again together go back at the
    // restart and on at the writer: every block, the end of the restart's
    // records last. A clock that starts again at each start goes back every
    // few records, the count only at the writer: every block, the writer's
    // place last.
    for (const Kind area :
        { Kind::PowerEvents, Kind::SnapShots, Kind::AlarmEvents, Kind::TroubleEvents, Kind::History }) {
        const int n = MemoryAreaOf(area).Units();
        for (const AreaState& s : MemoryStates::Of(area))
            if (QByteArray(s.name).contains("started again") || QByteArray(s.name) == MemoryStates::ClockAtEachStart)
                cases.append({ area, s.name, (s.next.first() + n - 1) % n, true });
    }
    for (const auto& c : cases) {
        const MemoryArea& area = MemoryAreaOf(c.area);
        SCOPED_TRACE(std::string(area.name) + ", " + c.state);
        QList<AreaState> states = MemoryStates::Of(c.area);
        states.removeIf([&](const AreaState& s) { return QByteArray(s.name) != c.state; });
        ASSERT_EQ(states.size(), 1);
        const QByteArray base = MemoryStates::Build(states);
        const QList<int> blocks = MemoryWriteBlocks(DumpImage(base), area);
        const QByteArray grown
            = MemoryStates::WithRecord(base, c.area, (c.newest + 1) % area.Units(), MemoryStates::Erase::Unit);
        int last = -1;
        for (int i = 0; i < blocks.size(); ++i)
            if (grown.mid(blocks[i] * DumpBlockSize, DumpBlockSize)
                != base.mid(blocks[i] * DumpBlockSize, DumpBlockSize))
                last = i;
        ASSERT_GE(last, 0);
        EXPECT_GE(last, blocks.size() - 3) << "read " << blocks.size() - last << " blocks before the end";
        if (c.whole)
            EXPECT_EQ(blocks.size(), area.Size() / DumpBlockSize) << "every block of the area";
        else
            EXPECT_LE(blocks.size(), 3) << "the shown place alone";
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

namespace {

using Kind = MemoryAreaKind;

struct NamedMemory {
    std::string name;
    QByteArray bytes;
};

// The records of kind at units, written in that order.
QByteArray Written(Kind kind, const QList<int>& units, QByteArray memory = QByteArray())
{
    ImageBuilder img;
    if (!memory.isEmpty())
        img.Bytes() = memory;
    for (int k = 0; k < units.size(); ++k)
        MemoryStates::WriteRecord(img, kind, units[k], k);
    return img.Bytes();
}

QList<int> Units(int from, int to, const QList<int>& leaveOut = {})
{
    QList<int> out;
    for (int u = from; u <= to; ++u)
        if (!leaveOut.contains(u))
            out << u;
    return out;
}

// Memories a writer on a flash of 4 KiB sectors leaves: a ring whose
// erased run (1 to 32 pages) stands anywhere, across the area's end too;
// data behind erased memory in every area (a run erased inside the data, a
// writer gone on behind 3 KiB of erased memory, in either half); an alarm
// slot whose first sector is erased while the others hold an older trend's
// samples; every area full; an erased memory.
QList<NamedMemory> FlashMemories()
{
    QList<NamedMemory> out;
    for (const Kind kind : { Kind::SnapShots, Kind::IntervalTrends }) {
        const int n = MemoryAreaOf(kind).Units();
        for (const int run : { 1, 2, 6, 8, 9, 16, 22, 32 })
            for (const int at : { 0, 1, 8, 15, 16, 100, 224, 240, 249, 250, 255 }) {
                QList<int> units;
                for (int k = run; k < n; ++k)
                    units << (at + k) % n;
                out << NamedMemory { std::string(MemoryAreaOf(kind).name) + ": " + std::to_string(run)
                        + " page(s) erased from " + std::to_string(at),
                    Written(kind, units) };
            }
    }
    for (const MemoryArea& area : InstrumentMemoryMap) {
        if (area.unit > DumpBlockSize)
            continue;
        const std::string name = area.name;
        out << NamedMemory { name + ": units 10-15 erased inside 0-40", Written(area.kind, Units(0, 40, Units(10, 15))) };
        out << NamedMemory { name + ": data behind 3 KiB of erased memory", Written(area.kind, Units(12, 30)) };
        if (area.writer == MemoryWriter::Halves) {
            const int half = area.Units() / 2;
            out << NamedMemory { name + ": data behind 3 KiB of erased memory in the second half",
                Written(area.kind, Units(half + 12, half + 30)) };
        }
    }
    {
        QByteArray memory = Written(Kind::AlarmTrends, Units(0, 3));
        const qint64 slot = MemoryAreaOf(Kind::AlarmTrends).UnitAt(3);
        memory.replace(slot, FlashSectorSize, QByteArray(FlashSectorSize, char(0xFF)));
        out << NamedMemory { "alarm trends: a slot whose first sector is erased", memory };
    }
    QByteArray full;
    for (const MemoryArea& area : InstrumentMemoryMap)
        full = Written(area.kind, Units(0, area.Units() - 1), full);
    out << NamedMemory { "every area full", full };
    out << NamedMemory { "erased", QByteArray(DumpImageSize, char(0xFF)) };
    return out;
}

} // namespace

// The fast read stores what the complete read stores for every memory the
// writer may leave: no area or run is taken as empty from a few erased
// blocks where data may lie behind them. The table is run in shards (every
// shard-th memory), so that it runs side by side rather than as one long test.
constexpr int FlashShards = 8;

class FastReadWhereverDataLies : public TransferLinkTest, public ::testing::WithParamInterface<int> { };

TEST_P(FastReadWhereverDataLies, StoresWhatTheCompleteReadStores)
{
    const TestDatabase db;
    ASSERT_TRUE(db.ok());
    const QString whole = dir.filePath("whole.DAT");
    const QString fast = dir.filePath("fast.DAT");
    const QList<NamedMemory> memories = FlashMemories();
    for (qsizetype i = GetParam(); i < memories.size(); i += FlashShards) {
        const NamedMemory& memory = memories[i];
        SCOPED_TRACE(memory.name);
        emu.SetMemory(memory.bytes);
        // What the complete read stores: the memory itself, every block sent.
        QFile f(whole);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(emu.Memory()), DumpImageSize);
        f.close();
        ASSERT_TRUE(link.GetFastBinDump(fast));
        EXPECT_EQ(MemoryStates::DecodeEveryKind(fast), MemoryStates::DecodeEveryKind(whole));
        DumpImage image;
        ASSERT_TRUE(image.Open(fast));
        for (const int b : CheckedBlocks(image))
            EXPECT_TRUE(image.BlockFetched(qint64(b) * DumpBlockSize)) << "the check reads block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FastReadWhereverDataLies, ::testing::Range(0, FlashShards));
