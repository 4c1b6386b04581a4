#pragma once
// The link control: the only road between the program and the instrument.
// Non-visual; the main window holds one instance (uclZD4400) and calls it by
// member name. Every link operation is synchronous for its caller: it sets
// Status, sends one frame with DataSend and pumps events until the receive
// path or the 100 ms tick moves Status away from the running value.
//
// Events are Qt signals emitted synchronously (direct connections): a handler
// runs before the emitting call returns and may itself start link operations
// that wait inside it (the automatic mode runs a whole download inside
// OnConnect). Received bytes are therefore processed outside QSerialPort's
// readyRead handler, so nested waits keep receiving.
#include <QBitArray>
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class clsInstrument;
class SerialTransport;
class IrdaTransport;

// LinkStatus values held in uclZdif::Status().
enum LinkStatus : int {
    LinkIdle = 0,
    LinkReady = 2,
    LinkDumpListRunning = 3,
    LinkRequestRunning = 4,
    LinkCommandRunning = 5,
    LinkCompleted = 6,
    LinkFailed = 7,
    LinkCanceled = 8,
    LinkBlockRunning = 9,
};

// ConnectState values.
enum LinkConnectState : int { ConnectOffline = 0, ConnectConnecting = 2, ConnectConnected = 3 };

// Frame control characters.
namespace LinkChar {
constexpr char STX = 2;
constexpr char ETX = 3;
constexpr char EOT = 4;
constexpr char ACK = 6;
constexpr char CR = 13;
constexpr char NAK = 21;
constexpr char ETB = 23;
constexpr char SUB = 26;
} // namespace LinkChar

// Program-wide: cleared by DataSend, set by every data arrival, cleared by the
// time-out step when the retries of a running operation are spent.
extern bool LinkAnswered;

// The pauses the program makes on purpose (not waits for an answer), in
// ticks of its 100 ms timers, kept in one place: tests against the emulator,
// which answers and goes silent at once, shorten them where the pause is
// not what they test.
struct ProgramPauses {
    int powerOffTicks = 50;      // link ticks the port stays closed after a power-off
    int automaticStepTicks = 20; // main-timer ticks before the automatic mode's clear and power-off
};
ProgramPauses& Pauses();

class uclZdif : public QObject {
    Q_OBJECT
public:
    explicit uclZdif(QObject* parent = nullptr);
    ~uclZdif() override;

    // ---- Public members (properties as X() / setX(v)) --------------------
    void AddLog(const QString& text);

    int Timeout() const; // seconds
    void setTimeout(int seconds);
    int Retry() const { return m_retry; }
    void setRetry(int v) { m_retry = v; }
    bool Cancel() const { return m_cancel; }
    void setCancel(bool v) { m_cancel = v; }
    bool BinaryRetry() const { return m_binaryRetry; }
    void setBinaryRetry(bool v) { m_binaryRetry = v; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool v) { m_enabled = v; }

    // The port of the routed transport. On this platform a port is a name
    // ("/dev/ttyUSB0"); the let sets the serial transport only.
    QString CommPort() const;
    void setCommPort(const QString& port);
    bool SerialComm() const { return m_serialComm; }
    void setSerialComm(bool v) { m_serialComm = v; }
    bool PortOpen() const;
    void setPortOpen(bool open);
    bool DTREnable() const;
    void setDTREnable(bool v);
    int Handshaking() const; // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
    void setHandshaking(int v);
    bool RTSEnable() const;
    void setRTSEnable(bool v);
    QString Settings() const; // "921600,n,8,1"
    void setSettings(const QString& v);

    bool Connected() const { return m_connectState == ConnectConnected; }
    void setConnected(bool) { }
    // While held, the tick sends no connect poll: an instrument that comes
    // up then connects once the hold ends (a question of a running command
    // is open).
    bool ConnectPollHeld() const { return m_pollHeld; }
    void setConnectPollHeld(bool v) { m_pollHeld = v; }
    bool TimerEnabled() const { return tmrTimer.isActive(); }
    void setTimerEnabled(bool v);
    int Status() const { return m_status; }
    void setStatus(int v) { m_status = v; }
    bool RunDensty() const { return tmrDenst.isActive(); }
    void setRunDensty(bool v);
    QString BinDumpPath() const { return m_binDumpPath; }
    void setBinDumpPath(const QString& v) { m_binDumpPath = v; }

    // Sends one frame (already built with BuildFrame). InitFlag True starts the
    // retry count of a new exchange at zero. Does not change Status.
    void DataSend(const QByteArray& Datas, bool InitFlag);

    // ---- Frames -----------------------------------------------------------
    // STX "0001" text ETX, two uppercase hex digits of the checksum, trailer.
    static QByteArray BuildFrame(const QByteArray& text, char trailer);
    // The same with the text encoded in the instrument's code page.
    static QByteArray BuildFrame(const QString& text, char trailer);
    // The two checksum digits of everything from STX to ETX (both included).
    static QByteArray FrameChecksum(const QByteArray& stxToEtx);
    // The bytes of text less its control characters (codes below 32 and 127), in order.
    static QByteArray StripControlChars(const QByteArray& text);

    // ---- Engine used by the commands (link/uclZdif_commands.cpp and
    //      link/uclZdif_transfer.cpp) ---------------------------------------
    // Sets Status to running, sends BuildFrame(text, EOT) with InitFlag True and
    // pumps events while Status stays running. Returns the final Status.
    // onPump runs before every pump step (the information read relays
    // MessageString there); stopOnCancel also ends the wait when Cancel turns
    // True (memory blocks).
    int RunExchange(const QByteArray& text, int running, const std::function<void()>& onPump = {},
        bool stopOnCancel = false);
    int RunExchange(const QString& text, int running, const std::function<void()>& onPump = {},
        bool stopOnCancel = false);
    // Pumps events while Status equals running (and, with stopOnCancel, Cancel
    // is False). A memory block is awaited in the serial port, with events
    // pumped once it is in and after every quiet slice.
    void WaitWhileStatus(int running, const std::function<void()>& onPump = {}, bool stopOnCancel = false);
    // TickCount := 0, then pumps events until TickCount reaches ticks.
    void WaitTicks(int ticks);
    // Pumps events until cond() is false.
    void WaitWhile(const std::function<bool()>& cond);

    // Raw memory blocks: prepares the reception of one block that lands at
    // byte offset in the image file BinDumpPath (BlockOffset := offset,
    // BlockReceived := 0, the IrDA block length := BlockLength). The caller
    // then sends "EP,R,xxxx", sets Status 9 and waits.
    void BeginBlock(qint64 offset);
    qint64 BlockLength() const { return m_blockLength; }
    void setBlockLength(qint64 v) { m_blockLength = v; }
    qint64 BlockOffset() const { return m_blockOffset; }
    void setBlockOffset(qint64 v) { m_blockOffset = v; }
    qint64 BlockReceived() const { return m_blockReceived; }
    void setBlockReceived(qint64 v) { m_blockReceived = v; }
    // True when the last block request got more bytes than its block: a late
    // reply was mixed into it, so the block is asked for again.
    bool BlockOverrun() const { return m_blockOverrun; }

    // Drops what waits on the port and the receive text, so a late reply to
    // an earlier request cannot be taken as the answer to the next one. With
    // quietMs, also drops what arrives in that time.
    void DiscardInput(int quietMs = 0);
    // Drops what has been read from the port and not taken, without the
    // driver's queue.
    void DiscardBuffered();
    // True while a request left unanswered may still be answered late.
    bool LateReplyPossible() const;
    // How long after a request went unanswered its late reply is guarded
    // against, and the quiet time kept after a time-out.
    static constexpr int LateReplyWindowMs = 10000;
    static constexpr int QuietAfterTimeoutMs = 300;
    // The longest a block wait blocks the window's events.
    static constexpr int BlockWaitSliceMs = 20;
    // The bytes of the last block received (whole or not).
    QByteArray LastBlock() const { return m_blockBuffer; }
    // True once a write into the memory image failed (or the image could not
    // be made) in the running or last transfer: that transfer is a failure.
    bool ImageFailed() const { return m_imageFailed; }
    // Closes the image file the blocks were written to, its bytes on the disk;
    // False (and ImageFailed()) when that failed.
    bool CloseImage();

    // True when port operations go to the IrDA transport (SerialComm False and
    // the IrDA transport available); decided afresh at every call.
    bool IrdaRouted() const;
    SerialTransport& SerialPort() { return *m_serial; }
    IrdaTransport& IrdaPort() { return *m_irda; }

    clsInstrument* Instrument() const { return m_instrument; }
    void setInstrument(clsInstrument* inst) { m_instrument = inst; }
    int TickCount() const { return m_tickCount; }
    void setTickCount(int v) { m_tickCount = v; }
    int ConnectState() const { return m_connectState; }
    void setConnectState(int v) { m_connectState = v; }
    int RetryCount() const { return m_retryCount; }
    int TimeoutTicks() const { return m_timeoutTicks; }
    int ResponseCountdown() const { return m_responseCountdown; }
    QByteArray LastSent() const { return m_lastSent; }
    QByteArray LastReceived() const { return m_lastReceived; }

    // Results kept by the reply parser for the commands.
    bool ClearConfirmed = false; // last "XC,C" (and XY,C / UX,C) carried ACK
    QString ZeroResult;          // result of the last "SZ,C" (5 chars, or "" after SUB)
    QString SpanResult;          // result carried by the last "S1,W" / "S2,C"
    // Dump list lines collected by the parser (slots 0 to 15 used).
    QString DumpLines[17];
    qint32 DumpAddresses[17] = {};
    int DumpLineCount = 0;
    // The open dump list file while GetRomDump2 runs; null otherwise.
    QFileDevice* DumpListFile = nullptr;
    // Writes the 16 lines of DumpLines to DumpListFile (when open) and raises
    // DumpMessage "Get Dump aaaaaa-bbbbbb". Called by the parser per full block.
    void PrintDumpBlock();
    // The hex and ASCII columns of one line of 32 hex digits.
    static QString FormatDumpLine(const QString& line);

    // The 100 ms and 1 s ticks. Public so that a caller with the timers off
    // can drive the link one tick at a time.
    void TimerTick();
    void DenstTick();
    // A communication event of the serial transport (error codes 1001 to 1011).
    void SerialCommEvent(int code);
    // A change of the handshake lines (bits 16 CTS, 32 DSR).
    void HandshakeEvent(int modemStatus);

    // ===== Commands (Parts of the transfer engineer) ========================
    // Declared and implemented by the transfer side in uclZdif_commands.cpp
    // (information read, settings write, instrument operations) and
    // uclZdif_transfer.cpp (memory dump transfer, dump list). Add the
    // declarations here: GetInstrument, GetLatestHistory, GetLatestBumpHistory,
    // SetInstrument, SetDateTime, BodyDataClear, BodyPowerOff, ZeroCal, SpanCal,
    // ZeroStatus, SpanStatus, GetBinDump, GetFastBinDump, GetBinDump2,
    // inRecord, GetRomDump2.
    // ---- begin command declarations ----
    // Reading the instrument information into iObj (bound as Instrument).
    bool GetInstrument(clsInstrument* iObj);
    bool GetLatestHistory(clsInstrument* iObj);
    bool GetLatestBumpHistory(clsInstrument* iObj);
    // Writes the flagged settings of iObj, then the commit. False when a write
    // failed, a setting was not taken (its echo never matched), nothing was
    // flagged, or a flagged name or ID cannot be framed.
    bool SetInstrument(clsInstrument* iObj);
    // The settings writes of the last SetInstrument that the instrument did
    // not take (refused, unanswered, or echoed otherwise three times), and
    // those not sent because an earlier write failed. Each is named by its
    // frame's head ("A1,W"; a list entry with its index, "XS,W,0003"; the
    // station ID "XS,W,****"; the commit "DW,W").
    QStringList NotTaken() const { return m_notTaken; }
    QStringList NotSent() const { return m_notSent; }
    // True when text, padded and cut to width characters, fits a frame field
    // of width bytes: no ",", no control character, all in the code page.
    static bool IsFrameSafeText(const QString& text, int width);
    // The serial number of the instrument on the wire now ("IN,R,"), read
    // without touching the bound model. False when it did not answer or
    // refused the read (NAK in place of the number: refused then true).
    bool ReadSerialOnWire(QString& serial, bool* refused = nullptr);
    // One memory block ("EP,R,xxxx") of the instrument on the wire into
    // bytes, the memory image untouched, and how the read ended: whole, no
    // answer, refused (the instrument's NAK), or cut (bytes came, but not
    // the block). A time-out ends this read only: the next exchange is
    // waited for and taken as any other.
    enum class BlockRead { Whole, NoAnswer, Refused, Cut };
    BlockRead ReadMemoryBlock(int block, QByteArray& bytes);
    // Whether the last frame of head (a data clear, a power-off, a
    // serial-number read) was answered with a refusal (NAK): the instrument
    // took or told nothing. False when it was not answered.
    bool LastWriteRefused(const char* head) const;
    // Instrument operations.
    bool SetDateTime(const QDateTime& date);
    bool BodyDataClear();
    // True when the instrument accepted "RO,W,". The link goes offline either
    // way; the serial port stays closed after an accepted power-off (the main
    // window re-opens it) and is opened again at once after a refused one.
    bool BodyPowerOff();
    bool ZeroCal(const QString& GasFlag);
    bool SpanCal(const QString& GasFlag);
    bool ZeroStatus(int gas) const;
    bool SpanStatus(int gas) const;
    // Memory dump transfer into the image file. False when any block the
    // transfer needed did not arrive (then Status is 2).
    bool GetBinDump(const QString& path, int firstBlock, int lastBlock);
    bool GetFastBinDump(const QString& path);
    bool GetBinDump2(int firstBlock, int lastBlock, int recordSize);
    // Erased test of the 512 bytes at address of BinDumpPath: 1 an erased
    // record seen, 2 a used record seen, 3 both.
    int inRecord(qint64 address, int recordSize, bool stopAtFirstErased);
    // The memory dump list into the text file at path.
    bool GetRomDump2(const QString& path);

private:
    bool ReadLatestRecord(clsInstrument* iObj, const QString& request);
    void SendAndWait(bool& ok, bool& written, const QString& text);
    bool FetchBlocks(int firstBlock, int lastBlock, int recordSize, bool logEachBlock);
    // The fetches of the blocks first to last that are not fetched yet.
    void FetchMissing(int firstBlock, int lastBlock, bool& allFetched);
    // Makes the image (blank when asked) and opens it for the transfer with a
    // new fetch map; False, logged, when it cannot be written.
    bool BeginImage(const QString& path, bool blank, bool irdaCreate);
    // Ends the transfer: image closed and checked, fetch map kept for the
    // decoders. False when the image is not whole on the disk.
    bool EndImage();
    bool WriteImageBlock();
    void ImageWriteFailed(const QString& what, const QString& error);
    // The time since start as "hh:nn:ss".
    static QString ElapsedSince(const QDateTime& start);
    // The serial-log line of a memory transfer that ended without its image.
    void LogTransferEnd(const QDateTime& start);
    QStringList m_notTaken;
    QStringList m_notSent;

public:
    // ---- end command declarations ----

    // Raise the parser's events (the parser runs outside this class).
    void RaiseOnConnect() { emit OnConnect(); }
    void RaiseDensty(float v1, float v2, float v3, float v4, float v5) { emit Densty(v1, v2, v3, v4, v5); }

signals:
    void OnConnect();
    void Densty(float Value1, float Value2, float Value3, float Value4, float Value5);
    void ConnectRetry(int RetryCount);
    void InstMessage(const QString& MessageString);
    void InterMessage(const QString& MessageString);
    void AlarmMessage(const QString& MessageString);
    void DumpMessage(const QString& MessageString);
    void OnDisconnect();
    void IrDAError(int ErrorNumber);
    void StsTransmit();
    void StsIdle();

private:
    friend class LinkParserAccess; // the parser tables of the tests
    // Reply parser: True when the frame is accepted. Rewrites every CR of the
    // caller's frame as ",".
    bool ParseResponse(QByteArray& frame);
    static int MinNonZero(int a, int b, int c);
    QByteArray AckNakFrame(char code, int width) const;
    void ScheduleSerialArrival();
    void SerialDataArrival();
    void IrdaDataArrival();
    void IrdaEvent(int code);
    void FrameLoop();
    void TimeoutStep();
    void ReceiveBlockBytes(const QByteArray& bytes);
    void WaitForBlock(const std::function<void()>& onPump, bool stopOnCancel);
    // Fetches one memory block into the image; while a late reply may come,
    // a block counts only when two fetches in a row agree.
    int FetchBlock(int block);
    // A request went without its answer: its reply may still come.
    void NoteUnanswered(bool timedOut);
    static bool NoResendWrite(const QByteArray& lastSent);
    void PollHandshakeLines();
    template <typename F>
    decltype(auto) Routed(F&& f) const;

    std::unique_ptr<SerialTransport> m_serial;
    std::unique_ptr<IrdaTransport> m_irda;
    QTimer tmrTimer;
    QTimer tmrDenst;

    bool m_serialComm = false;
    int m_retry = 0;
    int m_timeoutTicks = 0;
    int m_retryCount = 0;
    int m_irdaPollCountdown = 5;
    int m_responseCountdown = 0;
    clsInstrument* m_instrument = nullptr;
    int m_tickCount = 0;
    QByteArray m_lastSent;
    QByteArray m_lastReceived;
    bool m_cancel = false;
    QByteArray m_receiveText;
    int m_status = LinkIdle;
    bool m_binaryRetry = false;
    QString m_binDumpPath;
    qint64 m_blockOffset = 0;
    qint64 m_blockLength = 512;
    qint64 m_blockReceived = 0;
    int m_connectState = ConnectOffline;
    bool m_pollHeld = false;
    bool m_enabled = true;
    bool m_arrivalPending = false;
    int m_lastLines = 0; // handshake lines last seen on the tick
    QByteArray m_requestHead; // code and verb of the running request
    QByteArray m_blockBuffer;  // the block being received
    // The image file, open from the start of a transfer to its end and
    // written without a buffer, so a failed write shows at that block.
    QFile m_image;
    QString m_imageName; // as m_image was named: its own name is a lookup
    QBitArray m_fetched; // blocks landed in the image; empty: not kept
    bool m_imageFailed = false;
    bool m_blockOverrun = false;
    // The block being received is kept in LastBlock only, not written to the image.
    bool m_blockToMemory = false;
    bool m_unanswered = false;
    QElapsedTimer m_unansweredClock;
    QElapsedTimer m_blockPumpClock; // since a block wait last ran the events
    bool m_timedOut = false;
    bool m_discarding = false;
};
