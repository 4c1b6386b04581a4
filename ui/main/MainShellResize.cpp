// frmMain.Resize: the one place where the main window's controls are placed
// and sized. The rules themselves are the twip functions of MainShellLayout;
// this file reads the controls' current sizes and applies the results.
#include "frmMain.h"

#include "ShellPanel.h"

#include "Twips.h"
#include "clsInstrument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTextEdit>
#include <QTreeWidget>


int frmMain::VisiblePanel() const
{
    for (int i = 0; i < PanelCount; ++i)
        if (!fraMenu[i]->isHidden())
            return i;
    return -1;
}

void frmMain::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Resize();
}

void frmMain::Resize()
{
    if (isMinimized())
        return;
    // minimum outer size; the nested run that the change raises is complete
    // in itself, and this run goes on at the corrected size
    const int extraX = frameGeometry().width() - width();
    const int extraY = frameGeometry().height() - height();
    const QSize minClient(TwipsToPixelsX(MinWindowWidth) - extraX, TwipsToPixelsY(MinWindowHeight) - extraY);
    if (minimumSize() != minClient)
        setMinimumSize(minClient);
    if (!isMaximized() && !isFullScreen() && (width() < minClient.width() || height() < minClient.height()))
        resize(std::max(width(), minClient.width()), std::max(height(), minClient.height()));

    const FrameGeometry frame = LayoutFrame(PixelsToTwipsX(width()), PixelsToTwipsY(height()));
    for (ShellFrame* f : fraMenu)
        MoveTw(f, frame.Panel);
    const int shown = VisiblePanel();
    if (shown >= 0 && Panels[shown])
        Panels[shown]->LayoutPanel(frame.Panel);
    else switch (shown) {
    case 1: LayoutInstruments(frame.Panel); break;
    case 5: LayoutOption(frame.Panel); break;
    default: break;
    }
    for (int k = 0; k < StripButtonCount; ++k)
        MoveTw(cmdInst[k], frame.Buttons[k]);
}

void frmMain::LayoutInstruments(const TwipRect& panel)
{
    InstrumentsInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.CenterWidth = WidthTw(fraInstCeneter);
    in.CenterHeight = HeightTw(fraInstCeneter);
    in.BumpFunction = Instrument().BumpFunction();
    in.Language = LanguageId();
    in.InstCols = vfgInst->Cols();
    in.BumpCols = vfgBump->Cols();
    in.SensorCols = vfgInstSensor->Cols();
    in.LastBump = RectTw(vfgBump);
    const InstrumentsGeometry g = LayoutInstrumentsPanel(in);

    MoveTw(fraInst, g.Status);
    MoveTwPos(fraInstCeneter, g.Center.Left, g.Center.Top);
    MoveTw(vfgInst, g.Inst);
    if (g.BumpVisible)
        MoveTw(vfgBump, g.Bump);
    vfgBump->setVisible(g.BumpVisible);
    ApplyColumnWidths(vfgInst, g.InstWidths);
    ApplyColumnWidths(vfgBump, g.BumpWidths);
    MoveTw(vfgInstSensor, g.Sensor);
    ApplyColumnWidths(vfgInstSensor, g.SensorWidths);
}

void frmMain::LayoutOption(const TwipRect& panel)
{
    OptionInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.Center0Width = WidthTw(fraOptionCenter0);
    in.Center0Height = HeightTw(fraOptionCenter0);
    in.Center1Width = WidthTw(fraOptionCenter1);
    in.Center1Height = HeightTw(fraOptionCenter1);
    in.ButtonHeight = HeightTw(cmdOption[0]);
    in.Language = LanguageId();
    in.OptionCols = vfgOption->Cols();
    const OptionGeometry g = LayoutOptionPanel(in);

    MoveTw(fraOption[0], g.Display);
    MoveTwPos(fraOptionCenter0, g.Center0.Left, g.Center0.Top);
    MoveTw(fraOption[1], g.Settings);
    for (int i = 0; i < 4; ++i)
        MoveTw(cmdOption[i], g.Buttons[i]);
    MoveTwPos(fraOptionCenter1, g.Center1.Left, g.Center1.Top);
    MoveTw(vfgOption, g.Grid);
    ApplyColumnWidths(vfgOption, g.GridWidths);
    vfgOption->viewport()->update();
}
