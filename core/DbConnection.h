#pragma once
// The connections to the database file: one per task, and one a reader
// keeps between its reads. Both share a running store step's connection
// (DbStoreStep.h).
#include "DbStoreStep.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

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
// serves, as DbConnection's does. Its reads step through whole indexes: it
// keeps only a few pages of the file in memory.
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
