// The schema: the fifteen tables and the indexes, the file made with them,
// and the value forms every reader and writer uses.
#include "Database.h"
#include "SqlNames.h"
#include "DatabaseInternal.h"
#include "DbStatement.h"
#include "MemoryClears.h"

#include "DateFormat.h"
#include "Numeric.h"
#include "ResText.h"
#include "RegularFile.h"
#include "SafeSave.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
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

} // namespace

namespace DbInternal {

const Schema& TheSchema()
{
    static const Schema s = [] {
        Schema s;
        auto add = [&s](const QString& name, const QString& cols) {
            s.tables << name;
            s.definitions.insert(SqlLower(name), Create(name, cols));
            QStringList names;
            for (const QString& c : (kKey + QLatin1Char(',') + cols).split(QLatin1Char(',')))
                names << SqlLower(c.section(QLatin1Char(' '), 0, 0));
            s.columns.insert(SqlLower(name), names);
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
                    { "MinDate", "Date" }, { "Ratio", "Float" } })
                + QStringLiteral(",") + KeptRestColumnDefinition());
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
        // The program's own confirmed clears of an instrument's memory: the
        // rows of a table up to Below were read before the last one.
        add(QStringLiteral("Memory_Clear"),
            QStringLiteral("SerialNo Varchar(20),TableName Varchar(20),Below Integer,Dates Date"));
        // What the last download of an instrument stored, by place: each
        // unit of its memory that held data, the bytes used and their digest
        // (and the bytes of a unit its writer may still write in).
        add(QStringLiteral("Memory_Unit"),
            QStringLiteral("SerialNo Varchar(20),Unit Integer,Used Integer,Digest Integer,Bytes LongBinary"));

        auto index = [&s](const QString& name, const QString& table, const QString& cols) {
            s.indexes << name;
            s.indexDefinitions.insert(
                name, QStringLiteral("Create Index %1 On %2 (%3);").arg(name, table, cols));
            s.indexTable.insert(name, SqlLower(table));
        };
        // Duplicate tests and per-instrument look-ups: kind, identifiers,
        // date; for a trend's stored row also the columns that must agree
        // before its file is read (its number) and the rows stored since the
        // last clear (SeqNo).
        index(QStringLiteral("IX_Log_Head_Log"), QStringLiteral("Log_Head"),
            QStringLiteral("Types,SerialNo,StationID,UserID,Dates,LogNo,SeqNo"));
        // What it replaces (without number and SeqNo): dropped by the upgrade.
        s.replacedIndexes << QStringLiteral("IX_Log_Head_Kind");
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
        index(QStringLiteral("IX_Memory_Clear"), QStringLiteral("Memory_Clear"),
            QStringLiteral("SerialNo,TableName"));
        index(QStringLiteral("IX_Memory_Unit"), QStringLiteral("Memory_Unit"), QStringLiteral("SerialNo,Unit"));
        return s;
    }();
    return s;
}

QString KeptRestColumnDefinition()
{
    return QStringLiteral("KeptRest Integer");
}

QString OldLogHeadDefinition()
{
    QString d = TableDefinition(QStringLiteral("Log_Head"));
    return d.replace(QStringLiteral(",") + KeptRestColumnDefinition(), QString());
}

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

} // namespace DbInternal

using namespace DbInternal;

const QStringList& DatabaseTableNames()
{
    return TheSchema().tables;
}

QString TableDefinition(const QString& table)
{
    return TheSchema().definitions.value(SqlLower(table));
}

const QStringList& DatabaseIndexNames()
{
    return TheSchema().indexes;
}

QString IndexDefinition(const QString& index)
{
    return TheSchema().indexDefinitions.value(index);
}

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

namespace {

// The highest SeqNo of each table as the running store step first read it,
// before any record of the step wrote the table: a step refused goes back
// whole, so its refusal speaks of the table as it is again after it.
struct StepHighest {
    quint64 step = 0;
    QHash<QString, qint64> first; // by the table's name in lower case
};
StepHighest& TheStepHighest()
{
    static StepHighest s;
    return s;
}

void NoteStepHighest(QSqlDatabase& db, const QString& table, qint64 highest)
{
    const quint64 step = DbStoreStepNumber(db);
    if (step == 0)
        return;
    StepHighest& s = TheStepHighest();
    if (s.step != step) {
        s.first.clear();
        s.step = step;
    }
    // the first read of the step stands: later ones may count its own rows
    const QString key = table.toLower();
    if (!s.first.contains(key))
        s.first.insert(key, highest);
}

// The table's highest SeqNo before the running step wrote it; now outside a step.
qint64 HighestBeforeStep(const QSqlDatabase& db, const QString& table, qint64 now)
{
    const StepHighest& s = TheStepHighest();
    const quint64 step = DbStoreStepNumber(db);
    if (step == 0 || s.step != step)
        return now;
    return std::min(now, s.first.value(table.toLower(), now));
}

} // namespace

int32_t NextSeqNo(QSqlDatabase& db, const QString& table, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return 0;
    };
    // Only a table of the schema: its name goes into the statement text.
    const QStringList& tables = DatabaseTableNames();
    const auto it = std::find_if(tables.begin(), tables.end(),
        [&](const QString& t) { return SameSqlName(t, table); });
    if (it == tables.end())
        return fail(QStringLiteral("%1 is no table of the database").arg(table));
    // one text per table, so the step's statement is found without building it anew
    static const QList<QString> texts = [&] {
        QList<QString> t;
        for (const QString& name : tables)
            t.append(QStringLiteral("Select Max(SeqNo) As MaxSeq From %1;").arg(name));
        return t;
    }();
    DbStatement q = DbFastPrepared(db, texts.at(it - tables.begin()));
    if (!q.exec() || !q.next())
        return fail(DbEngineText(q.lastError()));
    const QVariant v = q.value(0);
    q.finish();
    bool ok = v.isNull();
    const qint64 max = ok ? 0 : v.toLongLong(&ok);
    if (!ok)
        return fail(DbEngineText(QStringLiteral("Max(SeqNo) of %1 reads %2, no number").arg(table, v.toString())));
    // A clear's mark above the rows left (rows removed since) comes down
    // first: a row stored now is never below it.
    if (QString error; !LowerClearMarks(db, *it, max, &error))
        return fail(error);
    if (v.isNull()) {
        NoteStepHighest(db, *it, 0);
        return 1;
    }
    NoteStepHighest(db, *it, std::max<qint64>(max, 0));
    if (max >= std::numeric_limits<int32_t>::max())
        return fail(SeqNoTopText(*it, HighestBeforeStep(db, *it, max)));
    return int32_t(max < 0 ? 1 : max + 1);
}

QString SeqNoTopText(const QString& table, qint64 highest, qint64 needed)
{
    const QLocale grouped;
    const qint64 top = std::numeric_limits<int32_t>::max();
    const QStringList values { table, grouped.toString(highest), grouped.toString(std::max<qint64>(0, top - highest)),
        grouped.toString(top) };
    return needed > 0 ? LoadResText(23290, values + QStringList { grouped.toString(needed) })
                      : LoadResText(23289, values);
}

SeqNoRun::SeqNoRun(QSqlDatabase& db, QString table, Start start, qint64 rows)
    : m_db(db)
    , m_table(std::move(table))
    , m_start(start)
    , m_rows(rows)
{
}

int32_t SeqNoRun::Take(QString* why)
{
    // The highest number before the run (and the store step it is part
    // of) took any: what its refusal speaks of, since they all go back.
    const auto refuse = [&](qint64 needed) {
        const qint64 highest = HighestBeforeStep(m_db, m_table, qint64(m_first) - 1);
        if (why)
            *why = SeqNoTopText(m_table, highest, highest == qint64(m_first) - 1 ? needed : 0);
        return 0;
    };
    if (m_last == 0) {
        m_first = m_start == Start::Step ? StepNextSeqNo(m_db, m_table, why) : NextSeqNo(m_db, m_table, why);
        if (m_first > 0 && qint64(m_first) + m_rows - 1 > std::numeric_limits<int32_t>::max()) {
            refuse(m_rows);
            m_first = 0;
        }
        m_last = m_first;
        return m_last;
    }
    if (m_last >= std::numeric_limits<int32_t>::max())
        return refuse(0);
    return ++m_last;
}

namespace {

// What the running step's records took of each table, for the step's epoch.
struct StepSeqNos {
    quint64 epoch = 0;
    QHash<QString, int32_t> next; // by the table's name as asked
};
StepSeqNos& TheStepSeqNos()
{
    static StepSeqNos s;
    return s;
}

} // namespace

int32_t StepNextSeqNo(QSqlDatabase& db, const QString& table, QString* why)
{
    const quint64 epoch = DbStoreStepEpoch(db);
    StepSeqNos& s = TheStepSeqNos();
    if (epoch == 0)
        return NextSeqNo(db, table, why);
    if (s.epoch != epoch) {
        s.next.clear();
        s.epoch = epoch;
    }
    if (const int32_t known = s.next.value(table, 0); known > 0)
        return known;
    const int32_t next = NextSeqNo(db, table, why);
    if (next > 0)
        s.next.insert(table, next);
    return next;
}

void StepSeqNoTaken(QSqlDatabase& db, const QString& table, int32_t seqNo)
{
    const quint64 epoch = DbStoreStepEpoch(db);
    StepSeqNos& s = TheStepSeqNos();
    if (epoch == 0 || s.epoch != epoch)
        return;
    const auto it = s.next.find(table);
    if (it == s.next.end())
        return; // not counted on: read again next time
    // past the last number a SeqNo can take: read again (and refused) next time
    if (seqNo <= 0 || seqNo >= std::numeric_limits<int32_t>::max()) {
        s.next.erase(it);
        return;
    }
    it.value() = std::max(it.value(), seqNo + 1);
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
