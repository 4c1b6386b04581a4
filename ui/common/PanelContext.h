#pragma once
// What the panels share, handed to each by the main window: the window (the
// parent of dialogs), the link, the connected instrument's model, the shell's
// services (show a panel, lay out again, the command strip) and the steps one
// panel asks of another. The instrument session is handed to the panels that
// need it on its own.
#include <QObject>
#include <QString>

#include <cstdint>

class QTimer;
class QWidget;
class clsInstrument;
class uclZdif;
struct LogSelection;

class PanelContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PanelContext() override = default;

    // ---- what is shared ----
    // The main window: the parent of dialogs and message boxes, the place
    // the viewers open beside.
    virtual QWidget& Window() = 0;
    // The link control (uclZD4400).
    virtual uclZdif& Link() = 0;
    // The connected instrument's model; created empty on first use.
    virtual clsInstrument& Instrument() = 0;
    // The main timer (tmrInter, 100 ms).
    virtual QTimer& MainTimer() = 0;

    // ---- the shell ----
    // As a click on the command strip's button i (0 Download .. 5 Exit).
    virtual void ShowPanel(int stripIndex) = 0;
    // Brings panel frame i (fraMenu(i)) to the front without filling it.
    virtual void ShowPanelFrame(int panel) = 0;
    // The panel frame in front, -1 when none.
    virtual int VisiblePanel() const = 0;
    virtual void RepaintPanel(int panel) = 0;
    // Lays the window out again (after a panel changed what it shows).
    virtual void Relayout() = 0;
    // The command strip's button i (cmdInst(i)) enabled, for the commands
    // that disable it while they run.
    virtual bool StripButtonEnabled(int i) const = 0;
    virtual void EnableStripButton(int i, bool enabled) = 0;
    // The window has not been activated yet (or starts again after the
    // automatic mode's power-off).
    virtual bool FirstActivation() const = 0;
    // The automatic mode's re-initialisation: activates the window afresh.
    virtual void ActivateAfresh() = 0;
    virtual bool Unloaded() const = 0;
    // The display settings: kept into the settings file (false, after telling
    // the user, when it could not be written), the defaults, shown again.
    virtual bool SaveDisplaySettings() = 0;
    virtual void InitDefaults() = 0;
    virtual void ApplyDisplaySettings() = 0;

    // ---- steps one panel asks of another ----
    // The log chosen in the Data panel, opened in the Log Browse panel
    // (alarmLog: the alarm moment's row in the middle of the table).
    virtual void OpenLogBrowse(const LogSelection& log, bool alarmLog) = 0;
    // The trend graph's colour of gas channel i (a stored colour value).
    virtual void SetGraphValueColor(int channel, int32_t color) = 0;

    // ---- state the panels share ----
    bool LogTreeDirty = true;  // the Data panel's tree must be built again
    int InterTicks = 0;        // ticks of the main timer (the automatic mode's waits)
    QString LastSavePath;      // the folder of the last export
};
