#include "clsSnapShots.h"

#include "modBinaryDump.h"

namespace {

constexpr int kBlockSize = 0x100;
constexpr qint64 kLastBlock = 0x3FF00;

} // namespace

bool clsSnapShots::ReadBinaryLog(const QString& path)
{
    DumpImage image;
    if (!image.Open(path) || image.Size() != DumpImageSize)
        return false;
    bool ok = true;
    for (qint64 a = SnapShotArea; a <= kLastBlock; a += kBlockSize) {
        const auto block = ReadDumpBytes(image, a, kBlockSize);
        if (!block)
            return false;
        if (static_cast<quint8>(block->at(0)) != 0xEE || static_cast<quint8>(block->at(1)) != 0xEE)
            continue;
        const QString key = LogKey(a);
        clsSnapShot* record = RecordOf(key);
        if (!record)
            return false;
        int16_t pos = 0;
        bool read = record->SetHeader(*block, pos);
        if (read) {
            pos = static_cast<int16_t>(pos + 2);
            read = record->SetData(*block, pos, 0);
        }
        if (!read) {
            record->setError(true);
            ok = false;
        }
    }
    return ok;
}
