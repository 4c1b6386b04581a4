#pragma once
// The Last Calibration panel's geometry rule (fraMenu(4)), in twips: the
// calibration frame over the bump-test frame, or the calibration frame alone
// while no bump test is kept.
#include "PanelLayout.h"

struct HistoryInput {
    double PanelLeft = 0, PanelTop = 120, PanelWidth = 0, PanelHeight = 0;
    bool BumpHistoryEmpty = false;
    double OptionHeight = 252;
    int HistoryCols = 2, BumpHistoryCols = 2;
};
struct HistoryFrameGeometry {
    TwipRect Frame;
    std::array<TwipRect, 3> Options{};
    TwipRect Table;
    TwipRect Print;
    ColumnWidths TableWidths;
};
struct HistoryGeometry {
    HistoryFrameGeometry Calibration; // fraMenu41
    HistoryFrameGeometry Bump;        // fraMenu42, laid out only when shown
    bool BumpVisible = false;
};
HistoryGeometry LayoutHistoryPanel(const HistoryInput& in);
ColumnWidths HistoryColumnWidths(int cols, double width);
