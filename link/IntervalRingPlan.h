#pragma once
// A full interval ring (no erased page) read from one plan, made from the
// memory before anything of it is decoded: for every log header, the bytes
// surely its own and how its end is proven, which log is the newest and how
// that is known, what lies behind the newest, and what the check before a
// clear reads last. The walk decodes what the plan gives and decides nothing
// about where a log ends; the ring search and the check take the same plan.
//
// The newest log is named only by a break of the numbers that nothing else
// explains: a count begun again (down to 0 or 1) explains its break, a
// clock that began again or was set by hand explains a date's, and numbers
// repeated side by side tell nothing; the one break left, where the dates do not contradict it (the next log begun
// later), names the newest however many restarts the ring shows. The
// writer's stop names it too, where no such break names another. A number
// or a date alone never does.
// Every end the walk takes is the plan's: a summary closes a log only where
// the plan proves it the log's own (its samples end there, its writer
// stopped after it, it lies in the log's header page, or the log is not the
// newest, so nothing older can follow its records); a log that may be the
// newest is cut only where the memory admits two histories that give it
// different bytes, and then to its header's page, the rest named and kept.
// Where every history gives it the same bytes (its records end at the next
// header, in its header's page or the page after it), it is whole and only
// its state may be unknown.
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

// How the walk ends a log the plan reads whole.
enum class RingLogState {
    Closed, // by its own summary, read at summaryAt
    Ended, // the next log began after it
    Recording, // the newest, its writer stopped after its last record
    Unknown, // its bytes end there; whether it was still being recorded is not known
    Damaged, // at what no log writes there: the walk names it
};

struct RingLogPlan {
    RingLogHead head;
    qint64 next = -1; // the next header round the ring (its own for the only log)
    RingLogEnd end = RingLogEnd::Damage;
    qint64 walkEnd = -1; // where its own walk ends: after its summary, at its stop, at what it met
    qint64 lastPage = -1; // the page of the last byte its walk took
    qint64 summaryAt = -1; // the summary its walk met
    int samples = 0; // the most samples of one gas its walk met
    bool selfClosed = false; // its summary ends where its samples do, peaks inside
    bool stopAfterSummary = false; // after that summary, its page's erased rest, then none of its own
    bool summaryDisproved = false; // that summary's dates disprove its header
    bool notNewest = false; // the next header stands in a page it wrote
    bool possiblyNewest = false;
    // What is read of it: whole (to its walk's end, or to endsAt), or in part
    // up to ownEnd, the rest up to restEnd named and kept on the instrument.
    bool whole = true;
    RingLogState state = RingLogState::Damaged;
    qint64 endsAt = -1; // whole: where the walk ends it (after its summary when closed)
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

// Makes the plan of the image's interval ring.
IntervalRingPlan PlanIntervalRing(const DumpImage& image);
// The image's one plan: made the first time it is asked for, then handed on.
const IntervalRingPlan& IntervalRingPlanOf(const DumpImage& image);
