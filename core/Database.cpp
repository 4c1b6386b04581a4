#include "Database.h"
#include "DatabaseCleanEnd.h"
#include "DbStatement.h"

#include "DateFormat.h"
#include "Globals.h"
#include "Language.h"
#include "LockFile.h"
#include "Numeric.h"
#include "ResText.h"
#include "RegularFile.h"
#include "SafeSave.h"
#include "Settings.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <signal.h>
#include <sys/stat.h>
#include <cerrno>
#include <charconv>
#include <limits>

namespace {

// Per-gas column groups, repeated for gas 1 to 5.
QString GasColumns(std::initializer_list<std::pair<const char*, const char*>> cols)
{
    QStringList out;
    for (int n = 1; n <= 5; ++n)
        for (const auto& [name, type] : cols)
            out << QStringLiteral("Gas%1%2 %3").arg(n).arg(QLatin1String(name), QLatin1String(type));
    return out.join(QLatin1Char(','));
}

const QString kKey = QStringLiteral("SeqNo Integer CONSTRAINT SeqNoKey PRIMARY KEY");
const QString kIds = QStringLiteral("UserID Varchar(20),StationID Varchar(20),SerialNo Varchar(20)");

QString SampleGasColumns()
{
    return GasColumns(
        { { "Name", "Varchar(20)" }, { "Full", "Float" }, { "Desit", "Float" }, { "Point", "Integer" },
            { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "val", "Float" }, { "sts", "integer" } });
}

QString HistoryGasColumns(bool judge)
{
    if (judge)
        return GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
            { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "Before", "Float" }, { "After", "Float" },
            { "Judge", "integer" } });
    return GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
        { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "Before", "Float" }, { "After", "Float" } });
}

QString Create(const QString& table, const QString& columns)
{
    return QStringLiteral("Create Table %1 (%2,%3);").arg(table, kKey, columns);
}

struct Schema {
    QStringList tables;
    QHash<QString, QString> definitions; // by lower-case table name
    QHash<QString, QStringList> columns; // by lower-case table name, lower-case names
    QStringList indexes;
    QStringList replacedIndexes; // made by an earlier version, replaced by one of indexes
    QHash<QString, QString> indexDefinitions;
    QHash<QString, QString> indexTable; // index -> lower-case table name
};

const Schema& TheSchema()
{
    static const Schema s = [] {
        Schema s;
        auto add = [&s](const QString& name, const QString& cols) {
            s.tables << name;
            s.definitions.insert(name.toLower(), Create(name, cols));
            QStringList names;
            for (const QString& c : (kKey + QLatin1Char(',') + cols).split(QLatin1Char(',')))
                names << c.section(QLatin1Char(' '), 0, 0).toLower();
            s.columns.insert(name.toLower(), names);
        };
        add(QStringLiteral("Log_Head"),
            QStringLiteral("Names Varchar(40),") + kIds
                + QStringLiteral(
                    ",RomNum Integer,Types Integer,LogNo Integer,Dcount Integer,"
                    "FolderID Varchar(10),Dates Date,Last Date,Interval Integer,Sampling Integer,"
                    "LunchBreak Integer,LEL_lo Integer,LEL_hi Integer,ppm_lo Integer,ppm_hi Integer,"
                    "vol_lo Integer,vol_hi Integer,")
                + GasColumns({ { "Name", "Varchar(20)" }, { "Full", "Float" }, { "Desit", "Float" },
                    { "Enable", "YesNo" }, { "Point", "Integer" }, { "Unit", "Varchar(5)" },
                    { "Avr", "Float" }, { "Max", "Float" }, { "Min", "Float" }, { "Warning", "Float" },
                    { "Alarm", "Float" }, { "TWA", "Float" }, { "STEL", "Float" }, { "MaxDate", "Date" },
                    { "MinDate", "Date" }, { "Ratio", "Float" } }));
        add(QStringLiteral("Interval_Data"),
            QStringLiteral("RelNo Integer,Datetimes Date,EvtTime Date,")
                + GasColumns({ { "Value", "Float" }, { "cnt", "Integer" } }));
        add(QStringLiteral("Interval_Event"),
            QStringLiteral("RelNo Integer,Datetimes Date,BaseDate Date,Gas1Event Integer,Gas2Event Integer,"
                           "Gas3Event Integer,Gas4Event Integer,Gas5Event Integer,CommonData Varchar(20)"));
        add(QStringLiteral("Alarm_Data"),
            QStringLiteral("RelNo Integer,Datetimes Date,") + GasColumns({ { "Value", "Float" } }));
        add(QStringLiteral("SnapShot"),
            QStringLiteral("RelNo Integer,") + kIds + QStringLiteral(",WriteDates Date,Dates Date,")
                + SampleGasColumns());
        add(QStringLiteral("Leak"),
            QStringLiteral("RelNo Integer,") + kIds
                + QStringLiteral(",FolderID Varchar(10),Mode Varchar(5),WriteDates Date,Dates Date,")
                + SampleGasColumns());
        add(QStringLiteral("Bump"),
            QStringLiteral("RelNo Integer,") + kIds + QStringLiteral(",WriteDates Date,Dates Date,")
                + HistoryGasColumns(true));
        add(QStringLiteral("cHistory"),
            QStringLiteral("RelNo Integer,") + kIds + QStringLiteral(",WriteDates Date,Dates Date,")
                + HistoryGasColumns(false));
        add(QStringLiteral("cLatestHist"),
            kIds + QStringLiteral(",WriteDates Date,CalLimit Integer,")
                + GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
                    { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "AutoCal", "Float" },
                    { "CalDate", "Date" }, { "Before", "Float" }, { "After", "Float" } }));
        add(QStringLiteral("cLatestBumpHist"),
            kIds + QStringLiteral(",WriteDates Date,BumpLimit Integer,")
                + GasColumns({ { "Name", "Varchar(20)" }, { "Desit", "Float" }, { "Point", "Integer" },
                    { "Unit", "Varchar(5)" }, { "Enable", "YesNo" }, { "Concentration", "Float" },
                    { "BumpDate", "Date" }, { "Result", "Float" } }));
        const QString eventCols
            = QStringLiteral("RelNo Integer,GasNo Integer,GasName VarChar(20),Alarm_Type Integer,Dates Date");
        add(QStringLiteral("Alarm_Event"), eventCols);
        add(QStringLiteral("Trouble_Event"), eventCols);
        add(QStringLiteral("Power_Event"),
            QStringLiteral("RelNo Integer,LogCnt Long,Dates Date,Power_Type YesNo"));

        auto index = [&s](const QString& name, const QString& table, const QString& cols) {
            s.indexes << name;
            s.indexDefinitions.insert(
                name, QStringLiteral("Create Index %1 On %2 (%3);").arg(name, table, cols));
            s.indexTable.insert(name, table.toLower());
        };
        // Duplicate tests and per-instrument look-ups: kind, identifiers, date.
        index(QStringLiteral("IX_Log_Head_Kind"), QStringLiteral("Log_Head"),
            QStringLiteral("Types,SerialNo,StationID,UserID,Dates"));
        // A type folder's list: its logs in date order without a sort, and
        // the columns the list reads (the partial mark in LunchBreak too),
        // so its rows come from the index alone.
        index(QStringLiteral("IX_Log_Head_List"), QStringLiteral("Log_Head"),
            QStringLiteral("FolderID,Types,Dates,SeqNo,Names,Sampling,LunchBreak"));
        // What it replaces (without the partial mark): dropped by the upgrade.
        s.replacedIndexes << QStringLiteral("IX_Log_Head_Folder");
        // The log tree grouped by serial number: its distinct rows read in
        // order from the index alone, not looked up in the table a log each
        // and sorted again.
        index(QStringLiteral("IX_Log_Head_Tree"), QStringLiteral("Log_Head"),
            QStringLiteral("SerialNo,FolderID,Types"));
        // Whether a trend file's name is free: the rows of a folder whose
        // names begin as the cleaned name does, not every row of the folder.
        index(QStringLiteral("IX_Log_Head_Names"), QStringLiteral("Log_Head"), QStringLiteral("FolderID,Names"));
        index(QStringLiteral("IX_Interval_Data_RelNo"), QStringLiteral("Interval_Data"),
            QStringLiteral("RelNo"));
        index(QStringLiteral("IX_Interval_Event_RelNo"), QStringLiteral("Interval_Event"),
            QStringLiteral("RelNo,Datetimes"));
        index(QStringLiteral("IX_Alarm_Data_RelNo"), QStringLiteral("Alarm_Data"), QStringLiteral("RelNo"));
        index(QStringLiteral("IX_SnapShot_RelNo"), QStringLiteral("SnapShot"), QStringLiteral("RelNo"));
        index(QStringLiteral("IX_Leak_RelNo"), QStringLiteral("Leak"), QStringLiteral("RelNo"));
        index(QStringLiteral("IX_Bump_RelNo"), QStringLiteral("Bump"), QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_cHistory_RelNo"), QStringLiteral("cHistory"), QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_cLatestHist_Ids"), QStringLiteral("cLatestHist"),
            QStringLiteral("SerialNo,StationID,UserID"));
        index(QStringLiteral("IX_cLatestBumpHist_Ids"), QStringLiteral("cLatestBumpHist"),
            QStringLiteral("SerialNo,StationID,UserID"));
        index(QStringLiteral("IX_Alarm_Event_RelNo"), QStringLiteral("Alarm_Event"),
            QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_Trouble_Event_RelNo"), QStringLiteral("Trouble_Event"),
            QStringLiteral("RelNo,Dates"));
        index(QStringLiteral("IX_Power_Event_RelNo"), QStringLiteral("Power_Event"),
            QStringLiteral("RelNo,Dates"));
        return s;
    }();
    return s;
}

// The older Leak layout (without FolderID) that the upgrade creates, as the
// previous program version did; FolderID is then added as its last column.
QString OldLeakDefinition()
{
    return Create(QStringLiteral("Leak"),
        QStringLiteral("RelNo Integer,") + kIds
            + QStringLiteral(",WriteDates Date,Dates Date,Mode Varchar(5),") + SampleGasColumns());
}

QString UniqueConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("zd4400-db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

bool Exec(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = DbEngineText(q.lastError());
    return false;
}

// The first column of every row of sql; false with the engine's words when
// the statement fails. The upgrade reads the schema, so a table or column is
// missing only when the file says so: a damaged page or a busy file is a
// failure, never a missing table.
bool Names(QSqlDatabase& db, const QString& sql, QStringList& names, QString* error)
{
    names.clear();
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    while (q.next())
        names << q.value(0).toString();
    q.finish();
    return true;
}

const QString kTablesSql = QStringLiteral("Select name From sqlite_master Where type='table'");

bool EndsWithSeparator(const QString& s)
{
    return s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'));
}

// Warnings of a start that runs without a database or without the lock.
constexpr int kNoDatabaseText = 22201;
constexpr int kNoLockText = 22202;

// Why the start refused the database, for the tasks that would use it.
QString& TheRefusal()
{
    static QString text;
    return text;
}

LockFile& TheLock()
{
    static LockFile lock;
    return lock;
}

} // namespace

const QStringList& DatabaseTableNames()
{
    return TheSchema().tables;
}

QString TableDefinition(const QString& table)
{
    return TheSchema().definitions.value(table.toLower());
}

const QStringList& DatabaseIndexNames()
{
    return TheSchema().indexes;
}

QString IndexDefinition(const QString& index)
{
    return TheSchema().indexDefinitions.value(index);
}

namespace {

// Removes what a start killed while making the database left beside it: the
// file made aside ("ZD4400.mdb.<pid>.new") and its journal, but only of a
// process that no longer runs (another copy may be making its file now).
void RemoveStaleDatabaseAsides(const QString& path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    RemoveStaleAsides(target.absolutePath(), [&name](const QString& base) { return base == name; },
        { QStringLiteral(".new"), QStringLiteral(".new-journal"), QStringLiteral(".new-wal"),
            QStringLiteral(".new-shm") });
}

// Refused database texts: not ours (what makes it so), damaged, and a
// trigger on one of our tables.
constexpr int kNotOursText = 22255;
constexpr int kUnusableText = 22258;
constexpr int kDamagedText = 22660;
constexpr int kTriggerText = 22661;
// One of ours changed by another program: a trigger added, a table made otherwise.
constexpr int kChangedText = 22758;
// What the start wrote into a refused file: nothing, or the engine's
// rollback of a transaction that a crash cut half-way.
constexpr int kNothingWrittenText = 22759;
constexpr int kRolledBackText = 22760;
// What a task that would use a refused database is told (path, reason).
constexpr int kRefusedText = 22662;
// The engine's own words inside a sentence of ours, and what stands for
// them when it gave none.
constexpr int kEngineWordsText = 22663;
constexpr int kNoEngineWordsText = 22664;
// A task that finds no database: none in use in this run, none at its path.
constexpr int kNoDatabaseInUseText = 22665;
constexpr int kNoDatabaseFileText = 22666;
// The engine's result codes that mean a damaged file.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

bool IsDamage(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xFF; // the primary code of an extended one
    return ok && (code == kSqliteCorrupt || code == kSqliteNotADatabase);
}

// Why a database is refused: the head text (not ours, damaged, unusable)
// and the reason it names; no head when the file can be trusted.
struct Refusal {
    int head = 0;
    QString reason;
    bool recovered = false; // the engine played back a journal into the file first
};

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

// One word of a table's definition as the engine reads it: a name or
// keyword upper-cased (the engine takes them in any case), a quoted name
// without its quotes (quoted, so never a keyword), a string as written, or a
// sign. Spacing and comments are dropped: they change nothing.
struct SqlWord {
    QString text;
    bool quoted = false;
    qsizetype from = 0, to = 0; // where it stands in the text
    bool operator==(const SqlWord& o) const { return text == o.text; }
};

QList<SqlWord> SqlWords(const QString& sql)
{
    QList<SqlWord> words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Up to the closing quote, a doubled one standing for itself.
    auto quotedUpTo = [&](QChar close) {
        QString text;
        for (++i; i < n; ++i) {
            if (sql[i] == close) {
                if (i + 1 < n && sql[i + 1] == close && close != QLatin1Char(']')) {
                    text += close;
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            text += sql[i];
        }
        return text;
    };
    auto nameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127;
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype from = i;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        SqlWord w;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            w = { quotedUpTo(c == QLatin1Char('[') ? QLatin1Char(']') : c).toUpper(), true };
        } else if (c == QLatin1Char('\'')) {
            quotedUpTo(c);
            w.text = sql.mid(from, i - from); // a string is taken as written
        } else if (nameChar(c)) {
            while (i < n && nameChar(sql[i]))
                ++i;
            w.text = sql.mid(from, i - from).toUpper();
        } else {
            w.text = c;
            ++i;
        }
        w.from = from;
        w.to = i;
        words.append(w);
    }
    return words;
}

bool IsWord(const SqlWord& w, const char* keyword)
{
    return !w.quoted && w.text == QLatin1String(keyword);
}

// The words as the file writes them (its spacing made single).
QString SqlText(const QString& sql, const QList<SqlWord>& words)
{
    return words.isEmpty() ? QString() : sql.mid(words.front().from, words.back().to - words.front().from).simplified();
}

// A column as it is made: its name, its type (its words run together, as
// the engine reads "Varchar ( 20 )" as "VARCHAR(20)") and its constraints
// (a constraint's own name changes nothing and is left out).
struct ColumnShape {
    QString name;
    QString type;
    QList<SqlWord> constraints;
    QString written; // as the file writes it, for the reason
};

// A table's definition: its columns in order, its table constraints and
// what follows its column list (WITHOUT ROWID, STRICT).
struct TableShape {
    bool parsed = false;
    QList<ColumnShape> columns;
    QStringList constraints; // as the file writes them
    QString options;

    const ColumnShape* column(const QString& upperName) const
    {
        for (const ColumnShape& c : columns)
            if (c.name == upperName)
                return &c;
        return nullptr;
    }
};

TableShape TableShapeOf(const QString& sql)
{
    TableShape shape;
    const QList<SqlWord> words = SqlWords(sql);
    // The engine keeps every table's text as "CREATE TABLE name (...)...".
    if (words.size() < 5 || !IsWord(words[0], "CREATE") || !IsWord(words[1], "TABLE")
        || words[3].text != QLatin1String("(") || words[3].quoted)
        return shape;
    QList<QList<SqlWord>> parts(1);
    int depth = 0;
    qsizetype k = 4;
    for (; k < words.size(); ++k) {
        const SqlWord& w = words[k];
        if (!w.quoted && w.text == QLatin1String("("))
            ++depth;
        else if (!w.quoted && w.text == QLatin1String(")") && depth-- == 0)
            break;
        if (depth == 0 && !w.quoted && w.text == QLatin1String(","))
            parts.append(QList<SqlWord>());
        else
            parts.last().append(w);
    }
    if (k >= words.size())
        return shape;
    shape.options = SqlText(sql, words.mid(k + 1));
    static const char* const tableConstraints[] = { "CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN" };
    static const char* const columnConstraints[] = { "CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK",
        "DEFAULT", "COLLATE", "REFERENCES", "GENERATED", "AS" };
    auto isOneOf = [](const SqlWord& w, const auto& keywords) {
        return std::any_of(std::begin(keywords), std::end(keywords), [&w](const char* kw) { return IsWord(w, kw); });
    };
    for (const QList<SqlWord>& part : parts) {
        if (part.isEmpty())
            return shape;
        if (isOneOf(part.front(), tableConstraints)) {
            shape.constraints.append(SqlText(sql, part));
            continue;
        }
        ColumnShape c;
        c.name = part.front().text;
        c.written = SqlText(sql, part);
        qsizetype j = 1;
        for (; j < part.size() && !isOneOf(part[j], columnConstraints); ++j)
            c.type += part[j].text;
        for (; j < part.size(); ++j) {
            if (IsWord(part[j], "CONSTRAINT")) {
                ++j; // its name
                continue;
            }
            c.constraints.append(part[j]);
        }
        shape.columns.append(c);
    }
    shape.parsed = true;
    return shape;
}

// The definitions a file of the program may hold for a table: as the program
// makes it now and, for Leak, as an older version made it (without FolderID,
// or with FolderID added last by the upgrade).
QList<TableShape> ShapesWeMake(const QString& lowerTable)
{
    QList<TableShape> shapes { TableShapeOf(TableDefinition(lowerTable)) };
    if (lowerTable == QLatin1String("leak")) {
        TableShape old = TableShapeOf(OldLeakDefinition());
        shapes << old;
        old.columns << TableShapeOf(QStringLiteral("Create Table t (FolderID varchar(10))")).columns;
        shapes << old;
    }
    return shapes;
}

// Texts that say what in a table of ours is made otherwise.
constexpr int kColumnNeverMadeText = 22753;
constexpr int kColumnOtherwiseText = 22754;
constexpr int kTableConstraintText = 22755;
constexpr int kColumnOrderText = 22756;
constexpr int kUniqueIndexText = 22757;

// What in the file's definition of one of our tables differs from every
// definition the program makes of it; empty when none does.
QString TableMadeOtherwise(const QString& table, const QString& sql)
{
    const TableShape file = TableShapeOf(sql);
    const QList<TableShape> ours = ShapesWeMake(table.toLower());
    if (!file.parsed)
        return LoadResText(kTableConstraintText, table, sql.simplified());
    if (!file.constraints.isEmpty())
        return LoadResText(kTableConstraintText, table, file.constraints.front());
    if (!file.options.isEmpty())
        return LoadResText(kTableConstraintText, table, file.options);
    // The definition whose columns the file has, in its order; else the
    // program's own, for the first column that differs.
    const TableShape* like = &ours.front();
    for (const TableShape& s : ours) {
        if (s.columns.size() == file.columns.size()
            && std::equal(s.columns.cbegin(), s.columns.cend(), file.columns.cbegin(),
                [](const ColumnShape& a, const ColumnShape& b) { return a.name == b.name; }))
            like = &s;
    }
    for (const ColumnShape& c : file.columns) {
        const ColumnShape* we = like->column(c.name);
        if (!we)
            return LoadResText(kColumnNeverMadeText, table, c.written);
        if (we->type != c.type || we->constraints != c.constraints)
            return LoadResText(kColumnOtherwiseText, table, c.written, we->written);
    }
    for (qsizetype k = 0; k < file.columns.size() && k < like->columns.size(); ++k)
        if (file.columns[k].name != like->columns[k].name)
            return LoadResText(kColumnOrderText, table);
    return {};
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
        if (t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        const auto ours = schema.columns.constFind(t.toLower());
        if (ours == schema.columns.cend())
            return { kNotOursText, LoadResText(22256, t) };
        const TableShape shape = TableShapeOf(definitions.value(t));
        for (const QString& c : *ours) {
            // The upgrade adds the one column an older Leak lacks.
            if (!shape.column(c.toUpper()) && !(ours.key() == QLatin1String("leak") && c == QLatin1String("folderid")))
                return { kNotOursText, LoadResText(22257, t, c) };
        }
    }
    for (const QString& t : tables) {
        if (t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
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
        if (TheSchema().columns.contains(on.toLower()))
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

// Whether the start reads the whole file for damage: only when it may have
// changed outside the program, that is unless it is the very file the last
// clean end recorded, as it was left then. Either way the record is gone
// from here on, so a crash leaves the file to be checked in full.
bool CheckInFull(const QString& path, const QString& record)
{
    return !TakeCleanEnd(path, record);
}

// UntrustedDatabase; a check of every page runs aside while the start waits,
// so that one that takes more than a moment can be shown as such.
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

// The database file this run took and where its clean end is to be recorded.
struct CleanEndPlace {
    QString database;
    QString record;
};

CleanEndPlace& TheCleanEndPlace()
{
    static CleanEndPlace place;
    return place;
}

} // namespace

bool CreateDatabase(const QString& path, QString* error)
{
    // The engine would wait for ever on a pipe and fail oddly on a folder.
    if (PathKindOf(path) == PathKind::Other) {
        if (error)
            *error = NotRegularFileText(path);
        return false;
    }
    if (QFileInfo::exists(path))
        return true;
    // Made aside and renamed into place once every table is in it: a start
    // killed half-way leaves no file that a later start would take as complete.
    // The engine makes the file (with the usual permissions); a name of this
    // process, so two copies starting together never share it.
    const QString aside = AsidePathOf(path);
    QFile::remove(aside); // a leftover of a killed start with the same number
    bool ok = false;
    {
        const QString name = UniqueConnectionName();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(aside);
            if (!db.open()) {
                if (error)
                    *error = DbEngineText(db.lastError());
            } else {
                ok = db.transaction();
                for (const QString& t : DatabaseTableNames())
                    ok = ok && Exec(db, TableDefinition(t), error);
                for (const QString& i : DatabaseIndexNames())
                    ok = ok && Exec(db, IndexDefinition(i), error);
                ok = ok && db.commit();
                if (!ok && error && error->isEmpty())
                    *error = DbEngineText(db.lastError());
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (ok && !QFile::rename(aside, path)) {
        ok = false;
        if (error)
            *error = QStringLiteral("%1 could not be renamed to %2").arg(aside, path);
    }
    if (!ok)
        QFile::remove(aside);
    // Another copy may have made the file meanwhile: then it is there all the same.
    return ok || QFileInfo::exists(path);
}

bool UpgradeDatabase(QSqlDatabase& db, QString* error)
{
    QStringList tables;
    if (!Names(db, kTablesSql, tables, error))
        return false;
    if (!tables.contains(QLatin1String("clatestbumphist"), Qt::CaseInsensitive)
        && !Exec(db, TableDefinition(QStringLiteral("cLatestBumpHist")), error))
        return false;
    if (!tables.contains(QLatin1String("leak"), Qt::CaseInsensitive) && !Exec(db, OldLeakDefinition(), error))
        return false;
    QStringList leak;
    if (!Names(db, QStringLiteral("Select name From pragma_table_info('Leak')"), leak, error))
        return false;
    if (!leak.contains(QLatin1String("folderid"), Qt::CaseInsensitive)
        && !Exec(db, QStringLiteral("alter Table Leak add FolderID varchar(10);"), error))
        return false;
    // Any other table the file lacks (a file left empty by a start that was
    // killed before its tables were made).
    if (!Names(db, kTablesSql, tables, error))
        return false;
    for (const QString& t : DatabaseTableNames()) {
        if (!tables.contains(t, Qt::CaseInsensitive) && !Exec(db, TableDefinition(t), error))
            return false;
    }
    // Indexes that an older file lacks.
    QStringList present;
    if (!Names(db, QStringLiteral("Select name From sqlite_master Where type='index'"), present, error))
        return false;
    for (const QString& i : DatabaseIndexNames()) {
        if (present.contains(i, Qt::CaseInsensitive))
            continue;
        if (!Exec(db, IndexDefinition(i), error))
            return false;
    }
    // Indexes of ours that a new one replaced: each write would keep them
    // up to date for nothing.
    for (const QString& i : TheSchema().replacedIndexes) {
        if (present.contains(i, Qt::CaseInsensitive) && !Exec(db, QStringLiteral("Drop Index %1;").arg(i), error))
            return false;
    }
    return true;
}

QString DataFolderFor(const QString& dataLocation)
{
    return dataLocation + (EndsWithSeparator(dataLocation) ? QString() : QStringLiteral("/"))
        + QStringLiteral("Data");
}

QString DatabasePathFor(const QString& dataLocation)
{
    return dataLocation + (EndsWithSeparator(dataLocation) ? QString() : QStringLiteral("/"))
        + QStringLiteral("ZD4400.mdb");
}

QString LockFilePathFor(const QString& databasePath)
{
    return databasePath.left(databasePath.size() - 4) + QStringLiteral(".LCK");
}

QString ResolvedDataLocation(const QString& dataLocation)
{
    if (dataLocation.isEmpty())
        return StartDir;
    if (QDir::isRelativePath(dataLocation))
        return QDir(StartDir).filePath(dataLocation);
    return dataLocation;
}

DatabaseOpenResult OpenDatabaseLocked(const DatabaseCheckNotice& notice)
{
    DatabaseOpenResult result;
    TheRefusal().clear();
    TheCleanEndPlace() = {};
    const QString location = ResolvedDataLocation(DataLocation);
    DataFolder = DataFolderFor(location);
    if (!QFileInfo(DataFolder).isDir()) {
        errno = 0;
        if (!QDir().mkdir(DataFolder)) {
            const int reason = errno;
            // No folder: go on without database and lock, and say so.
            result.message = LoadResText(kNoDatabaseText, QDir::toNativeSeparators(DataFolder),
                reason != 0 ? qt_error_string(reason) : QStringLiteral("the folder could not be made"));
            return result;
        }
    }
    DatabasePath = DatabasePathFor(location);
    RemoveStaleDatabaseAsides(DatabasePath);
    QString error;
    if (!CreateDatabase(DatabasePath, &error)) {
        result.message = LoadResText(kNoDatabaseText, QDir::toNativeSeparators(DatabasePath), error);
        return result;
    }
    // The lock first: a copy that runs on the same file is told so, and the
    // checks below never hold the file while that copy stores into it.
    const QString lockPath = LockFilePathFor(DatabasePath);
    LockFile& lock = TheLock();
    QString reason;
    const LockFile::Result taken = lock.take(lockPath, LockFile::computerName(), LockFile::userName(), &reason);
    QString computer, user;
    const bool namesRead = taken == LockFile::Result::Busy && LockFile::readNames(lockPath, computer, user);
    if (namesRead) {
        result.state = DatabaseLockState::Refused;
        result.message = LoadResText(300, { computer, user });
        return result;
    }
    // A file of another program, a damaged one, or one the engine cannot
    // read, is refused before anything is written into it; no task of this
    // run opens it, and each that would is told why.
    const QString record = CleanEndRecordPath();
    result.checkedInFull = CheckInFull(DatabasePath, record);
    if (const Refusal refusal = CheckedDatabase(DatabasePath, result.checkedInFull, notice); refusal.head != 0) {
        lock.releaseAndDelete();
        const QString shown = QDir::toNativeSeparators(ShortPathText(DatabasePath));
        // the not-ours text also names the settings file whose DataLocation entry can point elsewhere
        result.message = LoadResText(refusal.head, shown, refusal.reason,
            QDir::toNativeSeparators(ShortPathText(SettingsFilePath())),
            LoadResText(refusal.recovered ? kRolledBackText : kNothingWrittenText));
        TheRefusal() = LoadResText(kRefusedText, shown, refusal.reason);
        DatabasePath.clear();
        return result;
    }
    if (taken == LockFile::Result::Busy) {
        // Held, but its names unreadable: run without a lock, and say so.
        result.message = LoadResText(kNoLockText, QDir::toNativeSeparators(lockPath));
        return result;
    }
    if (taken != LockFile::Result::Taken) {
        result.message = LoadResText(22250, QDir::toNativeSeparators(lockPath), reason);
        return result;
    }
    result.state = DatabaseLockState::Locked;
    TheCleanEndPlace() = { DatabasePath, record };
    // Trend files that a crash left half made beside their place ("<name>.Dat.<pid>.new").
    RemoveStaleAsides(DataFolder, [](const QString& base) { return base.endsWith(QLatin1String(".Dat")); },
        { QStringLiteral(".new") }, true);

    DbConnection conn(DatabasePath);
    if (!conn.isOpen())
        error = conn.errorText();
    else if (UpgradeDatabase(conn.db(), &error))
        return result;
    result.message = LoadResText(22258, QDir::toNativeSeparators(ShortPathText(DatabasePath)), error);
    return result;
}

QString RefusedDatabaseText()
{
    return TheRefusal();
}

QString DbEngineText(const QString& engineText)
{
    const QString words = engineText.simplified();
    return LoadResText(kEngineWordsText, words.isEmpty() ? LoadResText(kNoEngineWordsText) : words);
}

QString DbEngineText(const QSqlError& error)
{
    // The engine's words, without the driver's note of which call failed.
    const QString words = error.databaseText().trimmed();
    return DbEngineText(words.isEmpty() ? error.text() : words);
}

void ReleaseDatabaseLock()
{
    // Recorded while the lock still keeps other copies out. A record that
    // cannot be written costs the next start a full check, nothing more.
    const CleanEndPlace place = std::exchange(TheCleanEndPlace(), {});
    if (TheLock().held() && !place.database.isEmpty())
        KeepCleanEnd(place.database, place.record);
    TheLock().releaseAndDelete();
}

bool DatabaseLockHeld()
{
    return TheLock().held();
}

namespace {

// The connection of the running store step, shared by the step's tasks.
struct StoreStepShare {
    QString file; // absolute path
    QString name; // connection name; empty while no step holds one
    bool running = false; // a step's transaction is open on it
    QString sessionFile; // absolute path of a running DbStoreSession's file
    int savepoints = 0;
    // The engine rolled the step's transaction back by itself (a full disk,
    // an I/O error, no memory): nothing more of the step runs or commits.
    bool lost = false;
    QHash<QString, QSqlQuery> statements; // prepared on the step's connection
    QHash<QString, DbStatement> fast; // the same, straight on its SQLite connection
    // The last texts asked for, found by their buffer: most callers ask with
    // the same static text for every record, and a long text is slow to hash.
    // Each keeps its buffer alive, so the same buffer is the same text.
    std::array<std::pair<QString, DbStatement>, 16> recent;
    size_t nextRecent = 0;
};

// Moves on whenever a step begins or ends or a record of it goes back.
quint64 StepEpoch = 1;

StoreStepShare& TheStoreStep()
{
    static StoreStepShare s;
    return s;
}

// Whether the running step's transaction still stands on db; once the
// engine dropped it, the step is lost for good (a new transaction would
// commit later records on their own).
bool StepTransactionHeld(StoreStepShare& step, QSqlDatabase& db)
{
    if (!step.lost && !DbInTransaction(db)) {
        step.lost = true;
        ++StepEpoch;
        // Whatever a caller still runs on the connection runs inside a
        // transaction that the step's end rolls back, never on its own.
        QSqlQuery q(db);
        q.exec(QStringLiteral("Begin"));
    }
    return !step.lost;
}

// What a record of a lost step is told.
QString LostStepText()
{
    return LoadResText(22640);
}

QString AbsoluteDbPath(const QString& path)
{
    return QFileInfo(path.isEmpty() ? DatabasePath : path).absoluteFilePath();
}

// The running store step's connection when file is the step's file.
std::optional<QSqlDatabase> StepConnectionOf(const QString& file)
{
    const StoreStepShare& step = TheStoreStep();
    // the step's own path needs no look-up: every record of a step asks with it
    if (step.running && !file.isEmpty() && (file == step.file || AbsoluteDbPath(file) == step.file))
        return QSqlDatabase::database(step.name, false);
    return std::nullopt;
}

// Why there is no database file to open at file: none in use in this run
// (refused at start, or none made), or none at its path.
QString MissingDatabaseText(const QString& file)
{
    return file.isEmpty() ? (TheRefusal().isEmpty() ? LoadResText(kNoDatabaseInUseText) : TheRefusal())
                          : LoadResText(kNoDatabaseFileText, QDir::toNativeSeparators(file));
}

// Opens db on an existing file only (the engine would make an empty one).
bool OpenFile(QSqlDatabase& db, const QString& file, QString& error)
{
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        error = MissingDatabaseText(file);
        return false;
    }
    db.setDatabaseName(file);
    // Another task of this program or a copy finishing its write: wait a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open())
        return true;
    error = DbEngineText(db.lastError());
    return false;
}

} // namespace

DbConnection::DbConnection(const QString& path)
{
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (std::optional<QSqlDatabase> step = StepConnectionOf(file)) {
        m_db = *step;
        m_open = m_db.isOpen();
        m_shared = true;
        return;
    }
    m_name = UniqueConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_open = OpenFile(m_db, file, m_error);
}

DbConnection::~DbConnection()
{
    if (m_shared) {
        m_db = QSqlDatabase();
        return;
    }
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

DbKeptConnection::~DbKeptConnection()
{
    Close();
}

std::array<qint64, 6> DbKeptConnection::fileStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, 1 };
}

qint64 DbKeptConnection::dataVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    const qint64 version = q.exec(QStringLiteral("PRAGMA data_version")) && q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    return version;
}

void DbKeptConnection::Close()
{
    m_step = QSqlDatabase();
    if (m_name.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_file.clear();
}

bool DbKeptConnection::Open(const QString& path)
{
    const QString file = path.isEmpty() ? DatabasePath : path;
    m_step = QSqlDatabase();
    m_error.clear();
    if (std::optional<QSqlDatabase> step = StepConnectionOf(file)) {
        m_step = *step;
        if (m_step.isOpen())
            return true;
        m_step = QSqlDatabase();
        m_error = LoadResText(kNoDatabaseFileText, QDir::toNativeSeparators(file));
        return false;
    }
    const QString absolute = file.isEmpty() ? QString() : AbsoluteDbPath(file);
    // The same file still under the path: kept. The engine tells other
    // connections' commits by the file's counter, but not another file copied
    // over this one in place with the same counter: the file changed on the
    // disk (size, times) while the engine saw no commit.
    if (!m_name.isEmpty() && absolute == m_file && m_db.isOpen() && QFileInfo(file).isFile()
        && !DbFileHasMoved(m_db)) {
        const std::array<qint64, 6> stamp = fileStamp(file);
        const qint64 version = dataVersion(m_db);
        const bool replacedInPlace = stamp != m_stamp && version == m_version;
        m_stamp = stamp;
        m_version = version;
        if (!replacedInPlace && version >= 0)
            return true;
    }
    Close();
    m_name = UniqueConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!OpenFile(m_db, file, m_error)) {
        Close();
        return false;
    }
    m_file = absolute;
    m_stamp = fileStamp(file);
    m_version = dataVersion(m_db);
    return true;
}

DbTransaction::DbTransaction(QSqlDatabase& db)
    : m_db(db)
{
    StoreStepShare& step = TheStoreStep();
    if (step.running && m_db.connectionName() == step.name) {
        // Savepoints nest by name, the latest first: one name serves them all,
        // and its statements are prepared once per step.
        m_savepoint = QStringLiteral("zd_step");
        // Outside the step's transaction a savepoint would begin one of its
        // own and commit the record alone.
        if (!StepTransactionHeld(step, m_db)) {
            m_error = LostStepText();
            return;
        }
        static const QString open = QStringLiteral("Savepoint zd_step");
        DbStatement q = DbFastPrepared(m_db, open);
        m_active = q.exec();
        if (!m_active)
            m_error = DbEngineText(q.lastError());
        return;
    }
    m_active = m_db.transaction();
    if (!m_active)
        m_error = DbEngineText(m_db.lastError());
}

namespace {

// Takes back what a record of the step stored; the engine may have taken
// back the whole step already, which the step then learns.
void RollBackToSavepoint(QSqlDatabase& db, const QString& savepoint)
{
    ++StepEpoch;
    QSqlQuery q(db);
    q.exec(QStringLiteral("Rollback To ") + savepoint);
    q.exec(QStringLiteral("Release ") + savepoint);
    StoreStepShare& step = TheStoreStep();
    if (step.running && db.connectionName() == step.name)
        StepTransactionHeld(step, db);
}

} // namespace

DbTransaction::~DbTransaction()
{
    if (!m_active)
        return;
    if (!m_savepoint.isEmpty()) {
        RollBackToSavepoint(m_db, m_savepoint);
        return;
    }
    m_db.rollback();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (!m_savepoint.isEmpty()) {
        static const QString close = QStringLiteral("Release zd_step");
        DbStatement release = DbFastPrepared(m_db, close);
        // the engine's hold is looked at whatever the release did: a lost step is told as such
        const bool released = release.exec();
        if (StepTransactionHeld(TheStoreStep(), m_db) && released)
            return true;
        m_error = TheStoreStep().lost ? LostStepText() : DbEngineText(release.lastError());
        RollBackToSavepoint(m_db, m_savepoint);
        return false;
    }
    if (m_db.commit())
        return true;
    m_error = DbEngineText(m_db.lastError());
    m_db.rollback();
    return false;
}

DbConnectedTransaction::DbConnectedTransaction(const QString& path)
    : m_connection(path)
{
    if (!m_connection.isOpen()) {
        m_error = m_connection.errorText();
        return;
    }
    m_transaction.emplace(m_connection.db());
    if (!m_transaction->isActive())
        m_error = m_transaction->errorText();
}

namespace {

// Ends every read of the step's kept statements, so that no statement holds
// the file between steps.
void ResetStepStatements(StoreStepShare& step)
{
    for (auto it = step.statements.begin(); it != step.statements.end(); ++it)
        it.value().finish();
    for (auto it = step.fast.begin(); it != step.fast.end(); ++it)
        it.value().finish();
}

// Closes the step connection and forgets its statements (finalized before
// the connection closes); a session's file stays.
void CloseStepConnection()
{
    StoreStepShare& step = TheStoreStep();
    const QString name = step.name;
    const QString sessionFile = step.sessionFile;
    step.statements.clear();
    step.fast.clear();
    step.recent = {};
    if (!name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && step.running)
            db.rollback();
        db.close();
    }
    step = StoreStepShare();
    step.sessionFile = sessionFile;
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

} // namespace

DbStoreStep::DbStoreStep(const QString& path)
{
    StoreStepShare& step = TheStoreStep();
    if (step.running) {
        m_open = true; // inside a running step
        return;
    }
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        m_error = MissingDatabaseText(file);
        return;
    }
    const QString absolute = AbsoluteDbPath(file);
    if (!step.name.isEmpty()) {
        // the session's kept connection: a new transaction on it
        if (step.file == absolute) {
            QSqlDatabase db = QSqlDatabase::database(step.name, false);
            if (db.isOpen() && db.transaction()) {
                m_name = step.name;
                step.running = true;
                step.lost = false;
                step.savepoints = 0;
                ++StepEpoch;
                m_open = true;
                m_outer = true;
                return;
            }
        }
        CloseStepConnection(); // start afresh
    }
    m_name = UniqueConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open() || !db.transaction()) {
        m_error = DbEngineText(db.lastError());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        return;
    }
    step.file = absolute;
    step.name = m_name;
    step.running = true;
    step.savepoints = 0;
    ++StepEpoch;
    m_open = true;
    m_outer = true;
}

DbStoreStep::~DbStoreStep()
{
    if (!m_outer)
        return;
    StoreStepShare& step = TheStoreStep();
    ++StepEpoch;
    if (m_open || m_failed || step.sessionFile != step.file) {
        // rolled back, failed, or no session keeps it: closed now
        CloseStepConnection();
        return;
    }
    ResetStepStatements(step);
    step.running = false;
    step.savepoints = 0;
}

quint64 DbStoreStepEpoch(const QSqlDatabase& db)
{
    const StoreStepShare& step = TheStoreStep();
    return step.running && db.connectionName() == step.name ? StepEpoch : 0;
}

QSqlQuery DbPrepared(QSqlDatabase& db, const QString& sql, bool* ok)
{
    StoreStepShare& step = TheStoreStep();
    const bool shared = step.running && db.connectionName() == step.name;
    if (shared) {
        const auto it = step.statements.constFind(sql);
        if (it != step.statements.constEnd()) {
            if (ok)
                *ok = true;
            return it.value();
        }
    }
    QSqlQuery q(db);
    const bool prepared = q.prepare(sql);
    if (ok)
        *ok = prepared;
    if (shared && prepared)
        step.statements.insert(sql, q);
    return q;
}

DbStatement DbFastPrepared(QSqlDatabase& db, const QString& sql, bool* ok)
{
    StoreStepShare& step = TheStoreStep();
    const bool shared = step.running && db.connectionName() == step.name;
    auto remember = [&step, &sql](const DbStatement& s) {
        step.recent[step.nextRecent] = { sql, s };
        step.nextRecent = (step.nextRecent + 1) % step.recent.size();
    };
    if (shared) {
        for (const auto& [text, kept] : step.recent) {
            if (text.constData() == sql.constData() && text.size() == sql.size() && kept.isValid()) {
                if (ok)
                    *ok = true;
                return kept;
            }
        }
        const auto it = step.fast.constFind(sql);
        if (it != step.fast.constEnd()) {
            remember(it.value());
            if (ok)
                *ok = true;
            return it.value();
        }
    }
    DbStatement s(db, sql);
    if (ok)
        *ok = s.isValid();
    if (shared && s.isValid()) {
        s.requireTransaction();
        step.fast.insert(sql, s);
        remember(s);
    }
    return s;
}

bool DbStoreStep::commit()
{
    if (!m_outer)
        return m_open;
    if (!m_open)
        return false;
    m_open = false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    StoreStepShare& step = TheStoreStep();
    ResetStepStatements(step);
    if (!StepTransactionHeld(step, db)) {
        m_error = LostStepText();
        m_failed = true;
        return false;
    }
    if (db.commit())
        return true;
    m_error = DbEngineText(db.lastError());
    db.rollback();
    m_failed = true;
    return false;
}

bool DbStoreStep::TransactionLost()
{
    StoreStepShare& step = TheStoreStep();
    if (!step.running)
        return false;
    QSqlDatabase db = QSqlDatabase::database(step.name, false);
    return !StepTransactionHeld(step, db);
}

DbStoreSession::DbStoreSession(const QString& path)
{
    StoreStepShare& step = TheStoreStep();
    if (!step.sessionFile.isEmpty() || step.running)
        return; // inside a running session or step: that one keeps the connection
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (file.isEmpty())
        return;
    step.sessionFile = AbsoluteDbPath(file);
    m_outer = true;
}

DbStoreSession::~DbStoreSession()
{
    if (!m_outer)
        return;
    StoreStepShare& step = TheStoreStep();
    if (step.running) {
        step.sessionFile.clear(); // the running step closes it at its end
        return;
    }
    CloseStepConnection();
    step.sessionFile.clear();
}

int32_t NextSeqNo(QSqlDatabase& db, const QString& table)
{
    // Only a table of the schema: its name goes into the statement text.
    const QStringList& tables = DatabaseTableNames();
    const auto it = std::find_if(tables.begin(), tables.end(),
        [&](const QString& t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
    if (it == tables.end())
        return 0;
    // one text per table, so the step's statement is found without building it anew
    static const QList<QString> texts = [&] {
        QList<QString> t;
        for (const QString& name : tables)
            t.append(QStringLiteral("Select Max(SeqNo) As MaxSeq From %1;").arg(name));
        return t;
    }();
    DbStatement q = DbFastPrepared(db, texts.at(it - tables.begin()));
    if (!q.exec() || !q.next())
        return 0;
    const QVariant v = q.value(0);
    q.finish();
    if (v.isNull())
        return 1;
    bool ok = false;
    const qint64 max = v.toLongLong(&ok);
    if (!ok || max >= std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(max < 0 ? 1 : max + 1);
}

QVariant DbText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QVariant DbSingle(float v)
{
    return QVariant(SingleAsDecimal(v));
}

QVariant DbDate(double ole)
{
    return QVariant(DbDateText(ole));
}

double DbDateValue(const QVariant& v, double fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    double ole = 0;
    return DbDateFromText(v.toString(), ole) ? ole : fallback;
}
