#pragma once
// Access to the memory image file (ZD4400.DAT): the instrument's 512 KiB data
// memory as a file, byte n of the file = memory address n, erased bytes 0xFF.
//
// How a decoder uses it:
//
//   qint64 start, end; int mode;
//   FindAlarmTrendArea(path, start, end, mode);          // opens and closes the image itself
//   if (start < 0 || mode == RingEmpty) return false;
//   DumpImage image;
//   if (!image.Open(path)) return false;                  // the whole image is held in memory
//   auto slot = ReadDumpBytes(image, start, 0x3000);      // nullopt: address outside the image
//   if (!slot) return false;                              // an error of the walk, never a read past memory
//   auto date = DumpDate(*slot, 100);                     // nullopt: six bytes not inside the buffer
//
// Every read is bounds-checked. A read that does not lie wholly inside the image
// (or buffer) returns nothing and, for the image, also sets the sticky
// DumpImage::Failed() flag, so a walk can tell "ended" from "went astray".
// Addresses are 0-based memory addresses. Nothing here throws.
#include <QBitArray>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <span>

constexpr qint64 DumpImageSize = 0x80000; // 524,288 bytes
constexpr int DumpBlockSize = 512; // transfer unit; block b covers b*512 .. b*512+511
constexpr int DumpBlockCount = 1024;
// What the program assumes of the instrument's writer: the one place every
// rule that depends on it takes it from (the walks' leftovers, the places
// the check before a clear reads last, the fast read's probes).
//
// A ring's writer erases a unit (a page, a slot) before it writes it and
// goes on from its newest unit to the next, round the area; a two-half
// area's writer goes on from a full half at the other half's start. Nothing
// says how much it erases at a time: it may free one unit at a time (then a
// full ring has no erased unit at all), or erase its flash a 4 KiB sector at
// a time and keep up to four sectors erased ahead of the one it writes in.
// The program is sound under both: the sector model may add places to check
// or bytes to name, never remove them.
//
// In an area with no erased unit the writer may stand at any unit, in the
// two-half areas as in the rings. A record there says where it lies in the
// writer's order by its date and, but for an alarm trend (whose log number
// names its slot) and an interval page, by a number that the writer counts
// up record by record: the log number of its header, the power events' log
// counter. Where both go back once round the area, at the same unit, the
// newest record lies there and the writer takes the unit after it. A clock
// set back or reset, a count gone round 65535 or begun again, a record that
// reads as none: the order does not show the writer, every unit may be next
// (dates only choose which are read last). A restart (a flat battery, a
// service reset) starts the clock and the count again together: both go
// back at the restart and up at the writer, so their agreeing proves
// nothing once the instrument may have started again. A record dated in
// the year the clock starts from (2000, from 2000-01-01 00:00:00 on) or
// with no date, or a count at its start (0 or 1) that does not count the
// whole area up from there, says it did: then every unit is read, the end
// of the restart's records (where the writer most likely stands) last. A
// restart never narrows the writer's place. An interval ring's pages carry
// no such number: it shows its writer where the newest log's summary, or
// the erased rest of its page, meets what is left of the log it went over
// (FullRingWriterStop, IntervalRing.h), and its plan (IntervalRingPlan.h)
// names the pages where a log that may be the newest may end, else nothing.
constexpr qint64 FlashSectorSize = 0x1000;
constexpr int SectorBlocks = int(FlashSectorSize / DumpBlockSize);
constexpr int EraseAheadSectors = 4;
// The longest erased run either writer leaves in a ring that went round,
// between its newest data and its oldest: the sectors erased ahead and the
// rest of the one it writes in (80 pages). A longer run, or a second one,
// is no writer's gap.
constexpr qint64 LongestWriterGap = (EraseAheadSectors + 1) * FlashSectorSize;

// How the instrument's writer moves through an area.
enum class MemoryWriter {
    Halves, // one half from its start, unit after unit; a full half goes on at the other half's start
    Ring, // unit after unit, from the last unit back to the first, over the oldest
};

enum class MemoryAreaKind { PowerEvents, AlarmTrends, SnapShots, IntervalTrends, AlarmEvents, TroubleEvents, History };

// One area of the memory map: where it lies, the unit one record (or one
// ring step) takes, and how the writer moves.
struct MemoryArea {
    MemoryAreaKind kind;
    const char* name;
    qint64 first; // first address
    qint64 last; // last address (inclusive)
    qint64 unit; // a block, page or slot
    MemoryWriter writer;

    constexpr qint64 Size() const { return last + 1 - first; }
    constexpr int Units() const { return int(Size() / unit); }
    constexpr qint64 UnitAt(int i) const { return first + i * unit; }
    constexpr qint64 LastUnit() const { return last + 1 - unit; }
    constexpr int FirstBlock() const { return int(first / DumpBlockSize); }
    constexpr int LastBlock() const { return int(last / DumpBlockSize); }
    constexpr bool Holds(qint64 address) const { return address >= first && address <= last; }
    // The stretches the writer fills from their start, each its own: the
    // two halves of a two-half area, a ring whole.
    constexpr int Stretches() const { return writer == MemoryWriter::Halves ? 2 : 1; }
    constexpr qint64 StretchSize() const { return Size() / Stretches(); }
};

// The instrument's memory map, the one place that knows where an area lies.
// 0x2E000-0x2FFFF lies in no area: the system neither fetches nor decodes it.
// The snapshot area goes round as a ring once its last unit is written.
inline constexpr MemoryArea InstrumentMemoryMap[] = {
    { MemoryAreaKind::PowerEvents, "power events", 0x00000, 0x0FFFF, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::AlarmTrends, "alarm trends", 0x10000, 0x2DFFF, 0x3000, MemoryWriter::Ring },
    { MemoryAreaKind::SnapShots, "snapshots and leak checks", 0x30000, 0x3FFFF, 0x100, MemoryWriter::Ring },
    { MemoryAreaKind::IntervalTrends, "interval trends", 0x40000, 0x4FFFF, 0x100, MemoryWriter::Ring },
    { MemoryAreaKind::AlarmEvents, "alarm events", 0x50000, 0x5FFFF, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::TroubleEvents, "trouble events", 0x60000, 0x6FFFF, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::History, "calibration and bump-test history", 0x70000, 0x7FFFF, 0x100,
        MemoryWriter::Halves },
};

// The map every reader of the memory takes an area's bounds, unit and
// writer from (the fast read's plan, the ring searches, the walkers, the
// ledgers, the check before a clear): the instrument's, unless a
// MemoryMapInPlace holds another.
std::span<const MemoryArea> MemoryAreas();
// The map's row of kind.
const MemoryArea& MemoryAreaOf(MemoryAreaKind kind);

// Puts another map (every kind once, areas inside the image) in place of the
// instrument's while it lives: with the areas moved, every reader must still
// find them. areas must outlive it.
class MemoryMapInPlace {
public:
    explicit MemoryMapInPlace(std::span<const MemoryArea> areas);
    ~MemoryMapInPlace();
    MemoryMapInPlace(const MemoryMapInPlace&) = delete;
    MemoryMapInPlace& operator=(const MemoryMapInPlace&) = delete;

private:
    std::span<const MemoryArea> m_before;
};

// State of a ring area as the ring search finds it (RingMode).
enum : int {
    RingPastWrap = -1, // set by the walk once a wrapped walk went back to the area start
    RingEmpty = 0, // nothing to decode
    RingLinear = 1, // start forward to the end address
    RingGapToEnd = 2, // start (behind an erased first unit) to the end of the area
    RingWrapped = 3, // start to the area's last unit, then area start to the end address
};

// The memory image loaded into memory (512 KiB is small). Copyable; Close()
// drops the bytes. An image built from bytes (tests, a block just received)
// behaves exactly like one opened from a file.
struct IntervalRingPlan;

class DumpImage {
public:
    DumpImage() = default;
    explicit DumpImage(QByteArray bytes);

    // Reads the whole file. False when it is missing, not a regular file,
    // unreadable or not exactly DumpImageSize bytes (a cut image is never read
    // as erased memory), or when a fetch map lies beside it that cannot be
    // used (OpenError says why). Takes over the fetch map the last transfer
    // left for the file.
    bool Open(const QString& path);
    QString OpenError() const { return m_openError; }
    void Close();
    bool IsOpen() const { return open_; }
    qint64 Size() const { return data_.size(); }
    const QByteArray& Bytes() const { return data_; }

    // True when [address, address + count) lies inside the image.
    bool Contains(qint64 address, qint64 count) const;
    // A read outside the image happened since Open (or ClearFailed).
    bool Failed() const { return failed_; }
    void ClearFailed() { failed_ = false; }
    // The same image for a walk of its own (its bytes shared, not copied):
    // nothing another walk met (Failed, MetUnfetched) carries over.
    DumpImage ForWalk() const;

    // False for a block the transfer that wrote the image did not fetch: its
    // 0xFF bytes say nothing about the instrument's memory. True for every
    // block of an image without a fetch map.
    bool BlockFetched(qint64 address) const;
    const QBitArray& FetchMap() const { return fetched_; }
    void SetFetchMap(const QBitArray& fetched) { fetched_ = fetched; }
    // A walk met a block that was not fetched where it needed its contents
    // (also sets Failed()).
    bool MetUnfetched() const { return unfetched_; }

private:
    friend std::optional<QByteArray> ReadDumpBytes(const DumpImage&, qint64, int);
    friend qint64 FindLogHeader(const DumpImage&, qint64, qint64);
    friend bool NextTrendPage(int&, const DumpImage&, qint64, qint64&, int&, int, QByteArray&, int&);
    // The interval ring's plan, made once for these bytes and handed on to
    // every reader (IntervalRingPlan.h); a copy of the image shares it.
    friend const IntervalRingPlan& IntervalRingPlanOf(const DumpImage&);
    mutable std::shared_ptr<const IntervalRingPlan> intervalPlan_;
    QByteArray data_;
    QBitArray fetched_; // empty: every block fetched
    QString m_openError;
    bool open_ = false;
    mutable bool failed_ = false;
    mutable bool unfetched_ = false;
};

// The fetch map of the image at path (bit b: block b was fetched), kept by the
// transfer: in a side file beside the image (DumpFetchMapPath, made aside and
// synced) that carries a digest of the image's bytes, so that a restart still
// knows which blocks were never fetched. Only an image without a side file
// (one the user imports) counts as wholly fetched; a side file that cannot be
// used (another image's, cut, junk, not a regular file) leaves the image not
// known to be whole. A whole map is not kept unless keepWhole (the transfer's
// map before its first block lands). False, with the reason, when the side
// file cannot be written.
bool SetDumpFetchMap(
    const QString& path, const QBitArray& fetched, QString* error = nullptr, bool keepWhole = false);
// The map beside the image: empty without one, no block fetched when it
// cannot be used.
QBitArray DumpFetchMap(const QString& path);
QString DumpFetchMapPath(const QString& path);
// The user's text for an image whose map cannot be used, for reason.
QString DumpFetchMapRefusal(const QString& path, const QString& reason);
// Why the image at path is not known to be whole: a fetch map lies beside
// it that cannot be used. Empty otherwise (an image without a map is one the
// user imports knowingly; one that cannot be read fails where it is read).
QString DumpImageRefusal(const QString& path);

// Makes the file at path size bytes 0xFF, aside and renamed into place (a
// link there is replaced; a folder, pipe or device is refused). False when it
// cannot be written in full; error then says why.
bool CreateBlankDump(const QString& path, qint64 size, QString* error = nullptr);

// The count bytes of the image that begin at address; nullopt (and Failed())
// when they do not lie wholly inside the image.
std::optional<QByteArray> ReadDumpBytes(const DumpImage& image, qint64 address, int count);
// The same straight from the file at path, without loading the whole image.
std::optional<QByteArray> ReadDumpBytes(const QString& path, qint64 address, int count);

// Calls visit(address, unit) for each unit of area in the image at path that
// holds data (an erased unit holds no record and is passed over).
// False when the image is missing or not whole (units past its end are no
// data), a unit cannot be read, visit returns false (the walk stops there),
// or a used unit follows one in a block that was not fetched in the same
// stretch of the area: the units between may hold records that the image
// does not.
bool ForEachDumpPage(const QString& path, const MemoryArea& area,
    const std::function<bool(qint64 address, const QByteArray& unit)>& visit);
// The same over an image already read (one that did not open: false).
bool ForEachDumpPage(const DumpImage& image, const MemoryArea& area,
    const std::function<bool(qint64 address, const QByteArray& unit)>& visit);

// Ring searches. start: the first address of the walk, or -1 when there is
// nothing to decode; end: the last unit that belongs to the walk (see the
// decoders); mode: Ring*. A missing image, or one shorter than 0x80000 bytes,
// gives start -1 and mode RingEmpty. The gap is a unit erased whole: one that
// begins erased but holds data further on is damage the walk meets and names.
void FindAlarmTrendArea(const QString& path, qint64& start, qint64& end, int& mode);
void FindAlarmTrendArea(const DumpImage& image, qint64& start, qint64& end, int& mode);
void FindIntervalTrendArea(const QString& path, qint64& start, qint64& end, int& mode);
void FindIntervalTrendArea(const DumpImage& image, qint64& start, qint64& end, int& mode);

// The date of the six bytes at at as the instrument's clock writes one:
// nullopt for bytes that make none (a clock never set, a record cut), which
// tell nothing of an order.
std::optional<double> DumpClockDate(const QByteArray& bytes, qint64 at);

// Where the instrument may write next in an area, by the positions of used
// and erased units, never by a date alone: the unit of the newest record
// (-1: none) and the unit written next. Where one used unit meets an erased
// one (in the writer's order: a ring and the two halves go round), the
// writer stands there. Where that does not show it (more than one such
// place), each is a candidate. In a full area the writer stands where its
// records' order shows it (see the writer above: one place; a full interval
// ring, where it shows its writer's stop); where the
// order does not show it, every unit is a candidate. An erased area is
// written from its start.
//
// shown: the memory shows the writer stands here (a used unit meeting an
// erased one, the place a full area's order shows, or in a full area whose
// order shows nothing, where the restart's records end, else where a count
// or a date goes back), so the check reads it last of all; the other
// candidates are read before it. The places come in the order the check
// reads them, the likeliest last: in a full one-record area, where a count
// breaks that no restart explains, or a restart's records end, then where a
// date goes back; in a full interval ring without a stop, a page whose
// erased rest would have held what follows it, then where the logs that may
// be the newest end, then their other pages.
struct MemoryWritePlace {
    qint64 newest = -1;
    qint64 next = -1;
    bool shown = true;
    bool operator==(const MemoryWritePlace&) const = default;
};
QList<MemoryWritePlace> MemoryWritePlaces(const DumpImage& image, const MemoryArea& area);
// The blocks a record written next in area would change: for each place, the
// block of the newest record's last written byte and the block after it (in
// the writer's order), and the block the next unit begins in. Those of the
// places the memory shows come last.
QList<int> MemoryWriteBlocks(const DumpImage& image, const MemoryArea& area);
// The same in three parts: the candidates', the shown places', and the
// blocks of the likeliest place (the last one shown) where the next record
// goes (a block of more than one counts in the likeliest part).
struct MemoryWriteBlockParts {
    QList<int> candidates;
    QList<int> shown;
    QList<int> likeliest;
};
MemoryWriteBlockParts MemoryWriteBlocksByPart(const DumpImage& image, const MemoryArea& area);
// The blocks of area that the check before a clear reads again: its first
// fetched block (erased or not: another memory may hold logs where this one
// held none), the last two ends of its written runs, and the write blocks.
QList<int> MemoryCheckBlocks(const DumpImage& image, const MemoryArea& area);

// Address of the first EE EE at or after from, with its second byte at or
// before to, whose kind byte (4 after the first EE) is 0x00 or 0x40; -1 when
// none (also when from > to). A range or kind byte outside the image gives -1
// and sets Failed().
qint64 FindLogHeader(const DumpImage& image, qint64 from, qint64 to);

// Steps the interval trend walk to its next page and reads count bytes of it
// into buffer (readPosition = 0). False when the walk ends: past the end
// address, a third erased page in a row, or a read outside the image or of a
// page that was not fetched (Failed()).
bool NextTrendPage(int& mode, const DumpImage& image, qint64 endAddress, qint64& pageAddress,
    int& readPosition, int count, QByteArray& buffer, int& erasedRun);

// OLE date of the six bytes year, month, day, hour, minute, second at position
// (year 2000 + the byte's last two decimal digits). Bytes that make no valid
// date give 1900-01-01 00:00:00. nullopt when the six bytes are not inside buffer.
std::optional<double> DumpDate(const QByteArray& buffer, int position);

// Text of count bytes at position: 0 bytes become blanks, decoded with the
// instrument's code page of the language in use; not trimmed. nullopt when the
// range is not inside buffer.
std::optional<QString> DumpText(const QByteArray& buffer, int position, int count);

// -121 for DD DD, -118 for FE FE, -101 for FF FF, 0 for any other pair.
int DumpSentinel(quint8 first, quint8 second);

// True when the count bytes of bytes from from lie inside it and are all
// erased (0xFF).
bool DumpBytesErased(const QByteArray& bytes, qint64 from, qint64 count);
// A unit (a page or slot) that begins with four erased bytes but holds data
// further on: damage, never an erased unit.
bool DumpUnitDamaged(const QByteArray& unit);
// The power event block at address counts 65535: its log counter's FF FF
// is the counter's own value, not erased bytes, where the block reads as an
// event (a clock date, or the zero bytes of a clock at zero; any flag, 1 a
// power-on, else a power-off) and a neighbour counts to it (FFFE before it,
// 0000 or 0001 after it, in the writer's order round the area).
bool PowerCounterAllOnesAt(const DumpImage& image, qint64 address);
