#pragma once
// Program-wide state shared by the subsystems (paths, options).
// The busy state has its own owner (BusyState.h).
// Settings kept in the settings file live with the settings reader.
#include <QString>

extern QString StartDir;      // current folder at start-up: settings, serial log, memory image
extern QString DataLocation;  // folder of the database
extern QString DataFolder;    // its Data subfolder of trend data files
extern QString DatabasePath;  // the database file
extern bool PasswordGranted;
extern bool DebugMode;        // "-DEBUG" on the command line
extern bool PowerEventMode;   // "-ZD4400" on the command line
extern bool CondensedView;    // browse option: interval trends condensed to their change points
extern bool ExportRawData;    // browse option: reloading a trend also writes its raw-data copy
