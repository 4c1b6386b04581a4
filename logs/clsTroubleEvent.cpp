/*
 * Describes the trouble kind to the shared event classes and hands each text line to the member
 * for its code. SetDatas leaves the finding of the record to TakeEventLine and supplies two
 * callbacks, one that gets the record for a key and one that applies the line to it.
 */
#include "clsTroubleEvent.h"

#include "OleDate.h"
#include "TextLine.h"
#include "modBinaryDump.h"

namespace {
const EventKind kTroubleKind{LogType::TroubleEvents, "Trouble Events", "Trouble_Event", false, true,
                             MemoryAreaKind::TroubleEvents};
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
    return inRange(index) ? entry(index).Dates : 0.0;
}

void clsTroubleEvent::setDateTimes(int index, double date)
{
    setDates(index, date);
}

void clsTroubleEvent::setDataCount(int16_t value)
{
    // Caps at the last index, so 2000 becomes 1024; a negative value passes unchanged.
    m_dataCount = value < kEventEntries - 1 ? value : kEventEntries - 1;
}

clsTroubleEvents::clsTroubleEvents() : EventLogCollection<clsTroubleEvent>(MemoryAreaKind::TroubleEvents) {}

bool clsTroubleEvents::SetDatas(const QString& line, bool testFlag)
{
    return TakeEventLine(
        line, testFlag, m_failLine, [this](const QString& key) { return RecordOf(key); },
        [testFlag](LogRecord& base, const QString& code, const QString& l) {
            auto& r = static_cast<clsTroubleEvent&>(base);
            if (code == QLatin1String("DA")) {
                // The length is checked before the fields are read, and a short line is refused.
                // In a test run a long enough line is accepted without setting the identity.
                if (l.size() < 24)
                    return false;
                if (!testFlag)
                    SetIdentityFromLine(r, l);
                return true;
            }
            if (code == QLatin1String("DB"))
                return l.size() >= 16 && r.SetDataDB(l, testFlag);
            if (code == QLatin1String("DC"))
                return l.size() >= 24 && r.SetDataDC(l, testFlag);
            if (code == QLatin1String("DD"))
                return l.size() >= 24 && r.SetDataDD(l, testFlag);
            // DA to DD have returned by now, leaving the digit codes.
            if (code.size() == 2 && code[0] == QLatin1Char('D') && code[1] >= QLatin1Char('0') && code[1] <= QLatin1Char('5'))
                return l.size() >= 24 && r.SetDataD0(l, testFlag);
            return true;
        });
}
