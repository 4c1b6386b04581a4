/*
 * Defines the shared paths and options, empty or false until other code sets them.
 */
#include "Globals.h"

QString StartDir;
QString DataLocation;
QString DataFolder;
QString DatabasePath;
bool PasswordGranted = false;
bool DebugMode = false;
bool PowerEventMode = false;
bool CondensedView = false;
bool ExportRawData = false;
