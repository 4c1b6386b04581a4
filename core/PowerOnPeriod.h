#pragma once
// The power-on period around a date: from the instrument's last switch-on
// strictly before it to its first switch-off strictly after it, as the stored
// power events (Power_Event rows of Log_Head rows of kind 7) tell.
#include <QString>

// periodStart: the latest power-on before atDate, else atDate (and then
// periodEnd is atDate too); periodEnd: the earliest power-off after atDate,
// else atDate. An empty serial number means the 20 "-" placeholder. False
// when there is no database or the engine fails (both bounds are atDate).
bool GetPowerOnPeriod(const QString& serialNo, double atDate, double& periodStart, double& periodEnd);
