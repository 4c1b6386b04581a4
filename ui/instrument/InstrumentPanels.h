#pragma once
// The Instruments and Set panels' behaviour: instrument information, settings grid, upload and clock.
#include <QObject>

class frmMain;
class clsInstrument;
class InstrumentPanels : public QObject {
    Q_OBJECT
public:
    explicit InstrumentPanels(frmMain& main);
    void ShowInstrumentInfo(clsInstrument& instrument);
    void FillOptionPanel();
private:
    frmMain& Main;
};
