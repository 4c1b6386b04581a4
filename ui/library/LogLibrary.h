#pragma once
// The Data panel's behaviour: the log tree, the log list and the log property grid.
#include <QObject>

class frmMain;

class LogLibrary : public QObject {
    Q_OBJECT
public:
    explicit LogLibrary(frmMain& main);
    void BuildLogTree();
    void RefreshLogViews();
private:
    frmMain& Main;
};
