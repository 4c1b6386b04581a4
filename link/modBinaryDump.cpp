#include "modBinaryDump.h"

#include "IntervalRing.h"
#include "IntervalRingPlan.h"
#include "LogHeaderLayout.h"

#include "Language.h"
#include "OleDate.h"

#include "SerialLog.h"

#include "RegularFile.h"
#include "ResText.h"
#include "SafeSave.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct FetchMapRead {
    bool present = false; // something lies at the map's path
    QBitArray map; // empty when absent or unusable
    QString reason; // why a present map cannot be used
};
FetchMapRead fetchMapOf(const QString& path, const QByteArray* image);

bool blockFetched(const QBitArray& map, qint64 address)
{
    const qint64 b = address / DumpBlockSize;
    return map.isEmpty() || b < 0 || b >= map.size() || map.testBit(static_cast<int>(b));
}

// One ring area for the shared ring search, from the memory map.
struct RingArea {
    qint64 base;
    qint64 unit;
    qint64 last;
    qint64 endWhenGapIsLast; // the walk ends at the area's last unit
    qint64 endGapToEnd; // end address in mode 2
    qint64 firstUnitHeaderTo; // header search in the first unit only
    bool interval;
};

RingArea ringOf(MemoryAreaKind kind)
{
    const MemoryArea& a = MemoryAreaOf(kind);
    const bool interval = kind == MemoryAreaKind::IntervalTrends;
    // The walks' own ends: the alarm walk takes the last slot in mode 2, the
    // interval walk stops a page before it.
    return { a.first, a.unit, a.LastUnit(), a.LastUnit() - a.unit, interval ? a.LastUnit() - a.unit : a.LastUnit(),
        a.first + a.unit - 1, interval };
}

// A unit erased whole. One that begins with erased bytes but holds data
// further on is damage, not the ring's gap: the gap is where nothing was
// written.
bool unitErased(const DumpImage& image, qint64 address, qint64 unit)
{
    return DumpBytesErased(image.Bytes(), address, unit);
}

// Start date of the log header of area at the start of buf, as the walks
// read it (bytes that make no date give 1900-01-01); none when its layout is
// none of the area's.
std::optional<double> headerStartDate(const QByteArray& buf, MemoryAreaKind area)
{
    const int date = LogHeaderLayoutOf(area).DateAt(buf, 0);
    return date < 0 ? std::nullopt : DumpDate(buf, date);
}

bool isHeaderAt(const QByteArray& buf)
{
    return buf.size() > 4 && static_cast<quint8>(buf[0]) == 0xEE && static_cast<quint8>(buf[1]) == 0xEE
        && (static_cast<quint8>(buf[4]) == 0x00 || static_cast<quint8>(buf[4]) == 0x40);
}

// An alarm ring without an erased slot has wrapped with every slot in use: the
// oldest slot is the one whose header carries the earliest date, and the walk
// takes every slot from there. (Only the walk's order: where the writer
// stands is never taken from a date.)
void fullAlarmRing(const RingArea& r, const DumpImage& image, qint64& start, qint64& end, int& mode)
{
    qint64 oldest = -1;
    double oldestDate = 0;
    for (qint64 a = r.base; a <= r.last; a += r.unit) {
        const auto slot = ReadDumpBytes(image, a, static_cast<int>(r.unit));
        if (!slot || !isHeaderAt(*slot))
            continue;
        const auto date = headerStartDate(*slot, MemoryAreaKind::AlarmTrends);
        if (!date)
            continue;
        if (oldest < 0 || *date < oldestDate) {
            oldest = a;
            oldestDate = *date;
        }
    }
    if (oldest < 0) {
        start = -1;
        end = -1;
        mode = RingEmpty;
    } else if (oldest == r.base) {
        start = oldest;
        end = r.last;
        mode = RingLinear;
    } else {
        start = oldest;
        end = oldest - r.unit;
        mode = RingWrapped;
    }
}

// The first header from from to to; in the interval ring only where a
// segment may begin in its page, so two records' bytes are never one.
qint64 firstHeader(const RingArea& r, const DumpImage& image, qint64 from, qint64 to)
{
    for (qint64 a = from;;) {
        const qint64 h = FindLogHeader(image, a, to);
        if (h < 0 || !r.interval)
            return h;
        const qint64 page = h - (h - r.base) % r.unit;
        const QByteArray bytes = image.Bytes().mid(page, r.unit);
        if (IntervalSegmentMayBeginAt(bytes, static_cast<int>(h - page)))
            return h;
        a = h + 1;
    }
}

// An interval ring without an erased page is a ring all the same: its walk
// goes round from a header, across the area's end, back to that header, so
// a log that crosses the end is read whole. It begins at the oldest log
// where the ring's plan names the newest, else at the area's first header.
void fullIntervalRing(const RingArea& r, const DumpImage& image, qint64& start, qint64& end, int& mode)
{
    const IntervalRingPlan& plan = IntervalRingPlanOf(image);
    const RingLogPlan* oldest = plan.Oldest();
    const qint64 h = oldest ? oldest->head.at : firstHeader(r, image, r.base, r.last + r.unit - 1);
    if (h < 0) {
        // no log: the walk goes over every page, so what it holds is named
        start = r.base;
        end = r.endWhenGapIsLast;
        mode = RingLinear;
        return;
    }
    start = h;
    end = h - (h - r.base) % r.unit;
    mode = RingWrapped;
}

void findRing(const RingArea& r, const DumpImage& image, qint64& start, qint64& end, int& mode)
{
    if (!image.IsOpen() || image.Size() < DumpImageSize) {
        start = -1;
        end = -1;
        mode = RingEmpty;
        return;
    }
    qint64 lastUsed = r.base - r.unit;
    for (qint64 a = r.last; a >= r.base; a -= r.unit) {
        if (!unitErased(image, a, r.unit)) {
            lastUsed = a;
            break;
        }
    }
    qint64 gap = -1;
    for (qint64 a = r.base; a <= r.last; a += r.unit) {
        if (unitErased(image, a, r.unit)) {
            gap = a;
            break;
        }
    }
    const qint64 endOfLast = lastUsed + r.unit - 1;

    if (gap < 0) {
        if (r.interval) {
            fullIntervalRing(r, image, start, end, mode);
        } else {
            fullAlarmRing(r, image, start, end, mode);
        }
        return;
    }
    if (gap == r.last) {
        start = firstHeader(r, image, r.base, endOfLast);
        end = r.endWhenGapIsLast;
        mode = RingLinear;
        return;
    }
    const qint64 h = firstHeader(r, image, gap + r.unit, endOfLast);
    if (h >= 0) {
        start = h;
        if (gap == r.base) {
            end = r.endGapToEnd;
            mode = RingGapToEnd;
        } else {
            end = gap - r.unit;
            mode = RingWrapped;
        }
        return;
    }
    if (gap == r.base) {
        start = r.base;
        end = r.base;
        mode = RingEmpty;
        return;
    }
    // No header at the area's start: the walk still goes over every unit,
    // so what it holds is read or named.
    start = firstHeader(r, image, r.base, r.firstUnitHeaderTo);
    if (start < 0)
        start = r.base;
    end = gap - r.unit;
    mode = RingLinear;
}

void findRing(const RingArea& r, const QString& path, qint64& start, qint64& end, int& mode)
{
    DumpImage image;
    image.Open(path);
    findRing(r, image, start, end, mode);
}

} // namespace

DumpImage::DumpImage(QByteArray bytes)
    : data_(std::move(bytes))
    , open_(true)
{
}

bool DumpImage::Open(const QString& path)
{
    Close();
    QString error;
    const bool read = ReadRegularFile(path, DumpImageSize, data_, &error);
    if (!read || data_.size() != DumpImageSize) {
        m_openError = error.isEmpty() ? QDir::toNativeSeparators(path) + QStringLiteral(": %1 bytes, not %2")
                                                                           .arg(data_.size())
                                                                           .arg(DumpImageSize)
                                      : error;
        data_.clear();
        return false;
    }
    // A map that is there but cannot be used leaves unknown which blocks came:
    // the image is not taken as whole.
    const FetchMapRead map = fetchMapOf(path, &data_);
    if (map.present && map.map.isEmpty()) {
        m_openError = DumpFetchMapRefusal(path, map.reason);
        data_.clear();
        return false;
    }
    fetched_ = map.map;
    open_ = true;
    return true;
}

void DumpImage::Close()
{
    intervalPlan_.reset();
    data_.clear();
    fetched_.clear();
    m_openError.clear();
    open_ = false;
    failed_ = false;
    unfetched_ = false;
}

DumpImage DumpImage::ForWalk() const
{
    DumpImage walk(*this);
    walk.failed_ = false;
    walk.unfetched_ = false;
    return walk;
}

bool DumpImage::BlockFetched(qint64 address) const
{
    return blockFetched(fetched_, address);
}

namespace {

const QByteArray kFetchMapMagic("ZD4400 fetch map 1");

QByteArray imageDigest(const QByteArray& image)
{
    return QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
}

// The map of the side file, when it was written for exactly these image bytes.
FetchMapRead fetchMapOf(const QString& path, const QByteArray* image)
{
    FetchMapRead out;
    const QString mapPath = DumpFetchMapPath(path);
    const QFileInfo info(mapPath);
    out.present = info.exists() || info.isSymLink();
    if (!out.present)
        return out;
    QByteArray text;
    if (!ReadRegularFile(mapPath, 4096, text, &out.reason))
        return out;
    QByteArray imageBytes;
    if (!image) {
        if (!ReadRegularFile(path, DumpImageSize, imageBytes, &out.reason))
            return out;
        image = &imageBytes;
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 4 || lines[0] != kFetchMapMagic || lines[2].size() != DumpBlockCount || !lines[3].isEmpty()) {
        out.reason = QStringLiteral("not a fetch map");
        return out;
    }
    if (lines[1] != imageDigest(*image)) {
        out.reason = QStringLiteral("written for other image bytes");
        return out;
    }
    QBitArray map(DumpBlockCount);
    for (int b = 0; b < DumpBlockCount; ++b) {
        const char c = lines[2][b];
        if (c != '0' && c != '1') {
            out.reason = QStringLiteral("not a fetch map");
            return out;
        }
        map.setBit(b, c == '1');
    }
    out.map = map;
    return out;
}

} // namespace

QString DumpFetchMapRefusal(const QString& path, const QString& reason)
{
    return LoadResText(22249, QDir::toNativeSeparators(ShortPathText(path)),
        QDir::toNativeSeparators(ShortPathText(DumpFetchMapPath(path))), reason);
}

QString DumpImageRefusal(const QString& path)
{
    const FetchMapRead map = fetchMapOf(path, nullptr);
    return map.present && map.map.isEmpty() ? DumpFetchMapRefusal(path, map.reason) : QString();
}

QString DumpFetchMapPath(const QString& path)
{
    return path + QStringLiteral(".fetched");
}

bool SetDumpFetchMap(const QString& path, const QBitArray& fetched, QString* error, bool keepWhole)
{
    const QString mapPath = DumpFetchMapPath(path);
    bool whole = fetched.isEmpty();
    if (!whole) {
        whole = true;
        for (int b = 0; b < fetched.size() && whole; ++b)
            whole = fetched.testBit(b);
    }
    const QFileInfo mapInfo(mapPath);
    if ((whole && !keepWhole) || !QFileInfo::exists(path)) {
        // A whole image needs no map; one left from before must not stay.
        if ((mapInfo.exists() || mapInfo.isSymLink()) && !QFile::remove(mapPath)) {
            if (error)
                *error = mapPath + QStringLiteral(": ") + QFile(mapPath).errorString();
            return false;
        }
        return true;
    }
    QByteArray image;
    if (!ReadRegularFile(path, DumpImageSize, image, error))
        return false;
    QByteArray text = kFetchMapMagic + '\n' + imageDigest(image) + '\n';
    for (int b = 0; b < DumpBlockCount; ++b)
        text += (b < fetched.size() && fetched.testBit(b)) ? '1' : '0';
    text += '\n';
    // Kept with the image across a restart: on the disk before the image is
    // used; made aside, so a link at its place is replaced.
    QString reason;
    if (ReplaceFileAside(mapPath, text, &reason))
        return true;
    if (error)
        *error = QDir::toNativeSeparators(mapPath) + QStringLiteral(": ") + reason;
    return false;
}

QBitArray DumpFetchMap(const QString& path)
{
    const FetchMapRead map = fetchMapOf(path, nullptr);
    // A map that cannot be used knows of no block fetched.
    return map.present && map.map.isEmpty() ? QBitArray(DumpBlockCount) : map.map;
}

namespace {

std::span<const MemoryArea> g_memoryMap = InstrumentMemoryMap;

} // namespace

std::span<const MemoryArea> MemoryAreas()
{
    return g_memoryMap;
}

const MemoryArea& MemoryAreaOf(MemoryAreaKind kind)
{
    for (const MemoryArea& area : g_memoryMap)
        if (area.kind == kind)
            return area;
    return g_memoryMap.front();
}

MemoryMapInPlace::MemoryMapInPlace(std::span<const MemoryArea> areas)
    : m_before(g_memoryMap)
{
    g_memoryMap = areas;
}

MemoryMapInPlace::~MemoryMapInPlace()
{
    g_memoryMap = m_before;
}

bool DumpImage::Contains(qint64 address, qint64 count) const
{
    return open_ && address >= 0 && count >= 0 && address <= data_.size() && count <= data_.size() - address;
}

bool CreateBlankDump(const QString& path, qint64 size, QString* error)
{
    if (size < 0 || size > DumpImageSize) {
        if (error)
            *error = QStringLiteral("%1 bytes: no memory image").arg(size);
        return false;
    }
    return ReplaceFileAside(path, QByteArray(size, char(0xFF)), error);
}

std::optional<QByteArray> ReadDumpBytes(const DumpImage& image, qint64 address, int count)
{
    if (!image.Contains(address, count)) {
        image.failed_ = true;
        return std::nullopt;
    }
    return image.data_.mid(address, count);
}

std::optional<QByteArray> ReadDumpBytes(const QString& path, qint64 address, int count)
{
    QFile f;
    if (address < 0 || count < 0 || !OpenRegularFile(f, path, QIODevice::ReadOnly) || address + count > f.size()
        || !f.seek(address))
        return std::nullopt;
    QByteArray out = f.read(count);
    if (out.size() != count)
        return std::nullopt;
    return out;
}

bool ForEachDumpPage(const QString& path, const MemoryArea& area,
    const std::function<bool(qint64 address, const QByteArray& unit)>& visit)
{
    DumpImage image;
    image.Open(path);
    return ForEachDumpPage(image, area, visit);
}

bool ForEachDumpPage(const DumpImage& image, const MemoryArea& area,
    const std::function<bool(qint64 address, const QByteArray& unit)>& visit)
{
    if (!image.IsOpen())
        return false;
    qint64 unfetchedSince = -1; // first unit not fetched in the current stretch
    for (qint64 a = area.first; a <= area.LastUnit(); a += area.unit) {
        if ((a - area.first) % area.StretchSize() == 0)
            unfetchedSince = -1;
        // An erased unit holds nothing to visit: looked at where it lies.
        if (DumpBytesErased(image.Bytes(), a, area.unit)) {
            if (!image.BlockFetched(a) && unfetchedSince < 0)
                unfetchedSince = a;
            continue;
        }
        const auto unit = ReadDumpBytes(image, a, int(area.unit));
        if (!unit)
            return false;
        if (!image.BlockFetched(a)) {
            if (unfetchedSince < 0)
                unfetchedSince = a;
        } else if (unfetchedSince >= 0 && unit->count(char(0xFF)) != unit->size()) {
            const auto hex = [](qint64 v) { return QStringLiteral("%1").arg(v, 5, 16, QLatin1Char('0')).toUpper(); };
            WriteTimedLogLine(
                QStringLiteral("<<< memory %1-%2 not read before a used block >>>").arg(hex(unfetchedSince), hex(a - 1)));
            return false;
        }
        if (!visit(a, *unit))
            return false;
    }
    return true;
}

void FindAlarmTrendArea(const QString& path, qint64& start, qint64& end, int& mode)
{
    findRing(ringOf(MemoryAreaKind::AlarmTrends), path, start, end, mode);
}

void FindAlarmTrendArea(const DumpImage& image, qint64& start, qint64& end, int& mode)
{
    findRing(ringOf(MemoryAreaKind::AlarmTrends), image, start, end, mode);
}

void FindIntervalTrendArea(const QString& path, qint64& start, qint64& end, int& mode)
{
    findRing(ringOf(MemoryAreaKind::IntervalTrends), path, start, end, mode);
}

void FindIntervalTrendArea(const DumpImage& image, qint64& start, qint64& end, int& mode)
{
    findRing(ringOf(MemoryAreaKind::IntervalTrends), image, start, end, mode);
}

namespace {

bool unitUsed(const DumpImage& image, qint64 address, qint64 unit)
{
    return image.Contains(address, unit) && !unitErased(image, address, unit);
}

} // namespace


namespace {

// What a record of a full area says of its place in the writer's order: a
// number that counts up record by record (a header's log number, the power
// events' log counter; none where the log number names a slot) and its
// date. nullopt where a unit holds no record that reads as the area's.
struct RecordOrder {
    std::optional<int> count;
    std::optional<double> date;
};

int bigEndianWord(const QByteArray& bytes, qint64 at)
{
    return static_cast<quint8>(bytes[at]) * 256 + static_cast<quint8>(bytes[at + 1]);
}

std::optional<RecordOrder> recordOrderAt(const DumpImage& image, const MemoryArea& area, int i)
{
    const QByteArray& bytes = image.Bytes();
    const qint64 at = area.UnitAt(i);
    if (!image.Contains(at, qMin<qint64>(area.unit, 0x100)))
        return std::nullopt;
    RecordOrder order;
    if (area.kind == MemoryAreaKind::PowerEvents) {
        // An event block: its log counter, then its date.
        if (DumpBytesErased(bytes, at, 2) && !PowerCounterAllOnesAt(image, at))
            return std::nullopt;
        order.count = bigEndianWord(bytes, at);
        order.date = DumpClockDate(bytes, at + 2);
        return order;
    }
    const QByteArray head = bytes.mid(at, int(qMin<qint64>(area.unit, 0x100)));
    if (static_cast<quint8>(head[0]) != 0xEE || static_cast<quint8>(head[1]) != 0xEE)
        return std::nullopt;
    // An alarm trend's log number is its slot: it says nothing of the order.
    if (area.kind != MemoryAreaKind::AlarmTrends)
        order.count = bigEndianWord(head, 2);
    const int date = LogHeaderLayoutOf(area.kind).DateAt(head, 0);
    if (date >= 0)
        order.date = DumpClockDate(head, date);
    return order;
}

// Where one key of a full area's records goes back, in unit order round the
// area (the writer's order: a ring and the two halves alike): the units
// from the one after a record to the next record carrying the key whose
// key is lower. every: each unit carries the key.
struct KeyGoesBack {
    bool every = true;
    QList<int> next;
};

template <class Key>
KeyGoesBack whereKeyGoesBack(const std::vector<std::optional<RecordOrder>>& orders, Key key)
{
    const int n = int(orders.size());
    KeyGoesBack out;
    QList<int> carrying;
    for (int i = 0; i < n; ++i) {
        if (orders[size_t(i)] && key(*orders[size_t(i)]))
            carrying << i;
        else
            out.every = false;
    }
    for (qsizetype k = 0; k < carrying.size() && carrying.size() > 1; ++k) {
        const int a = carrying[k];
        const int b = carrying[(k + 1) % carrying.size()];
        if (!(*key(*orders[size_t(b)]) < *key(*orders[size_t(a)])))
            continue;
        for (int u = (a + 1) % n;; u = (u + 1) % n) {
            out.next << u;
            if (u == b)
                break;
        }
    }
    return out;
}

// Whether the instrument started again (a flat battery, a service reset):
// per unit, a record whose date is none or lies in the year its clock
// starts from, or that lies in a count begun at its start (0 or 1) that
// does not count the whole area up from there (a first round does).
std::vector<char> unitsStartedAgain(const std::vector<std::optional<RecordOrder>>& orders)
{
    static const double clockYearEnd = [] {
        double out = 0;
        DateSerialOle(2001, 1, 1, 0, 0, 0, out);
        return out;
    }();
    const int n = int(orders.size());
    const auto count = [&](int i) { return orders[size_t(i)] ? orders[size_t(i)]->count : std::nullopt; };
    std::vector<char> again(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto& o = orders[size_t(i)];
        if (o && (!o->date || *o->date < clockYearEnd))
            again[size_t(i)] = 1;
    }
    for (int s = 0; s < n; ++s) {
        // a count at its start, not one counted on from a 0 before it
        const auto before = count((s + n - 1) % n);
        if (!count(s) || *count(s) > 1 || (before && *before + 1 == *count(s)))
            continue;
        int end = s, length = 1;
        while (length < n && count((end + 1) % n) && *count((end + 1) % n) == *count(end) + 1) {
            end = (end + 1) % n;
            ++length;
        }
        if (length == n)
            continue;
        for (int k = 0, u = s; k < length; ++k, u = (u + 1) % n)
            again[size_t(u)] = 1;
    }
    return again;
}

// A full area whose units each hold one record (or one slot): where its
// records' counts and dates both go back once, at the same unit, and no
// record says the instrument started again, that unit holds the newest
// record and the writer takes the next; that one place is shown. Anything
// else (no count, a clock set back or reset, a count that went round or
// began again, a unit that reads as no record) does not show the writer:
// every unit is a candidate. Read last: where the restart's records end
// (the writer went on from the restart), else where a count or a date
// goes back.
QList<MemoryWritePlace> fullAreaByRecordOrder(const DumpImage& image, const MemoryArea& area)
{
    const int n = area.Units();
    const auto after = [&](int i) { return (i + 1) % n; };
    std::vector<std::optional<RecordOrder>> orders;
    for (int i = 0; i < n; ++i)
        orders.push_back(recordOrderAt(image, area, i));
    const KeyGoesBack counts = whereKeyGoesBack(orders, [](const RecordOrder& o) { return o.count; });
    const KeyGoesBack dates = whereKeyGoesBack(orders, [](const RecordOrder& o) { return o.date; });
    const std::vector<char> again = unitsStartedAgain(orders);
    const bool restarted = std::find(again.begin(), again.end(), 1) != again.end();
    if (!restarted && counts.every && dates.every && counts.next.size() == 1 && counts.next == dates.next) {
        const int next = counts.next.first();
        return { { area.UnitAt((next + n - 1) % n), area.UnitAt(next) } };
    }
    const auto restartEnds = [&](int i) { return again[size_t(i)] && !again[size_t(after(i))]; };
    bool anyEnd = false;
    for (int i = 0; i < n && !anyEnd; ++i)
        anyEnd = restartEnds(i);
    // How strongly the records name the place after unit i as the writer's,
    // for the order of reading alone: a count that breaks where no restart
    // explains it (the writer's own break: the oldest record follows the
    // newest) and the end of a restart's records weigh most; a date that
    // goes back less, and least where it goes back to a restart's date.
    const auto weight = [&](int i) {
        const auto& a = orders[size_t(i)];
        const auto& b = orders[size_t(after(i))];
        int w = anyEnd && restartEnds(i) ? 4 : 0;
        if (a && b && a->count && b->count && (*a->count + 1) % 0x10000 != *b->count)
            w += *b->count <= 1 && again[size_t(after(i))] ? 1 : 4;
        if (a && b && a->date && b->date && *b->date < *a->date)
            w += again[size_t(after(i))] ? 1 : 2;
        return w;
    };
    struct Ranked {
        MemoryWritePlace place;
        int weight;
    };
    std::vector<Ranked> ranked;
    for (int i = 0; i < n; ++i)
        ranked.push_back({ { area.UnitAt(i), area.UnitAt(after(i)),
                               anyEnd ? restartEnds(i)
                                      : counts.next.contains(after(i)) || dates.next.contains(after(i)) },
            weight(i) });
    // the candidates first, then the shown places, the likeliest last
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        return std::pair(x.place.shown, x.weight) < std::pair(y.place.shown, y.weight);
    });
    QList<MemoryWritePlace> places;
    for (const Ranked& r : ranked)
        places.append(r.place);
    return places;
}

// A full interval ring: where its plan takes the writer's stop (the walk
// reads the same), that one place. Else every page may be the next, and
// the pages where a log that may be the newest may end are read last, the
// likeliest (right after what is surely its own) closest to the clear.
QList<MemoryWritePlace> fullIntervalRingPlaces(const DumpImage& image, const MemoryArea& area)
{
    const IntervalRingPlan& plan = IntervalRingPlanOf(image);
    if (plan.stop.Shown())
        return { { plan.stop.page, plan.stop.next } };
    const int n = area.Units();
    const QByteArray& bytes = image.Bytes();
    // A page whose erased rest would have held what begins the next page
    // (no header there) is where a writer stopped: a writer pads a page
    // only for what does not fit. More than one such page, or one that a
    // log proven whole ends at, leaves the plan without a stop, but they
    // are the likeliest places all the same.
    const auto stoppedAt = [&](int u) {
        const qint64 page = area.UnitAt(u);
        int room = 0;
        while (room < area.unit && static_cast<quint8>(bytes[page + area.unit - 1 - room]) == 0xFF)
            ++room;
        if (room == 0 || room == area.unit)
            return false;
        // (a page that holds a header and no data after it: the data may
        // begin on the next page)
        const QByteArray own = bytes.mid(page, int(area.unit));
        bool dataBegun = true;
        for (int pos = 0; pos + 1 < own.size(); ++pos) {
            if (IntervalHeaderAt(own, pos))
                dataBegun = false;
            else if (IntervalDataMarkerAt(own, pos))
                dataBegun = true;
        }
        const QByteArray next = bytes.mid(area.UnitAt((u + 1) % n), int(area.unit));
        return IntervalWhatFollows(next, room, dataBegun) == IntervalThen::NotItsOwn;
    };
    // How likely the writer stands in the page: 2 it stopped there; 1 a
    // page of a log that may be the newest, in the plan's order (where such
    // a log's walk ends last); 0 a page of none.
    struct Ranked {
        MemoryWritePlace place;
        int tier;
        qsizetype plan; // its place in the plan's pages read last (-1: none)
    };
    std::vector<Ranked> ranked;
    for (int u = 0; u < n; ++u) {
        const qint64 page = area.UnitAt(u);
        const qsizetype inPlan = plan.checkLast.indexOf(page);
        // among the pages of the logs that may be the newest, or anywhere
        // where the plan names none (no header left)
        const bool stopped = (inPlan >= 0 || plan.checkLast.isEmpty()) && stoppedAt(u);
        const int tier = stopped ? 2 : inPlan >= 0 ? 1 : 0;
        ranked.push_back({ { page, area.UnitAt((u + 1) % n), tier > 0 }, tier, inPlan });
    }
    // every page, the plan's last, the likeliest at the end
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        return std::pair(x.tier, x.plan) < std::pair(y.tier, y.plan);
    });
    QList<MemoryWritePlace> places;
    for (const Ranked& r : ranked)
        places.append(r.place);
    return places;
}

// Where the writer may stand in an area with no erased unit: a writer that
// frees one unit at a time may stand at any unit, in the two-half areas as
// in the rings (this holds the half ends and the sector starts the other
// writers go on at).
QList<MemoryWritePlace> fullAreaPlaces(const DumpImage& image, const MemoryArea& area)
{
    if (area.kind == MemoryAreaKind::IntervalTrends)
        return fullIntervalRingPlaces(image, area);
    return fullAreaByRecordOrder(image, area);
}

} // namespace

QList<MemoryWritePlace> MemoryWritePlaces(const DumpImage& image, const MemoryArea& area)
{
    // Both writers go round: a ring from its last unit to its first, a full
    // half on at the other half's start, which in unit order is the same.
    const int n = area.Units();
    const auto after = [&](int i) { return (i + 1) % n; };
    std::vector<char> used(size_t(qMax(n, 0)));
    bool any = false, all = true;
    for (int i = 0; i < n; ++i) {
        used[size_t(i)] = unitUsed(image, area.UnitAt(i), area.unit);
        any = any || used[size_t(i)];
        all = all && used[size_t(i)];
    }
    if (!any)
        return { { -1, area.first } };
    if (all)
        return fullAreaPlaces(image, area);
    QList<MemoryWritePlace> places;
    for (int i = 0; i < n; ++i)
        if (used[size_t(i)] && !used[size_t(after(i))])
            places.append({ area.UnitAt(i), area.UnitAt(after(i)) });
    return places;
}

MemoryWriteBlockParts MemoryWriteBlocksByPart(const DumpImage& image, const MemoryArea& area)
{
    MemoryWriteBlockParts parts;
    const auto add = [&](QList<int>& to, qint64 address) {
        const int b = int(address / DumpBlockSize);
        if (area.Holds(address) && !to.contains(b))
            to.append(b);
    };
    const QByteArray& d = image.Bytes();
    const QList<MemoryWritePlace> places = MemoryWritePlaces(image, area);
    for (qsizetype i = 0; i < places.size(); ++i) {
        const MemoryWritePlace& place = places[i];
        // the places come likeliest last: the last one the memory shows is
        // the area's likeliest
        const bool likeliest = place.shown && i == places.size() - 1;
        QList<int>& to = likeliest ? parts.likeliest : place.shown ? parts.shown : parts.candidates;
        if (place.newest >= 0) {
            // A unit larger than a block (an alarm trend slot) ends its
            // records at its last written byte.
            qint64 lastByte = place.newest;
            for (qint64 a = place.newest + area.unit - 1; a > place.newest; --a) {
                if (static_cast<quint8>(d[a]) != 0xFF) {
                    lastByte = a;
                    break;
                }
            }
            add(to, lastByte);
            // the block after it: where the newest's unit goes on, or the
            // next unit begins; else read before the likeliest blocks
            const qint64 after = (lastByte / DumpBlockSize + 1) * DumpBlockSize;
            const qint64 nextBlock = after > area.last ? area.first : after;
            const bool ownOrNext = nextBlock < place.newest + area.unit
                || int(nextBlock / DumpBlockSize) == int(place.next / DumpBlockSize);
            add(likeliest && !ownOrNext ? parts.shown : to, nextBlock);
        }
        add(to, place.next);
    }
    parts.shown.removeIf([&](int b) { return parts.likeliest.contains(b); });
    parts.candidates.removeIf([&](int b) { return parts.shown.contains(b) || parts.likeliest.contains(b); });
    return parts;
}

QList<int> MemoryWriteBlocks(const DumpImage& image, const MemoryArea& area)
{
    const MemoryWriteBlockParts parts = MemoryWriteBlocksByPart(image, area);
    return parts.candidates + parts.shown + parts.likeliest;
}

QList<int> MemoryCheckBlocks(const DumpImage& image, const MemoryArea& area)
{
    const auto erased = [&](int b) { return DumpBytesErased(image.Bytes(), qint64(b) * DumpBlockSize, DumpBlockSize); };
    const auto fetched = [&](int b) { return image.BlockFetched(qint64(b) * DumpBlockSize); };
    QList<int> chosen;
    const int first = area.FirstBlock();
    const int last = area.LastBlock();
    for (int b = first; b <= last; ++b) {
        if (fetched(b)) {
            chosen << b;
            break;
        }
    }
    for (int b = first; b <= last; ++b) {
        if (!fetched(b) || erased(b))
            continue;
        const bool runEnds = b == last || !fetched(b + 1) || erased(b + 1);
        if (runEnds && !chosen.contains(b))
            chosen << b;
    }
    while (chosen.size() > 3)
        chosen.removeAt(1);
    for (const int b : MemoryWriteBlocks(image, area))
        if (!chosen.contains(b))
            chosen << b;
    return chosen;
}

qint64 FindLogHeader(const DumpImage& image, qint64 from, qint64 to)
{
    if (from > to)
        return -1;
    if (!image.Contains(from, to - from + 1)) {
        image.failed_ = true;
        return -1;
    }
    const QByteArray& d = image.data_;
    qint64 candidate = -1;
    for (qint64 a = from; a <= to; ++a) {
        if (static_cast<quint8>(d[a]) != 0xEE) {
            candidate = -1;
            continue;
        }
        if (candidate < 0) {
            candidate = a;
            continue;
        }
        // EE EE: the kind byte tells a header from a trailer or data.
        const qint64 kindAt = candidate + 4;
        if (kindAt >= d.size()) {
            image.failed_ = true;
            return -1;
        }
        const quint8 kind = static_cast<quint8>(d[kindAt]);
        if (kind == 0x00 || kind == 0x40)
            return candidate;
        candidate = -1;
    }
    return -1;
}

bool NextTrendPage(int& mode, const DumpImage& image, qint64 endAddress, qint64& pageAddress,
    int& readPosition, int count, QByteArray& buffer, int& erasedRun)
{
    const MemoryArea& ring = MemoryAreaOf(MemoryAreaKind::IntervalTrends);
    bool result = true;
    if (mode == RingWrapped) {
        if (pageAddress < ring.LastUnit()) {
            pageAddress += ring.unit;
        } else {
            pageAddress = ring.first;
            mode = RingPastWrap;
        }
    } else if (pageAddress <= endAddress && pageAddress < ring.LastUnit()) {
        pageAddress += ring.unit;
    } else {
        result = false;
    }

    readPosition = 0;
    auto bytes = ReadDumpBytes(image, pageAddress, count);
    if (!bytes) {
        buffer.clear();
        return false;
    }
    if (!image.BlockFetched(pageAddress)) {
        // Its 0xFF would end the walk on bytes the instrument never sent.
        image.unfetched_ = image.failed_ = true;
        buffer.clear();
        return false;
    }
    buffer = std::move(*bytes);
    if (buffer.size() >= 2 && static_cast<quint8>(buffer[0]) == 0xFF
        && static_cast<quint8>(buffer[1]) == 0xFF) {
        ++erasedRun;
        if (erasedRun == 3)
            result = false;
    } else {
        erasedRun = 0;
    }
    return result;
}

std::optional<double> DumpDate(const QByteArray& buffer, int position)
{
    if (position < 0 || position > buffer.size() - 6)
        return std::nullopt;
    auto b = [&](int i) { return static_cast<int>(static_cast<quint8>(buffer[position + i])); };
    double out = 0;
    if (DateSerialOle(2000 + b(0) % 100, b(1), b(2), b(3), b(4), b(5), out))
        return out;
    DateSerialOle(1900, 1, 1, 0, 0, 0, out);
    return out;
}

std::optional<QString> DumpText(const QByteArray& buffer, int position, int count)
{
    if (position < 0 || count < 0 || position > buffer.size() || count > buffer.size() - position)
        return std::nullopt;
    // Mostly ASCII, which every code page keeps as it is: made where it lies.
    const char* const from = buffer.constData() + position;
    if (std::all_of(from, from + count, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        QString text(count, Qt::Uninitialized);
        QChar* to = text.data();
        for (int i = 0; i < count; ++i)
            to[i] = QLatin1Char(from[i] ? from[i] : ' ');
        return text;
    }
    QByteArray bytes(from, count);
    bytes.replace('\0', ' ');
    return InstrumentDecode(bytes);
}

int DumpSentinel(quint8 first, quint8 second)
{
    if (first != second)
        return 0;
    switch (first) {
    case 0xDD:
        return -121;
    case 0xFE:
        return -118;
    case 0xFF:
        return -101;
    default:
        return 0;
    }
}

bool DumpBytesErased(const QByteArray& bytes, qint64 from, qint64 count)
{
    if (from < 0 || count < 0 || from > bytes.size() || count > bytes.size() - from)
        return false;
    // Every walk asks this of most of its area: eight bytes at a time.
    const char* p = bytes.constData() + from;
    const char* const end = p + count;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word != ~quint64(0))
            return false;
    }
    for (; p < end; ++p)
        if (static_cast<quint8>(*p) != 0xFF)
            return false;
    return true;
}

bool DumpUnitDamaged(const QByteArray& unit)
{
    return DumpBytesErased(unit, 0, 4) && !DumpBytesErased(unit, 0, unit.size());
}

std::optional<double> DumpClockDate(const QByteArray& bytes, qint64 at)
{
    if (at < 0 || at + 6 > bytes.size())
        return std::nullopt;
    auto b = [&](int i) { return static_cast<int>(static_cast<quint8>(bytes[at + i])); };
    double out = 0;
    if (!DateSerialOle(2000 + b(0) % 100, b(1), b(2), b(3), b(4), b(5), out))
        return std::nullopt;
    return out;
}

bool PowerCounterAllOnesAt(const DumpImage& image, qint64 address)
{
    const MemoryArea& area = MemoryAreaOf(MemoryAreaKind::PowerEvents);
    if (!area.Holds(address) || (address - area.first) % area.unit != 0
        || !image.Contains(address, area.unit))
        return false;
    const QByteArray& bytes = image.Bytes();
    // dated, or undated: the six bytes of a clock at zero
    const auto event = [&](qint64 at) {
        return DumpClockDate(bytes, at + 2).has_value() || bytes.mid(at + 2, 6) == QByteArray(6, '\0');
    };
    // any flag: 1 is a power-on, every other value a power-off
    if (bigEndianWord(bytes, address) != 0xFFFF || !event(address))
        return false;
    const qint64 before = address == area.first ? area.LastUnit() : address - area.unit;
    const qint64 next = address == area.LastUnit() ? area.first : address + area.unit;
    return (event(before) && bigEndianWord(bytes, before) == 0xFFFE)
        || (event(next) && bigEndianWord(bytes, next) <= 1);
}
