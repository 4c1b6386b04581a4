#pragma once
// Writing and finding the Log_Head row of a record, shared by the log kinds:
// the header values and gas slots 0 to 4 (as gases 1 to 5) of the record, with
// the row values that each kind decides for itself.
#include "Database.h"
#include "LogRecord.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

// The identifiers a Log_Head row is found and written under.
struct LogIds {
    QString userID;
    QString stationID;
    QString serialNo;
};
// The record's own identifiers (its header as held).
LogIds LogIdsOf(const LogRecord& record);

// One text for a kind and its identifiers (as written into Log_Head).
QString StepHeadKey(int32_t types, const LogIds& ids);

class DbStatement;
// Binds a look-up's first values: the kind, then the serial number, station
// and user as Log_Head holds them.
void BindKindAndIds(DbStatement& q, int32_t types, const LogIds& ids);

// What a store step learnt of the Log_Head rows it wrote, by kind and
// identifiers: the many records of one log or instrument go to one row.
// Forgotten when the step's epoch moves on (a record went back, the step
// ended); nothing is kept outside a step.
template <class T>
class StepHeadMemo {
public:
    // The key of the kind and identifiers within db's running step (what an
    // earlier epoch learnt forgotten); empty outside a step.
    QString KeyIn(QSqlDatabase& db, int32_t types, const LogIds& ids)
    {
        return KeyAt(DbStoreStepEpoch(db), types, ids);
    }
    // The same by the database file a record names (DbStoreStepEpochOf).
    QString KeyIn(const QString& path, int32_t types, const LogIds& ids)
    {
        return KeyAt(DbStoreStepEpochOf(path), types, ids);
    }
    QString KeyAt(quint64 epoch, int32_t types, const LogIds& ids)
    {
        if (epoch != m_epoch) {
            m_rows.clear();
            m_epoch = epoch;
        }
        if (!epoch)
            return QString();
        // the records of one log or instrument come one after another
        if (m_lastKey.isEmpty() || types != m_lastTypes || ids.userID != m_lastIds.userID
            || ids.stationID != m_lastIds.stationID || ids.serialNo != m_lastIds.serialNo) {
            m_lastKey = StepHeadKey(types, ids);
            m_lastTypes = types;
            m_lastIds = ids;
        }
        return m_lastKey;
    }
    T* Find(const QString& key)
    {
        const auto it = key.isEmpty() ? m_rows.end() : m_rows.find(key);
        return it == m_rows.end() ? nullptr : &it.value();
    }
    void Insert(const QString& key, T value)
    {
        if (!key.isEmpty())
            m_rows.insert(key, std::move(value));
    }

private:
    quint64 m_epoch = 0;
    QHash<QString, T> m_rows;
    int32_t m_lastTypes = 0;
    LogIds m_lastIds;
    QString m_lastKey;
};

// Records of one memory that would make the same row are as many events (a
// clock at zero or set back dates them alike; a download of the same memory
// gives them all): each is numbered by how many came before it with its key,
// and stands for a stored row only where more than that many are stored.
class SameRowCount {
public:
    int Next(const QString& key) { return m_seen[key]++; }

private:
    QHash<QString, int> m_seen;
};

// What a kind puts into its Log_Head row besides the record's header as held.
struct LogHeadRowValues {
    int32_t seqNo = 0;
    int32_t types = 0;
    int32_t romNum = 0;
    QString names; // written as one blank when empty
    double dates = kClearedDate;
    std::optional<double> last; // not written (Null) when unset
    QString folderID; // written as one blank when empty
    int32_t dcount = 0;
    int16_t sampling = 0;
    bool writesLogNo = true; // the trouble-event row leaves LogNo Null
    std::optional<LogIds> ids; // in place of the record's own identifiers
};

// "Insert Into table (columns) Values (?,...)" with one mark per column.
QString InsertStatement(const QString& table, const QString& columns);

// The values a kind starts from: the record's header as held, Types, RomNum
// of its instrument (0 without one).
LogHeadRowValues LogHeadRowFromRecord(const LogRecord& record, int32_t types);

// Inserts the row. False with the engine's text in *error.
bool InsertLogHeadRow(
    QSqlDatabase& db, const LogRecord& record, const LogHeadRowValues& row, QString* error = nullptr);
// What a row is bound from: the kind's values (its dates as the text they
// are stored as) and the parts of the record's header and gas slots 0 to 4
// that its columns take. Cheap to make and compare, where binding the row's
// ninety values is not: a writer keeps the last one it wrote.
struct LogHeadRowSource {
    LogHeadRowValues row; // ids always set; dates and last unused (see the texts)
    QString datesText;
    QString lastText; // null when row.last is unset
    int32_t logNo = 0;
    int32_t interval = 0;
    int32_t lunchBreak = 0; // the column: the header's byte and marks (LunchBreakColumn)
    int64_t keptRest = 0; // the KeptRest column (KeptRestColumn)
    int32_t ranges[6] = {}; // LEL, ppm and vol, low then high
    GasInfoRecord gas[kServedGases];
};
LogHeadRowSource LogHeadRowSourceOf(const LogRecord& record, const LogHeadRowValues& row);
// Whether two sources bind as the same row (numbers bit for bit, so a
// difference the columns would keep is never missed).
bool SameLogHeadRow(const LogHeadRowSource& a, const LogHeadRowSource& b);
// The same in two parts: the values the row's columns are given, in the
// table's column order, and their insert.
QVariantList LogHeadRowBindings(const LogHeadRowSource& source);
QVariantList LogHeadRowBindings(const LogRecord& record, const LogHeadRowValues& row);
bool InsertLogHeadValues(QSqlDatabase& db, const QVariantList& values, QString* error = nullptr);

// The SeqNo of the first Log_Head row of this kind with the record's
// identifiers and, when dates is set, that start date to the second; -1 when
// there is none, nullopt on an engine error.
// ids, when given, stand in place of the record's identifiers.
std::optional<int32_t> FindLogHeadRow(QSqlDatabase& db, const LogRecord& record, int32_t types,
    std::optional<double> dates, QString* error = nullptr, const LogIds* ids = nullptr);

// The SeqNo of the first stored row of the log the record is: this kind,
// its identifiers, start date to the second and number, stored since the
// instrument's last clear (a row read before it stands for no log read
// after); -1 when there is none, nullopt on an engine error.
std::optional<int32_t> FindStoredLog(QSqlDatabase& db, const LogRecord& record, int32_t types, QString* error = nullptr);

// The row of a log that is stored once (a trend, a snapshot, a leak check):
// when Log_Head holds no row of row.types with the record's identifiers and
// row.dates, inserts row under the next SeqNo (set in row.seqNo) and sets
// inserted. With twinsBefore (the records of its memory before it that
// would make the same row, SameRowCount), the rows with its log number too
// are counted, and it is stored where no more than twinsBefore are. False
// with the engine's text in *error.
bool InsertLogHeadOnce(QSqlDatabase& db, const LogRecord& record, LogHeadRowValues& row, bool& inserted,
    QString* error = nullptr, std::optional<int> twinsBefore = std::nullopt);

// Moves Dates of every Log_Head row of this kind with the record's identifiers
// to date (the event kinds keep one such row, re-dated at every store).
bool ReDateLogHeadRows(QSqlDatabase& db, const LogRecord& record, int32_t types, double date,
    QString* error = nullptr, const LogIds* ids = nullptr);

// The Log_Head row of seqNo in the database file at path, for a reload.
// Missing: no database file or no such row (the record keeps its values).
enum class HeadRowRead { Found, Missing, Failed };
HeadRowRead ReadLogHeadRow(const QString& path, int32_t seqNo, QSqlRecord& row, QString* error = nullptr);

// A column read back from a row: its value, or fallback when it is Null.
QString RowText(const QVariant& v, const QString& fallback);
float RowSingle(const QVariant& v, float fallback);
int32_t RowLong(const QVariant& v, int32_t fallback);
int16_t RowInteger(const QVariant& v, int16_t fallback);

// The Log_Head row of seqNo: found is false when there is none. False with
// the engine's text in *error when the query fails.
bool SelectLogHeadRow(QSqlDatabase& db, int32_t seqNo, QSqlRecord& row, bool& found, QString* error);

class DbConnection;
// Opens the database file at path into conn and reads the Log_Head row of
// seqNo into row (found is false when there is none). conn stays empty when
// there is no such file. False with the reason in *error when the database
// cannot be opened or read.
bool OpenLogHeadRow(const QString& path, int32_t seqNo, std::unique_ptr<DbConnection>& conn, QSqlRecord& row,
    bool& found, QString* error);

// The header columns a kind reads back besides Names, Dates, the IDs,
// Interval, Sampling and FolderID.
enum HeadColumns : unsigned {
    HeadColumnsLast = 1, // Last (1900-01-01)
    HeadColumnsRanges = 2, // LunchBreak (0) and the range words (-101)
    HeadColumnsDcount = 4, // Dcount (0)
};

// The start of a trend's or sample's reload: when the record's database file
// exists, opens it into conn and reads the Log_Head row of the record's SeqNo
// into the header as ReadLogHeadColumns does (a missing row leaves the header
// as it was). conn stays empty when there is no file. False with the reason
// in *error when the database cannot be opened or read.
bool BeginRecordReload(
    LogRecord& record, std::unique_ptr<DbConnection>& conn, int gases, unsigned columns, QString* error);

// Reads a Log_Head row back into the record, each Null column replaced by its
// default: Names "Name None", Dates now, the IDs their placeholders, Interval
// and Sampling 0, FolderID "00/00", the HeadColumns of columns, and gas slots
// 0 to gases - 1 (all sixteen fields; numbers -101, peak dates the date -101,
// Enable True).
void ReadLogHeadColumns(const QSqlRecord& row, LogRecord& record, int gases, unsigned columns);
