#pragma once
// The log database ZD4400.mdb (SQLite): its thirteen tables, creation, the
// start-up step that brings an older file up to date and takes the lock file,
// and the small access helpers that every writer and reader uses.
//
// Rules for every user of the database:
// - open it per task with DbConnection and let it close at the end of the scope
//   (declare the DbConnection before any QSqlQuery on it);
// - bind every value (prepare + bindValue); dates as DbDateText, YesNo as -1/0
//   (DbYesNo), row numbers as 32-bit integers;
// - a new SeqNo is NextSeqNo(db, table), taken inside the same transaction as
//   the insert (DbTransaction).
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

// The thirteen tables, in the order CreateDatabase makes them.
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

// The engine's text of an error, introduced as the engine's words, for a
// sentence of ours in the user's language, on one line; never empty.
QString DbEngineText(const QString& engineText);
QString DbEngineText(const QSqlError& error);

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

// One connection to the database file for one task. It never creates a file:
// isOpen() is false when no file exists at path or the engine refuses it.
class DbConnection {
public:
    explicit DbConnection(const QString& path = QString()); // empty: DatabasePath
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase& db() { return m_db; }
    QString errorText() const { return m_error; }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
    bool m_shared = false; // the connection of a DbStoreStep, not closed here
};

// A connection that one reader keeps between reads it repeats (the Data
// panel's tree), so a read neither opens the file nor loads its schema anew.
// Between reads it holds no lock: each read ends its statements, and the
// engine sees what other connections committed since. Before each read it is
// opened anew when the path changed or the file was renamed, replaced or
// deleted since; while a store step runs on the file, the step's connection
// serves, as DbConnection's does.
class DbKeptConnection {
public:
    DbKeptConnection() = default;
    ~DbKeptConnection();
    DbKeptConnection(const DbKeptConnection&) = delete;
    DbKeptConnection& operator=(const DbKeptConnection&) = delete;

    // Ready for the next read of path (empty: DatabasePath); false, with
    // errorText(), when no file is there or the engine refuses it.
    bool Open(const QString& path = QString());
    QSqlDatabase& db() { return m_step.isValid() ? m_step : m_db; }
    QString errorText() const { return m_error; }
    void Close();

private:
    // The file's identity, size and times; all 0 when it cannot be read.
    static std::array<qint64, 6> fileStamp(const QString& path);
    // The engine's count of the commits it saw (-1 on an error).
    static qint64 dataVersion(QSqlDatabase& db);

    QString m_name;
    QString m_file; // absolute path of the open connection
    std::array<qint64, 6> m_stamp {};
    qint64 m_version = -1;
    QSqlDatabase m_db;
    QSqlDatabase m_step; // the store step's, for this read only
    QString m_error;
};

// A transaction that rolls back unless commit() succeeded.
class DbTransaction {
public:
    explicit DbTransaction(QSqlDatabase& db);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    // Why it did not begin or commit.
    QString errorText() const { return m_error; }

private:
    QSqlDatabase& m_db;
    bool m_active = false;
    QString m_error;
    QString m_savepoint; // inside a DbStoreStep: a savepoint of its transaction
};

// A connection to the database file at path with one transaction begun on
// it, for a store that writes all or nothing: the transaction rolls back
// unless commit() succeeded. isActive() is false, with the reason in
// errorText(), when the file does not open or the transaction does not begin.
class DbConnectedTransaction {
public:
    explicit DbConnectedTransaction(const QString& path);
    DbConnectedTransaction(const DbConnectedTransaction&) = delete;
    DbConnectedTransaction& operator=(const DbConnectedTransaction&) = delete;

    bool isActive() const { return m_transaction && m_transaction->isActive(); }
    QString errorText() const { return m_error; }
    QSqlDatabase& db() { return m_connection.db(); }
    bool commit() { return m_transaction && m_transaction->commit(); }

private:
    DbConnection m_connection;
    std::optional<DbTransaction> m_transaction; // ends before the connection
    QString m_error;
};

// One store step of a download (one log kind): while it lives, every
// DbConnection to its database file shares its one open connection inside one
// transaction, and a DbTransaction there is a savepoint of it. commit() keeps
// what the step stored; a step that ends without it rolls all of it back. A
// step made while another is running adds nothing (its commit is the outer's
// business and returns true).
//
// After a failing statement the engine may have rolled back the whole
// transaction by itself (a full disk, an I/O error, no memory). The step
// then is lost: no later record's savepoint opens (it would begin a
// transaction of its own and commit alone), no statement kept for the step
// runs, and commit() fails.
class DbStoreStep {
public:
    explicit DbStoreStep(const QString& path = QString()); // empty: DatabasePath
    ~DbStoreStep();
    DbStoreStep(const DbStoreStep&) = delete;
    DbStoreStep& operator=(const DbStoreStep&) = delete;

    bool isOpen() const { return m_open; }
    bool commit();
    // Why the step did not begin or commit.
    QString errorText() const { return m_error; }
    // True once the engine rolled back the running step's transaction.
    static bool TransactionLost();

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
    bool m_outer = false;
    bool m_failed = false; // the step's transaction did not begin or commit
};

// The store steps of one download: while it lives, the steps made on its
// database file share one connection and its prepared statements instead of
// opening, loading the schema and preparing anew for each step. Each step
// still begins, commits (fully synced) or rolls back its own transaction; a
// step that fails drops the connection, so the next one starts on a fresh
// one. The connection closes when the session ends.
class DbStoreSession {
public:
    explicit DbStoreSession(const QString& path = QString()); // empty: DatabasePath
    ~DbStoreSession();
    DbStoreSession(const DbStoreSession&) = delete;
    DbStoreSession& operator=(const DbStoreSession&) = delete;

private:
    bool m_outer = false;
};

// 0 unless db is the connection of a running DbStoreStep; there, a number
// that changes with each new step and whenever something the step stored
// went back (a rolled-back record), so what a caller learnt from the step's
// rows under one number still holds while the number stays.
quint64 DbStoreStepEpoch(const QSqlDatabase& db);

// A query prepared from sql on db. On the connection of a running DbStoreStep
// the statement is prepared once and kept until the step ends (the step's
// many records share it); elsewhere it is prepared anew. ok is false when
// the engine refuses the text (the query's lastError tells why).
QSqlQuery DbPrepared(QSqlDatabase& db, const QString& sql, bool* ok = nullptr);

// Max(SeqNo) + 1 of a table of the schema (1 when empty); 0 on an engine error,
// an unknown table name, or when the next number has no 32-bit value.
int32_t NextSeqNo(QSqlDatabase& db, const QString& table);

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
