#pragma once
// The main window, a shell around six panels: the splash's start-up, the
// load sequence and defaults, the command strip cmdInst(0..5) along the right
// edge and panel switching (one panel frame fraMenu(i) in front), the
// window's size and minimum-size rule, the display font, "End ?" and
// shutdown. Each panel is a widget of its own (ui/session, ui/instrument,
// ui/library, ui/browse, ui/history) that owns its controls, captions,
// layout and behaviour; the window knows it as a ShellPanel and hands every
// panel the same PanelContext.
//
// Controls carry the names of the form design as objectName, indexed members
// written "name(i)" (cmdInst(0), fraMenu(3)).
#include "ShellPanel.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class clsInstrument;
class uclZdif;
class CalHistoryPanel;
class DownloadPanel;
class InstrumentSession;
class InstrumentsPanel;
class LogBrowse;
class LogLibrary;
class PanelContext;
class SetPanel;
struct DatabaseCheckNotice;
struct LogSelection;

// The software part number of the captions: "40020" with the Japanese
// string table, "40021" otherwise.
QString SoftwarePartNumber();

// Start folder: SerialLog8.log becomes SerialLog9.log and so on down to
// SerialLog.log, which becomes SerialLog1.log (nine copies at most).
void RotateSerialLogs();

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Initialisation: the serial settings text "921600,n,8,1".
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load sequence. False when another running copy holds the database
    // lock (after its message): the program then ends without showing the
    // window. notice: what the start shows while it checks the whole
    // database file, once that takes more than a moment.
    bool Load();
    bool Load(const DatabaseCheckNotice& notice);
    // First activation shows the Download panel; every activation lays out.
    void Activate();
    // Lays out the window frame, the strip and the visible panel.
    void Resize();
    // Command strip: 0 Download, 1 Instruments, 2 Data, 3 Last Calibration
    // (fraMenu(4)), 4 Set (fraMenu(5)), 5 Exit.
    void cmdInst_Click(int index);
    // The fill step of panel frame fraMenu(panel) as the strip brings it to
    // the front.
    virtual void FillPanel(int panel);
    void SetCaptions();
    void InitMainDefaults();
    // Copies the Set panel's font and graph colour into the settings and
    // rewrites the settings file. False when the file could not be written.
    bool SaveDisplaySettings();
    // The display font and graph colour of the settings on the Set panel's
    // buttons and every control, the panel frames' captions bold.
    void ApplyDisplaySettings();
    // Close request: true when the window may close ("End ?" answered Yes).
    bool QueryUnload();
    // Release: link timer off, display settings saved, lock file released.
    void Unload();
    // After Unload nothing may write the database: the lock is gone.
    bool Unloaded() const { return m_unloaded; }

    // The outer size (frame included) in pixels; -1 keeps that side.
    void setOuterSize(int width, int height);

    // The panel frame in front (first visible in index order), -1 when none.
    int VisiblePanel() const;
    // The connected instrument's model; created empty on first use.
    clsInstrument& Instrument();
    // Text 101 of the string table ("EN" / "JP").
    static QString LanguageId();

    // ---- steps one panel asks of another (through the context) ----
    // Each passes on to the panel that owns the step.
    virtual void OpenLogBrowse(const LogSelection& log, bool alarmLog);
    void SetGraphValueColor(int channel, int32_t color);

    // What the panels share; handed to each panel.
    PanelContext& Context() { return *m_context; }

    // ---- the panels (children of the window) ----
    InstrumentSession* Session = nullptr;  // link events and operations
    DownloadPanel* Download = nullptr;     // Download panel
    InstrumentsPanel* Instruments = nullptr; // Instruments panel
    SetPanel* Set = nullptr;               // Set panel
    LogLibrary* Library = nullptr;         // Data panel
    LogBrowse* Browse = nullptr;           // Log Browse panel
    CalHistoryPanel* History = nullptr;    // Last Calibration panel

    // ---- members of the form ----
    bool FirstActivation = true;
    QTimer tmrInter;
    uclZdif* uclZD4400 = nullptr;

    // ---- controls ----
    std::array<WrapButton*, 6> cmdInst{};
    std::array<ShellPanel*, 6> fraMenu{}; // the panels, each a widget of its own

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The window manager's frame is round the window (or there is none to wait for).
    bool FrameKnown() const;
    // The inner size of the smallest outer window, with the frame as it stands.
    QSize MinClientSize() const;
    // Applies the saved outer size once the frame is known, trying every 50 ms.
    void WaitForFrame(int tries);

private:
    void BuildControls();
    void ApplyDisplayFont();
    void RemoveOldSerialLog();
    void ApplyOuterSize();
    void CentreOnScreen();

    std::unique_ptr<clsInstrument> m_instrument;
    std::unique_ptr<PanelContext> m_context;
    bool m_resizing = false;     // a nested Resize from the minimum-size rule
    bool m_switching = false;    // a panel's fill step is running
    bool m_unloaded = false;
    QSize m_outer {-1, -1};      // outer size still to be matched once the frame is known
    bool m_centre = false;       // centre once more when first shown
    bool m_querying = false;     // "End ?" is open
    bool m_closePending = false; // "End ?" answered Yes while a link operation ran
    bool m_setEnabled = false;   // the Set button's state when an operation took it
    QTimer* m_closeWait = nullptr; // looks for that operation's end
};
