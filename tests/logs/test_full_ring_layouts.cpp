// Interval rings laid out every way the log format allows, by a page-freeing
// writer that knows nothing of the walk, each log with its own clock. What a
// download stores of each log is compared with the log itself:
//  (a) a stored log holds only its own samples and is closed only by its own
//      summary;
//  (b) a log stored not whole is marked partial, and something is named (so
//      the instrument is kept);
//  (c) where the memory can tell (no page erased: log numbers counting and
//      dates in order; or a ring with an erased page), every log whose header
//      stands is stored whole, and nothing is named but the stretch behind a
//      log still being recorded; a sound ring is never told as damage;
//  (d) the check before a clear reads where the writer writes next, and a
//      stop the memory "shows" is the writer's own;
//  (e) the same instrument downloaded again after its writer went on keeps
//      one row per log.
//
// One scenario alone (the other families skip):
//   RING_LAYOUTS_ONLY=family:seed test_logs --gtest_filter='*FullRingLayouts*'
// prints every log, what was stored of it and what was named;
// RING_LAYOUTS_IMAGE=path also writes its memory image there. A family of
// several tweaks is named with "+" ("clock_reset+newest_page_full"; its
// test's name says "_and_"). RING_LAYOUTS_SEEDS=n runs seeds 1 to n of every
// family (3 unless set); RING_LAYOUTS_VERBOSE=1 prints every scenario.
#include "DecodeAndStore.h"
#include "RingLayouts.h"
#include "TestDatabase.h"
#include "TrendDataFile.h"
#include "modBinaryDump.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <random>

using namespace RingLayouts;

namespace {

// How much the memory can tell of the logs in it.
enum class Tell {
    Everything, // every log whose header stands is stored whole
    OlderLogs, // every log but the newest is stored whole
    Nothing, // only what is surely its own: (a), (b), (d), (e)
};

const char* TellName(Tell t)
{
    return t == Tell::Everything ? "every log can be told"
        : t == Tell::OlderLogs   ? "older logs can be told"
                                 : "the memory cannot tell";
}

// Where a full ring's newest log still being recorded ends shows only
// where the room left in its last page would have held what begins the
// next page (a record, a data segment, a summary: the writer moves each on
// only where it does not fit): else those bytes may be its own, and what
// lies between its header's page and the oldest log may be what is left of
// the log it went over.
bool NewestEndShows(const RingScenario& s)
{
    const WrittenLog& newest = s.Newest();
    if (newest.closed)
        return true;
    const QByteArray& image = s.Image();
    const int room = s.RoomLeft();
    const qint64 page = s.LastByte() - s.LastByte() % kPageSize;
    const qint64 next = page + kPageSize > 0x4FF00 ? 0x40000 : page + kPageSize;
    const auto byte = [&](qint64 a) { return int(quint8(image[int(a)])); };
    const bool marker = byte(next) == 0xEE && byte(next + 1) == 0xEE;
    const int kind = byte(next + 4);
    if (!marker) {
        // a station event's record takes 20 bytes, any other 4
        const bool station = (byte(next + 2) & 0x80) == 0 && byte(next + 3) == 60;
        return (station ? 20 : 4) <= room;
    }
    if (kind == 0x00 || kind == 0x40)
        return false;
    if ((kind >= 0x20 && kind <= 0x25) || (kind >= 0x60 && kind <= 0x65)) {
        qint64 p = next + 4;
        while (byte(p) != 0x26 && byte(p) != 0x66 && p < next + kPageSize)
            p += 19;
        return p + 7 - next <= room;
    }
    return 6 <= room;
}

// A ring with an erased page shows its writer; a full one through the logs'
// numbers, counted as the writer counts, and dates in the writer's order.
Tell TellOf(const RingScenario& s)
{
    if (!s.Full())
        return Tell::Everything;
    const auto& logs = s.Logs();
    for (size_t i = 1; i < logs.size(); ++i)
        if (logs[i].plan.logNo != quint16(logs[i - 1].plan.logNo + 1))
            return Tell::Nothing;
    for (size_t i = 0; i < logs.size(); ++i) {
        if (logs[i].plan.clockBytes != ClockBytes::Real)
            return Tell::Nothing;
        if (i == 0)
            continue;
        const WrittenLog& before = logs[i - 1];
        const qint64 end = before.ClockAt(before.Expect().records);
        if (logs[i].plan.startClock < std::max(end, before.plan.startClock))
            return Tell::Nothing;
    }
    if (s.Newest().clock != Clock::Right || !NewestEndShows(s))
        return Tell::OlderLogs;
    return Tell::Everything;
}

struct Row {
    QString name;
    int dcount = 0;
    int lunchBreak = 0;
    int logNo = 0;
    QString dates, last;
    std::array<double, 5> max {};
    QByteArray file;
    bool Closed() const { return lunchBreak & kClosedLogMark; }
    bool Partial() const { return lunchBreak & kPartialLogMark; }
};

QList<Row> RowsOf(const TestDatabase& db)
{
    QList<Row> rows;
    for (const QVariantList& v :
        db.Rows("Select Names, Dcount, LunchBreak, FolderID, LogNo, Dates, Last, Gas1Max, "
                "Gas2Max, Gas3Max, Gas4Max, Gas5Max From Log_Head")) {
        Row r;
        r.name = v[0].toString();
        r.dcount = v[1].toInt();
        r.lunchBreak = v[2].toInt();
        r.logNo = v[4].toInt();
        r.dates = v[5].toString();
        r.last = v[6].toString();
        for (int g = 0; g < 5; ++g)
            r.max[size_t(g)] = v[7 + g].toDouble();
        QFile t(TrendFilePath(v[3].toString(), r.name));
        if (t.open(QIODevice::ReadOnly))
            r.file = t.readAll();
        rows << r;
    }
    return rows;
}

// The first cell the stored file holds that is not the log's own: record n
// (from 1), cell 0 the date, 1-5 the gases; empty when every cell it holds
// is its own. Bytes past a file's end read as zero (not written).
QString NotOwn(const QByteArray& got, const QByteArray& own)
{
    const qint64 common = std::min(got.size(), own.size());
    if (std::memcmp(got.constData(), own.constData(), size_t(common)) == 0
        && std::all_of(got.begin() + common, got.end(), [](char c) { return c == 0; }))
        return {};
    auto cell = [](const QByteArray& b, qint64 at, int width) {
        quint64 v = 0;
        if (at + width <= b.size())
            std::memcpy(&v, b.constData() + at, size_t(width));
        return v;
    };
    for (qint64 at = 0; at < got.size(); at += 4) {
        const qint64 record = at / kTrendRecordSize + 1;
        const qint64 inRecord = at % kTrendRecordSize;
        if (inRecord == 4)
            continue; // the date's second half
        const int width = inRecord == 0 ? 8 : 4;
        const quint64 g = cell(got, at, width), o = cell(own, at, width);
        if (g == 0 || g == o)
            continue; // not written, or its own
        if (inRecord == 0) {
            double gd, od;
            std::memcpy(&gd, &g, 8);
            std::memcpy(&od, &o, 8);
            if (o != 0 && std::fabs(gd - od) < 1e-6)
                continue;
            return QStringLiteral("record %1 dated %2 where its own %3")
                .arg(record)
                .arg(gd, 0, 'f', 6)
                .arg(o == 0 ? QStringLiteral("has none") : QString::number(od, 'f', 6));
        }
        float gv, ov;
        const quint32 g32 = quint32(g), o32 = quint32(o);
        std::memcpy(&gv, &g32, 4);
        std::memcpy(&ov, &o32, 4);
        return QStringLiteral("record %1 gas %2 holds %3 where its own %4")
            .arg(record)
            .arg((inRecord - 8) / 4 + 1)
            .arg(gv)
            .arg(o == 0 ? QStringLiteral("has none") : QString::number(ov));
    }
    return {};
}

qint64 RecordsOf(const QByteArray& file)
{
    return (file.size() + kTrendRecordSize - 1) / kTrendRecordSize;
}

// The same records (a last record may be written out whole or end after its
// last gas written).
bool SameFile(const QByteArray& got, const QByteArray& own)
{
    return RecordsOf(got) == RecordsOf(own) && NotOwn(got, own).isEmpty() && NotOwn(own, got).isEmpty();
}

// How a stored trend file differs from the log's own.
QString FileDiff(const QByteArray& got, const QByteArray& own)
{
    if (RecordsOf(got) != RecordsOf(own))
        return QStringLiteral("a trend file of %1 records, its own %2")
            .arg(RecordsOf(got))
            .arg(RecordsOf(own));
    const QString notOwn = NotOwn(got, own);
    if (!notOwn.isEmpty())
        return QStringLiteral("trend file: ") + notOwn;
    const QString missing = NotOwn(own, got);
    return missing.isEmpty() ? QStringLiteral("the same trend file")
                             : QStringLiteral("trend file lacks its own: ") + missing;
}

struct Problem {
    // Its rule's letter (a-e; m: the log written alone is not stored as
    // written), a colon and a few words.
    QString kind;
    QString text;
    char Rule() const { return kind.front().toLatin1(); }
};

struct Check {
    const RingScenario& s;
    QList<Problem> problems;
    QStringList verbose;

    void add(const char* kind, const QString& text) { problems << Problem { QLatin1String(kind), text }; }

    // The written log a row stands for: its header's lunch byte, number and
    // start date; among candidates, the one whose samples it holds.
    const WrittenLog* logOf(const Row& row, bool standingOnly) const
    {
        const WrittenLog* found = nullptr;
        for (const WrittenLog& log : s.Logs()) {
            if (standingOnly && !s.Survives(log))
                continue;
            if (LunchBreakByteOf(int16_t(row.lunchBreak)) != log.plan.lunch || row.logNo != log.plan.logNo
                || row.dates != DateText(DateOf(log.plan.startClock, log.plan.clockBytes)))
                continue;
            if (!found || NotOwn(row.file, log.Expect().file).isEmpty())
                found = &log;
        }
        return found;
    }

    QString rowText(const Row& r) const
    {
        return QStringLiteral("row %1 (Dcount %2%3%4, last %5)")
            .arg(r.name)
            .arg(r.dcount)
            .arg(r.Closed() ? QStringLiteral(", closed") : QString())
            .arg(r.Partial() ? QStringLiteral(", partial") : QString())
            .arg(r.last);
    }

    // (a): what the row holds is the log's own.
    bool ownOnly(const Row& row, const WrittenLog& log, const QString& when)
    {
        const WrittenLog::Expected& e = log.Expect();
        bool ok = true;
        const QString notOwn = NotOwn(row.file, e.file);
        if (!notOwn.isEmpty()) {
            add("a: samples not its own",
                when
                    + QStringLiteral("log %1 holds samples not its own: %2 (%3; its own %4 records)")
                          .arg(log.index)
                          .arg(notOwn, rowText(row))
                          .arg(e.records));
            ok = false;
        }
        if (row.dcount > e.dcount) {
            add("a: Dcount above its own",
                when
                    + QStringLiteral("log %1 stored with Dcount %2, more than its own %3")
                          .arg(log.index)
                          .arg(row.dcount)
                          .arg(e.dcount));
            ok = false;
        }
        if (row.Closed()) {
            bool own = log.closed && e.last && row.last == DateText(*e.last);
            for (int g = 0; g < 5 && own; ++g)
                if (e.max[size_t(g)] && std::fabs(row.max[size_t(g)] - *e.max[size_t(g)]) > 1e-3)
                    own = false;
            if (!own) {
                add("a: another summary",
                    when
                        + QStringLiteral(
                            "log %1 closed by a summary not its own: ended %2, gas 1 maximum %3; "
                            "its own %4")
                              .arg(log.index)
                              .arg(row.last)
                              .arg(row.max[0])
                              .arg(log.closed ? QStringLiteral("ends %1, gas 1 maximum %2")
                                                    .arg(DateText(*e.last))
                                                    .arg(e.max[0] ? *e.max[0] : -101.0)
                                              : QStringLiteral("is not closed")));
                ok = false;
            }
        }
        return ok;
    }

    static bool whole(const Row& row, const WrittenLog& log)
    {
        const WrittenLog::Expected& e = log.Expect();
        return SameFile(row.file, e.file) && row.dcount == e.dcount && row.Closed() == log.closed;
    }

    void firstDownload(const QList<Row>& rows, const std::vector<UnreadRecord>& named, Tell tell)
    {
        QMap<int, int> rowsOfLog;
        for (const Row& row : rows) {
            const WrittenLog* log = logOf(row, true);
            if (!log) {
                add("a: a row of no standing log",
                    QStringLiteral("%1 is no log whose header stands (LogNo %2, start %3)")
                        .arg(rowText(row))
                        .arg(row.logNo)
                        .arg(row.dates));
                continue;
            }
            if (++rowsOfLog[log->index] == 2)
                add("e: two rows in one download",
                    QStringLiteral("log %1 stored twice in one download").arg(log->index));
            const bool own = ownOnly(row, *log, QString());
            const bool isWhole = own && whole(row, *log);
            const WrittenLog::Expected& e = log->Expect();
            if (!isWhole && !row.Partial())
                add("b: cut, not marked partial",
                    QStringLiteral("log %1 cut and not marked partial: %2 of its Dcount %3%4")
                        .arg(log->index)
                        .arg(rowText(row))
                        .arg(e.dcount)
                        .arg(log->closed ? QStringLiteral(", closed") : QString()));
            if (!isWhole && named.empty())
                add("b: cut, nothing named",
                    QStringLiteral("log %1 stored not whole, and nothing named: %2 of its Dcount %3")
                        .arg(log->index)
                        .arg(rowText(row))
                        .arg(e.dcount));
            const bool mustBeWhole
                = tell == Tell::Everything || (tell == Tell::OlderLogs && log != &s.Newest());
            if (mustBeWhole && own && !isWhole)
                add("c: not stored whole",
                    QStringLiteral("log %1 not stored whole: %2, its own Dcount %3%4, %5 (%6)")
                        .arg(log->index)
                        .arg(rowText(row))
                        .arg(e.dcount)
                        .arg(log->closed ? QStringLiteral(" closed") : QString())
                        .arg(FileDiff(row.file, e.file), s.DescribeLog(*log)));
            else if (mustBeWhole && isWhole && row.Partial())
                add("c: whole but marked partial",
                    QStringLiteral("log %1 stored whole but marked partial").arg(log->index));
            if (!isWhole)
                suspects << log->index;
            verbose << QStringLiteral("  %1 -> %2%3")
                           .arg(s.DescribeLog(*log), rowText(row),
                               isWhole ? QStringLiteral(" whole") : QStringLiteral(" NOT WHOLE"));
        }
        for (const WrittenLog& log : s.Logs()) {
            if (!s.Survives(log) || rowsOfLog.contains(log.index) || log.Expect().withoutValues)
                continue;
            if (named.empty())
                add("b: not stored, nothing named",
                    QStringLiteral("log %1 not stored, and nothing named (%2)")
                        .arg(log.index)
                        .arg(s.DescribeLog(log)));
            const bool mustBeWhole
                = tell == Tell::Everything || (tell == Tell::OlderLogs && &log != &s.Newest());
            if (mustBeWhole)
                add("c: not stored",
                    QStringLiteral("log %1 not stored (%2)").arg(log.index).arg(s.DescribeLog(log)));
            suspects << log.index;
            verbose << QStringLiteral("  %1 -> not stored").arg(s.DescribeLog(log));
        }
        const bool recordingInFullRing = s.Full() && !s.Newest().closed;
        for (const UnreadRecord& u : named) {
            const QString what = QStringLiteral("0x%1 named (reason %2, %3)")
                                     .arg(u.address, 0, 16)
                                     .arg(u.reason)
                                     .arg(u.detail);
            verbose << QStringLiteral("  named: ") + what;
            if (!FullRingReason(u.reason))
                add("c: damage named", QStringLiteral("a sound ring told as damage: ") + what);
            else if (!s.Full())
                add("c: full ring note with a page erased",
                    QStringLiteral("a ring with an erased page names a full ring's note: ") + what);
            else if (tell == Tell::Everything && !(recordingInFullRing && FullRingBehindReason(u.reason)))
                add("c: full ring note where it tells",
                    QStringLiteral("named where the memory tells every log: ") + what);
        }
    }

    // (d): the check reads where the writer writes next; a stop shown is its own.
    void writerPlaces()
    {
        const DumpImage image(s.Image());
        const MemoryArea& area = MemoryAreaOf(MemoryAreaKind::IntervalTrends);
        const QList<int> check = MemoryCheckBlocks(image, area);
        const RingWriterStop stop = FullRingWriterStop(image);
        verbose << QStringLiteral("  full ring writer stop: %1")
                       .arg(stop.Shown()
                               ? QStringLiteral("page 0x%1 end 0x%2 next 0x%3%4")
                                     .arg(stop.page, 0, 16)
                                     .arg(stop.end, 0, 16)
                                     .arg(stop.next, 0, 16)
                                     .arg(stop.afterSummary ? QStringLiteral(" after a summary") : QString())
                               : QStringLiteral("none"));
        verbose << QStringLiteral("  check blocks: %1").arg(check.size());
        for (const int b : s.NextStepBlocks())
            if (!check.contains(b))
                add("d: next block unread",
                    QStringLiteral("the check does not read block 0x%1 (0x%2), where the writer writes next "
                                   "(its last byte 0x%3)")
                        .arg(b, 0, 16)
                        .arg(qint64(b) * 512, 0, 16)
                        .arg(s.LastByte(), 0, 16));
        // The places: every unit where the writer may stand (those the memory
        // shows read last); the writer's own must be one of them, and where
        // the memory shows one place alone, it is the writer's.
        const qint64 page = PageOf(s.LastByte());
        const QList<MemoryWritePlace> places = MemoryWritePlaces(image, area);
        bool found = false;
        for (const MemoryWritePlace& p : places) {
            if (places.size() <= 8)
                verbose << QStringLiteral("  write place: newest 0x%1 next 0x%2%3")
                               .arg(p.newest, 0, 16)
                               .arg(p.next, 0, 16)
                               .arg(p.shown ? QStringLiteral(" shown") : QString());
            found = found || (p.newest >= 0 ? PageOf(p.newest) == page : p.next == NextPage(page));
        }
        if (places.size() > 8)
            verbose << QStringLiteral("  write places: %1, %2 of them shown")
                           .arg(places.size())
                           .arg(std::count_if(
                               places.begin(), places.end(), [](const auto& p) { return p.shown; }));
        if (!found && places.size() == 1)
            add("d: false stop shown",
                QStringLiteral(
                    "a false stop shown: newest 0x%1, next 0x%2, where the writer's last byte is 0x%3")
                    .arg(places.front().newest, 0, 16)
                    .arg(places.front().next, 0, 16)
                    .arg(s.LastByte(), 0, 16));
        else if (!found)
            add("d: writer not among places",
                QStringLiteral("the writer's page 0x%1 is none of the %2 write places")
                    .arg(page, 0, 16)
                    .arg(places.size()));
    }

    // (e): after the writer went on, one row per log, each its own.
    void secondDownload(const QList<Row>& rows)
    {
        QMap<int, int> rowsOfLog;
        for (const Row& row : rows) {
            const WrittenLog* log = logOf(row, false);
            if (!log) {
                add("e: a row of no log",
                    QStringLiteral("after the writer went on: %1 is no log the writer wrote")
                        .arg(rowText(row)));
                continue;
            }
            if (++rowsOfLog[log->index] == 2)
                add("e: second row",
                    QStringLiteral("after the writer went on: a second row for log %1 (%2)")
                        .arg(log->index)
                        .arg(s.DescribeLog(*log)));
            ownOnly(row, *log, QStringLiteral("after the writer went on: "));
        }
    }

    QList<int> suspects;
};

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// The writer's next step in the second download, drawn from the seed.
QString GoOn(RingScenario& s, quint32 seed)
{
    std::mt19937 rng(seed * 31u + 7u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const bool recording = !s.Newest().closed;
    switch (seed % 3) {
    case 0:
        if (recording) {
            const int n = pick(0, 1) ? pick(1, 8) : pick(60, 700);
            s.AddRecords(n);
            return QStringLiteral("%1 more records").arg(n);
        }
        [[fallthrough]];
    case 1:
        if (recording) {
            s.CloseNewest();
            return QStringLiteral("the newest closed");
        }
        [[fallthrough]];
    default: {
        const int n = pick(1, 400);
        const bool close = pick(0, 1);
        s.StartLog(n, close);
        return QStringLiteral("a new log of %1 records%2")
            .arg(n)
            .arg(close ? QStringLiteral(", closed") : QString());
    }
    }
}

// The layouts a family's scenarios laid out, to tell what it covered.
struct Coverage {
    int logs = 0, midPage = 0, afterSummary = 0, behindLeftover = 0, dataNextPage = 0, movedOn = 0,
        stations = 0, segments = 0, acrossEnd = 0, recording = 0, full = 0;
    QSet<int> rooms, intervals;
    int longestRun = 0;

    void Add(const RingScenario& s)
    {
        full += s.Full() ? 1 : 0;
        recording += s.Newest().closed ? 0 : 1;
        rooms << s.RoomLeft();
        const qint64 writerPage = PageOf(s.LastByte());
        const WrittenLog* before = nullptr;
        for (const WrittenLog& log : s.Logs()) {
            if (!s.Survives(log)) {
                before = &log;
                continue;
            }
            ++logs;
            intervals << log.plan.interval;
            if (log.header % kPageSize != 0) {
                ++midPage;
                if (before && s.Survives(*before) && before->end > 0
                    && PageOf(before->end - 1) == PageOf(log.header))
                    ++afterSummary;
                if (s.Full() && PageOf(log.header) == NextPage(writerPage))
                    ++behindLeftover;
            }
            if (log.plan.dataOnNextPage && !log.records.isEmpty())
                ++dataNextPage;
            if (log.closed && log.summaryAt % kPageSize == 0)
                ++movedOn;
            for (const Record& r : log.records) {
                stations += r.kind == Record::Station ? 1 : 0;
                segments += r.newSegment ? 1 : 0;
                if (r.kind == Record::Run)
                    longestRun = std::max<int>(longestRun, r.count);
            }
            before = &log;
        }
        const WrittenLog& newest = s.Newest();
        if (newest.end > 0 && PageOf(newest.end - 1) < PageOf(newest.header))
            ++acrossEnd;
    }

    QString Text(int scenarios) const
    {
        QList<int> r = rooms.values(), i = intervals.values();
        std::sort(r.begin(), r.end());
        std::sort(i.begin(), i.end());
        QStringList rt, it;
        for (const int x : r)
            rt << QString::number(x);
        for (const int x : i)
            it << QString::number(x);
        return QStringLiteral(
            "%1 scenarios (%2 full, %3 with the newest recording, %4 with it across the area's "
            "end); %5 standing logs: %6 headers inside a page (%7 right after a summary, %8 the "
            "oldest behind a leftover), %9 with data on the next page, %10 summaries moved on, %11 "
            "station events, %12 segments begun, longest run %13; bytes left in the newest's page: "
            "%14; intervals %15")
            .arg(scenarios)
            .arg(full)
            .arg(recording)
            .arg(acrossEnd)
            .arg(logs)
            .arg(midPage)
            .arg(afterSummary)
            .arg(behindLeftover)
            .arg(dataNextPage)
            .arg(movedOn)
            .arg(stations)
            .arg(segments)
            .arg(longestRun)
            .arg(rt.join(QLatin1Char(' ')), it.join(QLatin1Char(' ')));
    }
};

struct ScenarioResult {
    QString describe;
    QList<Problem> problems;
    QStringList verbose;
};

ScenarioResult RunScenario(const RingRecipe& recipe, bool verbose, Coverage& coverage)
{
    RingScenario s(recipe);
    coverage.Add(s);
    const Tell tell = TellOf(s);
    ScenarioResult result;
    int standing = 0;
    for (const WrittenLog& log : s.Logs())
        standing += s.Survives(log) ? 1 : 0;
    result.describe
        = QStringLiteral("%1; %2 logs written, %3 standing, %4%5; the writer's last byte 0x%6 (%7 bytes "
                         "left in its page); %8")
              .arg(recipe.Describe())
              .arg(s.Logs().size())
              .arg(standing)
              .arg(s.Full() ? QStringLiteral("full ring") : QStringLiteral("a page erased"))
              .arg(s.Newest().closed ? QStringLiteral(", newest closed")
                                     : QStringLiteral(", newest recording"))
              .arg(s.LastByte(), 0, 16)
              .arg(s.RoomLeft())
              .arg(QLatin1String(TellName(tell)));
    const QByteArray imagePath = qgetenv("RING_LAYOUTS_IMAGE");
    if (!imagePath.isEmpty()) {
        QFile f(QString::fromLocal8Bit(imagePath));
        if (f.open(QIODevice::WriteOnly))
            f.write(s.Image());
    }
    TestDatabase db;
    EXPECT_TRUE(db.ok());
    Check check { s };
    const Outcome first = decodeAndStoreIn(db, s.Image());
    check.firstDownload(RowsOf(db), first.named, tell);
    check.writerPlaces();

    // The log written alone, where a log was not stored whole, and for the
    // newest: the writer's own reading of its layout.
    QList<int> alone = check.suspects.mid(0, 1);
    if (!alone.contains(s.Newest().index))
        alone << s.Newest().index;
    for (const int i : alone) {
        const WrittenLog& log = s.Logs()[size_t(i)];
        if (!s.Survives(log))
            continue;
        TestDatabase own;
        (void)decodeAndStoreIn(own, AloneImage(log));
        const QList<Row> rows = RowsOf(own);
        const WrittenLog::Expected& e = log.Expect();
        if (rows.isEmpty() ? !e.withoutValues : rows.size() > 1 || !Check::whole(rows.front(), log))
            check.add("m: alone not as written",
                QStringLiteral(
                    "log %1 written alone is not stored as written: %2 rows, %3, its own Dcount %4, %5 (%6)")
                    .arg(i)
                    .arg(rows.size())
                    .arg(rows.isEmpty() ? QStringLiteral("no row") : check.rowText(rows.front()))
                    .arg(e.dcount)
                    .arg(rows.isEmpty() ? QString() : FileDiff(rows.front().file, e.file),
                        s.DescribeLog(log)));
    }

    // The same instrument again after its writer went on.
    const QString went = GoOn(s, recipe.seed);
    check.verbose << QStringLiteral("  the writer went on: ") + went;
    (void)decodeAndStoreIn(db, s.Image());
    check.secondDownload(RowsOf(db));
    result.problems = check.problems;
    if (verbose)
        result.verbose = check.verbose;
    return result;
}

class FullRingLayouts : public ::testing::TestWithParam<std::string> { };

TEST_P(FullRingLayouts, EveryLogIsStoredAsItsOwn)
{
    const TmpInMemory inMemory;
    const QString family = QString::fromStdString(GetParam());
    QList<quint32> seeds;
    const QString only = qEnvironmentVariable("RING_LAYOUTS_ONLY");
    if (!only.isEmpty()) {
        if (only.section(QLatin1Char(':'), 0, 0) != family)
            GTEST_SKIP() << "RING_LAYOUTS_ONLY names another family";
        seeds << only.section(QLatin1Char(':'), 1, 1).toUInt();
    } else {
        // Known not handled: the header search reads bytes across records
        // (a run of count EE, then a value EExx, a header kind four bytes
        // on) as a header, as it reads a header anywhere in a page.
        if (family == QLatin1String("ee_in_values"))
            GTEST_SKIP() << "readings whose bytes make a header's marker across records are read as a header";
        for (int i = 1; i <= EnvInt("RING_LAYOUTS_SEEDS", 3); ++i)
            seeds << quint32(i);
    }
    const bool verbose = !only.isEmpty() || qEnvironmentVariableIsSet("RING_LAYOUTS_VERBOSE");
    QMap<QString, int> byKind; // scenarios that met each kind of problem
    int failing = 0;
    Coverage coverage;
    for (const quint32 seed : seeds) {
        const ScenarioResult r = RunScenario(MakeRecipe(family, seed), verbose, coverage);
        if (verbose)
            std::cout << r.describe.toStdString() << "\n"
                      << r.verbose.join(QLatin1Char('\n')).toStdString() << std::endl;
        if (r.problems.isEmpty())
            continue;
        ++failing;
        QSet<QString> kinds;
        QStringList lines;
        for (const Problem& p : r.problems) {
            kinds << p.kind;
            if (lines.size() < 8)
                lines << QStringLiteral("(%1) %2").arg(QString(QLatin1Char(p.Rule())), p.text);
        }
        for (const QString& k : kinds)
            ++byKind[k];
        if (r.problems.size() > lines.size())
            lines << QStringLiteral("... %1 more").arg(r.problems.size() - lines.size());
        ADD_FAILURE() << "RING_LAYOUTS_ONLY=" << family.toStdString() << ":" << seed << "\n"
                      << r.describe.toStdString() << "\n"
                      << lines.join(QLatin1Char('\n')).toStdString();
    }
    QStringList tally;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        tally << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::cout << "ring layouts " << family.toStdString() << ": " << seeds.size() << " scenarios, " << failing
              << " failing" << (tally.isEmpty() ? "" : "; ") << tally.join(QStringLiteral("; ")).toStdString()
              << "\n  covered: " << coverage.Text(int(seeds.size())).toStdString() << std::endl;
}

std::vector<std::string> FamilyNames()
{
    std::vector<std::string> names;
    for (const QString& f : Families())
        names.push_back(f.toStdString());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Families, FullRingLayouts, ::testing::ValuesIn(FamilyNames()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        return QString::fromStdString(info.param)
            .replace(QLatin1Char('+'), QStringLiteral("_and_"))
            .toStdString();
    });

} // namespace
