#include "LogLibrary.h"

#include "frmMain.h"

LogLibrary::LogLibrary(frmMain& main)
    : QObject(&main)
    , Main(main)
{
}

void LogLibrary::BuildLogTree() { }
void LogLibrary::RefreshLogViews() { }
