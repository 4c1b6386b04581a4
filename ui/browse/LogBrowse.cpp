#include "LogBrowse.h"

#include "BrowseCommands.h"
#include "frmMain.h"

LogBrowse::LogBrowse(frmMain& main)
    : QObject(&main)
    , Main(main)
{
    Commands = new BrowseCommands(main, this);
    Commands->Connect();
}

void LogBrowse::BuildBrowseGraph() { Commands->BuildBrowseGraph(); }

void LogBrowse::OpenLogBrowse() { }
