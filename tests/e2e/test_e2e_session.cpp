// The Download panel against the instrument emulator over a pseudo-terminal:
// the real window offscreen, its commands clicked as a user would.
#include "BusyState.h"
#include "Database.h"
#include "EndedPid.h"
#include "TrendAsides.h"
#include "InstrumentSession.h"
#include "IntervalImages.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "CalHistoryPanel.h"
#include "Language.h"
#include "LogBrowse.h"
#include "LogLibrary.h"
#include "uclZelGraph.h"
#include "LogRecord.h"
#include "ResText.h"
#include "RoadChecks.h"
#include "RoadImage.h"
#include "SerialLog.h"
#include "SessionWindow.h"
#include "SetPanel.h"
#include "InstrumentsPanel.h"
#include "Settings.h"
#include "TestUtil.h"
#include "SmallTmpfs.h"
#include "TrendDataFile.h"
#include "Zd4400Emulator.h"
#include "clsInstrument.h"
#include "clsAlarms.h"
#include "clsInterval.h"
#include "DownloadPanel.h"
#include "frmMain.h"
#include "PanelContext.h"
#include "frmOpen.h"
#include "frmUpload.h"
#include "uclZdif.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <functional>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

class SessionOnEmulator : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        ASSERT_TRUE(emu.Start());
        emu.SetMemory(spec.Build());
        // The instrument the image's logs belong to.
        emu.SetValue("IN,R,", RoadImage::Serial().toLatin1());
        emu.SetValue("XZ,R,", RoadImage::User().toLatin1());
        emu.SetValue("XS,R,****", "****," + RoadImage::Station().toLatin1());
    }

    int LogHeads() const { return Rows("Select Count(*) From Log_Head"); }

    int TrendFiles() const
    {
        int n = 0;
        QDirIterator it(DataFolder, { "*.Dat" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }

    // The position of the first serial-log line holding text, -1 when none.
    static int SerialLogIndex(const QString& text)
    {
        const QStringList lines = SerialLogLines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    }

    // After the instrument is switched off it stays off: no reconnect.
    void StayOffAfterPowerOff()
    {
        QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [this](const QByteArray& f) {
            if (f.contains("RO,W"))
                emu.DropReplies("RC,R", -1);
        });
    }

    // Starts the window in automatic mode and waits until it switched the
    // instrument off; the window is closed first when one is open.
    void RunAutomaticMode()
    {
        CloseWindow();
        emu.ClearFaults();
        emu.SwitchOn();
        emu.ClearReceived();
        StartWindow(&emu, false);
        ASSERT_TRUE(PumpUntil(
            [&] { return emu.ReceivedCount("RO,W") > 0 && emu.PoweredOff() && !w->Session->Running(); }, 60000));
    }

    // The automatic mode failed a store step: nothing cleared, the failure in
    // red and in the serial log, no finish-as-success line. why: the last
    // line's reason (the kinds not stored, when the others were).
    void ExpectKeptAndFailedInRed(const QByteArray& memory, const QString& why = LoadResText(22921))
    {
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
        EXPECT_EQ(emu.Memory(), memory) << "the instrument keeps its data";
        EXPECT_EQ(InfoLines(),
            (QList<InfoLine> { { Line(22714, { QString::fromLatin1(emu.Serial()), why }), Red }, { QString(), Red } }));
        EXPECT_GE(SerialLogIndex(Line(5511).left(30)), 0);
        EXPECT_GE(SerialLogIndex("Update Database Failed"), 0);
        EXPECT_LT(SerialLogIndex(Line(5510).left(30)), 0);
    }

    // storedTrends: the interval trends whose files could be written.
    // why: as ExpectKeptAndFailedInRed.
    void FailsThenDownloadsWithRoom(const std::function<void()>& room, int storedTrends, const QString& why)
    {
        const QByteArray memory = emu.Memory();
        AutoLoad = AutoRemove = true;
        StayOffAfterPowerOff();
        RunAutomaticMode();
        ExpectKeptAndFailedInRed(memory, why);
        EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=1"), storedTrends)
            << "no trend stands without its samples";

        // Room again: the same instrument, one complete download.
        room();
        QFile::remove(SerialLogPath());
        RunAutomaticMode();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
        EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
        EXPECT_EQ(InfoLines(),
            (QList<InfoLine> { { Line(22712, QString::fromLatin1(emu.Serial())), QColor(32, 128, 0) }, { QString(), QColor(32, 128, 0) } }));
        EXPECT_GE(SerialLogIndex(Line(5510).left(30)), 0);
        ExpectLogHeadsOf(spec, [this](const QString& sql) { return Rows(sql); });
        EXPECT_EQ(db.Count("Power_Event"), spec.powerEvents);
        EXPECT_EQ(db.Count("cHistory"), spec.calPages);
        EXPECT_EQ(db.Count("Alarm_Event"), spec.alarmEventBlocks * RoadImage::kAlarmEventsPerBlock);
        EXPECT_EQ(TrendFiles(), spec.intervalLogs + spec.alarmTrends);
    }

    // The trend data files a decode of the image writes, by path, with their
    // bytes: what a download must leave there.
    QMap<QString, QByteArray> CleanTrendFiles()
    {
        const QString probe = db.filePath("probe.DAT");
        EXPECT_TRUE(WriteAll(probe, spec.Build()));
        QStringList paths;
        // A trend's file is put in its place when it is stored.
        clsInstrument instrument;
        auto store = [&](auto& logs) {
            EXPECT_TRUE(logs.ReadBinaryLog(probe));
            for (auto* r : logs) {
                r->setInstrument(&instrument);
                EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
                paths << TrendFilePath(r->HeadInfo().FolderID, r->HeadInfo().Names);
            }
        };
        clsIntervals intervals;
        store(intervals);
        clsAlarms alarms;
        store(alarms);
        {
            DbConnection c(DatabasePath);
            QSqlQuery q(c.db());
            EXPECT_TRUE(q.exec("Delete From Log_Head") && q.exec("Delete From Interval_Event"));
        }
        QFile::remove(probe);
        QMap<QString, QByteArray> out;
        for (const QString& p : paths) {
            out.insert(p, ReadAll(p));
            QFile::remove(p); // a file there would not be a new log's to take
        }
        return out;
    }

    void CloseWindow()
    {
        if (!w)
            return;
        w->Unload();
        w.reset();
        ReleaseDatabaseLock();
        ReleaseInstanceLock();
        // The next start as the first: the settings the window wrote (and
        // read back at its re-initialisation) go.
        QFile::remove(db.filePath("ZD4400.ini"));
        ClearDelay = 0;
    }

    Zd4400Emulator emu;
    RoadImage spec;
};

// The store steps' information lines in their order, for an image with every kind.
QStringList StoreLines()
{
    QStringList out;
    for (const auto& ids : { std::array { 5418, 5419, 5420 }, std::array { 5467, 5468, 5469 },
             std::array { 5423, 5424, 5425 }, std::array { 5447, 5448, 5449 }, std::array { 5452, 5453, 5454 },
             std::array { 5457, 5458, 5459 } }) {
        out << Line(ids[0]) << Line(ids[1]) << Line(ids[2]) << QString();
    }
    return out;
}

} // namespace

TEST_F(SessionOnEmulator, ConnectEnablesCommandsAndHangUpDisablesThem)
{
    StartWindow(&emu);
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(5432), Blue } }));
    EXPECT_EQ(w->Download->shpStatus[0]->FillColor(), QColor(0, 255, 0));
    EXPECT_EQ(w->Download->shpStatus[1]->FillColor(), QColor(0, 255, 0));
    EXPECT_EQ(w->Download->shpStatus[1]->BorderColor(), QColor(0, 192, 0));
    for (int i : { 0, 1, 2, 4 })
        EXPECT_TRUE(w->Download->cmdDown[i]->isEnabled()) << i;
    EXPECT_FALSE(w->Download->cmdDown[3]->isEnabled()) << "only a successful information read enables the clear";
    EXPECT_TRUE(w->Set->cmdOption[0]->isEnabled());
    EXPECT_TRUE(w->Set->cmdOption[1]->isEnabled());

    emu.HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !w->Download->cmdDown[0]->isEnabled(); }));
    EXPECT_EQ(w->Download->shpStatus[1]->FillColor(), QColor(160, 160, 160));
    EXPECT_EQ(w->Download->shpStatus[0]->FillColor(), QColor(254, 0, 0)) << "the port is gone";
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(w->Download->cmdDown[i]->isEnabled()) << i;
    EXPECT_FALSE(w->Set->cmdOption[0]->isEnabled());
    EXPECT_TRUE(w->Set->cmdOption[1]->isEnabled()) << "Date/Time Set keeps its state";
}

// The stored logs must be on the disk before the instrument's memory goes:
// when the data folder cannot be synced, Clear Logger Data says why in red and
// sends no clear.
TEST_F(SessionOnEmulator, ClearIsNotSentWhenTheLogsCannotReachTheDisk)
{
    StartWindow(&emu);
    w->Download->cmdDown[1]->click(); // the information read enables the clear
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[3]->isEnabled(); }));
    dialogs.defaultAnswer = vbYes;
    const QString kept = DataFolder;
    DataFolder = QDir(kept).filePath(QStringLiteral("gone"));
    w->Download->cmdDown[3]->click();
    DataFolder = kept;
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    const QList<InfoLine> lines = InfoLines();
    const auto red = [&](const QString& text) {
        return std::any_of(lines.begin(), lines.end(),
            [&](const InfoLine& l) { return l.colour == Red && l.text.startsWith(text); });
    };
    EXPECT_TRUE(red(Line(5472).left(20))) << "the reason, in red";
    EXPECT_TRUE(red(Line(5435)));

    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[3]->isEnabled(); }));
    w->Download->cmdDown[3]->click();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
}

// Clear Logger Data on an instrument whose memory was not downloaded and
// stored in this connection asks once more, naming it, No by default; after
// Download Logger Data stored it, the one question of old.
TEST_F(SessionOnEmulator, ClearOfAnInstrumentNotDownloadedAsksOnceMore)
{
    StartWindow(&emu);
    w->Download->cmdDown[1]->click();
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[3]->isEnabled(); }));
    dialogs.asked.clear();
    dialogs.msgAnswers = { vbYes, vbNo };
    w->Download->cmdDown[3]->click();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(5343));
    EXPECT_EQ(dialogs.asked[1].text, LoadResText(22443, RoadImage::Serial()));
    EXPECT_TRUE(dialogs.asked[1].text.contains(RoadImage::Serial()));
    EXPECT_EQ(dialogs.asked[1].style & vbDefaultButton2, int(vbDefaultButton2)) << "No by default";
    EXPECT_TRUE(w->Download->cmdDown[3]->isEnabled());

    w->Download->cmdDown[2]->click();
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[3]->isEnabled(); }));
    dialogs.asked.clear();
    dialogs.msgAnswers = { vbYes };
    w->Download->cmdDown[3]->click();
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
}

// Instrument A read, then B connected: the Instrument Information panel
// shows nothing of A's, and Download Logger Data files no power event under
// A's identity; it refuses them until B is read.
TEST_F(SessionOnEmulator, PowerEventsAndInformationWaitForThisConnectionsRead)
{
    StartWindow(&emu);
    w->Download->cmdDown[1]->click();
    ASSERT_TRUE(w->Session->ReadInThisConnection());
    EXPECT_EQ(w->Instruments->lblInst[3]->text(), RoadImage::Serial());
    // Power off; the next instrument to connect is B.
    InstrumentBAfterPowerOff(emu);
    dialogs.msgAnswers = { vbYes };
    w->Download->cmdDown[4]->click();
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[0]->isEnabled(); }));
    EXPECT_TRUE(w->Instruments->lblInst[3]->text().isEmpty()) << "not A's serial number";
    EXPECT_EQ(w->Instruments->vfgInst->TextMatrix(2, 2), QStringLiteral("-----")) << "not A's calibration";

    w->Download->rtbLog->clear();
    w->Download->cmdDown[2]->click();
    EXPECT_EQ(db.Count("Power_Event"), 0);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=7"), 0);
    const QList<InfoLine> lines = InfoLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const InfoLine& l) {
        return l.colour == Red && l.text == Line(22560, LoadResText(22915));
    })) << InfoTexts().join('|').toStdString();

    w->Download->cmdDown[1]->click();
    w->Download->cmdDown[2]->click();
    EXPECT_EQ(db.Count("Power_Event"), spec.powerEvents);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=7 And SerialNo='ZD4400-000999'"), 1);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=7 And SerialNo<>'ZD4400-000999'"), 0);
}

// A database changed by another program is refused at start, named: a
// trigger on one of its tables (here one that deletes each event as it is
// stored), or Log_Head made again with a uniqueness that replaces rows (it
// would replace snapshot and leak-check heads after a download told as
// complete). The automatic mode then stores nothing into it, clears nothing
// and says why once, in red and in the serial log. Made as the program
// makes it again, the same memory downloads whole.
TEST_F(SessionOnEmulator, DatabaseChangedByAnotherProgramIsRefusedAndTheInstrumentKeepsItsData)
{
    const QString path = DatabasePath;
    const QByteArray memory = emu.Memory();
    const struct {
        const char* name;
        QString sql;
        QString why;
    } changes[] = {
        { "a trigger",
            "Create Trigger zap After Insert On Interval_Event Begin "
            "Delete From Interval_Event Where SeqNo = new.SeqNo; End;",
            LoadResText(22661, "zap", "Interval_Event") },
        { "a uniqueness that replaces",
            TableMadeAgainSql("Log_Head",
                [](const QString& d) {
                    return d.left(d.lastIndexOf(')')) + ", UNIQUE(SerialNo, Types) ON CONFLICT REPLACE);";
                }),
            LoadResText(22755, "Log_Head", "UNIQUE(SerialNo, Types) ON CONFLICT REPLACE") },
    };
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        CloseWindow();
        QString said;
        ASSERT_TRUE(RunSqliteShell(path, change.sql, &said)) << said.toStdString();
        const QByteArray before = ReadAll(path);
        QFile::remove(SerialLogPath());
        RunAutomaticMode();
        EXPECT_TRUE(std::any_of(dialogs.asked.begin(), dialogs.asked.end(), [&](const auto& a) {
            return a.text.contains(change.why);
        })) << "the start box names the change";
        ExpectKeptAndFailedInRed(memory);
        EXPECT_EQ(SerialLogCount(LoadResText(5472, RefusedDatabaseText()).trimmed()), 1)
            << "told as refused, and why, once";
        EXPECT_EQ(SerialLogCount(RefusedDatabaseText()), 1) << "and nowhere else";
        EXPECT_EQ(ReadAll(path), before) << "nothing written into it";
        CloseWindow();
        ASSERT_TRUE(RunSqliteShell(path,
            "Drop Trigger If Exists zap;\n" + TableMadeAgainSql("Log_Head", [](const QString& d) { return d; }),
            &said))
            << said.toStdString();
    }
    RunAutomaticMode();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
    EXPECT_EQ(db.Count("Alarm_Event"), spec.alarmEventBlocks * RoadImage::kAlarmEventsPerBlock);
    ExpectLogHeadsOf(spec, [this](const QString& sql) { return Rows(sql); });
}

TEST_F(SessionOnEmulator, CompleteDownloadStoresEveryKindOnce)
{
    StartWindow(&emu);
    w->Context().LogTreeDirty = false;
    w->Download->cmdDown[0]->click();

    QStringList expected { Line(5432), Line(5414), Line(5415), QString(), Line(5465) };
    expected << StoreLines();
    EXPECT_EQ(InfoTexts(), expected);
    for (const InfoLine& l : InfoLines().mid(1))
        if (!l.text.isEmpty())
            EXPECT_EQ(l.colour, Green) << l.text.toStdString();

    EXPECT_EQ(w->Instrument().SerialNo(), RoadImage::Serial());
    EXPECT_TRUE(w->Instrument().CommFlags());
    EXPECT_EQ(w->Download->lblStatus[5]->text(), RoadImage::Serial());
    // The station ID as the instrument gave it (its list lacks it), in the
    // model and in what the download stored, never a list entry in its place.
    const QString station = QString::fromLatin1(emu.Value("XS,R,****")).section(QLatin1Char(','), 1).trimmed();
    ASSERT_FALSE(station.isEmpty());
    EXPECT_EQ(w->Instrument().StationID(), station);
    const auto stored = db.Rows("Select Distinct StationID From cLatestHist");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), station);
    EXPECT_TRUE(w->Context().LogTreeDirty);
    EXPECT_EQ(BusyState(), 0);
    EXPECT_EQ(w->Session->Upload(), nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(w->Download->cmdDown[i]->isEnabled()) << i;

    const RoadImage& s = spec;
    ExpectLogHeadsOf(s, [this](const QString& sql) { return Rows(sql); });
    EXPECT_EQ(db.Count("Power_Event"), s.powerEvents);
    EXPECT_EQ(db.Count("cHistory"), s.calPages);
    EXPECT_EQ(TrendFiles(), s.intervalLogs + s.alarmTrends);

    const int start = SerialLogIndex(Line(5554).left(30));
    const int finish = SerialLogIndex(Line(5555).left(30));
    EXPECT_GE(start, 0);
    EXPECT_GT(finish, start);

    // The same download again stores nothing new.
    const auto heads = db.Rows("Select SeqNo, Types, Names From Log_Head Order By SeqNo");
    const int events = db.Count("Power_Event") + db.Count("Alarm_Event") + db.Count("Trouble_Event");
    w->Download->cmdDown[0]->click();
    EXPECT_EQ(db.Rows("Select SeqNo, Types, Names From Log_Head Order By SeqNo"), heads);
    EXPECT_EQ(db.Count("Power_Event") + db.Count("Alarm_Event") + db.Count("Trouble_Event"), events);
    EXPECT_EQ(TrendFiles(), s.intervalLogs + s.alarmTrends);
    EXPECT_EQ(SerialLogCount(Line(5555).left(30)), 2);
}

TEST_F(SessionOnEmulator, ShiftJisIdsAreShownAndStoredAsTheInstrumentHoldsThem)
{
    // As a write of the program leaves them: CP932 bytes, 0x5C and 0x40-0x7E
    // as second bytes, half-width katakana, blanks to 16 bytes.
    SetInstrumentCodePage(Language::Japanese);
    const QString user = QString::fromUtf8("田中ソ表ﾃｽﾄ");
    const QString station = QString::fromUtf8("東京第二工場Ａ");
    emu.SetValue("XZ,R,", QByteArray("\x93\x63\x92\x86\x83\x5C\x95\x5C\xC3\xBD\xC4     "));
    emu.SetValue("XS,R,****", "****," + InstrumentEncode(station) + "  ");
    StartWindow(&emu);
    w->Download->cmdDown[0]->click();
    SetInstrumentCodePage(std::nullopt);

    EXPECT_EQ(w->Instrument().UserID(), user);
    EXPECT_EQ(w->Instrument().StationID(), station);
    EXPECT_EQ(w->Download->lblStatus[6]->text(), station);
    EXPECT_EQ(w->Download->lblStatus[7]->text(), user);
    const auto stored = db.Rows("Select Distinct StationID, UserID From cLatestHist");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), station);
    EXPECT_EQ(stored[0][1].toString(), user);

    w->History->ShowCalHistory();
    QStringList shown;
    for (int r = 0; r < w->History->vfgHistory->Rows(); ++r)
        for (int c = 0; c < w->History->vfgHistory->Cols(); ++c)
            shown << w->History->vfgHistory->TextMatrix(r, c);
    EXPECT_TRUE(shown.contains(user)) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(station)) << shown.join('|').toStdString();
}

TEST_F(SessionOnEmulator, CancelEndsTheDownloadOnceWithoutStoring)
{
    struct Case {
        const char* cancelAt;
        int atCount;
    } cases[] = { { "HC,R", 1 }, { "EP,R", 3 } };
    StartWindow(&emu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelAt);
        int seen = 0;
        const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
            if (f.contains(c.cancelAt) && ++seen == c.atCount && w->Session->Upload())
                w->Session->Upload()->cmdUpload_Click();
        });
        QFile::remove(SerialLogPath());
        w->Download->rtbLog->clear();
        w->Context().LogTreeDirty = false;
        w->Download->cmdDown[0]->click();
        QObject::disconnect(hook);

        EXPECT_EQ(SerialLogCount(Line(5554).left(30)), 1);
        EXPECT_EQ(SerialLogCount(Line(5555).left(30)), 1) << InfoTexts().join('|').toStdString();
        EXPECT_FALSE(InfoTexts().contains(Line(5466)));
        EXPECT_FALSE(InfoTexts().contains(Line(5418))) << "no store step";
        EXPECT_EQ(LogHeads(), 0);
        EXPECT_TRUE(w->Context().LogTreeDirty);
        EXPECT_EQ(BusyState(), 0);
        EXPECT_EQ(w->Session->Upload(), nullptr);
        for (int i : { 0, 1, 2, 4 })
            EXPECT_TRUE(w->Download->cmdDown[i]->isEnabled()) << "restored " << i;
        EXPECT_TRUE(w->Download->chkAutoLoad[0]->isEnabled());
        // The instrument answers the next command again.
        ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Status() != LinkBlockRunning; }));
    }
}

TEST_F(SessionOnEmulator, BlockTimeOutOnFirstTransferIsFetchedOnceMore)
{
    StartWindow(&emu);
    w->uclZD4400->setTimeout(1);
    emu.DropReplies("EP,R", 1);
    w->Download->cmdDown[2]->click();
    EXPECT_FALSE(InfoTexts().contains(Line(5466)));
    EXPECT_TRUE(InfoTexts().contains(Line(5420)));
    EXPECT_GT(LogHeads(), 0);
}

// The progress window's word for the second transfer is the session's
// language's.
TEST_F(SessionOnEmulator, TheSecondTransferIsAnnouncedInTheSessionsLanguage)
{
    SetCurrentLanguage(Language::Japanese);
    StartWindow(&emu);
    w->uclZD4400->setTimeout(1);
    emu.DropReplies("EP,R", 1);
    // what the progress window painted (it repaints at once for the second pass)
    struct Painted : QObject {
        QStringList texts;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("lblUpload"))
                texts << static_cast<QLabel*>(o)->text();
            return false;
        }
    } painted;
    qApp->installEventFilter(&painted);
    w->Download->cmdDown[2]->click();
    qApp->removeEventFilter(&painted);
    EXPECT_TRUE(InfoTexts().contains(Line(5420)));
    EXPECT_TRUE(painted.texts.contains(LoadResText(22939))) << painted.texts.join('|').toStdString();
    EXPECT_FALSE(painted.texts.contains(QStringLiteral("One more time !")));
}

TEST_F(SessionOnEmulator, AutomaticModeDownloadsAndSwitchesOff)
{
    AutoLoad = true;
    StayOffAfterPowerOff();
    StartWindow(&emu, false);
    ASSERT_TRUE(PumpUntil([&] { return emu.PoweredOff() && !w->Session->Running(); }, 60000));

    // The re-initialisation emptied the box: the result is its one line.
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(22712, QString::fromLatin1(emu.Serial())), QColor(32, 128, 0) }, { QString(), QColor(32, 128, 0) } }));
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_GT(LogHeads(), 0);
    const QStringList log = SerialLogLines();
    const int first = SerialLogIndex(Line(5501).left(30));
    const int last = SerialLogIndex(Line(5510).left(30));
    EXPECT_GE(first, 0);
    EXPECT_GT(last, first);
    EXPECT_TRUE(w->Set->cmdOption[0]->isEnabled());
    EXPECT_TRUE(w->Set->cmdOption[1]->isEnabled());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(w->Download->cmdDown[i]->isEnabled()) << i;
    EXPECT_TRUE(w->Download->chkAutoLoad[0]->isEnabled());
    EXPECT_EQ(BusyState(), 0);
    EXPECT_TRUE(w->Context().LogTreeDirty);
}

TEST_F(SessionOnEmulator, AutomaticRemovalAfterEveryLogWasStored)
{
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    StartWindow(&emu, false);
    ASSERT_TRUE(PumpUntil([&] { return emu.PoweredOff() && !w->Session->Running(); }, 60000));
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
    EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(22712, QString::fromLatin1(emu.Serial())), QColor(32, 128, 0) }, { QString(), QColor(32, 128, 0) } }));
    const int removed = SerialLogIndex(Line(5557).left(20));
    EXPECT_GE(removed, 0);
    EXPECT_LT(removed, SerialLogIndex(LoadResText(5506).left(20)));
    EXPECT_GE(SerialLogIndex(Line(5510).left(30)), 0);
}

namespace {
// One day of an instrument whose clock and counter begin again at each
// start (a flat clock battery): power on, two alarms, power off, every
// record dated from 2000-01-01 00:00:00; offSecond moves the power-off.
QByteArray ResetClockDay(int offSecond = 30)
{
    ImageBuilder img;
    const MemoryArea& power = MemoryAreaOf(MemoryAreaKind::PowerEvents);
    img.PutBytes(power.UnitAt(0), ImageBuilder::PowerBlock(1, ImageDate { 0, 1, 1, 0, 0, 0 }, 1));
    img.PutBytes(power.UnitAt(1), ImageBuilder::PowerBlock(2, ImageDate { 0, 1, 1, 0, 0, offSecond }, 0));
    const MemoryArea& alarms = MemoryAreaOf(MemoryAreaKind::AlarmEvents);
    for (int k = 0; k < 2; ++k) {
        ImageHeader h;
        h.logNo = k + 1;
        h.serialNo = RoadImage::Serial();
        h.userID = RoadImage::User();
        h.stationID = RoadImage::Station();
        h.date = ImageDate { 0, 1, 1, 0, 0, 10 + 10 * k };
        img.PutBytes(alarms.UnitAt(k), ImageBuilder::EventBlock(h, { { 0x70, 1 } }));
    }
    return img.Bytes();
}
} // namespace

// Three days of an instrument whose clock and counter begin again at each
// start, in the automatic mode with removal: each day's records equal the
// day before's in every column, and each day's are stored; the last day's
// memory downloaded once more stores nothing twice.
TEST_F(SessionOnEmulator, EachDayOfAResetClockInstrumentIsStoredWhole)
{
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    for (int day = 1; day <= 3; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        emu.SetMemory(ResetClockDay());
        RunAutomaticMode();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
        EXPECT_EQ(Rows("Select Count(*) From Power_Event"), 2 * day);
        EXPECT_EQ(Rows("Select Count(*) From Alarm_Event"), 2 * day);
    }
    AutoRemove = false;
    emu.SetMemory(ResetClockDay());
    RunAutomaticMode();
    RunAutomaticMode();
    EXPECT_EQ(Rows("Select Count(*) From Power_Event"), 8) << "the fourth day's, once";
    EXPECT_EQ(Rows("Select Count(*) From Alarm_Event"), 8);
}

// The same instrument cleared by another program between two downloads
// (the automatic mode without removal): its records no longer stand where
// the first download stored them, so the second memory's records are
// stored, also those equal to the first's; that memory again adds nothing.
TEST_F(SessionOnEmulator, AMemoryClearedByAnotherProgramIsStoredWhole)
{
    AutoLoad = true;
    AutoRemove = false;
    StayOffAfterPowerOff();
    emu.SetMemory(ResetClockDay(30));
    RunAutomaticMode();
    EXPECT_EQ(Rows("Select Count(*) From Power_Event"), 2);
    EXPECT_EQ(Rows("Select Count(*) From Alarm_Event"), 2);
    // cleared elsewhere; the next day's power-off came ten seconds earlier
    emu.SetMemory(ResetClockDay(20));
    RunAutomaticMode();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_EQ(Rows("Select Count(*) From Power_Event"), 4);
    EXPECT_EQ(Rows("Select Count(*) From Alarm_Event"), 4);
    RunAutomaticMode();
    EXPECT_EQ(Rows("Select Count(*) From Power_Event"), 4) << "the same memory again";
    EXPECT_EQ(Rows("Select Count(*) From Alarm_Event"), 4);
    // The same memory grown since: only what it gained.
    QByteArray grown = ResetClockDay(20);
    grown.replace(int(MemoryAreaOf(MemoryAreaKind::PowerEvents).UnitAt(2)), 9,
        ImageBuilder::PowerBlock(3, ImageDate { 0, 1, 1, 0, 1, 0 }, 1));
    emu.SetMemory(grown);
    RunAutomaticMode();
    EXPECT_EQ(Rows("Select Count(*) From Power_Event"), 5);
    EXPECT_EQ(Rows("Select Count(*) From Alarm_Event"), 4);
}

// The database refuses the rows of one table (as a read-only table would,
// here a trigger made after the start's check): the steps that write there
// store nothing, the others store everything, and the run's last line names
// the kinds not stored, never that no log was.
TEST_F(SessionOnEmulator, AutomaticRemovalKeepsTheDataWhenAStoreFails)
{
    const struct {
        const char* table;
        QString kinds; // named as the last line names them
    } cases[] = {
        { "Power_Event", LoadResText(22117) },
        { "cHistory", LoadResText(22116) }, // the calibrations
    };
    const QByteArray memory = emu.Memory();
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        CloseWindow();
        QString said;
        ASSERT_TRUE(RunSqliteShell(DatabasePath,
            "Drop Trigger If Exists refuse; Delete From Log_Head; Delete From Power_Event; "
            "Delete From Alarm_Event; Delete From cHistory; Delete From Bump;",
            &said))
            << said.toStdString();
        // silent until the trigger is in place
        emu.ClearFaults();
        emu.SwitchOn();
        emu.ClearReceived();
        emu.DropReplies("RC,R", -1);
        StartWindow(&emu, false);
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "refuse");
            raw.setDatabaseName(DatabasePath);
            ASSERT_TRUE(raw.open());
            QSqlQuery q(raw);
            ASSERT_TRUE(q.exec(QStringLiteral("Create Trigger refuse Before Insert On %1 Begin Select "
                                              "Raise(Abort, 'read-only'); End")
                                   .arg(QLatin1String(c.table))));
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase("refuse");
        emu.ClearFaults();
        ASSERT_TRUE(PumpUntil(
            [&] { return emu.ReceivedCount("RO,W") > 0 && emu.PoweredOff() && !w->Session->Running(); }, 60000));
        ExpectKeptAndFailedInRed(memory, LoadResText(23541, c.kinds));
        // what the line says was stored was, and only that
        EXPECT_EQ(Rows(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(c.table))), 0);
        EXPECT_GT(Rows("Select Count(*) From Alarm_Event"), 0);
        EXPECT_GT(Rows("Select Count(*) From Log_Head"), 0);
        EXPECT_EQ(Rows("Select Count(*) From Power_Event") > 0, QLatin1String(c.table) != QLatin1String("Power_Event"));
    }
}

// An unusable list of trend files set aside lying in the data folder at a
// download is told on its own line, never as a failed store, and after the
// steps, whether it keeps this instrument from being cleared (one past its
// size limit is not read: it may name any). The automatic mode with removal
// clears an instrument the list cannot concern; one it may concern keeps
// its data, the run's last line (in view after the power-off) saying every
// log was stored, why the list cannot be used and what to do about it.
TEST_F(SessionOnEmulator, AnUnusableSetAsideListIsToldOnItsOwnAndFailsNoDownload)
{
    const QByteArray memory = emu.Memory();
    const QString serial = QString::fromLatin1(emu.Serial());
    const QString list = QDir(DataFolder).filePath(QStringLiteral("ZD4400.%1.asides").arg(EndedPid()));
    const struct {
        const char* what;
        bool sparse;
        bool keeps;
    } cases[] = {
        { "past its limit, sparse", true, true },
        { "a line not of the program's, and another instrument's file", false, false },
    };
    StayOffAfterPowerOff();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CloseWindow();
        emu.SetMemory(memory);
        emu.ClearFaults();
        emu.SwitchOn();
        ASSERT_TRUE(QDir().mkpath(DataFolder));
        {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_GT(f.write("26/01/../x\n26/01/iv01000000_ZD999.Dat.77.new\n"), 0);
            ASSERT_TRUE(f.flush());
            if (c.sparse)
                ASSERT_EQ(::ftruncate(f.handle(), qint64(4) << 30), 0);
        }
        const QString refused = LoadResText(23020, QDir::toNativeSeparators(list),
            c.sparse ? LoadResText(23021, QString::number(kTrendAsideListLimit >> 20)) : LoadResText(23022, "1"));

        StartWindow(&emu);
        w->Download->cmdDown[0]->click();
        QStringList expected { Line(5432), Line(5414), Line(5415), QString(), Line(5465), refused };
        expected << StoreLines()
                 << LoadResText(c.keeps ? 23253 : 23254, QDir::toNativeSeparators(list), serial);
        EXPECT_EQ(InfoTexts(), expected);
        for (const InfoLine& l : InfoLines()) {
            EXPECT_FALSE(l.text.startsWith(Line(5472).left(20))) << l.text.toStdString();
            if (l.text == refused || l.text.startsWith(LoadResText(23253).left(8)))
                EXPECT_EQ(l.colour, l.text == refused || c.keeps ? Red : Green) << l.text.toStdString();
        }
        EXPECT_EQ(SerialLogCount(QStringLiteral("Update Database Failed")), 0);
        ExpectLogHeadsOf(spec, [this](const QString& sql) { return Rows(sql); });
        // Clear Logger Data: one question, or once more naming the list, No by default
        ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[3]->isEnabled(); }));
        dialogs.asked.clear();
        dialogs.msgAnswers = { vbYes, vbNo };
        w->Download->cmdDown[3]->click();
        ASSERT_EQ(dialogs.asked.size(), c.keeps ? 2 : 1);
        if (c.keeps) {
            EXPECT_EQ(dialogs.asked[1].text, LoadResText(23257, serial, QDir::toNativeSeparators(list)));
            EXPECT_EQ(dialogs.asked[1].style & vbDefaultButton2, int(vbDefaultButton2)) << "No by default";
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
            EXPECT_EQ(emu.Memory(), memory);
        } else {
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << "cleared, after the check";
            emu.SetMemory(memory);
        }

        AutoLoad = AutoRemove = true;
        RunAutomaticMode();
        if (c.keeps) {
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
            EXPECT_EQ(emu.Memory(), memory) << "the instrument keeps its data";
            EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(23256, { serial, refused }), Red }, { QString(), Red } }));
            EXPECT_TRUE(InfoTexts().value(0).contains(refused)) << "why, and what to do, in view after the power-off";
            // the list named once; not told as complete, in red
            EXPECT_EQ(InfoTexts().value(0).count(QDir::toNativeSeparators(list)), 1) << InfoTexts().value(0).toStdString();
            EXPECT_FALSE(InfoTexts().value(0).contains(QStringLiteral("Complete")));
        } else {
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
            EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(22712, serial), QColor(32, 128, 0) }, { QString(), QColor(32, 128, 0) } }));
        }
        EXPECT_TRUE(QFileInfo::exists(list)) << "the list is left as it is";
        AutoLoad = AutoRemove = false;
        QFile::remove(list);
    }
}

// A trend data file that cannot be written (Data/ full, a directory where the
// file goes): the automatic mode keeps the instrument's memory and says so in
// red, with no finish-as-success line; with room again the same instrument
// downloads completely, is cleared, and nothing is stored twice.
TEST_F(SessionOnEmulator, AutomaticRemovalKeepsTheDataWhenDataIsFull)
{
    SmallTmpfs disk(DataFolder, 256 * 1024);
    ZD_SKIP_UNLESS_MOUNTED(disk);
    ASSERT_TRUE(disk.Fill());
    FailsThenDownloadsWithRoom([&] { disk.Free(); }, 0,
        LoadResText(23541, LoadResText(23543, LoadResText(22111), LoadResText(22113))));
}

// A directory where a new interval log's file goes: the name is not the
// log's to take, so the log is stored beside it under its own name with "~2",
// every sample in its file, and the directory stays.
TEST_F(SessionOnEmulator, ADirectoryInATrendFilesPlaceKeepsItsPlaceAndTheLogIsStoredBesideIt)
{
    const QString image = db.filePath("probe.DAT");
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(spec.Build());
    f.close();
    QString blocked, name;
    {
        clsIntervals logs;
        ASSERT_TRUE(logs.ReadBinaryLog(image));
        const LogHeadInfo& head = logs.Item(1)->HeadInfo();
        blocked = TrendFilePath(head.FolderID, head.Names);
        name = head.Names;
    }
    ASSERT_TRUE(QDir(DataFolder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(blocked));
    QFile::remove(image);
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    RunAutomaticMode();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
    ExpectLogHeadsOf(spec, [this](const QString& sql) { return Rows(sql); });
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(db.Rows("Select Count(*) From Log_Head Where Names=?", { name + "~2" }), (QList<QVariantList> { { 1 } }));
    EXPECT_EQ(QFileInfo(QFileInfo(blocked).dir().filePath(name + "~2.Dat")).size(),
        qint64(spec.IntervalSamples()) * kTrendRecordSize);
}

// Whatever lies at a trend path before a download with removal (a longer
// stale file, a damaged one, a link out of the data folder) leaves a file of
// exactly the image's samples: every count stored is the decoded one, and the
// file a link pointed to is left as it was. A stored interval trend's file
// that no longer holds it (damaged, a link) is not replaced: the log is stored
// as one of its own beside it, once.
TEST_F(SessionOnEmulator, TrendFilesAreWrittenAfreshBeforeTheInstrumentIsCleared)
{
    const QMap<QString, QByteArray> clean = CleanTrendFiles();
    ASSERT_EQ(clean.size(), spec.intervalLogs + spec.alarmTrends);
    const QStringList paths = clean.keys();
    const auto first = [&](const char* prefix) {
        for (const QString& p : paths)
            if (QFileInfo(p).fileName().startsWith(prefix))
                return p;
        return QString();
    };
    const QString interval = first("iv");
    const QString alarm = first("al");
    ASSERT_FALSE(interval.isEmpty());
    ASSERT_FALSE(alarm.isEmpty());
    const QString outside = db.filePath("outside.Dat");
    const QByteArray outsideBytes(5000, 'o');
    auto besideOf = [](const QString& p) { return QFileInfo(p).dir().filePath(QFileInfo(p).completeBaseName() + "~2.Dat"); };
    // Stale files at the places of the first download: not its logs' to
    // replace, so both logs go beside them, once, and later downloads find
    // them stored there whatever then lies at the first places.
    const struct {
        const char* name;
        std::function<void()> put;
    } cases[] = {
        { "stale longer files (first download)",
            [&] {
                ASSERT_TRUE(WriteAll(interval, QByteArray(100000, '\x41')));
                ASSERT_TRUE(WriteAll(alarm, QByteArray(30000, '\x41')));
            } },
        { "files damaged after a download",
            [&] {
                for (const QString& p : { interval, alarm }) {
                    QByteArray b = clean[p];
                    b.replace(0, 3000, QByteArray(3000, '\x5A'));
                    ASSERT_TRUE(WriteAll(p, b));
                }
            } },
        { "links out of the data folder",
            [&] {
                ASSERT_TRUE(WriteAll(outside, outsideBytes));
                for (const QString& p : { interval, alarm }) {
                    ASSERT_TRUE(QFile::remove(p));
                    ASSERT_TRUE(QFile::link(outside, p));
                }
            } },
    };
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.put();
        // the memory the last case downloaded, as if it were still on the
        // instrument (not cleared since): its logs are those stored
        {
            DbConnection conn(DatabasePath);
            QSqlQuery q(conn.db());
            ASSERT_TRUE(q.exec("Delete From Memory_Clear"));
        }
        emu.SetMemory(spec.Build());
        RunAutomaticMode();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
        for (auto it = clean.begin(); it != clean.end(); ++it) {
            const QString path = it.key() == interval || it.key() == alarm ? besideOf(it.key()) : it.key();
            EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
            EXPECT_TRUE(ReadAll(path) == it.value()) << path.toStdString() << " holds what the image held";
        }
        ExpectLogHeadsOf(spec, [&](const QString& sql) { return Rows(sql); });
        EXPECT_EQ(Rows(QStringLiteral("Select Count(*) From Log_Head Where Types=1 And Dcount=%1")
                           .arg(spec.IntervalSamples())),
            spec.intervalLogs);
        QDirIterator left(DataFolder, { "*.new", "*.pending" }, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(left.hasNext()) << "no new file left behind";
    }
    EXPECT_EQ(ReadAll(outside), outsideBytes) << "the file outside the data folder is untouched";
}

// One damaged record of each kind among good ones: every good record is
// stored once, each damaged one is named (kind, address, why) in the serial
// log, and the instrument keeps its memory, with the reason in the box.
TEST_F(SessionOnEmulator, DamagedRecordsCostOnlyThemselves)
{
    ImageBuilder img;
    img.Bytes() = spec.Build();
    // A snapshot whose gas blocks run past the area's end.
    const qint64 snapshot = 0x3FF00;
    img.PutBytes(snapshot, RoadImage::Header(RoadImage::DateOf(3, 200)).Bytes().left(60));
    img.Fill(snapshot + 60, 0x100 - 60, 0x02);
    // An alarm trend whose log number points outside the ring.
    const qint64 alarm = 0x10000 + spec.alarmTrends * 0x3000;
    ImageHeader far = RoadImage::Header(RoadImage::DateOf(2, 20));
    far.logNo = 36;
    img.PutAlarmTrend(spec.alarmTrends, far);
    // An alarm-event block whose events run to its end, the last one cut.
    const qint64 events = 0x50000 + spec.alarmEventBlocks * 0x100;
    const ImageHeader cutHeader = RoadImage::Header(RoadImage::DateOf(5, 200));
    QByteArray cut = ImageBuilder::EventBlock(cutHeader, { { 0x70, 2 } }, false);
    while (cut.size() < 0x100)
        cut.append(cut.size() == 0xFF ? QByteArray("\x70", 1) : QByteArray("\x70\x01", 2));
    img.PutBytes(events, cut);
    // Where the cut event begins; a block whose events fill it evenly is named itself.
    const bool halfEvent = (0x100 - ImageBuilder::EventBlock(cutHeader, {}, false).size()) % 2 == 1;
    const qint64 cutAt = halfEvent ? events + 0xFF : events;
    // A whole valid alarm-event log of another instrument.
    ImageHeader other = RoadImage::Header(RoadImage::DateOf(5, 201));
    other.serialNo = QStringLiteral("ZD999");
    img.PutBytes(events + 0x100, ImageBuilder::EventBlock(other, { { 0x70, 2 }, { 0x70, 1 } }));
    // A calibration page cut short: its records never meet FF.
    const qint64 history = 0x70000 + (spec.calPages + spec.bumpPages) * 0x100;
    const QByteArray historyHeader = RoadImage::Header(RoadImage::DateOf(7, 200)).Bytes();
    img.PutBytes(history, historyHeader);
    img.Fill(history + historyHeader.size(), 0x100 - historyHeader.size(), 0x00);
    emu.SetMemory(img.Bytes());
    const QByteArray memory = emu.Memory();

    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    RunAutomaticMode();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_EQ(emu.Memory(), memory) << "the instrument keeps what could not be read";
    // The final box still names each record that could not be read.
    const QList<InfoLine> lines = InfoLines();
    ASSERT_EQ(lines.size(), 8) << InfoTexts().join('|').toStdString();
    EXPECT_EQ(lines.mid(0, 2), (QList<InfoLine> { { KeptLine(QString::fromLatin1(emu.Serial()), 22922, "4"), Red }, { QString(), Red } }));
    const char* const addresses[] = { "0x3FF00", "0x19000", "0x50300", "0x70300" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[2 + i].text.contains(addresses[i])) << lines[2 + i].text.toStdString();
        EXPECT_EQ(lines[2 + i].colour, Red);
    }
    // where their copies are kept in the library
    EXPECT_EQ(lines[6], (InfoLine { LoadResText(23510, QDir::toNativeSeparators(DataFolder + "/Kept/ZD001")), Red }));
    // what a clear would lose, and how to clear from here (the instrument is off)
    EXPECT_EQ(lines.last(), (InfoLine { LoadResText(23456, LoadResText(22922, "4")), Red }));

    // Every good record once.
    ExpectLogHeadsOf(spec, [this](const QString& sql) {
        return sql.endsWith("Types=5") ? Rows(sql) - 1 : Rows(sql); // the other instrument's alarm events
    });
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=5 And SerialNo='ZD999'"), 1);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=2"), spec.alarmTrends);
    EXPECT_EQ(db.Count("SnapShot"), spec.snapShots);
    EXPECT_EQ(db.Count("Leak"), spec.leakChecks);
    // each event of the cut block is its own, however alike
    const int cutEvents = (0x100 - int(ImageBuilder::EventBlock(cutHeader, {}, false).size())) / 2;
    EXPECT_EQ(db.Count("Alarm_Event"), spec.alarmEventBlocks * RoadImage::kAlarmEventsPerBlock + cutEvents + 2)
        << "the whole events of the cut block and the other instrument's";
    EXPECT_EQ(db.Count("Trouble_Event"), spec.troubleEventBlocks);
    EXPECT_EQ(db.Count("cHistory"), spec.calPages);
    EXPECT_EQ(db.Count("Bump"), spec.bumpPages);
    EXPECT_EQ(db.Count("Power_Event"), spec.powerEvents);
    EXPECT_EQ(TrendFiles(), spec.intervalLogs + spec.alarmTrends);

    // Each damaged one named: kind, address, why.
    const auto named = [](int kind, qint64 address, int reason, const QString& detail = QString()) {
        return LoadResText(22110, LoadResText(kind),
            QStringLiteral("0x") + QStringLiteral("%1").arg(address, 5, 16, QLatin1Char('0')).toUpper(),
            LoadResText(reason, detail));
    };
    const QStringList expected {
        named(22112, snapshot, UnreadReason::Header),
        named(22113, alarm, UnreadReason::LogNumber, "36"),
        named(22114, cutAt, UnreadReason::CutAtEnd),
        named(22116, history, UnreadReason::PastPage),
    };
    for (const QString& line : expected)
        EXPECT_GE(SerialLogIndex(line), 0) << line.toStdString();
    EXPECT_EQ(SerialLogLines().filter("at memory address").size(), expected.size()) << "nothing else named";
}

// The newest interval log still being recorded (no closing summary yet) is
// stored as far as it was written and nothing is named: the automatic mode
// succeeds without removal, and with removal it clears the instrument; the
// log is stored once.
TEST_F(SessionOnEmulator, OpenNewestLogIsStoredAndTheInstrumentCleared)
{
    ImageBuilder img;
    img.Bytes() = spec.Build();
    const qint64 end = 0x40000 + qint64(spec.intervalLogs) * spec.intervalPages * 0x100;
    const qsizetype trailer = img.Bytes().lastIndexOf(QByteArray("\xEE\xEE\x00\x00\x20", 5), end);
    ASSERT_GT(trailer, end - spec.intervalPages * 0x100) << "the last interval log's summary";
    img.Fill(trailer, RoadImage::kTrailerSize, 0xFF);
    emu.SetMemory(img.Bytes());
    const QList<InfoLine> success { { Line(22712, QString::fromLatin1(emu.Serial())), QColor(32, 128, 0) }, { QString(), QColor(32, 128, 0) } };

    AutoLoad = true;
    StayOffAfterPowerOff();
    RunAutomaticMode();
    EXPECT_EQ(InfoLines(), success);
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    ExpectLogHeadsOf(spec, [this](const QString& sql) { return Rows(sql); });
    EXPECT_EQ(Rows(QStringLiteral("Select Count(*) From Log_Head Where Types=1 And Dcount=%1").arg(spec.IntervalSamples())),
        spec.intervalLogs);
    EXPECT_LT(SerialLogIndex("at memory address"), 0) << "nothing named";

    AutoRemove = true;
    RunAutomaticMode();
    EXPECT_EQ(InfoLines(), success);
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
    EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
    ExpectLogHeadsOf(spec, [this](const QString& sql) { return Rows(sql); });
}

TEST_F(SessionOnEmulator, PowerOffReinitialisesAndTheNextConnectWorks)
{
    StartWindow(&emu);
    w->uclZD4400->AddLog(QStringLiteral("before"));
    dialogs.msgAnswers = { vbYes };
    const auto lamps = [&] {
        return QList<QColor> { w->Download->shpStatus[0]->FillColor(), w->Download->shpStatus[1]->FillColor() };
    };
    // while the link waits with the port taken down after the power-off (the
    // pause is what this looks at: long enough to look in its middle)
    const ProgramPauses before = Pauses();
    Pauses().powerOffTicks = 20;
    const auto restore = qScopeGuard([&] { Pauses() = before; });
    QList<QColor> whileDown;
    QObject::connect(&emu, &Zd4400Emulator::FrameReceived, w.get(), [&](const QByteArray& f) {
        if (f.contains("RO,W"))
            QTimer::singleShot(1000, w.get(), [&] { whileDown = lamps(); });
    });
    const QList<InfoLine> shown = InfoLines();
    ASSERT_TRUE(InfoTexts().contains(Line(5432)));
    w->Download->cmdDown[4]->click();
    EXPECT_EQ(whileDown, (QList<QColor> { QColor(254, 0, 0), QColor(160, 160, 160) })) << "the port down, no instrument";
    EXPECT_TRUE(emu.PoweredOff() || emu.ReceivedCount("RO,W") == 1);
    // What was shown stays; the power-off's lines follow it, its end last.
    const QList<InfoLine> powerOff { { Line(22561), Green }, { Line(22562), Green }, { QString(), Green } };
    EXPECT_EQ(InfoLines(), shown + powerOff);
    EXPECT_FALSE(InfoTexts().contains(Line(5407)));
    EXPECT_EQ(SerialLogCount(Line(5541).left(20)), 2) << "start-up and re-initialisation";
    EXPECT_TRUE(w->uclZD4400->PortOpen());
    EXPECT_TRUE(w->cmdInst[5]->isEnabled());
    EXPECT_FALSE(w->Instrument().CommFlags());
    EXPECT_EQ(w->VisiblePanel(), 0);
    // The lamps show it: the port open, the instrument off (also a while later).
    const QList<QColor> off { QColor(0, 255, 0), QColor(160, 160, 160) };
    EXPECT_EQ(lamps(), off);
    EXPECT_FALSE(PumpUntil([&] { return lamps() != off; }, 1500));
    // The instrument is switched on again: the re-opened port connects it.
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[0]->isEnabled(); }));
    EXPECT_EQ(InfoTexts().count(Line(5432)), 2);
    EXPECT_EQ(InfoTexts().mid(shown.size() + 3).count(Line(5432)), 1) << "the new connection after the power-off";
    EXPECT_EQ(lamps(), (QList<QColor> { QColor(0, 255, 0), QColor(0, 255, 0) }));
}

TEST_F(SessionOnEmulator, RefusedPowerOffSaysSoAndTheInstrumentConnectsAgain)
{
    StartWindow(&emu);
    w->uclZD4400->setTimeout(1);
    emu.RefuseWrites("RO,W", -1);
    dialogs.msgAnswers = { vbYes };
    w->Download->rtbLog->clear();
    w->Download->cmdDown[4]->click();
    // Told as a refusal, once; no fresh start.
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(22561), Green }, { Line(22691), Red }, { QString(), Red } }));
    EXPECT_TRUE(w->uclZD4400->PortOpen());
    EXPECT_TRUE(w->cmdInst[5]->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[0]->isEnabled(); }));
}

TEST_F(SessionOnEmulator, AutomaticModeSwitchesOffAfterAFailedInformationRead)
{
    AutoLoad = true;
    StayOffAfterPowerOff();
    emu.DropReplies("HC,R", -1);
    qputenv("ZD4400_PORT", emu.PortPath().toLocal8Bit());
    w = std::make_unique<frmMain>();
    ASSERT_TRUE(w->Load());
    w->uclZD4400->setTimeout(1);
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return emu.PoweredOff() && !w->Session->Running(); }, 60000));
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(22713, { LoadResText(9215), LoadResText(22920) }), Red }, { QString(), Red } }));
    EXPECT_EQ(emu.ReceivedCount("EP,R"), 0);
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_GE(SerialLogIndex(Line(5511).left(30)), 0);
    EXPECT_EQ(LogHeads(), 0);
    EXPECT_EQ(BusyState(), 0);
    EXPECT_EQ(w->Session->Upload(), nullptr);
}

// What a user does next: the Data panel lists the downloaded logs, and an
// interval trend opens in the Log Browse panel with its table and graph.
TEST_F(SessionOnEmulator, DownloadedLogsReachTheLibraryAndTheBrowsePanel)
{
    StartWindow(&emu);
    w->Download->cmdDown[0]->click();
    w->cmdInst_Click(2);
    ASSERT_EQ(w->Library->tvwLog->model()->rowCount(), 1);
    EXPECT_GT(w->Library->tvwLog->model()->rowCount(w->Library->tvwLog->model()->index(0, 0)), 0);

    const auto heads = db.Rows("Select SeqNo From Log_Head Where Types=1 Order By SeqNo");
    ASSERT_FALSE(heads.isEmpty());
    w->Library->Selection = { LogType::IntervalTrend, heads.first().first().toInt() };
    w->Browse->optBrowse[0]->setChecked(true);
    w->Library->cmdDetail_Click(); // as the Detail button does
    EXPECT_EQ(w->VisiblePanel(), 3);
    EXPECT_GT(w->Browse->vfgBrowse->Rows(), 1);
    EXPECT_FALSE(w->Browse->vfgSummary->TextMatrix(1, 1).isEmpty());
    const QString shots = qEnvironmentVariable("ZD4400_SHOTS");
    if (!shots.isEmpty())
        w->grab().save(shots + "/browse-after-download.png");

    // the Graph option shows the fed graph
    w->Browse->optBrowse[1]->click();
    EXPECT_TRUE(w->Browse->zelGraph->isVisible());
    EXPECT_GE(w->Browse->zelGraph->SampleCount(), 2);
    if (!shots.isEmpty())
        w->grab().save(shots + "/graph-after-download.png");
}

// Automatic mode with removal, the start folder on a nearly full disk: the
// memory image cannot be written, so the failure shows and the instrument
// keeps its data; with room again the same instrument downloads completely,
// every log once.
TEST_F(SessionOnEmulator, FullStartFolderKeepsTheInstrumentsData)
{
    SmallTmpfs fs(8 << 20);
    ZD_SKIP_UNLESS_MOUNTED(fs);
    StartDir = DataLocation = fs.path();
    DataFolder = DataFolderFor(DataLocation);
    DatabasePath = DatabasePathFor(DataLocation);
    ASSERT_TRUE(QDir().mkpath(DataFolder));
    ASSERT_TRUE(CreateDatabase(DatabasePath));
    QDir::setCurrent(fs.path());
    const auto count = [&](const QString& sql) {
        DbConnection c(DatabasePath);
        QSqlQuery q(c.db());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    };
    ASSERT_TRUE(fs.Fill(200 * 1024)) << "less room than the image needs";

    const QByteArray memory = emu.Memory();
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    StartWindow(&emu, false);
    ASSERT_TRUE(PumpUntil([&] { return emu.ReceivedCount("RO,W") == 1 && !w->Session->Running(); }, 60000));
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_EQ(emu.Memory(), memory) << "the instrument keeps its data";
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { KeptLine(QString::fromLatin1(emu.Serial()), 22921), Red }, { QString(), Red } }));
    EXPECT_EQ(SerialLogCount("ZD4400.DAT not written"), 1);
    EXPECT_EQ(SerialLogCount(Line(5511).left(30)), 1);
    EXPECT_EQ(SerialLogCount(Line(5510).left(30)), 0);
    EXPECT_EQ(SerialLogCount(LoadResText(5570).left(30)), 0);
    EXPECT_EQ(count("Select Count(*) From Log_Head"), 0);

    // Room again: the instrument is switched on once more.
    fs.Free();
    emu.ClearFaults();
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return emu.ReceivedCount("RO,W") == 2 && !w->Session->Running(); }, 60000));
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
    EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(22712, QString::fromLatin1(emu.Serial())), QColor(32, 128, 0) }, { QString(), QColor(32, 128, 0) } }));
    ExpectLogHeadsOf(spec, count);
    EXPECT_EQ(count("Select Count(*) From Alarm_Event"), spec.alarmEventBlocks * RoadImage::kAlarmEventsPerBlock);
    EXPECT_EQ(count("Select Count(*) From Power_Event"), spec.powerEvents);
    EXPECT_EQ(count("Select Count(*) From cHistory"), spec.calPages);
    EXPECT_EQ(TrendFiles(), spec.intervalLogs + spec.alarmTrends);

    // Nothing may stay open on the small disk when it goes.
    w->Unload();
    w.reset();
    ReleaseDatabaseLock();
}

// Damage inside the interval ring read the fast way in the automatic mode:
// the intact logs are stored, the damage is named, and the instrument keeps
// its memory (no "Complete", no clear).
TEST_F(SessionOnEmulator, DamagedIntervalMemoryReadFastIsNamedAndKept)
{
    spec.intervalLogs = 4;
    struct Case {
        const char* what;
        qint64 at;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "an erased page holding a log's header", 0x40200, QByteArray(0x100, char(0xFF)) },
        { "an erased record inside a page", 0x40180, QByteArray(4, char(0xFF)) },
        { "the first header's kind byte changed", 0x40004, QByteArray(1, char(0x7F)) },
    };
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder img;
        img.Bytes() = spec.Build();
        img.PutBytes(c.at, c.bytes);
        emu.SetMemory(img.Bytes());
        const QByteArray memory = emu.Memory();
        RunAutomaticMode();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
        EXPECT_EQ(emu.Memory(), memory) << "the instrument keeps what could not be read";
        EXPECT_NE(InfoLines().value(0).text, Line(5410)) << "not told complete";
        EXPECT_FALSE(SerialLogLines().filter(LoadResText(22111)).filter("at memory address").isEmpty())
            << "the damage is named";
        EXPECT_GE(Rows("Select Count(*) From Log_Head Where Types=1"), spec.intervalLogs - 1)
            << "the intact logs are stored";
    }
}

// An interval ring that has gone round, as the writer leaves it whether it
// frees a page at a time or erases sectors ahead: its erased run wherever
// it stands and of any length up to the longest a writer leaves (the last
// page, one page inside a sector followed by 16 bytes of the log written
// over, 18 and 79 pages across the area's end), read the fast way in the
// automatic mode with removal: every log is stored, what is left of the
// log written over is no log, and the instrument is cleared.
TEST_F(SessionOnEmulator, SoundRingWithItsGapAtTheAreasEndIsStoredAndCleared)
{
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    const struct {
        const char* what;
        int gap; // its first page
        int pages;
    } cases[] = {
        { "the last page erased", 0xFF, 1 },
        { "one page erased inside a sector", 0xC0, 1 },
        { "eighteen pages erased across the area's end", 0xFE, 18 },
        { "seventy-nine pages erased across the area's end", 0xD1, 79 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder img;
        img.Bytes() = spec.Build();
        img.Fill(0x40000, 0x10000, 0xFF);
        const qint64 gapAt = 0x40000 + c.gap * 0x100;
        RingWriter w { img, 0x40000 + (c.gap + c.pages) % 0x100 * 0x100 };
        for (int i = 0; i < 4; ++i)
            w.Put(ImageBuilder::ValueRun(i % 2, 1, 100)); // what is left of a log written over
        for (int n = 0; n < 3; ++n) {
            ImageHeader h = twoGasHeader();
            h.serialNo = QString::fromLatin1(emu.Serial());
            h.date.minute = 10 + n;
            PutLog(w, 1000, true, 100, h);
        }
        ImageHeader open = twoGasHeader();
        open.serialNo = QString::fromLatin1(emu.Serial());
        open.date.minute = 20;
        w.Put(open.Bytes());
        w.Put(ImageBuilder::DataMarker());
        while (w.address != gapAt)
            w.Put(ImageBuilder::ValueRun(0, 1, 101));
        emu.SetMemory(img.Bytes());
        // each case a memory of its own after the last one's clear: its logs are stored
        const int open0 = Rows("Select Count(*) From Log_Head Where Types=1 And Dates Like '2013-10-05 14:2%'");
        const int closed0 = Rows("Select Count(*) From Log_Head Where Types=1 And Dates Like '2013-10-05 14:1%'");
        RunAutomaticMode();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << "cleared";
        EXPECT_EQ(InfoLines().value(0).text.toStdString(), Line(22712, QString::fromLatin1(emu.Serial())).toStdString());
        EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=1 And Dates Like '2013-10-05 14:2%'"), open0 + 1);
        EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=1 And Dates Like '2013-10-05 14:1%'"), closed0 + 3);
    }
}

// An interval ring full with no erased page as a writer that frees a page
// at a time leaves it, its newest log closed: every log left is stored
// whole, what lies behind the newest summary passes as what is left of the
// log written over, and the automatic mode clears it. Written so that logs
// cross the area's end.
TEST_F(SessionOnEmulator, AFullRingWhoseLogsAreWholeIsClearedAutomatically)
{
    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    ImageBuilder img;
    img.Bytes() = spec.Build();
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x40000 + 0x37 * 0x100, true };
    for (int n = 0; n < 11; ++n) {
        ImageHeader h = twoGasHeader();
        h.serialNo = QString::fromLatin1(emu.Serial());
        h.date.day = 1 + n;
        PutOwnLog(ring, 600 + 7 * n, true, 1 + n, h);
    }
    int left = 0;
    const DumpImage image(img.Bytes());
    for (qint64 a = 0x40000; (a = FindLogHeader(image, a, 0x4FFFF)) >= 0; a += 2)
        ++left;
    ASSERT_LT(left, 11) << "the ring went round";
    emu.SetMemory(img.Bytes());
    RunAutomaticMode();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << InfoTexts().join('|').toStdString();
    EXPECT_EQ(InfoLines().value(0).text.toStdString(), Line(22712, QString::fromLatin1(emu.Serial())).toStdString());
    const auto rows = db.Rows("Select LunchBreak From Log_Head Where Types=1");
    EXPECT_EQ(rows.size(), left);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const QVariantList& r) { return r[0].toInt() == 0x200; }))
        << "each closed, none partial";
}

// An interval ring full with no erased page (a writer that frees a page at
// a time and has not yet freed the next): what it keeps back is told as
// what it is, no damage, in the box, the clear's question and the automatic
// mode's line; the instrument keeps it.
TEST_F(SessionOnEmulator, AFullRingWithoutAnErasedPageIsToldAsWhatItIs)
{
    ImageBuilder img;
    img.Bytes() = spec.Build();
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x40000 };
    for (int i = 0; i < 90; ++i)
        ring.Put(ImageBuilder::ValueRun(i % 2, 1, 100)); // before the first header
    ImageHeader closed = twoGasHeader();
    closed.serialNo = QString::fromLatin1(emu.Serial());
    PutLog(ring, 1000, true, 100, closed); // its summary's dates inside it
    ImageHeader open = twoGasHeader();
    open.serialNo = QString::fromLatin1(emu.Serial());
    open.date.minute = 20;
    ring.Put(open.Bytes());
    const qint64 newest = ring.address - 1;
    ring.Put(ImageBuilder::DataMarker());
    while (ring.address != 0x40000)
        ring.Put(ImageBuilder::ValueRun(0, 1, 101));
    emu.SetMemory(img.Bytes());
    const QByteArray memory = emu.Memory();

    StartWindow(&emu);
    dialogs.defaultAnswer = vbYes;
    w->Download->cmdDown[0]->click();
    const QStringList texts = InfoTexts();
    const QString kind = LoadResText(22111);
    // the open newest log, round the area's end up to the first log: its own page stored, the rest kept
    const QString rest = LoadResText(23301, kind, "0x" + QString::number((newest | 0xFF) + 1, 16).toUpper(), "~");
    EXPECT_EQ(texts.filter(rest.left(rest.indexOf('~'))).size(), 1) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.filter(LoadResText(22110, kind, "", "").left(10)).filter("could not be read").isEmpty())
        << "no record told as unreadable";
    // the two logs that may be the newest (the closed one's summary ends
    // before its samples do) keep their rests, their rows say how much
    const auto kept
        = db.Rows("Select KeptRest From Log_Head Where KeptRest > 0");
    ASSERT_EQ(kept.size(), 2);
    const QString bytes
        = QLocale().toString(kept[0][0].toLongLong() + kept[1][0].toLongLong());
    EXPECT_TRUE(texts.contains(LoadResText(23302, LoadResText(23453, "2", bytes))))
        << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(LoadResText(23454, LoadResText(22922, "1"))))
        << texts.join('|').toStdString();
    // As the line says: Instrument Information, then Clear Logger Data.
    w->Download->cmdDown[1]->click();
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[3]->isEnabled(); }));
    dialogs.asked.clear();
    dialogs.msgAnswers = { vbYes, vbNo };
    w->Download->cmdDown[3]->click();
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[1].text,
        LoadResText(23306, QString::fromLatin1(emu.Serial()), LoadResText(23452, "2", bytes)));
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);

    AutoLoad = AutoRemove = true;
    StayOffAfterPowerOff();
    RunAutomaticMode();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_EQ(emu.Memory(), memory);
    EXPECT_TRUE(InfoTexts().join('|').contains(LoadResText(23452, "2", bytes)))
        << InfoTexts().join('|').toStdString();
    EXPECT_FALSE(InfoTexts().join('|').contains(LoadResText(22922, "").trimmed()));
}
