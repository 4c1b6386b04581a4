// Settings reach only the instrument they were read from, one link operation
// runs at a time (the automatic mode's waits included), and an exit during a
// download waits for it: the real window against the emulator.
#include "BusyState.h"
#include "Database.h"
#include "InstrumentSession.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "GridCellEditor.h"
#include "ResText.h"
#include "RoadImage.h"
#include "SessionWindow.h"
#include "SetPanel.h"
#include "Settings.h"
#include "Zd4400Emulator.h"
#include "clsInstrument.h"
#include "frmFsDialog.h"
#include "DownloadPanel.h"
#include "frmMain.h"
#include "frmUpload.h"
#include "uclZdif.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int ReadFirstText = 9211;

class SettingsOwner : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        ASSERT_TRUE(emu.Start());
    }

    // The texts of the frames the instrument received, in order.
    QStringList Sent() const { return SentTexts(emu); }
    QStringList Writes() const { return Sent().filter(QStringLiteral(",W,")); }
    int Rows(const QString& sql) const { return db.Rows(sql).value(0).value(0).toInt(); }
    // The automatic mode runs, its transfer is over and the progress dialog
    // gone: it stores or waits before the clear or the power-off.
    bool AutomaticModeAfterTheTransfer() const
    {
        return w && w->Session->Running() && emu.ReceivedCount("EP,R") > 0 && BusyState() == 0
            && !w->Session->Upload();
    }

    Zd4400Emulator emu;
};

} // namespace

// A read, switched off, B connected but not read: nothing of A's reaches B;
// once B is read, Update sends B's changed values only.
TEST_F(SettingsOwner, UpdateWritesOnlyTheInstrumentReadInThisConnection)
{
    StartWindow(&emu);
    w->Download->cmdDown[1]->click();
    ASSERT_TRUE(w->Session->SettingsFromConnectedInstrument());
    w->cmdInst_Click(4);
    EXPECT_TRUE(w->Set->OptionEditable());
    EXPECT_EQ(w->Set->txtOption[0]->text(), "ZD4400-000123");

    // Power off; the next instrument to connect is B.
    InstrumentBAfterPowerOff(emu);
    dialogs.msgAnswers = { vbYes };
    w->Download->cmdDown[4]->click();
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return w->Download->cmdDown[0]->isEnabled(); }));
    emu.ClearReceived();

    // The Set panel shows nothing of A's as editable, and writes nothing.
    w->cmdInst_Click(4);
    EXPECT_FALSE(w->Set->OptionEditable());
    for (QLineEdit* box : w->Set->txtOption) {
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_FALSE(box->isEnabled());
    }
    EXPECT_FALSE(w->Set->cmbInterval->isEnabled());
    EXPECT_TRUE(w->Set->cmbStation->currentText().isEmpty());
    EXPECT_TRUE(w->Set->cmbStation->placeholderText().isEmpty()) << "not A's station ID";
    EXPECT_FALSE(w->Set->OptionEditor()->StartEdit(2, 1));

    // Update, Date/Time Set and the detail settings' OK are refused.
    const struct {
        const char* name;
        std::function<void()> click;
    } refused[] = {
        { "Update", [&] { w->Set->cmdOption[0]->click(); } },
        { "Date/Time Set", [&] { w->Set->cmdOption[1]->click(); } },
        { "detail OK", [&] {
             dialogs.modalAnswer = [](QDialog* d) {
                 auto* f = static_cast<frmFsDialog*>(d);
                 f->Activate();
                 f->SetListName(0, 5, QStringLiteral("Gate 5"));
                 f->cmdOK_Click();
                 return f->result();
             };
             w->Set->cmdOptionDisp_Click(5);
         } },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        dialogs.asked.clear();
        dialogs.msgAnswers = { vbYes, vbOK };
        r.click();
        ASSERT_FALSE(dialogs.asked.isEmpty());
        const auto told = std::find_if(dialogs.asked.begin(), dialogs.asked.end(),
            [](const ScriptedDialogs::Asked& a) { return a.text == LoadResText(ReadFirstText); });
        EXPECT_NE(told, dialogs.asked.end());
        for (const auto& a : dialogs.asked) {
            EXPECT_NE(a.text, LoadResText(5309)) << "no Update question";
            EXPECT_NE(a.text, LoadResText(5311)) << "no Upload Complete";
        }
    }
    EXPECT_EQ(w->Instrument().StationList(5), "STATION-5") << "the OK took nothing over";
    EXPECT_TRUE(Writes().isEmpty()) << Writes().join(" | ").toStdString();

    // B read: Update sends B's one changed value.
    w->Download->cmdDown[1]->click();
    w->cmdInst_Click(4);
    ASSERT_TRUE(w->Set->OptionEditable());
    EXPECT_EQ(w->Set->txtOption[0]->text(), "ZD4400-000999");
    EXPECT_EQ(w->Instrument().Intervals(), 60);
    w->Set->txtOption[2]->setText(QStringLiteral("NIGHT"));
    w->Set->txtOption_Validate(2);
    emu.ClearReceived();
    dialogs.asked.clear();
    dialogs.msgAnswers = { vbYes, vbOK };
    w->Set->cmdOption[0]->click();
    EXPECT_EQ(Writes(), (QStringList { "XZ,W,NIGHT           ", "DW,W," }));
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(5311));
    EXPECT_EQ(emu.Value("XS,R,****"), "****,STATION-B");
    EXPECT_EQ(emu.Value("XP,R,"), "003C");
}

// A hang-up after the read: the panel stops taking edits and Update is refused.
TEST_F(SettingsOwner, ADisconnectEndsTheReadsOwnership)
{
    StartWindow(&emu);
    w->Download->cmdDown[1]->click();
    w->cmdInst_Click(4);
    ASSERT_TRUE(w->Set->OptionEditable());
    emu.HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !w->uclZD4400->Connected(); }));
    EXPECT_FALSE(w->Session->SettingsFromConnectedInstrument());
    EXPECT_FALSE(w->Set->OptionEditable());
    EXPECT_FALSE(w->Set->txtOption[1]->isEnabled());
}

// Clicks during the automatic mode's waits: refused, nothing sent, the run's
// frames in their order.
TEST_F(SettingsOwner, CommandsDuringTheAutomaticModeAreRefused)
{
    RoadImage spec;
    emu.SetMemory(spec.Build());
    emu.SetValue("IN,R,", RoadImage::Serial().toLatin1());
    AutoLoad = true;
    QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [this](const QByteArray& f) {
        if (f.contains("RO,W"))
            emu.DropReplies("RC,R", -1);
    });
    // Every question that would come is answered Yes.
    dialogs.defaultAnswer = vbYes;
    bool clicked = false;
    int askedBefore = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clicked || !AutomaticModeAfterTheTransfer())
            return;
        // The transfer and the store steps are done: the mode waits before
        // switching the instrument off.
        clicked = true;
        askedBefore = dialogs.asked.size();
        w->Instrument().setUserID(QStringLiteral("NIGHT"));
        w->Set->cmdOption[0]->setEnabled(true);
        w->Set->cmdOption[1]->setEnabled(true);
        w->Download->cmdDown[3]->setEnabled(true);
        w->Set->cmdOption[0]->click();
        w->Set->cmdOption[1]->click();
        w->Download->cmdDown[3]->click();
    });
    poll.start(20);
    StartWindow(&emu, false);
    ASSERT_TRUE(PumpUntil([&] { return emu.PoweredOff() && !w->Session->Running(); }, 60000));
    poll.stop();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(dialogs.asked.size(), askedBefore) << "no question, no message";
    const QStringList sent = Sent();
    EXPECT_EQ(Writes(), QStringList { "RO,W," }) << sent.join(" | ").toStdString();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    // The last memory block is followed by the serial number check of the
    // download, the one before the power-off, a few memory blocks read again
    // and the power-off, nothing between.
    const qsizetype off = sent.indexOf("RO,W,");
    qsizetype proof = off;
    while (proof > 0 && sent[proof - 1].startsWith("EP,R"))
        --proof;
    ASSERT_GE(proof, 3) << sent.join(" | ").toStdString();
    EXPECT_GT(off - proof, 0) << "the memory found again";
    EXPECT_LE(off - proof, 21) << "a few blocks";
    EXPECT_EQ(sent[proof - 1], "IN,R,");
    EXPECT_EQ(sent[proof - 2], "IN,R,");
    EXPECT_TRUE(sent[proof - 3].startsWith("EP,R"));
}

// Exit (the close box) during a download: the transfer is cancelled, the lock
// is held until nothing more is written, and then the window goes.
TEST_F(SettingsOwner, ExitDuringADownloadWaitsForItsEnd)
{
    RoadImage spec;
    emu.SetMemory(spec.Build());
    emu.SetValue("IN,R,", RoadImage::Serial().toLatin1());
    StartWindow(&emu);
    const QString lock = LockFilePathFor(DatabasePath);
    ASSERT_TRUE(QFileInfo::exists(lock));
    int blocks = 0;
    bool lockedAfterClose = false;
    bool closedAtOnce = true;
    const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        if (!f.contains("EP,R") || ++blocks != 3)
            return;
        dialogs.msgAnswers = { vbYes };
        w->close();
        closedAtOnce = !w->isVisible();
        lockedAfterClose = DatabaseLockHeld() && QFileInfo::exists(lock);
    });
    w->Download->cmdDown[0]->click();
    QObject::disconnect(hook);
    ASSERT_GE(blocks, 3);
    EXPECT_FALSE(closedAtOnce) << "the window waits for the download";
    EXPECT_TRUE(lockedAfterClose);
    ASSERT_TRUE(PumpUntil([&] { return w->Unloaded(); }));
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(lock));
    EXPECT_EQ(Rows("Select Count(*) From Log_Head"), 0) << "the cancelled transfer stored nothing";
    EXPECT_EQ(dialogs.asked.size(), 1) << "End ? once";
}

// ---- the instrument changed behind the open port ------------------------------

namespace {

constexpr int OwnerNotTheOneReadText = 9212;
const QByteArray InstrumentBSerial = "ZD4400-000999";

class InstrumentSwap : public SettingsOwner {
protected:
    void SetUp() override
    {
        SettingsOwner::SetUp();
        SetAppDialogs(&questions);
        memoryB = QByteArray(148093, 'B');
        emu.SetOtherInstrument(InstrumentBSerial, memoryB);
        memoryB = emu.OtherMemory();
    }

    // Started on A and its information read; the lines follow the emulator's.
    void StartAndRead()
    {
        StartWindow(&emu);
        FollowEmulatorLines(*w->uclZD4400, emu);
        questions.msgAnswers.clear();
        w->Download->cmdDown[1]->click();
        ASSERT_TRUE(w->Session->SettingsFromConnectedInstrument());
        emu.ClearReceived();
        questions.asked.clear();
    }
    // The refusal line naming both serial numbers, in red.
    bool RefusalShown(const QString& onWire, const QString& read) const
    {
        QString text = LoadResText(OwnerNotTheOneReadText, onWire, read);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return InfoLines().contains(InfoLine { text, InstrumentSession::Failure });
    }
    // The cable moved to B with the lines dropping and rising on the way:
    // the link has seen them down and up again.
    void MoveCableWithLines()
    {
        emu.SetLines(0);
        ASSERT_TRUE(PumpUntil([&] { return !w->uclZD4400->Connected(); }));
        emu.SwapInstrument();
        emu.SetLines(16 | 32);
        ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->ConnectState() != ConnectOffline; }));
    }
    QuestionDialogs questions;
    QByteArray memoryB;
};

} // namespace

// Automatic mode with removal: A downloads completely; in the wait before the
// clear the cable moves to B. B keeps its memory, A is not told cleared, the
// run ends failed in red.
TEST_F(InstrumentSwap, AutomaticRemovalClearsNothingWhenTheCableMovedBeforeTheClear)
{
    RoadImage spec;
    const QByteArray memoryA = spec.Build();
    emu.SetMemory(memoryA);
    emu.SetValue("IN,R,", RoadImage::Serial().toLatin1());
    AutoLoad = AutoRemove = true;
    bool swapped = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (swapped || !AutomaticModeAfterTheTransfer())
            return;
        swapped = true;
        emu.SwapInstrument();
    });
    poll.start(20);
    StartWindow(&emu, false);
    ASSERT_TRUE(PumpUntil([&] { return swapped && !w->Session->Running(); }, 60000));
    poll.stop();

    EXPECT_EQ(emu.Serial(), InstrumentBSerial);
    EXPECT_EQ(emu.Memory(), memoryB) << "B's logs are kept";
    EXPECT_EQ(emu.OtherMemory(), memoryA) << "A was not cleared either";
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_EQ(emu.ReceivedCount("RO,W"), 0);
    EXPECT_TRUE(RefusalShown(QString::fromLatin1(InstrumentBSerial), RoadImage::Serial()))
        << InfoTexts().join('|').toStdString();
    EXPECT_TRUE(InfoLines().contains(InfoLine { KeptLine(RoadImage::Serial(), 22925), InstrumentSession::Failure }));
    EXPECT_FALSE(InfoTexts().contains(Line(5434))) << "A is not told cleared";
    EXPECT_FALSE(InfoTexts().contains(Line(22712, RoadImage::Serial())));
    EXPECT_EQ(SerialLogCount(Line(5557).left(20)), 0);
    EXPECT_GT(SerialLogCount(Line(5511).left(30)), 0);
    EXPECT_GT(Rows("Select Count(*) From Log_Head"), 0) << "A's logs are stored";
}

// The manual clear, Update and Date/Time Set: the cable moves to B while
// their question is open (behind the open port, or with the lines dropping
// and rising); Yes sends nothing to B.
TEST_F(InstrumentSwap, NothingReachesAnInstrumentSwappedWhileTheQuestionIsOpen)
{
    const struct {
        const char* name;
        QString question;
        std::function<void(frmMain&)> click;
        QList<int> answers = { vbYes, vbOK };
    } commands[] = {
        // Yes to the clear of an instrument not downloaded in this connection, too
        { "Clear", LoadResText(5343), [](frmMain& m) { m.Download->cmdDown[3]->click(); }, { vbYes, vbYes, vbOK } },
        { "Update", LoadResText(5309), [](frmMain& m) {
             m.Instrument().setUserID(QStringLiteral("NIGHT"));
             m.Set->cmdOption[0]->click();
         } },
        { "Date/Time Set", LoadResText(5309), [](frmMain& m) { m.Set->cmdOption[1]->click(); } },
    };
    StartWindow(&emu);
    FollowEmulatorLines(*w->uclZD4400, emu);
    for (const bool lines : { false, true }) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.name) + (lines ? ", lines dropped and raised" : ", behind the open port"));
            // A on the cable, read in this connection.
            ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); }));
            const QByteArray memoryA = emu.Memory();
            questions.msgAnswers.clear();
            w->Download->cmdDown[1]->click();
            ASSERT_TRUE(w->Session->SettingsFromConnectedInstrument());
            w->cmdInst_Click(4);
            emu.ClearReceived();
            w->Download->rtbLog->clear();
            questions.asked.clear();
            int polls = -1;
            int pollsWhileOpen = -1;
            questions.whileOpen = [&](const QString& text) {
                if (text != c.question || polls >= 0)
                    return;
                polls = emu.ReceivedCount("RC,R");
                if (lines)
                    MoveCableWithLines();
                else
                    emu.SwapInstrument();
                pollsWhileOpen = emu.ReceivedCount("RC,R");
            };
            questions.msgAnswers = c.answers;
            c.click(*w);
            questions.whileOpen = nullptr;
            ASSERT_GE(polls, 0) << "the question was asked";
            ASSERT_EQ(emu.Serial(), InstrumentBSerial);
            EXPECT_TRUE(Writes().isEmpty()) << Writes().join(" | ").toStdString();
            EXPECT_EQ(emu.Memory(), memoryB);
            EXPECT_EQ(emu.Value("XZ,R,"), "USER-0999");
            for (const auto& a : questions.asked)
                EXPECT_NE(a.text, LoadResText(5311)) << "no Upload Complete";
            EXPECT_FALSE(w->Session->SettingsFromConnectedInstrument()) << "B must be read first";
            if (lines) {
                // No connect poll while the question was open (the clear
                // waits for the link after it).
                EXPECT_EQ(pollsWhileOpen, polls);
            } else {
                EXPECT_EQ(Sent(), QStringList { "IN,R," }) << "one exchange: the check";
                EXPECT_TRUE(
                    RefusalShown(QString::fromLatin1(InstrumentBSerial), QStringLiteral("ZD4400-000123")))
                    << InfoTexts().join('|').toStdString();
            }
            // The cable back on A for the next case.
            emu.SwapInstrument();
            EXPECT_EQ(emu.Memory(), memoryA);
        }
    }
}

// A refused user ID or station ID write: the upload fails in red, its flag
// stays, and the next Update sends it again.
TEST_F(InstrumentSwap, ARefusedIdWriteFailsTheUploadAndIsSentAgain)
{
    const struct {
        const char* head;
        std::function<void(clsInstrument&)> change;
        std::function<bool(const clsInstrument&)> flagged;
        QByteArray readKey;
        QByteArray stored;
    } cases[] = {
        { "XZ,W", [](clsInstrument& in) { in.setUserID(QStringLiteral("NIGHT")); },
            [](const clsInstrument& in) { return in.Change_UserID(); }, "XZ,R,", "NIGHT           " },
        { "XS,W", [](clsInstrument& in) { in.setStationID(QStringLiteral("GATE 7")); },
            [](const clsInstrument& in) { return in.Change_StationID(); }, "XS,R,****", "****,GATE 7          " },
    };
    StartAndRead();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        clsInstrument& in = w->Instrument();
        const QByteArray before = emu.Value(c.readKey);
        c.change(in);
        emu.RefuseWrites(c.head, -1);
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        questions.asked.clear();
        questions.msgAnswers = { vbYes, vbOK };
        w->Set->cmdOption[0]->click();
        EXPECT_EQ(emu.Value(c.readKey), before);
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(9201), InstrumentSession::Failure }))
            << InfoTexts().join('|').toStdString();
        EXPECT_TRUE(c.flagged(in)) << "kept for the next Update";
        for (const auto& a : questions.asked)
            EXPECT_NE(a.text, LoadResText(5311)) << "no Upload Complete";
        EXPECT_EQ(emu.ReceivedCount("DW,W"), 0) << "no commit after a refused write";

        // The instrument takes it now: the next Update sends it again.
        emu.ClearFaults();
        emu.ClearReceived();
        questions.asked.clear();
        questions.msgAnswers = { vbYes, vbOK };
        w->Set->cmdOption[0]->click();
        EXPECT_EQ(emu.ReceivedCount(c.head), 1);
        EXPECT_EQ(emu.Value(c.readKey), c.stored);
        EXPECT_FALSE(c.flagged(in));
        EXPECT_EQ(questions.asked.last().text, LoadResText(5311));
    }
}

// After a reconnect the Download panel and the Set panel show nothing of the
// instrument read before, until this connection's information read.
TEST_F(InstrumentSwap, PanelsShowNothingReadBeforeAReconnect)
{
    StartAndRead();
    w->cmdInst_Click(4);
    const auto shownIds = [&] {
        return QStringList { w->Download->lblStatus[5]->text(), w->Download->lblStatus[6]->text(), w->Download->lblStatus[7]->text() };
    };
    EXPECT_EQ(shownIds(), (QStringList { "ZD4400-000123", "STATION-01", "USER-0001" }));
    EXPECT_EQ(w->Set->vfgOption->TextMatrix(2, 1), "10.0");
    EXPECT_EQ(w->Set->vfgOption->TextMatrix(2, 2), "20.0");

    MoveCableWithLines();
    ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected(); }));
    EXPECT_EQ(shownIds(), (QStringList { QString(), QString(), QString() }));
    // The grid as before any read: dashes, not A's alarm points.
    EXPECT_EQ(w->Set->vfgOption->TextMatrix(2, 1), "-----");
    EXPECT_EQ(w->Set->vfgOption->TextMatrix(2, 2), "-----");
    for (QLineEdit* box : w->Set->txtOption) {
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_FALSE(box->isEnabled());
    }

    // B read: B's identity.
    w->Download->cmdDown[1]->click();
    EXPECT_EQ(
        shownIds(), (QStringList { QString::fromLatin1(InstrumentBSerial), "STATION-0999", "USER-0999" }));
    EXPECT_EQ(w->Set->txtOption[0]->text(), QString::fromLatin1(InstrumentBSerial));
}
