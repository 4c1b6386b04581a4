#pragma once
// The Print command of a browse window: the log it shows, as a table or as
// its graph, through the print window.
#include "BrowseText.h"

#include <QWidget>

#include <cstdint>

class clsAlarm;
class clsInterval;
class clsLeak;
class clsSnapShot;

// The browse window's log objects; only the one of the log's kind is read.
struct BrowsedLogs {
    clsInterval* Interval = nullptr; // interval trend and bar hole
    clsAlarm* Alarm = nullptr;
    clsSnapShot* Snap = nullptr;
    clsLeak* Leak = nullptr;
    // where the shown interval trend's table stops short of the log, if it does
    const IntervalTableEnd* TableEnd = nullptr;
};

// Prints the log of logType / seqNo shown in caller (whose vfgBrowse is the
// table's source): the table when tableChosen or for a bar-hole log, else the
// graph. The pointer is the hourglass meanwhile.
void PrintBrowsedLog(QWidget* caller, int32_t logType, int32_t seqNo, bool tableChosen, const BrowsedLogs& logs);
