// Presses on the event marks and coloured cells of a browsed interval trend
// open the alarm trend recorded around the event.
#include "Database.h"
#include "Dialogs.h"
#include "EventMarkLookup.h"
#include "Globals.h"
#include "LogBrowse.h"
#include "LogRecord.h"
#include "FlexGrid.h"
#include "OleDate.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "frmIntermittence.h"
#include "frmMain.h"
#include "uclZelGraph.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Calls the mouse handlers of TrendLookup directly, against a test database, scripted dialogs and
// a real main window, and checks which trend they open. The fixture stores one trend near the
// event and swaps OpenViewer for a recorder, so a hit shows as a number and a date instead of a
// window. The tests feed the graph or the table, press, then read the recorder, the mouse pointer
// or the messages. Times are seconds after 10:00 held as fractions of a day, so at(1000) is
// 10:16:40.
double at(double seconds)
{
    double d = 0;
    DateSerialOle(2024, 5, 1, 10, 0, 0, d);
    return d + seconds / 86400.0;
}

class EventMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        SetAppDialogs(&dialogs);
        TrendSearchBefore = -30;
        TrendSearchAfter = 45;
        main.Browse->Selection = { LogType::IntervalTrend, 1 };
        DbConnection c;
        QSqlQuery q(c.db());
        q.exec("Insert Into Log_Head (SeqNo, Types, SerialNo, Dates) Values (1, 1, 'SN0001', '2024-05-01 09:00:00')");
        q.prepare("Insert Into Log_Head (SeqNo, Types, SerialNo, Dates) Values (5, 2, 'SN0001', ?)");
        // Record 5 starts at 10:16:50, 10 s after the event at at(1000), which lies between the
        // search limits of -30 and 45.
        q.addBindValue(DbDate(at(1010)));
        q.exec();
        main.Browse->TrendLookup->OpenViewer = [this](int32_t seqNo, double date) {
            opened << seqNo;
            openedDate = date;
        };
        main.resize(1000, 700);
    }
    // The application keeps a pointer to a member of this fixture, so it must be cleared before
    // the fixture is destroyed.
    void TearDown() override { SetAppDialogs(nullptr); }

    // An interval-trend graph of 41 points, 100 s apart, with one mark at 1000 s.
    void FeedGraph(const QString& flag)
    {
        uclZelGraph* g = main.Browse->zelGraph;
        g->resize(800, 500);
        g->Clear();
        g->AddSample("CH4", 0xFF, "#0.0", 100);
        for (int i = 0; i < 41; ++i) {
            g->setValueX(i, at(i * 100));
            g->setValueY(0, i, 1.0f);
        }
        g->setSampleCount(41);
        g->setEventX(0, 0, at(1000));
        g->setEventFlag(0, 0, flag);
        g->setEventCount(0, 1);
        g->setEventVisible(0, true);
        g->setZoom(1);
        g->setMinX(0);
        g->setMaxX(0);
        g->setMinY(0);
        g->setMaxY(0);
        g->Refresh();
    }
    void PressMark()
    {
        uclZelGraph* g = main.Browse->zelGraph;
        // The move comes before the press, as with a real mouse; over an active mark it is the
        // move that sets pointer 99.
        main.Browse->TrendLookup->GraphMouseMove(g->xPos(1000), g->MarkRow(0));
        main.Browse->TrendLookup->GraphMouseDown(g->xPos(1000), g->MarkRow(0));
    }

    // Members are destroyed in reverse order, so the main window goes before the dialogs and the
    // database declared above it.
    TestDatabase db;
    ScriptedDialogs dialogs;
    frmMain main;
    QList<int32_t> opened;
    double openedDate = 0;
};

TEST_F(EventMarks, AnAlarmMarkOpensTheTrendOnlyWithTheEventBoxTicked)
{
    FeedGraph("ALARM");
    main.Browse->chkBrowse[5]->setChecked(false);
    PressMark();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(main.Browse->zelGraph->MousePointer(), 0);

    main.Browse->chkBrowse[5]->setChecked(true);
    PressMark();
    ASSERT_EQ(opened, QList<int32_t>({ 5 }));
    EXPECT_DOUBLE_EQ(openedDate, at(1000));
    EXPECT_EQ(main.Browse->zelGraph->MousePointer(), 0); // back after the viewer
    main.Browse->TrendLookup->GraphMouseMove(main.Browse->zelGraph->xPos(1000), main.Browse->zelGraph->MarkRow(0));
    EXPECT_EQ(main.Browse->zelGraph->MousePointer(), 99);
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(EventMarks, OnlyTheThreeEventFlagsCount)
{
    // The match is exact and minds the case: "Alarm" differs from ALARM only in case, and "WARN"
    // is just the start of WARNING.
    for (const char* flag : { "Alarm", "STEL", "WARN" }) {
        FeedGraph(flag);
        main.Browse->chkBrowse[5]->setChecked(true);
        PressMark();
        EXPECT_EQ(main.Browse->zelGraph->MousePointer(), 0) << flag;
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(EventMarkLookup::IsEventFlag("OVER"));
    EXPECT_TRUE(EventMarkLookup::IsEventFlag("WARNING"));
    EXPECT_FALSE(EventMarkLookup::IsEventFlag("over"));
}

TEST_F(EventMarks, NothingFoundSaysSo)
{
    FeedGraph("WARNING");
    main.Browse->chkBrowse[5]->setChecked(true);
    main.Browse->Selection.seqNo = 1;
    {
        // This leaves only record 1, of type 1 at 09:00, so no trend around 10:16:40 can be found.
        DbConnection c;
        QSqlQuery(c.db()).exec("Delete From Log_Head Where SeqNo = 5");
    }
    PressMark();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("Trend data not found"));
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Trend search"));
    // The mask keeps the icon bits of the message style and drops the button and default-button
    // bits.
    EXPECT_EQ(dialogs.asked[0].style & 0xF0, int(vbInformation));
}

TEST_F(EventMarks, AColouredWarningCellOpensTheTrendAtItsRowsDate)
{
    FlexGrid* t = main.Browse->vfgBrowse;
    main.Browse->optBrowse[0]->setChecked(true);
    t->show();
    t->resize(600, 400);
    t->setCols(3);
    t->setRows(4);
    for (int r = 1; r < 4; ++r) {
        t->setTextMatrix(r, 1, "2024/05/01(Wed) 10:16:40");
        // The rows hold 400, 1000 and 1600 s while all show the same date text, so the date opened
        // tells which row was pressed.
        t->setRowData(r, at(1000 + (r - 2) * 600));
    }
    t->setTextMatrix(1, 2, "WARNING");   // no colour
    t->setTextMatrix(2, 2, "WARNING");
    t->setCellBackColorAt(2, 2, QColor(255, 255, 0));
    t->setTextMatrix(3, 2, "12.0");
    t->setCellBackColorAt(3, 2, QColor(255, 255, 0));
    // The model has no caption row, so grid row 2 is model row 1.
    auto centre = [t](int row, int col) { return t->visualRect(t->Model()->index(row - 1, col)).center(); };

    // Each of these presses misses one condition: row 1 has no colour, row 3 no event flag, and
    // the last is not the left button.
    main.Browse->TrendLookup->TableMouseDown(1, centre(1, 2));
    main.Browse->TrendLookup->TableMouseDown(1, centre(3, 2));
    main.Browse->TrendLookup->TableMouseDown(2, centre(2, 2)); // the right button
    EXPECT_TRUE(opened.isEmpty());
    main.Browse->Selection.type = LogType::AlarmTrend;
    main.Browse->TrendLookup->TableMouseDown(1, centre(2, 2));
    EXPECT_TRUE(opened.isEmpty());
    main.Browse->Selection.type = LogType::IntervalTrend;
    main.Browse->TrendLookup->TableMouseDown(1, centre(2, 2));
    ASSERT_EQ(opened, QList<int32_t>({ 5 }));
    EXPECT_DOUBLE_EQ(openedDate, at(1000));
}

TEST_F(EventMarks, TheRealViewerOpensModallyOnTheFoundTrend)
{
    FeedGraph("ALARM");
    main.Browse->chkBrowse[5]->setChecked(true);
    main.Browse->TrendLookup->OpenViewer = [this](int32_t seqNo, double date) { ShowTrendViewer(main.Browse->ViewerChoices(), main.Context(), seqNo, date); };
    // no trend data file: the viewer names the missing file and does not open
    PressMark();
    // The request is filled in before the missing file stops the viewer, so it shows that record 5
    // was found, with its type 2 as the kind.
    EXPECT_EQ(TrendViewRequest.SeqNo, 5);
    EXPECT_EQ(TrendViewRequest.Kind, 2);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(QStringLiteral("The trend data file of this log is missing: ")))
        << dialogs.asked[0].text.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
