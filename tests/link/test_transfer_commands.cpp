// Instrument commands against the emulator: information read, settings
// write with its echo passes, clock, data clear, power-off, zero and span,
// and the dump list.
#include "Language.h"
#include "Settings.h"
#include "TestUtil.h"
#include "TransferLinkFixture.h"
#include "clsInstrument.h"

#include <QScopeGuard>
#include <QTimer>

#include <atomic>

namespace {

// Runs one real link against the emulator and judges each command from both ends: the frames the
// emulator received, in order, and what is left in the model, the link status and the log. The
// tests share the pattern of preparing inst and the emulator's replies or faults, calling a link
// command, then comparing Sent(). Model setters raise change flags, and a settings write picks its
// frames from those flags and lowers the ones the instrument confirmed. Write tests therefore call
// ClearChangeFlags first, and ClearReceived separates the exchanges of one step from the next.
class CommandTest : public TransferLinkTest {
protected:
    // The link gets the model before the base SetUp runs, so whatever the base does with the link
    // already finds an instrument set.
    void SetUp() override
    {
        link.setInstrument(&inst);
        TransferLinkTest::SetUp();
    }
    // The link is given this object's address, so it has to stay in place while a test uses the
    // link.
    clsInstrument inst;
};

} // namespace

// The 156 frames are 4 leading reads, 20 further ones, 128 station entries and 4 closing reads.
// Entry n of the station table sits at index 24 + n: 24 is 0000, 34 is 000A, 151 is 007F.
TEST_F(CommandTest, InformationReadSendsTheTableAndFillsTheModel)
{
    inst.setAlarmMode(7); // cleared by the read
    // Table entries are addressed in hexadecimal, so 000A is the entry that StationList(10)
    // returns below.
    emu.SetValue("XS,R,000A", "000A,TEN-STATION");
    QStringList messages;
    QObject::connect(&link, &uclZdif::InstMessage, [&](const QString& m) { messages << m; });
    ASSERT_TRUE(link.GetInstrument(&inst));
    EXPECT_EQ(link.Status(), LinkCompleted);

    const QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 156);
    EXPECT_EQ(sent.mid(0, 4), (QStringList { "VP,R,", "XZ,R,", "XS,R,****", "IN,R," }));
    EXPECT_EQ(sent.at(24), "XS,R,0000");
    EXPECT_EQ(sent.at(34), "XS,R,000A");
    EXPECT_EQ(sent.at(151), "XS,R,007F");
    EXPECT_EQ(sent.mid(152), (QStringList { "BJ,R,", "BK,R,", "BL,R,", "BV,R," }));

    EXPECT_EQ(inst.SerialNo().trimmed(), "ZD4400-000123");
    EXPECT_EQ(inst.UserID().trimmed(), "USER-0001");
    EXPECT_EQ(inst.StationList(10).trimmed(), "TEN-STATION");
    EXPECT_EQ(inst.AlarmMode(), 1);
    EXPECT_EQ(inst.GasName(0).trimmed(), "CH4");
    // setAlarmMode above raised this flag. A read has to leave it down, or the next settings write
    // would send back a value that came from the instrument.
    EXPECT_FALSE(inst.Change_AlarmMode());

    emu.ClearReceived();
    EXPECT_TRUE(link.GetLatestHistory(&inst));
    EXPECT_TRUE(link.GetLatestBumpHistory(&inst));
    EXPECT_EQ(Sent(), (QStringList { "SO,R,", "BO,R," }));
}

// With no retries and every VP,R reply dropped, exactly one frame goes out, which shows that the
// read does not carry on to XZ,R after a failure.
TEST_F(CommandTest, InformationReadStopsAtTheFirstFailure)
{
    AnswersMayNotCome();
    link.setRetry(0);
    emu.DropReplies("VP,R", -1);
    inst.setSerialNo("OLD");
    EXPECT_FALSE(link.GetInstrument(&inst));
    EXPECT_EQ(Sent(), QStringList { "VP,R," });
    EXPECT_EQ(link.Status(), LinkFailed);
    // The earlier serial number is gone although nothing was read, so a failed read cannot pass
    // for the previous instrument's data.
    EXPECT_NE(inst.SerialNo(), "OLD");

    emu.ClearFaults();
    emu.DropReplies("SO,R", -1);
    EXPECT_FALSE(link.GetLatestHistory(&inst));
    // Unlike the full read, which ends in LinkFailed, a failed history read leaves the link ready
    // for the next command.
    EXPECT_EQ(link.Status(), LinkReady);
    EXPECT_FALSE(link.GetInstrument(nullptr));
}

// The frames follow the link's own order, not the order of the setter calls: the station name is
// set first here but goes out last before the DW,W commit.
TEST_F(CommandTest, SettingsWriteSendsExactlyTheFlaggedFrames)
{
    inst.ClearChangeFlags();
    EXPECT_FALSE(link.SetInstrument(&inst)); // nothing flagged: nothing sent
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(LogLines().last().contains("---Instrument Upload Finished---"));

    inst.setStationList(10, "NORTH GATE");
    // 3600 is framed as four hexadecimal digits, 0E10.
    inst.setConfermation(3600);
    inst.setWarning(0, 50);
    // Zero decimals make the warning 50 go out as "   50", five characters wide; with one decimal,
    // 25 becomes " 25.0" in the locale test.
    inst.setGasPoint(0, 0);
    // A value of -101 is framed as five asterisks, so one frame carries all five channels even
    // when a single one has a real value.
    for (int ch = 1; ch < 5; ++ch)
        inst.setWarning(ch, -101);
    // One changed bump setting sends the whole BU,W frame; the other three fields are filled from
    // the model's current values.
    inst.setBumpTime(30);
    ASSERT_TRUE(link.SetInstrument(&inst));
    EXPECT_EQ(Sent(),
        (QStringList { "XB,W,0E10",
            QString("BU,W,30,%1,%2,%3")
                .arg(inst.BumpThreshold())
                .arg(inst.BumpFailCalTime())
                .arg(inst.BumpFailAfter()),
            "A1,W,   50,*****,*****,*****,*****", "XS,W,000A,NORTH GATE      ", "DW,W," }));
    EXPECT_FALSE(inst.Change_StationList(10));
    EXPECT_FALSE(inst.Change_Confermation());
    EXPECT_FALSE(inst.Change_Warn(0));
    EXPECT_FALSE(inst.Change_BumpTime());
    EXPECT_TRUE(inst.Change_GasPoint(0)); // never written here
    EXPECT_TRUE(LogLines().last().contains("---Instrument Upload Finished---"));
}

// A wrong echo differs from a missing answer: the frame is repeated, then the run goes on with the
// remaining writes, and only the final result and the kept flag show that the value was not taken.
TEST_F(CommandTest, EchoMismatchRepeatsThreeTimesAndKeepsTheFlags)
{
    inst.ClearChangeFlags();
    inst.setGasPoint(0, 0);
    inst.setAlarm(0, 60);
    // The decimals are needed to format the alarm point, but their flag is lowered so that only
    // the alarm and the interval count as changed.
    inst.setChange_GasPoint(0, false);
    inst.setIntervals(30);
    // The echo says 61 where 60 was written, on every pass, so repeating cannot cure it.
    emu.ReplaceReply("A2,W", Zd4400Emulator::Frame("A2,W,   61,*****,*****,*****,*****", 4), -1);
    // The alarm point was not taken: no success, though every exchange completed.
    EXPECT_FALSE(link.SetInstrument(&inst));
    // Three A2,W passes take indexes 0 to 2, which puts the interval write, 30 as 001E, at index
    // 3.
    const QStringList sent = Sent();
    EXPECT_EQ(sent.count(sent.value(0)), 3);
    EXPECT_TRUE(sent.value(0).startsWith("A2,W,   60,"));
    // The writes after it and the commit go as before.
    EXPECT_EQ(sent.value(3), "XP,W,001E");
    EXPECT_EQ(sent.last(), "DW,W,");
    EXPECT_TRUE(inst.Change_Alarm(0));
    EXPECT_FALSE(inst.Change_Interval());
    EXPECT_EQ(link.NotTaken(), QStringList { "A2,W" });
    EXPECT_TRUE(link.NotSent().isEmpty());
    EXPECT_TRUE(LogLines().last().contains("---Instrument Upload Failed---"));
}

// User and station IDs are written and confirmed, then the serial number gets no answer. The third
// frame ends the run, so NotTaken names the write that failed and NotSent the ones never reached,
// the commit included. The flags split at the same point, so a later write can pick up the rest.
TEST_F(CommandTest, FailedWriteStopsTheRun)
{
    AnswersMayNotCome();
    link.setRetry(0);
    inst.ClearChangeFlags();
    inst.setUserID("U1");
    inst.setStationID("S1");
    inst.setSerialNo("N1");
    inst.setAlarmMode(2);
    emu.DropReplies("IN,W", -1);
    EXPECT_FALSE(link.SetInstrument(&inst));
    EXPECT_EQ(Sent().size(), 3);
    EXPECT_FALSE(inst.Change_UserID());
    EXPECT_FALSE(inst.Change_StationID());
    EXPECT_TRUE(inst.Change_SerialNo());
    EXPECT_TRUE(inst.Change_AlarmMode());
    EXPECT_EQ(link.NotTaken(), QStringList { "IN,W" });
    EXPECT_EQ(link.NotSent(), (QStringList { "AP,W", "DW,W" }));
    EXPECT_TRUE(LogLines().last().contains("---Instrument Upload Failed---"));
}

TEST_F(CommandTest, NamesThatCannotBeFramedAreRefused)
{
    struct Case {
        QString text;
        bool ok;
    };
    // a kanji has no place in code page 1252, the one of an English machine
    SetInstrumentCodePage(Language::English);
    // The code page is set outside this fixture, so it must be put back on every way out or later
    // tests would run with it.
    const auto machinePage = qScopeGuard([] { SetInstrumentCodePage(std::nullopt); });
    // A comma would add a field and control bytes could be read as framing, so both are refused.
    // The literal with \x03 is split in two because B is a hexadecimal digit and would otherwise
    // join the escape.
    for (const Case& c : { Case { "NORTH GATE", true }, Case { "A,B", false },
             Case { QString("A\x03"
                            "B"),
                 false },
             Case { QString("A\x7F"), false }, Case { QString::fromUtf8("\xE6\x9D\xB1"), false },
             Case { "SEVENTEEN-CHARS-X", true } /* cut to 16 as before */ }) {
        EXPECT_EQ(uclZdif::IsFrameSafeText(c.text, 16), c.ok) << c.text.toStdString();
    }

    // The alarm mode is valid and flagged, yet it is not sent either: names are checked before the
    // first frame, so a refusal leaves the instrument untouched rather than half written.
    inst.ClearChangeFlags();
    inst.setAlarmMode(2);
    inst.setUserList(5, "A,B");
    EXPECT_FALSE(link.SetInstrument(&inst));
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(inst.Change_UserList(5));
    EXPECT_TRUE(inst.Change_AlarmMode());
    EXPECT_TRUE(LogLines().last().contains("---Instrument Upload Failed---"));

    // The first gas's name goes into the gas frame: a comma there is refused too.
    inst.ClearChangeFlags();
    // Enabling the gas flags the gas frame, which is what brings the name into the write.
    inst.setGasEnabled(0, 1);
    inst.setGasName(0, "CH,4");
    EXPECT_FALSE(link.SetInstrument(&inst));
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(inst.Change_GasEnable(0));
}

// Numbers framed for the instrument carry a point under a decimal-comma
// locale: a comma would add a field to the comma-separated frame.
TEST_F(CommandTest, IdsInTheInstrumentCodePageReadBackEqual)
{
    // User text is compared byte by byte in the emulator, station text by its round trip. Both
    // user names come to 11 bytes, so five spaces fill the 16.
    struct Case {
        Language page;
        QString user;
        QString station;
        QByteArray userBytes; // as the instrument holds them, padded to 16
    };
    // ソ and 表 end in 0x5C, 田 and 工 in 0x40-0x7E; ﾃｽﾄ is half-width katakana.
    const Case cases[] = {
        { Language::Japanese, QString::fromUtf8("田中ソ表ﾃｽﾄ"), QString::fromUtf8("東京第二工場Ａ"),
            QByteArray("\x93\x63\x92\x86\x83\x5C\x95\x5C\xC3\xBD\xC4     ") },
        { Language::English, QString::fromUtf8("Café Müller"), QString::fromUtf8("Ñandú Øst-Süd"),
            QByteArray("Caf\xE9 M\xFCller     ") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // The page is chosen before the write and kept for the read, since both directions convert
        // with it.
        SetInstrumentCodePage(c.page);
        inst.ClearChangeFlags();
        inst.setUserID(c.user);
        inst.setStationID(c.station);
        inst.setUserList(3, c.user);
        inst.setStationList(7, c.station);
        ASSERT_TRUE(link.SetInstrument(&inst));
        EXPECT_EQ(emu.Value("XZ,R,"), c.userBytes);
        EXPECT_EQ(emu.Value("XZ,R,0003"), "0003," + c.userBytes);

        // A fresh model, so that matching texts can only have come from the read.
        clsInstrument back;
        ASSERT_TRUE(link.GetInstrument(&back));
        EXPECT_EQ(back.UserID(), c.user);
        EXPECT_EQ(back.StationID(), c.station);
        EXPECT_EQ(back.StationList(7).trimmed(), c.station);
        // The serial log shows the reply as the instrument's text.
        EXPECT_TRUE(LogLines().join('\n').contains("XZ,R," + c.user)) << LogLines().join('\n').toStdString();
        // back ends with this pass, so the link is handed inst again and cannot keep the address
        // of a destroyed object.
        link.setInstrument(&inst);
    }
    SetInstrumentCodePage(std::nullopt);
}

// German formatting would turn 25.0 into 25,0 and split one field into two. The expected frames
// hold a point in every number.
TEST_F(CommandTest, FramedNumbersIgnoreTheUserLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    inst.ClearChangeFlags();
    inst.setGasName(0, "CH4");
    inst.setGasUnit(0, "%LEL");
    inst.setGasFullScale(0, 100);
    inst.setGasDesit(0, 1);
    inst.setGasPoint(0, 1);
    inst.setGasEnabled(0, -1);
    inst.setWarning(0, 25);
    inst.setAutoCalib(0, 50);
    for (int ch = 1; ch < 5; ++ch) {
        inst.setWarning(ch, -101);
        inst.setAutoCalib(ch, -101);
    }
    const bool written = link.SetInstrument(&inst);
    // Restored before the assertion, because a failing ASSERT_TRUE returns at once and would leave
    // the German locale to later tests.
    QLocale::setDefault(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(Sent(),
        (QStringList { "GJ,W,CH4        100.0  1.0%LEL", "A1,W, 25.0,*****,*****,*****,*****",
            "SA,W, 50.0,*****,*****,*****,*****", "DW,W," }));
    // The echoes matched, so the values count as written.
    EXPECT_FALSE(inst.Change_Warn(0));
    EXPECT_FALSE(inst.Change_AutoCal(0));
}

TEST_F(CommandTest, ClockClearZeroAndSpan)
{
    EXPECT_TRUE(link.SetDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))));
    EXPECT_EQ(Sent(), QStringList { "HC,W,240305140709" });

    emu.ClearReceived();
    ClearDelay = 0;
    // Two polls are answered as still busy and the third as done, hence three XC,C frames after
    // the one XC,W.
    emu.SetClearPolls(2);
    EXPECT_TRUE(link.BodyDataClear());
    EXPECT_EQ(Sent(), (QStringList { "XC,W,", "XC,C,", "XC,C,", "XC,C," }));
    EXPECT_TRUE(LogLines().last().contains("--- Data Remove Finished---."));

    emu.ClearReceived();
    // Three busy polls plus the final one give four SZ,C frames. In the result 00100 a 0 means the
    // gas passed, so gas 2 is the one that failed.
    emu.SetZeroPolls(3, "00100");
    EXPECT_TRUE(link.ZeroCal("1111"));
    EXPECT_EQ(Sent(), (QStringList { "SZ,W,1111", "SZ,C,", "SZ,C,", "SZ,C,", "SZ,C," }));
    for (int gas : { 0, 1, 3 })
        EXPECT_TRUE(link.ZeroStatus(gas)) << gas;
    // Gas 2 failed its calibration, while 5 and -1 lie outside the five result digits and must
    // report false.
    for (int gas : { 2, 5, -1 })
        EXPECT_FALSE(link.ZeroStatus(gas)) << gas;

    emu.ClearReceived();
    // The span command is a single exchange with no polling after it.
    EXPECT_TRUE(link.SpanCal("1"));
    EXPECT_EQ(Sent(), QStringList { "S1,W,1" });
    EXPECT_TRUE(link.SpanStatus(0));
    EXPECT_FALSE(link.SpanStatus(5));
}

TEST_F(CommandTest, DataClearFailsWhenAPollFails)
{
    AnswersMayNotCome();
    link.setRetry(0);
    ClearDelay = 0;
    emu.SetClearPolls(1);
    // The fault is armed when a poll arrives, so XC,W is answered normally and the failure falls
    // in the polling. The command name starts after the first five bytes of the raw frame.
    QObject::connect(&emu, &Zd4400Emulator::FrameReceived, [this](const QByteArray& f) {
        if (f.mid(5, 4) == "XC,C")
            emu.DropReplies("XC,C", 1);
    });
    EXPECT_FALSE(link.BodyDataClear());
    EXPECT_TRUE(LogLines().last().contains("--- Data Remove Failed---."));
}

// Both outcomes end offline and idle; the return value and the port tell them apart. An accepted
// power-off closes the port, an unanswered one leaves it open.
TEST_F(CommandTest, PowerOffReportsTheInstrumentsAnswer)
{
    AnswersMayNotCome();
    EXPECT_TRUE(link.BodyPowerOff());
    EXPECT_TRUE(emu.PoweredOff());
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(link.ConnectState(), ConnectOffline);
    EXPECT_EQ(link.Status(), LinkIdle);

    // Switched off, it answers nothing, the connect poll included, until
    // switched on again.
    emu.ClearReceived();
    EXPECT_FALSE(OpenAndConnect(link, 1500));
    // Polls did reach the emulator, so the failed connect comes from its silence and not from a
    // link that never tried.
    EXPECT_GT(emu.ReceivedCount("RC,R"), 0);
    EXPECT_TRUE(emu.PoweredOff());
    emu.SwitchOn();

    // Not accepted: offline all the same, but no success, and the port is open again.
    Connect();
    link.setRetry(0);
    emu.DropReplies("RO,W", -1);
    EXPECT_FALSE(link.BodyPowerOff());
    EXPECT_TRUE(link.PortOpen());
    EXPECT_EQ(link.ConnectState(), ConnectOffline);
    EXPECT_EQ(link.Status(), LinkIdle);
    // The log ends with the same line even when the power-off was not accepted, so it cannot serve
    // as the result.
    EXPECT_TRUE(LogLines().last().contains("---Auto Power OFF Finished---"));
}

TEST_F(CommandTest, DumpListLayout)
{
    QByteArray m(0x80000, char(0xFF));
    // 0x180 bytes are 24 lines of 16, matching the three frames of 8 lines set below; the values
    // run from 0x30 to 0x6F, all printable.
    for (int i = 0; i < 0x180; ++i)
        m[i] = char(0x30 + i % 64);
    // These six bytes sit at the edges of the printable range: 0x20 and 0x7E appear as themselves
    // in the text column, while 00, 1F, 7F and 80 become dots.
    m[0] = 0x00;
    m[1] = 0x1F;
    m[2] = 0x7F;
    m[3] = char(0x80);
    m[4] = 0x20;
    m[5] = 0x7E;
    emu.SetMemory(m);
    emu.SetDumpListFrames(3); // 24 lines: one block and a partial one
    QStringList messages;
    QObject::connect(&link, &uclZdif::DumpMessage, [&](const QString& s) { messages << s; });
    const QString path = dir.filePath("DumpEF.dat");
    ASSERT_TRUE(link.GetRomDump2(path));

    const QStringList lines = QString::fromUtf8(ReadAll(path)).split("\r\n");
    EXPECT_EQ(lines.at(0), ";\tZD-4400 Data Logger Program");
    EXPECT_TRUE(lines.at(1).startsWith(";\tFlush ROM Dump (EF) List "));
    EXPECT_EQ(lines.at(3), "");
    EXPECT_EQ(lines.at(4), "Adrs   +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F   List Of ASCII   ");
    EXPECT_EQ(lines.at(5), QString(74, '-'));
    EXPECT_TRUE(lines.at(6).startsWith("000000 00 1F 7F 80 20 7E "));
    EXPECT_EQ(lines.at(6).size(), 74);
    // The text column starts at 58: 7 for the address, 24 for eight bytes, 1 space, 24 more and 2
    // spaces. Its 16 characters complete the width of 74.
    EXPECT_EQ(lines.at(6).mid(58, 6), QString("....") + " ~");
    // Second block: 8 lines read, 8 erased fillers at the following addresses.
    EXPECT_TRUE(lines.at(4 + 19 + 2).startsWith("000100 "));
    // A block takes 19 lines, the first starting at index 4. The second block's column header is
    // thus at 23, its first data line at 25 and its sixteenth, 0001F0, at 40.
    const QString ff8 = QString("FF ").repeated(8);
    EXPECT_EQ(lines.at(4 + 19 + 2 + 15), "0001F0 " + ff8 + " " + ff8 + "  " + QString(16, '.'));
    // The text ends with a line break, so the split leaves an empty last element and the closing
    // line is the one before it.
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(";\tTotal Download Time = 00:00:"));
    EXPECT_EQ(messages, (QStringList { "Get Dump 000000-0000FF", "Get Dump 000100-0001FF" }));
}

// A memory block read for the check before a clear tells how it ended, and
// one that timed out ends there: the serial number read that follows is
// answered and taken.
// An answer slow to come, as on a loaded machine (here the second half of
// the block held back for longer than a short time-out), is waited for.
TEST_F(CommandTest, ASlowAnswerIsWaitedFor)
{
    QByteArray memory(Zd4400Emulator::MemorySize, char(0xFF));
    // Block 3 covers bytes 1536 to 2047; the pattern differs from the erased surroundings, so a
    // read of the wrong block would show.
    memory.replace(3 * 512, 512, QByteArray(512, 0x42));
    emu.SetMemory(memory);
    // Atomic, so the timer may set it while the emulator reads it from another thread.
    std::atomic<bool> released { false };
    emu.SetReplyPieces(256, [&](int) { return released.load(); });
    // The timer fires only if this thread's events are processed, so the release depends on the
    // block read doing that while it waits.
    QTimer::singleShot(1500, [&] { released = true; });
    QByteArray bytes;
    EXPECT_EQ(link.ReadMemoryBlock(3, bytes), uclZdif::BlockRead::Whole);
    // The predicate holds a reference to released, so it is removed before that variable goes out
    // of scope.
    emu.SetReplyPieces(0, {});
    EXPECT_EQ(bytes, memory.mid(3 * 512, 512));
}

// All cases share one link, so leftovers of a bad exchange would show up in the serial number read
// after it.
TEST_F(CommandTest, BlockReadTellsHowItEndedAndTheNextExchangeIsTaken)
{
    AnswersMayNotCome();
    using Read = uclZdif::BlockRead;
    QByteArray memory(Zd4400Emulator::MemorySize, char(0xFF));
    memory.replace(3 * 512, 512, QByteArray(512, 0x42));
    emu.SetMemory(memory);
    const struct {
        const char* name;
        std::function<void()> fault;
        Read end;
    } cases[] = {
        { "answered", [] {}, Read::Whole },
        { "no answer", [&] { emu.DropReplies("EP,R", 1); }, Read::NoAnswer },
        { "refused", [&] { emu.ReplaceReply("EP,R", Zd4400Emulator::Frame(QByteArray("EP,R,") + char(21), 4)); },
            Read::Refused },
        { "cut", [&] { emu.ReplaceReply("EP,R", QByteArray(100, 0x42)); }, Read::Cut },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        QByteArray bytes;
        EXPECT_EQ(link.ReadMemoryBlock(3, bytes), c.end);
        // Bytes are handed over only for a whole block; a cut answer yields nothing rather than
        // its first part.
        EXPECT_EQ(bytes, c.end == Read::Whole ? memory.mid(3 * 512, 512) : QByteArray());
        // The fault is removed first, so the serial read tests the link's recovery and not the
        // emulator's fault.
        emu.ClearFaults();
        QString serial;
        EXPECT_TRUE(link.ReadSerialOnWire(serial));
        EXPECT_EQ(serial.trimmed(), QString::fromLatin1(emu.Serial()));
    }
}
