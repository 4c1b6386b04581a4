/*
 * Turns the binary dump of an alarm trend into a trend data file and a stored log, and reads a
 * stored one back. SetHeader has to come first, because SetData dates and scales each sample from
 * the header's start, interval and gas blocks. SetData writes to the caller's file and keeps only
 * per-gas counters, so m_samples is untouched while decoding and the counters tell Update how many
 * samples there are. Update stores either the finished file held in m_pending or a log whose file
 * already stands in its place. ReLoad goes the other way, from the database and the file into
 * m_samples.
 */
#include "clsAlarm.h"

#include "BinaryLogHeader.h"
#include "Database.h"
#include "DbStatement.h"
#include "DateFormat.h"
#include "Globals.h"
#include "LogHeadRow.h"
#include "Numeric.h"
#include "OleDate.h"
#include "RegularFile.h"
#include "ResText.h"
#include "SafeSave.h"
#include "TrendDataFile.h"
#include "TrendStore.h"
#include "modBinaryDump.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

constexpr int kAlarmSampleBytes = 16;

} // namespace

clsAlarm::clsAlarm()
{
    // Called from a constructor, the virtual ClearDatas resolves to this class's own version, so a
    // derived class would have to clear its own fields itself.
    ClearDatas();
}

double clsAlarm::DateTimes(int16_t n) const
{
    return n >= 0 && n < kSamples ? m_samples[n].DateTimes : 0.0;
}

void clsAlarm::setDateTimes(int16_t n, double d)
{
    if (n >= 0 && n < kSamples)
        m_samples[n].DateTimes = d;
}

// A gas or sample out of range gives 0, which looks the same as a reading of zero; a caller that
// must tell them apart checks n against DataCount first.
float clsAlarm::value(int16_t g, int16_t n) const
{
    if (g < 0 || g > 4 || n < 0 || n >= kSamples)
        return 0.0f;
    return m_samples[n].Value[g];
}

void clsAlarm::setValue(int16_t, int16_t n, float v)
{
    // The text-line form writes gas 0 whatever gas it names.
    if (n >= 0 && n < kSamples)
        m_samples[n].Value[0] = v;
}

void clsAlarm::setGasValue(int16_t g, int16_t n, float v)
{
    if (g >= 0 && g <= 4 && n >= 0 && n < kSamples)
        m_samples[n].Value[g] = v;
}

// Byte 1 of the sample has one bit per gas, and the two bytes of gas g, high byte first, start at
// 2 + 2g. Gas 2 has mask 4 and bytes 6 and 7. A cleared bit gives -101, "no value", whatever the
// bytes hold.
float clsAlarm::sampleValue(const uint8_t* sample, int g) const
{
    if (!(sample[1] & (1u << g)))
        return -101.0f;
    const uint8_t hi = sample[2 + 2 * g];
    const uint8_t lo = sample[3 + 2 * g];
    // A sentinel pattern is a code and not a measurement, so it is tested before the bytes are
    // read as a number and goes out unscaled.
    const int16_t code = DumpSentinel(hi, lo);
    if (code != 0)
        return code;
    const int16_t point = m_gas[g].Point;
    if (point == -101)
        return -101.0f; // a value of a gas the header has no block for stays "no value"
    // Bytes 1 and 44 with a Point of 1 give (1 * 256 + 44) / 10 = 30.
    const double q = (hi * 256 + lo) / PowerOfTen(point);
    // The comparison is false for NaN and infinity as well as for anything beyond a float, so the
    // cast never meets a value it cannot hold.
    return std::fabs(q) <= std::numeric_limits<float>::max() ? static_cast<float>(q) : -101.0f;
}

bool clsAlarm::setDataByGas(const uint8_t* sample, TrendFileWriter& file, double date)
{
    for (int g = 0; g < 5; ++g) {
        // Counting before writing numbers the records from 1, and the gases go out as 1 to 5. When
        // Put fails, the counter has already moved on and the gases before this one are written.
        ++m_sampleCounter[g];
        if (!file.Put(m_sampleCounter[g], static_cast<int16_t>(g + 1), sampleValue(sample, g), date))
            return false;
    }
    return true;
}

// pos moves on by one sample only after all five gases are written; on false it still points at
// the sample that was too short or could not be written.
bool clsAlarm::SetData(const QByteArray& block, int16_t& pos, TrendFileWriter& file, int16_t offset)
{
    const int s = pos;
    if (s < 0 || s + kAlarmSampleBytes > block.size())
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    // Interval is in seconds and dates are in days: at 10 seconds, offset -360 lies 3600 / 86400,
    // about 0.0417 day, before the alarm moment.
    const double date = m_head.Dates + static_cast<double>(offset) * m_head.Interval / 86400.0;
    if (!setDataByGas(b + s, file, date))
        return false;
    pos = static_cast<int16_t>(s + kAlarmSampleBytes);
    return true;
}

void clsAlarm::ClearDatas()
{
    m_key.clear();
    m_seqNo = 0;
    m_error = false;
    m_duplicate = false;
    m_truncated = false;
    m_dataCount = 0;
    for (int g = 0; g < 5; ++g)
        m_sampleCounter[g] = 0;
    ResetHeadAndGases();
    for (int i = 0; i < kSamples; ++i) {
        m_samples[i].Index = 0;
        m_samples[i].Value[0] = 0.0f;
    }
}

QVariant clsAlarm::GasBaseInfo(int32_t item) const
{
    if (item == BaseInfoItem::Last)
        return VariantNull();
    return LogRecord::GasBaseInfo(item);
}

bool clsAlarm::SetHeader(const QByteArray& block, int16_t& pos)
{
    HeaderDecodeOptions options;
    options.setsSampling = false;
    options.namePrefix = QStringLiteral("al");
    options.area = MemoryAreaKind::AlarmTrends;
    return DecodeBinaryLogHeader(block, pos, *this, options);
}

bool clsAlarm::AlarmLogExists() const
{
    if (m_databasePath.isEmpty() || !QFileInfo(m_databasePath).isFile())
        return false;
    DbConnection conn(m_databasePath);
    if (!conn.isOpen())
        return false;
    // An empty result and a number of 0 both read as "not stored".
    const auto found = FindStoredLog(conn.db(), *this, LogType::AlarmTrend);
    return found && *found > 0;
}

// The largest counter is the number of samples, since the text-line form fills the gases one after
// another and their counters can differ: 720, 720 and 300 give 720.
int32_t clsAlarm::decodedSamples() const
{
    int32_t decoded = 0;
    for (int32_t n : m_sampleCounter)
        decoded = qMax(decoded, n);
    return decoded;
}

// True does not prove that a row was written: a record with m_error set is skipped, and a log
// already stored is left as it is. LastError is set on each false return made after the
// transaction has begun, and on those of the file checks before it.
bool clsAlarm::Update()
{
    setLastError(QString());
    // A trend that is not stored leaves no file aside once its store ends.
    const auto dropAside = qScopeGuard([this] { m_pending.reset(); });
    if (m_error)
        return true;
    QString err;
    if (m_pending) {
        if (!m_instrument) {
            setLastError(QStringLiteral("no instrument"));
            return false;
        }
        // The store only borrows the file, which m_pending owns until the guard above drops it.
        // closes stays false and events stays empty, as an alarm trend has neither a closing
        // summary nor events.
        DecodedTrendLog log;
        log.types = LogType::AlarmTrend;
        log.file = m_pending.get();
        log.samples = decodedSamples();
        log.writeRows = [this](QSqlDatabase& db, int32_t seq, bool fresh, QString& e) {
            return writeRows(db, seq, fresh, e);
        };
        if (!StoreTrendLogCommitted(m_databasePath, *this, log, err)) {
            setLastError(err);
            return false;
        }
        return true;
    }
    if (!m_head.Names.isEmpty()) {
        // The file another writer wrote in place: a regular file (never a
        // link) holding exactly the samples decoded. Dcount is what was decoded.
        const QFileInfo info(TrendFilePath(m_head.FolderID, m_head.Names));
        // isFile follows a link to its target, so the link has to be asked about separately.
        if (info.isSymLink() || !info.isFile()) {
            setLastError(info.filePath() + QStringLiteral(": no trend data file"));
            return false;
        }
        const int64_t n = TrendRecordCount(info.size());
        // Row and file must agree before the row is written: 719 records in the file against 720
        // samples decoded stores nothing.
        if (n != decodedSamples()) {
            setLastError(QStringLiteral("the trend data file holds %1 records where %2 samples were decoded")
                             .arg(n)
                             .arg(decodedSamples()));
            return false;
        }
        m_head.Dcount = decodedSamples();
    }
    std::optional<DbConnectedTransaction> tx;
    if (!BeginStore(tx))
        return false;
    QSqlDatabase& db = tx->db();
    LogHeadRowValues row = LogHeadRowFromRecord(*this, LogType::AlarmTrend);
    bool inserted = false;
    // When the log is stored already, inserted stays false: no samples are added, the commit below
    // is passed over and the result is still true.
    if (!InsertLogHeadOnce(db, *this, row, inserted, &err, 0) || (inserted && !writeSamples(db, row.seqNo, err))) {
        setLastError(err);
        return false;
    }
    if (inserted && !tx->commit()) {
        setLastError(DbEngineText(db.lastError()));
        return false;
    }
    return true;
}

bool clsAlarm::writeRows(QSqlDatabase& db, int32_t seq, bool fresh, QString& error)
{
    // Dcount is set before the row is built from the record; ReLoad later compares the file's
    // length with the stored count.
    m_head.Dcount = decodedSamples();
    m_seqNo = seq;
    LogHeadRowValues row = LogHeadRowFromRecord(*this, LogType::AlarmTrend);
    row.seqNo = seq;
    // The head row goes in first, and the samples only for a log stored for the first time;
    // writing them on a refresh would add a second set under the same RelNo.
    return InsertLogHeadRow(db, *this, row, &error) && (!fresh || writeSamples(db, seq, error));
}

bool clsAlarm::writeSamples(QSqlDatabase& db, int32_t seq, QString& error)
{
    // SetData does not raise m_dataCount, so a log decoded from the binary dump normally adds no
    // rows here; only samples held in m_samples do.
    if (m_dataCount <= 0)
        return true;
    SeqNoRun seqNos(db, QStringLiteral("Alarm_Data"), SeqNoRun::Start::Table, m_dataCount);
    DbStatement ins = DbFastPrepared(db,
        QStringLiteral("Insert Into Alarm_Data(SeqNo,RelNo,Datetimes,Gas1Value,Gas2Value,Gas3Value,"
                       "Gas4Value,Gas5Value) Values (?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < m_dataCount; ++i) {
        const AlarmSample& s = m_samples[i];
        // Each row takes its own key from the run, while RelNo ties it to the log's SeqNo. A key
        // of 0 or less means that none could be had, and the caller must not commit.
        const int32_t next = seqNos.Take(&error);
        if (next <= 0)
            return false;
        ins.addBindValue(next);
        ins.addBindValue(seq);
        ins.addBindValue(DbDate(s.DateTimes));
        for (int g = 0; g < 4; ++g)
            ins.addBindValue(DbSingle(s.Value[g]));
        // Gas 5's column carries the offset its text-line reading applies.
        ins.addBindValue(DbSingle(s.Value[4] - m_gas[4].FullScale));
        if (!ins.exec()) {
            error = DbEngineText(ins.lastError());
            return false;
        }
    }
    return true;
}

bool clsAlarm::ReLoad()
{
    setLastError(QString());
    // Both flags describe the last reload only, so they are cleared before the first step that can
    // fail.
    m_samplesMissing = false;
    m_trendFileFault = false;
    std::unique_ptr<DbConnection> conn;
    QString err;
    if (!BeginRecordReload(*this, conn, 1, 0, &err)) {
        setLastError(err);
        return false;
    }
    // A reload that succeeds without a connection has nothing more to read, and the samples stay
    // as they are.
    if (!conn)
        return true;

    const QString refusal = TrendFileRefusal(m_head.FolderID, m_head.Names);
    if (!refusal.isEmpty()) {
        m_trendFileFault = true;
        setLastError(refusal);
        return false;
    }
    // Every sample is missing without the file; the reload fails and names it.
    const QString path = ReadableTrendFilePath(m_head.FolderID, m_head.Names);
    if (PathKindOf(path) == PathKind::Missing) {
        m_samplesMissing = true;
        m_trendFileFault = true;
        setLastError(LoadResText(22132, QDir::toNativeSeparators(TrendFilePath(m_head.FolderID, m_head.Names))));
        return false;
    }
    QFile file;
    QString openError;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly, &openError)) {
        m_trendFileFault = true;
        setLastError(openError);
        return false;
    }
    // The decoder writes 720 records; a longer file fills what the samples
    // hold and is marked cut, so it never passes for the whole trend, and one
    // shorter than the count stored with the log says that samples are missing.
    const int64_t stored = TrendRecordCount(file.size());
    m_truncated = stored > kSamples;
    const int64_t records = std::min<int64_t>(stored, kSamples);
    int64_t expected = kSamples;
    {
        // Without a readable count the full 720 samples are expected. A larger count is held to
        // 720, as records is, so a cut long file is not also reported as missing samples.
        QSqlQuery q(conn->db());
        q.prepare(QStringLiteral("Select Dcount From Log_Head Where SeqNo=?"));
        q.addBindValue(SeqNo());
        if (q.exec() && q.next() && !q.value(0).isNull())
            expected = std::clamp<int64_t>(q.value(0).toLongLong(), 0, kSamples);
    }
    // A file of 500 records is short when Dcount is 720, but whole when Dcount is 500.
    m_samplesMissing = records < expected;
    m_dataCount = static_cast<int16_t>(records);
    for (int i = 0; i < m_dataCount; ++i) {
        const QByteArray bytes = file.read(kTrendRecordSize);
        double date = 0;
        float values[kTrendGases];
        DecodeTrendRecord(bytes, date, values);
        m_samples[i].Index = i;
        m_samples[i].DateTimes = date;
        m_samples[i].Value[0] = values[0];
    }
    file.close();

    // The export runs after the samples are loaded, so its failure makes the reload return false
    // with the samples in place and TrendFileFault still false.
    if (ExportRawData) {
        QStringList lines;
        for (int i = 0; i < m_dataCount; ++i) {
            QStringList fields { FormatOleDate(m_samples[i].DateTimes, QStringLiteral("General Date")) };
            for (int g = 0; g < 5; ++g)
                fields << QString::number(m_samples[i].Value[g], 'g', 7);
            lines << fields.join(QLatin1Char(','));
        }
        // Made aside and renamed, never written through a link there.
        QByteArray bytes;
        for (const QString& l : lines)
            bytes += l.toUtf8() + "\r\n";
        QString error;
        if (!ReplaceFileAside(QDir(StartDir).filePath(TrendFileName(m_head.Names) + QStringLiteral(".csv")),
                bytes, &error)) {
            setLastError(error);
            return false;
        }
    }
    return true;
}
