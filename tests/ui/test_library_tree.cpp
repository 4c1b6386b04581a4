// The log tree and the log list of the Data panel: grouping, keys, bound
// conditions, listing by kind and power-on period, and the panel's handlers.
#include "LibraryFixture.h"

#include "Database.h"
#include "DateFormat.h"
#include "InstrumentSession.h"
#include "LibraryKeys.h"
#include "LogBrowse.h"
#include "ResText.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTreeView>

namespace {

// The expected dumps, by the names of the ticked boxes.
QMap<QString, QStringList> ExpectedTrees()
{
    QMap<QString, QStringList> out;
    QFile f(QStringLiteral(ZD_SOURCE_DIR "/tests/data/library_tree.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QString section;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("=== ")))
            section = line.mid(4);
        else
            out[section] << line;
    }
    return out;
}

} // namespace

TEST_F(LibraryFixture, TreeOfEveryGroupingMatchesItsDump)
{
    const QMap<QString, QStringList> expected = ExpectedTrees();
    ASSERT_EQ(expected.size(), 8);
    for (int m = 0; m < 8; ++m) {
        QStringList names;
        if (m & 1)
            names << "serial";
        if (m & 2)
            names << "station";
        if (m & 4)
            names << "user";
        const QString name = names.isEmpty() ? QStringLiteral("none") : names.join(' ');
        Group(m & 1, m & 2, m & 4);
        EXPECT_EQ(TreeDump(), expected.value(name)) << name.toStdString();
        EXPECT_FALSE(w->Context().LogTreeDirty);
        // the root expanded, every other node collapsed
        EXPECT_TRUE(lib->NodeByKey("0 #")->isExpanded());
        for (const QString& key : lib->TreeKeys().mid(1))
            EXPECT_FALSE(lib->NodeByKey(key)->isExpanded()) << key.toStdString();
    }
}

TEST_F(LibraryFixture, NodesThatMeetInTheirKeysListTheirOwnLogs)
{
    Group(true, true, true);
    // "ST1" + "2X" and "ST12" + "X" under A123: two nodes, each its own logs
    ASSERT_TRUE(lib->NodeByKey("A123ST12X U"));
    ASSERT_TRUE(lib->NodeByKey("A123ST12X~2 U"));
    EXPECT_EQ(lib->NodeByKey("A123ST12X~2 U")->text(0), "X");
    lib->ShowLogList("A123ST12X~211/13 I");
    EXPECT_EQ(ListDump(), QStringList { "iv04000000_A123|A123|ST12|X|4 Nov 2013" });
    lib->ShowLogList("A123ST12X10/13 A");
    EXPECT_EQ(ListDump(), QStringList { "al02000000_A123|A123|ST1|2X|2 Oct 2013" });
}

TEST_F(LibraryFixture, QuotesInAnIdentifierAreAValueNotStatementText)
{
    Group(false, true, false);
    const QString station = "x' Or 'a'='a";
    lib->ShowLogList(station + "10/13 A");
    EXPECT_EQ(ListDump(), QStringList { "al02000000_B7|B7|" + station + "|----------------|2 Oct 2013" });
    lib->ShowLogList(station + "10/13 O");
    EXPECT_EQ(ListDump(), QStringList { "ss03040000_B7|B7|3 Oct 2013 04:00:00|3 Oct 2013 04:00:00" });
    const auto cond = lib->GetNodeCondition(station + "10/13 O");
    ASSERT_TRUE(cond.has_value());
    EXPECT_EQ(ConditionSql(*cond), "Types=? And FolderID=? And StationID=?");
    EXPECT_EQ(lib->LastError(), QString());
}

TEST_F(LibraryFixture, ConditionsOfNodesAndKeysWithoutNode)
{
    Group(true, false, true);
    const auto cond = lib->GetNodeCondition("A1232X10/13 O");
    ASSERT_TRUE(cond);
    EXPECT_EQ(*cond, (LogCondition { { LogColumn::Types, { 11 } }, { LogColumn::FolderID, { "10/13" } },
                         { LogColumn::UserID, { "2X" } }, { LogColumn::SerialNo, { "A123" } } }));
    EXPECT_EQ(lib->GetNodeCondition("0 #"), LogCondition {});
    EXPECT_FALSE(lib->GetNodeCondition("nothing M").has_value());
    // a blank identifier: its placeholder node stands for the stored value
    const auto blank = lib->GetNodeCondition("B7----------------10/13 A");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->value(2).values, QVariantList { "----------------" });
}

TEST_F(LibraryFixture, PowerEventFoldersOnlyWithTheSwitch)
{
    Group(false, false, false);
    EXPECT_FALSE(lib->NodeByKey("----- R"));
    PowerEventMode = true;
    Group(false, false, false);
    ASSERT_TRUE(lib->NodeByKey("----- R"));
    EXPECT_EQ(lib->NodeByKey("----- R")->text(0), "Power Events");
    lib->ShowLogList("----- R");
    EXPECT_EQ(ListDump(),
        (QStringList { "Power Events|A123|ST1|2X|15 Jan 2014 10:00:00", "Power Events|A123|ST12|X|15 Jan 2014 10:00:00" }));
}

TEST_F(LibraryFixture, EmptyOrMissingDatabase)
{
    {
        QSqlDatabase::database(); // nothing
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Delete From Log_Head"));
    }
    Group(true, true, true);
    EXPECT_EQ(TreeDump(), QStringList { "0 #|ZD-4400 Data" });
    EXPECT_TRUE(lib->NodeByKey("0 #")->isExpanded());
    lib->ShowLogList("0 #");
    EXPECT_EQ(lib->ListCount(), 0);
    EXPECT_EQ(lib->ListColumns(), 3);

    // a missing database: the root alone and one red message; the next visit tries again
    ASSERT_TRUE(QFile::rename(DatabasePath, DatabasePath + ".away"));
    w->Context().LogTreeDirty = true;
    lib->BuildLogTree();
    EXPECT_EQ(TreeDump(), QStringList { "0 #|ZD-4400 Data" });
    EXPECT_FALSE(lib->LastError().isEmpty());
    EXPECT_TRUE(w->Context().LogTreeDirty);
    ASSERT_TRUE(QFile::rename(DatabasePath + ".away", DatabasePath));
    lib->BuildLogTree();
    EXPECT_TRUE(lib->LastError().isEmpty());

    // a database the start refused: the message says so, and why
    const QString path = DatabasePath;
    {
        DbConnection c(path);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Create Trigger zap After Insert On Log_Head Begin Delete From Log_Head; End"));
    }
    ReleaseDatabaseLock();
    ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Unlocked);
    ASSERT_FALSE(RefusedDatabaseText().isEmpty());
    w->Context().LogTreeDirty = true;
    lib->BuildLogTree();
    EXPECT_EQ(lib->LastError(), LoadResText(22761, RefusedDatabaseText())) << "refused, never \"Data not found\"";
    {
        DbConnection c(path);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Drop Trigger zap"));
    }
    ASSERT_EQ(OpenDatabaseLocked().state, DatabaseLockState::Locked);
    EXPECT_EQ(DatabasePath, path);
    lib->BuildLogTree();
    EXPECT_TRUE(lib->LastError().isEmpty());
    ReleaseDatabaseLock();
}

TEST_F(LibraryFixture, RebuildOnlyWhenMarked)
{
    Group(false, false, false);
    const LogTreeNode before = lib->NodeByKey("10/13 M");
    lib->BuildLogTree(); // not marked: the same nodes
    EXPECT_EQ(lib->NodeByKey("10/13 M"), before);
}

TEST_F(LibraryFixture, RegroupingWaitsForTheDatabaseThenSelectsAndListsTheRoot)
{
    const QString saved = DatabasePath;
    DatabasePath.clear();
    w->Library->chkLog[0]->setChecked(true); // the settings reader at start-up
    EXPECT_EQ(w->Library->tvwLog->model()->rowCount(), 0);
    DatabasePath = saved;
    w->Library->chkLog[1]->setChecked(true);
    EXPECT_TRUE(lib->NodeByKey("A123ST1 T"));
    EXPECT_EQ(w->Library->tvwLog->currentIndex(), lib->NodeByKey("0 #").index());
    EXPECT_EQ(lib->ListKeys(), (QStringList { "A123 S", "B7 S" }));
    EXPECT_EQ(lib->ListHeading(0), "Serial No.");
    for (auto* b : w->cmdInst)
        EXPECT_TRUE(b->isEnabled());
}

// ---- the list ----

TEST_F(LibraryFixture, GroupListsShowTheChildNodes)
{
    Group(false, false, false);
    lib->Selection = { 1, 1 };
    lib->ShowLogList("0 #");
    // the folder of the logs filed under no month says what it holds, in
    // the list and on its tree node
    EXPECT_EQ(ListDump(), (QStringList { "-----|Histories and events (no month)|", "10/13||", "11/13||" }));
    EXPECT_EQ(lib->ListHeading(0), "(MM/YY)");
    EXPECT_EQ(lib->NodeByKey("----- M")->data(0, Qt::ToolTipRole).toString(), LoadResText(23522));
    EXPECT_TRUE(LoadResText(23522).contains("not filed by month"));
    EXPECT_FALSE(lib->NodeByKey("10/13 M")->data(0, Qt::ToolTipRole).isValid());
    EXPECT_EQ(lib->Selection.type, 0);
    EXPECT_EQ(lib->Selection.seqNo, 0);
    lib->ShowLogList("10/13 M");
    EXPECT_EQ(ListDump(),
        (QStringList { "Interval Trend||", "BarHole||", "SnapShot||", "Leak Check Snap Log||", "Alarm Trend||" }));
    EXPECT_EQ(lib->ListKeys().first(), "10/13 I");
    EXPECT_EQ(lib->ListHeading(0), "Folder");
    EXPECT_FALSE(lib->ListSorted());
    EXPECT_TRUE(lib->ListRowSelected(0));
}

TEST_F(LibraryFixture, SnapshotsAndLeakChecksListOneItemPerPowerOnPeriod)
{
    Group(false, false, false);
    // A123 was on from 01:00 to 05:00 and from 08:00 to 12:00; B7 has no power events
    lib->ShowLogList("10/13 O");
    EXPECT_EQ(ListDump(),
        (QStringList { "ss03020000_A123|A123|3 Oct 2013 01:00:00|3 Oct 2013 05:00:00",
            "ss03040000_B7|B7|3 Oct 2013 04:00:00|3 Oct 2013 04:00:00",
            "ss03090200_A123|A123|3 Oct 2013 08:00:00|3 Oct 2013 12:00:00" }));
    EXPECT_EQ(lib->ListKeys(), (QStringList { KeyOf(3, 'c'), KeyOf(16, 'c'), KeyOf(5, 'c') }));
    EXPECT_EQ(lib->ListHeading(2), "Start Date/Time");
    lib->ShowLogList("10/13 Y");
    EXPECT_EQ(ListDump(),
        (QStringList { "lk03020300_A123|A123|3 Oct 2013 01:00:00|3 Oct 2013 05:00:00",
            "lk03100400_A123|A123|3 Oct 2013 08:00:00|3 Oct 2013 12:00:00" }));

    // without the power-off at 12:00 the period runs to the serial number's
    // next power-off (stored from the same instrument at station ST12)
    DbConnection c;
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec("Delete From Power_Event Where Dates='2013-10-03 12:00:00'"));
    lib->ShowLogList("10/13 O");
    EXPECT_EQ(ListDump().last().toStdString(), "ss03090200_A123|A123|3 Oct 2013 08:00:00|3 Nov 2013 01:00:00");
    ASSERT_TRUE(q.exec("Delete From Power_Event Where Power_Type=0 And Dates>'2013-10-03 08:00:00'"));
    lib->ShowLogList("10/13 O");
    EXPECT_EQ(ListDump().last().toStdString(), "ss03090200_A123|A123|3 Oct 2013 08:00:00|3 Oct 2013 09:02:00")
        << "no power-off after it: the period ends at its last log";
}

TEST_F(LibraryFixture, ListEdgeCases)
{
    Group(false, false, false);
    struct Case {
        const char* name;
        const char* sql; // run before the listing
        const char* key;
        int items;
        bool folderRows; // the grid shows the folder rows, Detail disabled
        bool selectionKept;
    } cases[] = {
        // in this order: each runs on what the one before left
        { "alarm trends", "", "10/13 A", 2, false, false },
        { "interval trend of an unknown sampling", "Update Log_Head Set Sampling=7 Where Types=1", "10/13 I", 0, true,
            false },
        { "alarm trends all of sampling 2", "Update Log_Head Set Sampling=2 Where Types=2", "10/13 A", 0, true, false },
        { "empty type folder", "Delete From Log_Head Where Types=1 And FolderID='10/13'", "10/13 I", 0, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.sql) {
            DbConnection conn;
            QSqlQuery q(conn.db());
            ASSERT_TRUE(q.exec(c.sql));
        }
        w->Library->cmdDetail->setEnabled(true);
        lib->Selection = { 3, 11 };
        lib->ShowLogList(c.key);
        EXPECT_EQ(lib->ListCount(), c.items);
        if (c.folderRows) {
            EXPECT_EQ(GridDump(), (QStringList { "Property|Value", "Type|Folder" }));
            EXPECT_FALSE(w->Library->cmdDetail->isEnabled());
        }
        EXPECT_EQ(lib->Selection.type, c.selectionKept ? 3 : 0);
        EXPECT_EQ(lib->Selection.seqNo, c.selectionKept ? 11 : 0);
    }
    // a log item's key leaves the list as it was
    const QStringList before = ListDump();
    lib->ShowLogList(KeyOf(8, 'K'));
    EXPECT_EQ(ListDump(), before);
}

TEST_F(LibraryFixture, IntervalImagesBySampling)
{
    Group(false, false, false);
    for (int sampling : { 0, 1, 2 }) {
        DbConnection conn;
        QSqlQuery q(conn.db());
        ASSERT_TRUE(q.exec(QString("Update Log_Head Set Sampling=%1 Where SeqNo=1").arg(sampling)));
        lib->ShowLogList("10/13 I");
        ASSERT_EQ(lib->ListCount(), 1);
        EXPECT_EQ(lib->ListIcon(0).cacheKey(),
            lib->imgSmallIcon().value(QString("Interval%1").arg(sampling)).cacheKey());
    }
}

// ---- the handlers ----

class LibraryHandlers : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        w->show();
        w->cmdInst_Click(2);
    }
    QPoint At(QTreeView* view, const LogTreeNode& node) { return view->visualRect(node.index()).center(); }
    // the list item in view row row
    QPoint At(QTreeView* view, int row) { return view->visualRect(view->model()->index(row, 0)).center(); }
    QPoint Empty(QAbstractItemView* view) { return QPoint(5, view->viewport()->height() - 3); }
};

TEST_F(LibraryHandlers, RightPressesOnEmptySpaceDoNothing)
{
    lib->LastClickedKey = "0 #";
    lib->tvwLog_MouseDown(Qt::RightButton, Empty(w->Library->tvwLog));
    lib->lvwLog_MouseDown(Qt::RightButton, Empty(w->Library->lvwLog));
    EXPECT_EQ(popups, 0);
    EXPECT_EQ(lib->LastClickedKey, "0 #");
}

TEST_F(LibraryHandlers, RightPressOnATypeFolderListsItAndPopsTheMenu)
{
    const LogTreeNode m = lib->NodeByKey("10/13 M");
    m->setExpanded(true);
    const QStringList grid = GridDump();
    lib->tvwLog_MouseDown(Qt::RightButton, At(w->Library->tvwLog, lib->NodeByKey("10/13 O")));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(w->Library->mnuDelete->data().toString(), "10/13 O");
    EXPECT_EQ(lib->ListCount(), 3);
    EXPECT_EQ(GridDump(), grid) << "the grid is not changed";
    EXPECT_EQ(lib->Selection.type, 0);

    // a right press on a list item shows and selects it, and the menu acts on it
    lib->lvwLog_MouseDown(Qt::RightButton, At(w->Library->lvwLog, 1));
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(w->Library->mnuDelete->data().toString(), KeyOf(16, 'c'));
    EXPECT_TRUE(lib->ListRowSelected(1));
    EXPECT_EQ(GridDump().value(1), "Name|ss03040000_B7");
}

TEST_F(LibraryHandlers, ClickOnATypeFolderSelectsItsFirstLogOfEveryKind)
{
    const struct {
        const char* folder;
        int type;
        int seq;
    } cases[] = {
        { "10/13 I", 1, 1 }, { "10/13 J", 9, 2 }, { "10/13 O", 11, 3 }, { "10/13 A", 2, 8 },
        { "----- D", 3, 11 }, { "----- N", 10, 12 }, { "----- E", 5, 9 }, { "----- B", 6, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        lib->Selection = {};
        lib->tvwLog_NodeClick(lib->NodeByKey(c.folder));
        EXPECT_EQ(lib->Selection.type, c.type);
        EXPECT_EQ(lib->Selection.seqNo, c.seq);
        EXPECT_TRUE(w->Library->cmdDetail->isEnabled());
    }
    // the leak checks too: the list's first item is recorded
    lib->tvwLog_NodeClick(lib->NodeByKey("10/13 Y"));
    EXPECT_EQ(lib->Selection.type, 13);
    EXPECT_EQ(lib->Selection.seqNo, 6);
    EXPECT_EQ(GridDump().value(9), "BASE|0.3 %LEL");

    // a group node lists its children and selects no log
    lib->tvwLog_NodeClick(lib->NodeByKey("10/13 M"));
    EXPECT_EQ(lib->Selection.type, 0);
    EXPECT_EQ(lib->Selection.seqNo, 0);
    EXPECT_EQ(GridDump(), (QStringList { "Property|Value", "Type|Folder" }));
    EXPECT_FALSE(w->Library->cmdDetail->isEnabled());
}

TEST_F(LibraryHandlers, DoubleClicks)
{
    // on a folder item: the folder opens, its parent expanded in the tree
    lib->tvwLog_NodeClick(lib->NodeByKey("10/13 M"));
    lib->lvwLog_MouseDown(Qt::LeftButton, At(w->Library->lvwLog, 4));
    EXPECT_EQ(lib->LastClickedKey, "10/13 A");
    lib->lvwLog_DblClick();
    EXPECT_TRUE(lib->NodeByKey("10/13 M")->isExpanded());
    EXPECT_EQ(ListDump().size(), 2);
    EXPECT_EQ(lib->Selection.type, 2);

    // in empty space after a left press on the root: nothing
    lib->tvwLog_MouseDown(Qt::LeftButton, At(w->Library->tvwLog, lib->NodeByKey("0 #")));
    EXPECT_EQ(lib->LastClickedKey, "0 #");
    const QStringList list = ListDump();
    lib->lvwLog_DblClick();
    EXPECT_EQ(ListDump(), list);
    EXPECT_TRUE(w->fraMenu[2]->isVisible());

    // on a log item: the log opens in the browse panel
    lib->tvwLog_NodeClick(lib->NodeByKey("10/13 I"));
    lib->lvwLog_MouseDown(Qt::LeftButton, At(w->Library->lvwLog, 0));
    lib->lvwLog_ItemClick(0);
    lib->lvwLog_DblClick();
    EXPECT_TRUE(w->fraMenu[3]->isVisible());
    EXPECT_FALSE(w->fraMenu[2]->isVisible());
}

TEST_F(LibraryHandlers, ColumnClicksFlipTheOrder)
{
    lib->tvwLog_NodeClick(lib->NodeByKey("10/13 O"));
    const QStringList ascending = lib->ListKeys();
    lib->lvwLog_ColumnClick(3);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(lib->ListKeys(), descending);
    lib->lvwLog_ColumnClick(1);
    EXPECT_EQ(lib->ListKeys(), ascending);

    // a group listing is unsorted; the first click sorts it ascending
    lib->tvwLog_NodeClick(lib->NodeByKey("10/13 M"));
    lib->lvwLog_ColumnClick(0);
    EXPECT_EQ(ListDump().first(), "Alarm Trend||");
    EXPECT_FALSE(lib->ListDescending());
}

TEST_F(LibraryHandlers, DetailWithoutASelectionSaysSo)
{
    lib->Selection.type = 0;
    lib->cmdDetail_Click();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(5301));
    EXPECT_EQ(dialogs.asked[0].title, LoadResText(5302));
    EXPECT_EQ(dialogs.asked[0].style, vbOKOnly | vbInformation);
    EXPECT_TRUE(w->fraMenu[2]->isVisible());
}

// Detail hands the chosen log to the Log Browse panel, which keeps it: a
// later listing in the Data panel chooses none, and the log opened stays the
// one the panel's summary, print and export read.
TEST_F(LibraryHandlers, DetailHandsTheChosenLogToLogBrowse)
{
    const struct {
        const char* folder;
        LogSelection log;
    } cases[] = { { "10/13 I", { 1, 1 } }, { "----- E", { 5, 9 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        lib->tvwLog_NodeClick(lib->NodeByKey(c.folder));
        ASSERT_EQ(lib->Selection, c.log);
        lib->cmdDetail_Click();
        EXPECT_EQ(w->Browse->Selection, c.log);
        EXPECT_TRUE(w->fraMenu[3]->isVisible());
        w->cmdInst_Click(2);
        lib->ShowLogList("0 #");
        EXPECT_EQ(lib->Selection, LogSelection {});
        EXPECT_EQ(w->Browse->Selection, c.log);
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

// The list's current item is the chosen log however it became current: the
// arrow, Home, End and page keys move the property grid with it, View Data
// opens it and the view's heading names it; a click still chooses as before.
TEST_F(LibraryHandlers, KeysChooseTheLogTheListShowsAndViewDataOpensIt)
{
    lib->tvwLog_NodeClick(lib->NodeByKey("10/13 O"));
    ASSERT_GE(lib->ListCount(), 3) << ListDump().join('\n').toStdString();
    QTreeView* list = w->Library->lvwLog;
    list->setFocus();
    const auto chosen = [&](int row) {
        const QString key = lib->ListKeys().value(row);
        return LogSelection { LeafLogType(GetKeyKind(key)), GetKeyNumber(key).value_or(-1) };
    };
    const auto shownFor = [&](int row) {
        const QStringList shown = GridDump();
        lib->ShowLogProperties(lib->ListKeys().value(row));
        return shown == GridDump() && GridDump().size() > 2;
    };
    for (const Qt::Key key : { Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Up }) {
        SCOPED_TRACE(key);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        const int row = list->currentIndex().row();
        ASSERT_GE(row, 0);
        EXPECT_EQ(lib->Selection, chosen(row));
        EXPECT_TRUE(shownFor(row)) << "the property grid shows the current item";
    }
    // a click on another item chooses it, as before
    const QPoint at = At(list, 1);
    QMouseEvent down(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &down);
    QApplication::sendEvent(list->viewport(), &up);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(lib->Selection, chosen(1));

    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(list, &end);
    const int last = lib->ListCount() - 1;
    ASSERT_EQ(list->currentIndex().row(), last);
    w->Library->cmdDetail->click();
    EXPECT_TRUE(w->fraMenu[3]->isVisible());
    EXPECT_EQ(w->Browse->Selection, chosen(last));
    const QString heading = w->fraMenu[3]->title();
    EXPECT_TRUE(heading.contains(lib->ListText(last, 0))) << heading.toStdString();
    double date = 0;
    ASSERT_TRUE(DbDateFromText(
        db.Rows("Select Dates From Log_Head Where SeqNo=?", { chosen(last).seqNo }).value(0).value(0).toString(), date));
    EXPECT_TRUE(heading.contains(ShownDate(date))) << heading.toStdString();
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

// At the window's first-start size no column of the list cuts its heading or
// a name, ID or date: the list scrolls sideways instead.
TEST_F(LibraryFixture, ListColumnsHoldTheirTextsAtTheFirstStartSize)
{
    {
        // logs stored in part carry the mark in their name; the interval
        // trend's, listed last among forty, lies out of view
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Update Log_Head Set LunchBreak=LunchBreak+256 Where SeqNo In (1,2)"));
        for (int k = 0; k < 40; ++k) {
            q.prepare("Insert Into Log_Head (SeqNo, Names, UserID, StationID, SerialNo, Types, Dcount, FolderID, Dates, "
                      "Sampling, LunchBreak) Select ?, ?, UserID, StationID, SerialNo, Types, Dcount, FolderID, Dates, "
                      "Sampling, 0 From Log_Head Where SeqNo = 1");
            q.addBindValue(5000 + k);
            q.addBindValue(QStringLiteral("iv0%1_A123").arg(k, 2, 10, QLatin1Char('0')));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    w->show();
    w->cmdInst_Click(2);
    for (const Language language : { Language::English, Language::Japanese })
    for (const QSize size : { QSize(813, 651), QSize(1366, 768), QSize(1366, 738) }) {
    SCOPED_TRACE(size.width());
    SCOPED_TRACE(int(language));
    SetCurrentLanguage(language);
    w->resize(size);
    QApplication::processEvents();
    QTreeView* list = w->Library->lvwLog;
    const QFontMetrics fm = list->fontMetrics();
    const QFontMetrics head = list->header()->fontMetrics();
    int rows = 0;
    for (const QString& key : lib->TreeKeys()) {
        lib->tvwLog_NodeClick(lib->NodeByKey(key));
        QApplication::processEvents();
        rows += lib->ListCount();
        for (int c = 0; c < lib->ListColumns(); ++c) {
            EXPECT_LE(head.horizontalAdvance(lib->ListHeading(c)), list->columnWidth(c))
                << key.toStdString() << ": " << lib->ListHeading(c).toStdString();
            const int icon = c == 0 ? list->iconSize().width() + 4 : 0;
            for (int i = 0; i < lib->ListCount(); ++i)
                EXPECT_LE(fm.horizontalAdvance(lib->ListText(i, c)) + icon, list->columnWidth(c))
                    << key.toStdString() << ": " << lib->ListText(i, c).toStdString();
        }
    }
    EXPECT_GT(rows, 0);
    }
    SetCurrentLanguage(Language::English);
}

// A group list's item deletes what its node stands for: for every grouping,
// each child listed has its node's condition, a node of several stored
// values (blank identifiers shown alike) included.
TEST_F(LibraryFixture, GroupListItemsHoldTheirNodesConditions)
{
    {
        // B7's missing user made Null on one log and a blank on another
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Update Log_Head Set UserID = Null Where SerialNo = 'B7' And Types = 11"));
        ASSERT_TRUE(q.exec("Update Log_Head Set UserID = ' ' Where SerialNo = 'B7' And Types = 1"));
    }
    int several = 0;
    for (int m = 0; m < 8; ++m) {
        Group(m & 1, m & 2, m & 4);
        for (const QString& key : lib->TreeKeys()) {
            if (!IsGroupLetter(key.right(1)))
                continue;
            lib->ShowLogList(key);
            for (const QString& child : lib->ListKeys()) {
                const std::optional<LogCondition> listed = lib->ListedLogs(child);
                ASSERT_TRUE(listed) << child.toStdString();
                EXPECT_EQ(listed, lib->GetNodeCondition(child)) << m << " " << child.toStdString();
                several += !listed->isEmpty() && listed->front().values.size() > 1;
            }
        }
    }
    EXPECT_GT(several, 0);
}

// The tree grouped by serial number reads its rows in the order of an index
// of its own: with serial numbers repeated, Null, blank, padded and differing
// in case only, the tree, every group list and the logs each listed item
// stands for are the same as when the rows come in the order of the table.
TEST_F(LibraryFixture, SerialTreeTheSameInAnyRowOrder)
{
    {
        DbConnection c(DatabasePath);
        const QVariant null = QVariant(QMetaType::fromType<QString>());
        const QVariant serials[]
            = { null, QString(""), QStringLiteral("  "), QStringLiteral("a123"), QStringLiteral("A123 "),
                  QStringLiteral(" B7"), QStringLiteral("ZD9"), QStringLiteral("zd9"), null };
        int copy = 0;
        for (const QVariant& serial : serials) {
            QSqlQuery q(c.db());
            ASSERT_TRUE(
                q.prepare("Insert Into Log_Head (SeqNo, Names, SerialNo, StationID, UserID, FolderID, Types, "
                          "Dates) Select SeqNo + ?, Names, ?, StationID, UserID, FolderID, Types, Dates "
                          "From Log_Head Where SerialNo = 'A123' And SeqNo < 1000"));
            q.addBindValue(1000 * ++copy);
            q.addBindValue(serial);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    auto plan = [this] {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        EXPECT_TRUE(q.exec("Explain Query Plan " + TreeSourceSql(true, false, false)));
        QStringList out;
        while (q.next())
            out << q.value(3).toString();
        return out.join('|');
    };
    // the tree, each group's list and heading, and the logs of each item
    auto dump = [this] {
        QStringList out;
        for (int m : { 1, 3, 5, 7 }) {
            Group(m & 1, m & 2, m & 4);
            out << TreeDump();
            for (const QString& key : lib->TreeKeys()) {
                if (!IsGroupLetter(key.right(1)))
                    continue;
                lib->ShowLogList(key);
                out << key + " / " + lib->ListHeading(0) << ListDump() << lib->ListKeys();
                DbConnection c(DatabasePath);
                for (const QString& child : lib->ListKeys()) {
                    const std::optional<LogCondition> listed = lib->ListedLogs(child);
                    EXPECT_TRUE(listed) << child.toStdString();
                    QSqlQuery q(c.db());
                    q.prepare("Select SeqNo From Log_Head Where "
                        + ConditionSql(listed.value_or(LogCondition())) + " Order By SeqNo");
                    BindCondition(q, listed.value_or(LogCondition()));
                    EXPECT_TRUE(q.exec()) << child.toStdString();
                    QStringList logs;
                    while (q.next())
                        logs << q.value(0).toString();
                    out << child + " = " + logs.join(',');
                }
            }
        }
        return out;
    };
    ASSERT_TRUE(plan().contains("IX_Log_Head_Tree")) << plan().toStdString();
    const QStringList byIndex = dump();
    {
        DbConnection c(DatabasePath);
        ASSERT_TRUE(QSqlQuery(c.db()).exec("Drop Index IX_Log_Head_Tree"));
    }
    ASSERT_FALSE(plan().contains("IX_Log_Head_Tree"));
    EXPECT_EQ(dump(), byIndex);
    // the serial numbers as listed: blanks and Null one item, case kept apart
    Group(true, false, false);
    lib->ShowLogList("0 #");
    EXPECT_EQ(
        ListDump(), (QStringList { "--------------------||", "A123||", "B7||", "ZD9||", "a123||", "zd9||" }));
}

// The tree's source rows read straight on the engine hold what Qt's driver
// reads for the same query: values equal to the row before's (shared), a
// Null, a blank, a number or bytes between them, texts that differ in case.
TEST(TreeSource, ReadsWhatQtsDriverReads)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    DbConnection c;
    ASSERT_TRUE(c.isOpen());
    const QVariant null = QVariant(QMetaType::fromType<QString>());
    const QVariant values[] = { QStringLiteral("10/13"), QStringLiteral("10/13"), null,
        QStringLiteral("10/13"), QString(""), QString(""), null, QString(""), QStringLiteral(" "),
        QVariant(42), QVariant(42), QVariant(QByteArray("10/13")), QStringLiteral("10/13"),
        QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("日本"), QStringLiteral("日本") };
    int seqNo = 0;
    for (const QVariant& v : values) {
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.prepare("Insert Into Log_Head (SeqNo, SerialNo, StationID, UserID, FolderID, Types) "
                              "Values (?, ?, ?, ?, ?, ?)"));
        for (const QVariant& x : { QVariant(++seqNo), v, v, v, v, QVariant(1 + seqNo % 2) })
            q.addBindValue(x);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // a station kept while the user changes, a user kept while the station changes
    const char* ids[][2] = { { "S1", "U1" }, { "S1", "U2" }, { "S2", "U2" }, { "S2", "U2" }, { "S1", "U1" } };
    for (const auto& [station, user] : ids) {
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.prepare("Insert Into Log_Head (SeqNo, SerialNo, StationID, UserID, FolderID, Types) "
                              "Values (?, 'M', ?, ?, '10/13', ?)"));
        for (const QVariant& x : { QVariant(++seqNo), QVariant(station), QVariant(user), QVariant(seqNo) })
            q.addBindValue(x);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    auto form = [](const QVariant& v) {
        return QStringLiteral("%1:%2:%3")
            .arg(QString::fromLatin1(v.metaType().name()))
            .arg(v.isNull())
            .arg(v.toString());
    };
    for (int m = 0; m < 8; ++m) {
        const bool serial = m & 1, station = m & 2, user = m & 4;
        SCOPED_TRACE(m);
        QSqlDatabase handle = c.db();
        QList<TreeSourceRow> rows;
        QString error;
        ASSERT_TRUE(ReadTreeSource(handle, serial, station, user, rows, &error)) << error.toStdString();
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(TreeSourceSql(serial, station, user)));
        QStringList expected, read;
        const int folder = int(serial) + int(station) + int(user);
        while (q.next()) {
            int col = 0;
            QStringList line;
            line << (serial ? form(q.value(col++)) : form(QVariant()));
            line << (station ? form(q.value(col++)) : form(QVariant()));
            line << (user ? form(q.value(col++)) : form(QVariant()));
            line << form(q.value(folder)) << QString::number(q.value(folder + 1).toInt());
            expected << line.join('|');
        }
        for (const TreeSourceRow& r : rows)
            read << QStringList { form(r.serialNo), form(r.stationID()), form(r.userID()), form(r.folderID),
                QString::number(r.types) }
                        .join('|');
        EXPECT_EQ(read, expected);
        EXPECT_GE(expected.size(), 10);
    }
}

// Logs stored by a download show in the list left open, at once while the
// Data panel is in view, else when it comes back; the chosen item stays
// chosen.
TEST_F(LibraryHandlers, StoredLogsShowInTheListLeftOpen)
{
    for (const bool inView : {true, false}) {
        SCOPED_TRACE(inView ? "Data panel in view" : "Data panel behind");
        lib->tvwLog_NodeClick(lib->NodeByKey("10/13 I"));
        const QStringList before = lib->ListKeys();
        ASSERT_GE(before.size(), 1);
        lib->lvwLog_ItemClick(0);
        const LogSelection chosen = lib->Selection;
        if (!inView)
            w->cmdInst_Click(0);
        LibraryImage d;
        d.serial = inView ? QStringLiteral("D9") : QStringLiteral("E5");
        d.intervalLogs = 1;
        ASSERT_TRUE(d.Store(db.filePath(QStringLiteral("ZD4400.DAT"))));
        emit w->Session->LogsStored();
        if (!inView) {
            EXPECT_EQ(lib->ListKeys(), before) << "nothing changes out of sight";
            w->cmdInst_Click(2);
        }
        EXPECT_EQ(lib->ListedKey(), "10/13 I");
        EXPECT_EQ(lib->ListKeys().size(), before.size() + 1);
        EXPECT_TRUE(lib->ListRowSelected(0));
        EXPECT_EQ(lib->Selection, chosen);
        EXPECT_EQ(w->Library->tvwLog->currentIndex(), lib->NodeByKey("10/13 I").index());
        EXPECT_FALSE(w->Context().LogTreeDirty);
    }
}
