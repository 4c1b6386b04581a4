#pragma once
// Rows and cell forms that the log summaries and tables share, the Log Browse
// panel's and the alarm-trend viewer's.
#include <QString>

#include <cstdint>

class FlexGrid;
class IGasListInfo;
class LogRecord;

namespace LogGridRows {

// A property row: caption and value, the value repeated to the last column.
void propertyRow(FlexGrid* g, int row, int caption, const QString& value);
// The row whose caption cell reads caption's text (notes may stand above the
// rows of a layout); fallback when none does.
int captionRow(const FlexGrid* g, int caption, int fallback);
// A gas row: caption and the value of gas 0, no repetition.
void gasRow(FlexGrid* g, int row, int caption, const QString& value);
// A two-column summary of rows rows under its caption row.
void startLayout(FlexGrid* g, int rows);

struct GasFacts {
    float fullScale;
    int16_t decimals;
    QString unit;
    bool hasData;
    bool enabled;
};
GasFacts gasFacts(const LogRecord& log);
QString pointText(const GasFacts& f, float point);
// Rows first to last: value cells still reading as a number get the unit.
void unitPass(FlexGrid* g, int first, int last, const QString& unit);
// Grey gas-title row, alignments and merge marks of the two trend layouts.
void trendFormat(FlexGrid* g, bool peakRow);

int16_t decimalsOf(const IGasListInfo& log, int gas);
void CommonAlignment(FlexGrid* g);

} // namespace LogGridRows
