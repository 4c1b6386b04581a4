/*
 * Removes stored logs from the database together with the trend files they name, and counts them.
 * DeleteLogs turns one condition into one Where text and uses it three times: to read the matching
 * Log_Head rows and note their files, to clear the detail tables, and to delete the head rows. The
 * files noted on the way are removed after the commit, so a failed delete leaves them in place.
 * DeleteAllLogs runs the same path with an empty condition and then empties the folder.
 */
#include "LogDeletion.h"
#include "SqlNames.h"

#include "Database.h"
#include "FileNames.h"
#include "Globals.h"
#include "SmallRoutines.h"
#include "TrendDataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

const QStringList& LogDetailTables()
{
    // These names are put into the Delete text as they stand, and each table needs a RelNo column.
    static const QStringList tables = { QStringLiteral("Interval_Data"), QStringLiteral("Interval_Event"),
        QStringLiteral("Alarm_Data"), QStringLiteral("cHistory"), QStringLiteral("Alarm_Event"),
        QStringLiteral("Trouble_Event"), QStringLiteral("Power_Event"), QStringLiteral("Bump"),
        QStringLiteral("SnapShot"), QStringLiteral("Leak"), QStringLiteral("SensorHistory") };
    return tables;
}

QString OwnTrendFile(const QString& dataFolder, const QString& folderID, const QString& names)
{
    // An empty DataFolder would make the relative path below start from the working directory.
    if (dataFolder.isEmpty() || DataFolder.isEmpty())
        return QString();
    // The one file-name routine makes the name; its place is made relative
    // to the data folder it was made for and then put below ours.
    const QString made = TrendFilePath(folderID, names);
    if (made.isEmpty())
        return QString();
    const QString rel = QDir(DataFolder).relativeFilePath(made);
    // With DataFolder /a, a made path /a/x/f gives x/f and is accepted, while /b/f gives ../b/f
    // and is refused. On Windows a path on another drive stays absolute, hence the second test.
    if (rel.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(rel))
        return QString();
    const QString path = QDir(dataFolder).filePath(rel);
    if (!PathIsInside(path, dataFolder))
        return QString();
    // The month and year folders may be links: the real folder must still lie
    // below. The file itself may be a link: deleting removes the link only.
    if (!RealPathIsInside(QFileInfo(path).absolutePath(), dataFolder))
        return QString();
    return path;
}

namespace {

// The sql must hold ConditionSql of this same condition exactly once: its ? marks are filled by
// position, and a Null value has none.
bool Run(QSqlDatabase& db, const QString& sql, const LogCondition& condition, QString& error)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        error = DbEngineText(q.lastError());
        return false;
    }
    BindCondition(q, condition);
    if (!q.exec()) {
        error = DbEngineText(q.lastError());
        return false;
    }
    return true;
}

bool TableExists(QSqlDatabase& db, const QString& table)
{
    return DbHasTable(db, table);
}

} // namespace

DeleteResult DeleteLogs(const QString& databasePath, const QString& dataFolder, const LogCondition& condition)
{
    DeleteResult r;
    QStringList files;
    {
        DbConnectedTransaction tx(databasePath);
        if (!tx.isActive()) {
            r.error = tx.errorText();
            return r;
        }
        QSqlDatabase& db = tx.db();
        const QString where = condition.isEmpty() ? QString() : QStringLiteral(" Where ") + ConditionSql(condition);
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(QStringLiteral("Select Types, FolderID, Names From Log_Head") + where)) {
                r.error = DbEngineText(q.lastError());
                return r;
            }
            BindCondition(q, condition);
            if (!q.exec()) {
                r.error = DbEngineText(q.lastError());
                return r;
            }
            while (q.next()) {
                // Counted while reading, so after a later failure logs may be above 0 with ok
                // still false; test ok first.
                ++r.logs;
                const int types = q.value(0).toInt();
                // Rows of other types count as logs but are not looked up for a file.
                if (types != 1 && types != 2 && types != 9)
                    continue;
                const QString file = OwnTrendFile(dataFolder, q.value(1).toString(), q.value(2).toString());
                if (!file.isEmpty() && QFileInfo::exists(file))
                    files << file;
            }
        }
        // Detail rows go before the head rows, because the inner Select finds their SeqNo through
        // Log_Head and would match nothing afterwards.
        for (const QString& table : LogDetailTables()) {
            if (!TableExists(db, table))
                continue; // SensorHistory is made by no writer
            if (!Run(db,
                    QStringLiteral("Delete From %1 Where RelNo In (Select SeqNo From Log_Head%2)").arg(table, where),
                    condition, r.error))
                return r;
        }
        if (!Run(db, QStringLiteral("Delete From Log_Head") + where, condition, r.error))
            return r;
        if (!tx.commit()) {
            r.error = DbEngineText(db.lastError());
            return r;
        }
    }
    // Set before the files are tried: one that cannot be removed is listed in keptFiles and does
    // not turn the delete into a failure.
    r.ok = true;
    for (const QString& f : files)
        (QFile::remove(f) ? r.files : r.keptFiles) << f;
    return r;
}

int CountLogs(const QString& databasePath, const LogCondition& condition, QString* error)
{
    DbConnection connection(databasePath);
    if (!connection.isOpen()) {
        if (error)
            *error = connection.errorText();
        return -1;
    }
    QSqlQuery q(connection.db());
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" Where ") + ConditionSql(condition);
    if (!q.prepare(QStringLiteral("Select Count(*) From Log_Head") + where)) {
        if (error)
            *error = DbEngineText(q.lastError());
        return -1;
    }
    BindCondition(q, condition);
    // Count(*) gives one row even when nothing matches, so a missing row is an error and not a
    // count of 0.
    if (!q.exec() || !q.next()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return -1;
    }
    return q.value(0).toInt();
}

DeleteResult DeleteAllLogs(const QString& databasePath, const QString& dataFolder)
{
    DeleteResult r = DeleteLogs(databasePath, dataFolder, {});
    if (!r.ok)
        return r;
    // The data folder goes with everything in it and is made again; a part
    // the file system keeps stays.
    QDir dir(dataFolder);
    // QDir takes an empty path as the working directory, which must not be emptied here.
    if (!dataFolder.isEmpty() && dir.exists())
        dir.removeRecursively();
    QDir().mkpath(dataFolder);
    return r;
}
