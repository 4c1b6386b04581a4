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

// Header and samples of the trend whose header slot is block. False, with
// the reason in error when it is known, when the trend was not decoded whole.
bool decodeTrend(clsAlarm& record, const QByteArray& block, const DumpImage& image, bool& logNoOk, QString& error)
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
        error = QStringLiteral("an alarm trend with log number %1").arg(logNo);
        return true;
    }
    const auto data
        = ReadDumpBytes(image, AlarmTrendArea + logNo * AlarmTrendSlot, static_cast<int>(AlarmTrendSlot));
    if (!data)
        return false;
    QFile file(TrendFilePath(record.HeadInfo().FolderID, record.HeadInfo().Names));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadWrite)) {
        error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    TrendFileWriter writer(file);
    pos = kFirstSample;
    bool decoded = true;
    for (int offset = -360; offset <= 359 && decoded; ++offset)
        decoded = record.SetData(*data, pos, writer, static_cast<int16_t>(offset));
    // Every sample must reach the file: a write failure fails the trend.
    QString closeError;
    const bool written = writer.Flush() && CloseWrittenTrendFile(file, &closeError);
    if (!written)
        error = writer.Failed() ? writer.ErrorString() : closeError;
    return decoded && written;
}

} // namespace

bool clsAlarms::ReadBinaryLog(const QString& path)
{
    DumpImage image;
    if (!image.Open(path) || image.Size() != DumpImageSize) {
        setDecodeError(QStringLiteral("the memory image could not be read whole"));
        return false;
    }
    qint64 start = -1, end = -1;
    int mode = RingEmpty;
    FindAlarmTrendArea(image, start, end, mode);
    if (start < 0 || mode == RingEmpty) {
        setAreaEmpty(!image.Failed());
        return false;
    }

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
            QString error;
            if (!decodeTrend(*record, *block, image, logNoOk, error)) {
                setDecodeError(error);
                return false;
            }
            if (!logNoOk) {
                setDecodeError(error);
                ok = false;
            }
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
