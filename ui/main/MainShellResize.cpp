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
    case 2: LayoutData(frame.Panel); break;
    case 3: LayoutBrowse(frame.Panel); break;
    case 4: LayoutHistory(frame.Panel); break;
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
