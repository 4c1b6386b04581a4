#pragma once
// The link control talking to the instrument emulator, for link tests.
#include <QStringList>

#include <functional>

class uclZdif;
class Zd4400Emulator;

// How long a test waits at most for something that comes: only a wait for
// something that never comes ends by it, so a busy machine cannot end a wait
// for something that does.
constexpr int EventBoundMs = 60000;

// Pumps events until cond() holds or ms have passed; true when it held. A
// test decides by cond, the program's own record; ms only ends a wait for
// something that never comes.
bool PumpUntil(const std::function<bool()>& cond, int ms = EventBoundMs);

// Sets the link up for the emulator's port as the main window sets up the
// instrument's (Retry 3, the given time-out, "921600,n,8,1", DTR and RTS on,
// handshaking 2), without opening it. The emulator must be started.
void SetUpEmulatorPort(uclZdif& link, const Zd4400Emulator& emu, int timeoutSeconds = 3);
// The same for an emulator in another process, by its port path.
void SetUpEmulatorPort(uclZdif& link, const QString& portPath, int timeoutSeconds = 3);

// The link's port (a pseudo-terminal, which has no handshake lines) reports
// the emulator's lines from now on, so a test can drop and raise them.
void FollowEmulatorLines(uclZdif& link, const Zd4400Emulator& emu);

// The lines of the serial log (none when there is no log).
QStringList SerialLogLines();

// Opens the port and waits until the connect poll has completed; true when
// the link is connected.
bool OpenAndConnect(uclZdif& link, int ms = EventBoundMs);

// The texts of the frames the emulator received, in order (STX, header and
// ETX stripped).
QStringList SentTexts(const Zd4400Emulator& emu);
// The same for the frames answered by the instrument of this serial number.
QStringList SentTextsTo(const Zd4400Emulator& emu, const QByteArray& serial);
// The same by the instrument's name ("A", "B"), whatever its serial number.
QStringList SentTextsToUnit(const Zd4400Emulator& emu, const QByteArray& unit);

// After the next power-off the instrument that connects is B: ZD4400-000999,
// USER-B, STATION-B, interval 60 s.
void InstrumentBAfterPowerOff(Zd4400Emulator& emu);
