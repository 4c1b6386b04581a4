/*
 * Computes window, strip, panel and column sizes in twips from plain numbers, without touching a
 * widget. The column rules start from UnchangedWidths and fill entries through SetColumnWidth, so
 * a column no rule names stays nullopt and keeps its width.
 */
#include "PanelLayout.h"

#include "Numeric.h"

int WholeTwips(double v) { return static_cast<int>(RoundHalfEven(v)); }

ColumnWidths UnchangedWidths(int cols) { return ColumnWidths(static_cast<size_t>(cols > 0 ? cols : 0)); }

// A column outside the grid is ignored, so a rule may name more columns than there are.
void SetColumnWidth(ColumnWidths& w, int col, double twips)
{
    if (col >= 0 && col < static_cast<int>(w.size()))
        w[static_cast<size_t>(col)] = WholeTwips(twips);
}

// With 5 columns, width 10000, first 0.26, rest 0.74 and lastShared 3, column 0 gets 2600, columns
// 1 to 3 get 7400 / 4 = 1850 each, and column 4 stays unset.
ColumnWidths FirstAndShares(int cols, double width, double first, double rest, int lastShared)
{
    ColumnWidths w = UnchangedWidths(cols);
    SetColumnWidth(w, 0, width * first);
    for (int c = 1; c <= lastShared; ++c)
        SetColumnWidth(w, c, width * rest / (cols - 1));
    return w;
}

// ---- window frame ----

FrameGeometry LayoutFrame(double scaleWidth, double scaleHeight)
{
    FrameGeometry g;
    g.Strip = static_cast<float>(scaleWidth * 0.12);
    const double s = g.Strip;
    g.Panel = {0, 120, scaleWidth - s - 240, scaleHeight - 180};
    // The 840 is 180 above the first button, five gaps of 120 and 60 below the last. At height
    // 8250 each button is 1235 high and the last ends at 8190, level with the panel's bottom edge
    // (120 + 8070).
    const double h = (scaleHeight - 840) / StripButtonCount;
    g.Buttons[0] = {scaleWidth - s - 120, 180, s, h};
    for (int k = 1; k < StripButtonCount; ++k) {
        const TwipRect& p = g.Buttons[static_cast<size_t>(k - 1)];
        g.Buttons[static_cast<size_t>(k)] = {g.Buttons[0].Left, p.Top + p.Height + 120, g.Buttons[0].Width,
                                             g.Buttons[0].Height};
    }
    return g;
}

void ClampWindowSize(double& width, double& height)
{
    if (width < MinWindowWidth)
        width = MinWindowWidth;
    if (height < MinWindowHeight)
        height = MinWindowHeight;
}

void FirstRunWindowSize(double screenWidth, double screenHeight, double& width, double& height)
{
    // A screen 14400 wide gives 11520, which is below the minimum, so the width becomes 11640.
    width = screenWidth * 0.8 > MinWindowWidth ? screenWidth * 0.8 : MinWindowWidth;
    height = screenHeight * 0.6 > MinWindowHeight ? screenHeight * 0.6 : MinWindowHeight;
}

ColumnWidths BrowseColumnWidths(int cols, double width)
{
    ColumnWidths w = UnchangedWidths(cols);
    auto set = [&](std::initializer_list<double> factors) {
        int c = 0;
        for (double f : factors)
            SetColumnWidth(w, c++, width * f);
    };
    // The factors are fractions of the whole width. Except with 8 columns, the last column is left
    // unset; a count outside 2 to 9 sets nothing.
    switch (cols) {
    case 2: set({0.29}); break;
    case 3: set({0.29, 0.71 / 2}); break;
    case 4: set({0.07, 0.22, 0.71 / 2}); break;
    case 5: set({0.1, 0.3, 0.2, 0.2}); break;
    case 6:
        SetColumnWidth(w, 0, width * 0.07);
        SetColumnWidth(w, 1, width * 0.19);
        for (int c = 2; c <= 4; ++c)
            SetColumnWidth(w, c, width * 0.74 / 4);
        break;
    case 7: set({0.07, 0.22, 0.14, 0.14, 0.14, 0.14}); break;
    case 8:
        SetColumnWidth(w, 0, width * 0.05);
        SetColumnWidth(w, 1, width * 0.19);
        for (int c = 2; c <= 7; ++c)
            SetColumnWidth(w, c, width * 0.75 / 6);
        break;
    case 9: set({0.05, 0.16, 0.07, 0.12, 0.12, 0.12, 0.12, 0.12}); break;
    default: break;
    }
    return w;
}

// A two-column summary sets only column 0, because lastShared is then 0.
ColumnWidths SummaryColumnWidths(int cols, double width) { return FirstAndShares(cols, width, 0.26, 0.74, cols - 2); }
