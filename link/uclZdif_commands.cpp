// Commands of the link control: reading the instrument information, writing
// changed settings, and the instrument operations (clock, data clear,
// power-off, zero and span calibration).
#include "uclZdif.h"

#include "Language.h"
#include "ResText.h"
#include "Settings.h"
#include "Transport.h"
#include "ValueCodes.h"
#include "clsInstrument.h"
#include "modBinaryDump.h"

#include <QDateTime>

#include <utility>
#include <vector>

namespace {

// The information requests in sending order (the non-empty slots of the
// request table).
const std::vector<QString>& InfoRequests()
{
    static const std::vector<QString> table = [] {
        std::vector<QString> t = {
            "VP,R,",
            "XZ,R,",
            "XS,R,****",
            "IN,R,",
            "HC,R,",
            "AP,R,",
            "XP,R,",
            "SD,R,",
            "SM,R,",
            "SC,R,",
            "XB,R,",
            "XW,R,",
            "XT,R,",
            "GJ,R,",
            "A1,R,",
            "A2,R,",
            "HA,R,",
            "VS,R,",
            "SA,R,",
            "SJ,R,",
            "SG,R,",
            "CP,R,",
            "BU,R,",
            "AF,R,",
        };
        for (int i = 0; i < 128; ++i)
            t.push_back(QStringLiteral("XS,R,%1").arg(i, 4, 16, QLatin1Char('0')).toUpper());
        for (const char* s : { "BJ,R,", "BK,R,", "BL,R,", "BV,R," })
            t.push_back(QString::fromLatin1(s));
        return t;
    }();
    return table;
}

QString Hex4(int v)
{
    return QStringLiteral("%1").arg(quint16(v), 4, 16, QLatin1Char('0')).toUpper();
}

// The text cut and padded with blanks to n bytes of the instrument code page:
// the instrument's fields are bytes, and a double-byte character that would
// cross the end is left out whole.
QString Padded(const QString& text, int n)
{
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int width = ch.at(0).unicode() < 0x80 ? 1 : int(InstrumentEncode(ch).size());
        if (bytes + width > n)
            break;
        out += ch;
        bytes += width;
        i += len;
    }
    return out + QString(n - bytes, QLatin1Char(' '));
}

// The five per-gas fields of an alarm point or auto-calibration value.
template <typename Get> QString PerGasFields(const clsInstrument& inst, Get get)
{
    QStringList f;
    for (int ch = 0; ch < 5; ++ch)
        f << FormatGasReading(get(ch), inst.GasPoint(ch));
    return f.join(QLatin1Char(','));
}

QString GasText(const clsInstrument& inst)
{
    if (!inst.GasEnabled(0))
        return QString(25, QLatin1Char('*'));
    return (inst.GasName(0) + QString(10, QLatin1Char(' '))).left(11)
        + FormatGasReading(inst.GasFullScale(0), inst.GasPoint(0))
        + FormatGasReading(inst.GasDesit(0), inst.GasPoint(0)) + Padded(inst.GasUnit(0), 4);
}

} // namespace

bool uclZdif::IsFrameSafeText(const QString& text, int width)
{
    const QString cut = Padded(text, width);
    for (const QChar c : cut) {
        if (c == QLatin1Char(',') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // What the instrument's code page cannot hold comes back as "?", and a
    // field of double-byte characters would overrun its width.
    const QByteArray bytes = InstrumentEncode(cut);
    return bytes.size() == width && InstrumentDecode(bytes) == cut;
}

// ---- Reading the instrument information -------------------------------------

bool uclZdif::GetInstrument(clsInstrument* iObj)
{
    if (!iObj)
        return false;
    setCancel(false);
    setInstrument(iObj);
    iObj->ClearDatas();
    iObj->setFailLine(QString());
    const auto relay = [this, iObj] {
        if (!iObj->MessageString().isEmpty()) {
            const QString m = iObj->MessageString();
            iObj->setMessageString(QString());
            emit InstMessage(m);
        }
    };
    for (const QString& request : InfoRequests()) {
        if (RunExchange(request, LinkRequestRunning, relay) != LinkCompleted)
            return false;
    }
    return true;
}

bool uclZdif::ReadLatestRecord(clsInstrument* iObj, const QString& request)
{
    setInstrument(iObj);
    if (!iObj)
        return false;
    const auto relay = [this, iObj] {
        if (!iObj->MessageString().isEmpty()) {
            const QString m = iObj->MessageString();
            iObj->setMessageString(QString());
            emit InterMessage(m);
        }
    };
    if (RunExchange(request, LinkRequestRunning, relay) == LinkCompleted)
        return true;
    setStatus(LinkReady);
    return false;
}

bool uclZdif::GetLatestHistory(clsInstrument* iObj)
{
    return ReadLatestRecord(iObj, QStringLiteral("SO,R,"));
}

bool uclZdif::GetLatestBumpHistory(clsInstrument* iObj)
{
    return ReadLatestRecord(iObj, QStringLiteral("BO,R,"));
}

// ---- Writing changed settings --------------------------------------------------

void uclZdif::SendAndWait(bool& ok, bool& written, const QString& text)
{
    if (!ok)
        return;
    if (RunExchange(text, LinkCommandRunning) == LinkCompleted)
        written = true;
    else
        ok = false;
}

namespace {
// The name of a settings write in NotTaken and NotSent: its head, with the
// index of a list entry or the station ID's "****".
QString WriteKey(const QString& text)
{
    const bool listed = (text.startsWith(QLatin1String("XS,W,")) || text.startsWith(QLatin1String("XZ,W,")))
        && text.size() > 9 && text.at(9) == QLatin1Char(',');
    return listed ? text.left(9) : text.left(4);
}
} // namespace

bool uclZdif::SetInstrument(clsInstrument* iObj)
{
    m_notTaken.clear();
    m_notSent.clear();
    if (!iObj) {
        AddLog(LoadResText(5538, QDateTime::currentDateTime()));
        return false;
    }
    clsInstrument& in = *iObj;

    // Names and IDs go into comma-separated frames: refuse what would add a
    // field, break the framing or not fit the instrument's field.
    bool safe = (!in.Change_UserID() || IsFrameSafeText(in.UserID(), 16))
        && (!in.Change_StationID() || IsFrameSafeText(in.StationID(), 16))
        && (!in.Change_SerialNo() || IsFrameSafeText(in.SerialNo(), 20));
    for (int i = 0; i < 128 && safe; ++i) {
        safe = (!in.Change_StationList(i) || IsFrameSafeText(in.StationList(i), 16))
            && (!in.Change_UserList(i) || IsFrameSafeText(in.UserList(i), 16));
    }
    // The gas text of "GJ,W," carries the first gas's name and unit.
    const bool gasWrite = in.Change_GasEnable(0) || in.Change_GasEnable(1) || in.Change_GasEnable(2)
        || in.Change_GasEnable(3);
    if (safe && gasWrite && in.GasEnabled(0))
        safe = IsFrameSafeText(in.GasName(0), 11) && IsFrameSafeText(in.GasUnit(0), 4);
    if (!safe) {
        AddLog(LoadResText(5538, QDateTime::currentDateTime()));
        return false;
    }

    setCancel(false);
    setInstrument(iObj);
    const QDateTime start = QDateTime::currentDateTime();
    AddLog(LoadResText(5536, start));
    bool ok = true;
    bool written = false;

    // One write: sent when `when` holds, `clear` runs after it completed.
    // One that fails ends the writes: what follows is not sent.
    const auto write = [&](bool when, const QString& text, const std::function<void()>& clear) {
        if (!when)
            return;
        if (!ok) {
            m_notSent << WriteKey(text);
            return;
        }
        SendAndWait(ok, written, text);
        if (ok)
            clear();
        else
            m_notTaken << WriteKey(text);
    };
    const auto anyOf = [](auto flag) {
        for (int ch = 0; ch < 5; ++ch)
            if (flag(ch))
                return true;
        return false;
    };

    write(in.Change_UserID(), "XZ,W," + Padded(in.UserID(), 16), [&] { in.setChange_UserID(false); });
    write(in.Change_StationID(), "XS,W,****," + Padded(in.StationID(), 16),
        [&] { in.setChange_StationID(false); });
    write(in.Change_SerialNo(), "IN,W," + Padded(in.SerialNo(), 20), [&] { in.setChange_SerialNo(false); });
    write(gasWrite, "GJ,W," + GasText(in), [&] {
            for (int ch = 0; ch < 5; ++ch)
                in.setChange_GasEnable(ch, false);
        });
    write(in.Change_AlarmMode(), "AP,W," + QString::number(in.AlarmMode()),
        [&] { in.setChange_AlarmMode(false); });
    write(in.Change_DispCalLimit(), QStringLiteral("SD,W,") + (in.DispCalLimit() != 0 ? "1" : "0"),
        [&] { in.setChange_DispCalLimit(false); });
    write(in.Change_CalCheck(), "SM,W," + QString::number(in.CalCheck()),
        [&] { in.setChange_CalCheck(false); });
    write(in.Change_Confermation(), "XB,W," + Hex4(in.Confermation()),
        [&] { in.setChange_Confermation(false); });
    write(in.Change_LogOverWrite(), "XW,W," + QString::number(in.LogOverWrite()),
        [&] { in.setChange_LogOverWrite(false); });
    write(in.Change_LcdBackLight(), "XT,W," + Hex4(in.LcdBackLight()),
        [&] { in.setChange_LcdBackLight(false); });
    write(in.Change_autoBackLight(), "UQ,W," + QString::number(in.autoBackLight()),
        [&] { in.setChange_autoBackLight(false); });
    write(in.Change_StelTwaOnOff(), "AM,W," + QString::number(in.StelTwaOnOff()),
        [&] { in.setChange_StelTwaOnOff(false); });
    write(in.Change_BumpTime() || in.Change_BumpThreshold() || in.Change_BumpFailAfter()
            || in.Change_BumpFailCalTime(),
        QStringLiteral("BU,W,%1,%2,%3,%4")
            .arg(in.BumpTime())
            .arg(in.BumpThreshold())
            .arg(in.BumpFailCalTime())
            .arg(in.BumpFailAfter()),
        [&] {
            in.setChange_BumpTime(false);
            in.setChange_BumpThreshold(false);
            in.setChange_BumpFailAfter(false);
            in.setChange_BumpFailCalTime(false);
        });
    write(in.Change_LcBhMode() || in.Change_BhTime() || in.Change_LcBuzzer(),
        QStringLiteral("WB,W,%1,%2,%3").arg(in.LcBhMode()).arg(in.BhTime()).arg(in.LcBuzzer()), [&] {
            in.setChange_LcBhMode(false);
            in.setChange_BhTime(false);
            in.setChange_LcBuzzer(false);
        });
    write(in.Change_AlarmOnOff(), "AF,W," + QString::number(in.AlarmOnOff()),
        [&] { in.setChange_AlarmOnOff(false); });
    write(in.Change_AlarmO2(), "AT,W," + QString::number(in.AlarmO2()), [&] { in.setChange_AlarmO2(false); });

    // Alarm points and auto-calibration values count only when the instrument
    // echoes the frame exactly; a differing echo is sent again, three times in all.
    // What is still flagged after the third pass was not taken: its flags
    // stay, so the next Update sends it again.
    const auto echoed = [&](bool when, const QString& text, const std::function<void(int, bool)>& setFlag) {
        if (!when || !ok)
            return;
        const QByteArray frame = BuildFrame(text, LinkChar::EOT);
        SendAndWait(ok, written, text);
        if (!ok)
            m_notTaken << WriteKey(text);
        else if (LastReceived() == frame)
            for (int ch = 0; ch < 5; ++ch)
                setFlag(ch, false);
    };
    const auto warnFlagged = [&] { return anyOf([&](int ch) { return in.Change_Warn(ch); }); };
    const auto alarmFlagged = [&] { return anyOf([&](int ch) { return in.Change_Alarm(ch); }); };
    const auto autoCalFlagged = [&] { return anyOf([&](int ch) { return in.Change_AutoCal(ch); }); };
    for (int pass = 0; pass < 3; ++pass) {
        echoed(warnFlagged(), "A1,W," + PerGasFields(in, [&](int ch) { return in.Warning(ch); }),
            [&](int ch, bool v) { in.setChange_Warn(ch, v); });
        echoed(alarmFlagged(), "A2,W," + PerGasFields(in, [&](int ch) { return in.Alarm(ch); }),
            [&](int ch, bool v) { in.setChange_Alarm(ch, v); });
        echoed(autoCalFlagged(), "SA,W," + PerGasFields(in, [&](int ch) { return in.AutoCalib(ch); }),
            [&](int ch, bool v) { in.setChange_AutoCal(ch, v); });
    }
    for (const auto& [flagged, key] : { std::pair { warnFlagged(), "A1,W" },
             std::pair { alarmFlagged(), "A2,W" }, std::pair { autoCalFlagged(), "SA,W" } }) {
        const QString name = QString::fromLatin1(key);
        if (flagged && !m_notTaken.contains(name))
            (ok ? m_notTaken : m_notSent) << name;
    }

    write(anyOf([&](int ch) { return in.Change_Stel(ch); }),
        "AS,W," + PerGasFields(in, [&](int ch) { return in.Stel(ch); }), [&] {
            for (int ch = 0; ch < 5; ++ch)
                in.setChange_Stel(ch, false);
        });
    write(anyOf([&](int ch) { return in.Change_Twa(ch); }),
        "AW,W," + PerGasFields(in, [&](int ch) { return in.Twa(ch); }), [&] {
            for (int ch = 0; ch < 5; ++ch)
                in.setChange_Twa(ch, false);
        });
    write(in.Change_CalLimit(), "SC,W," + Hex4(in.CalLimit()), [&] { in.setChange_CalLimit(false); });
    write(in.Change_Interval(), "XP,W," + Hex4(in.Intervals()), [&] { in.setChange_Interval(false); });
    write(in.Change_AutoZero(), "SJ,W," + QString::number(in.AutoZero()),
        [&] { in.setChange_AutoZero(false); });
    write(in.Change_DemandZero(), "SG,W," + QString::number(in.DemandZero()),
        [&] { in.setChange_DemandZero(false); });
    for (int i = 0; i < 128; ++i)
        write(in.Change_StationList(i), "XS,W," + Hex4(i) + "," + Padded(in.StationList(i), 16),
            [&] { in.setChange_StationList(i, false); });
    for (int i = 0; i < 128; ++i)
        write(in.Change_UserList(i), "XZ,W," + Hex4(i) + "," + Padded(in.UserList(i), 16),
            [&] { in.setChange_UserList(i, false); });
    write(written, QStringLiteral("DW,W,"), [] {});
    // The commit is not sent after a failed write (as before), but it is
    // after an echo that never matched: the other settings were taken.
    if (!m_notTaken.isEmpty())
        ok = false;

    if (ok)
        AddLog(LoadResText(5537, QDateTime::currentDateTime(), ElapsedSince(start)));
    else
        AddLog(LoadResText(5538, QDateTime::currentDateTime()));
    return written && ok;
}

// ---- Instrument operations -------------------------------------------------------

bool uclZdif::ReadSerialOnWire(QString& serial, bool* refused)
{
    serial.clear();
    if (refused)
        *refused = false;
    // The reply lands in a model of its own: the bound one keeps what was read.
    clsInstrument scratch;
    clsInstrument* const bound = m_instrument;
    setInstrument(&scratch);
    bool answered = RunExchange(QStringLiteral("IN,R,"), LinkRequestRunning) == LinkCompleted;
    setInstrument(bound);
    // A refusal carries NAK where the number stands: no serial number, not
    // an empty one.
    if (answered && LastWriteRefused("IN,R")) {
        answered = false;
        if (refused)
            *refused = true;
    }
    if (answered)
        serial = scratch.SerialNo();
    return answered;
}

uclZdif::BlockRead uclZdif::ReadMemoryBlock(int block, QByteArray& bytes)
{
    bytes.clear();
    if (block < 0 || block >= DumpBlockCount)
        return BlockRead::Cut;
    setCancel(false);
    setBinaryRetry(false);
    m_blockToMemory = true;
    setBlockLength(DumpBlockSize);
    BeginBlock(qint64(block) * DumpBlockSize);
    const int status = RunExchange(
        QStringLiteral("EP,R,%1").arg(block, 4, 16, QLatin1Char('0')).toUpper(), LinkBlockRunning, {}, true);
    SerialPort().EndBlockWait();
    m_blockToMemory = false;
    if (BinaryRetry()) {
        // The time-out ended the wait the way it ends a transfer's, through
        // the cancel and the retry a transfer reads. This read is no
        // transfer: left set, the cancel would drop the next exchange's
        // answer.
        setCancel(false);
        setBinaryRetry(false);
    }
    const QByteArray received = LastBlock();
    if (status == LinkCompleted && received.size() == DumpBlockSize) {
        bytes = received;
        return BlockRead::Whole;
    }
    setStatus(LinkReady);
    if (received.isEmpty())
        return BlockRead::NoAnswer;
    // A short frame with the request's head and NAK in place of the block.
    const QByteArray refusal = QByteArrayLiteral("EP,R,") + char(LinkChar::NAK);
    return received.size() < DumpBlockSize && received.contains(refusal) ? BlockRead::Refused : BlockRead::Cut;
}

bool uclZdif::LastWriteRefused(const char* head) const
{
    // The refusal is the write's own head with NAK in place of ACK.
    const QByteArray last = LastReceived();
    return last.contains(QByteArray(head) + ',' + char(LinkChar::NAK));
}

bool uclZdif::SetDateTime(const QDateTime& date)
{
    return RunExchange("HC,W," + date.toString(QStringLiteral("yyMMddHHmmss")), LinkCommandRunning)
        == LinkCompleted;
}

bool uclZdif::BodyDataClear()
{
    setCancel(false);
    AddLog(LoadResText(5556));
    bool result = RunExchange(QStringLiteral("XC,W,"), LinkCommandRunning) == LinkCompleted;
    if (result) {
        ClearConfirmed = false;
        for (;;) {
            WaitTicks(ClearDelay);
            if (RunExchange(QStringLiteral("XC,C,"), LinkCommandRunning) != LinkCompleted) {
                result = false;
                break;
            }
            if (ClearConfirmed)
                break;
        }
    }
    AddLog(LoadResText(result ? 5557 : 5558));
    return result;
}

bool uclZdif::BodyPowerOff()
{
    AddLog(LoadResText(5506));
    // The instrument's answer decides the result; the port is taken down and
    // the link goes offline whatever it was.
    const bool accepted = RunExchange(QStringLiteral("RO,W,"), LinkCommandRunning) == LinkCompleted;
    if (SerialPort().PortOpen())
        SerialPort().setPortOpen(false);
    IrdaPort().setPortOpen(false);
    WaitTicks(Pauses().powerOffTicks);
    setConnectState(ConnectOffline);
    setStatus(LinkIdle);
    if (!SerialComm())
        IrdaPort().setPortOpen(true);
    else if (!accepted)
        // The main window re-opens the link only after an accepted power-off:
        // an instrument that is still on must find the port open again.
        SerialPort().setPortOpen(true);
    AddLog(LoadResText(5507));
    return accepted;
}

bool uclZdif::ZeroCal(const QString& GasFlag)
{
    if (RunExchange("SZ,W," + GasFlag, LinkCommandRunning) != LinkCompleted) {
        AddLog(LoadResText(5516, QDateTime::currentDateTime()));
        return false;
    }
    for (;;) {
        WaitTicks(10);
        if (RunExchange(QStringLiteral("SZ,C,"), LinkCommandRunning) != LinkCompleted)
            return false;
        if (ZeroResult.size() == 5)
            return true;
        // Not ready yet (or a result of another length): poll again.
    }
}

bool uclZdif::SpanCal(const QString& GasFlag)
{
    if (RunExchange("S1,W," + GasFlag, LinkCommandRunning) == LinkCompleted)
        return true;
    AddLog(LoadResText(5516, QDateTime::currentDateTime()));
    return false;
}

static bool GasPassed(const QString& result, int gas)
{
    return result.size() == 5 && gas >= 0 && gas <= 4 && result.at(gas) == QLatin1Char('0');
}

bool uclZdif::ZeroStatus(int gas) const
{
    return GasPassed(ZeroResult, gas);
}

bool uclZdif::SpanStatus(int gas) const
{
    return GasPassed(SpanResult, gas);
}
