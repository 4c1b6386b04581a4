#include "PanelLayout.h"

#include "Numeric.h"

int WholeTwips(double v) { return static_cast<int>(RoundHalfEven(v)); }

ColumnWidths unchanged(int cols) { return ColumnWidths(static_cast<size_t>(cols > 0 ? cols : 0)); }

void setWidth(ColumnWidths& w, int col, double twips)
{
    if (col >= 0 && col < static_cast<int>(w.size()))
        w[static_cast<size_t>(col)] = WholeTwips(twips);
}

ColumnWidths firstAndShares(int cols, double width, double first, double rest, int lastShared)
{
    ColumnWidths w = unchanged(cols);
    setWidth(w, 0, width * first);
    for (int c = 1; c <= lastShared; ++c)
        setWidth(w, c, width * rest / (cols - 1));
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

// ---- Download panel ----

DownloadGeometry LayoutDownloadPanel(const DownloadInput& in)
{
    DownloadGeometry g;
    const double pw = in.PanelWidth, ph = in.PanelHeight;
    // status box and lamps
    g.Status = {120, 240, pw * 0.6, in.StatusHeight};
    const double bw = g.Status.Width;
    const double lampLefts[4] = {120, bw / 4, bw / 2, bw * 3 / 4};
    for (size_t i = 0; i < 4; ++i) {
        g.Lamps[i] = {lampLefts[i], 240, in.LampWidth, in.LampWidth};
        g.LampLabels[i] = {lampLefts[i] + in.LampWidth + 60, 240, 0, 0};
    }
    // title and information box
    g.Title = {120, g.Status.Top + g.Status.Height + 60, 0, in.TitleHeight};
    g.Log = {120, g.Title.Top + in.TitleHeight + 120, pw * 0.6, ph * 0.55};
    // instrument box
    const TwipRect& r = g.Log;
    g.Instrument = {120, r.Top + r.Height + 120, pw * 0.6, ph - r.Top - r.Height - 240};
    // automatic mode
    g.Auto = {r.Left + r.Width + 60, 240, pw - r.Width - 240, in.AutoHeight};
    g.AutoChecks[0] = {120, 240, g.Auto.Width - 240, g.Auto.Height / 5};
    g.AutoChecks[1] = {120, g.AutoChecks[0].Top + g.AutoChecks[0].Height + 60, g.Auto.Width - 240,
                       g.Auto.Height / 5};
    // command box and its buttons
    g.Commands = {r.Left + r.Width + 60, g.Auto.Top + g.Auto.Height, pw - r.Width - 240,
                  ph - g.Auto.Top - g.Auto.Height - 120};
    const double h = (g.Commands.Height - 900) / 9;
    g.Buttons[0] = {120, 240, g.Commands.Width - 240, h};
    for (size_t k = 1; k < g.Buttons.size(); ++k)
        g.Buttons[k] = {120, g.Buttons[k - 1].Top + g.Buttons[k - 1].Height + 120, g.Buttons[0].Width,
                        g.Buttons[0].Height};
    // ID block, centred and raised by 240
    g.Center = {g.Instrument.Width / 2 - in.CenterWidth / 2, g.Instrument.Height / 2 - in.CenterHeight / 2 - 240,
                in.CenterWidth, in.CenterHeight};
    // import button, two slots below cmdDown(5)
    const TwipRect& b5 = g.Buttons[5];
    g.Import = {120, b5.Top + 2 * (b5.Height + 120), g.Buttons[0].Width, g.Buttons[0].Height};
    return g;
}

// ---- Data panel ----

ColumnWidths PropertyColumnWidths(int cols, double width, const QString& language)
{
    const bool en = language == QLatin1String("EN");
    switch (cols) {
    case 2: return firstAndShares(cols, width, 0.3, 0, 0);
    case 3: return firstAndShares(cols, width, 0.3, 0.7, 1);
    case 4: return firstAndShares(cols, width, 0.3, 0.7, 2);
    case 5: return en ? firstAndShares(cols, width, 0.25, 0.7, 3) : firstAndShares(cols, width, 0.2, 0.8, 3);
    default: return unchanged(cols);
    }
}

DataGeometry LayoutDataPanel(const DataInput& in)
{
    DataGeometry g;
    const double pw = in.PanelWidth, ph = in.PanelHeight;
    g.Tree = {120, 240, pw * 0.35, ph * 0.75};
    const TwipRect& t = g.Tree;
    g.Group = {120, t.Top + t.Height, t.Width, ph - t.Top - t.Height - 120};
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

// ---- Calibration history panel ----

ColumnWidths HistoryColumnWidths(int cols, double width) { return firstAndShares(cols, width, 0.06, 0.94, cols - 2); }

namespace {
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
        g.Bump.Frame = {in.PanelLeft, g.Calibration.Frame.Height + in.PanelTop, pw, ph / 2 - 120};
        g.BumpVisible = true;
    }
    layoutHistoryFrame(g.Calibration, pw, in.OptionHeight, in.HistoryCols);
    if (g.BumpVisible)
        layoutHistoryFrame(g.Bump, pw, in.OptionHeight, in.BumpHistoryCols);
    return g;
}

// ---- Log browse panel ----

ColumnWidths BrowseColumnWidths(int cols, double width)
{
    ColumnWidths w = unchanged(cols);
    auto set = [&](std::initializer_list<double> factors) {
        int c = 0;
        for (double f : factors)
            setWidth(w, c++, width * f);
    };
    switch (cols) {
    case 2: set({0.29}); break;
    case 3: set({0.29, 0.71 / 2}); break;
    case 4: set({0.07, 0.22, 0.71 / 2}); break;
    case 5: set({0.1, 0.3, 0.2, 0.2}); break;
    case 6:
        setWidth(w, 0, width * 0.07);
        setWidth(w, 1, width * 0.19);
        for (int c = 2; c <= 4; ++c)
            setWidth(w, c, width * 0.74 / 4);
        break;
    case 7: set({0.07, 0.22, 0.14, 0.14, 0.14, 0.14}); break;
    case 8:
        setWidth(w, 0, width * 0.05);
        setWidth(w, 1, width * 0.19);
        for (int c = 2; c <= 7; ++c)
            setWidth(w, c, width * 0.75 / 6);
        break;
    case 9: set({0.05, 0.16, 0.07, 0.12, 0.12, 0.12, 0.12, 0.12}); break;
    default: break;
    }
    return w;
}

ColumnWidths SummaryColumnWidths(int cols, double width) { return firstAndShares(cols, width, 0.26, 0.74, cols - 2); }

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
    g.Graph = in.LastGraph;
    if (in.SummaryVisible) {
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
    g.Commands[3] = {g.Commands[4].Left - g.Commands[4].Width - 240, 240, b, in.EventHeight};
    g.Commands[2] = {g.Commands[3].Left - g.Commands[3].Width, 240, b, in.EventHeight};
    g.Commands[0] = {g.Commands[2].Left - g.Commands[2].Width, 240, b, in.EventHeight};
    // column widths
    g.BrowseWidths = BrowseColumnWidths(in.BrowseCols, g.Browse.Width);
    g.SummaryWidths = in.SummaryVisible ? SummaryColumnWidths(in.SummaryCols, g.Summary.Width)
                                        : unchanged(in.SummaryCols);
    return g;
}
