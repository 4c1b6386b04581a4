#include "LogHeaderLayout.h"

#include <algorithm>

namespace {

constexpr int kFirstGasBlock = 60;
constexpr int kGasBlockSize = 26;
constexpr int kRangeWords = 13; // six words and the byte before the date

template <size_t N>
bool holds(const std::array<quint8, N>& tags, int tag)
{
    return tag != 0 && std::find(tags.begin(), tags.end(), static_cast<quint8>(tag)) != tags.end();
}

struct AreaLayout {
    MemoryAreaKind area;
    LogHeaderLayout layout;
};

// One row per area. Tags 02-07 are an interval trend's gases, 42-47 a
// bar-hole measurement's, 22-27 either's (the header decoder takes all three
// groups in every area); 08, 28 and 48 end the list before the range words,
// 09, 29 and 49 before the date. The snapshot area alone also names its
// gases by 32-37, whose list 38 or 39 ends before the date.
constexpr AreaLayout kLayouts[] = {
    { MemoryAreaKind::IntervalTrends, { { 0x02, 0x42, 0x22 }, { 0x08, 0x28, 0x48 }, { 0x09, 0x29, 0x49 } } },
    { MemoryAreaKind::AlarmTrends, { { 0x02, 0x42, 0x22 }, { 0x08, 0x28, 0x48 }, { 0x09, 0x29, 0x49 } } },
    { MemoryAreaKind::SnapShots,
        { { 0x02, 0x42, 0x22, 0x32 }, { 0x08, 0x28, 0x48 }, { 0x09, 0x29, 0x49, 0x38, 0x39 } } },
    { MemoryAreaKind::AlarmEvents, { { 0x02, 0x42, 0x22 }, { 0x08, 0x28, 0x48 }, { 0x09, 0x29, 0x49 } } },
    { MemoryAreaKind::TroubleEvents, { { 0x02, 0x42, 0x22 }, { 0x08, 0x28, 0x48 }, { 0x09, 0x29, 0x49 } } },
    { MemoryAreaKind::History, { { 0x02, 0x42, 0x22 }, { 0x08, 0x28, 0x48 }, { 0x09, 0x29, 0x49 } } },
};

// The power events have no header: nothing reads as one.
constexpr LogHeaderLayout kNoHeader {};

} // namespace

int LogHeaderLayout::GasSlot(int tag, int* group) const
{
    for (const quint8 base : gasGroups) {
        if (base != 0 && tag >= base && tag <= base + 5) {
            if (group)
                *group = base;
            return tag - base;
        }
    }
    return -1;
}

bool LogHeaderLayout::RangedEnd(int tag) const
{
    return holds(rangedEnds, tag);
}

bool LogHeaderLayout::PlainEnd(int tag) const
{
    return holds(plainEnds, tag);
}

int LogHeaderLayout::DateAt(const QByteArray& bytes, int position) const
{
    if (position < 0)
        return -1;
    qint64 p = static_cast<qint64>(position) + kFirstGasBlock;
    int gases = 0;
    while (p < bytes.size() && GasSlot(static_cast<quint8>(bytes[p])) >= 0) {
        ++gases;
        p += kGasBlockSize;
    }
    if (gases == 0 || p >= bytes.size())
        return -1;
    const int tag = static_cast<quint8>(bytes[p]);
    qint64 date = -1;
    if (RangedEnd(tag))
        date = p + 1 + kRangeWords;
    else if (PlainEnd(tag))
        date = p + 1;
    // the date and the byte after it
    return date < 0 || date + 7 > bytes.size() ? -1 : static_cast<int>(date);
}

const LogHeaderLayout& LogHeaderLayoutOf(MemoryAreaKind area)
{
    for (const AreaLayout& a : kLayouts) {
        if (a.area == area)
            return a.layout;
    }
    return kNoHeader;
}
