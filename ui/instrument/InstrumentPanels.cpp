#include "InstrumentPanels.h"

#include "frmMain.h"

InstrumentPanels::InstrumentPanels(frmMain& main)
    : QObject(&main)
    , Main(main)
{
}

void InstrumentPanels::ShowInstrumentInfo(clsInstrument&) { }
void InstrumentPanels::FillOptionPanel() { }
