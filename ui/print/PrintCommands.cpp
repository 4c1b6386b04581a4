#include "PrintCommands.h"

#include "frmPrint.h"

#include <QApplication>

void PrintBrowsedLog(QWidget* caller, int32_t logType, int32_t seqNo, bool tableChosen, const BrowsedLogs& logs)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmPrint& form = frmPrint::Instance();
    form.setPrintType(tableChosen || logType == 9 ? 0 : -1);
    form.setDataType(logType);
    form.setSeqNo(seqNo);
    switch (logType) {
    case 1: case 9: form.setIntervalData(logs.Interval); break;
    case 2: form.setAlarmData(logs.Alarm); break;
    case 11: form.setSnapData(logs.Snap); break;
    case 13: form.setLeakData(logs.Leak); break;
    default: break; // the reports read the database by SeqNo
    }
    // a table printed as the window shows it ends where that one ends
    form.setTableEnd(tableChosen && logs.TableEnd ? std::optional(*logs.TableEnd) : std::nullopt);
    form.Load();
    form.frmObj = caller;
    // The chooser is a dialog: the user needs the normal pointer there.
    QApplication::restoreOverrideCursor();
    form.GoPrinter();
}
