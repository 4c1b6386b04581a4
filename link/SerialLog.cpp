#include "SerialLog.h"

#include "Globals.h"
#include "Language.h"
#include "RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace {

struct HeldLog {
    QFile file;
    QString startDir; // the StartDir the open file was named from
    int holds = 0;
};

HeldLog& heldLog()
{
    static HeldLog log;
    return log;
}

// The time text follows the log's clock, which changes once a second; kept
// as the bytes the log takes.
const QByteArray& TimeBytes()
{
    static QDateTime at;
    static QByteArray bytes;
    const QDateTime now = LogClockNow();
    if (bytes.isNull() || now != at) {
        at = now;
        bytes = now.time().toString(QStringLiteral("HH:mm:ss")).toUtf8();
    }
    return bytes;
}

// Appends text as UTF-8; a transfer logs a few lines a block, nearly all ASCII.
void AppendUtf8(QByteArray& out, const QString& text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char* w = out.data() + at;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            out.truncate(at);
            out += text.toUtf8();
            return;
        }
        *w++ = static_cast<char>(c.unicode());
    }
}

// The log in the start folder, appended to only when it is a regular file of
// its own: a pipe there would hold the link for good, and a link would carry
// the lines to a file elsewhere.
bool OpenLogFile(QFile& file, const QString& path)
{
    if (QFileInfo(path).isSymLink())
        return false;
    return OpenRegularFile(file, path, QIODevice::WriteOnly | QIODevice::Append, nullptr, true);
}

void EndHeldFile(HeldLog& h)
{
    // As the line-by-line writes: a log that cannot be written loses lines.
    if (h.file.isOpen()) {
        h.file.flush();
        h.file.close();
    }
}

} // namespace

SerialLogHold::SerialLogHold()
{
    ++heldLog().holds;
}

SerialLogHold::~SerialLogHold()
{
    HeldLog& h = heldLog();
    if (--h.holds == 0)
        EndHeldFile(h);
}

QString SerialLogPath()
{
    QString dir = StartDir;
    dir.replace('\\', '/');
    return QDir(dir).filePath(QStringLiteral("SerialLog.log"));
}

namespace {

void WriteLogBytes(const QByteArray& line)
{
    HeldLog& h = heldLog();
    if (h.holds > 0) {
        // The path is made again only when the start folder changed: a
        // transfer writes a few lines for every block.
        if (!h.file.isOpen() || StartDir != h.startDir) {
            const QString path = SerialLogPath();
            if (h.file.isOpen() && h.file.fileName() != path)
                EndHeldFile(h);
            if (!h.file.isOpen()) {
                OpenLogFile(h.file, path);
            }
            h.startDir = StartDir;
        }
        if (h.file.isOpen()) {
            h.file.write(line);
            return;
        }
    }
    QFile f;
    if (!OpenLogFile(f, SerialLogPath()))
        return;
    f.write(line);
}

} // namespace

void WriteTimedLogLine(const QString& text)
{
    const QByteArray& time = TimeBytes();
    QByteArray line;
    line.reserve(time.size() + text.size() + 3);
    line += time;
    line += ' ';
    AppendUtf8(line, text);
    line += "\r\n";
    WriteLogBytes(line);
}

void WriteLogLine(const QString& text)
{
    QByteArray line;
    line.reserve(text.size() + 2);
    AppendUtf8(line, text);
    line += "\r\n";
    WriteLogBytes(line);
}

QString FormatFrameForLog(const QByteArray& frame)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const char* const data = frame.constData();
    const qsizetype n = frame.size();
    QString out;
    out.reserve(n + 24);
    for (qsizetype i = 0; i < n;) {
        // Printable bytes are decoded together, so that double-byte characters
        // stay whole; the code pages keep ASCII as it is (no converter for it).
        qsizetype end = i;
        bool ascii = true;
        for (; end < n; ++end) {
            const auto c = static_cast<unsigned char>(data[end]);
            if (c < 32 && c != 10 && c != 13)
                break;
            ascii = ascii && c < 0x80;
        }
        if (end > i) {
            if (ascii)
                out += QLatin1StringView(data + i, end - i);
            else
                out += InstrumentDecode(QByteArray(data + i, end - i));
            i = end;
            continue;
        }
        const auto c = static_cast<unsigned char>(data[i++]);
        switch (c) {
        case 2: out += QLatin1StringView("[STX]"); break;
        case 3: out += QLatin1StringView("[ETX]"); break;
        case 4: out += QLatin1StringView("[EOT]"); break;
        case 5: out += QLatin1StringView("[ENQ]"); break;
        case 6: out += QLatin1StringView("[ACK]"); break;
        case 21: out += QLatin1StringView("[NAK]"); break;
        case 23: out += QLatin1StringView("[ETB]"); break;
        case 26: out += QLatin1StringView("[SUB]"); break;
        case 27: out += QLatin1StringView("[ESC]"); break;
        default: {
            const char code[4] = { '[', hex[c >> 4], hex[c & 15], ']' };
            out += QLatin1StringView(code, 4);
            break;
        }
        }
    }
    return out;
}

QDateTime LogClockNow()
{
    // A local time costs a look at the zone file: once a second is enough
    // for texts that show seconds.
    static qint64 second = -1;
    static QDateTime now;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 1000 != second) {
        second = ms / 1000;
        now = QDateTime::fromMSecsSinceEpoch(second * 1000);
    }
    return now;
}
