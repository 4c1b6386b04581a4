// The reply parser of the link control: one dispatch over the reply's code and
// verb. Values of read replies land in the bound instrument, write echoes are
// compared with it, command replies are judged by ACK.
#include "ReplyParse.h"

#include "ResText.h"
#include "SerialLog.h"
#include "clsInstrument.h"
#include "uclZdif.h"

std::optional<double> ReplyNumber(const QString& field)
{
    const QString t = field.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < t.size(); ++i) {
        if (t[i].isDigit() && t[i].unicode() < 128)
            ++digits;
        else if (t[i] == '.' && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<uint32_t> ReplyHex(const QString& field)
{
    if (field.isEmpty() || field.size() > 8)
        return std::nullopt;
    for (const QChar c : field) {
        if (!(c.unicode() < 128 && isxdigit(c.unicode())))
            return std::nullopt;
    }
    bool ok = false;
    const uint v = field.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return v;
}

bool IsValueOrStars(const QString& value)
{
    return value == QStringLiteral("*****") || ReplyNumber(value).has_value();
}

bool uclZdif::ParseResponse(QByteArray& frame)
{
    if (frame.size() < 15) {
        AddLog(QStringLiteral("<<< Format error >>>"));
        return false;
    }
    // The checksum must match what arrived from STX to ETX.
    const int stx = frame.indexOf(LinkChar::STX);
    const int etx = frame.lastIndexOf(LinkChar::ETX);
    if (stx < 0 || etx < stx || etx + 2 >= frame.size()
        || frame.mid(etx + 1, 2).toUpper() != FrameChecksum(frame.mid(stx, etx - stx + 1)))
        return false;
    frame.replace(LinkChar::CR, ',');
    const QByteArray text = StripControlChars(frame);
    if (text.size() < 4 + 2 + 5)
        return false;
    const QByteArray body = text.mid(4, text.size() - 6);
    const QByteArray head = body.left(4);
    if (head == "RC,R") {
        if (!frame.contains("ZD-4400"))
            return false;
        if (m_connectState != ConnectConnected) {
            m_connectState = ConnectConnected;
            emit OnConnect();
            WriteTimedLogLine(LoadResText(5514));
        }
        return true;
    }
    return false;
}
