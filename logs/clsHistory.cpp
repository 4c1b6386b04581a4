#include "clsHistory.h"
#include "MemoryClears.h"

#include "BinaryLogHeader.h"
#include "Database.h"
#include "DbStatement.h"
#include "LogHeadRow.h"
#include "Numeric.h"
#include "OleDate.h"
#include "SmallRoutines.h"
#include "ValueCodes.h"
#include "modBinaryDump.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <limits>

namespace {

constexpr uint8_t kCalTag = 0x60;
constexpr uint8_t kBumpTag = 0x70;

// The cHistory or Bump row of an entry.
QString detailInsert(bool bump)
{
    QString cols = QStringLiteral("SeqNo,RelNo,UserID,StationID,SerialNo,WriteDates,Dates");
    for (int g = 1; g <= kServedGases; ++g) {
        cols
            += QStringLiteral(",Gas%1Name,Gas%1Desit,Gas%1Point,Gas%1Unit,Gas%1Enable,Gas%1Before,Gas%1After")
                   .arg(g);
        if (bump)
            cols += QStringLiteral(",Gas%1Judge").arg(g);
    }
    return InsertStatement(bump ? QStringLiteral("Bump") : QStringLiteral("cHistory"), cols);
}

// Removes the rows an earlier version of this program stored for a page whose
// header it could not read: a history kind, log number 0, every identifier
// blank, no entry. No log owns such a row; a row that holds an entry stays.
// Once a step (again after a record went back, which may have taken the
// removal with it); every time outside a step.
bool dropRowsOfUnreadHeaders(QSqlDatabase& db, QString& error)
{
    static quint64 doneIn = 0;
    const quint64 epoch = DbStoreStepEpoch(db);
    if (epoch != 0 && epoch == doneIn)
        return true;
    DbStatement del = DbFastPrepared(db,
        QStringLiteral("Delete From Log_Head Where Types In (?,?) And LogNo=0 And SerialNo=? And StationID=? "
                       "And UserID=? And Not Exists (Select 1 From cHistory Where cHistory.RelNo=Log_Head.SeqNo) "
                       "And Not Exists (Select 1 From Bump Where Bump.RelNo=Log_Head.SeqNo)"));
    del.addBindValue(LogType::CalHistory);
    del.addBindValue(LogType::BumpHistory);
    del.addBindValue(FormatIdText(QString(), IdKindSerial));
    del.addBindValue(FormatIdText(QString(), IdKindStation));
    del.addBindValue(FormatIdText(QString(), IdKindUser));
    if (!del.exec()) {
        error = DbEngineText(del.lastError());
        return false;
    }
    doneIn = epoch;
    return true;
}

} // namespace

clsHistory::clsHistory()
{
    // A new history's slot 5 is empty with 0 decimals (the reset never reaches it).
    m_gas[5] = GasInfoRecord();
    m_gas[5].Point = 0;
    m_gas[5].FullScale = m_gas[5].Desit = 0;
    ClearDatas();
}

HistoryEntry* clsHistory::entry(int32_t n)
{
    if (n < 0)
        return nullptr;
    if (static_cast<size_t>(n) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(n) + 1);
    return &m_entries[static_cast<size_t>(n)];
}

const HistoryEntry* clsHistory::entryAt(int32_t n) const
{
    static const HistoryEntry blank;
    if (n < 0 || static_cast<size_t>(n) >= m_entries.size())
        return &blank;
    return &m_entries[static_cast<size_t>(n)];
}

double clsHistory::Dates(int32_t n) const
{
    return entryAt(n)->Dates;
}
void clsHistory::setDates(int32_t n, double date)
{
    if (HistoryEntry* e = entry(n))
        e->Dates = date;
}

float clsHistory::Before(int16_t g, int32_t n) const
{
    return g >= 0 && g < 6 ? entryAt(n)->Before[g] : -101.0f;
}
void clsHistory::setBefore(int16_t g, int32_t n, float v)
{
    if (g < 0 || g > 5)
        return;
    if (HistoryEntry* e = entry(n))
        e->Before[g] = v;
}

float clsHistory::After(int16_t g, int32_t n) const
{
    return g >= 0 && g < 6 ? entryAt(n)->After[g] : -101.0f;
}
void clsHistory::setAfter(int16_t g, int32_t n, float v)
{
    if (g < 0 || g > 5)
        return;
    if (HistoryEntry* e = entry(n))
        e->After[g] = v;
}

float clsHistory::Judge(int16_t g, int32_t n) const
{
    return g >= 0 && g < 6 ? entryAt(n)->Judge[g] : 0.0f;
}
void clsHistory::setJudge(int16_t g, int32_t n, float v)
{
    if (g < 0 || g > 5)
        return;
    const auto j = ToInt16(v);
    if (!j)
        return;
    if (HistoryEntry* e = entry(n))
        e->Judge[g] = *j;
}

QString clsHistory::GasName(int16_t g, int32_t n) const
{
    return g >= 0 && g < 6 ? entryAt(n)->GasName[g] : QString();
}
void clsHistory::setGasName(int16_t g, int32_t n, const QString& name)
{
    if (g < 0 || g > 5)
        return;
    if (HistoryEntry* e = entry(n))
        e->GasName[g] = name;
}

void clsHistory::ClearDatas()
{
    // The history keeps Key and SeqNo; it lets go of the instrument.
    m_error = false;
    m_instrument = nullptr;
    ResetHeadAndGases();
    m_head.LogNo = 0;
    m_entries.clear();
    m_dcount = 0;
    m_pageFault = false;
    m_passedOver.clear();
    m_twinsBefore.clear();
}

void clsHistory::NumberTwins(SameRowCount& seen)
{
    const int32_t types = m_head.Sampling != 0 ? LogType::BumpHistory : LogType::CalHistory;
    const QString head = StepHeadKey(types, LogIdsOf(*this)) + QChar(0x1f);
    m_twinsBefore.clear();
    for (int32_t i = 0; i < m_dcount; ++i)
        m_twinsBefore.push_back(seen.Next(head + DbDate(Dates(i)).toString()));
}

QVariant clsHistory::GasBaseInfo(int32_t item) const
{
    if (item == BaseInfoItem::Last)
        return VariantNull();
    return LogRecord::GasBaseInfo(item);
}

bool clsHistory::SetHeader(const QByteArray& page, int16_t& pos)
{
    HeaderDecodeOptions options;
    options.setsSampling = false;
    options.rangeWordSentinel = false;
    options.area = MemoryAreaKind::History;
    return DecodeBinaryLogHeader(page, pos, *this, options);
}

bool clsHistory::SetData(const QByteArray& page, int16_t& pos)
{
    int tag = 0;
    if (!ReadByteAt(page, pos, tag))
        return false;
    const bool bump = tag >= kBumpTag;
    const int gas = tag - (bump ? kBumpTag : kCalTag);
    m_head.Sampling = bump ? 1 : 0;
    if (gas < 0 || gas > 5)
        return false;
    const int length = bump ? 6 : 5;
    const GasInfoRecord& slot = m_gas[gas];
    if (slot.Point == -101) {
        // No header block for this gas: the record is passed over, and named.
        m_passedOver.push_back({ pos, gas, UnreadReason::UnknownGas });
        pos = static_cast<int16_t>(pos + length);
        return true;
    }
    if (pos + length > page.size())
        return false;
    // the sixth channel is decoded, but no column keeps it
    if (gas >= kServedGases)
        m_passedOver.push_back({ pos, gas, UnreadReason::UnkeptHistoryGas });
    const auto* b = reinterpret_cast<const uint8_t*>(page.constData()) + pos;

    int32_t n = m_dcount;
    if (n > 0 && Dates(n - 1) == m_head.Dates)
        --n;
    setDates(n, m_head.Dates);
    auto value = [&](int at) {
        const int code = DumpSentinel(b[at], b[at + 1]);
        return code != 0 ? static_cast<float>(code) : ScaleWord(b[at] * 256 + b[at + 1], slot.Point);
    };
    HistoryEntry* e = entry(n);
    e->Before[gas] = value(1);
    e->After[gas] = value(3);
    e->GasName[gas] = slot.Name;
    e->Judge[gas] = bump ? static_cast<int16_t>(b[5] + 1) : 0;
    m_dcount = n + 1;
    pos = static_cast<int16_t>(pos + length);
    return true;
}

bool clsHistory::HistoryUpdate()
{
    // A page that could not be read and gave no entry (its header unreadable,
    // or the instrument still writing it) is no history: it makes no row.
    if (m_error && m_dcount == 0)
        return true;
    const bool bump = m_head.Sampling != 0;
    const int32_t types = bump ? LogType::BumpHistory : LogType::CalHistory;
    const QString table = bump ? QStringLiteral("Bump") : QStringLiteral("cHistory");

    // Within a store step each record of an instrument writes its one row
    // anew: a row that would be written as it stands is left (what the step
    // wrote is known until a record goes back, which moves the epoch on).
    // The entry dates its detail table holds are read once a step, not
    // looked up entry by entry; the row is told unchanged by what it is
    // made of, without binding it.
    struct Written {
        int32_t rel = 0;
        LogHeadRowSource source;
        QHash<QString, int> dates; // how many rows hold each date
    };
    // each entry's date text, and its number among the like entries of its memory
    QStringList dateTexts;
    for (int32_t i = 0; i < m_dcount; ++i)
        dateTexts << DbDate(Dates(i)).toString();
    std::vector<int> twins = m_twinsBefore;
    if (twins.size() != size_t(dateTexts.size())) {
        SameRowCount own;
        twins.clear();
        for (const QString& d : dateTexts)
            twins.push_back(own.Next(d));
    }
    static StepHeadMemo<Written> written;
    auto sourceAt = [&](int32_t rel) {
        LogHeadRowValues row = LogHeadRowFromRecord(*this, types);
        row.names = bump ? QStringLiteral("Bump Test") : QStringLiteral("Calibration Histories");
        row.dates = OleNow();
        row.folderID = QStringLiteral("-----");
        row.seqNo = rel;
        return LogHeadRowSourceOf(*this, row);
    };
    // A record whose row and entries the running step already holds as they
    // stand writes nothing, and takes no savepoint (a memory stored again).
    // The row it would write, made once for the record.
    std::optional<LogHeadRowSource> made;
    bool madeSame = false; // the step's row is the one made
    if (m_instrument) {
        const Written* known = written.Find(written.KeyIn(m_databasePath, types, LogIdsOf(*this)));
        if (known) {
            made = sourceAt(known->rel);
            madeSame = SameLogHeadRow(known->source, *made);
            if (madeSame) {
                bool all = true;
                for (int32_t i = 0; all && i < m_dcount; ++i)
                    all = known->dates.value(dateTexts[i]) > twins[size_t(i)];
                if (all)
                    return true;
            }
        }
    }

    std::optional<DbConnectedTransaction> tx;
    if (!BeginStore(tx))
        return false;
    QSqlDatabase& db = tx->db();
    QString err;
    auto fail = [&](const QString& text) {
        setLastError(text);
        return false;
    };
    if (!dropRowsOfUnreadHeaders(db, err))
        return fail(err);
    const QString key = written.KeyIn(db, types, LogIdsOf(*this));
    Written* known = written.Find(key);
    const std::optional<int32_t> found
        = known ? std::optional<int32_t>(known->rel) : FindLogHeadRow(db, *this, types, std::nullopt, &err);
    if (!found)
        return fail(err);
    // the rows read before the instrument's last clear stand for no entry of this memory
    const std::optional<int32_t> after = ClearedBelow(db, LogIdsOf(*this).serialNo, table, &err);
    if (!after)
        return fail(err);
    int32_t rel = *found;
    if (rel < 0) {
        rel = NextSeqNo(db, QStringLiteral("Log_Head"), &err);
        if (rel <= 0)
            return fail(err);
    }
    // made before under the row number the step knows: the same row now
    const bool reused = made && made->row.seqNo == rel;
    LogHeadRowSource source = reused ? std::move(*made) : sourceAt(rel);
    if (!known || !(reused ? madeSame : SameLogHeadRow(known->source, source))) {
        if (*found > 0) {
            DbStatement del = DbFastPrepared(db, QStringLiteral("Delete From Log_Head Where SeqNo=?"));
            del.addBindValue(rel);
            if (!del.exec())
                return fail(DbEngineText(del.lastError()));
        }
        if (!InsertLogHeadValues(db, LogHeadRowBindings(source), &err))
            return fail(err);
        // a failure from here on goes back with the record's savepoint
        if (known) {
            known->source = std::move(source);
        } else {
            Written w { rel, std::move(source), {} };
            if (*found > 0) {
                static const QString datesOf[2]
                    = { QStringLiteral("Select Dates From cHistory Where RelNo=? And SeqNo>?"),
                          QStringLiteral("Select Dates From Bump Where RelNo=? And SeqNo>?") };
                DbStatement stored = DbFastPrepared(db, datesOf[bump ? 1 : 0]);
                stored.addBindValue(rel);
                stored.addBindValue(*after);
                if (!stored.exec())
                    return fail(DbEngineText(stored.lastError()));
                while (stored.next())
                    ++w.dates[stored.value(0).toString()];
                stored.finish();
            }
            written.Insert(key, std::move(w));
            known = written.Find(key);
        }
    }

    if (m_dcount > 0) {
        // The row numbers, the insert and the time are taken from the first
        // entry not stored yet: a memory stored again takes none.
        SeqNoRun seqNos(db, table, SeqNoRun::Start::Step);
        DbStatement ins;
        double now = 0;
        DbStatement exists;
        for (int32_t i = 0; i < m_dcount; ++i) {
            const QVariant date = DbDate(Dates(i));
            bool stored = false;
            if (known) {
                stored = known->dates.value(dateTexts[i]) > twins[size_t(i)];
            } else {
                // outside a store step each entry is looked up
                static const QString existsOf[2]
                    = { QStringLiteral("Select Count(*) From cHistory Where RelNo=? And SeqNo>? And Dates=?"),
                          QStringLiteral("Select Count(*) From Bump Where RelNo=? And SeqNo>? And Dates=?") };
                if (!exists.isValid())
                    exists = DbFastPrepared(db, existsOf[bump ? 1 : 0]);
                exists.addBindValue(rel);
                exists.addBindValue(*after);
                exists.addBindValue(date);
                if (!exists.exec())
                    return fail(DbEngineText(exists.lastError()));
                stored = exists.next() && exists.value(0).toInt() > twins[size_t(i)];
                exists.finish();
            }
            if (stored)
                continue;
            const int32_t next = seqNos.Take(&err);
            if (next <= 0)
                return fail(err);
            if (!ins.isValid()) {
                static const QString insertOf[2] = { detailInsert(false), detailInsert(true) };
                ins = DbFastPrepared(db, insertOf[bump ? 1 : 0]);
                now = OleNow();
            }
            ins.addBindValue(next);
            ins.addBindValue(rel);
            ins.addBindValue(FormatIdText(m_head.UserID, IdKindUser));
            ins.addBindValue(FormatIdText(m_head.StationID, IdKindStation));
            ins.addBindValue(FormatIdText(m_head.SerialNo, IdKindSerial));
            ins.addBindValue(DbDate(now));
            ins.addBindValue(date);
            for (int g = 0; g < kServedGases; ++g) {
                const GasInfoRecord& s = m_gas[g];
                ins.addBindValue(DbText(s.Name));
                ins.addBindValue(DbSingle(s.Desit));
                ins.addBindValue(s.Point);
                ins.addBindValue(DbText(s.Unit));
                ins.addBindValue(DbYesNo(s.Enable));
                ins.addBindValue(DbSingle(Before(static_cast<int16_t>(g), i)));
                ins.addBindValue(DbSingle(After(static_cast<int16_t>(g), i)));
                if (bump)
                    ins.addBindValue(static_cast<int16_t>(Judge(static_cast<int16_t>(g), i)));
            }
            if (!ins.exec())
                return fail(DbEngineText(ins.lastError()));
            StepSeqNoTaken(db, table, next);
            if (known)
                ++known->dates[dateTexts[i]];
        }
    }
    if (!tx->commit())
        return fail(DbEngineText(db.lastError()));
    return true;
}

bool clsHistory::ReLoad()
{
    std::unique_ptr<DbConnection> conn;
    QSqlRecord r;
    bool found = false;
    QString err;
    if (!OpenLogHeadRow(m_databasePath, m_seqNo, conn, r, found, &err)) {
        setLastError(err);
        return false;
    }
    if (!conn)
        return true;
    QSqlDatabase& db = conn->db();
    int32_t types = -1;
    if (found) {
        types = RowLong(r.value(QStringLiteral("Types")), -1);
        m_head.UserID = FormatIdText(RowText(r.value(QStringLiteral("UserID")), QString()), IdKindUser);
        m_head.StationID
            = FormatIdText(RowText(r.value(QStringLiteral("StationID")), QString()), IdKindStation);
        m_head.SerialNo = FormatIdText(RowText(r.value(QStringLiteral("SerialNo")), QString()), IdKindSerial);
        const QString folder = RowText(r.value(QStringLiteral("FolderID")), QString());
        m_head.FolderID = folder.isEmpty() ? QStringLiteral("00/00") : folder;
        m_head.Dates = DbDateValue(r.value(QStringLiteral("Dates")), OleNow());
        GasInfoRecord& g0 = m_gas[0];
        g0.Name = RowText(r.value(QStringLiteral("Gas1Name")), QString());
        g0.FullScale = RowSingle(r.value(QStringLiteral("Gas1Full")), kNoValue);
        g0.Desit = RowSingle(r.value(QStringLiteral("Gas1Desit")), kNoValue);
        g0.Point = RowInteger(r.value(QStringLiteral("Gas1Point")), -101);
        const QVariant enable = r.value(QStringLiteral("Gas1Enable"));
        g0.Enable = enable.isNull() ? true : DbYesNoValue(enable);
        g0.Unit = RowText(r.value(QStringLiteral("Gas1Unit")), QString());
    }

    const bool cal = types == LogType::CalHistory;
    const QString table = cal ? QStringLiteral("cHistory") : QStringLiteral("Bump");
    QSqlQuery d(db);
    d.prepare(QStringLiteral("Select * From %1 Where RelNo=? Order By Dates DESC, SeqNo DESC").arg(table));
    d.addBindValue(m_seqNo);
    if (!d.exec()) {
        setLastError(DbEngineText(d.lastError()));
        return false;
    }
    // A history without rows shows no entries (not those of the one shown before).
    m_entries.clear();
    m_dataCount = 0;
    int32_t i = 0;
    while (d.next()) {
        const QSqlRecord r = d.record();
        setDates(i, DbDateValue(r.value(QStringLiteral("Dates")), OleNow()));
        setBefore(0, i, RowSingle(r.value(QStringLiteral("Gas1Before")), kNoValue));
        setAfter(0, i, RowSingle(r.value(QStringLiteral("Gas1After")), kNoValue));
        if (!cal)
            setJudge(0, i, RowInteger(r.value(QStringLiteral("Gas1Judge")), -101));
        setGasName(0, i,
            MakeGasTitle(RowText(r.value(QStringLiteral("Gas1Name")), QString()),
                RowText(r.value(QStringLiteral("Gas1Unit")), QString()), 100.0f,
                RowInteger(r.value(QStringLiteral("Gas1Point")), -101)));
        ++i;
    }
    m_dataCount = i;
    return true;
}
