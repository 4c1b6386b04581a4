#include "LogExport.h"
#include "SqlNames.h"

#include "Database.h"
#include "DateFormat.h"
#include "Globals.h"
#include "Numeric.h"
#include "ResText.h"
#include "SmallRoutines.h"
#include "ValueCodes.h"
#include "clsAlarm.h"
#include "clsHistory.h"
#include "clsInterval.h"
#include "clsLeak.h"
#include "clsSnapShot.h"

#include <QIODevice>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Lines of an interval trend between two yields to the window.
constexpr int kLinesPerYield = 256;

QString D(double ole) { return ShownDate(ole, QStringLiteral("yyyy/mm/dd hh:nn:ss")); }

bool isNumeric(const QString& text) { return NumberFromText(text).has_value(); }

QString text(int id) { return LoadResText(id); }

// The title line of an export, in the session's language.
enum class TitleKind { IntervalTrend, BarHole, AlarmTrend, CalHistory, BumpTest, AlarmEvents, TroubleEvents,
    PowerEvents, SensorHistory, SnapShot };
QString sampleTitle(TitleKind kind)
{
    return LoadResText(22908, QStringLiteral("ZD-4400"), text(22909).split(u'|').value(int(kind)));
}

QString variantText(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

double variantOle(const QVariant& v)
{
    double ole = 0;
    return VariantDate(v, ole) ? ole : 0.0;
}

// A stored value as a Single; a value that is missing reads as "no value".
float single(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? static_cast<float>(d) : kNoValue;
}

// The cell forms of one gas (gas 0 of the log).
struct GasCells {
    bool enabled = false;
    int16_t decimals = 0;
    float fullScale = kNoValue;
    float ratio = kNoValue;
    QString unit;

    explicit GasCells(const GasInfoRecord& g)
        : decimals(g.Point)
        , fullScale(g.FullScale)
        , ratio(g.Ratio)
        , unit(g.Unit)
    {
    }
    QString F(float v) const { return FormatGasValue(v, decimals); }
    QString R(float v) const { return CheckOverRange(F(v), fullScale); }
    // R(v), and whether it is a number (without reading the text twice).
    QString R(float v, bool& numeric) const
    {
        const QString f = F(v);
        const bool number = ValueClass == 0;
        QString r = CheckOverRange(f, fullScale);
        numeric = number && r == f;
        return r;
    }
    QString U(int16_t rangeCode) const { return GetUnitSuffix(rangeCode, ratio, unit); }
    QString S(const QString& x) const
    {
        if (!enabled)
            return QStringLiteral("-----");
        return isNumeric(x) ? x + u' ' + unit : x;
    }
    // R(v) with its unit in the same cell, when R(v) is a number.
    QString valueWithUnit(float v, int16_t rangeCode) const
    {
        const QString r = R(v);
        return isNumeric(r) ? r + U(rangeCode) : r;
    }
};

// Property lines as the Log_Head row or GasBaseInfo gives them.
QString idText(const LogRecord& r, int item) { return variantText(r.GasBaseInfo(item)); }

} // namespace

QString ExportCell(const QString& cell, QChar separator)
{
    bool quote = false;
    for (QChar c : cell) {
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return cell;
    QString out;
    out.reserve(cell.size() + 4);
    out += u'"';
    for (QChar c : cell) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString ExportLine(const QStringList& cells, QChar separator)
{
    QString out;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += separator;
        out += ExportCell(cells[i], separator);
    }
    return out;
}

QString IntervalViewNote(const clsInterval& log, bool brief)
{
    QStringList notes;
    if (log.Condensed()) {
        const QLocale loc;
        notes << LoadResText(brief ? 22152 : 22151, loc.toString(static_cast<qlonglong>(log.DataCount())),
            loc.toString(static_cast<qlonglong>(log.StoredSamples())));
    }
    if (log.Truncated())
        notes << LoadResText(brief ? 22153 : 22103);
    if (log.Partial())
        notes << PartialLogText(log.HeadInfo().LunchBreak, log.HeadInfo().RestKept, brief);
    // the full text has a row of its own where the note is not brief
    if (brief && log.SamplesMissing())
        notes << LoadResText(log.WrongLengthSamples() >= 0 ? 23055 : 22475);
    return notes.join(QStringLiteral("; "));
}

QString IntervalMissingText(const clsInterval& log, int textId)
{
    if (log.WrongLengthSamples() >= 0)
        return LoadResText(23054, QString::number(log.WrongLengthSamples()), QString::number(log.ExpectedSamples()));
    return LoadResText(textId);
}

QString LogEndingText(LogEnding ending, bool barHole)
{
    switch (ending) {
    case LogEnding::Closed:
        return LoadResText(22833);
    case LogEnding::Recording:
        return LoadResText(barHole ? 22835 : 22834);
    case LogEnding::Ended:
        return LoadResText(22836);
    case LogEnding::NotKnown:
        return LoadResText(22982);
    case LogEnding::Partial:
        break;
    }
    return LoadResText(22154);
}

QString PartialLogText(int16_t lunchBreak, int32_t restKept, bool brief)
{
    // a full ring's log cut where what is surely its own ends: no damage
    if (lunchBreak & kFirstPageLogMark) {
        // its rest gone from the instrument since: its bytes told where known
        if (!(lunchBreak & kRestKeptLogMark))
            return restKept > 0 && !brief ? LoadResText(23519, QLocale().toString(restKept))
                                          : LoadResText(brief ? 23458 : 23460);
        return brief ? LoadResText(23457) : LoadResText(23459, QLocale().toString(restKept));
    }
    return LoadResText(brief ? 22154 : 22155);
}

QString LogEndingText(int16_t lunchBreak, int32_t restKept, double last, bool barHole)
{
    const LogEnding ending = LogEndingOf(lunchBreak, last);
    return ending == LogEnding::Partial ? PartialLogText(lunchBreak, restKept, true)
                                        : LogEndingText(ending, barHole);
}

QString IntervalEndingText(const clsInterval& log)
{
    const LogHeadInfo& h = log.HeadInfo();
    return LogEndingText(h.LunchBreak, h.RestKept, h.Last, h.Sampling != 0);
}

QString PeriodText(const QString& start, const QString& end)
{
    return end.isEmpty() ? start : start + LoadResText(5676) + end;
}

QString GraphPeriodTitle(double first, double last, const QString& note, double end)
{
    // each date as the table's rows write it
    const auto stamp = [](double d) { return ShownDate(d); };
    QString title;
    // A start that could not be read: the samples' times count from it, so
    // the title gives the length and the end where the log's summary read it.
    if (const std::optional<int64_t> length = SecondsSinceUnreadDate(last); length && DateNotRead(first))
        title = DateNotRead(end) ? LoadResText(23085, ElapsedText(*length))
                                 : LoadResText(23086, ElapsedText(*length), stamp(end));
    else
        title = LoadResText(5603, stamp(first), stamp(last));
    if (!note.isEmpty())
        title += QStringLiteral("  [") + note + u']';
    return title;
}

QStringList EventReportHeadings(int dataType)
{
    // Gas, Event, Gas/Body, Power, SensorNO, FullScale
    const QStringList h = LoadResText(22910).split(u'|');
    switch (dataType) {
    case LogType::AlarmEvents: return { h.value(0), h.value(1) };
    case LogType::TroubleEvents: return { h.value(2), h.value(1) };
    case LogType::PowerEvents: return { h.value(3) };
    default: return { h.value(4), h.value(0), h.value(5) };
    }
}

QString AlarmViewNote(const clsAlarm& log)
{
    QStringList notes;
    if (log.Truncated())
        notes << LoadResText(22153);
    if (log.SamplesMissing())
        notes << LoadResText(22475);
    return notes.join(QStringLiteral("; "));
}

void LogExport::fail(const QString& why)
{
    if (!m_failed) {
        m_failed = true;
        m_error = why;
    }
}

bool LogExport::flush(QIODevice* device, QString& pending)
{
    if (!device) {
        m_spill += pending;
        pending.clear();
        return true;
    }
    const QByteArray bytes = pending.toUtf8();
    pending.clear();
    if (device->write(bytes) != bytes.size()) {
        fail(device->errorString());
        return false;
    }
    return true;
}

QString LogExport::ExportLogData(const QString& separator, QIODevice* device)
{
    m_failed = false;
    m_error.clear();
    m_spill.clear();
    const QChar sep = separator.isEmpty() ? QChar(u',') : separator.at(0);
    QString out;
    switch (Selection.type) {
    case LogType::IntervalTrend:
        out = intervalLike(sep, device, false);
        break;
    case LogType::BarHole:
        out = intervalLike(sep, device, true);
        break;
    case LogType::AlarmTrend:
        out = alarmTrend(sep);
        break;
    case LogType::CalHistory:
        out = historyLog(sep, false);
        break;
    case LogType::BumpHistory:
        out = historyLog(sep, true);
        break;
    case LogType::AlarmEvents:
    case LogType::TroubleEvents:
    case LogType::PowerEvents:
    case LogType::SensorChange:
        out = eventLog(sep);
        break;
    case LogType::SnapShot:
        out = snapShot(sep);
        break;
    case LogType::LeakCheck:
        out = leakCheck(sep);
        break;
    default:
        break;
    }
    if (m_failed)
        return QString();
    return out;
}

QString LogExport::intervalLike(QChar sep, QIODevice* device, bool barHole)
{
    clsInterval blank;
    clsInterval& r = Interval ? *Interval : blank;
    const GasInfoRecord& g = r.GasSlot(0);
    GasCells gas(g);
    gas.enabled = g.Max != kNoValue;
    const bool unitColumn = FilterIndex > 3;
    const QString title = GetGasTitle(&r, 0);
    const LogHeadInfo& head = r.HeadInfo();

    QString pending;
    auto line = [&](const QStringList& cells) { pending += ExportLine(cells, sep) + kCrLf; };

    line({ sampleTitle(barHole ? TitleKind::BarHole : TitleKind::IntervalTrend) });
    // A condensed or cut log never passes for the whole one.
    if (const QString note = barHole
            ? (r.Partial() ? PartialLogText(head.LunchBreak, head.RestKept, false) : QString())
            : IntervalViewNote(r);
        !note.isEmpty())
        line({ text(5695), note });
    line({ text(5604), text(5605) });
    line({ text(5606), idText(r, BaseInfoItem::Names) });
    line({ text(5607), PeriodText(D(head.Dates), head.Last == kClearedDate ? QString() : D(head.Last)) });
    line({ text(5608), idText(r, BaseInfoItem::SerialNo) });
    line({ text(5609), idText(r, BaseInfoItem::StationID) });
    line({ text(5610), idText(r, BaseInfoItem::UserID) });
    if (barHole)
        line({ QStringLiteral("-----"), QStringLiteral("-----") });
    else
        line({ text(5611), QString::number(static_cast<int64_t>(r.SampleTotal()) + r.EventCount()) });
    if (!barHole && r.SamplesMissing())
        line({ QString(), IntervalMissingText(r, 22104) });
    line({ text(5612), idText(r, BaseInfoItem::Interval) });
    line({ text(22832), IntervalEndingText(r) });
    line({ text(5750), text(5613), text(5614), text(5663), text(5642), text(5643) });
    // The statistics of gas 0 only: the one-gas window keeps nothing of a
    // second gas, so a bar hole gets this one row as well.
    // The statistics need the closing summary; the alarm points are the
    // gas's own settings, shown whenever the gas is on (as on the screen and
    // the printout), also for a log without that summary.
    GasCells points(g);
    points.enabled = g.Enable;
    line({ title, gas.S(gas.R(g.Avr)), gas.S(gas.R(g.Max)),
        gas.enabled ? FormatPeakDate(g.Max, g.MaxDate) : QStringLiteral("-----"), points.S(points.F(g.Warning)),
        points.S(points.F(g.Alarm)), QString() });
    pending += kCrLf;

    if (barHole) {
        pending += kCrLf;
        flush(device, pending);
        return std::exchange(m_spill, QString());
    }

    line({ text(5620), text(5621), title });
    if (!flush(device, pending))
        return QString();

    int16_t rangeCode = ValueCode::RangeLel;
    int32_t lineNo = 0;
    int sinceYield = 0;
    int64_t done = 0;
    const int64_t total = int64_t(r.OrderedSamples()) + r.OrderedEvents();
    r.setGetOrder(0);
    // One line at a time, built in place: this loop runs for every sample.
    auto cell = [&](const QString& c) {
        pending += ExportCell(c, sep);
    };
    for (;;) {
        if (Yield && ++sinceYield >= kLinesPerYield) {
            sinceYield = 0;
            if (!Yield(done, total)) {
                fail(LoadResText(23057));
                return QString();
            }
        }
        const int32_t k = r.getOrder();
        // lines from a file that is no longer the log's are never written as its own
        if (r.FileChanged()) {
            fail(r.FileError());
            return QString();
        }
        if (k == 0)
            break;
        ++done;
        pending.clear();
        if (k > 0) {
            const int32_t n = k - 1;
            bool numeric = false;
            const QString value = gas.R(single(r.GasValue(0, n)), numeric);
            pending += QString::number(++lineNo);
            pending += sep;
            pending += D(r.DateTimes(n));
            pending += sep;
            if (unitColumn) {
                cell(value);
                pending += sep;
                if (numeric)
                    cell(gas.U(rangeCode));
            } else {
                cell(numeric ? value + gas.U(rangeCode) : value);
            }
            pending += kCrLf;
            if (!flush(device, pending))
                return QString();
            continue;
        }
        {
            const int32_t m = -k - 1;
            const float code = single(r.GasEvent(0, m));
            const bool range = ValueCode::IsRangeCode(code);
            if (range)
                rangeCode = static_cast<int16_t>(code);
            if (range && !DebugMode)
                continue;
            QStringList cells { QString::number(++lineNo), D(r.EventDateTimes(m)) };
            if (unitColumn)
                cells << QString();
            cells << gas.F(code);
            pending = ExportLine(cells, sep) + kCrLf;
        }
        if (!flush(device, pending))
            return QString();
    }
    return std::exchange(m_spill, QString());
}

QString LogExport::alarmTrend(QChar sep)
{
    clsAlarm blank;
    clsAlarm& r = Alarm ? *Alarm : blank;
    const GasInfoRecord& g = r.GasSlot(0);
    GasCells gas(g);
    gas.enabled = g.Enable;
    const bool unitColumn = FilterIndex > 3;
    const QString title = GetGasTitle(&r, 0);

    QString out;
    auto line = [&](const QStringList& cells) { out += ExportLine(cells, sep) + kCrLf; };
    line({ sampleTitle(TitleKind::AlarmTrend) });
    if (r.Truncated())
        line({ text(5695), text(22103) });
    line({ text(5604), text(5605) });
    line({ text(5606), idText(r, BaseInfoItem::Names) });
    line({ text(5616), D(variantOle(r.GasBaseInfo(BaseInfoItem::Dates))) });
    line({ text(5608), idText(r, BaseInfoItem::SerialNo) });
    line({ text(5609), idText(r, BaseInfoItem::StationID) });
    line({ text(5610), idText(r, BaseInfoItem::UserID) });
    line({ text(5611), QString::number(r.DataCount()) });
    if (r.SamplesMissing())
        line({ QString(), text(22104) });
    line({ text(5612), idText(r, BaseInfoItem::Interval) });
    line({ text(5750), text(5642), text(5643) });
    line({ title, gas.S(gas.F(g.Warning)), gas.S(gas.F(g.Alarm)), QString(), QString() });
    line({ text(5620), text(5621), title });
    QStringList cells;
    for (int16_t i = 0; i < r.DataCount(); ++i) {
        const float v = r.value(0, i);
        const QString value = gas.R(v);
        const bool numeric = isNumeric(value);
        cells.clear();
        cells << QString::number(i + 1) << D(r.DateTimes(i));
        if (unitColumn)
            cells << value << (numeric ? gas.U(ValueCode::RangeLel) : QString());
        else
            cells << (numeric ? value + gas.U(ValueCode::RangeLel) : value);
        line(cells);
    }
    return out;
}

QString LogExport::historyLog(QChar sep, bool bump)
{
    clsHistory blank;
    clsHistory& r = History ? *History : blank;
    GasCells gas(r.GasSlot(0));

    QString out;
    auto line = [&](const QStringList& cells) { out += ExportLine(cells, sep) + kCrLf; };
    line({ sampleTitle(bump ? TitleKind::BumpTest : TitleKind::CalHistory) });
    line({ text(5608), idText(r, BaseInfoItem::SerialNo) });
    line({ text(5609), idText(r, BaseInfoItem::StationID) });
    line({ text(5610), idText(r, BaseInfoItem::UserID) });
    line({ text(5668), D(variantOle(r.GasBaseInfo(BaseInfoItem::Dates))) });
    out += kCrLf;
    line({ text(5620), text(5621), QString(), QString() });
    for (int32_t i = 0; i < r.DataCount(); ++i) {
        line({ QString::number(i + 1), D(r.Dates(i)), text(5631), r.GasName(0, i) });
        line({ QString(), QString(), text(bump ? 5682 : 5633), gas.valueWithUnit(r.Before(0, i), ValueCode::RangeLel) });
        line({ QString(), QString(), text(bump ? 5681 : 5634), gas.valueWithUnit(r.After(0, i), ValueCode::RangeLel) });
        if (bump) {
            const float judge = r.Judge(0, i);
            line({ QString(), QString(), text(5683),
                judge == 2.0f       ? QStringLiteral("PASS")
                    : judge == 1.0f ? QStringLiteral("FAIL")
                                    : QStringLiteral("-----") });
        }
    }
    return out;
}

QString LogExport::eventLog(QChar sep)
{
    struct Kind {
        TitleKind title;
        const char* table;
    };
    Kind kind;
    switch (Selection.type) {
    case LogType::AlarmEvents: kind = { TitleKind::AlarmEvents, "Alarm_Event" }; break;
    case LogType::TroubleEvents: kind = { TitleKind::TroubleEvents, "Trouble_Event" }; break;
    case LogType::PowerEvents: kind = { TitleKind::PowerEvents, "Power_Event" }; break;
    default: kind = { TitleKind::SensorHistory, "SensorHistory" }; break;
    }
    const QStringList headers = EventReportHeadings(Selection.type);

    DbConnection conn(DatabasePath.isEmpty() ? ::DatabasePath : DatabasePath);
    if (!conn.isOpen()) {
        fail(conn.errorText());
        return QString();
    }
    QSqlQuery head(conn.db());
    head.prepare(QStringLiteral("Select SeqNo, SerialNo, StationID, UserID, Dates From Log_Head Where SeqNo = ?;"));
    head.addBindValue(Selection.seqNo);
    if (!head.exec()) {
        fail(DbEngineText(head.lastError()));
        return QString();
    }
    if (!head.next()) {
        fail(QStringLiteral("Log_Head %1").arg(Selection.seqNo));
        return QString();
    }
    // The detail key is the row's SeqNo, a 32-bit number like every row number.
    const int32_t key = head.value(0).toInt();
    double dates = 0;
    const bool hasDate = DbDateFromText(head.value(4).toString(), dates);

    QString out;
    auto line = [&](const QStringList& cells) { out += ExportLine(cells, sep) + kCrLf; };
    line({ sampleTitle(kind.title) });
    line({ text(5608), variantText(head.value(1)) });
    line({ text(5609), variantText(head.value(2)) });
    line({ text(5610), variantText(head.value(3)) });
    line({ text(5668), hasDate ? D(dates) : QString() });
    out += kCrLf;
    line(QStringList { text(5620), text(5621) } + headers);
    head.finish();

    const QString table = QString::fromLatin1(kind.table);
    // Nothing writes sensor-change rows: a database without their table has none.
    if (!DbHasTable(conn.db(), table))
        return out;
    QSqlQuery rows(conn.db());
    rows.setForwardOnly(true);
    rows.prepare(QStringLiteral("Select * From %1 Where RelNo = ? Order By Dates DESC;").arg(table));
    rows.addBindValue(key);
    if (!rows.exec()) {
        fail(DbEngineText(rows.lastError()));
        return QString();
    }
    const QSqlRecord rec = rows.record();
    const int cDates = rec.indexOf(QStringLiteral("Dates"));
    const int cGas = rec.indexOf(QStringLiteral("GasName"));
    const int cType = rec.indexOf(QStringLiteral("Alarm_Type"));
    const int cPower = rec.indexOf(QStringLiteral("Power_Type"));
    const int cSensor = rec.indexOf(QStringLiteral("SensorNo"));
    const int cFull = rec.indexOf(QStringLiteral("FullScale"));
    auto field = [&](int c) { return c < 0 ? QString() : variantText(rows.value(c)); };
    int32_t n = 0;
    while (rows.next()) {
        double when = 0;
        QStringList cells { QString::number(++n), DbDateFromText(field(cDates), when) ? D(when) : QString() };
        switch (Selection.type) {
        case LogType::AlarmEvents:
        case LogType::TroubleEvents:
            cells << field(cGas) << GetEventCodeText(cType < 0 ? 0 : rows.value(cType).toInt());
            break;
        case LogType::PowerEvents:
            cells << ((cPower >= 0 && rows.value(cPower).toInt() != 0) ? QStringLiteral("ON") : QStringLiteral("OFF"));
            break;
        default:
            cells << field(cSensor) << field(cGas) << field(cFull);
            break;
        }
        line(cells);
    }
    return out;
}

QString LogExport::snapShot(QChar sep)
{
    clsSnapShot blank;
    clsSnapShot& r = SnapShot ? *SnapShot : blank;
    GasCells gas(r.GasSlot(0));
    const double dates = variantOle(r.GasBaseInfo(BaseInfoItem::Dates));

    QString out;
    auto line = [&](const QStringList& cells) { out += ExportLine(cells, sep) + kCrLf; };
    line({ sampleTitle(TitleKind::SnapShot) });
    line({ text(5604), text(5605) });
    line({ text(5606), idText(r, BaseInfoItem::Names) });
    line({ text(5607), D(dates) });
    line({ text(5608), idText(r, BaseInfoItem::SerialNo) });
    line({ text(5609), idText(r, BaseInfoItem::StationID) });
    line({ text(5610), idText(r, BaseInfoItem::UserID) });
    out += kCrLf;
    line({ text(5620), text(5621), GetGasTitle(&r, 0) });
    const auto flags = ToInt16(single(r.GasEvent(0, 0)));
    // The last line has no line end: the caller's write ends it.
    out += ExportLine({ QStringLiteral("1"), D(dates), gas.R(single(r.GasValue(0))),
                          gas.F(DecodeAlarmFlags(flags ? *flags : int16_t(255))), QString() },
        sep);
    return out;
}

QString LogExport::leakCheck(QChar sep)
{
    clsLeak blank;
    clsLeak& r = Leak ? *Leak : blank;
    const GasInfoRecord& g = r.GasSlot(0);

    QString out;
    auto line = [&](const QStringList& cells) { out += ExportLine(cells, sep) + kCrLf; };
    line({ LoadResText(22908, QStringLiteral("ZD-4600"), text(5720)) });
    line({ text(5604), text(5605) });
    line({ text(5607),
        D(variantOle(r.GasBaseInfo(4))) + QStringLiteral(" - ") + D(variantOle(r.GasBaseInfo(5))) });
    line({ text(5608), idText(r, BaseInfoItem::SerialNo) });
    out += kCrLf;
    line({ text(5620), text(5610), text(5609), QString(), text(5621), MakeGasTitle(g.Name, g.Unit, g.FullScale, g.Point) });
    for (int32_t row = 0; row < r.LeakCount(); ++row) {
        QString value
            = CheckOverRange(FormatGasValue(r.GasValue(row, 0), r.GasPoint(row, 0)), r.GasFullScale(row, 0));
        if (isNumeric(value))
            value += g.Unit;
        line({ QString::number(row + 1), r.UserID(row), r.StationID(row), r.GasMode(row), D(r.GasDate(row)), value });
    }
    return out;
}
