#pragma once
// The Log Browse panel's geometry rules (fraMenu(3)), in twips, as pure
// functions.
#include "PanelLayout.h"

#include <array>

struct BrowseInput {
    double PanelWidth = 0, PanelHeight = 0;
    bool Table = true;          // optBrowse(0).Value
    bool Graph = false;         // optBrowse(1).Value
    bool SummaryVisible = false;
    bool GraphVisible = false;  // zelGraph.Visible before the pass
    TwipRect LastGraph;         // where the previous pass left zelGraph
    double OptionWidth = 855, OptionHeight = 252;  // optBrowse(0)
    double Option1Width = 855;                     // optBrowse(1)
    double EventWidth = 1215, EventHeight = 252;   // chkEvent
    double OutlineWidth = 1455;                    // chkOutline
    double CheckHeight = 252;                      // chkBrowse(0)
    double ZoomLabelWidth = 400;                   // lblTitle(1), sized to its caption
    int BrowseCols = 0, SummaryCols = 0;
};
struct BrowseGeometry {
    // visibilities set by the pass
    bool BrowseVisible = false, GraphVisible = false, ZoomVisible = false, TableChecksVisible = false;
    bool HideGraphChecks = false; // every chkBrowse hidden (Graph not selected)
    std::array<TwipRect, 2> Options{}; // optBrowse(0..1)
    TwipRect Event, Outline;
    TwipRect Summary;  // only when SummaryVisible
    TwipRect Browse;   // vfgBrowse
    TwipRect Graph;    // zelGraph (equals LastGraph when not moved)
    std::array<TwipRect, 7> GraphChecks{}; // chkBrowse(0..6): Left, Top only
    TwipRect ZoomLabel, Zoom;              // lblTitle(1), cmbBrowse: Left, Top only
    std::array<TwipRect, 5> Commands{};    // cmdBrowse(0..4); (1) untouched
    ColumnWidths BrowseWidths, SummaryWidths;
};
BrowseGeometry LayoutBrowsePanel(const BrowseInput& in);
