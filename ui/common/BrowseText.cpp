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

QString TableEndNote(const IntervalTableEnd& end, bool brief)
{
    const QString row = QString::number(end.LastRow);
    if (brief)
        return LoadResText(23294, row, end.Event.isEmpty() ? GeneralDate(end.At) : end.Event);
    if (end.Event.isEmpty())
        return LoadResText(23293, row, GeneralDate(end.At));
    return LoadResText(23292, QStringList { row, GeneralDate(end.At), end.Event, QString::number(end.EventRow) });
}
