#pragma once
// Each memory area in the states the instrument leaves it in (not full,
// full, gone round with and without an erased unit ahead, trend dates in and
// out of slot order, either half of a two-half area full, erased memory
// inside the data), with the units where the instrument may write its next
// record, known by their positions alone; and that record written there.
// Built for the instrument's memory map.
#include "ImageBuilder.h"
#include "modBinaryDump.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct AreaState {
    const char* name;
    MemoryAreaKind area;
    std::function<void(ImageBuilder&)> build; // the area's records
    QList<int> next; // units of the area where the next record may go
};

namespace MemoryStates {

// States of a full one-record area whose clock and count started again
// together (a flat battery), the restart dated 2000-01-01: before the
// newest record, at it, and after its unit (over the area's end).
inline constexpr const char* Restarted50
    = "full, the clock and the count started again 50 units before the newest at unit 200";
inline constexpr const char* RestartedAt
    = "full, the clock and the count started again at the newest, unit 200";
inline constexpr const char* RestartedAfter
    = "full, the clock and the count started again at unit 230, after the newest at unit 20";

// A full one-record area whose clock starts again at each start while its
// count counts on.
inline constexpr const char* ClockAtEachStart
    = "full, the clock started again at each start, the count counting on, the newest at unit 200";

// Every state of every area.
QList<AreaState> All();
// The states of one area.
QList<AreaState> Of(MemoryAreaKind area);
// A memory of the given area states; the other areas erased.
QByteArray Build(const QList<AreaState>& states);
// Memories that hold every state of every area, one state of each area in each.
QList<QList<AreaState>> Memories();

// The record numbered index of the area's kind written at unit, as the
// instrument writes it: the unit erased first, a half the writer enters
// erased whole.
void WriteRecord(ImageBuilder& img, MemoryAreaKind area, int unit, int index);
// How the writer frees the units it writes: one at a time, or the 4 KiB
// sector it enters erased whole.
enum class Erase { Unit, Sector };
// A memory with one more record at unit of area.
QByteArray WithRecord(const QByteArray& memory, MemoryAreaKind area, int unit, Erase erase = Erase::Sector);

// What each log kind's walk made of the image at path: per kind its result,
// the records (each with its address) and the records named, their
// addresses passed through address (for a memory whose areas were moved).
QStringList DecodeEveryKind(const QString& path, const std::function<qint64(qint64)>& address = {});

} // namespace MemoryStates
