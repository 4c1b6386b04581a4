#pragma once
// The Instruments panel's geometry rule, in twips (see PanelLayout.h).
#include "PanelLayout.h"

// ---- Instruments panel (fraMenu(1)) ----
struct InstrumentsInput {
    double PanelWidth = 0, PanelHeight = 0;
    double CenterWidth = 2415, CenterHeight = 3015; // fraInstCeneter
    int BumpFunction = 0;
    QString Language;     // text 101
    int InstCols = 6;     // vfgInst
    int SensorCols = 5;   // vfgInstSensor
    int BumpCols = 5;     // vfgBump
    TwipRect LastBump;    // where vfgBump stands before the pass
};
struct InstrumentsGeometry {
    TwipRect Status;     // fraInst
    TwipRect Center;     // fraInstCeneter: Left, Top only
    TwipRect Inst;       // vfgInst
    TwipRect Bump;       // vfgBump, moved only when shown
    bool BumpVisible = false;
    TwipRect Sensor;     // vfgInstSensor
    ColumnWidths InstWidths, BumpWidths, SensorWidths;
};
InstrumentsGeometry LayoutInstrumentsPanel(const InstrumentsInput& in);
ColumnWidths SensorColumnWidths(int cols, double width);
