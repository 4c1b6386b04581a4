// The link control against the instrument emulator over a real
// pseudo-terminal and QSerialPort.
#include "EmulatorLink.h"
#include "Globals.h"
#include "SerialLog.h"
#include "TestUtil.h"
#include "Transport.h"
#include "clsInstrument.h"
#include "Zd4400Emulator.h"
#include "uclZdif.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class LinkEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartDir = dir.path();
        ASSERT_TRUE(emu.Start());
        SetUpEmulatorPort(link, emu);
    }
    void TearDown() override { StartDir.clear(); }

    // Opens the port and waits for OnConnect with the link timer running.
    void Connect()
    {
        int connected = 0;
        auto c = QObject::connect(&link, &uclZdif::OnConnect, [&] { ++connected; });
        ASSERT_TRUE(OpenAndConnect(link));
        QObject::disconnect(c);
        EXPECT_EQ(connected, 1);
        EXPECT_TRUE(link.Connected());
    }

    QStringList LogLines() const { return SerialLogLines(); }

    QTemporaryDir dir;
    Zd4400Emulator emu;
    uclZdif link;
};

TEST_F(LinkEngine, ConnectPollAnsweredRaisesOnConnect)
{
    Connect();
    EXPECT_EQ(emu.ReceivedCount("RC,R"), 1);
    const QStringList lines = LogLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(" ---StartUp Connect Sequence Started---"));
    EXPECT_TRUE(lines[1].endsWith(" W : [STX]0001RC,R,[ETX]FB[EOT]"));
    EXPECT_TRUE(lines[2].endsWith(" R : [STX]0001RC,R,ZD-4400[ETX]" + QString::fromLatin1(
        Zd4400Emulator::Frame("RC,R,ZD-4400", 4).mid(18, 2)) + "[EOT]"));
    EXPECT_TRUE(lines[3].endsWith(" ---StartUp Connect Sequence Finished---"));
}

} // namespace

namespace {

QByteArray Request(const char* text)
{
    return uclZdif::BuildFrame(QByteArray(text), LinkChar::EOT);
}

TEST(LinkFrames, BuildFrameAndTimeout)
{
    EXPECT_EQ(uclZdif::BuildFrame(QByteArray("RC,R,"), LinkChar::EOT), QByteArray("\x02" "0001RC,R,\x03" "FB\x04"));
    // A sum that is a multiple of 256 gives "00".
    EXPECT_EQ(uclZdif::FrameChecksum(QByteArray(2, char(128))), QByteArray("00"));
    uclZdif link;
    link.setTimeout(3);
    EXPECT_EQ(link.Timeout(), 3);
    EXPECT_EQ(link.TimeoutTicks(), 30);
}

// Connect polls without an answer, driven tick by tick: polls 12 ticks apart,
// the give-up 12 ticks after the third with Retry 3.
// OnConnect is raised inside the receive path; a handler that runs whole
// exchanges there (the automatic mode) still gets its replies.
TEST_F(LinkEngine, NestedExchangesInsideOnConnect)
{
    clsInstrument inst;
    link.setInstrument(&inst);
    emu.SetValue("AP,R,", "3");
    emu.SetValue("XW,R,", "1");
    QList<int> results;
    QObject::connect(&link, &uclZdif::OnConnect, [&] {
        results << link.RunExchange(QByteArray("AP,R,"), LinkRequestRunning);
        results << link.RunExchange(QByteArray("XW,R,"), LinkRequestRunning);
    });
    Connect();
    EXPECT_EQ(results, (QList<int> { LinkCompleted, LinkCompleted }));
    EXPECT_EQ(inst.AlarmMode(), 3);
    EXPECT_EQ(inst.LogOverWrite(), 1);
}

TEST_F(LinkEngine, UnansweredConnectPollsGiveUp)
{
    link.setTimerEnabled(false);
    emu.DropReplies("RC,R", -1);
    QList<int> pollTicks;
    int alarmTick = 0;
    int tick = 0;
    QObject::connect(&link, &uclZdif::StsTransmit, [&] { pollTicks << tick; });
    QObject::connect(&link, &uclZdif::AlarmMessage, [&](const QString& m) {
        alarmTick = tick;
        EXPECT_EQ(m, "ZD-4400 No Response. Check Port,Cable And Power.\r\n");
    });
    link.setPortOpen(true);
    for (tick = 1; tick <= 40 && alarmTick == 0; ++tick)
        link.TimerTick();
    EXPECT_EQ(pollTicks, (QList<int> { 1, 13, 25 }));
    EXPECT_EQ(alarmTick, 37);
    EXPECT_EQ(link.ConnectState(), ConnectOffline);
    EXPECT_EQ(link.Status(), LinkIdle);
}

// Timeout 3, Retry 3: an unanswered request is resent on ticks 31, 62 and 93
// and fails on tick 124.
TEST_F(LinkEngine, DroppedReplyResentOnTimeoutTicks)
{
    Connect();
    link.setTimerEnabled(false);
    emu.DropReplies("AP,R", -1);
    int tick = 0;
    QList<int> sendTicks;
    QObject::connect(&link, &uclZdif::StsTransmit, [&] { sendTicks << tick; });
    link.setStatus(LinkRequestRunning);
    link.DataSend(Request("AP,R,"), true);
    int failedAt = 0;
    for (tick = 1; tick <= 130 && failedAt == 0; ++tick) {
        link.TimerTick();
        QCoreApplication::processEvents();
        if (link.Status() == LinkFailed)
            failedAt = tick;
    }
    EXPECT_EQ(sendTicks, (QList<int> { 0, 31, 62, 93 }));
    EXPECT_EQ(failedAt, 124);
    EXPECT_FALSE(LinkAnswered);
    EXPECT_TRUE(PumpUntil([&] { return emu.ReceivedCount("AP,R") == 4; }));
}

// A write that starts a long-running job is never repeated on a time-out.
TEST_F(LinkEngine, DataClearWriteIsNotResent)
{
    Connect();
    link.setTimerEnabled(false);
    emu.DropReplies("XC,W", -1);
    int sends = 0;
    QObject::connect(&link, &uclZdif::StsTransmit, [&] { ++sends; });
    link.setStatus(LinkCommandRunning);
    link.DataSend(Request("XC,W,"), true);
    int failedAt = 0;
    for (int tick = 1; tick <= 40 && failedAt == 0; ++tick) {
        link.TimerTick();
        if (link.Status() == LinkFailed)
            failedAt = tick;
    }
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(failedAt, 34);
}

TEST_F(LinkEngine, CorruptedChecksumRefusedThenRecovered)
{
    Connect();
    clsInstrument inst;
    link.setInstrument(&inst);
    emu.SetValue("AP,R,", "2");
    emu.CorruptReplies("AP,R", 1);
    EXPECT_EQ(link.RunExchange(QByteArray("AP,R,"), LinkRequestRunning), LinkCompleted);
    EXPECT_EQ(emu.ReceivedCount("AP,R"), 2); // the request was sent again
    EXPECT_EQ(inst.AlarmMode(), 2);
    EXPECT_EQ(link.RetryCount(), 1);
}

// A dump list reply of three frames: each frame ending with ETB is answered
// with its own ACK frame; the last (EOT) completes the exchange unanswered.
TEST_F(LinkEngine, MultiFrameReplyAcknowledgedFrameByFrame)
{
    Connect();
    QByteArray mem(0x1000, char(0xFF));
    for (int i = 0; i < 3 * 128; ++i)
        mem[i] = char(i);
    emu.SetMemory(mem);
    emu.SetDumpListFrames(3);
    QStringList messages;
    QObject::connect(&link, &uclZdif::DumpMessage, [&](const QString& m) { messages << m; });
    emu.ClearReceived();
    EXPECT_EQ(link.RunExchange(QByteArray("EF,R,"), LinkDumpListRunning), LinkCompleted);
    const QByteArray ack = uclZdif::BuildFrame(QByteArray("EF,R,\x06"), LinkChar::ETB);
    ASSERT_TRUE(PumpUntil([&] { return emu.Received().size() >= 3; }));
    EXPECT_EQ(emu.Received(), (QList<QByteArray> { Request("EF,R,"), ack, ack }));
    EXPECT_EQ(messages, QStringList { "Get Dump 000000-0000FF" });
    EXPECT_EQ(link.DumpLineCount, 8);
    EXPECT_EQ(link.DumpAddresses[7], 0x170);
}

// The 7-character ACK belongs to requests coded "IH", not to any request
// that happens to hold the two letters.
TEST_F(LinkEngine, AckWidthFollowsTheRequestCode)
{
    Connect();
    link.setTimerEnabled(false);
    // "IH" inside the data of another code keeps the five-character ACK.
    clsInstrument inst;
    link.setInstrument(&inst);
    emu.SetValue("XS,R,IH01", "x");
    emu.ReplaceReply("XS,R", Zd4400Emulator::Frame("XS,R,****,X", LinkChar::ETB));
    emu.ClearReceived();
    link.setStatus(LinkRequestRunning);
    link.DataSend(uclZdif::BuildFrame(QByteArray("XS,R,IH01"), LinkChar::EOT), true);
    EXPECT_TRUE(PumpUntil([&] { return emu.Received().size() >= 2; }));
    EXPECT_EQ(emu.Received().value(1), uclZdif::BuildFrame(QByteArray("XS,R,\x06"), LinkChar::ETB));
    EXPECT_EQ(link.Status(), LinkRequestRunning);
}

// A reply whose code and verb are not the running request's is an earlier
// request's late reply: it is neither acknowledged nor refused, and the
// exchange waits on for its own reply.
TEST_F(LinkEngine, ReplyOfAnotherRequestDoesNotAnswer)
{
    Connect();
    link.setTimerEnabled(false);
    int round = 0;
    for (const char trailer : { LinkChar::ETB, LinkChar::EOT }) {
        ++round;
        emu.SetValue("IH,R,0123", "x");
        emu.ReplaceReply("IH,R", Zd4400Emulator::Frame("XS,W,1", trailer));
        emu.ClearReceived();
        link.setStatus(LinkRequestRunning);
        link.DataSend(uclZdif::BuildFrame(QByteArray("IH,R,0123"), LinkChar::EOT), true);
        EXPECT_TRUE(PumpUntil([&] {
            return SerialLogLines().filter("<<< reply out of turn >>> XS,W").size() == round;
        }));
        // Time for an answer the link must not send to reach the emulator.
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(emu.Received().size(), 1); // no ACK, no NAK, no repeat
        EXPECT_EQ(link.Status(), LinkRequestRunning);
    }
}

TEST_F(LinkEngine, HangUpGivesOnDisconnect)
{
    Connect();
    int disconnected = 0;
    QObject::connect(&link, &uclZdif::OnDisconnect, [&] { ++disconnected; });
    emu.HangUp();
    EXPECT_TRUE(PumpUntil([&] { return disconnected > 0; }));
    EXPECT_EQ(disconnected, 1);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(link.Status(), LinkCompleted); // nothing was running
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(disconnected, 1);
}

// A hang-up while a request waits ends the request as failed, never as done.
TEST_F(LinkEngine, HangUpDuringRequestFails)
{
    Connect();
    emu.DropReplies("AP,R", -1);
    int status = -1;
    QTimer::singleShot(50, [&] { emu.HangUp(); });
    status = link.RunExchange(QByteArray("AP,R,"), LinkRequestRunning);
    EXPECT_EQ(status, LinkFailed);
}

// A request sent while the link is offline ends failed after its time-out.
TEST_F(LinkEngine, RequestWhileOfflineEndsFailed)
{
    link.setTimerEnabled(false);
    link.setStatus(LinkCommandRunning);
    link.DataSend(Request("RO,W,"), true);
    int failedAt = 0;
    for (int tick = 1; tick <= 40 && failedAt == 0; ++tick) {
        link.TimerTick();
        if (link.Status() == LinkFailed)
            failedAt = tick;
    }
    EXPECT_EQ(failedAt, 31);
}

TEST_F(LinkEngine, CommEventsDuringExchange)
{
    link.setPortOpen(true);
    struct Case {
        int code;
        int before;
        int after;
    };
    const Case cases[] = {
        { 1001, LinkRequestRunning, LinkFailed },
        { 1010, LinkReady, LinkCompleted },
        { 1010, LinkCommandRunning, LinkFailed },
        { 1011, LinkBlockRunning, LinkFailed },
        { 1011, LinkIdle, LinkCompleted },
        { 1234, LinkRequestRunning, LinkRequestRunning },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        link.setStatus(c.before);
        link.SerialCommEvent(c.code);
        EXPECT_EQ(link.Status(), c.after);
    }
    EXPECT_TRUE(LogLines().last().contains(" Device Control Memory Error. Date = "));
}

// A memory block lands at its offset; bytes beyond the block never reach the
// next block of the image.
TEST_F(LinkEngine, MemoryBlockNeverWrittenPastItsEnd)
{
    Connect();
    const QString image = dir.filePath("ZD4400.DAT");
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(0x80000, char(0xFF)));
    }
    QByteArray mem(0x80000, char(0xFF));
    for (int i = 0; i < 512; ++i)
        mem[2 * 512 + i] = char(i & 0x7F);
    emu.SetMemory(mem);
    emu.ReplaceReply("EP,R", mem.mid(2 * 512, 512) + QByteArray(100, 'Z'));
    link.setBinDumpPath(image);
    link.setBlockLength(512);
    link.BeginBlock(2 * 512);
    // More bytes than the block: a late reply came with it, so none of it
    // lands and the block is asked for again.
    EXPECT_EQ(link.RunExchange(QByteArray("EP,R,0002"), LinkBlockRunning, {}, true), LinkFailed);
    EXPECT_TRUE(link.BlockOverrun());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const QByteArray got = ReadAll(image);
    ASSERT_EQ(got.size(), 0x80000);
    EXPECT_EQ(got.mid(2 * 512, 512), QByteArray(512, char(0xFF)));
    EXPECT_EQ(got.mid(3 * 512, 512), QByteArray(512, char(0xFF)));
}

TEST_F(LinkEngine, MemoryBlockTimeoutCancels)
{
    Connect();
    link.setTimerEnabled(false);
    emu.DropReplies("EP,R", -1);
    link.BeginBlock(0);
    link.setStatus(LinkBlockRunning);
    link.DataSend(Request("EP,R,0000"), true);
    for (int tick = 1; tick <= 31; ++tick) {
        EXPECT_FALSE(link.Cancel());
        link.TimerTick();
    }
    EXPECT_TRUE(link.Cancel());
    EXPECT_TRUE(link.BinaryRetry());
    EXPECT_TRUE(LogLines().last().endsWith(" = timeout ="));
}

} // namespace

namespace {

// One handshake line dropping while connected starts the connect polls again,
// and the instrument's answer raises OnConnect a second time.
TEST_F(LinkEngine, HandshakeChangeWhileConnectedReconnects)
{
    Connect();
    int connects = 0;
    QObject::connect(&link, &uclZdif::OnConnect, [&] { ++connects; });
    link.HandshakeEvent(16); // DSR dropped, CTS still on
    EXPECT_EQ(link.ConnectState(), ConnectConnecting);
    EXPECT_TRUE(PumpUntil([&] { return connects == 1; }));
    EXPECT_EQ(emu.ReceivedCount("RC,R"), 2);
    EXPECT_TRUE(link.Connected());
}

TEST_F(LinkEngine, CurrentReadingPoll)
{
    Connect();
    link.setTimerEnabled(false);
    clsInstrument inst;
    link.setInstrument(&inst);
    QList<float> readings;
    QObject::connect(&link, &uclZdif::Densty, [&](float a, float b, float c, float, float) { readings = { a, b, c }; });

    link.setRunDensty(true);
    EXPECT_TRUE(link.RunDensty());
    link.setTickCount(5);
    link.setRunDensty(true); // already running: the tick count stays
    EXPECT_EQ(link.TickCount(), 5);

    link.setStatus(LinkCommandRunning);
    link.DenstTick(); // another operation runs: nothing is sent
    EXPECT_FALSE(link.LastSent().contains("DN,R"));

    link.setStatus(LinkCompleted);
    link.DenstTick();
    EXPECT_EQ(link.Status(), LinkRequestRunning);
    EXPECT_TRUE(PumpUntil([&] { return link.Status() == LinkCompleted; }));
    EXPECT_EQ(readings, (QList<float> { 1.5f, 0.0f, 20.9f }));

    emu.DropReplies("DN,R", 1);
    link.DenstTick();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    link.DenstTick(); // still unanswered a second later
    EXPECT_EQ(link.Status(), LinkReady);
    EXPECT_TRUE(LogLines().last().contains("--- Current reading download time out.Date= "));

    link.setTimerEnabled(true);
    link.setRunDensty(false);
    EXPECT_FALSE(link.RunDensty());
}

TEST(LinkPorts, IrdaUnavailableRoutesToSerial)
{
    uclZdif link;
    link.setTimerEnabled(false);
    link.setSerialComm(false);
    EXPECT_FALSE(link.IrdaRouted());
    link.setCommPort("/dev/ttyS99");
    EXPECT_EQ(link.CommPort(), "/dev/ttyS99");
    link.setSettings("921600,n,8,1");
    EXPECT_EQ(link.Settings(), "921600,n,8,1");
    link.setPortOpen(true); // no such port: stays closed, nothing thrown
    EXPECT_FALSE(link.PortOpen());
    link.IrdaPort().setPortOpen(true);
    EXPECT_FALSE(link.IrdaPort().PortOpen());
}

TEST(LinkPorts, IrdaImageOperationsWork)
{
    QTemporaryDir dir;
    IrdaTransport irda;
    irda.setImagePath(dir.filePath("ZD4400.DAT"));
    ASSERT_TRUE(irda.CreateImage(0x80000));
    irda.setBlockLength(512);
    irda.setCollectedBlock(QByteArray(600, 'A'));
    ASSERT_TRUE(irda.WriteBlock(1024));
    const QByteArray image = ReadAll(dir.filePath("ZD4400.DAT"));
    ASSERT_EQ(image.size(), 0x80000);
    EXPECT_EQ(image.mid(1023, 514), char(0xFF) + QByteArray(512, 'A') + char(0xFF));
    irda.setImagePath(dir.filePath("no/such/ZD4400.DAT"));
    EXPECT_FALSE(irda.CreateImage(16));
}

TEST(LinkPorts, EnvironmentNamesThePort)
{
    const QByteArray old = qgetenv("ZD4400_PORT");
    qputenv("ZD4400_PORT", "/dev/pts/77");
    EXPECT_EQ(ChooseLinkPort(), "/dev/pts/77");
    if (old.isEmpty())
        qunsetenv("ZD4400_PORT");
    else
        qputenv("ZD4400_PORT", old);
}

} // namespace

namespace {

// The reply arrives a few bytes at a time (the emulator sends each piece
// once the one before was taken); it is cut and parsed once, when its EOT is
// in. Also when the program takes a piece late, as on a busy machine: the
// emulator still sends the next only once it was taken.
TEST_F(LinkEngine, ReplyInPiecesIsParsedOnce)
{
    Connect();
    for (const bool late : { false, true }) {
        SCOPED_TRACE(late ? "a piece taken late" : "every piece taken at once");
        const auto repliesLogged = [this] {
            int n = 0;
            for (const QString& line : LogLines())
                n += line.contains(" R : ") ? 1 : 0;
            return n;
        };
        const int before = repliesLogged();
        clsInstrument inst;
        link.setInstrument(&inst);
        std::atomic<int> arrivals { 0 };
        const auto taken = QObject::connect(&link, &uclZdif::StsTransmit, [&] {
            // held up for longer than a second after the first piece
            if (++arrivals == 2 && late)
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        });
        // The send counts once; each piece taken once more.
        emu.SetReplyPieces(5, [&](int sent) { return arrivals.load() >= 1 + sent; });
        EXPECT_EQ(link.RunExchange(QByteArray("IN,R,"), LinkRequestRunning), LinkCompleted);
        const int pieces = int((Zd4400Emulator::Frame("IN,R,ZD4400-000123", 4).size() + 4) / 5);
        EXPECT_GE(arrivals.load(), 1 + pieces);
        emu.SetReplyPieces(0, {});
        QObject::disconnect(taken);
        EXPECT_EQ(inst.SerialNo(), "ZD4400-000123");
        EXPECT_EQ(repliesLogged() - before, 1);
    }
}

// A block that cannot be written into the image fails; it never counts as
// received.
TEST_F(LinkEngine, MemoryBlockIntoAnUnwritableImageFails)
{
    Connect();
    link.setBinDumpPath(dir.filePath("missing/ZD4400.DAT"));
    link.setBlockLength(512);
    link.BeginBlock(0);
    EXPECT_EQ(link.RunExchange(QByteArray("EP,R,0000"), LinkBlockRunning, {}, true), LinkFailed);
}

} // namespace
