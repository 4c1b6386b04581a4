#pragma once
// An instrument emulator: speaks the instrument's side of the link protocol on
// the master side of a pseudo-terminal, so the program (or a test) talks to it
// through the slave path with an ordinary serial port. It answers the connect
// poll, the information reads, the writes with their echoes, the clock, data
// clear with its polls, power-off, zero and span, memory blocks "EP,R,xxxx"
// from a memory image and the dump list "EF,R,". Chosen replies can be
// dropped, corrupted or delayed, and output can be paced at a baud rate.
//
// The emulator serves from a thread of its own, as an instrument is its own
// device: a program waiting in the port for a reply does not starve it. Its
// members may be called from the thread that made it; FrameReceived is
// emitted in that thread, and the emulator holds its reply until the
// handlers have run.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QSocketNotifier;
class QTimer;

class Zd4400Emulator : public QObject {
    Q_OBJECT
public:
    static constexpr int MemorySize = 0x80000;

    explicit Zd4400Emulator(QObject* parent = nullptr);
    ~Zd4400Emulator() override;

    // Opens the pseudo-terminal; false when none can be had.
    bool Start();
    // Closes it: the other side sees a hang-up.
    void Stop();
    void HangUp() { Stop(); }
    bool Running() const
    {
        QMutexLocker lock(&m_mutex);
        return m_master >= 0;
    }
    // The path the program opens ("/dev/pts/N").
    QString PortPath() const
    {
        QMutexLocker lock(&m_mutex);
        return m_portPath;
    }

    // Memory served by "EP,R,xxxx" and "EF,R,": the image file's first
    // 0x80000 bytes, erased (0xFF) where the file is shorter.
    bool LoadMemoryImage(const QString& path);
    void SetMemory(const QByteArray& image);
    QByteArray Memory() const
    {
        QMutexLocker lock(&m_mutex);
        return m_memory;
    }

    // The data part of the reply to a read request, keyed by the request text:
    // SetValue("AP,R,", "1") answers "AP,R,1". Writes update these values.
    void SetValue(const QByteArray& request, const QByteArray& data)
    {
        QMutexLocker lock(&m_mutex);
        m_values[request] = data;
    }
    QByteArray Value(const QByteArray& request) const
    {
        QMutexLocker lock(&m_mutex);
        return m_values.value(request);
    }

    // Faults, by the reply's code and verb ("RC,R", "EP,R"; empty: any reply).
    // count < 0: every such reply from now on.
    void DropReplies(const QByteArray& head, int count = 1)
    {
        QMutexLocker lock(&m_mutex);
        m_drop[head] = count;
    }
    void CorruptReplies(const QByteArray& head, int count = 1)
    {
        QMutexLocker lock(&m_mutex);
        m_corrupt[head] = count;
    }
    // Holds the next reply to a request of this head back until `frames`
    // more frames have come in; it then goes out right before the answer to
    // the last of them. Where a late reply lands is thus set by what the
    // program sends, not by a clock.
    void HoldReply(const QByteArray& head, int frames)
    {
        QMutexLocker lock(&m_mutex);
        m_hold[head] = frames;
    }
    // Replaces one reply by these raw bytes (sent as they stand).
    void ReplaceReply(const QByteArray& head, const QByteArray& bytes, int count = 1)
    {
        QMutexLocker lock(&m_mutex);
        m_replace[head] = bytes;
        m_replaceCount[head] = count;
    }
    void ClearFaults();
    // Writes with this head ("XZ,W") are refused with NAK and change
    // nothing; count < 0: every one from now on.
    void RefuseWrites(const QByteArray& head, int count = 1)
    {
        QMutexLocker lock(&m_mutex);
        m_refuse[head] = count;
    }

    // A second instrument behind the same port, as a cable moved from one
    // detector to another: SwapInstrument() exchanges the one answering (its
    // values, memory, clock and power state) with the other while the port
    // stays open. The other is the defaults with its own serial number,
    // user and station IDs and memory until changed with SetOtherValue.
    void SetOtherInstrument(const QByteArray& serial, const QByteArray& memory);
    void SetOtherValue(const QByteArray& request, const QByteArray& data)
    {
        QMutexLocker lock(&m_mutex);
        m_other.values[request] = data;
    }
    QByteArray OtherMemory() const
    {
        QMutexLocker lock(&m_mutex);
        return m_other.memory;
    }
    QByteArray OtherValue(const QByteArray& request) const
    {
        QMutexLocker lock(&m_mutex);
        return m_other.values.value(request);
    }
    // Callable from a FrameReceived handler: the reply to that frame comes
    // from the instrument swapped in.
    void SwapInstrument();
    // The serial number of the instrument answering now.
    QByteArray Serial() const { return Value("IN,R,"); }
    // The name of the instrument answering now, whatever its serial number:
    // "A" for the first, "B" for the other one.
    QByteArray Unit() const
    {
        QMutexLocker lock(&m_mutex);
        return m_unit;
    }

    // The handshake lines (CTS 16, DSR 32) a port that follows them sees;
    // both up from the start.
    void SetLines(int lines) { m_lines = lines; }
    int Lines() const { return m_lines; }

    // Paces output at baud (10 bits a byte); 0 sends at once.
    void SetBaudRate(int baud)
    {
        QMutexLocker lock(&m_mutex);
        m_baud = baud;
    }
    // Replies go out in pieces of `bytes` (0: whole), the next piece only
    // once gate(pieces sent so far of this reply) allows it, so a test
    // decides how the program sees a reply split. The gate runs in the
    // emulator's thread.
    void SetReplyPieces(int bytes, std::function<bool(int sent)> gate)
    {
        QMutexLocker lock(&m_mutex);
        m_pieceBytes = bytes;
        m_pieceGate = std::move(gate);
    }
    // "XC,C," is answered "not yet" (SUB) this many times before ACK.
    void SetClearPolls(int n)
    {
        QMutexLocker lock(&m_mutex);
        m_clearPolls = n;
    }
    // "SZ,C," is answered SUB this many times, then with result.
    void SetZeroPolls(int n, const QByteArray& result)
    {
        QMutexLocker lock(&m_mutex);
        m_zeroPolls = n;
        m_zeroResult = result;
    }
    // Frames of the dump list reply: 128 bytes each, from address 0.
    void SetDumpListFrames(int n)
    {
        QMutexLocker lock(&m_mutex);
        m_dumpFrames = n;
    }

    // Frames received from the program, in order, and their count by head.
    QList<QByteArray> Received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }
    int ReceivedCount(const QByteArray& head) const;
    // The frames answered by the instrument of this serial number (the one
    // answering once the frame's handlers have run), in order.
    QList<QByteArray> ReceivedBy(const QByteArray& serial) const
    {
        QMutexLocker lock(&m_mutex);
        return m_receivedBy.value(serial);
    }
    // The same by the instrument's name ("A", "B"): two instruments may share
    // a serial number.
    QList<QByteArray> ReceivedByUnit(const QByteArray& unit) const
    {
        QMutexLocker lock(&m_mutex);
        return m_receivedByUnit.value(unit);
    }
    void ClearReceived()
    {
        QMutexLocker lock(&m_mutex);
        m_received.clear();
        m_receivedBy.clear();
        m_receivedByUnit.clear();
    }
    // Replies held back by HoldReply that have since been sent.
    int HeldRepliesSent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_heldSent;
    }
    // Bytes written to the program since the start, for wire-time figures.
    qint64 BytesSent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_bytesSent;
    }
    // Whether the instrument was switched off ("RO,W,"). Switched off, it
    // answers nothing, the connect poll included, until switched on again,
    // as a detector does.
    bool PoweredOff() const
    {
        QMutexLocker lock(&m_mutex);
        return m_poweredOff;
    }
    // The user presses the power key: the instrument answers again, and its
    // handshake lines (down while it was off) rise.
    void SwitchOn()
    {
        QMutexLocker lock(&m_mutex);
        m_poweredOff = false;
        m_lines = 16 | 32;
    }

    // The reply frame around a command text (as the instrument builds it).
    static QByteArray Frame(const QByteArray& text, char trailer);

signals:
    void FrameReceived(const QByteArray& frame);

private:
    using Lock = QMutexLocker<QMutex>;
    // In the serving thread.
    void StartIo();
    void StopIo();
    void OnReadable();
    void OnWritable();
    void HandleFrame(const QByteArray& frame, Lock& lock);
    // Runs the FrameReceived handlers in the emulator's own thread.
    void RunHandlers(const QByteArray& frame);
    void HandleRequest(const QByteArray& frame, const QByteArray& text);
    void Reply(const QByteArray& head, const QByteArray& bytes);
    void Send(const QByteArray& bytes);
    void Pump();
    void SendDumpFrame();
    void SendPiece();
    void SetDefaults();
    QByteArray ClockText() const;
    bool TakeFault(QHash<QByteArray, int>& faults, const QByteArray& head);

    mutable QMutex m_mutex; // guards all below
    QThread m_thread;
    QObject* m_io = nullptr; // lives in m_thread: the notifiers, timers
    std::atomic<bool> m_stopping { false };
    int m_master = -1;
    int m_slave = -1;
    QString m_portPath;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_input;
    QByteArray m_output;
    QTimer* m_paceTimer = nullptr;
    QElapsedTimer m_paceClock;
    qint64 m_paceSent = 0;
    qint64 m_bytesSent = 0;
    int m_heldSent = 0;
    int m_baud = 0;
    int m_pieceBytes = 0;
    std::function<bool(int)> m_pieceGate;
    QByteArray m_pieced; // what is left of a reply sent in pieces
    int m_piecesSent = 0;
    QTimer* m_pieceTimer = nullptr;

    QByteArray m_memory;
    QHash<QByteArray, QByteArray> m_values;
    QHash<QByteArray, int> m_drop;
    QHash<QByteArray, int> m_corrupt;
    QHash<QByteArray, int> m_hold;
    // Replies held back: the frames still to come in before each goes out.
    QList<QPair<int, QByteArray>> m_held;
    QHash<QByteArray, QByteArray> m_replace;
    QHash<QByteArray, int> m_replaceCount;
    qint64 m_clockOffsetSecs = 0;
    int m_clearPolls = 2;
    int m_clearPollsLeft = 0;
    int m_zeroPolls = 2;
    int m_zeroPollsLeft = 0;
    QByteArray m_zeroResult = "00000";
    int m_dumpFrames = 4;
    int m_dumpNext = 0; // next dump frame to send, 0 when none is running
    QByteArray m_lastReplyFrame;
    QList<QByteArray> m_received;
    QHash<QByteArray, QList<QByteArray>> m_receivedBy;
    QHash<QByteArray, QList<QByteArray>> m_receivedByUnit;
    QByteArray m_unit = "A";
    bool m_poweredOff = false;
    QHash<QByteArray, int> m_refuse;
    // The instrument not answering now.
    struct Instrument {
        QHash<QByteArray, QByteArray> values;
        QByteArray memory;
        qint64 clockOffsetSecs = 0;
        bool poweredOff = false;
        QByteArray unit = "B";
    };
    Instrument m_other;
    std::atomic<int> m_lines { 16 | 32 };
};
