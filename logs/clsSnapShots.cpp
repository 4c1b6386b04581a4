/*
 * Turns the snapshot area of a memory image into records, one per block that begins EE EE. Each
 * such block passes through the header, the mode check and the sample; a failure at one of them
 * marks the record in error and returns true, so that the walk goes on to the next block.
 */
#include "clsSnapShots.h"

#include "BinaryLogHeader.h"
#include "LogHeadRow.h"
#include "modBinaryDump.h"

bool clsSnapShots::WalkImage(const DumpImage& image)
{
    const bool walked
        = ForEachDumpPage(image, MemoryAreaOf(MemoryAreaKind::SnapShots), [&](qint64 a, const QByteArray& block) {
              if (static_cast<quint8>(block.at(0)) != 0xEE || static_cast<quint8>(block.at(1)) != 0xEE) {
                  noteUnusedBlock(a, block);
                  return true;
              }
              clsSnapShot* record = RecordOf(LogKey(a));
              if (!record)
                  return false;
              int16_t pos = 0;
              if (!LogHeaderReadable(block, 0, MemoryAreaKind::SnapShots) || !record->SetHeader(block, pos)) {
                  record->setError(true);
                  noteUnread(a, UnreadReason::Header);
                  return true;
              }
              // The mode byte says what the sample is: one that names neither
              // kind is no sample the store could keep.
              const int mode = LunchBreakByteOf(record->HeadInfo().LunchBreak);
              if (mode > 3) {
                  record->setError(true);
                  noteUnread(a, UnreadReason::SampleMode, QString::number(mode));
                  return true;
              }
              pos = static_cast<int16_t>(pos + 2);
              if (!record->SetData(block, pos, 0)) {
                  // Not stored; its neighbours are. A sample is 17 bytes.
                  record->setError(true);
                  // SetData leaves pos where it was on failure, so pos still tells a sample cut
                  // off by the block's end from one with an unusable reading.
                  noteUnread(a, pos + 17 > block.size() ? UnreadReason::CutAtEnd : UnreadReason::Samples);
              }
              return true;
          });
    // Numbering waits until the walk is over because NumberTwins passes over records in error.
    SameRowCount seen;
    for (clsSnapShot* record : *this)
        record->NumberTwins(seen);
    return walked;
}
