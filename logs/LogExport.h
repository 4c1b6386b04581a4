#pragma once
// The export text of a browsed log: title line, property lines, the gas
// statistics of a trend, a header line and one line per sample, history
// entry or event, cells separated by "," or a TAB. The Log Browse panel and
// the alarm-trend viewer write the same format.
//
// A cell that holds the separator, a double quote or a line break (a log name,
// an identifier or a gas name from the instrument, a decimal comma under ","
// separation) is quoted as RFC 4180 does; every other cell is written as it is.
#include "LogRecord.h"
#include "LogSelection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QIODevice;
class clsInterval;
class clsAlarm;
class clsHistory;
class clsSnapShot;
class clsLeak;

// One cell as the export writes it: quoted only when it needs it.
QString ExportCell(const QString& cell, QChar separator);
// The cells joined by the separator (each through ExportCell).
QString ExportLine(const QStringList& cells, QChar separator);

// What a view of a reloaded interval trend leaves out, for the places the
// user reads (summary, table heading, graph title, export and print): held
// condensed to its change points, or cut at a capacity. Empty for the whole
// log; brief for a heading or a title.
QString IntervalViewNote(const clsInterval& log, bool brief = false);
// Why samples are missing: the text textId, or that the trend file is not the
// log's length.
QString IntervalMissingText(const clsInterval& log, int textId);
// How an interval or bar-hole log ended: closed by its summary, still being
// recorded (measured) when it was downloaded, ended without its summary, or
// stored only in part.
QString LogEndingText(LogEnding ending, bool barHole);
QString IntervalEndingText(const clsInterval& log);
// A partial log by its marks (LunchBreak as the row holds it, RestKept):
// stored up to a record that could not be read, or, of a full ring, up to
// the end of its first page with its rest kept on the instrument or not
// stored since. brief: the few words of "How it ended", else the note.
QString PartialLogText(int16_t lunchBreak, int32_t restKept, bool brief);
// How a stored row of an interval or bar-hole log ended, its partial kind told.
QString LogEndingText(int16_t lunchBreak, int32_t restKept, double last, bool barHole);
// The brief notes of an alarm trend's heading and graph title: cut at its
// capacity, samples missing from its trend data file.
QString AlarmViewNote(const clsAlarm& log);

// "start to end" with the language's period sign (text 5676): the one join
// of every period the program shows, exports and prints. An open end (a log
// not closed) gives the start alone, never "start to" with nothing after it.
QString PeriodText(const QString& start, const QString& end);
// The bottom title of a trend's graph, on screen and on paper: the sampling
// period from the first to the last sample, then the log's brief note (as
// IntervalViewNote or AlarmViewNote give it) in brackets. A log whose start
// could not be read has its length there, and the end its summary read
// (end) when there is one.
QString GraphPeriodTitle(double first, double last, const QString& note, double end = kClearedDate);
// The headings after "No" and "Date/Time" of an event or sensor-history
// report (data type 5 to 8), in the session's language: the export and the
// printout share them.
QStringList EventReportHeadings(int dataType);

class LogExport {
public:
    // The log the export reads; the caller hands on the one it browses.
    LogSelection Selection;
    // The Save dialog's chosen filter (1-based): above 3 the unit gets a cell
    // of its own.
    int FilterIndex = 1;
    bool DebugMode = false;
    QString DatabasePath; // event and sensor-history kinds; empty: the program's
    // The log objects as the panel loaded them; the kind's object may be null
    // (an empty one is used then).
    clsInterval* Interval = nullptr;
    clsAlarm* Alarm = nullptr;
    clsHistory* History = nullptr;
    clsSnapShot* SnapShot = nullptr;
    clsLeak* Leak = nullptr;
    // Called every few hundred lines of an interval trend with the samples
    // and events written of all (the window stays painted and shows how far
    // the export has come); false stops the export as cancelled (Failed, with
    // the text of a cancelled export).
    std::function<bool(int64_t done, int64_t total)> Yield;

    // Kinds 1 and 9 write their lines (UTF-8) into device when it is given and
    // return the empty text; every other kind returns its whole text (the
    // caller writes it followed by one CR LF). A kind without a layout gives
    // the empty text. On a failure (a write, the database) the text is empty,
    // Failed() is true and ErrorText() says why; lines written before stay.
    QString ExportLogData(const QString& separator, QIODevice* device);

    bool Failed() const { return m_failed; }
    QString ErrorText() const { return m_error; }

private:
    QString intervalLike(QChar sep, QIODevice* device, bool barHole);
    QString alarmTrend(QChar sep);
    QString historyLog(QChar sep, bool bump);
    QString eventLog(QChar sep);
    QString snapShot(QChar sep);
    QString leakCheck(QChar sep);
    bool flush(QIODevice* device, QString& text);
    void fail(const QString& why);

    bool m_failed = false;
    QString m_error;
    QString m_spill; // kinds 1 and 9 without a device: the text collects here
};
