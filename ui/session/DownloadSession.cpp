#include "DownloadSession.h"

#include "frmMain.h"

DownloadSession::DownloadSession(frmMain& main)
    : QObject(&main)
    , Main(main)
{
}

bool DownloadSession::OpenLinkPort() { return false; }
void DownloadSession::ShowDownloadIds() { }
