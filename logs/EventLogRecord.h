#pragma once
// What alarm-event and trouble-event records share: one 256-byte event block
// (a log header, then two-byte events up to an FF byte), stored under one
// Log_Head row per instrument and kind, and the walk over an event area.
#include "LogCollection.h"
#include "LogHeadRow.h"
#include "LogRecord.h"

class DbStatement;

#include <QByteArray>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct EventEntry {
    int16_t GasNo = 0;       // 0-5 gas slot, 15 the instrument body
    double Dates = 0.0;      // the block header's start date
    int16_t Events = 0;      // ValueCode of the instrument's status number
};

constexpr int kEventEntries = 1025;   // index 0 to 1024; the accessors reach 0 to 1023
constexpr int kEventBodyGasNo = 15;

// How the two kinds differ when they are stored.
struct EventKind {
    int types;                  // Log_Head.Types
    const char* logName;        // Names of the kind's Log_Head row
    const char* eventTable;     // Alarm_Event or Trouble_Event
    bool writesLogNo;           // the alarm row carries LogNo
    bool skipsDuplicateTestOnNewHead;  // the trouble kind: events of a record that made the row
    MemoryAreaKind area;        // where its blocks lie (their header layouts)
};

class EventLogRecord : public LogRecord {
public:
    explicit EventLogRecord(const EventKind& kind);

    // Keeps Key and Error; resets the header, gas slots 0-4, the count and the
    // event entries 0 to 1023 (what each kind keeps of an entry differs).
    void ClearDatas() override;

    QVariant GasBaseInfo(int item) const override;

    // The log header without Sampling from the gas tags, with raw range words,
    // no log name and no trend folders.
    bool SetHeader(const QByteArray& block, int16_t& position) override;
    // The memory area of the kind's blocks.
    MemoryAreaKind Area() const { return m_kind.area; }
    // Appends the event at position; false when the table is full or the event
    // does not lie inside the block.
    bool SetData(const QByteArray& block, int16_t& position);

    // Stores the events not stored yet under the instrument's row of the kind
    // (made, or re-dated to now); nothing when the record holds no event.
    bool Update() override;
    // Header values and gas slot 0 from the Log_Head row of SeqNo.
    bool ReLoad() override;

    int16_t DataCount() const { return static_cast<int16_t>(m_dataCount); }
    // Out of range (outside 0 to 1023): the present time, 0, 0; let ignored.
    double Dates(int index) const;
    void setDates(int index, double date);
    int16_t Events(int index) const;
    void setEvents(int index, int16_t value);
    int16_t GasNo(int index) const;
    void setGasNo(int index, int16_t value);

    // The GasName an event of gas gasNo is stored with.
    QString EventGasName(int gasNo) const;

    // Numbers each event by the events of the same memory before it that
    // would make the same row (the walk numbers a whole area); unnumbered,
    // a record numbers its events among its own.
    void NumberTwins(SameRowCount& seen);

protected:
    static bool inRange(int index) { return index >= 0 && index < kEventEntries - 1; }
    virtual void ClearEntry(EventEntry& e) = 0;
    // Entries are held only as far as they were written: an entry beyond
    // reads as the cleared entry (index 0 to kEventEntries - 1).
    const EventEntry& entry(int index) const
    {
        return static_cast<size_t>(index) < m_entries.size() ? m_entries[static_cast<size_t>(index)] : m_blank;
    }
    EventEntry& entryForWrite(int index);

    // The text-line members (codes xB, xC, x0-x5, xD of the two kinds).
    bool TextSerial(const QString& line, bool testFlag);
    bool TextGases(const QString& line, bool testFlag);
    bool TextEvent(const QString& line, bool testFlag);
    // prefix "ae" or "te"; strictTime: the time must be a valid time, else
    // three numbers will do.
    bool TextDate(const QString& line, bool testFlag, const QString& prefix, bool strictTime);

    const EventKind& m_kind;
    int32_t m_dataCount = 0;
    std::vector<EventEntry> m_entries;
    EventEntry m_blank;
    std::vector<int> m_twinsBefore; // per event: like events before it in its memory
};

// The walk over one event area of the memory map, unit by unit; a unit that
// opens with EE EE is one record, keyed by its address.
template <typename T>
class EventLogCollection : public LogCollection<T> {
public:
    explicit EventLogCollection(MemoryAreaKind area) : m_area(area) {}

protected:
    bool WalkImage(const DumpImage& image) override;

private:
    MemoryAreaKind m_area;
};

// The one Log_Head row of the record's identity and kind (FolderID "-----"):
// re-dated to now when it exists, made with name otherwise. Its SeqNo; 0 on
// an engine failure (error set); -1 when there is none and the record is
// marked in error, which then has no row to go under and stores nothing.
// ids, when given, stand in place of the record's identifiers.
int32_t EventKindLogHead(QSqlDatabase& db, const LogRecord& record, int types, const QString& name,
                         bool writesLogNo, bool& newHead, QString* error, const LogIds* ids = nullptr);

// What a running store step knows of the detail rows stored under an event
// kind's row: how many hold each key (the columns a stored entry is told by,
// joined by '|'), read once a step, so a memory stored again looks up no entry.
struct StepEventRows {
    int32_t rel = 0;
    QHash<QString, int> keys;
};
// The rows known under rel for the record's kind and ids within db's
// running step, read with sql (rows under RelNo ? And SeqNo > ?, after: the
// instrument's last clear, ClearedBelow) the first time; nullptr outside a
// step. False with error on an engine failure.
bool KnownEventRows(StepHeadMemo<StepEventRows>& memo, QSqlDatabase& db, int types, const LogIds& ids, int32_t rel,
    int32_t after, const QString& sql, StepEventRows*& rows, QString* error);
// The SeqNo up to which the detail rows of table of the instrument ids name
// were read before its last clear (a stored row stands for a record only of
// the memory it was read from); nullopt with error on an engine failure.
std::optional<int32_t> EventRowsClearedBelow(QSqlDatabase& db, const LogIds& ids, const QString& table, QString* error);
// Whether an entry's detail row is stored: more rows hold its key than the
// like entries before it (twinsBefore), by the rows a step knows, or (outside
// a step) by exists (a count) run with values bound; nullopt with error on a
// failure.
std::optional<bool> EventRowStored(const StepEventRows* rows, const QString& key, int twinsBefore,
    DbStatement& exists, const QVariantList& values, QString* error);
// Whether the step running on path re-dated the kind's row this second and
// holds every key under it already, as many times as twinsBefore says: such
// a record has nothing to write.
bool EventRowsAllKnown(StepHeadMemo<StepEventRows>& memo, const QString& path, int types, const LogIds& ids,
    const QStringList& keys, const std::vector<int>& twinsBefore);
// Each key's number among the keys before it (twinsBefore where it was
// given for every key).
std::vector<int> TwinsOf(const QStringList& keys, const std::vector<int>& twinsBefore);

// The text-line input of the event collections: a line longer than 20
// characters, stripped to 32-126, whose id (1-2) reads as a number, goes to
// the record keyed id + " L" (made when missing) by its code (3-4). handle
// gets the record, the code and the stripped line and returns the result.
// Refused lines are gathered in failLine in test mode.
bool TakeEventLine(const QString& line, bool testFlag, QString& failLine,
                   const std::function<LogRecord*(const QString& key)>& recordOf,
                   const std::function<bool(LogRecord& record, const QString& code, const QString& line)>& handle);

// The walk's body, shared by the two kinds: calls decode(address, block) for
// each block that begins with a record, unused(address, block) for every
// other; false when the image cannot be read whole or decode fails.
bool WalkEventArea(const DumpImage& image, MemoryAreaKind area,
                   const std::function<bool(qint64 address, const QByteArray& block)>& decode,
                   const std::function<void(qint64 address, const QByteArray& block)>& unused);
// Header, the two skipped bytes and the events of one block into record.
// The events end at an FF byte, and only erased bytes follow it. False when
// the block does not decode whole: the events before the fault stay in record, and failedAt (offset in the block) and reason say where and
// why (an UnreadReason).
bool DecodeEventBlock(EventLogRecord& record, const QByteArray& block, int* failedAt = nullptr,
                      int* reason = nullptr);

template <typename T>
bool EventLogCollection<T>::WalkImage(const DumpImage& image)
{
    const bool walked = WalkEventArea(
        image, m_area,
        [this](qint64 address, const QByteArray& block) {
            T* record = this->RecordOf(LogCollectionBase::LogKey(address));
            if (!record)
                return false;
            int at = 0, reason = 0;
            // A damaged event costs only itself: the ones before it are stored.
            if (!DecodeEventBlock(*record, block, &at, &reason))
                this->noteUnread(address + at, reason);
            return true;
        },
        [this](qint64 address, const QByteArray& block) { this->noteUnusedBlock(address, block); });
    SameRowCount seen;
    for (T* record : *this)
        record->NumberTwins(seen);
    return walked;
}
