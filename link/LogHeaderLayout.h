#pragma once
// The log header layouts each memory area holds: which bytes open a 26-byte
// gas block (a group of six tags, slots 0 to 5), and which end the gas list,
// followed by the six range words or straight by the start date. The walks
// and the header decoder take them from here; a header whose tags are none
// of its area's is no log.
#include "modBinaryDump.h"

#include <QByteArray>

#include <array>

struct LogHeaderLayout {
    // The first tag of each group of six gas tags (0: no group).
    std::array<quint8, 4> gasGroups {};
    // End tags followed by the six range words and one byte before the date.
    std::array<quint8, 3> rangedEnds {};
    // End tags followed by the date (0: none).
    std::array<quint8, 5> plainEnds {};

    // The gas slot of a gas tag (group set to its group's first tag), or -1
    // when the byte opens no gas block.
    int GasSlot(int tag, int* group = nullptr) const;
    bool RangedEnd(int tag) const;
    bool PlainEnd(int tag) const;
    // Where the start date of the header whose marker is at position lies:
    // gas blocks up to an end tag of the layout, the date and the byte after
    // it inside bytes; -1 otherwise.
    int DateAt(const QByteArray& bytes, int position) const;
};

// The layouts of the headers that area holds.
const LogHeaderLayout& LogHeaderLayoutOf(MemoryAreaKind area);
