/*
 * Finds the switch-on before a date and the switch-off after it by searching a serial number's
 * stored power events. Find reads them from the database on the first request and keeps them in
 * m_bySerial, so events stored later stay unseen by the same object. GetPowerOnPeriod opens a
 * connection and makes such an object for one question.
 */
#include "PowerOnPeriod.h"

#include "Database.h"
#include "DateFormat.h"
#include "SmallRoutines.h"

#include <QSqlQuery>

#include <algorithm>

PowerOnPeriods::PowerOnPeriods(QSqlDatabase& db)
    : m_db(db)
{
}

bool PowerOnPeriods::Find(const QString& serialNo, double atDate, double& periodStart, double& periodEnd)
{
    periodStart = atDate;
    periodEnd = atDate;
    const QString serial = FormatIdText(serialNo, IdKindSerial);
    auto it = m_bySerial.find(serial);
    if (it == m_bySerial.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("Select p.Dates, p.Power_Type From Log_Head h, Power_Event p Where h.SeqNo = "
                                 "p.RelNo And h.SerialNo = ? And h.Types = 7 Order By p.Dates"));
        q.addBindValue(serial);
        if (!q.exec())
            return false;
        Events events;
        while (q.next())
            if (!q.value(0).isNull())
                events.append({ q.value(0).toString(), DbYesNoValue(q.value(1)) });
        // An empty list is kept too, so a serial number without events is queried once; a failed
        // query has returned already and is tried again next time.
        it = m_bySerial.insert(serial, events);
    }
    // Dates compare as the database compares them: as stored texts, to the second.
    const QString at = DbDateText(atDate);
    const Events& ev = *it;
    // The binary searches need the query's date order to agree with QString's order of the texts.
    const auto firstNotBefore = std::lower_bound(
        ev.begin(), ev.end(), at, [](const QPair<QString, bool>& e, const QString& d) { return e.first < d; });
    // Walks back over switch-offs too: with on 08:00, off 09:00 and the date 10:00, the start is
    // 08:00.
    auto on = std::find_if(std::make_reverse_iterator(firstNotBefore), ev.rend(),
        [](const QPair<QString, bool>& e) { return e.second; });
    double d = 0;
    if (on == ev.rend() || !DbDateFromText(on->first, d))
        return true;
    periodStart = d;
    const auto firstAfter = std::upper_bound(
        ev.begin(), ev.end(), at, [](const QString& d, const QPair<QString, bool>& e) { return d < e.first; });
    const auto off = std::find_if(firstAfter, ev.end(), [](const QPair<QString, bool>& e) { return !e.second; });
    if (off != ev.end() && DbDateFromText(off->first, d))
        periodEnd = d;
    return true;
}

bool GetPowerOnPeriod(const QString& serialNo, double atDate, double& periodStart, double& periodEnd)
{
    periodStart = atDate;
    periodEnd = atDate;
    DbConnection conn;
    if (!conn.isOpen())
        return false;
    PowerOnPeriods periods(conn.db());
    return periods.Find(serialNo, atDate, periodStart, periodEnd);
}
