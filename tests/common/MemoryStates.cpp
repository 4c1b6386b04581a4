#include "MemoryStates.h"

#include "clsAlarmEvent.h"
#include "clsAlarms.h"
#include "clsHistorys.h"
#include "clsInterval.h"
#include "clsPowerEvent.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"

#include <optional>

namespace {

using Kind = MemoryAreaKind;

// Unit i of an area, its units, the units of a half: from the map's first
// address and unit alone.
qint64 UnitAt(Kind kind, int i)
{
    return MemoryAreaOf(kind).first + i * MemoryAreaOf(kind).unit;
}
int UnitsOf(Kind kind)
{
    const MemoryArea& a = MemoryAreaOf(kind);
    return int((a.last + 1 - a.first) / a.unit);
}

ImageDate DateOf(int day, int i)
{
    return ImageDate { 13, 10, day, (i / 60) % 24, i % 60, i % 60 };
}

// A header as the instrument writes it: its log number counts the records
// of the area up (index from 0).
ImageHeader Head(const ImageDate& date, int index = 0)
{
    ImageHeader h;
    h.logNo = (index + 1) & 0xFFFF;
    h.serialNo = QStringLiteral("ZD001");
    h.stationID = QStringLiteral("ST-1");
    h.userID = QStringLiteral("U-1");
    h.gases[0].flags = 0x11;
    h.interval = 10;
    h.date = date;
    return h;
}

// A closed interval log within one page: header, three samples, summary.
QByteArray IntervalLog(int index)
{
    ImageBuilder page(0x100);
    qint64 a = page.PutLogHeader(0, Head(DateOf(4, index), index));
    const auto put = [&](const QByteArray& b) {
        page.PutBytes(a, b);
        a += b.size();
    };
    put(ImageBuilder::DataMarker());
    for (int n = 0; n < 3; ++n)
        put(ImageBuilder::ValueRun(0, 1, 100 + n));
    ImageTrailerGas g;
    g.average = 101;
    g.maximum = 102;
    g.minimum = 100;
    put(ImageBuilder::Trailer({ g }, DateOf(4, index).Bytes()));
    return page.Bytes();
}

// The record numbered index at unit, dated date (else by its index).
void PutRecord(ImageBuilder& img, Kind kind, int unit, int index, std::optional<ImageDate> date = std::nullopt)
{
    const qint64 at = UnitAt(kind, unit);
    const auto dated = [&](int day) { return date.value_or(DateOf(day, index)); };
    switch (kind) {
    case Kind::PowerEvents: img.PutBytes(at, ImageBuilder::PowerEvent(index, dated(1), index % 2 == 0)); break;
    case Kind::AlarmTrends: {
        // An alarm trend's log number names its slot.
        ImageHeader h = Head(dated(2));
        h.logNo = unit;
        img.PutAlarmTrend(unit, h);
        break;
    }
    case Kind::SnapShots: {
        ImageHeader h = Head(dated(3), index);
        h.lunchBreak = index % 2 == 0 ? 0 : 2; // a snapshot or a leak check
        img.PutBytes(img.PutLogHeader(at, h), ImageBuilder::Sample(index));
        break;
    }
    case Kind::IntervalTrends: img.PutBytes(at, IntervalLog(index)); break;
    case Kind::AlarmEvents:
        img.PutBytes(at, ImageBuilder::EventBlock(Head(dated(5), index), { { 0x70, 2 }, { 0x70, 1 } }));
        break;
    case Kind::TroubleEvents:
        img.PutBytes(at, ImageBuilder::EventBlock(Head(dated(6), index), { { 0x71, 16 } }));
        break;
    case Kind::History:
        img.PutBytes(at,
            ImageBuilder::HistoryBlock(Head(dated(7), index),
                index % 2 == 0 ? QByteArray::fromHex("6000640050") : QByteArray::fromHex("700064005A01")));
        break;
    }
}

// Records in units, in the order written, numbered from first.
void PutUnits(ImageBuilder& img, Kind kind, const QList<int>& units, int first = 0)
{
    for (int k = 0; k < units.size(); ++k)
        PutRecord(img, kind, units[k], first + k);
}

// The same, the last `after` records written after the clock went to date
// (set back, or reset to all-zero bytes).
void PutUnitsClockAt(ImageBuilder& img, Kind kind, const QList<int>& units, int after, const ImageDate& date)
{
    for (int k = 0; k < units.size(); ++k)
        PutRecord(img, kind, units[k], k, k >= units.size() - after ? std::optional(date) : std::nullopt);
}

constexpr ImageDate SetBack { 12, 1, 1, 0, 0, 0 };
constexpr ImageDate ZeroDate { 0, 0, 0, 0, 0, 0 };
constexpr ImageDate ClockReset { 0, 1, 1, 0, 0, 0 }; // where a flat battery starts the clock again

// A full area whose instrument started again (a flat battery, a service
// reset) and wrote `after` records since, the newest at unit newest: the
// older round counted on from 1000, the records since counted from the
// start again, dated from date on (its seconds running; zero bytes stay
// zero).
void PutUnitsRestarted(ImageBuilder& img, Kind kind, int newest, int after, const ImageDate& date)
{
    const int n = UnitsOf(kind);
    for (int k = 0; k < n - after; ++k)
        PutRecord(img, kind, (newest + 1 + k) % n, 1000 + k);
    for (int k = 0; k < after; ++k) {
        ImageDate d = date;
        if (d.month != 0) {
            d.minute = k / 60;
            d.second = k % 60;
        }
        PutRecord(img, kind, (newest - after + 1 + k + n) % n, k, d);
    }
}

// Full areas whose clock and count started again together: both go back at
// the restart and on at the writer. The restart before the newest record,
// at it, and after its unit (the records since running over the area's
// end); the restart's dates the clock's reset value, or zero bytes.
struct Restart {
    const char* name;
    int newest;
    int after;
    ImageDate date;
};
constexpr Restart Restarts[] = {
    { MemoryStates::Restarted50, 200, 51, ClockReset },
    { MemoryStates::RestartedAt, 200, 1, ClockReset },
    { MemoryStates::RestartedAfter, 20, 47, ClockReset },
    { "full, the clock and the count started again 50 units before the newest at unit 200, no dates", 200, 51,
        ZeroDate },
    { "full, the clock and the count started again at the newest, unit 200, no date", 200, 1, ZeroDate },
    { "full, the clock and the count started again at unit 230, after the newest at unit 20, no dates", 20, 47,
        ZeroDate },
};

// A full area whose clock starts again from 2000-01-01 at each start (no
// clock battery) while its count counts on: the dates go back at every
// start, the count only after the newest, at unit newest. The starts come
// every few records.
void PutUnitsClockAtEachStart(ImageBuilder& img, Kind kind, int newest)
{
    const int n = UnitsOf(kind);
    static const int sessions[] = { 5, 9, 13, 7, 11 };
    int session = 0, inSession = 0;
    for (int k = 0; k < n; ++k) {
        PutRecord(img, kind, (newest + 1 + k) % n, 1000 + k, ImageDate { 0, 1, 1, 0, inSession, 7 });
        if (++inSession == sessions[session % 5]) {
            inSession = 0;
            ++session;
        }
    }
}

QList<AreaState> RestartStates(Kind k)
{
    QList<AreaState> out;
    for (const Restart& r : Restarts)
        out << AreaState { r.name, k, [=](ImageBuilder& i) { PutUnitsRestarted(i, k, r.newest, r.after, r.date); },
            { (r.newest + 1) % UnitsOf(k) } };
    out << AreaState { MemoryStates::ClockAtEachStart, k,
        [=](ImageBuilder& i) { PutUnitsClockAtEachStart(i, k, 200); }, { 201 } };
    return out;
}

QList<int> Range(int from, int to)
{
    QList<int> out;
    for (int u = from; u <= to; ++u)
        out << u;
    return out;
}

QList<int> Every(Kind kind)
{
    return Range(0, UnitsOf(kind) - 1);
}

QList<AreaState> TwoHalfStates(Kind k)
{
    const int half = UnitsOf(k) / 2;
    const int n = 2 * half;
    return {
        { "not full", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(0, 3)); }, { 4 } },
        { "the first half full, the writer on in the second", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(0, half + 3)); }, { half + 4 } },
        { "the second half full, the writer on in the first", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(half, n - 1) + Range(0, 2)); }, { 3 } },
        { "the first half full", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(0, half - 1)); }, { half } },
        { "the second half full", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(half, n - 1)); }, { 0 } },
        { "both halves full", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(half, n - 1) + Range(0, half - 1)); },
            { 0, half } },
        // A writer that frees one unit at a time rewrites a full half unit
        // after unit: the newest lies inside it, the oldest right after.
        { "both halves full, the writer inside the second half", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(half, n - 1) + Range(0, half - 1) + Range(half, half + 11)); },
            { half + 12 } },
        { "both halves full, the writer inside the first half", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(0, n - 1) + Range(0, 39)); }, { 40 } },
        // The newest dated before all the others: the dates go back at the
        // half's start, the records' counts at the writer.
        { "both halves full, the writer inside the second half, the clock set back", k,
            [=](ImageBuilder& i) {
                PutUnitsClockAt(i, k, Range(half, n - 1) + Range(0, half - 1) + Range(half, half + 11), 12, SetBack);
            },
            { half + 12, half, 0 } },
        { "both halves full, the writer inside the first half, the clock reset", k,
            [=](ImageBuilder& i) { PutUnitsClockAt(i, k, Range(0, n - 1) + Range(0, 39), 40, ZeroDate); },
            { 40, 0, half } },
        { "an erased unit inside the data", k,
            [=](ImageBuilder& i) { PutUnits(i, k, QList<int> { 0 } + Range(2, 9)); }, { 1, 10 } },
        { "an erased block inside the data", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(0, 3) + Range(6, 11)); }, { 4, 12 } },
        { "the first block erased, data after it", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(2, 9)); },
            { 10 } },
    };
}

QList<AreaState> AlarmStates()
{
    const Kind k = Kind::AlarmTrends;
    const auto dated = [](ImageBuilder& img, const QList<int>& units, const QList<ImageDate>& dates) {
        for (int s = 0; s < units.size(); ++s)
            PutRecord(img, Kind::AlarmTrends, units[s], s, dates[s]);
    };
    return {
        { "not full, dates in slot order", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(0, 2)); }, { 3 } },
        { "not full, dates out of slot order", k,
            [=](ImageBuilder& i) {
                dated(i, Range(0, 5), { DateOf(9, 5), DateOf(9, 4), DateOf(9, 3), DateOf(9, 2), DateOf(9, 1), DateOf(9, 0) });
            },
            { 6 } },
        { "gone round, an erased slot ahead of the newest", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(5, 9) + Range(0, 3)); }, { 4 } },
        { "full, dates in slot order", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(0, 9)); }, Every(k) },
        { "full, the newest recorded after the clock was set back", k,
            [=](ImageBuilder& i) {
                dated(i, Range(5, 9) + Range(0, 4),
                    { DateOf(20, 0), DateOf(20, 1), DateOf(20, 2), DateOf(20, 3), DateOf(20, 4), DateOf(2, 0),
                        DateOf(2, 1), DateOf(2, 2), DateOf(2, 3), DateOf(2, 4) });
            },
            Every(k) },
        { "full, the newest trend's date bytes all 00", k,
            [=](ImageBuilder& i) {
                dated(i, Range(5, 9) + Range(0, 4),
                    { DateOf(2, 0), DateOf(2, 1), DateOf(2, 2), DateOf(2, 3), DateOf(2, 4), DateOf(2, 5), DateOf(2, 6),
                        DateOf(2, 7), DateOf(2, 8), ImageDate { 0, 0, 0, 0, 0, 0 } });
            },
            Every(k) },
    };
}

QList<AreaState> RingStates(Kind k)
{
    const int n = UnitsOf(k);
    QList<AreaState> out {
        { "not full", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(0, 9)); }, { 10 } },
        { "gone round, an erased unit ahead of the newest", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(101, n - 1) + Range(0, 99)); }, { 100 } },
        // Nothing shows where the writer stands: a writer that frees a unit
        // at a time may take any unit next.
        // Where a snapshot's log number and date agree, they show the
        // newest; an interval ring's pages show nothing of the kind.
        { "gone round, no erased unit", k, [=](ImageBuilder& i) { PutUnits(i, k, Range(10, n - 1) + Range(0, 9)); },
            k == Kind::SnapShots ? QList<int> { 10 } : Every(k) },
        { "gone round, no erased unit, the newest at unit 100", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(101, n - 1) + Range(0, 100)); },
            k == Kind::SnapShots ? QList<int> { 101 } : Every(k) },
    };
    if (k == Kind::SnapShots) {
        out << AreaState { "an erased unit inside the data", k,
            [=](ImageBuilder& i) { PutUnits(i, k, Range(0, 2) + Range(4, 9)); }, { 3, 10 } };
        // Dates that go back elsewhere than the log numbers show nothing.
        out << AreaState { "gone round, no erased unit, the newest at unit 100, the clock set back", k,
            [=](ImageBuilder& i) { PutUnitsClockAt(i, k, Range(101, n - 1) + Range(0, 100), 20, SetBack); },
            Every(k) };
        out << AreaState { "gone round, no erased unit, the newest at unit 100, the clock reset", k,
            [=](ImageBuilder& i) { PutUnitsClockAt(i, k, Range(101, n - 1) + Range(0, 100), 20, ZeroDate); },
            Every(k) };
    }
    return out;
}

} // namespace

namespace MemoryStates {

QList<AreaState> Of(MemoryAreaKind area)
{
    switch (area) {
    case Kind::AlarmTrends: return AlarmStates();
    case Kind::SnapShots: return RingStates(area) + RestartStates(area);
    case Kind::IntervalTrends: return RingStates(area);
    default: return TwoHalfStates(area) + RestartStates(area);
    }
}

QList<AreaState> All()
{
    QList<AreaState> out;
    for (const MemoryArea& area : InstrumentMemoryMap)
        out += Of(area.kind);
    return out;
}

QByteArray Build(const QList<AreaState>& states)
{
    ImageBuilder img;
    for (const AreaState& s : states)
        s.build(img);
    return img.Bytes();
}

QList<QList<AreaState>> Memories()
{
    int count = 0;
    for (const MemoryArea& area : InstrumentMemoryMap)
        count = qMax(count, int(Of(area.kind).size()));
    QList<QList<AreaState>> out;
    for (int m = 0; m < count; ++m) {
        QList<AreaState> memory;
        int shift = 0;
        for (const MemoryArea& area : InstrumentMemoryMap) {
            const QList<AreaState> states = Of(area.kind);
            memory << states[(m + shift) % states.size()];
            shift += 2;
        }
        out << memory;
    }
    return out;
}

void WriteRecord(ImageBuilder& img, MemoryAreaKind area, int unit, int index)
{
    const MemoryArea& a = MemoryAreaOf(area);
    const qint64 at = UnitAt(area, unit);
    const qint64 half = (a.last + 1 - a.first) / 2;
    if (a.writer == MemoryWriter::Halves && (at - a.first) % half == 0)
        img.Fill(at, half, 0xFF);
    else
        img.Fill(at, a.unit, 0xFF);
    PutRecord(img, area, unit, index);
}

QByteArray WithRecord(const QByteArray& memory, MemoryAreaKind area, int unit, Erase erase)
{
    ImageBuilder img;
    img.Bytes() = memory;
    // A ring's writer that erases sectors erases the one it enters first.
    const MemoryArea& a = MemoryAreaOf(area);
    const qint64 at = UnitAt(area, unit);
    if (erase == Erase::Sector && a.writer == MemoryWriter::Ring && a.unit < FlashSectorSize
        && (at - a.first) % FlashSectorSize == 0)
        img.Fill(at, FlashSectorSize, 0xFF);
    WriteRecord(img, area, unit, 1000 + unit);
    return img.Bytes();
}

namespace {

template <typename Collection>
void Decode(QStringList& out, const char* kind, const QString& path, const std::function<qint64(qint64)>& address)
{
    const auto at = [&](qint64 a) { return QString::number(address ? address(a) : a, 16); };
    Collection logs;
    out << QStringLiteral("%1: %2").arg(QLatin1String(kind)).arg(logs.ReadBinaryLog(path));
    for (auto* r : logs) {
        // The key names the address the record begins at, where a kind keeps it.
        const QString key = r->Key().section(QLatin1Char(' '), 0, 0);
        out << QStringLiteral("  log %1 %2 %3")
                   .arg(key.isEmpty() ? QStringLiteral("-") : at(key.toLongLong()), r->HeadInfo().Names)
                   .arg(r->Error());
    }
    for (const UnreadRecord& u : logs.UnreadRecords())
        out << QStringLiteral("  named %1 %2 %3").arg(at(u.address)).arg(u.reason).arg(u.detail);
}

} // namespace

QStringList DecodeEveryKind(const QString& path, const std::function<qint64(qint64)>& address)
{
    QStringList out;
    Decode<clsPowerEvents>(out, "power events", path, address);
    Decode<clsAlarms>(out, "alarm trends", path, address);
    Decode<clsSnapShots>(out, "snapshots", path, address);
    Decode<clsIntervals>(out, "interval trends", path, address);
    Decode<clsAlarmEvents>(out, "alarm events", path, address);
    Decode<clsTroubleEvents>(out, "trouble events", path, address);
    Decode<clsHistorys>(out, "history", path, address);
    return out;
}

} // namespace MemoryStates
