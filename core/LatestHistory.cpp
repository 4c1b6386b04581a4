/*
 * Keeps the newest calibration and bump-test results of an instrument in the database and removes
 * calibration results on request. Storing turns the instrument's IDs into one formatted key, lists
 * column names and values side by side, and hands both lists to a shared routine that swaps the
 * old row for a new one. The calibration row and the optional bump-test row share one transaction,
 * so a failure in the second also undoes the first. Deleting runs in a transaction of its own and
 * matches serial number and user ID only.
 */
#include "LatestHistory.h"

#include "Database.h"
#include "Globals.h"
#include "OleDate.h"
#include "SmallRoutines.h"
#include "clsInstrument.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

struct Ids {
    QString station, user, serial;
};

// Both the delete and the insert in ReplaceRow use these formatted texts. If the two were
// formatted differently, the old row would not match and a second one would build up beside it.
Ids InstrumentIds(const clsInstrument& inst)
{
    return { FormatIdText(inst.StationID(), IdKindStation), FormatIdText(inst.UserID(), IdKindUser),
        FormatIdText(inst.SerialNo(), IdKindSerial) };
}

// Always returns false, so a caller can report the engine's text and leave in one statement.
bool Fail(QSqlQuery& q, QString* error)
{
    if (error)
        *error = DbEngineText(q.lastError());
    return false;
}

// Deletes the instrument's row of the table (table names are our own), then
// inserts the new one under Max(SeqNo) + 1.
bool ReplaceRow(QSqlDatabase& db, const QString& table, const Ids& ids, const QStringList& columns,
    const QVariantList& values, QString* error)
{
    QSqlQuery del(db);
    del.prepare(
        QStringLiteral("Delete From %1 Where StationID = ? And UserID = ? And SerialNo = ?").arg(table));
    del.addBindValue(ids.station);
    del.addBindValue(ids.user);
    del.addBindValue(ids.serial);
    if (!del.exec())
        return Fail(del, error);

    // The number is taken after the delete, so the removed row no longer counts: if it held the
    // highest number, 41, and the next highest is 40, the new row gets 41 again.
    const int32_t seq = NextSeqNo(db, table, error);
    // NextSeqNo was handed error itself, so there is no text to add here.
    if (seq <= 0)
        return false;
    QStringList cols { QStringLiteral("SeqNo"), QStringLiteral("UserID"), QStringLiteral("SerialNo"),
        QStringLiteral("StationID"), QStringLiteral("WriteDates") };
    cols += columns;
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                    .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    // Placeholders are filled by position: these five binds must keep the order of the fixed names
    // in cols, and values must run parallel to columns.
    ins.addBindValue(seq);
    ins.addBindValue(ids.user);
    ins.addBindValue(ids.serial);
    ins.addBindValue(ids.station);
    ins.addBindValue(DbDate(OleNow()));
    for (const QVariant& v : values)
        ins.addBindValue(v);
    if (!ins.exec())
        return Fail(ins, error);
    return true;
}

} // namespace

bool StoreLatestHistory(const clsInstrument& inst, QString* error)
{
    DbConnection conn;
    if (!conn.isOpen()) {
        if (error)
            *error = conn.errorText();
        return false;
    }
    const Ids ids = InstrumentIds(inst);
    // Declared after conn, so it is destroyed first, while the connection still exists. Each
    // return before the commit leaves the stored rows as they were.
    DbTransaction tr(conn.db());

    QStringList calCols { QStringLiteral("CalLimit") };
    QVariantList calValues { int(inst.CalLimit()) };
    for (int i = 0; i < 5; ++i) {
        const QString g = QStringLiteral("Gas%1").arg(i + 1);
        // Nine names for each gas, in the same order as the nine values below; index 0 gives
        // Gas1Name to Gas1After. With CalLimit that makes 46 columns, and ReplaceRow adds its
        // five. A name added here needs its value at the same place.
        for (const char* c :
            { "Name", "Desit", "Point", "Unit", "Enable", "AutoCal", "CalDate", "Before", "After" })
            calCols << g + QLatin1String(c);
        calValues << DbText(inst.GasName(i)) << DbSingle(inst.GasDesit(i)) << int(inst.GasPoint(i))
                  << DbText(inst.GasUnit(i)) << DbYesNo(inst.GasEnabled(i) != 0)
                  << DbSingle(inst.AutoCalib(i)) << DbDate(inst.CalibDate(i)) << DbSingle(inst.CalibBefore(i))
                  << DbSingle(inst.CalibAfter(i));
    }
    if (!ReplaceRow(conn.db(), QStringLiteral("cLatestHist"), ids, calCols, calValues, error))
        return false;

    // With any other value, a bump-test row stored earlier stays as it is.
    if (inst.BumpFunction() == 1) {
        QStringList bumpCols { QStringLiteral("BumpLimit") };
        QVariantList bumpValues { int(inst.BumpLimit()) };
        for (int i = 0; i < 5; ++i) {
            const QString g = QStringLiteral("Gas%1").arg(i + 1);
            // Eight names for each gas, again paired by position with the values streamed below.
            for (const char* c :
                { "Name", "Desit", "Point", "Unit", "Enable", "Concentration", "BumpDate", "Result" })
                bumpCols << g + QLatin1String(c);
            bumpValues << DbText(inst.GasName(i)) << DbSingle(inst.GasDesit(i)) << int(inst.GasPoint(i))
                       << DbText(inst.GasUnit(i)) << DbYesNo(inst.GasEnabled(i) != 0)
                       << DbSingle(inst.BumpConcentration(i)) << DbDate(inst.BumpDates(i))
                       << DbSingle(inst.BumpResult(i));
        }
        if (!ReplaceRow(conn.db(), QStringLiteral("cLatestBumpHist"), ids, bumpCols, bumpValues, error))
            return false;
    }
    if (!tr.commit()) {
        if (error)
            *error = DbEngineText(conn.db().lastError());
        return false;
    }
    return true;
}

void clsInstrument::HistoryUpdate()
{
    // The calling commands go on with their next steps whatever happens here.
    StoreLatestHistory(*this);
}

bool DeleteLatestHistory(const QString& serialNo, const QString& userId, QString* error, int* deleted)
{
    DbConnectedTransaction tr(DatabasePath);
    if (!tr.isActive()) {
        if (error)
            *error = tr.errorText();
        return false;
    }
    QSqlQuery del(tr.db());
    del.prepare(QStringLiteral("Delete From cLatestHist Where SerialNo = ? And UserID = ?"));
    del.addBindValue(DbText(serialNo));
    del.addBindValue(DbText(userId));
    if (!del.exec())
        return Fail(del, error);
    // Read before the commit but handed out only after it succeeds, so deleted is left untouched
    // on failure. No matching row is still a success, with a count of 0.
    const int n = del.numRowsAffected();
    if (!tr.commit()) {
        if (error)
            *error = DbEngineText(tr.db().lastError());
        return false;
    }
    if (deleted)
        *deleted = n;
    return true;
}
