#include "uclZdif.h"

#include <cmath>
#include <cstring>

#include <QEventLoop>

#include "DateFormat.h"
#include "EventPump.h"
#include "Language.h"
#include "OleDate.h"
#include "ResText.h"
#include "SerialLog.h"
#include "Transport.h"

bool LinkAnswered = false;

ProgramPauses& Pauses()
{
    static ProgramPauses pauses;
    return pauses;
}

namespace {

bool IsRunningStatus(int status)
{
    return status == LinkDumpListRunning || status == LinkRequestRunning || status == LinkCommandRunning
        || status == LinkBlockRunning;
}

// Code and verb of a frame ("VP,R"), sent or received: the 5th to 8th byte
// of it less its control characters, taken without copying the rest.
QByteArray FrameHead(const QByteArray& frame)
{
    char head[4];
    int kept = 0;
    int taken = 0;
    for (const char c : frame) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127)
            continue;
        if (kept++ >= 4)
            head[taken++] = c;
        if (taken == 4)
            break;
    }
    return QByteArray(head, taken);
}

// A text of one parameter as LoadResText makes it, its pieces around the
// parameter kept per language: a transfer logs one for every frame.
class OneParamText {
public:
    explicit OneParamText(int id) : m_id(id) { }
    QString operator()(const QString& param)
    {
        if (!m_made || CurrentLanguage() != m_lang) {
            // U+FFFF is no character: no table text holds it.
            m_pieces = LoadResText(m_id, { QString(QChar(0xFFFF)) }).split(QChar(0xFFFF));
            m_lang = CurrentLanguage();
            m_made = true;
        }
        return m_pieces.join(param);
    }

private:
    int m_id;
    bool m_made = false;
    Language m_lang = Language::English;
    QStringList m_pieces;
};

QString NowGeneralDate()
{
    return FormatOleDate(OleNow(), QStringLiteral("General Date"));
}

} // namespace

uclZdif::uclZdif(QObject* parent)
    : QObject(parent)
    , m_serial(std::make_unique<SerialTransport>())
    , m_irda(std::make_unique<IrdaTransport>())
{
    m_status = LinkIdle;
    m_serial->setSettings(QStringLiteral("115200,n,8,1"));
    m_serial->setHandshaking(0);
    m_serial->setRTSEnable(false);
    m_serial->setDTREnable(false);
    m_irda->setPortOpen(false);
    m_irdaPollCountdown = 5;
    m_lastSent.clear();
    tmrTimer.setInterval(100);
    connect(&tmrTimer, &QTimer::timeout, this, &uclZdif::TimerTick);
    tmrTimer.start();
    tmrDenst.setInterval(1000);
    connect(&tmrDenst, &QTimer::timeout, this, &uclZdif::DenstTick);
    m_connectState = ConnectOffline;
    // The stored defaults of the serial port.
    m_serial->setSettings(QStringLiteral("9600,n,8,1"));

    connect(m_serial.get(), &SerialTransport::DataArrival, this, &uclZdif::ScheduleSerialArrival);
    connect(m_irda.get(), &IrdaTransport::CommEvent, this, &uclZdif::IrdaEvent);
}

uclZdif::~uclZdif()
{
    CloseImage();
}

// ---- Properties ------------------------------------------------------------

void uclZdif::AddLog(const QString& text)
{
    WriteTimedLogLine(text);
}

int uclZdif::Timeout() const
{
    // Integer division is exact here: the let always stores a multiple of 10.
    return static_cast<int>(std::nearbyint(m_timeoutTicks / 10.0));
}

void uclZdif::setTimeout(int seconds)
{
    m_timeoutTicks = seconds * 10;
}

bool uclZdif::IrdaRouted() const
{
    return !m_serialComm && m_irda->Available();
}

// Port operations go to the routed transport, decided afresh at every call.
template <typename F>
decltype(auto) uclZdif::Routed(F&& f) const
{
    return IrdaRouted() ? f(*m_irda) : f(*m_serial);
}

QString uclZdif::CommPort() const
{
    return Routed([](auto& p) { return p.CommPort(); });
}

void uclZdif::setCommPort(const QString& port)
{
    m_serial->setCommPort(port);
}

bool uclZdif::PortOpen() const
{
    return Routed([](auto& p) { return p.PortOpen(); });
}

void uclZdif::setPortOpen(bool open)
{
    Routed([open](auto& p) { p.setPortOpen(open); });
}

bool uclZdif::DTREnable() const
{
    return Routed([](auto& p) { return p.DTREnable(); });
}

void uclZdif::setDTREnable(bool v)
{
    Routed([v](auto& p) { p.setDTREnable(v); });
}

int uclZdif::Handshaking() const
{
    return Routed([](auto& p) { return p.Handshaking(); });
}

void uclZdif::setHandshaking(int v)
{
    Routed([v](auto& p) { p.setHandshaking(v); });
}

bool uclZdif::RTSEnable() const
{
    return Routed([](auto& p) { return p.RTSEnable(); });
}

void uclZdif::setRTSEnable(bool v)
{
    Routed([v](auto& p) { p.setRTSEnable(v); });
}

QString uclZdif::Settings() const
{
    return Routed([](auto& p) { return p.Settings(); });
}

void uclZdif::setSettings(const QString& v)
{
    Routed([&v](auto& p) { p.setSettings(v); });
}

void uclZdif::setTimerEnabled(bool v)
{
    if (v)
        tmrTimer.start();
    else
        tmrTimer.stop();
}

void uclZdif::setRunDensty(bool v)
{
    if (!v && tmrDenst.isActive()) {
        // Let an outstanding reading request end first.
        WaitWhile([this] { return m_status == LinkRequestRunning; });
        tmrDenst.stop();
    } else if (v && !tmrDenst.isActive()) {
        tmrDenst.start();
        m_tickCount = 0;
    }
}

// ---- Frames ----------------------------------------------------------------

QByteArray uclZdif::FrameChecksum(const QByteArray& stxToEtx)
{
    unsigned sum = 0;
    for (const char c : stxToEtx)
        sum += static_cast<unsigned char>(c);
    const unsigned cs = (256 - (sum % 256)) % 256;
    static constexpr char digits[] = "0123456789ABCDEF";
    const char pair[2] = { digits[cs >> 4], digits[cs & 15] };
    return QByteArray(pair, 2);
}

QByteArray uclZdif::BuildFrame(const QByteArray& text, char trailer)
{
    // One allocation: the checksum digits are written in place.
    static constexpr char digits[] = "0123456789ABCDEF";
    const qsizetype n = text.size();
    QByteArray f(n + 9, Qt::Uninitialized);
    char* w = f.data();
    *w++ = LinkChar::STX;
    std::memcpy(w, "0001", 4);
    w += 4;
    std::memcpy(w, text.constData(), size_t(n));
    w += n;
    *w++ = LinkChar::ETX;
    unsigned sum = 0;
    for (const char* c = f.constData(); c < w; ++c)
        sum += static_cast<unsigned char>(*c);
    const unsigned cs = (256 - (sum % 256)) % 256;
    *w++ = digits[cs >> 4];
    *w++ = digits[cs & 15];
    *w = trailer;
    return f;
}

QByteArray uclZdif::BuildFrame(const QString& text, char trailer)
{
    return BuildFrame(InstrumentEncode(text), trailer);
}

QByteArray uclZdif::StripControlChars(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes above 127 stay: they are the instrument code page's letters
        // and the lead and trail bytes of its double-byte characters.
        if (u >= 32 && u != 127)
            out += c;
    }
    return out;
}

int uclZdif::MinNonZero(int a, int b, int c)
{
    int best = 0;
    for (const int v : { a, b, c }) {
        if (v != 0 && (best == 0 || v < best))
            best = v;
    }
    return best;
}

QByteArray uclZdif::AckNakFrame(char code, int width) const
{
    return BuildFrame(m_lastSent.mid(5, width) + code, LinkChar::ETB);
}

bool uclZdif::NoResendWrite(const QByteArray& lastSent)
{
    // Long-running writes are never repeated: a repeat would start them again.
    return lastSent.contains("UX,W") || lastSent.contains("XC,W") || lastSent.contains("SZ,W")
        || lastSent.contains("S1,W");
}

// ---- Sending -----------------------------------------------------------------

void uclZdif::DataSend(const QByteArray& Datas, bool InitFlag)
{
    m_receiveText.clear();
    // A frame reply wakes the wait at its first byte.
    if (m_status != LinkBlockRunning)
        m_serial->EndBlockWait();
    // Only a reply with this frame's code and verb answers it (an ACK or NAK
    // frame carries those of the reply it answers).
    m_requestHead = FrameHead(Datas);
    if (IrdaRouted()) {
        const qint64 length = m_irda->BlockLength();
        m_irda->setBlockLength(0);
        m_irda->Output(Datas);
        m_irda->setBlockLength(length);
    } else {
        m_serial->Output(Datas);
    }
    emit StsTransmit();
    LinkAnswered = false;
    m_lastSent = Datas;
    m_responseCountdown = m_timeoutTicks;
    if (InitFlag)
        m_retryCount = 0;
    static OneParamText sentText(5552);
    WriteTimedLogLine(sentText(FormatFrameForLog(m_lastSent)));
}

// ---- Waiting -----------------------------------------------------------------

void uclZdif::WaitWhile(const std::function<bool()>& cond)
{
    PumpWhile(cond);
}

void uclZdif::WaitWhileStatus(int running, const std::function<void()>& onPump, bool stopOnCancel)
{
    if (running == LinkBlockRunning && !IrdaRouted()) {
        WaitForBlock(onPump, stopOnCancel);
        return;
    }
    PumpWhile([this, running, stopOnCancel] { return m_status == running && !(stopOnCancel && m_cancel); },
        onPump);
}

void uclZdif::WaitForBlock(const std::function<void()>& onPump, bool stopOnCancel)
{
    // The block is awaited in the port itself, not in the event loop: a
    // wake-up per piece of a block would cost more than the block. The events
    // (time-out ticks, the progress shown, a cancel) run whenever the port
    // stays quiet for a slice, and once a block is in when they have not run
    // for a slice: a block takes a few ms, and running them after every one
    // costs more than the block's own work.
    const auto waiting = [this, stopOnCancel] {
        return m_status == LinkBlockRunning && !(stopOnCancel && m_cancel);
    };
    const auto pump = [this](bool wait) {
        if (wait)
            PumpEvents();
        else
            PumpPendingEvents();
        m_blockPumpClock.start();
    };
    bool pumped = false;
    while (waiting()) {
        if (onPump)
            onPump();
        if (!waiting())
            break;
        if (!m_serial->PortOpen()) {
            // Hung up or closed: the tick ends the exchange.
            pump(true);
            pumped = true;
            continue;
        }
        const qint64 before = m_blockReceived;
        const WaitResult r = m_serial->WaitForInput(m_blockLength - m_blockReceived, BlockWaitSliceMs);
        if (m_serial->HasInput())
            SerialDataArrival();
        if (r != WaitResult::Readable || m_blockReceived == before) {
            pump(false);
            pumped = true;
        }
    }
    if (!pumped && (!m_blockPumpClock.isValid() || m_blockPumpClock.elapsed() >= BlockWaitSliceMs))
        pump(false);
}

void uclZdif::WaitTicks(int ticks)
{
    m_tickCount = 0;
    PumpWhile([this, ticks] { return m_tickCount < ticks; });
}

int uclZdif::RunExchange(const QByteArray& text, int running, const std::function<void()>& onPump,
    bool stopOnCancel)
{
    // What waits now is the answer to an earlier request, never to this one.
    // Between blocks that all came whole nothing can be on its way: the
    // driver's queue is flushed only when a reply may still come late.
    if (running == LinkBlockRunning && !m_timedOut && !LateReplyPossible())
        DiscardBuffered();
    else
        DiscardInput(m_timedOut ? QuietAfterTimeoutMs : 0);
    m_timedOut = false;
    m_status = running;
    DataSend(BuildFrame(text, LinkChar::EOT), true);
    WaitWhileStatus(running, onPump, stopOnCancel);
    if (m_status != LinkCompleted)
        NoteUnanswered(false);
    return m_status;
}

void uclZdif::DiscardInput(int quietMs)
{
    m_discarding = true;
    qint64 n = m_serial->PortOpen() ? m_serial->DiscardInput() : 0;
    n += m_receiveText.size();
    m_receiveText.clear();
    if (quietMs > 0) {
        QEventLoop quiet;
        QTimer::singleShot(quietMs, &quiet, &QEventLoop::quit);
        quiet.exec();
        if (m_serial->PortOpen())
            n += m_serial->DiscardInput();
    }
    m_discarding = false;
    if (n > 0)
        WriteTimedLogLine(QStringLiteral("<<< %1 bytes out of turn discarded >>>").arg(n));
}

void uclZdif::DiscardBuffered()
{
    QByteArray dropped = m_serial->PortOpen() ? m_serial->Input() : QByteArray();
    const qint64 n = dropped.size() + m_receiveText.size();
    m_receiveText.clear();
    if (n > 0)
        WriteTimedLogLine(QStringLiteral("<<< %1 bytes out of turn discarded >>>").arg(n));
}

void uclZdif::NoteUnanswered(bool timedOut)
{
    m_unanswered = true;
    m_unansweredClock.start();
    if (timedOut)
        m_timedOut = true;
}

bool uclZdif::LateReplyPossible() const
{
    return m_unanswered && m_unansweredClock.isValid() && m_unansweredClock.elapsed() < LateReplyWindowMs;
}

int uclZdif::RunExchange(const QString& text, int running, const std::function<void()>& onPump,
    bool stopOnCancel)
{
    return RunExchange(InstrumentEncode(text), running, onPump, stopOnCancel);
}

void uclZdif::BeginBlock(qint64 offset)
{
    m_blockOffset = offset;
    m_blockReceived = 0;
    m_blockBuffer.clear();
    m_blockOverrun = false;
    m_irda->setBlockLength(512);
}

// ---- Receiving ---------------------------------------------------------------

void uclZdif::ScheduleSerialArrival()
{
    // QSerialPort does not signal readyRead again while its own handler runs,
    // and a parsed frame may start a nested wait that needs more bytes: so the
    // bytes are taken and processed from the event loop, outside the handler.
    if (m_arrivalPending)
        return;
    if (m_status == LinkBlockRunning && !m_discarding) {
        // Raw block bytes are only stored: no frame, so no nested wait.
        SerialDataArrival();
        return;
    }
    m_arrivalPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_arrivalPending = false;
            SerialDataArrival();
        },
        Qt::QueuedConnection);
}

void uclZdif::SerialDataArrival()
{
    if (!m_serial->PortOpen())
        return;
    const QByteArray bytes = m_serial->Input();
    if (bytes.isEmpty())
        return;
    if (m_discarding) {
        WriteTimedLogLine(QStringLiteral("<<< %1 bytes out of turn discarded >>>").arg(bytes.size()));
        return;
    }
    emit StsTransmit();
    LinkAnswered = true;
    if (m_status != LinkBlockRunning)
        m_receiveText += bytes;
    if (m_cancel) {
        m_status = LinkCanceled;
        m_receiveText.clear();
        return;
    }
    if (m_status == LinkBlockRunning) {
        ReceiveBlockBytes(bytes);
        return;
    }
    FrameLoop();
}

void uclZdif::ReceiveBlockBytes(const QByteArray& bytes)
{
    // A raw block is exactly the block asked for: more bytes than that mean a
    // late reply came with it, so none of it lands in the image.
    m_blockBuffer += bytes;
    m_blockReceived = m_blockBuffer.size();
    if (m_blockReceived > m_blockLength) {
        m_blockOverrun = true;
        m_status = LinkFailed;
        WriteTimedLogLine(QStringLiteral("<<< block overrun (%1 bytes) >>>").arg(m_blockReceived));
        return;
    }
    if (m_blockReceived < m_blockLength)
        return;
    if (!m_blockToMemory && !WriteImageBlock()) {
        // The block did not land: a completed status would hide the loss.
        m_status = LinkFailed;
        return;
    }
    m_blockOffset += m_blockBuffer.size();
    m_status = LinkCompleted;
}

void uclZdif::FrameLoop()
{
    using namespace LinkChar;
    while (m_receiveText.contains(CR) || m_receiveText.contains(ETB) || m_receiveText.contains(EOT)) {
        const int etb = m_receiveText.indexOf(ETB) + 1;
        const int eot = m_receiveText.indexOf(EOT) + 1;
        const int end = MinNonZero(etb, eot, 0);
        if (end > 0) {
            m_lastReceived = m_receiveText.left(end);
            m_receiveText = m_receiveText.mid(end);
            WriteTimedLogLine(LoadResText(5549, { FormatFrameForLog(m_lastReceived) }));
            const QByteArray head = FrameHead(m_lastReceived);
            const bool accepted = ParseResponse(m_lastReceived);
            if (!IsRunningStatus(m_status)) {
                // Nothing waits: an accepted last frame still counts as done
                // (a connect poll answered after it gave up), nothing is
                // repeated or refused.
                if (accepted && end == eot)
                    m_status = LinkCompleted;
                continue;
            }
            if (head != m_requestHead) {
                // A late reply to an earlier request: its values have landed
                // by its own head, but it neither answers nor fails the
                // running exchange, which waits on for its own reply.
                WriteTimedLogLine(QStringLiteral("<<< reply out of turn >>> ") + QString::fromLatin1(head));
                continue;
            }
            // The ACK and NAK of a request coded "IH" carry seven characters.
            const int width = m_lastSent.mid(5, 2) == "IH" ? 7 : 5;
            if (accepted && end == etb) {
                DataSend(AckNakFrame(ACK, width), true);
            } else if (accepted) {
                m_status = LinkCompleted;
            } else if (m_retryCount >= m_retry) {
                m_status = LinkFailed;
            } else {
                ++m_retryCount;
                if (m_status == LinkRequestRunning || m_status == LinkCommandRunning) {
                    if (!NoResendWrite(m_lastSent))
                        DataSend(m_lastSent, false);
                } else {
                    DataSend(AckNakFrame(NAK, width), false);
                }
            }
        } else {
            if (!IsRunningStatus(m_status)) {
                // Nobody waits: a piece of a late reply.
                m_receiveText.clear();
                break;
            }
            // A CR without a frame end: the answer is garbled, ask again.
            if (m_retryCount >= m_retry) {
                m_status = LinkFailed;
                break;
            }
            ++m_retryCount;
            if (m_retryCount > 1)
                emit ConnectRetry(m_retryCount);
            DataSend(m_lastSent, false);
        }
    }
}

void uclZdif::IrdaDataArrival()
{
    emit StsTransmit();
    LinkAnswered = true;
    if (m_status == LinkBlockRunning) {
        if (!m_irda->WriteBlock(m_blockOffset + m_blockReceived)) {
            m_status = LinkFailed;
        } else {
            m_blockReceived += 512;
            if (m_blockReceived == m_blockLength)
                m_status = LinkCompleted;
        }
    } else {
        m_receiveText += m_irda->Input();
    }
    if (m_cancel) {
        m_status = LinkCanceled;
        m_receiveText.clear();
        emit StsIdle();
        return;
    }
    FrameLoop();
    emit StsIdle();
}

void uclZdif::IrdaEvent(int code)
{
    if (code == 2) {
        IrdaDataArrival();
        return;
    }
    if (code == 1020) {
        if (m_connectState != ConnectOffline)
            return;
        WriteTimedLogLine(LoadResText(5550, { NowGeneralDate() }));
        m_retryCount = 0;
        m_receiveText.clear();
        m_tickCount = 0;
        m_connectState = ConnectConnecting;
        return;
    }
    m_status = LinkFailed;
    const int err = m_irda->LastError();
    if (code == 1021) {
        WriteTimedLogLine(QStringLiteral("Soket Error[%1](%2)").arg(NowGeneralDate()).arg(err));
        emit IrDAError(err);
    } else {
        WriteTimedLogLine(QStringLiteral("IrDA Error[%1][%2] (%3)").arg(NowGeneralDate()).arg(code).arg(err));
    }
}

void uclZdif::SerialCommEvent(int code)
{
    if (!m_serial->PortOpen())
        return;
    int text = 0;
    int status = LinkFailed;
    switch (code) {
    case 1001: text = 5542; break;
    case 1004: text = 5543; break;
    case 1006: text = 5544; break;
    case 1008: text = 5545; break;
    case 1009: text = 5546; break;
    case 1010:
        if (m_connectState == ConnectConnecting)
            return;
        text = 5547;
        status = LinkCompleted;
        break;
    case 1011:
        text = 5548;
        status = LinkCompleted;
        break;
    default: return;
    }
    WriteTimedLogLine(LoadResText(text, { NowGeneralDate() }));
    // A running exchange did not complete: it must not count as done.
    if (status == LinkCompleted && IsRunningStatus(m_status))
        status = LinkFailed;
    m_status = status;
}

void uclZdif::HandshakeEvent(int modemStatus)
{
    const bool cts = modemStatus & 16;
    const bool dsr = modemStatus & 32;
    if (!cts && !dsr) {
        m_connectState = ConnectOffline;
        // A running exchange ends failed, not as if it had completed.
        m_status = IsRunningStatus(m_status) ? LinkFailed : LinkCompleted;
        m_retryCount = 0;
        emit OnDisconnect();
    } else {
        m_connectState = ConnectConnecting;
        m_retryCount = 0;
    }
}

void uclZdif::PollHandshakeLines()
{
    int lines = 0;
    if (m_serial->PortOpen()) {
        lines = m_serial->ModemStatus();
    } else if (!m_serial->HungUp()) {
        // Closed on purpose: no events from a closed port.
        m_lastLines = 0;
        return;
    }
    if (lines != m_lastLines) {
        m_lastLines = lines;
        HandshakeEvent(lines);
    }
}

// ---- Timers ------------------------------------------------------------------

void uclZdif::TimerTick()
{
    ++m_tickCount;
    PollHandshakeLines();
    if (m_connectState == ConnectConnecting && m_pollHeld && m_status != LinkRequestRunning) {
        // Held: no poll now, none counted.
    } else if (m_connectState == ConnectConnecting) {
        if (m_status != LinkRequestRunning) {
            WriteTimedLogLine(LoadResText(5512));
            if (m_retryCount >= m_retry) {
                m_status = LinkIdle;
                m_connectState = ConnectOffline;
                emit AlarmMessage(LoadResText(5405));
            } else {
                ++m_retryCount;
                if (m_retryCount % 5 == 0 && m_retryCount > 1)
                    emit ConnectRetry(m_retryCount / 5);
                m_status = LinkRequestRunning;
                DataSend(BuildFrame(QByteArray("RC,R,"), LinkChar::EOT), false);
            }
            m_tickCount = 0;
        } else if (m_tickCount > 10) {
            NoteUnanswered(true);
            m_status = LinkIdle;
            m_tickCount = 0;
        }
    } else if (m_connectState == ConnectConnected) {
        TimeoutStep();
    } else if (IsRunningStatus(m_status)) {
        // Offline: nobody will answer. The exchange ends failed once its
        // time-out has passed, so no caller waits for ever.
        if (m_responseCountdown > 0) {
            --m_responseCountdown;
        } else {
            NoteUnanswered(true);
            m_status = LinkFailed;
            LinkAnswered = false;
        }
    }
    if (m_irdaPollCountdown > 0) {
        --m_irdaPollCountdown;
    } else {
        m_irda->Poll();
        m_irdaPollCountdown = 5;
    }
}

void uclZdif::TimeoutStep()
{
    if (m_responseCountdown > 0) {
        --m_responseCountdown;
        return;
    }
    if (IsRunningStatus(m_status))
        NoteUnanswered(true);
    if (m_retryCount < m_retry) {
        ++m_retryCount;
        switch (m_status) {
        case LinkDumpListRunning:
            if (m_lastSent.endsWith(LinkChar::EOT))
                DataSend(m_lastSent, false);
            else
                DataSend(AckNakFrame(LinkChar::NAK, 5), false);
            break;
        case LinkRequestRunning:
        case LinkCommandRunning:
            if (!NoResendWrite(m_lastSent))
                DataSend(m_lastSent, false);
            break;
        case LinkBlockRunning:
            WriteTimedLogLine(QStringLiteral("= timeout ="));
            m_binaryRetry = true;
            m_cancel = true;
            break;
        default: break;
        }
        return;
    }
    if (m_status == LinkReady || m_status == LinkCompleted)
        return;
    if (m_status == LinkCanceled) {
        m_status = LinkReady;
        return;
    }
    m_status = LinkFailed;
    LinkAnswered = false;
}

void uclZdif::DenstTick()
{
    if (m_status == LinkReady || m_status == LinkCompleted) {
        m_status = LinkRequestRunning;
        m_retryCount = 0;
        DataSend(BuildFrame(QByteArray("DN,R,"), LinkChar::EOT), true);
    } else if (m_status == LinkRequestRunning) {
        WriteTimedLogLine(LoadResText(5560, { NowGeneralDate() }));
        NoteUnanswered(true);
        m_status = LinkReady;
    }
}

// ---- Dump list blocks ------------------------------------------------------------

QString uclZdif::FormatDumpLine(const QString& line)
{
    QString hex;
    QString ascii;
    for (int i = 0; i < 16; ++i) {
        const QString pair = line.mid(2 * i, 2);
        bool ok = false;
        const int v = pair.toInt(&ok, 16);
        if (ok && pair.size() == 2) {
            hex += QStringLiteral("%1 ").arg(v, 2, 16, QChar('0')).toUpper();
            ascii += (v >= 32 && v <= 126) ? QChar(v) : QChar('.');
        } else {
            // Not hexadecimal: shown as it came, never guessed.
            hex += pair.leftJustified(2, ' ') + ' ';
            ascii += '.';
        }
        if (i == 7)
            hex += ' ';
    }
    return hex + "  " + ascii;
}

void uclZdif::PrintDumpBlock()
{
    if (DumpListFile && DumpListFile->isOpen()) {
        QByteArray out;
        out += "Adrs   +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F   List Of ASCII   \r\n";
        out += QByteArray(74, '-') + "\r\n";
        for (int i = 0; i < 16; ++i) {
            const QString address = QStringLiteral("%1").arg(DumpAddresses[i], 6, 16, QChar('0')).toUpper();
            out += (address + ' ' + FormatDumpLine(DumpLines[i])).toLatin1() + "\r\n";
        }
        out += "\r\n";
        DumpListFile->write(out);
    }
    const auto hex6 = [](qint64 v) { return QStringLiteral("%1").arg(v, 6, 16, QChar('0')).toUpper(); };
    emit DumpMessage(QStringLiteral("Get Dump ") + hex6(DumpAddresses[0]) + '-' + hex6(qint64(DumpAddresses[15]) + 15));
}
