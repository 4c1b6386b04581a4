#pragma once
// The two time texts of the Download panel's lines: the current date and time
// ("General Date") and the time since a step began ("hh:nn:ss").
#include "DateFormat.h"
#include "OleDate.h"

#include <QElapsedTimer>
#include <QString>

inline QString SessionNowText()
{
    return FormatOleDate(OleNow(), QStringLiteral("General Date"));
}

inline QString SessionElapsedText(const QElapsedTimer& t)
{
    return FormatOleDate(static_cast<double>(t.elapsed() / 1000) / 86400.0, QStringLiteral("hh:nn:ss"));
}
