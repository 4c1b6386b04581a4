/*
 * Works out in twips, from the panel's size, where the Data panel's controls go; later rectangles
 * build on earlier ones, so the order of the steps matters and a changed figure moves what
 * follows.
 */
#include "LogLibraryLayout.h"

ColumnWidths PropertyColumnWidths(int cols, double width, const QString& language)
{
    const bool en = language == QLatin1String("EN");
    switch (cols) {
    case 2: return FirstAndShares(cols, width, 0.3, 0, 0);
    case 3: return FirstAndShares(cols, width, 0.3, 0.7, 1);
    case 4: return FirstAndShares(cols, width, 0.3, 0.7, 2);
    case 5: return en ? FirstAndShares(cols, width, 0.25, 0.7, 3) : FirstAndShares(cols, width, 0.2, 0.8, 3);
    default: return UnchangedWidths(cols);
    }
}

DataGeometry LayoutDataPanel(const DataInput& in)
{
    DataGeometry g;
    const double pw = in.PanelWidth, ph = in.PanelHeight;
    g.Tree = {120, 240, pw * 0.35, ph * 0.75};
    const TwipRect& t = g.Tree;
    // The box takes what the tree leaves below it, less 120: a panel 8000 high gives a tree 6000
    // high ending at 6240, and a box of 1640.
    g.Group = {120, t.Top + t.Height, t.Width, ph - t.Top - t.Height - 120};
    // Relative to the group box, the parent of fraLogCenter, not to the panel.
    g.Center = {g.Group.Width / 2 - in.CenterWidth / 2, g.Group.Height / 2 - in.CenterHeight / 2, in.CenterWidth,
                in.CenterHeight};
    g.List = {t.Left + t.Width + 120, 240, pw - t.Left - t.Width - 240, ph * 0.42};
    g.Grid = {t.Left + t.Width + 120, g.List.Top + g.List.Height + 120, g.List.Width, ph * 0.42};
    const TwipRect& gr = g.Grid;
    g.Detail = {t.Left + t.Width + 180 + gr.Width * 0.48 / 2, gr.Top + gr.Height + 240, gr.Width * 0.48,
                ph - gr.Top - gr.Height - 480};
    g.RawData = {g.Detail.Left + g.Detail.Width + 100, g.Detail.Top, 1215, 465};
    g.GridWidths = PropertyColumnWidths(in.LogCols, gr.Width, in.Language);
    return g;
}
