#pragma once
// The main window's geometry rules, in twips, as pure functions: the window
// frame with its command strip and the six panels. The window turns the
// results into pixels once (Twips.h); tests call these directly.
#include <QString>

#include <array>
#include <optional>
#include <vector>

struct TwipRect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool operator==(const TwipRect&) const = default;
};

// Column widths of a grid: one entry per column, nullopt where the rule
// leaves the column's width as it is.
using ColumnWidths = std::vector<std::optional<int>>;

// Twips to a whole column width, a half going to the even neighbour.
int WholeTwips(double v);

// Helpers of the panels' column rules.
// Every column's width left as it is.
ColumnWidths unchanged(int cols);
void setWidth(ColumnWidths& w, int col, double twips);
// Column 0 gets `first` of the width, columns 1..last share `rest` of it
// equally (divided by cols - 1).
ColumnWidths firstAndShares(int cols, double width, double first, double rest, int lastShared);

// ---- window frame and command strip ----
constexpr double MinWindowWidth = 11640;
constexpr double MinWindowHeight = 8250;
constexpr int StripButtonCount = 6;
constexpr int PanelCount = 6;

struct FrameGeometry {
    float Strip = 0;                                  // S, kept in single precision
    TwipRect Panel;                                   // every fraMenu(i)
    std::array<TwipRect, StripButtonCount> Buttons{}; // cmdInst(0..5)
};
FrameGeometry LayoutFrame(double scaleWidth, double scaleHeight);
// The outer size after the minimum-size rule.
void ClampWindowSize(double& width, double& height);
// Window size on the start whose settings file holds the count 1.
void FirstRunWindowSize(double screenWidth, double screenHeight, double& width, double& height);

// ---- Download panel (fraMenu(0)) ----
struct DownloadInput {
    double PanelWidth = 0, PanelHeight = 0;
    double StatusHeight = 612;    // fraDown(0)
    double LampWidth = 200;       // shpStatus(i)
    double TitleHeight = 225;     // lblTitle(0), sized to its text
    double AutoHeight = 852;      // fraDown(1)
    double CenterWidth = 5055;    // fraDown3Ceneter
    double CenterHeight = 975;
};
struct DownloadGeometry {
    TwipRect Status;                  // fraDown(0)
    std::array<TwipRect, 4> Lamps{};  // shpStatus(0..3): Left, Top only
    std::array<TwipRect, 4> LampLabels{}; // lblStatus(0), (1), (8), (9): Left, Top only
    TwipRect Title;                   // lblTitle(0): Left, Top only
    TwipRect Log;                     // rtbLog
    TwipRect Instrument;              // fraDown(3)
    TwipRect Center;                  // fraDown3Ceneter: Left, Top only
    TwipRect Auto;                    // fraDown(1)
    std::array<TwipRect, 2> AutoChecks{}; // chkAutoLoad(0..1)
    TwipRect Commands;                // fraDown(2)
    std::array<TwipRect, 6> Buttons{};    // cmdDown(0..5)
    TwipRect Import;                  // cmdInportDat
};
DownloadGeometry LayoutDownloadPanel(const DownloadInput& in);

// ---- Data panel (fraMenu(2)) ----
struct DataInput {
    double PanelWidth = 0, PanelHeight = 0;
    double CenterWidth = 2655, CenterHeight = 975; // fraLogCenter
    QString Language;
    int LogCols = 2; // vfgLog
};
struct DataGeometry {
    TwipRect Tree;     // tvwLog
    TwipRect Group;    // fraLog
    TwipRect Center;   // fraLogCenter: Left, Top only
    TwipRect List;     // lvwLog
    TwipRect Grid;     // vfgLog
    TwipRect Detail;   // cmdDetail
    TwipRect RawData;  // chkRawData: Left, Top only
    ColumnWidths GridWidths;
};
DataGeometry LayoutDataPanel(const DataInput& in);
ColumnWidths PropertyColumnWidths(int cols, double width, const QString& language);

// ---- Calibration history panel (fraMenu(4)) ----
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

// ---- Log browse panel (fraMenu(3)) ----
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
ColumnWidths BrowseColumnWidths(int cols, double width);
ColumnWidths SummaryColumnWidths(int cols, double width);
