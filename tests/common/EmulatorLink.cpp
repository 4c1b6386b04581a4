/*
 * Helps tests drive a link against the emulator: port settings, connecting with a time limit, and
 * reading back the texts that were sent. The port has to be set up before OpenAndConnect, which
 * opens it and runs the event loop through PumpUntil until the link is connected or has given up.
 */
#include "EmulatorLink.h"

#include "SerialLog.h"
#include "Transport.h"
#include "Zd4400Emulator.h"
#include "uclZdif.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

bool PumpUntil(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Sleeps until an event comes; the timer looks again at what another
    // thread (the emulator's) changes without one.
    QTimer look;
    look.start(5);
    while (!cond()) {
        // The condition is tested before the clock, so even a limit of 0 looks at it once.
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void SetUpEmulatorPort(uclZdif& link, const Zd4400Emulator& emu, int timeoutSeconds)
{
    SetUpEmulatorPort(link, emu.PortPath(), timeoutSeconds);
}

void SetUpEmulatorPort(uclZdif& link, const QString& portPath, int timeoutSeconds)
{
    link.setRetry(3);
    link.setTimeout(timeoutSeconds);
    link.setSerialComm(true);
    link.setCommPort(portPath);
    link.setSettings(QStringLiteral("921600,n,8,1"));
    link.setDTREnable(true);
    link.setRTSEnable(true);
    link.setHandshaking(2);
}

bool OpenAndConnect(uclZdif& link, int ms)
{
    // The link gives up after its retries of the connect poll, each a second
    // long: a machine busy enough to hold the emulator's answers that long
    // has the port opened again, until the connection comes or ms pass.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        link.setPortOpen(true);
        if (!link.PortOpen())
            return false;
        const int left = int(qMax<qint64>(0, ms - waited.elapsed()));
        bool polling = false;
        const auto connectedOrGaveUp = [&] {
            // The state can still be offline just after opening. Offline therefore counts as
            // giving up only once connecting has been seen in this round.
            polling = polling || link.ConnectState() == ConnectConnecting;
            return (link.Connected() && link.Status() == LinkCompleted)
                || (polling && link.ConnectState() == ConnectOffline);
        };
        if (PumpUntil(connectedOrGaveUp, left) && link.Connected())
            return true;
        // A link that is connected but not yet completed when the time is up counts as a failure;
        // otherwise the port is closed and opened afresh.
        if (link.Connected() || waited.elapsed() >= ms)
            return false;
        link.setPortOpen(false);
    }
}

QStringList SerialLogLines()
{
    QFile f(SerialLogPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

namespace {
QStringList FrameTexts(const QList<QByteArray>& frames)
{
    QStringList texts;
    for (const QByteArray& f : frames) {
        const int stx = f.indexOf('\x02');
        const int etx = f.lastIndexOf('\x03');
        // The text starts after STX and four more characters and ends before the last ETX: with
        // STX at 0 and ETX at 12 it is the seven characters 5 to 11.
        texts << QString::fromLatin1(f.mid(stx + 5, etx - stx - 5));
    }
    return texts;
}
} // namespace

QStringList SentTexts(const Zd4400Emulator& emu)
{
    return FrameTexts(emu.Received());
}

QStringList SentTextsTo(const Zd4400Emulator& emu, const QByteArray& serial)
{
    return FrameTexts(emu.ReceivedBy(serial));
}

QStringList SentTextsToUnit(const Zd4400Emulator& emu, const QByteArray& unit)
{
    return FrameTexts(emu.ReceivedByUnit(unit));
}

void InstrumentBAfterPowerOff(Zd4400Emulator& emu)
{
    // With the emulator as context object the handler runs in the thread that object lives in and
    // is disconnected when it is destroyed.
    QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&emu](const QByteArray& f) {
        if (!f.contains("RO,W"))
            return;
        emu.SetValue("IN,R,", "ZD4400-000999");
        emu.SetValue("XZ,R,", "USER-B");
        emu.SetValue("XS,R,****", "****,STATION-B");
        emu.SetValue("XP,R,", "003C");
    });
}

void FollowEmulatorLines(uclZdif& link, const Zd4400Emulator& emu)
{
    // Captured by reference: the emulator must outlive the link's use of this source.
    link.SerialPort().setLineSource([&emu] { return emu.Lines(); });
}
