// The delete commands of the Data panel and of the Last Calibration panel.
#include "LogLibrary.h"

void LogLibrary::mnuDelete_Click() { }
void LogLibrary::mnuHistDel_Click() { }
void LogLibrary::FinishDelete(const QString&, const QString&) { }

bool AskDeletionPassword(QWidget*)
{
    return false;
}
