// The walk over the interval-trend ring: page by page from the ring
// search's start, each log's header, records and closing summary decoded,
// what it read kept in a ledger; after the walk, whatever holds data and
// no log read is named. Each rule of the walk is one member below.
#include "clsInterval.h"

#include "BinaryLogHeader.h"
#include "DumpLedger.h"
#include "IntervalRing.h"
#include "IntervalRingPlan.h"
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

// The first log header inside the page bytes at or after from, where a
// segment may begin; -1 when none.
int headerInPage(const QByteArray& bytes, int from)
{
    for (int i = qMax(0, from); i + 4 < bytes.size(); ++i)
        if (isMarkerAt(bytes, i) && isHeaderKind(static_cast<quint8>(bytes[i + 4]))
            && IntervalSegmentMayBeginAt(bytes, i))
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
        , m_plan(m_shape.erasedRuns == 0 ? IntervalRingPlanOf(image) : noPlan())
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
    bool endLog(bool recordingUnlessMarked = true);
    bool cutLog(qint64 address, int reason, const QString& detail = QString());
    void headerLost(qint64 address);
    void name(qint64 address, int reason, const QString& detail = QString());
    // A ring without an erased unit: the walk goes round, from a log's
    // header back to it, and each log ends where the ring's plan says.
    bool fullRing() const { return m_shape.erasedRuns == 0; }
    bool atWalkStart() const;
    bool planEnds();
    // The plan of the open log of a full ring; null elsewhere.
    const RingLogPlan* openPlan() const;
    static const IntervalRingPlan& noPlan()
    {
        static const IntervalRingPlan none;
        return none;
    }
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
    // A full ring's plan, made before anything is decoded: where each log
    // ends, which is the newest, what lies behind it.
    const IntervalRingPlan& m_plan;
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
    qint64 m_firstHeader = -1; // the first header met, read or not
    qint64 m_currentAt = -1; // the header of the log read last
    clsInterval* m_current = nullptr;
    std::vector<std::pair<clsInterval*, qint64>> m_headers; // each log read, at its header
    // The samples of the open log go into a new file, finished once the log
    // was decoded whole; storing decides its place.
    std::unique_ptr<FreshTrendFile> m_fresh;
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
    if (!walk() || m_fatal || m_image.Failed())
        return false;
    // Round the full ring: the open log met the first log's header.
    if (m_walkedRound && m_open && m_current && !openPlan())
        m_current->setEnded();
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
    if (planEnds() && m_fatal)
        return false;
    if (atWalkStart()) {
        m_walkedRound = true;
        return false;
    }
    if (m_pos == 0 && DumpUnitDamaged(m_buffer))
        return onDamagedPage();
    if (!isMarkerAt(m_buffer, m_pos)) {
        // A header alone before the erased gap: its writer stopped after it.
        if (m_markerDue && m_open && m_pos == 0 && m_shape.SoundGaps() && restErased(0))
            m_markerDue = false;
        if (m_markerDue && m_open) {
            // The records of a log begin right after its header: the log
            // ends here, as partial.
            m_markerDue = false;
            const int reason = DumpBytesErased(m_buffer, m_pos, 4) ? UnreadReason::ErasedRecord : UnreadReason::Header;
            if (!cutLog(m_page + m_pos, reason))
                return fail();
        }
        return skipPage();
    }
    m_markerDue = false;
    if (IntervalEmptyDataMarkerAt(m_buffer, m_pos)) {
        // its log's data marker, no record after it: the next header follows
        if (m_open && m_current)
            m_ledger.Read(m_page + m_pos, 2);
        m_pos += 2;
        return true;
    }
    const int kind = byteAt(m_pos + 4);
    // a data marker that ends its page: its records go on at the next page
    if (kind < 0 && (m_pos + 2 >= m_buffer.size() || restErased(m_pos + 2)))
        return m_open && m_current && m_fresh ? onRecords() : skipPage();
    if (kind < 0) {
        // a segment running past the page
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
        if (!cutLog(at, UnreadReason::Header))
            return fail();
        return toNextHeader();
    }
    if (m_open) {
        // The next log began before this one's closing summary.
        if (m_current)
            m_current->setEnded();
        if (!endLog())
            return fail();
    }
    m_cut = false;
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
    // A full ring: a summary closes the open log only where its plan proves
    // it the log's own; any other is passed over, and the plan ends the log.
    if (const RingLogPlan* plan = openPlan()) {
        if (!(plan->whole && plan->state == RingLogState::Closed && plan->summaryAt == m_page + m_pos))
            return toNextHeader();
    }
    bool going = true;
    if (m_open && m_current) {
        int16_t p = static_cast<int16_t>(m_pos);
        if (!m_current->SetTrailer(m_buffer, p)) {
            // the log as far as it was read, without its summary
            if (!cutLog(m_page + m_pos, UnreadReason::Trailer))
                return fail();
            going = nextPage();
        } else {
            m_ledger.Read(m_page + m_pos, p - m_pos);
            m_pos = p;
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
    m_ledger.Read(m_page + m_pos, 2);
    m_pos += 2;
    // Each record goes through the open log's own writer, taken afresh: a
    // log that ended (its file finished and handed on) takes no record.
    Record r = Record::Next;
    while (r == Record::Next && !m_fatal && m_open && m_fresh) {
        r = record(m_fresh->Writer());
        pump();
    }
    if (m_fatal)
        return false;
    if (m_open && m_fresh && !m_fresh->Writer().Flush()) {
        m_logs.setDecodeError(m_fresh->ErrorString());
        return fail();
    }
    if (m_image.Failed())
        return fail();
    return r == Record::Leave;
}

IntervalWalk::Record IntervalWalk::record(TrendFileWriter& writer)
{
    if (planEnds())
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
        if (!cutLog(m_page + m_pos, UnreadReason::PastPage))
            return fatal();
        return nextPage() ? Record::Leave : Record::End;
    }
    const int at = m_pos;
    int16_t p = static_cast<int16_t>(m_pos);
    if (!m_current->SetData(m_buffer, p, writer) && m_current->DataFault().reason != 0) {
        const UnreadRecord& fault = m_current->DataFault();
        if (m_current->DataCutsLog()) {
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
    if (planEnds())
        return m_fatal ? Record::End : Record::Leave;
    const qint64 at = m_page + m_pos;
    const int room = static_cast<int>(m_buffer.size()) - m_pos;
    const bool planned = openPlan() != nullptr;
    if (!nextPage())
        return Record::End;
    // a full ring's plan has ended the log where its writer stopped
    if (planned)
        return Record::Next;
    if (IntervalWhatFollows(m_buffer, room, true) != IntervalThen::NotItsOwn)
        return Record::Next;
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
    int readPosition = 0;
    // Erased pages inside the written area end no walk: it goes on to its
    // end address over them.
    if (!m_shape.SoundGaps())
        m_erasedRun = 0;
    const bool go = NextTrendPage(
        m_mode, m_image, m_end, m_page, readPosition, static_cast<int>(ring().unit), m_buffer, m_erasedRun);
    m_pos = readPosition;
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
bool IntervalWalk::endLog(bool recordingUnlessMarked)
{
    if (!m_current || !m_fresh)
        return true;
    // Neither closed, ended nor cut: its records ran up to erased memory.
    if (recordingUnlessMarked
        && (m_current->HeadInfo().LunchBreak & (kClosedLogMark | kEndedLogMark | kPartialLogMark)) == 0)
        m_current->setRecording();
    int32_t samples = 0;
    for (int g = 0; g < kServedGases; ++g)
        samples = qMax(samples, m_current->SampleCounter(g));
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

// Round the full ring, the walk is back at the first log's header.
bool IntervalWalk::atWalkStart() const
{
    return fullRing() && m_mode == RingPastWrap && m_page == pageOf(m_start) && m_page + m_pos >= m_start;
}

const RingLogPlan* IntervalWalk::openPlan() const
{
    if (!fullRing() || !m_open || !m_current || !m_fresh)
        return nullptr;
    return m_plan.Of(m_currentAt);
}

// A full ring: the open log has come to where its plan ends it, the only
// place a full ring's log ends (but at damage, which the walk names where
// the plan met it). A log the plan reads in part is cut at the end of what
// is surely its own, and the rest, up to what its walk met, is named once
// and kept on the instrument; a whole log ends as the plan found it:
// after the next log began, where its writer stopped, or where its bytes
// end, its state not known. True when the log ended.
bool IntervalWalk::planEnds()
{
    const RingLogPlan* plan = openPlan();
    if (!plan)
        return false;
    const auto reached = [&](qint64 x) {
        return x >= 0 && ringDistance(m_currentAt, m_page + m_pos) >= ringDistance(m_currentAt, x);
    };
    if (!plan->whole && reached(plan->ownEnd)) {
        m_current->setRestKept(plan->RestBytes());
        if (!cutLog(plan->ownEnd, UnreadReason::FullRingRest, QString::number(plan->RestBytes())))
            fail();
        // what it met there (an older summary) is part of that rest, no record of its own
        m_ledger.Named(plan->restEnd);
        // the rest, up to the next log, goes on from the area's start
        if (plan->restEnd < plan->ownEnd)
            m_ledger.Named(ring().first);
        m_restNamed = true;
        return true;
    }
    if (!plan->whole || plan->state == RingLogState::Closed || plan->state == RingLogState::Damaged
        || !reached(plan->endsAt))
        return false;
    if (plan->state == RingLogState::Ended)
        m_current->setEnded();
    else if (plan->state == RingLogState::Recording)
        m_current->setRecording();
    m_open = false;
    if (!endLog(false))
        fail();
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
        if (m_plan.behind >= 0 && m_plan.behindProven)
            exemptFrom(m_plan.behind);
        else if (m_plan.behind >= 0)
            nameBehindRecording(m_plan.behind);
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
    // where the log written over shows its own summary, that log's end is shown
    bool summary = false;
    const qint64 length = ringDistance(from, to);
    for (qint64 page = pageOf(from), done = 0; !summary && done < length + (from - pageOf(from));
         page = page + ring().unit > ring().LastUnit() ? ring().first : page + ring().unit, done += ring().unit) {
        const QByteArray bytes = m_image.Bytes().mid(static_cast<int>(page), static_cast<int>(ring().unit));
        const int first = done == 0 ? static_cast<int>(from - page) : 0;
        const qint64 left = length + (from - pageOf(from)) - done;
        const int end = static_cast<int>(qMin<qint64>(left, bytes.size()));
        for (int at = first; at < end && !summary; ++at)
            summary = IntervalSummaryAt(bytes, at) && IntervalSummaryEnd(bytes, at) >= 0
                && IntervalSegmentMayBeginAt(bytes, at);
    }
    const int reason = summary ? UnreadReason::FullRingBehindSummary : UnreadReason::FullRingBehindRecording;
    if (to != from)
        nameStretch(from, to, reason);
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
