// The upgrade of the start: what an older file lacks is added, what a newer
// index replaced is dropped.
#include "Database.h"
#include "DatabaseInternal.h"
#include "SqlNames.h"
#include "DbStatement.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace DbInternal;

namespace {

// The marks of a log whose rest is kept on the instrument, which an earlier
// version kept in Log_Head.LunchBreak above the header's byte (the mark at
// bit 13, the rest's bytes from bit 14 on), get a column of their own; the
// rows that carry the mark give it over, in one transaction with the column,
// so a cut upgrade never leaves a mark in neither place. Only interval rows
// ever carried it; a negative LunchBreak is no mark of ours.
bool AddKeptRestColumn(QSqlDatabase& db, QString* error)
{
    QStringList head;
    if (!Names(db, QStringLiteral("Select name From pragma_table_info('Log_Head')"), head, error))
        return false;
    if (SqlNamesContain(head, QLatin1String("keptrest")))
        return true;
    if (!db.transaction()) {
        if (error)
            *error = DbEngineText(db.lastError());
        return false;
    }
    constexpr int kOldMark = 0x2000;
    constexpr int kOldShift = 14;
    constexpr int kOldBytes = 0x1FFFF;
    constexpr int kOldMarks = 0x1FFF;
    // Log_Head.Types of the interval ring's logs
    constexpr int kIntervalTrend = 1;
    constexpr int kBarHole = 9;
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("alter Table Log_Head add ") + KeptRestColumnDefinition() + QLatin1Char(';'));
    if (ok) {
        q.finish();
        ok = q.prepare(QStringLiteral(
            "Update Log_Head Set KeptRest = Max(1, (LunchBreak >> ?) & ?), LunchBreak = LunchBreak & ? "
            "Where Types In (?, ?) And LunchBreak >= 0 And (LunchBreak & ?) <> 0"));
        q.addBindValue(kOldShift);
        q.addBindValue(kOldBytes);
        q.addBindValue(kOldMarks);
        q.addBindValue(kIntervalTrend);
        q.addBindValue(kBarHole);
        q.addBindValue(kOldMark);
        ok = ok && q.exec();
    }
    if (!ok) {
        if (error)
            *error = DbEngineText(q.lastError());
        q.finish();
        db.rollback();
        return false;
    }
    q.finish();
    if (!db.commit()) {
        if (error)
            *error = DbEngineText(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

} // namespace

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
    return AddKeptRestColumn(db, error);
}
