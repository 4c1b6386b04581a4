#include "clsAlarmEvent.h"

#include "modBinaryDump.h"

namespace {
const EventKind kAlarmKind{LogType::AlarmEvents, "Alarm Events", "Alarm_Event", true, false};
}

clsAlarmEvent::clsAlarmEvent() : EventLogRecord(kAlarmKind)
{
    m_key.clear();
    m_error = false;
    ClearDatas();
}

void clsAlarmEvent::ClearEntry(EventEntry& e)
{
    // The alarm kind keeps each entry's date.
    e.GasNo = 0;
    e.Events = 0;
}

clsAlarmEvents::clsAlarmEvents() : EventLogCollection<clsAlarmEvent>(AlarmEventArea) {}
