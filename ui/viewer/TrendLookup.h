#pragma once
// The alarm trend that an instrument recorded around an event of its interval
// trend: the one of the same serial number whose start lies nearest to the
// event inside the search window (TrendSearchBefore .. TrendSearchAfter) and
// less than ten minutes away.
#include <QString>

#include <cstdint>

// Never further than this from the event, however wide the search window.
constexpr int32_t kTrendSearchLimitSeconds = 600;

// The Log_Head SeqNo of the chosen alarm trend, or -1 when there is none.
// currentSeqNo (the browsed log) is never returned; of two trends at the same
// distance the earlier start wins. When the database cannot be read the
// result is -1 and error (when given) says why; it stays empty otherwise.
int32_t FindAlarmTrendAt(int32_t currentSeqNo, const QString& serialNo, double eventDate,
    QString* error = nullptr);
