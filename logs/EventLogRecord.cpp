/*
 * Keeps the events of one log record, fills them from a memory block or from text lines, and
 * stores them in the database. A block goes through DecodeEventBlock, which reads the header first
 * because the entries copy its date, and then takes two bytes per event. Update finds or makes the
 * log's head row and inserts, in one transaction, the entries not stored yet. Two static memos,
 * one of head rows and one of detail rows, let the records of a store step share what was already
 * read; equal events are told apart by counting them, not by a mere found or not found.
 */
#include "EventLogRecord.h"
#include "MemoryClears.h"

#include "BinaryLogHeader.h"
#include "Database.h"
#include "DbStatement.h"
#include "LogHeadRow.h"
#include "DateFormat.h"
#include "Numeric.h"
#include "OleDate.h"
#include "SerialLog.h"
#include "SmallRoutines.h"
#include "TextLine.h"
#include "ValueCodes.h"
#include "clsInstrument.h"
#include "modBinaryDump.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QHash>

#include <limits>

EventLogRecord::EventLogRecord(const EventKind& kind) : m_kind(kind) {}

// Entries are cleared in place and the table keeps its size. m_blank is cleared the same way
// because entryForWrite copies it into the places it adds.
void EventLogRecord::ClearDatas()
{
    m_seqNo = 0;
    m_dataCount = 0;
    m_twinsBefore.clear();
    ResetHeadAndGases();
    for (EventEntry& e : m_entries)
        ClearEntry(e);
    m_blank = EventEntry();
    ClearEntry(m_blank);
}

// Grows the table up to index, so writing entry 5 of an empty one makes six. Callers check the
// range first: a negative index would turn into a huge size. The reference holds until the next
// call that grows the table.
EventEntry& EventLogRecord::entryForWrite(int index)
{
    if (static_cast<size_t>(index) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(index) + 1, m_blank);
    return m_entries[static_cast<size_t>(index)];
}

QVariant EventLogRecord::GasBaseInfo(int item) const
{
    if (item == BaseInfoItem::Last)
        return VariantNull();
    return LogRecord::GasBaseInfo(item);
}

bool EventLogRecord::SetHeader(const QByteArray& block, int16_t& position)
{
    // namePrefix stays empty, so the decoder leaves Names and FolderID alone. Range words are
    // stored as read, even DD DD.
    HeaderDecodeOptions options;
    options.setsSampling = false;
    options.rangeWordSentinel = false;
    options.area = m_kind.area;
    return DecodeBinaryLogHeader(block, position, *this, options);
}

bool EventLogRecord::SetData(const QByteArray& block, int16_t& position)
{
    if (m_dataCount < 0 || m_dataCount >= kEventEntries)
        return false;
    // An event takes two bytes, so a single byte left at the end is refused before anything is
    // written.
    if (position < 0 || position + 1 >= block.size())
        return false;
    EventEntry& e = entryForWrite(m_dataCount);
    // The gas byte counts from 70 hex: 70 is slot 0 and 73 is slot 3.
    e.GasNo = static_cast<int16_t>(static_cast<quint8>(block[position]) - 0x70);
    // The status byte is handed over as decimal text, 12 hex as "18", because the decoder also
    // serves the text lines.
    e.Events = DecodeStatusCode(QString::number(static_cast<quint8>(block[position + 1])));
    // The event has no time of its own here, so SetHeader must have run before.
    e.Dates = m_head.Dates;
    ++m_dataCount;
    position = static_cast<int16_t>(position + 2);
    return true;
}

double EventLogRecord::Dates(int index) const
{
    // An index out of range reads as the current time, whereas the other two getters give 0.
    return inRange(index) ? entry(index).Dates : OleNow();
}

void EventLogRecord::setDates(int index, double date)
{
    // An index out of range is ignored. Setting a value does not raise m_dataCount, and Update
    // stores only the entries that are counted.
    if (inRange(index))
        entryForWrite(index).Dates = date;
}

int16_t EventLogRecord::Events(int index) const
{
    return inRange(index) ? entry(index).Events : int16_t(0);
}

void EventLogRecord::setEvents(int index, int16_t value)
{
    if (inRange(index))
        entryForWrite(index).Events = value;
}

int16_t EventLogRecord::GasNo(int index) const
{
    return inRange(index) ? entry(index).GasNo : int16_t(0);
}

void EventLogRecord::setGasNo(int index, int16_t value)
{
    if (inRange(index))
        entryForWrite(index).GasNo = value;
}

QString EventLogRecord::EventGasName(int gasNo) const
{
    // The body has no gas slot; a number that names no slot gets the blank title.
    if (gasNo == kEventBodyGasNo)
        return QStringLiteral("Body");
    if (gasNo < 0 || gasNo >= kGasSlots)
        return MakeGasTitle(QString(), QString(), kNoValue, 0);
    const GasInfoRecord& g = m_gas[gasNo];
    return MakeGasTitle(g.Name, g.Unit, g.FullScale, g.Point);
}

namespace {
// A stored entry as its detail row tells it: gas, date (its stored text), event.
QString EventRowKey(const EventEntry& e, const QString& date)
{
    // Gas, date and event must stay in the column order of the rows query below, since
    // KnownEventRows joins its columns with the same bar and the two texts are compared.
    return QString::number(e.GasNo) + u'|' + date + u'|' + QString::number(e.Events);
}

// The statements of a kind's detail table, made once for the run: the
// step keeps a prepared statement by the buffer of its text.
struct EventTableTexts {
    QString rows, exists, insert;
};
const EventTableTexts& TextsOf(const QString& table)
{
    // A table name cannot be bound as a parameter, so the texts are built per table. The returned
    // reference points into the hash and should not be kept across a call for another table, which
    // may insert.
    static QHash<QString, EventTableTexts> made;
    auto it = made.find(table);
    if (it == made.end())
        it = made.insert(table,
            { QStringLiteral("Select GasNo, Dates, Alarm_Type From ") + table
                    + QStringLiteral(" Where RelNo=? And SeqNo>?;"),
                QStringLiteral("Select Count(*) From ") + table
                    + QStringLiteral(" Where RelNo=? And SeqNo>? And GasNo=? And Dates=? And Alarm_Type=?;"),
                QStringLiteral("Insert Into ") + table
                    + QStringLiteral("(SeqNo,RelNo,GasNo,GasName,Alarm_Type,Dates) Values (?,?,?,?,?,?);") });
    return it.value();
}
} // namespace

// Numbers equal events across all records that share seen, so that the same event occurring in two
// records of one log is not taken for a row stored twice. The counts line up with the entries by
// index, and Update uses them through TwinsOf.
void EventLogRecord::NumberTwins(SameRowCount& seen)
{
    // the row's identity (its kind and identifiers) and the entry's columns
    const QString head = StepHeadKey(m_kind.types, LogIdsOf(*this)) + QChar(0x1f);
    m_twinsBefore.clear();
    for (int32_t i = 0; i < m_dataCount && i < kEventEntries; ++i)
        m_twinsBefore.push_back(seen.Next(head + EventRowKey(entry(i), DbDateText(entry(i).Dates))));
}

bool EventLogRecord::Update()
{
    setLastError(QString());
    // A record without events makes no head row either.
    if (m_dataCount <= 0)
        return true;
    // A record whose entries the running step holds, under a row it re-dated
    // this second, writes nothing and takes no savepoint (a memory stored
    // again); the step's other records look their entries up in what it read.
    static StepHeadMemo<StepEventRows> known;
    // each entry's date text, made once for its key and its row
    QStringList keys, dates;
    // The second bound is needed because TextSerial takes m_dataCount from a text line, where it
    // can exceed the table.
    for (int32_t i = 0; i < m_dataCount && i < kEventEntries; ++i) {
        dates << DbDateText(entry(i).Dates);
        keys << EventRowKey(entry(i), dates.back());
    }
    const std::vector<int> twins = TwinsOf(keys, m_twinsBefore);
    // This must come before BeginStore, as its purpose is to spare the transaction. It answers
    // from the memos alone.
    if (m_instrument && EventRowsAllKnown(known, m_databasePath, m_kind.types, LogIdsOf(*this), keys, twins))
        return true;
    // One record is stored whole or not at all.
    std::optional<DbConnectedTransaction> transaction;
    if (!BeginStore(transaction))
        return false;
    QSqlDatabase& db = transaction->db();
    QString error;
    bool newHead = false;
    const int32_t rel = EventKindLogHead(db, *this, m_kind.types, QString::fromLatin1(m_kind.logName),
                                         m_kind.writesLogNo, newHead, &error);
    // Three outcomes: a positive number is the head row, 0 is a failure with its text, and a
    // negative one is a record marked with an error that has no row to go under. The last is
    // passed over as a success with nothing stored.
    if (rel == 0) {
        setLastError(error);
        return false;
    }
    if (rel < 0)
        return true;

    const QString table = QString::fromLatin1(m_kind.eventTable);
    const EventTableTexts& texts = TextsOf(table);
    // Rows numbered up to this bound do not count as stored, so an event equal to one of them is
    // inserted again.
    const std::optional<int32_t> after = EventRowsClearedBelow(db, LogIdsOf(*this), table, &error);
    if (!after) {
        setLastError(error);
        return false;
    }
    // Stays null when the memo cannot be used; each entry is then looked up with the exists query
    // instead.
    StepEventRows* rows = nullptr;
    if (!KnownEventRows(known, db, m_kind.types, LogIdsOf(*this), rel, *after, texts.rows, rows, &error)) {
        setLastError(error);
        return false;
    }
    // Prepared once per store step (DbPrepared keeps them on its connection).
    DbStatement exists = DbFastPrepared(db, texts.exists);
    DbStatement insert = DbFastPrepared(db, texts.insert);
    // a gas's name as its rows keep it, made once for the record
    QString gasNames[kEventBodyGasNo + 2];
    auto gasName = [&](int gasNo) -> const QString& {
        // Numbers outside 0 to kEventBodyGasNo share the last place, which keeps the index inside
        // the array whatever the gas byte gave.
        QString& name = gasNames[gasNo >= 0 && gasNo <= kEventBodyGasNo ? gasNo : kEventBodyGasNo + 1];
        if (name.isNull())
            name = EventGasName(gasNo);
        return name;
    };
    // The test is left out only when this very call made the head row and the kind asks for it;
    // equal events of the record are then all inserted.
    const bool testDuplicates = !(newHead && m_kind.skipsDuplicateTestOnNewHead);
    // Max + 1 once: the rows that follow are this transaction's own.
    SeqNoRun seqNos(db, table, SeqNoRun::Start::Step);
    for (int32_t i = 0; i < m_dataCount && i < kEventEntries; ++i) {
        const EventEntry& e = entry(i);
        if (testDuplicates) {
            // Suppose a record holds the same event twice and one such row is stored. The first
            // has 0 twins before it, 1 > 0, and is skipped; the second has 1, 1 > 1 fails, and is
            // inserted. Storing the record again finds 2 rows and skips both.
            const std::optional<bool> stored = EventRowStored(rows, keys[i], twins[size_t(i)], exists,
                rows ? QVariantList() : QVariantList { rel, *after, e.GasNo, dates[i], e.Events }, &error);
            if (!stored) {
                setLastError(error);
                return false;
            }
            if (*stored)
                continue;
        }
        const int32_t seq = seqNos.Take(&error);
        if (seq <= 0) {
            setLastError(error);
            return false;
        }
        // The values are bound by position and must follow the column list of the insert text:
        // SeqNo, RelNo, GasNo, GasName, Alarm_Type, Dates.
        insert.addBindValue(seq);
        insert.addBindValue(rel);
        insert.addBindValue(e.GasNo);
        insert.addBindValue(gasName(e.GasNo));
        insert.addBindValue(e.Events);
        // The same text that went into the key, so that a later run compares like with like.
        insert.addBindValue(dates[i]);
        if (!insert.exec()) {
            setLastError(DbEngineText(insert.lastError()));
            return false;
        }
        StepSeqNoTaken(db, table, seq);
        // a failure from here on goes back with the record's savepoint, which
        // moves the step's epoch on (and forgets these keys)
        if (rows)
            ++rows->keys[keys[i]];
    }
    if (!transaction->commit()) {
        setLastError(DbEngineText(db.lastError()));
        return false;
    }
    return true;
}

// Refills the header values and gas slot 0 from the head row numbered m_seqNo. The events
// themselves are not read back.
bool EventLogRecord::ReLoad()
{
    setLastError(QString());
    QSqlRecord r;
    QString error;
    const HeadRowRead read = ReadLogHeadRow(m_databasePath, m_seqNo, r, &error);
    if (read != HeadRowRead::Found) {
        setLastError(error);
        // A missing row returns true and leaves the fields as they were; other read failures
        // return false.
        return read == HeadRowRead::Missing;
    }
    auto col = [&](const char* name) { return r.value(QLatin1String(name)); };
    // Each column comes with its own fallback, so a row with empty columns still gives a usable
    // header.
    m_head.Names = RowText(col("Names"), QStringLiteral("Name None"));
    m_head.Dates = DbDateValue(col("Dates"), OleNow());
    m_head.UserID = FormatIdText(RowText(col("UserID"), QStringLiteral(" ")), IdKindUser);
    m_head.StationID = FormatIdText(RowText(col("StationID"), QStringLiteral(" ")), IdKindStation);
    m_head.SerialNo = FormatIdText(RowText(col("SerialNo"), QStringLiteral(" ")), IdKindSerial);
    m_head.Interval = RowLong(col("Interval"), 0);
    m_head.FolderID = RowText(col("FolderID"), QStringLiteral("00/00"));
    GasInfoRecord& g = m_gas[0];
    g.Name = RowText(col("Gas1Name"), QString());
    g.FullScale = RowSingle(col("Gas1Full"), kNoValue);
    g.Desit = RowSingle(col("Gas1Desit"), kNoValue);
    g.Point = RowInteger(col("Gas1Point"), -101);
    g.Warning = RowSingle(col("Gas1Warning"), kNoValue);
    g.Alarm = RowSingle(col("Gas1Alarm"), kNoValue);
    g.Avr = RowSingle(col("Gas1Avr"), kNoValue);
    g.Max = RowSingle(col("Gas1Max"), kNoValue);
    g.Min = RowSingle(col("Gas1Min"), kNoValue);
    g.MaxDate = DbDateValue(col("Gas1MaxDate"), -101.0);
    g.MinDate = DbDateValue(col("Gas1MinDate"), -101.0);
    // A row without this value counts as enabled.
    g.Enable = col("Gas1Enable").isNull() ? true : DbYesNoValue(col("Gas1Enable"));
    return true;
}

namespace {
// Within a store step the many records of one log find and re-date the
// same row: what the step learnt is kept until a record goes back.
struct KnownHead {
    int32_t rel = 0;
    QString dated; // the date text every row of the key holds
};
// One memo for both users: EventKindLogHead fills it and EventRowsAllKnown only looks things up in
// it.
StepHeadMemo<KnownHead>& KnownHeads()
{
    static StepHeadMemo<KnownHead> known;
    return known;
}
} // namespace

std::optional<int32_t> EventRowsClearedBelow(QSqlDatabase& db, const LogIds& ids, const QString& table, QString* error)
{
    // Of the identifiers, only the serial number decides the bound, together with the table.
    return ClearedBelow(db, ids.serialNo, table, error);
}

// Gives in rows the counted row keys of one head row, reading them from the database the first
// time. The memo owns what rows points to. On a failed query rows is null and the result false.
bool KnownEventRows(StepHeadMemo<StepEventRows>& memo, QSqlDatabase& db, int types, const LogIds& ids, int32_t rel,
    int32_t after, const QString& sql, StepEventRows*& rows, QString* error)
{
    const QString key = memo.KeyIn(db, types, ids);
    rows = memo.Find(key);
    // An empty key means nothing can be kept, so nothing is read. Kept rows serve only while they
    // belong to the same head row; under another number they are read anew.
    if (key.isEmpty() || (rows && rows->rel == rel))
        return true;
    // (a row just made may find rows a removed one left under its number)
    StepEventRows known { rel, {} };
    DbStatement q = DbFastPrepared(db, sql);
    q.addBindValue(rel);
    q.addBindValue(after);
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        rows = nullptr;
        return false;
    }
    // The column count comes from the query, so a detail table with other columns works too,
    // provided its keys are joined in the same order.
    const int columns = q.columnCount();
    while (q.next()) {
        QString k = q.value(0).toString();
        for (int c = 1; c < columns; ++c)
            k += u'|' + q.value(c).toString();
        // A count and not a mark, because equal events may rightly be stored more than once.
        ++known.keys[k];
    }
    // Releases the result, since the prepared statement is kept and used again.
    q.finish();
    memo.Insert(key, std::move(known));
    // known has been moved from, so the pointer must be fetched from the memo itself.
    rows = memo.Find(key);
    return true;
}

// An entry is stored when more equal rows exist than equal entries came before it. No value means
// the query failed, which the caller must not take for "not stored".
std::optional<bool> EventRowStored(const StepEventRows* rows, const QString& key, int twinsBefore,
    DbStatement& exists, const QVariantList& values, QString* error)
{
    // A key that is not there counts 0, which is never above the twins before it.
    if (rows)
        return rows->keys.value(key) > twinsBefore;
    // values must follow the placeholders of the exists text: RelNo, SeqNo bound, GasNo, Dates,
    // Alarm_Type.
    for (const QVariant& v : values)
        exists.addBindValue(v);
    if (!exists.exec()) {
        if (error)
            *error = DbEngineText(exists.lastError());
        return std::nullopt;
    }
    const bool stored = exists.next() && exists.value(0).toInt() > twinsBefore;
    exists.finish();
    return stored;
}

std::vector<int> TwinsOf(const QStringList& keys, const std::vector<int>& twinsBefore)
{
    // Counts made across records are used when there is one for each key. Otherwise the twins are
    // counted within this record alone: keys A, B, A give 0, 0, 1.
    if (twinsBefore.size() == size_t(keys.size()))
        return twinsBefore;
    SameRowCount seen;
    std::vector<int> out;
    out.reserve(size_t(keys.size()));
    for (const QString& k : keys)
        out.push_back(seen.Next(k));
    return out;
}

bool EventRowsAllKnown(StepHeadMemo<StepEventRows>& memo, const QString& path, int types, const LogIds& ids,
    const QStringList& keys, const std::vector<int>& twinsBefore)
{
    StepHeadMemo<KnownHead>& heads = KnownHeads();
    const KnownHead* head = heads.Find(heads.KeyIn(path, types, ids));
    const StepEventRows* rows = memo.Find(memo.KeyIn(path, types, ids));
    // The kept rows must belong to the known head row, and that row must already bear the current
    // second. Once the second changes, Update has to go on, if only to date the head row anew.
    if (!head || !rows || rows->rel != head->rel || head->dated != DbDateText(OleNow()))
        return false;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (rows->keys.value(keys[i]) <= twinsBefore[size_t(i)])
            return false;
    return true;
}

// Returns the number of the head row that the events go under, 0 on failure with the text in
// error, or -1 when a record marked with an error has no row. Identifiers passed in ids replace
// the record's own, both in the search and in a new row.
int32_t EventKindLogHead(QSqlDatabase& db, const LogRecord& record, int types, const QString& name,
                         bool writesLogNo, bool& newHead, QString* error, const LogIds* ids)
{
    newHead = false;
    StepHeadMemo<KnownHead>& known = KnownHeads();
    const QString key = known.KeyIn(db, types, ids ? *ids : LogIdsOf(record));
    if (KnownHead* k = known.Find(key)) {
        const double now = OleNow();
        const QString dated = DbDateText(now);
        // Dates are compared as stored text, so records stored within the same second cause one
        // update and not one each.
        if (dated != k->dated) {
            if (!ReDateLogHeadRows(db, record, types, now, error, ids))
                return 0;
            // a failure from here on goes back with its record's savepoint,
            // which moves the epoch on
            k->dated = dated;
        }
        return k->rel;
    }
    // No value is a failed query, while 0 means there is no such row and one must be made.
    const std::optional<int32_t> found = FindLogHeadRow(db, record, types, std::nullopt, error, ids);
    if (!found)
        return 0;
    const double now = OleNow();
    if (*found > 0) {
        if (!ReDateLogHeadRows(db, record, types, now, error, ids))
            return 0;
        known.Insert(key, KnownHead { *found, DbDateText(now) });
        return *found;
    }
    // A record that a failed text line marked has no row of its own to go under.
    if (record.Error())
        return -1;
    const int32_t rel = NextSeqNo(db, QStringLiteral("Log_Head"), error);
    if (rel <= 0)
        return 0;
    // The row starts from the record's values and is then given the kind's name and the time of
    // storing in place of the log's own name and start date.
    LogHeadRowValues row = LogHeadRowFromRecord(record, types);
    row.seqNo = rel;
    row.names = name;
    row.dates = now;
    row.folderID = QStringLiteral("-----");
    row.writesLogNo = writesLogNo;
    if (ids)
        row.ids = *ids;
    if (!InsertLogHeadRow(db, record, row, error))
        return 0;
    // True only for the call that inserted the row. The next record of the log finds it in the
    // memo, gets false, and is tested for duplicates.
    newHead = true;
    known.Insert(key, KnownHead { rel, DbDateText(now) });
    return rel;
}

bool WalkEventArea(const DumpImage& image, MemoryAreaKind area,
                   const std::function<bool(qint64 address, const QByteArray& block)>& decode,
                   const std::function<void(qint64 address, const QByteArray& block)>& unused)
{
    return ForEachDumpPage(image, MemoryAreaOf(area), [&](qint64 b, const QByteArray& block) {
        // A page that does not begin with the marker holds no log: it is handed to unused and the
        // walk goes on. For the others decode's own result is passed back to the walk.
        if (static_cast<quint8>(block.at(0)) != 0xEE || static_cast<quint8>(block.at(1)) != 0xEE) {
            unused(b, block);
            return true;
        }
        return decode(b, block);
    });
}

// Fills the record from one block and returns true only when the events end in erased bytes.
// Events read before a failure stay in the record. failedAt and reason may be null.
bool DecodeEventBlock(EventLogRecord& record, const QByteArray& block, int* failedAt, int* reason)
{
    auto fail = [&](int at, int why) {
        if (failedAt)
            *failedAt = at;
        if (reason)
            *reason = why;
        return false;
    };
    int16_t position = 0;
    // The layout test comes first because SetHeader does not look at the marker.
    if (!LogHeaderReadable(block, 0, record.Area()) || !record.SetHeader(block, position))
        return fail(0, UnreadReason::Header);
    // The two bytes behind the header are skipped unread; the events start after them.
    position = static_cast<int16_t>(position + 2);
    for (;;) {
        // The negative test catches a position that no longer fits 16 bits after a step of two.
        if (position < 0 || position >= block.size())
            return fail(0, UnreadReason::CutAtEnd);  // the events ran to the block's end without an FF
        // FF must be caught before SetData, which would take it for gas number 255 - 112 = 143.
        if (static_cast<quint8>(block[position]) == 0xFF) {
            // the end of the events only when nothing was written after it
            if (DumpBytesErased(block, position, block.size() - position))
                return true;
            return fail(position, UnreadReason::ErasedRecord);
        }
        if (!record.SetData(block, position))
            return fail(position, UnreadReason::CutAtEnd);
    }
}

bool EventLogRecord::TextSerial(const QString& line, bool testFlag)
{
    // In a test run the line is only checked and the record left as it is. Otherwise the serial
    // number is set before the count is checked, so it stays set even when the result is false.
    if (!testFlag)
        m_head.SerialNo = FormatIdText(LineField(line, 5, 12), IdKindSerial);
    const auto count = FieldNumber(LineField(line, 18, 4));
    if (!count)
        return false;
    if (!testFlag) {
        const auto n = ToInt16(*count);
        if (!n)
            return false;
        m_dataCount = *n;
    }
    return true;
}

bool EventLogRecord::TextGases(const QString& line, bool testFlag)
{
    return SetGasSlots34FromLine(*this, line, testFlag);
}

bool EventLogRecord::TextEvent(const QString& line, bool testFlag)
{
    const QString digit = LineField(line, 4, 1);
    if (digit.size() != 1 || !digit[0].isDigit())
        return false;
    // The digit counts gases from 1, the slots from 0: "3" becomes slot 2, and "0" names no gas.
    const int gas = digit.toInt();
    if (gas == 0)
        return false;
    if (testFlag)
        return true;
    // The line carries no date of its own: the event takes the record's.
    EventEntry& e = entryForWrite(0);
    e.GasNo = static_cast<int16_t>(gas - 1);
    e.Events = DecodeStatusCode(LineField(line, 5, 2));
    // The date line must therefore have been taken before this one.
    e.Dates = m_head.Dates;
    // A text record holds a single event, kept in entry 0. This replaces the count that TextSerial
    // may have set, and a second event line would overwrite the first.
    m_dataCount = 1;
    return true;
}

// Returns true even for an unreadable date or time. Such a line marks the record through m_error
// instead, in a test run as well, and a marked record gets no new head row in EventKindLogHead.
bool EventLogRecord::TextDate(const QString& line, bool testFlag, const QString& prefix, bool strictTime)
{
    if (const auto date = LineDate(LineField(line, 5, 2), LineField(line, 7, 2), LineField(line, 9, 2))) {
        if (!testFlag)
            m_head.Dates = *date;
    } else {
        m_error = true;
    }
    const QString hh = LineField(line, 11, 2), nn = LineField(line, 13, 2), ss = LineField(line, 15, 2);
    std::optional<double> time;
    if (strictTime) {
        time = LineTime(hh, nn, ss);
    } else {
        const auto h = FieldNumber(hh), n = FieldNumber(nn), s = FieldNumber(ss);
        // The loose form accepts any three numbers without a range check: 12 30 00 gives 45000 /
        // 86400, about 0.52 of a day, and 25 00 00 runs into the next day.
        if (h && n && s)
            time = (*h * 3600.0 + *n * 60.0 + *s) / 86400.0;
    }
    if (time) {
        // Added as a fraction of a day to the date set above, so the date must come first.
        if (!testFlag)
            m_head.Dates += *time;
    } else {
        m_error = true;
    }
    if (testFlag)
        return true;
    // Unlike LogNameFromDate, no serial number is appended here.
    m_head.Names = prefix + FormatOleDate(m_head.Dates, QStringLiteral("ddhhnnss"));
    m_head.FolderID = FormatOleDate(m_head.Dates, QStringLiteral("mm/yy"));
    return true;
}

bool TakeEventLine(const QString& line, bool testFlag, QString& failLine,
                   const std::function<LogRecord*(const QString& key)>& recordOf,
                   const std::function<bool(LogRecord& record, const QString& code, const QString& line)>& handle)
{
    bool result = false;
    QString stripped;
    // Shorter lines are not looked at and count as not taken.
    if (line.size() > 20) {
        stripped = StripLineChars(line, 126);
        const QString id = LineField(stripped, 1, 2);
        if (FieldNumber(id)) {
            // The two-digit number at the start picks the record, "03" asking for the key "03 L";
            // the next two characters are the code for handle. When recordOf gives null the line
            // counts as not taken.
            LogRecord* record = recordOf(id + QStringLiteral(" L"));
            result = record && handle(*record, LineField(stripped, 3, 2), stripped);
        }
    }
    // Only a test run collects the lines that failed; otherwise the result alone tells the caller.
    if (testFlag && !result)
        AppendFailLine(failLine, stripped);
    return result;
}
