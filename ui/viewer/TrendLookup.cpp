/*
 * Finds the alarm trend that lies closest in time to an event, with one query over Log_Head. The
 * SQL narrows the rows to the serial number and the search window, and the loop then keeps the
 * smallest distance in whole seconds. A failed open, prepare or exec returns -1 with the error
 * text filled in.
 */
#include "TrendLookup.h"

#include "Database.h"
#include "DateFormat.h"
#include "Globals.h"
#include "LogRecord.h"
#include "Settings.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

int32_t FindAlarmTrendAt(int32_t currentSeqNo, const QString& serialNo, double eventDate, QString* error)
{
    if (error)
        error->clear();
    int32_t result = -1;
    int64_t best = kTrendSearchLimitSeconds;

    DbConnection conn;
    if (!conn.isOpen()) {
        if (error)
            *error = conn.errorText().isEmpty() ? DatabasePath : conn.errorText();
        return -1;
    }
    // Dates count in days, so the second offsets of the window are divided by 86400.
    const double start = eventDate + TrendSearchBefore / 86400.0;
    const double end = eventDate + TrendSearchAfter / 86400.0;

    QSqlQuery q(conn.db());
    q.setForwardOnly(true);
    // Dates are stored in their sortable text form, so the window compares as text.
    if (!q.prepare(QStringLiteral("Select SeqNo, Dates From Log_Head Where Types = ? And SerialNo = ? "
                                  "And SeqNo <> ? And Dates >= ? And Dates <= ? Order By Dates, SeqNo"))) {
        if (error)
            *error = DbEngineText(q.lastError());
        return -1;
    }
    q.addBindValue(static_cast<int>(LogType::AlarmTrend));
    q.addBindValue(DbText(serialNo));
    q.addBindValue(currentSeqNo);
    q.addBindValue(DbDate(start));
    q.addBindValue(DbDate(end));
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return -1;
    }
    while (q.next()) {
        const double dates = DbDateValue(q.value(1), -1.0);
        if (dates < 0)
            continue;
        const int64_t d = static_cast<int64_t>(std::fabs(std::nearbyint((dates - eventDate) * 86400.0)));
        // The strict comparison keeps the first of equal distances in Dates order. As best starts
        // at 600, a trend 599 seconds away is taken and one exactly 600 seconds away is not.
        if (d < best) {
            best = d;
            result = q.value(0).toInt();
        }
    }
    return result;
}
