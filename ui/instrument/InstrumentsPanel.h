#pragma once
// The Instruments panel (fraMenu(1)): the connected instrument's identity,
// its last calibration and bump test with their due days, and the alarm
// points of gas channel 0.
#include "ShellPanel.h"

#include <array>

class QLabel;
class InstrumentSession;
class clsInstrument;

class InstrumentsPanel : public ShellPanel {
    Q_OBJECT
public:
    InstrumentsPanel(PanelContext& context, InstrumentSession& session, QWidget* window);

    void SetCaptions() override;
    void LayoutPanel(const TwipRect& panel) override;
    void Fill() override;

    void ShowInstrumentInfo(clsInstrument& instrument);

    // ---- controls ----
    ShellFrame* fraInst = nullptr;
    ShellFrame* fraInstCeneter = nullptr;
    std::array<QLabel*, 10> lblInst{};
    FlexGrid* vfgInst = nullptr;
    FlexGrid* vfgBump = nullptr;
    FlexGrid* vfgInstSensor = nullptr;

private:
    InstrumentSession& Session;
};
