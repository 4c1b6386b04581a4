/*
 * Computes where the viewer's controls go, from the frame inward: the option buttons, an optional
 * summary, then the table or graph in the height left over. Later rectangles build on earlier
 * ones, so the order of the statements matters.
 */
#include "TrendViewLayout.h"

ColumnWidths TrendViewColumnWidths(int cols, double width)
{
    if (cols != 8)
        return BrowseColumnWidths(cols, width);
    ColumnWidths w(8);
    // The shares add up to the full width: 7, 19 and six equal parts of 74 percent.
    w[0] = WholeTwips(width * 0.07);
    w[1] = WholeTwips(width * 0.19);
    for (int c = 2; c < 8; ++c)
        w[c] = WholeTwips(width * 0.74 / 6);
    return w;
}

TrendViewGeometry LayoutTrendView(const TrendViewInput& in)
{
    TrendViewGeometry g;
    const double sw = in.InnerWidth, sh = in.InnerHeight;
    g.Frame = {0, 120, sw - 0.12 * sw - 240, sh - 180};
    const double fw = g.Frame.Width, fh = g.Frame.Height;
    g.HideChecks = !in.Graph;
    g.ZoomVisible = in.Graph;

    g.Options[0] = {120, 240, in.OptionWidth, in.OptionHeight};
    g.Options[1] = {g.Options[0].Left + g.Options[0].Width + 120, 240, in.OptionWidth, in.OptionHeight};
    g.Event = {g.Options[1].Left + g.Options[1].Width + 120, 240, in.EventWidth, in.EventHeight};
    const double b0 = g.Options[0].Top + g.Options[0].Height;
    double t = b0;
    if (in.SummaryVisible) {
        g.Summary = {120, b0 + 120, fw - 240, 0.3 * fh};
        t = g.Summary.Top + g.Summary.Height;
    }
    g.Browse = {120, t + 120, fw - 240, fh - t - 240};
    // The graph ends 680 twips above the table's bottom edge. With the default box height of 252,
    // the gap and two rows of boxes take 120 + 252 + 252 = 624 of them.
    g.Graph = {g.Browse.Left, g.Browse.Top, g.Browse.Width, fh - t - 920};

    const double r1 = g.Graph.Top + g.Graph.Height + 120;
    g.Checks[0] = {120, r1, 0, in.CheckHeight};
    g.Checks[1] = {fw / 4, r1, 0, 0};
    g.Checks[2] = {fw / 2, r1, 0, 0};
    g.Checks[3] = {3 * fw / 4, r1, 0, 0};
    const double r2 = r1 + in.CheckHeight;
    g.ZoomLabel = {120, r2, in.ZoomLabelWidth, 0};
    g.Zoom = {g.ZoomLabel.Left + g.ZoomLabel.Width + 240, r2, 0, 0};
    g.Checks[4] = {fw / 4, r2, 0, 0};
    g.Checks[5] = {fw / 2, r2, 0, 0};
    g.Checks[6] = {3 * fw / 4, r2, 0, 0};

    const double bw = 0.12 * g.Browse.Width;
    // Placed from right to left, starting flush with the table's right edge; 0 comes directly left
    // of 2 because 1 has no place.
    g.Commands[4] = {g.Browse.Left + g.Browse.Width - bw, 240, bw, in.EventHeight};
    g.Commands[3] = {g.Commands[4].Left - bw - 240, 240, bw, in.EventHeight};
    g.Commands[2] = {g.Commands[3].Left - bw, 240, bw, in.EventHeight};
    g.Commands[0] = {g.Commands[2].Left - bw, 240, bw, in.EventHeight};

    g.BrowseWidths = TrendViewColumnWidths(in.BrowseCols, g.Browse.Width);
    if (in.SummaryVisible)
        g.SummaryWidths = SummaryColumnWidths(in.SummaryCols, g.Summary.Width);
    else
        g.SummaryWidths.assign(in.SummaryCols > 0 ? in.SummaryCols : 0, std::nullopt);
    return g;
}
