// Geometry rules of the main window, checked on the pure twip functions.
#include "LogLibraryLayout.h"
#include "HistoryLayout.h"
#include "DownloadLayout.h"
#include "PanelLayout.h"
#include "LogBrowseLayout.h"
#include "InstrumentsPanelLayout.h"
#include "SetPanelLayout.h"

#include <gtest/gtest.h>

namespace {
// EXPECT_DOUBLE_EQ allows a difference of four units in the last place, so expected values may be
// written as formulas. A failure is reported at the helper's own line, the same for every caller,
// so the trace text is what tells which control was wrong.
void ExpectRect(const TwipRect& r, double l, double t, double w, double h, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_DOUBLE_EQ(r.Left, l);
    EXPECT_DOUBLE_EQ(r.Top, t);
    EXPECT_DOUBLE_EQ(r.Width, w);
    EXPECT_DOUBLE_EQ(r.Height, h);
}
// For controls whose size is not checked: only the corner is compared, so a wrong width or height
// passes unnoticed here.
void ExpectPos(const TwipRect& r, double l, double t, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_DOUBLE_EQ(r.Left, l);
    EXPECT_DOUBLE_EQ(r.Top, t);
}
// An entry holding keep means that the layout sets no width for that column. The expected lists
// must therefore match in length as well as in values.
ColumnWidths Cols(std::initializer_list<std::optional<int>> v) { return ColumnWidths(v); }
constexpr std::nullopt_t keep = std::nullopt;
} // namespace

TEST(ShellLayout, FrameAndStripAt12000x8040)
{
    // The strip is 12% of the width, 1440. The panel gets 12000 - 1440 - 240 = 10320, and the
    // buttons start 120 to its right, at 10440.
    const FrameGeometry g = LayoutFrame(12000, 8040);
    EXPECT_FLOAT_EQ(g.Strip, 1440.f);
    ExpectRect(g.Panel, 0, 120, 10320, 7860, "panel");
    ExpectRect(g.Buttons[0], 10440, 180, 1440, 1200, "cmdInst(0)");
    // The button pitch is 1320, a height of 1200 plus a gap of 120. Six heights and five gaps fill
    // 7800, which is the 8040 less 180 above and 60 below.
    const double tops[6] = {180, 1500, 2820, 4140, 5460, 6780};
    for (int k = 0; k < 6; ++k)
        ExpectRect(g.Buttons[k], 10440, tops[k], 1440, 1200, "strip button");
    EXPECT_DOUBLE_EQ(g.Buttons[5].Top + g.Buttons[5].Height, 8040 - 60);
}

TEST(ShellLayout, StripWidthIsSinglePrecision)
{
    // 12345 * 0.12 = 1481.4 is not a float; the panel width uses the float.
    const FrameGeometry g = LayoutFrame(12345, 9000);
    // The cast must stay. The float nearest 1481.4 differs from the double by far more than
    // EXPECT_DOUBLE_EQ tolerates, so a layout computed purely in double would fail the two width
    // checks below.
    const float s = static_cast<float>(12345 * 0.12);
    EXPECT_EQ(g.Strip, s);
    EXPECT_DOUBLE_EQ(g.Panel.Width, 12345 - static_cast<double>(s) - 240);
    EXPECT_DOUBLE_EQ(g.Buttons[0].Width, static_cast<double>(s));
}

TEST(ShellLayout, WindowSizeRules)
{
    // Each side is raised to its own minimum, 11640 wide and 8250 high, independently of the
    // other: 11000 x 9000 changes only in width, 12000 x 8000 only in height. Larger sizes pass
    // through unchanged.
    struct Case {
        double w, h, ew, eh;
    } cases[] = {{11000, 9000, 11640, 9000}, {12000, 8000, 12000, 8250}, {5, 5, 11640, 8250}, {20000, 10000, 20000, 10000}};
    for (const auto& c : cases) {
        double w = c.w, h = c.h;
        // The clamp works in place, so w and h are fresh copies and the case keeps its input.
        ClampWindowSize(w, h);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
    double w = 0, h = 0;
    // The first size is 80% of the screen width and 60% of its height: 28800 * 0.8 = 23040 and
    // 16200 * 0.6 = 9720.
    FirstRunWindowSize(28800, 16200, w, h); // 1920 x 1080 at 15 twips a pixel
    EXPECT_DOUBLE_EQ(w, 23040);
    EXPECT_DOUBLE_EQ(h, 9720);
    // Here the shares give 9600 x 5400, both below the minimum, so both sides are raised.
    FirstRunWindowSize(12000, 9000, w, h); // small screen: the minimum
    EXPECT_DOUBLE_EQ(w, 11640);
    EXPECT_DOUBLE_EQ(h, 8250);
}

TEST(ShellLayout, DownloadPanelAt10320x7860)
{
    DownloadInput in;
    in.PanelWidth = 10320;
    in.PanelHeight = 7860;
    const DownloadGeometry g = LayoutDownloadPanel(in);
    ExpectRect(g.Status, 120, 240, 6192, 612, "fraDown(0)");
    // Lamps sit at quarters of the status width, 6192 / 4 = 1548, except the first, which is at
    // 120 instead of 0. Each label starts 260 to the right of its lamp.
    const double lamps[4] = {120, 1548, 3096, 4644};
    const double labels[4] = {380, 1808, 3356, 4904};
    for (int i = 0; i < 4; ++i) {
        ExpectPos(g.Lamps[i], lamps[i], 240, "shpStatus");
        ExpectPos(g.LampLabels[i], labels[i], 240, "lamp label");
    }
    ExpectPos(g.Title, 120, 912, "lblTitle(0)");
    // The log takes 55% of the panel height, 7860 * 0.55 = 4323. The instrument box starts 120
    // below it, at 5700, and takes what is left down to a margin of 120.
    ExpectRect(g.Log, 120, 1257, 6192, 4323, "rtbLog");
    ExpectRect(g.Instrument, 120, 5700, 6192, 2040, "fraDown(3)");
    ExpectRect(g.Auto, 6372, 240, 3888, 852, "fraDown(1)");
    ExpectRect(g.AutoChecks[0], 120, 240, 3648, 852 / 5.0, "chkAutoLoad(0)");
    ExpectRect(g.AutoChecks[1], 120, 240 + 852 / 5.0 + 60, 3648, 852 / 5.0, "chkAutoLoad(1)");
    ExpectRect(g.Commands, 6372, 1092, 3888, 6648, "fraDown(2)");
    // Nine button heights and 900 twips of fixed spacing make up the command frame, giving about
    // 638.67 a button. Tops are relative to that frame, not to the panel.
    const double h = (6648 - 900) / 9.0;
    for (int k = 0; k < 6; ++k)
        ExpectRect(g.Buttons[k], 120, 240 + k * (h + 120), 3648, h, "cmdDown");
    ExpectPos(g.Center, 568.5, 292.5, "fraDown3Ceneter");
    // slot 7 of the button pitch
    ExpectRect(g.Import, 120, 240 + 7 * (h + 120), 3648, h, "cmdInportDat");
}

TEST(ShellLayout, DownloadTallerTitleShortensInstrumentBox)
{
    DownloadInput in;
    in.PanelWidth = 10320;
    in.PanelHeight = 7860;
    // The title is 100 taller than the height behind the previous test's numbers. The log moves
    // down by 100 but keeps its height, so the instrument box absorbs the change, 2040 to 1940,
    // and its bottom edge stays put.
    in.TitleHeight = 325;
    const DownloadGeometry g = LayoutDownloadPanel(in);
    EXPECT_DOUBLE_EQ(g.Log.Top, 1357);
    EXPECT_DOUBLE_EQ(g.Log.Height, 4323);
    EXPECT_DOUBLE_EQ(g.Instrument.Height, 1940);
    EXPECT_DOUBLE_EQ(g.Instrument.Top + g.Instrument.Height, 7860 - 120);
}

TEST(ShellLayout, InstrumentsPanelTablesByBumpFunction)
{
    InstrumentsInput in;
    in.PanelWidth = 10320;
    in.PanelHeight = 7860;
    in.Language = "EN";
    // A rectangle no layout would produce, so that finding it in the result proves the old
    // position was passed through and not computed.
    in.LastBump = {1, 2, 3, 4};
    // Only the value 1 shows the second table; 2 is included to catch a test for nonzero.
    for (int bump : {0, 1, 2}) {
        in.BumpFunction = bump;
        const InstrumentsGeometry g = LayoutInstrumentsPanel(in);
        ExpectRect(g.Status, 120, 240, 2580, 3537, "fraInst");
        // The status frame is 25% by 45% of the panel. A block of 2415 x 3015 is centred in it, at
        // 82.5, 261.
        ExpectPos(g.Center, 2580 / 2.0 - 2415 / 2.0, 3537 / 2.0 - 3015 / 2.0, "fraInstCeneter");
        const double l = 120 + 2580 + 120, w = 10320 - 120 - 2580 - 240;
        if (bump == 1) {
            EXPECT_TRUE(g.BumpVisible);
            // Split, each table is 1648.5 high: the first runs from 360 to 2008.5, the second from
            // 2128.5 to 3777. That is the bottom of the status frame, and the single table below
            // ends there too.
            ExpectRect(g.Inst, l, 360, w, 3537 / 2.0 - 120, "vfgInst");
            ExpectRect(g.Bump, l, 3537 / 2.0 - 120 + 480, w, 3537 / 2.0 - 120, "vfgBump");
            EXPECT_DOUBLE_EQ(g.Bump.Top + g.Bump.Height, 240 + 3537);
        } else {
            EXPECT_FALSE(g.BumpVisible);
            ExpectRect(g.Inst, l, 360, w, 3537 - 120, "vfgInst alone");
            EXPECT_EQ(g.Bump, in.LastBump);
        }
        ExpectRect(g.Sensor, 120, 240 + 3537 + 120, 10080, 7860 - 240 - 3537 - 360, "vfgInstSensor");
    }
}

TEST(ShellLayout, InstrumentsColumnWidths)
{
    // calibration and bump tables 12000 wide: the last column of each keeps its width
    InstrumentsInput in;
    in.BumpFunction = 1;
    // W = P.W - F.Left - F.Width - 240 = 0.75 P.W - 360 = 12000
    in.PanelWidth = (12000 + 360) / 0.75;
    in.PanelHeight = 8000;
    for (const char* lang : {"EN", "JP"}) {
        in.Language = lang;
        const InstrumentsGeometry g = LayoutInstrumentsPanel(in);
        ASSERT_DOUBLE_EQ(g.Inst.Width, 12000);
        // The shares are 19%, 25% and three times 12%; the bump table uses 19%, 25% and twice 18%.
        EXPECT_EQ(g.InstWidths, Cols({2280, 3000, 1440, 1440, 1440, keep}));
        EXPECT_EQ(g.BumpWidths, Cols({2280, 3000, 2160, 2160, keep}));
    }
    // Language codes are matched with case, so "en" is neither known language and no width is set.
    in.Language = "en";
    EXPECT_EQ(LayoutInstrumentsPanel(in).InstWidths, Cols({keep, keep, keep, keep, keep, keep}));
    in.Language = "EN";
    // The widths are defined for six calibration columns. With another count neither table gets
    // widths, not even the bump table, whose own count did not change.
    in.InstCols = 7;
    const InstrumentsGeometry g = LayoutInstrumentsPanel(in);
    EXPECT_EQ(g.InstWidths, ColumnWidths(7));
    EXPECT_EQ(g.BumpWidths, ColumnWidths(5));
    // hidden bump table: widths follow the width it kept
    in.InstCols = 6;
    in.BumpFunction = 0;
    in.LastBump = {0, 0, 1000, 500};
    // 19%, 25% and 18% of the kept 1000, although the visible calibration table is far wider.
    EXPECT_EQ(LayoutInstrumentsPanel(in).BumpWidths, Cols({190, 250, 180, 180, keep}));

    // The first column gets 25%, the rest share 75% over four columns, and the last is then fixed
    // at 100. With a single column the rule for the last one wins.
    EXPECT_EQ(SensorColumnWidths(5, 12000), Cols({3000, 2250, 2250, 2250, 100}));
    EXPECT_EQ(SensorColumnWidths(1, 12000), Cols({100}));
}

TEST(ShellLayout, DataPanelAt14400x7500)
{
    DataInput in;
    in.PanelWidth = 14400;
    in.PanelHeight = 7500;
    in.Language = "EN";
    const DataGeometry g = LayoutDataPanel(in);
    // The tree takes 35% of the width and 75% of the height. The group box adjoins it without a
    // gap and runs down to 120 above the panel's bottom: 7500 - 5865 - 120 = 1515.
    ExpectRect(g.Tree, 120, 240, 5040, 5625, "tvwLog");
    ExpectRect(g.Group, 120, 5865, 5040, 1515, "fraLog");
    ExpectPos(g.Center, 5040 / 2.0 - 2655 / 2.0, 1515 / 2.0 - 975 / 2.0, "fraLogCenter");
    ExpectRect(g.List, 5280, 240, 9000, 3150, "lvwLog");
    ExpectRect(g.Grid, 5280, 3510, 9000, 3150, "vfgLog");
    ExpectRect(g.Detail, 7500, 6900, 4320, 360, "cmdDetail");
    ExpectPos(g.RawData, 11920, 6900, "chkRawData");
    EXPECT_EQ(g.GridWidths, Cols({2700, keep}));
}

TEST(ShellLayout, PropertyColumnWidthsByLanguage)
{
    // At a width of 9000 the first column gets 30%, and 70% is divided by the number of the
    // others: 6300 / 3 = 2100 for four columns. Five columns differ by language: "EN" uses 25% and
    // 17.5%, anything else 20% throughout. Counts outside 2 to 5 set nothing.
    struct Case {
        int cols;
        const char* lang;
        ColumnWidths expected;
    } cases[] = {
        {2, "EN", {2700, keep}},
        {2, "JP", {2700, keep}},
        {3, "EN", {2700, 3150, keep}},
        {4, "JP", {2700, 2100, 2100, keep}},
        {5, "EN", {2250, 1575, 1575, 1575, keep}},
        {5, "JP", {1800, 1800, 1800, 1800, keep}},
        {5, "xx", {1800, 1800, 1800, 1800, keep}},
        {1, "EN", {keep}},
        {6, "EN", ColumnWidths(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cols);
        EXPECT_EQ(PropertyColumnWidths(c.cols, 9000, c.lang), c.expected);
    }
}

TEST(ShellLayout, HistoryPanelBothFrames)
{
    HistoryInput in;
    in.PanelWidth = 15120;
    in.PanelHeight = 7200;
    in.HistoryCols = 9;
    in.BumpHistoryCols = 6;
    const HistoryGeometry g = LayoutHistoryPanel(in);
    EXPECT_TRUE(g.BumpVisible);
    // The calibration frame takes half the height, 3600, below a top margin of 120. The bump frame
    // gets the other half less that margin, so it ends exactly at 7200.
    ExpectRect(g.Calibration.Frame, 0, 120, 15120, 3600, "fraMenu41");
    ExpectRect(g.Calibration.Table, 60, 552, 15000, 2988, "vfgHistory");
    ExpectRect(g.Bump.Frame, 0, 3720, 15120, 3480, "fraMenu42");
    ExpectRect(g.Bump.Table, 60, 552, 15000, 2868, "vfgBumpHistory");
    // Options and print button have coordinates relative to their own frame, so both frames expect
    // the same numbers although the second lies 3600 lower.
    for (const HistoryFrameGeometry* f : {&g.Calibration, &g.Bump}) {
        ExpectRect(f->Options[0], 60, 240, 3780, 252, "opt 0");
        ExpectRect(f->Options[1], 3960, 240, 3780, 252, "opt 1");
        ExpectRect(f->Options[2], 7860, 240, 3780, 252, "opt 2");
        ExpectRect(f->Print, 12930, 240, 2130, 252, "print");
    }
    // 14100 / 8 = 1762.5 goes to the even 1762
    EXPECT_EQ(g.Calibration.TableWidths, Cols({900, 1762, 1762, 1762, 1762, 1762, 1762, 1762, keep}));
    EXPECT_EQ(g.Bump.TableWidths, Cols({900, 2820, 2820, 2820, 2820, keep}));
}

TEST(ShellLayout, HistoryPanelCalibrationAlone)
{
    HistoryInput in;
    in.PanelWidth = 15120;
    in.PanelHeight = 7200;
    // With no bump history the calibration frame takes the full height below the margin, 7200 -
    // 120 = 7080, and its table grows to 7080 - 612 = 6468.
    in.BumpHistoryEmpty = true;
    const HistoryGeometry g = LayoutHistoryPanel(in);
    EXPECT_FALSE(g.BumpVisible);
    ExpectRect(g.Calibration.Frame, 0, 120, 15120, 7080, "fraMenu41");
    EXPECT_DOUBLE_EQ(g.Calibration.Table.Width, 15000);
    EXPECT_DOUBLE_EQ(g.Calibration.Table.Height, 6468);
    EXPECT_EQ(HistoryColumnWidths(2, 15000), Cols({900, keep}));
    // A lone column gets the 6% of the first column, unlike the sensor table, where the fixed
    // width of the last one wins.
    EXPECT_EQ(HistoryColumnWidths(1, 15000), Cols({900}));
}

TEST(ShellLayout, BrowseTableWithoutSummary)
{
    BrowseInput in;
    in.PanelWidth = 10320;
    in.PanelHeight = 7860;
    in.Table = true;
    in.Graph = false;
    const BrowseGeometry g = LayoutBrowsePanel(in);
    EXPECT_TRUE(g.BrowseVisible);
    EXPECT_FALSE(g.GraphVisible);
    EXPECT_TRUE(g.HideGraphChecks);
    EXPECT_FALSE(g.ZoomVisible);
    EXPECT_TRUE(g.TableChecksVisible);
    ExpectPos(g.Options[0], 120, 240, "optBrowse(0)");
    ExpectPos(g.Options[1], 1095, 240, "optBrowse(1)");
    ExpectPos(g.Event, 2070, 240, "chkEvent");
    ExpectPos(g.Outline, 3405, 240, "chkOutline");
    ExpectRect(g.Browse, 120, 612, 10080, 7860 - 732, "vfgBrowse");
    EXPECT_DOUBLE_EQ(g.Browse.Top + g.Browse.Height, 7860 - 120);
    // the hidden graph still moves to the table's place
    ExpectRect(g.Graph, 120, 612, 10080, 7860 - 1412, "zelGraph");
    EXPECT_DOUBLE_EQ(g.Graph.Top + g.Graph.Height, 7860 - 800);
    // The check boxes hang 120 below the graph, and their second row, 252 lower, also holds the
    // zoom controls. That is why the graph stops 800 short of the bottom while the table stops at
    // 120.
    const double r1 = 7860 - 800 + 120;
    ExpectPos(g.GraphChecks[0], 120, r1, "chkBrowse(0)");
    ExpectPos(g.GraphChecks[3], 7740, r1, "chkBrowse(3)");
    ExpectPos(g.GraphChecks[6], 7740, r1 + 252, "chkBrowse(6)");
    ExpectPos(g.ZoomLabel, 120, r1 + 252, "lblTitle(1)");
    ExpectPos(g.Zoom, 120 + 400 + 240, r1 + 252, "cmbBrowse");
    // The buttons are placed from the right edge, each 12% of the table width. A gap of 240
    // separates return from summary; summary, export and print then touch one another.
    const double b = 10080 * 0.12;
    ExpectRect(g.Commands[4], 120 + 10080 - b, 240, b, 252, "return");
    ExpectRect(g.Commands[3], 120 + 10080 - 2 * b - 240, 240, b, 252, "summary");
    ExpectRect(g.Commands[2], 120 + 10080 - 3 * b - 240, 240, b, 252, "export");
    ExpectRect(g.Commands[0], 120 + 10080 - 4 * b - 240, 240, b, 252, "print");
}

TEST(ShellLayout, BrowseGraphWithSummaryAndSummaryOnly)
{
    BrowseInput in;
    in.PanelWidth = 10320;
    in.PanelHeight = 7860;
    in.Table = false;
    in.Graph = true;
    in.SummaryVisible = true;
    in.SummaryCols = 3;
    const BrowseGeometry g = LayoutBrowsePanel(in);
    ExpectRect(g.Summary, 120, 612, 10080, 7860 * 0.3, "vfgSummary");
    // An open summary takes 30% of the panel height and pushes table and graph down to 3090. Their
    // bottom edges stay where they are without it, so they only get shorter.
    const double below = 612 + 7860 * 0.3 + 120;
    ExpectRect(g.Browse, 120, below, 10080, 7860 - 612 - 7860 * 0.3 - 240, "vfgBrowse");
    ExpectRect(g.Graph, 120, below, 10080, 7860 - 612 - 7860 * 0.3 - 920, "zelGraph");
    EXPECT_EQ(g.SummaryWidths, Cols({WholeTwips(10080 * 0.26), WholeTwips(10080 * 0.74 / 2), keep}));

    // both options cleared: tall summary, graph not moved
    in.Graph = false;
    // The graph keeps this rectangle, and the check boxes are placed from it, 6 + 8 + 120 = 134,
    // not from the summary.
    in.LastGraph = {5, 6, 7, 8};
    const BrowseGeometry s = LayoutBrowsePanel(in);
    EXPECT_DOUBLE_EQ(s.Summary.Height, 7860 * 0.8);
    EXPECT_FALSE(s.BrowseVisible);
    EXPECT_FALSE(s.GraphVisible);
    EXPECT_FALSE(s.ZoomVisible);
    EXPECT_FALSE(s.TableChecksVisible);
    EXPECT_EQ(s.Graph, in.LastGraph);
    EXPECT_DOUBLE_EQ(s.GraphChecks[0].Top, 6 + 8 + 120);
}

TEST(ShellLayout, BrowseColumnWidthTable)
{
    // A width of 10000 turns the shares into readable numbers: 2900 is 29%. Each column count from
    // 2 to 9 has its own row of shares; 1 and 10 lie just outside and set nothing.
    const double w = 10000;
    EXPECT_EQ(BrowseColumnWidths(2, w), Cols({2900, keep}));
    EXPECT_EQ(BrowseColumnWidths(3, w), Cols({2900, 3550, keep}));
    EXPECT_EQ(BrowseColumnWidths(4, w), Cols({700, 2200, 3550, keep}));
    EXPECT_EQ(BrowseColumnWidths(5, w), Cols({1000, 3000, 2000, 2000, keep}));
    EXPECT_EQ(BrowseColumnWidths(6, w), Cols({700, 1900, 1850, 1850, 1850, keep}));
    EXPECT_EQ(BrowseColumnWidths(7, w), Cols({700, 2200, 1400, 1400, 1400, 1400, keep}));
    // The one row that also sets its last column; the widths add up to 9900.
    EXPECT_EQ(BrowseColumnWidths(8, w), Cols({500, 1900, 1250, 1250, 1250, 1250, 1250, 1250}));
    EXPECT_EQ(BrowseColumnWidths(9, w), Cols({500, 1600, 700, 1200, 1200, 1200, 1200, 1200, keep}));
    EXPECT_EQ(BrowseColumnWidths(1, w), ColumnWidths(1));
    EXPECT_EQ(BrowseColumnWidths(10, w), ColumnWidths(10));
    // 0.29 * 1450 = 420.5: the half goes to the even 420
    EXPECT_EQ(BrowseColumnWidths(2, 1450)[0], 420);
    EXPECT_EQ(SummaryColumnWidths(2, 10000), Cols({2600, keep}));
}

TEST(ShellLayout, OptionPanel)
{
    OptionInput in;
    in.PanelWidth = 10320;
    in.PanelHeight = 7860;
    in.Language = "EN";
    in.OptionCols = 7;
    const OptionGeometry g = LayoutOptionPanel(in);
    ExpectRect(g.Display, 120, 240, 3096, 5502, "fraOption(0)");
    ExpectPos(g.Center0, 1548 - 1027.5, 2751 - 1567.5, "fraOptionCenter0");
    const double f1w = 10320 - 120 - 3096 - 360;
    ExpectRect(g.Settings, 3336, 240, f1w, 5502 - 372 - 120, "fraOption(1)");
    // The command row starts 120 below the settings frame, at 5370, so the settings height is the
    // display height less the row and that gap.
    const double bw = f1w / 4.2, top = 240 + 5010 + 120;
    for (int k = 0; k < 4; ++k)
        ExpectRect(g.Buttons[k], 3336 + k * (bw + 120), top, bw, 372, "cmdOption");
    // the command row ends level with the display frame
    EXPECT_DOUBLE_EQ(g.Buttons[0].Top + 372, g.Display.Top + g.Display.Height);
    ExpectPos(g.Center1, f1w / 2 - 5895 / 2.0, 5010 / 2.0 - 2595 / 2.0, "fraOptionCenter1");
    ExpectRect(g.Grid, 120, 5862, 10080, 7860 - 5742 - 360, "vfgOption");
    // The 85% is divided by six, the columns after the first, yet the last of them is then set to
    // 100, so the widths do not fill the grid.
    const int share = WholeTwips(10080 * 0.85 / 6);
    EXPECT_EQ(g.GridWidths, Cols({1512, share, share, share, share, share, 100}));
}

TEST(ShellLayout, OptionColumnWidthsByLanguage)
{
    // "EN" gives 15% to the first column and 12000 * 0.85 / 6 = 1700 to the others; "JP" gives 13%
    // and 12000 * 0.87 / 6 = 1740.
    EXPECT_EQ(OptionColumnWidths(7, 12000, "EN"), Cols({1800, 1700, 1700, 1700, 1700, 1700, 100}));
    EXPECT_EQ(OptionColumnWidths(7, 12000, "JP"), Cols({1560, 1740, 1740, 1740, 1740, 1740, 100}));
    EXPECT_EQ(OptionColumnWidths(7, 12000, "en"), ColumnWidths(7));
    EXPECT_EQ(OptionColumnWidths(1, 12000, "EN"), Cols({100}));
    EXPECT_EQ(OptionColumnWidths(1, 12000, "JP"), Cols({100}));
}
