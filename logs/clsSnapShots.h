#pragma once
// The snapshots and leak-check samples of a memory image: one record per
// 256-byte block of the snapshot area that begins EE EE.
#include "LogCollection.h"
#include "clsSnapShot.h"

class clsSnapShots : public LogCollection<clsSnapShot> {
protected:
    // Walks the blocks of its area. A block whose header or sample cannot
    // be read marks its record in error (it is not stored), is noted as
    // unread, and the walk goes on. False for a missing or short image or a
    // block the transfer did not fetch.
    bool WalkImage(const DumpImage& image) override;
};
