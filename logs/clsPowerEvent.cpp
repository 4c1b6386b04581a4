/*
 * Collects power events from a memory dump or from text lines and stores the new ones in
 * Power_Event under a log head row. WalkImage and SetDatas find the record for each block or line,
 * and SetData or SetDataF0 appends an entry at m_dataCount, the fill level that both share. After
 * a dump walk, NumberTwins numbers identical entries across the records, and Update uses those
 * numbers to tell a repeated event from one already stored. ReLoad brings back the head only, not
 * the entries.
 */
#include "clsPowerEvent.h"

#include "Database.h"
#include "DbStatement.h"
#include "LogHeadRow.h"
#include "OleDate.h"
#include "EventLogRecord.h"
#include "SerialLog.h"
#include "SmallRoutines.h"
#include "TextLine.h"
#include "clsInstrument.h"
#include "modBinaryDump.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>

clsPowerEvent::clsPowerEvent()
{
    ClearDatas();
}

// Grows the list as needed, so the index must already have been checked against zero and
// kPowerEntries. The reference holds only until the next call that enlarges the list.
PowerEntry& clsPowerEvent::entryForWrite(int index)
{
    if (static_cast<size_t>(index) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(index) + 1);
    return m_entries[static_cast<size_t>(index)];
}

void clsPowerEvent::ClearDatas()
{
    m_error = false;
    m_seqNo = 0;
    m_dataCount = 0;
    m_twinsBefore.clear();
    ResetHeadAndGases();
    // Entries are blanked but not removed, so the list keeps its size; m_dataCount alone tells how
    // many are in use.
    for (PowerEntry& e : m_entries)
        e = PowerEntry();
}

QVariant clsPowerEvent::GasBaseInfo(int item) const
{
    if (item == BaseInfoItem::Last)
        return VariantNull();
    return LogRecord::GasBaseInfo(item);
}

// Appends one dump block: the counter in bytes 0 and 1 with the high byte first, the date from
// byte 2 on and the flag in byte 8. Bytes 01 2C give a counter of 300. A full record, a bad date
// or fewer than 9 bytes returns false and leaves the record unchanged.
bool clsPowerEvent::SetData(const QByteArray& block)
{
    if (m_dataCount < 0 || m_dataCount >= kPowerEntries)
        return false;
    const auto date = DumpDate(block, 2);
    if (!date || block.size() < 9)
        return false;
    PowerEntry& e = entryForWrite(m_dataCount);
    e.LogCnt = static_cast<quint8>(block[0]) * 256 + static_cast<quint8>(block[1]);
    e.Dates = *date;
    e.Flags = static_cast<quint8>(block[8]) == 1;
    ++m_dataCount;
    return true;
}

void clsPowerEvent::setDataCount(int16_t value)
{
    // Only the upper end is limited. A negative count passes through; SetData and SetDataF0 then
    // refuse to append, and Update has nothing to store.
    m_dataCount = value < kPowerEntries - 1 ? value : kPowerEntries - 1;
}

int32_t clsPowerEvent::LogCnt(int index) const
{
    return inRange(index) ? entry(index).LogCnt : 0;
}

void clsPowerEvent::setLogCnt(int index, int32_t value)
{
    if (inRange(index))
        entryForWrite(index).LogCnt = value;
}

bool clsPowerEvent::Flags(int index) const
{
    return inRange(index) && entry(index).Flags;
}

void clsPowerEvent::setFlags(int index, bool value)
{
    if (inRange(index))
        entryForWrite(index).Flags = value;
}

double clsPowerEvent::Dates(int index) const
{
    return inRange(index) ? entry(index).Dates : 0.0;
}

void clsPowerEvent::setDates(int index, double value)
{
    if (inRange(index))
        entryForWrite(index).Dates = value;
}

// The text has to match the keys built from stored rows character for character, or an entry
// already stored would look new and be inserted again.
QString clsPowerEvent::rowKey(int index) const
{
    // as the rows read back: counter, date text, flag as 1 or 0
    const PowerEntry& e = entry(index);
    return QString::number(e.LogCnt) + u'|' + DbDate(e.Dates).toString() + u'|' + (e.Flags ? u'1' : u'0');
}

// The tally in seen runs on from one record to the next, so the records have to be numbered in one
// pass and in a steady order.
void clsPowerEvent::NumberTwins(SameRowCount& seen)
{
    m_twinsBefore.clear();
    for (int32_t i = 0; i < m_dataCount && i < kPowerEntries; ++i)
        m_twinsBefore.push_back(seen.Next(rowKey(i)));
}

bool clsPowerEvent::Update()
{
    setLastError(QString());
    if (m_dataCount <= 0)
        return true;
    // The power log takes its identity from the connected instrument, not
    // from a header; the record itself keeps what it holds.
    const LogIds ids = m_instrument ? LogIds { FormatIdText(m_instrument->UserID(), IdKindUser),
                                          FormatIdText(m_instrument->StationID(), IdKindStation),
                                          FormatIdText(m_instrument->SerialNo(), IdKindSerial) }
                                    : LogIds {};
    // A record whose entries the running step holds, under a row it re-dated
    // this second, writes nothing and takes no savepoint (a memory stored
    // again); the step's other records look their entries up in what it read.
    static StepHeadMemo<StepEventRows> known;
    // keys and twins share their index with the entries, so this loop must have the same bounds as
    // the insert loop below.
    QStringList keys;
    for (int32_t i = 0; i < m_dataCount && i < kPowerEntries; ++i)
        keys << rowKey(i);
    const std::vector<int> twins = TwinsOf(keys, m_twinsBefore);
    // This shortcut needs an instrument, because without one the ids are blank and identify no
    // log.
    if (m_instrument && EventRowsAllKnown(known, m_databasePath, LogType::PowerEvents, ids, keys, twins))
        return true;
    std::optional<DbConnectedTransaction> transaction;
    if (!BeginStore(transaction))
        return false;
    QSqlDatabase& db = transaction->db();
    QString error;
    bool newHead = false;
    const int32_t rel = EventKindLogHead(db, *this, LogType::PowerEvents, QStringLiteral("Power Events"), false,
                                         newHead, &error, &ids);
    // Zero is a failure, a negative number ends the call as a success with no entries written, and
    // a positive one is the RelNo for the rows below.
    if (rel == 0) {
        setLastError(error);
        return false;
    }
    if (rel < 0)
        return true;

    // Gives the sequence number above which rows count as stored. Both the key query and the
    // exists query apply it, so older rows don't hide an entry.
    const std::optional<int32_t> after = EventRowsClearedBelow(db, ids, QStringLiteral("Power_Event"), &error);
    if (!after) {
        setLastError(error);
        return false;
    }
    StepEventRows* rows = nullptr;
    if (!KnownEventRows(known, db, LogType::PowerEvents, ids, rel, *after,
            QStringLiteral("Select LogCnt, Dates, Power_Type<>0 From Power_Event Where RelNo=? And SeqNo>?;"), rows,
            &error)) {
        setLastError(error);
        return false;
    }
    // The row number is taken at the first entry not stored yet: a memory
    // stored again has none.
    SeqNoRun seqNos(db, QStringLiteral("Power_Event"), SeqNoRun::Start::Step);
    DbStatement exists = DbFastPrepared(db,
        QStringLiteral("Select Count(*) From Power_Event Where RelNo=? And SeqNo>? And LogCnt=? And Dates=? And "
                       "(Power_Type<>0)=?;"));
    DbStatement insert = DbFastPrepared(
        db, QStringLiteral("Insert Into Power_Event(SeqNo,RelNo,LogCnt,Dates,Power_Type) Values (?,?,?,?,?);"));
    for (int32_t i = 0; i < m_dataCount && i < kPowerEntries; ++i) {
        const PowerEntry& e = entry(i);
        // The twin number goes along with the key so that two identical events in the memory are
        // not taken for one and the same row.
        const std::optional<bool> stored = EventRowStored(rows, keys[i], twins[size_t(i)], exists,
            { rel, *after, e.LogCnt, DbDate(e.Dates), e.Flags ? 1 : 0 }, &error);
        if (!stored) {
            setLastError(error);
            return false;
        }
        if (*stored)
            continue;
        // Taken only after the stored check, so entries that are skipped use up no number.
        const int32_t next = seqNos.Take(&error);
        if (next <= 0) {
            setLastError(error);
            return false;
        }
        insert.addBindValue(next);
        insert.addBindValue(rel);
        insert.addBindValue(e.LogCnt);
        insert.addBindValue(DbDate(e.Dates));
        insert.addBindValue(DbYesNo(e.Flags));
        if (!insert.exec()) {
            setLastError(DbEngineText(insert.lastError()));
            return false;
        }
        // a failure from here on goes back with the record's savepoint, which
        // moves the step's epoch on (and forgets these keys and numbers)
        StepSeqNoTaken(db, QStringLiteral("Power_Event"), next);
        // Counts the new row among the known keys, so that later lookups in the same step find it.
        if (rows)
            ++rows->keys[keys[i]];
    }
    // Nothing is kept until this succeeds; a return from inside the loop above drops the rows
    // already inserted for this record.
    if (!transaction->commit()) {
        setLastError(DbEngineText(db.lastError()));
        return false;
    }
    return true;
}

bool clsPowerEvent::ReLoad()
{
    setLastError(QString());
    QSqlRecord r;
    QString error;
    const HeadRowRead read = ReadLogHeadRow(m_databasePath, m_seqNo, r, &error);
    if (read != HeadRowRead::Found) {
        setLastError(error);
        // A head row that does not exist counts as success and leaves the record unchanged; any
        // other read failure returns false.
        return read == HeadRowRead::Missing;
    }
    ReadLogHeadColumns(r, *this, 4, HeadColumnsRanges | HeadColumnsDcount);
    return true;
}

bool clsPowerEvents::WalkImage(const DumpImage& image)
{
    const bool walked = ForEachDumpPage(
        image, MemoryAreaOf(MemoryAreaKind::PowerEvents), [this, &image](qint64 a, const QByteArray& block) {
            // The first two bytes are the log counter, and erased memory reads as FF FF. Such a
            // page is passed over and the walk goes on.
            if (static_cast<quint8>(block.at(0)) == 0xFF && static_cast<quint8>(block.at(1)) == 0xFF
                && !PowerCounterAllOnesAt(image, a)) {
                // erased, or damage where the block begins erased (a log
                // counter of 65535 among counted events is neither)
                if (!DumpBytesErased(block, 0, block.size()))
                    noteUnread(a, UnreadReason::ErasedStart);
                return true;
            }
            clsPowerEvent* record = RecordOf(LogKey(a));
            if (!record)
                return false;
            // A block that does not decode costs only itself.
            if (!record->SetData(block))
                noteUnread(a, UnreadReason::CutAtEnd);
            return true;
        });
    // Numbering waits until the walk is over because each record must have all its entries by
    // then. The tally starts empty for each image.
    SameRowCount seen;
    for (clsPowerEvent* record : *this)
        record->NumberTwins(seen);
    return walked;
}

// Appends the event of one text line. A bad date or time does not refuse the line: the entry is
// kept with date 0, m_error is set and the line is logged. False comes back only when the record
// is full.
bool clsPowerEvent::SetDataF0(const QString& line, bool testFlag)
{
    if (testFlag)
        return true;
    if (m_dataCount < 0 || m_dataCount >= kPowerEntries)
        return false;
    PowerEntry& e = entryForWrite(m_dataCount);
    bool improper = false;
    if (const auto date = LineDate(LineField(line, 5, 2), LineField(line, 7, 2), LineField(line, 9, 2))) {
        e.Dates = *date;
    } else {
        m_error = true;
        e.Dates = 0.0;
        improper = true;
    }
    const auto time = LineTime(LineField(line, 11, 2), LineField(line, 13, 2), LineField(line, 15, 2));
    // The time is added only to a date that was read, since a time alone would pass for a moment
    // on day 0. A bad time in turn resets a good date to 0.
    if (e.Dates != 0.0 && time) {
        e.Dates += *time;
    } else {
        m_error = true;
        e.Dates = 0.0;
        improper = true;
    }
    e.Flags = LineField(line, 17, 4) == QLatin1String("1111");
    ++m_dataCount;
    if (improper)
        WriteLogLine(QStringLiteral("<<< improper date in SetDataF0() >>> ") + line);
    return true;
}

bool clsPowerEvents::SetDatas(const QString& line, bool testFlag)
{
    return TakeEventLine(
        line, testFlag, m_failLine, [this](const QString& key) -> LogRecord* { return RecordOf(key); },
        [testFlag](LogRecord& base, const QString& code, const QString& l) {
            // Lines with other codes are accepted without being stored.
            if (code != QLatin1String("FD"))
                return true;
            // The length is checked in the testing pass too, where SetDataF0 itself accepts
            // everything, so this is what makes a short line fail there.
            return l.size() >= 24 && static_cast<clsPowerEvent&>(base).SetDataF0(l, testFlag);
        });
}
