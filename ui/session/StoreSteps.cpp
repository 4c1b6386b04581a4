// The seven store steps that follow a memory transfer: each decodes one log
// kind from the memory image and stores every record in one transaction of
// the database.
#include "InstrumentSession.h"
#include "KeptBytes.h"
#include "SessionTime.h"
#include "SerialLog.h"

#include "Database.h"
#include "DateFormat.h"
#include "DbConnection.h"
#include "Globals.h"
#include "MemoryClears.h"
#include "MemoryUnits.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "ResText.h"
#include "TrendAsides.h"
#include "TrendStore.h"
#include "clsAlarmEvent.h"
#include "clsAlarms.h"
#include "clsHistorys.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsPowerEvent.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"
#include "modBinaryDump.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QElapsedTimer>

#include <memory>
#include <type_traits>

// The lines of one store step (string-table ids; 0 for the snapshot step's
// fixed serial-log texts).
struct StoreStepTexts {
    int start;
    int logStart;
    int update;
    int result;
    int noData;
    int logFinish;
    bool marksTree;
    // The memory area the kind is read from.
    MemoryAreaKind area;
};

namespace {

constexpr StoreStepTexts IntervalTexts { 5418, 5523, 5419, 5420, 5443, 5525, true, MemoryAreaKind::IntervalTrends };
constexpr StoreStepTexts SnapShotTexts { 5467, 0, 5468, 5469, 5471, 0, true, MemoryAreaKind::SnapShots };
constexpr StoreStepTexts AlarmTrendTexts { 5423, 5530, 5424, 5425, 5444, 5531, true, MemoryAreaKind::AlarmTrends };
constexpr StoreStepTexts AlarmEventTexts { 5447, 5571, 5448, 5449, 5451, 5573, true, MemoryAreaKind::AlarmEvents };
constexpr StoreStepTexts TroubleEventTexts { 5452, 5577, 5453, 5454, 5456, 5579, true, MemoryAreaKind::TroubleEvents };
constexpr StoreStepTexts PowerEventTexts { 5457, 5583, 5458, 5459, 5461, 5585, false, MemoryAreaKind::PowerEvents };

// The red line (and serial-log line) of a step that did not store everything.
constexpr int StoreFailedText = 5472;
// A kind with nothing in the part of its area that a fast read fetched.
constexpr int PartlyReadText = 23100;
// A record the decoder could not read: kind, memory address, why.
constexpr int UnreadRecordText = 22110;
// The kinds as that line names them.
constexpr int IntervalKind = 22111;
constexpr int SnapShotKind = 22112;
constexpr int AlarmTrendKind = 22113;
constexpr int AlarmEventKind = 22114;
constexpr int TroubleEventKind = 22115;
constexpr int HistoryKind = 22116;
constexpr int PowerEventKind = 22117;
// After the steps: what the instrument keeps that was not stored (how many
// records), what a clear would lose, and how to clear from here.
constexpr int UnreadKeptText = 23454;
// The same without the advice, when the full ring's line after it gives it.
constexpr int UnreadKeptNoAdviceText = 23500;
constexpr int FullRingLineText = 23301;
constexpr int FullRingKeptText = 23302;
// The parts of what was not stored: records, pages and bytes no log read,
// the rests of logs stored only up to their first page (as a count, and as
// the kept line tells them).
constexpr int UnreadRecordsPartText = 22922;
constexpr int UnreadPagesPartText = 23450;
constexpr int UnreadBytesPartText = 23451;
constexpr int KeptRestsPartText = 23452;
constexpr int KeptRestsWhatText = 23453;
// The kept rests could not be looked up, or their marks not dropped after a clear.
constexpr int KeptRestsUnreadText = 23461;
constexpr int KeptRestsNotDroppedText = 23462;
// A run's last line: the kinds not stored (every other kind stored, or
// not), named one after the other.
constexpr int UnstoredRestStoredText = 23541;
constexpr int UnstoredKindsOnlyText = 23542;
constexpr int UnstoredKindsListText = 23543;
constexpr int ClearNotNotedText = 23570;
constexpr int ClearMadeElsewhereText = 23571;
constexpr int ClearElsewhereUnreadText = 23572;
// A copy of what a record named holds, kept in the library; what is left of
// an older log behind the newest, kept there and so no longer kept on the
// instrument; a copy that could not be made.
constexpr int CopyKeptText = 23510;
constexpr int BehindKeptText = 23511;
constexpr int CopyNotKeptText = 23512;
// A kept rest whose log the memory no longer holds: its copy kept, or none.
constexpr int KeptRestGoneText = 23513;
constexpr int KeptRestLostText = 23514;
// A log stored in part, its rest on the instrument: with a copy kept, or none.
constexpr int PartStoredCopyText = 23515;
constexpr int PartStoredNoCopyText = 23516;
// The power events wait for the memory of the instrument read.
constexpr int NotTheOneReadPowerEventsText = 22560;
// Why a step stored nothing: the database file did not open, did not take
// the step's commit, or refused a record without telling why.
constexpr int StepNotOpenedText = 22641;
constexpr int StepNotCommittedText = 22642;
constexpr int RecordRefusedText = 22643;
// A kind not decoded whole, when its decoder gave no reason.
constexpr int UndecodedImageText = 22646;
constexpr int NoAnswerPowerEventsText = 22688;
constexpr int NotReadPowerEventsText = 22689;
constexpr int RefusedPowerEventsText = 23106;
// After the steps, for each set-aside list that could not be used: whether
// it keeps the instrument read from being cleared.
constexpr int ListKeepsInstrumentText = 23253;
constexpr int ListKeepsNothingText = 23254;

} // namespace

namespace {
// A record's detail as its line shows it: a count of pages or bytes grouped
// as the locale groups counts, as the lines after the steps give them.
QString CountShown(const UnreadRecord& r)
{
    const bool count = r.reason == UnreadReason::UnreadPages || r.reason == UnreadReason::UnreadBytes
        || FullRingReason(r.reason);
    bool number = false;
    const qlonglong n = r.detail.toLongLong(&number);
    return count && number ? QLocale().toString(n) : r.detail;
}
} // namespace

template <class Collection, class Store>
bool InstrumentSession::RunStoreStep(const DumpImage& image, const StoreStepTexts* texts, int kind, Store store)
{
    if (texts) {
        AppendInfoText(LoadResText(texts->start), Progress);
        Log(texts->logStart ? LoadResText(texts->logStart, SessionNowText())
                            : QStringLiteral("Snap Shot start ") + SessionNowText());
    }
    QElapsedTimer start;
    start.start();
    clsInstrument& inst = Context.Instrument();
    auto logs = std::make_shared<Collection>();
    logs->setInstruments(&inst);
    // An erased area reads as no data. Anything else the decoder could not
    // decode (or write into a trend data file) fails the step, and nothing of
    // the kind is stored: the instrument must keep it.
    const bool decoded = m_decoder.ReadBinDump(image, logs);
    const bool decodeFailed = !decoded && !logs->AreaEmpty();
    const int n = logs->Count();
    const std::vector<UnreadRecord>& named = logs->UnreadRecords();
    bool resultDue = false;
    bool ok = true;
    QString error;
    if (decodeFailed) {
        ok = false;
        error = logs->DecodeError();
        if (error.isEmpty())
            error = LoadResText(UndecodedImageText, QDir::toNativeSeparators(m_dumpPath));
        AppendInfoText(LoadResText(StoreFailedText, error), Failure);
        Log(LoadResText(StoreFailedText, error));
    } else if (n > 0) {
        if (texts)
            AppendInfoText(LoadResText(texts->update), Progress);
        // The trend files of the step wait beside their places until the
        // rows that describe them are committed (ends after the step).
        TrendPlacements placements;
        DbStoreStep step;
        const QString database = QDir::toNativeSeparators(DatabasePath);
        if (!step.isOpen()) {
            ok = false;
            // without a database in use (one the start refused is told as
            // refused, and why) the step's reason says it all
            error = DatabasePath.isEmpty() ? step.errorText()
                                           : LoadResText(StepNotOpenedText, database, step.errorText());
        } else {
            for (int i = 1; i <= n; ++i) {
                auto* record = logs->Item(i);
                record->setInstrument(&inst);
                // A record refused fails the step: no later record runs and
                // the step goes back whole, so nothing of the kind stands
                // half stored (its text says nothing of it was stored).
                if (!store(*record)) {
                    error = record->LastError();
                    if (error.isEmpty())
                        error = LoadResText(RecordRefusedText, database, LoadResText(kind));
                    ok = false;
                    break;
                }
                // The engine took back the whole step by itself: no later
                // record runs, nothing of the step commits.
                if (DbStoreStep::TransactionLost()) {
                    ok = false;
                    break;
                }
            }
            QString placeError;
            if (!ok) {
                // not committed: the step's end rolls it back, its files go;
                // a lost step says why through its commit
                if (error.isEmpty() && DbStoreStep::TransactionLost() && !step.commit())
                    error = LoadResText(StepNotCommittedText, database, step.errorText());
            } else if (!placements.SyncAside(placeError)) {
                // rows must never name a file that may not be on the disk
                ok = false;
                if (error.isEmpty())
                    error = placeError;
            } else if (!step.commit()) {
                ok = false;
                if (error.isEmpty())
                    error = LoadResText(StepNotCommittedText, database, step.errorText());
            } else if (!placements.Place(placeError)) {
                ok = false;
                if (error.isEmpty())
                    error = placeError;
            }
            // committed: the stored logs this memory's interval logs are
            if (ok && kind == IntervalKind)
                m_intervalLogs = QList<int32_t>(placements.ClaimedLogs().begin(), placements.ClaimedLogs().end());
        }
        resultDue = texts && ok;
        if (!ok) {
            AppendInfoText(LoadResText(StoreFailedText, error), Failure);
            Log(LoadResText(StoreFailedText, error));
        }
    } else if (texts && named.empty()) {
        // "No Data" speaks of the whole area: after a read that left part of
        // it unread, only what was read is told (the image's fetch map).
        const QBitArray& fetched = image.FetchMap();
        const MemoryArea& area = MemoryAreaOf(texts->area);
        bool whole = true;
        for (int b = area.FirstBlock(); b <= area.LastBlock() && whole; ++b)
            whole = fetched.isEmpty() || (b < fetched.size() && fetched.testBit(b));
        // A part read is no fault of the instrument: not in the no-data colour.
        if (whole)
            AppendInfoText(LoadResText(texts->noData), NoData);
        else
            AppendInfoText(LoadResText(PartlyReadText, LoadResText(kind)), Progress);
    }
    // what the run's last line says of the kind
    if (decodeFailed || (n > 0 && !ok))
        m_unstoredKinds << kind;
    else if (n > 0)
        ++m_storedSteps;
    // What the walk named and did not store is copied into the library,
    // once the store gave each log its name; what is left of an older log
    // behind the newest, once copied, keeps the instrument no longer.
    std::vector<QString> copies(named.size());
    bool keeps = false;
    if (!decodeFailed) {
        std::vector<bool> taken(size_t(n) + 1, false);
        for (size_t i = 0; i < named.size(); ++i) {
            // the rest of a log cut at its first page: that log's, by the bytes its record keeps
            QString logName;
            if constexpr (std::is_same_v<Collection, clsIntervals>) {
                for (int j = 1; j <= n && named[i].reason == UnreadReason::FullRingRest && logName.isEmpty(); ++j) {
                    const clsInterval* log = logs->Item(j);
                    if (!taken[size_t(j)] && log->RestKept()
                        && QString::number(log->HeadInfo().RestKept) == named[i].detail) {
                        taken[size_t(j)] = true;
                        logName = log->HeadInfo().Names;
                    }
                }
            }
            const bool copied = KeepCopy(image, named[i], logName, copies[i]);
            if (!copied)
                copies[i].clear();
            keeps = keeps || !copied || !FullRingBehindReason(named[i].reason);
        }
    }
    if (resultDue && !keeps)
        AppendInfoText(LoadResText(texts->result), Progress);
    if (kind == IntervalKind) {
        // every log of the ring shown: read whole, decoded and stored, no
        // record left unread (a header that could not be read may be a kept one's)
        bool whole = true;
        const QBitArray& fetched = image.FetchMap();
        const MemoryArea& area = MemoryAreaOf(MemoryAreaKind::IntervalTrends);
        for (int b = area.FirstBlock(); b <= area.LastBlock() && whole; ++b)
            whole = fetched.isEmpty() || (b < fetched.size() && fetched.testBit(b));
        const bool onlyNotes = std::all_of(
            named.begin(), named.end(), [](const UnreadRecord& r) { return FullRingReason(r.reason); });
        m_intervalShown = whole && !decodeFailed && ok && onlyNotes;
        if (n == 0 && !decodeFailed)
            m_intervalLogs.clear();
    }
    for (int i = 1; i <= n; ++i)
        logs->Item(i)->DropDecodedFiles();
    // Each record that could not be read is named; its neighbours were
    // stored, but the step is no success and the instrument keeps it.
    if (!decodeFailed) {
        for (size_t i = 0; i < named.size(); ++i) {
            const UnreadRecord& r = named[i];
            const QString address
                = QStringLiteral("0x") + QStringLiteral("%1").arg(r.address, 5, 16, QLatin1Char('0')).toUpper();
            const QString copy = QDir::toNativeSeparators(copies[i]);
            // What is left of an older log behind the newest, its copy kept:
            // told as what it is and where it is kept, no longer on the
            // instrument's account.
            if (!copy.isEmpty() && FullRingBehindReason(r.reason)) {
                const QString line = LoadResText(BehindKeptText, LoadResText(kind), address, CountShown(r), copy);
                AppendInfoText(line, Progress);
                Log(line);
                continue;
            }
            // A full area with no erased page is no damage: told as what it is.
            const bool fullRing = FullRingReason(r.reason);
            const QString line = LoadResText(fullRing ? FullRingLineText : UnreadRecordText, LoadResText(kind),
                address, LoadResText(r.reason, CountShown(r)));
            AppendInfoText(line, Failure);
            Log(line);
            if (fullRing) {
                m_fullRingNotes.append(r);
            } else {
                ++m_unreadRecords;
                // a stretch no log read is named once, by its size
                const qint64 size = qMax<qint64>(0, r.detail.toLongLong());
                if (r.reason == UnreadReason::UnreadPages)
                    m_unreadWhat.pages += size;
                else if (r.reason == UnreadReason::UnreadBytes)
                    m_unreadWhat.bytes += size;
                else
                    ++m_unreadWhat.records;
            }
            m_unreadLines << line;
            // where its copy is kept: told once after the steps
            if (!copy.isEmpty())
                m_copiesFolder = QDir::toNativeSeparators(QFileInfo(copies[i]).absolutePath());
            ok = false;
        }
        if (keeps)
            AppendInfoText(QString(), Failure);
    }
    if (texts) {
        Log(texts->logFinish
                ? LoadResText(texts->logFinish, SessionNowText(), SessionElapsedText(start))
                : QStringLiteral("Snap Shot finished[Time =") + SessionElapsedText(start) + QLatin1Char(']'));
        if (texts->marksTree)
            emit LogsStored();
    }
    return ok;
}

namespace {
// What a full ring keeps, by why: the few words of a question or a last
// line, and what the kept line says of it.
int FullRingPartText(int reason)
{
    return FullRingBehindReason(reason) ? 23340 : 23303;
}
int FullRingKeptWhat(int reason)
{
    return FullRingBehindReason(reason) ? 23342 : 23341;
}
} // namespace

QString InstrumentSession::UnreadWhatText(const UnreadWhat& unread)
{
    const QLocale loc;
    QStringList parts;
    if (unread.records > 0)
        parts << LoadResText(UnreadRecordsPartText, loc.toString(unread.records));
    if (unread.pages > 0)
        parts << LoadResText(UnreadPagesPartText, loc.toString(unread.pages));
    if (unread.bytes > 0)
        parts << LoadResText(UnreadBytesPartText, loc.toString(unread.bytes));
    QString text = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i)
        text = LoadResText(23343, text, parts[i]);
    return text;
}

QString InstrumentSession::NotStoredText(
    const UnreadWhat& unread, const QList<UnreadRecord>& fullRing, const KeptRests& kept)
{
    QStringList parts;
    if (unread.records > 0 || unread.pages > 0 || unread.bytes > 0)
        parts << UnreadWhatText(unread);
    // the logs stored in part and the bytes they keep on the instrument,
    // this download's and earlier ones'
    if (kept.logs > 0)
        parts << LoadResText(
            KeptRestsPartText, QLocale().toString(kept.logs), QLocale().toString(kept.bytes));
    for (const UnreadRecord& r : fullRing) {
        // told by the count of kept rests above
        if (kept.logs > 0 && r.reason == UnreadReason::FullRingRest)
            continue;
        // the bytes grouped as counts are
        bool number = false;
        const qlonglong bytes = r.detail.toLongLong(&number);
        const QString part
            = LoadResText(FullRingPartText(r.reason), number ? QLocale().toString(bytes) : r.detail);
        if (!parts.contains(part))
            parts << part;
    }
    // one after the other, as the language lists them
    QString text = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i)
        text = LoadResText(23343, text, parts[i]);
    return text;
}

QString InstrumentSession::UnstoredKindsText(bool restStored) const
{
    QString kinds;
    for (const int kind : m_unstoredKinds)
        kinds = kinds.isEmpty() ? LoadResText(kind) : LoadResText(UnstoredKindsListText, kinds, LoadResText(kind));
    return LoadResText(restStored ? UnstoredRestStoredText : UnstoredKindsOnlyText, kinds);
}

QString InstrumentSession::FullRingKeptLine(
    int text, const QList<UnreadRecord>& fullRing, const KeptRests& kept)
{
    QStringList what;
    if (kept.logs > 0)
        what << LoadResText(KeptRestsWhatText, QLocale().toString(kept.logs), QLocale().toString(kept.bytes));
    for (const UnreadRecord& r : fullRing) {
        if (kept.logs > 0 && r.reason == UnreadReason::FullRingRest)
            continue;
        if (!what.contains(LoadResText(FullRingKeptWhat(r.reason))))
            what << LoadResText(FullRingKeptWhat(r.reason));
    }
    return LoadResText(text, what.join(QLatin1Char(' ')));
}

std::optional<InstrumentSession::MemoryNote::State> InstrumentSession::StoredState(bool stored) const
{
    if (stored)
        return MemoryNote::State::Stored;
    if (SomethingKept())
        return MemoryNote::State::StoredButUnread;
    if (!m_listsKeeping.isEmpty())
        return MemoryNote::State::StoredButListed;
    return std::nullopt;
}

bool InstrumentSession::KeepCopy(
    const DumpImage& image, const UnreadRecord& r, const QString& logName, QString& path)
{
    // filed under the instrument the records are filed under
    const QString serial = Context.Instrument().SerialNo().trimmed();
    const QByteArray bytes = UnstoredBytesOf(image, r);
    if (serial.isEmpty() || bytes.isEmpty())
        return false;
    QString error;
    if (KeepUnstoredBytes(serial, m_storeStamp, r.address, bytes, logName, path, error))
        return true;
    const QString line = LoadResText(CopyNotKeptText,
        QStringLiteral("0x") + QStringLiteral("%1").arg(r.address, 5, 16, QLatin1Char('0')).toUpper(),
        QDir::toNativeSeparators(path), error);
    AppendInfoText(line, Failure);
    Log(line);
    return false;
}

bool InstrumentSession::ReadKeptRests(const QList<UnreadRecord>& fullRing, bool stored)
{
    // what this download named as kept: the rests of the logs it cut
    KeptRests named;
    for (const UnreadRecord& r : fullRing) {
        if (r.reason != UnreadReason::FullRingRest)
            continue;
        ++named.logs;
        named.bytes += qMax<qint64>(0, r.detail.toLongLong());
    }
    // and what the rows of the instrument read keep, from earlier downloads too
    KeptRests rows;
    QString error;
    bool read = true;
    const QString serial = m_readSerial.trimmed();
    if (stored && !serial.isEmpty()) {
        DbConnection conn;
        // a kept rest whose log this memory no longer holds is gone
        if (conn.isOpen() && m_intervalShown && !EndGoneKeptRests(conn.db(), serial))
            return false;
        read = conn.isOpen() && KeptRestsOfInstrument(conn.db(), serial, rows.logs, rows.bytes, error);
        if (!conn.isOpen())
            error = conn.errorText();
    }
    // a log this download cut is among the rows when its store went through
    m_keptRests = { qMax(named.logs, rows.logs), qMax(named.bytes, rows.bytes) };
    if (!read) {
        const QString line = LoadResText(KeptRestsUnreadText, SerialShown(serial), error);
        AppendInfoText(line, Failure);
        Log(line);
    }
    return read;
}

bool InstrumentSession::EndGoneKeptRests(QSqlDatabase& db, const QString& serial)
{
    std::vector<KeptRestRow> rows;
    QString error;
    bool done = KeptRestRowsOfInstrument(db, serial, rows, error);
    for (size_t i = 0; done && i < rows.size(); ++i) {
        const KeptRestRow& row = rows[i];
        if (m_intervalLogs.contains(row.seqNo))
            continue; // still in the memory: its rest may be stored yet
        if (!(done = EndKeptRest(db, row.seqNo, error)))
            break;
        // what of it was never stored, and whether a copy of it is kept
        const QString copy = KeptCopyOfLog(serial, row.names);
        const QString line = copy.isEmpty()
            ? LoadResText(KeptRestLostText, row.names.trimmed(), SerialShown(serial), QLocale().toString(row.bytes))
            : LoadResText(KeptRestGoneText, row.names.trimmed(), SerialShown(serial), QLocale().toString(row.bytes),
                QDir::toNativeSeparators(copy));
        AppendInfoText(line, copy.isEmpty() ? Failure : Progress);
        Log(line);
    }
    if (done)
        return true;
    const QString line = LoadResText(KeptRestsUnreadText, SerialShown(serial), error);
    AppendInfoText(line, Failure);
    Log(line);
    return false;
}

QString InstrumentSession::PartStoredLogsText(const QString& serial)
{
    DbConnection conn;
    std::vector<KeptRestRow> rows;
    QString error;
    if (!conn.isOpen() || !KeptRestRowsOfInstrument(conn.db(), serial, rows, error))
        return QString();
    QStringList items;
    for (const KeptRestRow& row : rows) {
        const QString copy = KeptCopyOfLog(serial, row.names);
        items << (copy.isEmpty()
                ? LoadResText(PartStoredNoCopyText, row.names.trimmed(), QLocale().toString(row.bytes))
                : LoadResText(PartStoredCopyText, row.names.trimmed(), QLocale().toString(row.bytes),
                    QDir::toNativeSeparators(copy)));
    }
    QString text = items.value(0);
    for (qsizetype i = 1; i < items.size(); ++i)
        text = LoadResText(23343, text, items[i]);
    return text;
}

void InstrumentSession::ForgetKeptRests(const QString& serial)
{
    // the instrument was cleared: the user accepted losing what it kept
    QString error;
    DbConnection conn;
    if (conn.isOpen() && DropKeptRests(conn.db(), serial.trimmed(), error))
        return;
    if (!conn.isOpen())
        error = conn.errorText();
    const QString line = LoadResText(KeptRestsNotDroppedText, SerialShown(serial), error);
    AppendInfoText(line, Failure);
    Log(line);
}

void InstrumentSession::NoteMemoryCleared(const QString& serial)
{
    // the rows stored so far stand for no record the instrument writes from now on
    QString error;
    DbConnectedTransaction tx(DatabasePath);
    if (tx.isActive() && RecordMemoryCleared(tx.db(), serial.trimmed(), &error) && tx.commit())
        return;
    if (!tx.isActive())
        error = tx.errorText();
    else if (error.isEmpty())
        error = DbEngineText(tx.db().lastError());
    const QString line = LoadResText(ClearNotNotedText, SerialShown(serial), error);
    AppendInfoText(line, Failure);
    Log(line);
}

void InstrumentSession::NoteClearMadeElsewhere(const DumpImage& image)
{
    const QString serial = m_readSerial.trimmed();
    QString error;
    DbConnectedTransaction tx(DatabasePath);
    std::vector<MemoryUnitMark> before;
    bool done = tx.isActive() && ReadMemoryUnits(tx.db(), serial, before, &error);
    if (done && MemoryClearedSince(image, before)) {
        done = RecordMemoryCleared(tx.db(), serial, &error) && tx.commit();
        if (done)
            Log(LoadResText(ClearMadeElsewhereText, SerialShown(serial)));
    }
    if (done)
        return;
    if (!tx.isActive())
        error = tx.errorText();
    else if (error.isEmpty())
        error = DbEngineText(tx.db().lastError());
    // nothing is lost by it: the records equal to stored ones may be taken for stored
    const QString line = LoadResText(ClearElsewhereUnreadText, SerialShown(serial), error);
    AppendInfoText(line, Failure);
    Log(line);
}

void InstrumentSession::KeepStoredPlaces(const DumpImage& image)
{
    QString error;
    DbConnectedTransaction tx(DatabasePath);
    if (tx.isActive() && WriteMemoryUnits(tx.db(), m_readSerial.trimmed(), MemoryUnitMarks(image), &error)
        && tx.commit())
        return;
    if (!tx.isActive())
        error = tx.errorText();
    else if (error.isEmpty())
        error = DbEngineText(tx.db().lastError());
    const QString line = LoadResText(ClearElsewhereUnreadText, SerialShown(m_readSerial), error);
    AppendInfoText(line, Failure);
    Log(line);
}

namespace {
const auto Update = [](auto& record) { return record.Update(); };
}

bool InstrumentSession::StoreIntervalTrends(const DumpImage& image)
{
    return RunStoreStep<clsIntervals>(image, &IntervalTexts, IntervalKind, Update);
}

bool InstrumentSession::StoreSnapShots(const DumpImage& image)
{
    return RunStoreStep<clsSnapShots>(image, &SnapShotTexts, SnapShotKind, Update);
}

bool InstrumentSession::StoreAlarmTrends(const DumpImage& image)
{
    return RunStoreStep<clsAlarms>(image, &AlarmTrendTexts, AlarmTrendKind, Update);
}

bool InstrumentSession::StoreAlarmEvents(const DumpImage& image)
{
    return RunStoreStep<clsAlarmEvents>(image, &AlarmEventTexts, AlarmEventKind, Update);
}

bool InstrumentSession::StoreTroubleEvents(const DumpImage& image)
{
    return RunStoreStep<clsTroubleEvents>(image, &TroubleEventTexts, TroubleEventKind, Update);
}

bool InstrumentSession::StoreCalHistory(const DumpImage& image)
{
    return RunStoreStep<clsHistorys>(
        image, nullptr, HistoryKind, [](clsHistory& record) { return record.HistoryUpdate(); });
}

bool InstrumentSession::StorePowerEvents(const DumpImage& image, bool transferred)
{
    // The power events carry no identity of their own: they are filed under
    // the model's, which must be the read of the instrument that answered
    // right after its memory was transferred.
    if (transferred && m_transferCheck != WireCheck::Same) {
        // Why, as the check found it: another instrument, none, a refused
        // read, or nothing read.
        const int text = m_transferCheck == WireCheck::Other ? NotTheOneReadPowerEventsText
            : m_transferCheck == WireCheck::NoAnswer         ? NoAnswerPowerEventsText
            : m_transferCheck == WireCheck::Refused          ? RefusedPowerEventsText
                                                             : NotReadPowerEventsText;
        AppendInfoText(LoadResText(PowerEventTexts.start), Progress);
        const QString line = LoadResText(text, AdviceText(Advice::ReadThenDownload));
        AppendInfoText(line, Failure);
        Log(line);
        m_unstoredKinds << PowerEventKind;
        return false;
    }
    return RunStoreStep<clsPowerEvents>(image, &PowerEventTexts, PowerEventKind, Update);
}

bool InstrumentSession::StoreAllLogs(const DumpImage* image, StoreRun run)
{
    m_unreadRecords = 0;
    m_unreadWhat = {};
    m_keptRests = {};
    m_fullRingNotes.clear();
    m_copiesFolder.clear();
    m_intervalLogs.clear();
    m_intervalShown = false;
    m_storeStamp = QDateTime::currentDateTime();
    m_unreadLines.clear();
    m_unstoredKinds.clear();
    m_storedSteps = 0;
    m_listsKeeping.clear();
    m_listsKeepingWhy.clear();
    // Without a database in use (refused at start, or none made) no step
    // can store: told once for the download, not once per log kind.
    if (DatabasePath.isEmpty()) {
        const QString why = DbConnection().errorText();
        AppendInfoText(LoadResText(StoreFailedText, why), Failure);
        Log(LoadResText(StoreFailedText, why));
        return false;
    }
    // One connection for the download's steps; each still commits its own.
    DbStoreSession session;
    // The steps' lines go to the log through one open file.
    SerialLogHold logOpen;
    // What a crash left between a trend file and its rows is finished first.
    QString unfinished;
    TrendFinishFaults faults;
    const bool finished = FinishTrendPlacements(DatabasePath, unfinished, &faults);
    // A list that cannot be used is told on its own line: it fails no store
    // of this download (what it keeps is told after the steps).
    for (const TrendAsideList& list : faults.unusable) {
        AppendInfoText(list.unusable, Failure);
        Log(list.unusable);
    }
    if (!finished && !faults.OnlyUnusableLists()) {
        const QString failure = faults.failure.isEmpty() ? unfinished : faults.failure;
        AppendInfoText(LoadResText(StoreFailedText, failure), Failure);
        Log(LoadResText(StoreFailedText, failure));
    }
    // The list of the files the steps set aside is made once for them all.
    TrendAsideDownload asides;
    // The memory is read once: every step walks its area of that one image.
    DumpImage ownImage;
    if (!image) {
        ownImage.Open(m_dumpPath);
        image = &ownImage;
    }
    // An instrument's memory read on the wire: where it was cleared since
    // its last download, no row stored before stands for its records.
    const bool onWire
        = run != StoreRun::File && m_transferCheck == WireCheck::Same && !m_readSerial.trimmed().isEmpty();
    if (onWire)
        NoteClearMadeElsewhere(*image);
    // Every step runs, whatever the one before it met.
    bool ok = StoreIntervalTrends(*image);
    ok = StoreSnapShots(*image) && ok;
    ok = StoreAlarmTrends(*image) && ok;
    ok = StoreAlarmEvents(*image) && ok;
    ok = StoreTroubleEvents(*image) && ok;
    ok = StoreCalHistory(*image) && ok;
    ok = StorePowerEvents(*image, run != StoreRun::File) && ok;
    // What this download stored, by place, for the next one to compare.
    if (onWire && ok)
        KeepStoredPlaces(*image);
    // Where the copies of what the steps named are kept, once.
    if (!m_copiesFolder.isEmpty()) {
        const QString line = LoadResText(CopyKeptText, m_copiesFolder);
        AppendInfoText(line, Failure);
        Log(line);
        m_unreadLines << line;
    }
    // A rest kept on the instrument read, of this download's logs or of
    // earlier ones, keeps the download from being complete.
    ok = ReadKeptRests(m_fullRingNotes, run != StoreRun::File) && ok;
    ok = ok && m_keptRests.logs == 0;
    // The automatic mode tells it at its end, with its own advice, and the
    // check before a clear in its refusal: one way to clear anyway in the box.
    const bool adviceHere = !m_autoRunning && run != StoreRun::Check;
    const bool ringLineAfter = !m_fullRingNotes.isEmpty() || m_keptRests.logs > 0;
    if (m_unreadRecords > 0 && adviceHere)
        AppendInfoText(
            LoadResText(ringLineAfter ? UnreadKeptNoAdviceText : UnreadKeptText, UnreadWhatText(m_unreadWhat)),
            Failure);
    if (ringLineAfter && adviceHere)
        AppendInfoText(FullRingKeptLine(FullRingKeptText, m_fullRingNotes, m_keptRests), Failure);
    // What was left undone keeps only an instrument whose stored logs it may concern.
    std::vector<bool> naming;
    const bool blocks = !finished && TrendFinishBlocksClear(DatabasePath, faults, m_readSerial, &naming);
    if (!m_readSerial.trimmed().isEmpty()) {
        for (size_t i = 0; i < faults.unusable.size(); ++i) {
            const QString line = LoadResText(naming[i] ? ListKeepsInstrumentText : ListKeepsNothingText,
                QDir::toNativeSeparators(faults.unusable[i].file), SerialShown(m_readSerial));
            AppendInfoText(line, naming[i] ? Failure : Progress);
            Log(line);
        }
    }
    // everything stored, and only such a list keeps the instrument
    if (ok && blocks && faults.OnlyUnusableLists())
        for (size_t i = 0; i < faults.unusable.size(); ++i)
            if (naming[i]) {
                m_listsKeeping << QDir::toNativeSeparators(faults.unusable[i].file);
                m_listsKeepingWhy << faults.unusable[i].unusable;
            }
    return ok && !blocks;
}
