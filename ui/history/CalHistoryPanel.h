#pragma once
// The Last Calibration panel's behaviour: the calibration and bump-test due lists.
#include <QObject>

class frmMain;

class CalHistoryPanel : public QObject {
    Q_OBJECT
public:
    explicit CalHistoryPanel(frmMain& main);
    void ShowCalHistory();
    void ShowBumpHistory();
private:
    frmMain& Main;
};
