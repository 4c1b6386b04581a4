#pragma once
// The Log Browse panel (fraMenu(3)): its controls, captions and layout, and
// its behaviour: opening a log into the summary, the table and the graph, and
// the panel's view handlers.
#include "BrowseText.h"
#include "LogSelection.h"
#include "ShellPanel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class uclZelGraph;
class BrowseCommands;
class EventMarkLookup;
class clsInterval;
class clsAlarm;
class clsHistory;
class clsAlarmEvent;
class clsTroubleEvent;
class clsPowerEvent;
class clsSnapShot;
class clsLeak;
struct TrendViewChoices;

class LogBrowse : public ShellPanel {
    Q_OBJECT
public:
    LogBrowse(PanelContext& context, QWidget* window);
    ~LogBrowse() override;

    void SetCaptions() override;
    void LayoutPanel(const TwipRect& panel) override;
    void InitDefaults() override;

    // The log the panel opens, and that its summary, tables, graph, print
    // and export read: the one the Data panel handed on last.
    LogSelection Selection;
    // Opens Selection into the panel, whether the panel is visible or not;
    // it does not show it.
    void OpenLogBrowse();
    // Opens log (kept as Selection), then shows the panel and lays it out
    // (alarmLog: the alarm moment's row in the middle of the table).
    void OpenLogBrowse(const LogSelection& log, bool alarmLog);
    // The trend graph's colour of gas channel i (a stored colour value).
    void SetGraphValueColor(int channel, int32_t color);
    // The graph's colours that the settings file keeps.
    void SetGraphScaleColor(int32_t color);
    void SetGraphBackColor(int32_t color);
    void SetGraphCursorColor(int32_t color);
    // The summary always; the data table while Table is chosen.
    void BuildBrowseTable();
    // The graph of an interval or alarm trend; filled by the graph feed.
    virtual void BuildBrowseGraph();
    // Print (cmdBrowse(0)): the table or the graph as chosen, then the final
    // step of every command.
    void PrintCommand();

    // Scrolls the alarm trend's table so that row 361, the alarm moment, sits
    // in the middle of the view (again after the panel is shown and sized).
    void CentreAlarmMoment();

    // The view the alarm-trend viewer starts from: the panel's as it shows now.
    TrendViewChoices ViewerChoices() const;

    // The open interval trend's file is no longer the one its reload opened:
    // the table and the graph are emptied, and the user told once per open.
    void TrendFileChanged();
    // Samples of gas 0 that a graph can show (a reading, or over range).
    static int32_t CountValidSamples(const clsInterval& interval);

    // ---- the panel's handlers ----
    void optBrowse_Click(int index);
    void chkEvent_Click();
    void chkOutline_Click();
    // 3 Summary, 4 Return.
    void cmdBrowse_Click(int index);
    void vfgSummary_MouseDown() { }

    // Whether the data table and the graph hold the log last opened: both
    // cleared by every open, each set when its view is built, so a view is
    // never shown with another log's rows or points.
    bool TableBuilt = false;
    bool GraphBuilt = false;
    // The open trend's reason for offering no graph; "" when it offers one.
    QString NoGraph;
    // Where the interval trend's table, as last built, stops short of the
    // log (none when it holds the whole log or no table was built): the
    // summary, the heading and a printout of the table say so.
    std::optional<IntervalTableEnd> TableEnd;

    // The graph handlers and the Export command; its Logs are the panel's
    // loaded log objects.
    BrowseCommands* Commands = nullptr;
    // Its event marks open the alarm-trend viewer.
    EventMarkLookup* TrendLookup = nullptr;

    // ---- controls ----
    std::array<QRadioButton*, 2> optBrowse{};
    QCheckBox* chkEvent = nullptr;
    QCheckBox* chkOutline = nullptr;
    std::array<WrapButton*, 5> cmdBrowse{};
    FlexGrid* vfgSummary = nullptr;
    FlexGrid* vfgBrowse = nullptr;
    uclZelGraph* zelGraph = nullptr; // the trend graph
    std::array<QCheckBox*, 7> chkBrowse{};
    QLabel* lblTitle = nullptr; // lblTitle(1), the zoom caption
    QComboBox* cmbBrowse = nullptr;
    // holders of the pictures that the panel's handlers use
    QLabel* IntervalG = nullptr;
    QLabel* AlarmG = nullptr;
    QLabel* Interval0 = nullptr;
    QLabel* Alarm0 = nullptr;

    // The log objects, one per class, made on first use and reloaded in place.
    clsInterval& IntervalLog();
    clsAlarm& AlarmLog();
    clsHistory& HistoryLog();
    clsAlarmEvent& AlarmEventLog();
    clsTroubleEvent& TroubleEventLog();
    clsPowerEvent& PowerEventLog();
    clsSnapShot& SnapShotLog();
    clsLeak& LeakLog();
    // The same without making one (nullptr before its first use).
    clsInterval* IntervalData() const { return m_interval.get(); }
    clsAlarm* AlarmData() const { return m_alarm.get(); }
    clsHistory* HistoryData() const { return m_history.get(); }
    clsSnapShot* SnapData() const { return m_snapShot.get(); }
    clsLeak* LeakData() const { return m_leak.get(); }

    // What went wrong in the last build of an event table (empty when none).
    QString LastTableError() const { return m_tableError; }

private:
    // summary (the summary grid)
    void BuildSummary();
    void TrendSummary(bool barHole);
    void AlarmSummary();
    void IdentitySummary(int rows, bool named);
    void LeakSummary();
    const class LogRecord& SummaryRecord();
    void MarkTruncated();
    // Says where and why the table ends (TableEnd): in the summary and the heading.
    void NoteTableEnd();
    // tables
    void IntervalTable();
    void AlarmTable();
    void SnapShotTable();
    void LeakTable();
    void HistoryTable(bool bump);
    void EventTable(int kind);

    void SetChecked(class QAbstractButton* box, bool on);
    // Hands the loaded log objects to the graph and export commands.
    void ShareLogs();

    void BuildControls();

    QString m_tableError;
    QString m_tableEndHeading; // the heading's note of TableEnd, while it stands there
    bool m_changeTold = false;
    std::unique_ptr<clsInterval> m_interval;
    std::unique_ptr<clsAlarm> m_alarm;
    std::unique_ptr<clsHistory> m_history;
    std::unique_ptr<clsAlarmEvent> m_alarmEvent;
    std::unique_ptr<clsTroubleEvent> m_troubleEvent;
    std::unique_ptr<clsPowerEvent> m_powerEvent;
    std::unique_ptr<clsSnapShot> m_snapShot;
    std::unique_ptr<clsLeak> m_leak;
};
