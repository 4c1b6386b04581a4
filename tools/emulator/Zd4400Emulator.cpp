/*
 * Plays the instrument at the far end of a pseudo-terminal, whose slave path the program opens as
 * its serial port. Start opens the pair and sets up notifiers and timers on a serving thread; Stop
 * takes them down before closing the descriptors. Received bytes are cut into frames in
 * OnReadable, checked in HandleFrame and answered in HandleRequest; Reply then applies the faults
 * a test has set, and Send writes at once, in pieces or at the pace of a baud rate. m_mutex guards
 * the shared state and is released while FrameReceived handlers run, since these may call back
 * into the emulator.
 */
#include "Zd4400Emulator.h"

#include "EventPump.h"

#include <QDateTime>
#include <QFile>
#include <QMetaMethod>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr char STX = 2;
constexpr char ETX = 3;
constexpr char EOT = 4;
constexpr char ACK = 6;
constexpr char NAK = 21;
constexpr char ETB = 23;
constexpr char SUB = 26;

// The two hex digits that bring the byte sum to a multiple of 256. A sum of 421 leaves 165, so the
// result is 91, written 5B; the outer modulo turns a remainder of 0 into 00 instead of 100.
QByteArray Checksum(const QByteArray& stxToEtx)
{
    unsigned sum = 0;
    for (const char c : stxToEtx)
        sum += static_cast<unsigned char>(c);
    return QByteArray::number((256 - sum % 256) % 256, 16).toUpper().rightJustified(2, '0');
}
} // namespace

Zd4400Emulator::Zd4400Emulator(QObject* parent)
    : QObject(parent)
    , m_memory(MemorySize, char(0xFF))
{
    SetDefaults();
}

Zd4400Emulator::~Zd4400Emulator()
{
    // The order matters: m_io and its child timers belong to the serving thread, so they are
    // deleted only once that thread has ended.
    Stop();
    m_thread.quit();
    m_thread.wait();
    delete m_io;
}

// The checksum covers STX to ETX and is therefore added before the trailer. The text begins at
// byte 5, behind STX and the four digits, an offset that HandleFrame and ReceivedCount rely on.
QByteArray Zd4400Emulator::Frame(const QByteArray& text, char trailer)
{
    QByteArray f;
    f += STX;
    f += "0001";
    f += text;
    f += ETX;
    f += Checksum(f);
    f += trailer;
    return f;
}

// The keys are complete request texts, which HandleRequest looks up as they arrive; the values are
// what follows the head and a comma in the reply. Assigning the whole table discards settings
// written earlier.
void Zd4400Emulator::SetDefaults()
{
    // As wide as the filled CH4 entry in GJ, so that every channel's field keeps its position.
    const QByteArray noGas(25, '*');
    m_values = {
        { "VP,R,", "1203" },
        { "XZ,R,", "USER-0001" },
        { "XS,R,****", "****,STATION-01" },
        { "IN,R,", "ZD4400-000123" },
        { "AP,R,", "1" },
        { "XP,R,", "000A" },
        { "SD,R,", "1" },
        { "SM,R,", "0" },
        { "SC,R,", "00B4" },
        { "XB,R,", "0E10" },
        { "XW,R,", "1" },
        { "XT,R,", "001E" },
        { "GJ,R,", "CH4        100.0  1.0%LEL," + noGas + ',' + noGas + ',' + noGas + ',' + noGas },
        { "A1,R,", " 10.0,*****,*****,*****,*****" },
        { "A2,R,", " 20.0,*****,*****,*****,*****" },
        { "HA,R,", "0100,0200,0300,0400,0500,0600,0700,0800,3FC00000" },
        { "VS,R,", "1A2B" },
        { "SA,R,", " 50.0,*****,*****,*****,*****" },
        { "SJ,R,", "1" },
        { "SG,R,", "0" },
        { "CP,R,", "00000100" },
        { "BU,R,", "1,2,0,1" },
        { "AF,R,", "1" },
        { "BJ,R,", "1" },
        { "BK,R,", "0005" },
        { "BL,R,", "0" },
        { "BV,R,", "1" },
        { "BO,R,", "240316100000 0.0050.00,240316100000 0.0050.00,240316100000 0.0050.00,"
                   "240316100000 0.0050.00,240316100000 0.0050.00" },
        { "DN,R,", "  1.5,  0.0, 20.9,  0.0,  0.0" },
    };
    // The latest calibration of channel 0; the other channels have none.
    m_values["SO,R,"] = "240315093000 0.0025.01," + QByteArray(22, '-') + ',' + QByteArray(22, '-') + ','
        + QByteArray(22, '-') + ',' + QByteArray(22, '-');
    // The index is hexadecimal in the key but decimal in the name: i = 10 is asked for as
    // XS,R,000A and answers 000A,STATION-10.
    for (int i = 0; i < 128; ++i) {
        const QByteArray idx = QByteArray::number(i, 16).toUpper().rightJustified(4, '0');
        m_values["XS,R," + idx] = idx + ",STATION-" + QByteArray::number(i);
    }
}

bool Zd4400Emulator::Start()
{
    Lock lock(&m_mutex);
    if (m_master >= 0)
        return true;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    // Raw bytes both ways from the start, no echo, no line editing.
    termios tio {};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    // Our own slave descriptor stays open so that the master never reads a
    // hang-up while the program has the port closed.
    m_slave = slave;
    m_portPath = QString::fromLocal8Bit(name);
    // StartIo takes the same mutex on the serving thread, so waiting for it below with the lock
    // held would never end.
    lock.unlock();
    m_stopping = false;
    if (!m_io) {
        // Made without a parent, because Qt does not move an object that has one to another
        // thread.
        m_io = new QObject;
        m_io->moveToThread(&m_thread);
        m_thread.setObjectName(QStringLiteral("emulator"));
    }
    if (!m_thread.isRunning())
        m_thread.start();
    // Blocks until the notifiers exist, so a program may write to the port as soon as Start
    // returns.
    QMetaObject::invokeMethod(m_io, [this] { StartIo(); }, Qt::BlockingQueuedConnection);
    return true;
}

void Zd4400Emulator::StartIo()
{
    Lock lock(&m_mutex);
    // The timers are made once and kept for later starts, whereas the notifiers are tied to one
    // descriptor and made anew each time.
    if (!m_paceTimer) {
        m_paceTimer = new QTimer(m_io);
        m_paceTimer->setInterval(1);
        m_paceTimer->setTimerType(Qt::PreciseTimer);
        connect(m_paceTimer, &QTimer::timeout, m_io, [this] {
            Lock l(&m_mutex);
            Pump();
        });
    }
    if (!m_pieceTimer) {
        m_pieceTimer = new QTimer(m_io);
        m_pieceTimer->setInterval(1);
        connect(m_pieceTimer, &QTimer::timeout, m_io, [this] {
            Lock l(&m_mutex);
            SendPiece();
        });
    }
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, m_io);
    connect(m_readNotifier, &QSocketNotifier::activated, m_io, [this] { OnReadable(); });
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, m_io);
    // A terminal with room is writable nearly all the time, so an enabled notifier would fire
    // without end. OnWritable switches it on only while output is left over.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, m_io, [this] {
        Lock l(&m_mutex);
        OnWritable();
    });
}

// Runs on the serving thread, where the notifiers live, and before Stop closes the descriptor they
// watch.
void Zd4400Emulator::StopIo()
{
    Lock lock(&m_mutex);
    if (m_paceTimer)
        m_paceTimer->stop();
    if (m_pieceTimer)
        m_pieceTimer->stop();
    m_pieced.clear();
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
}

void Zd4400Emulator::Stop()
{
    // A handler the serving thread waits for is given up, so this cannot
    // wait on a thread that waits on it.
    m_stopping = true;
    if (m_io && m_thread.isRunning()) {
        // A blocking call from the serving thread to itself would wait for ever, so there StopIo
        // is called directly.
        if (QThread::currentThread() == &m_thread)
            StopIo();
        else
            QMetaObject::invokeMethod(m_io, [this] { StopIo(); }, Qt::BlockingQueuedConnection);
    }
    // Taken only after StopIo has finished, since that needs the mutex itself.
    Lock lock(&m_mutex);
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = -1;
    m_slave = -1;
    m_output.clear();
    m_input.clear();
}

bool Zd4400Emulator::LoadMemoryImage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    SetMemory(f.read(MemorySize));
    return true;
}

// The memory always ends up exactly MemorySize long: a longer image is cut, a shorter one filled
// with FF, the erased state. Block reads and the dump count on this.
void Zd4400Emulator::SetMemory(const QByteArray& image)
{
    Lock lock(&m_mutex);
    m_memory = image.left(MemorySize);
    if (m_memory.size() < MemorySize)
        m_memory.append(QByteArray(MemorySize - m_memory.size(), char(0xFF)));
}

void Zd4400Emulator::SetOtherInstrument(const QByteArray& serial, const QByteArray& memory)
{
    Lock lock(&m_mutex);
    // SetDefaults can only fill m_values, so the connected instrument's values are set aside and
    // put back afterwards.
    const QHash<QByteArray, QByteArray> current = m_values;
    SetDefaults();
    m_other.values = m_values;
    m_values = current;
    m_other.values["IN,R,"] = serial;
    m_other.values["XZ,R,"] = "USER-" + serial.right(4);
    m_other.values["XS,R,****"] = "****,STATION-" + serial.right(4);
    m_other.memory = memory.left(MemorySize);
    if (m_other.memory.size() < MemorySize)
        m_other.memory.append(QByteArray(MemorySize - m_other.memory.size(), char(0xFF)));
    m_other.clockOffsetSecs = 0;
    m_other.poweredOff = false;
}

void Zd4400Emulator::SwapInstrument()
{
    Lock lock(&m_mutex);
    std::swap(m_values, m_other.values);
    std::swap(m_memory, m_other.memory);
    std::swap(m_clockOffsetSecs, m_other.clockOffsetSecs);
    std::swap(m_poweredOff, m_other.poweredOff);
    std::swap(m_unit, m_other.unit);
    // A clear or zero running in the one moved away does not go on here.
    m_clearPollsLeft = 0;
    m_zeroPollsLeft = 0;
    // With no next frame set, an ACK that arrives after the swap does not continue the dump with
    // the other instrument's memory.
    m_dumpNext = 0;
}

// Replies still held back are discarded with the faults, not sent.
void Zd4400Emulator::ClearFaults()
{
    Lock lock(&m_mutex);
    m_drop.clear();
    m_corrupt.clear();
    m_hold.clear();
    m_held.clear();
    m_replace.clear();
    m_replaceCount.clear();
    m_refuse.clear();
}

// Counts frames with a wrong checksum as well, because HandleFrame records each frame before
// checking it.
int Zd4400Emulator::ReceivedCount(const QByteArray& head) const
{
    Lock lock(&m_mutex);
    int n = 0;
    for (const QByteArray& f : m_received) {
        if (f.mid(5, head.size()) == head)
            ++n;
    }
    return n;
}

QByteArray Zd4400Emulator::ClockText() const
{
    // Only the offset from the computer's clock is kept, so a clock that was set goes on running.
    const QDateTime t = QDateTime::currentDateTime().addSecs(m_clockOffsetSecs);
    return t.toString(QStringLiteral("yyMMddHHmmss")).toLatin1();
}

// ---- Input -------------------------------------------------------------------

void Zd4400Emulator::OnReadable()
{
    Lock lock(&m_mutex);
    if (m_master < 0)
        return;
    char buf[4096];
    for (;;) {
        // The master is non-blocking, so the loop empties it and ends when read reports that
        // nothing is left.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_input.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    for (;;) {
        int end = -1;
        for (int i = 0; i < m_input.size(); ++i) {
            if (m_input[i] == EOT || m_input[i] == ETB) {
                end = i;
                break;
            }
        }
        // An unfinished frame stays in m_input until more bytes arrive.
        if (end < 0)
            break;
        const QByteArray frame = m_input.left(end + 1);
        // Taken out before it is handled, because HandleFrame may release the lock and a Stop in
        // that gap clears m_input.
        m_input.remove(0, end + 1);
        HandleFrame(frame, lock);
    }
}

// Must be called without the mutex. The serving thread waits until the handlers are done, so
// whatever they change already applies to the answer.
void Zd4400Emulator::RunHandlers(const QByteArray& frame)
{
    if (QThread::currentThread() == thread()) {
        emit FrameReceived(frame);
        return;
    }
    // In the emulator's own thread, as a test's handler expects; that thread
    // may be waiting in the port, so it is woken.
    auto done = std::make_shared<QSemaphore>();
    // The queued call shares ownership of the semaphore, which therefore still exists if the wait
    // below was given up before the handlers ran.
    QMetaObject::invokeMethod(
        this,
        [this, frame, done] {
            emit FrameReceived(frame);
            done->release();
        },
        Qt::QueuedConnection);
    WakeWaiter();
    while (!done->tryAcquire(1, 10)) {
        if (m_stopping)
            return;
    }
}

void Zd4400Emulator::HandleFrame(const QByteArray& frame, Lock& lock)
{
    m_received << frame;
    if (!m_stopping && isSignalConnected(QMetaMethod::fromSignal(&Zd4400Emulator::FrameReceived))) {
        lock.unlock();
        RunHandlers(frame);
        lock.relock();
        // A handler may have called Stop, after which there is no port to answer on.
        if (m_master < 0)
            return;
    }
    // A reply held back goes out before this frame's answer once its count is up.
    for (auto it = m_held.begin(); it != m_held.end();) {
        // A reply is held only after this loop has run for its own frame, so that frame does not
        // count: a count of 1 sends it at the next frame, 2 at the one after.
        if (--it->first > 0) {
            ++it;
            continue;
        }
        Send(it->second);
        ++m_heldSent;
        it = m_held.erase(it);
    }
    // Filed after the handlers have run, so if one of them swaps the instrument, the frame is
    // credited to the one that answers it.
    m_receivedBy[m_values.value("IN,R,")] << frame;
    m_receivedByUnit[m_unit] << frame;
    const int stx = frame.indexOf(STX);
    const int etx = frame.lastIndexOf(ETX);
    // There must be four characters between STX and ETX and two bytes after ETX. Anything ahead of
    // STX is ignored.
    if (stx < 0 || etx < stx + 5 || etx + 3 > frame.size())
        return;
    if (frame.mid(etx + 1, 2) != Checksum(frame.mid(stx, etx - stx + 1)))
        return; // a garbled request is not answered
    const QByteArray text = frame.mid(stx + 5, etx - stx - 5);
    if (frame.endsWith(ETB)) {
        // ACK or NAK of a reply frame that more frames follow.
        if (text.contains(NAK)) {
            // Reply stored this frame before dropping or corrupting it, and Send applies no
            // faults, so the repeat arrives unaltered.
            if (!m_lastReplyFrame.isEmpty())
                Send(m_lastReplyFrame);
        } else if (text.contains(ACK) && m_dumpNext > 0) {
            SendDumpFrame();
        }
        return;
    }
    HandleRequest(frame, text);
}

void Zd4400Emulator::HandleRequest(const QByteArray& frame, const QByteArray& text)
{
    const QByteArray head = text.left(4);
    const QByteArray code = text.left(2);
    // The data begins behind the comma that follows the four-character head: in HC,W,240316100000
    // it starts at the 2.
    const QByteArray data = text.mid(5);
    if (m_poweredOff)
        return;
    auto ack = [&] { Reply(head, Frame(head + ',' + ACK, EOT)); };
    // Checked before any command acts, so a refused write changes nothing.
    if (text.size() >= 4 && text[3] == 'W' && TakeFault(m_refuse, head)) {
        Reply(head, Frame(head + ',' + NAK, EOT));
        return;
    }

    if (head == "RC,R") {
        Reply(head, Frame("RC,R,ZD-4400", EOT));
    } else if (head == "EP,R") {
        bool ok = false;
        const int block = data.toInt(&ok, 16);
        // Sent raw, without frame or checksum. Block 000A covers the 512 bytes from address 5120;
        // a number that is not hex or lies beyond the memory gets no answer.
        if (ok && block >= 0 && block < MemorySize / 512)
            Reply(head, m_memory.mid(block * 512, 512));
    } else if (head == "EF,R") {
        // Sends the first frame only; each ACK that HandleFrame receives draws the next one.
        m_dumpNext = 1;
        SendDumpFrame();
    } else if (head == "HC,R") {
        Reply(head, Frame("HC,R," + ClockText(), EOT));
    } else if (head == "HC,W") {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(data), QStringLiteral("yyMMddHHmmss"));
        // Qt reads a two-digit year as 19yy, so 24 becomes 1924 and needs the hundred years. Text
        // that is no date leaves the clock alone but is still echoed.
        if (t.isValid())
            m_clockOffsetSecs = QDateTime::currentDateTime().secsTo(t.addYears(100));
        Reply(head, frame);
    } else if (head == "XC,W") {
        m_memory.fill(char(0xFF));
        // The memory is erased at once; only the reports lag behind. With m_clearPolls at 2, two
        // XC,C polls get SUB and the third gets ACK. Zeroing counts down the same way.
        m_clearPollsLeft = m_clearPolls;
        ack();
    } else if (head == "XC,C") {
        if (m_clearPollsLeft > 0) {
            --m_clearPollsLeft;
            Reply(head, Frame(head + ',' + SUB, EOT));
        } else {
            ack();
        }
    } else if (head == "RO,W") {
        ack();
        m_poweredOff = true;
        m_lines = 0;
    } else if (head == "DW,W") {
        ack();
    } else if (head == "SZ,W") {
        m_zeroPollsLeft = m_zeroPolls;
        ack();
    } else if (head == "SZ,C") {
        if (m_zeroPollsLeft > 0) {
            --m_zeroPollsLeft;
            Reply(head, Frame(head + ',' + SUB, EOT));
        } else {
            Reply(head, Frame("SZ,C," + m_zeroResult, EOT));
        }
    } else if (head == "S1,W") {
        Reply(head, Frame("S1,W,00000", EOT));
    } else if (text.size() >= 4 && text[3] == 'W') {
        // A settings write: keep the value and echo the frame.
        const QByteArray readKey = code + ",R,";
        // Data with a four-character index is stored under that index: XS,W,0005,PUMP goes to
        // XS,R,0005, and the index stays in the value because the read reply repeats it. USER-0001
        // has no comma at position 4 and goes to the plain key. The writes with effects of their
        // own are matched further up, so they never reach this branch.
        if ((code == "XS" || code == "XZ") && data.size() > 5 && data[4] == ',')
            m_values[readKey + data.left(4)] = data;
        else
            m_values[readKey] = data;
        Reply(head, frame);
    } else if (m_values.contains(text)) {
        // The whole request is the key: XS,R,0005 gives the head XS,R and the answer
        // XS,R,0005,STATION-5. A request that is not in the table stays unanswered.
        Reply(head, Frame(head + ',' + m_values.value(text), EOT));
    }
}

void Zd4400Emulator::SendDumpFrame()
{
    const int k = m_dumpNext;
    if (k <= 0 || k > m_dumpFrames) {
        m_dumpNext = 0;
        return;
    }
    // Frames count from 1 and carry 128 bytes as 256 hex digits: frame 3 holds bytes 256 to 383.
    const QByteArray hex = m_memory.mid((k - 1) * 128, 128).toHex().toUpper();
    const bool last = k == m_dumpFrames;
    // Moved on before the reply goes out, even if a fault drops it; a NAK then repeats the stored
    // frame without touching this position. After the last frame it is 0, so a further ACK draws
    // nothing.
    m_dumpNext = last ? 0 : k + 1;
    Reply("EF,R", Frame("EF,R,0," + QByteArray::number(k) + ",0," + hex, last ? EOT : ETB));
}

// ---- Output ------------------------------------------------------------------

bool Zd4400Emulator::TakeFault(QHash<QByteArray, int>& faults, const QByteArray& head)
{
    // A count set for this head is used before the one under the empty key, which applies to any
    // head. A positive count is used up one by one, a negative one lasts until it is cleared, and
    // 0 means spent.
    for (const QByteArray& key : { head, QByteArray() }) {
        auto it = faults.find(key);
        if (it == faults.end() || it.value() == 0)
            continue;
        if (it.value() > 0)
            --it.value();
        return true;
    }
    return false;
}

// The faults apply in a fixed order: replace, drop, corrupt, hold. A dropped reply therefore uses
// up no corruption, and a held one may already be corrupted.
void Zd4400Emulator::Reply(const QByteArray& head, const QByteArray& bytes)
{
    QByteArray out = bytes;
    if (m_replace.contains(head) && m_replaceCount.value(head) != 0) {
        out = m_replace.value(head);
        if (m_replaceCount[head] > 0)
            --m_replaceCount[head];
    }
    m_lastReplyFrame = out;
    if (TakeFault(m_drop, head))
        return;
    if (TakeFault(m_corrupt, head) && out.size() >= 3) {
        // A wrong checksum digit (or, for a raw block, a wrong first byte).
        const int at = head == "EP,R" ? 0 : out.size() - 2;
        // Any character but 0 becomes 0, and 0 becomes 1, so the result always differs from the
        // right one.
        out[at] = out[at] == '0' ? '1' : '0';
    }
    if (const auto hold = m_hold.constFind(head); hold != m_hold.constEnd()) {
        m_held.append({ *hold, out });
        // A hold works once; the next reply to the same head goes out normally.
        m_hold.erase(hold);
        return;
    }
    Send(out);
}

void Zd4400Emulator::SendPiece()
{
    // The first piece goes at once, each further one when the gate opens,
    // however long that takes: a program slowed by a busy machine still
    // sees the pieces the test splits. A gate that never opens leaves the
    // reply cut, which the link's time-out ends.
    if (m_pieced.isEmpty() || m_master < 0) {
        m_pieceTimer->stop();
        return;
    }
    // The gate is asked with the number of pieces already sent, and again at every timer tick
    // until it opens.
    if (m_piecesSent > 0 && m_pieceGate && !m_pieceGate(m_piecesSent))
        return;
    const QByteArray piece = m_pieced.left(m_pieceBytes);
    m_pieced.remove(0, piece.size());
    ++m_piecesSent;
    m_output += piece;
    OnWritable();
    if (m_pieced.isEmpty())
        m_pieceTimer->stop();
    else if (!m_pieceTimer->isActive())
        m_pieceTimer->start();
}

void Zd4400Emulator::Send(const QByteArray& bytes)
{
    if (m_master < 0)
        return;
    if (m_pieceBytes > 0 && m_baud == 0) {
        // The count restarts only when nothing is waiting; a reply added behind unsent pieces
        // carries on the numbering.
        if (m_pieced.isEmpty())
            m_piecesSent = 0;
        m_pieced += bytes;
        SendPiece();
        return;
    }
    // The pace is measured from the start of each burst. Otherwise the idle time before it would
    // count as line time and the whole reply would leave at once.
    if (m_output.isEmpty()) {
        m_paceClock.start();
        m_paceSent = 0;
    }
    m_output += bytes;
    if (m_baud > 0) {
        if (!m_paceTimer->isActive())
            m_paceTimer->start();
        Pump();
    } else {
        OnWritable();
    }
}

void Zd4400Emulator::Pump()
{
    if (m_output.isEmpty() || m_master < 0) {
        m_paceTimer->stop();
        return;
    }
    // Bytes the line has carried by now: 10 bits a byte.
    const qint64 due = m_paceClock.nsecsElapsed() * m_baud / 10 / 1000000000LL - m_paceSent;
    // At 9600 baud, 5 ms carry 4.8 bytes, so 4 are due in all, less those already sent. A late
    // tick finds more due and catches up.
    if (due <= 0)
        return;
    const qint64 n = qMin<qint64>(due, m_output.size());
    const ssize_t w = ::write(m_master, m_output.constData(), n);
    // Only bytes the terminal took are counted, so after a short or failed write the rest is still
    // due at the next tick.
    if (w > 0) {
        m_output.remove(0, w);
        m_paceSent += w;
        m_bytesSent += w;
    }
    if (m_output.isEmpty())
        m_paceTimer->stop();
}

void Zd4400Emulator::OnWritable()
{
    // With a baud rate set, only Pump may write; the notifier is switched off so that it does not
    // keep firing between ticks.
    if (m_baud > 0) {
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(false);
        return;
    }
    while (!m_output.isEmpty() && m_master >= 0) {
        const ssize_t w = ::write(m_master, m_output.constData(), m_output.size());
        if (w > 0) {
            m_output.remove(0, w);
            m_bytesSent += w;
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_output.isEmpty());
}
