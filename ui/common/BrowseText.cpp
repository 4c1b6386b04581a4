/*
 * Turns dates, counts and the end of a cut table into the sentences shown in summaries and
 * headings. Each function picks a text resource by case and fills in its values, with dates going
 * through GeneralDate. An end equal to kClearedDate means that there is none, and a LastRow of 0
 * that the table shows no row.
 */
#include "BrowseText.h"

#include "DateFormat.h"
#include "LogExport.h"
#include "LogRecord.h"
#include "Numeric.h"
#include "ResText.h"

#include <QLocale>

bool IsNumberText(const QString& text) { return NumberFromText(text).has_value(); }

QString GeneralDate(double ole) { return ShownDate(ole); }

QString SamplingPeriodText(double start, double end)
{
    return PeriodText(GeneralDate(start), end != kClearedDate ? GeneralDate(end) : QString());
}

QString NoGraphReason(int valid, bool brief)
{
    return LoadResText(brief ? 22771 : 22770, QString::number(valid));
}

QString CondensedNoGraphReason(int kept, qint64 total, int valid, bool brief)
{
    return LoadResText(brief ? 23051 : 23050, QString::number(kept), QString::number(total), QString::number(valid));
}

QString TableEndCountText(const IntervalTableEnd& end)
{
    // grouped as the locale groups it, as the summary writes counts
    const QLocale grouped;
    return LoadResText(23291, grouped.toString(end.Counted), grouped.toString(end.Stored));
}

QString TableEndPeriodText(const IntervalTableEnd& end)
{
    const QString log = SamplingPeriodText(end.Start, end.LogEnd);
    if (end.LastRow == 0 || end.LogEnd == kClearedDate)
        return log;
    return LoadResText(23297, SamplingPeriodText(end.Start, end.At), log);
}

QString TableEndNote(const IntervalTableEnd& end, bool brief)
{
    // grouped as the counts beside it are
    const QLocale grouped;
    // Tested first, because the other texts all name the last row, which does not exist here.
    if (end.LastRow == 0)
        return LoadResText(brief ? 23296 : 23295);
    const QString row = grouped.toString(end.LastRow);
    // A heading gives one cause only: the event's text, or the date where no event ended the
    // table.
    if (brief)
        return LoadResText(23294, row, end.Event.isEmpty() ? GeneralDate(end.At) : end.Event);
    if (end.Event.isEmpty())
        return LoadResText(23293, row, GeneralDate(end.At));
    return LoadResText(23292, QStringList { row, GeneralDate(end.At), end.Event, grouped.toString(end.EventRow) });
}
