#pragma once
// The main window: six panel frames fraMenu(0..5), one visible at a time, and
// the command strip cmdInst(0..5) along the right edge. This file holds the
// shell: start-up, defaults, panel switching, layout, captions and shutdown.
// The panels' behaviour comes from the session, library and browse code,
// which fills the controls declared here.
//
// Controls carry the names of the form design as objectName, indexed members
// written "name(i)" (cmdInst(0), fraMenu(3)).
#include "BrowseCodes.h"
#include "PanelLayout.h"
#include "ShellWidgets.h"
#include "uclZelGraph.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTextEdit;
class QTreeView;
class clsInstrument;
class uclZdif;
class DownloadSession;
class InstrumentPanels;
class LogLibrary;
class LogBrowse;
class EventMarkLookup;
class CalHistoryPanel;
class PanelContext;
class ShellPanel;

// The software part number of the captions: "40020" with the Japanese
// string table, "40021" otherwise.
QString SoftwarePartNumber();

// Start folder: SerialLog8.log becomes SerialLog9.log and so on down to
// SerialLog.log, which becomes SerialLog1.log (nine copies at most).
void RotateSerialLogs();

// A lamp colour: fill and border.
struct LampColors {
    QColor Fill;
    QColor Border;
};

class frmMain : public QWidget {
    Q_OBJECT
public:
    // Initialisation: the serial settings text "921600,n,8,1".
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load sequence. False when another running copy holds the database
    // lock (after its message): the program then ends without showing the
    // window.
    bool Load();
    // First activation shows the Download panel; every activation lays out.
    void Activate();
    // Lays out the window frame, the strip and the visible panel.
    void Resize();
    // Command strip: 0 Download, 1 Instruments, 2 Data, 3 Last Calibration
    // (fraMenu(4)), 4 Set (fraMenu(5)), 5 Exit.
    void cmdInst_Click(int index);
    void SetCaptions();
    void InitMainDefaults();
    // Copies the Option panel's font and graph colour into the settings and
    // rewrites the settings file. False when the file could not be written.
    bool SaveDisplaySettings();
    // The display font and graph colour of the settings on the Option panel's
    // buttons and every control, the panel frames' captions bold.
    void ApplyDisplaySettings();
    // Close request: true when the window may close ("End ?" answered Yes).
    bool QueryUnload();
    // Release: link timer off, display settings saved, lock file released.
    void Unload();
    // After Unload nothing may write the database: the lock is gone.
    bool Unloaded() const { return m_unloaded; }

    bool SetGridRowTexts(FlexGrid* grid, int row, int start, bool fillRest, const QVariantList& values)
    {
        return ::SetGridRowTexts(grid, row, start, fillRest, values);
    }

    // End-of-table test of the trend tables (the browse panel's rule).
    static bool fix001(int16_t code, int32_t sampleRows) { return ::fix001(code, sampleRows); }

    // The outer size (frame included) in pixels; -1 keeps that side.
    void setOuterSize(int width, int height);

    // The panel frame in front (first visible in index order), -1 when none.
    int VisiblePanel() const;
    // The connected instrument's model; created empty on first use.
    clsInstrument& Instrument();
    // Text 101 of the string table ("EN" / "JP").
    static QString LanguageId();

    // ---- steps that the panels' behaviour objects provide ----
    // Each passes on to the object below that owns the panel.
    virtual bool OpenLinkPort();
    virtual void ShowDownloadIds();
    virtual void ShowInstrumentInfo(clsInstrument& instrument);
    virtual void FillOptionPanel();
    virtual void BuildLogTree();
    virtual void RefreshLogViews();
    virtual void OpenLogBrowse(bool alarmLog);
    virtual void ShowCalHistory();
    virtual void ShowBumpHistory();
    void SetGraphValueColor(int channel, int32_t color);

    // What the panels share; handed to each panel.
    PanelContext& Context() { return *m_context; }
    // The panels, fraMenu(0..5), each a widget of its own (null: still built here).
    std::array<ShellPanel*, 6> Panels{};

    // ---- the panels' behaviour, one object per panel (owned by the window) ----
    DownloadSession* Session = nullptr;    // Download panel, link events
    InstrumentPanels* Instruments = nullptr; // Instruments and Set panels
    LogLibrary* Library = nullptr;         // Data panel
    LogBrowse* Browse = nullptr;           // Log Browse panel
    EventMarkLookup* TrendLookup = nullptr; // its event marks open the alarm-trend viewer
    CalHistoryPanel* History = nullptr;    // Last Calibration panel

    // ---- members of the form ----
    bool FirstActivation = true;
    bool AutoLoadClicksOn = false;
    bool LogTreeDirty = true;
    bool BumpHistoryEmpty = false;
    int InterTicks = 0; // ticks of tmrInter, counted by the Set panel's timer handler (the automatic mode's waits)
    QString LocalDumpPath;
    QString LastSavePath;
    LampColors LampGreen, LampGrey, LampRed;
    QTimer tmrInter;
    uclZdif* uclZD4400 = nullptr;

    // ---- controls ----
    std::array<WrapButton*, 6> cmdInst{};
    std::array<ShellFrame*, 6> fraMenu{};

    // Download panel
    std::array<ShellFrame*, 4> fraDown{};
    std::array<ShellLamp*, 4> shpStatus{};
    std::array<QLabel*, 12> lblStatus{}; // 0-9 and 11
    std::array<QLabel*, 2> lblTitle{};   // (0) Download panel, (1) zoom caption
    QTextEdit* rtbLog = nullptr;
    ShellFrame* fraDown3Ceneter = nullptr;
    QWidget* picOptionToVelmor = nullptr;
    QLineEdit* txtSuffix = nullptr;
    std::array<QCheckBox*, 2> chkAutoLoad{};
    std::array<WrapButton*, 6> cmdDown{};
    WrapButton* cmdInportDat = nullptr;

    // Instruments panel
    ShellFrame* fraInst = nullptr;
    ShellFrame* fraInstCeneter = nullptr;
    std::array<QLabel*, 10> lblInst{};
    FlexGrid* vfgInst = nullptr;
    FlexGrid* vfgBump = nullptr;
    FlexGrid* vfgInstSensor = nullptr;

    // Data panel
    QTreeView* tvwLog = nullptr;
    ShellFrame* fraLog = nullptr;
    ShellFrame* fraLogCenter = nullptr;
    std::array<QCheckBox*, 3> chkLog{};
    QTreeView* lvwLog = nullptr; // report view, over the library's list model
    FlexGrid* vfgLog = nullptr;
    WrapButton* cmdDetail = nullptr;
    WrapButton* cmdLogInst = nullptr;
    QCheckBox* chkRawData = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuHistDel = nullptr;

    // Log Browse panel
    std::array<QRadioButton*, 2> optBrowse{};
    QCheckBox* chkEvent = nullptr;
    QCheckBox* chkOutline = nullptr;
    std::array<WrapButton*, 5> cmdBrowse{};
    FlexGrid* vfgSummary = nullptr;
    FlexGrid* vfgBrowse = nullptr;
    uclZelGraph* zelGraph = nullptr; // the trend graph
    std::array<QCheckBox*, 7> chkBrowse{};
    QComboBox* cmbBrowse = nullptr;
    QLabel* IntervalG = nullptr;
    QLabel* AlarmG = nullptr;
    QLabel* Interval0 = nullptr;
    QLabel* Alarm0 = nullptr;

    // Calibration history panel
    ShellFrame* fraMenu41 = nullptr;
    ShellFrame* fraMenu42 = nullptr;
    std::array<QRadioButton*, 3> optHistory{};
    std::array<QRadioButton*, 3> optBumpHistory{};
    WrapButton* cmdLastCal = nullptr;
    WrapButton* cmdLastBump = nullptr;
    FlexGrid* vfgHistory = nullptr;
    FlexGrid* vfgBumpHistory = nullptr;

    // Option panel
    std::array<ShellFrame*, 3> fraOption{};
    ShellFrame* fraOptionCenter0 = nullptr;
    ShellFrame* fraOptionCenter1 = nullptr;
    std::array<WrapButton*, 7> cmdOptionDisp{};
    std::array<QLabel*, 9> lblOption{};
    std::array<QLineEdit*, 3> txtOption{};
    QComboBox* cmbStation = nullptr;
    QComboBox* cmbInterval = nullptr;
    std::array<WrapButton*, 4> cmdOption{};
    FlexGrid* vfgOption = nullptr;
    FlexGrid* vfgCal = nullptr;
    std::array<WrapButton*, 3> cmdCal{};

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildControls();
    void BuildDownloadPanel(ShellFrame* p);
    void BuildInstrumentsPanel(ShellFrame* p);
    void BuildDataPanel(ShellFrame* p);
    void BuildBrowsePanel(ShellFrame* p);
    void BuildHistoryPanel(ShellFrame* p);
    void BuildOptionPanel(ShellFrame* p);
    void LayoutDownload(const TwipRect& panel);
    void LayoutInstruments(const TwipRect& panel);
    void LayoutData(const TwipRect& panel);
    void LayoutBrowse(const TwipRect& panel);
    void LayoutHistory(const TwipRect& panel);
    void LayoutOption(const TwipRect& panel);
    void ApplyDisplayFont();
    void FitCaptions();
    void ShowFontButton();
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
    QTimer* m_closeWait = nullptr; // looks for that operation's end
};
