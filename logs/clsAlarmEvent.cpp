/*
 * Defines the alarm kind of event record and takes its text lines. SetDatas gives TakeEventLine a
 * way to find the record and a handler that checks a line's length by its code before passing it
 * to the record's own member.
 */
#include "clsAlarmEvent.h"

#include "TextLine.h"
#include "modBinaryDump.h"

namespace {
const EventKind kAlarmKind{LogType::AlarmEvents, "Alarm Events", "Alarm_Event", true, false, MemoryAreaKind::AlarmEvents};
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

clsAlarmEvents::clsAlarmEvents() : EventLogCollection<clsAlarmEvent>(MemoryAreaKind::AlarmEvents) {}

bool clsAlarmEvents::SetDatas(const QString& line, bool testFlag)
{
    return TakeEventLine(
        line, testFlag, m_failLine, [this](const QString& key) { return RecordOf(key); },
        [testFlag](LogRecord& base, const QString& code, const QString& l) {
            // The collection holds clsAlarmEvent records, which is what makes this downcast from
            // the shared base valid.
            auto& r = static_cast<clsAlarmEvent&>(base);
            if (code == QLatin1String("CA")) {
                if (l.size() < 24)
                    return false;
                // With testFlag set only the length is judged and the record keeps its IDs.
                if (!testFlag)
                    SetIdentityFromLine(r, l);
                return true;
            }
            if (code == QLatin1String("CB"))
                return l.size() >= 16 && r.SetDataBB(l, testFlag);
            if (code == QLatin1String("CC"))
                return l.size() >= 24 && r.SetDataBC(l, testFlag);
            if (code == QLatin1String("CD"))
                return l.size() >= 24 && r.SetDataBD(l, testFlag);
            if (code.size() == 2 && code[0] == QLatin1Char('C') && code[1] >= QLatin1Char('0') && code[1] <= QLatin1Char('4'))
                return l.size() >= 25 && r.SetDataB0(l, testFlag);
            // An unknown code counts as success, so it does not make the line fail.
            return true;
        });
}
