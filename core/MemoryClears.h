#pragma once
// The program's own confirmed clears of an instrument's memory (and those a
// download found made elsewhere): a stored row stands for a record only of
// the memory it was read from. At a clear, each table whose rows stand for
// an instrument's records keeps its highest SeqNo for that instrument
// (Memory_Clear.Below); its rows up to that number were read before the
// clear and never stand for a record read after it.
//
// A new row takes Max + 1 of its table; a mark above the table's highest
// row (rows removed since) is brought down to it before a number is taken
// (NextSeqNo), so a row stored after the clear is never below its mark.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The tables whose rows stand for an instrument's records: Log_Head (trends,
// snapshots, leak checks) and the detail tables of the one-record kinds.
const QStringList& ClearMarkedTables();

// Records a clear of serial's memory (the serial number as the rows hold it,
// FormatIdText): every table of ClearMarkedTables marks its highest SeqNo,
// and the units its last download stored are forgotten (none holds data).
// Inside the caller's transaction when one runs. False with the engine's text.
bool RecordMemoryCleared(QSqlDatabase& db, const QString& serial, QString* error = nullptr);

// The SeqNo up to which table's rows of serial were read before its last
// clear (0: never cleared); nullopt on an engine error.
std::optional<int32_t> ClearedBelow(
    QSqlDatabase& db, const QString& serial, const QString& table, QString* error = nullptr);

// Brings every mark of table above highest (its Max(SeqNo)) down to it.
// Called where a new SeqNo is taken; does nothing for another table.
bool LowerClearMarks(QSqlDatabase& db, const QString& table, int64_t highest, QString* error = nullptr);

// One unit of an instrument's memory (a page, an alarm slot) that held data
// when a download stored it: its address, how many bytes of it were used (up
// to its last byte that is not erased) and their digest (MemoryUnitDigest).
struct MemoryUnitMark {
    qint64 address = 0;
    int used = 0;
    qint64 digest = 0;
    // the used bytes of a unit its writer may still write in (an erased unit
    // after it): it may fill what it left erased; empty for the others
    QByteArray bytes;
    bool operator==(const MemoryUnitMark&) const = default;
};
// A digest that stays the same from run to run and version to version.
qint64 MemoryUnitDigest(const char* bytes, qsizetype count);

// The units the last download of serial stored, by address; false with the
// engine's text.
bool ReadMemoryUnits(QSqlDatabase& db, const QString& serial, std::vector<MemoryUnitMark>& units,
    QString* error = nullptr);
// Keeps units as what the last download of serial stored (in place of what
// was kept); inside the caller's transaction when one runs.
bool WriteMemoryUnits(QSqlDatabase& db, const QString& serial, const std::vector<MemoryUnitMark>& units,
    QString* error = nullptr);
