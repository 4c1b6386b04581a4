#include "PowerOnPeriod.h"

#include "Database.h"
#include "DateFormat.h"
#include "SmallRoutines.h"

#include <QSqlQuery>

#include <optional>

namespace {

// The date of the first row of a power-event query, or nothing.
std::optional<double> FirstDate(QSqlDatabase& db, const QString& condition, const QString& order,
    const QString& serial, double atDate, bool& ok)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("Select p.Dates From Log_Head h, Power_Event p Where h.SeqNo = p.RelNo"
                             " And h.SerialNo = ? And h.Types = 7 And %1 Order By p.Dates %2 Limit 1")
                  .arg(condition, order));
    q.addBindValue(serial);
    q.addBindValue(DbDate(atDate));
    if (!q.exec()) {
        ok = false;
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    double d = 0;
    if (!DbDateFromText(q.value(0).toString(), d))
        return std::nullopt;
    return d;
}

} // namespace

bool GetPowerOnPeriod(const QString& serialNo, double atDate, double& periodStart, double& periodEnd)
{
    periodStart = atDate;
    periodEnd = atDate;
    DbConnection conn;
    if (!conn.isOpen())
        return false;
    const QString serial = FormatIdText(serialNo, IdKindSerial);
    bool ok = true;
    const auto on = FirstDate(conn.db(), QStringLiteral("p.Dates < ? And p.Power_Type <> 0"),
        QStringLiteral("Desc"), serial, atDate, ok);
    if (!on)
        return ok;
    periodStart = *on;
    const auto off = FirstDate(conn.db(), QStringLiteral("p.Dates > ? And p.Power_Type = 0"),
        QStringLiteral("Asc"), serial, atDate, ok);
    if (off)
        periodEnd = *off;
    return ok;
}
