#pragma once
// A statement prepared straight on the SQLite connection behind a Qt
// QSQLITE connection, for the store's hot inserts and look-ups: it binds each
// value as Qt's driver would (same storage forms) without the driver's
// per-value bookkeeping. Values are always bound, never pasted into the text.
//
// Like a QSqlQuery, a DbStatement must end before its connection closes
// (declare it after the DbConnection). Copies share one statement.
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class DbStatement {
public:
    DbStatement() = default;
    // Prepares sql on db's SQLite connection; isValid() is false when db is
    // not an open QSQLITE connection or the engine refuses the text.
    DbStatement(QSqlDatabase& db, const QString& sql);

    bool isValid() const;
    // A statement of a transaction that must not end under it (a store
    // step's): exec() refuses to run once the connection holds no
    // transaction, so nothing runs, and commits, on its own.
    void requireTransaction();
    // Binds the next placeholder (1, 2, ...) as Qt's QSQLITE driver binds
    // that value: Null for an invalid or null value, integers, doubles and
    // texts as themselves, anything else as its text.
    void addBindValue(const QVariant& value);
    // Runs the statement with the values bound since the last exec() and
    // clears them for the next one. A select stands on its first row, if any.
    // After a failure the engine may have rolled back the whole transaction
    // by itself (a full disk, an I/O error, no memory): DbInTransaction tells.
    bool exec();
    // Moves to the next row (the first one after exec()).
    bool next();
    // The columns of the statement's rows.
    int columnCount() const;
    // A column of the current row, as Qt's driver reads it.
    QVariant value(int column) const;
    // value(column).toInt(), without a QVariant for an integer.
    int intValue(int column) const;
    // An integer column of the current row, read without a QVariant; false
    // (whole untouched) when the value is no integer.
    bool integerValue(int column, qint64& whole) const;
    // The value is Null (value() gives a null text).
    bool isNullValue(int column) const;
    // A text column of the current row as stored (UTF-8), read in place and
    // valid until the next step; a null view when the value is no text.
    QByteArrayView textBytes(int column) const;
    // Ends reading the rows (releases the statement's read).
    void finish();
    QSqlError lastError() const;

private:
    // The engine's type of a column of the current row; 0 when there is no
    // such column or no row.
    int columnType(int column) const;
    struct Impl;
    std::shared_ptr<Impl> d;
};

// The engine's text of an error, introduced as the engine's words, for a
// sentence of ours in the user's language, on one line; never empty.
QString DbEngineText(const QString& engineText);
QString DbEngineText(const QSqlError& error);

// Whether db's SQLite connection holds an open transaction (false in its
// autocommit mode, and when db is no open QSQLITE connection).
bool DbInTransaction(QSqlDatabase& db);

// Whether the file db's SQLite connection opened was since renamed,
// replaced or deleted (the path no longer names it); false when db is no
// open QSQLITE connection.
bool DbFileHasMoved(QSqlDatabase& db);

// A DbStatement for sql on db. On the connection of a running DbStoreStep it
// is prepared once and kept until the step ends; elsewhere it is prepared
// anew. ok is false when it could not be prepared (lastError() tells why).
DbStatement DbFastPrepared(QSqlDatabase& db, const QString& sql, bool* ok = nullptr);
