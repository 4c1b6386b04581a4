#pragma once
// The alarm-trend viewer's geometry in twips, as a pure function of the
// window's inner size, the view chosen and the sizes the controls keep.
#include "PanelLayout.h"

#include <array>

struct TrendViewInput {
    double InnerWidth = 0, InnerHeight = 0; // SW, SH
    bool Graph = false;                     // optBrowse(1) set
    bool SummaryVisible = false;
    double OptionWidth = 1000, OptionHeight = 300; // optBrowse(0), (1)
    double EventWidth = 1500, EventHeight = 300;   // chkEvent
    double CheckHeight = 252;                      // chkBrowse(0)
    double ZoomLabelWidth = 500;                   // lblTitle(1), sized to its text
    int BrowseCols = 0, SummaryCols = 0;
};

struct TrendViewGeometry {
    TwipRect Frame;                        // fraMenu, in the window
    std::array<TwipRect, 2> Options{};     // the rest in the frame
    TwipRect Event;                        // chkEvent
    TwipRect Summary;                      // only when visible
    TwipRect Browse, Graph;
    std::array<TwipRect, 7> Checks{};      // Left and Top only
    TwipRect ZoomLabel, Zoom;              // Left and Top only
    std::array<TwipRect, 5> Commands{};    // (1) is not placed
    bool HideChecks = false;               // every chkBrowse hidden (Table chosen)
    bool ZoomVisible = false;
    ColumnWidths BrowseWidths, SummaryWidths;
};

TrendViewGeometry LayoutTrendView(const TrendViewInput& in);
// Column widths of the viewer's table (the browse panel's rule but for 8 columns).
ColumnWidths TrendViewColumnWidths(int cols, double width);
