/*
 * Places the panel's boxes in one pass, in which later rectangles build on earlier ones: the
 * status box fixes the title, the title the log, and the log both the instrument box below it and
 * the two boxes on its right. Rectangles of controls inside a box count from that box's own
 * corner.
 */
#include "DownloadLayout.h"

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
    // With a panel height of 9000 and the default sizes, the log ends at 6207, so this box starts
    // at 6327 and is 2553 high, ending 120 above the panel's edge.
    g.Instrument = {120, r.Top + r.Height + 120, pw * 0.6, ph - r.Top - r.Height - 240};
    // automatic mode
    g.Auto = {r.Left + r.Width + 60, 240, pw - r.Width - 240, in.AutoHeight};
    g.AutoChecks[0] = {120, 240, g.Auto.Width - 240, g.Auto.Height / 5};
    g.AutoChecks[1] = {120, g.AutoChecks[0].Top + g.AutoChecks[0].Height + 60, g.Auto.Width - 240,
                       g.Auto.Height / 5};
    // command box and its buttons
    g.Commands = {r.Left + r.Width + 60, g.Auto.Top + g.Auto.Height, pw - r.Width - 240,
                  ph - g.Auto.Top - g.Auto.Height - 120};
    // A command box 5400 high gives h = 500 and a step of 620: button 5 starts at 3340 and the
    // import button at 4580.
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
