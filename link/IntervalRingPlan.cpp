#include "IntervalRingPlan.h"

#include <algorithm>
#include <array>
#include <memory>

// (named: the sources are built together, beside the format reader's own helpers)
namespace ringplan {

const MemoryArea& ring()
{
    return MemoryAreaOf(MemoryAreaKind::IntervalTrends);
}

int byteAt(const QByteArray& bytes, qint64 i)
{
    return i >= 0 && i < bytes.size() ? static_cast<quint8>(bytes[i]) : -1;
}

qint64 pageOf(qint64 address)
{
    return address - (address - ring().first) % ring().unit;
}

qint64 pageAfter(qint64 page)
{
    return page + ring().unit > ring().LastUnit() ? ring().first : page + ring().unit;
}

qint64 ringDistance(qint64 from, qint64 to)
{
    return (to - from + ring().Size()) % ring().Size();
}

// 2001-01-01 as an OLE date: a start before it is a clock that began again
// (the clock starts from 2000-01-01), or none at all.
constexpr double kClockYearOneEnds = 36892.0;

bool clockStartedAgain(const std::optional<double>& start)
{
    return !start || *start < kClockYearOneEnds;
}

bool ringFull(const DumpImage& image)
{
    const MemoryArea& area = ring();
    if (!image.IsOpen() || !image.Contains(area.first, area.Size()))
        return false;
    for (int i = 0; i < area.Units(); ++i)
        if (DumpBytesErased(image.Bytes(), area.UnitAt(i), area.unit))
            return false;
    return true;
}

// Whether the summary at pos ends where a log of interval seconds that
// began at start ends after samples samples: its own bytes close that log.
// A start of a clock begun again proves nothing (every such log starts alike).
bool summaryEndsWithSamples(
    const QByteArray& page, int pos, const std::optional<double>& start, int interval, int samples)
{
    if (clockStartedAgain(start) || interval <= 0 || samples < 0
        || !IntervalSummaryDatesAgree(page, pos, start))
        return false;
    const auto end = IntervalSummaryClockEnd(page, pos);
    if (!end)
        return false;
    const double first = *start + double(samples) * interval / 86400.0;
    const double last = *start + double(samples + 1) * interval / 86400.0;
    return *end >= first - kLogClockSlack && *end <= last + kLogClockSlack;
}

// The log's own walk from its header, read as the format allows and
// nothing decoded: up to its summary, its writer's stop, the next header or
// what no log writes there.
void walkOwn(const DumpImage& image, RingLogPlan& log, bool only)
{
    const MemoryArea& area = ring();
    const QByteArray& bytes = image.Bytes();
    const int unit = static_cast<int>(area.unit);
    const qint64 limit = only ? area.Size() : ringDistance(log.head.at, log.next);
    const int interval = byteAt(bytes, log.head.at + 58) * 256 + byteAt(bytes, log.head.at + 59);
    std::array<int, 5> samples {};
    const auto most = [&] { return *std::max_element(samples.begin(), samples.end()); };
    qint64 page = pageOf(log.head.at);
    int pos = static_cast<int>(log.head.end - page);
    log.lastPage = page;
    bool data = false;
    const auto ends = [&](RingLogEnd how, qint64 at) {
        log.end = how;
        log.walkEnd = at;
        log.samples = most();
    };
    for (int pages = 0; pages <= area.Units();) {
        const qint64 here = page + qMin(pos, unit);
        if (pos < unit && here != log.head.at && ringDistance(log.head.at, here) >= limit)
            return ends(only ? RingLogEnd::OwnHeader : RingLogEnd::NextHeader, log.next);
        if (only && pages > 0 && pos < unit && here == log.head.at)
            return ends(RingLogEnd::OwnHeader, here);
        const QByteArray buf = bytes.mid(page, unit);
        if (pos >= unit || DumpBytesErased(buf, pos, unit - pos)) {
            const qint64 nextAt = pageAfter(page);
            switch (IntervalWhatFollows(bytes.mid(nextAt, unit), qMax(0, unit - pos), data)) {
            case IntervalThen::GoesOn:
                page = nextAt;
                pos = 0;
                ++pages;
                continue;
            case IntervalThen::NotItsOwn:
                return ends(RingLogEnd::WriterStop, here);
            case IntervalThen::NextLog:
                if (nextAt == log.next)
                    return ends(only ? RingLogEnd::OwnHeader : RingLogEnd::NextHeader, nextAt);
                return ends(RingLogEnd::Damage, nextAt);
            case IntervalThen::Doubt:
                return ends(RingLogEnd::Damage, nextAt);
            }
        }
        if (IntervalMarkerAt(buf, pos)) {
            int kind = IntervalEmptyDataMarkerAt(buf, pos) ? 0xFF : byteAt(buf, pos + 4);
            // a data marker at its page's end: its records go on at the next page
            if (kind < 0 && (pos + 2 >= unit || DumpBytesErased(buf, pos + 2, unit - pos - 2)))
                kind = 0xFF;
            if (kind < 0 || IntervalHeaderKind(kind))
                return ends(RingLogEnd::Damage, here);
            if (IntervalSummaryKind(kind)) {
                const int end = IntervalSummaryEnd(buf, pos);
                if (end < 0)
                    return ends(RingLogEnd::Damage, here);
                // its page's rest erased, and no log's start next: its writer
                // stopped there, whatever its clock did (the log it went over
                // would have been followed by the next log's header)
                log.summaryAt = page + pos;
                const QByteArray next = bytes.mid(pageAfter(page), unit);
                const bool stopped = (end >= unit || DumpBytesErased(buf, end, unit - end))
                    && !IntervalHeaderAt(next, 0) && !DumpBytesErased(next, 0, 4);
                log.summaryDisproved = !IntervalSummaryDatesAgree(buf, pos, log.head.start);
                if (!stopped && log.summaryDisproved)
                    return ends(RingLogEnd::OtherSummary, here);
                log.lastPage = page;
                ends(RingLogEnd::OwnSummary, page + end);
                log.selfClosed = summaryEndsWithSamples(buf, pos, log.head.start, interval, most());
                log.stopAfterSummary = stopped;
                return;
            }
            data = true;
            log.lastPage = page;
            pos += 2;
            continue;
        }
        // records before its data began, an erased record inside a page, a
        // record past the page's end: damage
        if (!data || DumpBytesErased(buf, pos, qMin(4, unit - pos)))
            return ends(RingLogEnd::Damage, here);
        const int size = IntervalRecordSize(buf, pos);
        if (pos + size > unit)
            return ends(RingLogEnd::Damage, here);
        const int b2 = byteAt(buf, pos + 2);
        // a value run of no gas a log has: the samples after it have no known place
        if ((b2 & 0x80) && (b2 & 0x0F) > 4)
            return ends(RingLogEnd::Damage, here);
        if (b2 & 0x80)
            samples[size_t(b2 & 0x0F)] += byteAt(buf, pos + 3);
        log.lastPage = page;
        pos += size;
    }
    ends(RingLogEnd::Damage, page);
}

// The marks round the ring, at log k: a break between k and the log after it.
struct Marks {
    std::vector<char> numberBreak; // not one up
    std::vector<char> numberAgain; // down to 0 or 1: a count begun again explains it
    std::vector<char> dateOn; // the next log began later by the clock: it is no older
    std::vector<char> dateBack; // the next log began earlier by the clock
    bool counting = false; // the numbers count: no two alike side by side
    bool countAgain = false; // a count begun again at 0 or 1
    bool clockAgain = false; // a start of a clock begun again
    // A break of the numbers nothing explains.
    bool Unexplained(size_t k) const { return numberBreak[k] && !numberAgain[k]; }
};

Marks marksOf(const std::vector<RingLogPlan>& logs)
{
    const size_t n = logs.size();
    Marks m;
    m.numberBreak.assign(n, 0);
    m.numberAgain.assign(n, 0);
    m.dateOn.assign(n, 0);
    m.dateBack.assign(n, 0);
    // a writer that does not count its logs: its numbers tell nothing
    m.counting = n > 1;
    for (size_t k = 0; k < n; ++k)
        m.counting = m.counting && logs[k].head.number != logs[(k + 1) % n].head.number;
    for (size_t k = 0; k < n && n > 1; ++k) {
        const RingLogHead& a = logs[k].head;
        const RingLogHead& b = logs[(k + 1) % n].head;
        const bool again = b.number == 0 || b.number == 1;
        if ((a.number + 1) % 0x10000 != b.number) {
            m.countAgain = m.countAgain || again;
            m.numberBreak[k] = m.counting;
            m.numberAgain[k] = m.counting && again;
        }
        if (clockStartedAgain(b.start))
            m.clockAgain = true;
        else if (!clockStartedAgain(a.start) && *b.start > *a.start + kLogClockSlack)
            m.dateOn[k] = 1;
        else if (!clockStartedAgain(a.start) && *b.start < *a.start - kLogClockSlack)
            m.dateBack[k] = 1;
    }
    return m;
}

// The newest named by the numbers: the one break nothing explains, where
// the dates do not contradict it; -1 where none or more.
int newestByNumbers(const Marks& marks, const std::vector<RingLogPlan>& logs)
{
    int named = -1;
    for (size_t k = 0; k < logs.size(); ++k) {
        if (!marks.Unexplained(k))
            continue;
        if (named >= 0)
            return -1;
        named = int(k);
    }
    if (named < 0 || marks.dateOn[size_t(named)] || logs[size_t(named)].notNewest)
        return -1;
    return named;
}

void cutToOwnPart(RingLogPlan& log)
{
    const qint64 own = pageAfter(log.HeaderPage());
    // a walk that ends in its header's page took only its own bytes
    if (log.end != RingLogEnd::OwnHeader
        && ringDistance(log.head.at, log.walkEnd) <= ringDistance(log.head.at, own)) {
        log.endsAt = log.walkEnd;
        return;
    }
    log.whole = false;
    log.ownEnd = own;
    log.restEnd = log.walkEnd;
}

// How the walk ends one log: the plan's whole decision. maybe: the log may
// be the newest; named: the plan names it the newest.
void planEnd(IntervalRingPlan& plan, RingLogPlan& log, bool maybe, bool named)
{
    const qint64 own = pageAfter(log.HeaderPage());
    const qint64 ownRoom = ringDistance(log.head.at, own);
    switch (log.end) {
    case RingLogEnd::OwnSummary:
    case RingLogEnd::OtherSummary: {
        // Its own where its samples end there or its writer stopped after
        // it, where it lies in its header's page (which held nothing older
        // once the log began), or where the log is not the newest: only
        // the newest's records run on into an older log's.
        const bool inHeaderPage = ringDistance(log.head.at, log.summaryAt) < ownRoom;
        if (log.selfClosed || log.stopAfterSummary || inHeaderPage || !maybe) {
            log.state = RingLogState::Closed;
            log.endsAt = log.walkEnd;
        } else if (named && ringDistance(log.head.at, log.summaryAt) <= ownRoom) {
            // the summary begins the page after its header's: its records
            // are its header page's in every history; whose the summary
            // is, and so how the log ended, is not known
            log.state = RingLogState::Unknown;
            log.endsAt = log.summaryAt;
            plan.behind = log.summaryAt;
        } else {
            cutToOwnPart(log);
            log.state = RingLogState::Unknown;
        }
        return;
    }
    case RingLogEnd::WriterStop:
        log.state = named ? RingLogState::Recording : RingLogState::Unknown;
        log.endsAt = log.walkEnd;
        return;
    case RingLogEnd::NextHeader:
        if (!maybe) {
            log.state = RingLogState::Ended;
            log.endsAt = log.walkEnd;
            return;
        }
        // Its records end at the next header in its header's page or on
        // the page after it (bytes before that header there are no newer
        // log's, and the writer had not freed that page since the log
        // began): the same bytes whether it is the newest or the next log
        // followed it; only its state is not known. Past that page, the
        // newest may have stopped at any full page, the pages after it a
        // log its battery stopped right before that header: cut.
        log.state = log.notNewest ? RingLogState::Ended : RingLogState::Unknown;
        if (ringDistance(log.head.at, log.walkEnd) <= ownRoom) {
            log.endsAt = log.walkEnd;
        } else if (pageOf(log.walkEnd) == own) {
            log.endsAt = own;
            if (named)
                plan.behind = own;
        } else {
            cutToOwnPart(log);
        }
        return;
    case RingLogEnd::OwnHeader:
        // round the ring to its own header: what it went over may be older
        // logs whose headers it wrote over
        log.state = RingLogState::Unknown;
        cutToOwnPart(log);
        return;
    case RingLogEnd::Damage:
        log.state = RingLogState::Damaged;
        // damage past its header's page may lie in older data the newest
        // never reached
        if (maybe)
            cutToOwnPart(log);
        if (log.whole)
            log.endsAt = log.walkEnd;
        return;
    }
}

// The check before a clear reads every place a log that may be the newest
// may end; likeliest: a log whose number and date both go back after it
// (no proof, a count and a clock begun again make the same), read last.
void planCheck(IntervalRingPlan& plan, int likeliest)
{
    const auto add = [&](QList<qint64>& to, qint64 page) {
        to.removeAll(page);
        to << page;
    };
    QList<qint64> region, ends;
    // (every page is read where no stop shows: these are read last)
    std::vector<const RingLogPlan*> order;
    if (likeliest >= 0 && plan.logs[size_t(likeliest)].possiblyNewest)
        order.push_back(&plan.logs[size_t(likeliest)]);
    else
        for (const RingLogPlan& log : plan.logs)
            if (log.possiblyNewest)
                order.push_back(&log);
    for (const RingLogPlan* each : order) {
        const RingLogPlan& log = *each;
        // its pages up to the next log, the places its writer stops likeliest last
        for (qint64 p = log.HeaderPage();; p = pageAfter(p)) {
            add(region, p);
            if (p == pageOf(log.next) || region.size() > ring().Units())
                break;
        }
        add(ends, log.lastPage);
        add(ends, pageAfter(log.lastPage));
        if (!log.whole)
            add(ends, log.ownEnd);
    }
    for (const qint64 p : ends)
        region.removeAll(p);
    plan.checkLast = region + ends;
}

} // namespace ringplan

qint64 RingLogPlan::RestBytes() const
{
    return whole ? 0 : ringplan::ringDistance(ownEnd, restEnd);
}

qint64 RingLogPlan::HeaderPage() const
{
    return ringplan::pageOf(head.at);
}

const RingLogPlan* IntervalRingPlan::Of(qint64 header) const
{
    for (const RingLogPlan& log : logs)
        if (log.head.at == header)
            return &log;
    return nullptr;
}

const RingLogPlan* IntervalRingPlan::Newest() const
{
    return newest >= 0 ? &logs[size_t(newest)] : nullptr;
}

const RingLogPlan* IntervalRingPlan::Oldest() const
{
    return newest >= 0 ? &logs[(size_t(newest) + 1) % logs.size()] : nullptr;
}

IntervalRingPlan PlanIntervalRing(const DumpImage& image)
{
    IntervalRingPlan plan;
    if (!ringplan::ringFull(image))
        return plan;
    plan.full = true;
    const std::vector<RingLogHead> heads = IntervalRingHeads(image);
    const size_t n = heads.size();
    if (n == 0)
        return plan;
    for (size_t k = 0; k < n; ++k) {
        RingLogPlan log;
        log.head = heads[k];
        log.next = heads[(k + 1) % n].at;
        ringplan::walkOwn(image, log, n == 1);
        // the next header in a page it surely wrote came after it: its
        // header's page, or the page of the summary its own bytes prove
        const bool afterOwnSummary
            = log.end == RingLogEnd::OwnSummary && log.selfClosed && log.walkEnd == log.next;
        const bool inHeaderPage = log.end == RingLogEnd::NextHeader
            && ringplan::pageOf(log.next) == log.HeaderPage()
            && ringplan::ringDistance(log.head.at, log.next) > 0;
        log.notNewest = n > 1 && (inHeaderPage || afterOwnSummary);
        plan.logs.push_back(log);
    }
    std::vector<RingLogPlan>& logs = plan.logs;

    // A writer that began again after a flat battery may begin anywhere:
    // a stop it left behind a summary shows where an older log's writer
    // stopped as well as the newest's, so where the summary's dates disprove
    // the log, it is another log's.
    const ringplan::Marks marks = ringplan::marksOf(logs);
    plan.restarted = marks.countAgain || marks.clockAgain;
    for (RingLogPlan& log : logs) {
        if (plan.restarted && log.stopAfterSummary && log.summaryDisproved) {
            log.stopAfterSummary = false;
            log.end = RingLogEnd::OtherSummary;
            log.walkEnd = log.summaryAt;
        }
    }

    // The writer's stop: exactly one log's walk ends there.
    int stop = -1;
    int stops = 0;
    for (size_t k = 0; k < n; ++k) {
        if (logs[k].end == RingLogEnd::WriterStop
            || (logs[k].end == RingLogEnd::OwnSummary && logs[k].stopAfterSummary)) {
            ++stops;
            stop = int(k);
        }
    }
    if (stops != 1)
        stop = -1;

    if (n == 1) {
        plan.newest = 0;
        plan.newestBy = RingNewestBy::OnlyLog;
    } else {
        // restarts explain breaks; the one break left names the newest,
        // and the stop does where that break names no other log
        const int byNumbers = ringplan::newestByNumbers(marks, logs);
        if (stop >= 0 && (byNumbers < 0 || byNumbers == stop)) {
            plan.newest = stop;
            plan.newestBy = RingNewestBy::Stop;
        } else if (stop < 0 && byNumbers >= 0) {
            plan.newest = byNumbers;
            plan.newestBy = RingNewestBy::Marks;
        }
    }

    // Which logs may be the newest.
    if (plan.newest >= 0) {
        logs[size_t(plan.newest)].possiblyNewest = true;
    } else {
        // Numbers that count, never begun again, break only behind the
        // newest: a log they do not break at is followed by a newer one. A
        // count begun again may give the newest the number after the
        // oldest's, and dates alone leave every log.
        bool narrowed = marks.counting && !marks.countAgain;
        if (narrowed)
            narrowed
                = std::find(marks.numberBreak.begin(), marks.numberBreak.end(), 1) != marks.numberBreak.end();
        bool any = false;
        for (size_t k = 0; k < n; ++k) {
            const bool marked = marks.numberBreak[k] || int(k) == stop;
            logs[k].possiblyNewest = !logs[k].notNewest && (!narrowed || marked);
            any = any || logs[k].possiblyNewest;
        }
        if (!any)
            for (RingLogPlan& log : logs)
                log.possiblyNewest = !log.notNewest;
    }

    for (size_t k = 0; k < n; ++k)
        ringplan::planEnd(plan, logs[k], logs[k].possiblyNewest, int(k) == plan.newest);

    if (const RingLogPlan* newest = plan.Newest()) {
        if (newest->end == RingLogEnd::WriterStop) {
            plan.stop = RingWriterStop { newest->head.at, ringplan::pageOf(newest->walkEnd - 1),
                newest->walkEnd, ringplan::pageAfter(newest->lastPage), false };
            plan.behind = plan.stop.next;
        } else if (newest->end == RingLogEnd::OwnSummary && newest->stopAfterSummary) {
            plan.stop = RingWriterStop { newest->head.at, newest->lastPage, newest->walkEnd,
                ringplan::pageAfter(newest->lastPage), true };
            plan.behind = plan.stop.next;
            plan.behindProven = true;
        }
    }
    int likeliest = plan.newest;
    if (likeliest < 0) {
        for (size_t k = 0; k < n; ++k) {
            if (!marks.numberBreak[k] || !marks.dateBack[k])
                continue;
            likeliest = likeliest < 0 ? int(k) : -2;
        }
    }
    ringplan::planCheck(plan, qMax(-1, likeliest));
    return plan;
}

const IntervalRingPlan& IntervalRingPlanOf(const DumpImage& image)
{
    if (!image.intervalPlan_)
        image.intervalPlan_ = std::make_shared<const IntervalRingPlan>(PlanIntervalRing(image));
    return *image.intervalPlan_;
}
