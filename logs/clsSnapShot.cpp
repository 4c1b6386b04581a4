/*
 * Holds one snapshot or leak-check sample, decodes it from a memory block, stores it and reads it
 * back. SetHeader runs first, because SetData scales its readings by the decimals of the decoded
 * gas headers, and the position both take by reference carries the place in the block from one to
 * the other. The mode byte of the header then chooses the log name, the Log_Head type and the
 * table. NumberTwins has to run before Update, which uses the number to tell equal samples apart.
 * Sample 0 is the one that decoding, storing and reloading share.
 */
#include "clsSnapShot.h"

#include "BinaryLogHeader.h"
#include "Database.h"
#include "DbStatement.h"
#include "LogHeadRow.h"
#include "Numeric.h"
#include "OleDate.h"
#include "SmallRoutines.h"
#include "modBinaryDump.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <limits>

namespace {

// Five gases of three bytes each (high, low, status) make 15; the last two bytes are stepped over
// unread.
constexpr int kSnapShotSampleBytes = 17;

// The SnapShot or Leak row of a sample.
QString snapShotInsert(bool leak)
{
    QString cols = QStringLiteral("SeqNo,RelNo,UserID,StationID,SerialNo,");
    if (leak)
        cols += QStringLiteral("FolderID,Mode,");
    cols += QStringLiteral("WriteDates,Dates");
    // arg(n) replaces every %1, so n = 2 yields Gas2Name to Gas2sts. Update binds its values in
    // this same column order, eight per gas.
    for (int n = 1; n <= kServedGases; ++n)
        cols += QStringLiteral(
            ",Gas%1Name,Gas%1Full,Gas%1Desit,Gas%1Point,Gas%1Unit,Gas%1Enable,Gas%1val,Gas%1sts")
                    .arg(n);
    return InsertStatement(leak ? QStringLiteral("Leak") : QStringLiteral("SnapShot"), cols);
}

} // namespace

clsSnapShot::clsSnapShot()
{
    ClearDatas();
}

QVariant clsSnapShot::GasValue(int16_t gas) const
{
    if (gas < 0 || gas > 5)
        return QVariant();
    return QVariant(m_samples[0].GasValue[gas]);
}

bool clsSnapShot::setGasValue(int16_t gas, const QVariant& value)
{
    if (gas < 0 || gas > 5)
        return false;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return false;
    m_samples[0].GasValue[gas] = static_cast<float>(v);
    return true;
}

QVariant clsSnapShot::GasEvent(int16_t gas, int32_t sample) const
{
    if (gas < 0 || gas > 5 || sample < 0 || sample > 5)
        return QVariant();
    return QVariant(m_samples[sample].GasEvent[gas]);
}

bool clsSnapShot::setGasEvent(int16_t gas, int32_t sample, const QVariant& value)
{
    if (gas < 0 || gas > 5 || sample < 0 || sample > 5)
        return false;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return false;
    m_samples[sample].GasEvent[gas] = static_cast<float>(v);
    return true;
}

bool clsSnapShot::SetData(const QByteArray& block, int16_t& pos, int)
{
    // pos moves only on success, so after a failure the caller can still tell from it where the
    // sample began.
    const int s = pos;
    if (s < 0 || s + kSnapShotSampleBytes > block.size())
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(block.constData());
    float values[5];
    for (int g = 0; g < 5; ++g) {
        const uint8_t hi = b[s + 3 * g];
        const uint8_t lo = b[s + 3 * g + 1];
        const int16_t code = DumpSentinel(hi, lo);
        if (code != 0) {
            values[g] = code;
            continue;
        }
        // High byte first: 0x01 and 0x2C give 300, which a gas with one decimal turns into 30.0.
        const int raw = hi * 256 + lo;
        // A gas without a header block keeps the reset's -101 decimals, so
        // only a zero reading of it fits a Single.
        const double q = raw / PowerOfTen(m_gas[g].Point);
        // Written as a negated comparison so that NaN is refused as well as a value too large for
        // a float. The readings sit in a local array until all five have passed, so a refused
        // block leaves the sample unchanged.
        if (!(std::fabs(q) <= std::numeric_limits<float>::max()))
            return false;
        values[g] = static_cast<float>(q);
    }
    for (int g = 0; g < 5; ++g) {
        m_samples[0].GasValue[g] = values[g];
        m_samples[0].GasEvent[g] = b[s + 3 * g + 2];
    }
    pos = static_cast<int16_t>(s + kSnapShotSampleBytes);
    return true;
}

void clsSnapShot::ClearDatas()
{
    m_error = false;
    m_duplicate = false;
    m_key.clear();
    m_seqNo = 0;
    m_twinsBefore = 0;
    ResetHeadAndGases();
}

// A snapshot has no sample count of its own to report, so that item reads as Null; Update writes 1
// into the row itself.
QVariant clsSnapShot::GasBaseInfo(int32_t item) const
{
    if (item == BaseInfoItem::Dcount)
        return VariantNull();
    return LogRecord::GasBaseInfo(item);
}

// Accepts a count without storing it, so a caller that copies item after item is not stopped by
// this one.
bool clsSnapShot::setGasBaseInfo(int32_t item, const QVariant& value)
{
    if (item == BaseInfoItem::Dcount)
        return true;
    return LogRecord::setGasBaseInfo(item, value);
}

bool clsSnapShot::SetHeader(const QByteArray& block, int16_t& pos)
{
    HeaderDecodeOptions options;
    options.area = MemoryAreaKind::SnapShots;
    if (!DecodeBinaryLogHeader(block, pos, *this, options))
        return false;
    // The mode (the byte after the date) decides the kind and the name.
    const int16_t mode = LunchBreakByteOf(m_head.LunchBreak);
    // The two-letter kind goes in first because LogNameFromDate builds the full name from it. A
    // mode above 3 keeps the name the header decoding left; NumberTwins and Update pass over such
    // a record.
    if (mode == 0 || mode == 1)
        m_head.Names = QStringLiteral("ss");
    else if (mode == 2 || mode == 3)
        m_head.Names = QStringLiteral("lk");
    m_head.Names = LogNameFromDate(m_head.Names, m_head.Dates, m_head.SerialNo);
    m_head.FolderID = FolderIdFromDate(m_head.Dates);
    m_head.Last = OleNow();
    return true;
}

void clsSnapShot::NumberTwins(SameRowCount& seen)
{
    const int16_t mode = LunchBreakByteOf(m_head.LunchBreak);
    m_twinsBefore = 0;
    // one that is not stored stands for no row
    if (m_error || mode < 0 || mode > 3)
        return;
    const int32_t types = mode == 2 || mode == 3 ? LogType::LeakCheck : LogType::SnapShot;
    // Type and identifiers, date and log number are kept apart by the 0x1F character, so that
    // neighbouring fields cannot run together into the key of another sample. Of two samples with
    // the same key, the first gets 0 and the second 1.
    m_twinsBefore = seen.Next(StepHeadKey(types, LogIdsOf(*this)) + QChar(0x1f) + DbDateText(m_head.Dates)
        + QChar(0x1f) + QString::number(m_head.LogNo));
}

// True also covers the cases in which nothing is to be written: a mode outside 0 to 3, a record in
// error and a sample that is already stored.
bool clsSnapShot::Update()
{
    setLastError(QString());
    const int16_t mode = LunchBreakByteOf(m_head.LunchBreak);
    const bool leak = mode == 2 || mode == 3;
    if (mode < 0 || mode > 3)
        return true;
    const int32_t types = leak ? LogType::LeakCheck : LogType::SnapShot;
    const QString table = leak ? QStringLiteral("Leak") : QStringLiteral("SnapShot");
    if (m_error)
        return true; // a block that could not be read to its end is not stored

    // The header row and its sample row are written together or not at all.
    std::optional<DbConnectedTransaction> tx;
    if (!BeginStore(tx))
        return false;
    QSqlDatabase& db = tx->db();
    QString err;
    auto fail = [&](const QString& text) {
        setLastError(text);
        return false;
    };
    LogHeadRowValues row = LogHeadRowFromRecord(*this, types);
    row.last = m_head.Last;
    row.dcount = 1;
    bool inserted = false;
    if (!InsertLogHeadOnce(db, *this, row, inserted, &err, m_twinsBefore))
        return fail(err);
    // The header row was there before, so its sample row is taken as present too and no second one
    // is added.
    if (!inserted)
        return true;

    const int32_t detail = StepNextSeqNo(db, table, &err);
    if (detail <= 0)
        return fail(err);
    static const QString sqlOf[2] = { snapShotInsert(false), snapShotInsert(true) };
    DbStatement ins = DbFastPrepared(db, sqlOf[leak ? 1 : 0]);
    auto orBlank = [](const QString& t) { return t.isEmpty() ? QStringLiteral(" ") : t; };
    // Values are bound by position in the order of snapShotInsert: seven leading columns, or nine
    // for a leak, then eight per gas. row.seqNo goes into RelNo, the column by which ReLoad finds
    // the sample.
    ins.addBindValue(detail);
    ins.addBindValue(row.seqNo);
    ins.addBindValue(FormatIdText(m_head.UserID, IdKindUser));
    ins.addBindValue(FormatIdText(m_head.StationID, IdKindStation));
    ins.addBindValue(FormatIdText(m_head.SerialNo, IdKindSerial));
    if (leak) {
        ins.addBindValue(orBlank(m_head.FolderID));
        ins.addBindValue(mode == 2 ? QStringLiteral("PEAK") : QStringLiteral("BASE"));
    }
    ins.addBindValue(DbDate(OleNow()));
    ins.addBindValue(DbDate(m_head.Dates));
    for (int g = 0; g < kServedGases; ++g) {
        const GasInfoRecord& s = m_gas[g];
        ins.addBindValue(orBlank(s.Name));
        ins.addBindValue(DbSingle(s.FullScale));
        ins.addBindValue(DbSingle(s.Desit));
        ins.addBindValue(s.Point);
        ins.addBindValue(orBlank(s.Unit));
        ins.addBindValue(DbYesNo(s.Enable));
        ins.addBindValue(DbSingle(m_samples[0].GasValue[g]));
        ins.addBindValue(DbSingle(m_samples[0].GasEvent[g]));
    }
    if (!ins.exec())
        return fail(DbEngineText(ins.lastError()));
    // (a failure from here on goes back with the record's savepoint and the numbers with it)
    StepSeqNoTaken(db, table, detail);
    if (!tx->commit())
        return fail(DbEngineText(db.lastError()));
    return true;
}

bool clsSnapShot::ReLoad()
{
    setLastError(QString());
    std::unique_ptr<DbConnection> conn;
    QString err;
    if (!BeginRecordReload(*this, conn, kServedGases, HeadColumnsLast | HeadColumnsRanges, &err)) {
        setLastError(err);
        return false;
    }
    if (!conn)
        return true;
    QSqlQuery q(conn->db());

    // Of several sample rows under one header, the lowest SeqNo counts.
    q.prepare(QStringLiteral("Select * From SnapShot Where RelNo=? Order By SeqNo Limit 1"));
    q.addBindValue(m_seqNo);
    if (!q.exec()) {
        setLastError(DbEngineText(q.lastError()));
        return false;
    }
    SnapSample& s = m_samples[0];
    if (q.next()) {
        const QSqlRecord r = q.record();
        s.SeqNo = RowLong(r.value(QStringLiteral("SeqNo")), 0);
        for (int g = 0; g < kServedGases; ++g) {
            s.GasValue[g] = RowSingle(r.value(QStringLiteral("Gas%1val").arg(g + 1)), kNoValue);
            s.GasEvent[g] = RowSingle(r.value(QStringLiteral("Gas%1sts").arg(g + 1)), kNoValue);
        }
    } else {
        // No reading stored: show none rather than the previous snapshot's.
        s.SeqNo = 0;
        for (int g = 0; g < kServedGases; ++g)
            s.GasValue[g] = s.GasEvent[g] = kNoValue;
    }
    return true;
}
