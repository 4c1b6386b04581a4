#pragma once
// The Log Browse panel's behaviour: opening a log into the summary, the table
// and the graph, and the panel's view handlers.
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class frmMain;
class FlexGrid;
class BrowseCommands;
class clsInterval;
class clsAlarm;
class clsHistory;
class clsAlarmEvent;
class clsTroubleEvent;
class clsPowerEvent;
class clsSnapShot;
class clsLeak;

class LogBrowse : public QObject {
    Q_OBJECT
public:
    explicit LogBrowse(frmMain& main);
    ~LogBrowse() override;

    // Opens the log selected in the library (SelectedLogType, SelectedSeqNo)
    // into the panel, whether the panel is visible or not; it does not show it.
    void OpenLogBrowse();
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

    // The graph handlers and the Export command; its Logs are the panel's
    // loaded log objects.
    BrowseCommands* Commands = nullptr;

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

    frmMain& Main;
    QString m_tableError;
    std::unique_ptr<clsInterval> m_interval;
    std::unique_ptr<clsAlarm> m_alarm;
    std::unique_ptr<clsHistory> m_history;
    std::unique_ptr<clsAlarmEvent> m_alarmEvent;
    std::unique_ptr<clsTroubleEvent> m_troubleEvent;
    std::unique_ptr<clsPowerEvent> m_powerEvent;
    std::unique_ptr<clsSnapShot> m_snapShot;
    std::unique_ptr<clsLeak> m_leak;
};
