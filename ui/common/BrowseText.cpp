#include "BrowseText.h"

#include "DateFormat.h"
#include "LogRecord.h"
#include "Numeric.h"
#include "ResText.h"

bool IsNumberText(const QString& text) { return NumberFromText(text).has_value(); }

QString GeneralDate(double ole) { return FormatOleDate(ole, QStringLiteral("General Date")); }

QString SamplingPeriodText(double start, double end)
{
    QString text = GeneralDate(start) + LoadResText(5676);
    if (end != kClearedDate)
        text += GeneralDate(end);
    return text;
}
