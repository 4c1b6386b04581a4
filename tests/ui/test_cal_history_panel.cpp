// The Last Calibration panel with the clock fixed: the due lists of both
// frames in their three views, the bump frame's hiding, the view buttons and
// the history-row delete behind the password.
#include "Database.h"
#include "Dialogs.h"
#include "DueDates.h"
#include "Globals.h"
#include "Language.h"
#include "OleDate.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutinesUi.h"
#include "TestDatabase.h"
#include "CalHistoryPanel.h"
#include "frmMain.h"
#include "LogLibrary.h"
#include "frmPassword.h"
#include "frmPrint.h"

#include <QHeaderView>
#include <QStyle>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <ostream>

// Readable grid texts in failure messages (this file only).
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Expected in a grid row wherever the user ID or station ID was stored as empty text. DeleteRows
// also stores these 16 dashes as a user ID, so a record without an ID and one holding the dashes
// look alike in the grid.
const QString kUserDash(16, QLatin1Char('-'));
const QString kSerialDash(20, QLatin1Char('-'));

// One history record with a single gas. Tests write it as a brace list, so changing the order of
// the fields changes the meaning of every Insert call. It serves both tables; Insert picks the
// columns that limit, dateAgo and values go to.
struct Cal {
    QString serial, user, station;
    double writeAgo; // days before now
    QVariant limit;  // CalLimit / BumpLimit
    QString gas;
    // Decimals of the readings in view 2: with 0 a stored 50.0 reads "50", with 1 a stored 18.0
    // reads "18.0".
    int point;
    // With false, the calibration views show dashes for the date, the readings and the due text,
    // and the row counts as not due even when its interval has run out.
    bool enable;
    QVariant dateAgo; // days before now; a double that is not a day count is used as it stands
    QVariantList values; // Before, After, AutoCal / Result, Concentration
};

// Gives each test a database, recorded message boxes, a fixed clock and a new main window. A test
// typically stores records with Insert, refills a grid with View and compares the text from Dump.
// LimitDays, the settings password, the clock, the dialogs and the password hook live outside the
// fixture, so SetUp and TearDown must stay paired or one test's values reach the next.
class HistoryPanel : public ::testing::Test {
protected:
    TestDatabase db;
    ScriptedDialogs dialogs;
    double now = 0;
    int16_t savedLimitDays = 0;
    QString savedPassword;
    std::unique_ptr<frmMain> w;
    // Raised by the password hook in DeleteRows and set back to 0 for each case, so it shows
    // whether the form came up at all.
    int passwordAsked = 0;

    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        // Set for each test because the expected headings and texts are English and a test may end
        // with Japanese chosen.
        SetCurrentLanguage(Language::English);
        SetAppDialogs(&dialogs);
        // Noon puts half a day into the OLE value, 46370.5. A date 27.5 days ago is then 46343.0,
        // and an interval of 30 days leaves exactly 2.5, which the rounding cases need.
        now = DateToOle(QDateTime(QDate(2026, 12, 14), QTime(12, 0, 0)));
        // The lambda holds a pointer to this fixture, so TearDown has to remove the override
        // before the object goes.
        SetOleNowOverride([this] { return now; });
        savedLimitDays = LimitDays;
        // With 0 a gas that still has days left is not due. Tests that need the orange state set a
        // larger value themselves.
        LimitDays = 0;
        savedPassword = SettingsPassword;
        // The deletion cases type "secret" and "SECRET" against this mixed-case password, and both
        // must be accepted.
        SetSettingsPasswordPlain(QStringLiteral("Secret"));
        NewWindow();
    }
    // A main window as its defaults leave it: view 0 chosen in both frames.
    void NewWindow()
    {
        w = std::make_unique<frmMain>();
        w->SetCaptions();
        // The buttons are set before FirstActivation is cleared, because the view buttons fill
        // nothing while it is true. In the other order a fill could run here on empty tables and
        // leave a message in dialogs.asked before the test starts.
        w->History->optHistory[0]->setChecked(true);
        w->History->optBumpHistory[0]->setChecked(true);
        w->FirstActivation = false;
    }
    void TearDown() override
    {
        // The window goes first, while the dialogs and the clock it may still call are in place.
        w.reset();
        // A test's hook captures the fixture and local variables of that test, so it must not
        // outlive them.
        frmPassword::SetTestHook({});
        SetOleNowOverride({});
        SetAppDialogs(nullptr);
        LimitDays = savedLimitDays;
        SettingsPassword = savedPassword;
    }

    // A due date given as days before now, or 0 / a fixed OLE value.
    double Ago(const QVariant& v) const { return v.toDouble() > 1000 || v.toDouble() == 0 ? v.toDouble() : now - v.toDouble(); }

    // Writes one record straight into the table, without refreshing the panel; a View call has to
    // follow before the grid shows it. The assertions here leave only this helper, and the calling
    // test runs on after a failure.
    void Insert(bool bump, const Cal& c)
    {
        DbConnection conn(DatabasePath);
        ASSERT_TRUE(conn.isOpen());
        const QString table = bump ? QStringLiteral("cLatestBumpHist") : QStringLiteral("cLatestHist");
        // The placeholders are matched by position, so the addBindValue calls below must keep the
        // order of this list: ten shared columns, then three readings for a calibration or two for
        // a bump test.
        QStringList cols { "SeqNo", "SerialNo", "UserID", "StationID", "WriteDates",
            bump ? "BumpLimit" : "CalLimit", "Gas1Name", "Gas1Point", "Gas1Enable",
            bump ? "Gas1BumpDate" : "Gas1CalDate" };
        cols += bump ? QStringList { "Gas1Result", "Gas1Concentration" }
                     : QStringList { "Gas1Before", "Gas1After", "Gas1AutoCal" };
        QSqlQuery q(conn.db());
        ASSERT_TRUE(q.prepare(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                                  .arg(table, cols.join(','), QStringList(cols.size(), "?").join(','))));
        // Takes the next number of the same table, which lets DeleteRows read the records back in
        // the order they were inserted.
        q.addBindValue(NextSeqNo(conn.db(), table));
        q.addBindValue(c.serial);
        q.addBindValue(c.user);
        q.addBindValue(c.station);
        q.addBindValue(DbDate(now - c.writeAgo));
        q.addBindValue(c.limit);
        q.addBindValue(c.gas);
        q.addBindValue(c.point);
        q.addBindValue(DbYesNo(c.enable));
        // A null dateAgo must be stored as a database Null. Passing it through Ago would give 0,
        // which is a separate case in the tests.
        q.addBindValue(c.dateAgo.isNull() ? QVariant(QMetaType::fromType<QString>()) : DbDate(Ago(c.dateAgo)));
        QVariantList vals = c.values;
        // A test that does not care about readings passes an empty list; the missing ones become
        // 0.0 so that each placeholder gets a value.
        while (vals.size() < (bump ? 2 : 3))
            vals << 0.0;
        for (const QVariant& v : vals)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastQuery().toStdString();
    }
    void Exec(const QString& sql)
    {
        DbConnection conn(DatabasePath);
        QSqlQuery q(conn.db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    void View(bool bump, int view)
    {
        auto& opts = bump ? w->History->optBumpHistory : w->History->optHistory;
        // Setting a radio button that is already checked emits no signal, so nothing would be
        // refilled. Repeating the current view therefore calls the fill directly.
        if (opts[view]->isChecked())
            bump ? w->History->ShowBumpHistory() : w->History->ShowCalHistory();
        else
            opts[view]->setChecked(true); // runs the click handler, which fills
    }

    // The grid as text: one line per row, cells joined by "|", a coloured
    // cell followed by its colour in braces.
    static QStringList Dump(const FlexGrid* g)
    {
        // The heading row is included, so the list index equals the grid row, and a grid with one
        // record gives two lines.
        QStringList lines;
        for (int r = 0; r < g->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->Cols(); ++c) {
                QString t = g->TextMatrix(r, c);
                const QColor col = g->CellBackColorAt(r, c);
                // An invalid colour means the cell has none of its own. Such a cell is written
                // without braces, so an unexpected colour also makes a comparison fail.
                if (col.isValid())
                    t += QStringLiteral("{%1,%2,%3}").arg(col.red()).arg(col.green()).arg(col.blue());
                cells << t;
            }
            lines << cells.join('|');
        }
        return lines;
    }

    QString D(double daysAgo) const { return FormatValidDate(now - daysAgo); }
    // Due text for a whole number of days left. At zero or less the grid shows text 5637 instead,
    // "Now" in English.
    static QString Left(int days) { return LoadResText(5638, days); }
    int Remaining() const { return db.Count(QStringLiteral("cLatestHist")); }
};

// The context-menu request that a right mouse press makes.
void RightClick(FlexGrid* g)
{
    const QPoint pos(5, 5);
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, g->viewport()->mapToGlobal(pos));
    // The event is handled before sendEvent returns, so a caller can test the menu's visibility
    // straight away.
    QCoreApplication::sendEvent(g->viewport(), &e);
}

// Interval used up: the due text reads "Now".
const QString kRed = QStringLiteral("{255,0,0}");
// Still some days left, but fewer than LimitDays.
const QString kOrange = QStringLiteral("{255,128,0}");
// Goes on the Last Download cell, independently of the due colour: 92 and 100 days take it, 90
// days does not.
const QString kStale = QStringLiteral("{255,64,224}");

} // namespace

// One row at a time through the three views of the calibration frame.
TEST_F(HistoryPanel, DueCasesThroughTheFills)
{
    // About 36312 as an OLE value. That is above 1000, so Ago passes it on as a date and does not
    // subtract it from now.
    const double y1999 = DateToOle(QDateTime(QDate(1999, 6, 1), QTime(8, 0, 0)));
    struct Case {
        const char* name;
        int16_t limitDays;
        QVariant limit;
        QVariant dateAgo;
        bool enable;
        QString col4Colour; // view 1, column 4
        bool inView0;
        QString dueText;    // view 2, column 8
        QString dueColour;
    };
    // Days left are the interval less the age, rounded to a whole number with halves going to the
    // even one: 30 - 27.5 = 2.5 gives 2, and 30 - 26.5 = 3.5 gives 4. A gas is due when the result
    // is below LimitDays, so 2 against 3 is due and 4 against 4 is not. A future date counts as
    // due now, while a missing or pre-2000 date gives no due text at all.
    const Case cases[] = {
        { "10 days ago, limit 30, LimitDays 0", 0, 30, 10.0, true, "", false, Left(20), "" },
        { "the same with LimitDays 25", 25, 30, 10.0, true, kOrange, true, Left(20), kOrange },
        { "limit 0", 0, 0, 0.25, true, kRed, true, LoadResText(5637), kRed },
        { "a date in the future", 0, 30, -2.0, true, kRed, true, LoadResText(5637), kRed },
        { "before 2000", 40, 30, y1999, true, "", false, "", "" },
        { "a date of 0", 40, 30, 0.0, true, "", false, "", "" },
        { "a Null date", 40, 30, QVariant(), true, "", false, "", "" },
        { "2.5 days away gives 2", 3, 30, 27.5, true, kOrange, true, Left(2), kOrange },
        { "3.5 days away gives 4", 4, 30, 26.5, true, "", false, Left(4), "" },
        { "a Null interval", 40, QVariant(), 10.0, true, "", false, "-----", "" },
        { "a disabled gas", 40, 0, 40.0, false, "", false, "-----", "" },
    };
    for (const Case& c : cases) {
        // The table holds just the record of this case, which is why a grid size of 2 or 1 tells
        // whether the record was listed.
        Exec(QStringLiteral("Delete From cLatestHist"));
        LimitDays = c.limitDays;
        Insert(false, { "SN1", "U1", "ST1", 1, c.limit, "CH4", 0, c.enable, c.dateAgo, { 0.0, 50.0, 50.0 } });
        // A Null date is expected to show in column 4 just as a date of 0 does.
        const double date = c.dateAgo.isNull() ? 0 : Ago(c.dateAgo);

        View(false, 1);
        const QStringList v1 = Dump(w->History->vfgHistory);
        // Fatal, because the next comparison reads index 1 and would run past the end of a shorter
        // list.
        ASSERT_EQ(v1.size(), 2) << c.name;
        const QString col4 = c.enable ? FormatValidDate(date) : QStringLiteral("-----");
        EXPECT_EQ(v1[1], QStringLiteral("1|SN1|U1|ST1|%1%2|%3").arg(col4, c.col4Colour, D(1))) << c.name;

        View(false, 0);
        const QStringList v0 = Dump(w->History->vfgHistory);
        // View 0 lists due records only, so for the others just the heading row remains.
        EXPECT_EQ(v0.size(), c.inView0 ? 2 : 1) << c.name;
        EXPECT_EQ(v0[0], QStringLiteral("No.|SerialNo|UserID|StationID|CH4|Last Download")) << c.name;

        View(false, 2);
        const QStringList v2 = Dump(w->History->vfgHistory);
        ASSERT_EQ(v2.size(), 2) << c.name;
        const QString values = c.enable ? QStringLiteral("0|50|50") : QStringLiteral("-----|-----|-----");
        EXPECT_EQ(v2[1], QStringLiteral("1|SN1|U1|ST1|CH4|%1|%2%3").arg(values, c.dueText, c.dueColour)) << c.name;
    }
    // A view 0 fill that lists nothing stays silent as long as the table itself has a record.
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(HistoryPanel, NeedViewNumbersRowsByTheirPlaceInTheList)
{
    for (int i = 1; i <= 5; ++i) {
        // With an interval of 30, an age of 40 days is overdue and an age of 5 leaves 25 days. SN2
        // and SN4 keep the numbers 2 and 4 that they have in the full list; they are not
        // renumbered 1 and 2.
        const bool due = i == 2 || i == 4;
        Insert(false, { QStringLiteral("SN%1").arg(i), "U", "S", double(i), 30, "CO", 0, true, due ? 40.0 : 5.0, {} });
    }
    View(false, 0);
    const QStringList v0 = Dump(w->History->vfgHistory);
    ASSERT_EQ(v0.size(), 3);
    EXPECT_TRUE(v0[1].startsWith(QStringLiteral("2|SN2|"))) << v0[1].toStdString();
    EXPECT_TRUE(v0[2].startsWith(QStringLiteral("4|SN4|"))) << v0[2].toStdString();
}

TEST_F(HistoryPanel, StaleDownloadColoursTheLastDownloadCell)
{
    // Inserted first but listed second: the grid puts the newest download on top, whatever the
    // order of insertion. This record is both overdue and stale, so it shows that the two colours
    // sit in separate cells.
    Insert(false, { "OLD", "U", "S", 92, 30, "CO", 0, true, 40.0, {} });
    Insert(false, { "RECENT", "U", "S", 90, 365, "CO", 0, true, 5.0, {} });
    View(false, 1);
    EXPECT_EQ(Dump(w->History->vfgHistory).mid(1),
        QStringList({ QStringLiteral("1|RECENT|U|S|%1|%2").arg(D(5), D(90)),
            QStringLiteral("2|OLD|U|S|%1%2|%3%4").arg(D(40), kRed, D(92), kStale) }));
    View(false, 0);
    EXPECT_EQ(Dump(w->History->vfgHistory).mid(1),
        QStringList({ QStringLiteral("2|OLD|U|S|%1%2|%3%4").arg(D(40), kRed, D(92), kStale) }));
}

// Every view of both frames from one fixture.
TEST_F(HistoryPanel, GridDumpsOfBothFrames)
{
    // Puts SN-B, with 30 - 10 = 20 days left, inside the warning range and leaves SN-D, with
    // exactly 25, just outside it.
    LimitDays = 25;
    Insert(false, { "SN-A", "", "ST1", 1, 30, "CH4", 0, true, 40.0, { 0.0, 50.0, 50.0 } });
    Insert(false, { "SN-B", "U2", "", 2, 30, "O2", 1, true, 10.0, { 20.9, 20.9, 20.9 } });
    // Its 100-day-old download sorts it behind SN-D, although it is inserted earlier.
    Insert(false, { "SN-C", "U3", "ST3", 100, 180, "H2S", 1, false, 5.0, { 0.0, 0.0, 0.0 } });
    // The first two readings, -101 and a Null, both have to show as dashes, while the 25.0 beside
    // them shows as a number.
    Insert(false, { "SN-D", "U4", "ST4", 3, 30, "CO", 0, true, 5.0, { -101.0, QVariant(QMetaType::fromType<double>()), 25.0 } });
    // One day past its interval, 30 - 31 = -1, so it reads "Now" in red. The result -102 is shown
    // as the word NORMAL and not as a number.
    Insert(true, { "SN-A", "", "ST1", 1, 30, "CH4", 0, true, 31.0, { -102.0, 50.0 } });
    // 7 - 1 = 6 days left, below 25, hence orange.
    Insert(true, { "SN-B", "U2", "", 2, 7, "O2", 1, true, 1.0, { 0.0, 18.0 } });

    const QString head = QStringLiteral("No.|SerialNo|UserID|StationID|CH4|Last Download");
    View(false, 0);
    EXPECT_EQ(Dump(w->History->vfgHistory),
        QStringList({ head, QStringLiteral("1|SN-A|%1|ST1|%2%3|%4").arg(kUserDash, D(40), kRed, D(1)),
            QStringLiteral("2|SN-B|U2|%1|%2%3|%4").arg(kUserDash, D(10), kOrange, D(2)) }));
    View(false, 1);
    EXPECT_EQ(Dump(w->History->vfgHistory),
        QStringList({ head, QStringLiteral("1|SN-A|%1|ST1|%2%3|%4").arg(kUserDash, D(40), kRed, D(1)),
            QStringLiteral("2|SN-B|U2|%1|%2%3|%4").arg(kUserDash, D(10), kOrange, D(2)),
            QStringLiteral("3|SN-D|U4|ST4|%1|%2").arg(D(5), D(3)),
            QStringLiteral("4|SN-C|U3|ST3|-----|%1%2").arg(D(100), kStale) }));
    View(false, 2);
    EXPECT_EQ(Dump(w->History->vfgHistory),
        QStringList({ QStringLiteral("No.|SerialNo|UserID|StationID|Gas|Before|After|A.Cal.|Cal.Due(Days)"),
            QStringLiteral("1|SN-A|%1|ST1|CH4|0|50|50|Now%2").arg(kUserDash, kRed),
            QStringLiteral("2|SN-B|U2|%1|O2|20.9|20.9|20.9|%2%3").arg(kUserDash, Left(20), kOrange),
            QStringLiteral("3|SN-D|U4|ST4|CO|-----|-----|25|%1").arg(Left(25)),
            QStringLiteral("4|SN-C|U3|ST3|H2S|-----|-----|-----|-----") }));

    View(true, 0);
    EXPECT_EQ(Dump(w->History->vfgBumpHistory),
        QStringList({ head, QStringLiteral("1|SN-A|%1|ST1|%2%3|%4").arg(kUserDash, D(31), kRed, D(1)),
            QStringLiteral("2|SN-B|U2|%1|%2%3|%4").arg(kUserDash, D(1), kOrange, D(2)) }));
    View(true, 1);
    EXPECT_EQ(Dump(w->History->vfgBumpHistory).size(), 3);
    View(true, 2);
    EXPECT_EQ(Dump(w->History->vfgBumpHistory),
        QStringList({ QStringLiteral("No.|SerialNo|UserID|StationID|Gas|Test Result|Concentration|Bump Test Due(Days)"),
            QStringLiteral("1|SN-A|%1|ST1|CH4|NORMAL|50|Now%2").arg(kUserDash, kRed),
            QStringLiteral("2|SN-B|U2|%1|O2|0.0|18.0|%2%3").arg(kUserDash, Left(6), kOrange) }));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_FALSE(w->History->BumpHistoryEmpty);
}

TEST_F(HistoryPanel, EmptyTables)
{
    // calibration: the message at every fill, the heading row alone
    for (int view : { 0, 1, 2 }) {
        dialogs.asked.clear();
        View(false, view);
        // Exactly one message per fill: changing the view also unchecks the old button, and that
        // must not start a second fill.
        ASSERT_EQ(dialogs.asked.size(), 1) << view;
        EXPECT_EQ(dialogs.asked[0].text, LoadResText(5352));
        EXPECT_EQ(dialogs.asked[0].title, LoadResText(5353));
        EXPECT_EQ(dialogs.asked[0].style, int(vbOKOnly) | vbCritical);
        EXPECT_EQ(w->History->vfgHistory->Rows(), 1) << view;
        // On an empty table view 2 still writes its headings, while views 0 and 1 leave the
        // heading cells blank.
        EXPECT_EQ(w->History->vfgHistory->TextMatrix(0, 1), view == 2 ? QStringLiteral("SerialNo") : QString()) << view;
    }
    // bump: silent, and the frame hides until rows come
    dialogs.asked.clear();
    // A child widget counts as visible only when its window is shown, so the checks on the frame
    // need this first.
    w->show();
    // Opens the history panel and refills both frames, which is where the bump frame's visibility
    // is decided.
    w->cmdInst_Click(3);
    EXPECT_TRUE(w->History->BumpHistoryEmpty);
    EXPECT_FALSE(w->History->fraMenu42->isVisible());
    EXPECT_EQ(dialogs.asked.size(), 1); // the calibration message only
    Insert(true, { "SN1", "U1", "ST1", 1, 30, "CH4", 0, true, 10.0, {} });
    Insert(false, { "SN1", "U1", "ST1", 1, 30, "CH4", 0, true, 10.0, {} });
    dialogs.asked.clear();
    w->cmdInst_Click(3);
    EXPECT_FALSE(w->History->BumpHistoryEmpty);
    EXPECT_TRUE(w->History->fraMenu42->isVisible());
    // 20 days are left and LimitDays is 0, so the grid is empty while the frame stays visible.
    // BumpHistoryEmpty depends on the table and not on what the view lists.
    EXPECT_EQ(w->History->vfgBumpHistory->Rows(), 1); // view 0: nothing due
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(HistoryPanel, UnreadableDatabaseIsReported)
{
    const QString saved = DatabasePath;
    DatabasePath = db.filePath(QStringLiteral("missing.mdb"));
    View(false, 1);
    // Restored before the assertions, since a fatal one would leave the test with the wrong path
    // still set.
    DatabasePath = saved;
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(QStringLiteral("The data could not be read from the database.")));
    EXPECT_EQ(w->History->vfgHistory->Rows(), 1);
}

TEST_F(HistoryPanel, ViewButtonsPrintButtonsAndMenu)
{
    Insert(false, { "SN1", "U1", "ST1", 1, 30, "CH4", 0, true, 40.0, {} });
    w->show();
    w->cmdInst_Click(3);
    auto rightClick = [this] {
        // Hidden first, so a menu left open by an earlier call cannot pass for a new one.
        w->History->mnuHistDels->hide();
        RightClick(w->History->vfgHistory);
        const bool shown = w->History->mnuHistDels->isVisible();
        w->History->mnuHistDels->hide();
        return shown;
    };
    // View 2 sits in the middle so that both changes are seen: the button and the menu go away on
    // entering it and come back on leaving it.
    for (int view : { 1, 2, 0 }) {
        View(false, view);
        EXPECT_EQ(w->History->cmdLastCal->isEnabled(), view != 2) << view;
        EXPECT_EQ(rightClick(), view != 2) << view;
        View(true, view);
        EXPECT_EQ(w->History->cmdLastBump->isEnabled(), view != 2) << view;
    }
    EXPECT_EQ(w->History->mnuHistDels->actions(), QList<QAction*>({ w->History->mnuHistDel }));
    // the bump grid offers no menu
    RightClick(w->History->vfgBumpHistory);
    EXPECT_FALSE(w->History->mnuHistDels->isVisible());
}

TEST_F(HistoryPanel, ViewButtonsFillNothingBeforeTheFirstActivation)
{
    Insert(false, { "SN1", "U1", "ST1", 1, 30, "CH4", 0, true, 40.0, {} });
    // Gives the grid a known blank state. A fill of view 2 would write "SerialNo" into the heading
    // even without records, so a blank cell proves that no fill ran.
    w->History->vfgHistory->Clear();
    w->History->vfgHistory->setRows(1);
    w->FirstActivation = true;
    w->History->optHistory[2]->setChecked(true);
    EXPECT_EQ(w->History->vfgHistory->Rows(), 1); // untouched
    EXPECT_EQ(w->History->vfgHistory->TextMatrix(0, 1), QString());
    // The click handler still updates the print button; only the fill is held back.
    EXPECT_FALSE(w->History->cmdLastCal->isEnabled());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(HistoryPanel, CurrentRowFollowsTheUserAndSelectsTheWholeRow)
{
    for (int i = 1; i <= 3; ++i)
        Insert(false, { QStringLiteral("SN%1").arg(i), "U", "S", double(i), 30, "CO", 0, true, 5.0, {} });
    View(false, 1);
    FlexGrid* g = w->History->vfgHistory;
    EXPECT_EQ(g->Row(), 0);
    // The model counts data rows from 0 and the grid counts the heading as row 0, so model row 1
    // is grid row 2. The flag asks for one cell only, and the grid itself has to widen the
    // selection to the row.
    g->selectionModel()->setCurrentIndex(g->model()->index(1, 3), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(g->Row(), 2);
    const QModelIndexList sel = g->selectionModel()->selectedIndexes();
    EXPECT_EQ(sel.size(), g->Cols());
    for (const QModelIndex& i : sel)
        EXPECT_EQ(i.row(), 1);
    View(false, 1); // a refill leaves no current row
    EXPECT_EQ(g->Row(), 0);
}

// The delete: which rows go for the current grid row, and when nothing does.
TEST_F(HistoryPanel, DeleteRows)
{
    // Rebuilds the same five records for each case, because a successful deletion changes the
    // table for the next one.
    auto fixture = [this] {
        Exec(QStringLiteral("Delete From cLatestHist"));
        Insert(false, { "SN1", "U1", "ST1", 1, 30, "CH4", 0, true, 40.0, {} });
        Insert(false, { "SN1", "U1", "ST2", 2, 30, "CH4", 0, true, 5.0, {} }); // not due: not in view 0
        // The dashes are stored here as the user ID itself. The case with a blank cell expects
        // this record to go, so a blank ID in the grid is looked up as the dashes.
        Insert(false, { "SN1", kUserDash, "ST1", 3, 30, "CH4", 0, true, 40.0, {} });
        // Joined into the SQL text, this ID would change the condition of the Delete. The expected
        // list loses this one record and no other.
        Insert(false, { "SN1", "x' OR '1'='1", "ST1", 4, 30, "CH4", 0, true, 40.0, {} });
        Insert(false, { "SN2", "U1", "ST1", 5, 30, "CH4", 0, true, 40.0, {} });
    };
    auto users = [this] {
        QStringList out;
        for (const QVariantList& r : db.Rows(QStringLiteral(
                 "Select SerialNo || '/' || UserID || '/' || StationID From cLatestHist Order By SeqNo")))
            out << r[0].toString();
        return out;
    };
    const QStringList all { "SN1/U1/ST1", "SN1/U1/ST2", "SN1/" + kUserDash + "/ST1", "SN1/x' OR '1'='1/ST1",
        "SN2/U1/ST1" };
    struct Case {
        const char* name;
        int view;
        int row;           // grid row made current (0: the heading row)
        QString blankUser; // "-" : leave the cell; else write this text into column 2
        QString entry;     // typed password
        int answer;        // to the question
        bool asked;        // password asked
        bool questioned;
        QStringList left;
    };
    const QString keep = QStringLiteral("-");
    // A deletion covers the serial number and user ID pair. Deleting SN1/U1 from view 0 also
    // removes its ST2 record, which that view does not list because it is not due.
    const Case cases[] = {
        { "heading row", 1, 0, keep, "secret", vbYes, false, false, all },
        { "wrong password", 1, 1, keep, "wrong", vbYes, true, false, all },
        { "empty password", 1, 1, keep, "", vbYes, true, false, all },
        { "answered No", 1, 1, keep, "secret", vbNo, true, true, all },
        { "one row takes every station of the pair", 0, 1, keep, "SECRET", vbYes, true, true,
            { "SN1/" + kUserDash + "/ST1", "SN1/x' OR '1'='1/ST1", "SN2/U1/ST1" } },
        { "a blank user ID cell", 1, 1, QString(), "secret", vbYes, true, true,
            { "SN1/U1/ST1", "SN1/U1/ST2", "SN1/x' OR '1'='1/ST1", "SN2/U1/ST1" } },
        { "a quote in the user ID", 1, 2, keep, "secret", vbYes, true, true,
            { "SN1/U1/ST1", "SN1/U1/ST2", "SN1/" + kUserDash + "/ST1", "SN2/U1/ST1" } },
    };
    for (const Case& c : cases) {
        fixture();
        View(false, c.view);
        FlexGrid* g = w->History->vfgHistory;
        // the row by its serial number and user ID as shown
        int row = 0;
        if (c.row > 0) {
            // The row value of a case selects a user ID here and is not used as a grid position.
            // With 2 the quoted ID is sought, which view 1 shows in grid row 4 because its
            // download is the fourth newest.
            const QString wantUser = c.blankUser != keep ? kUserDash
                : c.row == 2                             ? QStringLiteral("x' OR '1'='1")
                                                         : QStringLiteral("U1");
            for (int r = 1; r < g->Rows() && row == 0; ++r)
                if (g->TextMatrix(r, 1) == QStringLiteral("SN1") && g->TextMatrix(r, 2) == wantUser)
                    row = r;
            ASSERT_GT(row, 0) << c.name;
            // Changes only the grid cell; the stored record keeps its dashes.
            if (c.blankUser != keep)
                g->setTextMatrix(row, 2, c.blankUser);
        }
        // When no row was sought this is 0, the heading row, and the deletion must stop before
        // asking for the password.
        g->setRow(row);
        passwordAsked = 0;
        frmPassword::SetTestHook([this, &c](frmPassword& d) {
            ++passwordAsked;
            frmPassword::TypeAndContinue(c.entry)(d);
        });
        dialogs.asked.clear();
        dialogs.msgAnswers = { c.answer };
        w->History->mnuHistDel->trigger();
        EXPECT_EQ(passwordAsked, c.asked ? 1 : 0) << c.name;
        // A refused password may bring up a message of its own, so the title is compared and a
        // non-empty list alone is not taken as the question.
        const bool questioned = !dialogs.asked.isEmpty() && dialogs.asked[0].title == LoadResText(5358);
        EXPECT_EQ(questioned, c.questioned) << c.name;
        if (questioned) {
            EXPECT_EQ(dialogs.asked[0].text, LoadResText(5357, QStringLiteral("SN1")));
            EXPECT_EQ(dialogs.asked[0].style, int(vbYesNo) | vbInformation);
        }
        EXPECT_EQ(users(), c.left) << c.name;
    }
}

TEST_F(HistoryPanel, AFailingDeleteRemovesNothingAndSays)
{
    Insert(false, { "SN1", "U1", "ST1", 1, 30, "CH4", 0, true, 40.0, {} });
    Insert(false, { "SN1", "U1", "ST2", 2, 30, "CH4", 0, true, 40.0, {} });
    // the engine refuses the second row of the pair, after the first went
    Exec(QStringLiteral("Create Trigger KeepST2 Before Delete On cLatestHist When old.StationID = 'ST2' "
                        "Begin Select Raise(Abort, 'kept'); End"));
    View(false, 1);
    w->History->vfgHistory->setRow(1);
    frmPassword::SetTestHook(frmPassword::TypeAndContinue("secret"));
    // One answer, for the confirmation; the failure message that follows offers only OK.
    dialogs.msgAnswers = { vbYes };
    dialogs.asked.clear();
    w->History->mnuHistDel_Click();
    // The ST1 record is back as well: the refusal of one record has to undo the whole deletion of
    // the pair.
    EXPECT_EQ(Remaining(), 2);
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_TRUE(dialogs.asked[1].text.startsWith(QStringLiteral("Nothing was deleted")));
    EXPECT_EQ(dialogs.asked[1].style, int(vbOKOnly) | vbCritical);
    EXPECT_EQ(w->History->vfgHistory->Rows(), 3); // refilled, both still listed
}

// Pictures of the panel, for looking at: written only when ZD4400_SHOTS
// names a folder.
TEST_F(HistoryPanel, Screenshots)
{
    const QString dir = qEnvironmentVariable("ZD4400_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZD4400_SHOTS not set";
    LimitDays = 25;
    Insert(false, { "SN-A", "", "ST1", 1, 30, "CH4", 0, true, 40.0, { 0.0, 50.0, 50.0 } });
    Insert(false, { "SN-B", "U2", "", 2, 30, "O2", 1, true, 10.0, { 20.9, 20.9, 20.9 } });
    Insert(false, { "SN-C", "U3", "ST3", 100, 180, "H2S", 1, false, 5.0, {} });
    Insert(false, { "SN-D", "U4", "ST4", 3, 30, "CO", 0, true, 5.0, { -101.0, 0.0, 25.0 } });
    Insert(true, { "SN-A", "", "ST1", 1, 30, "CH4", 0, true, 31.0, { -102.0, 50.0 } });
    Insert(true, { "SN-B", "U2", "", 2, 7, "O2", 1, true, 1.0, { 0.0, 18.0 } });
    for (const Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        // A new window for each language, since the captions are set while it is being built.
        NewWindow();
        w->resize(1366, 740); // a 1366 x 768 screen less the title bar
        w->show();
        w->cmdInst_Click(3);
        const QString tag = lang == Language::English ? QStringLiteral("EN") : QStringLiteral("JP");
        // Lets pending layout work finish, so that the picture shows the final sizes.
        QCoreApplication::processEvents();
        w->grab().save(QDir(dir).filePath(QStringLiteral("history-view1-0-%1.png").arg(tag)));
        View(false, 1);
        View(true, 2);
        QCoreApplication::processEvents();
        w->grab().save(QDir(dir).filePath(QStringLiteral("history-view1-2-%1.png").arg(tag)));
        View(false, 2);
        View(true, 1);
        QCoreApplication::processEvents();
        w->grab().save(QDir(dir).filePath(QStringLiteral("history-view2-1-%1.png").arg(tag)));
    }
}

TEST_F(HistoryPanel, PrintButtonsStartTheLastCalibrationReports)
{
    Insert(false, { "SN1", "U1", "ST1", 1, 30, "CH4", 0, true, 10.0, { 0.0, 50.0, 50.0 } });
    // Leaves view 0 for a view in which the button is enabled as well; in view 2 it is disabled
    // and click() would do nothing.
    View(false, 1);
    frmPrint& form = frmPrint::Instance();
    // The click has to set the type back to 0, or the form would keep the value of the earlier
    // print.
    form.setPrintType(-1); // as a graph print from the browse panel leaves it
    w->History->cmdLastCal->click(); // the chooser is closed: nothing printed
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Printer List"));
    EXPECT_EQ(form.DataType(), 4);
    EXPECT_EQ(form.PrintType(), 0);
    w->History->cmdLastBump->click();
    EXPECT_EQ(form.DataType(), 12);
}

// The headings of both history grids are whole in either language, on a
// 1366 x 768 screen and at the window's first-start size: a column is at
// least as wide as its heading (the grid scrolls sideways when they are
// wider than the room).
TEST_F(HistoryPanel, HeadingsAreWholeInEitherLanguage)
{
    // Both tables need a record: views 0 and 1 leave their headings blank on an empty table, and
    // blank headings are skipped below.
    Insert(false, { "SN-A", "", "ST1", 1, 30, "CH4", 0, true, 40.0, { 0.0, 50.0, 50.0 } });
    Insert(true, { "SN-A", "", "ST1", 1, 30, "CH4", 0, true, 31.0, { -102.0, 50.0 } });
    for (const Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        for (const QSize size : { QSize(1366, 740), QSize(813, 651) }) {
            NewWindow();
            w->show();
            w->resize(size);
            w->cmdInst_Click(3);
            for (const int view : { 0, 1, 2 }) {
                View(false, view);
                View(true, view);
                QCoreApplication::processEvents();
                for (FlexGrid* g : { w->History->vfgHistory, w->History->vfgBumpHistory }) {
                    QHeaderView* h = g->horizontalHeader();
                    const QFontMetrics fm(h->font());
                    // The style's margin applies on both sides of the text. With a margin of 4, a
                    // heading 60 pixels wide needs a column of at least 68.
                    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
                    for (int c = 0; c < g->Cols(); ++c) {
                        const QString text = g->TextMatrix(0, c);
                        // Hidden columns and blank headings have nothing to cut off. The check is
                        // not fatal, so one run reports every heading that is too wide.
                        if (!g->isColumnHidden(c) && !text.isEmpty())
                            EXPECT_LE(fm.horizontalAdvance(text) + margin, g->columnWidth(c))
                                << (lang == Language::English ? "EN " : "JP ") << size.width() << " view " << view
                                << ": " << text.toStdString();
                    }
                }
            }
        }
    }
    SetCurrentLanguage(Language::English);
}
