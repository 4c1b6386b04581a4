#include "CalHistoryPanel.h"

#include "frmMain.h"

CalHistoryPanel::CalHistoryPanel(frmMain& main)
    : QObject(&main)
    , Main(main)
{
}

void CalHistoryPanel::ShowCalHistory() { }
void CalHistoryPanel::ShowBumpHistory() { }
