// The Log Browse panel on a fixture database stored by the logs' own store
// code: the open, the summary and the table of every log kind, compared with
// golden dumps (text, back colour, alignment and merge mark of every cell).
// ZD4400_UPDATE_GOLDEN=1 rewrites the dumps; ZD4400_SHOT_DIR keeps pictures.
#include "BrowseCodes.h"
#include "BrowseCommands.h"
#include "BrowseText.h"
#include "Database.h"
#include "DateFormat.h"
#include "Dialogs.h"
#include "FlexGrid.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "IntervalImages.h"
#include "Language.h"
#include "LogBrowse.h"
#include "LogGridRows.h"
#include "LogExport.h"
#include "LogLibrary.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "PdfProbe.h"
#include "Printers.h"
#include "PrintCommands.h"
#include "ReadingProgress.h"
#include "ResText.h"
#include "SmallRoutinesUi.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendDataFile.h"
#include "BinaryLogHeader.h"
#include "Twips.h"
#include "clsAlarm.h"
#include "clsAlarmEvent.h"
#include "clsHistory.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsPowerEvent.h"
#include "clsSnapShot.h"
#include "clsTroubleEvent.h"
#include "DownloadPanel.h"
#include "InstrumentSession.h"
#include "frmMain.h"
#include "frmSetPrinter.h"
#include "uclZelGraph.h"
#include "ZelGraphSink.h"
#include "EventMarkLookup.h"
#include "LogExport.h"
#include "frmUpload.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>

#include <QApplication>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

using LogGridRows::captionRow;

namespace {

// The panel's heading with the name and date it gives the open log (as the
// Data panel's list shows them, read from its row) taken out.
QString HeadingApartFromLog(const TestDatabase& db, const QString& heading, int32_t seqNo)
{
    const auto row = db.Rows(QStringLiteral("Select Names, Dates From Log_Head Where SeqNo=?"), { seqNo }).value(0);
    double at = 0;
    if (!DbDateFromText(row.value(1).toString(), at))
        return heading + QStringLiteral(" (no date)");
    const QString named = QStringLiteral("  ") + row.value(0).toString().trimmed() + QStringLiteral("  ") + ShownDate(at);
    QString out = heading;
    const qsizetype i = out.indexOf(named);
    return i < 0 ? out + QStringLiteral(" (log not named)") : out.remove(i, named.size());
}

double ole(int y, int mo, int d, int h, int mi, int s)
{
    return DateToOle(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

constexpr double kMinute = 1.0 / 1440;
constexpr double kSecond = 1.0 / 86400;

QString DumpGrid(const FlexGrid& g)
{
    QString out = QStringLiteral("rows %1 cols %2 hidden %3\n").arg(g.Rows()).arg(g.Cols()).arg(g.isHidden());
    for (int r = 0; r < g.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.Cols(); ++c) {
            const QColor back = g.CellBackColorAt(r, c);
            const Qt::Alignment a = g.CellAlignmentAt(r, c);
            const QString align = (a & Qt::AlignLeft) ? QStringLiteral("L") : QStringLiteral("C");
            cells << QStringLiteral("%1{%2%3}").arg(g.TextMatrix(r, c), align,
                         back.isValid() ? QLatin1Char(' ') + back.name() : QString());
        }
        out += QStringLiteral("%1%2: %3\n").arg(g.MergeRow(r) ? QStringLiteral("m") : QString()).arg(r).arg(
            cells.join(QStringLiteral(" | ")));
    }
    return out;
}

// Compares with the stored dump of the name.
void ExpectGolden(const QString& name, const QString& dump)
{
    const QString path = QStringLiteral(ZD_SOURCE_DIR "/tests/ui/golden/%1.txt").arg(name);
    if (qEnvironmentVariableIsSet("ZD4400_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dump.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), dump.toStdString()) << name.toStdString();
}

struct Ev {
    double when;
    int code;
    QString common;
};

// Whether a cell's text fits it as the view's style lays the text out when it
// paints the cell: every line of it within the cell, none cut or elided.
bool ShownWhole(FlexGrid& g, int row, int col)
{
    const QModelIndex index = g.model()->index(row - 1, col);
    QStyleOptionViewItem option;
    option.initFrom(g.viewport());
    option.rect = g.visualRect(index);
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (g.WrapRow(row))
        option.features |= QStyleOptionViewItem::WrapText;
    option.text = g.TextMatrix(row, col);
    option.font = g.font();
    option.fontMetrics = QFontMetrics(g.font());
    const int margin = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
    const QRect text
        = g.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &g).adjusted(margin, 0, -margin, 0);
    QTextLayout layout(option.text, g.font());
    QTextOption wrap;
    wrap.setWrapMode(g.WrapRow(row) ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(wrap);
    layout.beginLayout();
    qreal height = 0, width = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(text.width());
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return height <= text.height() && width <= text.width();
}

class LogBrowseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetCurrentLanguage(Language::English);
        SetAppDialogs(&dialogs);
        SetOleNowOverride([] { return DateToOle(QDateTime(QDate(2014, 1, 2), QTime(9, 30, 0))); });
        DebugMode = false;
        CondensedView = false;
        instrument.setRomNumber(7);
        w = std::make_unique<frmMain>();
        w->Instrument().setGasEnabled(0, 1);
    }
    void TearDown() override
    {
        w.reset();
        SetAppDialogs(nullptr);
        SetPrinterListOverride(nullptr);
        SetOleNowOverride(nullptr);
        QLocale::setDefault(QLocale::system());
        DebugMode = false;
        CondensedView = false;
    }

    int32_t LastSeqNo()
    {
        const auto rows = db.Rows("Select Max(SeqNo) From Log_Head");
        return rows.isEmpty() ? 0 : rows[0][0].toInt();
    }

    // The head of a trend of SN1 and its gas 0 "HC" (full scale 100, %LEL),
    // with its trend folders made; the trend file's path.
    QString TrendHead(LogRecord& r, const QString& prefix, double when, int interval, int16_t decimals)
    {
        LogHeadInfo& h = r.HeadInfo();
        h.Names = prefix + OleToDateTime(when).toString(QStringLiteral("ddhhmmss")) + QStringLiteral("_SN1");
        h.FolderID = OleToDateTime(when).toString(QStringLiteral("MM/yy"));
        h.Dates = when;
        h.UserID = QStringLiteral("USER1");
        h.StationID = QStringLiteral("ST1");
        h.SerialNo = QStringLiteral("SN1");
        h.Interval = interval;
        GasInfoRecord& g = r.GasSlot(0);
        g.Name = QStringLiteral("HC");
        g.FullScale = 100;
        g.Point = decimals;
        g.Unit = QStringLiteral("%LEL");
        g.Enable = true;
        g.Warning = 10;
        g.Alarm = 50;
        EXPECT_TRUE(MakeTrendFolders(h.FolderID));
        return TrendFilePath(h.FolderID, h.Names);
    }

    // An interval trend (or a bar hole) stored by clsInterval: gas 0 "HC",
    // full scale 100, no decimals, %LEL; one sample a minute.
    int32_t StoreInterval(double start, const QList<float>& values, const QList<Ev>& events, bool barHole = false,
        bool last = true, float ratio = kNoValue)
    {
        clsInterval r;
        QFile f(TrendHead(r, QStringLiteral("iv"), start, 60, 0));
        LogHeadInfo& h = r.HeadInfo();
        h.Last = last ? start + values.size() * kMinute : kClearedDate;
        h.Sampling = barHole ? 1 : 0;
        GasInfoRecord& g = r.GasSlot(0);
        g.Avr = 12;
        g.Max = 40;
        g.MaxDate = start + 2 * kMinute;
        g.Ratio = ratio;
        EXPECT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        for (int n = 1; n <= values.size(); ++n)
            PutTrendValue(n, f, 1, values[n - 1], start + n * kMinute);
        f.close();
        r.setSampleCounter(0, static_cast<int32_t>(values.size()));
        for (const Ev& e : events)
            r.AddEvents(0, e.when, e.code, start, e.common);
        r.setHasValues(true);
        r.setInstrument(&instrument);
        EXPECT_TRUE(r.Update()) << r.LastError().toStdString();
        return LastSeqNo();
    }

    int32_t StoreAlarm(double moment, int samples)
    {
        clsAlarm r;
        QFile f(TrendHead(r, QStringLiteral("al"), moment, 1, 1));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        for (int n = 1; n <= samples; ++n)
            PutTrendValue(n, f, 1, n == 361 ? 120.0f : static_cast<float>(n % 50), moment + (n - 361) * kSecond);
        f.close();
        r.setSampleCounter(0, static_cast<int16_t>(samples));
        r.setInstrument(&instrument);
        EXPECT_TRUE(r.Update()) << r.LastError().toStdString();
        return LastSeqNo();
    }

    // The event logs of an image, stored for the instrument SN123. Every
    // image gets a power-on at 2013-10-05 14:03:09 and a power-off at 16:03:09.
    void StoreEventLogs(ImageBuilder& image)
    {
        ImageDate on;
        ImageDate off = on;
        off.hour = 16;
        image.PutBytes(0x0000, ImageBuilder::PowerBlock(1, on, 1));
        image.PutBytes(0x0100, ImageBuilder::PowerBlock(2, off, 0));
        const QString path = db.path() + "/ZD4400.DAT";
        ASSERT_TRUE(image.Save(path));
        instrument.setSerialNo(QStringLiteral("SN123"));
        clsAlarmEvents alarms;
        clsTroubleEvents troubles;
        clsPowerEvents powers;
        alarms.setInstruments(&instrument);
        troubles.setInstruments(&instrument);
        powers.setInstruments(&instrument);
        ASSERT_TRUE(alarms.ReadBinaryLog(path));
        ASSERT_TRUE(troubles.ReadBinaryLog(path));
        ASSERT_TRUE(powers.ReadBinaryLog(path));
        for (int i = 1; i <= alarms.Count(); ++i)
            ASSERT_TRUE(alarms.Item(i)->Update());
        for (int i = 1; i <= troubles.Count(); ++i)
            ASSERT_TRUE(troubles.Item(i)->Update());
        for (int i = 1; i <= powers.Count(); ++i)
            ASSERT_TRUE(powers.Item(i)->Update()) << powers.Item(i)->LastError().toStdString();
    }

    // A snapshot (mode 0) or a leak-check reading (mode 2 PEAK, 3 BASE) of
    // the instrument SN123, gas 0 "CH4".
    int32_t StoreSnap(double when, int mode, float value)
    {
        clsSnapShot s;
        LogHeadInfo& h = s.HeadInfo();
        h.Names = QStringLiteral("Leak");
        h.FolderID = OleToDateTime(when).toString(QStringLiteral("MM/yy"));
        h.Dates = when;
        h.SerialNo = QStringLiteral("SN123");
        h.UserID = QStringLiteral("USER1");
        h.StationID = QStringLiteral("ST1");
        h.LunchBreak = static_cast<int16_t>(mode);
        GasInfoRecord& slot = s.GasSlot(0);
        slot.Name = QStringLiteral("CH4");
        slot.FullScale = 100;
        slot.Point = 1;
        slot.Unit = QStringLiteral("%LEL");
        slot.Enable = true;
        s.setGasValue(0, value);
        s.setInstrument(&instrument);
        EXPECT_TRUE(s.Update()) << s.LastError().toStdString();
        return LastSeqNo();
    }

    // Printing goes to the PDF writer, its chooser answered OK.
    void UsePdfPrinter()
    {
        static const QList<PrinterEntry> printers {{QStringLiteral("PDF"), true, true}};
        SetPrinterListOverride(&printers);
        frmSetPrinter::ResetSelNo();
        dialogs.modalAnswer = [](QDialog* d) {
            static_cast<frmSetPrinter*>(d)->cmdOk->click();
            return d->result();
        };
    }
    void Open(int kind, int32_t seqNo)
    {
        w->Browse->Selection = { kind, seqNo };
        w->Browse->OpenLogBrowse();
    }
    QString Dump() { return DumpGrid(*w->Browse->vfgSummary) + QStringLiteral("----\n") + DumpGrid(*w->Browse->vfgBrowse); }
    // The window shown at its smallest, the summary in view.
    void ShowSummaryAtTheSmallest()
    {
        w->resize(w->minimumSize());
        w->show();
        w->Browse->vfgSummary->show();
        w->Context().Relayout();
        QApplication::processEvents();
    }

    TestDatabase db;
    ScriptedDialogs dialogs;
    clsInstrument instrument;
    std::unique_ptr<frmMain> w;
};

const double kStart = ole(2013, 10, 5, 14, 0, 0);

// Samples and events of the interval fixture: a ppm range event, a station
// change, a normal event, a RAM failure that ends the table.
QList<Ev> IntervalEvents()
{
    return {
        {kStart + 2 * kMinute, -103, {}},                       // same second as sample 2: after it
        {kStart + 3 * kMinute + 30 * kSecond, -174, {}},        // range: hidden unless DebugMode
        {kStart + 4 * kMinute + 10 * kSecond, -182, QStringLiteral("  ST2  ")},
        {kStart + 5 * kMinute + 10 * kSecond, -102, {}},
        {kStart + 6 * kMinute + 10 * kSecond, -153, {}},        // cut-off here
        {kStart + 6 * kMinute + 10 * kSecond, -104, {}},        // same second: still shown
        {kStart + 8 * kMinute + 10 * kSecond, -104, {}},
    };
}

} // namespace

TEST(BrowseCodes, ValueCodeColours)
{
    struct Case {
        int code, current, expected;
    };
    const int grey = VbRgb(192, 192, 192);
    const Case cases[] = {
        {0, 0, 0}, {0, 5, grey}, {-101, 0, 0}, {-101, 255, grey},
        {-102, 0, VbRgb(64, 192, 128)}, {-103, 0, VbRgb(255, 128, 0)}, {-104, 0, VbRgb(255, 0, 0)},
        {-105, 0, VbRgb(255, 192, 192)}, {-106, 0, VbRgb(192, 128, 192)}, {-107, 0, VbRgb(255, 64, 64)},
        {-130, 0, VbRgb(128, 128, 128)}, {-136, 0, VbRgb(128, 128, 128)}, {-137, 0, 0},
        {-150, 0, VbRgb(128, 128, 128)}, {-157, 7, VbRgb(128, 128, 128)}, {-158, 0, 0},
        {-170, 0, 0}, {-182, 0, 0}, {-193, 0, VbRgb(160, 160, 0)}, {-197, 0, VbRgb(160, 160, 0)},
        {-192, 0, 0}, {-198, 0, 0}, {12, 0, 0}, {-129, 0, 0}, {-149, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetValueCodeColor(c.code, c.current), c.expected) << c.code << " " << c.current;
}

TEST(BrowseCodes, TableEndTest)
{
    EXPECT_TRUE(fix001(-132, 0));
    EXPECT_FALSE(fix001(-132, 5));
    EXPECT_TRUE(fix001(-152, 5));
    EXPECT_FALSE(fix001(-150, 0));
    for (int code : {-151, -153, -154, -155, -156, -157})
        EXPECT_FALSE(fix001(static_cast<int16_t>(code), 0)) << code;
    for (int code : {-158, -149, -104, -101, 0})
        EXPECT_TRUE(fix001(static_cast<int16_t>(code), 3)) << code;
}

TEST_F(LogBrowseTest, IntervalTrendDumps)
{
    const QList<float> values {5, 12, 12, 40, -107, 101, 7, 7, 8, 9};
    // a gas with a ratio: samples after the -174 range event read ppm
    const int32_t seq = StoreInterval(kStart, values, IntervalEvents(), false, true, 1.0f);
    Open(LogType::IntervalTrend, seq);
    // the fixture's table ends at its RAM failure
    EXPECT_EQ(HeadingApartFromLog(db, w->fraMenu[3]->title(), seq),
        QStringLiteral("Data View(Interval Trend)  [table ends at row 11 (Fail(RAM))]"));
    EXPECT_TRUE(w->Browse->optBrowse[1]->isEnabled());
    EXPECT_TRUE(w->Browse->chkOutline->isEnabled());
    EXPECT_TRUE(w->Browse->TableBuilt);
    EXPECT_FALSE(w->Browse->GraphBuilt); // fed only when Graph is shown
    ExpectGolden(QStringLiteral("interval"), Dump());

    w->Browse->chkEvent->setChecked(true);
    w->Browse->chkEvent_Click();
    EXPECT_FALSE(w->Browse->chkOutline->isEnabled());
    ExpectGolden(QStringLiteral("interval_event_only"), Dump());
    w->Browse->chkEvent->setChecked(false);
    w->Browse->chkEvent_Click();
    EXPECT_TRUE(w->Browse->chkOutline->isEnabled());

    DebugMode = true;
    Open(LogType::IntervalTrend, seq);
    ExpectGolden(QStringLiteral("interval_debug"), Dump());
}

// A table cut by its rule says where and why: in the summary (above its rows,
// which may not all be in view) and in the panel's heading (the summary may be
// hidden), in both languages; the Data Count says that it counts up to the
// cut and what the log holds. A log its rule does not cut says nothing.
TEST_F(LogBrowseTest, TableCutByItsRuleSaysWhereAndWhy)
{
    // 10 samples, a Fail(ALK.) 10 s after the 10th, then 14,688 more and an
    // alarm: 14,700 stored
    QList<float> values;
    for (int n = 0; n < 14698; ++n)
        values << static_cast<float>(n % 30);
    const double failure = kStart + 10 * kMinute + 10 * kSecond;
    const int32_t cut = StoreInterval(kStart, values, {{failure, -150, {}}, {kStart + 20 * kMinute, -104, {}}});
    // the failure the last thing recorded: nothing after it to leave out
    const int32_t whole = StoreInterval(kStart + 1, {5, 6, 7, 8, 9}, {{kStart + 1 + 5 * kMinute, -150, {}}});
    const FlexGrid& s = *w->Browse->vfgSummary;
    const auto summaryText = [&s] {
        QStringList rows;
        for (int r = 1; r < s.Rows(); ++r)
            rows << s.TextMatrix(r, 0) + u'=' + s.TextMatrix(r, 1);
        return rows.join(u'\n');
    };
    const struct {
        Language lang;
        const char* note;
        const char* count;
        const char* heading;
    } cases[] = {
        {Language::English,
            "The table ends at row 11 (%1): the failure event Fail(ALK.) in row 11 ends it, since the "
            "table leaves out what the instrument recorded after a failure. The graph and the export go on to the log's end.",
            "11 up to where the table ends (the log holds 14,700)", "  [table ends at row 11 (Fail(ALK.))]"},
        {Language::Japanese,
            "表は 11 行目 (%1) で終わります: 11 行目の故障イベント Fail(ALK.) で打ち切っています。"
            "機器が故障の後に記録したデータは表に載せないためです。グラフとエクスポートはログの終わりまであります。",
            "11 (表の終わりまで。ログ全体では 14,700)", "  [表は 11 行目 (Fail(ALK.)) まで]"},
    };
    for (const auto& c : cases) {
        SetCurrentLanguage(c.lang);
        Open(LogType::IntervalTrend, cut);
        EXPECT_EQ(w->Browse->vfgBrowse->Rows(), 12);
        EXPECT_EQ(s.TextMatrix(1, 0), LoadResText(5695));
        EXPECT_EQ(s.TextMatrix(1, 1), QString::fromUtf8(c.note).arg(GeneralDate(failure))) << summaryText().toStdString();
        EXPECT_EQ(s.TextMatrix(captionRow(&s, 5611, 0), 1), QString::fromUtf8(c.count));
        EXPECT_TRUE(w->fraMenu[3]->title().endsWith(QString::fromUtf8(c.heading))) << w->fraMenu[3]->title().toStdString();

        Open(LogType::IntervalTrend, whole);
        EXPECT_FALSE(w->Browse->TableEnd);
        EXPECT_EQ(s.TextMatrix(captionRow(&s, 5611, 0), 1), QStringLiteral("6"));
        EXPECT_FALSE(summaryText().contains(LoadResText(5695))) << summaryText().toStdString();
        EXPECT_FALSE(w->fraMenu[3]->title().contains(u'['));
    }
    SetCurrentLanguage(Language::English);

    // Rebuilt under Event Only, the table tells its own end, once; the
    // graph, which plots the whole log, leaves the note standing as true.
    Open(LogType::IntervalTrend, cut);
    w->Browse->chkEvent->click();
    ASSERT_TRUE(w->Browse->TableEnd);
    EXPECT_EQ(w->Browse->TableEnd->LastRow, 1);
    EXPECT_EQ(w->Browse->TableEnd->EventRow, 1);
    EXPECT_EQ(w->fraMenu[3]->title().count(u'['), 1) << w->fraMenu[3]->title().toStdString();
    EXPECT_TRUE(w->fraMenu[3]->title().endsWith(QStringLiteral("[table ends at row 1 (Fail(ALK.))]")));
    // the count is what the table holds: its one event row
    EXPECT_EQ(s.TextMatrix(captionRow(&s, 5611, 0), 1),
        QStringLiteral("1 up to where the table ends (the log holds 14,700)"));
    w->Browse->chkEvent->click();
    w->Browse->optBrowse[1]->click();
    EXPECT_TRUE(s.TextMatrix(1, 1).startsWith(QStringLiteral("The table ends at row 11 ")));
    EXPECT_EQ(w->fraMenu[3]->title().count(u'['), 1);
}

// A table that ends past 2099/01/01, with no failure event, says so as that.
TEST_F(LogBrowseTest, TableCutAtTheLastDateItShows)
{
    const double start = ole(2098, 12, 31, 23, 57, 0);
    Open(LogType::IntervalTrend, StoreInterval(start, {1, 2, 3, 4, 5}, {}));
    EXPECT_EQ(w->Browse->vfgBrowse->Rows(), 4);
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(1, 1),
        QStringLiteral("The table ends at row 3 (1/1/99): what follows is dated past 2099/01/01, which the "
                       "table does not show. The graph and the export go on to the log's end."));
    EXPECT_TRUE(w->fraMenu[3]->title().endsWith(QStringLiteral("[table ends at row 3 (1/1/99)]")))
        << w->fraMenu[3]->title().toStdString();
}

// The printed table ends where the shown one does and says so, as the summary
// does; the printed graph, which holds the whole log, counts the whole log.
TEST_F(LogBrowseTest, PrintedTableCutByItsRuleSaysWhereAndWhy)
{
    UsePdfPrinter();
    const int32_t seq = StoreInterval(kStart, {5, 6, 7, 8, 9, 10}, {{kStart + 2 * kMinute + 10 * kSecond, -153, {}}});
    w->Browse->optBrowse[0]->setChecked(true);
    Open(LogType::IntervalTrend, seq);
    const QString table = db.filePath(QStringLiteral("table.pdf"));
    dialogs.fileAnswers = {table};
    w->Browse->cmdBrowse[0]->click();
    const QString tableText = PdfPages(table).join(u' ').simplified();
    EXPECT_TRUE(tableText.contains(QStringLiteral("The table ends at row 3 (10/5/13 2:02:10 PM): the failure event "
                                                  "Fail(RAM) in row 3 ends it")))
        << tableText.toStdString();
    EXPECT_TRUE(tableText.contains(LoadResText(5611) + QStringLiteral(" 3 up to where the table ends (the log holds 7)")))
        << tableText.toStdString();
    EXPECT_FALSE(tableText.contains(QStringLiteral("2:03:00 PM")));

    w->Browse->optBrowse[1]->click();
    const QString graph = db.filePath(QStringLiteral("graph.pdf"));
    dialogs.fileAnswers = {graph};
    w->Browse->cmdBrowse[0]->click();
    const QString graphText = PdfPages(graph).join(u' ').simplified();
    EXPECT_FALSE(graphText.contains(QStringLiteral("table ends"))) << graphText.toStdString();
    EXPECT_TRUE(graphText.contains(LoadResText(5611) + QStringLiteral(" 7 "))) << graphText.toStdString();
}

// A cut table's period, count and note are the same on screen and on paper,
// in both languages: the period and the count say which is the table's and
// which is the log's, the count counts the log's samples and events up to
// where the table ends (a condensed view's too) beside all of them, range
// events left out of both as the table leaves them out; the note's row is
// grouped as the counts are, and its date is that row's. A failure that is
// the last thing recorded cuts nothing.
TEST_F(LogBrowseTest, ACutTableSaysTheSameOnScreenAndPaper)
{
    UsePdfPrinter();
    QList<float> ten;
    for (int n = 0; n < 10; ++n)
        ten << static_cast<float>(n + 1);
    QList<float> longer; // two runs of equal readings, a condensed view keeps few samples
    for (int n = 0; n < 100; ++n)
        longer << (n < 40 ? 5.0f : 6.0f);
    QList<float> many;
    for (int n = 0; n < 2000; ++n)
        many << static_cast<float>(n % 30);
    // each log on a day of its own (its trend file's name is its start)
    const double late = ole(2098, 12, 31, 23, 57, 30);
    struct Mark {
        int minutes, seconds, code;
    };
    const struct Case {
        const char* name;
        double start;
        QList<float> values;
        QList<Mark> events;
        bool eventOnly = false;
        bool condensed = false;
        int lastRow = -1; // -1: not cut
        Mark lastRowAt {}; // that row's date, from the start
        const char* event = ""; // the failure that cuts it, and its row
        int eventRow = 0;
        qint64 counted = 0, stored = 0;
    } cases[] = {
        { "a failure before the first sample", kStart, ten, { { 0, 0, -153 } }, false, false, 1, { 0, 0, 0 },
            "Fail(RAM)", 1, 1, 11 },
        { "a failure with the last sample", kStart + 1, ten, { { 10, 0, -153 } }, false, false, -1, {}, "", 0, 0, 11 },
        { "two failures in one second, a third later", kStart + 2, ten,
            { { 3, 10, -153 }, { 3, 10, -150 }, { 6, 10, -151 } }, false, false, 5, { 3, 10, 0 }, "Fail(RAM)", 4, 5,
            13 },
        { "a failure inside an alarm", kStart + 3, ten, { { 2, 10, -104 }, { 4, 10, -153 }, { 6, 10, -102 } }, false,
            false, 6, { 4, 10, 0 }, "Fail(RAM)", 6, 6, 13 },
        { "range events left out", kStart + 4, ten, { { 1, 30, -174 }, { 3, 10, -153 }, { 8, 30, -175 } }, false,
            false, 4, { 3, 10, 0 }, "Fail(RAM)", 4, 4, 11 },
        { "a failure past row 1,000", kStart + 5, many, { { 1234, 10, -153 } }, false, false, 1235, { 1234, 10, 0 },
            "Fail(RAM)", 1235, 1235, 2001 },
        { "condensed", kStart + 6, longer, { { 60, 10, -153 } }, false, true, 4, { 60, 10, 0 }, "Fail(RAM)", 4, 61,
            101 },
        { "dated past 2099/01/01", late, { 1, 2, 3, 4, 5 }, {}, false, false, 2, { 2, 0, 0 }, "", 0, 2, 5 },
        { "Event Only, emptied by the date cut", late - 1, { 1, 2, 3, 4, 5 }, { { 1443, 30, -104 } }, true, false, 0,
            {}, "", 0, 0, 6 },
        { "Event Only, cut by a failure", kStart + 7, ten,
            { { 2, 10, -104 }, { 4, 10, -153 }, { 6, 10, -102 } }, true, false, 2, { 4, 10, 0 }, "Fail(RAM)",
            2, 2, 13 },
    };
    const FlexGrid& s = *w->Browse->vfgSummary;
    const QLocale grouped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = [&c](const Mark& m) { return c.start + m.minutes * kMinute + m.seconds * kSecond; };
        QList<Ev> events;
        for (const Mark& m : c.events)
            events.append({ at(m), m.code, {} });
        const int32_t seq = StoreInterval(c.start, c.values, events);
        const double end = c.start + c.values.size() * kMinute;
        const double lastRowAt = at(c.lastRowAt);
        for (const Language lang : { Language::English, Language::Japanese }) {
            SCOPED_TRACE(lang == Language::English ? "EN" : "JP");
            SetCurrentLanguage(lang);
            CondensedView = c.condensed;
            w->Browse->chkEvent->setChecked(c.eventOnly);
            w->Browse->optBrowse[0]->setChecked(true);
            Open(LogType::IntervalTrend, seq);
            ASSERT_EQ(w->Browse->TableEnd.has_value(), c.lastRow >= 0) << Dump().toStdString();
            const QString period = s.TextMatrix(captionRow(&s, 5607, 0), 1);
            const QString count = s.TextMatrix(captionRow(&s, 5611, 0), 1);
            const QString note = c.lastRow >= 0 ? s.TextMatrix(1, 1) : QString();
            if (c.lastRow >= 0) {
                // whole on screen, the window at its smallest
                ShowSummaryAtTheSmallest();
                for (const int caption : { 5695, 5607, 5611 })
                    EXPECT_TRUE(ShownWhole(*w->Browse->vfgSummary, captionRow(&s, caption, 0), 1)) << caption;
            }
            if (lang == Language::English) {
                const QString logPeriod = PeriodText(GeneralDate(c.start), GeneralDate(end));
                if (c.lastRow < 0) {
                    EXPECT_EQ(period, logPeriod);
                    EXPECT_EQ(count, grouped.toString(c.stored));
                    continue;
                }
                EXPECT_EQ(period.toStdString(),
                    (c.lastRow == 0 ? logPeriod
                                    : PeriodText(GeneralDate(c.start), GeneralDate(lastRowAt)) + " in the table (the log: "
                                         + logPeriod + ")")
                        .toStdString());
                EXPECT_EQ(count.toStdString(),
                    QStringLiteral("%1 up to where the table ends (the log holds %2)")
                        .arg(grouped.toString(c.counted), grouped.toString(c.stored))
                        .toStdString());
                const QString row = grouped.toString(c.lastRow);
                const QString expected = c.lastRow == 0
                    ? QStringLiteral("The table shows no row: every row it would show is dated past 2099/01/01")
                    : *c.event ? QStringLiteral("The table ends at row %1 (%2): the failure event %3 in row %4 ends it")
                                    .arg(row, GeneralDate(lastRowAt), QLatin1String(c.event), grouped.toString(c.eventRow))
                               : QStringLiteral("The table ends at row %1 (%2): what follows is dated past 2099/01/01")
                                    .arg(row, GeneralDate(lastRowAt));
                EXPECT_TRUE(note.startsWith(expected)) << note.toStdString() << "\n" << expected.toStdString();
                EXPECT_FALSE(w->fraMenu[3]->title().contains(QStringLiteral("row 0")));
            } else if (c.lastRow > 0) {
                EXPECT_TRUE(period.contains(QStringLiteral("表の範囲"))) << period.toStdString();
            }
            if (c.lastRow < 0)
                continue;
            // the printed table says the same
            const QString pdf = db.filePath(QStringLiteral("cut.pdf"));
            dialogs.fileAnswers = { pdf };
            dialogs.defaultAnswer = vbYes; // a long table: "print its pages?"
            w->Browse->cmdBrowse[0]->click();
            const QString paper = PdfPages(pdf).join(u' ').simplified();
            // (compared without the blanks a wrapped line adds; a dash drawn as its look-alike)
            const auto bare = [](QString text) {
                text.remove(QRegularExpression(QStringLiteral("\\s")));
                return text.replace(QChar(0xFF5E), QChar(0x301C));
            };
            for (const QString& said : { period, count, note })
                EXPECT_TRUE(bare(paper).contains(bare(said))) << said.toStdString() << "\n" << paper.toStdString();
            QFile::remove(pdf);
        }
    }
    SetCurrentLanguage(Language::English);
    w->Browse->chkEvent->setChecked(false);
}

// Samples of gas 0 that count: a reading of 0 or more, or -107.
TEST_F(LogBrowseTest, GraphOfferedFromFiveValidSamples)
{
    const int32_t five = StoreInterval(kStart, {0, -107, 3, -101, -102, 4, 5}, {});
    const int32_t four = StoreInterval(kStart + 1, {0, -107, 3, -101, -102, -103, -104, 4}, {});
    w->Browse->optBrowse[1]->setChecked(true);
    Open(LogType::IntervalTrend, five);
    EXPECT_TRUE(w->Browse->optBrowse[1]->isEnabled());
    EXPECT_TRUE(w->Browse->optBrowse[1]->isChecked()); // the user's choice stays
    EXPECT_FALSE(w->Browse->zelGraph->isHidden());
    EXPECT_TRUE(w->Browse->vfgBrowse->isHidden());
    Open(LogType::IntervalTrend, four);
    EXPECT_FALSE(w->Browse->optBrowse[1]->isEnabled());
    EXPECT_TRUE(w->Browse->optBrowse[0]->isChecked());
    EXPECT_TRUE(w->Browse->zelGraph->isHidden());
    EXPECT_FALSE(w->Browse->vfgBrowse->isHidden());
    EXPECT_EQ(w->Browse->vfgBrowse->Rows(), 9); // built although Graph had been chosen

    const int32_t alarm4 = StoreAlarm(kStart + 2, 4);
    const int32_t alarm5 = StoreAlarm(kStart + 3, 5);
    Open(LogType::AlarmTrend, alarm4);
    EXPECT_FALSE(w->Browse->optBrowse[1]->isEnabled());
    Open(LogType::AlarmTrend, alarm5);
    EXPECT_TRUE(w->Browse->optBrowse[1]->isEnabled());
}

// A trend that offers no graph says why: in the heading, on the greyed Graph
// option and in the summary; a partial log whose values are all missing too.
TEST_F(LogBrowseTest, TrendWithoutItsGraphSaysWhy)
{
    const int32_t none = StoreInterval(kStart, {-101, -101, -101, -101, -101, -101, -101}, {}, false, false);
    db.Rows("Update Log_Head Set LunchBreak = LunchBreak | ? Where SeqNo = ?", {int(kPartialLogMark), none});
    const int32_t four = StoreInterval(kStart + 1, {0, -107, 3, -101, -102, -103, -104, 4}, {});
    const int32_t alarm4 = StoreAlarm(kStart + 2, 4);
    const int32_t five = StoreInterval(kStart + 3, {0, -107, 3, -101, -102, 4, 5}, {});
    const struct {
        int kind;
        int32_t seq;
        int valid; // -1: the graph is offered
    } cases[] = {{LogType::IntervalTrend, none, 0}, {LogType::IntervalTrend, four, 4}, {LogType::AlarmTrend, alarm4, 4},
                 {LogType::IntervalTrend, five, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seq);
        Open(c.kind, c.seq);
        QRadioButton* graph = w->Browse->optBrowse[1];
        EXPECT_EQ(graph->isEnabled(), c.valid < 0);
        const QString why = c.valid < 0 ? QString() : NoGraphReason(c.valid);
        EXPECT_EQ(graph->toolTip(), why);
        const QString brief = NoGraphReason(std::max(c.valid, 0), true);
        EXPECT_EQ(w->fraMenu[3]->title().contains(brief), c.valid >= 0) << w->fraMenu[3]->title().toStdString();
        if (c.valid >= 0)
            EXPECT_TRUE(DumpGrid(*w->Browse->vfgSummary).contains(why));
        // whole, at the smallest window the program allows
        if (c.valid >= 0) {
            ShowSummaryAtTheSmallest();
            FlexGrid& summary = *w->Browse->vfgSummary;
            int note = 0;
            for (int r = 1; r < summary.Rows(); ++r)
                if (summary.TextMatrix(r, 1) == why)
                    note = r;
            ASSERT_GT(note, 0);
            EXPECT_TRUE(ShownWhole(summary, note, 1)) << why.toStdString();
        }
    }
    Open(LogType::IntervalTrend, none);
    EXPECT_TRUE(w->fraMenu[3]->title().contains(LoadResText(22154))) << "partial, and said so as before";
}

// Condensed keeps too few samples for a graph although every one holds a
// reading: the reason names the change points kept, in either language.
TEST_F(LogBrowseTest, CondensedWithoutItsGraphSaysWhy)
{
    const int32_t flat = StoreInterval(kStart, QList<float>(20, 7.0f), {});
    CondensedView = true;
    const struct {
        Language language;
        const char* why;
        const char* brief;
    } cases[] = {
        {Language::English,
            "The graph cannot be drawn: Condensed keeps 3 of the log's 20 samples (where a reading changes), 3 of them "
            "with a reading, and it needs at least 5. Untick Condensed to draw every sample.",
            "No graph: Condensed keeps 3 change points, 3 with a reading (5 needed)"},
        {Language::Japanese,
            "グラフを描けません: 簡略表示で残るのはサンプル 20 個のうち値が変わる点の 3 個 (値のあるものは 3 個) で、5 "
            "個以上必要です。すべてのサンプルを描くには簡略表示を外してください。",
            "グラフなし: 簡略表示で残る変化点は 3 個、値のあるものは 3 個 (5 個必要)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        SetCurrentLanguage(c.language);
        Open(LogType::IntervalTrend, flat);
        EXPECT_FALSE(w->Browse->optBrowse[1]->isEnabled());
        EXPECT_EQ(w->Browse->optBrowse[1]->toolTip(), QString::fromUtf8(c.why));
        EXPECT_TRUE(w->fraMenu[3]->title().contains(QString::fromUtf8(c.brief))) << w->fraMenu[3]->title().toStdString();
        EXPECT_TRUE(DumpGrid(*w->Browse->vfgSummary).contains(QString::fromUtf8(c.why)));
    }
    SetCurrentLanguage(Language::English);
}

// A memory image with one interval trend of CH4, one sample a minute: after
// sample i (from 0) the event of status statuses[i] (0 NORMAL, 1 WARNING,
// 2 ALARM, -1 none) 10 s after it, then events of the statuses in `after`,
// 5 s apart, past the last sample; closed by its trailer.
QByteArray OneTrendImage(const QList<int>& statuses, const QList<int>& after, int day)
{
    ImageBuilder img;
    RingWriter ring {img, 0x40000};
    ImageHeader h;
    h.date.day = day;
    ring.Put(h.Bytes());
    ring.Put(ImageBuilder::DataMarker());
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        ring.Put(ImageBuilder::ValueRun(0, 1, 100 + int(i % 37)));
        if (statuses[i] >= 0)
            ring.Put(ImageBuilder::Event(0, statuses[i], 10));
    }
    for (qsizetype k = 0; k < after.size(); ++k)
        ring.Put(ImageBuilder::Event(0, after[k], 15 + 5 * int(k)));
    ImageTrailerGas g;
    g.average = 120;
    g.maximum = 136;
    ImageDate last;
    last.year = 14;
    ring.Put(ImageBuilder::Trailer({g}, last.Bytes()));
    return img.Bytes();
}

// Downloaded from a memory image: a trend whose last events come after its
// last sample (one an alarm), and one of 7,000 events with 3 alarms. Its
// graph, with Event ticked, draws a mark for every event and shows each
// alarm as one, with its text, wherever it falls.
TEST_F(LogBrowseTest, GraphShowsEveryAlarmOfADownloadedTrend)
{
    QList<int> late(60, -1);
    late[10] = 1;
    QList<int> dense;
    for (int i = 0; i < 7000; ++i)
        dense << (i == 1500 || i == 4000 || i == 6500 ? 2 : i % 2);
    const struct {
        const char* name;
        QList<int> statuses, after;
        int events, alarms;
    } cases[] = {{"events after the last sample", late, {1, 2}, 3, 1}, {"7,000 events, 3 alarms", dense, {}, 7000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->Download->LocalDumpPath = db.filePath(QStringLiteral("ZD4400.DAT"));
        w->Session->setLocalDumpPath(w->Download->LocalDumpPath);
        QFile image(w->Download->LocalDumpPath);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
        image.write(OneTrendImage(c.statuses, c.after, 5 + c.alarms));
        image.close();
        if (qEnvironmentVariableIsSet("ZD_SHOT_DIR"))
            QFile::copy(image.fileName(), qEnvironmentVariable("ZD_SHOT_DIR") + "/trend" + QString::number(c.events) + ".dat");
        w->Session->ImportLocalImage();
        const auto rows = db.Rows("Select Max(SeqNo) From Log_Head Where Types = ?", {LogType::IntervalTrend});
        ASSERT_EQ(rows.size(), 1);
        w->Browse->optBrowse[1]->setChecked(true);
        w->Browse->chkBrowse[5]->setChecked(true);
        Open(LogType::IntervalTrend, rows[0][0].toInt());
        uclZelGraph& g = *w->Browse->zelGraph;
        ASSERT_FALSE(g.isHidden());
        EXPECT_EQ(g.EventCount(0), c.events);
        EXPECT_EQ(g.MarksDrawn(), c.events);
        EXPECT_EQ(g.MarkShapesDrawn(uclZelGraph::MarkAlarm), c.alarms);
        for (int16_t zoom : {int16_t(1), int16_t(50)}) {
            // every alarm in some window of the zoom: the ones its positions show
            ASSERT_TRUE(g.setZoom(zoom));
            int seen = 0;
            const int step = std::max(1, g.hslWidth()->pageStep());
            for (int value = 0;; value = std::min(value + step, g.hslWidth()->maximum())) {
                if (zoom > 1)
                    g.hslWidth()->setValue(value);
                else
                    g.Refresh();
                seen += g.MarkShapesDrawn(uclZelGraph::MarkAlarm);
                if (zoom == 1 || value == g.hslWidth()->maximum())
                    break;
            }
            EXPECT_GE(seen, c.alarms) << zoom;
        }
    }
}

TEST_F(LogBrowseTest, BarHoleShowsTheSummaryOnly)
{
    const int32_t seq = StoreInterval(kStart, {5, 6}, {}, true);
    Open(LogType::IntervalTrend, StoreInterval(kStart + 1, {1, 2, 3}, {}));
    Open(LogType::BarHole, seq);
    EXPECT_FALSE(w->Browse->optBrowse[0]->isChecked());
    EXPECT_FALSE(w->Browse->optBrowse[1]->isChecked());
    EXPECT_FALSE(w->Browse->optBrowse[0]->isEnabled());
    EXPECT_FALSE(w->Browse->optBrowse[1]->isEnabled());
    EXPECT_FALSE(w->Browse->vfgSummary->isHidden());
    EXPECT_FALSE(w->Browse->cmdBrowse[3]->isEnabled());
    EXPECT_TRUE(w->Browse->cmdBrowse[2]->isEnabled());
    ExpectGolden(QStringLiteral("barhole"), Dump());
}

TEST_F(LogBrowseTest, SummaryTexts)
{
    Open(LogType::IntervalTrend, StoreInterval(kStart, {5, 6}, {}, false, false));
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(8, 1), QStringLiteral("HC(100%LEL)"));
    // no end date: the start alone, without a dangling "to"
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(2, 1), FormatOleDate(kStart, QStringLiteral("General Date")));
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(9, 1), QStringLiteral("12 %LEL"));
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(12, 1), QStringLiteral("10 %LEL"));
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Update Log_Head Set Gas1Max=-118"));
    }
    Open(LogType::IntervalTrend, LastSeqNo());
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(10, 1), QStringLiteral("-----"));
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(11, 1), QStringLiteral("-----"));
}

// A log whose start could not be read (a reset clock: the header's date
// bytes make no date) reads "-----" for that date and for the moments
// counted from it, in the summary, the table, the graph's title, the export
// and on paper; its name keeps the date as stored.
TEST_F(LogBrowseTest, ADateThatCouldNotBeReadReadsDashes)
{
    UsePdfPrinter();
    const int32_t seq = StoreInterval(kClearedDate, {5, 6, 7, 8, 9}, {});
    w->Browse->optBrowse[0]->setChecked(true);
    Open(LogType::IntervalTrend, seq);
    const FlexGrid& summary = *w->Browse->vfgSummary;
    EXPECT_EQ(summary.TextMatrix(1, 1), QStringLiteral("iv01000000_SN1"));
    EXPECT_EQ(summary.TextMatrix(2, 1), PeriodText(QStringLiteral("-----"), QStringLiteral("-----")));
    EXPECT_EQ(summary.TextMatrix(11, 1), QStringLiteral("-----")) << "the maximum's moment";
    for (int r = 1; r < w->Browse->vfgBrowse->Rows(); ++r)
        EXPECT_EQ(w->Browse->vfgBrowse->TextMatrix(r, 1), QStringLiteral("-----")) << r;
    w->Browse->optBrowse[1]->click();
    // the graph's foot line tells what is known: how long it recorded (its
    // times count from the start), never "----- to -----"
    const std::optional<int64_t> length = SecondsSinceUnreadDate(w->Browse->zelGraph->valueX(4));
    ASSERT_TRUE(length);
    EXPECT_EQ(w->Browse->zelGraph->TitleBottom(), LoadResText(23085, ElapsedText(*length)));
    w->Browse->optBrowse[0]->click();

    const QString csv = db.filePath(QStringLiteral("unread.csv"));
    dialogs.fileAnswers = {csv};
    w->Browse->cmdBrowse[2]->click();
    const QString exported = QString::fromUtf8(ReadAll(csv));
    EXPECT_TRUE(exported.contains(QStringLiteral("Sampling Date/Time,----- to -----\r\n"))) << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral("\r\n1,-----,5 %LEL\r\n"))) << exported.toStdString();

    const QString pdf = db.filePath(QStringLiteral("unread.pdf"));
    dialogs.fileAnswers = {pdf};
    w->Browse->cmdBrowse[0]->click();
    const QString printed = PdfPages(pdf).join(QString());
    EXPECT_TRUE(printed.contains(QStringLiteral("-----"))) << printed.toStdString();
    for (const QString& text : {exported, printed, DumpGrid(summary), DumpGrid(*w->Browse->vfgBrowse)})
        EXPECT_FALSE(text.contains(QStringLiteral("1900")) || text.contains(QStringLiteral("1/1/00"))) << text.toStdString();
}

// Coloured cells are left-aligned up to 5,400 rows, or under CondensedView.
TEST_F(LogBrowseTest, ColourPassLimit)
{
    for (int rows : {5400, 5401}) {
        SCOPED_TRACE(rows);
        QList<float> values;
        for (int i = 0; i < rows - 2; ++i)
            values << static_cast<float>(i % 2);
        const int32_t seq = StoreInterval(kStart + rows, values, {{kStart + rows + 1.0 / 24, -104, {}}});
        Open(LogType::IntervalTrend, seq);
        ASSERT_EQ(w->Browse->vfgBrowse->Rows(), rows);
        int coloured = 0;
        for (int r = 1; r < rows; ++r)
            if (w->Browse->vfgBrowse->CellBackColorAt(r, 2).isValid()) {
                ++coloured;
                EXPECT_EQ(w->Browse->vfgBrowse->CellAlignmentAt(r, 2) & Qt::AlignLeft, rows == 5400 ? Qt::AlignLeft : 0);
            }
        EXPECT_EQ(coloured, 1);
    }
    w->Browse->chkOutline->setChecked(true);
    w->Browse->chkOutline_Click();
    EXPECT_TRUE(CondensedView);
    const FlexGrid& g = *w->Browse->vfgBrowse;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.CellBackColorAt(r, 2).isValid())
            EXPECT_TRUE(g.CellAlignmentAt(r, 2) & Qt::AlignLeft);
}

TEST_F(LogBrowseTest, AlarmTrendDumps)
{
    const int32_t seq = StoreAlarm(kStart, 720);
    Open(LogType::AlarmTrend, seq);
    EXPECT_EQ(HeadingApartFromLog(db, w->fraMenu[3]->title(), seq), QStringLiteral("Data View(Alarm Trend)"));
    ASSERT_EQ(w->Browse->vfgBrowse->Rows(), 721);
    EXPECT_EQ(w->Browse->vfgBrowse->CellBackColorAt(361, 1), QColor(255, 0, 0));
    EXPECT_FALSE(w->Browse->vfgBrowse->CellBackColorAt(361, 0).isValid());
    EXPECT_FALSE(w->Browse->vfgBrowse->CellBackColorAt(360, 1).isValid());
    ExpectGolden(QStringLiteral("alarm720_summary"), DumpGrid(*w->Browse->vfgSummary));
    QString rows;
    for (int r : {0, 1, 360, 361, 362, 720})
        rows += DumpGrid(*w->Browse->vfgBrowse).split(QLatin1Char('\n'))[r + 1] + QLatin1Char('\n');
    ExpectGolden(QStringLiteral("alarm720_rows"), rows);

    Open(LogType::AlarmTrend, StoreAlarm(kStart + 1, 360));
    ASSERT_EQ(w->Browse->vfgBrowse->Rows(), 361);
    rows.clear();
    for (int r : {0, 1, 359, 360})
        rows += DumpGrid(*w->Browse->vfgBrowse).split(QLatin1Char('\n'))[r + 1] + QLatin1Char('\n');
    ExpectGolden(QStringLiteral("alarm360_rows"), DumpGrid(*w->Browse->vfgSummary) + rows);
    for (int r = 1; r < 361; ++r)
        for (int c = 0; c < 3; ++c)
            ASSERT_FALSE(w->Browse->vfgBrowse->CellBackColorAt(r, c).isValid()) << r;
}

TEST_F(LogBrowseTest, SnapShotShowsGasFourWhenGasZeroHasNoValue)
{
    clsSnapShot s;
    LogHeadInfo& h = s.HeadInfo();
    h.Names = QStringLiteral("Snap");
    h.FolderID = QStringLiteral("10/13");
    h.Dates = kStart;
    h.SerialNo = QStringLiteral("SN1");
    h.UserID = QStringLiteral("USER1");
    h.StationID = QStringLiteral("ST1");
    for (int g : {0, 4}) {
        GasInfoRecord& slot = s.GasSlot(g);
        slot.Name = g == 0 ? QStringLiteral("HC") : QStringLiteral("O2");
        slot.FullScale = g == 0 ? 100 : 25;
        slot.Point = g == 0 ? 0 : 1;
        slot.Unit = g == 0 ? QStringLiteral("%LEL") : QStringLiteral("vol%");
        slot.Enable = true;
    }
    s.setGasValue(0, -101.0f);
    s.setGasValue(4, 20.9f);
    s.setGasEvent(4, 0, 8 + 2); // STEL over ALARM
    s.setInstrument(&instrument);
    ASSERT_TRUE(s.Update()) << s.LastError().toStdString();
    Open(LogType::SnapShot, LastSeqNo());
    EXPECT_EQ(w->Browse->vfgBrowse->TextMatrix(0, 2), QStringLiteral("O2(25.0vol%)"));
    ExpectGolden(QStringLiteral("snapshot"), Dump());
}

TEST_F(LogBrowseTest, HistoryTables)
{
    for (bool bump : {false, true}) {
        clsHistory hst;
        LogHeadInfo& h = hst.HeadInfo();
        h.SerialNo = QStringLiteral("SN1");
        h.UserID = QStringLiteral("USER1");
        h.StationID = QStringLiteral("ST1");
        h.Sampling = bump ? 1 : 0;
        GasInfoRecord& g = hst.GasSlot(0);
        g.Name = QStringLiteral("HC");
        g.Point = 0;
        g.Unit = QStringLiteral("%LEL");
        g.Enable = true;
        for (int n = 0; n < 2; ++n) {
            hst.setDates(n, kStart + n);
            hst.setBefore(0, n, n == 0 ? -101.0f : 50.0f);
            hst.setAfter(0, n, 48.0f);
            hst.setJudge(0, n, bump ? static_cast<float>(2 - n) : 0.0f);
        }
        hst.setDcount(2);
        hst.setInstrument(&instrument);
        ASSERT_TRUE(hst.HistoryUpdate()) << hst.LastError().toStdString();
        Open(bump ? LogType::BumpHistory : LogType::CalHistory, LastSeqNo());
        EXPECT_EQ(w->Browse->vfgBrowse->Rows(), bump ? 9 : 7);
        ExpectGolden(bump ? QStringLiteral("bump") : QStringLiteral("calibration"), Dump());
    }
}

TEST_F(LogBrowseTest, EventTables)
{
    ImageBuilder image;
    ImageHeader h;
    image.PutBytes(0x50000, ImageBuilder::EventBlock(h, {{0x70, 2}, {0x70, 1}, {0x7F, 0}}));
    ImageHeader later = h;
    later.date.hour = 15;
    image.PutBytes(0x50100, ImageBuilder::EventBlock(later, {{0x70, 3}}));
    image.PutBytes(0x60000, ImageBuilder::EventBlock(h, {{0x71, 16}, {0x7F, 32}}));
    StoreEventLogs(image);
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        int kind;
        const char* name;
    } kinds[] = {{LogType::AlarmEvents, "alarm_events"}, {LogType::TroubleEvents, "trouble_events"},
        {LogType::PowerEvents, "power_events"}};
    for (const auto& k : kinds) {
        const auto seq = db.Rows("Select SeqNo From Log_Head Where Types=?", {k.kind});
        ASSERT_EQ(seq.size(), 1) << k.name;
        Open(k.kind, seq[0][0].toInt());
        ExpectGolden(QString::fromLatin1(k.name), Dump());
    }
    // -104 reads "ALARM"
    Open(LogType::AlarmEvents, db.Rows("Select SeqNo From Log_Head Where Types=5")[0][0].toInt());
    QStringList events;
    for (int r = 1; r < w->Browse->vfgBrowse->Rows(); ++r)
        events << w->Browse->vfgBrowse->TextMatrix(r, 3);
    EXPECT_TRUE(events.contains(QStringLiteral("ALARM")));
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

// Nothing creates SensorHistory: the kind-8 table keeps its heading row.
TEST_F(LogBrowseTest, SensorChangeWithoutItsTable)
{
    {
        DbConnection c;
        QSqlQuery q(c.db());
        q.prepare("Insert Into Log_Head(SeqNo,Types,SerialNo,UserID,Dates) Values (70000,8,'SN1','USER1',?)");
        q.addBindValue(DbDate(kStart));
        ASSERT_TRUE(q.exec());
    }
    Open(LogType::SensorChange, 70000);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    ExpectGolden(QStringLiteral("sensor_change"), Dump());
}

TEST_F(LogBrowseTest, ViewHandlers)
{
    const int32_t seq = StoreInterval(kStart, {1, 2, 3, 4, 5, 6}, {});
    w->fraMenu[3]->show();
    Open(LogType::IntervalTrend, seq);
    EXPECT_FALSE(w->fraMenu[3]->isHidden());
    // Graph, then Table: the table is built once per open
    w->Browse->optBrowse[1]->setChecked(true);
    w->Browse->optBrowse_Click(1);
    EXPECT_TRUE(w->Browse->GraphBuilt);
    EXPECT_TRUE(w->Browse->vfgBrowse->isHidden());
    w->Browse->vfgBrowse->setTextMatrix(1, 1, QStringLiteral("kept"));
    w->Browse->optBrowse[0]->setChecked(true);
    w->Browse->optBrowse_Click(0);
    EXPECT_EQ(w->Browse->vfgBrowse->TextMatrix(1, 1), QStringLiteral("kept"));
    EXPECT_TRUE(w->Browse->zelGraph->isHidden());
    // a click on the chosen option keeps it chosen and builds nothing again
    w->Browse->optBrowse[0]->click();
    EXPECT_TRUE(w->Browse->optBrowse[0]->isChecked());
    EXPECT_FALSE(w->Browse->optBrowse[1]->isChecked());
    EXPECT_EQ(w->Browse->vfgBrowse->TextMatrix(1, 1), QStringLiteral("kept"));
    // a click on Graph runs the handler
    w->Browse->optBrowse[1]->click();
    EXPECT_TRUE(w->Browse->optBrowse[1]->isChecked());
    EXPECT_FALSE(w->Browse->optBrowse[0]->isChecked());
    EXPECT_FALSE(w->Browse->zelGraph->isHidden());
    w->Browse->optBrowse[0]->click();
    // Summary toggles the summary grid
    const bool shown = !w->Browse->vfgSummary->isHidden();
    w->Browse->cmdBrowse_Click(3);
    EXPECT_EQ(!w->Browse->vfgSummary->isHidden(), !shown);
    // Return shows the Data panel
    w->Browse->cmdBrowse_Click(4);
    EXPECT_FALSE(w->fraMenu[2]->isHidden());
    EXPECT_TRUE(w->fraMenu[3]->isHidden());
}

// A view switched to after an open shows the opened log: open A as a table,
// turn to Graph, open B (Graph stays chosen), Graph again, then Table.
TEST_F(LogBrowseTest, ViewsSwitchedAfterAnOpenShowTheOpenedLog)
{
    QList<float> many;
    for (int i = 0; i < 30; ++i)
        many << static_cast<float>(i % 7);
    const int32_t a = StoreInterval(kStart, many, {});
    const double bStart = kStart + 1.0;
    const int32_t b = StoreInterval(bStart, {1, 2, 3, 4, 5, 6}, {});
    w->fraMenu[3]->show();
    w->Browse->optBrowse[0]->setChecked(true);
    Open(LogType::IntervalTrend, a);
    ASSERT_EQ(w->Browse->vfgBrowse->Rows(), 31);
    w->Browse->optBrowse[1]->click();
    Open(LogType::IntervalTrend, b);
    ASSERT_TRUE(w->Browse->optBrowse[1]->isChecked());
    EXPECT_EQ(w->Browse->zelGraph->SampleCount(), 6);
    w->Browse->optBrowse[1]->click();
    w->Browse->optBrowse[0]->click();
    EXPECT_FALSE(w->Browse->vfgBrowse->isHidden());
    EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(6, 1), QStringLiteral("6"));
    ASSERT_EQ(w->Browse->vfgBrowse->Rows(), 7);
    EXPECT_EQ(w->Browse->vfgBrowse->TextMatrix(1, 1), GeneralDate(bStart + kMinute));

    // The other way round: opened with Table chosen, the graph is fed by the
    // Graph click, with this log's points.
    Open(LogType::IntervalTrend, a);
    EXPECT_FALSE(w->Browse->GraphBuilt);
    w->Browse->optBrowse[1]->click();
    EXPECT_TRUE(w->Browse->GraphBuilt);
    EXPECT_EQ(w->Browse->zelGraph->SampleCount(), 30);
}

// The leak check lists the readings of the power-on period around it; only
// rows whose mode is exactly "BASE" are yellow.
TEST_F(LogBrowseTest, LeakCheckRows)
{
    ImageBuilder image;
    StoreEventLogs(image); // the power-on period 14:03:09 to 16:03:09
    ASSERT_FALSE(HasFatalFailure());
    const double t = ole(2013, 10, 5, 14, 30, 0);
    const int32_t first = StoreSnap(t, 3, 1.5f);
    StoreSnap(t + 10 * kMinute, 2, 45.0f);
    const int32_t third = StoreSnap(t + 20 * kMinute, 3, 120.0f);
    StoreSnap(ole(2013, 10, 5, 17, 0, 0), 3, 2.0f); // after the power-off: not listed
    {
        // a mode in other letters (not written by this program, but possible in a database)
        DbConnection c;
        QSqlQuery q(c.db());
        q.prepare("Update Leak Set Mode='base' Where RelNo=?");
        q.addBindValue(third);
        ASSERT_TRUE(q.exec());
    }
    Open(LogType::LeakCheck, first);
    EXPECT_EQ(HeadingApartFromLog(db, w->fraMenu[3]->title(), first), QStringLiteral("Data View(Leak Check Snap Log)"));
    ASSERT_EQ(w->Browse->vfgBrowse->Rows(), 4);
    ExpectGolden(QStringLiteral("leak_check"), Dump());
}

// The panel of an interval and of an alarm trend in both languages, grabbed
// offscreen; kept in ZD4400_SHOT_DIR when set.
TEST_F(LogBrowseTest, PanelPictures)
{
    const int32_t interval = StoreInterval(kStart, {5, 12, 12, 40, -107, 101, 7, 7, 8, 9}, IntervalEvents(), false, true, 1.0f);
    const int32_t alarm = StoreAlarm(kStart + 1, 720);
    const QString keep = qEnvironmentVariable("ZD4400_SHOT_DIR");
    for (Language lang : {Language::English, Language::Japanese}) {
        SetCurrentLanguage(lang);
        w->SetCaptions();
        w->show();
        SizeTw(w.get(), 12195, 9765);
        for (ShellFrame* f : w->fraMenu)
            f->hide();
        w->fraMenu[3]->show();
        w->Browse->vfgSummary->show();
        for (int kind : {LogType::IntervalTrend, LogType::AlarmTrend}) {
            w->Browse->optBrowse[0]->setChecked(true);
            Open(kind, kind == LogType::IntervalTrend ? interval : alarm);
            w->Resize();
            if (kind == LogType::AlarmTrend) {
                w->Browse->CentreAlarmMoment();
                const int top = w->Browse->vfgBrowse->TopRow();
                const int bottom = w->Browse->vfgBrowse->BottomRow();
                EXPECT_LT(top, 361);
                EXPECT_GT(bottom, 361);
                EXPECT_LE(std::abs((361 - top) - (bottom - 361)), 2);
            }
            const QImage shot = w->grab().toImage();
            ASSERT_FALSE(shot.isNull());
            if (!keep.isEmpty())
                EXPECT_TRUE(shot.save(QStringLiteral("%1/browse_%2_%3.png")
                                          .arg(keep, kind == LogType::IntervalTrend ? QStringLiteral("interval")
                                                                                    : QStringLiteral("alarm"),
                                              lang == Language::English ? QStringLiteral("en") : QStringLiteral("jp"))));
        }
    }
    SetCurrentLanguage(Language::English);
}

// A trend longer than the instrument's record holds opens whole: nothing is
// cut, and its graph says how it is thinned to fit.
TEST_F(LogBrowseTest, TrendBeyondTheCapacityOpensWhole)
{
    const int32_t seq = StoreInterval(kStart, {1, 2}, {});
    {
        // the trend file grown to one sample beyond the capacity, every value new
        const auto rows = db.Rows("Select Names, FolderID From Log_Head Where SeqNo=?", {seq});
        QFile f(TrendFilePath(rows[0][1].toString(), rows[0][0].toString()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes(kTrendRecordSize * (kIntervalSampleCapacity + 1), '\0');
        for (int n = 0; n <= kIntervalSampleCapacity; ++n) {
            const double when = kStart + n * kSecond;
            const float value = static_cast<float>(n + 1);
            memcpy(bytes.data() + n * kTrendRecordSize, &when, 8);
            memcpy(bytes.data() + n * kTrendRecordSize + 8, &value, 4);
        }
        f.write(bytes);
        // stored as that long (a file longer than its count is not the log's)
        db.Rows("Update Log_Head Set Dcount = ? Where SeqNo = ?", {kIntervalSampleCapacity + 1, seq});
    }
    Open(LogType::IntervalTrend, seq);
    const FlexGrid& s = *w->Browse->vfgSummary;
    ASSERT_EQ(s.Rows(), 16);
    EXPECT_EQ(s.TextMatrix(6, 1), QLocale().toString(kIntervalSampleCapacity + 1));
    EXPECT_EQ(s.TextMatrix(14, 0), QStringLiteral("Note"));
    EXPECT_TRUE(s.TextMatrix(14, 1).startsWith(QStringLiteral("Graph thinned"))) << s.TextMatrix(14, 1).toStdString();
    EXPECT_EQ(w->Browse->vfgBrowse->Rows(), kIntervalSampleCapacity + 2);
    EXPECT_FALSE(w->fraMenu[3]->title().contains(u'['));

    Open(LogType::IntervalTrend, StoreInterval(kStart + 1, {1, 2, 3, 4, 5}, {}));
    EXPECT_EQ(w->Browse->vfgSummary->Rows(), 15);
}

// Long trends (60,000 samples with runs of equal values; 200,000 that all
// differ, more change points than the instrument's record holds): with
// Condensed unticked the table, the summary's count and the export hold every
// sample; ticked, only the change points, and the box, the panel's heading,
// the graph's title, the summary, the export and the print say so, with the
// stored count.
TEST_F(LogBrowseTest, LongTrendsWholeUnlessCondensedIsTicked)
{
    struct Case {
        int samples;
        int run; // samples of one value
    };
    for (const Case c : {Case {60000, 9}, Case {200000, 1}}) {
        SCOPED_TRACE(c.samples);
        QList<float> values;
        values.reserve(c.samples);
        for (int i = 0; i < c.samples; ++i)
            values << static_cast<float>((i / c.run) % 90);
        const int32_t seq = StoreInterval(kStart + c.run, values, {});
        const QString count = QString::number(c.samples);
        // the summary groups it as its notes do
        const QString shownCount = QLocale().toString(c.samples);
        auto exported = [&](const QString& name) {
            const QString path = db.filePath(QString::number(c.samples) + name);
            dialogs.fileAnswers = {path};
            dialogs.filterIndexAnswers = {1};
            w->Browse->Commands->ExportCommand();
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        };
        auto noted = [&] {
            for (int r = 14; r < w->Browse->vfgSummary->Rows(); ++r)
                if (w->Browse->vfgSummary->TextMatrix(r, 1).startsWith(QStringLiteral("Condensed view")))
                    return true;
            return false;
        };

        CondensedView = false;
        w->Browse->optBrowse[0]->setChecked(true);
        Open(LogType::IntervalTrend, seq);
        EXPECT_FALSE(w->Browse->chkOutline->isChecked());
        EXPECT_FALSE(CondensedView);
        EXPECT_EQ(w->Browse->vfgBrowse->Rows(), c.samples + 1);
        EXPECT_EQ(w->Browse->vfgBrowse->TextMatrix(c.samples, 0), count);
        EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(6, 1), shownCount);
        EXPECT_EQ(HeadingApartFromLog(db, w->fraMenu[3]->title(), seq), QStringLiteral("Data View(Interval Trend)"));
        EXPECT_FALSE(noted());
        QStringList lines = exported(QStringLiteral("whole.csv"));
        EXPECT_EQ(lines.value(7), QStringLiteral("Data Count,") + count);
        EXPECT_EQ(lines.value(13 + c.samples).section(u',', 0, 0), count);
        EXPECT_EQ(lines.size(), 14 + c.samples + 1); // the header lines, the samples, the closing line end

        w->Browse->chkOutline->click();
        ASSERT_TRUE(CondensedView);
        EXPECT_TRUE(w->Browse->chkOutline->isChecked());
        const int shown = w->Browse->vfgBrowse->Rows() - 1;
        if (c.run > 1)
            EXPECT_LT(shown, c.samples / 2);
        else
            EXPECT_EQ(shown, c.samples); // every sample is a change point
        EXPECT_EQ(w->Browse->vfgSummary->TextMatrix(6, 1), shownCount);
        const QString brief = QStringLiteral("Condensed: %1 of %2 samples")
                                  .arg(QLocale().toString(shown), QLocale().toString(c.samples));
        EXPECT_TRUE(w->fraMenu[3]->title().contains(brief)) << w->fraMenu[3]->title().toStdString();
        EXPECT_TRUE(noted());
        for (int r = 14; r < w->Browse->vfgSummary->Rows(); ++r)
            if (w->Browse->vfgSummary->TextMatrix(r, 1).startsWith(QStringLiteral("Condensed view")))
                EXPECT_TRUE(w->Browse->vfgSummary->TextMatrix(r, 1).contains(QStringLiteral(" of ") + shownCount + u' '));
        lines = exported(QStringLiteral("condensed.csv"));
        EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("Note,\"Condensed view: only the change points,")))
            << lines.value(1).toStdString();
        EXPECT_EQ(lines.value(8), QStringLiteral("Data Count,") + count);
        EXPECT_EQ(lines.size(), 15 + shown + 1);
        const QString firstDate = w->Browse->vfgBrowse->TextMatrix(1, 1);
        const QString lastDate = w->Browse->vfgBrowse->TextMatrix(shown, 1);
        w->Browse->optBrowse[1]->click();
        EXPECT_TRUE(w->Browse->zelGraph->TitleBottom().contains(brief)) << w->Browse->zelGraph->TitleBottom().toStdString();
        // the graph's foot line gives the period as the table writes its dates
        EXPECT_TRUE(w->Browse->zelGraph->TitleBottom().startsWith(LoadResText(5603, firstDate, lastDate)))
            << w->Browse->zelGraph->TitleBottom().toStdString() << " / " << lastDate.toStdString();
        w->Browse->optBrowse[0]->click();

        // unticked again: the whole log
        w->Browse->chkOutline->click();
        EXPECT_FALSE(CondensedView);
        EXPECT_EQ(w->Browse->vfgBrowse->Rows(), c.samples + 1);
        EXPECT_FALSE(w->fraMenu[3]->title().contains(u'['));
    }
}

// The print of a condensed log says so in its header, its data count in the
// grouped form the note writes the stored count in.
TEST_F(LogBrowseTest, CondensedPrintSaysSo)
{
    UsePdfPrinter();
    QList<float> values;
    for (int i = 0; i < 1200; ++i)
        values << static_cast<float>(5 + 2 * (i / 300));
    const int32_t seq = StoreInterval(kStart, values, {});
    CondensedView = true;
    w->Browse->optBrowse[1]->setChecked(true);
    Open(LogType::IntervalTrend, seq);
    const QString graph = db.filePath(QStringLiteral("graph.pdf"));
    dialogs.fileAnswers = {graph};
    w->Browse->cmdBrowse[0]->click();
    const QString text = PdfPages(graph).join(QString()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Condensed view"))) << text.toStdString();
    EXPECT_TRUE(text.contains(LoadResText(5611) + QStringLiteral(" 1,200 "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" of 1,200 samples"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("1200"))) << text.toStdString();
}

// A trend cut at its capacity says so in the panel's heading too.
TEST_F(LogBrowseTest, CutTrendSaysSoInTheHeading)
{
    Open(LogType::AlarmTrend, StoreAlarm(kStart, 722));
    ASSERT_TRUE(w->Browse->AlarmData()->Truncated());
    EXPECT_TRUE(w->fraMenu[3]->title().endsWith(QStringLiteral("  [") + LoadResText(22153) + u']'))
        << w->fraMenu[3]->title().toStdString();
    Open(LogType::AlarmTrend, StoreAlarm(kStart + 1, 720));
    EXPECT_FALSE(w->fraMenu[3]->title().contains(u'['));
}

// Event Only ticked: Condensed stays off for every next log, until the box
// is cleared.
TEST_F(LogBrowseTest, CondensedOffWhileEventOnly)
{
    const int32_t seq = StoreInterval(kStart, {5, 6, 7}, {});
    Open(LogType::IntervalTrend, seq);
    w->Browse->chkEvent->click();
    EXPECT_FALSE(w->Browse->chkOutline->isEnabled());
    Open(LogType::AlarmTrend, StoreAlarm(kStart + 1, 5));
    Open(LogType::IntervalTrend, seq);
    EXPECT_TRUE(w->Browse->chkEvent->isEnabled());
    EXPECT_FALSE(w->Browse->chkOutline->isEnabled());
    w->Browse->chkEvent->click();
    EXPECT_TRUE(w->Browse->chkOutline->isEnabled());
}

namespace {

// The panel's Print button: the shown log goes to the PDF writer as the
// table the panel shows, or as its graph.
TEST_F(LogBrowseTest, PrintButtonPrintsTheShownTableOrGraph)
{
    UsePdfPrinter();
    const int32_t seq = StoreInterval(kStart, {5, 12, 12, 40, 7, 7, 8, 9}, {});
    w->Browse->optBrowse[0]->setChecked(true);
    Open(LogType::IntervalTrend, seq);
    const QString name = w->Browse->vfgSummary->TextMatrix(1, 1);
    const QString table = db.filePath(QStringLiteral("table.pdf"));
    dialogs.fileAnswers = {table};
    w->Browse->cmdBrowse[0]->click();
    const QString tableText = PdfPages(table).join(QString());
    EXPECT_TRUE(tableText.contains(name));
    // every row of the panel's table, by its date as shown
    for (int r = 1; r < w->Browse->vfgBrowse->Rows(); ++r)
        EXPECT_TRUE(tableText.contains(w->Browse->vfgBrowse->TextMatrix(r, 1))) << r;

    w->Browse->optBrowse[1]->click();
    const QString graph = db.filePath(QStringLiteral("graph.pdf"));
    dialogs.fileAnswers = {graph};
    w->Browse->cmdBrowse[0]->click();
    const QString graphText = PdfPages(graph).join(QString());
    EXPECT_TRUE(graphText.contains(QStringLiteral("Data Browse (") + name + QLatin1Char(')')));
    // no table rows: the first row's date only in the foot line's period,
    // written as the table writes it
    EXPECT_EQ(graphText.count(w->Browse->vfgBrowse->TextMatrix(1, 1)), 1);
    EXPECT_FALSE(graphText.contains(w->Browse->vfgBrowse->TextMatrix(2, 1)));
}

} // namespace

// The summary of the next log opens at its top, wherever the last one was
// scrolled to.
TEST_F(LogBrowseTest, EachSummaryOpensAtItsTop)
{
    const QList<float> values {5, 12, 12, 40, 7, 7, 8, 9};
    const int32_t first = StoreInterval(kStart, values, {}, false, true, 1.0f);
    const int32_t second = StoreInterval(kStart + 1, values, {}, false, true, 1.0f);
    w->show();
    w->fraMenu[3]->show();
    Open(LogType::IntervalTrend, first);
    w->Browse->cmdBrowse_Click(3); // Summary
    QScrollBar* bar = w->Browse->vfgSummary->verticalScrollBar();
    w->Browse->vfgSummary->setMaximumHeight(4 * w->Browse->vfgSummary->rowHeight(1));
    QApplication::processEvents();
    ASSERT_TRUE(w->Browse->vfgSummary->isVisible());
    ASSERT_GT(bar->maximum(), 0) << "the summary must be taller than its view here";
    bar->setValue(bar->maximum());
    Open(LogType::IntervalTrend, second);
    QApplication::processEvents();
    EXPECT_EQ(w->Browse->vfgSummary->verticalScrollBar()->value(), 0);
}

// A log's table opens at its top wherever the last log's table was
// scrolled to; an alarm trend's opens on its alarm moment.
TEST_F(LogBrowseTest, EachTableOpensAtItsTop)
{
    QList<float> values;
    for (int i = 0; i < 500; ++i)
        values << float(i % 90);
    const int32_t first = StoreInterval(kStart, values, {});
    const int32_t second = StoreInterval(kStart + 1, values, {});
    const int32_t alarm = StoreAlarm(kStart + 2, 720);
    w->show();
    for (ShellFrame* f : w->fraMenu)
        f->hide();
    w->fraMenu[3]->show();
    w->Browse->optBrowse[0]->setChecked(true);
    const struct {
        int kind;
        int32_t seq;
    } cases[] = { { LogType::IntervalTrend, second }, { LogType::IntervalTrend, first },
        { LogType::AlarmTrend, alarm } };
    FlexGrid* g = w->Browse->vfgBrowse;
    for (const auto& c : cases) {
        Open(LogType::IntervalTrend, first);
        w->Resize();
        QApplication::processEvents();
        g->setTopRow(347);
        QApplication::processEvents();
        ASSERT_EQ(g->TopRow(), 347);
        Open(c.kind, c.seq);
        QApplication::processEvents();
        if (c.kind == LogType::AlarmTrend) {
            EXPECT_LE(g->TopRow(), 361) << c.seq;
            EXPECT_GE(g->BottomRow(), 361) << c.seq;
        } else {
            EXPECT_EQ(g->TopRow(), 1) << c.seq;
        }
    }
}

// A trend whose data file holds fewer samples than its stored count says so
// in the heading and under the graph, and the Data panel gives the count the
// view holds beside the stored one.
TEST_F(LogBrowseTest, ShortTrendFileSaysSoInTheHeading)
{
    QList<float> values;
    for (int i = 0; i < 40; ++i)
        values << float(i % 30);
    const struct {
        const char* name;
        int kind;
        bool alarm;
        int keepRecords; // -1: the file as written
        const char* count; // the Data panel's count
    } cases[] = {
        { "interval whole", LogType::IntervalTrend, false, -1, "40" },
        { "interval short", LogType::IntervalTrend, false, 20, "20" },
        { "alarm whole", LogType::AlarmTrend, true, -1, "720" },
        { "alarm short", LogType::AlarmTrend, true, 300, "300" },
    };
    double start = kStart;
    for (const auto& c : cases) {
        start += 1.0;
        const int32_t seq = c.alarm ? StoreAlarm(start, 720) : StoreInterval(start, values, {});
        const auto head = db.Rows("Select FolderID, Names, Dcount From Log_Head Where SeqNo=?", { seq });
        const QString stored = head[0][2].toString();
        if (c.keepRecords >= 0) {
            QFile f(TrendFilePath(head[0][0].toString(), head[0][1].toString()));
            ASSERT_TRUE(f.resize(qint64(c.keepRecords) * kTrendRecordSize)) << c.name;
        }
        const bool shortFile = c.keepRecords >= 0;
        w->Browse->optBrowse[0]->setChecked(true);
        Open(c.kind, seq);
        // an interval trend's short file is not its length: none of it is shown
        const bool notItsLength = shortFile && !c.alarm;
        const QString note = LoadResText(notItsLength ? 23055 : 22475);
        EXPECT_EQ(w->fraMenu[3]->title().contains(note), shortFile) << c.name;
        if (notItsLength) {
            EXPECT_FALSE(w->Browse->optBrowse[1]->isEnabled()) << c.name;
        } else {
            w->Browse->optBrowse[1]->click();
            EXPECT_EQ(w->Browse->zelGraph->TitleBottom().contains(note), shortFile) << c.name;
        }

        w->Library->ShowLogProperties(QString::number(seq) + (c.alarm ? " K" : " G"));
        const QString shown = w->Library->vfgLog->TextMatrix(6, 1);
        EXPECT_EQ(shown, shortFile ? LoadResText(22476, QString(c.count), stored) : stored) << c.name;
    }
}

namespace {

// The same log held whole in memory: its head, gases, samples and events.
void HoldWhole(const clsInterval& from, clsInterval& to)
{
    to.HeadInfo() = from.HeadInfo();
    for (int g = 0; g < kGasSlots; ++g)
        to.GasSlot(g) = from.GasSlot(g);
    for (int32_t n = 0; n < from.DataCount(); ++n) {
        IntervalSample* s = to.SampleEntry(n);
        s->Datetimes = from.DateTimes(n);
        for (int g = 0; g < kServedGases; ++g)
            s->Value[g] = from.GasValue(g, n).toFloat();
    }
    to.setDataCount(from.DataCount());
    for (int32_t m = 0; m < from.EventCount(); ++m) {
        IntervalEvent* e = to.EventEntry(m);
        e->Datetimes = from.EventDateTimes(m);
        e->Code[0] = from.GasEvent(0, m).toFloat();
        e->CommonData = from.ComEvent(m).toString();
    }
    to.setEventCount(from.EventCount());
}

} // namespace

// A long trend (more change points than the graph holds, peaks, a dip, a
// gap, warnings and alarms over the whole period) is read from its file
// where the view needs it: its graph is the one the same log held whole in
// memory is drawn with, every mark drawn and every excursion among its
// points; its export and its printed graph are that log's too.
TEST_F(LogBrowseTest, LongTrendReadFromItsFileIsShownAsHeldWhole)
{
    UsePdfPrinter();
    constexpr int kSamples = 20000;
    QList<float> values;
    for (int i = 0; i < kSamples; ++i)
        values << static_cast<float>((i / 2) % 50 + 1);
    values[5000] = 99;
    values[17001] = 97;
    values[12500] = 0;
    values[15000] = -101; // no reading
    QList<Ev> events;
    for (int k = 0; k < 60; ++k)
        events.append({kStart + (k * 330 + 7) * kMinute + 30 * kSecond, k % 3 ? -103 : -104, {}});
    const int32_t seq = StoreInterval(kStart, values, events);
    w->Browse->optBrowse[1]->setChecked(true);
    w->Browse->chkBrowse[5]->setChecked(true);
    Open(LogType::IntervalTrend, seq);
    const uclZelGraph& shown = *w->Browse->zelGraph;
    ASSERT_TRUE(shown.TitleTop().contains(QStringLiteral("[thinned"))) << shown.TitleTop().toStdString();
    EXPECT_EQ(shown.MarksDrawn(), 60);
    EXPECT_EQ(shown.MarkShapesDrawn(uclZelGraph::MarkAlarm), 20);
    QList<float> ys;
    for (int p = 0; p < shown.SampleCount(); ++p)
        ys << shown.valueY(0, p);
    for (const float excursion : {99.0f, 97.0f, 0.0f, uclZelGraph::NoValue()})
        EXPECT_TRUE(ys.contains(excursion)) << excursion;

    clsInterval whole;
    HoldWhole(*w->Browse->IntervalData(), whole);
    uclZelGraph held;
    held.resize(shown.size());
    ZelGraphSink sink(&held);
    BuildBrowseGraph(sink, w->Browse->Commands->Controls(), LogType::IntervalTrend, &whole, nullptr);
    ASSERT_EQ(held.SampleCount(), shown.SampleCount());
    for (int p = 0; p < shown.SampleCount(); ++p) {
        ASSERT_EQ(held.valueX(p), shown.valueX(p)) << p;
        ASSERT_EQ(held.valueY(0, p), shown.valueY(0, p)) << p;
        ASSERT_EQ(held.ValueOver(0, p), shown.ValueOver(0, p)) << p;
    }
    ASSERT_EQ(held.EventCount(0), shown.EventCount(0));
    for (int k = 0; k < shown.EventCount(0); ++k)
        EXPECT_EQ(held.EventX(0, k), shown.EventX(0, k)) << k;
    EXPECT_EQ(held.TitleTop(), shown.TitleTop());
    EXPECT_EQ(held.TitleBottom(), shown.TitleBottom());

    auto exported = [seq](clsInterval& log) {
        LogExport ex;
        ex.Selection = {LogType::IntervalTrend, seq};
        ex.Interval = &log;
        return ex.ExportLogData(QStringLiteral(","), nullptr);
    };
    const QString text = exported(*w->Browse->IntervalData());
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 14 + kSamples + 60); // the header lines (how it ended among them), samples and events
    EXPECT_EQ(text, exported(whole));

    const QString fromFile = db.filePath(QStringLiteral("file.pdf"));
    dialogs.fileAnswers = {fromFile};
    w->Browse->cmdBrowse[0]->click();
    const QString fromMemory = db.filePath(QStringLiteral("memory.pdf"));
    dialogs.fileAnswers = {fromMemory};
    BrowsedLogs logs;
    logs.Interval = &whole;
    PrintBrowsedLog(w->Browse, LogType::IntervalTrend, seq, false, logs);
    const QImage printed = PdfPageImage(fromFile, 1);
    ASSERT_FALSE(printed.isNull());
    EXPECT_EQ(printed, PdfPageImage(fromMemory, 1));
}

// A table of more rows than a page is shown a page at a time: wherever it
// is scrolled, each row holds its sample or event (number, date, value or
// code, colour), and a press on a coloured event cell looks up the alarm
// trend of that event's moment.
TEST_F(LogBrowseTest, LongTableShowsItsRowsWhereverItIsScrolled)
{
    const int saved = FlexGrid::PagedFrom();
    auto restore = qScopeGuard([saved] { FlexGrid::setPagedFrom(saved); });
    FlexGrid::setPagedFrom(1000);
    constexpr int kSamples = 20000;
    QList<float> values;
    QList<Ev> events;
    QStringList expected {QString()}; // row texts: number, date, value
    for (int i = 1; i <= kSamples; ++i) {
        values << static_cast<float>(i % 90);
        expected << QStringLiteral("%1|%2|%3 %LEL").arg(expected.size()).arg(GeneralDate(kStart + i * kMinute)).arg(i % 90);
        if (i % 1000 == 0) {
            const int code = i % 2000 ? -103 : -104;
            events.append({kStart + i * kMinute + 30 * kSecond, code, {}});
            expected << QStringLiteral("%1|%2|%3").arg(expected.size()).arg(GeneralDate(events.last().when),
                code == -104 ? QStringLiteral("ALARM") : QStringLiteral("WARNING"));
        }
    }
    const int32_t seq = StoreInterval(kStart, values, events);
    w->Browse->optBrowse[0]->setChecked(true);
    Open(LogType::IntervalTrend, seq);
    w->Browse->show();
    w->show();
    QApplication::processEvents();
    FlexGrid* t = w->Browse->vfgBrowse;
    ASSERT_TRUE(t->Paged());
    ASSERT_EQ(t->Rows(), expected.size());
    QAbstractItemModel* m = t->model();
    for (const int top : {1, 999, 1000, 12345, 20010}) {
        t->setTopRow(top);
        ASSERT_EQ(t->TopRow(), std::min(top, t->verticalScrollBar()->maximum() + 1));
        for (int v = 0; v < m->rowCount(); ++v) {
            const int row = t->RowOf(m->index(v, 0));
            QStringList cells;
            for (int c = 0; c < 3; ++c)
                cells << m->data(m->index(v, c)).toString();
            EXPECT_EQ(cells.join(u'|'), expected[row]) << row;
            const bool event = !expected[row].endsWith(QStringLiteral("%LEL"));
            EXPECT_EQ(m->data(m->index(v, 2), Qt::BackgroundRole).isValid(), event) << row;
        }
    }

    // the warning after sample 13,000, in view on a page from row 13,000
    const double moment = events[12].when;
    const int32_t trend = StoreAlarm(moment, 721);
    QList<std::pair<int32_t, double>> opened;
    w->Browse->TrendLookup->OpenViewer = [&opened](int32_t s, double d) { opened.append({s, d}); };
    t->setTopRow(13000);
    const QModelIndex cell = m->index(13013 - 13000, 2);
    ASSERT_EQ(m->data(cell).toString(), QStringLiteral("WARNING"));
    w->Browse->TrendLookup->TableMouseDown(1, t->visualRect(cell).center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, trend);
    EXPECT_DOUBLE_EQ(opened[0].second, moment);
}

// Reading a long log's file for its view keeps the window handling its
// events, and once that takes more than a moment (here: at once) a progress
// window says so until the view is open.
TEST_F(LogBrowseTest, LongTrendOpensWithProgressWhileTheWindowKeepsHandlingEvents)
{
    QList<float> values;
    for (int i = 0; i < 70000; ++i)
        values << static_cast<float>(i % 7);
    const int32_t seq = StoreInterval(kStart, values, {});
    const int saved = ReadingProgress::Moment();
    auto restore = qScopeGuard([saved] { ReadingProgress::setMoment(saved); });
    ReadingProgress::setMoment(0);
    auto progressShown = [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<frmUpload*>(t) && t->isVisible())
                return static_cast<frmUpload*>(t);
        return static_cast<frmUpload*>(nullptr);
    };
    bool handled = false;
    QString said;
    QTimer::singleShot(0, [&] {
        handled = true;
        if (frmUpload* p = progressShown()) {
            said = p->windowTitle();
            if (qEnvironmentVariableIsSet("ZD4400_SHOT_DIR"))
                p->grab().save(qEnvironmentVariable("ZD4400_SHOT_DIR") + QStringLiteral("/reading_progress.png"));
        }
    });
    Open(LogType::IntervalTrend, seq);
    EXPECT_TRUE(handled) << "a timer fired while the log was read";
    EXPECT_EQ(said, LoadResText(22860));
    EXPECT_EQ(progressShown(), nullptr);
    EXPECT_EQ(w->Browse->vfgBrowse->Rows(), 70001);
}

// A trend file changed under the open view (cut, extended, rewritten in place,
// replaced by another file of its length) is never shown, exported or printed
// as the log's values: the table and the graph are emptied and the user told
// once; an export or a printout begun before or during the change fails and
// leaves no file.
TEST_F(LogBrowseTest, TrendFileChangedUnderTheOpenViewIsNeverTheLogs)
{
    UsePdfPrinter();
    QList<float> values;
    for (int i = 0; i < 3000; ++i)
        values << static_cast<float>(i % 50);
    const FileChange changes[] = {FileChange::Cut, FileChange::Extended, FileChange::Rewritten, FileChange::Replaced};
    enum Use { Table, Graph, ExportBefore, ExportDuring, Print };
    int store = 0;
    for (const FileChange how : changes) {
        for (const Use use : {Table, Graph, ExportBefore, ExportDuring, Print}) {
            SCOPED_TRACE(QStringLiteral("change %1 use %2").arg(int(how)).arg(int(use)).toStdString());
            const int32_t seq = StoreInterval(kStart + ++store, values, {});
            const auto row = db.Rows("Select FolderID, Names From Log_Head Where SeqNo=?", {seq}).value(0);
            const QString file = TrendFilePath(row.value(0).toString(), row.value(1).toString());
            const QString told = LoadResText(23053, LoadResText(23052, QDir::toNativeSeparators(file)));
            dialogs.asked.clear();
            w->Browse->optBrowse[0]->setChecked(true);
            Open(LogType::IntervalTrend, seq);
            FlexGrid& table = *w->Browse->vfgBrowse;
            ASSERT_EQ(table.Rows(), 3001);
            EXPECT_EQ(table.TextMatrix(1, 2), QStringLiteral("0 %LEL"));
            ASSERT_TRUE(dialogs.asked.isEmpty());
            if (use != ExportDuring)
                ASSERT_TRUE(ChangeFile(file, how));
            switch (use) {
            case Table:
                // rows not read before: blank, then none
                EXPECT_EQ(table.TextMatrix(2900, 2), QString());
                QApplication::processEvents();
                EXPECT_EQ(table.Rows(), 1);
                break;
            case Graph:
                w->Browse->optBrowse[1]->click();
                EXPECT_EQ(w->Browse->zelGraph->SampleCount(), 0);
                break;
            case ExportBefore:
            case ExportDuring: {
                const QString csv = db.filePath(QStringLiteral("changed%1.csv").arg(store));
                dialogs.fileAnswers = {csv};
                QTimer change; // the first events the export lets through change the file
                bool changed = false;
                if (use == ExportDuring) {
                    QObject::connect(&change, &QTimer::timeout, [&] {
                        if (!changed)
                            changed = ChangeFile(file, how);
                    });
                    change.start(0);
                }
                w->Browse->cmdBrowse[2]->click();
                if (use == ExportDuring)
                    EXPECT_TRUE(changed);
                EXPECT_FALSE(QFileInfo::exists(csv));
                ASSERT_FALSE(dialogs.asked.isEmpty());
                EXPECT_EQ(dialogs.asked.last().text,
                    ExportFailureText(csv, LoadResText(23052, QDir::toNativeSeparators(file))));
                continue;
            }
            case Print: {
                const QString pdf = db.filePath(QStringLiteral("changed%1.pdf").arg(store));
                dialogs.fileAnswers = {pdf};
                w->Browse->cmdBrowse[0]->click();
                EXPECT_FALSE(QFileInfo::exists(pdf));
                ASSERT_FALSE(dialogs.asked.isEmpty());
                EXPECT_TRUE(dialogs.asked.last().text.contains(LoadResText(23052, QDir::toNativeSeparators(file))));
                continue;
            }
            }
            // told once, however many rows are read after
            QApplication::processEvents();
            ASSERT_EQ(dialogs.asked.size(), 1);
            EXPECT_EQ(dialogs.asked[0].text, told);
            w->Browse->optBrowse[0]->click();
            EXPECT_EQ(table.Rows(), 1);
            QApplication::processEvents();
            EXPECT_EQ(dialogs.asked.size(), 1);
            // and the panel says why both views are empty: in its heading, on
            // the empty graph (no readout left on it), in the summary
            EXPECT_TRUE(w->Browse->title().endsWith(QStringLiteral("  [") + LoadResText(23250) + u']'))
                << w->Browse->title().toStdString();
            w->Browse->optBrowse[1]->click();
            uclZelGraph& graph = *w->Browse->zelGraph;
            EXPECT_FALSE(graph.isHidden());
            EXPECT_EQ(graph.SampleCount(), 0);
            EXPECT_EQ(graph.CannotDraw(), LoadResText(23251));
            // no readout and no cursor on it, the Cursor box ticked
            if (!w->Browse->chkBrowse[6]->isChecked())
                w->Browse->chkBrowse[6]->click();
            EXPECT_TRUE(graph.lblMsg()->text().isEmpty()) << graph.lblMsg()->text().toStdString();
            const QImage shown = graph.picGraph()->grab().toImage();
            const QRgb cursor = QColor(graph.CursorColor() & 0xFF, (graph.CursorColor() >> 8) & 0xFF,
                (graph.CursorColor() >> 16) & 0xFF).rgb();
            int cursorPixels = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    cursorPixels += shown.pixel(x, y) == cursor;
            EXPECT_EQ(cursorPixels, 0);
            int notes = 0;
            for (int r = 1; r < w->Browse->vfgSummary->Rows(); ++r)
                notes += w->Browse->vfgSummary->TextMatrix(r, 1) == LoadResText(23052, QDir::toNativeSeparators(file));
            EXPECT_EQ(notes, 1);
            w->Browse->chkEvent->click(); // a rebuild of the table shows no row of the file either
            w->Browse->optBrowse[0]->click();
            EXPECT_EQ(table.Rows(), 1);
            EXPECT_EQ(dialogs.asked.size(), 1);
            w->Browse->chkEvent->click();
        }
    }
}

// A trend file whose times alone move under the open view (a touch, a mode,
// a second name, its own bytes written over themselves) is still the log's:
// nothing is told, the table and the graph show every sample, and the export
// writes them all.
TEST_F(LogBrowseTest, TrendFileTouchedUnderTheOpenViewIsStillTheLogs)
{
    QList<float> values;
    for (int i = 0; i < 3000; ++i)
        values << static_cast<float>(i % 50);
    const FileChange changes[] = {FileChange::Touched, FileChange::ModeChanged, FileChange::Linked,
        FileChange::RewrittenAlike};
    enum Use { Table, Graph, Export };
    int store = 0;
    for (const FileChange how : changes) {
        for (const Use use : {Table, Graph, Export}) {
            SCOPED_TRACE(QStringLiteral("change %1 use %2").arg(int(how)).arg(int(use)).toStdString());
            const int32_t seq = StoreInterval(kStart + ++store, values, {});
            const auto row = db.Rows("Select FolderID, Names From Log_Head Where SeqNo=?", {seq}).value(0);
            const QString file = TrendFilePath(row.value(0).toString(), row.value(1).toString());
            dialogs.asked.clear();
            w->Browse->optBrowse[0]->setChecked(true);
            Open(LogType::IntervalTrend, seq);
            FlexGrid& table = *w->Browse->vfgBrowse;
            ASSERT_EQ(table.Rows(), 3001);
            const QString heading = w->Browse->title();
            QByteArray exported;
            if (use == Export) {
                const QString before = db.filePath(QStringLiteral("before%1.csv").arg(store));
                dialogs.fileAnswers = {before};
                w->Browse->cmdBrowse[2]->click();
                exported = ReadAll(before);
                ASSERT_FALSE(exported.isEmpty());
            }
            ASSERT_TRUE(ChangeFile(file, how));
            switch (use) {
            case Table:
                EXPECT_EQ(table.TextMatrix(2900, 2), QStringLiteral("%1 %LEL").arg(2899 % 50));
                QApplication::processEvents();
                EXPECT_EQ(table.Rows(), 3001);
                break;
            case Graph:
                w->Browse->optBrowse[1]->click();
                EXPECT_EQ(w->Browse->zelGraph->SampleCount(), 3000);
                EXPECT_TRUE(w->Browse->zelGraph->CannotDraw().isEmpty());
                break;
            case Export: {
                // the same text as the export before the change
                const QString csv = db.filePath(QStringLiteral("touched%1.csv").arg(store));
                dialogs.fileAnswers = {csv};
                w->Browse->cmdBrowse[2]->click();
                EXPECT_EQ(ReadAll(csv), exported);
                EXPECT_EQ(QString::fromUtf8(ReadAll(csv)).count(QStringLiteral(" %LEL\r\n")), 3000);
                break;
            }
            }
            QApplication::processEvents();
            // nothing told: the Save dialogs of the exports only
            for (const auto& a : dialogs.asked)
                EXPECT_EQ(a.style, -2) << a.text.toStdString();
            EXPECT_EQ(w->Browse->title(), heading);
            QFile::remove(file + ".link");
        }
    }
}

// A full ring's log stored up to its first page says so wherever its end is
// read, from its row: on screen and in the export, its rest kept on the
// instrument, or not stored once the instrument was cleared or the memory
// showed it gone; never as a record that could not be read.
TEST_F(LogBrowseTest, AFirstPageLogSaysWhereItsRestIs)
{
    const int32_t seq = StoreInterval(kStart, {1, 2, 3}, {}, false, false);
    const int firstPage = kPartialLogMark | kFirstPageLogMark;
    const struct {
        int marks;
        int bytes;
        QString brief;
        QString note;
    } cases[] = {
        {firstPage | kRestKeptLogMark, 16249, LoadResText(23457), LoadResText(23459, QLocale().toString(16249))},
        {firstPage, 0, LoadResText(23458), LoadResText(23460)},
        // the memory showed its rest gone since: how much was never stored
        {firstPage, 16249, LoadResText(23458), LoadResText(23519, QLocale().toString(16249))},
    };
    const QString unread = LoadResText(22154);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brief.toStdString());
        db.Rows("Update Log_Head Set LunchBreak = ?, KeptRest = ? Where SeqNo = ?",
            {LunchBreakColumn(static_cast<int16_t>(c.marks)),
                qlonglong(KeptRestColumn(static_cast<int16_t>(c.marks), c.bytes)), seq});
        Open(LogType::IntervalTrend, seq);
        const QString summary = DumpGrid(*w->Browse->vfgSummary);
        EXPECT_TRUE(summary.contains(c.brief)) << summary.toStdString();
        EXPECT_TRUE(summary.contains(c.note)) << summary.toStdString();
        EXPECT_FALSE(summary.contains(unread)) << summary.toStdString();
        LogExport ex;
        ex.Selection = {LogType::IntervalTrend, seq};
        ex.Interval = w->Browse->IntervalData();
        const QString text = ex.ExportLogData(QStringLiteral(","), nullptr);
        EXPECT_TRUE(text.contains(ExportLine({LoadResText(22832), c.brief}, u','))) << text.left(600).toStdString();
        EXPECT_TRUE(text.contains(ExportCell(c.note, u','))) << text.left(600).toStdString();
        EXPECT_FALSE(text.contains(unread)) << text.left(600).toStdString();
    }
}
