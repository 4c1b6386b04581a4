#pragma once
// The Last Calibration panel (fraMenu(4), neither border nor caption): the
// calibration and bump-test due lists of every known instrument (three views
// per frame), the view buttons, and the delete of an instrument's latest
// calibration rows behind the password dialog.
//
// Views 0 "Need ..." (only what is due), 1 "... Date" (every row) and
// 2 "... Record" (values and days left).
#include "ShellPanel.h"

#include <array>
#include <cstdint>

class QAction;
class QMenu;
class QPoint;
class QRadioButton;
class FlexGrid;

class CalHistoryPanel : public ShellPanel {
    Q_OBJECT
public:
    CalHistoryPanel(PanelContext& context, QWidget* window);
    ~CalHistoryPanel() override;

    void SetCaptions() override;
    void LayoutPanel(const TwipRect& panel) override;
    // View 0 in both frames.
    void InitDefaults() override;
    void Fill() override;

    // Refill their frame's grid from the database by the selected view
    // (none selected: nothing filled), then lay the window out.
    void ShowCalHistory();
    void ShowBumpHistory();

    // The view buttons: fill (unless the first activation is still pending)
    // and enable the frame's Print button for views 0 and 1.
    void optHistory_Click(int index);
    void optBumpHistory_Click(int index);
    // A right mouse press on the calibration grid: the Delete menu in views
    // 0 and 1 (pos in the grid's viewport).
    void vfgHistory_MouseDown(Qt::MouseButton button, const QPoint& pos);
    // Deletes the current row's instrument (serial number and user ID as
    // shown) after the password and a Yes.
    void mnuHistDel_Click();
    // The Print buttons: the grid's report (nothing while the grid has no
    // rows at all), landscape.
    void cmdLastCal_Click();
    void cmdLastBump_Click();

    // ---- controls ----
    ShellFrame* fraMenu41 = nullptr; // calibration frame
    ShellFrame* fraMenu42 = nullptr; // bump-test frame, hidden while no bump test is kept
    std::array<QRadioButton*, 3> optHistory{};
    std::array<QRadioButton*, 3> optBumpHistory{};
    WrapButton* cmdLastCal = nullptr;
    WrapButton* cmdLastBump = nullptr;
    FlexGrid* vfgHistory = nullptr;
    FlexGrid* vfgBumpHistory = nullptr;
    QAction* mnuHistDel = nullptr;
    // The popup menu of the calibration grid (holds mnuHistDel).
    QMenu* mnuHistDels = nullptr;

    // The last bump-test fill found no rows: the calibration frame fills the panel.
    bool BumpHistoryEmpty = false;

private:
    enum class Frame { Calibration, Bump };
    void Fill(Frame frame);
    void PrintGrid(FlexGrid* grid, int32_t dataType);
    // The grid's current row follows the user's current cell, and the
    // selection stays that one row.
    void vfgHistory_RowChange(int row);

    bool m_inRowChange = false;
};
