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
    case 2: LayoutData(frame.Panel); break;
    case 3: LayoutBrowse(frame.Panel); break;
    case 4: LayoutHistory(frame.Panel); break;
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

void frmMain::LayoutData(const TwipRect& panel)
{
    DataInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.CenterWidth = WidthTw(fraLogCenter);
    in.CenterHeight = HeightTw(fraLogCenter);
    in.Language = LanguageId();
    in.LogCols = vfgLog->Cols();
    const DataGeometry g = LayoutDataPanel(in);

    MoveTw(tvwLog, g.Tree);
    MoveTw(fraLog, g.Group);
    MoveTwPos(fraLogCenter, g.Center.Left, g.Center.Top);
    MoveTw(lvwLog, g.List);
    MoveTw(vfgLog, g.Grid);
    MoveTw(cmdDetail, g.Detail);
    MoveTwPos(chkRawData, g.RawData.Left, g.RawData.Top);
    ApplyColumnWidths(vfgLog, g.GridWidths);
}

void frmMain::LayoutBrowse(const TwipRect& panel)
{
    BrowseInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.Table = optBrowse[0]->isChecked();
    in.Graph = optBrowse[1]->isChecked();
    in.SummaryVisible = !vfgSummary->isHidden();
    in.GraphVisible = !zelGraph->isHidden();
    in.LastGraph = RectTw(zelGraph);
    in.OptionWidth = WidthTw(optBrowse[0]);
    in.OptionHeight = HeightTw(optBrowse[0]);
    in.Option1Width = WidthTw(optBrowse[1]);
    in.EventWidth = WidthTw(chkEvent);
    in.EventHeight = HeightTw(chkEvent);
    in.OutlineWidth = WidthTw(chkOutline);
    in.CheckHeight = HeightTw(chkBrowse[0]);
    in.ZoomLabelWidth = WidthTw(lblTitle[1]);
    in.BrowseCols = vfgBrowse->Cols();
    in.SummaryCols = vfgSummary->Cols();
    const BrowseGeometry g = LayoutBrowsePanel(in);

    vfgBrowse->setVisible(g.BrowseVisible);
    zelGraph->setVisible(g.GraphVisible);
    if (g.HideGraphChecks)
        for (QCheckBox* c : chkBrowse)
            c->setVisible(false);
    lblTitle[1]->setVisible(g.ZoomVisible);
    cmbBrowse->setVisible(g.ZoomVisible);
    chkEvent->setVisible(g.TableChecksVisible);
    chkOutline->setVisible(g.TableChecksVisible);

    for (int i = 0; i < 2; ++i)
        MoveTwPos(optBrowse[i], g.Options[i].Left, g.Options[i].Top);
    MoveTwPos(chkEvent, g.Event.Left, g.Event.Top);
    MoveTwPos(chkOutline, g.Outline.Left, g.Outline.Top);
    if (in.SummaryVisible)
        MoveTw(vfgSummary, g.Summary);
    MoveTw(vfgBrowse, g.Browse);
    if (!(g.Graph == in.LastGraph))
        MoveTw(zelGraph, g.Graph);
    for (int i = 0; i < 7; ++i)
        MoveTwPos(chkBrowse[i], g.GraphChecks[i].Left, g.GraphChecks[i].Top);
    MoveTwPos(lblTitle[1], g.ZoomLabel.Left, g.ZoomLabel.Top);
    MoveTwPos(cmbBrowse, g.Zoom.Left, g.Zoom.Top);
    for (int i : {4, 3, 2, 0})
        MoveTw(cmdBrowse[i], g.Commands[i]);
    // The row of view controls ends before the commands.
    for (QWidget* w : std::initializer_list<QWidget*> {optBrowse[0], optBrowse[1], chkEvent, chkOutline})
        FitCaptionToRoom(w);
    ApplyColumnWidths(vfgBrowse, g.BrowseWidths, false);
    ApplyColumnWidths(vfgSummary, g.SummaryWidths);
}

void frmMain::LayoutHistory(const TwipRect& panel)
{
    HistoryInput in;
    in.PanelLeft = panel.Left;
    in.PanelTop = panel.Top;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.BumpHistoryEmpty = BumpHistoryEmpty;
    in.OptionHeight = HeightTw(optHistory[0]);
    in.HistoryCols = vfgHistory->Cols();
    in.BumpHistoryCols = vfgBumpHistory->Cols();
    const HistoryGeometry g = LayoutHistoryPanel(in);

    auto apply = [](const HistoryFrameGeometry& x, ShellFrame* f, const std::array<QRadioButton*, 3>& opts,
                     FlexGrid* table, WrapButton* print) {
        MoveTw(f, x.Frame);
        for (int i = 0; i < 3; ++i)
            MoveTw(opts[i], x.Options[i]);
        MoveTw(table, x.Table);
        ApplyColumnWidths(table, x.TableWidths);
        MoveTw(print, x.Print);
    };
    apply(g.Calibration, fraMenu41, optHistory, vfgHistory, cmdLastCal);
    if (g.BumpVisible) {
        apply(g.Bump, fraMenu42, optBumpHistory, vfgBumpHistory, cmdLastBump);
        fraMenu42->setVisible(true);
    } else {
        fraMenu42->setVisible(false);
    }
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
