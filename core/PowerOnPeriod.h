#pragma once
// The power-on period around a date: from the instrument's last switch-on
// strictly before it to its first switch-off strictly after it, as the stored
// power events (Power_Event rows of Log_Head rows of kind 7) tell.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;

// periodStart: the latest power-on before atDate, else atDate (and then
// periodEnd is atDate too); periodEnd: the earliest power-off after atDate,
// else atDate. An empty serial number means the 20 "-" placeholder. False
// when there is no database or the engine fails (both bounds are atDate).
bool GetPowerOnPeriod(const QString& serialNo, double atDate, double& periodStart, double& periodEnd);

// The same rule for many dates on one open database: each serial number's
// power events are read once and kept (for a listing of many logs).
class PowerOnPeriods {
public:
    explicit PowerOnPeriods(QSqlDatabase& db);
    // As GetPowerOnPeriod; false when the engine fails (both bounds are atDate).
    bool Find(const QString& serialNo, double atDate, double& periodStart, double& periodEnd);

private:
    // (date as stored, power on) in date order
    using Events = QList<QPair<QString, bool>>;
    QSqlDatabase& m_db;
    QHash<QString, Events> m_bySerial;
};
