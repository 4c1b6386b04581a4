#pragma once
// Alarm events: one record per unit of their area.
#include "EventLogRecord.h"

class clsAlarmEvent : public EventLogRecord {
public:
    clsAlarmEvent();

    // The text-line members: serial number and count, gases 4 and 5, one
    // event, the date (time as three numbers).
    bool SetDataBB(const QString& line, bool testFlag) { return TextSerial(line, testFlag); }
    bool SetDataBC(const QString& line, bool testFlag) { return TextGases(line, testFlag); }
    bool SetDataB0(const QString& line, bool testFlag) { return TextEvent(line, testFlag); }
    bool SetDataBD(const QString& line, bool testFlag) { return TextDate(line, testFlag, QStringLiteral("ae"), false); }

protected:
    void ClearEntry(EventEntry& e) override;
};

class clsAlarmEvents : public EventLogCollection<clsAlarmEvent> {
public:
    clsAlarmEvents();
    // Codes CA (IDs), CB, CC, CD, C0-C4; any other code is taken as it is.
    bool SetDatas(const QString& line, bool testFlag);
};
