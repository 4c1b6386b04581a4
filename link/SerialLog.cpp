#include "SerialLog.h"

#include "Globals.h"
#include "Language.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

// The time text follows the log's clock, which changes once a second.
QString TimeText()
{
    static QDateTime at;
    static QString text;
    const QDateTime now = LogClockNow();
    if (now != at) {
        at = now;
        text = now.time().toString(QStringLiteral("HH:mm:ss"));
    }
    return text;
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

void WriteTimedLogLine(const QString& text)
{
    WriteLogLine(TimeText() + ' ' + text);
}

void WriteLogLine(const QString& text)
{
    const QByteArray line = (text + QStringLiteral("\r\n")).toUtf8();
    HeldLog& h = heldLog();
    if (h.holds > 0) {
        // The path is made again only when the start folder changed: a
        // transfer writes a few lines for every block.
        if (!h.file.isOpen() || StartDir != h.startDir) {
            const QString path = SerialLogPath();
            if (h.file.isOpen() && h.file.fileName() != path)
                EndHeldFile(h);
            if (!h.file.isOpen()) {
                h.file.setFileName(path);
                h.file.open(QIODevice::WriteOnly | QIODevice::Append);
            }
            h.startDir = StartDir;
        }
        if (h.file.isOpen()) {
            h.file.write(line);
            return;
        }
    }
    QFile f(SerialLogPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(line);
}

QString FormatFrameForLog(const QByteArray& frame)
{
    QString out;
    QByteArray run; // printable bytes, decoded together so that double-byte characters stay whole
    bool ascii = true; // the code pages keep ASCII as it is: no converter for it
    auto flush = [&] {
        if (!run.isEmpty())
            out += ascii ? QString::fromLatin1(run) : InstrumentDecode(run);
        run.clear();
        ascii = true;
    };
    for (const char ch : frame) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 || c == 10 || c == 13) {
            run += ch;
            ascii = ascii && c < 0x80;
            continue;
        }
        flush();
        switch (c) {
        case 2: out += QStringLiteral("[STX]"); break;
        case 3: out += QStringLiteral("[ETX]"); break;
        case 4: out += QStringLiteral("[EOT]"); break;
        case 5: out += QStringLiteral("[ENQ]"); break;
        case 6: out += QStringLiteral("[ACK]"); break;
        case 21: out += QStringLiteral("[NAK]"); break;
        case 23: out += QStringLiteral("[ETB]"); break;
        case 26: out += QStringLiteral("[SUB]"); break;
        case 27: out += QStringLiteral("[ESC]"); break;
        default: out += QStringLiteral("[%1]").arg(c, 2, 16, QChar('0')).toUpper(); break;
        }
    }
    flush();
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
