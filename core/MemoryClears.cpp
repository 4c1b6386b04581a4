/*
 * Remembers, for each instrument, which stored rows were read before its memory was last cleared,
 * and which memory units its last download stored. A clear writes one mark per table, holding the
 * highest row number at that moment, and drops the instrument's unit list. Readers compare row
 * numbers with the mark, and marks are lowered when the table's highest number has fallen below
 * them. The functions open no transaction themselves, so a caller that needs all or nothing must
 * run one around them.
 */
#include "MemoryClears.h"

#include "Database.h"
#include "DbStatement.h"
#include "OleDate.h"
#include "SmallRoutines.h"
#include "SqlNames.h"

#include <QSqlError>

// RecordMemoryCleared puts these names straight into its SQL and stores them in the marks, so a
// changed spelling would no longer find the marks already stored.
const QStringList& ClearMarkedTables()
{
    static const QStringList tables { QStringLiteral("Log_Head"), QStringLiteral("Power_Event"),
        QStringLiteral("Alarm_Event"), QStringLiteral("Trouble_Event"), QStringLiteral("SnapShot"),
        QStringLiteral("Leak"), QStringLiteral("cHistory"), QStringLiteral("Bump") };
    return tables;
}

namespace {
bool failed(const DbStatement& q, QString* error)
{
    if (error)
        *error = DbEngineText(q.lastError());
    return false;
}

// The marked table's name as the marks hold it; empty for another table.
QString markedName(const QString& table)
{
    for (const QString& t : ClearMarkedTables())
        if (SameSqlName(t, table))
            return t;
    return QString();
}
} // namespace

bool RecordMemoryCleared(QSqlDatabase& db, const QString& serial, QString* error)
{
    const QString id = FormatIdText(serial, IdKindSerial);
    DbStatement drop = DbFastPrepared(db, QStringLiteral("Delete From Memory_Clear Where SerialNo=? And TableName=?"));
    DbStatement insert = DbFastPrepared(db,
        QStringLiteral("Insert Into Memory_Clear(SeqNo,SerialNo,TableName,Below,Dates) Values (?,?,?,?,?)"));
    const QVariant now = DbDate(OleNow());
    for (const QString& table : ClearMarkedTables()) {
        // the table's name is one of ours, never outside input
        DbStatement top = DbFastPrepared(db, QStringLiteral("Select Max(SeqNo) From %1").arg(table));
        // An aggregate query returns one row even for an empty table, so a missing row counts as a
        // failure; an empty table gives Null, which becomes 0 below.
        if (!top.exec() || !top.next())
            return failed(top, error);
        // This is the highest number of the whole table, not just of this serial. If the table
        // ends at 120 and the serial's last row is 87, the mark is 120: it still covers all the
        // serial's rows, and the next row stored, 121, lies above it.
        const qint64 below = top.value(0).isNull() ? 0 : top.value(0).toLongLong();
        top.finish();
        // The previous mark goes first, so one mark per serial and table remains.
        drop.addBindValue(id);
        drop.addBindValue(table);
        if (!drop.exec())
            return failed(drop, error);
        const int32_t seq = NextSeqNo(db, QStringLiteral("Memory_Clear"), error);
        if (seq <= 0)
            return false;
        insert.addBindValue(seq);
        insert.addBindValue(id);
        insert.addBindValue(table);
        insert.addBindValue(below);
        insert.addBindValue(now);
        if (!insert.exec())
            return failed(insert, error);
    }
    // An empty list makes WriteMemoryUnits delete the serial's units and insert nothing.
    return WriteMemoryUnits(db, serial, {}, error);
}

std::optional<int32_t> ClearedBelow(QSqlDatabase& db, const QString& serial, const QString& table, QString* error)
{
    DbStatement q = DbFastPrepared(
        db, QStringLiteral("Select Max(Below) From Memory_Clear Where SerialNo=? And TableName=?"));
    q.addBindValue(FormatIdText(serial, IdKindSerial));
    q.addBindValue(markedName(table));
    if (!q.exec() || !q.next()) {
        failed(q, error);
        return std::nullopt;
    }
    // Without a mark, Max gives Null, which becomes 0 and lies below every row number; nullopt is
    // kept for engine errors. With a mark of 120, rows up to 120 predate the clear and 121 is the
    // first after it.
    const int32_t below = q.value(0).isNull() ? 0 : q.value(0).toInt();
    q.finish();
    return below;
}

bool LowerClearMarks(QSqlDatabase& db, const QString& table, int64_t highest, QString* error)
{
    const QString name = markedName(table);
    if (name.isEmpty())
        return true;
    // Applies to the marks of all serials. If rows were removed so that the table now ends at 100,
    // a mark of 120 comes down to 100 and the next row, 101, counts as read after the clear. Marks
    // at or below highest stay as they are.
    DbStatement q = DbFastPrepared(db, QStringLiteral("Update Memory_Clear Set Below=? Where TableName=? And Below>?"));
    q.addBindValue(qint64(highest));
    q.addBindValue(name);
    q.addBindValue(qint64(highest));
    if (!q.exec())
        return failed(q, error);
    return true;
}

qint64 MemoryUnitDigest(const char* bytes, qsizetype count)
{
    // FNV-1a, 64 bits
    quint64 h = 0xcbf29ce484222325ULL;
    for (qsizetype i = 0; i < count; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper bits where
        // char is signed. The multiplication wraps at 64 bits, as the hash intends.
        h ^= quint8(bytes[i]);
        h *= 0x100000001b3ULL;
    }
    // Same bits in a signed type, so a digest may be negative; it is meant for comparing, not
    // ordering. Changing the calculation would make stored digests stop matching.
    return qint64(h);
}

bool ReadMemoryUnits(QSqlDatabase& db, const QString& serial, std::vector<MemoryUnitMark>& units, QString* error)
{
    units.clear();
    DbStatement q = DbFastPrepared(
        db, QStringLiteral("Select Unit, Used, Digest, Bytes From Memory_Unit Where SerialNo=? Order By Unit"));
    q.addBindValue(FormatIdText(serial, IdKindSerial));
    if (!q.exec())
        return failed(q, error);
    while (q.next()) {
        qint64 address = 0, used = 0, digest = 0;
        // A row without a whole number in one of these three columns is left out, and the read
        // goes on.
        if (q.integerValue(0, address) && q.integerValue(1, used) && q.integerValue(2, digest))
            units.push_back(MemoryUnitMark { address, int(used), digest, q.value(3).toByteArray() });
    }
    q.finish();
    return true;
}

bool WriteMemoryUnits(QSqlDatabase& db, const QString& serial, const std::vector<MemoryUnitMark>& units, QString* error)
{
    const QString id = FormatIdText(serial, IdKindSerial);
    DbStatement drop = DbFastPrepared(db, QStringLiteral("Delete From Memory_Unit Where SerialNo=?"));
    drop.addBindValue(id);
    if (!drop.exec())
        return failed(drop, error);
    if (units.empty())
        return true;
    // Created after the delete and sized for the whole list, so the numbers come from one run
    // instead of a NextSeqNo call for each unit.
    SeqNoRun seqNos(db, QStringLiteral("Memory_Unit"), SeqNoRun::Start::Table, qint64(units.size()));
    DbStatement insert = DbFastPrepared(
        db, QStringLiteral("Insert Into Memory_Unit(SeqNo,SerialNo,Unit,Used,Digest,Bytes) Values (?,?,?,?,?,?)"));
    for (const MemoryUnitMark& u : units) {
        const int32_t seq = seqNos.Take(error);
        if (seq <= 0)
            return false;
        insert.addBindValue(seq);
        insert.addBindValue(id);
        insert.addBindValue(u.address);
        insert.addBindValue(u.used);
        insert.addBindValue(u.digest);
        // No bytes are stored as Null, which ReadMemoryUnits turns back into an empty array, so a
        // unit compares equal after a round trip.
        insert.addBindValue(u.bytes.isEmpty() ? QVariant() : QVariant(u.bytes));
        if (!insert.exec())
            return failed(insert, error);
    }
    return true;
}
