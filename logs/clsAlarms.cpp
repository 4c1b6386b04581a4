#include "clsAlarms.h"

#include "TrendDataFile.h"
#include "modBinaryDump.h"

namespace {

constexpr int kSlotCount = 10;
constexpr int kFirstSample = 384;

bool isMarker(const QByteArray& b)
{
    return b.size() >= 2 && static_cast<quint8>(b[0]) == 0xEE && static_cast<quint8>(b[1]) == 0xEE;
}

// Header and samples of the trend whose header slot is block.
bool decodeTrend(clsAlarm& record, const QByteArray& block, const DumpImage& image, bool& logNoOk)
{
    record.ClearDatas();
    int16_t pos = 0;
    if (!record.SetHeader(block, pos))
        return false;
    const int32_t logNo = record.HeadInfo().LogNo;
    logNoOk = logNo >= 0 && logNo < kSlotCount;
    if (!logNoOk) {
        // Its samples would lie outside the ring: the trend is not read.
        record.setError(true);
        return true;
    }
    const auto data
        = ReadDumpBytes(image, AlarmTrendArea + logNo * AlarmTrendSlot, static_cast<int>(AlarmTrendSlot));
    if (!data)
        return false;
    QFile file(TrendFilePath(record.HeadInfo().FolderID, record.HeadInfo().Names));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadWrite))
        return false;
    pos = kFirstSample;
    for (int offset = -360; offset <= 359; ++offset)
        if (!record.SetData(*data, pos, file, static_cast<int16_t>(offset)))
            return false;
    return true;
}

} // namespace

bool clsAlarms::ReadBinaryLog(const QString& path)
{
    qint64 start = -1, end = -1;
    int mode = RingEmpty;
    FindAlarmTrendArea(path, start, end, mode);
    if (start < 0 || mode == RingEmpty)
        return false;
    DumpImage image;
    if (!image.Open(path) || image.Size() != DumpImageSize)
        return false;

    bool ok = true;
    qint64 a = start;
    for (;;) {
        const auto block = ReadDumpBytes(image, a, static_cast<int>(AlarmTrendSlot));
        if (!block)
            return false;
        if (isMarker(*block)) {
            const QString key = LogKey(a);
            clsAlarm* record = RecordOf(key);
            if (!record)
                return false;
            bool logNoOk = true;
            if (!decodeTrend(*record, *block, image, logNoOk))
                return false;
            if (!logNoOk)
                ok = false;
        }
        if (mode == RingWrapped) {
            if (a >= AlarmTrendLastSlot) {
                a = AlarmTrendArea;
                mode = RingPastWrap;
            } else {
                a += AlarmTrendSlot;
            }
        } else {
            if (a >= end || a >= AlarmTrendLastSlot)
                return ok;
            a += AlarmTrendSlot;
        }
    }
}
