#pragma once
// Trouble events: one record per unit of their area.
#include "EventLogRecord.h"

class clsTroubleEvent : public EventLogRecord {
public:
    clsTroubleEvent();

    // The entry's date; the zero date (1899-12-30) out of range.
    double DateTimes(int index) const;
    void setDateTimes(int index, double date);
    // Stores value, at most 1,024.
    void setDataCount(int16_t value);

    // The text-line members, as the alarm kind's; the date line needs a valid time.
    bool SetDataDB(const QString& line, bool testFlag) { return TextSerial(line, testFlag); }
    bool SetDataDC(const QString& line, bool testFlag) { return TextGases(line, testFlag); }
    bool SetDataD0(const QString& line, bool testFlag) { return TextEvent(line, testFlag); }
    bool SetDataDD(const QString& line, bool testFlag) { return TextDate(line, testFlag, QStringLiteral("te"), true); }

protected:
    void ClearEntry(EventEntry& e) override;
};

class clsTroubleEvents : public EventLogCollection<clsTroubleEvent> {
public:
    clsTroubleEvents();
    // Codes DA (IDs), DB, DC, DD, D0-D5; any other code is taken as it is.
    bool SetDatas(const QString& line, bool testFlag);
};
