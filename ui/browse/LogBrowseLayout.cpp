/*
 * Works out the place of each control on the panel from sizes measured beforehand, without
 * touching a widget. The pass runs downwards: the option row fixes the top of the summary or
 * table, the graph shares the table's top, the check boxes hang from the graph's bottom, and the
 * buttons and column widths follow from the table's width. A rectangle therefore has to be filled
 * before the lines that read it.
 */
#include "LogBrowseLayout.h"

BrowseGeometry LayoutBrowsePanel(const BrowseInput& in)
{
    BrowseGeometry g;
    const double w = in.PanelWidth, h = in.PanelHeight;
    // visibility by view
    g.BrowseVisible = in.Table;
    g.GraphVisible = in.Graph;
    g.HideGraphChecks = !in.Graph;
    g.ZoomVisible = in.Graph;
    g.TableChecksVisible = in.Table;
    // top row
    g.Options[0] = {120, 240, in.OptionWidth, in.OptionHeight};
    g.Options[1] = {g.Options[0].Left + g.Options[0].Width + 120, 240, in.Option1Width, in.OptionHeight};
    g.Event = {g.Options[1].Left + g.Options[1].Width + 120, 240, in.EventWidth, in.EventHeight};
    g.Outline = {g.Event.Left + g.Event.Width + 120, 240, in.OutlineWidth, in.EventHeight};
    // summary, table and graph
    const TwipRect& o = g.Options[0];
    const double t0 = o.Top + o.Height + 120;
    // With the summary shown and Graph not chosen, this old place stands, and the check boxes are
    // still positioned from it.
    g.Graph = in.LastGraph;
    if (in.SummaryVisible) {
        // With h = 6000 and an option height of 252, t0 is 612 and the summary 1800 high beside a
        // view; the table then starts at 2532 and is 3348 high, ending 120 above the panel's
        // bottom. The graph ends 800 above it, which leaves room for two rows of check boxes.
        g.Summary = {120, t0, w - 240, (in.Table || in.Graph) ? h * 0.3 : h * 0.8};
        const TwipRect& s = g.Summary;
        g.Browse = {120, s.Top + s.Height + 120, w - 240, h - s.Top - s.Height - 240};
        if (g.GraphVisible)
            g.Graph = {120, g.Browse.Top, g.Browse.Width, h - s.Top - s.Height - 920};
    } else {
        g.Browse = {120, t0, w - 240, h - o.Top - o.Height - 240};
        g.Graph = {120, g.Browse.Top, g.Browse.Width, h - o.Top - o.Height - 920};
    }
    // graph check boxes and zoom
    const double r1 = g.Graph.Top + g.Graph.Height + 120;
    g.GraphChecks[0] = {120, r1, 0, in.CheckHeight};
    g.GraphChecks[1] = {w / 4, r1, 0, 0};
    g.GraphChecks[2] = {w / 2, r1, 0, 0};
    g.GraphChecks[3] = {w * 3 / 4, r1, 0, 0};
    const double r2 = g.GraphChecks[0].Top + g.GraphChecks[0].Height;
    g.ZoomLabel = {120, r2, in.ZoomLabelWidth, 0};
    g.Zoom = {g.ZoomLabel.Left + g.ZoomLabel.Width + 240, r2, 0, 0};
    g.GraphChecks[4] = {w / 4, r2, 0, 0};
    g.GraphChecks[5] = {w / 2, r2, 0, 0};
    g.GraphChecks[6] = {w * 3 / 4, r2, 0, 0};
    // command buttons, right-aligned with the table
    const double b = g.Browse.Width * 0.12;
    g.Commands[4] = {g.Browse.Left + g.Browse.Width - b, 240, b, in.EventHeight};
    // The gap of 240 sets button 4 apart; 3, 2 and 0 touch one another.
    g.Commands[3] = {g.Commands[4].Left - g.Commands[4].Width - 240, 240, b, in.EventHeight};
    g.Commands[2] = {g.Commands[3].Left - g.Commands[3].Width, 240, b, in.EventHeight};
    g.Commands[0] = {g.Commands[2].Left - g.Commands[2].Width, 240, b, in.EventHeight};
    // column widths
    g.BrowseWidths = BrowseColumnWidths(in.BrowseCols, g.Browse.Width);
    g.SummaryWidths = in.SummaryVisible ? SummaryColumnWidths(in.SummaryCols, g.Summary.Width)
                                        : UnchangedWidths(in.SummaryCols);
    return g;
}
