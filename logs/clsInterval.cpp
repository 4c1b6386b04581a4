/*
 * Turns the bytes of one interval or bar-hole log into samples and events, stores them and reads
 * them back for viewing. SetHeader must come first, since SetData takes gas names, decimals, start
 * and interval from the header; SetData then sends sample values to a TrendFileWriter and collects
 * events in m_events, and SetTrailer closes the log. Update stores the decoded log, while ReLoad
 * puts m_file in place of m_samples. The accessors read samples through sampleOf or
 * ForEachSamplePiece, which hide whether these lie in memory, in the file or in condensed runs of
 * it.
 */
#include "clsInterval.h"

#include "IntervalRing.h"

#include "BinaryLogHeader.h"
#include "Database.h"
#include "DateFormat.h"
#include "DbStatement.h"
#include "IntervalDigest.h"
#include "Globals.h"
#include "LogHeadRow.h"
#include "Numeric.h"
#include "OleDate.h"
#include "RegularFile.h"
#include "SafeSave.h"
#include "SmallRoutines.h"
#include "TrendDataFile.h"
#include "TrendStore.h"
#include "ValueCodes.h"
#include "clsInstrument.h"
#include "modBinaryDump.h"

#include <QBitArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kStationCode = -182;

// OLE dates count in days, so seconds are divided down first: 21600 seconds add 0.25.
double addSeconds(double ole, double seconds)
{
    return ole + seconds / kSecondsPerDay;
}

// A value word decoded with the gas's decimals; false when it fits no Single
// (decimals that the header never set).
bool valueOfWord(int word, int point, float& out)
{
    // Sentinel words are looked up before any scaling, for their code is the value itself and must
    // not be shifted by the decimals. Other words are scaled: 209 with Point 1 gives 20.9.
    const int code = DumpSentinel(static_cast<quint8>(word >> 8), static_cast<quint8>(word & 0xFF));
    if (code != 0) {
        out = static_cast<float>(code);
        return true;
    }
    const double v = word / PowerOfTen(point);
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(v);
    return true;
}

bool isFillPattern(int word)
{
    return word == 0xDDDD || word == 0xFEFE || word == 0xFFFF;
}

bool execIntervalOrFail(DbStatement& q, QString& error)
{
    if (q.exec())
        return true;
    error = DbEngineText(q.lastError());
    return false;
}

} // namespace

clsInterval::clsInterval()
{
    clsInterval::ClearDatas();
}

void clsInterval::ClearDatas()
{
    LogRecord::ClearDatas();
    m_pending.reset();
    m_dataCount = 0;
    m_eventCount = 0;
    m_duplicate = false;
    for (int32_t& c : m_sampleCounter)
        c = 0;
    m_hasValues = false;
    m_runValues = false;
    m_truncated = false;
    m_samplesMissing = false;
    // -1 means that no file of a wrong length was met; ReLoad puts the record count here when it
    // turns such a file down.
    m_fileSamples = -1;
    m_condensed = false;
    m_storedSamples = 0;
    m_file.reset();
    m_kept.clear();
    changed();
}

bool clsInterval::SetHeader(const QByteArray& block, int16_t& position)
{
    HeaderDecodeOptions options;
    options.namePrefix = QStringLiteral("iv");
    options.area = MemoryAreaKind::IntervalTrends;
    return DecodeBinaryLogHeader(block, position, *this, options);
}

// Finds the event through m_openEvents, which lists, per gas and instant, the events that still
// lack that gas's code. Say gas 0 reports at some instant: event 0 is made and listed for the
// other gases. Gas 1 at the same instant joins event 0. A second code of gas 0 then finds no open
// event and makes event 1. Returns the event's index, or -1 for a gas out of range or a full list.
int16_t clsInterval::AddEvents(
    int16_t gas, double when, int32_t code, double baseDate, const QString& commonData)
{
    if (gas < 0 || gas >= kGasSlots)
        return -1;
    // The code joins the last event of the same instant that lacks this
    // gas's code, found in the open events rather than by a pass over all.
    const int32_t used = qBound<int32_t>(0, m_eventCount, static_cast<int32_t>(m_events.size()));
    // The index is good only for the event count it was built at. EventEntry sets the mark to -1,
    // because its caller may alter codes or dates, and that forces a rebuild here.
    if (m_openEventsOf != used)
        indexOpenEvents(used);
    std::vector<int32_t>& open = m_openEvents[gas][when];
    const bool fresh = open.empty();
    int32_t index = fresh ? -1 : open.back();
    if (fresh) {
        if (m_eventCount < 0 || m_eventCount >= kIntervalEventCapacity) {
            m_truncated = true;
            return -1;
        }
        index = m_eventCount;
        IntervalEvent* e = EventEntry(index);
        // The slot may have held an event before the record was cleared, so old codes are wiped
        // before the new one is set.
        for (int g = 0; g < kServedGases; ++g)
            e->Code[g] = kNoValue;
        ++m_eventCount;
    }
    changed();
    IntervalEvent& e = m_events[static_cast<size_t>(index)];
    e.Datetimes = when;
    e.Code[gas] = static_cast<float>(code);
    e.BaseDate = baseDate;
    e.CommonData = commonData;
    if (fresh) {
        // Listing waits until the new code is set, so the event is not offered to its own gas
        // again.
        for (int g = 0; g < kGasSlots; ++g)
            if (e.Code[g] == kNoValue)
                m_openEvents[g][when].push_back(index);
    } else if (e.Code[gas] != kNoValue) {
        m_openEvents[gas][when].pop_back();
    }
    // The index was updated in step with the event, so the mark that EventEntry reset is put back;
    // otherwise each new event would cause a full rebuild.
    m_openEventsOf = qBound<int32_t>(0, m_eventCount, static_cast<int32_t>(m_events.size()));
    return static_cast<int16_t>(index);
}

// Events go in by rising index, so the back of each list is the newest one, which AddEvents takes.
void clsInterval::indexOpenEvents(int32_t used)
{
    for (auto& open : m_openEvents)
        open.clear();
    for (int32_t i = 0; i < used; ++i) {
        const IntervalEvent& e = m_events[static_cast<size_t>(i)];
        for (int g = 0; g < kGasSlots; ++g)
            if (e.Code[g] == kNoValue)
                m_openEvents[g][e.Datetimes].push_back(i);
    }
    m_openEventsOf = used;
}

int clsInterval::DataSize(const QByteArray& bytes, int pos)
{
    return IntervalRecordSize(bytes, pos);
}

// Decodes one record at pos. The first two bytes form a word, the third holds the gas in its low
// four bits and the record kind in its top bit, the fourth a repeat count or a status code. A
// value run adds to the gas's sample counter, and events are timed by that counter, so records
// must come in their stored order. pos moves past the record even when the result is false, so a
// caller can go on to the next one unless m_dataCut is set.
bool clsInterval::SetData(const QByteArray& bytes, int16_t& pos, TrendFileWriter& trendFile)
{
    m_dataFault = UnreadRecord();
    m_dataCut = false;
    const int p = pos;
    // Keeps the first reason given for a record, and returns false so that the result can go
    // straight into ok.
    auto fault = [this, p](int reason, const QString& detail = QString()) {
        if (m_dataFault.reason == 0)
            m_dataFault = UnreadRecord { p, reason, detail };
        return false;
    };
    int b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    if (!ReadByteAt(bytes, p, b0) || !ReadByteAt(bytes, p + 1, b1) || !ReadByteAt(bytes, p + 2, b2)
        || !ReadByteAt(bytes, p + 3, b3)) {
        pos = static_cast<int16_t>(p + 4);
        return fault(UnreadReason::PastPage);
    }
    const int word = b0 * 256 + b1;
    const int gasNo = b2 & 0x0F;
    int step = 4;
    bool ok = true;

    if (b2 & 0x80) {
        // Value run: the gas had this value for count samples.
        float value = 0;
        if (gasNo > 4 || m_gas[gasNo].Name.isEmpty()) {
            // The samples of some gas, but of which is not known: any gas's
            // later samples could lie after them, so the log ends here.
            m_dataCut = true;
            ok = fault(UnreadReason::UnknownGas, QString::number(gasNo + 1));
        } else if (!valueOfWord(word, m_gas[gasNo].Point, value)) {
            // The run's length is known: its samples stay unwritten and the
            // gas's later samples keep their own times.
            m_sampleCounter[gasNo] += b3;
            ok = fault(UnreadReason::Samples);
        } else {
            if (b3 > 0 && !isFillPattern(word))
                m_runValues = true;
            // Sample n lies n intervals after the start, so the first one is a full interval in.
            // With an interval of 60 and a counter at 10, a run of 3 writes samples 11 to 13 at
            // 660, 720 and 780 seconds. Each gas counts by itself.
            for (int k = 1; k <= b3 && ok; ++k) {
                const int32_t n = ++m_sampleCounter[gasNo];
                const double when = addSeconds(m_head.Dates, static_cast<double>(n) * m_head.Interval);
                // A failed write ends the run without a call to fault(), so it leaves no reason of
                // its own in m_dataFault.
                ok = trendFile.Put(n, static_cast<int16_t>(gasNo + 1), value, when);
            }
        }
    } else {
        const int32_t code = DecodeStatusCode(QString::number(b3));
        if (code == kStationCode)
            step = 20;
        QString common;
        if (code == kStationCode) {
            const auto text = DumpText(bytes, p + 4, 16);
            if (text)
                common = *text;
            else
                ok = fault(UnreadReason::PastPage);
        }
        int first = gasNo, last = gasNo;
        // Gas 15 addresses slots 0 to 4 together: the event is entered for each of them that has a
        // name, and missing channels are passed over without a fault.
        if (gasNo == 15) {
            first = 0;
            last = 4;
        } else if (ok && gasNo >= kServedGases) {
            // The sixth channel has no event column: its event is named, never
            // dropped unseen; a channel the log lacks is named as such.
            const bool named = gasNo < kGasSlots && !m_gas[gasNo].Name.isEmpty();
            ok = fault(named ? UnreadReason::UnkeptGas : UnreadReason::UnknownGas, QString::number(gasNo + 1));
        }
        for (int g = first; g <= last && ok; ++g) {
            // With code -175, slot 0 takes the event even when it has no name, provided slot 4 has
            // one.
            const bool range175 = code == -175 && g == 0 && !m_gas[4].Name.isEmpty();
            if (m_gas[g].Name.isEmpty() && !range175) {
                // one gas named: a channel this log does not have
                if (gasNo != 15)
                    ok = fault(UnreadReason::UnknownGas, QString::number(gasNo + 1));
                continue;
            }
            // An offset up to 900 seconds is used as it stands; a larger one keeps only its
            // remainder within an interval, so 1000 at interval 60 becomes 40. Interval 0 is
            // refused first, as the remainder would divide by zero.
            int offset = word;
            if (offset > 900) {
                if (m_head.Interval == 0) {
                    ok = fault(UnreadReason::Offset, QString::number(word));
                    break;
                }
                offset %= m_head.Interval;
            }
            // The event is timed from the samples its own gas has had so far: 10 samples at
            // interval 60 and an offset of 15 give 615 seconds after the start.
            const int32_t counter = g < kServedGases ? m_sampleCounter[g] : 0;
            const double when
                = addSeconds(m_head.Dates, static_cast<double>(counter) * m_head.Interval + offset);
            if (AddEvents(static_cast<int16_t>(g), when, code, m_head.Dates, common) < 0)
                ok = fault(UnreadReason::EventList, QString::number(kIntervalEventCapacity));
        }
    }
    pos = static_cast<int16_t>(p + step);
    return ok;
}

// Walks the summary after its four leading bytes. Each gas block takes 19 bytes: tag, average,
// maximum and its date, minimum and its date, that is 1+2+2+6+2+6. Tag 0x26 or 0x66 ends the
// blocks, and the six-byte closing date follows. Results go into out alone, so TrailerClockDate
// can use the same walk without changing the log.
bool clsInterval::readTrailer(const QByteArray& bytes, int16_t pos, TrailerRead& out) const
{
    // Read into copies: a trailer that cannot be read whole leaves none of
    // its values on the log.
    for (int g = 0; g < kGasSlots; ++g)
        out.gases[g] = m_gas[g];
    out.hasValues = m_hasValues;
    // the summary's shape as every reader of the ring takes it
    if (IntervalSummaryEnd(bytes, pos) < 0)
        return false;
    int p = pos + 4;
    int gas = 0;
    for (;;) {
        int tag = 0;
        if (!ReadByteAt(bytes, p, tag))
            return false;
        if (tag == 0x26 || tag == 0x66)
            break;
        if (tag >= 0x20 && tag <= 0x25)
            gas = tag - 0x20;
        else if (tag >= 0x60 && tag <= 0x65)
            gas = tag - 0x60;
        GasInfoRecord& g = out.gases[gas];
        int avr = 0, max = 0, min = 0;
        if (!ReadWordBE(bytes, p + 1, avr) || !ReadWordBE(bytes, p + 3, max)
            || !ReadWordBE(bytes, p + 11, min))
            return false;
        const auto maxDate = DumpDate(bytes, p + 5);
        const auto minDate = DumpDate(bytes, p + 13);
        if (!maxDate || !minDate)
            return false;
        if (!valueOfWord(avr, g.Point, g.Avr) || !valueOfWord(max, g.Point, g.Max)
            || !valueOfWord(min, g.Point, g.Min))
            return false;
        // Only bar-hole logs take this mark from the summary. One word other than fill, in any
        // gas, is enough, and a mark set earlier stays, since hasValues starts from m_hasValues.
        if (m_head.Sampling == 1 && (!isFillPattern(avr) || !isFillPattern(max) || !isFillPattern(min)))
            out.hasValues = true;
        int d0 = 0;
        // DD DD in the first two bytes means no date: kClearedDate is stored in place of what
        // DumpDate made of the bytes.
        ReadWordBE(bytes, p + 5, d0);
        g.MaxDate = d0 == 0xDDDD ? kClearedDate : *maxDate;
        ReadWordBE(bytes, p + 13, d0);
        g.MinDate = d0 == 0xDDDD ? kClearedDate : *minDate;
        p += 19;
    }
    p += 1;
    const auto last = DumpDate(bytes, p);
    int d0 = 0;
    if (!last || !ReadWordBE(bytes, p, d0))
        return false;
    // A date of the clock, or none (DD DD, or bytes that make no date).
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    ReadByteAt(bytes, p, y);
    ReadByteAt(bytes, p + 1, mo);
    ReadByteAt(bytes, p + 2, d);
    ReadByteAt(bytes, p + 3, h);
    ReadByteAt(bytes, p + 4, mi);
    ReadByteAt(bytes, p + 5, se);
    double clock = 0;
    // The year byte counts from 2000, so 24 gives 2024. clockLast stays empty where DateSerialOle
    // rejects the parts, while out.last still takes DumpDate's reading.
    out.clockLast = d0 != 0xDDDD && DateSerialOle(2000 + y % 100, mo, d, h, mi, se, clock)
        ? std::optional<double>(clock)
        : std::nullopt;
    p += 6;
    // SetTrailer hands the end back as int16_t, so an end past 32767 is refused before any value
    // is taken over.
    if (p > std::numeric_limits<int16_t>::max())
        return false;
    out.last = d0 == 0xDDDD ? kClearedDate : *last;
    out.end = p;
    return true;
}

// All or nothing: values reach the log only once the whole summary has been read, and pos stays
// put on false. The closing is noted as a bit in LunchBreak, whose other bits the OR keeps.
bool clsInterval::SetTrailer(const QByteArray& bytes, int16_t& pos)
{
    TrailerRead t;
    if (!readTrailer(bytes, pos, t))
        return false;
    m_head.Last = t.last;
    m_head.LunchBreak = static_cast<int16_t>(m_head.LunchBreak | kClosedLogMark);
    for (int g = 0; g < kGasSlots; ++g)
        m_gas[g] = t.gases[g];
    m_hasValues = t.hasValues;
    pos = static_cast<int16_t>(t.end);
    return true;
}

// Empty both for a summary that does not read and for one without a clock date.
std::optional<double> clsInterval::TrailerClockDate(const QByteArray& bytes, int16_t pos) const
{
    TrailerRead t;
    return readTrailer(bytes, pos, t) ? t.clockLast : std::nullopt;
}

// Needs the sample counters that SetData builds up, so it belongs after the log's records. Without
// a start, an end or a positive interval the last test is left out and the agreement of the
// summary's dates decides.
bool clsInterval::TrailerAgrees(const QByteArray& bytes, int16_t pos, std::optional<double> start) const
{
    if (!IntervalSummaryDatesAgree(bytes, pos, start))
        return false;
    const auto end = IntervalSummaryClockEnd(bytes, pos);
    if (!start || !end || m_head.Interval <= 0)
        return true;
    // no later than its samples reach
    int32_t samples = 0;
    for (int g = 0; g < kServedGases; ++g)
        samples = qMax(samples, m_sampleCounter[g]);
    // One interval is allowed beyond the longest gas, since a log can end before its next sample
    // falls due: 10 samples at 60 seconds permit an end up to 660 seconds after the start, plus
    // kLogClockSlack.
    return *end <= addSeconds(*start, (static_cast<double>(samples) + 1) * m_head.Interval) + kLogClockSlack;
}

// ---------------------------------------------------------------- storing

int clsInterval::LogTypeOfLog() const
{
    return m_head.Sampling == 0 ? LogType::IntervalTrend : LogType::BarHole;
}

// A database that is not there yet holds no log, so the result is true with exists false. False
// means the question could not be answered, and exists says nothing then.
bool clsInterval::IntervalLogExists(bool& exists, QString* error) const
{
    exists = false;
    if (!QFileInfo::exists(m_databasePath))
        return true;
    DbConnection connection(m_databasePath);
    if (!connection.isOpen()) {
        if (error)
            *error = connection.errorText();
        return false;
    }
    return IntervalLogExists(connection.db(), exists, error);
}

bool clsInterval::IntervalLogExists(QSqlDatabase& db, bool& exists, QString* error) const
{
    // Three outcomes: empty for an error, a negative number for no such log, otherwise the log was
    // found.
    const auto found = FindStoredLog(db, *this, LogTypeOfLog(), error);
    if (!found)
        return false;
    exists = *found >= 0;
    return true;
}

// True means that nothing went wrong, not that rows were written: a bar-hole log without readings
// or a log in error also ends with true. With m_pending the work is handed to
// StoreTrendLogCommitted; without it the rows are written here in one transaction.
bool clsInterval::Update()
{
    setLastError(QString());
    // A log that is not stored leaves no file aside once its store ends.
    const auto dropAside = qScopeGuard([this] { m_pending.reset(); });
    // A bar-hole log holds values by its summary or by the readings decoded:
    // one with readings is stored whatever its summary holds (fill words as
    // the instrument wrote them), also while it is still being measured, so
    // that the next download brings it up to date. Only a log with neither
    // is no log to store.
    if (m_head.Sampling == 1 && !m_hasValues && !m_runValues)
        return true;
    // a log that was not read whole is never stored
    if (m_error)
        return true;
    if (!m_instrument) {
        setLastError(QStringLiteral("no instrument"));
        return false;
    }
    QString error;
    if (!m_pending) {
        // Samples written by another writer into the log's own file: stored
        // once, as it stands.
        DbConnection connection(m_databasePath);
        if (!connection.isOpen()) {
            setLastError(connection.errorText());
            return false;
        }
        QSqlDatabase& db = connection.db();
        // The check for a stored log, the new number and the rows share one transaction, so each
        // early return leaves the lot uncommitted.
        DbTransaction transaction(db);
        if (!transaction.isActive()) {
            setLastError(transaction.errorText());
            return false;
        }
        bool exists = false;
        if (!IntervalLogExists(db, exists, &error)) {
            setLastError(error);
            return false;
        }
        if (exists)
            return true;
        const int32_t seq = NextSeqNo(db, QStringLiteral("Log_Head"), &error);
        if (seq <= 0 || !checkFileCount(TrendFilePath(m_head.FolderID, m_head.Names))
            || !writeRows(db, seq, true, error) || !InsertTrendEvents(db, seq, eventRows(), error)) {
            // checkFileCount reports through setLastError and the other steps through error, so
            // both are looked at before the engine's last message.
            setLastError(!error.isEmpty()    ? error
                    : !LastError().isEmpty() ? LastError()
                                             : DbEngineText(db.lastError()));
            return false;
        }
        if (!transaction.commit()) {
            setLastError(transaction.errorText());
            return false;
        }
        return true;
    }

    DecodedTrendLog log;
    log.types = LogTypeOfLog();
    // Only lent: m_pending keeps ownership, and dropAside resets it after the store has returned.
    log.file = m_pending.get();
    log.samples = decodedSamples();
    log.closes = true;
    log.events = eventRows();
    log.writeRows = [this](QSqlDatabase& db, int32_t seq, bool fresh, QString& e) {
        return writeRows(db, seq, fresh, e);
    };
    if (!StoreTrendLogCommitted(m_databasePath, *this, log, error)) {
        setLastError(error);
        return false;
    }
    return true;
}

TrendEventRow clsInterval::eventRowOf(const IntervalEvent& e)
{
    TrendEventRow r;
    r.when = DbDate(e.Datetimes).toString();
    r.baseDate = DbDate(e.BaseDate).toString();
    for (int g = 0; g < kServedGases; ++g)
        r.code[g] = static_cast<int>(std::lround(e.Code[g]));
    r.common = DbText(e.CommonData).toString();
    return r;
}

// The longest gas sets the length, because the gases share the file's records: counters of 120,
// 118 and 0 make 120 records.
int32_t clsInterval::decodedSamples() const
{
    int32_t decoded = 0;
    for (int32_t n : m_sampleCounter)
        decoded = qMax(decoded, n);
    return decoded;
}

bool clsInterval::checkFileCount(const QString& trendFile)
{
    int64_t records = 0;
    if (!m_head.Names.isEmpty()) {
        // The log's file: a regular file (never a link) holding exactly the
        // samples decoded, or none for a log without samples.
        QFileInfo info(trendFile);
        // isSymLink is asked by itself because exists() follows a link and is false for one whose
        // target is gone.
        if (info.isSymLink() || (info.exists() && !info.isFile())) {
            setLastError(info.filePath() + QStringLiteral(": not a trend data file"));
            return false;
        }
        if (info.exists())
            records = TrendRecordCount(info.size());
    }
    if (records != decodedSamples()) {
        setLastError(QStringLiteral("the trend data file holds %1 records where %2 samples were decoded")
                         .arg(records)
                         .arg(decodedSamples()));
        return false;
    }
    return true;
}

// Writes the head row and, for a fresh log, the samples held in m_samples; those that SetData sent
// to a trend file get no rows here. Dcount is samples plus events, 1200 and 7 giving 1207, and
// ReLoad subtracts the events again to check the file. The sum is made in 64 bits so that an
// overflow is seen.
bool clsInterval::writeRows(QSqlDatabase& db, int32_t seq, bool fresh, QString& error)
{
    const int64_t dcount = int64_t(decodedSamples()) + qMax(0, m_eventCount);
    if (dcount > std::numeric_limits<int32_t>::max()) {
        error = QStringLiteral("Dcount overflow");
        return false;
    }
    m_head.Dcount = static_cast<int32_t>(dcount);
    m_seqNo = seq;

    LogHeadRowValues row = LogHeadRowFromRecord(*this, LogTypeOfLog());
    row.seqNo = seq;
    row.last = m_head.Last;
    if (!InsertLogHeadRow(db, *this, row, &error))
        return false;

    const int32_t samples = qBound<int32_t>(0, m_dataCount, static_cast<int32_t>(m_samples.size()));
    if (!fresh || samples <= 0)
        return true;
    SeqNoRun seqNos(db, QStringLiteral("Interval_Data"), SeqNoRun::Start::Table, samples);
    DbStatement q = DbFastPrepared(db,
        QStringLiteral("Insert Into Interval_Data(SeqNo,RelNo,Datetimes,EvtTime,"
                       "Gas1Value,Gas2Value,Gas3Value,Gas4Value) Values (?,?,?,?,?,?,?,?);"));
    for (int32_t n = 0; n < samples; ++n) {
        const IntervalSample& s = m_samples[static_cast<size_t>(n)];
        const int32_t dataSeq = seqNos.Take(&error);
        if (dataSeq <= 0)
            return false;
        // SeqNo is the row's own number and RelNo the log's; the binds must follow the order of
        // the columns.
        q.addBindValue(dataSeq);
        q.addBindValue(seq);
        q.addBindValue(DbDate(s.Datetimes));
        q.addBindValue(DbDate(s.StartTime));
        for (int g = 0; g < 4; ++g)
            q.addBindValue(DbSingle(s.Value[g]));
        if (!execIntervalOrFail(q, error))
            return false;
    }
    return true;
}

std::vector<TrendEventRow> clsInterval::eventRows() const
{
    std::vector<TrendEventRow> rows;
    const int32_t events = qBound<int32_t>(0, m_eventCount, static_cast<int32_t>(m_events.size()));
    for (int32_t m = 0; m < events; ++m)
        rows.push_back(eventRowOf(m_events[static_cast<size_t>(m)]));
    return rows;
}

// ---------------------------------------------------------------- reload

bool clsInterval::ReLoad()
{
    // A missing database file or head row is no failure by itself. The order of the steps matters:
    // the head row gives the file's name, the start date that selects the events, and Dcount,
    // against which the file is checked once the events are counted.
    setLastError(QString());
    m_samplesMissing = false;
    m_fileSamples = -1;
    // The setting is copied, since m_condensed must go on describing how m_file was opened if
    // CondensedView changes later.
    m_condensed = CondensedView;
    m_storedSamples = 0;
    int32_t eventsRead = 0;
    if (QFileInfo::exists(m_databasePath)) {
        DbConnection connection(m_databasePath);
        if (!connection.isOpen()) {
            setLastError(connection.errorText());
            return false;
        }
        QSqlDatabase& db = connection.db();
        QSqlRecord row;
        bool found = false;
        QString error;
        if (!SelectLogHeadRow(db, m_seqNo, row, found, &error)) {
            setLastError(error);
            return false;
        }
        if (found)
            ReadLogHeadColumns(row, *this, 1, HeadColumnsLast | HeadColumnsRanges | HeadColumnsDcount);

        // Samples: none is held, each is read from the file where a view
        // needs it; condensed, one pass over the file finds the change
        // points. A stored log longer than the instrument's capacity is
        // shown whole.
        m_samples.clear();
        m_samples.shrink_to_fit();
        m_file.reset();
        // openSamples appends runs to m_kept, so those of an earlier load must be gone before it
        // is called.
        m_kept.clear();
        changed();
        int32_t stored = 0;
        int64_t records = 0;
        if (!m_head.Names.isEmpty()) {
            // A link out of the data folder is never read, and the user is
            // told why; a missing file reads as missing samples.
            const QString refusal = TrendFileRefusal(m_head.FolderID, m_head.Names);
            if (!refusal.isEmpty()) {
                setLastError(refusal);
                return false;
            }
            const QString path = ReadableTrendFilePath(m_head.FolderID, m_head.Names);
            if (PathKindOf(path) != PathKind::Missing) {
                // About as long as the log can be: what was stored of it, or
                // what the instrument holds where that is more (a file a
                // little past that still opens whole). A far longer file is
                // not this log's and is never read.
                const int64_t limit = std::min<int64_t>(std::numeric_limits<int32_t>::max(),
                    2 * std::max<int64_t>(m_head.Dcount, kIntervalSampleCapacity));
                if (!openSamples(path, m_condensed, limit))
                    return false;
                // records counts the whole file, stored only what the view shows: 50000 records
                // condensed to 300 samples give 50000 and 300. The check against Dcount further
                // down needs the first.
                records = m_file->Records();
                stored = m_dataCount;
            }
        }
        m_dataCount = stored;
        m_valueCount = stored;
        m_storedSamples = records;

        // The events are read once, straight from the engine, along the
        // key they were stored under (unsorted), only the columns a view
        // shows: a log of many events opens as fast as a long one.
        QString sql;
        QVariantList values;
        qint64 rows = 0;
        if (!TrendEventsInKeyOrder(db, m_seqNo, QStringLiteral("SeqNo,Datetimes,Gas1Event,CommonData"), sql, values,
                error, &rows, QStringLiteral("BaseDate=?"))) {
            setLastError(error);
            return false;
        }
        DbStatement q(db, sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        // The start date belongs to the added BaseDate=? condition, so it is bound after the
        // values that TrendEventsInKeyOrder supplied.
        q.addBindValue(DbDate(m_head.Dates));
        if (!q.exec()) {
            setLastError(DbEngineText(q.lastError()));
            return false;
        }
        m_events.reserve(static_cast<size_t>(std::clamp<qint64>(rows, 0, kIntervalEventCapacity)));
        const double now = OleNow();
        for (bool row = q.next(); row; row = q.next()) {
            IntervalEvent* e = EventEntry(eventsRead);
            if (!e) {
                m_truncated = true;
                break;
            }
            e->SeqNo = q.intValue(0);
            e->Datetimes = DbDateValue(q.value(1), now);
            e->Code[0] = q.isNullValue(2) ? kNoValue : static_cast<float>(q.value(2).toDouble());
            // Only the first gas's column is selected, so the other codes are set to kNoValue and
            // do not keep those of an earlier load.
            for (int g = 1; g < kGasSlots; ++g)
                e->Code[g] = kNoValue;
            e->BaseDate = m_head.Dates;
            e->CommonData = RowText(q.value(3), QString());
            ++eventsRead;
        }
        q.finish();
        if (eventsRead > 0)
            m_eventCount = eventsRead;
        // The stored count says how many samples the file must hold: a
        // missing file never passes for the whole log, and one of another
        // length is not this log's: none of it is shown as its values.
        const int64_t expected = static_cast<int64_t>(m_head.Dcount) - eventsRead;
        m_samplesMissing = records < expected;
        if (found && m_file && records != expected) {
            m_samplesMissing = true;
            m_fileSamples = records;
            m_fileExpected = expected;
            m_file.reset();
            m_kept.clear();
            m_dataCount = 0;
            m_valueCount = 0;
            m_storedSamples = 0;
            changed();
        }
    }

    if (ExportRawData) {
        // The copy's name comes from the log: cleaned, so it stays in StartDir.
        // Made aside and renamed, never written through a link there; the
        // samples go in pieces, a long log's text is never held whole.
        constexpr int32_t kLinesPerPiece = 4096;
        int32_t next = 0; // the next sample, then the events after them
        int32_t event = 0;
        QString error;
        const QString copy = QDir(StartDir).filePath(TrendFileName(m_head.Names) + QStringLiteral(".csv"));
        const bool copied = ReplaceFileAside(
            copy,
            [&](QByteArray& piece, QString& reason) {
                // Each call makes one piece: samples first, then events, and with both used up the
                // piece is left empty.
                QString text;
                QTextStream s(&text);
                if (next < m_dataCount) {
                    const int32_t to = std::min(m_dataCount, next + kLinesPerPiece);
                    ForEachSample(next, to, [&s](int32_t, double date, const float* v) {
                        s << FormatOleDate(date, QStringLiteral("General Date"));
                        for (int g = 0; g < kServedGases; ++g)
                            s << ',' << QString::number(v[g], 'g', 7);
                        s << '\n';
                        return true;
                    });
                    next = to;
                    // ForEachSample returns nothing that would tell of a failed read, so a changed
                    // file is asked for after each piece and stops the copy.
                    if (FileChanged()) {
                        reason = FileError();
                        return false;
                    }
                } else {
                    for (; event < eventsRead && text.size() < kLinesPerPiece * 40; ++event) {
                        const IntervalEvent& e = m_events[static_cast<size_t>(event)];
                        s << FormatOleDate(e.Datetimes, QStringLiteral("General Date"));
                        for (int g = 0; g < kServedGases; ++g)
                            s << ',' << FormatGasValue(e.Code[g], 0);
                        s << '\n';
                    }
                }
                s.flush();
                piece = text.toUtf8();
                return true;
            },
            &error);
        if (!copied) {
            setLastError(error);
            return false;
        }
    }
    return true;
}

// Sets m_file and m_dataCount only at the end, so a failure leaves the log without a file. Take
// ten records whose values change at record 5 only: condensed, records 0, 4, 5, 8 and 9 are kept,
// as runs {0,0}, {1,4} and {3,8} of first sample and record, and 5 samples are shown.
bool clsInterval::openSamples(const QString& path, bool condensed, int64_t limit)
{
    auto file = std::make_unique<TrendFileReader>();
    QString error;
    if (!file->Open(path, &error)) {
        setLastError(error);
        return false;
    }
    if (file->Records() > limit) {
        setLastError(FileTooLongText(path, file->Bytes(), limit * kTrendRecordSize));
        return false;
    }
    const int64_t count = file->Records();
    int32_t shown = 0;
    if (condensed) {
        // The change points and the sample before each: runs of records.
        auto keep = [this, &shown](int64_t record) {
            // shown minus the run's first sample is the run's length so far, so this is true
            // exactly when the record comes next after the run in the file.
            const bool follows = !m_kept.empty() && m_kept.back().record + (shown - m_kept.back().first) == record;
            if (!follows)
                m_kept.push_back({ shown, record });
            ++shown;
        };
        float previous[kTrendGases] = {};
        bool previousChange = false;
        const bool read = file->ForEach(
            0, count,
            [&](int64_t i, double, const float* v) {
                // The first and last records are kept whatever they hold, so the view spans the
                // whole log.
                bool change = i == 0 || i == count - 1;
                for (int g = 0; g < kServedGases && !change; ++g)
                    change = v[g] != previous[g];
                // The sample before a change holds the old value up to the moment it ends; without
                // it a line drawn between kept samples would slope across the gap. Right after
                // another change it was kept already, hence previousChange.
                if (change && i > 0 && !previousChange)
                    keep(i - 1);
                if (change)
                    keep(i);
                std::copy(v, v + kTrendGases, previous);
                previousChange = change;
                return true;
            },
            Progress);
        if (!read) {
            setLastError(file->ErrorString());
            m_kept.clear();
            return false;
        }
    }
    m_file = std::move(file);
    // The cast keeps the count, as ReLoad caps limit at the int32_t range.
    m_dataCount = condensed ? shown : static_cast<int32_t>(count);
    return true;
}

// ---------------------------------------------------------------- accessors

IntervalSample* clsInterval::SampleEntry(int32_t n)
{
    return sampleSlot(n, kIntervalSampleCapacity);
}

// Grows the list up to n on demand, so skipped samples hold default values. changed() runs at each
// handout because the caller may write through the pointer.
IntervalSample* clsInterval::sampleSlot(int32_t n, int32_t limit)
{
    // the samples of a reloaded log are its file's, read only
    if (n < 0 || n >= limit || m_file)
        return nullptr;
    changed();
    if (static_cast<size_t>(n) >= m_samples.size())
        m_samples.resize(static_cast<size_t>(n) + 1);
    return &m_samples[static_cast<size_t>(n)];
}

// The pointer holds only until m_events grows again, so it must not be kept across a call for
// another event.
IntervalEvent* clsInterval::EventEntry(int32_t m)
{
    if (m < 0 || m >= kIntervalEventCapacity)
        return nullptr;
    m_openEventsOf = -1; // the entry may change: AddEvents looks at the events anew
    changed();
    if (static_cast<size_t>(m) >= m_events.size())
        m_events.resize(static_cast<size_t>(m) + 1);
    return &m_events[static_cast<size_t>(m)];
}

// Maps a shown sample to its record in the file. With runs {0,0}, {1,4} and {3,8}, sample 4 falls
// in the last run and gives 8 + (4 - 3) = 9. n must not be negative, as the search steps back one
// run from its result.
int64_t clsInterval::recordOf(int32_t n) const
{
    if (m_kept.empty())
        return n;
    auto run = std::upper_bound(m_kept.begin(), m_kept.end(), n, [](int32_t v, const KeptRun& r) { return v < r.first; });
    return (run - 1)->record + (n - (run - 1)->first);
}

// False only for an index outside m_dataCount; one within it that has no entry in m_samples gives
// a blank sample. From a file only date and values are read, so StartTime keeps its default.
bool clsInterval::sampleOf(int32_t n, IntervalSample& s) const
{
    if (n < 0 || n >= m_dataCount)
        return false;
    if (!m_file) {
        s = static_cast<size_t>(n) < m_samples.size() ? m_samples[static_cast<size_t>(n)] : IntervalSample();
        return true;
    }
    s = IntervalSample();
    s.Index = n;
    m_file->Read(recordOf(n), s.Datetimes, s.Value);
    return true;
}

double clsInterval::dateOf(int32_t n) const
{
    IntervalSample s;
    return sampleOf(n, s) ? s.Datetimes : 0.0;
}

int32_t clsInterval::OrderedSamples() const
{
    // In memory the count can be set ahead of the entries made, so the smaller of the two is
    // taken.
    return m_file ? std::max(0, m_dataCount) : qBound<int32_t>(0, m_dataCount, static_cast<int32_t>(m_samples.size()));
}

int32_t clsInterval::OrderedEvents() const
{
    return qBound<int32_t>(0, m_eventCount, static_cast<int32_t>(m_events.size()));
}

void clsInterval::ForEachSample(
    int32_t from, int32_t to, const std::function<bool(int32_t n, double date, const float* values)>& each) const
{
    ForEachSamplePiece(from, to, [&each](int32_t first, int32_t count, const double* dates, const float* values) {
        for (int32_t i = 0; i < count; ++i)
            if (!each(first + i, dates[i], values + i * kServedGases))
                return false;
        return true;
    });
}

// Reads samples in order from memory, the whole file or the kept runs, until each returns false.
// Values lie row by row, so gas g of the i-th sample in a piece is at i * kServedGases + g. The
// sample numbers passed on are those of the view, also when it is condensed.
void clsInterval::ForEachSamplePiece(int32_t from, int32_t to,
    const std::function<bool(int32_t first, int32_t count, const double* dates, const float* values)>& each) const
{
    static_assert(kTrendGases == kServedGases, "a record holds the values of a sample");
    from = std::max(from, 0);
    to = std::min(to, OrderedSamples());
    if (!m_file) {
        constexpr int32_t kPiece = 4096;
        std::vector<double> dates;
        std::vector<float> values;
        for (int32_t first = from; first < to; first += kPiece) {
            const int32_t count = std::min(kPiece, to - first);
            dates.resize(static_cast<size_t>(count));
            values.resize(static_cast<size_t>(count) * kServedGases);
            for (int32_t i = 0; i < count; ++i) {
                const IntervalSample& s = m_samples[static_cast<size_t>(first + i)];
                dates[static_cast<size_t>(i)] = s.Datetimes;
                std::copy(s.Value, s.Value + kServedGases, values.begin() + static_cast<ptrdiff_t>(i) * kServedGases);
            }
            if (!each(first, count, dates.data(), values.data()))
                return;
        }
        return;
    }
    if (m_kept.empty()) {
        m_file->ForEachPiece(
            from, to,
            [&each](int64_t first, int64_t count, const double* dates, const float* values) {
                return each(static_cast<int32_t>(first), static_cast<int32_t>(count), dates, values);
            },
            Progress);
        return;
    }
    // condensed: the kept runs of records in turn
    auto run = std::upper_bound(
        m_kept.begin(), m_kept.end(), from, [](int32_t v, const KeptRun& r) { return v < r.first; }) - 1;
    bool stopped = false;
    // A request may begin or end inside a run. With runs {0,0}, {1,4} and {3,8}, samples 2 to 4
    // come from record 5 and then from records 8 and 9.
    for (int32_t n = from; n < to && !stopped; ++run) {
        const int32_t end = std::min(to, run + 1 == m_kept.end() ? m_dataCount : (run + 1)->first);
        const int64_t record = run->record + (n - run->first);
        m_file->ForEachPiece(record, record + (end - n), [&](int64_t first, int64_t count, const double* dates, const float* values) {
            stopped = !each(static_cast<int32_t>(n + (first - record)), static_cast<int32_t>(count), dates, values);
            return !stopped;
        });
        n = end;
        if (Progress)
            Progress(n - from, to - from);
    }
}

// Relies on dates in rising order, for it stops at the first sample past lastSecond. A condensed
// log counts the file's records, not the shown ones, so the view does not alter the result.
int64_t clsInterval::StoredSamplesUpTo(qint64 lastSecond) const
{
    int64_t n = 0;
    const auto count = [&](int64_t, int64_t pieceCount, const double* dates, const float*) {
        for (int64_t i = 0; i < pieceCount; ++i) {
            if (OleWholeSeconds(dates[i]) > lastSecond)
                return false;
            ++n;
        }
        return true;
    };
    if (m_condensed && m_file)
        m_file->ForEachPiece(0, m_file->Records(), count, Progress);
    else
        ForEachSamplePiece(0, OrderedSamples(), count);
    return n;
}

bool clsInterval::ForEachSamplePieceInParts(const std::vector<int32_t>& starts, int32_t lead,
    const std::function<bool(int part, int32_t first, int32_t count, const double* dates, const float* values)>& each,
    const std::function<bool(int part)>& settle) const
{
    // False means that no callback was made: samples in memory and kept runs are not read in
    // parts, and the caller has to take ForEachSamplePiece. True says that the pass was run, not
    // that it reached the end.
    if (!m_file || !m_kept.empty())
        return false;
    m_file->ForEachPieceInParts(
        std::vector<int64_t>(starts.begin(), starts.end()), OrderedSamples(), lead,
        [&each](int part, int64_t first, int64_t count, const double* dates, const float* values) {
            return each(part, static_cast<int32_t>(first), static_cast<int32_t>(count), dates, values);
        },
        settle, Progress);
    return true;
}

bool clsInterval::DatesOf(const std::vector<int32_t>& samples, std::vector<double>& dates) const
{
    if (!m_file) {
        dates.resize(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            dates[i] = dateOf(samples[i]);
        return true;
    }
    // samples outside read as no record, so as date 0; the dates the digest
    // kept are not read again (the file is still looked at around them)
    std::vector<int64_t> records(samples.size(), -1);
    std::vector<std::pair<size_t, double>> kept;
    // The digest is used only if one is there already; asking Digest() for it could start a pass
    // over the whole log.
    const IntervalDigest* digest = m_digest.get();
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] < 0 || samples[i] >= m_dataCount)
            continue;
        double date = 0;
        if (digest && digest->DateOf(samples[i], date))
            kept.emplace_back(i, date);
        else
            records[i] = recordOf(samples[i]);
    }
    if (!m_file->ReadDates(records, dates, IntervalPassParts(m_file->Records())))
        return false;
    for (const auto& [i, date] : kept)
        dates[i] = date;
    return true;
}

// Built on first use and then kept. m_digest is set only when the digest is complete, so a call of
// DatesOf during the pass finds none and reads the file.
const IntervalDigest& clsInterval::Digest() const
{
    if (!m_digest) {
        auto digest = std::make_shared<IntervalDigest>();
        DigestInterval(*this, *digest);
        m_digest = std::move(digest);
    }
    return *m_digest;
}

// A count outside 0 to 53999 is ignored. Only the limit moves: no entries are made, and those past
// it are hidden, not erased.
void clsInterval::setDataCount(int32_t n)
{
    if (n < 0 || n > 53999)
        return;
    m_dataCount = n;
    changed();
}

double clsInterval::DateTimes(int32_t n) const
{
    return dateOf(n);
}

// Writes only below m_dataCount, so the count must be set first; with samples from a file nothing
// is written.
void clsInterval::setDateTimes(int32_t n, double when)
{
    if (IntervalSample* s = sampleSlot(n, m_dataCount))
        s->Datetimes = when;
}

double clsInterval::StartTime(int32_t n) const
{
    IntervalSample s;
    return sampleOf(n, s) ? s.StartTime : 0.0;
}

void clsInterval::setStartTime(int32_t n, double when)
{
    if (IntervalSample* s = sampleSlot(n, m_dataCount))
        s->StartTime = when;
}

// Tells two misses apart: a gas out of range clears ok and gives VariantNull(), while an index out
// of range leaves ok true and gives an invalid QVariant.
QVariant clsInterval::GasValue(int gas, int32_t n, bool* ok) const
{
    if (ok)
        *ok = gas >= 0 && gas < kServedGases;
    if (gas < 0 || gas >= kServedGases)
        return VariantNull();
    IntervalSample s;
    return sampleOf(n, s) ? QVariant(s.Value[gas]) : QVariant();
}

// False is kept for a wrong gas or a value that is no finite number within float range. An index
// out of range, or a log read from a file, is passed over with true before the value is looked at.
bool clsInterval::setGasValue(int gas, int32_t n, const QVariant& value)
{
    if (gas < 0 || gas >= kServedGases)
        return false;
    if (n < 0 || n >= m_dataCount || m_file)
        return true;
    double d = 0;
    if (!VariantNumber(value, d) || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    sampleSlot(n, m_dataCount)->Value[gas] = static_cast<float>(d);
    return true;
}

// Three outcomes: null with ok true for an index outside m_eventCount, null with ok false for one
// within the count but past the list's capacity, and otherwise an entry. The shared blank stands
// in for an event that is counted but not yet held, which is why the setters go on to EventEntry
// for a real slot.
const IntervalEvent* clsInterval::eventAt(int32_t m, bool* ok) const
{
    static const IntervalEvent blank;
    if (ok)
        *ok = true;
    if (m < 0 || m >= m_eventCount)
        return nullptr;
    if (m >= kIntervalEventCapacity) {
        if (ok)
            *ok = false;
        return nullptr;
    }
    return static_cast<size_t>(m) < m_events.size() ? &m_events[static_cast<size_t>(m)] : &blank;
}

double clsInterval::EventDateTimes(int32_t m, bool* ok) const
{
    const IntervalEvent* e = eventAt(m, ok);
    return e ? e->Datetimes : 0.0;
}

void clsInterval::setEventDateTimes(int32_t m, double when)
{
    if (eventAt(m, nullptr))
        EventEntry(m)->Datetimes = when;
}

QVariant clsInterval::GasEvent(int gas, int32_t m, bool* ok) const
{
    if (gas < 0 || gas >= kGasSlots) {
        if (ok)
            *ok = false;
        return VariantNull();
    }
    const IntervalEvent* e = eventAt(m, ok);
    return e ? QVariant(e->Code[gas]) : QVariant();
}

bool clsInterval::setGasEvent(int gas, int32_t m, const QVariant& value)
{
    if (gas < 0 || gas >= kGasSlots)
        return false;
    bool ok = true;
    // An index outside the count is ignored with true; one past the capacity gives false.
    if (!eventAt(m, &ok))
        return ok;
    double d = 0;
    if (!VariantNumber(value, d) || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    EventEntry(m)->Code[gas] = static_cast<float>(d);
    return true;
}

QVariant clsInterval::ComEvent(int32_t m, bool* ok) const
{
    const IntervalEvent* e = eventAt(m, ok);
    return e ? QVariant(e->CommonData) : QVariant();
}

void clsInterval::setComEvent(int32_t m, const QString& text)
{
    if (eventAt(m, nullptr))
        EventEntry(m)->CommonData = text;
}

// Merges samples and events by date, one step per call. A positive result is a sample's index plus
// one, a negative one an event's, and 0 means both lists are used up, which is why counting starts
// at one. With the cursors at sample 4 and event 2 it returns 5 or -3. Both lists are taken to be
// in rising date order.
int32_t clsInterval::getOrder()
{
    const int32_t samples = OrderedSamples();
    const int32_t events = OrderedEvents();
    const bool sampleLeft = m_sampleCursor >= 0 && m_sampleCursor < samples;
    const bool eventLeft = m_eventCursor >= 0 && m_eventCursor < events;
    if (sampleLeft && eventLeft) {
        const double s = dateOf(m_sampleCursor);
        const double e = m_events[static_cast<size_t>(m_eventCursor)].Datetimes;
        // Compared in whole seconds, so tiny differences in the day fraction do not decide the
        // order; within the same second the sample goes first.
        if (OleWholeSeconds(e) >= OleWholeSeconds(s))
            return ++m_sampleCursor;
        return -(++m_eventCursor);
    }
    if (sampleLeft)
        return ++m_sampleCursor;
    if (eventLeft)
        return -(++m_eventCursor);
    return 0;
}

// Finds the earliest sample strictly after when, and the last of them where dates are equal. It
// looks at each sample from start on and so needs no order: dates 10, 12, 12 and 15 with when 10
// give index 2. -1 means none.
int32_t clsInterval::SerchDatas(double when, int32_t start) const
{
    int32_t found = -1;
    double foundDate = 0;
    ForEachSample(qMax(0, start), OrderedSamples(), [&](int32_t n, double t, const float*) {
        if (t > when && (found < 0 || t <= foundDate)) {
            found = n;
            foundDate = t;
        }
        return true;
    });
    return found;
}

// Follows the same rule as SerchDatas, on the events in memory.
int32_t clsInterval::SerchEvent(double when, int32_t start) const
{
    int32_t found = -1;
    const int32_t events = OrderedEvents();
    for (int32_t m = qMax(0, start); m < events; ++m) {
        const double t = m_events[static_cast<size_t>(m)].Datetimes;
        if (t > when && (found < 0 || t <= m_events[static_cast<size_t>(found)].Datetimes))
            found = m;
    }
    return found;
}

// Returns the next sample or event after when, coded as in getOrder: index plus one, negative for
// an event, 0 for neither. when must lie strictly between the starts of 1998 and 2199.
int32_t clsInterval::SerchValue(double when) const
{
    double lo = 0, hi = 0;
    DateSerialOle(1998, 1, 1, 0, 0, 0, lo);
    DateSerialOle(2199, 1, 1, 0, 0, 0, hi);
    if (!(when > lo && when < hi))
        return 0;
    const int32_t n = SerchDatas(when, 0);
    const int32_t m = SerchEvent(when, 0);
    const double sampleDate = n >= 0 ? dateOf(n) : 0.0;
    const bool sample = n >= 0 && sampleDate > lo;
    const bool event = m >= 0 && m_events[static_cast<size_t>(m)].Datetimes > lo;
    if (!sample && !event)
        return 0;
    if (!sample)
        return -(m + 1);
    if (!event)
        return n + 1;
    const QString pattern = QStringLiteral("yyyy/mm/dd hh:nn:ss");
    const QString st = FormatOleDate(sampleDate, pattern);
    const QString et = FormatOleDate(m_events[static_cast<size_t>(m)].Datetimes, pattern);
    // With the year first and fixed widths, the texts sort like the dates, down to the second. On
    // a tie the event wins, unlike in getOrder: both at 10:00:05 give -(m + 1).
    return st >= et ? -(m + 1) : n + 1;
}
