// The Log Browse panel's graph handlers and Export command on the main window,
// with a recording graph and scripted dialogs.
#include "BrowseCommands.h"
#include "BusyState.h"
#include "LogBrowse.h"
#include "Language.h"
#include "Dialogs.h"
#include "Globals.h"
#include "LogExport.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "BrowseTestSupport.h"
#include "ResText.h"
#include "TestUtil.h"
#include "clsAlarm.h"
#include "clsInterval.h"
#include "clsSnapShot.h"
#include "frmMain.h"
#include "LogLibrary.h"
#include "frmSetPrinter.h"
#include "frmUpload.h"
#include "uclZelGraph.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The cells of one CSV line, as a reader that follows RFC 4180 splits it.
QStringList csvCells(const QString& line, QChar sep = u',')
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == sep) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

class BrowseCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetAppDialogs(&dialogs);
        savedDatabasePath = DatabasePath;
        StartDir = dir.path();
        DebugMode = false;
        commands.Graph = &graph;
        commands.Logs.Interval = &interval;
        commands.Logs.Alarm = &alarm;
        commands.Logs.SnapShot = &snap;
        main.Browse->Selection = { 1, 1 };
        SetHcGas(interval).Max = 50;
        interval.HeadInfo().Names = "Tank 7, east";
        for (int i = 0; i < 8; ++i) {
            IntervalSample* s = interval.SampleEntry(i);
            s->Datetimes = DateToOle(QDate(2026, 5, 14), QTime(9, 0, i));
            s->Value[0] = float(i % 3);
        }
        interval.setDataCount(8);
        main.Browse->vfgBrowse->setCols(3);
        main.Browse->vfgBrowse->setRows(2);
        main.Browse->vfgBrowse->setTextMatrix(0, 2, "HC(100.0%LEL)");
        main.Browse->optBrowse[0]->setChecked(true);
        main.show();
    }
    void TearDown() override
    {
        SetAppDialogs(nullptr);
        DatabasePath = savedDatabasePath;
        QLocale::setDefault(QLocale::system());
    }

    QString export_(const QString& name, int filterIndex = 1)
    {
        const QString path = dir.filePath(name);
        dialogs.fileAnswers = { path };
        dialogs.filterIndexAnswers = { filterIndex };
        commands.ExportCommand();
        return path;
    }

    ScriptedDialogs dialogs;
    QString savedDatabasePath;
    QTemporaryDir dir;
    frmMain main;
    // The panel's own commands, driving a recording graph.
    BrowseCommands& commands = *main.Browse->Commands;
    RecordingGraph graph;
    // The panel's own log objects, which its handlers hand to the commands.
    clsInterval& interval = main.Browse->IntervalLog();
    clsAlarm& alarm = main.Browse->AlarmLog();
    clsSnapShot& snap = main.Browse->SnapShotLog();
};

TEST_F(BrowseCommandsTest, TextExportOfTheTable)
{
    const QString path = export_("trend.csv");
    const QString text = QString::fromUtf8(ReadAll(path));
    // The written file is the export text; the name with its comma is one cell.
    LogExport ex;
    ex.Selection.type = 1;
    ex.Interval = &interval;
    QString expected;
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        ex.ExportLogData(",", &buf);
        expected = QString::fromUtf8(buf.data());
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(csvCells(text.split("\r\n").at(2)), QStringList({ "Name", "Tank 7, east" }));
    EXPECT_EQ(main.Context().LastSavePath, path);
    EXPECT_EQ(dialogs.savedProposal, dir.path() + "/Sample.csv");
    EXPECT_EQ(dialogs.savedFilters.size(), 5); // the gas column reads %LEL
    EXPECT_EQ(BusyState(), 0);

    // TAB for filter 2; the next proposal is the last file.
    const QString tab = export_("trend.txt", 2);
    EXPECT_EQ(dialogs.savedProposal, path);
    EXPECT_TRUE(ReadAll(tab).contains("Name\tTank 7, east\r\n"));
}

// A text export of a Japanese session opens with the UTF-8 byte-order mark,
// so a spreadsheet reads it as UTF-8; an English one does not. The readers
// of text files drop the mark.
TEST_F(BrowseCommandsTest, JapaneseSessionExportsCarryTheByteOrderMark)
{
    const QByteArray mark("\xEF\xBB\xBF");
    for (Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        for (int filter : { 1, 2 }) {
            const QByteArray bytes
                = ReadAll(export_(QStringLiteral("bom%1%2.csv").arg(int(lang)).arg(filter), filter));
            EXPECT_EQ(bytes.startsWith(mark), lang == Language::Japanese) << filter;
            EXPECT_FALSE(bytes.mid(3).contains(mark));
            EXPECT_TRUE(DecodeTextFile(bytes).startsWith(QStringLiteral("ZD-4400"))) << filter;
        }
    }
    SetCurrentLanguage(Language::English);
}

TEST_F(BrowseCommandsTest, FiltersByKind)
{
    const struct {
        int kind;
        const char* heading;
        int filters;
    } cases[] = { { 1, "HC(100.0%LEL)", 5 }, { 1, "CO(500ppm)", 4 }, { 2, "", 5 }, { 11, "", 3 }, { 9, "", 3 } };
    for (const auto& c : cases) {
        main.Browse->Selection.type = c.kind;
        main.Browse->vfgBrowse->setTextMatrix(0, 2, c.heading);
        if (c.kind == 9) {
            // A bar hole has neither Table nor Graph and still writes text.
            main.Browse->optBrowse[0]->setAutoExclusive(false);
            main.Browse->optBrowse[0]->setChecked(false);
            main.Browse->optBrowse[1]->setChecked(false);
        }
        dialogs.fileAnswers.clear(); // cancel: nothing written
        commands.ExportCommand();
        EXPECT_EQ(dialogs.savedFilters.size(), c.filters) << c.kind << " " << c.heading;
    }
}

TEST_F(BrowseCommandsTest, FailedExportKeepsOldFileAndPutsStateBack)
{
    const QString path = dir.filePath("events.csv");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier export\r\n");
    old.close();
    main.Context().LastSavePath = dir.filePath("before.csv");
    main.Browse->Selection.type = 5; // an event log, but no database to read it from
    DatabasePath = dir.filePath("missing.mdb");
    dialogs.fileAnswers = { path };
    dialogs.msgAnswers = { vbYes, vbOK };
    commands.ExportCommand();
    EXPECT_EQ(ReadAll(path), QByteArray("earlier export\r\n"));
    ASSERT_EQ(dialogs.asked.size(), 3);
    EXPECT_TRUE(dialogs.asked[2].text.startsWith(LoadResText(5716, QString(), QString()).left(10)));
    EXPECT_EQ(main.Context().LastSavePath, dir.filePath("before.csv"));
    EXPECT_EQ(BusyState(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmUpload*>(w) && w->isVisible());
}

TEST_F(BrowseCommandsTest, BitmapOfTheGraph)
{
    main.Browse->optBrowse[1]->setChecked(true);
    main.Context().LastSavePath = dir.filePath("trend.csv");
    const QString path = dir.filePath("trend.bmp");
    dialogs.fileAnswers = { path };
    commands.ExportCommand();
    EXPECT_EQ(dialogs.savedProposal, dir.filePath("trend.bmp"));
    EXPECT_EQ(dialogs.savedFilters, QStringList({ "Bitmap bmp (*.bmp)" }));
    QImage img;
    ASSERT_TRUE(img.load(path, "BMP"));
    EXPECT_EQ(img.size(), QSize(40, 30));
    EXPECT_EQ(main.Context().LastSavePath, path);
}

TEST_F(BrowseCommandsTest, BoxesAndZoom)
{
    graph.AddSample("HC", 0, "#0.0", 10);
    graph.AddSample("CO", 0, "#0", 10);
    main.Browse->zelGraph->show();
    // Event cleared: every channel's marks and the graph-wide flags go.
    main.Browse->chkBrowse[5]->setChecked(true);
    main.Browse->chkBrowse[5]->setChecked(false);
    EXPECT_FALSE(graph.channels[0].eventsVisible);
    EXPECT_FALSE(graph.channels[1].eventsVisible);
    EXPECT_FALSE(graph.globalFlagsVisible);
    // A channel ticked while Event is clear: its line, not its marks.
    main.Browse->chkBrowse[1]->setChecked(true);
    main.Browse->chkBrowse[1]->setChecked(false);
    EXPECT_FALSE(graph.channels[1].visible);
    main.Browse->chkBrowse[1]->setChecked(true);
    EXPECT_TRUE(graph.channels[1].visible);
    EXPECT_FALSE(graph.channels[1].eventsVisible);
    main.Browse->chkBrowse[5]->setChecked(true);
    EXPECT_TRUE(graph.globalFlagsVisible);
    main.Browse->chkBrowse[6]->setChecked(true);
    EXPECT_TRUE(graph.cursor);
    const int refreshes = graph.refreshes;
    main.Browse->cmbBrowse->addItems({ "1", "3", "5" });
    main.Browse->cmbBrowse->setCurrentIndex(2);
    EXPECT_EQ(graph.zoom, 5);
    EXPECT_GT(graph.refreshes, refreshes);

    main.Library->chkRawData->setChecked(true);
    EXPECT_TRUE(ExportRawData);
    main.Library->chkRawData->setChecked(false);
    EXPECT_FALSE(ExportRawData);
}

// The Graph option as a click runs it: the first choice after an open feeds
// the graph and draws it once, the zoom list refilled without its handler
// (which would draw with the previous log's window); a later choice only sets
// the channel boxes again from the log's gases.
TEST_F(BrowseCommandsTest, GraphOptionFeedsOnceThenReappliesBoxes)
{
    main.Browse->optBrowse[1]->setEnabled(true);
    main.Browse->zelGraph->show();
    main.Browse->cmbBrowse->addItems({ "1", "3", "5" });
    main.Browse->cmbBrowse->setCurrentIndex(2); // the previous log's zoom
    ASSERT_EQ(graph.zoom, 5);
    main.Browse->GraphBuilt = false;
    const int refreshes = graph.refreshes;
    main.Browse->optBrowse[1]->click();
    EXPECT_TRUE(main.Browse->GraphBuilt);
    EXPECT_EQ(graph.clears, 1);
    EXPECT_EQ(graph.refreshes, refreshes + 1);
    EXPECT_EQ(graph.zoom, 1);
    EXPECT_EQ(main.Browse->cmbBrowse->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(main.Browse->zelGraph->isHidden());
    EXPECT_TRUE(main.Browse->vfgBrowse->isHidden());
    EXPECT_TRUE(main.Browse->chkBrowse[0]->isChecked());

    // The user clears box 0; the next Graph choice ticks it again, without a new feed.
    main.Browse->optBrowse[0]->click();
    main.Browse->chkBrowse[0]->setChecked(false);
    main.Browse->optBrowse[1]->click();
    EXPECT_EQ(graph.clears, 1);
    EXPECT_TRUE(main.Browse->chkBrowse[0]->isChecked());
    EXPECT_FALSE(main.Browse->chkBrowse[0]->isHidden());
    EXPECT_FALSE(main.Browse->chkBrowse[5]->isHidden());

    // Gas 0 off and gas 4 on: box 0 follows gas 4.
    interval.GasSlot(0).Enable = false;
    interval.GasSlot(4).Enable = true;
    main.Browse->chkBrowse[0]->setChecked(false);
    main.Browse->optBrowse[0]->click();
    main.Browse->optBrowse[1]->click();
    EXPECT_TRUE(main.Browse->chkBrowse[0]->isChecked());
}

// Print ends as the other commands do: the graph redrawn and focused.
TEST_F(BrowseCommandsTest, PrintRedrawsAndFocusesTheGraph)
{
    dialogs.modalAnswer = [](QDialog* d) {
        static_cast<frmSetPrinter*>(d)->cmdCan->click();
        return d->result();
    };
    main.Browse->optBrowse[1]->setChecked(true);
    for (ShellFrame* f : main.fraMenu)
        f->hide();
    main.fraMenu[3]->show();
    main.Browse->zelGraph->show();
    main.Browse->vfgBrowse->hide();
    main.Browse->cmbBrowse->setFocus();
    const int refreshes = graph.refreshes;
    main.Browse->cmdBrowse[0]->setEnabled(true);
    main.Browse->cmdBrowse[0]->click();
    EXPECT_EQ(graph.refreshes, refreshes + 1);
    EXPECT_EQ(main.focusWidget(), main.Browse->zelGraph);
}

} // namespace

namespace {

// A graph whose points all share one second has nothing to scale: its
// cursor readout shows no text of the graph drawn before it.
TEST(BrowseGraphReadout, NoReadoutOfTheLogBeforeOnAOneSecondGraph)
{
    uclZelGraph g;
    g.resize(600, 400);
    g.show();
    QLabel* readout = g.findChild<QLabel*>(QStringLiteral("lblMsg"));
    ASSERT_TRUE(readout);
    auto feed = [&g](int seconds) {
        g.Clear();
        const int ch = g.AddSample(QStringLiteral("HC"), 0, QStringLiteral("#0"), 100);
        for (int n = 0; n < 10; ++n) {
            g.setValueX(n, DateToOle(QDateTime(QDate(2026, 5, 14), QTime(9, 0, 0).addSecs(n * seconds))));
            g.setValueY(ch, n, static_cast<float>(n * 3));
        }
        g.setSampleCount(10);
        g.setCursorVisible(true);
        g.setMinX(0); // the window from the data, as the browse feed sets it
        g.setMaxX(0);
        g.Refresh();
    };
    feed(60);
    EXPECT_TRUE(readout->text().contains(QStringLiteral("HC : "))) << readout->text().toStdString();
    feed(0);
    EXPECT_TRUE(readout->text().isEmpty()) << readout->text().toStdString();
}

} // namespace
