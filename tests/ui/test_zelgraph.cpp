// The trend graph control offscreen: its tables, scaling, drawing (read from a
// recording target), event search, cursor keys, mouse and zoom.
#include "DateFormat.h"
#include "Language.h"
#include "LogExport.h"
#include "ResText.h"
#include "Twips.h"
#include "ZelGraphMath.h"
#include "uclZelGraph.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// A drawing target that keeps what is drawn, with fixed text metrics: 100
// twips a character, 240 a line.
class GraphRecordingTarget : public GraphTarget {
public:
    struct Seg {
        QLineF line;
        QColor colour;
        int style;
    };
    struct Text {
        QString text;
        double x, y;
        QColor colour;
        double points = 0; // the font's size
    };
    struct Poly {
        QVector<QPointF> corners;
        QColor fill;
    };
    double ScaleWidth() const override { return 12000; }
    double ScaleHeight() const override { return 8000; }
    double TextWidth(const QString& s) const override { return 100.0 * s.size(); }
    double TextHeight(const QString&) const override { return 240; }
    double DevicePixelTwips() const override { return 15; }
    void Line(double x1, double y1, double x2, double y2, const QColor& c) override
    {
        lines.push_back({QLineF(x1, y1, x2, y2), c.isValid() ? c : ForeColor, DrawStyle});
        CurrentX = x2;
        CurrentY = y2;
    }
    void Lines(const QVector<QLineF>& ls, const QColor& c) override { batches.push_back({ls, c}); }
    void Box(double x1, double y1, double x2, double y2, const QColor&) override
    {
        boxes.push_back(QRectF(QPointF(x1, y1), QPointF(x2, y2)));
    }
    void FillBox(double x1, double y1, double x2, double y2, const QColor&) override
    {
        fills.push_back(QRectF(QPointF(x1, y1), QPointF(x2, y2)));
    }
    void Print(const QString& s) override
    {
        texts.push_back({s, CurrentX, CurrentY, ForeColor, Font.pointSizeF()});
        CurrentX += TextWidth(s);
    }
    void Polygon(const QVector<QPointF>& corners) override { polys.push_back({corners, FillColor}); }

    std::vector<Seg> lines;
    std::vector<std::pair<QVector<QLineF>, QColor>> batches;
    std::vector<QRectF> boxes;
    std::vector<QRectF> fills;
    std::vector<Text> texts;
    std::vector<Poly> polys;
};

constexpr double kDay0 = 46000.0; // 2025-12-09
double At(double seconds) { return kDay0 + seconds / 86400.0; }

// The hosts' last feeding step: factor 1, whole recording, automatic scales.
void ShowWhole(uclZelGraph& g)
{
    g.setZoom(1);
    g.setMinX(0);
    g.setMaxX(0);
    g.setMinY(0);
    g.setMaxY(0);
}

// Points 0 .. n-1, `step` seconds apart, values from f, one channel.
void Feed(uclZelGraph& g, int n, double step, const std::function<float(int)>& f, const QString& name = "CO")
{
    g.Clear();
    const int ch = g.AddSample(name, 0x0000FF, "#0.0", 100);
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(g.setValueX(i, At(i * step)));
        g.setValueY(ch, i, f(i));
    }
    g.setSampleCount(static_cast<int16_t>(n));
    ShowWhole(g);
}

// Channel 0's events, shown: (seconds, flag text) each.
void SetFlags(uclZelGraph& g, const std::vector<std::pair<int, const char*>>& events)
{
    int k = 0;
    for (const auto& [at, flag] : events) {
        ASSERT_TRUE(g.setEventX(0, k, At(at)));
        g.setEventFlag(0, k++, flag);
    }
    g.setEventCount(0, k);
    g.setEventVisible(0, true);
}

} // namespace

TEST(ZelGraph, TablesAfterClearAndAddSample)
{
    uclZelGraph g;
    g.Clear();
    EXPECT_EQ(g.SampleDataCount(), 1);
    EXPECT_EQ(g.AddSample("CO"), 0);
    EXPECT_EQ(g.SampleDataCount(), 1);
    EXPECT_EQ(g.AddSample("O2", 0x00FF00, "#0.0"), 1);
    EXPECT_EQ(g.SampleDataCount(), 2);
    EXPECT_TRUE(g.SampleVisible(1));
    EXPECT_FALSE(g.EventVisible(1));
    // An empty format keeps the slot's previous one.
    g.Clear();
    g.AddSample("H2S", 0, "#0.00");
    g.Clear();
    g.AddSample("H2S");
    EXPECT_EQ(g.FormatY(0), "");
    g.setFormatY("#0.00", 0);
    g.AddSample("H2S");
    EXPECT_EQ(g.FormatY(0), "#0.00");
    // valueY beyond the channels does nothing; MinY/MaxY default to channel 0.
    g.Clear();
    g.AddSample("A");
    g.AddSample("B");
    EXPECT_TRUE(g.setValueY(5, 3, 7.0f));
    EXPECT_EQ(g.valueY(5, 3), 0.0f);
    g.setMaxY(40);
    EXPECT_EQ(g.MaxY(), 40.0f);
    EXPECT_EQ(g.MaxY(0), 40.0f);
    EXPECT_TRUE(g.setValueY(1, 9, 3.5f));
    EXPECT_EQ(g.LastPoint(1), 9);
    EXPECT_EQ(g.valueY(1, 9), 3.5f);
}

TEST(ZelGraph, IndexLimitsOfPointsAndEvents)
{
    uclZelGraph g;
    g.Clear();
    g.AddSample("CO");
    ASSERT_TRUE(g.setValueX(0, kDay0));
    struct Case {
        const char* what;
        std::function<bool()> write;
        bool result;
        std::function<bool()> check;
    };
    const Case cases[] = {
        {"valueX(16360) is stored", [&] { return g.setValueX(16360, At(60)); }, true,
         [&] { return g.valueX(16360) == At(60) && g.PointSeconds(16360) == 60; }},
        {"valueX(16361) is out of range", [&] { return g.setValueX(16361, At(60)); }, false,
         [&] { return g.valueX(16361) == 0; }},
        {"valueX(-1) is out of range", [&] { return g.setValueX(-1, At(60)); }, false, [] { return true; }},
        {"DataX(16360) is ignored", [&] { return g.setDataX(16360, At(99)); }, true,
         [&] { return g.valueX(16360) == At(60) && g.SampleCount() == 0; }},
        {"DataX(100) raises SampleCount", [&] { return g.setDataX(100, At(100)); }, true,
         [&] { return g.SampleCount() == 100 && g.PointSeconds(100) == 100; }},
        {"EventX(0, 2047) raises EventCount to 2047", [&] { return g.setEventX(0, 2047, At(5)); }, true,
         [&] { return g.EventCount(0) == 2047 && g.EventSeconds(0, 2047) == 5; }},
        {"EventX(0, 6999) is stored: the table grows", [&] { return g.setEventX(0, 6999, At(7)); }, true,
         [&] { return g.EventX(0, 6999) == At(7) && g.EventCount(0) == 6999 && g.EventX(0, 7000) == 0; }},
        {"EventFlag(0, 40000) is stored", [&] { return g.setEventFlag(0, 40000, "ALARM"); }, true,
         [&] { return g.EventFlag(0, 40000) == "ALARM" && g.EventFlag(0, 40001).isEmpty(); }},
        {"EventFlag(0, 2047) is stored", [&] { return g.setEventFlag(0, 2047, "WARNING"); }, true,
         [&] { return g.EventFlag(0, 2047) == "WARNING"; }},
        {"an event index past the guard is refused", [&] { return g.setEventX(0, uclZelGraph::MaxEvents() + 1, At(7)); },
         false, [&] { return g.EventCount(0) == 6999; }},
        {"a global flag past the points is refused", [&] { return g.setEventFlag(1000, 16361, "Alarm"); }, false,
         [&] { return g.EventFlag(1000, 16361).isEmpty(); }},
        {"EventCount of a channel past the table", [&] { return g.setEventCount(7, 3); }, false,
         [&] { return g.EventCount(7) == 0; }},
        {"EventFlag(1, 5) with one channel reaches the global flags", [&] { return g.setEventFlag(1, 5, "Alarm"); },
         true, [&] { return g.EventFlag(1000, 5) == "Alarm"; }},
        {"SampleCount past the table is refused", [&] { return g.setSampleCount(16362); }, false,
         [&] { return g.SampleCount() == 100; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.write(), c.result);
        EXPECT_TRUE(c.check());
    }
    // Clear keeps the points but empties the global flags.
    g.Clear();
    EXPECT_EQ(g.valueX(16360), At(60));
    EXPECT_EQ(g.EventFlag(1000, 5), "");
    g.AddSample("A");
    g.AddSample("B");
    EXPECT_TRUE(g.setEventFlag(1000, 5, "Alarm"));
    EXPECT_EQ(g.EventFlag(2, 5), "Alarm");
    EXPECT_EQ(g.EventFlag(1, 5), "");
}

TEST(ZelGraph, PointWrittenBeforePointZeroHasADate)
{
    uclZelGraph g;
    g.AddSample("CO");
    // Point 0 never set: the seconds of a present-day date do not fit; the
    // date is kept and the write reports the overflow.
    EXPECT_FALSE(g.setValueX(1, At(30)));
    EXPECT_EQ(g.valueX(1), At(30));
    // An event while point 0 has no date gets second 0.
    EXPECT_TRUE(g.setEventX(0, 3, At(30)));
    EXPECT_EQ(g.EventSeconds(0, 3), 0);
    EXPECT_EQ(g.EventCount(0), 3);
    // Seconds are rounded half to even from the days between the dates.
    ASSERT_TRUE(g.setValueX(0, kDay0));
    ASSERT_TRUE(g.setValueX(2, kDay0 + 90.4 / 86400));
    EXPECT_EQ(g.PointSeconds(2), 90);
    ASSERT_TRUE(g.setValueX(2, kDay0 - 1));
    EXPECT_EQ(g.PointSeconds(2), -86400);
}

TEST(ZelGraph, NoValueMarkerIsBitExact)
{
    const float marker = uclZelGraph::NoValue();
    uint32_t bits;
    std::memcpy(&bits, &marker, 4);
    EXPECT_EQ(bits, 0xBC23D70Au);
    EXPECT_TRUE(uclZelGraph::IsNoValue(-0.01f));
    EXPECT_FALSE(uclZelGraph::IsNoValue(std::nextafter(-0.01f, 0.0f)));
}

TEST(ZelGraphMath, AxisScaling)
{
    struct Max {
        float M, fullScale, expected;
    };
    for (const Max& c : {Max{50, 100, 70}, Max{8.5f, 25, 20}, Max{2.1f, 5, 4}, Max{7, 9.99f, 9}, Max{0, 10, 10},
                         Max{0, 5, 1}, Max{-0.01f, 10, 0}, Max{-3, 10, 0}}) {
        SCOPED_TRACE(c.M);
        EXPECT_EQ(ZelGraphMath::AutoMaxY(c.M, c.fullScale), c.expected);
    }
    struct Min {
        float m, expected;
    };
    for (const Min& c : {Min{-5.5f, -6}, Min{-5.3f, -5}, Min{-6.5f, -6}, Min{-0.01f, 0}, Min{3, 0}}) {
        SCOPED_TRACE(c.m);
        EXPECT_EQ(ZelGraphMath::AutoMinY(c.m), c.expected);
    }
    // A corrupt value that does not fit 32 bits spoils the scaling, nothing more.
    EXPECT_FALSE(ZelGraphMath::AutoMaxY(3e9f, 10).has_value());
    EXPECT_FALSE(ZelGraphMath::AutoMinY(-3e9f).has_value());
    EXPECT_EQ(ZelGraphMath::BlendColor(0xFFFFFF, 0, 0.8f), 0xCCCCCC);
    EXPECT_EQ(ZelGraphMath::BlendColor(0xFFFFFF, 0x0000FF, 0.8f), 0xCCCCFF);
}

TEST(ZelGraphMath, TimeLabelsSkipOverlapsAndStayInside)
{
    using ZelGraphMath::PlaceTimeLabel;
    double lastEnd = -1e9;
    EXPECT_EQ(PlaceTimeLabel(lastEnd, 1000, 300, 0, 5000), 850.0);
    EXPECT_DOUBLE_EQ(lastEnd, 1168.75);
    EXPECT_FALSE(PlaceTimeLabel(lastEnd, 1100, 300, 0, 5000));
    EXPECT_EQ(PlaceTimeLabel(lastEnd, 1400, 300, 0, 5000), 1250.0);
    // A label at an edge of the drawing is moved inside, not cut.
    lastEnd = -1e9;
    EXPECT_EQ(PlaceTimeLabel(lastEnd, 100, 300, 0, 5000), 0.0);
    EXPECT_EQ(PlaceTimeLabel(lastEnd, 4950, 300, 0, 5000), 4700.0);
    EXPECT_DOUBLE_EQ(lastEnd, 5018.75);
}

TEST(ZelGraph, LayoutAndAutomaticScale)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawLeft(100);
    g.setSetDrawTop(200);
    g.setSetDrawWidth(9000);
    g.setSetDrawHeight(6000);
    Feed(g, 11, 60, [](int i) { return i == 3 ? -5.5f : i == 5 ? 50.0f : 1.0f; });
    g.setMinX(300); // MaxX 0: the whole recording
    g.Refresh();
    EXPECT_EQ(g.MinX(), 0);
    EXPECT_EQ(g.MaxX(), 600);
    EXPECT_EQ(g.MinY(), -6);
    EXPECT_EQ(g.MaxY(), 70);
    EXPECT_FLOAT_EQ(g.PosYStp(), 7.6f);
    EXPECT_EQ(g.FormatX(), "mm/dd hh:nn:ss");
    // Format "#0.0" is 400 wide: left = SetDrawLeft twice + 400 + 180; no
    // titles: top 120 below SetDrawTop, height less two lines and 120.
    const QRectF plot = g.PlotRect();
    EXPECT_DOUBLE_EQ(plot.left(), 100 + 100 + 580);
    EXPECT_DOUBLE_EQ(plot.top(), 200 + 120);
    EXPECT_DOUBLE_EQ(plot.width(), 9000 - 640);
    EXPECT_DOUBLE_EQ(plot.height(), 6000 - 240 - 240 - 120);
    ASSERT_FALSE(t.boxes.empty());
    EXPECT_EQ(t.boxes[0], plot);
    // A window set by a caller stays; MaxX -5 takes the last point.
    g.setMinX(120);
    g.setMaxX(-5);
    g.setMaxY(0);
    g.Refresh();
    EXPECT_EQ(g.MinX(), 120);
    EXPECT_EQ(g.MaxX(), 600);
    // The computed range stays until MaxY is set to 0 again.
    g.setValueY(0, 5, 90);
    g.Refresh();
    EXPECT_EQ(g.MaxY(), 70);
    g.setMaxY(0);
    g.Refresh();
    EXPECT_EQ(g.MaxY(), 110);
    g.setDrawObj(nullptr);
}

// A graph built out of sight is drawn once its holds end, not at each
// Refresh while held; a printer page is drawn when asked.
TEST(ZelGraph, DrawingHeldIsDoneWhenTheLastHoldEnds)
{
    uclZelGraph g;
    g.resize(300, 200);
    Feed(g, 11, 60, [](int i) { return static_cast<float>(i); });
    auto drawn = [&g] {
        const QImage& p = g.Picture();
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (p.pixel(x, y) != p.pixel(0, 0))
                    return true;
        return false;
    };
    {
        const uclZelGraph::DrawingHeld outer(&g);
        {
            const uclZelGraph::DrawingHeld inner(&g);
            g.Refresh();
            EXPECT_FALSE(drawn());
            GraphRecordingTarget page;
            g.setDrawObj(&page);
            g.Refresh();
            g.setDrawObj(nullptr);
            EXPECT_FALSE(page.batches.empty()) << "a printer page is not held";
        }
        EXPECT_FALSE(drawn()) << "drawn before the last hold ended";
    }
    EXPECT_TRUE(drawn());
}

TEST(ZelGraph, GapsDrawTheThreeLines)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    const float nv = uclZelGraph::NoValue();
    const float values[] = {5, nv, nv, 7};
    Feed(g, 4, 60, [&](int i) { return values[i]; });
    g.Refresh();
    ASSERT_EQ(t.batches.size(), 1u);
    const QVector<QLineF>& ls = t.batches[0].first;
    auto x = [&](int i) { return double(g.xPos(float(g.PointSeconds(i)))); };
    auto y = [&](float v) { return double(g.yPos(v, 0)); };
    ASSERT_EQ(ls.size(), 3);
    EXPECT_EQ(ls[0], QLineF(x(0), y(5), x(0), y(5)));
    EXPECT_EQ(ls[1], QLineF(x(1), y(nv), x(1), y(nv)));
    EXPECT_EQ(ls[2], QLineF(x(2), y(7), x(3), y(7)));
    EXPECT_EQ(t.batches[0].second, QColor(255, 0, 0));
    // A segment starting at MaxX is not drawn.
    t.batches.clear();
    g.setMinX(0);
    g.setMaxX(120);
    g.Refresh();
    ASSERT_EQ(t.batches.size(), 1u);
    EXPECT_EQ(t.batches[0].first.size(), 2);
    // A channel with last point index 0 draws nothing.
    t.batches.clear();
    g.AddSample("O2", 0x00FF00);
    g.setValueY(1, 0, 20.9f);
    g.Refresh();
    ASSERT_EQ(t.batches.size(), 2u);
    EXPECT_TRUE(t.batches[1].first.isEmpty());
    g.setDrawObj(nullptr);
}

TEST(ZelGraph, TimeLabelsAndGrid)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(12000);
    g.setSetDrawHeight(8000);
    Feed(g, 101, 60, [](int i) { return float(i % 7); });
    g.Refresh();
    // Labels are 1400 wide: none overlaps the one before, and the first and
    // the last stay whole inside the drawing instead of being cut or dropped.
    std::vector<GraphRecordingTarget::Text> labels;
    for (const auto& tx : t.texts)
        if (tx.text.size() == 14)
            labels.push_back(tx);
    ASSERT_GE(labels.size(), 3u);
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i].x, labels[i - 1].x + 1400 * 1.0625 - 1);
    EXPECT_EQ(labels.front().text, FormatOleDate(g.valueX(0), "mm/dd hh:nn:ss"));
    EXPECT_GE(labels.front().x, 0);
    EXPECT_EQ(labels.back().text, FormatOleDate(g.valueX(100), "mm/dd hh:nn:ss"));
    EXPECT_LE(labels.back().x + 1400, t.ScaleWidth());
    int dashed = 0;
    for (const auto& l : t.lines)
        if (l.style == GraphTarget::StyleDashDotDot) {
            ++dashed;
            EXPECT_EQ(l.colour, QColor(204, 204, 204));
        }
    // no grid line under the labels at the window's two ends
    EXPECT_EQ(dashed, 9 + int(labels.size()) - 2);
    g.setDrawObj(nullptr);
}

TEST(ZelGraph, ValueLabelsStandClearOfTheFrame)
{
    // Gases without decimals, the alarm trend's 0-10 scale, and four channels
    // (three left, one right): no value label reaches the frame or its ticks.
    struct Case {
        const char* format;
        float fullScale;
        float top;
        int channels;
    };
    for (const Case& k : {Case {"#0", 100, 50, 1}, Case {"#0", 5, 7, 1}, Case {"#0.00", 100, 1234, 4}}) {
        SCOPED_TRACE(k.format + std::to_string(k.channels));
        uclZelGraph g;
        GraphRecordingTarget t;
        g.setDrawObj(&t);
        g.setSetDrawWidth(12000);
        g.setSetDrawHeight(8000);
        g.Clear();
        const int32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
        for (int ch = 0; ch < k.channels; ++ch)
            g.AddSample(QStringLiteral("G%1").arg(ch), colours[ch], k.format, k.fullScale);
        for (int i = 0; i < 20; ++i) {
            g.setValueX(i, At(i * 60));
            for (int ch = 0; ch < k.channels; ++ch)
                g.setValueY(ch, i, k.top * float(i) / 19);
        }
        g.setSampleCount(20);
        ShowWhole(g);
        g.Refresh();
        const QRectF plot = g.PlotRect();
        const double tick = PixelsToTwipsX(4);
        int labels = 0;
        for (int ch = 0; ch < k.channels; ++ch) {
            const QColor c(colours[ch] & 0xFF, (colours[ch] >> 8) & 0xFF, (colours[ch] >> 16) & 0xFF);
            for (const auto& tx : t.texts) {
                if (tx.colour != c || tx.text.startsWith(u'G'))
                    continue;
                ++labels;
                if (ch < 3)
                    EXPECT_LT(tx.x + t.TextWidth(tx.text), plot.left() - tick) << tx.text.toStdString();
                else
                    EXPECT_GT(tx.x, plot.right() + tick) << tx.text.toStdString();
            }
        }
        EXPECT_EQ(labels, 11 * k.channels);
        g.setDrawObj(nullptr);
    }
}

TEST(ZelGraph, NearbyFlagsAreStaggeredOrLeftOut)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(6000);
    Feed(g, 41, 100, [](int) { return 1.0f; }); // window 0 .. 4000 seconds
    const std::vector<std::pair<int, const char*>> events = {{1000, "ALARM"}, {1010, "OVER"}, {2000, "CAL ON"},
        {2004, "CAL OFF"}, {2006, "AIR"}, {2008, "NORMAL"}, {2010, "ZERO"}};
    SetFlags(g, events);
    g.Refresh();
    // every mark stays; the four at 2004 .. 2010 s fall on one device pixel
    // and share a shape
    EXPECT_EQ(g.MarksDrawn(), 7);
    EXPECT_EQ(t.polys.size(), 4u);
    EXPECT_EQ(g.MarkShapesDrawn(), 4);
    std::vector<QRectF> boxes;
    QStringList shown;
    for (const auto& tx : t.texts)
        for (const auto& [at, flag] : events)
            if (tx.text == flag) {
                shown << tx.text;
                boxes.push_back(QRectF(tx.x, tx.y, t.TextWidth(tx.text), t.TextHeight(tx.text)));
                // readable: the graph's own size
                EXPECT_DOUBLE_EQ(tx.points, g.Font().pointSizeF()) << flag;
            }
    for (const char* flag : {"ALARM", "OVER", "CAL ON", "CAL OFF", "AIR", "NORMAL"})
        EXPECT_TRUE(shown.contains(flag)) << flag;
    EXPECT_EQ(shown.size(), 6); // the fifth at once has no room: its text is left out
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << shown[int(i)].toStdString() << " / "
                                                        << shown[int(j)].toStdString();
    g.setDrawObj(nullptr);
}

// The kind of each mark shape drawn, read from the shapes themselves: an
// alarm's is wider than the others and edged, a warning's orange; any other
// in the channel's colour.
struct KindCount {
    int alarm = 0, warning = 0, other = 0;
};
KindCount ShapesByKind(const GraphRecordingTarget& t)
{
    KindCount k;
    for (const auto& p : t.polys) {
        const double w = p.corners[2].x() - p.corners[1].x();
        if (w > 100)
            ++k.alarm;
        else if (p.fill == QColor(255, 128, 0))
            ++k.warning;
        else
            ++k.other;
    }
    return k;
}

int TextsOf(const GraphRecordingTarget& t, const char* text)
{
    return int(std::count_if(t.texts.begin(), t.texts.end(), [&](const auto& tx) { return tx.text == text; }));
}

// A log whose last events come after its last sample (one an alarm): every
// event has its mark and text in the whole graph, in the last window of every
// zoom, and the lookup finds the alarm.
TEST(ZelGraph, EventsAfterTheLastSampleAreMarked)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(6000);
    Feed(g, 60, 60, [](int i) { return float(i % 7); }); // last sample at 3540 s
    SetFlags(g, {{600, "WARNING"}, {3540, "NORMAL"}, {3545, "WARNING"}, {3565, "ALARM"}});
    g.Refresh();
    EXPECT_EQ(g.MarksDrawn(), 4);
    EXPECT_GE(g.MaxX(), 3565.0f);
    EXPECT_EQ(ShapesByKind(t).alarm, 1);
    EXPECT_EQ(TextsOf(t, "ALARM"), 1);
    double date = 0;
    QString name;
    g.SearchEvent(3565, int32_t(g.MarkRow(0)), date, name);
    EXPECT_EQ(name, "ALARM");
    EXPECT_EQ(date, At(3565));
    for (int16_t zoom : {3, 5, 10, 50}) {
        SCOPED_TRACE(zoom);
        ASSERT_TRUE(g.setZoom(zoom));
        t.polys.clear();
        t.texts.clear();
        g.hslWidth()->setValue(g.hslWidth()->maximum()); // the last window
        EXPECT_EQ(ShapesByKind(t).alarm, 1);
        EXPECT_EQ(TextsOf(t, "ALARM"), 1);
    }
    g.setDrawObj(nullptr);
}

// 7,000 events, 3 of them alarms and half warnings, over a graph of 7,000
// points: each alarm keeps its own mark, drawn as an alarm over the marks
// on its pixel, and its text, at zoom 1 and in a zoomed window; the texts
// go to warnings before the rest.
TEST(ZelGraph, DenseMarksShowEveryAlarm)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(6000);
    constexpr int kCount = 7000;
    Feed(g, kCount, 60, [](int i) { return float(i % 13); });
    g.setValueColor(0, 0x0000FF); // a red channel
    const int alarms[] = {1234, 3500, 6999};
    std::vector<std::pair<int, const char*>> events;
    for (int i = 0; i < kCount; ++i) {
        const bool alarm = std::find(std::begin(alarms), std::end(alarms), i) != std::end(alarms);
        events.emplace_back(i * 60, alarm ? "ALARM" : i % 2 ? "NORMAL" : "WARNING");
    }
    SetFlags(g, events);
    g.Refresh();
    EXPECT_EQ(g.MarksDrawn(), kCount);
    KindCount k = ShapesByKind(t);
    EXPECT_EQ(k.alarm, 3);
    EXPECT_GT(k.warning, 0);
    EXPECT_EQ(TextsOf(t, "ALARM"), 3);
    EXPECT_GT(TextsOf(t, "WARNING"), TextsOf(t, "NORMAL"));
    // each alarm drawn after (over) every other shape near it
    for (int a : alarms) {
        const double x = g.xPos(float(a * 60));
        const auto it
            = std::find_if(t.polys.begin(), t.polys.end(), [&](const GraphRecordingTarget::Poly& p) {
                  return std::fabs(p.corners[0].x() - x) < 15 && p.corners[2].x() - p.corners[1].x() > 100;
              });
        ASSERT_NE(it, t.polys.end()) << a;
        EXPECT_TRUE(std::none_of(it + 1, t.polys.end(), [&](const GraphRecordingTarget::Poly& p) {
            return std::fabs(p.corners[0].x() - x) < 110 && p.corners[2].x() - p.corners[1].x() < 100;
        })) << a;
        // a click on it, nearer its neighbour's moment, finds the alarm
        double date = 0;
        QString name;
        g.SearchEvent(float(a * 60 - 60), int32_t(g.MarkRow(0)), date, name);
        EXPECT_EQ(name, "ALARM") << a;
        EXPECT_EQ(date, At(a * 60)) << a;
    }
    ASSERT_TRUE(g.setZoom(50));
    for (int a : alarms) {
        SCOPED_TRACE(a);
        t.polys.clear();
        t.texts.clear();
        g.hslWidth()->setValue(std::min(a - 40, g.hslWidth()->maximum()));
        EXPECT_EQ(ShapesByKind(t).alarm, 1);
        EXPECT_EQ(TextsOf(t, "ALARM"), 1);
    }
    g.setDrawObj(nullptr);
}

// On paper a long title (a thinned graph's) keeps clear of the channel's
// name above the value axis, and inside the drawing.
TEST(ZelGraph, LongTitleKeepsClearOfTheChannelName)
{
    for (const int chars : {20, 80, 115, 200}) {
        uclZelGraph g;
        GraphRecordingTarget t;
        Feed(g, 41, 100, [](int i) { return float(i); }, "CH4");
        g.setTitleTop(QString(chars, QChar('T')));
        g.setDrawObj(&t);
        g.setSetDrawLeft(240);
        g.setSetDrawTop(3200);
        g.setSetDrawWidth(11400);
        g.setSetDrawHeight(3600);
        g.Refresh();
        QRectF name, title;
        for (const auto& tx : t.texts) {
            const QRectF box(tx.x, tx.y, t.TextWidth(tx.text), t.TextHeight(tx.text));
            if (tx.text == "CH4")
                name = box;
            else if (tx.text.startsWith("TTTT"))
                title = box;
        }
        ASSERT_FALSE(name.isEmpty()) << chars;
        ASSERT_FALSE(title.isEmpty()) << chars;
        EXPECT_FALSE(title.intersects(name)) << chars << ": title at " << title.left() << ", name ends at " << name.right();
        EXPECT_GE(title.left(), 240) << chars;
        g.setDrawObj(nullptr);
    }
}

// Flag texts at either end of the time axis stay inside the frame (none runs
// through its line on screen or paper); the alarm moment's label has the
// graph's font and a ground of its own that the trend cannot cross.
TEST(ZelGraph, FlagTextsStayInsideTheFrameAndTheAlarmLabelIsReadable)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(6000);
    Feed(g, 41, 100, [](int i) { return float(i); }); // 0 .. 4000 seconds
    SetFlags(g, {{0, "CAL OFF"}, {4000, "CAL ON"}, {3990, "CAL OFF"}});
    for (const int point : {0, 20, 40})
        g.setEventFlag(uclZelGraph::GlobalFlags, point, "Alarm");
    g.setEventVisible(uclZelGraph::GlobalFlags, true);
    g.Refresh();
    const QRectF plot = g.PlotRect();
    int flags = 0, alarms = 0;
    for (const auto& tx : t.texts) {
        if (!tx.text.startsWith("CAL") && tx.text != "Alarm")
            continue;
        ++flags;
        const QRectF box(tx.x, tx.y, t.TextWidth(tx.text), t.TextHeight(tx.text));
        EXPECT_GT(box.left(), plot.left()) << tx.text.toStdString() << " at " << tx.x;
        EXPECT_LT(box.right(), plot.right()) << tx.text.toStdString() << " at " << tx.x;
        if (tx.text != "Alarm")
            continue;
        ++alarms;
        EXPECT_DOUBLE_EQ(tx.points, g.Font().pointSizeF());
        EXPECT_TRUE(plot.contains(box));
        EXPECT_TRUE(std::any_of(t.fills.begin(), t.fills.end(), [&](const QRectF& f) { return f.contains(box); }))
            << "no ground under the label at " << tx.x;
    }
    EXPECT_EQ(alarms, 3);
    EXPECT_GE(flags, 5);
    g.setDrawObj(nullptr);
}

TEST(ZelGraph, ReadoutKeepsOffTheMarks)
{
    uclZelGraph g;
    g.resize(800, 500);
    Feed(g, 41, 100, [](int) { return 0.0f; }); // the line on the bottom edge
    g.setEventX(0, 0, At(2000));
    g.setEventFlag(0, 0, "ALARM");
    g.setEventCount(0, 1);
    g.setEventVisible(0, true);
    g.setCursorPoint(20);
    g.Refresh();
    ASSERT_EQ(g.CursorPoint(), 20);
    const QRect px = g.lblMsg()->geometry();
    const QRectF readout(PixelsToTwipsX(px.left()), PixelsToTwipsY(px.top()), PixelsToTwipsX(px.width()),
                         PixelsToTwipsY(px.height()));
    const double x = g.xPos(2000), row = g.MarkRow(0);
    // the mark, 83 wide and 110 high above its row, and its flag below it
    const QRectF marks(x - 41.5, row - 110, 83, 120 + g.TextHeight("ALARM") + 110);
    EXPECT_FALSE(readout.intersects(marks)) << readout.top() << " " << readout.bottom() << " / " << marks.top();
    EXPECT_GE(readout.top(), 0);
}

TEST(ZelGraph, MarksAndSearchEvent)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(6000);
    Feed(g, 41, 100, [](int) { return 1.0f; }); // window 0 .. 4000 seconds
    ASSERT_TRUE(g.setEventX(0, 0, At(1000)));
    g.setEventFlag(0, 0, "ALARM");
    ASSERT_TRUE(g.setEventX(0, 1, At(3000)));
    g.setEventFlag(0, 1, ""); // an empty flag is neither drawn nor found
    ASSERT_TRUE(g.setEventX(0, 2, At(4000))); // exactly at MaxX: drawn
    g.setEventFlag(0, 2, "OVER");
    g.setEventCount(0, 3);
    g.setEventVisible(0, true);
    g.Refresh();
    ASSERT_EQ(t.polys.size(), 2u);
    EXPECT_DOUBLE_EQ(t.polys[1].corners[0].x(), g.xPos(4000));
    const float row = g.MarkRow(0);
    EXPECT_FLOAT_EQ(row, g.PlotRect().bottom() - 600);
    // An alarm's mark, of size 65, is 108 wide and 143 high (a plain one of
    // size 50 is 83 by 110); its apex points at the row.
    const auto& c = t.polys[0].corners;
    EXPECT_DOUBLE_EQ(c[0].x(), g.xPos(1000));
    EXPECT_DOUBLE_EQ(c[0].y(), row - 15);
    EXPECT_NEAR(c[2].x() - c[1].x(), 107.9, 1e-9);
    EXPECT_NEAR(row - c[1].y(), 143, 1e-9);
    EXPECT_EQ(t.polys[0].fill, QColor(255, 0, 0));

    struct Case {
        float x;
        float dy;
        const char* found; // the flag found, empty for none
    };
    // The mark at the right edge is drawn half beyond it: its right half
    // (41.5 twips) answers as its left half does, further out nothing.
    const float beyond = g.xData(float(g.xPos(4000) + 40));
    const float further = g.xData(float(g.xPos(4000) + 60));
    for (const Case& k : {Case{1099, 0, "ALARM"}, Case{901, 0, "ALARM"}, Case{1100, 0, ""}, Case{1000, 179, "ALARM"},
                          Case{1000, 180, ""}, Case{1000, -179, "ALARM"}, Case{3999, 0, "OVER"},
                          Case{beyond, 0, "OVER"}, Case{further, 0, ""}, Case{3000, 0, ""}}) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.dy);
        double date = -1;
        QString name = "x";
        g.SearchEvent(k.x, int32_t(row + k.dy), date, name);
        EXPECT_EQ(name, k.found);
        const double at = QString(k.found) == "ALARM" ? At(1000) : QString(k.found) == "OVER" ? At(4000) : 0.0;
        EXPECT_EQ(date, at);
    }
    g.setDrawObj(nullptr);
}

// Marks past the old table of 2,048: thousands at one instant and more on
// either side. Each is drawn (those on one device pixel share one shape),
// every shape stands where its events are, and the lookup finds the last.
TEST(ZelGraph, MarksDenseAtOneInstantAndBeyondAreAllDrawn)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(6000);
    Feed(g, 41, 100, [](int) { return 1.0f; }); // window 0 .. 4000 seconds
    std::vector<std::pair<int, const char*>> events;
    events.emplace_back(500, "NORMAL");
    for (int k = 0; k < 3000; ++k)
        events.emplace_back(2000, k % 2 ? "NORMAL" : "WARNING");
    for (int at = 2100; at <= 4000; at += 100)
        events.emplace_back(at, "WARNING");
    SetFlags(g, events);
    g.Refresh();
    EXPECT_EQ(g.EventCount(0), int(events.size()));
    EXPECT_EQ(g.MarksDrawn(), int(events.size()));
    EXPECT_EQ(g.MarkShapesDrawn(), 2 + 20);
    ASSERT_EQ(t.polys.size(), 22u);
    // every event's moment has a shape on it
    for (const auto& [at, flag] : events) {
        const double x = g.xPos(float(at));
        EXPECT_TRUE(std::any_of(t.polys.begin(), t.polys.end(), [&](const GraphRecordingTarget::Poly& p) {
            return std::fabs(p.corners[0].x() - x) < 15;
        })) << at;
    }
    double date = 0;
    QString name;
    g.SearchEvent(4000, int32_t(g.MarkRow(0)), date, name);
    EXPECT_EQ(name, "WARNING");
    EXPECT_EQ(date, At(4000));
    // with the window zoomed past the dense instant, only what it shows
    g.setMinX(2500);
    g.setMaxX(4000);
    g.Refresh();
    EXPECT_EQ(g.MarksDrawn(), 16);
    g.setDrawObj(nullptr);
}

// A titled graph whose values the scale cannot hold says why, under its
// titles, in place of what was drawn before the value stopped it; the
// untitled control keeps quiet.
TEST(ZelGraph, ValueBeyondTheScaleSaysWhy)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(6000);
    Feed(g, 10, 60, [](int i) { return i == 5 ? 3e9f : 1.0f; });
    g.Refresh();
    EXPECT_EQ(g.CannotDraw(), LoadResText(22722)) << "untitled: the reason is kept for the host";
    EXPECT_TRUE(t.texts.empty());
    g.setTitleTop("Top");
    g.setTitleBottom("Bottom [Partial]");
    ShowWhole(g);
    t.texts.clear();
    g.Refresh();
    EXPECT_EQ(g.CannotDraw(), LoadResText(22722));
    QStringList texts;
    for (const auto& tx : t.texts)
        texts << tx.text;
    EXPECT_EQ(texts, QStringList({"Top", "Bottom [Partial]", LoadResText(22722)}));
    g.setDrawObj(nullptr);
}

TEST(ZelGraph, SearchEventTieGoesToTheNearerRow)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    Feed(g, 41, 100, [](int) { return 1.0f; });
    g.AddSample("O2", 0x00FF00, "#0.0");
    for (int ch = 0; ch < 2; ++ch) {
        g.setEventX(ch, 0, At(2000));
        g.setEventFlag(ch, 0, ch ? "OVER" : "WARNING");
        g.setEventCount(ch, 1);
        g.setEventVisible(ch, true);
    }
    g.Refresh();
    ASSERT_NE(g.MarkRow(0), g.MarkRow(1));
    double date = 0;
    QString name;
    g.SearchEvent(2000, int32_t(g.MarkRow(1) - 10), date, name);
    EXPECT_EQ(name, "OVER");
    g.SearchEvent(2000, int32_t(g.MarkRow(0) + 10), date, name);
    EXPECT_EQ(name, "WARNING");
    g.setDrawObj(nullptr);
}

TEST(ZelGraph, CursorClampAndReadout)
{
    uclZelGraph g;
    g.resize(800, 500);
    const float nv = uclZelGraph::NoValue();
    Feed(g, 1000, 1, [&](int i) { return i == 300 ? nv : 2.5f; });
    g.AddSample("O2", 0x00FF00, "#0.0");
    g.setValueY(1, 300, 20.9f);
    g.setCursorPoint(500);
    g.setMinX(0);
    g.setMaxX(float(g.PointSeconds(300)));
    g.Refresh();
    EXPECT_EQ(g.CursorPoint(), 300);
    const QString caption = g.lblMsg()->property("Caption").toString();
    const QStringList rows = caption.split("\r\n");
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0], "[" + FormatOleDate(g.valueX(300), "mm/dd hh:nn:ss") + "]");
    EXPECT_EQ(rows[1], "CO : -----");
    EXPECT_EQ(rows[2], "O2 : 20.9");
    EXPECT_FLOAT_EQ(g.linCursor().X1, g.xPos(300));
    // Past the middle of the window the readout sits left of the line.
    EXPECT_LT(g.lblMsg()->geometry().right(), TwipsToPixelsX(g.linCursor().X1));
    // A window past the cursor pulls it to the window's first point.
    g.setCursorPoint(10);
    g.setMinX(float(g.PointSeconds(400)));
    g.setMaxX(float(g.PointSeconds(700)));
    g.Refresh();
    EXPECT_EQ(g.CursorPoint(), 400);
    EXPECT_EQ(g.GetSampleIndex(400.5f), 401);
    EXPECT_EQ(g.GetSampleIndex(-3), 0);
    EXPECT_EQ(g.GetSampleIndex(5000), 999);
}

namespace {
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}
} // namespace

TEST(ZelGraph, CursorKeys)
{
    uclZelGraph g;
    g.resize(600, 400);
    Feed(g, 20, 60, [](int i) { return float(i); });
    g.Refresh();
    struct Case {
        float from;
        int key;
        bool shift;
        float to;
    };
    for (const Case& c : {Case{8, Qt::Key_Right, true, 18}, Case{9, Qt::Key_Right, true, 9},
                          Case{18, Qt::Key_Right, false, 19}, Case{19, Qt::Key_Right, false, 19},
                          Case{5, Qt::Key_Left, true, 5}, Case{5, Qt::Key_Left, false, 4},
                          Case{10, Qt::Key_Left, true, 0}, Case{0, Qt::Key_Left, false, 0},
                          Case{7, Qt::Key_A, false, 7}}) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key << " shift " << c.shift);
        g.setCursorPoint(c.from);
        Key(g.picGraph(), c.key, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(g.CursorPoint(), c.to);
    }
    // Up and Down move the readout a screen pixel (ten with Shift) within
    // picGraph's height.
    Key(g.picGraph(), Qt::Key_Up);
    Key(g.picGraph(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(g.ReadoutOffset(), -11);
    Key(g.picGraph(), Qt::Key_Down);
    EXPECT_EQ(g.ReadoutOffset(), -10);
    const int h = g.picGraph()->height();
    for (int i = 0; i < h + 20; ++i)
        Key(g.picGraph(), Qt::Key_Down);
    EXPECT_GE(g.ReadoutOffset(), h);
    EXPECT_LT(g.ReadoutOffset(), h + 1);

    // The cursor line is solid while picGraph has the focus, dotted otherwise.
    EXPECT_EQ(g.linCursor().BorderStyle, 3);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(g.picGraph(), &in);
    EXPECT_EQ(g.linCursor().BorderStyle, 1);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(g.picGraph(), &out);
    EXPECT_EQ(g.linCursor().BorderStyle, 3);

    // A host that zeroes KeyCode stops the control's own handling.
    int seen = 0;
    QObject::connect(&g, &uclZelGraph::KeyDown, [&](int16_t& code, int16_t& shift) {
        seen = code;
        EXPECT_EQ(shift, 0);
        code = 0;
    });
    g.setCursorPoint(4);
    Key(g.picGraph(), Qt::Key_Right);
    EXPECT_EQ(seen, 39);
    EXPECT_EQ(g.CursorPoint(), 4);
}

TEST(ZelGraph, MousePressMovesTheCursorToThePointAfter)
{
    uclZelGraph g;
    g.resize(600, 400);
    Feed(g, 20, 60, [](int i) { return float(i); });
    g.Refresh();
    std::vector<float> down;
    QObject::connect(&g, &uclZelGraph::MouseDown, [&](int16_t& button, int16_t&, float& x, float&) {
        EXPECT_EQ(button, 1);
        down.push_back(x);
    });
    const double xTw = g.xPos(5 * 60 + 20); // a third of the way to point 6
    const QPointF at(xTw / PixelsToTwipsX(1), 100);
    QMouseEvent press(QEvent::MouseButtonPress, at, g.picGraph()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(g.picGraph(), &press);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(g.CursorPoint(), 6);
}

TEST(ZelGraph, ZoomAndScrollBar)
{
    uclZelGraph g;
    g.resize(600, 400);
    Feed(g, 100, 10, [](int i) { return float(i); });
    ASSERT_TRUE(g.setZoom(3));
    EXPECT_FALSE(g.hslWidth()->isHidden());
    EXPECT_EQ(g.hslWidth()->maximum(), 66);
    EXPECT_EQ(g.hslWidth()->pageStep(), 32);
    EXPECT_EQ(g.hslWidth()->singleStep(), 1);
    EXPECT_EQ(g.MinX(), 0);
    EXPECT_EQ(g.MaxX(), g.PointSeconds(32));
    g.hslWidth()->setValue(66);
    EXPECT_EQ(g.MinX(), g.PointSeconds(66));
    EXPECT_EQ(g.MaxX(), g.PointSeconds(99));
    // A new factor resets the window and the bar.
    Feed(g, 15, 10, [](int i) { return float(i); });
    ASSERT_TRUE(g.setZoom(2));
    EXPECT_EQ(g.hslWidth()->value(), 0);
    EXPECT_EQ(g.hslWidth()->maximum(), 6);
    EXPECT_EQ(g.MaxX(), g.PointSeconds(6));
    g.hslWidth()->setValue(6);
    EXPECT_EQ(g.MinX(), g.PointSeconds(6));
    EXPECT_EQ(g.MaxX(), g.PointSeconds(14));
    // Zoom 0 (or below) is refused and changes nothing.
    EXPECT_FALSE(g.setZoom(0));
    EXPECT_FALSE(g.setZoom(-3));
    EXPECT_EQ(g.Zoom(), 2);
    EXPECT_FALSE(g.hslWidth()->isHidden());
    g.Refresh();
    // Back to 1: the bar hides.
    ASSERT_TRUE(g.setZoom(1));
    EXPECT_TRUE(g.hslWidth()->isHidden());
    // With one point a factor is not stored.
    Feed(g, 1, 10, [](int) { return 1.0f; });
    EXPECT_TRUE(g.setZoom(5));
    EXPECT_EQ(g.Zoom(), 1);
}

TEST(ZelGraph, ScrollWindowEndsAtTheLastPointForEveryFactor)
{
    // Every factor the hosts offer, over recordings of many lengths: the
    // largest scroll value never reaches past the last point.
    uclZelGraph g;
    for (int sc = 2; sc <= 600; sc += 7) {
        Feed(g, sc, 1, [](int) { return 1.0f; });
        for (int z : {1, 3, 5, 10, 20, 30, 50}) {
            SCOPED_TRACE(testing::Message() << sc << " / " << z);
            ASSERT_TRUE(g.setZoom(int16_t(z)));
            const int last = int(std::nearbyint(double(sc) / z + g.hslWidth()->maximum()));
            EXPECT_LE(last, sc);
        }
    }
}

TEST(ZelGraph, PersistedPropertiesAndColours)
{
    uclZelGraph g;
    EXPECT_EQ(g.property("Appearance").toInt(), 1);
    EXPECT_EQ(g.property("BorderStyle").toInt(), 1);
    EXPECT_TRUE(g.property("Enabled").toBool());
    g.setProperty("BorderStyle", 0);
    g.setProperty("Enabled", false);
    EXPECT_FALSE(g.picGraph()->isEnabled());
    EXPECT_EQ(g.TakeChangedProperties(), QStringList({"BorderStyle", "Enabled"}));
    EXPECT_TRUE(g.TakeChangedProperties().isEmpty());
    EXPECT_EQ(g.ScaleColor(), 0);
    EXPECT_EQ(g.BackColor(), 0xFFFFFF);
    EXPECT_EQ(g.CursorColor(), 0x0000FF);
    g.setProperty("BackColor", 15790320);
    g.setProperty("ScaleColor", 1);
    g.setProperty("CursorColor", 16728128);
    EXPECT_EQ(g.BackColor(), 15790320);
    EXPECT_EQ(g.ScaleColor(), 1);
    EXPECT_EQ(g.CursorColor(), 16728128);
    EXPECT_EQ(g.Picture().pixelColor(0, 0), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_FALSE(g.TestDisp());
}

TEST(ZelGraph, DemonstrationDataDrawsOnlyTheBox)
{
    // No dates: every point at second 0, the X window is empty.
    uclZelGraph g;
    g.resize(400, 300);
    g.LoadTestSamples();
    EXPECT_EQ(g.SampleCount(), 256);
    EXPECT_EQ(g.SampleDataCount(), 3);
    g.Refresh();
    EXPECT_EQ(g.PosXStp(), 0);
    EXPECT_EQ(g.Picture().pixelColor(200, 150), QColor(Qt::white));
}

namespace {
// Two channels with a gap, marks, a global flag, the cursor readout and the
// zoom bar, as the Log Browse panel shows a trend.
void FeedShowcase(uclZelGraph& g, const QString& globalFlag)
{
    g.Clear();
    g.setCursorVisible(true);
    const int co = g.AddSample("CO", 0xC00000, "#0");
    const int h2s = g.AddSample("H2S", 0x008000, "#0.0");
    g.setEventVisible(co, true);
    g.setEventVisible(h2s, true);
    g.setTitleTop("Interval Trend  SerialNo 4400123");
    g.setTitleBottom("Sampling Date/Time");
    const float nv = uclZelGraph::NoValue();
    for (int i = 0; i < 240; ++i) {
        g.setValueX(i, At(i * 30.0));
        g.setValueY(co, i, (i >= 50 && i < 58) ? nv : float(25 + 20 * std::sin(i / 15.0)));
        g.setValueY(h2s, i, i == 130 ? nv : float(4 + 3 * std::cos(i / 9.0)));
    }
    const int coEvents[] = {40, 70, 120};
    const char* coFlags[] = {"WARNING", "ALARM", "WARNING"};
    for (int k = 0; k < 3; ++k) {
        g.setEventX(co, k, At(coEvents[k] * 30.0));
        g.setEventFlag(co, k, coFlags[k]);
    }
    g.setEventCount(co, 3);
    g.setEventX(h2s, 0, At(90 * 30.0));
    g.setEventFlag(h2s, 0, "OVER");
    g.setEventCount(h2s, 1);
    g.setSampleCount(240);
    g.setEventFlag(uclZelGraph::GlobalFlags, 100, globalFlag);
    g.setEventVisible(uclZelGraph::GlobalFlags, true);
    ShowWhole(g);
}
} // namespace

TEST(ZelGraph, ShowcaseMarksSitOnTheirMoments)
{
    // ZD4400_SHOT_DIR: where to save the pictures for a look.
    const QString shots = qEnvironmentVariable("ZD4400_SHOT_DIR");
    for (const QString& flag : {QStringLiteral("Alarm"), QStringLiteral("警報")}) {
        uclZelGraph g;
        g.resize(900, 480);
        g.show();
        FeedShowcase(g, flag);
        g.setZoom(2);
        g.hslWidth()->setValue(10);
        g.setCursorPoint(45);
        g.Refresh();
        const QImage& img = g.Picture();
        // Each visible mark: the pixels just above a down mark's apex (below
        // an up mark's) are in its colour, on the column of its moment.
        // (an alarm's larger mark inside its dark edge)
        auto checkMark = [&](float seconds, float row, bool up, QColor colour, double inside = 60) {
            const int x = TwipsToPixelsX(g.xPos(seconds));
            const int y = TwipsToPixelsY(up ? row + inside : row - inside);
            EXPECT_EQ(img.pixelColor(x, y), colour) << seconds;
        };
        // a warning orange, an alarm (ALARM, OVER) red, whatever the channel
        checkMark(40 * 30, g.MarkRow(0), false, QColor(255, 128, 0));
        checkMark(70 * 30, g.MarkRow(0), false, QColor(255, 0, 0), 100);
        checkMark(90 * 30, g.MarkRow(1), false, QColor(255, 0, 0), 100);
        checkMark(100 * 30, g.MarkRow(uclZelGraph::GlobalFlags), true, QColor(1, 0, 0));
        EXPECT_FALSE(g.hslWidth()->isHidden());
        EXPECT_EQ(g.CursorPoint(), 45);
        if (!shots.isEmpty())
            g.grab().save(shots + (flag == "Alarm" ? "/zelgraph-en.png" : "/zelgraph-jp.png"));
    }
}

TEST(ZelGraph, PrinterPageMarksLandOnTheLine)
{
    // A 600 dpi page: marks and lines meet as on the screen.
    QImage page(QSize(4800, 3000), QImage::Format_RGB32);
    page.setDotsPerMeterX(23622);
    page.setDotsPerMeterY(23622);
    page.fill(Qt::white);
    uclZelGraph g;
    g.resize(600, 400);
    FeedShowcase(g, "Alarm");
    PainterTarget printer(&page, true);
    printer.Font = g.Font();
    g.setDrawObj(&printer);
    g.setSetDrawLeft(720);
    g.setSetDrawTop(720);
    g.setSetDrawWidth(10000);
    g.setSetDrawHeight(5000);
    g.setDrawLineWidth(4);
    g.Refresh();
    g.setDrawObj(nullptr);
    const double ppt = 600.0 / 1440.0;
    const int x = int(std::lround(g.xPos(40 * 30) * ppt));
    const int y = int(std::lround((g.MarkRow(0) - 60) * ppt));
    const int32_t warning = ZelGraphMath::InkOnWhite(0x0080FF); // orange, dark enough for paper
    EXPECT_EQ(page.pixelColor(x, y), QColor(warning & 0xFF, (warning >> 8) & 0xFF, (warning >> 16) & 0xFF));
    // Grid on paper is blended with white, whatever the screen's background.
    const QRectF plot = g.PlotRect();
    EXPECT_GT(plot.left(), 720 * 2);
    if (const QString shots = qEnvironmentVariable("ZD4400_SHOT_DIR"); !shots.isEmpty())
        page.save(shots + "/zelgraph-page.png");
}

TEST(ZelGraphMath, InkOnWhiteDarkensOnlyWhatWouldNotShow)
{
    auto contrast = [](int32_t c) {
        auto lin = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        const double l = 0.2126 * lin(c & 0xFF) + 0.7152 * lin((c >> 8) & 0xFF) + 0.0722 * lin((c >> 16) & 0xFF);
        return 1.05 / (l + 0.05);
    };
    for (int32_t dark : {0x000000, 0xC00000, 0x0000C0, 0x008000})
        EXPECT_EQ(ZelGraphMath::InkOnWhite(dark), dark);
    for (int32_t bright : {0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF}) {
        const int32_t ink = ZelGraphMath::InkOnWhite(bright);
        EXPECT_GE(contrast(ink), 4.5) << std::hex << bright;
        EXPECT_LT(contrast(ink), 4.8) << std::hex << bright; // no darker than needed
        for (int shift : {0, 8, 16}) // the hue stays: an unused component stays 0
            if (((bright >> shift) & 0xFF) == 0)
                EXPECT_EQ((ink >> shift) & 0xFF, 0);
    }
}

TEST(ZelGraph, PaperGetsVisibleLinesAndInk)
{
    // A 1200 dpi page: a line of one printer dot is a hairline, bright green
    // vanishes on white. On paper lines are 0.3 mm or more and colours dark
    // enough; the screen keeps the user's colours and widths.
    struct Paper : GraphRecordingTarget {
        bool printer = true;
        bool IsPrinter() const override { return printer; }
        double DevicePixelTwips() const override { return printer ? 1.2 : 15; }
        std::vector<float> widths;
        void Lines(const QVector<QLineF>& ls, const QColor& c) override
        {
            widths.push_back(DrawWidth);
            GraphRecordingTarget::Lines(ls, c);
        }
        void Polygon(const QVector<QPointF>& corners) override
        {
            widths.push_back(DrawWidth);
            GraphRecordingTarget::Polygon(corners);
        }
    };
    const QColor green(0, 255, 0);
    const QColor ink(ZelGraphMath::InkOnWhite(0x00FF00) & 0xFF, (ZelGraphMath::InkOnWhite(0x00FF00) >> 8) & 0xFF, 0);
    for (bool printer : {true, false}) {
        SCOPED_TRACE(printer);
        uclZelGraph g;
        Paper t;
        t.printer = printer;
        g.setDrawObj(&t);
        g.setScaleColor(0x00FFFF); // yellow frame and titles
        Feed(g, 30, 60, [](int i) { return float(i % 5); });
        g.setValueColor(0, 0x00FF00);
        g.setEventX(0, 0, At(600));
        g.setEventFlag(0, 0, "NORMAL"); // a mark in its channel's colour
        g.setEventCount(0, 1);
        g.setEventVisible(0, true);
        g.setTitleTop("Trend");
        g.Refresh();
        ASSERT_EQ(t.batches.size(), 1u);
        ASSERT_EQ(t.polys.size(), 1u);
        const QColor line = printer ? ink : green;
        EXPECT_EQ(t.batches[0].second, line);
        EXPECT_EQ(t.polys[0].fill, line);
        for (float w : t.widths)
            EXPECT_GE(w * t.DevicePixelTwips(), printer ? 0.3 / 25.4 * 1440 - 0.01 : 15);
        int values = 0;
        for (const auto& tx : t.texts) {
            if (tx.text == "4.0" || tx.text == "NORMAL") {
                ++values;
                EXPECT_EQ(tx.colour, line) << tx.text.toStdString();
            }
            if (tx.text == "Trend")
                EXPECT_EQ(tx.colour, printer ? QColor(ZelGraphMath::InkOnWhite(0x00FFFF) & 0xFF,
                                                      (ZelGraphMath::InkOnWhite(0x00FFFF) >> 8) & 0xFF, 0)
                                             : QColor(255, 255, 0));
        }
        EXPECT_EQ(values, 2);
        g.setDrawObj(nullptr);
    }
}

// What the graph writes about a log speaks the session's language: the flags
// of the value codes and the alarm moment's label; the marks stay the same.
TEST(ZelGraph, FlagsSpeakTheSessionsLanguage)
{
    const struct {
        Language lang;
        // NORMAL, WARNING, ALARM, -WARNING, STATION, CAL ON, CAL OFF, then the alarm moment
        QStringList shown;
    } cases[] = {
        {Language::English, {"NORMAL", "WARNING", "ALARM", "-WARNING", "STATION", "CAL ON", "CAL OFF", "Alarm"}},
        {Language::Japanese, {"正常", "注意", "警報", "-注意", "ステーション", "校正開始", "校正終了", "警報"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.join(' ').toStdString());
        SetCurrentLanguage(c.lang);
        uclZelGraph g;
        GraphRecordingTarget t;
        g.setDrawObj(&t);
        g.setSetDrawWidth(12000);
        g.setSetDrawHeight(8000);
        Feed(g, 61, 100, [](int i) { return float(i % 9); });
        SetFlags(g, {{500, "NORMAL"}, {1250, "STATION"}, {2000, "WARNING"}, {2750, "CAL ON"}, {3500, "ALARM"},
                        {4250, "CAL OFF"}, {5000, "-WARNING"}});
        g.setEventFlag(uclZelGraph::GlobalFlags, 30, "Alarm");
        g.setEventVisible(uclZelGraph::GlobalFlags, true);
        g.Refresh();
        QStringList drawn;
        for (const auto& tx : t.texts)
            if (c.shown.contains(tx.text))
                drawn << tx.text;
        for (const QString& s : c.shown)
            EXPECT_TRUE(drawn.contains(s)) << s.toStdString();
        // flags are drawn below or above their marks: the seven and the label
        EXPECT_EQ(drawn.size(), 8);
        EXPECT_EQ(g.MarkShapesDrawn(uclZelGraph::MarkWarning), 1);
        EXPECT_EQ(g.MarkShapesDrawn(uclZelGraph::MarkAlarm), 1);
        g.setDrawObj(nullptr);
    }
    SetCurrentLanguage(Language::English);
}

// A log whose start date could not be read has its samples counted from the
// unread date: the time axis and the readout give the time since the start,
// never a date of 1900, and the bottom title says what is known.
TEST(ZelGraph, UnreadStartShowsTimeSinceTheStart)
{
    uclZelGraph g;
    GraphRecordingTarget t;
    g.setDrawObj(&t);
    g.setSetDrawWidth(12000);
    g.setSetDrawHeight(8000);
    g.Clear();
    const int ch = g.AddSample("CO", 0x0000FF, "#0.0", 100);
    for (int i = 0; i < 101; ++i) {
        ASSERT_TRUE(g.setValueX(i, kDateNotRead + i * 60 / 86400.0));
        g.setValueY(ch, i, float(i % 7));
    }
    g.setSampleCount(101);
    ShowWhole(g);
    g.Refresh();
    std::vector<QString> labels;
    for (const auto& tx : t.texts)
        if (tx.text.startsWith(u'+'))
            labels.push_back(tx.text);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels.front(), "+0:00:00");
    EXPECT_TRUE(labels.back().startsWith("+1:")) << labels.back().toStdString();
    for (const auto& tx : t.texts)
        EXPECT_FALSE(tx.text.contains("01/01 ") || tx.text.contains("12/3")) << tx.text.toStdString();
    g.setDrawObj(nullptr);
    EXPECT_EQ(g.TimeLabel(kDateNotRead + (26 * 3600 + 61) / 86400.0), "+26:01:01");
    EXPECT_EQ(g.TimeLabel(kDay0), FormatOleDate(kDay0, "mm/dd hh:nn:ss"));

    const double last = kDateNotRead + 6000 / 86400.0;
    const double end = 46000.25; // the end the log's summary read
    // the end as the title writes a date (as the table's rows do), in the language of the case
    const auto stamp = [end] { return ShownDate(end); };
    const struct {
        Language lang;
        double end;
        QString before, after; // around the end's date, where it is given
    } titles[] = {
        {Language::English, kClearedDate,
            "Sampling Date/Time: start not read, 1:40:00 recorded (times since the start)", ""},
        {Language::English, end, "Sampling Date/Time: start not read, 1:40:00 recorded, ended ",
            " (times since the start)"},
        {Language::Japanese, kClearedDate, "サンプリング日時: 開始日時不明、記録 1:40:00 (時刻は開始からの経過時間)", ""},
        {Language::Japanese, end, "サンプリング日時: 開始日時不明 ～ ", "、記録 1:40:00 (時刻は開始からの経過時間)"},
    };
    for (const auto& c : titles) {
        SetCurrentLanguage(c.lang);
        const QString want = c.end == kClearedDate ? c.before : c.before + stamp() + c.after;
        EXPECT_EQ(GraphPeriodTitle(kDateNotRead, last, QString(), c.end), want);
    }
    SetCurrentLanguage(Language::English);
    // a start that was read keeps its period, its dates as the table writes them
    EXPECT_EQ(GraphPeriodTitle(kDay0 + 0.25, kDay0 + 0.5, QString(), kDay0 + 0.5),
        LoadResText(5603, FormatOleDate(kDay0 + 0.25, "General Date"), FormatOleDate(kDay0 + 0.5, "General Date")));
}
