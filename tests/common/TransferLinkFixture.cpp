/*
 * Connects a link to a started emulator and turns the frames the emulator received into command
 * texts and block numbers. Connect clears that record, so Sent and Blocks show only what followed
 * the connection.
 */
#include "TransferLinkFixture.h"

#include "Globals.h"

void TransferLinkTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    StartDir = dir.path();
    ASSERT_TRUE(emu.Start());
    SetUpEmulatorPort(link, emu, AnswerBoundSeconds);
    Connect();
}

void TransferLinkTest::TearDown()
{
    StartDir.clear();
}

void TransferLinkTest::Connect()
{
    ASSERT_TRUE(OpenAndConnect(link));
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
    // The block number is the four hexadecimal digits after the command: "EP,R,001A" gives 26.
    for (const QByteArray& f : emu.Received())
        if (f.mid(5, 5) == "EP,R,")
            out.push_back(f.mid(10, 4).toInt(nullptr, 16));
    return out;
}

QStringList TransferLinkTest::LogLines() const
{
    return SerialLogLines();
}

int TransferLinkTest::LogCount(const QString& text) const
{
    int n = 0;
    // The first nine characters are dropped before comparing.
    for (const QString& l : LogLines())
        if (l.mid(9) == text)
            ++n;
    return n;
}
