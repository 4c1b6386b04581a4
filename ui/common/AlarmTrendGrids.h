#pragma once
// The summary and table of an alarm trend, shared by the Log Browse panel and
// the alarm-trend viewer so both show the same rows.
#include <QString>

class FlexGrid;
class clsAlarm;

// The table row of the alarm moment.
constexpr int kAlarmMomentRow = 361;

// The 11-row summary; a trend cut at its capacity gets the red notice row.
void FillAlarmTrendSummary(FlexGrid* grid, const clsAlarm& log);
// One row per sample, row 361 red in its date and value cells, scrolled so
// the alarm moment sits in the middle.
void FillAlarmTrendTable(FlexGrid* grid, const clsAlarm& log);
// The first visible row that puts the alarm row about in the middle of a
// view whose last visible row is bottomRow.
int AlarmRowTop(int bottomRow);
// Scrolls grid to AlarmRowTop (again after the grid is shown and sized).
void CentreAlarmRow(FlexGrid* grid);
// One more summary row, in red and wrapped whole, saying the log was cut at
// its capacity (or, with 5698, that its trend data file lacks samples); it
// goes to the top, after the red notes already there.
void MarkSummaryTruncated(FlexGrid* grid, int textId = 5696);
void MarkSummaryTruncated(FlexGrid* grid, const QString& text);
// The same note row, wrapped whole at the top, without the red: what the view
// shows of a whole log (it stands below the red notes).
void AddSummaryNote(FlexGrid* grid, const QString& text, bool red = false);
