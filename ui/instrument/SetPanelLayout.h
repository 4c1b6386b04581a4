#pragma once
// The Set panel's geometry rule, in twips (see PanelLayout.h).
#include "PanelLayout.h"

// ---- Option panel (fraMenu(5)) ----
struct OptionInput {
    double PanelWidth = 0, PanelHeight = 0;
    double Center0Width = 2055, Center0Height = 3135; // fraOptionCenter0
    double Center1Width = 5895, Center1Height = 2595; // fraOptionCenter1
    double ButtonHeight = 372;                        // cmdOption(i)
    QString Language;
    int OptionCols = 0; // vfgOption
};
struct OptionGeometry {
    TwipRect Display;   // fraOption(0)
    TwipRect Center0;   // Left, Top only
    TwipRect Settings;  // fraOption(1)
    std::array<TwipRect, 4> Buttons{}; // cmdOption(0..3)
    TwipRect Center1;   // Left, Top only
    TwipRect Grid;      // vfgOption
    ColumnWidths GridWidths;
};
OptionGeometry LayoutOptionPanel(const OptionInput& in);
ColumnWidths OptionColumnWidths(int cols, double width, const QString& language);
