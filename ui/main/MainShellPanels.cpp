// The main window's controls: the command strip and one widget per panel,
// made in the form design's order.
#include "frmMain.h"

#include "CalHistoryPanel.h"
#include "DownloadPanel.h"
#include "FormBuild.h"
#include "InstrumentSession.h"
#include "InstrumentsPanel.h"
#include "LogBrowse.h"
#include "LogLibrary.h"
#include "PanelContext.h"
#include "SetPanel.h"

using namespace form;

void frmMain::BuildControls()
{
    setObjectName(QStringLiteral("frmMain"));
    for (int i = 0; i < 6; ++i)
        cmdInst[i] = make<WrapButton>(this, indexed("cmdInst", i));
    // The session first: the panels that show what it tells subscribe to it.
    Session = new InstrumentSession(Context(), this);
    // One panel after the other, each with its controls: Download,
    // Instruments, Data, Log Browse, Last Calibration (neither border nor
    // caption), Set.
    fraMenu[0] = Download = new DownloadPanel(Context(), *Session, this);
    fraMenu[1] = Instruments = new InstrumentsPanel(Context(), *Session, this);
    fraMenu[2] = Library = new LogLibrary(Context(), this);
    fraMenu[3] = Browse = new LogBrowse(Context(), this);
    fraMenu[4] = History = new CalHistoryPanel(Context(), this);
    fraMenu[5] = Set = new SetPanel(Context(), *Session, this);
    for (ShellFrame* f : fraMenu)
        f->hide();
    // Stored logs make the Data panel's tree old.
    connect(Session, &InstrumentSession::LogsStored, Library, &LogLibrary::LogsStored);
    // An operation keeps Set (and the power-off Exit) from being clicked.
    connect(Session, &InstrumentSession::OperationStarted, this, [this] {
        m_setEnabled = cmdInst[4]->isEnabled();
        cmdInst[4]->setEnabled(false);
    });
    connect(Session, &InstrumentSession::OperationEnded, this,
            [this](bool released) { cmdInst[4]->setEnabled(released || m_setEnabled); });
    connect(Session, &InstrumentSession::PowerOffStarted, this, [this] { cmdInst[5]->setEnabled(false); });
    connect(Session, &InstrumentSession::PowerOffEnded, this, [this] {
        cmdInst[4]->setEnabled(m_setEnabled);
        cmdInst[5]->setEnabled(true);
    });
    tmrInter.setObjectName(QStringLiteral("tmrInter"));
}
