#include "DatabaseTrust.h"
#include "SqlNames.h"
#include "DatabaseCleanEnd.h"
#include "DatabaseInternal.h"
#include "TableShape.h"

#include "Language.h"
#include "ResText.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <chrono>
#include <future>
#include <sys/stat.h>

using namespace DbInternal;

namespace {

// Refused database texts: not ours (what makes it so), damaged, and a
// trigger on one of our tables.
constexpr int kNotOursText = 22255;
constexpr int kDamagedText = 22660;
constexpr int kTriggerText = 22661;
// One of ours changed by another program: a trigger added, a table made otherwise.
constexpr int kChangedText = 22758;
// A unique index on one of ours.
constexpr int kUniqueIndexText = 22757;
// The engine's result codes that mean a damaged file.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

bool IsDamage(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xFF; // the primary code of an extended one
    return ok && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

// The engine's own check of the file's pages (not of every index against
// its table, which reads far more): its first findings, or its failure.
Refusal DamageFound(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check(3)"))) {
        const QSqlError e = q.lastError();
        return { IsDamage(e) ? kDamagedText : kUnusableText, DbEngineText(e) };
    }
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    q.finish();
    if (found == QStringList { QStringLiteral("ok") })
        return {};
    return { kDamagedText, DbEngineText(found.join(QStringLiteral("; "))) };
}

// A table of the file that is not ours, or one of ours without a column we
// make; then one of ours made otherwise than the program makes it (a
// column's type or constraints, a key, a uniqueness with its conflict
// clause, a CHECK, a column more), or with a unique index, which would make
// a store of a log fail or lose one.
Refusal ForeignTableFound(QSqlDatabase& db, const QStringList& tables)
{
    const Schema& schema = TheSchema();
    QHash<QString, QString> definitions; // ours in the file, by name as the file has it
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("Select name, sql From sqlite_master Where type='table'")))
            return { kUnusableText, DbEngineText(q.lastError()) };
        while (q.next())
            definitions.insert(q.value(0).toString(), q.value(1).toString());
    }
    for (const QString& t : tables) {
        if (SqlNameStartsWith(t, QLatin1String("sqlite_")))
            continue;
        const auto ours = schema.columns.constFind(SqlLower(t));
        if (ours == schema.columns.cend())
            return { kNotOursText, LoadResText(22256, t) };
        const TableShape shape = TableShapeOf(definitions.value(t));
        for (const QString& c : *ours) {
            // The upgrade adds the one column an older Leak lacks, and the
            // one an older Log_Head lacks.
            const bool added = (ours.key() == QLatin1String("leak") && c == QLatin1String("folderid"))
                || (ours.key() == QLatin1String("log_head") && c == QLatin1String("keptrest"));
            if (!shape.column(SqlUpper(c)) && !added)
                return { kNotOursText, LoadResText(22257, t, c) };
        }
    }
    for (const QString& t : tables) {
        if (SqlNameStartsWith(t, QLatin1String("sqlite_")))
            continue;
        if (const QString otherwise = TableMadeOtherwise(t, definitions.value(t)); !otherwise.isEmpty())
            return { kChangedText, otherwise };
        QSqlQuery unique(db);
        unique.prepare(QStringLiteral("Select name From pragma_index_list(?) Where \"unique\" <> 0"));
        unique.addBindValue(t);
        if (!unique.exec())
            return { kUnusableText, DbEngineText(unique.lastError()) };
        if (unique.next())
            return { kChangedText, LoadResText(kUniqueIndexText, unique.value(0).toString(), t) };
    }
    return {};
}

// A trigger on one of our tables: it would change what a store writes behind
// its back. (One on a view fires only when the view is written, which the
// program never does.)
Refusal TriggerFound(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("Select name, tbl_name From sqlite_master Where type='trigger'")))
        return { kUnusableText, DbEngineText(q.lastError()) };
    while (q.next()) {
        const QString on = q.value(1).toString();
        if (TheSchema().columns.contains(SqlLower(on)))
            return { kChangedText, LoadResText(kTriggerText, q.value(0).toString(), on) };
    }
    return {};
}

// The file's size and times; all 0 when it cannot be read.
std::array<qint64, 3> FileWriteStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec };
}

// A journal beside the file is what a transaction cut half-way (a crash,
// a kill) left: the engine puts the file back as its last commit left it on
// the next read, which a read-only connection cannot do; a connection that
// may write reads first. Nothing else is written. Whether the engine wrote
// into the file: it removes the journal it played back (the file's times
// may not move within the clock's step).
bool RecoverCutTransaction(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    const QFileInfo before(journal);
    if (!before.isFile())
        return false;
    const bool played = before.size() > 0;
    const std::array<qint64, 3> stamp = FileWriteStamp(path);
    const QString name = UniqueConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(kTablesSql);
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return FileWriteStamp(path) != stamp || (played && !QFileInfo::exists(journal));
}

// Why the file at path is no database the program can trust; no head when it
// is ours, or holds no table at all (what a start killed before its tables
// were made left). Not ours: a table we never make, one of ours without a
// column we make, or a trigger on one of ours; views and further indexes
// change nothing that is stored and are kept. Damage the engine finds in the
// file's pages is told as damage (looked for only with checkPages). Read
// only (but for the engine's recovery of a cut transaction, which the
// refusal then tells): nothing else is written into a file refused here.
Refusal UntrustedDatabase(const QString& path, bool checkPages)
{
    const bool recovered = RecoverCutTransaction(path);
    Refusal refusal;
    const QString name = UniqueConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        QStringList tables;
        QString error;
        if (!db.open()) {
            refusal = { kUnusableText, DbEngineText(db.lastError()) };
        } else if (!Names(db, kTablesSql, tables, &error)) {
            refusal = { kUnusableText, error };
        } else if (refusal = checkPages ? DamageFound(db) : Refusal {}; refusal.head == 0) {
            if (refusal = ForeignTableFound(db, tables); refusal.head == 0)
                refusal = TriggerFound(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    refusal.recovered = recovered;
    return refusal;
}

} // namespace

bool CheckInFull(const QString& path, const QString& record)
{
    return !TakeCleanEnd(path, record);
}

Refusal CheckedDatabase(const QString& path, bool checkPages, const DatabaseCheckNotice& notice)
{
    if (!checkPages || !notice.show)
        return UntrustedDatabase(path, checkPages);
    CurrentLanguage(); // settled before the check's thread reads texts
    std::future<Refusal> check = std::async(std::launch::async, [&path] { return UntrustedDatabase(path, true); });
    if (notice.afterMs <= 0 || check.wait_for(std::chrono::milliseconds(notice.afterMs)) != std::future_status::ready)
        notice.show();
    return check.get();
}
