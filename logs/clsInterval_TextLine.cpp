// The text-line form of the interval trends.
#include "BinaryLogHeader.h"
#include "RegularFile.h"
#include "SerialLog.h"
#include "SmallRoutines.h"
#include "TextLine.h"
#include "TrendDataFile.h"
#include "ValueCodes.h"
#include "clsInterval.h"
#include "modRunLength.h"

#include "Numeric.h"
#include "OleDate.h"

#include <QDate>

namespace {

// Year 2000 + yy, month mm, day dd, carrying a month or day beyond its range
// into the following month or year.
double CarriedDate(double yy, double mm, double dd)
{
    // Each part is rounded to a whole number first, with halves going to the even neighbour, so
    // 2.5 becomes 2 and 3.5 becomes 4.
    const int y = static_cast<int>(RoundHalfEven(yy)), m = static_cast<int>(RoundHalfEven(mm)),
              d = static_cast<int>(RoundHalfEven(dd));
    // Building from 1 January and adding the rest is what does the carrying, since QDate given an
    // impossible day or month directly would be invalid. For yy 23, mm 14, dd 31 the 13 added
    // months reach 2024-02-01 and the 30 added days reach 2024-03-02. A month of 0 steps back to
    // December of the year before.
    const QDate date = QDate(2000 + y, 1, 1).addMonths(m - 1).addDays(d - 1);
    // Day 0 of an OLE date is 1899-12-30, so 2000-01-01 comes out as 36526.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

} // namespace

// Takes one text line, finds the record for its log id and hands the line to the parser for its
// two-character code. With testFlag set the line is only checked: record contents stay as they are
// and a refused line goes to m_failLine. A code that no branch knows is accepted as it stands.
bool clsIntervals::SetDatas(const QString& rawLine, bool testFlag)
{
    const TrendLine t = SplitTrendLine(rawLine, m_prevLogId, m_prevCode, true);
    const QString& line = t.line;
    const QString& id = t.id;
    const QString& code = t.code;
    const bool compressed = t.compressed;
    const QString key = id + QStringLiteral(" L");
    clsInterval* record = RecordOf(key);

    bool result = true;
    // The length test stands before each && below, so a line that is too short never reaches the
    // parser behind it.
    auto needs = [&](int n) { return line.size() >= n; };
    if (!record) {
        result = false;
    } else if (code == QLatin1String("AD")) {
        result = needs(24) && record->SetDataAD(line, testFlag);
    } else if (code == QLatin1String("AE") || code == QLatin1String("AF") || code == QLatin1String("AG")
               || code == QLatin1String("AH") || code == QLatin1String("AI")) {
        result = needs(24) && record->SetDataAE(line, testFlag);
    } else if (code.size() == 2 && code[0] == QLatin1Char('A') && code[1] >= QLatin1Char('0')
               && code[1] <= QLatin1Char('7')) {
        // No length is demanded here because a compressed line can have any size; SetDataA0
        // applies its own minimum of 24 to the uncompressed ones.
        result = record->SetDataA0(line, testFlag, compressed);
    } else if (code == QLatin1String("AC")) {
        result = needs(24) && record->SetDataAC(line, testFlag);
    } else if (code == QLatin1String("AB")) {
        result = needs(16);
        if (result && !testFlag) {
            record->setGasBaseInfo(BaseInfoItem::SerialNo, FormatIdText(LineField(line, 5, 12), IdKindSerial));
            record->setGasBaseInfo(BaseInfoItem::Sampling, LineField(line, 23, 1));
        }
    } else if (code == QLatin1String("AA")) {
        result = needs(24);
        if (result && !testFlag)
            SetIdentityFromLine(*record, line);
    }
    if (testFlag && !result)
        AppendFailLine(m_failLine, line);
    // Code and id are remembered for refused lines too, because the next call passes them to
    // SplitTrendLine as the previous line's values.
    m_prevCode = code;
    m_prevLogId = id;
    return result;
}

// Turns a level field into a number. A numeric text is used directly; otherwise the first three
// letters, in any case, pick an item of the record's gas list, so "Over" gives the full scale.
// Unknown words and items without a value give 0.
float clsIntervals::LevelFromText(const clsInterval& record, int16_t gasNo, const QString& text)
{
    if (const auto v = FieldNumber(text))
        return static_cast<float>(*v);
    const QString word = text.left(3).toUpper();
    int item = -1;
    if (word == QLatin1String("OVE"))
        item = GasInfoItem::FullScale;
    else if (word == QLatin1String("WAR"))
        item = GasInfoItem::Warning;
    else if (word == QLatin1String("ALR"))
        item = GasInfoItem::Alarm;
    else if (word == QLatin1String("STE"))
        item = GasInfoItem::Stel;
    else if (word == QLatin1String("TWA"))
        item = GasInfoItem::Twa;
    else if (word == QLatin1String("MAX"))
        item = GasInfoItem::Max;
    else if (word == QLatin1String("MIN"))
        item = GasInfoItem::Min;
    if (item < 0)
        return 0.0f;
    const QVariant v = record.GasListInfo(gasNo, item);
    return v.isValid() && !v.isNull() ? v.toFloat() : 0.0f;
}

bool clsInterval::SetDataAD(const QString& line, bool testFlag)
{
    // The callback decides whether this log counts as a duplicate. m_duplicate changes only when
    // the lookup itself succeeds, and once it is set SetDataA0 ignores the data lines of the
    // record.
    TakeTrendHeaderLine(*this, line, testFlag, QStringLiteral("iv"), QStringLiteral("SetDataAD"), [this] {
        bool exists = false;
        if (IntervalLogExists(exists))
            m_duplicate = exists;
    });
    return true;
}

// Reads an average, one extreme and the moment of that extreme. AE, AH and AI fill the maximum of
// slots 0, 2 and 3, while slot 1 is spread over two lines, AF for the minimum and AG for the
// maximum. Returns false when the date or time part is neither numeric nor all asterisks.
bool clsInterval::SetDataAE(const QString& line, bool testFlag)
{
    const QString code = LineField(line, 3, 2);
    int slot = 0;
    bool second_is_min = false;
    // Slots that have no line for a minimum get it set to kNoValue at the end. AF and AG switch
    // this off, since AG would otherwise wipe the minimum that AF stored in the same slot.
    bool minToNoValue = true;
    if (code == QLatin1String("AF")) {
        slot = 1;
        second_is_min = true;
        minToNoValue = false;
    } else if (code == QLatin1String("AG")) {
        slot = 1;
        minToNoValue = false;
    } else if (code == QLatin1String("AH")) {
        slot = 2;
    } else if (code == QLatin1String("AI")) {
        slot = 3;
    }
    GasInfoRecord& g = m_gas[slot];
    double& target = second_is_min ? g.MinDate : g.MaxDate;
    bool result = true;
    if (!testFlag) {
        g.Avr = LineValueText(LineField(line, 5, 5));
        (second_is_min ? g.Min : g.Max) = LineValueText(LineField(line, 10, 5));
    }
    const auto yy = FieldNumber(LineField(line, 15, 2)), mm = FieldNumber(LineField(line, 17, 2)),
               dd = FieldNumber(LineField(line, 19, 2));
    if (yy && mm && dd) {
        if (!testFlag)
            target = CarriedDate(*yy, *mm, *dd);
    } else if (LineField(line, 15, 6) == QLatin1String("******")) {
        if (!testFlag)
            target = kClearedDate;
    } else {
        result = false;
    }
    const auto hh = FieldNumber(LineField(line, 21, 2)), nn = FieldNumber(LineField(line, 23, 2)),
               ss = FieldNumber(LineField(line, 25, 2));
    // The time is added as a fraction of a day to the date stored just above, so the date has to
    // be handled first. 12:30:00 adds 45000 seconds.
    if (hh && nn && ss) {
        if (!testFlag)
            target += (*hh * 3600.0 + *nn * 60.0 + *ss) / kSecondsPerDay;
    } else if (LineField(line, 21, 6) == QLatin1String("******")) {
        // Asterisks in the time clear the whole moment, including a date that was read
        // successfully.
        if (!testFlag)
            target = kClearedDate;
    } else {
        result = false;
    }
    if (!testFlag && minToNoValue)
        g.Min = kNoValue;
    return result;
}

// Logs the failure and sets m_error, which makes SetDataA0 pass over the record's further data
// lines.
void clsInterval::textLineFailure(const QString& what)
{
    WriteLogLine(QStringLiteral("<<< error catch in SetDataA0() >>> ") + what);
    m_error = true;
}

// Handles the data lines of one gas in two forms. An uncompressed line may carry a status event
// and names the gas; the compressed lines after it carry that gas's readings, which go to the
// trend file. It returns true even on failure, which shows in m_error and the log instead.
bool clsInterval::SetDataA0(const QString& line, bool testFlag, bool compressed)
{
    if (m_duplicate || m_error)
        return true;
    if (!compressed) {
        const QString code = LineField(line, 3, 2);
        if (line.size() >= 24 && !testFlag) {
            // Status events of the five gases; A0, A6 and A7 name no gas and carry nothing.
            const int g = LineField(line, 4, 1).toInt() - 1;
            // The code test has to come before the slot access: A0 makes g equal to -1, and only
            // A1 to A5 give an index of 0 to 4.
            if (code >= QLatin1String("A1") && code <= QLatin1String("A5") && !m_gas[g].Name.isEmpty()) {
                const auto off = FieldNumber(LineField(line, 24, 4));
                // An offset that is no number, or that does not fit 32 bits, counts as 0 seconds.
                const auto offset = off ? ToInt32(*off) : std::optional<int32_t>(0);
                // The event lies the gas's sample count times the interval after the start, plus
                // the offset. With 10 samples, an interval of 60 and an offset of 15 that is 615
                // seconds.
                const double when = m_head.Dates
                    + (static_cast<double>(SampleCounter(g)) * m_head.Interval + offset.value_or(0)) / kSecondsPerDay;
                AddEvents(static_cast<int16_t>(g), when, DecodeStatusCode(LineField(line, 5, 2)), m_head.Dates,
                          QString());
            }
        }
        // Kept in the testing pass and for short lines as well, because a compressed line takes
        // its gas from here.
        m_lastDataCode = code;
        return true;
    }
    if (testFlag)
        return true;
    // The size test makes the text comparison exact: among two-character codes only A0 to A7 lie
    // between these bounds.
    if (m_lastDataCode.size() != 2 || m_lastDataCode < QLatin1String("A0") || m_lastDataCode > QLatin1String("A7")) {
        textLineFailure(QStringLiteral("13:Type mismatch"));
        return true;
    }
    const int g = m_lastDataCode.mid(1).toInt() - 1;
    if (g < 0 || g >= kServedGases)
        return true;  // A0, A6, A7: no gas to read a run for
    bool ok = true;
    // The whole line is decoded before the file is opened, so a line with a broken run writes
    // nothing.
    const QString hex = RunLengthDecode(line, &ok);
    if (!ok) {
        textLineFailure(QStringLiteral("5:Invalid procedure call or argument"));
        return true;
    }
    QFile file;
    if (!OpenRegularFile(file, TrendFilePath(m_head.FolderID, m_head.Names), QIODevice::ReadWrite, nullptr, true)) {
        textLineFailure(QStringLiteral("75:Path/File access error"));
        return true;
    }
    const GasInfoRecord& slot = m_gas[g];
    // Four hex digits make one reading, and one to three left over at the end are dropped: 10
    // digits give two readings. A failure part way leaves the readings before it written and
    // counted.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
        const float value = RunLengthReading(hex.mid(i, 4), g, slot.Name, slot.Point, slot.FullScale, &ok);
        if (!ok) {
            textLineFailure(QStringLiteral("13:Type mismatch"));
            return true;
        }
        // The counter runs on from line to line for each gas and is raised before use. Sample 5 at
        // an interval of 60 is dated 300 seconds after the start.
        const int32_t n = ++m_sampleCounter[g];
        if (!PutTrendValue(n, file, static_cast<int16_t>(g + 1), value,
                           m_head.Dates + static_cast<double>(n) * m_head.Interval / kSecondsPerDay)) {
            textLineFailure(QStringLiteral("75:Path/File access error"));
            return true;
        }
    }
    return true;
}

bool clsInterval::SetDataAC(const QString& line, bool testFlag)
{
    return SetGasSlots34FromLine(*this, line, testFlag);
}

// Files a reading under its time and returns the row index, or -1 when it can't be placed. Gases
// measured at the same time share one row, which is found by exact equality of the dates.
int32_t clsInterval::AddValue(int16_t gasNo, double dates, float value)
{
    int32_t index = -1;
    // The count is clamped to the vector's real size, so a count that is negative or too high
    // can't lead the search out of bounds.
    const int32_t used = qBound<int32_t>(0, m_dataCount, static_cast<int32_t>(m_samples.size()));
    for (int32_t i = 0; i < used; ++i)
        if (m_samples[static_cast<size_t>(i)].Datetimes == dates)
            index = i;
    if (index < 0) {
        if (m_dataCount < 0 || m_dataCount >= kIntervalSampleCapacity)
            return -1;
        IntervalSample* s = SampleEntry(m_dataCount);
        if (!s)
            return -1;
        // A new row starts with no value for the gases, so those that never report at this time
        // don't read as 0.
        for (float& v : s->Value)
            v = kNoValue;
        index = m_dataCount++;
    }
    IntervalSample& s = m_samples[static_cast<size_t>(index)];
    s.Datetimes = dates;
    if (gasNo < 0 || gasNo >= kServedGases)
        return -1;
    s.Value[gasNo] = value;
    return index;
}

// Ranks a new event code against the current one and returns true when the new one may take over.
// Within -107 to -102, -105 yields to nothing, -106 only to -105, and -107 to -105 or -106. So
// -105 after -106 gives true, and -106 after -105 gives false.
bool clsInterval::priorityEvent(int32_t newEvent, float curEvent)
{
    if (curEvent == -101.0f || curEvent == 0.0f || newEvent < -107 || newEvent > -102)
        return true;
    if (curEvent == -103.0f)
        return newEvent == -102;
    if (curEvent == -104.0f)
        return newEvent == -104 || newEvent == -105 || newEvent == -106 || newEvent == -107;
    if (curEvent == -105.0f)
        return false;
    if (curEvent == -106.0f)
        return newEvent == -105;
    if (curEvent == -107.0f)
        return newEvent == -105 || newEvent == -106;
    // Reached by a current code without a rule above, such as -102, which gives way to any new
    // event.
    return true;
}

// Like LevelFromText, but it reads this record's own slots and knows only three words. Other words
// give 0 with ok left true; ok turns false only when a known word meets a gas number outside the
// slots.
float clsInterval::ScaleFromText(int16_t gasNo, const QString& text, bool* ok) const
{
    if (ok)
        *ok = true;
    if (const auto v = FieldNumber(text))
        return static_cast<float>(*v);
    const QString word = text.left(3).toUpper();
    const bool needsSlot = word == QLatin1String("OVE") || word == QLatin1String("MAX") || word == QLatin1String("MIN");
    if (!needsSlot)
        return 0.0f;
    if (gasNo < 0 || gasNo >= kGasSlots) {
        if (ok)
            *ok = false;
        return 0.0f;
    }
    const GasInfoRecord& g = m_gas[gasNo];
    return word == QLatin1String("OVE") ? g.FullScale : word == QLatin1String("MAX") ? g.Max : g.Min;
}
