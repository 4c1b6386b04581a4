/*
 * Computes the panel's rectangles and column widths from plain numbers, without touching a
 * control. The status frame is placed first, and the other rectangles derive from it.
 */
#include "InstrumentsPanelLayout.h"

// ---- Instruments panel ----

ColumnWidths SensorColumnWidths(int cols, double width)
{
    ColumnWidths w = FirstAndShares(cols, width, 0.25, 0.75, cols - 1);
    // Overrides the last column's share with a fixed width; the test keeps cols - 1 from wrapping
    // around when there are no columns.
    if (cols > 0)
        w[static_cast<size_t>(cols - 1)] = 100;
    return w;
}

InstrumentsGeometry LayoutInstrumentsPanel(const InstrumentsInput& in)
{
    InstrumentsGeometry g;
    const double pw = in.PanelWidth, ph = in.PanelHeight;
    g.Status = {120, 240, pw * 0.25, ph * 0.45};
    const TwipRect& f = g.Status;
    g.Center = {f.Width / 2 - in.CenterWidth / 2, f.Height / 2 - in.CenterHeight / 2, in.CenterWidth,
                in.CenterHeight};
    const double l = f.Left + f.Width + 120;
    // For a panel 10000 wide the frame takes 2500, so the grids start at 2740 and are 7140 wide,
    // leaving 120 at the right.
    const double w = pw - f.Left - f.Width - 240;
    if (in.BumpFunction == 1) {
        // With a frame height of 3600, this grid spans 360 to 2040 and the bump grid 2160 to 3840,
        // level with the frame's bottom.
        g.Inst = {l, 360, w, f.Height / 2 - 120};
        g.Bump = {l, g.Inst.Height + 360 + 120, w, f.Height / 2 - 120};
        g.BumpVisible = true;
    } else {
        g.Inst = {l, 360, w, f.Height - 120};
        g.Bump = in.LastBump;
        g.BumpVisible = false;
    }
    g.InstWidths = UnchangedWidths(in.InstCols);
    g.BumpWidths = UnchangedWidths(in.BumpCols);
    if ((in.Language == QLatin1String("EN") || in.Language == QLatin1String("JP")) && in.InstCols == 6) {
        const double instF[5] = {0.19, 0.25, 0.12, 0.12, 0.12};
        const double bumpF[4] = {0.19, 0.25, 0.18, 0.18};
        for (int c = 0; c < 5; ++c)
            SetColumnWidth(g.InstWidths, c, g.Inst.Width * instF[c]);
        // set also while vfgBump is hidden, from the width it kept
        for (int c = 0; c < 4; ++c)
            SetColumnWidth(g.BumpWidths, c, g.Bump.Width * bumpF[c]);
    }
    g.Sensor = {120, f.Top + f.Height + 120, pw - 240, ph - f.Top - f.Height - 360};
    g.SensorWidths = SensorColumnWidths(in.SensorCols, g.Sensor.Width);
    return g;
}
