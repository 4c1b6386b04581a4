#pragma once
// The Log Browse panel's behaviour: opening a log into the summary, the table and the graph.
#include <QObject>

class frmMain;
class BrowseCommands;

class LogBrowse : public QObject {
    Q_OBJECT
public:
    explicit LogBrowse(frmMain& main);
    // Opens the log selected in the library (SelectedLogType, SelectedSeqNo).
    void OpenLogBrowse();
    // Feeds the panel's graph from the loaded interval or alarm trend.
    void BuildBrowseGraph();
    // The graph handlers and the Export command; its Logs are the panel's
    // loaded log objects.
    BrowseCommands* Commands = nullptr;
private:
    frmMain& Main;
};
