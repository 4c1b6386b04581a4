/*
 * Recognises headers, summaries and data in the bytes of the interval ring, and collects the
 * ring's log headers. The tests rest on byteAt, whose -1 outside the buffer equals no byte value,
 * so a marker or kind cut off by the end is not recognised. IntervalSummaryEnd has to find a
 * summary's end before summaryDates reads its dates, and IntervalRingHeads puts its candidates
 * through the page tests. Positions are offsets into the buffer passed in, while the heads carry
 * image addresses.
 */
#include "IntervalRing.h"

#include "IntervalRingPlan.h"
#include "LogHeaderLayout.h"
#include "ValueCodes.h"

#include <QString>

namespace {

constexpr int kStationCode = -182;

int byteAt(const QByteArray& bytes, int i)
{
    return i >= 0 && i < bytes.size() ? static_cast<quint8>(bytes[i]) : -1;
}

const MemoryArea& ring()
{
    return MemoryAreaOf(MemoryAreaKind::IntervalTrends);
}

// Pages are counted from the ring's first address, not from 0: with a first of 100 and a unit of
// 64, address 200 lies on the page at 164.
qint64 pageOf(qint64 address)
{
    return address - (address - ring().first) % ring().unit;
}

bool endTag(int tag)
{
    return tag == 0x26 || tag == 0x66;
}

// The clock dates of the summary at pos: its end, and its peaks (each
// nullopt where the bytes make none or say none, DD DD).
struct SummaryDates {
    std::optional<double> end;
    std::vector<double> peaks;
};

std::optional<SummaryDates> summaryDates(const QByteArray& bytes, int pos)
{
    if (IntervalSummaryEnd(bytes, pos) < 0)
        return std::nullopt;
    const auto dated = [&](int at) -> std::optional<double> {
        if (byteAt(bytes, at) == 0xDD && byteAt(bytes, at + 1) == 0xDD)
            return std::nullopt;
        return DumpClockDate(bytes, at);
    };
    SummaryDates out;
    int p = pos + 4;
    // No bounds test is needed, since IntervalSummaryEnd found the end tag inside bytes by the
    // same steps of 19.
    for (; !endTag(byteAt(bytes, p)); p += 19) {
        for (const int at : { p + 5, p + 13 })
            if (const auto d = dated(at))
                out.peaks.push_back(*d);
    }
    out.end = dated(p + 1);
    return out;
}

} // namespace

bool IntervalMarkerAt(const QByteArray& bytes, int pos)
{
    return byteAt(bytes, pos) == 0xEE && byteAt(bytes, pos + 1) == 0xEE;
}

bool IntervalHeaderKind(int kind)
{
    return kind == 0x00 || kind == 0x40;
}

bool IntervalSummaryKind(int kind)
{
    return (kind >= 0x20 && kind <= 0x25) || (kind >= 0x60 && kind <= 0x65);
}

bool IntervalHeaderAt(const QByteArray& bytes, int pos)
{
    return IntervalMarkerAt(bytes, pos) && IntervalHeaderKind(byteAt(bytes, pos + 4));
}

bool IntervalSummaryAt(const QByteArray& bytes, int pos)
{
    return IntervalMarkerAt(bytes, pos) && IntervalSummaryKind(byteAt(bytes, pos + 4));
}

bool IntervalDataMarkerAt(const QByteArray& bytes, int pos)
{
    const int kind = byteAt(bytes, pos + 4);
    return IntervalMarkerAt(bytes, pos) && kind >= 0 && !IntervalHeaderKind(kind) && !IntervalSummaryKind(kind);
}

IntervalThen IntervalWhatFollows(const QByteArray& next, int room, bool dataBegun)
{
    if (IntervalHeaderAt(next, 0))
        return IntervalThen::NextLog;
    if (DumpBytesErased(next, 0, 4))
        return IntervalThen::Doubt;
    // a log's data may begin on the page after its header; a data segment
    // the log goes on with begins there only where it did not fit
    if (IntervalDataMarkerAt(next, 0))
        return !dataBegun || 2 + IntervalRecordSize(next, 2) > room ? IntervalThen::GoesOn : IntervalThen::NotItsOwn;
    if (IntervalSummaryAt(next, 0)) {
        const int size = IntervalSummaryEnd(next, 0);
        if (size < 0)
            return IntervalThen::Doubt;
        return size <= room ? IntervalThen::NotItsOwn : IntervalThen::GoesOn;
    }
    // Markers with a readable kind have returned above; this one's kind byte lies past the end of
    // next.
    if (IntervalMarkerAt(next, 0))
        return IntervalThen::Doubt;
    if (!dataBegun)
        return IntervalThen::NotItsOwn;
    return IntervalRecordSize(next, 0) <= room ? IntervalThen::NotItsOwn : IntervalThen::GoesOn;
}

bool IntervalEmptyDataMarkerAt(const QByteArray& bytes, int pos)
{
    const LogHeaderLayout& layout = LogHeaderLayoutOf(MemoryAreaKind::IntervalTrends);
    return IntervalMarkerAt(bytes, pos) && IntervalHeaderAt(bytes, pos + 2) && layout.DateAt(bytes, pos) < 0
        && layout.DateAt(bytes, pos + 2) >= 0;
}

bool IntervalRunsAcross(const QByteArray& bytes, int pos)
{
    const int before = byteAt(bytes, pos - 1);
    const int gas = byteAt(bytes, pos + 3);
    return IntervalMarkerAt(bytes, pos) && before >= 0x80 && before != 0xFF && (before & 0x0F) <= 4
        && gas >= 0x80 && (gas & 0x0F) <= 4;
}

bool IntervalSegmentMayBeginAt(const QByteArray& page, int pos)
{
    if (pos <= 0 || pos >= page.size())
        return true;
    std::vector<bool> reached(static_cast<size_t>(pos) + 1, false);
    reached[0] = true;
    const auto reach = [&](int at) {
        if (at > 0 && at <= pos)
            reached[static_cast<size_t>(at)] = true;
    };
    // One pass upward is enough, because records and markers lead from p to higher offsets. With
    // 4-byte records and no marker, 0, 4 and 8 are reached, so a pos of 8 gives true and a pos of
    // 6 false.
    for (int p = 0; p < pos; ++p) {
        if (!reached[static_cast<size_t>(p)])
            continue;
        if (DumpBytesErased(page, p, qMin(4, static_cast<int>(page.size()) - p)))
            return true;
        if (IntervalMarkerAt(page, p)) {
            const int kind = byteAt(page, p + 4);
            if (IntervalHeaderKind(kind)) {
                const int date = LogHeaderLayoutOf(MemoryAreaKind::IntervalTrends).DateAt(page, p);
                if (date < 0)
                    return true;
                reach(date + 7);
            } else if (IntervalSummaryKind(kind)) {
                const int end = IntervalSummaryEnd(page, p);
                if (end < 0)
                    return true;
                reach(end);
            }
            // Whatever the kind byte says, these two bytes may be a data marker with its records
            // right behind.
            reach(p + 2);
        }
        const int size = IntervalRecordSize(page, p);
        // A station event is also tried as a 4-byte record, since its bytes may be read either
        // way.
        reach(p + 4);
        reach(p + size);
    }
    return reached[static_cast<size_t>(pos)];
}

int IntervalRecordSize(const QByteArray& bytes, int pos)
{
    const int b2 = byteAt(bytes, pos + 2);
    const int b3 = byteAt(bytes, pos + 3);
    // Bit 7 of the third byte rules out a station event, and a record cut off before its fourth
    // byte counts as 4 bytes.
    if (b2 < 0 || b3 < 0 || (b2 & 0x80))
        return 4;
    // The code goes in as decimal text: a byte of 0x1A is looked up as 26.
    return DecodeStatusCode(QString::number(b3)) == kStationCode ? 20 : 4;
}

int IntervalSummaryEnd(const QByteArray& bytes, int pos)
{
    if (!IntervalSummaryAt(bytes, pos))
        return -1;
    int p = pos + 4;
    for (; !endTag(byteAt(bytes, p)); p += 19) {
        // a block's values and dates, up to its minimum's date
        if (byteAt(bytes, p) < 0 || p + 19 > bytes.size())
            return -1;
    }
    // The end tag and 6 date bytes follow the blocks: a summary at 0 with one block has its end
    // tag at 23 and ends at 30.
    return p + 7 <= bytes.size() ? p + 7 : -1;
}

std::optional<double> IntervalSummaryClockEnd(const QByteArray& bytes, int pos)
{
    const auto dates = summaryDates(bytes, pos);
    return dates ? dates->end : std::nullopt;
}

bool IntervalSummaryDatesAgree(const QByteArray& bytes, int pos, std::optional<double> start)
{
    const auto dates = summaryDates(bytes, pos);
    if (!dates)
        return true;
    if (!start)
        return !dates->end;
    if (!dates->end)
        return true;
    const double end = *dates->end;
    // The slack is 120 seconds in days: with a start at 10:00:00, an end at 09:58:30 still passes
    // and one at 09:57:00 does not.
    if (end < *start - kLogClockSlack)
        return false;
    for (const double peak : dates->peaks)
        if (peak < *start - kLogClockSlack || peak > end + kLogClockSlack)
            return false;
    return true;
}

std::vector<RingLogHead> IntervalRingHeads(const DumpImage& image)
{
    const MemoryArea& area = ring();
    std::vector<RingLogHead> heads;
    if (!image.IsOpen() || !image.Contains(area.first, area.Size()))
        return heads;
    const QByteArray& bytes = image.Bytes();
    const LogHeaderLayout& layout = LogHeaderLayoutOf(area.kind);
    for (qint64 a = area.first; a < area.last;) {
        const qint64 h = FindLogHeader(image, a, area.last);
        if (h < 0)
            break;
        // Stepping over the marker alone, not the whole header, lets the next search find a header
        // that begins at h + 2, as one behind an empty data marker does.
        a = h + 2;
        // read inside its page, as the walk reads it
        const qint64 page = pageOf(h);
        const QByteArray buf = bytes.mid(page, static_cast<int>(area.unit));
        const int at = static_cast<int>(h - page);
        const int date = layout.DateAt(buf, at);
        if (date < 0 || IntervalRunsAcross(buf, at) || !IntervalSegmentMayBeginAt(buf, at))
            continue;
        RingLogHead head;
        head.at = h;
        // The high byte comes first: 01 02 gives 258.
        head.number = byteAt(buf, at + 2) * 256 + byteAt(buf, at + 3);
        head.start = DumpClockDate(buf, date);
        head.end = page + date + 7;
        heads.push_back(head);
    }
    return heads;
}

RingWriterStop FullRingWriterStop(const DumpImage& image)
{
    return IntervalRingPlanOf(image).stop;
}
