#include "LogBrowse.h"

#include "frmMain.h"

LogBrowse::LogBrowse(frmMain& main)
    : QObject(&main)
    , Main(main)
{
}

void LogBrowse::OpenLogBrowse() { }
