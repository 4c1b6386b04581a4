#pragma once
// Alarm events: the 256-byte blocks at 0x50000, one record per block.
#include "EventLogRecord.h"

class clsAlarmEvent : public EventLogRecord {
public:
    clsAlarmEvent();

protected:
    void ClearEntry(EventEntry& e) override;
};

class clsAlarmEvents : public EventLogCollection<clsAlarmEvent> {
public:
    clsAlarmEvents();
};
