#pragma once
// Transactions and the store steps of a download: one transaction a step on
// one shared connection, a savepoint of it a record, the statements a step
// keeps prepared, and the session that keeps the connection between steps.
#include "DbStatement.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>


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
// The same for the step running on the database file at path (as a record
// names it), without a connection; 0 when none runs there or it was lost.
quint64 DbStoreStepEpochOf(const QString& path);
// 0 unless db is the connection of a running DbStoreStep; there, the step's
// own number, the same while it runs, whatever went back within it.
quint64 DbStoreStepNumber(const QSqlDatabase& db);

// A query prepared from sql on db. On the connection of a running DbStoreStep
// the statement is prepared once and kept until the step ends (the step's
// many records share it); elsewhere it is prepared anew. ok is false when
// the engine refuses the text (the query's lastError tells why).
std::shared_ptr<QSqlQuery> DbPrepared(QSqlDatabase& db, const QString& sql, bool* ok = nullptr);
