#pragma once
// The alarm trends of a memory image: the ten-slot ring walked from the
// oldest slot to the newest, one record per slot that begins EE EE, each
// trend's 720 samples written to its trend data file while decoding.
#include "LogCollection.h"
#include "clsAlarm.h"

class TrendFolderSync;

class clsAlarms : public LogCollection<clsAlarm> {
public:
    // Takes one text line (codes BD, B1-B6, BC, BB, BA; slash lines carry their
    // id and code, continuation lines a run of readings).
    bool SetDatas(const QString& line, bool testFlag);

protected:
    // False when the ring holds nothing, the image is missing or short, or a
    // trend data file could not be written. A trend that cannot be read whole
    // (its header, a log number that names no slot of the ring, its samples)
    // marks its record in error (not stored, its old file kept), is noted as
    // unread, and the walk goes on. A slot that holds data without a trend
    // header (one whose header begins erased) is noted as unread, also where
    // no trend begins in the ring at all.
    bool WalkImage(const DumpImage& image) override;

private:
    QString m_prevLogId;
    QString m_prevCode;
};
