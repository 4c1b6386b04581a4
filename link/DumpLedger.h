#pragma once
// What a walk read of one memory area: every byte of the area is read by a
// log, erased (0xFF), exempt (what is left of a log a ring wrote over), or
// named. The walkers mark what their logs read and where they named a
// record; after the walk, Unaccounted() gives each run of bytes that holds
// data nobody read and that no named record already covers, once.
//
//   DumpLedger ledger(image, MemoryAreaOf(MemoryAreaKind::IntervalTrends));
//   ledger.Read(header, length);            // bytes a log read
//   ledger.Named(address);                  // a record named by the walk
//   for (const DumpLedger::Run& r : ledger.Unaccounted()) name(r.address, r.bytes);
//
// A run is a stretch of the area between two bytes read (or exempt); erased
// bytes inside it do not split it. It holds data when any byte in it is not
// erased; it is already named when a named address lies inside it.
#include <QBitArray>
#include <QByteArray>
#include <QtGlobal>

#include <vector>

class DumpImage;
struct MemoryArea;

class DumpLedger {
public:
    // The area [first, first + size) of the image's bytes.
    DumpLedger(const DumpImage& image, qint64 first, qint64 size);
    // One area of the memory map, whole.
    DumpLedger(const DumpImage& image, const MemoryArea& area);

    // Bytes [address, address + count) were read by a log (outside the area
    // ignored).
    void Read(qint64 address, qint64 count);
    // Bytes that are what is left of a log the ring wrote over.
    void Exempt(qint64 address, qint64 count);
    // The walk named a record at address.
    void Named(qint64 address);

    bool IsRead(qint64 address) const;

    struct Run {
        qint64 address; // its first byte that holds data
        qint64 bytes; // from there to its last byte that holds data
    };
    // The runs that hold data no log read and that nothing named, in address order.
    std::vector<Run> Unaccounted() const;

private:
    int index(qint64 address) const;
    const QByteArray& m_bytes;
    qint64 m_first;
    qint64 m_size;
    QBitArray m_accounted; // read or exempt
    QBitArray m_named;
};

// Whether the fetched blocks of the area [first, first + size), cut into
// units of unit bytes, leave its used part uncertain: a unit that holds data
// behind an erased one, or a unit that begins erased but holds data. A walk
// over such an area may need blocks a read that stopped at erased memory
// did not fetch. bytes: the image; fetched: its fetch map (empty: all).
bool FetchedPartUncertain(const QByteArray& bytes, const QBitArray& fetched, qint64 first, qint64 size, qint64 unit);
