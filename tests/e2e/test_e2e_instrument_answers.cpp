// What the instrument answered is told as it is: a setting it did not take,
// a refused command on the panel where it was clicked, an unplug during the
// clear, lines that drop while the clear question is open, a long clear, and
// an instrument that stays off once switched off. The real window against
// the emulator.
#include "Database.h"
#include "DownloadPanel.h"
#include "InstrumentSession.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "ResText.h"
#include "RoadImage.h"
#include "SessionWindow.h"
#include "SetPanel.h"
#include "Settings.h"
#include "Zd4400Emulator.h"
#include "clsInstrument.h"
#include "frmMain.h"
#include "frmOpen.h"
#include "uclZdif.h"

#include <QFile>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class InstrumentAnswers : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        SetAppDialogs(&questions);
        ASSERT_TRUE(emu.Start());
    }
    void TearDown() override
    {
        ClearDelay = 0;
        SessionWindowTest::TearDown();
    }

    // Started and the instrument's information read (the Set panel editable).
    void StartAndRead()
    {
        StartWindow(&emu);
        questions.msgAnswers.clear();
        w->Download->cmdDown[1]->click();
        ASSERT_TRUE(w->Session->SettingsFromConnectedInstrument());
        w->cmdInst_Click(4);
        emu.ClearReceived();
        questions.asked.clear();
        w->Download->rtbLog->clear();
    }
    // The message boxes shown since the last clear of asked, critical ones only.
    QStringList CriticalBoxes() const
    {
        QStringList out;
        for (const auto& a : questions.asked)
            if ((a.style & 0x70) == vbCritical)
                out << a.text;
        return out;
    }
    bool UploadCompleteShown() const
    {
        for (const auto& a : questions.asked)
            if (a.text == LoadResText(5311))
                return true;
        return false;
    }
    // Lines of the information box that suggest another instrument on the cable.
    QStringList SwapLines() const
    {
        QStringList out;
        for (const int id : { 9212, 9216, 9466, 9467 }) {
            const QString head = Line(id).left(25);
            for (const QString& t : InfoTexts())
                if (t.startsWith(head))
                    out << t;
        }
        return out;
    }

    QuestionDialogs questions;
    Zd4400Emulator emu;
};

} // namespace

// The instrument echoes another alarm point than the one sent, every time:
// after its three passes the upload fails in red naming the setting, its
// flags stay, and the next Update sends it again.
TEST_F(InstrumentAnswers, AlarmPointNotTakenFailsInRedAndIsSentAgain)
{
    StartAndRead();
    clsInstrument& in = w->Instrument();
    in.setAlarm(0, 30);
    ASSERT_TRUE(in.Change_Alarm(0));
    emu.ReplaceReply("A2,W", Zd4400Emulator::Frame("A2,W, 31.0,*****,*****,*****,*****", 4), -1);
    questions.msgAnswers = { vbYes, vbOK };
    w->Set->cmdOption[0]->click();

    EXPECT_EQ(emu.ReceivedCount("A2,W"), 3);
    EXPECT_EQ(emu.ReceivedCount("DW,W"), 1) << "the commit as before";
    EXPECT_TRUE(in.Change_Alarm(0)) << "the flag stays";
    EXPECT_FALSE(UploadCompleteShown());
    const QString notTaken = LoadResText(9461, LoadResText(5651));
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(9201), Red })) << InfoTexts().join('|').toStdString();
    EXPECT_TRUE(InfoLines().contains(InfoLine { notTaken, Red })) << InfoTexts().join('|').toStdString();
    EXPECT_FALSE(InfoTexts().contains(Line(5429))) << "not reported complete";
    ASSERT_EQ(CriticalBoxes().size(), 1);
    EXPECT_TRUE(CriticalBoxes().first().contains(notTaken)) << CriticalBoxes().first().toStdString();
    EXPECT_GE(SerialLogCount("---Instrument Upload Failed---"), 1);

    // The instrument takes it now: the next Update sends it once more.
    emu.ClearFaults();
    emu.ClearReceived();
    questions.asked.clear();
    questions.msgAnswers = { vbYes, vbOK };
    w->Set->cmdOption[0]->click();
    EXPECT_EQ(emu.ReceivedCount("A2,W"), 1);
    EXPECT_FALSE(in.Change_Alarm(0));
    EXPECT_TRUE(UploadCompleteShown());
    EXPECT_TRUE(emu.Value("A2,R,").startsWith(" 30.0")) << emu.Value("A2,R,").constData();
}

// A command of the Set panel that fails or is refused is told on the Set
// panel (a box, as its success is), not only in the Download panel's box.
TEST_F(InstrumentAnswers, RefusedSetPanelCommandsAreToldOnTheSetPanel)
{
    const struct {
        const char* name;
        std::function<void(frmMain&)> prepare;
        int button;
        QString told;
    } cases[] = {
        { "Update, the user ID refused",
            [this](frmMain& m) {
                m.Instrument().setUserID(QStringLiteral("NIGHT"));
                emu.RefuseWrites("XZ,W", -1);
            },
            0, LoadResText(9461, QStringLiteral("User ID")) },
        { "Date/Time Set refused", [this](frmMain&) { emu.RefuseWrites("HC,W", -1); }, 1, Line(9202) },
    };
    StartAndRead();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu.ClearFaults();
        questions.asked.clear();
        c.prepare(*w);
        questions.msgAnswers = { vbYes, vbOK };
        w->Set->cmdOption[c.button]->click();
        EXPECT_FALSE(UploadCompleteShown());
        ASSERT_EQ(CriticalBoxes().size(), 1);
        EXPECT_TRUE(CriticalBoxes().first().contains(c.told)) << CriticalBoxes().first().toStdString();
    }
}

// Update finds another instrument on the cable: refused, told on the Set
// panel, and the panel no longer shows the settings typed for the one read.
TEST_F(InstrumentAnswers, UpdateRefusedForAnotherInstrumentShowsNotRead)
{
    emu.SetOtherInstrument("ZD4400-000999", QByteArray());
    StartAndRead();
    w->Instrument().setUserID(QStringLiteral("NIGHT"));
    w->Set->FillOptionPanel();
    ASSERT_EQ(w->Set->txtOption[2]->text(), "NIGHT");
    emu.SwapInstrument();
    questions.msgAnswers = { vbYes, vbOK };
    w->Set->cmdOption[0]->click();
    EXPECT_EQ(SentTexts(emu).filter(",W,").size(), 0);
    EXPECT_FALSE(UploadCompleteShown());
    const QString refusal
        = LoadResText(9212, QStringLiteral("ZD4400-000999"), QStringLiteral("ZD4400-000123"));
    ASSERT_EQ(CriticalBoxes().size(), 1);
    EXPECT_EQ(CriticalBoxes().first(), refusal.trimmed());
    for (QLineEdit* box : w->Set->txtOption)
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    EXPECT_FALSE(w->Set->OptionEditable());
}

// The cable is pulled while the instrument erases its memory (the manual
// clear and the automatic mode's): the loss is told at once, and no later
// line suggests that another instrument is on the cable.
TEST_F(InstrumentAnswers, UnplugDuringTheClearIsToldAtOnceWithoutASwap)
{
    for (const bool automatic : { false, true }) {
        SCOPED_TRACE(automatic ? "automatic mode" : "Clear Logger Data");
        if (w) {
            w->Unload();
            w.reset();
            ReleaseDatabaseLock();
            ReleaseInstanceLock();
            QFile::remove(db.filePath("ZD4400.ini"));
            ASSERT_TRUE(emu.Start());
        }
        emu.SetClearPolls(100000);
        emu.ClearReceived();
        bool pulled = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!pulled && emu.ReceivedCount("XC,C") > 0) {
                emu.HangUp();
                pulled = true;
            }
        });
        watch.start(5);
        AutoLoad = AutoRemove = automatic;
        // The serial log as the window started it.
        int failedBefore = 0;
        if (automatic) {
            StartWindow(&emu, false);
            failedBefore = SerialLogCount("Data Remove Failed");
        } else {
            StartWindow(&emu);
            failedBefore = SerialLogCount("Data Remove Failed");
            w->Download->cmdDown[1]->click();
            questions.msgAnswers = { vbYes, vbYes }; // the clear, then: not downloaded in this connection
            QTimer::singleShot(0, [&] { w->Download->cmdDown[3]->click(); });
        }
        const QString loss = LoadResText(20026, emu.PortPath());
        ASSERT_TRUE(PumpUntil([&] { return pulled && InfoTexts().contains(loss); }, 60000))
            << InfoTexts().join('|').toStdString();
        ASSERT_TRUE(PumpUntil([&] { return !w->Session->Running(); }, 60000));
        watch.stop();
        // The clear was sent and its end never confirmed: not told as failed.
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(22684), Red }))
            << InfoTexts().join('|').toStdString();
        // Told as the link saw the hang-up, before the clear's poll ended:
        // not after a reply time-out, which would end the poll first.
        EXPECT_LT(InfoTexts().indexOf(loss), InfoTexts().indexOf(Line(22684))) << InfoTexts().join('|').toStdString();
        EXPECT_FALSE(InfoTexts().contains(Line(5435)));
        EXPECT_TRUE(SwapLines().isEmpty()) << SwapLines().join('|').toStdString();
        EXPECT_FALSE(InfoTexts().join('|').contains(Line(9465).left(20))) << "the loss was told already";
        EXPECT_EQ(SerialLogCount("Data Remove Failed"), failedBefore + 1) << "written once";
        EXPECT_EQ(emu.ReceivedCount("RO,W"), 0);
        AutoLoad = AutoRemove = false;
    }
}

// The handshake lines drop while the clear question is open and rise once
// the program goes on after Yes: the clear waits for the link instead of
// telling "No Response", and the instrument, connected anew, is checked
// before anything is written to it.
TEST_F(InstrumentAnswers, LinesBackSoonAfterTheClearQuestionAreWaitedFor)
{
    StartWindow(&emu);
    FollowEmulatorLines(*w->uclZD4400, emu);
    w->Download->cmdDown[1]->click();
    ASSERT_TRUE(w->Download->cmdDown[3]->isEnabled());
    w->Download->rtbLog->clear();
    emu.ClearReceived();
    questions.whileOpen = [&](const QString& text) {
        if (text != LoadResText(5343))
            return;
        emu.SetLines(0);
        ASSERT_TRUE(PumpUntil([&] { return !w->uclZD4400->Connected(); }));
        // at the program's first events after Yes (a time here would be
        // stretched by a busy machine past the program's wait)
        QTimer::singleShot(0, [&] { emu.SetLines(16 | 32); });
    };
    questions.msgAnswers = { vbYes, vbYes }; // the clear, then: not downloaded in this connection
    w->Download->cmdDown[3]->click();
    questions.whileOpen = nullptr;
    EXPECT_TRUE(w->uclZD4400->Connected());
    EXPECT_FALSE(InfoTexts().contains(Line(5436))) << InfoTexts().join('|').toStdString();
    EXPECT_EQ(emu.ReceivedCount("IN,R"), 1) << "the instrument on the wire is checked";
    // Connected anew: it must be read again before its memory is cleared.
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5435), Red })) << InfoTexts().join('|').toStdString();
}

// A clear that takes the instrument a while shows that it runs, with its
// elapsed time; "--- Data Remove Finished---." is written once.
TEST_F(InstrumentAnswers, LongClearShowsItIsRunningAndFinishesOnce)
{
    StartWindow(&emu);
    w->Download->cmdDown[1]->click();
    ClearDelay = 10; // a poll a second
    emu.SetClearPolls(4);
    questions.msgAnswers = { vbYes, vbYes }; // the clear, then: not downloaded in this connection
    w->Download->cmdDown[3]->click();
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5434), QColor(0, 192, 0) }))
        << InfoTexts().join('|').toStdString();
    const QString head = LoadResText(9469, QString()).left(20);
    const QStringList running = InfoTexts().filter(head);
    ASSERT_EQ(running.size(), 1) << InfoTexts().join('|').toStdString();
    EXPECT_TRUE(running.first().contains("00:00:0")) << running.first().toStdString();
    EXPECT_FALSE(running.first().contains("00:00:00")) << running.first().toStdString();
    EXPECT_EQ(SerialLogCount(Line(5557)), 1);
}

// The automatic mode with removal: cleared and switched off once. Switched
// off, the instrument answers nothing (its lines down), so the mode does not
// run again until the instrument is switched on; the finished line is
// written once.
TEST_F(InstrumentAnswers, SwitchedOffInstrumentStaysSilentAndTheAutomaticModeRunsOnce)
{
    emu.SetMemory(RoadImage().Build());
    emu.SetValue("IN,R,", RoadImage::Serial().toLatin1());
    AutoLoad = AutoRemove = true;
    StartWindow(&emu, false);
    FollowEmulatorLines(*w->uclZD4400, emu);
    ASSERT_TRUE(PumpUntil([&] { return emu.PoweredOff() && !w->Session->Running(); }, 60000));
    EXPECT_EQ(SerialLogCount(Line(5557)), 1);
    // The port opened again, and more of the link's ticks than seeing the
    // lines, polling and connecting would take.
    ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->PortOpen(); }));
    w->uclZD4400->WaitTicks(40);
    EXPECT_EQ(emu.ReceivedCount("RO,W"), 1);
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
    EXPECT_EQ(SerialLogCount(Line(5501).left(30)), 1);

    // The power key: it connects and the automatic mode runs once more.
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return emu.ReceivedCount("RO,W") == 2 && !w->Session->Running(); }, 60000));
    AutoLoad = AutoRemove = false;
}
