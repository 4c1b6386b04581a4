// The upgrade of the start: what an older file lacks is added, what a newer
// index replaced is dropped.
#include "Database.h"
#include "DatabaseInternal.h"
#include "SqlNames.h"

using namespace DbInternal;

bool UpgradeDatabase(QSqlDatabase& db, QString* error)
{
    QStringList tables;
    if (!Names(db, kTablesSql, tables, error))
        return false;
    if (!SqlNamesContain(tables, QLatin1String("clatestbumphist"))
        && !Exec(db, TableDefinition(QStringLiteral("cLatestBumpHist")), error))
        return false;
    if (!SqlNamesContain(tables, QLatin1String("leak")) && !Exec(db, OldLeakDefinition(), error))
        return false;
    QStringList leak;
    if (!Names(db, QStringLiteral("Select name From pragma_table_info('Leak')"), leak, error))
        return false;
    if (!SqlNamesContain(leak, QLatin1String("folderid"))
        && !Exec(db, QStringLiteral("alter Table Leak add FolderID varchar(10);"), error))
        return false;
    // Any other table the file lacks (a file left empty by a start that was
    // killed before its tables were made).
    if (!Names(db, kTablesSql, tables, error))
        return false;
    for (const QString& t : DatabaseTableNames()) {
        if (!SqlNamesContain(tables, t) && !Exec(db, TableDefinition(t), error))
            return false;
    }
    // Indexes that an older file lacks.
    QStringList present;
    if (!Names(db, QStringLiteral("Select name From sqlite_master Where type='index'"), present, error))
        return false;
    for (const QString& i : DatabaseIndexNames()) {
        if (SqlNamesContain(present, i))
            continue;
        if (!Exec(db, IndexDefinition(i), error))
            return false;
    }
    // Indexes of ours that a new one replaced: each write would keep them
    // up to date for nothing.
    for (const QString& i : TheSchema().replacedIndexes) {
        if (SqlNamesContain(present, i) && !Exec(db, QStringLiteral("Drop Index %1;").arg(i), error))
            return false;
    }
    // The program's own clears of each instrument and the places of what its
    // last download stored (Memory_Clear and Memory_Unit, tables of this
    // version, with their indexes): the steps above make what is missing;
    // checked again by name, so a file never goes on without them.
    if (!Names(db, kTablesSql, tables, error))
        return false;
    for (const QString& t : { QStringLiteral("Memory_Clear"), QStringLiteral("Memory_Unit") }) {
        if (!SqlNamesContain(tables, t) && !Exec(db, TableDefinition(t), error))
            return false;
    }
    return true;
}
