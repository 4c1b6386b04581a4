/*
 * Points the program's global paths at a temporary folder with a new database, and offers ways to
 * read, damage or rebuild database files. The constructor saves the globals before changing them
 * and the destructor puts them back, so nested objects must go in reverse order. Queries open
 * their own connection for each call, while RunSqliteShell works from a separate process.
 */
#include "TestDatabase.h"

#include "Database.h"
#include "Globals.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>

TestDatabase::TestDatabase()
{
    m_saved[0] = StartDir;
    m_saved[1] = DataLocation;
    m_saved[2] = DataFolder;
    m_saved[3] = DatabasePath;
    StartDir = m_dir.path();
    DataLocation = m_dir.path();
    DataFolder = DataFolderFor(DataLocation);
    DatabasePath = DatabasePathFor(DataLocation);
    // Stops at the first failure; the data folder must exist before the database is created.
    m_ok = m_dir.isValid() && QDir().mkpath(DataFolder) && CreateDatabase(DatabasePath);
}

TestDatabase::~TestDatabase()
{
    StartDir = m_saved[0];
    DataLocation = m_saved[1];
    DataFolder = m_saved[2];
    DatabasePath = m_saved[3];
}

QList<QVariantList> TestDatabase::Rows(const QString& sql, const QVariantList& values) const
{
    // Takes the path from the object's own folder, so it still reads this database after a test
    // has changed DatabasePath.
    return RowsOf(DatabasePathFor(m_dir.path()), sql, values);
}

QList<QVariantList> RowsOf(const QString& path, const QString& sql, const QVariantList& values)
{
    // A file that does not open or a query that fails gives an empty list, the same as a query
    // without rows.
    QList<QVariantList> out;
    DbConnection c(path);
    if (!c.isOpen())
        return out;
    QSqlQuery q(c.db());
    if (!q.prepare(sql))
        return out;
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

int TestDatabase::Count(const QString& table) const
{
    const auto rows = Rows(QStringLiteral("Select Count(*) From ") + table);
    // Count(*) gives one row even for an empty table, so no row means the query failed: -1, not 0.
    return rows.isEmpty() ? -1 : rows.first().first().toInt();
}

bool DamageIndexPage(const QString& path, const QString& index)
{
    const QList<QVariantList> size = RowsOf(path, QStringLiteral("PRAGMA page_size"));
    const QList<QVariantList> root = RowsOf(
        path, QStringLiteral("Select rootpage From sqlite_master Where type='index' And name=?"), { index });
    // Page 1 begins with the database file's header, so a root page below 2 is refused.
    if (size.isEmpty() || root.isEmpty() || root.first().first().toLongLong() < 2)
        return false;
    QFile f(path);
    // Pages count from 1: root page 5 with pages of 4096 bytes begins at offset 16384.
    return f.open(QIODevice::ReadWrite)
        && f.seek((root.first().first().toLongLong() - 1) * size.first().first().toLongLong())
        && f.write(QByteArray(64, '\x5A')) == 64 && f.flush();
}

bool RunSqliteShell(const QString& path, const QString& sql, QString* error)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), path });
    if (!shell.waitForStarted()) {
        if (error)
            *error = QStringLiteral("sqlite3 did not start: ") + shell.errorString();
        return false;
    }
    shell.write(sql.toUtf8());
    // The end of input is what makes the shell finish; without it the wait would run to its 30
    // seconds.
    shell.closeWriteChannel();
    shell.waitForFinished(30000);
    const QString said = QString::fromUtf8(shell.readAllStandardError()).trimmed();
    // Anything on the error output counts as failure, even with exit code 0.
    const bool ok = shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 && said.isEmpty();
    if (!ok && error)
        *error = said;
    return ok;
}

QString TableMadeAgainSql(const QString& table, const std::function<QString(const QString&)>& edit)
{
    QString sql = QStringLiteral("Drop Table %1;\n").arg(table) + edit(TableDefinition(table)) + QLatin1Char('\n');
    // Dropping the table dropped its indexes too. The blank and bracket around the name keep a
    // table whose name merely begins the same from matching.
    for (const QString& index : DatabaseIndexNames())
        if (IndexDefinition(index).contains(QStringLiteral(" On %1 (").arg(table)))
            sql += IndexDefinition(index) + QLatin1Char('\n');
    return sql;
}

bool LeaveCutTransaction(const QString& from, const QString& to)
{
    DbConnection c(from);
    QSqlQuery q(c.db());
    // a small cache, so the transaction spills pages into the file and the journal
    bool ok = q.exec(QStringLiteral("PRAGMA cache_size=1")) && q.exec(QStringLiteral("Begin"));
    for (int i = 1; ok && i <= 3000; ++i)
        ok = q.exec(QStringLiteral("Insert Into Power_Event (SeqNo, RelNo) Values (%1, %1)").arg(i));
    // Copied while the transaction is still open, since the rollback below ends it and its
    // journal. QFile::copy does not overwrite, so neither target may exist yet.
    ok = ok && QFile::copy(from, to) && QFile::copy(from + QStringLiteral("-journal"), to + QStringLiteral("-journal"));
    // Rollback stands first so that it runs even when an earlier step failed.
    return q.exec(QStringLiteral("Rollback")) && ok;
}
