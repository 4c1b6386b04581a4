// Full interval rings written from an instrument's events (logs begun and
// closed, a battery dying inside a log, counter and clock started again, the
// clock set by hand), read through the ring's plan: what the plan says of
// each log before anything is decoded, and what a download stores of it.
#include "BinaryLogHeader.h"
#include "DecodeAndStore.h"
#if __has_include("IntervalRingPlan.h")
#include "IntervalRingPlan.h"
#define HAVE_RING_PLAN 1
#endif
#include "LogRecord.h"
#include "RingLayouts.h"
#include "modBinaryDump.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace RingLayouts;

namespace {

constexpr qint64 kPlanDay = 86400;
constexpr qint64 kPlan2020 = 20LL * 365 * kPlanDay;

qint64 PageAt(int page)
{
    return kAreaFirst + qint64(page) * kPageSize;
}

// A page-freeing instrument: it writes logs one after another round the
// interval area and knows each log's truth.
struct Instrument {
    QByteArray image = QByteArray(kImageSize, char(0xFF));
    std::vector<quint64> erase = std::vector<quint64>(RingLayouts::kPages, 0);
    PageWriter w { &image, kAreaFirst, &erase };
    std::vector<WrittenLog> logs;
    qint64 clock = kPlan2020; // what the clock shows, seconds since 2000
    int value = 100;

    explicit Instrument(int firstPage = 0)
        : w(&image, PageAt(firstPage), &erase)
    {
        logs.reserve(4096); // a log begun keeps its place
    }

    // A new log; its number and how its clock stands are the caller's.
    WrittenLog& Begin(quint16 no, bool atPageStart = false, int gases = 1, bool ranged = false,
        bool dataOnNextPage = false, quint16 interval = 60)
    {
        WrittenLog log;
        log.index = int(logs.size());
        log.plan.logNo = no;
        log.plan.serial = "ZD0001";
        log.plan.interval = interval;
        log.plan.lunch = quint8(logs.size() + 1);
        log.plan.startClock = clock;
        log.plan.clockBytes = ClockBytes::Real;
        log.plan.endTag = ranged ? 0x08 : 0x09;
        log.plan.dataOnNextPage = dataOnNextPage;
        for (int g = 0; g < gases; ++g) {
            HeaderGas gas;
            gas.tag = quint8(0x02 + g);
            gas.name = QByteArray("GAS") + char('A' + g);
            log.plan.gases << gas;
        }
        if (atPageStart && w.At() % kPageSize != 0)
            w.SkipToNextPage();
        logs.push_back(log);
        WriteHeader(w, logs.back());
        return logs.back();
    }
    // One run of count samples of gas 0 (readings that change).
    void Sample(WrittenLog& log, quint8 count = 2)
    {
        Record r;
        r.kind = Record::Run;
        r.gas = 0;
        r.word = quint16(value);
        r.count = count;
        value = value >= 900 ? 100 : value + 7;
        WriteRecord(w, log, r);
        clock += qint64(count) * log.plan.interval;
    }
    void Samples(WrittenLog& log, int records)
    {
        for (int i = 0; i < records; ++i)
            Sample(log);
    }
    // Bytes left in the page of the last byte written.
    int Room() const
    {
        const qint64 next = w.LastByte() + 1;
        return next % kPageSize == 0 ? 0 : kPageSize - int(next % kPageSize);
    }
    // Records until the last byte written lies in page with at most room
    // bytes left after it.
    void SamplesTo(WrittenLog& log, int page, int room, quint8 count = 2)
    {
        for (int i = 0; i < 100000 && !(PageOf(w.LastByte()) == PageAt(page) && Room() <= room); ++i)
            Sample(log, count);
    }
    // The clock moved by seconds from the next sample of log on.
    void MoveClock(WrittenLog& log, qint64 seconds)
    {
        log.plan.jumpAtSample = log.samples;
        log.plan.jump = seconds;
        clock += seconds;
    }
    void Close(WrittenLog& log)
    {
        WriteSummary(w, log);
        clock += 30;
    }
    // Older logs of pages pages each, closed, until the writer stands in
    // page lastPage with room for a summary.
    void OlderLogsTo(quint16& no, int lastPage, int pages = 20, bool counting = true)
    {
        for (;;) {
            const int at = int((w.At() - kAreaFirst) / kPageSize);
            WrittenLog& log = Begin(counting ? no++ : no);
            const int left = (lastPage - at + RingLayouts::kPages) % RingLayouts::kPages;
            if (left <= pages) {
                SamplesTo(log, lastPage, 120);
                Close(log);
                return;
            }
            SamplesTo(log, (at + pages) % RingLayouts::kPages, 4);
            Close(log);
        }
    }
};

// got holds own's bytes as far as it goes, and nothing past them.
bool holdsOnly(const QByteArray& got, const QByteArray& own)
{
    const qsizetype common = std::min(got.size(), own.size());
    return got.left(common) == own.left(common)
        && std::all_of(got.begin() + common, got.end(), [](char c) { return c == 0; });
}

// Trend file records: 28 bytes each, the last cut after its last gas.
qsizetype recordsOf(const QByteArray& file)
{
    return (file.size() + 27) / 28;
}

#ifdef HAVE_RING_PLAN
// The plan, a line per log, for a failing test's message.
std::string describe(const IntervalRingPlan& plan)
{
    std::string out = "newest " + std::to_string(plan.newest) + " by " + std::to_string(int(plan.newestBy))
        + (plan.restarted ? " restarted" : "") + "\n";
    for (const RingLogPlan& log : plan.logs)
        out += QStringLiteral("  %1 no %2 end %3 at %4 next %5 last %6 own %7%8%9%10%11%12\n")
                   .arg(log.head.at, 0, 16)
                   .arg(log.head.number)
                   .arg(int(log.end))
                   .arg(log.walkEnd, 0, 16)
                   .arg(log.next, 0, 16)
                   .arg(log.lastPage, 0, 16)
                   .arg(log.whole ? QString("whole") : QString("part to %1").arg(log.ownEnd, 0, 16))
                   .arg(log.selfClosed ? " selfclosed" : "")
                   .arg(log.stopAfterSummary ? " stop" : "")
                   .arg(log.notNewest ? " not-newest" : "")
                   .arg(log.possiblyNewest ? " maybe-newest" : "")
                   .arg(log.endsAt >= 0 ? QString(" ends %1").arg(log.endsAt, 0, 16) : QString())
                   .toStdString();
    return out;
}
#define PLAN_TRACE(image) SCOPED_TRACE(describe(PlanIntervalRing(DumpImage(image))))
#else
#define PLAN_TRACE(image)
#endif

const StoredLog* storedOf(const Outcome& o, const WrittenLog& log)
{
    for (auto it = o.logs.begin(); it != o.logs.end(); ++it)
        if (LunchBreakByteOf(int16_t(it->lunchBreak)) == log.plan.lunch)
            return &it.value();
    return nullptr;
}

// Every stored row holds only its own log's samples: its file is a first
// part of that log's own, and it is closed only where the log is.
void expectOnlyOwn(const Outcome& o, const std::vector<WrittenLog>& logs)
{
    for (const WrittenLog& log : logs) {
        const StoredLog* s = storedOf(o, log);
        if (!s)
            continue;
        const auto& truth = log.Expect();
        EXPECT_TRUE(holdsOnly(s->file, truth.file))
            << "log " << log.plan.logNo << " holds bytes not its own: " << s->file.size() << " of "
            << truth.file.size();
        if (s->lunchBreak & kClosedLogMark)
            EXPECT_TRUE(log.closed) << "log " << log.plan.logNo << " closed by another log's summary";
    }
}

// The log's header still stands where it was written.
bool standing(const Instrument& ins, const WrittenLog& log)
{
    const QByteArray header = log.plan.HeaderBytes();
    return ins.image.mid(log.header, header.size()) == header;
}

bool storedWhole(const Outcome& o, const WrittenLog& log)
{
    const StoredLog* s = storedOf(o, log);
    const QByteArray& own = log.Expect().file;
    return s && holdsOnly(s->file, own) && holdsOnly(own, s->file) && recordsOf(s->file) == recordsOf(own)
        && !(s->lunchBreak & kPartialLogMark) && bool(s->lunchBreak & kClosedLogMark) == log.closed;
}

} // namespace

// A page-freeing writer began its newest log in an erased page and filled
// that page to one byte; the next page holds 16 bytes of the log it went
// over, then the oldest log's header, whose data begins on the page after.
TEST(RingPlan, ANewestLogThatFilledItsOnlyPageEndsBeforeTheOldestLogsPage)
{
    for (const int lastPage : { 0, 77 }) {
        SCOPED_TRACE(lastPage);
        Instrument ins(lastPage);
        quint16 no = 1;
        WrittenLog& over = ins.Begin(no++, true);
        ins.SamplesTo(over, (lastPage + 1) % RingLayouts::kPages, 256 - 16);
        // the battery died: no summary; the next log begins right after
        ins.Begin(no++, false, 1, false, true);
        ins.SamplesTo(ins.logs.back(), (lastPage + 9) % RingLayouts::kPages, 120);
        ins.Close(ins.logs.back());
        ins.OlderLogsTo(no, (lastPage + RingLayouts::kPages - 1) % RingLayouts::kPages);
        WrittenLog& newest = ins.Begin(no++, true, 2, true);
        ins.SamplesTo(newest, lastPage, 1);
        ASSERT_EQ(ins.Room(), 1);

#ifdef HAVE_RING_PLAN
        const IntervalRingPlan plan = PlanIntervalRing(DumpImage(ins.image));
        ASSERT_TRUE(plan.full);
        const RingLogPlan* p = plan.Of(newest.header);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->whole);
        EXPECT_EQ(plan.Newest(), p) << describe(plan);
#endif

        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        expectOnlyOwn(o, ins.logs);
        EXPECT_TRUE(storedWhole(o, newest));
        for (size_t k = 1; k + 1 < ins.logs.size(); ++k)
            EXPECT_TRUE(storedWhole(o, ins.logs[k])) << ins.logs[k].plan.logNo;
    }
}

// Counter and clock started again together (a flat battery): the new log
// 1 over log 1's header, still recording to its page's end. Round the ring
// the numbers read 1, 2, 3, 4 as a counting writer would leave them.
TEST(RingPlan, ARestartThatForgesTheNumbersNeverJoinsTwoLogs)
{
    Instrument ins;
    quint16 no = 1;
    ins.OlderLogsTo(no, 255, 64);
    ins.clock = 0; // 2000-01-01 00:00:00
    WrittenLog& fresh = ins.Begin(1, true);
    ins.SamplesTo(fresh, 0, 3);
    ASSERT_EQ(ins.Room(), 0);

    PLAN_TRACE(ins.image);
    const Outcome o = decodeAndStore(ins.image);
    expectOnlyOwn(o, ins.logs);
    const StoredLog* s = storedOf(o, fresh);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->lunchBreak & kClosedLogMark);
    for (const WrittenLog& log : ins.logs)
        if (&log != &fresh && log.index > 0)
            EXPECT_TRUE(storedWhole(o, log)) << "log " << log.plan.logNo;
}

// New logs 1..k over old 1..k after a restart, the newest closed where its
// writer stopped: the numbers break only at the restart; the stop names
// the newest, which is stored whole.
TEST(RingPlan, TheWritersStopIsKeptWhereARestartRenumberedTheLogs)
{
    for (const bool closed : { true, false }) {
        SCOPED_TRACE(closed ? "the newest closed" : "the newest recording with room");
        Instrument ins;
        quint16 no = 1;
        ins.OlderLogsTo(no, 255, 40);
        ins.clock = 0;
        WrittenLog& first = ins.Begin(1, true);
        ins.SamplesTo(first, 30, 120);
        ins.Close(first);
        WrittenLog& second = ins.Begin(2);
        ins.SamplesTo(second, 75, 120);
        if (closed)
            ins.Close(second);

        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        expectOnlyOwn(o, ins.logs);
        EXPECT_TRUE(storedWhole(o, first));
        EXPECT_TRUE(storedWhole(o, second));
        for (const WrittenLog& log : ins.logs)
            if (log.index >= 2 && log.header >= PageAt(80))
                EXPECT_TRUE(storedWhole(o, log)) << "log " << log.plan.logNo;
    }
}

// The oldest log recorded three months ahead, then the clock was set
// right; the newest (900 s, steady readings) went over that log's header
// and first pages and filled its last page. The ahead summary agrees with
// the newest's start: it is no proof of the newest's end.
TEST(RingPlan, ASummaryDatedAheadNeverClosesTheNewestLog)
{
    Instrument ins;
    ins.clock = kPlan2020 + 90 * kPlanDay;
    quint16 no = 1;
    WrittenLog& ahead = ins.Begin(no++, true);
    ins.SamplesTo(ahead, 40, 120);
    ins.Close(ahead);
    ins.clock = kPlan2020;
    ins.OlderLogsTo(no, 255, 40);
    WrittenLog& newest = ins.Begin(no++, true, 1, false, false, 900);
    ins.SamplesTo(newest, 10, 3, 200);

    PLAN_TRACE(ins.image);
    const Outcome o = decodeAndStore(ins.image);
    expectOnlyOwn(o, ins.logs);
    const StoredLog* s = storedOf(o, newest);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->lunchBreak & kClosedLogMark);
}

// One log that filled the ring and closed on the page before its own
// header: nothing can have run on into it.
TEST(RingPlan, TheOnlyLogOfARingIsStoredWhole)
{
    for (const int first : { 0, 5, 255 }) {
        SCOPED_TRACE(first);
        Instrument ins(first);
        WrittenLog& only = ins.Begin(1, true);
        ins.SamplesTo(only, (first + RingLayouts::kPages - 1) % RingLayouts::kPages, 120);
        ins.Close(only);
        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        EXPECT_TRUE(storedWhole(o, only));
        EXPECT_TRUE(o.named.empty());
    }
}

// Logs numbered alike (a writer that does not count), or a count begun
// again once with the clock right, and a newest log still being recorded
// to its page's end: every closed log's own bytes close it.
TEST(RingPlan, ClosedLogsAreWholeWhateverTheirNumbers)
{
    for (const bool counting : { false, true }) {
        SCOPED_TRACE(counting);
        Instrument ins;
        quint16 no = counting ? 5 : 1;
        ins.OlderLogsTo(no, 120, 30, counting);
        if (counting)
            no = 1; // the counter alone began again
        ins.OlderLogsTo(no, 255, 30, counting);
        WrittenLog& newest = ins.Begin(no, true);
        ins.SamplesTo(newest, 2, 3);

        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        expectOnlyOwn(o, ins.logs);
        for (const WrittenLog& log : ins.logs)
            if (log.closed && log.header >= PageAt(3))
                EXPECT_TRUE(storedWhole(o, log))
                    << "log " << log.plan.logNo << " at " << std::hex << log.header;
    }
}

// A closed newest log whose own summary and its writer's stop show, its
// clock moved during it: summer time, set back a day; or every log
// starting 2000-01-01 (a clock that starts again at each start).
TEST(RingPlan, AClosedNewestWithItsStopIsWholeWhateverItsClockDid)
{
    struct Case {
        const char* what;
        qint64 move;
        bool resetEachStart;
    };
    for (const Case c : { Case { "summer time", 3600, false }, Case { "set back a day", -kPlanDay, false },
             Case { "2000-01-01", 0, true } }) {
        SCOPED_TRACE(c.what);
        Instrument ins;
        quint16 no = 1;
        for (int k = 0; k < 6; ++k) {
            if (c.resetEachStart)
                ins.clock = 0;
            WrittenLog& log = ins.Begin(no++, k == 0);
            ins.SamplesTo(log, k == 5 ? 255 : 40 * (k + 1), 120);
            ins.Close(log);
        }
        if (c.resetEachStart)
            ins.clock = 0;
        WrittenLog& newest = ins.Begin(no++, true);
        ins.Samples(newest, 30);
        ins.MoveClock(newest, c.move);
        ins.SamplesTo(newest, 20, 120);
        ins.Close(newest);

        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        expectOnlyOwn(o, ins.logs);
        EXPECT_TRUE(storedWhole(o, newest));
    }
}

// Bytes that read as a header's layout (a gas tag 60 bytes on, an end tag,
// a clock date) but stand where no header is: the byte before a summary
// (its bytes 2-3 are 00 00: "?? EE EE 00" under the two-of-three rule), and
// a run of 238 samples followed by a value from EE00 run 64 times, whose
// records make EE EE ... 40 across them. A sound ring is never told as damage.
TEST(RingHeaders, NoHeaderIsReadBeforeASummaryNorAcrossAValueRun)
{
    const auto layoutAfter = [](QByteArray& b, int h) {
        b[h + 60] = char(0x02); // a gas tag
        b[h + 86] = char(0x09); // an end tag, then a date
        const char date[] = { 13, 5, 20, 10, 0, 0 };
        for (int i = 0; i < 6; ++i)
            b[h + 87 + i] = date[i];
    };
    // a value run, gas 0 (20 samples of 100): what fills the page around them
    const QByteArray run = QByteArray::fromHex("00648014");
    {
        QByteArray b = run.repeated(64);
        b.replace(0, 8,
            QByteArray::fromHex("00c880ee"
                                "ee108040"));
        layoutAfter(b, 3);
        EXPECT_TRUE(IntervalMarkerAt(b, 3) && b[7] == char(0x40)) << "EE EE with a header's kind byte";
        EXPECT_FALSE(LogHeaderLayoutAt(b, 3));
        EXPECT_TRUE(IntervalRunsAcross(b, 3));
    }
    {
        QByteArray b = run.repeated(64);
        // a one-gas summary at 12: the byte before it, EE EE, then 00 00
        QByteArray summary = QByteArray::fromHex("eeee000020"
                                                 "0064"
                                                 "00c8"
                                                 "0d05140a0000"
                                                 "0032"
                                                 "0d05140a0100"
                                                 "26"
                                                 "0d05140b0000");
        b.replace(12, summary.size(), summary);
        layoutAfter(b, 11);
        ASSERT_GE(IntervalSummaryEnd(b, 12), 0);
        EXPECT_FALSE(LogHeaderLayoutAt(b, 11));
    }
    {
        // a header right after a page's padding, its number's low byte with bit 7 set, stays one
        QByteArray b(256, char(0xFF));
        b.replace(100, 5, QByteArray::fromHex("eeee008100"));
        layoutAfter(b, 100);
        EXPECT_TRUE(LogHeaderLayoutAt(b, 100));
        EXPECT_FALSE(IntervalRunsAcross(b, 100));
    }
}

// Nothing crosses a page's start, so a page read from its first byte shows
// where a segment may begin: across two records' bytes none does, whatever
// bytes they hold; where the reading meets erased bytes it cannot tell.
TEST(RingHeaders, ASegmentBeginsOnlyWhereTheRecordsBeforeItEnd)
{
    const QByteArray varied = QByteArray::fromHex("01618001");
    const QByteArray runs = QByteArray::fromHex("006480ee"
                                                "ee108040");
    const QByteArray summary = QByteArray::fromHex("eeee000020"
                                                   "0064"
                                                   "00c8"
                                                   "0d05140a0000"
                                                   "0032"
                                                   "0d05140a0100"
                                                   "26"
                                                   "0d05140b0000");
    const struct {
        const char* what;
        QByteArray before; // what the page holds before the runs or at
        int at; // -1: the marker across the runs
        bool may;
    } cases[] = {
        { "runs that continue a segment", varied, -1, false },
        { "runs after the page's data marker", QByteArray::fromHex("eeee") + varied, -1, false },
        { "runs after a record at the page's start", QByteArray(), -1, false },
        { "the record after the data marker", QByteArray::fromHex("eeee") + varied, 2, true },
        { "a header right after a summary", varied + summary, int(4 + summary.size()), true },
        { "a header after erased bytes", varied + QByteArray(5, char(0xFF)), 9, true },
    };
    for (const auto& c : cases) {
        QByteArray page = c.before + runs + varied.repeated(60);
        page.resize(256, char(0xFF));
        const int at = c.at >= 0 ? c.at : int(c.before.size()) + 3;
        if (c.at < 0)
            ASSERT_TRUE(IntervalMarkerAt(page, at) && page[at + 4] == char(0x40)) << c.what;
        EXPECT_EQ(IntervalSegmentMayBeginAt(page, at), c.may) << c.what;
    }
}

// The newest log, still being recorded, stopped with room left in its page;
// the next page begins with the summary the log it went over moved on
// there. What lies behind it is named as that log's rest, its end shown.
TEST(RingPlan, WhatLiesBehindARecordingLogBeginsWithTheSummaryOfTheLogItWentOver)
{
    Instrument ins;
    quint16 no = 1;
    WrittenLog& over = ins.Begin(no++, true);
    ins.SamplesTo(over, 5, 3);
    ins.Close(over);
    ASSERT_EQ(over.summaryAt, PageAt(6)) << "its summary moved on";
    ins.OlderLogsTo(no, 255, 40);
    WrittenLog& newest = ins.Begin(no++, true);
    ins.SamplesTo(newest, 5, 120);
    ASSERT_GE(ins.Room(), 40);

    PLAN_TRACE(ins.image);
    const Outcome o = decodeAndStore(ins.image);
    expectOnlyOwn(o, ins.logs);
    EXPECT_TRUE(storedWhole(o, newest));
    ASSERT_EQ(o.named.size(), 1u);
    EXPECT_EQ(o.named.front().address, PageAt(6));
    EXPECT_EQ(o.named.front().reason, int(UnreadReason::FullRingBehindSummary));
    EXPECT_NE(o.named.front().detail, QStringLiteral("0"));
}

// What the plan says of a memory, nothing decoded: how the newest is known,
// which logs are read whole, and where a log read in part ends.
TEST(RingPlan, ThePlanOfAMemoryNamesEachLogsEndBeforeAnythingIsDecoded)
{
    struct Row {
        const char* what;
        std::function<void(Instrument&)> write;
        RingNewestBy by;
        bool restarted;
        // the newest written (the last log) whole, and every older log whose header stands whole
        bool newestWhole;
    };
    const Row rows[] = {
        { "one log that filled the ring",
            [](Instrument& ins) {
                WrittenLog& only = ins.Begin(1, true);
                ins.SamplesTo(only, 4, 120);
                ins.Close(only);
            },
            RingNewestBy::OnlyLog, false, true },
        { "counting, the clock right, the newest recording to its page's end",
            [](Instrument& ins) {
                quint16 no = 1;
                ins.OlderLogsTo(no, 255, 30);
                ins.SamplesTo(ins.Begin(no, true), 3, 3);
            },
            RingNewestBy::Marks, false, false },
        { "counter and clock started again, the new log 1 over log 1",
            [](Instrument& ins) {
                quint16 no = 1;
                ins.OlderLogsTo(no, 255, 64);
                ins.clock = 0;
                ins.SamplesTo(ins.Begin(1, true), 0, 3);
            },
            RingNewestBy::Nothing, true, false },
        { "the newest closed where it stopped, its clock set back a day",
            [](Instrument& ins) {
                quint16 no = 1;
                ins.OlderLogsTo(no, 255, 30);
                WrittenLog& newest = ins.Begin(no, true);
                ins.Samples(newest, 20);
                ins.MoveClock(newest, -kPlanDay);
                ins.SamplesTo(newest, 12, 120);
                ins.Close(newest);
            },
            RingNewestBy::Stop, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Instrument ins(row.by == RingNewestBy::OnlyLog ? 5 : 0);
        row.write(ins);
        const IntervalRingPlan plan = PlanIntervalRing(DumpImage(ins.image));
        SCOPED_TRACE(describe(plan));
        ASSERT_TRUE(plan.full);
        EXPECT_EQ(plan.newestBy, row.by);
        EXPECT_EQ(plan.restarted, row.restarted);
        const WrittenLog& newest = ins.logs.back();
        const RingLogPlan* p = plan.Of(newest.header);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->whole, row.newestWhole);
        if (!p->whole) {
            // its header's page is its own; the rest, up to the next log, is kept
            EXPECT_EQ(p->ownEnd, NextPage(PageOf(newest.header)));
            EXPECT_GT(p->RestBytes(), 0);
            EXPECT_TRUE(plan.checkLast.contains(p->ownEnd)) << "read before the clear";
        }
        if (row.by != RingNewestBy::Nothing)
            EXPECT_EQ(plan.Newest(), p);
        if (row.by == RingNewestBy::Stop)
            EXPECT_TRUE(plan.stop.Shown() && plan.behindProven);
        for (const WrittenLog& log : ins.logs)
            if (log.header != newest.header && log.closed && plan.Of(log.header))
                EXPECT_TRUE(plan.Of(log.header)->whole) << "log " << log.plan.logNo;
    }
}

// Two flat batteries, each starting the counter again: the first stopped
// the writer after a closed log's summary, the rest of its page erased, and
// it began again at the area's start with the clock set a year ahead; after
// the second the clock was set right. The newest (no. 2) is still recording,
// its last page just full, right before the last page of that closed log:
// the summary there, after its writer's stop, is dated before the newest
// began. It is never the newest's.
TEST(RingPlan, TwoFlatBatteriesAndAClockSetAheadThenRightNeverCloseTheNewestWithAnotherLogsSummary)
{
    Instrument ins;
    quint16 no = 40;
    ins.OlderLogsTo(no, 255, 20);
    ins.OlderLogsTo(no, 100, 20);
    const WrittenLog& stopped = ins.logs.back();
    ASSERT_EQ(PageOf(stopped.summaryAt), PageAt(100));
    ASSERT_GT(ins.Room(), 40);
    // first restart: the writer at the area's start, the count again, the clock a year ahead
    ins.w = PageWriter(&ins.image, PageAt(0), &ins.erase);
    no = 1;
    ins.clock += 10 * kPlanDay + 365 * kPlanDay;
    ins.OlderLogsTo(no, 59, 20);
    // second restart: the count again, the clock set right
    no = 1;
    ins.clock -= 365 * kPlanDay;
    ins.OlderLogsTo(no, 79, 20);
    WrittenLog& newest = ins.Begin(no++, true);
    ins.SamplesTo(newest, 99, 0);
    ASSERT_EQ(ins.Room(), 0);

    PLAN_TRACE(ins.image);
    const Outcome o = decodeAndStore(ins.image);
    expectOnlyOwn(o, ins.logs);
    const StoredLog* s = storedOf(o, newest);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->lunchBreak & kClosedLogMark);
    for (const WrittenLog& log : ins.logs)
        if (&log != &newest && log.closed && standing(ins, log))
            EXPECT_TRUE(storedWhole(o, log)) << "log " << log.plan.logNo;
}

// The newest began at a page's start over the last page of a log whose
// summary had moved on to the next page, and filled its first page to one
// byte: the next page begins with that summary, dated before the newest.
TEST(RingPlan, ANewestOnItsFirstPageIsNeverClosedByTheMovedOnSummaryAfterIt)
{
    for (const bool headerAfterSummary : { true, false }) {
        SCOPED_TRACE(headerAfterSummary ? "the next log right after the summary" : "the next log on a page of its own");
        Instrument ins;
        quint16 no = 1;
        WrittenLog& over = ins.Begin(no++, true);
        ins.SamplesTo(over, 5, 3);
        ins.Close(over);
        ASSERT_EQ(over.summaryAt, PageAt(6)) << "its summary moved on";
        if (!headerAfterSummary) {
            WrittenLog& next = ins.Begin(no++, true);
            ins.SamplesTo(next, 30, 4);
            ins.Close(next);
        }
        ins.OlderLogsTo(no, 4, 40);
        // four months on, the clock right
        ins.clock += 120 * kPlanDay;
        WrittenLog& newest = ins.Begin(no++, true, 2, true);
        ASSERT_EQ(newest.header, PageAt(5));
        ins.SamplesTo(newest, 5, 1);
        ASSERT_EQ(ins.Room(), 1);

        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        expectOnlyOwn(o, ins.logs);
        const StoredLog* s = storedOf(o, newest);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->lunchBreak & kClosedLogMark);
        // its page is its own in every history: whole, how it ended not known
        EXPECT_TRUE(storedWhole(o, newest));
        EXPECT_EQ(LogEndingOf(int16_t(s->lunchBreak), kClearedDate), LogEnding::NotKnown);
        ASSERT_FALSE(o.named.empty());
        EXPECT_EQ(o.named.front().address, PageAt(6));
        EXPECT_EQ(o.named.front().reason, int(UnreadReason::FullRingBehindSummary));
    }
}

// Its twin: the newest filled two pages, its second exactly, before the
// moved-on summary. It may have stopped at its first page's end, the second
// page the rest of a log whose battery died there: two histories that give
// it different bytes. It is cut to its first page, the rest kept.
TEST(RingPlan, ANewestOfTwoPagesBeforeAMovedOnSummaryIsCutToItsFirstPage)
{
    Instrument ins;
    quint16 no = 1;
    WrittenLog& over = ins.Begin(no++, true);
    ins.SamplesTo(over, 5, 3);
    ins.Close(over);
    ASSERT_EQ(over.summaryAt, PageAt(6));
    ins.OlderLogsTo(no, 3, 40);
    ins.clock += 120 * kPlanDay;
    WrittenLog& newest = ins.Begin(no++, true, 2, true);
    ASSERT_EQ(newest.header, PageAt(4));
    ins.SamplesTo(newest, 5, 0);
    ASSERT_EQ(ins.Room(), 0);

    const IntervalRingPlan plan = PlanIntervalRing(DumpImage(ins.image));
    SCOPED_TRACE(describe(plan));
    const RingLogPlan* p = plan.Of(newest.header);
    ASSERT_TRUE(p);
    EXPECT_EQ(plan.Newest(), p);
    EXPECT_FALSE(p->whole);
    EXPECT_EQ(p->ownEnd, PageAt(5));
    EXPECT_EQ(p->RestBytes(), kPageSize) << "the rest up to the summary, no byte past it";
    const Outcome o = decodeAndStore(ins.image);
    expectOnlyOwn(o, ins.logs);
    const StoredLog* s = storedOf(o, newest);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->lunchBreak & kPartialLogMark);
}

// A ring of one log whose battery died with its last page exactly full,
// right before its own header's page; then a new log (count and clock begun
// again) over that header, three pages exactly full. What follows them is
// the old log's, or the new log's own: it is never stored as the new log's.
TEST(RingPlan, ANewLogOverTheOnlyLogsHeaderHoldsOnlyWhatIsSurelyItsOwn)
{
    for (const int first : { 0, 100 }) {
        SCOPED_TRACE(first);
        Instrument ins(first);
        WrittenLog& only = ins.Begin(7, true);
        ins.SamplesTo(only, (first + RingLayouts::kPages - 1) % RingLayouts::kPages, 0);
        ASSERT_EQ(ins.Room(), 0);
        ins.clock = 0;
        WrittenLog& fresh = ins.Begin(1, true);
        ASSERT_EQ(fresh.header, PageAt(first));
        ins.SamplesTo(fresh, (first + 2) % RingLayouts::kPages, 0);
        ASSERT_EQ(ins.Room(), 0);

        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        expectOnlyOwn(o, ins.logs);
        const StoredLog* s = storedOf(o, fresh);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->lunchBreak & kClosedLogMark);
        EXPECT_FALSE(o.named.empty()) << "what may be the old log's is named";
    }
}

// A flat battery began the count again at 1 and the clock at 2000: round
// the ring the numbers read 111..122, 1..16, then 111 again. The break down
// to 1 is the restart; the break up from 16 is where the writer went round:
// log 16 is the newest (its last page just full), and it alone may be cut.
TEST(RingPlan, ARestartExplainsABreakAndTheBreakNothingExplainsNamesTheNewest)
{
    Instrument ins;
    quint16 no = 97;
    ins.OlderLogsTo(no, 255, 9);
    ASSERT_EQ(no, 123);
    no = 1;
    ins.clock = 0;
    ins.OlderLogsTo(no, 145, 9);
    ASSERT_EQ(no, 16);
    WrittenLog& newest = ins.Begin(no++, true);
    ins.SamplesTo(newest, 150, 0);
    ASSERT_EQ(ins.Room(), 0);

    const IntervalRingPlan plan = PlanIntervalRing(DumpImage(ins.image));
    SCOPED_TRACE(describe(plan));
    EXPECT_EQ(plan.Newest(), plan.Of(newest.header));
    EXPECT_TRUE(plan.restarted);
    const Outcome o = decodeAndStore(ins.image);
    expectOnlyOwn(o, ins.logs);
    for (const WrittenLog& log : ins.logs)
        if (&log != &newest && standing(ins, log))
            EXPECT_TRUE(storedWhole(o, log)) << "log " << log.plan.logNo;
}

// A battery that died right after a log's header and its data marker: the
// next log's header stands right behind the marker (EE EE EE EE 00). A sound
// memory, in a ring with an erased gap and in a full ring: nothing is named,
// the dead log is stored as its header alone, every other log as written.
TEST(RingPlan, ALogThatDiedRightAfterItsDataMarkerIsNoDamage)
{
    for (const bool full : { false, true }) {
        SCOPED_TRACE(full ? "a full ring" : "a ring with an erased gap");
        Instrument ins;
        quint16 no = 4;
        if (full)
            ins.OlderLogsTo(no, 255, 30);
        WrittenLog& before = ins.Begin(no++, full);
        ins.SamplesTo(before, full ? 3 : 2, 120);
        ins.Close(before);
        WrittenLog& dead = ins.Begin(no++);
        ins.w.Put(QByteArray("\xEE\xEE", 2));
        WrittenLog& next = ins.Begin(no++);
        ASSERT_EQ(next.header, dead.end + 2) << "right behind the marker";
        ASSERT_EQ(ins.image.mid(dead.end, 5).toHex(), QByteArray("eeeeeeee00"));
        ins.SamplesTo(next, 40, 120);
        ins.Close(next);

        PLAN_TRACE(ins.image);
        const Outcome o = decodeAndStore(ins.image);
        expectOnlyOwn(o, ins.logs);
        EXPECT_TRUE(o.named.empty()) << "0x" << std::hex << (o.named.empty() ? 0 : o.named.front().address) << " "
                                     << std::dec << (o.named.empty() ? 0 : o.named.front().reason);
        const StoredLog* s = storedOf(o, dead);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->lunchBreak & kPartialLogMark);
        EXPECT_TRUE(storedWhole(o, before));
        EXPECT_TRUE(storedWhole(o, next));
    }
}

// The newest log, still being recorded, stopped with room left in its page;
// behind it lie the last pages of the log it went over, ending with that
// log's summary: what is named there says the summary shows that log's end.
TEST(RingPlan, WhatLiesBehindARecordingLogEndingWithTheSummaryOfTheLogItWentOverSaysSo)
{
    Instrument ins;
    quint16 no = 1;
    WrittenLog& over = ins.Begin(no++, true);
    ins.SamplesTo(over, 8, 120);
    ins.Close(over);
    ASSERT_EQ(PageOf(over.summaryAt), PageAt(8)) << "its summary in its last page";
    ins.OlderLogsTo(no, 255, 40);
    WrittenLog& newest = ins.Begin(no++, true);
    ins.SamplesTo(newest, 5, 120);
    ASSERT_GE(ins.Room(), 40);

    PLAN_TRACE(ins.image);
    const Outcome o = decodeAndStore(ins.image);
    expectOnlyOwn(o, ins.logs);
    EXPECT_TRUE(storedWhole(o, newest));
    ASSERT_EQ(o.named.size(), 1u);
    EXPECT_EQ(o.named.front().address, PageAt(6));
    EXPECT_EQ(o.named.front().reason, int(UnreadReason::FullRingBehindSummary));
}
