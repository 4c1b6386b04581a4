/*
 * Fills and formats the grids that show a log. Captions come from the string table by number,
 * values from the log's gas list through gasFacts and decimalsOf, and the rows are written through
 * SetGridRowTexts. A summary begins with startLayout, then takes its rows, and unitPass and
 * trendFormat work on the finished rows because they read or address cells by position.
 */
#include "LogGridRows.h"

#include "BrowseText.h"
#include "DueDates.h"
#include "FlexGrid.h"
#include "LogRecord.h"
#include "Numeric.h"
#include "ResText.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"

namespace LogGridRows {

// A property row: caption and value, the value repeated to the last column.
void propertyRow(FlexGrid* g, int row, int caption, const QString& value)
{
    SetGridRowTexts(g, row, 0, true, {LoadResText(caption), value});
}

// Looks for the caption's text in column 0 from row 1 down, past the heading row; the first match
// wins if a caption occurs twice.
int captionRow(const FlexGrid* g, int caption, int fallback)
{
    const QString text = LoadResText(caption);
    for (int r = 1; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 0) == text)
            return r;
    return fallback;
}

// A gas row: caption and the value of gas 0, no repetition.
void gasRow(FlexGrid* g, int row, int caption, const QString& value)
{
    SetGridRowTexts(g, row, 0, false, {LoadResText(caption), value});
}

void startLayout(FlexGrid* g, int rows)
{
    // The row count includes heading row 0, so the last row left for values is rows - 1.
    g->Clear();
    g->setCols(2);
    g->setRows(rows);
    g->setMergeCells(2);
    SetGridRowTexts(g, 0, 0, true, {LoadResText(5604), LoadResText(5605)});
}

GasFacts gasFacts(const LogRecord& log)
{
    GasFacts f;
    f.fullScale = log.GasListInfo(0, GasInfoItem::FullScale).toFloat();
    // A decimals value that ToInt16 cannot convert counts as 0 places.
    f.decimals = ToInt16(log.GasListInfo(0, GasInfoItem::Point).toDouble()).value_or(0);
    f.unit = log.GasListInfo(0, GasInfoItem::Unit).toString();
    f.hasData = log.GasListInfo(0, GasInfoItem::Max).toFloat() != kNoValue;
    f.enabled = log.GasListInfo(0, GasInfoItem::Enable).toBool();
    return f;
}

QString pointText(const GasFacts& f, float point)
{
    return f.enabled ? FormatGasValue(point, f.decimals) : QStringLiteral("-----");
}

// Rows first to last: value cells still reading as a number get the unit.
void unitPass(FlexGrid* g, int first, int last, const QString& unit)
{
    // Column 0 is left out because it holds the captions.
    for (int r = first; r <= last; ++r)
        for (int c = 1; c < g->Cols(); ++c)
            if (IsNumberText(g->TextMatrix(r, c)))
                g->setTextMatrix(r, c, g->TextMatrix(r, c) + QLatin1Char(' ') + unit);
}

// Grey gas-title row, alignments and merge marks of the two trend layouts.
void trendFormat(FlexGrid* g, bool peakRow)
{
    const int last = g->Rows() - 1;
    const int lastCol = g->Cols() - 1;
    g->setRangeBackColor(8, 1, 8, lastCol, ColorFromVb(VbRgb(224, 224, 224)));
    g->setRangeAlignment(0, 0, 0, lastCol, kAlignCentre);
    g->setRangeAlignment(1, 0, 7, lastCol, kAlignLeft);
    g->setRangeAlignment(8, 1, last, lastCol, kAlignCentre);
    // Row 11 lies inside the range centred just before, so its left alignment has to come after.
    if (peakRow)
        g->setRangeAlignment(11, 0, 11, lastCol, kAlignLeft);
    // Merging joins the repeated values of the property rows 0 to 7; from row 8 on each gas has
    // its own column, and equal neighbours must stay apart.
    for (int r = 0; r <= last; ++r)
        g->setMergeRow(r, r <= 7);
}

int16_t decimalsOf(const IGasListInfo& log, int gas)
{
    return ToInt16(log.GasListInfo(gas, GasInfoItem::Point).toDouble()).value_or(0);
}

void CommonAlignment(FlexGrid* g)
{
    g->setColAlignment(-1, kAlignCentre);
    g->setColAlignment(1, kAlignLeft);
    g->setRangeAlignment(0, 0, 0, g->Cols() - 1, kAlignCentre);
}

} // namespace LogGridRows
