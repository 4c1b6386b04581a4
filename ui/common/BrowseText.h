#pragma once
// Texts and cell forms shared by the builders of the log tables and summaries.
#include <QString>
#include <Qt>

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
