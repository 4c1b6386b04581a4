#pragma once
// Texts and cell forms shared by the builders of the log tables and summaries.
#include <QString>
#include <Qt>

#include <cstdint>

constexpr Qt::Alignment kAlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kAlignCentre = Qt::AlignCenter;

// Whether a cell text reads as a number (blanks around it allowed).
bool IsNumberText(const QString& text);
// An OLE date as "General Date"; "-----" for a date that could not be read.
QString GeneralDate(double ole);
// "start to end"; without an end (1900-01-01) the start alone.
QString SamplingPeriodText(double start, double end);
// Why a trend with `valid` samples holding a reading offers no graph (it
// needs 5): the whole reason, or the brief one of a heading.
QString NoGraphReason(int valid, bool brief = false);
// The same for a condensed view: it keeps `kept` of the log's `total`
// samples (the change points), `valid` of them holding a reading.
QString CondensedNoGraphReason(int kept, qint64 total, int valid, bool brief = false);

// Where an interval trend's table stops short of its log: the table's rule
// ends it at a failure event (or at a date past those it shows), while the
// graph and the export go on to the log's end.
struct IntervalTableEnd {
    int32_t LastRow = 0; // the table's last row (0: it shows none)
    double At = 0; // that row's date
    QString Event; // the text of the failure event that ended it; "" for a late date
    int32_t EventRow = 0; // that event's row
    // The log's samples and events up to where the table ends, and all of
    // them, counted alike: range events the table leaves out are left out
    // of both, and a condensed view counts the samples its file stores.
    qint64 Counted = 0;
    qint64 Stored = 0;
    double Start = 0; // the log's start
    double LogEnd = 0; // the log's end (1900-01-01: none)
};
// The Data Count of a cut table: what it counts and what the log holds.
QString TableEndCountText(const IntervalTableEnd& end);
// The Sampling Date/Time of a cut table: the table's period and the log's,
// each said as such (the log's alone where the table shows no row or the
// log has no end), on screen and on paper alike.
QString TableEndPeriodText(const IntervalTableEnd& end);
// Where the table ends and why; brief: the few words of a heading.
QString TableEndNote(const IntervalTableEnd& end, bool brief = false);
