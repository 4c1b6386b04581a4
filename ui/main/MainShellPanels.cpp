// The main window's controls: the command strip and one widget per panel,
// made in the form design's order.
#include "frmMain.h"

#include "CalHistoryPanel.h"
#include "DownloadPanel.h"
#include "FormBuild.h"
#include "InstrumentsPanel.h"
#include "LogBrowse.h"
#include "LogLibrary.h"
#include "SetPanel.h"

using namespace form;

void frmMain::BuildControls()
{
    setObjectName(QStringLiteral("frmMain"));
    for (int i = 0; i < 6; ++i)
        cmdInst[i] = make<WrapButton>(this, indexed("cmdInst", i));
    // One panel after the other, each with its controls: Download,
    // Instruments, Data, Log Browse, Last Calibration (neither border nor
    // caption), Set.
    fraMenu[0] = Download = new DownloadPanel(Context(), this);
    Session = Download->Session;
    fraMenu[1] = Instruments = new InstrumentsPanel(Context(), this);
    fraMenu[2] = Library = new LogLibrary(Context(), this);
    fraMenu[3] = Browse = new LogBrowse(Context(), this);
    fraMenu[4] = History = new CalHistoryPanel(Context(), this);
    fraMenu[5] = Set = new SetPanel(Context(), this);
    for (ShellFrame* f : fraMenu)
        f->hide();
    tmrInter.setObjectName(QStringLiteral("tmrInter"));
}
