#include "BrowseText.h"

#include "DateFormat.h"
#include "LogExport.h"
#include "LogRecord.h"
#include "Numeric.h"
#include "ResText.h"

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
