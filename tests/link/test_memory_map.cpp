// The memory map is the one place that knows where an area lies: with every
// area moved to another place in the map, each reader of the memory finds
// it there and reads it as before.
#include "DemoMemory.h"
#include "ImageBuilder.h"
#include "MemoryStates.h"
#include "TestDatabase.h"
#include "TransferLinkFixture.h"
#include "modBinaryDump.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The instrument's areas, each moved, the memory of no area with them.
constexpr MemoryArea Moved[] = {
    { MemoryAreaKind::PowerEvents, "power events", 0x50000, 0x5FFFF, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::AlarmTrends, "alarm trends", 0x20000, 0x3DFFF, 0x3000, MemoryWriter::Ring },
    { MemoryAreaKind::SnapShots, "snapshots and leak checks", 0x10000, 0x1FFFF, 0x100, MemoryWriter::Ring },
    { MemoryAreaKind::IntervalTrends, "interval trends", 0x00000, 0x0FFFF, 0x100, MemoryWriter::Ring },
    { MemoryAreaKind::AlarmEvents, "alarm events", 0x70000, 0x7FFFF, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::TroubleEvents, "trouble events", 0x40000, 0x4FFFF, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::History, "calibration and bump-test history", 0x60000, 0x6FFFF, 0x100,
        MemoryWriter::Halves },
};
// The stretch that belongs to no area moves too, into the gap the moved alarm trends leave before
// 0x40000. Both are 0x2000 bytes long, so no two addresses meet in the moved memory.
constexpr qint64 NoArea = 0x2E000, MovedNoArea = 0x3E000, NoAreaSize = 0x2000;

// Where an address of the instrument's memory lies in the moved one.
qint64 MovedAddress(qint64 a)
{
    // Areas are matched by kind and not by their place in the table, and the offset inside the
    // area is kept. This needs each moved area to be as large as the instrument's.
    for (const MemoryArea& area : InstrumentMemoryMap)
        if (area.Holds(a))
            for (const MemoryArea& moved : Moved)
                if (moved.kind == area.kind)
                    return moved.first + (a - area.first);
    // The end is exclusive: 0x2E000 becomes 0x3E000 and 0x2FFFF becomes 0x3FFFF. An address in no
    // area and outside this stretch comes back unchanged.
    return a >= NoArea && a < NoArea + NoAreaSize ? MovedNoArea + (a - NoArea) : a;
}

QByteArray MovedMemory(const QByteArray& memory)
{
    // Each byte is written to its new address, so MovedAddress must stay one-to-one and inside the
    // memory's size; two bytes sent to one address would lose the first.
    QByteArray out(memory.size(), char(0xFF));
    for (qint64 a = 0; a < memory.size(); ++a)
        out[MovedAddress(a)] = memory[a];
    return out;
}

bool Save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString Hex(qint64 a)
{
    return QString::number(a, 16);
}

} // namespace

// Each reader of the memory, run on a memory under the instrument's map and
// on the same memory with its areas moved under a map that says so, tells
// the same (its addresses moved with the areas).
TEST_F(TransferLinkTest, EveryReaderOfTheMemoryFindsTheAreasWhereTheMapPutsThem)
{
    const TestDatabase db;
    ASSERT_TRUE(db.ok());
    // Every area in use, with data no log reads for the ledgers to name.
    QByteArray memory = MemoryStates::Build(MemoryStates::Memories().at(1));
    const MemoryArea& intervals = MemoryAreaOf(MemoryAreaKind::IntervalTrends);
    const MemoryArea& alarms = MemoryAreaOf(MemoryAreaKind::AlarmTrends);
    // Offset 0x1F0 lies near the end of the second page of 0x100 bytes; the other mark starts 16
    // bytes before the end of the first alarm slot.
    memory.replace(intervals.first + 0x1F0, 4, QByteArray(4, 0x55));
    memory.replace(alarms.first + alarms.unit - 0x10, 4, QByteArray(4, 0x55));

    using Reader = std::function<QStringList(const QString& path, const std::function<qint64(qint64)>& at)>;
    // A reader returns its findings as lines of text and passes each address through at, which
    // turns it into the moved map's address. The lines of both runs can then be compared as they
    // stand.
    const struct {
        const char* name;
        Reader read;
    } readers[] = {
        { "the ring searches",
            [](const QString& path, const auto& at) {
                DumpImage image;
                image.Open(path);
                QStringList out;
                qint64 start = -1, end = -1;
                int mode = RingEmpty;
                FindAlarmTrendArea(image, start, end, mode);
                // Both searches fill the same three variables, so the first result has to be
                // written out before the second call.
                out << Hex(at(start)) << Hex(at(end)) << QString::number(mode);
                FindIntervalTrendArea(image, start, end, mode);
                out << Hex(at(start)) << Hex(at(end)) << QString::number(mode);
                return out;
            } },
        { "the walkers and their ledgers",
            [](const QString& path, const auto& at) { return MemoryStates::DecodeEveryKind(path, at); } },
        { "the check before a clear",
            [](const QString& path, const auto& at) {
                DumpImage image;
                image.Open(path);
                QStringList out;
                // The areas come from the map in force, not from InstrumentMemoryMap, so the
                // second run walks the moved table. Lines are compared by position, which is why
                // Moved lists the kinds in the instrument's order.
                for (const MemoryArea& area : MemoryAreas()) {
                    // A negative newest means there is no such record; it is shown as -1 and not
                    // translated as an address.
                    for (const MemoryWritePlace& p : MemoryWritePlaces(image, area))
                        out << QStringLiteral("%1 writes after %2 at %3")
                                   .arg(QLatin1String(area.name), Hex(p.newest < 0 ? -1 : at(p.newest)),
                                       Hex(at(p.next)));
                    for (const int b : MemoryCheckBlocks(image, area))
                        out << QStringLiteral("%1 checks %2").arg(QLatin1String(area.name), Hex(at(b * DumpBlockSize)));
                }
                return out;
            } },
        { "the fast read's plan",
            [this](const QString& path, const auto& at) {
                QFile f(path);
                f.open(QIODevice::ReadOnly);
                emu.SetMemory(f.readAll());
                // Requests left from the run before would otherwise be counted in this run's plan.
                emu.ClearReceived();
                const QString image = dir.filePath("fast.DAT");
                QStringList out { QString::number(link.GetFastBinDump(image)) };
                for (const int b : Blocks())
                    out << Hex(at(qint64(b) * DumpBlockSize));
                return out;
            } },
        { "the image builder and the demonstration memory",
            [](const QString&, const auto& at) {
                // The file is not used here: both memories are built under the map in force, so
                // this checks the writing side. The fixed date makes the two runs build the same
                // records.
                ImageBuilder img;
                img.PutAlarmTrend(7, ImageHeader());
                const QByteArray slot = img.Bytes();
                const QByteArray demo = DemoMemory(QDateTime(QDate(2024, 5, 6), QTime(12, 0))).Build();
                QStringList out;
                for (qint64 a = 0; a < slot.size(); ++a) {
                    if (slot[a] != char(0xFF))
                        out << QStringLiteral("slot %1 %2").arg(Hex(at(a))).arg(quint8(slot[a]));
                    if (demo[a] != char(0xFF))
                        out << QStringLiteral("demo %1 %2").arg(Hex(at(a))).arg(quint8(demo[a]));
                }
                // The walk goes up through the addresses of the map in force, so the areas come in
                // a different order in each run. Sorting removes that difference.
                out.sort();
                return out;
            } },
    };

    const QString instrument = dir.filePath("instrument.DAT");
    const QString moved = dir.filePath("moved.DAT");
    ASSERT_TRUE(Save(instrument, memory));
    ASSERT_TRUE(Save(moved, MovedMemory(memory)));
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        const QStringList before = reader.read(instrument, MovedAddress);
        QStringList after;
        {
            // The block takes the moved map away again before the next reader's first run, which
            // needs the instrument's map.
            const MemoryMapInPlace map(Moved);
            after = reader.read(moved, [](qint64 a) { return a; });
        }
        // Two empty lists would be equal, so a reader that finds next to nothing must fail here.
        ASSERT_GT(before.size(), 3);
        // The first line that differs, to say which address went astray.
        qsizetype i = 0;
        while (i < before.size() && i < after.size() && before[i] == after[i])
            ++i;
        EXPECT_EQ(after.size(), before.size());
        // Past the end of a list value() gives an empty string, so equal lists pass. If after has
        // 4 lines and before the same 4 and one more, i is 4 and the missing line is reported.
        EXPECT_EQ(after.value(i).toStdString(), before.value(i).toStdString()) << "line " << i;
    }
}
