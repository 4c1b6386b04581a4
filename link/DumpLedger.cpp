/*
 * Marks the bytes of one memory area in two bit maps, one bit a byte, and compares them with the
 * image to find data left over. No method clears a bit, so the order of the marks does not matter,
 * but Unaccounted sees only those set before it runs. The ledger refers to the image's bytes
 * without owning them, so the image has to outlive it.
 */
#include "DumpLedger.h"

#include "modBinaryDump.h"

#include <cstring>

DumpLedger::DumpLedger(const DumpImage& image, qint64 first, qint64 size)
    : m_bytes(image.Bytes())
    , m_first(first)
    , m_size(size)
    , m_accounted(static_cast<int>(size))
    , m_named(static_cast<int>(size))
{
}

DumpLedger::DumpLedger(const DumpImage& image, const MemoryArea& area)
    : DumpLedger(image, area.first, area.last + 1 - area.first)
{
}

int DumpLedger::index(qint64 address) const
{
    const qint64 i = address - m_first;
    return i >= 0 && i < m_size ? static_cast<int>(i) : -1;
}

void DumpLedger::Read(qint64 address, qint64 count)
{
    // The range is clipped to the area: with m_first 1000 and m_size 100, Read(990, 20) marks
    // offsets 0 to 9. A negative count marks nothing.
    const qint64 from = qMax<qint64>(address - m_first, 0);
    const qint64 to = qMin<qint64>(address - m_first + qMax<qint64>(count, 0), m_size);
    if (from < to)
        m_accounted.fill(true, from, to);
}

void DumpLedger::Exempt(qint64 address, qint64 count)
{
    Read(address, count);
}

void DumpLedger::Named(qint64 address)
{
    if (const int i = index(address); i >= 0)
        m_named.setBit(i);
}

bool DumpLedger::IsRead(qint64 address) const
{
    const int i = index(address);
    return i >= 0 && m_accounted.testBit(i);
}

std::vector<DumpLedger::Run> DumpLedger::Unaccounted() const
{
    std::vector<Run> out;
    qint64 firstData = -1, lastData = -1;
    bool named = false;
    const auto close = [&]() {
        if (firstData >= 0 && !named)
            out.push_back(Run { m_first + firstData, lastData - firstData + 1 });
        firstData = lastData = -1;
        named = false;
    };
    const auto* accounted = reinterpret_cast<const quint8*>(m_accounted.bits());
    const auto* namedBits = reinterpret_cast<const quint8*>(m_named.bits());
    // Eight erased bytes that no log read and nothing named change nothing.
    const auto erasedAndFree = [&](qint64 i) {
        const qint64 a = m_first + i;
        // Whole bytes of both bit maps are tested, which fits only when i is a multiple of 8, as
        // the loop below sees to.
        if (i + 8 > m_size || accounted[i / 8] != 0 || namedBits[i / 8] != 0 || a < 0 || a + 8 > m_bytes.size())
            return false;
        quint64 word;
        std::memcpy(&word, m_bytes.constData() + a, sizeof word);
        return word == ~quint64(0);
    };
    // The same for 64 bytes at once: an erased area is passed over quickly.
    const auto erasedAndFree64 = [&](qint64 i) {
        const qint64 a = m_first + i;
        if (i + 64 > m_size || a < 0 || a + 64 > m_bytes.size())
            return false;
        quint64 bits[2];
        std::memcpy(&bits[0], accounted + i / 8, sizeof(quint64));
        std::memcpy(&bits[1], namedBits + i / 8, sizeof(quint64));
        if ((bits[0] | bits[1]) != 0)
            return false;
        quint64 words[8];
        std::memcpy(words, m_bytes.constData() + a, sizeof words);
        quint64 all = ~quint64(0);
        for (const quint64 w : words)
            all &= w;
        return all == ~quint64(0);
    };
    for (qint64 i = 0; i < m_size; ++i) {
        while (i % 64 == 0 && erasedAndFree64(i))
            i += 64;
        while (i % 8 == 0 && erasedAndFree(i))
            i += 8;
        // The skips can end exactly at m_size, where no bit is left to test.
        if (i >= m_size)
            break;
        if (m_accounted.testBit(static_cast<int>(i))) {
            // A run with a name but no data is closed too, so that its name does not hide the next
            // run.
            if (firstData >= 0 || named)
                close();
            // most of an area is read: skip it eight bytes at a time
            while (i % 8 == 7 && i + 8 < m_size && accounted[(i + 1) / 8] == 0xFF)
                i += 8;
            // After a skip i is the last offset of a fully read group: from 7, with the next two
            // map bytes full, it moves to 23 and the loop goes on at 24.
            continue;
        }
        named = named || m_named.testBit(static_cast<int>(i));
        const qint64 a = m_first + i;
        if (a < m_bytes.size() && static_cast<quint8>(m_bytes[a]) != 0xFF) {
            if (firstData < 0)
                firstData = i;
            lastData = i;
        }
    }
    // A run that reaches the area's end has no read byte behind it to close it.
    close();
    return out;
}

bool FetchedPartUncertain(const QByteArray& bytes, const QBitArray& fetched, qint64 first, qint64 size, qint64 unit)
{
    bool erasedSeen = false;
    // unit is the step and has to be above 0; a partial unit at the end is left out.
    for (qint64 a = first; a + unit <= first + size && a + unit <= bytes.size(); a += unit) {
        const qint64 block = a / DumpBlockSize;
        // A unit that was not fetched is passed over and does not count as erased.
        if (!fetched.isEmpty() && (block >= fetched.size() || !fetched.testBit(static_cast<int>(block))))
            continue;
        const QByteArray u = bytes.mid(static_cast<int>(a), static_cast<int>(unit));
        if (DumpBytesErased(u, 0, u.size()))
            erasedSeen = true;
        else if (erasedSeen || DumpUnitDamaged(u))
            return true;
    }
    return false;
}
