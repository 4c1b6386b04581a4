#pragma once
// The log database ZD4400.mdb (SQLite): its fifteen tables, creation, the
// start-up step that brings an older file up to date and takes the lock file,
// and the small access helpers that every writer and reader uses.
//
// Where each part lives:
// - Database.cpp: the tables and indexes, the file made with them, the value
//   forms and the engine's words;
// - DatabaseOpen.cpp: the start-up step (folder, file, lock, trust check,
//   upgrade, in that order) and the clean end (DatabaseCleanEnd.cpp);
// - DatabaseTrust.cpp: the trust check, which reads each table's text with
//   TableShape.cpp (the SQL-text reader and the table comparison);
// - DatabaseUpgrade.cpp: what an older file lacks;
// - DbConnection.cpp, DbStoreStep.cpp, DbStatement.cpp: connections,
//   transactions, store steps and the statements they keep. Their headers
//   go one way, and none of them includes this one: Database.h ->
//   DbConnection.h -> DbStoreStep.h -> DbStatement.h.
//
// Rules for every user of the database:
// - open it per task with DbConnection and let it close at the end of the scope
//   (declare the DbConnection before any QSqlQuery on it);
// - bind every value (prepare + bindValue); dates as DbDateText, YesNo as -1/0
//   (DbYesNo), row numbers as 32-bit integers;
// - a new SeqNo is NextSeqNo(db, table), taken inside the same transaction as
//   the insert (DbTransaction).
#include "DbConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The fifteen tables, in the order CreateDatabase makes them.
const QStringList& DatabaseTableNames();
// The "Create Table" statement of one table (empty for an unknown name).
QString TableDefinition(const QString& table);
// The indexes of the look-ups and duplicate tests, as "Create Index" statements,
// and their names (same order).
const QStringList& DatabaseIndexNames();
QString IndexDefinition(const QString& index);

// Creates the database file at path with every table and index when no file
// of that name exists. True when the file exists afterwards (made now or
// before); a failed creation leaves no file behind.
bool CreateDatabase(const QString& path, QString* error = nullptr);

// Adds what an older file lacks: a missing cLatestBumpHist, a missing Leak
// table, Leak's FolderID column, any other missing table, and missing indexes;
// drops an index of ours that a newer one replaced. Runs no statement on an
// up-to-date file. False with the engine's text when a statement fails (the
// statements after it do not run).
bool UpgradeDatabase(QSqlDatabase& db, QString* error = nullptr);

// Outcome of the start-up step.
enum class DatabaseLockState {
    Locked, // this copy holds the lock file for the rest of the run
    Refused, // another running copy holds it: show message, then end the program
    Unlocked, // the step gave up (no folder, no database, unreadable lock file)
};

struct DatabaseOpenResult {
    DatabaseLockState state = DatabaseLockState::Unlocked;
    // Refused: text 300 with the holder's computer and user names.
    // Unlocked, when not empty: a warning that the run has no usable database
    // folder or database (a file of another program, one with a trigger on
    // a table of ours, a damaged one or one the engine cannot read is refused
    // untouched, and DatabasePath left empty), or no lock file (with the
    // reason).
    // Locked, when not empty: the engine's description of a failed upgrade
    // statement, with the file's path, for a message box (the lock stays held).
    QString message;
    // Every page of the file was read for damage: it was not the file the
    // last clean end left, as it was left (see DatabaseCleanEnd.h).
    bool checkedInFull = false;
};

// What the start shows while it checks every page of the file, once that
// has taken longer than afterMs (at once for 0); called on the start's
// thread while the check goes on.
struct DatabaseCheckNotice {
    std::function<void()> show;
    int afterMs = 300;
};

// The folder DataLocation names: empty means StartDir, a relative one lies
// in StartDir.
QString ResolvedDataLocation(const QString& dataLocation);

// The start-up step: computes DataFolder and DatabasePath from DataLocation,
// makes the Data folder and the database file when missing, takes the lock file
// ZD4400.LCK beside the database, refuses a file it cannot trust (before any
// write; the engine first rolls back what a crash cut half-way), and brings
// the file up to date. Every page is checked for damage only when the file
// is not the one the last clean end left as it was. Runs once; the caller
// shows result.message and ends the program when Refused.
DatabaseOpenResult OpenDatabaseLocked(const DatabaseCheckNotice& notice = {});

// Why the start-up step refused the database file (a file of another
// program, a damaged one, one with a trigger on a table of ours), for a task
// that would use it; empty when it refused none. While it is set,
// DatabasePath is empty and a DbConnection's errorText() gives it.
QString RefusedDatabaseText();

// Shutdown: records the clean end of the database file the start took (see
// DatabaseCleanEnd.h), then closes and deletes the lock file, only when this
// copy holds it.
void ReleaseDatabaseLock();
// True while this copy holds the lock file.
bool DatabaseLockHeld();

// Paths derived from a data location ("/" or "\" at its end allowed).
QString DataFolderFor(const QString& dataLocation);
QString DatabasePathFor(const QString& dataLocation);
// DatabasePath less its last four characters, followed by ".LCK".
QString LockFilePathFor(const QString& databasePath);

// Max(SeqNo) + 1 of a table of the schema (1 when empty); 0 on an engine error,
// an unknown table name, or when the next number has no 32-bit value, with
// why in *why (SeqNoTopText for the last).
int32_t NextSeqNo(QSqlDatabase& db, const QString& table, QString* why = nullptr);
// The same for a table that, within a running store step, only the step's
// records of one kind write (a kind's detail rows, never Log_Head): read
// once while no record went back, then counted on from the SeqNos the
// records took (each row inserted told by StepSeqNoTaken). Outside a step,
// NextSeqNo.
int32_t StepNextSeqNo(QSqlDatabase& db, const QString& table, QString* why = nullptr);
void StepSeqNoTaken(QSqlDatabase& db, const QString& table, int32_t seqNo);
// Why table gets no new rows: its highest SeqNo, the numbers that leaves up
// to the top of the 32-bit range, and the rows needed (0: more than that,
// how many more not known).
QString SeqNoTopText(const QString& table, qint64 highest, qint64 needed = 0);

// The SeqNos that the new rows of one table take, one after the other: the
// first is Max + 1 (Start::Step: StepNextSeqNo's), each next one more. Every
// writer that numbers rows takes them here, so no number ever wraps: one that
// would pass 2,147,483,647 is refused with that cause (SeqNoTopText).
class SeqNoRun {
public:
    enum class Start { Table, Step };
    // rows: how many numbers the run will take, when known (0: not known);
    // a run that cannot have them all is refused before its first.
    SeqNoRun(QSqlDatabase& db, QString table, Start start = Start::Table, qint64 rows = 0);
    // The next number; 0 with why in *why.
    int32_t Take(QString* why);

private:
    QSqlDatabase& m_db;
    QString m_table;
    Start m_start;
    qint64 m_rows = 0;
    int32_t m_first = 0;
    int32_t m_last = 0;
};

// Value forms of the database.
inline QVariant DbYesNo(bool v)
{
    return QVariant(v ? -1 : 0);
}
inline bool DbYesNoValue(const QVariant& v)
{
    return v.isValid() && !v.isNull() && v.toInt() != 0;
}
// A text value: an empty text is stored as '' (Qt binds a null QString as NULL).
QVariant DbText(const QString& text);
// A Single for a Float column: the double of its shortest decimal text, as
// the value would read when written out (0.1f is stored as 0.1).
QVariant DbSingle(float v);
// A date column's value: DbDateText of the OLE date.
QVariant DbDate(double ole);
// Reads a date column back; fallback when it is Null or no date.
double DbDateValue(const QVariant& v, double fallback = 0.0);
