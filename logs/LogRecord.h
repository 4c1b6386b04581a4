#pragma once
// The members every log record shares: identity, the header values of one
// Log_Head row and six gas slots, with the dynamic-value accessors the
// windows and the storing code use without knowing the log kind.
//
// Values go through QVariant: an invalid QVariant is Empty, VariantNull()
// is Null; the two stay apart (a gas out of range gives Empty, an item out
// of range gives Null).
#include "Database.h"
#include "DateFormat.h"
#include "GasListInfoSource.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

class clsInstrument;

// Null as a value of its own, distinct from Empty (an invalid QVariant).
QVariant VariantNull();
bool IsVariantNull(const QVariant& v);
bool IsVariantEmpty(const QVariant& v);

// The value tests and conversions of the accessors. Numeric: a number, a
// Boolean or a text that reads as a number. A date: a date-time, a date or a
// text that reads as one. False when the value does not pass.
bool VariantNumeric(const QVariant& v, double& out);
bool VariantDate(const QVariant& v, double& ole);
// Conversions without a test: Empty converts (to "", 0, False), Null and
// values of the wrong kind fail.
bool VariantText(const QVariant& v, QString& out);
bool VariantNumber(const QVariant& v, double& out);
bool VariantBool(const QVariant& v, bool& out);
// A date-time value as the accessors hand it out.
QVariant VariantFromOle(double ole);

// Selector of LogHeadInfo (the enumerator names are the Log_Head columns).
namespace BaseInfoItem {
enum : int {
    Names = 0,
    LogNo = 1,
    Dates = 2,
    Last = 3,
    UserID = 6,
    StationID = 7,
    SerialNo = 8,
    FolderID = 9,
    Interval = 10,
    Sampling = 11,
    Dcount = 12,
    LunchBreak = 13,
    LEL_lo = 14,
    LEL_hi = 15,
    ppm_lo = 16,
    ppm_hi = 17,
    vol_lo = 18,
    vol_hi = 19,
};
}

// Selector of GasInfoRecord.
namespace GasInfoItem {
enum : int {
    Name = 0,
    FullScale = 1,
    Desit = 2,
    Point = 3,
    Unit = 4,
    Max = 5,
    Min = 6,
    Avr = 7,
    MaxDate = 8,
    MinDate = 9,
    Enable = 10,
    Warning = 11,
    Alarm = 12,
    Stel = 13,
    Twa = 14,
    Ratio = 15,
};
}

// Log_Head.Types of a stored log.
namespace LogType {
enum : int {
    None = 0,
    IntervalTrend = 1,
    AlarmTrend = 2,
    CalHistory = 3,
    AlarmEvents = 5,
    TroubleEvents = 6,
    PowerEvents = 7,
    SensorChange = 8,
    BarHole = 9,
    BumpHistory = 10,
    SnapShot = 11,
    LeakCheck = 13,
};
}

// The OLE date 1900-01-01 00:00:00 that a cleared record holds, and a date
// that could not be read.
constexpr double kClearedDate = kDateNotRead;
// The ValueCode "no value".
constexpr float kNoValue = -101.0f;

// Log_Head.LunchBreak holds the header's byte (0 to 255) and, above it,
// what the walk found out about the log, kept with the row without a column
// of its own: stored only up to a record that could not be read (partial),
// ended by a closing summary that was read (closed, whatever its dates say:
// a reset clock writes none), and ended without one where the next log's
// header follows its records (ended), or still being recorded (its records
// ran up to erased memory). A row of a kind that closes with a summary and
// carries none of these was stored before the ending was kept: how it ended
// is not known.
constexpr int16_t kLunchBreakByte = 0xFF;
constexpr int16_t kPartialLogMark = 0x100;
constexpr int16_t kClosedLogMark = 0x200;
constexpr int16_t kEndedLogMark = 0x400;
constexpr int16_t kRecordingLogMark = 0x800;
// A log of a full ring stored up to what is surely its own (its first
// page), where the memory did not show whether it ran on into older data:
// partial, and told as such rather than as damage. While its rest may still
// be on the instrument, not stored, kRestKeptLogMark goes with it in memory,
// and LogHeadInfo::RestKept holds how many bytes that rest was: no download
// tells "Complete" or clears the instrument without asking while a row of
// it carries the mark. The mark ends when the memory shows the rest gone
// (the place of the log's header holds other bytes, the memory erased, or a
// confirmed clear); a later download that stores the log whole replaces the
// row. The row keeps the mark in a column of its own, KeptRest, never in
// LunchBreak: the rest's bytes while the mark stands, their count negated
// once the rest is gone from the instrument (the library's copy of them
// holds them then), 0 or Null for none.
constexpr int16_t kFirstPageLogMark = 0x1000;
constexpr int16_t kRestKeptLogMark = 0x2000;
// The marks the LunchBreak column holds with the header's byte.
constexpr int32_t kLunchBreakMarks = 0x1FFF;
// The LunchBreak column of a header (its byte and marks, the rest kept aside).
constexpr int32_t LunchBreakColumn(int16_t lunchBreak)
{
    return lunchBreak & kLunchBreakMarks;
}
constexpr int16_t LunchBreakMarksOf(int64_t column)
{
    return static_cast<int16_t>(column & kLunchBreakMarks);
}
constexpr int32_t kRestKeptMaxBytes = 0x7FFFFFFF;
// The KeptRest column of a header: the bytes of a rest kept on the
// instrument (at least 1 while marked), -bytes of one that is gone from it.
constexpr int64_t KeptRestColumn(int16_t lunchBreak, int32_t restKept)
{
    if (lunchBreak & kRestKeptLogMark)
        return restKept > 0 ? restKept : 1;
    return restKept > 0 ? -int64_t(restKept) : 0;
}
// The marks of a row (LunchBreak and KeptRest as stored) as a header holds them.
constexpr int16_t MarksOfRow(int64_t lunchBreak, int64_t keptRest)
{
    return static_cast<int16_t>(LunchBreakMarksOf(lunchBreak) | (keptRest > 0 ? kRestKeptLogMark : 0));
}
constexpr int32_t RestKeptOfRow(int64_t keptRest)
{
    const int64_t b = keptRest < 0 ? -keptRest : keptRest;
    return static_cast<int32_t>(b > kRestKeptMaxBytes ? kRestKeptMaxBytes : b);
}
constexpr int16_t LunchBreakByteOf(int16_t lunchBreak)
{
    return static_cast<int16_t>(lunchBreak & kLunchBreakByte);
}

// How a log of a kind that closes with a summary ended, by its marks and its
// closing date (a row stored before the closed mark was kept says closed
// only by a date read; one without any mark says nothing).
enum class LogEnding { Closed, Recording, Ended, Partial, NotKnown };
constexpr LogEnding LogEndingOf(int16_t lunchBreak, double last)
{
    if (lunchBreak & kPartialLogMark)
        return LogEnding::Partial;
    if ((lunchBreak & kClosedLogMark) || last != kClearedDate)
        return LogEnding::Closed;
    if (lunchBreak & kEndedLogMark)
        return LogEnding::Ended;
    return (lunchBreak & kRecordingLogMark) ? LogEnding::Recording : LogEnding::NotKnown;
}

struct LogHeadInfo {
    QString Names;
    int32_t LogNo = 0;
    double Dates = kClearedDate;
    double Last = kClearedDate;
    QString UserID;
    QString StationID;
    QString SerialNo;
    QString FolderID;
    int32_t Interval = 0;
    int16_t Sampling = 0;
    int32_t Dcount = 0;
    int16_t LunchBreak = 0;
    // The bytes of a log's rest not stored: kept on the instrument while
    // kRestKeptLogMark stands, gone from it else (0: none).
    int32_t RestKept = 0;
    int32_t LEL_lo = 0;
    int32_t LEL_hi = 0;
    int32_t ppm_lo = 0;
    int32_t ppm_hi = 0;
    int32_t vol_lo = 0;
    int32_t vol_hi = 0;
};

struct GasInfoRecord {
    QString Name;
    float FullScale = kNoValue;
    float Desit = kNoValue;
    int16_t Point = -101;
    QString Unit;
    float Avr = kNoValue;
    float Max = kNoValue;
    float Min = kNoValue;
    double MaxDate = kClearedDate;
    double MinDate = kClearedDate;
    bool Enable = false;
    float Warning = kNoValue;
    float Alarm = kNoValue;
    float Stel = kNoValue;
    float Twa = kNoValue;
    float Ratio = kNoValue;
};

constexpr int kGasSlots = 6;     // gas 0 to 5; the accessors serve 0 to 4
constexpr int kServedGases = 5;

// Base of every record kind. The contract here is the interval trend's; a kind
// that departs overrides the member (see each kind's own class).
class LogRecord : public IGasListInfo {
public:
    LogRecord();
    virtual ~LogRecord();
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    QString Key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    int32_t SeqNo() const { return m_seqNo; }
    void setSeqNo(int32_t seqNo) { m_seqNo = seqNo; }
    clsInstrument* Instrument() const { return m_instrument; }
    void setInstrument(clsInstrument* instrument) { m_instrument = instrument; }
    bool Error() const { return m_error; }
    void setError(bool error) { m_error = error; }

    // Resets the record; the reference form clears Key, SeqNo and Error too.
    // A derived constructor runs its own ClearDatas (the base one runs here).
    virtual void ClearDatas();

    virtual QVariant GasBaseInfo(int item) const;
    // False when a value that is converted without a test cannot be converted
    // (or overflows its field); the field keeps its value then. Values that fail
    // an item's test, and items that are not stored, are ignored with True.
    virtual bool setGasBaseInfo(int item, const QVariant& value);

    // gas 0 to 4; Empty for any other gas, Null for an item outside 0 to 15.
    QVariant GasListInfo(int gas, int item) const override;
    virtual bool setGasListInfo(int gas, int item, const QVariant& value);

    // Decodes the log header at position of block and leaves position after it.
    // False when the header does not lie inside the block (or a folder cannot
    // be made); fields decoded before that keep their new values.
    virtual bool SetHeader(const QByteArray& block, int16_t& position);
    // Stores the log; False on a database or file failure (see LastError).
    virtual bool Update();
    // Fills the record from the Log_Head row of SeqNo; False on a failure.
    virtual bool ReLoad();
    // Removes what the decode wrote aside for a store that did not take it.
    virtual void DropDecodedFiles() {}

    // What the last failing Update or ReLoad met.
    QString LastError() const { return m_lastError; }

    // Direct views for the decoders and storing code of the kinds.
    const LogHeadInfo& HeadInfo() const { return m_head; }
    LogHeadInfo& HeadInfo() { return m_head; }
    // Slot 0 to 5 (clamped into range).
    const GasInfoRecord& GasSlot(int gas) const;
    GasInfoRecord& GasSlot(int gas);
    // The copy of DatabasePath taken by ClearDatas.
    QString RecordDatabasePath() const { return m_databasePath; }
    void setRecordDatabasePath(const QString& path) { m_databasePath = path; }

protected:
    // The start of a kind's store: the instrument must be set and the record's
    // database open in one transaction. False with LastError set otherwise.
    bool BeginStore(std::optional<DbConnectedTransaction>& tx);

    // The common reset: header values but LogNo, gas slots 0 to gasSlots - 1,
    // the database path. Identity (Key, SeqNo, Error) is left to the caller.
    void ResetHeadAndGases(int gasSlots = kServedGases);
    void setLastError(const QString& text) { m_lastError = text; }

    LogHeadInfo m_head;
    GasInfoRecord m_gas[kGasSlots];
    QString m_key;
    int32_t m_seqNo = 0;
    clsInstrument* m_instrument = nullptr;
    bool m_error = false;
    QString m_databasePath;
    QString m_lastError;
};
