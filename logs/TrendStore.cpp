#include "TrendStore.h"
#include "MemoryClears.h"

#include <QSet>

#include "BinaryLogHeader.h"
#include "Database.h"
#include "DbStatement.h"
#include "FileNames.h"
#include "Globals.h"
#include "LogHeadRow.h"
#include "RegularFile.h"
#include "ResText.h"
#include "SmallRoutines.h"
#include "TrendAsides.h"
#include "TrendStoreInternal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using TrendStoreInternal::kPendingTail;
using TrendStoreInternal::stepDone;

namespace {

bool execOrFail(DbStatement& q, QString& error)
{
    if (q.exec())
        return true;
    error = DbEngineText(q.lastError());
    return false;
}

// A sample value "no value" as a trend data file holds it.
const quint32 kNoValueWord = std::bit_cast<quint32>(kNoValue);

// The name a file waits under while its step's records are written: its rows
// may still change, so the name carries no digest and no start puts it in place.
QString stepAsideOf(const QString& target)
{
    static quint64 counter = 0;
    return target + QStringLiteral(".step%1").arg(++counter) + kPendingTail;
}

// ------------------------------------------------------------ the files

// How two sample files stand to each other, word by word. A field never
// written (0) may have been written since: a gas whose run had not ended;
// so may a value read as "no value" (an erased sample: an alarm trend still
// being recorded).
struct FileRelation {
    qint64 storedSize = 0; // 0 for a stored file that is missing
    bool same = false;
    bool storedLeads = false; // the stored file begins the decoded one
    bool decodedLeads = false; // the decoded file begins the stored one
};

// Reads both files side by side (never more than the shorter one holds, so
// a stored file of any size costs no memory). False when the stored file
// cannot be read: it cannot show the same log.
bool relateFiles(const QString& storedPath, const QString& decodedPath, FileRelation& r, QString& error)
{
    r = FileRelation();
    QFile stored;
    qint64 storedSize = 0;
    if (PathKindOf(storedPath) != PathKind::Missing) {
        QString refused;
        if (!OpenRegularFile(stored, storedPath, QIODevice::ReadOnly, &refused))
            return false;
        storedSize = stored.size();
    }
    QFile decoded;
    if (!OpenRegularFile(decoded, decodedPath, QIODevice::ReadOnly, &error))
        return false;
    const qint64 decodedSize = decoded.size();
    if (storedPath == decodedPath && storedSize == decodedSize) {
        // the decoded records were found equal to this very file
        r.storedSize = storedSize;
        r.same = r.storedLeads = r.decodedLeads = true;
        return true;
    }
    bool storedLeads = storedSize <= decodedSize;
    bool decodedLeads = decodedSize <= storedSize;
    bool same = storedSize == decodedSize;
    const qint64 common = std::min(storedSize, decodedSize);
    constexpr qint64 kChunk = 1 << 20;
    for (qint64 at = 0; at < common && (same || storedLeads || decodedLeads); at += kChunk) {
        const qint64 n = std::min(kChunk, common - at);
        const QByteArray a = stored.read(n);
        const QByteArray b = decoded.read(n);
        if (a.size() != n || b.size() != n) {
            error = decodedPath + QStringLiteral(": ") + decoded.errorString();
            return false;
        }
        // Equal pieces leave every relation as it stands: only pieces that
        // differ are looked at word by word.
        if (a == b)
            continue;
        same = false;
        for (qsizetype w = 0; w + 4 <= n && (storedLeads || decodedLeads); w += 4) {
            const quint32 x = qFromLittleEndian<quint32>(a.constData() + w);
            const quint32 y = qFromLittleEndian<quint32>(b.constData() + w);
            if (x == y)
                continue;
            const bool valueField = (at + w) % kTrendRecordSize >= 8;
            if (x != 0 && !(valueField && x == kNoValueWord))
                storedLeads = false;
            if (y != 0 && !(valueField && y == kNoValueWord))
                decodedLeads = false;
        }
    }
    r.storedSize = storedSize;
    r.same = same;
    r.storedLeads = storedLeads;
    r.decodedLeads = decodedLeads;
    return true;
}

// ------------------------------------------------------------ the events

struct StoredEvent {
    int32_t seqNo = 0;
    TrendEventRow row; // its base date not read
};

bool sameEvent(const TrendEventRow& a, const TrendEventRow& b)
{
    return a.when == b.when && a.common == b.common && std::equal(a.code, a.code + kTrendGases, b.code);
}

// An event a that b, at its place in its log, carries on: the same instant,
// and a's codes but those it lacks (-101) that b gained since (a later event
// of that instant merges into the entry whose slot for its gas is free,
// whichever entry that is, and the entry then carries the later event's
// common data). commonSame: their common data is the same.
bool eventLeadsInto(const int* codesA, bool commonSame, const int* codesB)
{
    bool gained = false;
    for (int g = 0; g < kTrendGases; ++g) {
        if (codesA[g] == codesB[g])
            continue;
        if (codesA[g] != static_cast<int>(kNoValue))
            return false;
        gained = true;
    }
    return commonSame || gained;
}

// The query that reads the columns of a log's events in key order, with
// its values. A store writes a log's events under keys that follow each
// other: read along the key they come in order, unsorted. False, with the
// engine's words, when their span cannot be read.
bool eventsInKeyOrderQuery(QSqlDatabase& db, int32_t relNo, const QString& columns, QString& sql,
    QVariantList& values, QString& error, qint64* rows = nullptr, const QString& also = QString())
{
    DbStatement span = DbFastPrepared(
        db, QStringLiteral("Select Min(SeqNo), Max(SeqNo), Count(*) From Interval_Event Where RelNo=?"));
    span.addBindValue(relNo);
    if (!execOrFail(span, error))
        return false;
    qint64 first = 0, last = 0, count = 0;
    const bool together = span.next() && span.integerValue(0, first) && span.integerValue(1, last)
        && span.integerValue(2, count) && last - first < 2 * count;
    span.finish();
    if (rows)
        *rows = count;
    sql = QStringLiteral("Select ") + columns + QStringLiteral(" From Interval_Event Where ")
        + (together ? QStringLiteral("SeqNo Between ? And ? And +RelNo=?") : QStringLiteral("RelNo=?"))
        + (also.isEmpty() ? QString() : QStringLiteral(" And ") + also) + QStringLiteral(" Order By SeqNo");
    values = together ? QVariantList { first, last, relNo } : QVariantList { relNo };
    return true;
}

bool readEvents(QSqlDatabase& db, int32_t relNo, std::vector<StoredEvent>& out, QString& error)
{
    out.clear();
    QString sql;
    QVariantList values;
    // what the comparisons of events look at (they never look at the base date)
    if (!eventsInKeyOrderQuery(db, relNo,
            QStringLiteral("SeqNo,Datetimes,Gas1Event,Gas2Event,Gas3Event,Gas4Event,Gas5Event,CommonData"), sql,
            values, error))
        return false;
    DbStatement q = DbFastPrepared(db, sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!execOrFail(q, error))
        return false;
    while (q.next()) {
        StoredEvent e;
        e.seqNo = q.intValue(0);
        e.row.when = q.value(1).toString();
        for (int g = 0; g < kTrendGases; ++g)
            e.row.code[g] = q.isNullValue(2 + g) ? static_cast<int>(kNoValue) : q.intValue(2 + g);
        e.row.common = q.value(7).toString();
        out.push_back(std::move(e));
    }
    q.finish();
    return true;
}

// A text column of the current row read as value(column).toString() reads
// it, compared with text without making a string of it.
bool columnReads(const DbStatement& q, int column, const QString& text)
{
    const QByteArrayView bytes = q.textBytes(column);
    if (!bytes.isNull() && bytes.isValidUtf8())
        return QAnyStringView::equal(QUtf8StringView(bytes), text);
    return q.value(column).toString() == text;
}

// How a log's stored events stand to the decoded ones, event by event at
// their places, read along without keeping them (a stored log of the
// decoded one's identity is mostly that log again: storing a memory again
// costs this reading).
struct EventRelation {
    qint64 stored = 0; // the stored log's events
    bool same = false;
    bool storedLeads = false; // each stored event leads into the decoded one at its place
    bool decodedLeads = false; // each decoded event leads into the stored one at its place
};

bool relateEvents(QSqlDatabase& db, int32_t relNo, const std::vector<TrendEventRow>& decoded, EventRelation& r,
    QString& error)
{
    r = EventRelation();
    QString sql;
    QVariantList values;
    // a code not written reads as "no value" (-101), as readEvents reads it
    if (!eventsInKeyOrderQuery(db, relNo,
            QStringLiteral("Datetimes,Coalesce(Gas1Event,-101),Coalesce(Gas2Event,-101),Coalesce(Gas3Event,-101),"
                           "Coalesce(Gas4Event,-101),Coalesce(Gas5Event,-101),CommonData"),
            sql, values, error, &r.stored))
        return false;
    const qint64 decodedCount = static_cast<qint64>(decoded.size());
    bool same = r.stored == decodedCount;
    bool storedLeads = r.stored <= decodedCount;
    bool decodedLeads = decodedCount <= r.stored;
    if (r.stored > 0 && decodedCount > 0) {
        DbStatement q = DbFastPrepared(db, sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!execOrFail(q, error))
            return false;
        // past the shorter list, or the first event that differs in every
        // way, nothing is left to tell
        qint64 i = 0;
        for (; i < decodedCount && (same || storedLeads || decodedLeads) && q.next(); ++i) {
            const TrendEventRow& d = decoded[static_cast<size_t>(i)];
            if (!columnReads(q, 0, d.when)) {
                same = storedLeads = decodedLeads = false;
                break;
            }
            int codes[kTrendGases];
            for (int g = 0; g < kTrendGases; ++g)
                codes[g] = q.intValue(1 + g);
            const bool commonSame = columnReads(q, 6, d.common);
            const bool codesSame = std::equal(codes, codes + kTrendGases, d.code);
            same = same && codesSame && commonSame;
            storedLeads = storedLeads && eventLeadsInto(codes, commonSame, d.code);
            decodedLeads = decodedLeads && eventLeadsInto(d.code, commonSame, codes);
        }
        const bool unread = (same || storedLeads || decodedLeads) && i < std::min(decodedCount, r.stored);
        q.finish();
        if (unread) {
            // fewer rows than counted: the engine failed in the reading
            error = DbEngineText(q.lastError());
            return false;
        }
    }
    r.same = same;
    r.storedLeads = storedLeads;
    r.decodedLeads = decodedLeads;
    return true;
}

// The decoded events from first on as new rows of the log seqNo; those
// before first that differ from the stored ones take the decoded codes.
bool writeEvents(QSqlDatabase& db, int32_t seqNo, const std::vector<TrendEventRow>& decoded,
    const std::vector<StoredEvent>& stored, QString& error)
{
    for (size_t i = 0; i < stored.size() && i < decoded.size(); ++i) {
        if (sameEvent(stored[i].row, decoded[i]))
            continue;
        DbStatement q = DbFastPrepared(db,
            QStringLiteral("Update Interval_Event Set Gas1Event=?,Gas2Event=?,Gas3Event=?,Gas4Event=?,"
                           "Gas5Event=?,CommonData=? Where SeqNo=?"));
        for (int g = 0; g < kTrendGases; ++g)
            q.addBindValue(decoded[i].code[g]);
        q.addBindValue(decoded[i].common);
        q.addBindValue(stored[i].seqNo);
        if (!execOrFail(q, error))
            return false;
    }
    if (decoded.size() <= stored.size())
        return true;
    SeqNoRun seqNos(db, QStringLiteral("Interval_Event"), SeqNoRun::Start::Table, qint64(decoded.size() - stored.size()));
    DbStatement q = DbFastPrepared(db,
        QStringLiteral("Insert Into Interval_Event(SeqNo,RelNo,Datetimes,BaseDate,Gas1Event,Gas2Event,"
                       "Gas3Event,Gas4Event,Gas5Event,CommonData) Values (?,?,?,?,?,?,?,?,?,?);"));
    for (size_t i = stored.size(); i < decoded.size(); ++i) {
        const TrendEventRow& e = decoded[i];
        const int32_t next = seqNos.Take(&error);
        if (next <= 0)
            return false;
        q.addBindValue(next);
        q.addBindValue(seqNo);
        q.addBindValue(e.when);
        q.addBindValue(e.baseDate);
        for (int g = 0; g < kTrendGases; ++g)
            q.addBindValue(e.code[g]);
        q.addBindValue(DbText(e.common));
        if (!execOrFail(q, error))
            return false;
    }
    return true;
}

// ------------------------------------------------------------ the rows

// A row stored under a decoded log's identity.
struct StoredLog {
    int32_t seqNo = 0;
    QString names;
    QString folderID;
    int32_t interval = 0;
    int32_t sampling = 0;
    QString gasNames[kTrendGases];
    QVariantList closing; // Last and the gases' statistics
    int lunchBreak = 0; // the header's byte and the marks (LogRecord.h)
    int64_t dcount = 0;
};

QString closingColumns()
{
    QString cols = QStringLiteral("Last");
    for (int g = 1; g <= kTrendGases; ++g)
        cols += QStringLiteral(",Gas%1Max,Gas%1Avr,Gas%1Min,Gas%1MaxDate,Gas%1MinDate").arg(g);
    return cols;
}

// What the decoded log writes into those columns.
QVariantList closingOf(const LogRecord& record)
{
    QVariantList v { DbDate(record.HeadInfo().Last) };
    for (int g = 0; g < kTrendGases; ++g) {
        const GasInfoRecord& s = record.GasSlot(g);
        v << DbSingle(s.Max) << DbSingle(s.Avr) << DbSingle(s.Min) << DbDate(s.MaxDate) << DbDate(s.MinDate);
    }
    return v;
}

// A real closing date (a row stored before the closed mark was kept says
// so only this way).
bool closingDated(const QVariantList& closing)
{
    return !closing.isEmpty() && !closing[0].isNull()
        && closing[0].toString() != DbDate(kClearedDate).toString();
}

// A log ended by a closing summary that was read, whatever its dates.
bool closedLog(int lunchBreak, const QVariantList& closing)
{
    return (lunchBreak & kClosedLogMark) != 0 || closingDated(closing);
}

bool sameClosing(const QVariantList& stored, const QVariantList& decoded)
{
    if (stored.size() != decoded.size())
        return false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QVariant& a = stored[i];
        const QVariant& b = decoded[i];
        if (a.isNull() || b.isNull()) {
            if (a.isNull() != b.isNull())
                return false;
        } else if (b.typeId() == QMetaType::QString ? a.toString() != b.toString() : a.toDouble() != b.toDouble()) {
            return false;
        }
    }
    return true;
}

// The same recording's summary: equal, or both closed at the same instant
// read (start and end to the second with the same samples and events: a
// value read one count apart does not make another log). Without a closing
// date read (a reset clock), the summary is all that tells two recordings
// apart.
bool sameSummary(const QVariantList& stored, const QVariantList& decoded)
{
    return sameClosing(stored, decoded)
        || (closingDated(stored) && closingDated(decoded) && stored[0].toString() == decoded[0].toString());
}

// The same summary values, the closing date aside.
bool sameSummaryValues(const QVariantList& stored, const QVariantList& decoded)
{
    return stored.size() == decoded.size() && !stored.isEmpty()
        && sameClosing(stored.mid(1), decoded.mid(1));
}

// A summary whose value words all hold fill patterns holds no values yet:
// the instrument may write them into it later, over the same samples.
bool summaryWithoutValues(const QVariantList& closing)
{
    for (int g = 0; g < kTrendGases; ++g) {
        for (int k = 0; k < 3; ++k) {
            const qsizetype i = 1 + 5 * g + k; // Max, Avr, Min of gas g
            if (i >= closing.size())
                return false;
            const QVariant& v = closing[i];
            const double x = v.toDouble();
            if (!v.isNull() && x != -121.0 && x != -118.0 && x != -101.0)
                return false;
        }
    }
    return true;
}

bool storedUnderIdentity(QSqlDatabase& db, const LogRecord& record, int32_t types, std::vector<StoredLog>& out,
    QString& error)
{
    const LogIds ids = LogIdsOf(record);
    DbStatement q = DbFastPrepared(db,
        QStringLiteral("Select SeqNo,Names,FolderID,Interval,Sampling,Gas1Name,Gas2Name,Gas3Name,Gas4Name,"
                       "Gas5Name,LunchBreak,Dcount,")
            + closingColumns()
            + QStringLiteral(" From Log_Head Where Types=? And SerialNo=? And StationID=? And UserID=? And "
                             "Dates=? And LogNo=? And SeqNo>? Order By SeqNo"));
    // A log is one log with its number; a row read before the instrument's
    // last clear stands for no log of this memory.
    const std::optional<int32_t> after = ClearedBelow(db, ids.serialNo, QStringLiteral("Log_Head"), &error);
    if (!after)
        return false;
    BindKindAndIds(q, types, ids);
    q.addBindValue(DbDate(record.HeadInfo().Dates));
    q.addBindValue(record.HeadInfo().LogNo);
    q.addBindValue(*after);
    if (!execOrFail(q, error))
        return false;
    const int closingAt = 7 + kTrendGases;
    while (q.next()) {
        StoredLog s;
        s.seqNo = q.intValue(0);
        s.names = q.value(1).toString();
        s.folderID = q.value(2).toString();
        s.interval = q.value(3).toInt();
        s.sampling = q.value(4).toInt();
        for (int g = 0; g < kTrendGases; ++g)
            s.gasNames[g] = q.value(5 + g).toString().trimmed();
        s.lunchBreak = q.value(5 + kTrendGases).toInt();
        s.dcount = q.value(6 + kTrendGases).toLongLong();
        for (int i = 0; i < 1 + 5 * kTrendGases; ++i)
            s.closing << q.value(closingAt + i);
        out.push_back(std::move(s));
    }
    q.finish();
    return true;
}

// A GLOB pattern that every name cleaning to base matches: a "_" of base
// may stand for any character the cleaner replaced.
QString cleanedNamePattern(const QString& base)
{
    QString p;
    for (const QChar c : base) {
        if (c == QLatin1Char('_'))
            p += QLatin1Char('?');
        else if (c == QLatin1Char('[') || c == QLatin1Char('*') || c == QLatin1Char('?'))
            p += QLatin1Char('[') + c + QLatin1Char(']');
        else
            p += c;
    }
    return p;
}

// The rows of folderID whose file is base (a name through the cleaner).
bool readRowsNamingFile(QSqlDatabase& db, const QString& folderID, const QString& base,
    std::vector<int32_t>& seqNos, QString& error)
{
    seqNos.clear();
    DbStatement q
        = DbFastPrepared(db, QStringLiteral("Select SeqNo,Names From Log_Head Where FolderID=? And Names Glob ?"));
    q.addBindValue(folderID.isEmpty() ? QStringLiteral(" ") : folderID);
    q.addBindValue(cleanedNamePattern(base));
    if (!execOrFail(q, error))
        return false;
    while (q.next())
        if (TrendFileName(q.value(1).toString()) == base)
            seqNos.push_back(q.intValue(0));
    q.finish();
    return true;
}

// Whether name's file belongs to a stored log or lies there already.
bool nameTaken(QSqlDatabase& db, const QString& folderID, const QString& name, bool& taken, QString& error)
{
    std::vector<int32_t> rows;
    if (!readRowsNamingFile(db, folderID, TrendFileName(name), rows, error))
        return false;
    const QString path = TrendFilePath(folderID, name);
    const QFileInfo info(path);
    const TrendPlacements* waiting = TrendPlacements::Current();
    taken = !rows.empty() || info.exists() || info.isSymLink() || (waiting && waiting->Waits(path));
    return true;
}

// The first free name of base, base~2, base~3, ... (nameTaken): the rows of
// the folder whose file names begin as base's are read once, not once a
// name, so a name many logs share costs one look-up.
// Within a store step the names its rows take are known from the first
// look-up on (a step's records of one name follow each other): forgotten
// when a record goes back or the step ends.
struct StepNames {
    quint64 epoch = 0;
    struct Taken {
        QSet<QString> files;
        int from = 1; // every "~n" below it is taken (names are only added in a step)
    };
    QHash<QString, Taken> taken; // by folder and file name
};

bool firstFreeName(QSqlDatabase& db, const QString& folderID, const QString& base, QString& name, QString& error)
{
    const QString file = TrendFileName(base);
    static StepNames known;
    const quint64 epoch = DbStoreStepEpoch(db);
    if (epoch != known.epoch) {
        known.taken.clear();
        known.epoch = epoch;
    }
    const QString key = folderID + QChar(0x1f) + file;
    StepNames::Taken* memo = epoch ? &known.taken[key] : nullptr;
    QSet<QString>* rows = memo ? &memo->files : nullptr;
    QSet<QString> own;
    if (!rows || rows->isEmpty()) {
        if (!rows)
            rows = &own;
        DbStatement q
            = DbFastPrepared(db, QStringLiteral("Select Names From Log_Head Where FolderID=? And Names Glob ?"));
        q.addBindValue(folderID.isEmpty() ? QStringLiteral(" ") : folderID);
        q.addBindValue(cleanedNamePattern(file) + QLatin1Char('*'));
        if (!execOrFail(q, error))
            return false;
        while (q.next())
            rows->insert(TrendFileName(q.value(0).toString()));
        q.finish();
    }
    const TrendPlacements* waiting = TrendPlacements::Current();
    for (int n = memo ? memo->from : 1;; ++n) {
        name = n == 1 ? base : base + QStringLiteral("~%1").arg(n);
        const QString candidate = TrendFileName(name);
        bool taken = false;
        if (!candidate.startsWith(file)) {
            // a name the cleaner shortened: looked up on its own
            if (!nameTaken(db, folderID, name, taken, error))
                return false;
        } else {
            const QString path = TrendFilePath(folderID, name);
            taken = rows->contains(candidate);
            if (!taken) {
                const QFileInfo info(path);
                taken = info.exists() || info.isSymLink() || (waiting && waiting->Waits(path));
            }
        }
        if (!taken) {
            // the row the caller writes under it takes it
            if (memo) {
                memo->files.insert(candidate);
                memo->from = n + 1;
            }
            return true;
        }
    }
}

// What a stored row of the decoded log's identity is to it, best first.
enum class StoredIs { Same, Repair, Beginning, Longer, Other };

// The decoded file waits beside target for the step's end (its name is
// fixed then, from the rows of seqNo as they will be committed).
bool placeAside(DecodedTrendLog& log, const QString& target, int32_t seqNo, TrendPlacement& placement,
    QString& error)
{
    const QString aside = stepAsideOf(target);
    if (QString reason; !RecordTrendAside(aside, &reason)) {
        error = QDir::toNativeSeparators(target) + QStringLiteral(": ") + reason;
        return false;
    }
    TrendFolderSync ignored;
    if (!log.file->Place(aside, ignored)) {
        error = log.file->ErrorString();
        TrendAsideGone(aside);
        return false;
    }
    placement = TrendPlacement(aside, target, seqNo);
    stepDone("aside");
    return true;
}

} // namespace

// ------------------------------------------------------------ what the placing takes from here

bool TrendStoreInternal::rowsNamingFile(QSqlDatabase& db, const QString& folderID, const QString& base,
    std::vector<int32_t>& seqNos, QString& error)
{
    return readRowsNamingFile(db, folderID, base, seqNos, error);
}

bool TrendEventsInKeyOrder(QSqlDatabase& db, int32_t relNo, const QString& columns, QString& sql,
    QVariantList& values, QString& error, qint64* rows, const QString& also)
{
    return eventsInKeyOrderQuery(db, relNo, columns, sql, values, error, rows, also);
}

// ------------------------------------------------------------ storing

bool StoreTrendLog(QSqlDatabase& db, LogRecord& record, DecodedTrendLog& log, TrendStored& outcome,
    TrendPlacement& placement, QString& error)
{
    outcome = TrendStored::Nothing;
    if (!log.file || !log.file->IsFinished()) {
        error = QStringLiteral("no trend data file was decoded");
        return false;
    }
    stepDone("decoded");
    const QString decodedPath = log.file->NewPath();
    // What this process wrote for the store: exactly the samples decoded.
    const qint64 size = QFileInfo(decodedPath).size();
    if (size != log.samples * kTrendRecordSize) {
        error = QStringLiteral("the trend data file holds %1 records where %2 samples were decoded")
                    .arg(TrendRecordCount(size))
                    .arg(log.samples);
        return false;
    }
    const QVariantList closing = closingOf(record);
    const int16_t marks = record.HeadInfo().LunchBreak;
    const bool closed = log.closes && closedLog(marks, closing);
    // ended without its summary: the next log followed; it will not grow
    const bool ended = log.closes && !closed && (marks & kEndedLogMark) != 0;
    const bool partial = (marks & kPartialLogMark) != 0;
    // A start read to the second (a reset or unreadable clock gives every
    // header 1900-01-01): no other recording begins then.
    const bool startRead = record.HeadInfo().Dates != kClearedDate;

    std::vector<StoredLog> stored;
    if (!storedUnderIdentity(db, record, log.types, stored, error))
        return false;
    TrendPlacements* waiting = TrendPlacements::Current();
    // The stored row the decoded log is, the best relation found.
    StoredIs is = StoredIs::Other;
    const StoredLog* match = nullptr;
    bool matchFileSame = false;
    for (const StoredLog& s : stored) {
        // Another recording of this memory was found to be that row: two
        // recordings are two logs, whatever their samples.
        if (waiting && waiting->Claimed(s.seqNo))
            continue;
        if (s.interval != record.HeadInfo().Interval || s.sampling != record.HeadInfo().Sampling)
            continue;
        bool gasesDiffer = false;
        for (int g = 0; g < kTrendGases; ++g)
            gasesDiffer = gasesDiffer || s.gasNames[g] != record.GasSlot(g).Name.trimmed();
        // A stored file that cannot be read (a link out of the data folder,
        // a directory) cannot show the same log: it is left as it is.
        if (gasesDiffer || !TrendFileRefusal(s.folderID, s.names).isEmpty())
            continue;
        const QString target = TrendFilePath(s.folderID, s.names);
        FileRelation files;
        QString unread;
        if (!relateFiles(waiting ? waiting->FileFor(target) : target, decodedPath, files, unread)) {
            if (!unread.isEmpty()) {
                error = unread;
                return false;
            }
            continue;
        }
        // Samples that neither are nor begin the decoded ones, nor are begun
        // by them: another log, whatever its events.
        if (!files.same && !files.storedLeads && !files.decodedLeads)
            continue;
        EventRelation events;
        if (!relateEvents(db, s.seqNo, log.events, events, error))
            return false;
        const bool storedClosed = log.closes && closedLog(s.lunchBreak, s.closing);
        const bool storedEnded = log.closes && !storedClosed && (s.lunchBreak & kEndedLogMark) != 0;
        // The same samples and events closed by a summary without values,
        // one way round or the other: the values written into it since.
        const bool sameRecords = files.same && events.same;
        const bool valuesSince = closed && storedClosed && summaryWithoutValues(s.closing)
            && !sameClosing(s.closing, closing);
        const bool valuesBefore = closed && storedClosed && summaryWithoutValues(closing)
            && !sameClosing(s.closing, closing);
        // The same summary values, one of the two closing dates not read
        // whole (the download met the instrument writing it): the date
        // read since, one way round or the other.
        const bool sameValues = closed && storedClosed && sameSummaryValues(s.closing, closing);
        const bool dateSince = sameValues && !closingDated(s.closing) && closingDated(closing);
        const bool dateBefore = sameValues && closingDated(s.closing) && !closingDated(closing);
        // A row stored before the "still being recorded" mark was kept, of
        // a log that is still being recorded: it takes the mark.
        const bool markSince = (marks & kRecordingLogMark) != 0 && (s.lunchBreak & kRecordingLogMark) == 0;
        // The samples the row counts; a file that holds others was cut or
        // removed by hand, and what is left of it can only begin the log.
        const int64_t rowSamples = s.dcount - events.stored;
        const bool fileBroken = files.storedSize != rowSamples * kTrendRecordSize;
        // A log closed by its summary is whole: it begins no other, and the
        // same log has the same summary, or the same closing date read.
        // A log that ended without its summary is whole as well; one stored
        // while still being recorded is brought up to date with how it ended.
        const bool sameRows = events.same && storedClosed == closed
            && storedEnded == ended && (!closed || (sameSummary(s.closing, closing) && !valuesSince && !dateSince));
        StoredIs relation = StoredIs::Other;
        if (files.same && sameRows && !fileBroken && !markSince)
            relation = StoredIs::Same;
        else if (fileBroken && sameRows && rowSamples == log.samples && files.storedLeads)
            relation = StoredIs::Repair;
        else if ((!storedClosed && !storedEnded && files.storedLeads && rowSamples <= log.samples
                     && events.storedLeads)
            || ((valuesSince || dateSince) && sameRecords && !fileBroken))
            relation = StoredIs::Beginning;
        // The decoded log begins a stored one: that log cut short, where the
        // decoded one was read only up to damage or starts at an instant
        // read (without one, it may be a later recording of a reset clock).
        // One that ended where the next log began is whole: a stored log it
        // begins is another (a log of its header alone begins every log).
        else if (((partial || startRead) && !closed && !ended && !fileBroken && files.decodedLeads
                     && events.decodedLeads)
            || ((valuesBefore || dateBefore) && sameRecords && !fileBroken))
            relation = StoredIs::Longer;
        if (relation < is) {
            is = relation;
            match = &s;
            matchFileSame = files.same;
        }
        if (is == StoredIs::Same)
            break; // no row is more the decoded log than that one
    }
    if (match && (is == StoredIs::Same || is == StoredIs::Longer)) {
        log.storedAs = match->seqNo;
        return true; // stored already: nothing of it is stored twice
    }
    if (match) {
        // The stored log is the beginning of this one, or this one with its
        // file cut or removed: its row takes this one's values under its
        // SeqNo and name, its events every change since, and its file this
        // one's samples once the row is committed.
        const StoredLog& s = *match;
        const QString target = TrendFilePath(s.folderID, s.names);
        // its events read back whole only here, for the rows that change
        std::vector<StoredEvent> matchEvents;
        if (!readEvents(db, s.seqNo, matchEvents, error))
            return false;
        DbStatement q = DbFastPrepared(db, QStringLiteral("Delete From Log_Head Where SeqNo=?"));
        q.addBindValue(s.seqNo);
        if (!execOrFail(q, error))
            return false;
        LogHeadInfo& head = record.HeadInfo();
        head.Names = s.names;
        head.FolderID = s.folderID;
        record.setSeqNo(s.seqNo);
        if (!log.writeRows(db, s.seqNo, false, error)
            || !writeEvents(db, s.seqNo, log.events, matchEvents, error))
            return false;
        outcome = TrendStored::Refreshed;
        log.storedAs = s.seqNo;
        if (matchFileSame)
            return true;
        return placeAside(log, target, s.seqNo, placement, error);
    }

    // A log of its own: under its name, or, when that name's file belongs to
    // another log, under the name with the first free "~n" after it.
    LogHeadInfo& head = record.HeadInfo();
    QString name;
    if (!firstFreeName(db, head.FolderID, head.Names, name, error))
        return false;
    head.Names = name;
    const int32_t seq = NextSeqNo(db, QStringLiteral("Log_Head"), &error);
    if (seq <= 0)
        return false;
    record.setSeqNo(seq);
    if (!log.writeRows(db, seq, true, error) || !writeEvents(db, seq, log.events, {}, error))
        return false;
    log.storedAs = seq;
    if (!placeAside(log, TrendFilePath(head.FolderID, name), seq, placement, error))
        return false;
    outcome = TrendStored::New;
    return true;
}

bool InsertTrendEvents(QSqlDatabase& db, int32_t seqNo, const std::vector<TrendEventRow>& events, QString& error)
{
    return writeEvents(db, seqNo, events, {}, error);
}

namespace {
bool MarkKeptRest(QSqlDatabase& db, int32_t seqNo, int32_t bytes, QString& error)
{
    DbStatement q = DbFastPrepared(db, QStringLiteral("Update Log_Head Set KeptRest=? Where SeqNo=?"));
    q.addBindValue(qlonglong(KeptRestColumn(kRestKeptLogMark, bytes)));
    q.addBindValue(seqNo);
    return execOrFail(q, error);
}
} // namespace

bool StoreTrendLogCommitted(const QString& databasePath, LogRecord& record, DecodedTrendLog& log, QString& error)
{
    DbConnection connection(databasePath);
    if (!connection.isOpen()) {
        error = connection.errorText();
        return false;
    }
    QSqlDatabase& db = connection.db();
    std::optional<TrendPlacements> own;
    if (!TrendPlacements::Current())
        own.emplace();
    TrendPlacement placement;
    {
        // One log is one transaction (inside a store step, a savepoint of it):
        // a failure leaves no row behind.
        DbTransaction transaction(db);
        if (!transaction.isActive()) {
            error = transaction.errorText();
            return false;
        }
        TrendStored outcome = TrendStored::Nothing;
        if (!StoreTrendLog(db, record, log, outcome, placement, error))
            return false;
        // A log whose rest this memory keeps, found stored already (in part,
        // or whole by an earlier download): its row says so as the texts do,
        // until the memory shows that rest gone.
        if (outcome == TrendStored::Nothing && log.storedAs > 0
            && (record.HeadInfo().LunchBreak & kRestKeptLogMark) != 0
            && !MarkKeptRest(db, log.storedAs, record.HeadInfo().RestKept, error))
            return false;
        if (own && placement.IsSet()) {
            own->Add(std::move(placement), db);
            if (!own->SyncAside(error))
                return false;
        }
        if (!transaction.commit()) {
            error = transaction.errorText();
            own.reset();
            return false;
        }
    }
    if (placement.IsSet())
        TrendPlacements::Current()->Add(std::move(placement), db);
    if (log.storedAs > 0)
        TrendPlacements::Current()->Claim(log.storedAs);
    return !own || own->Place(error);
}

bool KeptRestsOfInstrument(QSqlDatabase& db, const QString& serial, int& logs, qint64& bytes, QString& error)
{
    logs = 0;
    bytes = 0;
    // only the interval ring's rows carry the mark, in its own column
    DbStatement q = DbFastPrepared(db,
        QStringLiteral("Select KeptRest From Log_Head Where Types In (?, ?) And SerialNo=? And KeptRest > 0"));
    q.addBindValue(int(LogType::IntervalTrend));
    q.addBindValue(int(LogType::BarHole));
    q.addBindValue(FormatIdText(serial, IdKindSerial));
    if (!execOrFail(q, error))
        return false;
    while (q.next()) {
        ++logs;
        bytes += RestKeptOfRow(q.value(0).toLongLong());
    }
    q.finish();
    return true;
}

bool DropKeptRests(QSqlDatabase& db, const QString& serial, QString& error)
{
    // the rest is gone from the instrument: its count stays, negated
    DbStatement q = DbFastPrepared(db,
        QStringLiteral("Update Log_Head Set KeptRest = -KeptRest Where Types In (?, ?) And SerialNo=? And "
                       "KeptRest > 0"));
    q.addBindValue(int(LogType::IntervalTrend));
    q.addBindValue(int(LogType::BarHole));
    q.addBindValue(FormatIdText(serial, IdKindSerial));
    return execOrFail(q, error);
}

bool KeptRestRowsOfInstrument(QSqlDatabase& db, const QString& serial, std::vector<KeptRestRow>& rows, QString& error)
{
    rows.clear();
    DbStatement q = DbFastPrepared(db,
        QStringLiteral("Select SeqNo, Names, KeptRest From Log_Head Where Types In (?, ?) And SerialNo=? And "
                       "KeptRest > 0 Order By SeqNo"));
    q.addBindValue(int(LogType::IntervalTrend));
    q.addBindValue(int(LogType::BarHole));
    q.addBindValue(FormatIdText(serial, IdKindSerial));
    if (!execOrFail(q, error))
        return false;
    while (q.next())
        rows.push_back({ q.intValue(0), q.value(1).toString(), RestKeptOfRow(q.value(2).toLongLong()) });
    q.finish();
    return true;
}

bool EndKeptRest(QSqlDatabase& db, int32_t seqNo, QString& error)
{
    DbStatement q
        = DbFastPrepared(db, QStringLiteral("Update Log_Head Set KeptRest = -KeptRest Where SeqNo=? And KeptRest > 0"));
    q.addBindValue(seqNo);
    return execOrFail(q, error);
}
