/*
 * Cuts fixed-width text lines into fields and converts these into the values of a LogRecord.
 * LineField does the cutting, and a line that ends early gives short or empty fields, which the
 * converters behind it then judge. With testFlag set, the gas and trend header functions run the
 * same checks but leave the values alone. Nothing is remembered between calls, so a caller of
 * SplitTrendLine has to hand in the id and code of the line before.
 */
#include "TextLine.h"

#include "BinaryLogHeader.h"
#include "Numeric.h"
#include "SerialLog.h"
#include "SmallRoutines.h"
#include "ValueCodes.h"

#include <QDate>

QString StripLineChars(const QString& line, ushort highest)
{
    QString out;
    out.reserve(line.size());
    // A dropped character leaves no gap, so the fields behind it move left.
    for (const QChar c : line)
        if (c.unicode() >= 32 && c.unicode() <= highest)
            out += c;
    return out;
}

QString LineField(const QString& line, int pos, int len)
{
    // mid() takes a length of -1 as "all the rest", so such lengths must not reach it.
    if (pos < 1 || len <= 0 || pos > line.size())
        return QString();
    return line.mid(pos - 1, len);
}

std::optional<double> FieldNumber(const QString& field)
{
    return NumberFromText(field);
}

QString TrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

namespace {
std::optional<int> smallNumber(const QString& t)
{
    // Blanks go first, so " 7" reads as 7. A sign is no digit, which keeps the result within 0 to
    // 99.
    const QString s = TrimBlanks(t);
    if (s.isEmpty() || s.size() > 2)
        return std::nullopt;
    for (const QChar c : s)
        if (!c.isDigit())
            return std::nullopt;
    return s.toInt();
}
} // namespace

std::optional<double> LineDate(const QString& yy, const QString& mm, const QString& dd)
{
    const auto y = smallNumber(yy), m = smallNumber(mm), d = smallNumber(dd);
    if (!y || !m || !d)
        return std::nullopt;
    const QDate date(2000 + *y, *m, *d);
    if (!date.isValid())
        return std::nullopt;
    // Days since 30 December 1899: 1 January 2024 gives 45292.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

std::optional<double> LineTime(const QString& hh, const QString& nn, const QString& ss)
{
    const auto h = smallNumber(hh), n = smallNumber(nn), s = smallNumber(ss);
    if (!h || !n || !s || *h > 23 || *n > 59 || *s > 59)
        return std::nullopt;
    // 06:00:00 is 21600 / 86400 = 0.25, ready to be added to a day number.
    return (*h * 3600.0 + *n * 60.0 + *s) / 86400.0;
}

float LineValueText(const QString& text)
{
    if (const auto v = NumberFromText(text))
        return static_cast<float>(*v);
    QString word = text;
    // Blanks go before the cut to three characters, so "S TEL" still reads as STE.
    word.remove(QLatin1Char(' '));
    word = word.left(3).toUpper();
    if (word == QLatin1String("OVE"))
        return -107.0f;
    if (word == QLatin1String("WAR"))
        return -103.0f;
    if (word == QLatin1String("ALR"))
        return -104.0f;
    if (word == QLatin1String("STE"))
        return -105.0f;
    if (word == QLatin1String("TWA"))
        return -106.0f;
    if (word == QLatin1String("NOR"))
        return -102.0f;
    if (word == QLatin1String("FAI") || word == QLatin1String("MAX") || word == QLatin1String("MIN"))
        return 0.0f;
    return -101.0f;
}

namespace {
// One gas of a gas line; false when its numbers do not read as numbers.
bool takeGas(GasInfoRecord& slot, const QString& nameField, const QString& off, const QString& name,
             const QString& full, const QString& step, bool testFlag)
{
    // A slot switched off counts as success without a look at its numbers, and keeps its old name
    // and scale.
    if (nameField == off || nameField == QString(off.size(), QLatin1Char(' '))) {
        if (!testFlag)
            slot.Enable = false;
        return true;
    }
    // Both numbers are checked before anything is written, so a slot is never left half changed.
    if (!FieldNumber(full) || !FieldNumber(step))
        return false;
    if (!testFlag) {
        slot.Enable = true;
        slot.Name = name;
        slot.FullScale = LineValueText(full);
        slot.Desit = LineValueText(step);
        // Counted in the text, since the float no longer tells how many decimals were written.
        slot.Point = CountDecimals(step);
    }
    return true;
}
} // namespace

bool SetGasSlots34FromLine(LogRecord& record, const QString& line, bool testFlag)
{
    // 69 and not 70: the last field may lack its final character.
    if (line.size() < 69)
        return false;
    const QString name3 = TrimBlanks(LineField(line, 5, 3) + LineField(line, 18, 3) + LineField(line, 31, 3)
                                     + LineField(line, 44, 3));
    bool result = takeGas(record.GasSlot(3), LineField(line, 5, 3), QStringLiteral("***"), name3,
                          LineField(line, 47, 5), LineField(line, 52, 5), testFlag);
    // Slot 4 is taken even when slot 3 failed; one failure is enough for false.
    if (!takeGas(record.GasSlot(4), LineField(line, 57, 4), QStringLiteral("****"), LineField(line, 57, 4),
                 LineField(line, 61, 5), LineField(line, 66, 5), testFlag))
        result = false;
    return result;
}

void SetIdentityFromLine(LogRecord& record, const QString& line)
{
    record.setGasBaseInfo(BaseInfoItem::UserID, FormatIdText(LineField(line, 5, 10), IdKindUser));
    record.setGasBaseInfo(BaseInfoItem::StationID, FormatIdText(LineField(line, 15, 10), IdKindStation));
}

void AppendFailLine(QString& failLine, const QString& line)
{
    failLine += QStringLiteral("\r\n") + line;
}

void TakeTrendHeaderLine(LogRecord& record, const QString& line, bool testFlag, const QString& prefix,
                         const QString& member, const std::function<void()>& named)
{
    LogHeadInfo& h = record.HeadInfo();
    bool bad = false;
    if (const auto date = LineDate(LineField(line, 5, 2), LineField(line, 7, 2), LineField(line, 9, 2))) {
        if (!testFlag)
            h.Dates = *date;
    } else {
        bad = true;
    }
    // The time is added to the day stored just above, so the date must come first: 45292 and
    // 06:00:00 give 45292.25.
    if (const auto time = LineTime(LineField(line, 11, 2), LineField(line, 13, 2), LineField(line, 15, 2))) {
        if (!testFlag)
            h.Dates += *time;
    } else {
        bad = true;
    }
    const auto interval = FieldNumber(LineField(line, 17, 4));
    const auto interval32 = interval ? ToInt32(*interval) : std::nullopt;
    if (interval32) {
        if (!testFlag)
            h.Interval = *interval32;
    } else {
        bad = true;
    }
    if (bad)
        record.setError(true);
    // Error may also stem from an earlier line, and then blocks the naming too. The folders need
    // FolderID, and named() runs last so that it finds name and folders set.
    if (!testFlag && !record.Error()) {
        h.Names = LogNameFromDate(prefix, h.Dates, h.SerialNo);
        h.FolderID = FolderIdFromDate(h.Dates);
        MakeTrendFolders(h.FolderID);
        named();
    }
    if (!testFlag && bad)
        WriteLogLine(QStringLiteral("<<< improper date in ") + member + QStringLiteral("() >>> ") + line);
}

TrendLine SplitTrendLine(const QString& rawLine, const QString& prevId, const QString& prevCode, bool carryPrefix)
{
    TrendLine t;
    // Stripped before the slash test, so a control character in front cannot hide the slash.
    t.line = StripLineChars(rawLine, 127);
    if (!t.line.startsWith(QLatin1Char('/'))) {
        t.id = prevId;
        t.code = prevCode;
        t.compressed = true;
        return t;
    }
    t.line = t.line.mid(1);
    // Without its slash, "/01AD2403" gives id "01" and code "AD". With carryPrefix, "/123" after
    // these becomes "01AD123", its data again starting at position 5.
    if (!carryPrefix || LineField(t.line, 3, 1) == QLatin1String("A")) {
        t.id = LineField(t.line, 1, 2);
        t.code = LineField(t.line, 3, 2);
    } else {
        t.id = prevId;
        t.code = prevCode;
        t.line = prevId + prevCode + t.line;
    }
    return t;
}
