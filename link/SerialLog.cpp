#include "SerialLog.h"

#include "Globals.h"
#include "Language.h"

#include <QDir>
#include <QFile>
#include <QTime>

QString SerialLogPath()
{
    QString dir = StartDir;
    dir.replace('\\', '/');
    return QDir(dir).filePath(QStringLiteral("SerialLog.log"));
}

void WriteTimedLogLine(const QString& text)
{
    WriteLogLine(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + ' ' + text);
}

void WriteLogLine(const QString& text)
{
    QFile f(SerialLogPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write((text + QStringLiteral("\r\n")).toUtf8());
}

QString FormatFrameForLog(const QByteArray& frame)
{
    QString out;
    QByteArray run; // printable bytes, decoded together so that double-byte characters stay whole
    auto flush = [&] {
        if (!run.isEmpty())
            out += AnsiDecode(run);
        run.clear();
    };
    for (const char ch : frame) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 || c == 10 || c == 13) {
            run += ch;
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
