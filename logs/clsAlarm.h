#pragma once
// One alarm trend: 720 samples of the gases around an alarm moment, 360
// before it, the moment itself and 359 after it. Decoding writes the samples
// straight into the log's trend data file; a reload reads gas 0 back.
#include "LogRecord.h"
#include "TrendDataFile.h"

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <memory>

struct AlarmSample {
    int32_t Index = 0;
    double DateTimes = 0.0;
    float Value[6] = { 0, 0, 0, 0, 0, 0 };
};

class clsAlarm : public LogRecord {
public:
    static constexpr int kSamples = 720;

    clsAlarm();

    void ClearDatas() override;
    QVariant GasBaseInfo(int32_t item) const override;

    // Decoding: the header at pos of a ring block, then one 16-byte sample
    // at pos of the data block into the open trend data file; offset is the
    // sample's place relative to the alarm moment (-360 .. 359).
    bool SetHeader(const QByteArray& block, int16_t& pos);
    // False also when a write to the file failed (see the writer's Failed).
    bool SetData(const QByteArray& block, int16_t& pos, TrendFileWriter& file, int16_t offset);

    // Stores the log (Types 2) under the trend store's rule (TrendStore.h);
    // false when storing failed (nothing of it is then kept).
    bool Update();
    // For the walk: the finished file of the samples decoded, placed by Update.
    void setPendingTrendFile(std::unique_ptr<FreshTrendFile> file) { m_pending = std::move(file); }
    void DropDecodedFiles() override { m_pending.reset(); }
    // Reloads the header, gas 0 and the gas-0 values of the samples.
    bool ReLoad();

    int16_t DataCount() const { return m_dataCount; }
    void setDataCount(int16_t n) { m_dataCount = n < kSamples ? n : static_cast<int16_t>(kSamples); }
    double DateTimes(int16_t n) const;
    void setDateTimes(int16_t n, double d);
    float value(int16_t g, int16_t n) const;
    void setValue(int16_t g, int16_t n, float v);
    // The value of gas g (0 to 4) of sample n, the gas honoured (setValue
    // keeps the text-line form's gas-0 rule); for records filled by hand.
    void setGasValue(int16_t g, int16_t n, float v);

    // Per-gas counters of the samples written so far (numbers the file records).
    int16_t SampleCounter(int16_t g) const { return g >= 0 && g < 6 ? m_sampleCounter[g] : 0; }
    void setSampleCounter(int16_t g, int16_t n)
    {
        if (g >= 0 && g < 6)
            m_sampleCounter[g] = n;
    }

    // Whether the last reload met more records than the samples hold.
    bool Truncated() const { return m_truncated; }
    // The trend data file is missing or holds fewer samples than were stored.
    bool SamplesMissing() const { return m_samplesMissing; }
    // The last reload failed on the trend data file (missing or refused), not
    // on the database; LastError() says which file and why.
    bool TrendFileFault() const { return m_trendFileFault; }

    bool Duplicate() const { return m_duplicate; }
    void setDuplicate(bool v) { m_duplicate = v; }

    // Whether Log_Head holds this alarm trend already; false also when the
    // database cannot be read.
    bool AlarmLogExists() const;

    // The text-line form: header (BD), data lines B1-B6 (compressed for a
    // continuation line), gases 4 and 5 (BC), serial number and sampling
    // flag (BB), and two members no line code reaches: gases 3 and 4 from a
    // short gas line (SetData96) and the opening of one sample (SetDataXX).
    bool SetDataBD(const QString& line, bool testFlag);
    bool SetDataB0(const QString& line, bool testFlag, bool compressed);
    bool SetDataBC(const QString& line, bool testFlag);
    bool SetDataBB(const QString& line, bool testFlag);
    bool SetData96(const QString& line, bool testFlag);
    bool SetDataXX(const QString& line, bool testFlag);
    QString LastDataCode() const { return m_lastDataCode; }

private:
    int32_t decodedSamples() const;
    // The Log_Head row under seq and, when fresh, the samples held.
    bool writeRows(QSqlDatabase& db, int32_t seq, bool fresh, QString& error);
    bool writeSamples(QSqlDatabase& db, int32_t seq, QString& error);
    float sampleValue(const uint8_t* sample, int g) const;
    // The sample gas by gas, for counters that went apart.
    bool setDataByGas(const uint8_t* sample, TrendFileWriter& file, double date);

    void textLineFailure(const QString& what);
    QString m_lastDataCode;
    AlarmSample m_samples[kSamples + 1];
    int16_t m_dataCount = 0;
    int16_t m_sampleCounter[6] = { 0, 0, 0, 0, 0, 0 };
    bool m_duplicate = false;
    bool m_truncated = false;
    bool m_samplesMissing = false;
    bool m_trendFileFault = false;
    // The samples decoded, in a finished file not yet in its place.
    std::unique_ptr<FreshTrendFile> m_pending;
};
