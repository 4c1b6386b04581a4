// The alarm-trend viewer: loading from the browse panel's state, layout,
// table, graph feed, export text and commands, offscreen.
#include "AlarmTrendGrids.h"
#include "BinaryLogHeader.h"
#include "Database.h"
#include "Dialogs.h"
#include "Globals.h"
#include "Language.h"
#include "LogBrowse.h"
#include "FlexGrid.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "PdfProbe.h"
#include "ResText.h"
#include "Printers.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "TrendDataFile.h"
#include "TrendViewLayout.h"
#include "clsAlarm.h"
#include "frmIntermittence.h"
#include "frmMain.h"
#include "frmSetPrinter.h"
#include "uclZelGraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QTemporaryDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// Writes alarm trends to a test database and to sample files, opens them in the viewer on behalf
// of a main window, and checks what the viewer shows, exports and prints. StoreTrend puts down the
// Log_Head row and the matching data file; the fixture's open then sets the global request, hands
// over the browse panel's current choices and loads. A trend must therefore be stored, and the
// panel's options set, before open is called. Dialogs are answered from a script, so the answers
// have to be in place before a button is clicked. The layout, row-scrolling and screen-fit rules
// are also tested as plain functions, without a stored trend.
double at(int h, int m, int s)
{
    double d = 0;
    DateSerialOle(2024, 5, 1, h, m, s, d);
    return d;
}

// The defaults give a full trend: 720 samples, one a second, reading 37.5 %LEL. Tests override
// single fields with designated initializers, which C++ accepts only in the order the fields are
// declared here.
struct TrendSpec {
    int seqNo = 7;
    QString names = QStringLiteral("al05101530_SN");
    int samples = 720;
    int sampling = 1;
    float fullScale = 100;
    int point = 1;
    QString unit = QStringLiteral("%LEL");
    float ratio = 0;
    bool enable = true;
    float value = 37.5f;
};

// A stored alarm trend: its Log_Head row and its trend data file, one sample a second.
void StoreTrend(const TrendSpec& t)
{
    const QString folder = QStringLiteral("05/24");
    ASSERT_TRUE(MakeTrendFolders(folder));
    QFile f(TrendFilePath(folder, t.names));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    // The trend starts 360 s before the 10:15:30 stored as the log's date. Sample n lies n - 1
    // seconds after the start, so sample 361 falls exactly on the alarm moment, and it alone gets
    // 10 added: 47.5 with the default value. Several tests find the alarm row by that reading.
    const double start = at(10, 9, 30);
    for (int n = 1; n <= t.samples; ++n)
        for (int g = 1; g <= 5; ++g)
            PutTrendValue(n, f, static_cast<int16_t>(g), g == 1 ? t.value + (n == 361 ? 10 : 0) : 0.0f,
                start + (n - 1) / 86400.0);
    f.close();
    DbConnection c;
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.prepare("Insert Into Log_Head (SeqNo, Types, Names, FolderID, Dates, Sampling, SerialNo, "
                          "StationID, UserID, Interval, Dcount, Gas1Name, Gas1Full, Gas1Point, Gas1Unit, "
                          "Gas1Enable, Gas1Warning, Gas1Alarm, Gas1Ratio) "
                          "Values (?, 2, ?, ?, ?, ?, 'SN0001', 'ST', 'US', 1, ?, 'CH4', ?, ?, ?, ?, 10, 20, ?)"));
    // The bound values must follow the order of the question marks, not of the column list,
    // because Types, SerialNo, StationID, UserID, Interval, the gas name and the two alarm points
    // are literals in the statement. There are eleven marks and eleven values; samples goes to
    // Dcount.
    for (const QVariant& v : QVariantList { t.seqNo, t.names, folder, DbDate(at(10, 15, 30)), t.sampling,
             t.samples, t.fullScale, t.point, t.unit, DbYesNo(t.enable), t.ratio })
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// The main window is declared last, so it is built after the database, the scripted dialogs and
// the printer list and destroyed before them. The dialogs and printers are handed out as plain
// pointers to members, which is why TearDown withdraws both before the members go away.
class TrendViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        SetAppDialogs(&dialogs);
        main.resize(1000, 700);
        // The starting point for the tests: Table chosen and the summary hidden. The viewer takes
        // these choices over when it is opened, so a test that wants Graph changes the panel
        // first.
        main.Browse->optBrowse[0]->setChecked(true);
        main.Browse->vfgSummary->hide();
    }
    void TearDown() override
    {
        SetAppDialogs(nullptr);
        SetPrinterListOverride(nullptr);
    }
    std::unique_ptr<frmIntermittence> open(int seqNo)
    {
        // The request is a global and must be filled before the viewer is built and loaded. Its
        // date is the one StoreTrend writes to the log row. A failed load is not checked here;
        // callers look at LoadError themselves. The caller owns the returned viewer, which must go
        // before the main window it is parented to.
        TrendViewRequest = { seqNo, 2, at(10, 15, 30) };
        auto v = std::make_unique<frmIntermittence>(main.Browse->ViewerChoices(), main.Context());
        v->Load();
        return v;
    }
    // The viewer's Print command, the PDF writer chosen; the file ("" when none).
    QString printToPdf(frmIntermittence& v, const QString& name)
    {
        SetPrinterListOverride(&printers);
        frmSetPrinter::ResetSelNo();
        // The cast assumes that the dialog shown is the printer chooser. That holds only for the
        // click below, so the answer is cleared straight after it; left in place, it would treat
        // the next modal dialog as a chooser as well.
        dialogs.modalAnswer = [](QDialog* d) {
            auto* chooser = static_cast<frmSetPrinter*>(d);
            chooser->cmbList->setCurrentIndex(0);
            chooser->cmdOk->click();
            return d->result();
        };
        const QString file = db.filePath(name);
        // Assigning, not appending, drops any file answer left over from an earlier step, so the
        // print gets this name.
        dialogs.fileAnswers = { file };
        v.cmdBrowse[0]->click();
        dialogs.modalAnswer = nullptr;
        return QFile::exists(file) ? file : QString();
    }
    TestDatabase db;
    ScriptedDialogs dialogs;
    QList<PrinterEntry> printers { { QStringLiteral("PDF"), true, true } };
    frmMain main;
};

TEST(TrendViewLayout, ThreeColumnsAndTheSummaryColumn)
{
    TrendViewInput in;
    in.InnerWidth = 12000;
    in.InnerHeight = 9000;
    in.BrowseCols = 3;
    in.SummaryCols = 2;
    in.SummaryVisible = true;
    const TrendViewGeometry g = LayoutTrendView(in);
    EXPECT_EQ(g.Frame.Width, 12000 - 1440 - 240);
    const double w = g.Browse.Width;
    ASSERT_EQ(g.BrowseWidths.size(), 3u);
    // Of three columns the first gets 29 % of the table's width and the second half of the other
    // 71 %. The last has no width of its own, which the empty optional says; the two-column
    // summary does the same after its 26 %.
    EXPECT_EQ(*g.BrowseWidths[0], WholeTwips(0.29 * w));
    EXPECT_EQ(*g.BrowseWidths[1], WholeTwips(0.71 * w / 2));
    EXPECT_FALSE(g.BrowseWidths[2]);
    EXPECT_EQ(*g.SummaryWidths[0], WholeTwips(0.26 * g.Summary.Width));
    EXPECT_FALSE(g.SummaryWidths[1]);
    // the table ends 120 above the frame's bottom, the graph 680 higher
    EXPECT_DOUBLE_EQ(g.Browse.Top + g.Browse.Height, g.Frame.Height - 120);
    EXPECT_DOUBLE_EQ(g.Graph.Top + g.Graph.Height, g.Frame.Height - 800);
    // hiding the summary moves the table up and makes it taller by its height + 120
    in.SummaryVisible = false;
    const TrendViewGeometry h = LayoutTrendView(in);
    EXPECT_DOUBLE_EQ(h.Browse.Height - g.Browse.Height, g.Summary.Height + 120);
    // the buttons: Print, Export and Summary touch, 240 before Return
    EXPECT_DOUBLE_EQ(h.Commands[0].Left + h.Commands[0].Width, h.Commands[2].Left);
    EXPECT_DOUBLE_EQ(h.Commands[3].Left + h.Commands[3].Width + 240, h.Commands[4].Left);
    // eight columns: every one set, by the viewer's own shares
    const ColumnWidths e = TrendViewColumnWidths(8, 10000);
    // With eight columns the last one has a width too. For a table of 10000 the first is 700 and
    // the last a sixth of 7400, which is 1233.3 before WholeTwips makes it whole.
    EXPECT_EQ(*e[0], 700);
    EXPECT_EQ(*e[7], WholeTwips(7400.0 / 6));
}

TEST(TrendViewTable, AlarmRowScrollsToTheMiddle)
{
    // Taking the argument as the number of rows in view: 20 rows from 352 end at 371 and row 361
    // is the tenth of them; 15 rows from 354 end at 368 and it is the eighth, the exact middle.
    EXPECT_EQ(AlarmRowTop(20), 352);
    EXPECT_EQ(AlarmRowTop(15), 354);
}

TEST_F(TrendViewer, FullTrendOpensWithTheAlarmRowRed)
{
    StoreTrend({});
    auto v = open(7);
    ASSERT_TRUE(v->LoadError().isEmpty()) << v->LoadError().toStdString();
    // titled by its log, and placed off the main window, not over it
    EXPECT_EQ(v->windowTitle(), QStringLiteral("al05101530_SN - Alarm Trend - ZD-4400 - Data Logger Management Program"));
    EXPECT_EQ(v->parentWidget(), &main) << "opens over the main window";
    main.show();
    v->show();
    const QPoint offset = v->frameGeometry().topLeft() - main.frameGeometry().topLeft();
    EXPECT_GE(offset.x(), 24);
    EXPECT_GE(offset.y(), 24);
    EXPECT_LE(v->width(), main.width());
    EXPECT_LE(v->height(), main.height());
    v->hide();
    main.hide();
    EXPECT_EQ(v->fraMenu->title(), QStringLiteral("Data View(Alarm Trend)"));
    FlexGrid* t = v->vfgBrowse;
    // Row 0 is the header, so 720 samples make 721 rows and the row number equals the sample
    // number. Row 361 is thus the alarm moment; its date and value cells turn red while the number
    // cell in column 0 keeps no colour of its own.
    ASSERT_EQ(t->Rows(), 721);
    EXPECT_EQ(t->CellBackColorAt(361, 1), QColor(255, 0, 0));
    EXPECT_EQ(t->CellBackColorAt(361, 2), QColor(255, 0, 0));
    EXPECT_FALSE(t->CellBackColorAt(361, 0).isValid());
    EXPECT_FALSE(t->CellBackColorAt(360, 1).isValid());
    EXPECT_EQ(t->TextMatrix(1, 2), QStringLiteral("37.5 %LEL"));
    EXPECT_EQ(t->TextMatrix(361, 2), QStringLiteral("47.5 %LEL"));
    // laid out before it is filled: the alarm row opens in the middle of the view
    v->show();
    const int top = t->TopRow(), bottom = t->BottomRow();
    EXPECT_LT(top, 361);
    EXPECT_GT(bottom, 361);
    // The rows above and below the alarm row may differ by two, since a view with an even number
    // of rows has no exact middle.
    EXPECT_LE(std::abs((361 - top) - (bottom - 361)), 2);
    EXPECT_TRUE(v->optBrowse[0]->isChecked());
    EXPECT_TRUE(v->optBrowse[1]->isEnabled());
    EXPECT_FALSE(v->vfgBrowse->isHidden());
    EXPECT_TRUE(v->zelGraph->isHidden());
    for (QCheckBox* c : v->chkBrowse)
        EXPECT_TRUE(c->isHidden());
    EXPECT_TRUE(v->chkEvent->isHidden());
    EXPECT_TRUE(v->cmdBrowse[1]->isHidden());
    // the summary: grey gas row, units on the points
    FlexGrid* s = v->vfgSummary;
    ASSERT_EQ(s->Rows(), 11);
    EXPECT_EQ(s->CellBackColorAt(8, 1), QColor(224, 224, 224));
    EXPECT_EQ(s->TextMatrix(6, 1), QStringLiteral("720"));
    EXPECT_EQ(s->TextMatrix(9, 1), QStringLiteral("10.0 %LEL"));
    EXPECT_EQ(s->TextMatrix(10, 1), QStringLiteral("20.0 %LEL"));
    // the row-361 mark appears only beyond 361 rows
    StoreTrend({ .seqNo = 8, .names = QStringLiteral("al05101531_SN"), .samples = 360 });
    auto w = open(8);
    ASSERT_EQ(w->vfgBrowse->Rows(), 361);
    for (int r = 1; r < 361; ++r)
        ASSERT_FALSE(w->vfgBrowse->CellBackColorAt(r, 1).isValid()) << r;
}

TEST_F(TrendViewer, FewSamplesOpenInTableWithGraphOffAndASecondOpeningKeepsNothing)
{
    // The panel asks for Graph, yet four samples are too few: the viewer falls back to Table and
    // disables the Graph option. The second trend, with five samples, is the smallest here that
    // follows the panel's choice, so the pair pins the limit from both sides.
    main.Browse->optBrowse[1]->setChecked(true);
    StoreTrend({ .seqNo = 3, .names = QStringLiteral("al05101532_SN"), .samples = 4 });
    auto v = open(3);
    EXPECT_TRUE(v->optBrowse[0]->isChecked());
    EXPECT_FALSE(v->optBrowse[1]->isEnabled());
    EXPECT_TRUE(v->zelGraph->isHidden());
    EXPECT_EQ(v->vfgBrowse->Rows(), 5);

    StoreTrend({ .seqNo = 4, .names = QStringLiteral("al05101533_SN"), .samples = 5, .sampling = 2,
        .value = 12.0f });
    auto w = open(4);
    EXPECT_TRUE(w->optBrowse[1]->isChecked());
    EXPECT_TRUE(w->optBrowse[1]->isEnabled());
    // The Sampling value of 2 alone changes this title; the row's Types is 2 in both trends. The
    // row count and the 12.0 reading then show that nothing of the first viewer's data carried
    // over.
    EXPECT_EQ(w->fraMenu->title(), QStringLiteral("Data View(Interval Trend)"));
    EXPECT_EQ(w->vfgBrowse->Rows(), 6);
    EXPECT_EQ(w->vfgBrowse->TextMatrix(1, 2), QStringLiteral("12.0 %LEL"));
    EXPECT_EQ(w->zelGraph->SampleCount(), 5);
    EXPECT_FALSE(w->zelGraph->isHidden());
    EXPECT_EQ(w->cmbBrowse->count(), 1);
}

TEST_F(TrendViewer, GraphFeedClipsRoundsAndConvertsTheFifthSlot)
{
    StoreTrend({});
    main.Browse->optBrowse[1]->setChecked(true); // opened straight into Graph
    auto v = open(7);
    clsAlarm& log = *v->ViewAlarm();
    // The loaded log is edited in place, and its indexes count from 0. Points 0, 3 and 4 all hold
    // 120, above the full scale of 100; what differs is the fifth slot. At point 0 it still holds
    // the 0 that StoreTrend wrote, so the value is clipped to 100. At point 3 it holds 2.5, which
    // with the ratio of 50000 becomes 50, and at point 4 its 6.0 exceeds its own full scale of 5
    // and ends at 100.
    log.setGasListInfo(0, GasInfoItem::Ratio, 50000.0);
    log.setGasListInfo(4, GasInfoItem::FullScale, 5.0);
    log.setValue(0, 0, 120.0f);
    log.setValue(0, 1, 37.46f);
    log.setValue(0, 2, -104.0f);
    log.setValue(0, 3, 120.0f);
    log.setGasValue(4, 3, 2.5f);
    log.setValue(0, 4, 120.0f);
    log.setGasValue(4, 4, 6.0f); // above its own full scale
    v->chkBrowse[5]->setChecked(true);
    // Graph is already the chosen view, but the click feeds the graph again, and that is what
    // brings the edited values in. The same click is needed further down after the ratio is
    // changed.
    v->optBrowse[1]->click();
    uclZelGraph* g = v->zelGraph;
    EXPECT_FLOAT_EQ(g->valueY(0, 0), 100.0f);
    EXPECT_FLOAT_EQ(g->valueY(0, 1), 37.5f);
    EXPECT_TRUE(uclZelGraph::IsNoValue(g->valueY(0, 2)));
    EXPECT_FLOAT_EQ(g->valueY(0, 3), 50.0f);
    EXPECT_FLOAT_EQ(g->valueY(0, 4), 100.0f);
    EXPECT_EQ(g->SampleCount(), 720);
    // Index 360 is the 361st sample, the alarm moment. 1000 addresses the flags that belong to the
    // whole graph and not to one gas.
    EXPECT_EQ(g->EventFlag(1000, 360), QStringLiteral("Alarm"));
    EXPECT_TRUE(g->EventVisible(1000));
    // only the boxes with something behind them: the gas, Event and Cursor
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(v->chkBrowse[i]->isHidden(), i >= 1 && i <= 4) << i;
    QStringList zooms;
    for (int i = 0; i < v->cmbBrowse->count(); ++i)
        zooms << v->cmbBrowse->itemText(i);
    EXPECT_EQ(zooms, QStringList({ "1", "3", "5", "10", "20", "30", "50" }));
    // the Event box switches the alarm mark
    v->chkBrowse[5]->click();
    EXPECT_FALSE(g->EventVisible(1000));
    // a ratio of 0 leaves the converted point without a value
    log.setGasListInfo(0, GasInfoItem::Ratio, 0.0);
    v->optBrowse[1]->click();
    EXPECT_TRUE(uclZelGraph::IsNoValue(g->valueY(0, 3)));
    // back to Table keeps the graph's data
    v->optBrowse[0]->click();
    EXPECT_TRUE(g->isHidden());
    EXPECT_EQ(g->SampleCount(), 720);
}

} // namespace

namespace {

QByteArray golden(const QString& name)
{
    QFile f(QStringLiteral(ZD_SOURCE_DIR "/tests/data/viewer/") + name);
    // A file that cannot be opened gives an empty array, so a missing golden file shows up as a
    // failed comparison and not as a crash.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ZD_UPDATE_GOLDEN=1 writes the files afresh (then look at them by eye).
void compareGolden(const QString& name, const QString& text)
{
    if (qEnvironmentVariableIsSet("ZD_UPDATE_GOLDEN")) {
        // The file object lives in this inner block so that it is closed, and its text flushed,
        // before the comparison below reads the same file back. In this mode the comparison meets
        // the text just written, so a pass says nothing about the export.
        QFile f(QStringLiteral(ZD_SOURCE_DIR "/tests/data/viewer/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    EXPECT_EQ(QString::fromUtf8(golden(name)), text) << name.toStdString();
}

TEST_F(TrendViewer, ExportTextInItsThreeForms)
{
    StoreTrend({ .seqNo = 9, .names = QStringLiteral("al05101534_SN"), .samples = 12 });
    auto v = open(9);
    clsAlarm& log = *v->ViewAlarm();
    // The last of the twelve samples was stored at 10:09:41; it is moved to the alarm moment so
    // that the export has a row with the alarm's own date.
    log.setDateTimes(11, at(10, 15, 30));
    log.setValue(0, 0, 120.0f);  // above the full scale
    log.setValue(0, 1, -101.0f); // no value
    log.setValue(0, 2, -104.0f); // a value code
    const QString comma = v->ExportTrendViewData(QStringLiteral(","), 1);
    EXPECT_TRUE(comma.contains(QStringLiteral("\r\n12,2024/05/01 10:15:30,37.5 %LEL\r\n")));
    EXPECT_TRUE(comma.endsWith(QStringLiteral("\r\n")));
    // the browse panel's format: one date form, the header right after the gas line
    const QStringList lines = comma.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(3), QStringLiteral("Alarm Date/Time,2024/05/01 10:15:30"));
    EXPECT_EQ(lines.value(11), QStringLiteral("No,Date/Time,CH4(100.0%LEL)"));
    compareGolden(QStringLiteral("alarm-f1.txt"), comma);
    compareGolden(QStringLiteral("alarm-f2.txt"), v->ExportTrendViewData(QStringLiteral("\t"), 2));
    const QString units = v->ExportTrendViewData(QStringLiteral(","), 4);
    // Form 4 splits the reading from its unit, which keeps its leading space: "37.5, %LEL" where
    // form 1 writes "37.5 %LEL" in one field. Form 5 gives the same text as form 4, so one golden
    // file serves both.
    EXPECT_TRUE(units.contains(QStringLiteral("\r\n12,2024/05/01 10:15:30,37.5, %LEL\r\n")));
    EXPECT_EQ(units, v->ExportTrendViewData(QStringLiteral(","), 5));
    compareGolden(QStringLiteral("alarm-f4.txt"), units);
}

TEST_F(TrendViewer, ExportWritesThroughTheSharedSaveStep)
{
    StoreTrend({ .seqNo = 9, .names = QStringLiteral("al05101534_SN"), .samples = 12 });
    auto v = open(9);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.csv"));
    dialogs.fileAnswers << path;
    // The second filter leads to form 2 with tabs, although the name ends in .csv: the filter
    // decides the form, not the extension.
    dialogs.filterIndexAnswers << 2;
    // This path is static and outlives a viewer, so it is emptied first; otherwise a value from an
    // earlier save could satisfy the check below.
    frmIntermittence::LastSavePath.clear();
    v->cmdBrowse_Click(2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The save step adds one more line end to the export text, which already closes with its own,
    // so the file ends in an empty line.
    EXPECT_EQ(written, (v->ExportTrendViewData(QStringLiteral("\t"), 2) + QStringLiteral("\r\n")).toUtf8());
    EXPECT_TRUE(written.endsWith("\r\n\r\n"));
    EXPECT_EQ(frmIntermittence::LastSavePath, path);
    EXPECT_TRUE(main.Context().LastSavePath.isEmpty()); // the viewer keeps its own
    // a Japanese session's file opens with the byte-order mark
    SetCurrentLanguage(Language::Japanese);
    const QString jp = dir.filePath(QStringLiteral("trend-jp.csv"));
    dialogs.fileAnswers << jp;
    dialogs.filterIndexAnswers << 2;
    v->cmdBrowse_Click(2);
    QFile g(jp);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray marked = g.readAll();
    EXPECT_TRUE(marked.startsWith("\xEF\xBB\xBF"));
    // The mark takes three bytes, so the text is compared from byte 3. The expected text is built
    // while Japanese is still set, since the export follows the session's language; English comes
    // back only after that.
    EXPECT_EQ(marked.mid(3), (v->ExportTrendViewData(QStringLiteral("\t"), 2) + QStringLiteral("\r\n")).toUtf8());
    SetCurrentLanguage(Language::English);
}

TEST_F(TrendViewer, PrintedTableUnderlinesTheAlarmRowAndTheGraphFlagsIt)
{
    StoreTrend({});
    auto v = open(7);
    const QString table = printToPdf(*v, QStringLiteral("table.pdf"));
    ASSERT_FALSE(table.isEmpty());
    // Row 361 is the only one reading 47.5.
    QList<PdfWord> alarmRow;
    for (const PdfWord& w : PdfWords(table))
        if (w.text == QStringLiteral("47.5"))
            alarmRow.append(w);
    ASSERT_EQ(alarmRow.size(), 1);
    const QRectF box = alarmRow[0].box;
    const QImage page = PdfPageImage(table, alarmRow[0].page);
    ASSERT_FALSE(page.isNull());
    const int h = static_cast<int>(std::ceil(box.height()));
    // The underline is searched for in a strip one word-height deep, starting at the bottom of the
    // 47.5. The second search covers the same depth above the word and stops a pixel short of it,
    // where a line under row 360 would lie.
    EXPECT_FALSE(RuleRows(page, static_cast<int>(box.bottom()), static_cast<int>(box.bottom()) + h, 0.6).isEmpty());
    // the row before it has none
    EXPECT_TRUE(RuleRows(page, static_cast<int>(box.top()) - h, static_cast<int>(box.top()) - 1, 0.6).isEmpty());

    v->optBrowse[1]->click();
    const QString graph = printToPdf(*v, QStringLiteral("graph.pdf"));
    ASSERT_FALSE(graph.isEmpty());
    // The flag is the one "Alarm" below the graph's title, near the middle
    // of the time axis (sample 361 of 720).
    const QList<PdfWord> words = PdfWords(graph);
    // Stays -1 if the title's word is not found, and the assertion after the loop then stops the
    // test. Without that limit, "Alarm" printed above the graph would be counted as a flag.
    double titleBottom = -1;
    for (const PdfWord& w : words)
        if (w.text == QStringLiteral("Browse"))
            titleBottom = w.box.bottom();
    ASSERT_GT(titleBottom, 0);
    QList<QRectF> flags;
    for (const PdfWord& w : words)
        if (w.text == QStringLiteral("Alarm") && w.box.top() > titleBottom)
            flags.append(w.box);
    ASSERT_EQ(flags.size(), 1);
    const double width = PdfPageImage(graph, 1).width();
    // Sample 361 of 720 sits halfway along the time axis. The bounds are loose and lean to the
    // right because the axis does not span the whole page width.
    EXPECT_GT(flags[0].center().x(), 0.4 * width);
    EXPECT_LT(flags[0].center().x(), 0.65 * width);
}

TEST_F(TrendViewer, ACutTrendSaysSoInTheSummaryAndThePrint)
{
    StoreTrend({ .samples = 721 });
    auto v = open(7);
    ASSERT_TRUE(v->LoadError().isEmpty());
    EXPECT_TRUE(v->ViewAlarm()->Truncated());
    // One sample more than the 720 that are kept: the table has 720 rows and its header, just as
    // for a whole trend, so the row count alone cannot show the cut. The note in the summary does,
    // making twelve rows of the usual eleven and pushing the others down by one.
    EXPECT_EQ(v->vfgBrowse->Rows(), 721);
    FlexGrid* s = v->vfgSummary;
    ASSERT_EQ(s->Rows(), 12);
    // first under the caption row, in sight however tall the summary
    EXPECT_EQ(s->TextMatrix(1, 0), QStringLiteral("Note"));
    EXPECT_EQ(s->CellBackColorAt(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(s->TextMatrix(2, 0), LoadResText(5606));
    const QString file = printToPdf(*v, QStringLiteral("cut.pdf"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(PdfPages(file).join(QString()).contains(QStringLiteral("The log was cut at its capacity")));
    // and its export, right under the title
    EXPECT_EQ(v->ExportTrendViewData(QStringLiteral(","), 1).section(QStringLiteral("\r\n"), 1, 1),
        QStringLiteral("Note,") + LoadResText(22103));
    // A whole trend carries no such row.
    StoreTrend({ .seqNo = 8, .names = QStringLiteral("al05101531_SN") });
    auto w = open(8);
    EXPECT_FALSE(w->ViewAlarm()->Truncated());
    EXPECT_EQ(w->vfgSummary->Rows(), 11);
}

TEST_F(TrendViewer, SummaryTogglesAndReturnCloses)
{
    StoreTrend({});
    auto v = open(7);
    v->show();
    // Measured after show, with the summary hidden. The first click must take height from the
    // table, and the second must give back exactly the same amount.
    const int tableHeight = v->vfgBrowse->height();
    v->cmdBrowse[3]->click();
    EXPECT_FALSE(v->vfgSummary->isHidden());
    EXPECT_LT(v->vfgBrowse->height(), tableHeight);
    v->cmdBrowse[3]->click();
    EXPECT_TRUE(v->vfgSummary->isHidden());
    EXPECT_EQ(v->vfgBrowse->height(), tableHeight);
    // Print hands the trend over with the view's print type
    frmIntermittence::PrintRequest asked;
    // The seam receives the request in place of the printing step. It is static and refers to the
    // local above, so it is reset to null before this test ends. The table view asks with print
    // type 0 and the graph view with -1.
    frmIntermittence::PrintSeam = [&](const frmIntermittence::PrintRequest& r) { asked = r; };
    v->cmdBrowse[0]->click();
    EXPECT_EQ(asked.PrintType, 0);
    EXPECT_EQ(asked.DataType, 2);
    EXPECT_EQ(asked.AlarmData, v->ViewAlarm());
    EXPECT_EQ(asked.frmObj, v.get());
    v->optBrowse[1]->click();
    v->cmdBrowse[0]->click();
    EXPECT_EQ(asked.PrintType, -1);
    frmIntermittence::PrintSeam = nullptr;
    v->cmdBrowse[4]->click();
    EXPECT_FALSE(v->isVisible());
}

} // namespace

namespace {

// Wherever the main window stands, and however large, the viewer opens whole
// on the screen (a 1366 x 768 laptop's, or whatever the screen is), after it
// shows as well.
TEST_F(TrendViewer, OpensWholeOnTheScreen)
{
    StoreTrend({});
    const QRect avail = main.screen()->availableGeometry();
    const struct {
        const char* where;
        QRect main;
    } cases[] = {
        {"first-start size, low", QRect(avail.left() + 20, avail.bottom() - 700, 813, 651)},
        {"first-start size, at the bottom", QRect(avail.left(), avail.bottom() - 651, 813, 651)},
        {"filling the screen", avail},
        {"taller than the screen", QRect(avail.left(), avail.top() + 130, 813, avail.height() + 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The main window is placed before the viewer opens, because the viewer's own position is
        // worked out from it. The frame is checked before and after show, since showing may still
        // move the window.
        main.setGeometry(c.main);
        main.show();
        auto v = open(7);
        EXPECT_TRUE(avail.contains(v->frameGeometry())) << v->frameGeometry().y() << "+" << v->frameGeometry().height();
        v->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(avail.contains(v->frameGeometry())) << v->frameGeometry().y() << "+" << v->frameGeometry().height();
        v->close();
    }
    // moved part off the screen before it shows (as a window manager may
    // place it): whole again once it shows
    main.setGeometry(QRect(avail.left(), avail.top(), 813, 651));
    auto v = open(7);
    v->move(avail.left(), avail.bottom() - 100);
    v->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(avail.contains(v->frameGeometry())) << v->frameGeometry().y() << "+" << v->frameGeometry().height();
}

// The tests' offscreen screen is large and its windows have no frame: the
// rule that keeps the viewer whole is given a 1366 x 768 laptop's screen and
// a 30-px title bar here.
TEST(TrendViewerFit, WholeOnALaptopScreen)
{
    const QRect avail(0, 0, 1366, 768);
    const QSize frame(0, 30);
    const struct {
        const char* what;
        QRect placed, fit; // the frame's corner and the inner size
    } cases[] = {
        {"whole already", QRect(32, 32, 813, 651), QRect(32, 32, 813, 651)},
        {"its natural size below the main window", QRect(32, 130, 813, 651), QRect(32, 87, 813, 651)},
        {"taller than the screen", QRect(32, 130, 813, 900), QRect(32, 0, 813, 738)},
        {"wider and taller, right of the screen", QRect(400, 130, 1500, 900), QRect(0, 0, 1366, 738)},
        {"above and left of the screen", QRect(-50, -20, 813, 651), QRect(0, 0, 813, 651)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect fit = frmIntermittence::FitOnScreen(c.placed, frame, avail);
        EXPECT_EQ(fit, c.fit) << fit.x() << "," << fit.y() << " " << fit.width() << "x" << fit.height();
        EXPECT_TRUE(avail.contains(QRect(fit.topLeft(), fit.size() + frame)));
    }
}

TEST_F(TrendViewer, Screenshots)
{
    const QString dir = qEnvironmentVariable("ZD4400_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZD4400_SHOTS not set";
    StoreTrend({});
    // Set on the main window's panel, because the viewer takes its summary and Event choices from
    // there when it opens.
    main.Browse->vfgSummary->show();
    main.Browse->chkBrowse[5]->setChecked(true);
    for (const Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        const QString tag = lang == Language::English ? QStringLiteral("EN") : QStringLiteral("JP");
        // the main window filling the screen, as on a laptop's 1366 x 768
        main.setGeometry(main.screen()->availableGeometry());
        main.show();
        auto v = open(7);
        v->show();
        QCoreApplication::processEvents();
        v->grab().save(QDir(dir).filePath(QStringLiteral("viewer-table-%1.png").arg(tag)));
        {
            // the screen as the user sees it: where the window stands on it
            const QRect screen = v->screen()->geometry();
            QPixmap shot(screen.size());
            shot.fill(Qt::darkGray);
            QPainter p(&shot);
            p.drawPixmap(main.geometry().topLeft(), main.grab());
            // Black fills the whole frame first and the contents go over it, so a title bar or
            // border would stay visible as black. The painter must end before the pixmap is saved.
            p.fillRect(v->frameGeometry(), Qt::black);
            p.drawPixmap(v->geometry().topLeft(), v->grab());
            p.end();
            shot.save(QDir(dir).filePath(QStringLiteral("views_alarmtrend_%1.png").arg(tag.toLower())));
        }
        v->optBrowse[1]->click();
        QCoreApplication::processEvents();
        v->grab().save(QDir(dir).filePath(QStringLiteral("viewer-graph-%1.png").arg(tag)));
    }
    SetCurrentLanguage(Language::English);
}

} // namespace
