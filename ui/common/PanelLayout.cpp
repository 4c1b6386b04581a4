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

// ---- Instruments panel ----

ColumnWidths SensorColumnWidths(int cols, double width)
{
    ColumnWidths w = FirstAndShares(cols, width, 0.25, 0.75, cols - 1);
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
    const double w = pw - f.Left - f.Width - 240;
    if (in.BumpFunction == 1) {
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
    g.Center0 = {f0.Width / 2 - in.Center0Width / 2, f0.Height / 2 - in.Center0Height / 2, in.Center0Width,
                 in.Center0Height};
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
