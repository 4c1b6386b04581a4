// The text-line form of the calibration and bump-test history.
#include "SerialLog.h"
#include "TextLine.h"
#include "clsHistorys.h"

namespace {
constexpr int32_t kTextLineEntries = 300;
}

// The date is the entry's key and is compared exactly, so lines for gases 0 and 1 with one date
// fill two slots of one entry. Where several entries share the date, the last one is taken.
bool clsHistory::AddHistory(int16_t gasNo, double date, float before, float after, const QString& gasName)
{
    // Tested before the search, so once the list is full even a line for a date already held
    // changes nothing, yet it counts as taken.
    if (m_dcount >= kTextLineEntries)
        return true;
    int32_t index = -1;
    for (int32_t i = 0; i < m_dcount; ++i)
        if (Dates(i) == date)
            index = i;
    if (index < 0) {
        index = m_dcount;
        setDates(index, date);
        ++m_dcount;
    }
    if (gasNo < 0 || gasNo > 5)
        return false;
    setBefore(gasNo, index, before);
    setAfter(gasNo, index, after);
    setGasName(gasNo, index, gasName);
    return true;
}

void clsHistory::SetSerialLog(const QString& text)
{
    WriteLogLine(text);
}

// Under testFlag neither an entry nor a log note is made, though the record is still added and
// marked in error.
bool clsHistorys::SetDatas(int16_t gasNo, const QString& rawLine, bool testFlag)
{
    if (rawLine.size() <= 20)
        return false;
    const QString line = StripLineChars(rawLine, 126);
    const QString key = QStringLiteral("01 L");
    if (Count() == 0)
        Add(key, 0);
    clsHistory* record = Item(key);
    if (!record)
        return false;
    std::optional<double> date = LineDate(LineField(line, 3, 2), LineField(line, 5, 2), LineField(line, 7, 2));
    bool improper = false;
    if (date) {
        // A readable date with an unreadable time still goes on as the date alone; without a date
        // no entry is made.
        if (const auto time = LineTime(LineField(line, 9, 2), LineField(line, 11, 2), LineField(line, 13, 2)))
            *date += *time;
        else
            improper = true;
    } else {
        improper = true;
    }
    if (improper)
        record->setError(true);
    const float before = LineValueText(LineField(line, 15, 5));
    const float after = LineValueText(LineField(line, 20, 5));
    const QString name = TrimBlanks(LineField(line, 25, 10));
    // A gas outside the entry's slots fails the line before its serial-log note.
    if (!testFlag && date && !record->AddHistory(gasNo, *date, before, after, name))
        return false;
    if (!testFlag && improper)
        clsHistory::SetSerialLog(QStringLiteral("<<< improper date in clsHistory.SetDatas() >>> ") + line);
    return true;
}
