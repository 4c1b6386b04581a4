// The browse graph feed against a graph that records what it is sent.
#include "BrowseGraphFeed.h"
#include "BrowseTestSupport.h"
#include "DateFormat.h"
#include "GraphThinning.h"
#include "Language.h"
#include "ZelGraphSink.h"
#include "uclZelGraph.h"
#include "OleDate.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutinesUi.h"
#include "Twips.h"
#include "ValueCodes.h"
#include "clsAlarm.h"
#include "clsInterval.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>

namespace {

double second(int s) { return DateToOle(QDate(2026, 5, 14), QTime(9, 0, 0)) + s / 86400.0; }

class GraphFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        for (auto& b : boxes)
            b = std::make_unique<QCheckBox>();
        for (size_t i = 0; i < 7; ++i)
            controls.chkBrowse[i] = boxes[i].get();
        controls.cmbBrowse = &zoom;
        controls.graphChosen = true;
        boxes[5]->setChecked(true);
        SetHcGas(interval).Ratio = 2;
        interval.HeadInfo().Names = "iv0001";
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Samples one second apart; gas 0 from values, the other gases 0.
    void samples(std::initializer_list<float> values)
    {
        for (float v : values)
            sample(v);
    }
    void sample(float gas0, float gas1 = 0, float gas4 = 0)
    {
        const int32_t n = interval.DataCount();
        IntervalSample* s = interval.SampleEntry(n);
        s->Datetimes = second(n);
        s->Value[0] = gas0;
        s->Value[1] = gas1;
        s->Value[4] = gas4;
        interval.setDataCount(n + 1);
    }
    void event(int atSecond, float code)
    {
        const int32_t m = interval.EventCount();
        IntervalEvent* e = interval.EventEntry(m);
        e->Datetimes = second(atSecond);
        e->Code[0] = code;
        interval.setEventCount(m + 1);
    }
    void feed(int kind = 1) { BuildBrowseGraph(graph, controls, kind, &interval, &alarm); }
    // The seconds (sample indexes) of the plotted points.
    std::vector<int> plotted() const
    {
        std::vector<int> out;
        for (const auto& [p, d] : graph.x)
            out.push_back(int(std::lround((d - second(0)) * 86400.0)));
        return out;
    }
    std::vector<float> ys() const
    {
        std::vector<float> out;
        for (const auto& [p, v] : graph.channels.at(0).y)
            out.push_back(v);
        return out;
    }

    std::array<std::unique_ptr<QCheckBox>, 7> boxes;
    QComboBox zoom;
    BrowseGraphControls controls;
    RecordingGraph graph;
    clsInterval interval;
    clsAlarm alarm;
};

TEST_F(GraphFeedTest, IntervalPlotsOnlyWhereSomethingChanges)
{
    samples({ 5, 5, 5, 5, 7, 7, 7 });
    feed();
    EXPECT_EQ(plotted(), (std::vector<int> { 0, 3, 4, 6 }));
    EXPECT_EQ(ys(), (std::vector<float> { 5, 5, 7, 7 }));
    EXPECT_EQ(graph.sampleCount, 4);
    EXPECT_EQ(graph.clears, 1);
    EXPECT_EQ(graph.refreshes, 1);
    EXPECT_EQ(graph.zoom, 1);
    ASSERT_EQ(graph.channels.size(), 1u);
    EXPECT_EQ(graph.channels[0].name, "HC");
    EXPECT_EQ(graph.channels[0].format, "##0.0");
    EXPECT_EQ(graph.channels[0].fullScale, 10.0f); // the interval trend passes none
    EXPECT_TRUE(graph.bold);
    EXPECT_EQ(graph.top, LoadResText(5602, QString("iv0001")) + " - " + LoadResText(5624));
    // its dates as the table writes them
    EXPECT_EQ(graph.bottom, LoadResText(5603, ShownDate(second(0)), ShownDate(second(6))));
    EXPECT_EQ(boxes[0]->text(), "HC(100.0%LEL)");
    EXPECT_TRUE(boxes[0]->isChecked());
}

// The bottom title writes its dates as the table does, whatever the system
// and the texts: a Japanese session by numbers on any system.
TEST_F(GraphFeedTest, BottomTitleOnAJapaneseSystem)
{
    const Language savedLanguage = CurrentLanguage();
    auto restore = qScopeGuard([&] { SetCurrentLanguage(savedLanguage); });
    samples({ 5, 7 });
    const struct {
        QLocale system;
        Language texts;
        const char *from, *to;
    } cases[] = {
        { QLocale(QLocale::Japanese, QLocale::Japan), Language::Japanese, "2026/05/14", "" },
        { QLocale(QLocale::English, QLocale::UnitedStates), Language::Japanese, "2026/05/14", "" },
        { QLocale::c(), Language::Japanese, "2026/05/14", "" },
        { QLocale(QLocale::Japanese, QLocale::Japan), Language::English, "", "" },
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.system);
        SetCurrentLanguage(c.texts);
        feed();
        EXPECT_EQ(graph.bottom, LoadResText(5603, ShownDate(second(0)), ShownDate(second(1))))
            << qPrintable(c.system.name());
        EXPECT_TRUE(graph.bottom.contains(QString::fromLatin1(c.from))) << qPrintable(c.system.name());
        if (c.texts == Language::Japanese)
            EXPECT_FALSE(graph.bottom.contains("May")) << qPrintable(c.system.name());
    }
}

TEST_F(GraphFeedTest, FlatLogAndOtherGases)
{
    samples({ 3, 3, 3, 3, 3 });
    feed();
    EXPECT_EQ(plotted(), (std::vector<int> { 0, 4 }));

    // A change in gas 1 alone keeps its sample and the one before it.
    interval.ClearDatas();
    interval.GasSlot(0).Enable = true;
    interval.GasSlot(0).FullScale = 100;
    for (float g1 : { 0.f, 0.f, 0.f, 1.f, 1.f })
        sample(3, g1);
    feed();
    EXPECT_EQ(plotted(), (std::vector<int> { 0, 2, 3, 4 }));
}

TEST_F(GraphFeedTest, ValueRules)
{
    // At or above full scale: the full scale; codes and -101: no value;
    // 12.34 as shown with one decimal.
    samples({ 150, 100, -107, -101, 12.34f });
    feed();
    const std::vector<float> y = ys();
    ASSERT_EQ(y.size(), 5u);
    EXPECT_EQ(y[0], 100.0f);
    EXPECT_EQ(y[1], 100.0f);
    EXPECT_EQ(y[2], -0.01f);
    EXPECT_EQ(y[3], -0.01f);
    EXPECT_EQ(y[4], 12.3f);

    // A disabled gas plots no value anywhere and its box is hidden.
    interval.GasSlot(0).Enable = false;
    feed();
    for (float v : ys())
        EXPECT_EQ(v, -0.01f);
    EXPECT_FALSE(boxes[0]->isChecked());
    EXPECT_FALSE(graph.channels[0].visible);
}

TEST_F(GraphFeedTest, VolRangeConvertsGasFour)
{
    // Sample 1 shares the second of the switch: still the old range.
    sample(10, 0, 0.5f);
    sample(10, 0, 0.5f);
    event(1, -175);
    sample(20, 0, 0.25f);
    sample(20, 0, -101);
    feed();
    EXPECT_EQ(ys(), (std::vector<float> { 10, 10, 0.25f * 1e6f / 2, -0.01f }));

    // A ratio of 0 plots no value rather than failing.
    interval.GasSlot(0).Ratio = 0;
    feed();
    EXPECT_EQ(ys()[2], -0.01f);
}

TEST_F(GraphFeedTest, EventFlags)
{
    samples({ 1, 2, 3, 4, 5, 6 });
    event(0, -174);
    event(1, -173);
    event(2, -175);
    event(3, -102);
    event(4, -104);
    event(5, -181);
    event(5, -101);
    feed();
    const auto& ch = graph.channels.at(0);
    EXPECT_EQ(ch.eventCount, 4);
    EXPECT_EQ(ch.flags.at(0), "ppm");
    EXPECT_EQ(ch.flags.at(1), "NORMAL");
    EXPECT_EQ(ch.flags.at(2), "ALARM");
    EXPECT_EQ(ch.flags.at(3), "-181.0");
    EXPECT_DOUBLE_EQ(ch.eventX.at(1), second(3));
    EXPECT_TRUE(ch.eventsVisible);
}

TEST_F(GraphFeedTest, LongTrendIsThinnedToTheWholePeriod)
{
    // 100 changing samples for a table of 20 points: every group keeps its
    // lowest and highest reading and its gap, the last sample stays, every
    // flag stays, and the graph says it is thinned.
    graph.maxSamples = 19;
    for (int i = 0; i < 100; ++i)
        sample(i == 57 ? 99.0f : i == 71 ? 0.5f : i == 33 ? -101.0f : 1.0f + float(i % 3));
    event(2, -103);
    event(99, -104);
    feed();
    EXPECT_LE(graph.sampleCount, 20);
    EXPECT_GE(graph.sampleCount, 10);
    const std::vector<int> at = plotted();
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.front(), 0);
    EXPECT_EQ(at.back(), 99);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    const std::vector<float> y = ys();
    EXPECT_NE(std::find(y.begin(), y.end(), 99.0f), y.end());  // the peak
    EXPECT_NE(std::find(y.begin(), y.end(), 0.5f), y.end());   // the dip
    EXPECT_NE(std::find(y.begin(), y.end(), -0.01f), y.end()); // the gap
    EXPECT_EQ(graph.channels[0].eventCount, 2);
    EXPECT_EQ(graph.bottom, LoadResText(5603, ShownDate(second(0)), ShownDate(second(99))));
    EXPECT_TRUE(graph.top.startsWith(LoadResText(5602, QString("iv0001")) + " - " + LoadResText(5624) + "  [thinned"))
        << graph.top.toStdString();
    EXPECT_TRUE(graph.top.contains(QRegularExpression(QStringLiteral("of every [0-9]+ samples\\]$"))))
        << graph.top.toStdString();

    // A trend whose changes fit is not thinned and not marked.
    graph.maxSamples = 16360;
    feed();
    EXPECT_EQ(graph.sampleCount, 100);
    EXPECT_EQ(graph.top, LoadResText(5602, QString("iv0001")) + " - " + LoadResText(5624));
}

TEST(GraphThinning, GroupsKeepTheirExtremesAndGaps)
{
    const float nv = uclZelGraph::NoValue();
    std::vector<float> v(40, 5.0f);
    v[13] = 9;
    v[14] = 1;
    v[25] = nv;
    v[38] = 7;
    const std::vector<bool> every(v.size(), true);
    // Fits: the points an unthinned graph plots, as they are.
    GraphThinning::Result r = GraphThinning::Fit(v, {true, false, true}, 16361);
    EXPECT_FALSE(r.Thinned());
    EXPECT_EQ(r.Samples, (std::vector<int32_t> {0, 2}));
    r = GraphThinning::Fit(v, every, 20);
    ASSERT_TRUE(r.Thinned());
    EXPECT_LE(r.Samples.size(), 20u);
    for (int32_t keep : {0, 13, 14, 25, 38, 39})
        EXPECT_NE(std::find(r.Samples.begin(), r.Samples.end(), keep), r.Samples.end()) << keep;
    EXPECT_EQ(r.SampleCount, 40);
    const QString note = GraphThinning::Note(r);
    EXPECT_TRUE(note.contains(QStringLiteral("every %1 samples").arg(r.Group))) << note.toStdString();
}

// The fit on values given in runs (how a long log's graph is planned) picks
// what a fit sample by sample picks: per group of the smallest size that
// fits, its first lowest and first highest reading and its first gap, and
// the two ends.
TEST(GraphThinning, RunsPickWhatSampleBySampleWould)
{
    const float nv = uclZelGraph::NoValue();
    std::vector<int32_t> starts;
    std::vector<float> keys;
    std::vector<float> every; // the same, one value a sample
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 1000; };
    for (int32_t i = 0; i < 30000;) {
        const int32_t length = 1 + static_cast<int32_t>(next() % 40);
        const uint32_t pick = next();
        const float v = pick < 30 ? nv : pick < 40 ? 99.5f : pick < 50 ? -3.0f : float(pick % 12);
        starts.push_back(i); // (a run may follow an equal one)
        keys.push_back(v);
        every.insert(every.end(), static_cast<size_t>(length), v);
        i += length;
    }
    const auto n = static_cast<int32_t>(every.size());
    for (const int32_t capacity : { 4000, 600 }) {
        SCOPED_TRACE(capacity);
        std::vector<int32_t> wanted(static_cast<size_t>(n));
        std::iota(wanted.begin(), wanted.end(), 0);
        const GraphThinning::Result runs = GraphThinning::Fit(starts, keys, n, wanted, capacity);
        ASSERT_TRUE(runs.Thinned());
        // sample by sample, group size by group size
        std::vector<int32_t> picked;
        int32_t group = std::max(2, (n + capacity - 1) / capacity);
        for (;; ++group) {
            picked.clear();
            for (int32_t s = 0; s < n; s += group) {
                const int32_t e = std::min(n, s + group);
                int32_t lo = -1, hi = -1, gap = -1;
                for (int32_t i = s; i < e; ++i) {
                    const float v = every[static_cast<size_t>(i)];
                    if (uclZelGraph::IsNoValue(v)) {
                        gap = gap < 0 ? i : gap;
                        continue;
                    }
                    lo = lo < 0 || v < every[static_cast<size_t>(lo)] ? i : lo;
                    hi = hi < 0 || v > every[static_cast<size_t>(hi)] ? i : hi;
                }
                int32_t picks[5] = { lo, hi, gap, s == 0 ? 0 : -1, e == n ? n - 1 : -1 };
                std::sort(std::begin(picks), std::end(picks));
                for (int32_t p : picks)
                    if (p >= 0 && (picked.empty() || picked.back() != p))
                        picked.push_back(p);
            }
            if (static_cast<int32_t>(picked.size()) <= capacity)
                break;
        }
        EXPECT_EQ(runs.Group, group);
        EXPECT_EQ(runs.Samples, picked);
        EXPECT_EQ(runs.SampleCount, n);
    }
}

TEST_F(GraphFeedTest, AlarmTrendMarksItsMoment)
{
    for (int count : { 362, 361 }) {
        alarm.ClearDatas();
        GasInfoRecord& g = alarm.GasSlot(0);
        g.Name = "CO";
        g.FullScale = 500;
        g.Point = 0;
        g.Enable = true;
        alarm.setDataCount(int16_t(count));
        for (int16_t i = 0; i < count; ++i) {
            alarm.setDateTimes(i, second(i));
            alarm.setValue(0, i, 7); // equal neighbours: all sent
        }
        feed(2);
        EXPECT_EQ(graph.sampleCount, count);
        EXPECT_EQ(graph.x.size(), size_t(count));
        EXPECT_EQ(graph.channels[0].fullScale, 500.0f);
        EXPECT_TRUE(graph.top.endsWith(LoadResText(5625)));
        if (count == 362) {
            EXPECT_EQ(graph.globalFlags.at(360), "Alarm");
            EXPECT_TRUE(graph.globalFlagsVisible);
        } else {
            EXPECT_TRUE(graph.globalFlags.empty());
        }
    }
}

TEST_F(GraphFeedTest, ZoomChoices)
{
    EXPECT_EQ(ZoomFactorsFor(30), QStringList({ "1" }));
    EXPECT_EQ(ZoomFactorsFor(31), QStringList({ "1", "3" }));
    EXPECT_EQ(ZoomFactorsFor(501), QStringList({ "1", "3", "5", "10", "20", "30", "50" }));
    EXPECT_EQ(ZoomFactorsFor(500).size(), 6);
    for (int i = 0; i < 31; ++i)
        sample(float(i));
    feed();
    ASSERT_EQ(zoom.count(), 2);
    EXPECT_EQ(zoom.currentText(), "1");
    // Any other kind: a cleared graph offering "1" only.
    feed(11);
    EXPECT_EQ(graph.channels.size(), 0u);
    EXPECT_EQ(zoom.count(), 1);
}

} // namespace

namespace {

// The same feed on the real control: what it holds afterwards.
TEST_F(GraphFeedTest, RealGraphHoldsTheFeed)
{
    samples({ 5, 5, 5, 5, 7, 7, 7 });
    event(4, -104);
    uclZelGraph real;
    real.resize(600, 400);
    ZelGraphSink sink(&real);
    BuildBrowseGraph(sink, controls, 1, &interval, nullptr);
    EXPECT_EQ(real.SampleCount(), 4);
    EXPECT_EQ(real.valueY(0, 2), 7.0f);
    EXPECT_EQ(real.PointSeconds(3), 6);
    EXPECT_EQ(real.EventFlag(0, 0), "ALARM");
    EXPECT_EQ(real.EventCount(0), 1);
    EXPECT_TRUE(real.Font().bold());
    EXPECT_FALSE(real.Picture().isNull());
    if (qEnvironmentVariableIsSet("ZD_SHOTS"))
        real.Picture().save(qEnvironmentVariable("ZD_SHOTS") + "/feed.png");
}

// A log of 7,000 samples a minute apart with a warning or its normal at
// every sample: every mark is drawn on the screen graph at the default zoom,
// up to the log's last minute. Counted by the graph and read back from its
// picture: a pixel of a mark's colour in the mark row at each event (a
// warning's orange where a warning shares the pixel, else the channel's).
TEST_F(GraphFeedTest, EveryMarkOfALongLogIsDrawn)
{
    constexpr int kCount = 7000;
    const double start = DateToOle(QDate(2026, 3, 7), QTime(13, 20, 0));
    for (int i = 0; i < kCount; ++i) {
        IntervalSample* s = interval.SampleEntry(i);
        s->Datetimes = start + i / 1440.0;
        s->Value[0] = static_cast<float>(std::nearbyint(300 + 250 * std::sin(i / 400.0))) / 10;
        event(0, i % 2 ? ValueCode::Normal : ValueCode::Warning);
        interval.EventEntry(i)->Datetimes = s->Datetimes;
    }
    interval.setDataCount(kCount);
    SetHcGas(interval).Enable = true;

    const Language savedLanguage = CurrentLanguage();
    auto restore = qScopeGuard([&] { SetCurrentLanguage(savedLanguage); });
    for (const Language language : { Language::English, Language::Japanese }) {
        SCOPED_TRACE(language == Language::English ? "English" : "Japanese");
        SetCurrentLanguage(language);
        uclZelGraph real;
        real.resize(1000, 600);
        ZelGraphSink sink(&real);
        BuildBrowseGraph(sink, controls, 1, &interval, nullptr);
        ASSERT_EQ(real.EventCount(0), kCount);
        EXPECT_EQ(real.MarksDrawn(), kCount);
        EXPECT_LE(real.MarkShapesDrawn(), 1000) << "at most one shape a pixel column";
        EXPECT_TRUE(real.CannotDraw().isEmpty());

        const QImage picture = real.Picture();
        const QColor ink = ColorFromVb(GasColors[0]);
        const QColor warning(255, 128, 0);
        const double row = real.MarkRow(0);
        int found = 0;
        for (int k = 0; k < kCount; ++k) {
            const int x = TwipsToPixelsX(real.xPos(float(real.EventSeconds(0, k))));
            bool mark = false;
            for (int dx = -1; dx <= 1 && !mark; ++dx)
                for (double up = 20; up <= 100 && !mark; up += 10)
                    mark = picture.pixel(x + dx, TwipsToPixelsY(row - up)) == ink.rgb()
                        || picture.pixel(x + dx, TwipsToPixelsY(row - up)) == warning.rgb();
            found += mark ? 1 : 0;
        }
        EXPECT_EQ(found, kCount);
        if (qEnvironmentVariableIsSet("ZD_SHOTS"))
            picture.save(QDir(qEnvironmentVariable("ZD_SHOTS"))
                             .filePath(language == Language::English ? "graph_7000_en.png" : "graph_7000_jp.png"));
    }
}

// A partial log whose samples cannot be drawn (all in one second, or none)
// shows its titles, the partial mark among them, and why there is no graph,
// instead of a blank ground; a log that can be drawn says nothing of it.
TEST_F(GraphFeedTest, UndrawablePartialLogSaysWhy)
{
    interval.setPartial();
    const Language savedLanguage = CurrentLanguage();
    auto restore = qScopeGuard([&] { SetCurrentLanguage(savedLanguage); });
    const struct {
        const char* what;
        int samples;
        double apart; // seconds
        int reason;   // 0: drawn
    } cases[] = { { "samples in one second", 6, 0.1, 22721 }, { "no samples", 0, 1, 22720 },
        { "samples a second apart", 6, 1, 0 } };
    for (const Language language : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            interval.setDataCount(0);
            for (int i = 0; i < c.samples; ++i) {
                IntervalSample* s = interval.SampleEntry(i);
                s->Datetimes = second(0) + i * c.apart / 86400.0;
                s->Value[0] = float(i);
            }
            interval.setDataCount(c.samples);
            uclZelGraph real;
            real.resize(700, 400);
            ZelGraphSink sink(&real);
            BuildBrowseGraph(sink, controls, 1, &interval, nullptr);
            EXPECT_TRUE(real.TitleBottom().contains(LoadResText(22154)));
            EXPECT_EQ(real.CannotDraw(), c.reason ? LoadResText(c.reason) : QString());
            // Ink in the title rows and in the middle, where the reason
            // stands (or the graph): not an empty ground.
            const QImage picture = real.Picture();
            const QColor ground = picture.pixelColor(0, 0);
            auto inked = [&](int top, int bottom) {
                int n = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        n += picture.pixelColor(x, y) != ground ? 1 : 0;
                return n;
            };
            const int h = picture.height();
            EXPECT_GT(inked(0, h / 8), 0) << "the top title";
            EXPECT_GT(inked(h * 7 / 8, h), 0) << "the bottom title with the partial mark";
            EXPECT_GT(inked(h * 3 / 8, h * 5 / 8), 0) << "the reason";
            if (qEnvironmentVariableIsSet("ZD_SHOTS") && c.reason == 22721)
                picture.save(QDir(qEnvironmentVariable("ZD_SHOTS"))
                                 .filePath(language == Language::English ? "graph_partial_undrawable_en.png"
                                                                         : "graph_partial_undrawable_jp.png"));
        }
    }
}

// The cursor readout of a reading says what the table says: a reading over
// the range is plotted at the full scale but read out as OVER.
TEST_F(GraphFeedTest, CursorReadoutSaysWhatTheTableSays)
{
    const struct {
        float value;
        const char* readout;
    } cases[] = { { 50, "50.0" }, { 150, "OVER" }, { 100, "100.0" }, { 100.07f, "OVER" }, { 12.34f, "12.3" },
        { 250, "OVER" } };
    for (const auto& c : cases)
        sample(c.value);
    boxes[6]->setChecked(true);
    uclZelGraph real;
    real.resize(800, 500);
    ZelGraphSink sink(&real);
    BuildBrowseGraph(sink, controls, 1, &interval, nullptr);
    ASSERT_EQ(real.SampleCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        bool number = false;
        EXPECT_EQ(GasReadingText(cases[i].value, 1, 100, &number), cases[i].readout) << i;
        real.setCursorPoint(float(i));
        real.Refresh();
        const QStringList rows = real.lblMsg()->property("Caption").toString().split("\r\n");
        ASSERT_GE(rows.size(), 2) << i;
        EXPECT_EQ(rows[1], QString("HC : ") + cases[i].readout) << i;
    }
}

} // namespace
