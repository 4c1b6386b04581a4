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
