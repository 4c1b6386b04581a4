// The summary and table of an alarm trend.
#include "AlarmTrendGrids.h"

#include "BrowseText.h"
#include "DueDates.h"
#include "FlexGrid.h"
#include "LogGridRows.h"
#include "Numeric.h"
#include "OleDate.h"
#include "ResText.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"
#include "clsAlarm.h"

using namespace LogGridRows;

void FillAlarmTrendSummary(FlexGrid* g, const clsAlarm& log)
{
    startLayout(g, 11);
    const GasFacts f = gasFacts(log);
    double when = 0;
    VariantDate(log.GasBaseInfo(BaseInfoItem::Dates), when);
    propertyRow(g, 1, 5606, log.GasBaseInfo(BaseInfoItem::Names).toString());
    propertyRow(g, 2, 5616, GeneralDate(when));
    propertyRow(g, 3, 5608, log.GasBaseInfo(BaseInfoItem::SerialNo).toString());
    propertyRow(g, 4, 5609, log.GasBaseInfo(BaseInfoItem::StationID).toString());
    propertyRow(g, 5, 5610, log.GasBaseInfo(BaseInfoItem::UserID).toString());
    propertyRow(g, 6, 5611, QString::number(log.DataCount()));
    propertyRow(g, 7, 5612, QString::number(log.GasBaseInfo(BaseInfoItem::Interval).toLongLong()));
    gasRow(g, 8, 5750, GetGasTitle(&log, 0));
    gasRow(g, 9, 5642, pointText(f, log.GasListInfo(0, GasInfoItem::Warning).toFloat()));
    gasRow(g, 10, 5643, pointText(f, log.GasListInfo(0, GasInfoItem::Alarm).toFloat()));
    unitPass(g, 9, 10, f.unit);
    trendFormat(g, false);
    // The notes come last because each adds a row and moves it to the top, which would shift the
    // fixed row numbers used above. When both apply, the capacity note stays first, since a later
    // red note goes below the red ones already there.
    if (log.Truncated())
        MarkSummaryTruncated(g);
    if (log.SamplesMissing())
        MarkSummaryTruncated(g, 5698);
}

void MarkSummaryTruncated(FlexGrid* g, int textId) { MarkSummaryTruncated(g, LoadResText(textId)); }

void MarkSummaryTruncated(FlexGrid* g, const QString& text) { AddSummaryNote(g, text, true); }

void AddSummaryNote(FlexGrid* g, const QString& text, bool red)
{
    // The note is built in a new last row, index r, and moved up once it is complete.
    const int r = g->Rows();
    g->setRows(r + 1);
    const QString caption = LoadResText(5695);
    propertyRow(g, r, 5695, text);
    g->setMergeRow(r, true);
    const QColor redBack = ColorFromVb(VbRgb(255, 0, 0));
    // Colours from column 1 on, leaving the caption plain; the search below reads column 1 to tell
    // red notes from others.
    if (red)
        g->setRangeBackColor(r, 1, r, g->Cols() - 1, redBack);
    g->setRangeAlignment(r, 0, r, g->Cols() - 1, kAlignLeft);
    g->setWrapRow(r, true);
    // Under the caption row, after the notes before it (a red one before
    // every other): a summary taller than its view still shows it without
    // scrolling.
    int top = 1;
    // Notes are recognised by their caption in column 0. After one red note in row 1 and a plain
    // one in row 2, a second red note passes row 1, stops at the plain one and takes row 2.
    while (top < r && g->TextMatrix(top, 0) == caption && (!red || g->CellBackColorAt(top, 1) == redBack))
        ++top;
    g->MoveRow(r, top);
}

void FillAlarmTrendTable(FlexGrid* g, const clsAlarm& log)
{
    g->Clear();
    g->setCols(3);
    // Row 0 is the heading, so sample i stands in row i + 1 and the alarm moment is sample 360.
    g->setRows(log.DataCount() + 1);
    SetGridRowTexts(g, 0, 0, false, {LoadResText(5620), LoadResText(5621), GetGasTitle(&log, 0)});
    const int16_t decimals = decimalsOf(log, 0);
    const float fullScale = log.GasListInfo(0, GasInfoItem::FullScale).toFloat();
    const float ratio = log.GasListInfo(0, GasInfoItem::Ratio).toFloat();
    const QString unit = log.GasListInfo(0, GasInfoItem::Unit).toString();
    for (int16_t i = 0; i < log.DataCount(); ++i) {
        bool number = false;
        QString text = GasReadingText(log.value(0, i), decimals, fullScale, &number);
        // The unit follows only a text flagged as a number; other texts stand alone.
        if (number)
            text += GetUnitSuffix(ValueCode::RangeLel, ratio, unit);
        SetGridRowTexts(g, i + 1, 0, false, {i + 1, GeneralDate(log.DateTimes(i)), text});
    }
    // The row exists only from 361 samples on; a shorter trend gets no mark.
    if (g->Rows() > kAlarmMomentRow)
        g->setRangeBackColor(kAlarmMomentRow, 1, kAlarmMomentRow, g->Cols() - 1, ColorFromVb(VbRgb(255, 0, 0)));
    CentreAlarmRow(g);
    CommonAlignment(g);
}

// With 20 rows in view, 361 - 10 + 1 gives 352, so the alarm row is the tenth shown. Halves go to
// the even number: 23 rows give 350.5 and so 350.
int AlarmRowTop(int bottomRow) { return static_cast<int>(RoundHalfEven(kAlarmMomentRow - bottomRow / 2.0 + 1.0)); }

void CentreAlarmRow(FlexGrid* g)
{
    // Scrolling to the top first makes BottomRow tell how many rows fit. Left scrolled with 371 at
    // the bottom, the grid would jump to 176 instead.
    g->setTopRow(1);
    g->setTopRow(AlarmRowTop(g->BottomRow()));
}
