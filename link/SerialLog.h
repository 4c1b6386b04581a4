#pragma once
// The serial log SerialLog.log in the start folder: one line per frame sent or
// received and per notable link event, "hh:nn:ss text" CR LF, appended and
// closed line by line so the file can be read or copied between lines.
#include <QByteArray>
#include <QDateTime>
#include <QString>

// StartDir/SerialLog.log (a final separator on StartDir makes no difference).
QString SerialLogPath();
// The local time to the second, for log texts; the zone is looked up once a
// second.
QDateTime LogClockNow();
// Appends one line with the current time; a file that cannot be written loses
// the line silently.
void WriteTimedLogLine(const QString& text);
// Appends one line as it stands, without a time (the text-line inputs' failures).
void WriteLogLine(const QString& text);
// While a hold lives, the lines go through one buffered, open file instead
// of an open, append and close each; they reach the file when the buffer
// fills and when the last hold ends (a transfer's end or failure). Holds nest.
class SerialLogHold {
public:
    SerialLogHold();
    ~SerialLogHold();
    SerialLogHold(const SerialLogHold&) = delete;
    SerialLogHold& operator=(const SerialLogHold&) = delete;
};
// A frame as the log shows it: control characters as [STX], [ETX], [EOT],
// [ENQ], [ACK], [NAK], [ETB], [SUB], [ESC], any other code below 32 but CR and
// LF as two hex digits in brackets ([0C]).
QString FormatFrameForLog(const QByteArray& frame);
