#pragma once
// A full interval ring (no erased page) read from one plan, made from the
// memory before anything of it is decoded: for every log header, the bytes
// surely its own and how its end is proven, which log is the newest and how
// that is known, what lies behind the newest, and what the check before a
// clear reads last. The walk decodes what the plan gives and decides nothing
// about where a log ends; the ring search and the check take the same plan.
//
// The newest log is known only from marks that no single restart or clock
// change can make: the writer's stop, the logs' numbers, their start dates.
// A count begun again at 0 or 1, or a start date that is none or in the
// clock's first year (2000), is a restart: it proves nothing alone, and a
// break of the numbers down to 0 or 1 is explained by it; a date that goes
// back is the newest's break or a clock set back. A break
// that two of them put at one log names it (a stop alone does, where no two
// marks name another log), with no other break of the numbers unexplained.
// A log whose own bytes close it (its header agrees with its summary's
// dates, and that summary ends where its samples do) is whole whatever the
// newest; so is the only log of a ring, and a log whose next header stands in
// a page it surely wrote, its header's or its own summary's (that header came
// after it: it is not the newest). Numbers that count and never began again
// break only behind the newest: every log they do not break at is whole. Where
// nothing names the newest, only the logs the marks leave as possibly newest
// are read in part: their header's page, the rest named and kept.
#include "IntervalRing.h"

#include <QList>

#include <vector>

// Where a log's own walk ends, read without decoding.
enum class RingLogEnd {
    OwnSummary, // a summary whose dates its header agrees with
    OtherSummary, // a summary its header's dates disprove
    WriterStop, // its last bytes, the erased rest of their page, then none of its own
    NextHeader, // the next log's header
    OwnHeader, // round the ring back to its own header: the only log
    Damage, // bytes no log writes there
};

enum class RingNewestBy {
    Nothing, // cannot tell: the marks leave several logs
    OnlyLog,
    Stop, // the writer's stop, no two marks naming another log
    Marks, // two independent marks, every other break of the numbers explained
};

struct RingLogPlan {
    RingLogHead head;
    qint64 next = -1; // the next header round the ring (its own for the only log)
    RingLogEnd end = RingLogEnd::Damage;
    qint64 walkEnd = -1; // where its own walk ends: after its summary, at its stop, at what it met
    qint64 lastPage = -1; // the page of the last byte its walk took
    int samples = 0; // the most samples of one gas its walk met
    bool selfClosed = false; // its summary ends where its samples do, peaks inside
    bool stopAfterSummary = false; // after that summary, its page's erased rest, then none of its own
    bool notNewest = false; // the next header stands in a page it wrote
    bool possiblyNewest = false;
    // What is read of it: whole (to its walk's end, or to endsAt), or in part
    // up to ownEnd, the rest up to restEnd named and kept on the instrument.
    bool whole = true;
    qint64 endsAt = -1; // whole, but its bytes end here, before what its walk met
    qint64 ownEnd = -1;
    qint64 restEnd = -1;
    qint64 RestBytes() const;
    qint64 HeaderPage() const;
};

struct IntervalRingPlan {
    bool full = false;
    std::vector<RingLogPlan> logs; // in address order
    int newest = -1; // index into logs; -1: cannot tell
    RingNewestBy newestBy = RingNewestBy::Nothing;
    bool restarted = false; // a count or a clock begun again shows
    RingWriterStop stop; // the writer's stop, where the plan takes it
    // What lies behind the newest up to the oldest log: passed over where
    // the newest's own summary proves the ring went round, else named.
    qint64 behind = -1;
    bool behindProven = false;
    // Pages the check before a clear reads last, the likeliest last.
    QList<qint64> checkLast;

    const RingLogPlan* Of(qint64 header) const;
    const RingLogPlan* Newest() const;
    // The log after the newest round the ring.
    const RingLogPlan* Oldest() const;
};

IntervalRingPlan PlanIntervalRing(const DumpImage& image);
