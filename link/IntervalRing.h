#pragma once
// The interval ring's format as every reader of it takes it: the walk that
// decodes its logs, where a full ring shows its writer stopped, and the check
// before a clear. One reading, so that they cannot disagree on what a header,
// a summary or a log's continuation is.
//
// A page holds segments, each beginning EE EE with its kind 4 bytes on: a
// header (00, 40), a summary (20-25, 60-65) or data (any other), followed by
// 4-byte records (20 for a station event and its text). Nothing crosses a
// page's end: where the next thing does not fit, the rest of the page stays
// erased and it goes on at the next page's start. A log's data may begin on
// its header's page or on the next; its summary goes to the next page only
// where it did not fit.
#include "modBinaryDump.h"

#include <QByteArray>

#include <optional>
#include <vector>

bool IntervalMarkerAt(const QByteArray& bytes, int pos);
bool IntervalHeaderKind(int kind);
bool IntervalSummaryKind(int kind);
bool IntervalHeaderAt(const QByteArray& bytes, int pos);
bool IntervalSummaryAt(const QByteArray& bytes, int pos);
bool IntervalDataMarkerAt(const QByteArray& bytes, int pos);

// Whether the marker EE EE at pos is no segment's but two value runs' bytes
// across their records: a count of 238 (EE) whose run's gas byte stands
// before it, then a value from EE00 whose gas byte stands 3 bytes on (both
// with bit 7 set; a header after a page's padding has FF before it).
bool IntervalRunsAcross(const QByteArray& bytes, int pos);

// Whether the marker at pos is a data marker with no record after it, the
// next log's header right behind it (EE EE EE EE 00: a writer that stopped
// right after a header and its data marker): a header's layout reads from
// pos + 2 and not from pos.
bool IntervalEmptyDataMarkerAt(const QByteArray& bytes, int pos);

// Whether a segment may begin at pos of page, a ring page read from its
// first byte. Nothing crosses a page's start, so what the page holds before
// pos, read in every way its bytes allow (EE EE as a marker and as a
// record's value), shows where segments may begin; false only where every
// reading runs across pos. A header met on the way whose end cannot be
// found, or erased bytes, tell nothing: true.
bool IntervalSegmentMayBeginAt(const QByteArray& page, int pos);

// The bytes the data record at pos takes: 20 for a station event and its
// text, else 4.
int IntervalRecordSize(const QByteArray& bytes, int pos);

// What begins the page after a log whose bytes end room bytes before its
// page's end (the rest erased), as that log's: what the writer pads a page
// for goes on at the next page's start only where it did not fit.
enum class IntervalThen {
    NextLog, // a header: the next log began
    GoesOn, // what may be the log's own, going on
    NotItsOwn, // what the log would have written in the room it left, or records before its data began
    Doubt, // a page that begins erased but holds data, or a marker of no kind: damage
};
IntervalThen IntervalWhatFollows(const QByteArray& next, int room, bool dataBegun);

// The position after the summary whose marker is at pos: 19-byte gas blocks
// (a tag that is no end tag opens one, whatever gas it names) up to the end
// tag 26 or 66, then the end date. -1 when it does not end inside bytes.
int IntervalSummaryEnd(const QByteArray& bytes, int pos);

// Whether the dates of the summary at pos can be those of the log whose
// header the clock dated start: its end not before the start, its peaks
// inside the log; a header without a clock date under a summary with one
// cannot be. Dates that cannot be read tell nothing. (The walk adds what
// only the log's samples tell: how far its end may lie.)
bool IntervalSummaryDatesAgree(const QByteArray& bytes, int pos, std::optional<double> start);
// The summary's end date as the clock wrote it; nullopt without one.
std::optional<double> IntervalSummaryClockEnd(const QByteArray& bytes, int pos);

// A clock ticks on whole seconds, and a log may stop a moment after its
// last sample.
constexpr double kLogClockSlack = 120.0 / 86400.0;

// One log header of the interval ring.
struct RingLogHead {
    qint64 at = -1;
    int number = -1; // the log number the writer gave it
    std::optional<double> start; // its start as the clock wrote it
    qint64 end = -1; // the address after it
};
// Every log header of the interval ring, in address order.
std::vector<RingLogHead> IntervalRingHeads(const DumpImage& image);

// Where a full interval ring (no erased page) shows its writer stopped: where
// the newest log's own walk ends (its own summary, or its last record, or its
// header alone, followed by the erased rest of its page) and what begins the
// next page cannot be that log's: no header, not the data it may go on with,
// not its summary moved on (a summary that would have fitted is not), not a
// record that did not fit. The ring's plan takes it (IntervalRingPlan.h);
// none or more such places, or marks that name another log the newest, show
// nothing: a false stop would have the check read a wrong place.
struct RingWriterStop {
    qint64 log = -1; // the header of the log that ends there: the newest
    qint64 page = -1; // the page the writer wrote last
    qint64 end = -1; // the address after its last written byte
    qint64 next = -1; // the page after it
    bool afterSummary = false; // the log ends with its own summary
    bool Shown() const { return page >= 0; }
};
RingWriterStop FullRingWriterStop(const DumpImage& image);
