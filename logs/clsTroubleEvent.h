#pragma once
// Trouble events: the 256-byte blocks at 0x60000, one record per block.
#include "EventLogRecord.h"

class clsTroubleEvent : public EventLogRecord {
public:
    clsTroubleEvent();

    // The entry's date; the zero date (1899-12-30) out of range.
    double DateTimes(int index) const;
    void setDateTimes(int index, double date);
    // Stores value, at most 1,024.
    void setDataCount(int16_t value);

protected:
    void ClearEntry(EventEntry& e) override;
};

class clsTroubleEvents : public EventLogCollection<clsTroubleEvent> {
public:
    clsTroubleEvents();
};
