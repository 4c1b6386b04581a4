// The link control against the instrument emulator over a real
// pseudo-terminal and QSerialPort.
#include "EventPump.h"
#include "Globals.h"
#include "SerialLog.h"
#include "Zd4400Emulator.h"
#include "uclZdif.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Pumps events until cond() holds or ms have passed; true when it held.
bool PumpUntil(const std::function<bool()>& cond, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class LinkEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartDir = dir.path();
        ASSERT_TRUE(emu.Start());
        link.setRetry(3);
        link.setTimeout(3);
        link.setSerialComm(true);
        link.setCommPort(emu.PortPath());
        link.setSettings("921600,n,8,1");
        link.setDTREnable(true);
        link.setRTSEnable(true);
        link.setHandshaking(2);
    }
    void TearDown() override { StartDir.clear(); }

    // Opens the port and waits for OnConnect with the link timer running.
    void Connect()
    {
        int connected = 0;
        auto c = QObject::connect(&link, &uclZdif::OnConnect, [&] { ++connected; });
        link.setPortOpen(true);
        ASSERT_TRUE(link.PortOpen());
        ASSERT_TRUE(PumpUntil([&] { return connected > 0 && link.Status() == LinkCompleted; }));
        QObject::disconnect(c);
        EXPECT_EQ(connected, 1);
        EXPECT_TRUE(link.Connected());
    }

    QStringList LogLines() const
    {
        QFile f(SerialLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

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
