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
    case 0: LayoutDownload(frame.Panel); break;
    case 1: LayoutInstruments(frame.Panel); break;
    case 5: LayoutOption(frame.Panel); break;
    default: break;
    }
    for (int k = 0; k < StripButtonCount; ++k)
        MoveTw(cmdInst[k], frame.Buttons[k]);
}

void frmMain::LayoutDownload(const TwipRect& panel)
{
    DownloadInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.StatusHeight = HeightTw(fraDown[0]);
    in.LampWidth = WidthTw(shpStatus[0]);
    in.TitleHeight = HeightTw(lblTitle[0]);
    in.AutoHeight = HeightTw(fraDown[1]);
    in.CenterWidth = WidthTw(fraDown3Ceneter);
    in.CenterHeight = HeightTw(fraDown3Ceneter);
    const DownloadGeometry g = LayoutDownloadPanel(in);

    MoveTw(fraDown[0], g.Status);
    const int lampLabels[4] = {0, 1, 8, 9};
    for (int i = 0; i < 4; ++i) {
        MoveTwPos(shpStatus[i], g.Lamps[i].Left, g.Lamps[i].Top);
        MoveTwPos(lblStatus[lampLabels[i]], g.LampLabels[i].Left, g.LampLabels[i].Top);
    }
    // A lamp caption longer than a quarter of the status box (the Japanese
    // "Serial Port") pushes the second lamp right instead of running under it.
    const int clear = lblStatus[0]->x() + lblStatus[0]->sizeHint().width() + TwipsToPixelsX(60);
    if (shpStatus[1]->x() < clear) {
        const int shift = clear - shpStatus[1]->x();
        shpStatus[1]->move(shpStatus[1]->x() + shift, shpStatus[1]->y());
        lblStatus[1]->move(lblStatus[1]->x() + shift, lblStatus[1]->y());
    }
    MoveTwPos(lblTitle[0], g.Title.Left, g.Title.Top);
    MoveTw(rtbLog, g.Log);
    MoveTw(fraDown[3], g.Instrument);
    MoveTw(fraDown[1], g.Auto);
    for (int i = 0; i < 2; ++i)
        MoveTwFit(chkAutoLoad[i], g.AutoChecks[i]);
    MoveTw(fraDown[2], g.Commands);
    for (int k = 0; k < 6; ++k)
        MoveTw(cmdDown[k], g.Buttons[k]);
    MoveTwPos(fraDown3Ceneter, g.Center.Left, g.Center.Top);
    picOptionToVelmor->setVisible(false);
    cmdDown[5]->setVisible(false);
    MoveTw(cmdInportDat, g.Import);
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
