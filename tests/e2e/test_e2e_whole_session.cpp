// One working session as a user goes through it, against the emulator: read,
// download without removal, Update of one setting, Date/Time Set, the
// automatic mode once with removal, power off. Each command's writes reach
// the instrument in their order. With ZD4400_SESSION_DUMP naming a folder,
// the frames the instrument received and the serial log are kept there, so
// two builds can be compared frame by frame.
#include "DownloadPanel.h"
#include "InstrumentSession.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "RoadImage.h"
#include "SerialLog.h"
#include "SessionWindow.h"
#include "SetPanel.h"
#include "Settings.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "uclZdif.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class WholeSession : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        ASSERT_TRUE(emu.Start());
        emu.SetMemory(RoadImage().Build());
        emu.SetValue("IN,R,", RoadImage::Serial().toLatin1());
        emu.SetValue("XZ,R,", RoadImage::User().toLatin1());
        emu.SetValue("XS,R,****", "****," + RoadImage::Station().toLatin1());
    }

    void TearDown() override
    {
        Keep();
        SessionWindowTest::TearDown();
    }

    // Switched off by the program and idle.
    bool SwitchedOff() const { return emu.PoweredOff() && !w->Session->Running(); }
    // Connected and idle.
    bool Ready() const { return w->uclZD4400->Connected() && !w->Session->Running() && !emu.PoweredOff(); }

    void Keep() const
    {
        const QString dump = qEnvironmentVariable("ZD4400_SESSION_DUMP");
        if (dump.isEmpty())
            return;
        QDir().mkpath(dump);
        QFile frames(QDir(dump).filePath(QStringLiteral("frames.txt")));
        ASSERT_TRUE(frames.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The connect poll's count follows the clock: only the other frames.
        for (const QString& f : SentTexts(emu))
            if (!f.startsWith(QLatin1String("RC,R")))
                frames.write(f.toLatin1() + '\n');
        ASSERT_TRUE(frames.flush());
        QFile::remove(QDir(dump).filePath(QStringLiteral("SerialLog.log")));
        ASSERT_TRUE(QFile::copy(SerialLogPath(), QDir(dump).filePath(QStringLiteral("SerialLog.log"))));
    }

    Zd4400Emulator emu;
};

} // namespace

TEST_F(WholeSession, EveryCommandsWritesReachTheInstrumentInOrder)
{
    StartWindow(&emu);
    w->Download->cmdDown[1]->click(); // read
    w->Download->cmdDown[2]->click(); // download, nothing removed
    ASSERT_GT(Rows("Select Count(*) From Log_Head"), 0);

    w->cmdInst_Click(4);
    ASSERT_TRUE(w->Set->OptionEditable());
    w->Set->txtOption[2]->setText(QStringLiteral("NIGHT"));
    w->Set->txtOption_Validate(2);
    dialogs.msgAnswers = { vbYes, vbOK };
    w->Set->cmdOption[0]->click(); // Update
    dialogs.msgAnswers = { vbYes, vbOK };
    w->Set->cmdOption[1]->click(); // Date/Time Set

    w->cmdInst_Click(0);
    dialogs.msgAnswers = { vbYes };
    w->Download->chkAutoLoad[0]->click();
    dialogs.msgAnswers = { vbYes };
    w->Download->chkAutoLoad[1]->click();
    ASSERT_TRUE(AutoLoad && AutoRemove);
    dialogs.msgAnswers = { vbYes };
    w->Download->cmdDown[4]->click(); // power off: the next connect runs the automatic mode
    ASSERT_TRUE(PumpUntil([&] { return SwitchedOff(); }, 60000));
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return emu.ReceivedCount("RO,W") == 2 && SwitchedOff(); }, 60000));
    w->cmdInst_Click(0);
    dialogs.msgAnswers = { vbYes };
    w->Download->chkAutoLoad[0]->click();
    ASSERT_FALSE(AutoLoad);
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return Ready(); }, 60000));
    dialogs.msgAnswers = { vbYes };
    w->Download->cmdDown[4]->click();
    ASSERT_TRUE(PumpUntil([&] { return emu.ReceivedCount("RO,W") == 3 && SwitchedOff(); }, 60000));

    QStringList writes;
    for (const QString& f : SentTexts(emu))
        if (f.contains(QLatin1String(",W,")) && !f.startsWith(QLatin1String("RC,")))
            writes << f.section(QLatin1Char(','), 0, 1);
    writes.removeDuplicates();
    EXPECT_EQ(writes, (QStringList { "XZ,W", "DW,W", "HC,W", "RO,W", "XC,W" })) << writes.join(' ').toStdString();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1);
    EXPECT_EQ(emu.Value("XZ,R,").trimmed(), "NIGHT");
}
