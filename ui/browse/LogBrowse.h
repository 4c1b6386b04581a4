#pragma once
// The Log Browse panel's behaviour: opening a log into the summary, the table and the graph.
#include <QObject>

class frmMain;

class LogBrowse : public QObject {
    Q_OBJECT
public:
    explicit LogBrowse(frmMain& main);
    // Opens the log selected in the library (SelectedLogType, SelectedSeqNo).
    void OpenLogBrowse();
private:
    frmMain& Main;
};
