#pragma once
// Power on/off events: the journal in the first 64 KiB of the memory image,
// one event per 256-byte block, stored under one "Power Events" Log_Head row
// per instrument (identity from the connected instrument).
#include "LogCollection.h"
#include "LogHeadRow.h"
#include "LogRecord.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

struct PowerEntry {
    int32_t LogCnt = 0;
    double Dates = kClearedDate;
    bool Flags = false;  // true = power on
};

constexpr int kPowerEntries = 1025;  // index 0 to 1024; the accessors reach 0 to 1023

class clsPowerEvent : public LogRecord {
public:
    clsPowerEvent();

    // Keeps Key and Instrument; clears Error, SeqNo, the count, the header,
    // gas slots 0 to 4 and the entries 0 to 1023.
    void ClearDatas() override;
    QVariant GasBaseInfo(int item) const override;

    // Appends the event of one block; false when the table is full or the block
    // is shorter than an event.
    bool SetData(const QByteArray& block);
    // Stores the events not stored yet under the instrument's power log, made
    // or re-dated to now. An event is told by its counter, date (to the
    // second) and flag, and by how many like it came before it in its memory.
    bool Update() override;
    // Numbers each event by the events of the same memory before it with the
    // same counter, date and flag (the walk numbers the whole area);
    // unnumbered, a record numbers its events among its own.
    void NumberTwins(SameRowCount& seen);
    // Header values and gas slots 0 to 3 from the Log_Head row of SeqNo.
    bool ReLoad() override;

    // One power event from a text line (code FD): date 5-10 (YYMMDD), time
    // 11-16 (hhnnss), power on when 17-20 is "1111". An improper date gives the
    // entry the zero date, sets Error and is written to the serial log. False
    // only when the table is full.
    bool SetDataF0(const QString& line, bool testFlag);

    int16_t DataCount() const { return static_cast<int16_t>(m_dataCount); }
    // Stores value, at most 1,024.
    void setDataCount(int16_t value);
    // Out of range (outside 0 to 1023): 0, False, the zero date; let ignored.
    int32_t LogCnt(int index) const;
    void setLogCnt(int index, int32_t value);
    bool Flags(int index) const;
    void setFlags(int index, bool value);
    double Dates(int index) const;
    void setDates(int index, double value);

private:
    static bool inRange(int index) { return index >= 0 && index < kPowerEntries - 1; }
    // Entries are held only as far as they were written; beyond, a cleared one.
    const PowerEntry& entry(int index) const
    {
        static const PowerEntry blank;
        return static_cast<size_t>(index) < m_entries.size() ? m_entries[static_cast<size_t>(index)] : blank;
    }
    PowerEntry& entryForWrite(int index);
    QString rowKey(int index) const;
    int32_t m_dataCount = 0;
    std::vector<PowerEntry> m_entries;
    std::vector<int> m_twinsBefore;
};

class clsPowerEvents : public LogCollection<clsPowerEvent> {
public:
    // Code FD; any other code is taken as it is.
    bool SetDatas(const QString& line, bool testFlag);

protected:
    bool WalkImage(const DumpImage& image) override;
};
