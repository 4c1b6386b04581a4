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
// Widths for cols columns, none set.
ColumnWidths UnchangedWidths(int cols);
// Column col's width, when the grid has that column.
void SetColumnWidth(ColumnWidths& w, int col, double twips);
// Column 0 gets `first` of the width, columns 1..lastShared share `rest` of
// it equally (divided by cols - 1).
ColumnWidths FirstAndShares(int cols, double width, double first, double rest, int lastShared);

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
