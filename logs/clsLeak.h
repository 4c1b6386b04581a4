#pragma once
// The read-only view of a stored leak check: its Log_Head row and every
// leak-check sample of the same serial number taken in the same power-on
// period of the instrument, in ascending date order.
#include "LogRecord.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

struct LeakGas {
    float FullScale = 0;
    int16_t Desit = 0;
    int16_t Point = 0;
    QString Unit;
    float Value = 0;
    int16_t Event = 0;
};

struct LeakRow {
    int32_t SeqNo = 0;
    double Dates = 0.0;
    QString Mode;
    QString StationID;
    QString UserID;
    LeakGas Gas[6];
};

class clsLeak : public LogRecord {
public:
    clsLeak();

    void ClearDatas() override;
    QVariant GasBaseInfo(int32_t item) const override;
    bool setGasBaseInfo(int32_t item, const QVariant& value) override;

    bool Duplicate() const { return m_duplicate; }
    void setDuplicate(bool v) { m_duplicate = v; }

    // Loads the leak check of SeqNo() with its power-on period; false when the
    // database refused.
    bool ReLoad() override;

    int32_t LeakCount() const { return static_cast<int32_t>(m_rows.size()); }
    void setLeakCount(int32_t n) { m_rows.resize(n > 0 ? static_cast<size_t>(n) : 0); }

    double BaseDate() const { return m_baseDate; }
    void setBaseDate(double d) { m_baseDate = d; }

    // Row members for the rows 0 .. LeakCount() - 1 and gas 0..5; any other
    // index gives a zero value.
    QString StationID(int32_t row) const;
    QString UserID(int32_t row) const;
    double GasDate(int32_t row) const;
    QString GasMode(int32_t row) const;
    float GasValue(int32_t row, int16_t gas) const;
    int16_t GasEvent(int32_t row, int16_t gas) const;
    QString GasUnit(int32_t row, int16_t gas) const;
    int16_t GasPoint(int32_t row, int16_t gas) const;
    int16_t GasDesit(int32_t row, int16_t gas) const;
    float GasFullScale(int32_t row, int16_t gas) const;
    // Direct access to row 0 .. LeakCount() - 1 (nullptr outside), for
    // records filled without the database.
    LeakRow* RowEntry(int32_t row)
    {
        return row >= 0 && row < LeakCount() ? &m_rows[static_cast<size_t>(row)] : nullptr;
    }

private:
    const LeakRow* rowAt(int32_t row) const;
    const LeakGas* gasAt(int32_t row, int16_t gas) const;

    std::vector<LeakRow> m_rows;
    double m_periodStart = 0.0;
    double m_periodEnd = 0.0;
    double m_baseDate = 0.0;
    bool m_duplicate = false;
};
