#pragma once
// One interval trend or bar-hole measurement: decoded from the interval-trend
// ring of the memory image (samples straight into its trend data file, events
// held here), stored as a Log_Head row with its Interval_Event rows, and
// reloaded for the browse, print and viewer windows.
#include "LogCollection.h"
#include "LogRecord.h"

#include <QFile>

#include "TrendDataFile.h"
#include "TrendStore.h"
#include <QSqlDatabase>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct IntervalDigest;

// Events one log can hold: every 4-byte record of the 64 KiB ring makes at
// most one entry, so no log of the memory holds more.
constexpr int kIntervalEventCapacity = 0x10000 / 4;
constexpr int kIntervalSampleCapacity = 54001; // entries 0 to 54000

// One instant at which one or more gases had an event.
struct IntervalEvent {
    int32_t SeqNo = 0;
    double Datetimes = 0;
    float Code[kGasSlots] = { kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue };
    double BaseDate = 0;
    QString CommonData;
};

// One sample held in memory (after a reload, or from text lines).
struct IntervalSample {
    int32_t Index = 0;
    double Datetimes = 0;
    float Value[kServedGases] = { 0, 0, 0, 0, 0 };
    double StartTime = 0;
};

class clsInterval : public LogRecord {
public:
    clsInterval();

    void ClearDatas() override;

    bool Duplicate() const { return m_duplicate; }
    void setDuplicate(bool v) { m_duplicate = v; }

    // Header with the log name "iv..." and its trend folders.
    bool SetHeader(const QByteArray& block, int16_t& position) override;
    // Decodes the data record at pos (samples into trendFile, events into the
    // list) and moves pos past it (4 bytes, 20 for a station event), also when
    // a fault ends the record; False then, with DataFault naming a record that
    // cannot be placed (address: its position in bytes; reason 0 for a failed
    // write). DataCutsLog: that record moves the samples after it by an
    // amount not known (a value run of a gas the log lacks): the log ends
    // before it.
    bool SetData(const QByteArray& bytes, int16_t& pos, TrendFileWriter& trendFile);
    const UnreadRecord& DataFault() const { return m_dataFault; }
    // The size of the data record at pos: 20 for a station event, 4 otherwise.
    static int DataSize(const QByteArray& bytes, int pos);
    bool DataCutsLog() const { return m_dataCut; }
    // Decodes the trailer whose marker is at pos (averages, maxima, minima,
    // Last; the log is then closed, kClosedLogMark, whatever its dates hold)
    // and leaves pos after the Last date. False on a fault (a field past
    // the end of bytes, a trailer without end tag); the log then keeps none
    // of the trailer's values.
    bool SetTrailer(const QByteArray& bytes, int16_t& pos);
    // The closing date of the trailer at pos as the clock wrote it, without
    // taking the trailer; nullopt for none (DD DD, bytes that make no date)
    // or a trailer that cannot be read.
    std::optional<double> TrailerClockDate(const QByteArray& bytes, int16_t pos) const;
    // Whether the trailer at pos can be this log's own summary by what its
    // header says: its end not before start (the header's clock date), no
    // later than the samples decoded so far reach at the log's interval,
    // its peak dates inside the log. A header without a clock date agrees
    // only with a trailer without one. What cannot be read proves nothing.
    bool TrailerAgrees(const QByteArray& bytes, int16_t pos, std::optional<double> start) const;
    // Records the event of one gas (0 to 5); the index of the entry used, or
    // -1 when the list is full (the event is dropped) or the gas is out of range.
    int16_t AddEvents(int16_t gas, double when, int32_t code, double baseDate, const QString& commonData);


    // Stores the log under the trend store's rule (TrendStore.h): a log is
    // one log by what it holds.
    bool Update() override;
    bool ReLoad() override;
    // For the walk: the finished file of the samples decoded, placed by Update.
    void setPendingTrendFile(std::unique_ptr<FreshTrendFile> file) { m_pending = std::move(file); }
    void DropDecodedFiles() override { m_pending.reset(); }
    // Whether Log_Head already holds this log (same start, IDs and kind).
    // False (with the engine's text) when the test itself fails; a missing
    // database file answers "not stored".
    bool IntervalLogExists(bool& exists, QString* error = nullptr) const;
    bool IntervalLogExists(QSqlDatabase& db, bool& exists, QString* error = nullptr) const;
    int LogTypeOfLog() const;

    // Samples of gas 0 to 4 decoded so far; the bar-hole trailer flag.
    int32_t SampleCounter(int gas) const { return gas >= 0 && gas < kServedGases ? m_sampleCounter[gas] : 0; }
    // For a writer of the trend data file other than the decoder: the samples it wrote.
    void setSampleCounter(int gas, int32_t n)
    {
        if (gas >= 0 && gas < kServedGases)
            m_sampleCounter[gas] = n;
    }
    bool HasValues() const { return m_hasValues; }
    void setHasValues(bool v) { m_hasValues = v; }
    // A capacity (events or samples) was reached and the rest dropped.
    bool Truncated() const { return m_truncated; }
    // Stored up to a record that could not be read; the rest of the log was
    // not (kept in Log_Head.LunchBreak, read back by a reload).
    bool Partial() const { return (m_head.LunchBreak & kPartialLogMark) != 0; }
    void setPartial() { m_head.LunchBreak = static_cast<int16_t>(m_head.LunchBreak | kPartialLogMark); }
    // Of a full ring: stored up to the end of its first page, what is surely
    // its own; the bytes after it, which may be its rest, are kept on the
    // instrument (LogRecord.h, kRestKeptLogMark).
    void setRestKept(qint64 bytes)
    {
        m_head.LunchBreak = static_cast<int16_t>(m_head.LunchBreak | kFirstPageLogMark | kRestKeptLogMark);
        m_head.RestKept = static_cast<int32_t>(std::clamp<qint64>(bytes, 0, kRestKeptMaxBytes));
    }
    bool FirstPageOnly() const { return (m_head.LunchBreak & kFirstPageLogMark) != 0; }
    bool RestKept() const { return (m_head.LunchBreak & kRestKeptLogMark) != 0; }
    // Its records ran into the next log's header: it ended without its
    // closing summary (kept in Log_Head.LunchBreak like the partial mark).
    void setEnded() { m_head.LunchBreak = static_cast<int16_t>(m_head.LunchBreak | kEndedLogMark); }
    // Its records ran up to erased memory: still being recorded.
    void setRecording() { m_head.LunchBreak = static_cast<int16_t>(m_head.LunchBreak | kRecordingLogMark); }
    LogEnding Ending() const { return LogEndingOf(m_head.LunchBreak, m_head.Last); }
    // After a reload: the trend data file is missing or holds fewer samples
    // than the stored log counts.
    bool SamplesMissing() const { return m_samplesMissing; }
    // After a reload: the samples its trend file held where that is not the
    // count the log stored (none is shown then); -1 otherwise.
    int64_t WrongLengthSamples() const { return m_fileSamples; }
    int64_t ExpectedSamples() const { return m_fileExpected; }
    // The samples' file is no longer the one the reload opened, as it was:
    // what is read from it now is not this log's.
    bool FileChanged() const { return m_file && m_file->Changed(); }
    QString FileError() const { return m_file ? m_file->ErrorString() : QString(); }
    // After a reload: whether it shows the change points only (CondensedView
    // was on), and how many samples the trend data file holds; a reload
    // shows every sample of the file otherwise, however many. A reloaded log
    // holds none of its samples: each is read from the file where it is
    // needed (its samples cannot be changed then).
    bool Condensed() const { return m_condensed; }
    int64_t StoredSamples() const { return m_storedSamples; }
    // The samples of the log, whether held or condensed away.
    int64_t SampleTotal() const { return m_condensed ? m_storedSamples : m_dataCount; }

    int32_t DataCount() const { return m_dataCount; }
    void setDataCount(int32_t n); // 0 to 53,999 only
    int32_t ValueCount() const { return m_valueCount; }
    void setValueCount(int32_t n) { m_valueCount = n; }
    int32_t EventCount() const { return m_eventCount; }
    void setEventCount(int32_t n)
    {
        m_eventCount = n;
        changed();
    }
    double BaseDate() const { return m_baseDate; }
    void setBaseDate(double v) { m_baseDate = v; }

    // Sample n (0 to DataCount - 1): the OLE date 0 outside.
    double DateTimes(int32_t n) const;
    void setDateTimes(int32_t n, double when);
    double StartTime(int32_t n) const;
    void setStartTime(int32_t n, double when);
    // Gas 0 to 4 of sample n; Empty outside the samples held. A gas outside
    // 0 to 4 is an error: Null, with *ok false.
    QVariant GasValue(int gas, int32_t n, bool* ok = nullptr) const;
    bool setGasValue(int gas, int32_t n, const QVariant& value);
    // Event m (0 to EventCount - 1); gas 0 to 5 for GasEvent. An index inside
    // an EventCount set beyond the capacity is an error (*ok false).
    double EventDateTimes(int32_t m, bool* ok = nullptr) const;
    void setEventDateTimes(int32_t m, double when);
    QVariant GasEvent(int gas, int32_t m, bool* ok = nullptr) const;
    bool setGasEvent(int gas, int32_t m, const QVariant& value);
    QVariant ComEvent(int32_t m, bool* ok = nullptr) const;
    void setComEvent(int32_t m, const QString& text);

    // The next item of the time-ordered merge: n + 1 for sample n, -(m + 1)
    // for event m, 0 when both are used up.
    int32_t getOrder();
    // Samples and events the merge gives (DataCount and EventCount, or
    // fewer when fewer are held).
    int32_t OrderedSamples() const;
    int32_t OrderedEvents() const;

    // Told how far a pass over a long log's samples has come (the reload,
    // the digest, a graph's points): the window pumps its events there.
    TrendPassProgress Progress;
    // What the views need of every sample, from one pass over them (Progress
    // told), kept until the samples or events change.
    const IntervalDigest& Digest() const;
    // The digest kept now (none before Digest, or after a change): what a
    // view made from one asks, to know its rows are still this log's.
    const IntervalDigest* KeptDigest() const { return m_digest.get(); }
    std::shared_ptr<const IntervalDigest> SharedDigest() const
    {
        Digest();
        return m_digest;
    }
    // Calls each(n, date, values) for the samples from up to to in order
    // (read in large pieces from a reloaded log's file), until it returns
    // false; Progress told between pieces.
    void ForEachSample(int32_t from, int32_t to,
        const std::function<bool(int32_t n, double date, const float* values)>& each) const;
    // The same pass a piece at a time: each(first, count, dates, values),
    // kServedGases values a sample, for a pass that does little per sample.
    void ForEachSamplePiece(int32_t from, int32_t to,
        const std::function<bool(int32_t first, int32_t count, const double* dates, const float* values)>& each) const;
    // The pass of ForEachSamplePiece over every sample in parts read at
    // once, as TrendFileReader::ForEachPieceInParts makes it; false (nothing
    // passed) for samples not read so: held in memory, or condensed.
    bool ForEachSamplePieceInParts(const std::vector<int32_t>& starts, int32_t lead,
        const std::function<bool(int part, int32_t first, int32_t count, const double* dates, const float* values)>& each,
        const std::function<bool(int part)>& settle) const;
    // Of the samples the log holds (a condensed log's: those its file
    // stores), in their order, how many come before the first dated past
    // lastSecond.
    int64_t StoredSamplesUpTo(qint64 lastSecond) const;
    // The dates of the samples named (ascending) as DateTimes gives them,
    // a reloaded log's read together; false when its file could not be read.
    bool DatesOf(const std::vector<int32_t>& samples, std::vector<double>& dates) const;
    void setGetOrder(int32_t k) { m_sampleCursor = m_eventCursor = k; }

    int32_t SerchDatas(double when, int32_t start) const;
    int32_t SerchEvent(double when, int32_t start) const;
    int32_t SerchValue(double when) const;

    // Direct access for the text-line form (grows the list up to its capacity;
    // nullptr past it).
    IntervalSample* SampleEntry(int32_t n);
    IntervalEvent* EventEntry(int32_t m);

    // The text-line form: header (AD), gas statistics (AE-AI), data lines
    // (A0-A7; compressed for a continuation line), gases 4 and 5 (AC).
    bool SetDataAD(const QString& line, bool testFlag);
    bool SetDataAE(const QString& line, bool testFlag);
    bool SetDataA0(const QString& line, bool testFlag, bool compressed);
    bool SetDataAC(const QString& line, bool testFlag);
    // Sets gas gasNo (0 to 4) of the sample dated exactly dates (the last such,
    // or a new one of -101 values); its index, or -1 when the list is full or
    // the gas is out of range (the sample is found or made and dated first).
    int32_t AddValue(int16_t gasNo, double dates, float value);
    // Whether newEvent takes the place of curEvent in a data cell.
    static bool priorityEvent(int32_t newEvent, float curEvent);
    // A reading text: a number, or OVE/MAX/MIN of the gas slot's full scale,
    // maximum, minimum; 0 otherwise. *ok false when the slot is needed and
    // gasNo is not 0 to 5.
    float ScaleFromText(int16_t gasNo, const QString& text, bool* ok = nullptr) const;
    QString LastDataCode() const { return m_lastDataCode; }

private:
    // A trailer read without being taken.
    struct TrailerRead {
        GasInfoRecord gases[kGasSlots];
        bool hasValues = false;
        double last = 0;
        std::optional<double> clockLast;
        int end = 0;
    };
    bool readTrailer(const QByteArray& bytes, int16_t pos, TrailerRead& out) const;
    void textLineFailure(const QString& what);
    // Sample n (0 to DataCount - 1) as held or read from the file; false outside.
    bool sampleOf(int32_t n, IntervalSample& s) const;
    double dateOf(int32_t n) const;
    // The record of a reloaded log's file that holds sample n (of those held).
    int64_t recordOf(int32_t n) const;
    // The samples or events change: what was worked out of them goes.
    void changed() { m_digest.reset(); }
    // Reads the samples of the trend file at path (condensed when asked):
    // false with LastError set.
    bool openSamples(const QString& path, bool condensed, int64_t limit);
    // Sample n below limit, the list grown to hold it; nullptr outside.
    IntervalSample* sampleSlot(int32_t n, int32_t limit);
    const IntervalEvent* eventAt(int32_t m, bool* ok) const;
    static TrendEventRow eventRowOf(const IntervalEvent& e);
    int32_t decodedSamples() const;
    // A file written in place by another writer holds the samples decoded.
    bool checkFileCount(const QString& trendFile);
    // The Log_Head row under seq and, when fresh, the samples held.
    bool writeRows(QSqlDatabase& db, int32_t seq, bool fresh, QString& error);
    // The events held, as Interval_Event stores them.
    std::vector<TrendEventRow> eventRows() const;

    bool m_duplicate = false;
    int32_t m_sampleCounter[kServedGases] = { 0, 0, 0, 0, 0 };
    bool m_hasValues = false;
    bool m_runValues = false; // a value run of readings (no fill pattern) was decoded
    bool m_truncated = false;
    bool m_samplesMissing = false;
    int64_t m_fileSamples = -1;
    int64_t m_fileExpected = 0;
    bool m_condensed = false;
    int64_t m_storedSamples = 0;
    std::vector<IntervalEvent> m_events;
    // Per gas, the events without its code, by instant, in their order: where
    // AddEvents puts a code (the last of them). Built for m_openEventsOf
    // events; -1 once an entry was handed out to be changed.
    std::unordered_map<double, std::vector<int32_t>> m_openEvents[kGasSlots];
    int32_t m_openEventsOf = -1;
    void indexOpenEvents(int32_t used);
    std::vector<IntervalSample> m_samples;
    // After a reload: the trend data file the samples are read from, and
    // (condensed) the runs of its records shown, by first sample.
    struct KeptRun {
        int32_t first = 0; // sample index of the run's first record
        int64_t record = 0;
    };
    std::unique_ptr<TrendFileReader> m_file;
    std::vector<KeptRun> m_kept;
    mutable std::shared_ptr<const IntervalDigest> m_digest;
    int32_t m_dataCount = 0;
    int32_t m_eventCount = 0;
    int32_t m_valueCount = 0;
    double m_baseDate = 0;
    int32_t m_sampleCursor = 0;
    int32_t m_eventCursor = 0;
    QString m_lastDataCode;
    UnreadRecord m_dataFault;
    bool m_dataCut = false;
    // The samples decoded, in a finished file not yet in its place.
    std::unique_ptr<FreshTrendFile> m_pending;
};

class clsIntervals : public LogCollection<clsInterval> {
public:
    // Takes one text line (slash lines carry an id and code, continuation lines
    // a run of readings for the previous line's log and code).
    bool SetDatas(const QString& line, bool testFlag);
    // A level text: a number, or OVE/WAR/ALR/STE/TWA/MAX/MIN of the record's
    // gas; 0 otherwise and for a gas outside 0 to 4.
    static float LevelFromText(const clsInterval& record, int16_t gasNo, const QString& text);

protected:
    // Walks the interval-trend ring of the image and decodes every log,
    // each log's samples into a fresh trend data file that Update puts in its
    // place. A log whose header cannot be read is marked in error (not
    // stored, its old file kept) and noted as unread. A data record that
    // moves no later sample is noted and the log kept without it; damage of
    // unknown extent (a record cut by its page's end, a value run of a gas
    // the log lacks, a summary that cannot be read) ends the log there: it is
    // kept as partial, and the damage and the rest of the log are noted.
    // Erased memory where a record would begin ends a log still being
    // recorded; a page that begins erased but holds data further on, and an
    // erased page where the ring holds more than one run of them, cut the log
    // that runs into them instead. The walk goes on; after it, every page
    // that holds data and that no log read is noted (but for what is left
    // of a log the ring wrote over, behind a gap that is the writer's
    // erase-ahead). A header whose layout is none the instrument writes is
    // noted and makes no log; in a full ring without an erased page, what
    // lies before the first header is noted and each log without its summary
    // is partial. False when
    // the ring holds nothing, the image cannot serve the walk, or a file
    // cannot be written.
    bool WalkImage(const DumpImage& image) override;
    void OnAdd(clsInterval& record) override { record.setError(false); }
    bool KeepsUnkeyedOnClear() const override { return true; }

private:
    friend class IntervalWalk;

    QString m_prevLogId;
    QString m_prevCode;
};
