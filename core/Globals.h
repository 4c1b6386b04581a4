#pragma once
// Program-wide state shared by the subsystems (paths, busy state).
// Settings kept in the settings file live with the settings reader.
#include <QString>

extern QString StartDir;      // current folder at start-up: settings, serial log, memory image
extern QString DataLocation;  // folder of the database
extern QString DataFolder;    // its Data subfolder of trend data files
extern QString DatabasePath;  // the database file
extern int BusyState;         // 0 idle, 1 log download, 3 zero cal, 4 span cal, 5 complete, 6 auto, 8 saving
extern bool PasswordGranted;
extern bool DebugMode;        // "-DEBUG" on the command line
extern bool PowerEventMode;   // "-ZD4400" on the command line
extern bool CondensedView;    // browse option: interval trends condensed to their change points
extern bool ExportRawData;    // browse option: reloading a trend also writes its raw-data copy
