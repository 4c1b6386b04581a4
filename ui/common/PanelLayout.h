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

// The column widths of a log's table by its column count, and of its
// two-column summary: the Log Browse panel's and the alarm-trend viewer's.
ColumnWidths BrowseColumnWidths(int cols, double width);
ColumnWidths SummaryColumnWidths(int cols, double width);
