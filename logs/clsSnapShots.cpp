#include "clsSnapShots.h"

#include "modBinaryDump.h"

namespace {

constexpr qint64 kLastBlock = 0x3FF00;

} // namespace

bool clsSnapShots::ReadBinaryLog(const QString& path)
{
    bool ok = true;
    const bool walked
        = ForEachDumpPage(path, SnapShotArea, kLastBlock, [&](qint64 a, const QByteArray& block) {
              if (static_cast<quint8>(block.at(0)) != 0xEE || static_cast<quint8>(block.at(1)) != 0xEE)
                  return true;
              clsSnapShot* record = RecordOf(LogKey(a));
              if (!record)
                  return false;
              int16_t pos = 0;
              bool read = record->SetHeader(block, pos);
              if (read) {
                  pos = static_cast<int16_t>(pos + 2);
                  read = record->SetData(block, pos, 0);
              }
              if (!read) {
                  record->setError(true);
                  ok = false;
              }
              return true;
          });
    return walked && ok;
}
