#include "TransferLinkFixture.h"

#include "Globals.h"
#include "SerialLog.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

bool TransferLinkTest::PumpUntil(const std::function<bool()>& cond, int ms)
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

void TransferLinkTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    StartDir = dir.path();
    ASSERT_TRUE(emu.Start());
    link.setRetry(3);
    link.setTimeout(1);
    link.setSerialComm(true);
    link.setCommPort(emu.PortPath());
    link.setSettings("921600,n,8,1");
    link.setDTREnable(true);
    link.setRTSEnable(true);
    link.setHandshaking(2);
    Connect();
}

void TransferLinkTest::TearDown()
{
    StartDir.clear();
}

void TransferLinkTest::Connect()
{
    link.setPortOpen(true);
    ASSERT_TRUE(PumpUntil([&] { return link.Connected() && link.Status() == LinkCompleted; }));
    emu.ClearReceived();
}

QStringList TransferLinkTest::Sent() const
{
    QStringList out;
    for (const QByteArray& f : emu.Received()) {
        const int etx = f.lastIndexOf('\x03');
        out << QString::fromLatin1(f.mid(5, etx - 5));
    }
    return out;
}

std::vector<int> TransferLinkTest::Blocks() const
{
    std::vector<int> out;
    for (const QByteArray& f : emu.Received())
        if (f.mid(5, 5) == "EP,R,")
            out.push_back(f.mid(10, 4).toInt(nullptr, 16));
    return out;
}

QStringList TransferLinkTest::LogLines() const
{
    return QString::fromUtf8(ReadAll(SerialLogPath())).split("\r\n", Qt::SkipEmptyParts);
}

int TransferLinkTest::LogCount(const QString& text) const
{
    int n = 0;
    for (const QString& l : LogLines())
        if (l.mid(9) == text)
            ++n;
    return n;
}
