/*
 * Turns the size and position of the panel into frame, button and table rectangles by pure
 * arithmetic, touching no widgets. LayoutHistoryPanel places the frames first, and
 * layoutHistoryFrame then fills each shown frame from the height it was given.
 */
#include "HistoryLayout.h"

ColumnWidths HistoryColumnWidths(int cols, double width) { return FirstAndShares(cols, width, 0.06, 0.94, cols - 2); }

namespace {
// x.Frame must be set before the call, since the table height comes from it. With pw 8000 and
// option height 252 the options start at 60, 2180 and 4300, and the table starts at 552 and ends
// 60 above the frame's bottom.
void layoutHistoryFrame(HistoryFrameGeometry& x, double pw, double optionHeight, int cols)
{
    const double ow = pw / 4;
    x.Options[0] = {60, 240, ow, optionHeight};
    x.Options[1] = {x.Options[0].Left + x.Options[0].Width + 120, 240, ow, optionHeight};
    x.Options[2] = {x.Options[1].Left + x.Options[1].Width + 120, 240, ow, optionHeight};
    const TwipRect& o = x.Options[0];
    x.Table = {60, o.Top + o.Height + 60, pw - 120, x.Frame.Height - o.Top - o.Height - 120};
    x.TableWidths = HistoryColumnWidths(cols, x.Table.Width);
    const TwipRect& q = x.Table;
    x.Print = {q.Left + q.Width - q.Width * 0.142, 240, q.Width * 0.142, o.Height};
}
} // namespace

HistoryGeometry LayoutHistoryPanel(const HistoryInput& in)
{
    HistoryGeometry g;
    const double pw = in.PanelWidth, ph = in.PanelHeight;
    if (in.BumpHistoryEmpty) {
        g.Calibration.Frame = {in.PanelLeft, in.PanelTop, pw, ph - 120};
        g.BumpVisible = false;
    } else {
        g.Calibration.Frame = {in.PanelLeft, in.PanelTop, pw, ph / 2};
        // Starts where the calibration frame ends and gives up 120, so both arrangements end at
        // the same height: with top 120 and height 6000, the frames span 120 to 3120 and 3120 to
        // 6000.
        g.Bump.Frame = {in.PanelLeft, g.Calibration.Frame.Height + in.PanelTop, pw, ph / 2 - 120};
        g.BumpVisible = true;
    }
    layoutHistoryFrame(g.Calibration, pw, in.OptionHeight, in.HistoryCols);
    if (g.BumpVisible)
        layoutHistoryFrame(g.Bump, pw, in.OptionHeight, in.BumpHistoryCols);
    return g;
}
