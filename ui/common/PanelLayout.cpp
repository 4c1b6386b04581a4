#include "PanelLayout.h"

#include "Numeric.h"

int WholeTwips(double v) { return static_cast<int>(RoundHalfEven(v)); }

ColumnWidths UnchangedWidths(int cols) { return ColumnWidths(static_cast<size_t>(cols > 0 ? cols : 0)); }

void SetColumnWidth(ColumnWidths& w, int col, double twips)
{
    if (col >= 0 && col < static_cast<int>(w.size()))
        w[static_cast<size_t>(col)] = WholeTwips(twips);
}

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
    width = screenWidth * 0.8 > MinWindowWidth ? screenWidth * 0.8 : MinWindowWidth;
    height = screenHeight * 0.6 > MinWindowHeight ? screenHeight * 0.6 : MinWindowHeight;
}
