#include "MemoryUnits.h"

#include <QHash>

namespace {
bool unitFetched(const DumpImage& image, const MemoryArea& area, int i)
{
    const qint64 at = area.UnitAt(i);
    if (!image.Contains(at, area.unit))
        return false;
    for (qint64 b = at; b < at + area.unit; b += DumpBlockSize)
        if (!image.BlockFetched(b))
            return false;
    return true;
}

// The bytes of the unit up to its last one that is not erased (0: erased).
int usedOf(const DumpImage& image, qint64 at, qint64 unit)
{
    const char* p = image.Bytes().constData() + at;
    int used = int(unit);
    while (used > 0 && quint8(p[used - 1]) == 0xFF)
        --used;
    return used;
}

// The unit still holds what the mark says it held: the same used bytes, or,
// for a unit its writer was writing in, every byte it had written (what
// was erased may have been written since).
bool stillHolds(const DumpImage& image, const MemoryUnitMark& m, qint64 unit)
{
    if (m.used <= 0 || m.used > unit)
        return false;
    const char* now = image.Bytes().constData() + m.address;
    if (m.bytes.isEmpty())
        return MemoryUnitDigest(now, m.used) == m.digest;
    if (m.bytes.size() != m.used)
        return false;
    for (int i = 0; i < m.used; ++i)
        if (quint8(m.bytes[i]) != 0xFF && m.bytes[i] != now[i])
            return false;
    return true;
}
} // namespace

std::vector<MemoryUnitMark> MemoryUnitMarks(const DumpImage& image)
{
    std::vector<MemoryUnitMark> out;
    for (const MemoryArea& area : MemoryAreas()) {
        const int n = area.Units();
        std::vector<int> used(size_t(n), -1); // -1: not fetched
        for (int i = 0; i < n; ++i)
            if (unitFetched(image, area, i))
                used[size_t(i)] = usedOf(image, area.UnitAt(i), area.unit);
        for (int i = 0; i < n; ++i) {
            if (used[size_t(i)] <= 0)
                continue;
            const qint64 at = area.UnitAt(i);
            const char* p = image.Bytes().constData() + at;
            MemoryUnitMark m { at, used[size_t(i)], MemoryUnitDigest(p, used[size_t(i)]), {} };
            // an erased unit after it: its writer may still write in it
            if (used[size_t((i + 1) % n)] == 0)
                m.bytes = QByteArray(p, m.used);
            out.push_back(std::move(m));
        }
    }
    return out;
}

bool MemoryClearedSince(const DumpImage& image, const std::vector<MemoryUnitMark>& before)
{
    QHash<qint64, const MemoryUnitMark*> marks;
    for (const MemoryUnitMark& m : before)
        marks.insert(m.address, &m);
    for (const MemoryArea& area : MemoryAreas()) {
        const int n = area.Units();
        // per unit: held data then; still holds it; holds data now (a unit
        // not fetched proves nothing: taken as holding what it held)
        std::vector<char> held(size_t(n), 0), kept(size_t(n), 0), written(size_t(n), 1);
        bool anyHeld = false, anyErased = false;
        for (int i = 0; i < n; ++i) {
            const MemoryUnitMark* m = marks.value(area.UnitAt(i), nullptr);
            const bool fetched = unitFetched(image, area, i);
            held[size_t(i)] = m != nullptr;
            anyHeld = anyHeld || m;
            anyErased = anyErased || !m;
            if (fetched)
                written[size_t(i)] = usedOf(image, area.UnitAt(i), area.unit) > 0;
            if (m)
                kept[size_t(i)] = !fetched || stillHolds(image, *m, area.unit);
        }
        if (!anyHeld || !anyErased)
            continue;
        for (int i = 0; i < n; ++i) {
            if (!held[size_t(i)] || kept[size_t(i)])
                continue;
            // Back from the unit, against the writer's way, to where it stood
            // (the first erased unit after what it had written): it reached
            // the unit going on from there only by writing every unit from
            // that place on (and erasing ahead of itself), past no unit that
            // still holds what it held.
            bool reached = false;
            bool writtenSince = written[size_t(i)];
            for (int k = 1; k < n && !reached; ++k) {
                const size_t j = size_t((i - k + n) % n);
                if (held[j] && kept[j])
                    break; // a record still at its place: the writer never passed it
                if (written[j])
                    writtenSince = true;
                else if (writtenSince)
                    break; // a unit the writer never wrote behind one it wrote
                reached = writtenSince && !held[j] && held[size_t((int(j) - 1 + n) % n)];
            }
            if (!reached)
                return true;
        }
    }
    return false;
}
