#pragma once
// The one store rule of every log kind that writes a trend data file
// (interval trends, bar-hole measurements, alarm trends): which stored log a
// decoded one is, the name its file gets, and the order of file and row.
//
// - The same log: a stored row of the same kind, start, IDs, interval and
//   gases that no other log of the same memory was found to be (the store
//   step's TrendPlacements keeps those rows), and that is provably the
//   decoded one:
//   - equal: the same samples, events and ending (a closing summary read,
//     kept as kClosedLogMark in Log_Head.LunchBreak; ended without one where
//     the next log followed, kEndedLogMark), and for a closed log the same
//     summary or the same closing date read. Nothing is stored.
//   - its beginning: still being recorded (neither closed nor ended), its
//     samples and events begin the decoded one's (an event entry may have
//     gained a gas since, and a sample read as "no value" a value); or
//     closed by a summary whose value words all held fill patterns, the
//     same samples and events now closed by one with values; or closed with
//     a closing date not read whole (the download met the instrument
//     writing it), the same samples, events and summary values now closed
//     at a date read; or stored without the "still being recorded" mark
//     (before it was kept), the same log still being recorded. Its row is
//     brought up to date under its SeqNo and name.
//   - equal but for its file, which was cut or removed by hand (the file no
//     longer holds the samples its row counts, and what is left begins the
//     decoded one's): the file is made again from the decoded log.
//   - the decoded log, neither closed nor ended (both whole), and read only
//     up to damage (partial) or started at an instant read (not the
//     1900-01-01 of a reset clock), begins it, or is it closed by a summary without values yet or by one
//     whose date was not read whole: nothing is stored.
//   Anything else is another log, stored under the first free name
//   "name~2", "name~3", ...
// - A file name belongs to one log: a name is free only when no stored row
//   of its folder names the same file (names compared after the file-name
//   cleaner) and no file is there.
// - Row and file agree: a new file waits beside its place until the rows
//   that describe it are committed, and is only then renamed into its place.
//   While the step's records are written it waits under a name of the step
//   ("<file>.Dat.step<n>.pending"); when the last one is written, before the
//   commit, it takes a name that carries a digest of its rows as they will be
//   committed ("<file>.Dat.<digest>.pending"): a later record of the step may
//   still rewrite them. Each of these names is recorded before a file takes
//   it (TrendAsides.h). FinishTrendPlacements, run at start and before each
//   download's store, puts in place a waiting file whose rows were committed
//   and removes any other, and the decode's files of a process that no
//   longer runs; it finds them in those records, never by walking the data
//   folder.
#include "LogRecord.h"
#include "TrendDataFile.h"
#include "TrendPlacement.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// An event as Interval_Event holds it.
struct TrendEventRow {
    QString when;
    QString baseDate;
    int code[kTrendGases] = { 0, 0, 0, 0, 0 };
    QString common;
};

// What a decoder hands the store for one trend log.
struct DecodedTrendLog {
    int32_t types = 0;
    // The finished file of the samples decoded, aside until it is placed.
    FreshTrendFile* file = nullptr;
    int64_t samples = 0; // whole records in file
    std::vector<TrendEventRow> events; // in order; none for an alarm trend
    // The kind ends its logs with a closing summary (Last and statistics);
    // a log is closed when the walk read its summary (kClosedLogMark).
    bool closes = false;
    // Set by the store: the SeqNo of the stored log it is (0: none).
    int32_t storedAs = 0;
    // Writes the Log_Head row under seqNo (with the record's Names and
    // FolderID as they now stand) and, when fresh, the kind's own rows.
    std::function<bool(QSqlDatabase& db, int32_t seqNo, bool fresh, QString& error)> writeRows;
};

enum class TrendStored { Nothing, New, Refreshed };

// Stores one decoded trend log under the rule above, inside the caller's
// transaction; a file to place once that commits is set in placement (the
// decoded file renamed to wait beside its place). The record's Names and
// SeqNo become the stored log's. False with error.
bool StoreTrendLog(QSqlDatabase& db, LogRecord& record, DecodedTrendLog& log, TrendStored& outcome,
    TrendPlacement& placement, QString& error);

// The query that reads columns of the events stored under relNo (and
// meeting also, whose values the caller binds after values) in key order,
// and its values: along the table's key where the store wrote them under
// keys that follow each other, so they come unsorted. rows: the events
// stored under relNo. False, with the engine's words, when their span
// cannot be read.
bool TrendEventsInKeyOrder(QSqlDatabase& db, int32_t relNo, const QString& columns, QString& sql,
    QVariantList& values, QString& error, qint64* rows = nullptr, const QString& also = QString());

// The events of a log stored for the first time, as rows of seqNo.
bool InsertTrendEvents(QSqlDatabase& db, int32_t seqNo, const std::vector<TrendEventRow>& events, QString& error);

// The store of one log of a kind that writes a trend file, from its own
// connection: a transaction, StoreTrendLog, the commit, the placing.
bool StoreTrendLogCommitted(const QString& databasePath, LogRecord& record, DecodedTrendLog& log, QString& error);

// The logs of instrument serial stored only up to their first page whose
// rest is kept on the instrument (kRestKeptLogMark): how many, and the bytes
// of those rests. While there is one, no download of it is complete and no
// clear goes without asking. False with the engine's text.
bool KeptRestsOfInstrument(QSqlDatabase& db, const QString& serial, int& logs, qint64& bytes, QString& error);
// The same, a row each: its SeqNo, name and the bytes of its rest.
struct KeptRestRow {
    int32_t seqNo = 0;
    QString names;
    qint64 bytes = 0;
};
bool KeptRestRowsOfInstrument(QSqlDatabase& db, const QString& serial, std::vector<KeptRestRow>& rows, QString& error);
// The memory no longer holds that log: its rest is gone from the
// instrument, and the row keeps how many bytes of it were never stored.
bool EndKeptRest(QSqlDatabase& db, int32_t seqNo, QString& error);
// The instrument was cleared: what it kept of those logs is gone, and their
// rows no longer keep it (the first-page mark stays, for how they ended).
bool DropKeptRests(QSqlDatabase& db, const QString& serial, QString& error);
