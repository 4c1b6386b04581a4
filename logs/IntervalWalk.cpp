// The walk over the interval-trend ring: page by page from the ring
// search's start, each log's header, records and closing summary decoded,
// what it read kept in a ledger; after the walk, whatever holds data and
// no log read is named. Each rule of the walk is one member below.
#include "clsInterval.h"

#include "BinaryLogHeader.h"
#include "DumpLedger.h"
#include "IntervalRing.h"
#include "TrendDataFile.h"
#include "TrendStore.h"
#include "modBinaryDump.h"

#include <QBitArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

const MemoryArea& ring()
{
    return MemoryAreaOf(MemoryAreaKind::IntervalTrends);
}

bool isMarkerAt(const QByteArray& b, int pos)
{
    return IntervalMarkerAt(b, pos);
}

bool isHeaderKind(int kind)
{
    return IntervalHeaderKind(kind);
}

bool isTrailerKind(int kind)
{
    return IntervalSummaryKind(kind);
}

qint64 pageAddress(int i)
{
    return ring().UnitAt(i);
}

// The page that holds address.
qint64 pageOf(qint64 address)
{
    return address - (address - ring().first) % ring().unit;
}

// How far to lies after from, round the ring.
qint64 ringDistance(qint64 from, qint64 to)
{
    return (to - from + ring().Size()) % ring().Size();
}

// The longest erased run the writer leaves between its newest data and its
// oldest, in pages.
int writerGapPages()
{
    return static_cast<int>(LongestWriterGap / ring().unit);
}

// The first log header inside bytes at or after from; -1 when none.
int headerInPage(const QByteArray& bytes, int from)
{
    for (int i = qMax(0, from); i + 4 < bytes.size(); ++i)
        if (isMarkerAt(bytes, i) && isHeaderKind(static_cast<quint8>(bytes[i + 4])))
            return i;
    return -1;
}

// How sound the ring looks before the walk: a sound memory has one run of
// erased pages at most (the gap between the newest records and the oldest,
// wherever the writer stands) and no page that begins erased while it holds
// data.
struct RingShape {
    int pages = ring().Units();
    QBitArray erased { pages };
    int erasedRuns = 0;
    bool damagedPage = false;

    explicit RingShape(const DumpImage& image)
    {
        // each page looked at where it lies, not copied
        const QByteArray& bytes = image.Bytes();
        for (int i = 0; i < pages; ++i) {
            const qint64 at = qMin<qint64>(pageAddress(i), bytes.size());
            const qint64 unit = qMin<qint64>(bytes.size() - at, ring().unit);
            const bool whole = DumpBytesErased(bytes, at, unit);
            erased.setBit(i, whole);
            // (DumpUnitDamaged: four erased bytes first, data further on)
            damagedPage = damagedPage || (!whole && unit >= 4 && DumpBytesErased(bytes, at, 4));
        }
        for (int i = 0; i < pages; ++i)
            if (erased.testBit(i) && !erased.testBit((i + pages - 1) % pages))
                ++erasedRuns;
        if (erasedRuns == 0 && erased.testBit(0))
            erasedRuns = 1;
    }
    bool SoundGaps() const { return erasedRuns <= 1; }
    bool Sound() const { return SoundGaps() && !damagedPage; }
};

} // namespace

class IntervalWalk {
public:
    IntervalWalk(clsIntervals& logs, const DumpImage& image)
        : m_logs(logs)
        , m_image(image)
        , m_shape(image)
        , m_heads(m_shape.erasedRuns == 0 ? IntervalRingHeads(image) : std::vector<RingLogHead>())
        , m_stop(m_shape.erasedRuns == 0 ? FullRingWriterStop(image, m_heads) : RingWriterStop())
        , m_newest(m_stop.Shown() ? m_stop.log : FullRingOrder(m_heads).newest)
        , m_ledger(image, ring())
    {
    }
    bool Run();

private:
    bool walk();
    bool step();
    // The rules of one position.
    bool onDamagedPage();
    bool onHeader();
    bool onTrailer();
    bool onRecords();
    // One data record of the open log at pos, or the end of its records.
    enum class Record { Next, Leave, End };
    Record record(TrendFileWriter& writer);
    Record padding();
    Record erasedPageInLog();
    Record erasedRecordInLog();
    // Moving on.
    bool skipPage();
    bool toNextHeader();
    bool nextPage();
    bool atPageEnd() const;
    bool restErased(int at) const;
    // The logs.
    bool endLog();
    bool cutLog(qint64 address, int reason, const QString& detail = QString());
    void headerLost(qint64 address);
    void name(qint64 address, int reason, const QString& detail = QString());
    // A ring without an erased unit: the walk goes round, from a log's
    // header back to it. Where the memory does not show where its writer
    // stopped, the newest log may run on into what is left of older ones.
    bool fullRing() const { return m_shape.erasedRuns == 0; }
    bool mayBeNewest() const { return m_newest < 0 || m_currentAt == m_newest; }
    bool atWalkStart() const;
    bool atWriterStop() const;
    bool stopAtWriter();
    bool summaryIsOwn() const;
    bool clockShownRight() const;
    bool endsBeforeOldest(qint64 leftPage);
    void markOwnPart();
    bool cannotTell(qint64 at);
    bool walkAgainToOwnPart();
    bool ownPartEnds();
    // After the walk.
    void exemptLeftover();
    void exemptFrom(qint64 from);
    void nameBehindRecording(qint64 from);
    void nameStretch(qint64 from, qint64 to, int reason);
    qint64 leftoverEnd(qint64 from);
    // True when a run lies after from in the walk's order.
    bool nameWhatNoLogRead(qint64 from = -1);
    void pump();

    int byteAt(int i) const { return i >= 0 && i < m_buffer.size() ? static_cast<quint8>(m_buffer[i]) : -1; }
    bool fail()
    {
        m_fatal = true;
        return false;
    }
    Record fatal()
    {
        m_fatal = true;
        return Record::End;
    }
    // Where x lies in the walk's order, counted from its start.
    qint64 walkOrder(qint64 x) const { return ringDistance(m_start, x); }

    clsIntervals& m_logs;
    const DumpImage& m_image;
    const RingShape m_shape;
    const std::vector<RingLogHead> m_heads; // a full ring's
    const RingWriterStop m_stop;
    // A full ring's newest log, where the memory shows which it is (the log
    // that ends at the writer's stop, else the logs' own numbers); -1: any
    // log may be. Only the newest can have run on into older data.
    const qint64 m_newest;
    DumpLedger m_ledger;
    qint64 m_start = -1;
    qint64 m_end = 0;
    int m_mode = RingEmpty;
    qint64 m_page = 0;
    QByteArray m_buffer;
    int m_pos = 0;
    int m_erasedRun = 0;
    bool m_open = false;
    bool m_cut = false;
    bool m_restNamed = false;
    bool m_markerDue = false; // a header was read: its data marker comes next
    bool m_fatal = false;
    bool m_walkedRound = false; // a full ring's walk came back to its first header
    bool m_stopSummaryRead = false; // the summary before the writer's stop was a log's own
    bool m_stopRecordsRead = false; // the newest log's records ended at the writer's stop
    qint64 m_firstHeader = -1; // the first header met, read or not
    qint64 m_currentAt = -1; // the header of the log read last
    clsInterval* m_current = nullptr;
    std::vector<std::pair<clsInterval*, qint64>> m_headers; // each log read, at its header
    // The samples of the open log go into a new file, finished once the log
    // was decoded whole; storing decides its place.
    std::unique_ptr<FreshTrendFile> m_fresh;
    // In a full ring, what of the open log is surely its own: its header's
    // page, written after that page was erased. Where it ends, and what the
    // walk had named, as the walk leaves that page.
    std::optional<double> m_currentClock; // the open log's start, as the clock wrote it
    std::optional<double> m_currentEnd; // its end, as its summary's clock wrote it
    // Each log the walk ended, in its order: its start and end as the clock wrote them.
    struct Dated {
        qint64 at;
        std::optional<double> start, end;
    };
    std::vector<Dated> m_dated;
    qint64 m_behindFrom = -1; // the newest log ended before the oldest log's page: what lies there after it
    qint64 m_ownEnd = -1;
    size_t m_ownUnread = 0;
    // The log walked again up to the end of its own part, where it is cut;
    // the older data it had run on into.
    qint64 m_againAt = -1;
    qint64 m_againEnd = -1;
    qint64 m_olderAt = -1;
    QElapsedTimer m_pumped;
};

bool IntervalWalk::Run()
{
    FindIntervalTrendArea(m_image, m_start, m_end, m_mode);
    const qint64 start = m_start;
    if (start < 0 || m_mode == RingEmpty) {
        // No log begins in the area; what it holds all the same is named.
        nameWhatNoLogRead();
        if (!m_logs.UnreadRecords().empty())
            return true;
        m_logs.setAreaEmpty(!m_image.Failed());
        return false;
    }
    // A start inside a page: read the whole page and begin at the offset, so
    // the next page read does not cover the same bytes again.
    m_page = pageOf(start);
    auto first = ReadDumpBytes(m_image, m_page, static_cast<int>(ring().unit));
    if (!first)
        return false;
    m_buffer = *first;
    m_pos = static_cast<int>(start - m_page);
    m_pumped.start();
    for (;;) {
        m_walkedRound = false;
        if (!walk() || m_fatal || m_image.Failed())
            return false;
        // Round the full ring: the open log met the first log's header.
        if (!m_walkedRound || !m_open || !m_current)
            break;
        if (cannotTell(m_start)) {
            if (m_fatal)
                return false;
            continue;
        }
        m_current->setEnded();
        break;
    }
    exemptLeftover();
    // Data after the open log that nothing read: its end is no end for it.
    if (nameWhatNoLogRead(m_currentAt) && m_open && m_current)
        m_current->setPartial();
    return !m_open || endLog();
}

bool IntervalWalk::walk()
{
    for (;;) {
        if (!step())
            return !m_fatal;
        if (atPageEnd()) {
            // a log whose header alone the writer wrote before it stopped
            if (atWriterStop() && !stopAtWriter())
                return false;
            if (!nextPage())
                return !m_fatal;
        }
        if (m_image.Failed())
            return false;
        pump();
    }
}

// What stands at pos decides the rule.
bool IntervalWalk::step()
{
    if (ownPartEnds() && m_fatal)
        return false;
    if (atWalkStart()) {
        m_walkedRound = true;
        return false;
    }
    if (m_pos == 0 && DumpUnitDamaged(m_buffer))
        return onDamagedPage();
    if (!isMarkerAt(m_buffer, m_pos)) {
        if (m_markerDue && m_open) {
            // The records of a log begin right after its header: the log
            // ends here, as partial.
            m_markerDue = false;
            if (cannotTell(m_page + m_pos))
                return !m_fatal;
            const int reason = DumpBytesErased(m_buffer, m_pos, 4) ? UnreadReason::ErasedRecord : UnreadReason::Header;
            if (!cutLog(m_page + m_pos, reason))
                return fail();
        }
        return skipPage();
    }
    m_markerDue = false;
    const int kind = byteAt(m_pos + 4);
    if (kind < 0) {
        // a segment running past the page
        if (cannotTell(m_page + m_pos))
            return !m_fatal;
        if (!cutLog(m_page + m_pos, UnreadReason::PastPage))
            return fail();
        return nextPage();
    }
    if (isHeaderKind(kind))
        return onHeader();
    if (isTrailerKind(kind))
        return onTrailer();
    if (!m_open || !m_current || !m_fresh)
        return skipPage();
    return onRecords();
}

// A page that begins with erased bytes but holds data: named, the open log
// ends before it as partial, and a log that begins inside it is read.
bool IntervalWalk::onDamagedPage()
{
    if (cannotTell(m_page))
        return !m_fatal;
    if (!cutLog(m_page, UnreadReason::ErasedStart))
        return fail();
    const int header = headerInPage(m_buffer, 4);
    if (header >= 0) {
        m_pos = header;
        return true;
    }
    return nextPage();
}

bool IntervalWalk::onHeader()
{
    const qint64 at = m_page + m_pos;
    if (m_firstHeader < 0)
        m_firstHeader = at;
    if (!LogHeaderReadable(m_buffer, m_pos)) {
        // Bytes that only look like a header (a record changed to EE EE, an
        // end tag changed): no log of them, the open log cut there.
        if (cannotTell(at))
            return !m_fatal;
        if (!cutLog(at, UnreadReason::Header))
            return fail();
        return toNextHeader();
    }
    if (m_open && cannotTell(at))
        return !m_fatal;
    if (m_open) {
        // The next log began before this one's closing summary.
        if (m_current)
            m_current->setEnded();
        if (!endLog())
            return fail();
    }
    m_cut = false;
    m_ownEnd = -1;
    m_currentClock = LogHeaderClockDate(m_buffer, m_pos);
    m_currentEnd.reset();
    // Keyed by the header's own address: two short logs that begin in one
    // page are two logs, not one overwriting the other.
    const QString key = clsIntervals::LogKey(at);
    m_current = m_logs.Item(key);
    if (!m_current) {
        m_current = m_logs.Add(key, 0);
        if (!m_current)
            return fail();
        m_current->setInstrument(m_logs.m_instruments);
    }
    m_current->ClearDatas();
    int16_t p = static_cast<int16_t>(m_pos);
    m_open = true;
    if (!m_current->SetHeader(m_buffer, p)) {
        // Its records are left to the ledger, which names what no log read.
        headerLost(at);
        return toNextHeader();
    }
    m_ledger.Read(at, p - m_pos);
    m_currentAt = at;
    if (m_headers.empty() || m_headers.back().second != at)
        m_headers.emplace_back(m_current, at);
    m_markerDue = true;
    m_pos = p;
    // Named after the header's address until it is stored: two logs of one
    // name in one image never share a file.
    const LogHeadInfo& head = m_current->HeadInfo();
    m_fresh = std::make_unique<FreshTrendFile>(
        TrendFilePath(head.FolderID, head.Names + QLatin1Char('@') + QString::number(at)),
        TrendFilePath(head.FolderID, head.Names));
    // a log downloaded again writes nothing while it equals its stored file
    m_fresh->CompareWith(TrendFilePath(head.FolderID, head.Names));
    return true;
}

bool IntervalWalk::onTrailer()
{
    bool going = true;
    if (m_open && m_current && !summaryIsOwn() && cannotTell(m_page + m_pos))
        return !m_fatal;
    if (m_open && m_current) {
        int16_t p = static_cast<int16_t>(m_pos);
        const auto end = IntervalSummaryClockEnd(m_buffer, m_pos);
        if (!m_current->SetTrailer(m_buffer, p)) {
            if (cannotTell(m_page + m_pos))
                return !m_fatal;
            // the log as far as it was read, without its summary
            if (!cutLog(m_page + m_pos, UnreadReason::Trailer))
                return fail();
            going = nextPage();
        } else {
            m_ledger.Read(m_page + m_pos, p - m_pos);
            m_pos = p;
            m_currentEnd = end;
            m_stopSummaryRead = m_stopSummaryRead || (m_stop.afterSummary && m_page + m_pos == m_stop.end);
            if (!endLog())
                return fail();
        }
    } else {
        going = skipPage();
    }
    m_open = false;
    return going;
}

// The data marker and the records after it, up to the next marker or the
// end of the log's records.
bool IntervalWalk::onRecords()
{
    if (!m_fresh->IsOpen() && !m_fresh->Open()) {
        // Samples that cannot be written are samples lost: the kind fails.
        m_logs.setDecodeError(m_fresh->ErrorString());
        return fail();
    }
    TrendFileWriter& writer = m_fresh->Writer();
    m_ledger.Read(m_page + m_pos, 2);
    m_pos += 2;
    Record r = Record::Next;
    while (r == Record::Next && !m_fatal) {
        r = record(writer);
        pump();
    }
    if (m_fatal)
        return false;
    if (m_fresh && !writer.Flush()) {
        m_logs.setDecodeError(m_fresh->ErrorString());
        return fail();
    }
    if (m_image.Failed())
        return fail();
    return r == Record::Leave;
}

IntervalWalk::Record IntervalWalk::record(TrendFileWriter& writer)
{
    if (ownPartEnds())
        return m_fatal ? Record::End : Record::Leave;
    if (isMarkerAt(m_buffer, m_pos))
        return Record::Leave;
    if (m_pos == 0 && DumpBytesErased(m_buffer, 0, 4))
        return erasedPageInLog();
    if (m_pos >= m_buffer.size() || (byteAt(m_pos) == 0xFF && restErased(m_pos)))
        return padding();
    if (DumpBytesErased(m_buffer, m_pos, 4))
        return erasedRecordInLog();
    if (m_pos + 4 > m_buffer.size()) {
        // A record cut by the page's end: what it holds is not known, so the
        // log ends before it.
        if (cannotTell(m_page + m_pos))
            return m_fatal ? Record::End : Record::Leave;
        if (!cutLog(m_page + m_pos, UnreadReason::PastPage))
            return fatal();
        return nextPage() ? Record::Leave : Record::End;
    }
    const int at = m_pos;
    int16_t p = static_cast<int16_t>(m_pos);
    if (!m_current->SetData(m_buffer, p, writer) && m_current->DataFault().reason != 0) {
        const UnreadRecord& fault = m_current->DataFault();
        if (m_current->DataCutsLog()) {
            if (cannotTell(m_page + at))
                return m_fatal ? Record::End : Record::Leave;
            if (!cutLog(m_page + at, fault.reason, fault.detail))
                return fatal();
            m_pos = p;
            return Record::Leave;
        }
        // A record that moves nothing (or whose samples keep their places
        // unwritten) is named; its neighbours keep their own times.
        name(m_page + at, fault.reason, fault.detail);
    } else {
        m_ledger.Read(m_page + at, p - at);
    }
    m_pos = p;
    if (writer.Failed()) {
        m_logs.setDecodeError(m_fresh->ErrorString());
        return fatal();
    }
    return atPageEnd() ? padding() : Record::Next;
}

// Erased bytes to the page's end: the page's padding, and the segment goes
// on in the next page. Records never cross a page end, so the writer pads
// only where the next record (a new segment, its summary) does not fit:
// where it would have fitted, the erased bytes stand where a record was,
// and the log ends there as partial.
IntervalWalk::Record IntervalWalk::padding()
{
    if (atWriterStop()) {
        if (!stopAtWriter())
            return fatal();
        return nextPage() ? Record::Leave : Record::End;
    }
    const qint64 at = m_page + m_pos;
    const int room = static_cast<int>(m_buffer.size()) - m_pos;
    if (!nextPage())
        return Record::End;
    if (IntervalWhatFollows(m_buffer, room, true) != IntervalThen::NotItsOwn)
        return Record::Next;
    if (cannotTell(at))
        return m_fatal ? Record::End : Record::Leave;
    if (!cutLog(at, UnreadReason::ErasedRecord))
        return fatal();
    return Record::Leave;
}

// An erased page where the records would go on: the log's records end here
// (a log still being recorded). Where pages are erased inside the written
// area, no erased page is known to be the end: the log is cut.
IntervalWalk::Record IntervalWalk::erasedPageInLog()
{
    if (DumpUnitDamaged(m_buffer))
        return onDamagedPage() ? Record::Leave : Record::End;
    if (!m_shape.SoundGaps() && !cutLog(m_page, UnreadReason::ErasedPage))
        return fatal();
    return nextPage() ? Record::Leave : Record::End;
}

// FF FF FF FF where a record begins, with data after it in the page: not the
// page's padding but damage. The log ends there as partial; what follows is
// its rest.
IntervalWalk::Record IntervalWalk::erasedRecordInLog()
{
    if (cannotTell(m_page + m_pos))
        return m_fatal ? Record::End : Record::Leave;
    if (!cutLog(m_page + m_pos, UnreadReason::ErasedRecord))
        return fatal();
    m_pos += 4;
    return Record::Leave;
}

// Steps over what is left of this page to a log that begins in it, or to
// the next page; the rest of a cut log is named where it is first met.
bool IntervalWalk::skipPage()
{
    const int b = byteAt(m_pos);
    if (m_cut && !m_restNamed && b >= 0 && b != 0xFF) {
        name(m_page + m_pos, UnreadReason::LogRest);
        m_restNamed = true;
    }
    return toNextHeader();
}

bool IntervalWalk::toNextHeader()
{
    const int header = headerInPage(m_buffer, m_pos + 1);
    if (header > m_pos) {
        m_pos = header;
        return true;
    }
    return nextPage();
}

bool IntervalWalk::nextPage()
{
    markOwnPart();
    const qint64 left = m_page;
    int readPosition = 0;
    // Erased pages inside the written area end no walk: it goes on to its
    // end address over them.
    if (!m_shape.SoundGaps())
        m_erasedRun = 0;
    const bool go = NextTrendPage(
        m_mode, m_image, m_end, m_page, readPosition, static_cast<int>(ring().unit), m_buffer, m_erasedRun);
    m_pos = readPosition;
    if (go && !m_image.Failed() && !endsBeforeOldest(left))
        return fail();
    return go && !m_image.Failed();
}

// The page ends at pos: past its last byte, or only erased bytes from there.
bool IntervalWalk::atPageEnd() const
{
    return m_pos >= m_buffer.size() || (byteAt(m_pos) == 0xFF && restErased(m_pos));
}

bool IntervalWalk::restErased(int at) const
{
    return DumpBytesErased(m_buffer, at, m_buffer.size() - at);
}

// The log decoded so far is done: its file is finished for the store. False
// (the kind fails) when the file cannot be written.
bool IntervalWalk::endLog()
{
    if (!m_current || !m_fresh)
        return true;
    // Neither closed, ended nor cut: its records ran up to erased memory.
    if ((m_current->HeadInfo().LunchBreak & (kClosedLogMark | kEndedLogMark | kPartialLogMark)) == 0)
        m_current->setRecording();
    int32_t samples = 0;
    for (int g = 0; g < kServedGases; ++g)
        samples = qMax(samples, m_current->SampleCounter(g));
    // its end as the clock wrote it: its summary's, else as far as its samples reach
    Dated dated { m_currentAt, m_currentClock, m_currentEnd };
    const int interval = m_current->HeadInfo().Interval;
    if (!dated.end && dated.start && (m_current->HeadInfo().LunchBreak & kPartialLogMark) == 0 && interval > 0)
        dated.end = *dated.start + static_cast<double>(samples) * interval / 86400.0;
    if (!m_dated.empty() && m_dated.back().at == m_currentAt)
        m_dated.back() = dated;
    else
        m_dated.push_back(dated);
    const bool ok = (m_fresh->IsOpen() || m_fresh->Open()) && m_fresh->Finish(samples);
    if (!ok)
        m_logs.setDecodeError(m_fresh->ErrorString());
    else
        m_current->setPendingTrendFile(std::move(m_fresh));
    m_fresh.reset();
    return ok;
}

// The open log ends at a record that could not be placed: it is stored up to
// there, marked partial, and what of it follows (the rest) is named once
// where the walk steps over it. False when its file cannot be written.
bool IntervalWalk::cutLog(qint64 address, int reason, const QString& detail)
{
    name(address, reason, detail);
    if (!m_open || !m_current)
        return true;
    m_current->setPartial();
    m_open = false;
    m_cut = true;
    m_restNamed = false;
    return endLog();
}

// A log whose header could not be read: named, not stored, its old file kept.
void IntervalWalk::headerLost(qint64 address)
{
    name(address, UnreadReason::Header);
    if (m_current && m_open)
        m_current->setError(true);
    m_fresh.reset();
    m_open = false;
}

void IntervalWalk::name(qint64 address, int reason, const QString& detail)
{
    m_logs.noteUnread(address, reason, detail);
    m_ledger.Named(address);
}

// In a ring without an erased unit the writer stands where the newest data
// meets the oldest, and nothing there shows where: the newest log's records
// may run on into what is left of an older log. All that is surely its own
// is its header's page (erased before the header was written): where it
// ends, and what the walk had named by then, are noted as the walk leaves it.
void IntervalWalk::markOwnPart()
{
    if (!fullRing() || !m_open || !m_current || m_ownEnd >= 0 || m_currentAt < 0)
        return;
    const qint64 headerPage = pageOf(m_currentAt);
    if (m_page != headerPage)
        return;
    // the page after it round the ring
    m_ownEnd = ring().first + ringDistance(ring().first, headerPage + ring().unit);
    m_ownUnread = m_logs.UnreadRecords().size();
}

// A full ring: the open log, past its header's page, met a header, a
// summary that it may not take as its own, or a record that cannot be
// placed (at). Where it may be the newest log, it may have run on into what
// is left of an older one, and where it ends is not known: it is walked
// again from its header and stored as partial with its own part; the rest
// is named and kept on the instrument. A log that the memory shows is not
// the newest ends there as it would in any ring. True when the walk goes on
// from the log's header.
bool IntervalWalk::cannotTell(qint64 at)
{
    if (!fullRing() || !m_open || !m_current || m_ownEnd < 0 || m_againAt == m_currentAt || !mayBeNewest())
        return false;
    // inside its own part: its own
    if (ringDistance(m_currentAt, at) < ringDistance(m_currentAt, m_ownEnd))
        return false;
    m_olderAt = at;
    if (!walkAgainToOwnPart())
        fail();
    return true;
}

// Whether the open log takes the summary at pos as its own. A log that the
// memory shows is not the newest does (its summary closes it whatever its
// clock did), and so does any log in its header's page. Past it, a log that
// may be the newest, run on into an older log, takes only a summary its own
// header agrees with, and only where the memory shows the log ends there:
// at the writer's stop, or where its clock is shown right.
bool IntervalWalk::summaryIsOwn() const
{
    if (!fullRing() || !mayBeNewest() || m_ownEnd < 0)
        return true;
    if (!m_current->TrailerAgrees(m_buffer, static_cast<int16_t>(m_pos), m_currentClock))
        return false;
    return m_stop.Shown() || clockShownRight();
}

// The logs' dates, from the oldest to the newest, each start at or after the
// end of the log before, and the summary at pos ends after the newest log's
// start: no clock set back or reset, and a date to order by. Only where the
// logs' numbers show which log is the newest (the walk began at the oldest).
bool IntervalWalk::clockShownRight() const
{
    if (m_newest < 0 || m_currentAt != m_newest || !m_currentClock)
        return false;
    const auto end = IntervalSummaryClockEnd(m_buffer, m_pos);
    if (!end || *end < *m_currentClock - kLogClockSlack)
        return false;
    std::optional<double> before;
    for (const Dated& log : m_dated) {
        if (log.at == m_currentAt)
            break;
        if (!log.start || !log.end || (before && *log.start < *before - kLogClockSlack))
            return false;
        before = log.end;
    }
    return !before || *m_currentClock >= *before - kLogClockSlack;
}

// A page that still holds the oldest log's header was not freed by the
// writer after the newest log began: the newest log, run on from its
// header's page (its own) into it, ends before it, as recorded so far; what
// lies there before the oldest log is what is left of the log it went over.
// Beyond its own part nothing shows that its records are its own: the walk
// meets the oldest log's header and cannot tell. False when the log's file
// cannot be written.
bool IntervalWalk::endsBeforeOldest(qint64 leftPage)
{
    if (!fullRing() || !m_open || !m_current || m_newest < 0 || m_currentAt != m_newest || m_stop.Shown()
        || m_page != pageOf(m_start) || leftPage != pageOf(m_currentAt) || m_currentAt == m_start)
        return true;
    m_open = false;
    m_behindFrom = m_page;
    return endLog();
}

// The newest log, still being recorded, ends where the writer stopped.
bool IntervalWalk::stopAtWriter()
{
    m_open = false;
    m_stopRecordsRead = true;
    return endLog();
}

// Round a full ring, the walk is back at the first log's header.
bool IntervalWalk::atWalkStart() const
{
    return fullRing() && m_mode == RingPastWrap && m_page == pageOf(m_start) && m_page + m_pos >= m_start;
}

// The erased rest of the page where a full ring shows its writer stopped.
bool IntervalWalk::atWriterStop() const
{
    return m_stop.Shown() && !m_stop.afterSummary && m_open && m_currentAt == m_stop.log && m_page == m_stop.page
        && m_page + m_pos >= m_stop.end;
}

bool IntervalWalk::walkAgainToOwnPart()
{
    // What the walk named after the own part goes: the rest is named whole.
    m_logs.forgetUnreadFrom(m_ownUnread);
    m_fresh.reset();
    m_open = false;
    m_againAt = m_currentAt;
    m_againEnd = m_ownEnd;
    m_page = pageOf(m_currentAt);
    // a header before the area's end is walked again before the walk goes round
    if (m_mode == RingPastWrap && m_page >= pageOf(m_start))
        m_mode = RingWrapped;
    const auto page = ReadDumpBytes(m_image, m_page, static_cast<int>(ring().unit));
    if (!page)
        return false;
    m_buffer = *page;
    m_pos = static_cast<int>(m_currentAt - m_page);
    return true;
}

// Walked again, the log has read its own part: it ends here as partial, and
// what it ran on over up to the older data is named once.
bool IntervalWalk::ownPartEnds()
{
    if (m_againAt < 0 || !m_open || m_currentAt != m_againAt
        || ringDistance(m_againAt, m_page + m_pos) < ringDistance(m_againAt, m_againEnd))
        return false;
    const qint64 own = m_againEnd;
    if (m_current)
        m_current->setRestKept(ringDistance(own, m_olderAt));
    if (!cutLog(own, UnreadReason::FullRingRest, QString::number(ringDistance(own, m_olderAt))))
        fail();
    // what it met there (an older summary) is part of that rest, no record of its own
    m_ledger.Named(m_olderAt);
    // the rest, up to the next log, goes on from the area's start
    if (FindLogHeader(m_image, own, ring().last) < 0)
        m_ledger.Named(ring().first);
    m_restNamed = true;
    return true;
}

// What lies from the end of the gap up to the first log the walk met is
// what is left of a log the ring wrote over (the writer erased the page of
// its header) only where the memory shows that the ring went round: a sound
// ring whose one erased run, wherever it stands and whatever its length up
// to the longest run a writer leaves, is the writer's gap. A longer run is
// the erased part of a ring that never went round, whose first log begins
// right after it: data there is a log that lost its header, and is named. In
// a ring without a gap, the one headless stretch directly behind the newest
// log's own summary is that leftover; one behind a log still being recorded
// is not proven so and is named as such; any other is named as unread.
void IntervalWalk::exemptLeftover()
{
    if (m_firstHeader < 0)
        return;
    const MemoryArea& area = ring();
    if (fullRing()) {
        if (m_stopSummaryRead)
            exemptFrom(m_stop.next);
        else if (m_stopRecordsRead)
            nameBehindRecording(m_stop.next);
        else if (m_behindFrom >= 0)
            nameBehindRecording(m_behindFrom);
        return;
    }
    if (!m_shape.Sound())
        return;
    const int pages = area.Units();
    const int headerPage = static_cast<int>((m_firstHeader - area.first) / area.unit);
    int i = headerPage;
    for (int n = 0; n < pages && !m_shape.erased.testBit((i + pages - 1) % pages); ++n)
        i = (i + pages - 1) % pages;
    int gap = 0;
    for (int k = (i + pages - 1) % pages; gap < pages && m_shape.erased.testBit(k); k = (k + pages - 1) % pages)
        ++gap;
    if (gap > writerGapPages())
        return;
    exemptFrom(pageAddress(i));
}

// The leftover from from up to the first log the walk met.
void IntervalWalk::exemptFrom(qint64 from)
{
    const MemoryArea& area = ring();
    const qint64 to = leftoverEnd(from);
    if (to >= from) {
        m_ledger.Exempt(from, to - from);
    } else {
        m_ledger.Exempt(from, area.last + 1 - from);
        m_ledger.Exempt(area.first, to - area.first);
    }
}

// The headless stretch behind a log still being recorded, up to the first
// log: most likely what is left of the log the writer went over, but no
// summary of the newest log proves where it ends: named as a full ring's
// note and kept on the instrument. Nothing where the next log follows it.
void IntervalWalk::nameBehindRecording(qint64 from)
{
    const qint64 to = leftoverEnd(from);
    if (to != from)
        nameStretch(from, to, UnreadReason::FullRingBehindRecording);
}

// A stretch named once as a whole, also where it goes on from the area's
// start.
void IntervalWalk::nameStretch(qint64 from, qint64 to, int reason)
{
    name(from, reason, QString::number(ringDistance(from, to)));
    if (to < from)
        m_ledger.Named(ring().first);
}

// Where the leftover from from ends: at the first header met, or before a
// header the walk could not take for one (its marker or kind byte damaged),
// which is named: its log's records are no leftover, and the ledger names them.
qint64 IntervalWalk::leftoverEnd(qint64 from)
{
    const MemoryArea& area = ring();
    qint64 page = from;
    for (int n = 0; n < area.Units(); ++n) {
        const QByteArray bytes = m_image.Bytes().mid(static_cast<int>(page), static_cast<int>(area.unit));
        const bool last = m_firstHeader >= page && m_firstHeader < page + area.unit;
        const int end = last ? static_cast<int>(m_firstHeader - page) : static_cast<int>(bytes.size());
        for (int at = 0; at < end; ++at) {
            if (LogHeaderLayoutAt(bytes, at)) {
                name(page + at, UnreadReason::Header);
                return page + at;
            }
        }
        if (last)
            break;
        page = page + area.unit > area.LastUnit() ? area.first : page + area.unit;
    }
    return m_firstHeader;
}

// Every run of bytes that holds data no log read is named once.
bool IntervalWalk::nameWhatNoLogRead(qint64 from)
{
    bool after = false;
    for (const DumpLedger::Run& r : m_ledger.Unaccounted()) {
        after = after || (from >= 0 && walkOrder(r.address) > walkOrder(from));
        const qint64 page = pageOf(r.address);
        const auto bytes = ReadDumpBytes(m_image, page, static_cast<int>(ring().unit));
        if (bytes && DumpUnitDamaged(*bytes) && r.address - page < ring().unit)
            name(page, UnreadReason::ErasedStart);
        else
            name(r.address, UnreadReason::UnreadBytes, QString::number(r.bytes));
    }
    return after;
}

// The window stays alive during a long walk; a poll per record would cost
// more than the walk itself.
void IntervalWalk::pump()
{
    if (m_pumped.elapsed() >= 50) {
        QCoreApplication::processEvents();
        m_pumped.restart();
    }
}

bool clsIntervals::WalkImage(const DumpImage& image)
{
    if (!image.IsOpen() || image.Size() != DumpImageSize) {
        setDecodeError(QStringLiteral("the memory image could not be read whole"));
        return false;
    }
    return IntervalWalk(*this, image).Run();
}
