#pragma once
// The alarm-trend viewer: a second browse window, shown modally over the main
// window, for the alarm trend recorded around an event of the browsed interval
// trend. It starts from the view settings it is handed when it opens and
// keeps its own afterwards; nothing flows back.
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class clsAlarm;
class PanelContext;
class FlexGrid;
class uclZelGraph;
class QScreen;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// What the main window asks the viewer to open; kept until the next request.
struct TrendViewRequestRecord {
    int32_t SeqNo = 0;
    int32_t Kind = 0; // LogType of the log: always 2, an alarm trend
    double EventDate = 0.0;
};
extern TrendViewRequestRecord TrendViewRequest;

// The view the viewer starts from, as the window that opens it shows it: Table
// or Graph (optBrowse), the boxes (chkBrowse), whether the summary shows.
struct TrendViewChoices {
    bool Table = true;
    bool Graph = false;
    std::array<bool, 7> Checks{};
    bool SummaryShown = false;
};

class frmIntermittence : public QDialog {
    Q_OBJECT
public:
    // choices: the view it starts from; it opens beside the context's window.
    frmIntermittence(const TrendViewChoices& choices, PanelContext& context);
    ~frmIntermittence() override;

    // The loading sequence; reads TrendViewRequest once.
    void Load();
    void OpenTrendView();
    void KeepOnScreen();
    // The rule KeepOnScreen applies: a window placed at placed (its frame's
    // corner and its inner size), its frame adding frame, made no larger than
    // avail and moved up or left no further than avail's edge, so it shows whole.
    static QRect FitOnScreen(const QRect& placed, const QSize& frame, const QRect& avail);
    // The layout pass (also after the Table/Graph switch and Summary).
    void LayoutPass();

    void BuildTrendViewTable();
    void BuildTrendViewGraph();
    // The export text of the loaded trend; filterIndex is the Save dialog's
    // choice (from 1): above 3 adds the unit column. Lines end with CR LF.
    QString ExportTrendViewData(const QString& separator, int filterIndex) const;

    // ---- handlers ----
    void chkBrowse_Click(int index);
    void cmbBrowse_Click();
    void optBrowse_Click(int index);
    void cmdBrowse_Click(int index);

    // The print step of the Print command: the print window is handed the
    // trend and this window. Replaceable by tests.
    struct PrintRequest {
        int16_t PrintType = 0; // 0 table, -1 graph
        int32_t DataType = 2;
        int16_t SeqNo = 0;
        const clsAlarm* AlarmData = nullptr;
        frmIntermittence* frmObj = nullptr;
    };
    static std::function<void(const PrintRequest&)> PrintSeam;

    // The last file an Export of the viewer wrote; kept for the run.
    static QString LastSavePath;

    // ---- state ----
    int32_t ViewKind = 0;
    clsAlarm* ViewAlarm() const { return m_viewAlarm.get(); }
    // What the last reload met, as the user is told it (empty when it went well).
    QString LoadError() const { return m_loadError; }

    // ---- controls ----
    QGroupBox* fraMenu = nullptr;
    std::array<QRadioButton*, 2> optBrowse{};
    QCheckBox* chkEvent = nullptr;
    FlexGrid* vfgSummary = nullptr;
    FlexGrid* vfgBrowse = nullptr;
    uclZelGraph* zelGraph = nullptr;
    std::array<QCheckBox*, 7> chkBrowse{};
    QLabel* lblTitle1 = nullptr; // lblTitle(1)
    QComboBox* cmbBrowse = nullptr;
    std::array<QPushButton*, 5> cmdBrowse{};

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildControls();
    void ShowLoadProblem();
    void RefreshGraphIfShown();
    void ExportCommand();

    const TrendViewChoices Choices;
    QWidget& Main; // the main window
    std::unique_ptr<clsAlarm> m_viewAlarm;
    const QScreen* m_placedOn = nullptr; // the screen the window was placed on
    QString m_loadError;
    bool m_inLayout = false;
};

// Fills TrendViewRequest and shows the viewer modally over the main window.
void ShowTrendViewer(const TrendViewChoices& choices, PanelContext& context, int32_t seqNo, double eventDate);
