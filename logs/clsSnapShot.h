#pragma once
// One snapshot or leak-check sample: a single reading of every gas that the
// instrument keeps in one 256-byte block of its snapshot area.
#include "LogRecord.h"

class SameRowCount;

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

// The reading held by a snapshot record; only sample 0 is ever used.
struct SnapSample {
    int32_t SeqNo = 0;
    float GasValue[6] = { 0, 0, 0, 0, 0, 0 };
    float GasEvent[6] = { 0, 0, 0, 0, 0, 0 };
};

class clsSnapShot : public LogRecord {
public:
    clsSnapShot();

    void ClearDatas() override;
    QVariant GasBaseInfo(int32_t item) const override;
    bool setGasBaseInfo(int32_t item, const QVariant& value) override;

    // Value and status of a gas (0..5) in sample 0; status of sample 0..5.
    // An index outside these ranges gives an invalid QVariant and is ignored
    // by the setters.
    QVariant GasValue(int16_t gas) const;
    bool setGasValue(int16_t gas, const QVariant& value);
    QVariant GasEvent(int16_t gas, int32_t sample) const;
    bool setGasEvent(int16_t gas, int32_t sample, const QVariant& value);
    int32_t SampleSeqNo() const { return m_samples[0].SeqNo; }

    bool Duplicate() const { return m_duplicate; }
    void setDuplicate(bool v) { m_duplicate = v; }
    double BaseDate() const { return m_baseDate; }
    void setBaseDate(double d) { m_baseDate = d; }

    // Decoding of one block: the header with its mode byte, then the sample.
    bool SetHeader(const QByteArray& block, int16_t& pos) override;
    bool SetData(const QByteArray& block, int16_t& pos, int fileNo = 0);

    // Stores a snapshot (mode 0 or 1) or a leak-check sample (mode 2 or 3)
    // once; false when the database refused (nothing is then kept). A
    // sample is told by its identifiers, date and log number, and by how many
    // like it came before it in its memory.
    bool Update() override;
    // Numbers the sample by those of the same memory before it that would
    // make the same row (the walk numbers the whole area); unnumbered, it
    // counts as the first.
    void NumberTwins(SameRowCount& seen);
    // Reloads the snapshot whose Log_Head row is SeqNo().
    bool ReLoad() override;

private:
    SnapSample m_samples[6];
    double m_baseDate = 0.0;
    bool m_duplicate = false;
    int m_twinsBefore = 0;
};
