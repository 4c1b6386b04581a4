#include "clsAlarms.h"

#include "BinaryLogHeader.h"
#include "DumpLedger.h"
#include "TrendDataFile.h"
#include "modBinaryDump.h"

#include <functional>
#include <vector>

namespace {

constexpr int kFirstSample = 384;
constexpr int kSampleEnd = kFirstSample + 720 * 16; // after the last sample

bool isMarker(const QByteArray& b)
{
    return b.size() >= 2 && static_cast<quint8>(b[0]) == 0xEE && static_cast<quint8>(b[1]) == 0xEE;
}

// Header and samples of the trend whose header slot is block at address a,
// its samples into a fresh trend data file. A trend that cannot be read whole
// is noted (unread) and marked in error; its old file stays. False only when
// the file cannot be written, which fails the kind.
bool decodeTrend(clsAlarm& record, const QByteArray& block, qint64 a, const DumpImage& image,
    const std::function<void(qint64, int, const QString&)>& unread, QString& error)
{
    record.ClearDatas();
    int16_t pos = 0;
    if (!LogHeaderReadable(block, 0, MemoryAreaKind::AlarmTrends) || !record.SetHeader(block, pos)) {
        record.setError(true);
        unread(a, UnreadReason::Header, QString());
        return true;
    }
    const MemoryArea& ring = MemoryAreaOf(MemoryAreaKind::AlarmTrends);
    const int32_t logNo = record.HeadInfo().LogNo;
    if (logNo < 0 || logNo >= ring.Units()) {
        // Its samples would lie outside the ring: the trend is not read.
        record.setError(true);
        unread(a, UnreadReason::LogNumber, QString::number(logNo));
        return true;
    }
    const auto data = ReadDumpBytes(image, ring.UnitAt(logNo), static_cast<int>(ring.unit));
    if (!data) {
        record.setError(true);
        unread(a, UnreadReason::Samples, QString());
        return true;
    }
    // Named after the slot's address until it is stored: two trends of one
    // name in one image never share a file.
    const LogHeadInfo& head = record.HeadInfo();
    auto file = std::make_unique<FreshTrendFile>(
        TrendFilePath(head.FolderID, head.Names + QLatin1Char('@') + QString::number(a)),
        TrendFilePath(head.FolderID, head.Names));
    file->CompareWith(TrendFilePath(head.FolderID, head.Names)); // stored before: nothing written while equal
    if (!file->Open()) {
        error = file->ErrorString();
        return false;
    }
    TrendFileWriter& writer = file->Writer();
    pos = kFirstSample;
    bool decoded = true;
    for (int offset = -360; offset <= 359 && decoded; ++offset)
        decoded = record.SetData(*data, pos, writer, static_cast<int16_t>(offset));
    // Every sample must reach the file: a write failure fails the kind.
    if (writer.Failed()) {
        error = file->ErrorString();
        return false;
    }
    if (!decoded) {
        record.setError(true);
        unread(a, UnreadReason::Samples, QString());
        return true;
    }
    int32_t samples = 0;
    for (int16_t g = 0; g < 5; ++g)
        samples = qMax<int32_t>(samples, record.SampleCounter(g));
    if (!file->Finish(samples)) {
        error = file->ErrorString();
        return false;
    }
    record.setPendingTrendFile(std::move(file));
    return true;
}

} // namespace

bool clsAlarms::WalkImage(const DumpImage& image)
{
    if (!image.IsOpen() || image.Size() != DumpImageSize) {
        setDecodeError(QStringLiteral("the memory image could not be read whole"));
        return false;
    }
    qint64 start = -1, end = -1;
    int mode = RingEmpty;
    FindAlarmTrendArea(image, start, end, mode);

    // Every byte of the ring is read by a trend, erased, or named: one slot
    // whose header begins erased (or that the walk does not reach) while it
    // holds data is damage, never an empty slot.
    const MemoryArea& ring = MemoryAreaOf(MemoryAreaKind::AlarmTrends);
    DumpLedger ledger(image, ring);
    const auto unread = [&](qint64 address, int reason, const QString& detail) {
        noteUnread(address, reason, detail);
        ledger.Named(address);
    };
    const auto nameUnusable = [&](qint64 address, const QByteArray& slot) {
        if (DumpBytesErased(slot, 0, slot.size()))
            return;
        unread(address, DumpUnitDamaged(slot) ? UnreadReason::ErasedStart : UnreadReason::Header, QString());
    };
    const auto walked = [&]() {
        for (const DumpLedger::Run& r : ledger.Unaccounted()) {
            const qint64 address = r.address - (r.address - ring.first) % ring.unit;
            const auto slot = ReadDumpBytes(image, address, static_cast<int>(ring.unit));
            if (!slot)
                return false;
            if (DumpUnitDamaged(*slot) || r.address - address < 4)
                nameUnusable(address, *slot);
            else
                unread(r.address, UnreadReason::UnreadBytes, QString::number(r.bytes));
        }
        return !image.Failed();
    };
    if (start < 0 || mode == RingEmpty) {
        // No trend begins in the ring; what its slots hold all the same is named.
        if (!walked())
            return false;
        if (!UnreadRecords().empty())
            return true;
        setAreaEmpty(!image.Failed());
        return false;
    }
    qint64 a = start;
    for (;;) {
        const auto block = ReadDumpBytes(image, a, static_cast<int>(ring.unit));
        if (!block)
            return false;
        if (!isMarker(*block)) {
            nameUnusable(a, *block);
        } else {
            const QString key = LogKey(a);
            clsAlarm* record = RecordOf(key);
            if (!record)
                return false;
            QString error;
            if (!decodeTrend(*record, *block, a, image, unread, error)) {
                setDecodeError(error);
                return false;
            }
            // A trend read whole owns its header's part of its slot and the
            // samples of the slot its log number names; the rest of a slot
            // holds nothing.
            if (!record->Error()) {
                ledger.Read(a, kFirstSample);
                ledger.Read(ring.UnitAt(record->HeadInfo().LogNo), kSampleEnd);
            }
        }
        if (mode == RingWrapped) {
            if (a >= ring.LastUnit()) {
                a = ring.first;
                mode = RingPastWrap;
            } else {
                a += ring.unit;
            }
        } else {
            if (a >= end || a >= ring.LastUnit())
                return !image.Failed() && walked();
            a += ring.unit;
        }
    }
}
