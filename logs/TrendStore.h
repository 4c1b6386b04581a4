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
//     same samples and events now closed by one with values. Its row is
//     brought up to date under its SeqNo and name.
//   - equal but for its file, which was cut or removed by hand (the file no
//     longer holds the samples its row counts, and what is left begins the
//     decoded one's): the file is made again from the decoded log.
//   - the decoded log, not closed and read only up to damage (partial) or
//     started at an instant read (not the 1900-01-01 of a reset clock),
//     begins it, or is it closed by a summary without values yet: nothing
//     is stored.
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
#include "TrendAsides.h"
#include "TrendDataFile.h"

#include <QSet>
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

// A file waiting beside its place for its rows' commit; removed when it was
// not handed on.
class TrendPlacement {
public:
    TrendPlacement() = default;
    // seqNo: the Log_Head row that describes the file.
    TrendPlacement(QString aside, QString target, int32_t seqNo);
    ~TrendPlacement();
    TrendPlacement(TrendPlacement&& other) noexcept;
    TrendPlacement& operator=(TrendPlacement&& other) noexcept;
    TrendPlacement(const TrendPlacement&) = delete;
    TrendPlacement& operator=(const TrendPlacement&) = delete;

    bool IsSet() const { return !m_aside.isEmpty(); }
    QString Aside() const { return m_aside; }
    QString Target() const { return m_target; }
    int32_t SeqNo() const { return m_seqNo; }
    // Renames the waiting file to aside (beside it), which it then is.
    bool Rename(const QString& aside, QString& error);
    // Renames the file into its place (folder synced by the caller).
    bool Place(QString& error);
    // Forgets the file without removing it (its rows are committed, so the
    // next start finishes the placing).
    void Keep() { m_aside.clear(); }
    void Drop();

private:
    QString m_aside;
    QString m_target;
    int32_t m_seqNo = 0;
};

// The files of one store step that wait for its commit. While one lives it
// is the current one: StoreTrendLog hands it its files, and a later log of
// the same step compares itself with a file that waits there. Without one,
// the store places a file right after its own transaction.
class TrendPlacements {
public:
    TrendPlacements();
    ~TrendPlacements(); // what was not placed goes: its rows were not committed
    TrendPlacements(const TrendPlacements&) = delete;
    TrendPlacements& operator=(const TrendPlacements&) = delete;

    static TrendPlacements* Current();

    // One placement per target: a later one replaces the one waiting. db is
    // the connection whose transaction holds the placement's rows.
    void Add(TrendPlacement placement, const QSqlDatabase& db);
    // The file that will take target's place, or target itself.
    QString FileFor(const QString& target) const;
    bool Waits(const QString& target) const;
    // The stored logs that this step's logs were found to be or stored as:
    // the recordings of one memory are as many logs, so no other log of the
    // step is taken for one of them.
    void Claim(int32_t seqNo);
    bool Claimed(int32_t seqNo) const;
    TrendFolderSync& AsideFolders() { return m_asideFolders; }
    // Before the commit, once the last record is written: each waiting file
    // takes the name of its rows as they will be committed, and the files
    // are on the disk.
    bool SyncAside(QString& error);
    // After the commit: every file into its place and the folders synced.
    // A file that could not be placed stays aside for the next start.
    bool Place(QString& error);
    // After a rollback: the waiting files go.
    void Drop();

private:
    std::vector<TrendPlacement> m_waiting;
    std::vector<int32_t> m_claimed;
    QString m_connection; // of the rows' transaction
    TrendFolderSync m_asideFolders;
    TrendPlacements* m_outer = nullptr;
};

enum class TrendStored { Nothing, New, Refreshed };

// Stores one decoded trend log under the rule above, inside the caller's
// transaction; a file to place once that commits is set in placement (the
// decoded file renamed to wait beside its place). The record's Names and
// SeqNo become the stored log's. False with error.
bool StoreTrendLog(QSqlDatabase& db, LogRecord& record, DecodedTrendLog& log, TrendStored& outcome,
    TrendPlacement& placement, QString& error);

// The events of a log stored for the first time, as rows of seqNo.
bool InsertTrendEvents(QSqlDatabase& db, int32_t seqNo, const std::vector<TrendEventRow>& events, QString& error);

// The store of one log of a kind that writes a trend file, from its own
// connection: a transaction, StoreTrendLog, the commit, the placing.
bool StoreTrendLogCommitted(const QString& databasePath, LogRecord& record, DecodedTrendLog& log, QString& error);

// Finishes what a crash left between a file and its rows, as the steps
// recorded it: a waiting file whose rows were committed is put in place, any
// other waiting file and a decode's file aside is removed (unless the
// process that made it still runs). False (error names the file) when one
// could not be finished; it stays recorded for the next time.
bool FinishTrendPlacements(QSqlDatabase& db, QString& error);
// What a finish from the database's path could not do, for the question
// whether an instrument may be cleared.
struct TrendFinishFaults {
    QSet<QString> targets; // trend files ("YY/MM/<file>.Dat") whose waiting file could not be placed
    std::vector<TrendAsideList> unusable; // lists it could not use (left as they are)
    bool other = false; // the database or this process's list failed
};
bool FinishTrendPlacements(const QString& databasePath, QString& error, TrendFinishFaults* faults = nullptr);
// Whether what a finish left undone may concern a log stored from the
// instrument of serial: such an instrument keeps its memory; one whose logs
// it does not name may be cleared.
bool TrendFinishBlocksClear(const QString& databasePath, const TrendFinishFaults& faults, const QString& serial);

// The digest of the rows that describe the log of seqNo (its Log_Head row
// and its events), as a waiting file's name carries it; empty when the log
// has no row or on an engine error.
QString TrendRowsDigest(QSqlDatabase& db, int32_t seqNo);

// Called at each step of a trend file's way into its place ("decoded",
// "aside", "aside synced", "placing", "placed", "placed synced"), when set:
// the crash tests end the process there.
extern void (*TrendStoreStepHook)(const char* step);
