/*
 * Rebuilds a stored leak check from the database and answers questions about its rows. ReLoad
 * works in a fixed order: the head row first, then the power-on period that contains the head's
 * date, then the samples between the two bounds. The sequence number must be set before it is
 * called. The row accessors all go through rowAt and gasAt, while head items are left to LogRecord
 * except for the few that are answered here.
 */
#include "clsLeak.h"

#include "Database.h"
#include "LogHeadRow.h"
#include "PowerOnPeriod.h"
#include "SmallRoutines.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// These numbers are tested before LogRecord sees the item, so here 4 and 5 mean the period bounds
// whatever the base class uses them for.
enum : int { PeriodStartItem = 4, PeriodEndItem = 5 };

} // namespace

clsLeak::clsLeak()
{
    ClearDatas();
}

void clsLeak::ClearDatas()
{
    m_error = false;
    m_duplicate = false;
    m_key.clear();
    m_seqNo = 0;
    // Only gas slot 0 is reset; the period bounds stay.
    ResetHeadAndGases(1);
    m_rows.clear();
}

QVariant clsLeak::GasBaseInfo(int32_t item) const
{
    switch (item) {
    case PeriodStartItem:
        return VariantFromOle(m_periodStart);
    case PeriodEndItem:
        return VariantFromOle(m_periodEnd);
    case BaseInfoItem::Dcount:
        return VariantNull();
    default:
        return LogRecord::GasBaseInfo(item);
    }
}

bool clsLeak::setGasBaseInfo(int32_t item, const QVariant& value)
{
    double d = 0;
    switch (item) {
    case PeriodStartItem:
    case PeriodEndItem:
        // A value that is no date leaves the bound as it was, and the call still reports success.
        if (VariantDate(value, d))
            (item == PeriodStartItem ? m_periodStart : m_periodEnd) = d;
        return true;
    // Accepted and dropped; GasBaseInfo gives null for the same item.
    case BaseInfoItem::Dcount:
        return true;
    default:
        return LogRecord::setGasBaseInfo(item, value);
    }
}

const LeakRow* clsLeak::rowAt(int32_t row) const
{
    // One shared default row stands in for every bad index, so callers can dereference the result
    // without a null check.
    static const LeakRow blank;
    if (row < 0 || row >= LeakCount())
        return &blank;
    return &m_rows[static_cast<size_t>(row)];
}

const LeakGas* clsLeak::gasAt(int32_t row, int16_t gas) const
{
    static const LeakGas blank;
    // The bounds match the six entries of LeakRow::Gas. A bad row needs no test here, because
    // rowAt then supplies the blank row, whose gases are at their defaults.
    if (gas < 0 || gas > 5)
        return &blank;
    return &rowAt(row)->Gas[gas];
}

QString clsLeak::StationID(int32_t row) const
{
    return rowAt(row)->StationID;
}
QString clsLeak::UserID(int32_t row) const
{
    return rowAt(row)->UserID;
}
double clsLeak::GasDate(int32_t row) const
{
    return rowAt(row)->Dates;
}
QString clsLeak::GasMode(int32_t row) const
{
    return rowAt(row)->Mode;
}
float clsLeak::GasValue(int32_t row, int16_t gas) const
{
    return gasAt(row, gas)->Value;
}
int16_t clsLeak::GasEvent(int32_t row, int16_t gas) const
{
    return gasAt(row, gas)->Event;
}
QString clsLeak::GasUnit(int32_t row, int16_t gas) const
{
    return gasAt(row, gas)->Unit;
}
int16_t clsLeak::GasPoint(int32_t row, int16_t gas) const
{
    return gasAt(row, gas)->Point;
}
int16_t clsLeak::GasDesit(int32_t row, int16_t gas) const
{
    return gasAt(row, gas)->Desit;
}
float clsLeak::GasFullScale(int32_t row, int16_t gas) const
{
    return gasAt(row, gas)->FullScale;
}

bool clsLeak::ReLoad()
{
    setLastError(QString());
    std::unique_ptr<DbConnection> conn;
    QString err;
    if (!BeginRecordReload(*this, conn, kServedGases, HeadColumnsLast | HeadColumnsRanges, &err)) {
        setLastError(err);
        return false;
    }
    // Success without a connection means there is nothing further to read, and the rows stay as
    // they are.
    if (!conn)
        return true;
    QSqlQuery q(conn->db());

    // Needs the serial number and date of the head loaded above. The bounds it fills are the ones
    // the query below binds.
    if (!GetPowerOnPeriod(m_head.SerialNo, m_head.Dates, m_periodStart, m_periodEnd)) {
        setLastError(QStringLiteral("No power-on period"));
        return false;
    }

    // Both ends of the period are included, and samples with the same date follow their sequence
    // number.
    q.prepare(QStringLiteral(
        "Select * From Leak Where SerialNo=? And Dates>=? And Dates<=? Order By Dates, SeqNo"));
    q.addBindValue(FormatIdText(m_head.SerialNo, IdKindSerial));
    q.addBindValue(DbDate(m_periodStart));
    q.addBindValue(DbDate(m_periodEnd));
    if (!q.exec()) {
        setLastError(DbEngineText(q.lastError()));
        return false;
    }
    // Rows are gathered apart from m_rows, which is replaced only after the whole read.
    std::vector<LeakRow> rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        LeakRow row;
        row.SeqNo = RowLong(r.value(QStringLiteral("SeqNo")), 0);
        row.Dates = DbDateValue(r.value(QStringLiteral("Dates")), 0.0);
        row.UserID = RowText(r.value(QStringLiteral("UserID")), QString());
        row.StationID = RowText(r.value(QStringLiteral("StationID")), QString());
        row.Mode = RowText(r.value(QStringLiteral("Mode")), QString());
        for (int g = 0; g < kServedGases; ++g) {
            // Column names count gases from 1, so slot 0 reads Gas1Full, Gas1Desit and so on.
            // Slots from kServedGases up keep their defaults.
            const QString n = QStringLiteral("Gas%1").arg(g + 1);
            LeakGas& gas = row.Gas[g];
            gas.FullScale = RowSingle(r.value(n + QStringLiteral("Full")), 0);
            gas.Desit = RowInteger(r.value(n + QStringLiteral("Desit")), 0);
            gas.Point = RowInteger(r.value(n + QStringLiteral("Point")), 0);
            gas.Unit = RowText(r.value(n + QStringLiteral("Unit")), QString());
            // An absent reading falls back to kNoValue and an absent status to -101, not to the
            // zeros of a fresh LeakGas.
            gas.Value = RowSingle(r.value(n + QStringLiteral("val")), kNoValue);
            gas.Event = RowInteger(r.value(n + QStringLiteral("sts")), -101);
        }
        rows.push_back(std::move(row));
    }
    // No sample in the period keeps what the view held (empty after ClearDatas).
    if (!rows.empty())
        m_rows = std::move(rows);
    return true;
}
