#pragma once
// The placing of the files of the store (TrendStore.h gives its rule): a
// file waits beside its place until the rows that describe it are committed,
// under a name that carries a digest of those rows once they are final, and
// a start finishes what a crash left between a file and its rows from the
// lists of files set aside (TrendAsides.h).
#include "TrendAsides.h"
#include "TrendDataFile.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <vector>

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
    const std::vector<int32_t>& ClaimedLogs() const { return m_claimed; }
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
    // the first failure that is no unusable list (a file not placed, other)
    QString failure;
    // The finish failed only for lists it could not use: each is told on
    // its own, and nothing it left undone is a failure of the store.
    bool OnlyUnusableLists() const { return targets.isEmpty() && !other && !unusable.empty(); }
};
bool FinishTrendPlacements(const QString& databasePath, QString& error, TrendFinishFaults* faults = nullptr);
// Whether what a finish left undone may concern a log stored from the
// instrument of serial: such an instrument keeps its memory; one whose logs
// it does not name may be cleared. listsNaming, when asked: for each list
// of faults.unusable, whether it names (or may name) such a log.
bool TrendFinishBlocksClear(const QString& databasePath, const TrendFinishFaults& faults, const QString& serial,
    std::vector<bool>* listsNaming = nullptr);

// The digest of the rows that describe the log of seqNo (its Log_Head row
// and its events), as a waiting file's name carries it; empty when the log
// has no row or on an engine error.
QString TrendRowsDigest(QSqlDatabase& db, int32_t seqNo);

// Called at each step of a trend file's way into its place ("decoded",
// "aside", "aside synced", "placing", "placed", "placed synced"), when set:
// the crash tests end the process there.
extern void (*TrendStoreStepHook)(const char* step);
