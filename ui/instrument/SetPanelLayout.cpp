/*
 * Works out, in twips, where the panel's frames, buttons and grid go. LayoutOptionPanel chains
 * each rectangle from the one before it, so the order of its steps matters, and ends by asking
 * OptionColumnWidths to share out the grid's width by language.
 */
#include "SetPanelLayout.h"

// ---- Option panel ----

ColumnWidths OptionColumnWidths(int cols, double width, const QString& language)
{
    double first = 0, rest = 0;
    if (language == QLatin1String("EN")) {
        first = 0.15;
        rest = 0.85;
    } else if (language == QLatin1String("JP")) {
        first = 0.13;
        rest = 0.87;
    } else {
        return UnchangedWidths(cols);
    }
    ColumnWidths w = FirstAndShares(cols, width, first, rest, cols - 1);
    // Overwrites the last column's share; with cols 0 the index would wrap to a huge size_t.
    if (cols > 0)
        w[static_cast<size_t>(cols - 1)] = 100;
    return w;
}

OptionGeometry LayoutOptionPanel(const OptionInput& in)
{
    OptionGeometry g;
    const double w = in.PanelWidth, h = in.PanelHeight;
    g.Display = {120, 240, w * 0.3, h * 0.7};
    const TwipRect& f0 = g.Display;
    // Relative to the frame itself, so f0.Left and f0.Top are left out.
    g.Center0 = {f0.Width / 2 - in.Center0Width / 2, f0.Height / 2 - in.Center0Height / 2, in.Center0Width,
                 in.Center0Height};
    // With w 10000 and h 8000 the buttons end at 5840, level with Display's bottom edge.
    g.Settings = {f0.Left + f0.Width + 120, 240, w - f0.Left - f0.Width - 360, f0.Height - in.ButtonHeight - 120};
    const TwipRect& f1 = g.Settings;
    const double top = f1.Top + f1.Height + 120;
    g.Buttons[0] = {f1.Left, top, f1.Width / 4.2, in.ButtonHeight};
    for (size_t k = 1; k < g.Buttons.size(); ++k)
        g.Buttons[k] = {g.Buttons[k - 1].Left + g.Buttons[k - 1].Width + 120, top, f1.Width / 4.2, in.ButtonHeight};
    g.Center1 = {f1.Width / 2 - in.Center1Width / 2, f1.Height / 2 - in.Center1Height / 2, in.Center1Width,
                 in.Center1Height};
    g.Grid = {120, f0.Top + f0.Height + 120, w - 240, h - f0.Top - f0.Height - 360};
    g.GridWidths = OptionColumnWidths(in.OptionCols, g.Grid.Width, in.Language);
    return g;
}
