/*
 * Gives log records one dynamic-value interface over typed fields: QVariant conversions first,
 * then the record base class built on them. A setter picks a field by item number, runs the value
 * through one of the converters into a local, narrows it to the field's width and only then
 * assigns, so a refused value leaves the field as it was. Getters wrap the same fields back into
 * QVariant. Empty and Null take different paths throughout: Empty may convert to a default, Null
 * does not convert. The store and header-decoding members here are base behaviour for the kinds to
 * override, with BeginStore as their shared entry to a transaction.
 */
#include "LogRecord.h"

#include "DateFormat.h"
#include "Globals.h"
#include "Numeric.h"
#include "OleDate.h"
#include "SmallRoutines.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

QVariant VariantNull()
{
    // A variant typed nullptr_t is still valid, which is what keeps Null apart from Empty, the
    // invalid variant.
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

bool IsVariantNull(const QVariant& v)
{
    // Compares the type instead of calling isNull(), because isNull() is also true for an invalid
    // variant and would merge Empty into Null.
    return v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool IsVariantEmpty(const QVariant& v)
{
    return !v.isValid();
}

namespace {

bool isNumberType(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// On failure out may already be overwritten, so callers that must keep a value pass a local.
bool textNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The C form is tried first, so "1.234" reads as 1.234 whatever the default locale; only text
    // it refuses, such as "1,5", is then read by the locale's rules.
    out = t.toDouble(&ok);
    if (!ok)
        out = QLocale().toDouble(t, &ok);
    return ok && std::isfinite(out);
}

bool textDate(const QString& text, double& ole)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The database's own text form goes first; the list below is only for text that it does not
    // read.
    if (DbDateFromText(t, ole))
        return true;
    // The first form that matches the whole text wins. Slashed dates with the year last are read
    // month first, so "03/04/2020" is taken here as 4 March. Forms without a time give midnight.
    static const char* const forms[] = {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd H:mm:ss", "yyyy/MM/dd HH:mm",
                                        "yyyy/MM/dd", "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss",
                                        "MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy"};
    for (const char* f : forms) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) {
            ole = DateToOle(dt);
            return true;
        }
    }
    return false;
}

// A number rounded half to even into the field's width; false on overflow.
template <typename T>
bool toWhole(double v, T& out)
{
    std::optional<T> r;
    // The field's size picks the conversion at compile time: two bytes go through ToInt16,
    // anything else through ToInt32. out is written only when the value fits.
    if constexpr (sizeof(T) == 2)
        r = ToInt16(v);
    else
        r = ToInt32(v);
    if (!r)
        return false;
    out = *r;
    return true;
}

bool toSingle(double v, float& out)
{
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined in C++; NaN and infinities fail here too.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace

// Empty, Null and dates are not numeric and give False. The setters use that as the item's test
// and skip the value, while VariantNumber below takes Empty as 0.
bool VariantNumeric(const QVariant& v, double& out)
{
    if (isNumberType(v)) {
        out = v.toDouble();
        return std::isfinite(out);
    }
    if (v.metaType().id() == QMetaType::Bool) {
        // True counts as -1, so an Interval set from True becomes -1, and a LunchBreak set from
        // True is refused as negative.
        out = v.toBool() ? -1.0 : 0.0;
        return true;
    }
    if (v.metaType().id() == QMetaType::QString)
        return textNumber(v.toString(), out);
    return false;
}

// Plain numbers are not accepted as dates, even though the result is itself a number; an invalid
// date or date-time fails as well.
bool VariantDate(const QVariant& v, double& ole)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return false;
        ole = DateToOle(dt);
        return true;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return false;
        ole = DateToOle(d);
        return true;
    }
    case QMetaType::QString:
        return textDate(v.toString(), ole);
    default:
        return false;
    }
}

bool VariantText(const QVariant& v, QString& out)
{
    if (IsVariantEmpty(v)) {
        out.clear();
        return true;
    }
    // Null has to be refused before the switch, whose default branch asks only whether the type
    // can convert to a string.
    if (IsVariantNull(v))
        return false;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        out = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return true;
    case QMetaType::Float:
        // Seven digits suit a float: 0.1f gives "0.1", where its value widened to double would
        // show digits such as 0.100000001490116.
        out = QString::number(v.toFloat(), 'g', 7);
        return true;
    case QMetaType::Double:
        out = QString::number(v.toDouble(), 'g', 15);
        return true;
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        double ole = 0;
        if (!VariantDate(v, ole))
            return false;
        out = FormatOleDate(ole, QStringLiteral("General Date"));
        return true;
    }
    default:
        if (isNumberType(v) || v.canConvert<QString>()) {
            out = v.toString();
            return true;
        }
        return false;
    }
}

bool VariantNumber(const QVariant& v, double& out)
{
    if (IsVariantEmpty(v)) {
        out = 0;
        return true;
    }
    return VariantNumeric(v, out);
}

bool VariantBool(const QVariant& v, bool& out)
{
    if (IsVariantEmpty(v)) {
        out = false;
        return true;
    }
    // The words are tried first, in any case; other text must read as a number, so "0" is False,
    // "-1" is True and "yes" fails.
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
    }
    double d = 0;
    if (!VariantNumeric(v, d))
        return false;
    out = d != 0.0;
    return true;
}

QVariant VariantFromOle(double ole)
{
    return QVariant(OleToDateTime(ole));
}

LogRecord::LogRecord()
{
    // Virtual calls do not reach a derived class during base construction; the qualified name
    // makes plain that the base version runs.
    LogRecord::ClearDatas();
}

LogRecord::~LogRecord() = default;

void LogRecord::ResetHeadAndGases(int gasSlots)
{
    // LogNo is carried across because the next line replaces the whole header, marks and RestKept
    // included.
    const int32_t logNo = m_head.LogNo;
    m_head = LogHeadInfo();
    m_head.LogNo = logNo;
    // The IDs are reset to what FormatIdText makes of an empty text, with 0, 1 and 2 selecting
    // user, station and serial number, as in the accessors below.
    m_head.UserID = FormatIdText(QString(), 0);
    m_head.StationID = FormatIdText(QString(), 1);
    m_head.SerialNo = FormatIdText(QString(), 2);
    // With the default of five slots, gas 5 keeps its values; a caller that wants it reset passes
    // 6. Larger counts stop at kGasSlots.
    for (int g = 0; g < gasSlots && g < kGasSlots; ++g)
        m_gas[g] = GasInfoRecord();
    // The path is copied, so a later change of the global does not move this record until its next
    // reset, and a reset also discards a path given by setRecordDatabasePath.
    m_databasePath = DatabasePath;
}

// The instrument pointer and the last error text survive this reset.
void LogRecord::ClearDatas()
{
    m_key.clear();
    m_seqNo = 0;
    m_error = false;
    ResetHeadAndGases();
}

const GasInfoRecord& LogRecord::GasSlot(int gas) const
{
    // Clamping keeps the reference valid for any index: -1 gives slot 0 and 9 gives slot 5.
    // GasListInfo instead answers Empty outside 0 to 4.
    return m_gas[qBound(0, gas, kGasSlots - 1)];
}

GasInfoRecord& LogRecord::GasSlot(int gas)
{
    return m_gas[qBound(0, gas, kGasSlots - 1)];
}

QVariant LogRecord::GasBaseInfo(int item) const
{
    const LogHeadInfo& h = m_head;
    switch (item) {
    case BaseInfoItem::Names:
        return h.Names;
    case BaseInfoItem::FolderID:
        return h.FolderID;
    case BaseInfoItem::LogNo:
        return QVariant::fromValue<qint32>(h.LogNo);
    case BaseInfoItem::Interval:
        return QVariant::fromValue<qint32>(h.Interval);
    case BaseInfoItem::Dcount:
        return QVariant::fromValue<qint32>(h.Dcount);
    case BaseInfoItem::LEL_lo:
        return QVariant::fromValue<qint32>(h.LEL_lo);
    case BaseInfoItem::LEL_hi:
        return QVariant::fromValue<qint32>(h.LEL_hi);
    case BaseInfoItem::ppm_lo:
        return QVariant::fromValue<qint32>(h.ppm_lo);
    case BaseInfoItem::ppm_hi:
        return QVariant::fromValue<qint32>(h.ppm_hi);
    case BaseInfoItem::vol_lo:
        return QVariant::fromValue<qint32>(h.vol_lo);
    case BaseInfoItem::vol_hi:
        return QVariant::fromValue<qint32>(h.vol_hi);
    case BaseInfoItem::Dates:
        return VariantFromOle(h.Dates);
    case BaseInfoItem::Last:
        return VariantFromOle(h.Last);
    case BaseInfoItem::UserID:
        // Formatted again on reading, since HeadInfo() lets code write the ID fields directly,
        // past the setter's formatting.
        return FormatIdText(h.UserID, 0);
    case BaseInfoItem::StationID:
        return FormatIdText(h.StationID, 1);
    case BaseInfoItem::SerialNo:
        return FormatIdText(h.SerialNo, 2);
    case BaseInfoItem::Sampling:
        return QVariant::fromValue<qint16>(h.Sampling);
    case BaseInfoItem::LunchBreak:
        // the header's byte; the marks above it are the store's
        return QVariant::fromValue<qint16>(LunchBreakByteOf(h.LunchBreak));
    default:
        return VariantNull();
    }
}

// False is kept for values that cannot be converted or do not fit. A value that merely fails a
// numeric or date test is skipped with True, so the caller cannot tell it from a stored one.
bool LogRecord::setGasBaseInfo(int item, const QVariant& value)
{
    LogHeadInfo& h = m_head;
    double d = 0;
    switch (item) {
    case BaseInfoItem::Names:
        return VariantText(value, h.Names);
    case BaseInfoItem::FolderID:
        return VariantText(value, h.FolderID);
    case BaseInfoItem::LogNo: {
        // Narrowed to 16 bits although the field has 32: 40000 is refused and the old number
        // stays. Empty stores 0, because VariantNumber is used here.
        int16_t s = 0;
        if (!VariantNumber(value, d) || !toWhole(d, s))
            return false;
        h.LogNo = s;
        return true;
    }
    case BaseInfoItem::Dates:
        if (VariantDate(value, d))
            h.Dates = d;
        return true;
    case BaseInfoItem::UserID:
    case BaseInfoItem::StationID:
    case BaseInfoItem::SerialNo: {
        QString t;
        if (!VariantText(value, t))
            return false;
        // Relies on UserID, StationID and SerialNo being consecutive: StationID gives 7 - 6 = 1,
        // the kind FormatIdText expects.
        const int kind = item - BaseInfoItem::UserID;
        QString& field = item == BaseInfoItem::UserID ? h.UserID
                         : item == BaseInfoItem::StationID ? h.StationID
                                                           : h.SerialNo;
        field = FormatIdText(t, kind);
        return true;
    }
    case BaseInfoItem::Interval:
    case BaseInfoItem::Dcount: {
        if (!VariantNumeric(value, d))
            return true;
        int32_t l = 0;
        if (!toWhole(d, l))
            return false;
        (item == BaseInfoItem::Interval ? h.Interval : h.Dcount) = l;
        return true;
    }
    case BaseInfoItem::Sampling:
    case BaseInfoItem::LunchBreak: {
        if (!VariantNumeric(value, d))
            return true;
        int32_t l = 0;
        int16_t s = 0;
        // Rounding happens in the 32-bit step, half to even, so 2.5 becomes 2; the second step
        // only checks the 16-bit range, where 40000 fails.
        if (!toWhole(d, l) || !toWhole(l, s))
            return false;
        if (item == BaseInfoItem::Sampling) {
            h.Sampling = s;
            return true;
        }
        // The header's byte is set; the store's marks above it stay.
        if (s < 0 || s > kLunchBreakByte)
            return false;
        // With 0x0205 held and 7 set, the mask leaves 0x0200 and the result is 0x0207.
        h.LunchBreak = static_cast<int16_t>((h.LunchBreak & ~kLunchBreakByte) | s);
        return true;
    }
    case BaseInfoItem::LEL_lo:
    case BaseInfoItem::LEL_hi:
    case BaseInfoItem::ppm_lo:
    case BaseInfoItem::ppm_hi:
    case BaseInfoItem::vol_lo:
    case BaseInfoItem::vol_hi: {
        if (!VariantNumeric(value, d))
            return true;
        float f = 0;
        int32_t l = 0;
        // The value passes through single precision before rounding, so large words lose low
        // digits: 16777217 is stored as 16777216.
        if (!toSingle(d, f) || !toWhole(f, l))
            return false;
        // The order must match the item numbers 14 to 19: vol_lo is 18 - 14 = 4, the fifth entry.
        int32_t* words[] = {&h.LEL_lo, &h.LEL_hi, &h.ppm_lo, &h.ppm_hi, &h.vol_lo, &h.vol_hi};
        *words[item - BaseInfoItem::LEL_lo] = l;
        return true;
    }
    default:
        return true;  // Last, 4, 5 and numbers outside the table are not stored
    }
}

QVariant LogRecord::GasListInfo(int gas, int item) const
{
    if (gas < 0 || gas >= kServedGases)
        return QVariant();
    const GasInfoRecord& g = m_gas[gas];
    switch (item) {
    case GasInfoItem::Name:
        return g.Name;
    case GasInfoItem::Unit:
        return g.Unit;
    case GasInfoItem::FullScale:
        return g.FullScale;
    case GasInfoItem::Desit:
        return g.Desit;
    case GasInfoItem::Max:
        return g.Max;
    case GasInfoItem::Min:
        return g.Min;
    case GasInfoItem::Avr:
        return g.Avr;
    case GasInfoItem::Warning:
        return g.Warning;
    case GasInfoItem::Alarm:
        return g.Alarm;
    case GasInfoItem::Stel:
        return g.Stel;
    case GasInfoItem::Twa:
        return g.Twa;
    case GasInfoItem::Ratio:
        return g.Ratio;
    case GasInfoItem::Point:
        return QVariant::fromValue<qint16>(g.Point);
    case GasInfoItem::MaxDate:
        return VariantFromOle(g.MaxDate);
    case GasInfoItem::MinDate:
        return VariantFromOle(g.MinDate);
    case GasInfoItem::Enable:
        return g.Enable;
    default:
        return VariantNull();
    }
}

bool LogRecord::setGasListInfo(int gas, int item, const QVariant& value)
{
    // A gas that is not served is ignored with True, so slot 5 can only be filled through GasSlot.
    if (gas < 0 || gas >= kServedGases)
        return true;
    GasInfoRecord& g = m_gas[gas];
    double d = 0;
    switch (item) {
    case GasInfoItem::Name:
        return VariantText(value, g.Name);
    case GasInfoItem::Unit:
        return VariantText(value, g.Unit);
    case GasInfoItem::FullScale:
    case GasInfoItem::Desit:
    case GasInfoItem::Max:
    case GasInfoItem::Min:
    case GasInfoItem::Avr:
    case GasInfoItem::Warning:
    case GasInfoItem::Alarm:
    case GasInfoItem::Stel:
    case GasInfoItem::Twa: {
        if (!VariantNumeric(value, d))
            return true;
        float f = 0;
        if (!toSingle(d, f))
            return false;
        // Indexed directly by item number, so the order follows GasInfoItem and not the struct.
        // The null entries are items handled by other cases; a new case label above needs its own
        // entry here.
        float* fields[] = {nullptr, &g.FullScale, &g.Desit, nullptr,   nullptr, &g.Max,  &g.Min, &g.Avr,
                           nullptr, nullptr,      nullptr,  &g.Warning, &g.Alarm, &g.Stel, &g.Twa};
        *fields[item] = f;
        return true;
    }
    case GasInfoItem::Point: {
        if (!VariantNumeric(value, d))
            return true;
        int32_t l = 0;
        int16_t s = 0;
        if (!toWhole(d, l) || !toWhole(l, s))
            return false;
        g.Point = s;
        return true;
    }
    case GasInfoItem::MaxDate:
        if (VariantDate(value, d))
            g.MaxDate = d;
        return true;
    case GasInfoItem::MinDate:
        if (VariantDate(value, d))
            g.MinDate = d;
        return true;
    case GasInfoItem::Enable:
        return VariantBool(value, g.Enable);
    // Unlike the other numbers of a gas, Ratio is converted without a test: Empty stores 0, and
    // text that is not a number returns False instead of being skipped.
    case GasInfoItem::Ratio: {
        float f = 0;
        if (!VariantNumber(value, d) || !toSingle(d, f))
            return false;
        g.Ratio = f;
        return true;
    }
    default:
        return true;
    }
}

// The base decodes nothing: it reports failure and leaves position where it was.
bool LogRecord::SetHeader(const QByteArray&, int16_t&)
{
    return false;
}

// Succeeds without touching the database, so a kind that has something to store must override it;
// the same holds for ReLoad.
bool LogRecord::Update()
{
    return true;
}

bool LogRecord::ReLoad()
{
    return true;
}

bool LogRecord::BeginStore(std::optional<DbConnectedTransaction>& tx)
{
    // Checked before the transaction is made, so a record without an instrument opens no database.
    if (!m_instrument) {
        setLastError(QStringLiteral("no instrument"));
        return false;
    }
    // emplace destroys any transaction tx already held before making the new one. If the new one
    // is not active, tx still holds it, so callers go by the return value and not by whether tx is
    // set.
    tx.emplace(m_databasePath);
    if (!tx->isActive()) {
        setLastError(tx->errorText());
        return false;
    }
    return true;
}
