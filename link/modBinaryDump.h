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
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

constexpr qint64 DumpImageSize = 0x80000; // 524,288 bytes
constexpr int DumpBlockSize = 512; // transfer unit; block b covers b*512 .. b*512+511
constexpr int DumpBlockCount = 1024;

// Memory map.
constexpr qint64 PowerEventArea = 0x00000; // 0x00000-0x0FFFF, two halves of 0x8000
constexpr qint64 AlarmTrendArea = 0x10000; // ten slots of 0x3000, a ring
constexpr qint64 AlarmTrendSlot = 0x3000;
constexpr qint64 AlarmTrendLastSlot = 0x2B000;
constexpr qint64 SnapShotArea = 0x30000; // 0x30000-0x3FFFF
constexpr qint64 IntervalTrendArea = 0x40000; // 256 pages of 0x100, a ring
constexpr qint64 IntervalTrendPage = 0x100;
constexpr qint64 IntervalTrendLastPage = 0x4FF00;
constexpr qint64 AlarmEventArea = 0x50000;
constexpr qint64 TroubleEventArea = 0x60000;
constexpr qint64 HistoryArea = 0x70000;
constexpr qint64 MemoryHalf = 0x8000; // a two-half area's half

// How the instrument's writer moves through an area.
enum class MemoryWriter {
    Halves, // one half from its start, unit after unit; a full half goes on at the other half's start
    Linear, // from the area's first unit on, unit after unit
    Ring, // unit after unit, from the last unit back to the first, over the oldest
};

enum class MemoryAreaKind { PowerEvents, AlarmTrends, SnapShots, IntervalTrends, AlarmEvents, TroubleEvents, History };

// One area of the memory map: where it lies, the unit one record (or one
// ring step) takes, and how the writer moves. 0x2E000-0x2FFFF lies in no
// area: the system neither fetches nor decodes it.
struct MemoryArea {
    MemoryAreaKind kind;
    const char* name;
    qint64 first; // first address
    qint64 last; // last address (inclusive)
    qint64 unit; // a block, page or slot
    MemoryWriter writer;

    constexpr bool Ring() const { return writer == MemoryWriter::Ring; }
    constexpr qint64 LastUnit() const { return last + 1 - unit; }
    constexpr int FirstBlock() const { return int(first / DumpBlockSize); }
    constexpr int LastBlock() const { return int(last / DumpBlockSize); }
    constexpr bool Holds(qint64 address) const { return address >= first && address <= last; }
};

inline constexpr MemoryArea MemoryAreas[] = {
    { MemoryAreaKind::PowerEvents, "power events", PowerEventArea, AlarmTrendArea - 1, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::AlarmTrends, "alarm trends", AlarmTrendArea, AlarmTrendLastSlot + AlarmTrendSlot - 1,
        AlarmTrendSlot, MemoryWriter::Ring },
    { MemoryAreaKind::SnapShots, "snapshots and leak checks", SnapShotArea, IntervalTrendArea - 1, 0x100,
        MemoryWriter::Linear },
    { MemoryAreaKind::IntervalTrends, "interval trends", IntervalTrendArea, IntervalTrendLastPage + IntervalTrendPage - 1,
        IntervalTrendPage, MemoryWriter::Ring },
    { MemoryAreaKind::AlarmEvents, "alarm events", AlarmEventArea, TroubleEventArea - 1, 0x100, MemoryWriter::Halves },
    { MemoryAreaKind::TroubleEvents, "trouble events", TroubleEventArea, HistoryArea - 1, 0x100,
        MemoryWriter::Halves },
    { MemoryAreaKind::History, "calibration and bump-test history", HistoryArea, DumpImageSize - 1, 0x100,
        MemoryWriter::Halves },
};

// The table's row of kind.
constexpr const MemoryArea& MemoryAreaOf(MemoryAreaKind kind)
{
    for (const MemoryArea& area : MemoryAreas)
        if (area.kind == kind)
            return area;
    return MemoryAreas[0];
}
static_assert(MemoryAreaOf(MemoryAreaKind::AlarmTrends).LastUnit() == AlarmTrendLastSlot);
static_assert(MemoryAreaOf(MemoryAreaKind::IntervalTrends).LastUnit() == IntervalTrendLastPage);
static_assert(MemoryAreaOf(MemoryAreaKind::AlarmTrends).LastBlock() == 367);

// The area that holds address; nullptr for none (0x2E000-0x2FFFF, outside memory).
const MemoryArea* MemoryAreaAt(qint64 address);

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

// Calls visit(address, block) for each 256-byte block of the image at path
// whose start lies from first to last. False when the image is missing or not
// whole (blocks past its end are no data), a block cannot be read, visit
// returns false (the walk stops there), or a used block follows one that was
// not fetched in the same half (0x8000 bytes) of the memory: the blocks
// between may hold records that the image does not.
bool ForEachDumpPage(const QString& path, qint64 first, qint64 last,
    const std::function<bool(qint64 address, const QByteArray& block)>& visit);

// Ring searches. start: the first address of the walk, or -1 when there is
// nothing to decode; end: the last unit that belongs to the walk (see the
// decoders); mode: Ring*. A missing image, or one shorter than 0x80000 bytes,
// gives start -1 and mode RingEmpty. The gap is a unit erased whole: one that
// begins erased but holds data further on is damage the walk meets and names.
void FindAlarmTrendArea(const QString& path, qint64& start, qint64& end, int& mode);
void FindAlarmTrendArea(const DumpImage& image, qint64& start, qint64& end, int& mode);
void FindIntervalTrendArea(const QString& path, qint64& start, qint64& end, int& mode);
void FindIntervalTrendArea(const DumpImage& image, qint64& start, qint64& end, int& mode);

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
