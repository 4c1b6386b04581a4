// The text-line form of the alarm trends.
#include "Numeric.h"
#include "OleDate.h"
#include "RegularFile.h"
#include "SerialLog.h"
#include "SmallRoutines.h"
#include "TextLine.h"
#include "TrendDataFile.h"
#include "clsAlarms.h"
#include "modRunLength.h"

namespace {
constexpr int kAlarmMoment = 361;  // reading 361 of a gas is the alarm moment
}

// Splits the line with the help of the log ID and code of the line before it, finds the record and
// hands the line on by code. The minimum lengths are checked here, before the members cut out
// their fields; a code not listed leaves the result true.
bool clsAlarms::SetDatas(const QString& rawLine, bool testFlag)
{
    const TrendLine t = SplitTrendLine(rawLine, m_prevLogId, m_prevCode, false);
    const QString& line = t.line;
    const QString key = t.id + QStringLiteral(" L");
    clsAlarm* record = RecordOf(key);
    bool result = true;
    const QString& code = t.code;
    if (!record) {
        result = false;
    } else if (code == QLatin1String("BD")) {
        result = line.size() >= 23 && record->SetDataBD(line, testFlag);
    } else if (code.size() == 2 && code[0] == QLatin1Char('B') && code[1] >= QLatin1Char('1')
               && code[1] <= QLatin1Char('6')) {
        result = record->SetDataB0(line, testFlag, t.compressed);
    } else if (code == QLatin1String("BC")) {
        result = line.size() >= 24 && record->SetDataBC(line, testFlag);
    } else if (code == QLatin1String("BB")) {
        result = line.size() >= 16 && record->SetDataBB(line, testFlag);
    } else if (code == QLatin1String("BA")) {
        result = line.size() >= 24;
        if (result && !testFlag)
            record->setGasBaseInfo(BaseInfoItem::UserID, FormatIdText(LineField(line, 5, 10), IdKindUser));
    }
    if (testFlag && !result)
        AppendFailLine(m_failLine, line);
    // Kept after a failed line too, since the next line is split against the line directly before
    // it.
    m_prevCode = code;
    m_prevLogId = t.id;
    return result;
}

// Sampling comes from the BB line, so the prefix is right only when that line was taken first. The
// callback sets m_duplicate, which makes SetDataB0 pass over the data lines of a log already
// stored.
bool clsAlarm::SetDataBD(const QString& line, bool testFlag)
{
    const QString prefix = m_head.Sampling != 0 ? QStringLiteral("iv") : QStringLiteral("al");
    TakeTrendHeaderLine(*this, line, testFlag, prefix, QStringLiteral("SetDataBD"),
                        [this] { m_duplicate = AlarmLogExists(); });
    return true;
}

// m_error stays set: SetDataB0 then ignores the data lines that follow, and Update stores nothing
// of the record.
void clsAlarm::textLineFailure(const QString& what)
{
    WriteLogLine(QStringLiteral("<<< error catch in SetDataB0() >>> ") + what);
    m_error = true;
}

// Data comes in two steps: a plain line only names the gas by its code, and the compressed line
// after it carries the readings. The result is true on every path, and failures show in m_error
// instead. The header must be taken first, as it supplies the file name, start and interval.
bool clsAlarm::SetDataB0(const QString& line, bool testFlag, bool compressed)
{
    if (m_duplicate || m_error)
        return true;
    if (!compressed) {
        m_lastDataCode = LineField(line, 3, 2);
        return true;
    }
    if (testFlag)
        return true;
    if (m_lastDataCode.size() != 2 || m_lastDataCode[0] != QLatin1Char('B') || m_lastDataCode[1] < QLatin1Char('1')
        || m_lastDataCode[1] > QLatin1Char('6')) {
        textLineFailure(QStringLiteral("13:Type mismatch"));
        return true;
    }
    // B1 is gas index 0 and B6 is index 5.
    const int g = m_lastDataCode[1].digitValue() - 1;
    QFile file;
    if (!OpenRegularFile(file, TrendFilePath(m_head.FolderID, m_head.Names), QIODevice::ReadWrite, nullptr, true)) {
        textLineFailure(QStringLiteral("75:Path/File access error"));
        return true;
    }
    bool ok = true;
    const QString hex = RunLengthDecode(line, &ok);
    if (!ok) {
        textLineFailure(QStringLiteral("5:Invalid procedure call or argument"));
        return true;
    }
    if (hex.size() > 32767) {
        textLineFailure(QStringLiteral("6:Overflow"));
        return true;
    }
    const GasInfoRecord& slot = m_gas[g];
    // Four hex digits make one reading, and a shorter rest is dropped: 10 digits give two
    // readings. The counter runs on from line to line, so a gas may be spread over several lines.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
        // The counter is 16 bits wide, so it is tested before it is raised.
        if (m_sampleCounter[g] >= 32767) {
            textLineFailure(QStringLiteral("6:Overflow"));
            return true;
        }
        const int n = ++m_sampleCounter[g];
        if (g > 4)
            continue;  // the sixth gas only counts its readings
        const float value = RunLengthReading(hex.mid(i, 4), g, slot.Name, slot.Point, slot.FullScale, &ok);
        if (!ok) {
            textLineFailure(QStringLiteral("13:Type mismatch"));
            return true;
        }
        // Reading 361 falls on the header's date; at an interval of 10 seconds reading 1 lies 3600
        // seconds before it.
        const double date = m_head.Dates + static_cast<double>(n - kAlarmMoment) * m_head.Interval / kSecondsPerDay;
        int record = n;
        if (m_head.Sampling == 2) {
            // Only the 180 readings from the alarm moment on are kept.
            if (n < kAlarmMoment || n > kAlarmMoment + 179)
                continue;
            // Reading 361 becomes record 1 and reading 540 record 180. The date was worked out
            // from n, so the first record still carries the alarm moment.
            record = n - (kAlarmMoment - 1);
        }
        if (!PutTrendValue(record, file, static_cast<int16_t>(g + 1), value, date)) {
            textLineFailure(QStringLiteral("75:Path/File access error"));
            return true;
        }
    }
    return true;
}

bool clsAlarm::SetDataBC(const QString& line, bool testFlag)
{
    return SetGasSlots34FromLine(*this, line, testFlag);
}

// The flag set here steers the name prefix in SetDataBD and the choice of readings in SetDataB0,
// so it acts only on lines taken after this one.
bool clsAlarm::SetDataBB(const QString& line, bool testFlag)
{
    if (!testFlag) {
        m_head.SerialNo = FormatIdText(LineField(line, 5, 12), IdKindSerial);
        const QString flag = LineField(line, 23, 1);
        if (flag.size() != 1 || !flag[0].isDigit())
            return false;  // the sampling flag must be a digit
        m_head.Sampling = static_cast<int16_t>(flag[0].digitValue());
    }
    // This field is checked in both passes, but its value is not kept.
    return FieldNumber(LineField(line, 18, 4)).has_value();
}

bool clsAlarm::SetData96(const QString& line, bool testFlag)
{
    struct Group {
        int slot, name, full, digit, step;
    } const groups[] = {{2, 5, 8, 11, 12}, {3, 15, 18, 20, 22}};
    bool result = true;
    for (const Group& gr : groups) {
        GasInfoRecord& slot = m_gas[gr.slot];
        const QString name = LineField(line, gr.name, 3);
        // The digit decides first, so a gas with a digit is taken even when its name is blank.
        // Without one, only a name of three blanks is accepted, and it empties the slot.
        if (const auto d = FieldNumber(LineField(line, gr.digit, 1))) {
            if (!testFlag) {
                slot.Name = name;
                slot.FullScale = LineValueText(LineField(line, gr.full, 4));
                // The digit is appended to the step text: "005" and 1 are read together as "0051".
                slot.Desit = LineValueText(LineField(line, gr.step, 3) + QString::number(static_cast<int>(*d)));
            }
        } else if (name == QLatin1String("   ")) {
            if (!testFlag) {
                slot.Name.clear();
                slot.FullScale = kNoValue;
                slot.Desit = kNoValue;
            }
        } else {
            result = false;
            if (gr.slot == 3)
                break;
        }
    }
    return result;
}

// Opens sample n, counted from 1, by dating it and marking its five gases as without a value;
// m_dataCount is not changed.
bool clsAlarm::SetDataXX(const QString& line, bool testFlag)
{
    if (line.size() <= 13)
        return false;
    const auto number = FieldNumber(LineField(line, 11, 4));
    const auto rounded = number ? ToInt32(*number) : std::nullopt;
    if (!rounded)
        return false;
    const int n = *rounded;
    if (n > kSamples)
        return false;
    if (testFlag)
        return true;
    if (n <= 0)
        return false;
    AlarmSample& s = m_samples[n - 1];
    // Here number 181 falls on the header's date; at 10 seconds, number 1 lies 1800 seconds before
    // it.
    s.DateTimes = m_head.Dates + static_cast<double>(n - 181) * m_head.Interval / kSecondsPerDay;
    for (int g = 0; g < 5; ++g)
        s.Value[g] = kNoValue;
    return true;
}
