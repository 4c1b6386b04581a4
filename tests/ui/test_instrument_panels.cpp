// The Instruments and Set panels: the option grid's entry rules, the due
// cells of the Instruments panel under a fixed clock, the ID boxes' key
// filter, the Set panel's fills, the display options, and Update and
// Date/Time Set against the emulator.
#include "BusyState.h"
#include "DateFormat.h"
#include "InstrumentSession.h"
#include "Dialogs.h"
#include "EmulatorLink.h"
#include "GasTable.h"
#include "GridCellEditor.h"
#include "Globals.h"
#include "InstrumentsPanel.h"
#include "Language.h"
#include "LogBrowse.h"
#include "OleDate.h"
#include "OptionChecks.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SetPanel.h"
#include "Settings.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"
#include "Zd4400Emulator.h"
#include "clsInstrument.h"
#include "frmFsDialog.h"
#include "frmUpload.h"
#include "DownloadPanel.h"
#include "frmMain.h"
#include "uclZelGraph.h"
#include "uclZdif.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// Channel 0 as the grid's checks are specified: a non-oxygen gas, full scale
// 100, step 1, no decimals, warning 10, alarm 50, auto-calibration 20, AlarmO2 1.
void SetUpGas(clsInstrument& in)
{
    in.setGasName(0, QStringLiteral("CH4"));
    in.setGasUnit(0, QStringLiteral("%LEL"));
    in.setGasFullScale(0, 100);
    in.setGasDesit(0, 1);
    in.setGasPoint(0, 0);
    // Flags follow the -1 for true, 0 for false convention; the tests switch the channel off with
    // 0.
    in.setGasEnabled(0, -1);
    in.setWarning(0, 10);
    in.setAlarm(0, 50);
    // -101 stands for "no value" in the point fields, and the grids show it as "-----".
    in.setStel(0, -101);
    in.setTwa(0, -101);
    in.setAutoCalib(0, 20);
    in.setAlarmO2(1);
    // Setters raise change flags, so they are cleared here; flags seen later then come from what
    // the test does.
    in.ClearChangeFlags();
}

// One entry typed into the option grid for channel 0. setup adjusts the gas after SetUpGas, text
// is what is typed, and shown and stored are the text and model value left behind; for a refused
// entry stored is the old value.
struct EntryCase {
    const char* name;
    std::function<void(clsInstrument&)> setup;
    int column;
    QString text;
    OptionEntry result;
    QString shown;   // the editor's text afterwards
    float stored;    // the model's value of the column afterwards
};

// Any column other than 1 and 2 falls through to the auto-calibration value, so this fits the
// columns 1, 2 and 5 used by the table but not STEL or TWA.
float ColumnValue(const clsInstrument& in, int column)
{
    switch (column) {
    case 1: return in.Warning(0);
    case 2: return in.Alarm(0);
    default: return in.AutoCalib(0);
    }
}

} // namespace

TEST(OptionGridEntry, CaseTable)
{
    const auto none = [](clsInstrument&) {};
    // Turns channel 0 into oxygen with a step of 0.1 and one decimal. SetUpGas leaves AlarmO2 at
    // 1, where the auto-calibration value has to stay below the warning of 19.5: 20.9 is refused,
    // 18 is accepted and shown as "18.0".
    const auto o2 = [](clsInstrument& in) {
        in.setGasName(0, QStringLiteral("O2"));
        in.setGasFullScale(0, 25);
        in.setGasDesit(0, 0.1f);
        in.setGasPoint(0, 1);
        in.setWarning(0, 19.5f);
    };
    // Points are rounded to the step, halves to even: 12.5 gives 12 and 13.5 gives 14. The alarm
    // may reach 60 % of full scale, so 60 of 100 or 30 of 50. Auto-calibration runs from the
    // warning, or 10 when none is set, up to full scale, and is checked before rounding: 100.4 and
    // 9.9 are refused although they would round to 100 and 10.
    const std::vector<EntryCase> cases = {
        {"rounds up", none, 1, "12.6", OptionEntry::Accepted, "13", 13},
        {"negative becomes 0", none, 1, "-5", OptionEntry::Accepted, "0", 0},
        {"half to even down", none, 1, "12.5", OptionEntry::Accepted, "12", 12},
        {"half to even up", none, 1, "13.5", OptionEntry::Accepted, "14", 14},
        {"warning has no upper bound", none, 1, "70", OptionEntry::Accepted, "70", 70},
        {"alarm 60 % of 100", none, 2, "60", OptionEntry::Accepted, "60", 60},
        {"alarm above 60 %", none, 2, "61", OptionEntry::Refused, "61", 50},
        {"alarm limit with full scale 50", [](clsInstrument& in) { in.setGasFullScale(0, 50); }, 2, "30",
         OptionEntry::Accepted, "30", 30},
        {"alarm beyond it", [](clsInstrument& in) { in.setGasFullScale(0, 50); }, 2, "31", OptionEntry::Refused,
         "31", 50},
        {"blank warning", none, 1, "  ", OptionEntry::Refused, "-----", 10},
        {"letters", none, 1, "abc", OptionEntry::Refused, "abc", 10},
        {"dashes in a point", none, 1, "--", OptionEntry::Refused, "--", 10},
        {"auto-cal blank", none, 5, "", OptionEntry::Accepted, "-----", -101},
        {"auto-cal dashes", none, 5, "--", OptionEntry::Accepted, "-----", -101},
        {"auto-cal placeholder", none, 5, "-----", OptionEntry::Accepted, "-----", -101},
        {"auto-cal below warning", none, 5, "5", OptionEntry::Refused, "5", 20},
        {"auto-cal at warning", none, 5, "10", OptionEntry::Accepted, "10", 10},
        {"auto-cal above full scale", none, 5, "100.4", OptionEntry::Refused, "100.4", 20},
        {"auto-cal rounded once accepted", none, 5, "99.6", OptionEntry::Accepted, "100", 100},
        {"auto-cal negative", none, 5, "-1", OptionEntry::Refused, "-1", 20},
        {"warning unset: default bound", [](clsInstrument& in) { in.setWarning(0, -101); }, 5, "9.9",
         OptionEntry::Refused, "9.9", 20},
        {"warning unset: at the bound", [](clsInstrument& in) { in.setWarning(0, -101); }, 5, "10",
         OptionEntry::Accepted, "10", 10},
        {"O2 above its warning", o2, 5, "20.9", OptionEntry::Refused, "20.9", 20},
        {"O2 below its warning", o2, 5, "18", OptionEntry::Accepted, "18.0", 18},
        {"O2 type 2 within the bound",
         [o2](clsInstrument& in) {
             o2(in);
             // Type 2 bounds the entry at 10 and no longer by the warning of 19.5, so 10 passes
             // and 10.1 does not, though both lie below the warning.
             in.setAlarmO2(2);
         },
         5, "10", OptionEntry::Accepted, "10.0", 10},
        {"O2 type 2 beyond the bound",
         [o2](clsInstrument& in) {
             o2(in);
             in.setAlarmO2(2);
         },
         5, "10.1", OptionEntry::Refused, "10.1", 20},
        {"step 0 stores 0", [](clsInstrument& in) { in.setGasDesit(0, 0); }, 1, "37", OptionEntry::Accepted, "0", 0},
        {"step 0 alarm stores 0", [](clsInstrument& in) { in.setGasDesit(0, 0); }, 2, "45", OptionEntry::Accepted,
         "0", 0},
        {"step 0 auto-cal stores 0", [](clsInstrument& in) { in.setGasDesit(0, 0); }, 5, "30", OptionEntry::Accepted,
         "0", 0},
        {"35000 steps do not fit", none, 1, "35000", OptionEntry::RefusedOutOfRange, "35000", 10},
        {"beyond a Single", none, 1, "1E+39", OptionEntry::RefusedOutOfRange, "1E+39", 10},
        {"beyond a Single, negative", none, 2, "-1E+39", OptionEntry::RefusedOutOfRange, "-1E+39", 50},
    };
    for (const EntryCase& c : cases) {
        clsInstrument in;
        SetUpGas(in);
        c.setup(in);
        // Clears the flags that setup raised, so the check below sees just what
        // ValidateOptionEntry did.
        in.ClearChangeFlags();
        // ValidateOptionEntry rewrites its text argument, for example "12.6" to "13", so it gets a
        // copy and the table row stays as it is.
        QString text = c.text;
        EXPECT_EQ(ValidateOptionEntry(in, 0, c.column, text), c.result) << c.name;
        EXPECT_EQ(text, c.shown) << c.name;
        EXPECT_FLOAT_EQ(ColumnValue(in, c.column), c.stored) << c.name;
        // An accepted entry flags its own column for the next upload; both kinds of refusal must
        // leave the flag down as well as the value.
        const bool flagged = c.column == 1 ? in.Change_Warn(0) : c.column == 2 ? in.Change_Alarm(0) : in.Change_AutoCal(0);
        EXPECT_EQ(flagged, c.result == OptionEntry::Accepted) << c.name;
    }
}

TEST(OptionGridEntry, OrderAndRangeRules)
{
    clsInstrument in;
    SetUpGas(in);
    in.setWarning(0, 50);
    EXPECT_TRUE(CheckAlarmOrder(in, 0)); // equal points are in order
    in.setWarning(0, 60);
    EXPECT_FALSE(CheckAlarmOrder(in, 0));
    // Without an alarm point there is nothing to compare, so the warning of 60 that failed just
    // before now passes.
    in.setAlarm(0, -101);
    EXPECT_TRUE(CheckAlarmOrder(in, 0));
    // channel 1 with the L-LL oxygen type runs the other way
    in.setWarning(1, 19.5f);
    // 19.5 falling to 18 is in order while AlarmO2 is 1, as SetUpGas left it. With AlarmO2 0 the
    // points have to rise, and the same pair fails.
    in.setAlarm(1, 18);
    EXPECT_TRUE(CheckAlarmOrder(in, 1));
    in.setAlarmO2(0);
    EXPECT_FALSE(CheckAlarmOrder(in, 1));
    // STEL and TWA of channel 0 are never in range; channel 2 and 3 bounds
    EXPECT_FALSE(CheckAlarmPointRange(in, 0, 1, 3));
    // The arguments after the model are channel, value and kind of point. Channel 2 takes values
    // up to 30, so 30 passes and 30.5 does not.
    EXPECT_TRUE(CheckAlarmPointRange(in, 2, 30, 4));
    EXPECT_FALSE(CheckAlarmPointRange(in, 2, 30.5f, 1));
    EXPECT_TRUE(CheckAlarmPointRange(in, 3, 200, 2));
    EXPECT_FALSE(CheckAlarmPointRange(in, 4, 1, 1));
    // Back to type 1 for channel 1, where 20.9 is still in range and 21 is not.
    in.setAlarmO2(1);
    EXPECT_TRUE(CheckAlarmPointRange(in, 1, 20.9f, 1));
    EXPECT_FALSE(CheckAlarmPointRange(in, 1, 21, 2));
}

namespace {

// Fixture that builds a real main window in a temporary start folder, with scripted message boxes
// and a clock the test sets through now. No instrument is present; Connected() puts the model and
// link into the state a read would leave, and tests that want the offline look simply don't call
// it.
class PanelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The start folder, language, dialog handler and LimitDays are globals, set before frmMain
        // is built so that the window finds them from its first moment.
        StartDir = m_dir.path();
        SetCurrentLanguage(Language::English);
        SetAppDialogs(&dialogs);
        LimitDays = 0;
        w = std::make_unique<frmMain>();
        // The lambda reads the member at each call, so a test moves the clock by assigning now. It
        // holds this, which is why TearDown has to remove it.
        SetOleNowOverride([this] { return now; });
    }
    void TearDown() override
    {
        // The window goes first, while the clock and dialogs it may still use are in place; both
        // refer to this fixture and are detached before it is destroyed.
        w.reset();
        SetOleNowOverride({});
        SetAppDialogs(nullptr);
        LimitDays = 0;
    }
    // The model as a successful information read leaves it.
    clsInstrument& Connected()
    {
        // This is the window's own model and not a copy, so what a test changes through the
        // returned reference is what the panels show.
        clsInstrument& in = w->Instrument();
        SetUpGas(in);
        in.setSerialNo(QStringLiteral("SN-1"));
        in.setCommFlags(-1);
        w->uclZD4400->setStatus(LinkCompleted);
        w->uclZD4400->setConnectState(ConnectConnected);
        // Needed besides the link state: with the link up but no read noted, the panels still
        // count the instrument as not connected.
        w->Session->NoteInstrumentRead();
        return in;
    }
    // An invalid colour means the cell has no background of its own; the tests use that for "not
    // highlighted".
    QColor Back(FlexGrid* g, int row, int col) const { return g->CellBackColorAt(row, col); }
    // The information box's lines with their colours.
    QList<QPair<QString, QColor>> InfoLines() const
    {
        QList<QPair<QString, QColor>> lines;
        for (QTextBlock b = w->Download->rtbLog->document()->begin(); b.isValid(); b = b.next()) {
            // An empty block has no text fragment to take a colour from, so it is skipped. For the
            // others the colour of the first fragment stands for the whole line.
            if (b.text().isEmpty())
                continue;
            lines << qMakePair(b.text(), b.begin().fragment().charFormat().foreground().color());
        }
        return lines;
    }

    QTemporaryDir m_dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmMain> w;
    // The fixture's clock as an OLE date: whole days with the time of day as a fraction. It stays
    // 0 until a test sets it.
    double now = 0;
};

// Builds an OLE date, so tests can reckon in days: noon adds 0.5 and one hour 1.0 / 24. The
// seconds are always 0; a test that needs them adds n / 86400.
double Ole(int y, int m, int d, int hh = 0, int mm = 0)
{
    double v = 0;
    DateSerialOle(y, m, d, hh, mm, 0, v);
    return v;
}

} // namespace

TEST_F(PanelWindow, DueCellsUnderAFixedClock)
{
    // Set before the table is built, because the cases reckon their calibration dates from it.
    now = Ole(2026, 6, 20, 12);
    clsInstrument& in = Connected();
    in.setCalLimit(30);
    // calib is the last calibration, limit the days it stays valid, and limitDays the length of
    // the warning period before it runs out; text and color are what the due cell must show.
    struct Case {
        const char* name;
        double calib;
        int limit;
        int limitDays;
        QString text;
        QColor color;
    };
    // A default QColor is invalid and so equals the background of a cell without highlight.
    const QColor none;
    // Days left are calib + limit - now: ten days ago with a limit of 30 leaves 20. With LimitDays
    // 30 that falls into the warning period and turns orange. Below zero the cell says "Now" in
    // red, even by 0.01 day. Fractions round half to even, so 0.5 shows 0 and 1.5 shows 2.
    const std::vector<Case> cases = {
        {"20 days left", now - 10, 30, 0, "20", none},
        {"20 days left within the warning period", now - 10, 30, 30, "Remaining 20 Day", QColor(255, 128, 0)},
        {"overdue", now - 31, 30, 0, "Now", QColor(255, 0, 0)},
        {"limit 0: any past date is overdue", now - 0.01, 0, 0, "Now", QColor(255, 0, 0)},
        {"12 hours ahead shows 0", now + 0.5 - 30, 30, 0, "0", none},
        {"1.5 days ahead shows 2", now + 1.5 - 30, 30, 0, "2", none},
        {"a future calibration is in time", now + 5, 30, 0, "35", none},
        {"before 2000: no date, no due", Ole(1999, 12, 31), 30, 0, "", none},
        {"no value read as a date", -101, 30, 0, "", none},
    };
    for (const Case& c : cases) {
        in.setCalibDate(0, c.calib);
        in.setCalLimit(static_cast<int16_t>(c.limit));
        LimitDays = static_cast<int16_t>(c.limitDays);
        w->Instruments->ShowInstrumentInfo(in);
        EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(2, 5), c.text) << c.name;
        EXPECT_EQ(Back(w->Instruments->vfgInst, 2, 5), c.color) << c.name;
        // The date in column 1 and the due cell go together: a value that is no usable date
        // empties both.
        EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(2, 1).isEmpty(), c.text.isEmpty()) << c.name;
    }
    // LimitDays is 0 again after the last case, so 20 days left counts as the plain state.
    EXPECT_EQ(GetDueState(now - 10, 30), 0);
}

TEST_F(PanelWindow, InstrumentsPanelStates)
{
    now = Ole(2026, 6, 20, 12);
    // never connected: the default instrument's title, dashes, no IDs
    w->Instruments->ShowInstrumentInfo(w->Instrument());
    EXPECT_EQ(w->fraMenu[1]->title(), LoadResText(5057));
    EXPECT_TRUE(w->Instruments->lblInst[3]->text().isEmpty());
    // Two heading rows and one row for channel 0, which is why the values below are read from row
    // 2.
    ASSERT_EQ(w->Instruments->vfgInst->Rows(), 3);
    ASSERT_EQ(w->Instruments->vfgInst->Cols(), 6);
    EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(0, 1), "Calibration History");
    // The heading text is repeated in columns 1 to 5, and MergeRow lets the equal neighbours
    // appear as one wide cell.
    EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(0, 5), "Calibration History");
    EXPECT_TRUE(w->Instruments->vfgInst->MergeRow(0));
    EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(1, 5), "Cal.Due(Days)");
    EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(2, 2), "-----");
    EXPECT_TRUE(w->Instruments->vfgInst->TextMatrix(2, 5).isEmpty());
    EXPECT_EQ(w->Instruments->vfgBump->Cols(), 5);
    EXPECT_EQ(w->Instruments->vfgInstSensor->TextMatrix(2, 1), "-----");
    // Columns 3 and 4 are hidden but still filled, as the later check of column 3 shows.
    EXPECT_TRUE(w->Instruments->vfgInstSensor->isColumnHidden(3));
    EXPECT_TRUE(w->Instruments->vfgInstSensor->isColumnHidden(4));

    // the link up, the information not read yet: still not connected
    w->uclZD4400->setStatus(LinkCompleted);
    w->Instruments->ShowInstrumentInfo(w->Instrument());
    EXPECT_EQ(w->fraMenu[1]->title(), LoadResText(5057));

    // connected, channel 0 off: dashes in both history grids, points shown
    clsInstrument& in = Connected();
    // A calibration 40 days old would normally give a date and a due cell; with the channel off
    // both history grids show dashes and no colour, while the warning and alarm points stay
    // readable.
    in.setCalibDate(0, now - 40);
    in.setGasEnabled(0, 0);
    w->Instruments->ShowInstrumentInfo(in);
    EXPECT_EQ(w->fraMenu[1]->title(), LoadResText(5059));
    EXPECT_EQ(w->Instruments->lblInst[3]->text(), "SN-1");
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(2, c), "-----") << c;
    EXPECT_FALSE(Back(w->Instruments->vfgInst, 2, 5).isValid());
    EXPECT_EQ(w->Instruments->vfgInstSensor->TextMatrix(2, 1), "10");
    EXPECT_EQ(w->Instruments->vfgInstSensor->TextMatrix(2, 2), "50");
    EXPECT_EQ(w->Instruments->vfgInstSensor->TextMatrix(2, 3), "-----");
    // The row title is put together from gas name, full scale and unit.
    EXPECT_EQ(w->Instruments->vfgInstSensor->TextMatrix(2, 0), "CH4(100%LEL)");

    // a call while another panel shows leaves the panel hidden but filled
    w->fraMenu[1]->hide();
    in.setGasEnabled(0, -1);
    // Tested yesterday with a limit of 30 days, so 29 days are left in the last column of the bump
    // grid.
    in.setBumpDates(0, now - 1);
    in.setBumpLimit(30);
    w->Instruments->ShowInstrumentInfo(in);
    // isHidden() asks for the explicit hide. isVisible() would prove nothing here, since the main
    // window itself was never shown.
    EXPECT_TRUE(w->fraMenu[1]->isHidden());
    EXPECT_EQ(w->Instruments->vfgBump->TextMatrix(2, 4), "29");
}

TEST_F(PanelWindow, SetPanelFills)
{
    clsInstrument& in = Connected();
    // Gives all 128 entries distinct 16-character names, so that "HOME" can match just the two
    // entries set below.
    for (int i = 0; i < 128; ++i)
        in.setStationList(i, QStringLiteral("ST-%1").arg(i).leftJustified(16, u'-'));
    in.setStationList(7, QStringLiteral("HOME"));
    in.setStationList(9, QStringLiteral("HOME"));
    in.setStationID(QStringLiteral("HOME"));
    // 120 is not one of the choices in the interval box. The fill falls back to 300, writes that
    // into the model and flags it, so the next Update would send it.
    in.setIntervals(120);
    in.setWarning(0, 60);
    // From here on the change flags come from the fill alone.
    in.ClearChangeFlags();

    w->Set->FillOptionPanel();
    EXPECT_EQ(w->Set->cmbStation->currentIndex(), 9); // the later match
    EXPECT_EQ(in.StationID(), QStringLiteral("HOME").leftJustified(16, u' ').trimmed());
    EXPECT_TRUE(in.Change_StationID()); // every fill flags it
    EXPECT_EQ(w->Set->cmbInterval->currentText(), "300");
    EXPECT_EQ(in.Intervals(), 300);
    EXPECT_TRUE(in.Change_Interval());
    EXPECT_EQ(w->Set->txtOption[0]->text(), "SN-1");
    FlexGrid* g = w->Set->vfgOption;
    EXPECT_EQ(g->TextMatrix(0, 1), "Sensor");
    EXPECT_EQ(g->TextMatrix(0, 5), "Sensor");
    EXPECT_EQ(g->TextMatrix(2, 1), "60");
    EXPECT_EQ(g->TextMatrix(2, 5), "20");
    // The warning of 60 lies above the alarm of 50, and both cells of the broken pair turn red.
    EXPECT_EQ(Back(g, 2, 1), QColor(255, 0, 0));
    EXPECT_EQ(Back(g, 2, 2), QColor(255, 0, 0));
    // Auto-calibration 20 is below the warning of 60 as well, but a fill does not mark that cell;
    // an accepted edit in the grid does.
    EXPECT_FALSE(Back(g, 2, 5).isValid());
    EXPECT_TRUE(g->isColumnHidden(3));
    EXPECT_TRUE(g->isColumnHidden(4));
    // StartEdit refuses while the lock is set, so a fill has to end with it released.
    EXPECT_FALSE(w->Set->OptionGridLock);

    // a station ID that is not listed stays as read, unflagged; 600 is listed
    in.setStationID(QStringLiteral("ELSEWHERE"));
    in.setIntervals(600);
    in.setWarning(0, -101);
    in.ClearChangeFlags();
    w->Set->FillOptionPanel();
    EXPECT_EQ(in.StationID(), QStringLiteral("ELSEWHERE"));
    EXPECT_EQ(w->Set->txtOption[1]->text(), QStringLiteral("ELSEWHERE"));
    // The unlisted ID is shown as placeholder text with no entry selected. The user sees what was
    // read, yet nothing is chosen that would alter the model.
    EXPECT_EQ(w->Set->cmbStation->currentIndex(), -1);
    EXPECT_EQ(w->Set->cmbStation->currentText(), QString());
    EXPECT_EQ(w->Set->cmbStation->placeholderText(), QStringLiteral("ELSEWHERE"));
    EXPECT_FALSE(in.Change_StationID());
    // 600 is found at index 6 and taken as it is, so unlike 120 it raises no flag.
    EXPECT_EQ(w->Set->cmbInterval->currentIndex(), 6);
    EXPECT_FALSE(in.Change_Interval());
    // With the warning unset there is no pair to compare, and the red from the earlier fill must
    // be gone.
    EXPECT_FALSE(Back(g, 2, 1).isValid());

    // no link: empty boxes, the interval as well (nothing read), dashes
    // under the default instrument's title
    w->uclZD4400->setStatus(LinkIdle);
    // Link status and connect state are both taken back, undoing what Connected() set.
    w->uclZD4400->setConnectState(ConnectOffline);
    w->Set->FillOptionPanel();
    for (QLineEdit* box : w->Set->txtOption)
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(w->Set->cmbInterval->currentIndex(), -1);
    EXPECT_EQ(w->Set->cmbInterval->currentText(), QString());
    EXPECT_EQ(in.Intervals(), 600) << "the model keeps what it holds";
    EXPECT_EQ(g->TextMatrix(0, 1), "Warning and Alarm point");
    EXPECT_TRUE(g->TextMatrix(0, 5).isEmpty());
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(g->TextMatrix(2, c), "-----") << c;
    // Offline the row title comes from the default instrument and not from the model, which still
    // holds the last values.
    const clsInstrument& d = DefaultInstrument();
    EXPECT_EQ(g->TextMatrix(2, 0), MakeGasTitle(d.GasName(0), d.GasUnit(0), d.GasFullScale(0), d.GasPoint(0)));
    for (WrapButton* b : w->Set->cmdOption)
        EXPECT_FALSE(b->isEnabled());
}

// The commands follow the link's instrument: Update goes with it, Date/Time Set
// stays usable once it came.
TEST_F(PanelWindow, SetCommandsFollowTheInstrument)
{
    WrapButton* update = w->Set->cmdOption[0];
    WrapButton* clock = w->Set->cmdOption[1];
    // Both buttons start disabled, so that being enabled afterwards can come from nothing but the
    // signal.
    update->setEnabled(false);
    clock->setEnabled(false);
    // The session's signals are emitted by hand; this covers the wiring from session to buttons
    // without a link.
    emit w->Session->InstrumentConnected();
    EXPECT_TRUE(update->isEnabled());
    EXPECT_TRUE(clock->isEnabled());
    emit w->Session->InstrumentDisconnected();
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(clock->isEnabled());
}

TEST_F(PanelWindow, GridEditsStartOnlyInTheEditableCells)
{
    clsInstrument& in = Connected();
    w->Set->FillOptionPanel();
    GridCellEditor* ed = w->Set->OptionEditor();
    // Columns 3 and 4 are the hidden STEL and TWA, column 0 is the gas title and row 1 a heading;
    // none of them may open an editor.
    for (auto [row, col] : {std::pair{2, 3}, {2, 4}, {2, 0}, {1, 1}})
        EXPECT_FALSE(ed->StartEdit(row, col)) << row << "," << col;
    // (2, 1) is editable otherwise, so the refusal comes from the lock alone.
    w->Set->OptionGridLock = true;
    EXPECT_FALSE(ed->StartEdit(2, 1));
    w->Set->OptionGridLock = false;

    // a warning of 70: accepted, then all three cells red
    ASSERT_TRUE(ed->StartEdit(2, 1));
    // 70 is above the alarm of 50, which marks the pair, and above the auto-calibration value of
    // 20, which marks column 5.
    ed->Editor()->setText(QStringLiteral("70"));
    EXPECT_TRUE(ed->Commit());
    EXPECT_EQ(w->Set->vfgOption->TextMatrix(2, 1), "70");
    EXPECT_FLOAT_EQ(in.Warning(0), 70);
    for (int c : {1, 2, 5})
        EXPECT_EQ(Back(w->Set->vfgOption, 2, c), QColor(255, 0, 0)) << c;
    // 30: only the auto-calibration cell
    ASSERT_TRUE(ed->StartEdit(2, 1));
    // 30 restores the order with the alarm of 50, but auto-calibration 20 is still below the
    // warning, so its cell stays red.
    ed->Editor()->setText(QStringLiteral("30"));
    EXPECT_TRUE(ed->Commit());
    EXPECT_FALSE(Back(w->Set->vfgOption, 2, 1).isValid());
    EXPECT_EQ(Back(w->Set->vfgOption, 2, 5), QColor(255, 0, 0));
    // a refused entry keeps the editor open with its text; Esc leaves the cell
    ASSERT_TRUE(ed->StartEdit(2, 2));
    // The limit is 60 % of full scale 100, so 61 is one step too many.
    ed->Editor()->setText(QStringLiteral("61"));
    EXPECT_FALSE(ed->Commit());
    EXPECT_TRUE(ed->Editing());
    EXPECT_EQ(ed->Editor()->text(), "61");
    ed->CancelEdit();
    EXPECT_EQ(w->Set->vfgOption->TextMatrix(2, 2), "50");
    // an entry the fields cannot hold says why
    ASSERT_TRUE(ed->StartEdit(2, 1));
    ed->Editor()->setText(QStringLiteral("35000"));
    EXPECT_FALSE(ed->Commit());
    // An ASSERT, because last() on an empty list is not allowed.
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(5361));
    ed->CancelEdit();
    // 30 is the last accepted warning; the refused 35000 never reached the model.
    EXPECT_FLOAT_EQ(in.Warning(0), 30);
}

namespace {
// Types into the box one key press at a time, so each character meets the box's key filter as a
// user's would. For letters and digits the Qt key code equals the upper-case character code;
// backspace has its own code and is written "\b" in the string. No release events are sent.
void Type(QLineEdit* box, const QString& keys)
{
    for (const QChar c : keys) {
        const int key = c == u'\b' ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}
} // namespace

TEST_F(PanelWindow, IdBoxKeyFilter)
{
    clsInstrument& in = Connected();
    w->Set->FillOptionPanel();
    QLineEdit* serial = w->Set->txtOption[0];
    // Takes away the "SN-1" from Connected(), so the lengths below count from zero.
    serial->setText(QString());
    Type(serial, QStringLiteral("ab-12#*"));
    EXPECT_EQ(serial->text(), "AB-12*"); // "#" refused, letters upper-cased
    // Fourteen letters after the six characters "AB-12*" fill the box to its limit of 20.
    Type(serial, QStringLiteral("CDEFGHIJKLMNOP"));
    EXPECT_EQ(serial->text().size(), 20);
    Type(serial, QStringLiteral("Q"));
    EXPECT_EQ(serial->text().size(), 20); // the 21st is refused
    Type(serial, QStringLiteral("\b"));
    EXPECT_EQ(serial->text().size(), 19); // backspace still works
    // the model follows the box as it was before each accepted key
    EXPECT_EQ(in.SerialNo(), serial->text() + "P");

    // a paste passes the same rules: refused with a "," or beyond the limit
    QLineEdit* user = w->Set->txtOption[2];
    user->setText(QString());
    // insert() goes through the box as a paste does, as one piece: the comma refuses the whole
    // text, not just itself.
    user->insert(QStringLiteral("ab,cd"));
    EXPECT_TRUE(user->text().isEmpty());
    // 17 characters, one over the limit of this box. The text is refused whole and not cut to 16.
    user->insert(QStringLiteral("abcdefghijklmnopq"));
    EXPECT_TRUE(user->text().isEmpty());
    user->insert(QStringLiteral("night shift"));
    EXPECT_EQ(user->text(), "NIGHT SHIFT");

    // an emptied user ID is stored as 16 "-"
    user->setText(QString());
    // Called directly, since no focus change happens here that would trigger it.
    w->Set->txtOption_Validate(2);
    EXPECT_EQ(in.UserID(), QString(16, u'-'));
    EXPECT_TRUE(in.Change_UserID());
}

TEST_F(PanelWindow, DisplayOptions)
{
    // Underline starts as true so that the check below can tell a kept value from a default one.
    SettingsFont = {QStringLiteral("Liberation Sans"), 9, false, false, true};
    QFont chosen(QStringLiteral("Liberation Serif"));
    chosen.setPointSizeF(10.5);
    chosen.setBold(true);
    chosen.setStrikeOut(true);
    // One answer is queued for the first click. The second click finds none, which the scripted
    // dialogs treat as a cancel.
    dialogs.fontAnswers << chosen;
    w->Set->cmdOptionDisp_Click(0);
    EXPECT_EQ(w->Set->cmdOptionDisp[0]->text(), "Liberation Serif(10.5)");
    EXPECT_EQ(w->Set->cmdOptionDisp[0]->font().family(), "Liberation Serif");
    EXPECT_EQ(SettingsFont.Name, "Liberation Serif");
    EXPECT_FLOAT_EQ(SettingsFont.Size, 10.5f);
    EXPECT_TRUE(SettingsFont.Bold);
    EXPECT_FALSE(SettingsFont.Italic);
    EXPECT_TRUE(SettingsFont.Underline); // not offered by the chooser: as it was
    EXPECT_NE(w->Set->cmdOption[0]->font().family(), "Liberation Serif"); // others wait for the next start

    // cancel: the same font again
    w->Set->cmdOptionDisp_Click(0);
    EXPECT_EQ(SettingsFont.Name, "Liberation Serif");
    EXPECT_FLOAT_EQ(SettingsFont.Size, 10.5f);

    dialogs.colorAnswers << QColor(10, 20, 30);
    w->Set->cmdOptionDisp_Click(1);
    EXPECT_EQ(w->Set->cmdOptionDisp[1]->BackColor(), QColor(10, 20, 30));
    // Colours are stored with red in the lowest byte, then green, then blue: 10 + 5120 + 1966080 =
    // 1971210.
    EXPECT_EQ(GasColors[0], 10 + 256 * 20 + 65536 * 30);
    // The graph must take the new colour at once, unlike the font, which reaches the other
    // controls at the next start.
    EXPECT_EQ(w->Browse->zelGraph->ValueColor(0), GasColors[0]);

    // the detail settings refill the Set panel afterwards
    bool opened = false;
    // Replaces the real settings dialog by a function that only notes the call. It refers to the
    // local opened, so it must not be run after this test ends.
    w->Set->ShowDetailSettings = [&](QWidget*, clsInstrument&) { opened = true; };
    // Selects an entry so the refill can be seen: with no link, filling the panel again empties
    // the box.
    w->Set->cmbInterval->setCurrentIndex(0);
    w->Set->cmdOptionDisp_Click(5);
    EXPECT_TRUE(opened);
    EXPECT_EQ(w->Set->cmbInterval->currentText(), QString()); // filled again, empty state
}

TEST_F(PanelWindow, UpdateChecksAndTimer)
{
    clsInstrument& in = Connected();
    // Warning 60 above alarm 50 stops Update with the order message. Each step below mends the
    // fault just reported, so that the next check is reached.
    in.setWarning(0, 60);
    w->Set->cmdOption_Click(0);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(5361));
    EXPECT_EQ(dialogs.asked[0].title, LoadResText(5362));
    in.setAlarm(0, -101);
    // The missing alarm ends the order fault; now auto-calibration 5 lies below the warning of 60.
    in.setAutoCalib(0, 5);
    w->Set->cmdOption_Click(0);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(5380));
    // 70 lies between the warning of 60 and full scale 100, so just the switched-off channel is
    // left to complain about.
    in.setAutoCalib(0, 70);
    in.setGasEnabled(0, 0);
    w->Set->cmdOption_Click(0);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(5365));
    in.setGasEnabled(0, -1);
    // All checks pass, so the question itself appears, and No must leave the information box
    // empty.
    dialogs.msgAnswers << vbNo;
    w->Set->cmdOption_Click(0);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(5309));
    EXPECT_TRUE(w->Download->rtbLog->toPlainText().isEmpty()); // No: nothing at all
    // another operation running: refused before any question
    const int asked = dialogs.asked.size();
    {
        // Marks another operation as running for the length of this block. Both commands must then
        // return without a message box, so the count stays as it was.
        const BusyStateScope automatic(6);
        w->Set->cmdOption_Click(0);
        w->Set->cmdOption_Click(1);
    }
    EXPECT_EQ(dialogs.asked.size(), asked);

    // the timer: ticks always; clocks only while the Set panel shows
    now = Ole(2026, 6, 20, 12, 30);
    // An offset of one hour: the instrument's clock is shown as now minus the offset, 11:30
    // against 12:30.
    in.setSysDateOffset(1.0 / 24);
    const int ticks = w->Context().InterTicks;
    w->fraMenu[5]->hide();
    // The slot is called directly, without waiting for the real timer. The tick counter must
    // advance even with the panel hidden, because it is kept in the shared panel context and not
    // in the labels.
    w->Set->tmrInter_Timer();
    EXPECT_EQ(w->Context().InterTicks, ticks + 1);
    EXPECT_TRUE(w->Set->lblOption[5]->text().isEmpty());
    w->fraMenu[5]->show();
    w->Set->tmrInter_Timer();
    EXPECT_EQ(w->Set->lblOption[5]->text(), FormatOleDate(now, "General Date"));
    EXPECT_EQ(w->Set->lblOption[6]->text(), FormatOleDate(now - 1.0 / 24, "General Date"));
    // Without a link there is no instrument time to show, so that label is emptied on the next
    // tick.
    w->uclZD4400->setStatus(LinkIdle);
    w->Set->tmrInter_Timer();
    EXPECT_TRUE(w->Set->lblOption[6]->text().isEmpty());
}

namespace {
// PanelWindow with a real connection to the emulator. SetUp opens the port, reads the instrument
// into the window's model and notes the read, so tests begin connected with values that came over
// the link. Tests then compare the frames the emulator received with what the panel should have
// sent.
class PanelEmulator : public PanelWindow {
protected:
    void SetUp() override
    {
        PanelWindow::SetUp();
        ASSERT_TRUE(emu.Start());
        // an answer that comes is waited for; a test of one that does not
        // shortens the time-out
        SetUpEmulatorPort(*w->uclZD4400, emu, EventBoundMs / 1000);
        ASSERT_TRUE(OpenAndConnect(*w->uclZD4400));
        // The read has to succeed before NoteInstrumentRead() below, which tells the session that
        // the model now holds an instrument's values.
        ASSERT_TRUE(w->uclZD4400->GetInstrument(&w->Instrument()));
        w->Instrument().setCommFlags(-1);
        w->Session->NoteInstrumentRead();
        // Drops the frames of the connection itself, so Sent() starts with the test's own traffic.
        emu.ClearReceived();
        w->Download->rtbLog->clear(); // the connection's own line
    }
    void TearDown() override
    {
        // Closed while the window and the emulator both still exist; the base TearDown then
        // destroys the window that owns the link.
        w->uclZD4400->setPortOpen(false);
        PanelWindow::TearDown();
    }
    QStringList Sent() const { return SentTexts(emu); }
    Zd4400Emulator emu;
};
} // namespace

namespace {
// The title each progress window had as it showed: what the window manager
// puts on its frame.
class ShownTitles : public QObject {
public:
    // A filter on the application object sees the events of the widgets created later too, so the
    // progress window need not exist yet.
    ShownTitles() { qApp->installEventFilter(this); }
    ~ShownTitles() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The title and label text are taken while the Show event is being delivered. A title set
        // only after showing would therefore be missed and fail the test.
        if (e->type() == QEvent::Show)
            if (auto* d = qobject_cast<frmUpload*>(o))
                titles << d->windowTitle() + QLatin1Char('|') + d->lblUpload->text();
        // Watches only: false lets the event go on to its receiver.
        return false;
    }
};
} // namespace

TEST_F(PanelEmulator, UploadProgressIsTitledUploadFromItsFirstShow)
{
    const QString shown = LoadResText(6057) + QLatin1Char('|') + LoadResText(6001);
    for (int command : {0, 1}) { // Update, Date/Time Set
        SCOPED_TRACE(command);
        // Changing the user ID raises its flag, so Update has something to send.
        w->Instrument().setUserID(QStringLiteral("U1"));
        // A new collector for each command, so the list below covers just one upload.
        ShownTitles progress;
        dialogs.msgAnswers << vbYes << vbOK;
        w->Set->cmdOption_Click(command);
        // Comparing the whole list also catches a progress window that is shown twice.
        EXPECT_EQ(progress.titles, QStringList {shown});
    }
}

TEST_F(PanelEmulator, UpdateSendsTheFlaggedSettingsOnly)
{
    now = OleNow();
    clsInstrument& in = w->Instrument();
    w->Set->FillOptionPanel(); // the read station ID is not listed: kept, not flagged
    EXPECT_TRUE(w->Set->cmdOption[0]->isEnabled());
    // Both changes go through the panel's own paths, the box with its validation and the grid's
    // entry check, so the flags are raised as a user's edits would raise them.
    w->Set->txtOption[2]->setText(QStringLiteral("NIGHT"));
    w->Set->txtOption_Validate(2);
    // A named variable, because the check may rewrite the text it is given.
    QString text = QStringLiteral("12");
    ASSERT_TRUE(w->Set->vfgOption_ValidateEdit(2, 1, text));

    dialogs.msgAnswers << vbYes << vbOK;
    w->Set->cmdOption_Click(0);
    // The serial number check, then the writes.
    const QStringList sent = Sent();
    // Four frames: the serial number read, the user ID padded with blanks, the point values and
    // the closing "DW". The station ID was not flagged and must not appear.
    ASSERT_EQ(sent.size(), 4) << sent.join(" | ").toStdString();
    EXPECT_EQ(sent[0], "IN,R,");
    EXPECT_EQ(sent[1], "XZ,W,NIGHT           ");
    // Compared by its start alone, because this frame carries further values after the command.
    EXPECT_TRUE(sent[2].startsWith("A1,W,")) << sent[2].toStdString();
    EXPECT_EQ(sent[3], "DW,W,");
    ASSERT_GE(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(5311));
    const auto lines = InfoLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].first, "ZD-4400 Upload Complete.");
    EXPECT_EQ(lines[1].second, QColor(0, 192, 0));

    // a new information read shows the instrument's new values
    ASSERT_TRUE(w->uclZD4400->GetInstrument(&in));
    in.setCommFlags(-1);
    EXPECT_EQ(in.UserID(), "NIGHT");
    EXPECT_EQ(in.StationID(), "STATION-01");
    EXPECT_FLOAT_EQ(in.Warning(0), 12);
    w->Instruments->ShowInstrumentInfo(in);
    EXPECT_EQ(w->Instruments->lblInst[5]->text(), "NIGHT");
    EXPECT_EQ(w->Instruments->vfgInstSensor->TextMatrix(2, 1), "12.0"); // the emulator's gas has one decimal
}

TEST_F(PanelEmulator, RefusedWritesAreReportedInRed)
{
    clsInstrument& in = w->Instrument();
    // Without retries and with a time-out of one second, the missing answer is given up quickly.
    w->uclZD4400->setRetry(0);
    w->uclZD4400->setTimeout(1); // the answers do not come
    // The one flagged setting, so the failure report names the user ID alone.
    in.setUserID(QStringLiteral("U1"));
    emu.DropReplies("XZ,W", -1);
    dialogs.msgAnswers << vbYes;
    w->Set->cmdOption_Click(0);
    auto lines = InfoLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].first, "ZD-4400 Upload Failed.");
    EXPECT_EQ(lines[1].second, QColor(255, 0, 0));
    EXPECT_EQ(lines[2].first, LoadResText(9461, QStringLiteral("User ID")));
    EXPECT_EQ(lines[2].second, QColor(255, 0, 0));
    // The failure told on the Set panel too; no "Upload Complete."
    ASSERT_EQ(dialogs.asked.size(), 2);
    // In the message box style the bits 0x70 hold the icon and the lowest bits the buttons; the
    // mask compares the icon alone.
    EXPECT_EQ(dialogs.asked[1].style & 0x70, int(vbCritical));
    EXPECT_TRUE(in.Change_UserID()); // kept for the next Update

    // a refused clock keeps the offset of the last read
    w->Download->rtbLog->clear();
    // A successful set brings the offset to 0, so 0.25 afterwards proves that the failed one left
    // it alone.
    in.setSysDateOffset(0.25);
    emu.DropReplies("HC,W", -1);
    dialogs.msgAnswers << vbYes;
    w->Set->cmdOption_Click(1);
    lines = InfoLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].first, "ZD-4400 Date/Time Set Failed.");
    EXPECT_EQ(lines[1].second, QColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(in.SysDateOffset(), 0.25);
}

TEST_F(PanelEmulator, DateTimeSetSendsThePcClock)
{
    // Ole() takes no seconds, so 9 / 86400 of a day is added: 5 March 2026, 14:07:09, sent as
    // 260305140709.
    now = Ole(2026, 3, 5, 14, 7) + 9.0 / 86400;
    clsInstrument& in = w->Instrument();
    // Any value but 0, so that the reset after a successful set can be seen.
    in.setSysDateOffset(0.25);
    dialogs.msgAnswers << vbYes << vbOK;
    w->Set->cmdOption_Click(1);
    EXPECT_EQ(Sent(), (QStringList {"IN,R,", "HC,W,260305140709"}));
    EXPECT_DOUBLE_EQ(in.SysDateOffset(), 0);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(5311));
    EXPECT_TRUE(SerialLogLines().join("\n").contains("---Instrument Upload Start Sequence---"));
}

TEST_F(PanelEmulator, DetailSettingsStationNameReachesTheInstrument)
{
    w->Set->FillOptionPanel();
    // Runs the real settings dialog without showing it: fill from the model, rename entry 5 of
    // list 0, then OK, which must hand the name over to the same model.
    w->Set->ShowDetailSettings = [](QWidget*, clsInstrument& model) {
        frmFsDialog dialog;
        dialog.setInstrument(&model);
        dialog.Activate();
        dialog.SetListName(0, 5, QStringLiteral("Gate 5"));
        dialog.cmdOK_Click();
    };
    w->Set->cmdOptionDisp_Click(5);
    dialogs.msgAnswers << vbYes << vbOK;
    w->Set->cmdOption_Click(0);
    // the list entry at its index and the closing commit; the station ID,
    // not listed, is not flagged by the fill
    EXPECT_EQ(Sent(), (QStringList {"IN,R,", "XS,W,0005,Gate 5          ", "DW,W,"}));
    // Asks the emulator for its stored value, which shows that the name was kept at index 5 and
    // not just sent.
    EXPECT_EQ(emu.Value("XS,R,0005"), "0005,Gate 5          ");
}


// An entry still open in the grid's editor is ended through the same checks
// before Update: a refused one stops it with nothing sent.
TEST_F(PanelEmulator, UpdateEndsTheOpenGridEditFirst)
{
    clsInstrument& in = w->Instrument();
    w->Set->FillOptionPanel();
    GridCellEditor* ed = w->Set->OptionEditor();
    // Each case leaves an entry open in the given column. The refused ones expect no frame at all,
    // not even the serial number read that otherwise comes first.
    const struct {
        const char* name;
        int column;
        QString text;
        bool accepted;
        QStringList sent;
    } cases[] = {
        {"alarm above 60 % of the full scale", 2, "61", false, {}},
        {"letters", 1, "abc", false, {}},
        {"blank warning", 1, "", false, {}},
        {"auto-calibration below the warning", 5, "5", false, {}},
        {"beyond the field", 1, "35000", false, {}},
        {"an accepted warning", 1, "12", true, {"IN,R,", "XZ,W,NIGHT           ", "A1,W,", "DW,W,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Flags a setting each time, so an empty list of frames means that the open entry stopped
        // Update and not that there was nothing to send.
        in.setUserID(QStringLiteral("NIGHT"));
        const float before = c.column == 5 ? in.AutoCalib(0) : c.column == 1 ? in.Warning(0) : in.Alarm(0);
        // The editor stays open on purpose, with no Commit(); ending the edit is left to Update.
        ASSERT_TRUE(ed->StartEdit(2, c.column));
        ed->Editor()->setText(c.text);
        emu.ClearReceived();
        dialogs.asked.clear();
        // Assigned and not appended, because a refused case uses none of its answers and they
        // would pile up.
        dialogs.msgAnswers = {vbYes, vbOK};
        w->Set->cmdOption_Click(0);
        QStringList sent = Sent();
        // The rest of this frame holds the point values, which are not the subject here, so it is
        // cut to its command.
        for (QString& t : sent)
            if (t.startsWith("A1,W,"))
                t = "A1,W,";
        EXPECT_EQ(sent, c.sent) << sent.join(" | ").toStdString();
        bool complete = false;
        for (const auto& a : dialogs.asked)
            complete = complete || a.text == LoadResText(5311);
        EXPECT_EQ(complete, c.accepted);
        // An accepted entry closes the editor; a refused one stays open so the user can correct
        // it.
        EXPECT_EQ(ed->Editing(), !c.accepted);
        if (!c.accepted) {
            // The refusal is told: the range check's own box, or why the cell stops the upload.
            ASSERT_FALSE(dialogs.asked.isEmpty());
            const QString told = dialogs.asked.last().text;
            EXPECT_TRUE(told == LoadResText(5361) || told == LoadResText(9217, ed->Editor()->text())) << told.toStdString();
            for (const auto& a : dialogs.asked)
                EXPECT_NE(a.text, LoadResText(5309)) << "no Update question";
            const float after = c.column == 5 ? in.AutoCalib(0) : c.column == 1 ? in.Warning(0) : in.Alarm(0);
            EXPECT_FLOAT_EQ(after, before);
            // The refused entry is still being edited and has to be dropped before the next case
            // opens another cell.
            ed->CancelEdit();
        }
    }
}

// At the window's first-start size, in either language, no heading or value
// of the Instrument Information grids is cut: a column is as wide as its
// texts ("CH4(100.0%LEL)", "Bump Test Due(Days)"), the grid scrolls sideways.
TEST_F(PanelWindow, NoGridTextIsCutAtTheFirstStartSize)
{
    now = Ole(2026, 6, 20, 12);
    for (const Language lang : {Language::English, Language::Japanese}) {
        // The language is set before the window is made, so its texts and column widths come from
        // that language from the start.
        SetCurrentLanguage(lang);
        // Replaces the window of SetUp or of the previous round. Connected() must follow, since
        // the new window has its own model and link.
        w = std::make_unique<frmMain>();
        clsInstrument& in = Connected();
        // One decimal gives the longer title "CH4(100.0%LEL)" in place of "CH4(100%LEL)".
        in.setGasPoint(0, 1);
        in.setBumpFunction(1);
        in.setCalibDate(0, now - 10);
        in.setBumpDates(0, now - 40);
        in.setBumpLimit(30);
        w->show();
        w->resize(813, 651);
        w->Instruments->ShowInstrumentInfo(in);
        w->cmdInst_Click(1);
        // Lets pending layout and resize events run, so the column widths measured below are the
        // final ones.
        QApplication::processEvents();
        for (FlexGrid* g : {w->Instruments->vfgInst, w->Instruments->vfgBump, w->Instruments->vfgInstSensor}) {
            ASSERT_TRUE(g->isVisible());
            for (int r = 0; r < g->Rows(); ++r) {
                // The text of a merged row spreads over several columns and may be wider than any
                // one of them.
                if (g->MergeRow(r))
                    continue;
                // Row 0 is drawn by the header, which has its own font, so it is measured with
                // that font.
                const QFontMetrics fm = r == 0 ? g->horizontalHeader()->fontMetrics() : g->fontMetrics();
                for (int c = 0; c < g->Cols(); ++c)
                    if (!g->isColumnHidden(c))
                        EXPECT_LE(fm.horizontalAdvance(g->TextMatrix(r, c)), g->columnWidth(c))
                            << g->objectName().toStdString() << " " << g->TextMatrix(r, c).toStdString();
            }
        }
    }
    SetCurrentLanguage(Language::English);
}
