#include "LogHeadRow.h"

#include "Database.h"
#include "SmallRoutines.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QVariant blankIfEmpty(const QString& t)
{
    return t.isEmpty() ? QStringLiteral(" ") : t;
}
} // namespace

LogHeadRow::LogHeadRow(const LogRecord& record, int32_t seqNo, int types, int32_t romNum)
{
    const LogHeadInfo& h = record.HeadInfo();
    m_columns = {"SeqNo", "Names", "Dates", "Last", "LogNo", "UserID", "StationID", "SerialNo", "Types",
                 "RomNum", "Interval", "Sampling", "FolderID", "Dcount", "LunchBreak", "LEL_lo", "LEL_hi",
                 "ppm_lo", "ppm_hi", "vol_lo", "vol_hi"};
    m_values = {seqNo,
                blankIfEmpty(h.Names),
                DbDate(h.Dates),
                DbDate(h.Last),
                h.LogNo,
                FormatIdText(h.UserID, IdKindUser),
                FormatIdText(h.StationID, IdKindStation),
                FormatIdText(h.SerialNo, IdKindSerial),
                types,
                romNum,
                h.Interval,
                h.Sampling,
                blankIfEmpty(h.FolderID),
                h.Dcount,
                h.LunchBreak,
                h.LEL_lo,
                h.LEL_hi,
                h.ppm_lo,
                h.ppm_hi,
                h.vol_lo,
                h.vol_hi};
    for (int g = 0; g < kServedGases; ++g) {
        const QString n = QString::number(g + 1);
        const GasInfoRecord& gas = record.GasSlot(g);
        for (const char* c : {"Name", "Full", "Desit", "Enable", "Point", "Unit", "Max", "Avr", "Min", "MaxDate",
                              "MinDate", "Warning", "Alarm", "Stel", "Twa", "Ratio"})
            m_columns << QStringLiteral("Gas") + n + QLatin1String(c);
        m_values << blankIfEmpty(gas.Name) << DbSingle(gas.FullScale) << DbSingle(gas.Desit) << DbYesNo(gas.Enable)
                 << gas.Point << blankIfEmpty(gas.Unit) << DbSingle(gas.Max) << DbSingle(gas.Avr)
                 << DbSingle(gas.Min) << DbDate(gas.MaxDate) << DbDate(gas.MinDate) << DbSingle(gas.Warning)
                 << DbSingle(gas.Alarm) << DbSingle(gas.Stel) << DbSingle(gas.Twa) << DbSingle(gas.Ratio);
    }
}

void LogHeadRow::Set(const QString& column, const QVariant& value)
{
    const qsizetype i = m_columns.indexOf(column);
    if (i >= 0)
        m_values[i] = value;
    else {
        m_columns << column;
        m_values << value;
    }
}

void LogHeadRow::Remove(const QString& column)
{
    const qsizetype i = m_columns.indexOf(column);
    if (i >= 0) {
        m_columns.removeAt(i);
        m_values.removeAt(i);
    }
}

bool LogHeadRow::Insert(QSqlDatabase& db, QString* error) const
{
    QStringList marks;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("Insert Into Log_Head(") + m_columns.join(',') + QStringLiteral(") Values (")
                   + marks.join(',') + QStringLiteral(");"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const QVariant& v : m_values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

int32_t FindIdentityLogHead(QSqlDatabase& db, const LogIdentity& id, int types, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "Select SeqNo From Log_Head Where UserID=? And StationID=? And SerialNo=? And Types=? Order By SeqNo;"));
    q.addBindValue(id.UserID);
    q.addBindValue(id.StationID);
    q.addBindValue(id.SerialNo);
    q.addBindValue(types);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return 0;
    }
    return q.next() ? q.value(0).toInt() : -1;
}

bool ReDateIdentityLogHead(QSqlDatabase& db, const LogIdentity& id, int types, double date, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "Update Log_Head Set Dates=? Where UserID=? And StationID=? And SerialNo=? And Types=?;"));
    q.addBindValue(DbDate(date));
    q.addBindValue(id.UserID);
    q.addBindValue(id.StationID);
    q.addBindValue(id.SerialNo);
    q.addBindValue(types);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

QString ColumnText(const QVariant& v, const QString& fallback)
{
    return (!v.isValid() || v.isNull()) ? fallback : v.toString();
}

float ColumnSingle(const QVariant& v, float fallback)
{
    return (!v.isValid() || v.isNull()) ? fallback : v.toFloat();
}

int32_t ColumnInt(const QVariant& v, int32_t fallback)
{
    return (!v.isValid() || v.isNull()) ? fallback : v.toInt();
}
