#pragma once
// A fresh start folder with Data/ and an empty database, set as the program's
// StartDir, DataLocation, DataFolder and DatabasePath for one test; the
// previous values come back when it goes.
#include "Database.h"
#include "Globals.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>

// Restores the program-wide paths a test changes (and drops the lock the
// test's start took).
struct PathsGuard {
    QString loc = DataLocation, folder = DataFolder, db = DatabasePath;
    ~PathsGuard()
    {
        ReleaseDatabaseLock();
        DataLocation = loc;
        DataFolder = folder;
        DatabasePath = db;
    }
};

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // The rows of a query on the database, each as its values; for checks.
    // values are bound to the query's "?" in order.
    QList<QVariantList> Rows(const QString& sql, const QVariantList& values = {}) const;
    int Count(const QString& table) const;

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_saved[4];
};

// The same for the database file at path.
QList<QVariantList> RowsOf(const QString& path, const QString& sql, const QVariantList& values = {});

// Writes garbage over the start of the first page of the index named in the
// database file at path (found by its root page and the page size), so the
// engine meets a damaged page there; the file's other pages stay intact.
// False when the index or the file cannot be found or written.
bool DamageIndexPage(const QString& path, const QString& index);

// Runs sql through the sqlite3 shell on the file at path, as a user or
// another tool would; false, with the shell's words in *error, when it fails.
bool RunSqliteShell(const QString& path, const QString& sql, QString* error = nullptr);

// Statements that make one of the program's tables again, its rows gone,
// from the program's definition as edit turns it (a constraint added, a
// column's type changed), with the program's indexes on it.
QString TableMadeAgainSql(const QString& table, const std::function<QString(const QString&)>& edit);

// Copies the file at from to to with a journal beside it, as a store cut
// half-way by a crash leaves them (3000 power events being stored): the
// engine plays the journal back at the next read. False when it cannot.
bool LeaveCutTransaction(const QString& from, const QString& to);
