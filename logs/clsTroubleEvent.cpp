#include "clsTroubleEvent.h"

#include "OleDate.h"
#include "modBinaryDump.h"

namespace {
const EventKind kTroubleKind{LogType::TroubleEvents, "Trouble Events", "Trouble_Event", false, true};
}

clsTroubleEvent::clsTroubleEvent() : EventLogRecord(kTroubleKind)
{
    m_key.clear();
    m_error = false;
    ClearDatas();
}

void clsTroubleEvent::ClearEntry(EventEntry& e)
{
    // The trouble kind keeps each entry's gas number and dates it now.
    e.Dates = OleNow();
    e.Events = 0;
}

double clsTroubleEvent::DateTimes(int index) const
{
    return inRange(index) ? m_entries[static_cast<size_t>(index)].Dates : 0.0;
}

void clsTroubleEvent::setDateTimes(int index, double date)
{
    setDates(index, date);
}

void clsTroubleEvent::setDataCount(int16_t value)
{
    m_dataCount = value < kEventEntries - 1 ? value : kEventEntries - 1;
}

clsTroubleEvents::clsTroubleEvents() : EventLogCollection<clsTroubleEvent>(TroubleEventArea) {}
