#pragma once
// The Download panel's behaviour: the link port, the link's events, the information box and the download commands.
#include <QObject>

class frmMain;

class DownloadSession : public QObject {
    Q_OBJECT
public:
    explicit DownloadSession(frmMain& main);
    // Opens the link on the USB serial converter (or ZD4400_PORT). False when no port could be opened.
    bool OpenLinkPort();
    // The instrument IDs of the Download panel.
    void ShowDownloadIds();
private:
    frmMain& Main;
};
