// The Log Browse panel's controls as the form design has them, their
// captions and their layout.
#include "LogBrowse.h"

#include "AlarmTrendGrids.h"
#include "FormBuild.h"
#include "GasTable.h"
#include "LogBrowseLayout.h"
#include "PanelContext.h"
#include "ResText.h"
#include "clsInstrument.h"
#include "frmIntermittence.h"
#include "uclZelGraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>

using namespace form;

void LogBrowse::BuildControls()
{
    QWidget* p = this;
    for (int i = 0; i < 2; ++i) {
        optBrowse[i] = placed<QRadioButton>(p, indexed("optBrowse", i), 0, 0, 855, 252);
        // both can be cleared at once (a log shown as a summary only), so the
        // pair keeps itself exclusive only for the user's choice
        optBrowse[i]->setAutoExclusive(false);
    }
    for (int i = 0; i < 2; ++i)
        connect(optBrowse[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optBrowse[1 - i]->setChecked(false);
        });
    optBrowse[0]->setChecked(true);
    chkEvent = placed<QCheckBox>(p, QStringLiteral("chkEvent"), 0, 0, 1215, 252);
    chkOutline = placed<QCheckBox>(p, QStringLiteral("chkOutline"), 0, 0, 1455, 252);
    for (int i = 0; i < 5; ++i)
        cmdBrowse[i] = make<WrapButton>(p, indexed("cmdBrowse", i));
    SizeTw(cmdBrowse[1], 675, 252);
    cmdBrowse[1]->hide();
    vfgSummary = grid(p, QStringLiteral("vfgSummary"), 2);
    vfgSummary->hide();
    vfgBrowse = grid(p, QStringLiteral("vfgBrowse"), 3);
    zelGraph = make<uclZelGraph>(p, QStringLiteral("zelGraph"));
    zelGraph->hide();
    const double checkWidths[7] = {1815, 1875, 1995, 2415, 2415, 1515, 1092};
    for (int i = 0; i < 7; ++i) {
        chkBrowse[i] = placed<QCheckBox>(p, indexed("chkBrowse", i), 0, 0, checkWidths[i], 252);
        chkBrowse[i]->hide();
    }
    lblTitle = make<QLabel>(p, indexed("lblTitle", 1));
    cmbBrowse = placed<QComboBox>(p, QStringLiteral("cmbBrowse"), 0, 0, 1452, 345);
    // holders of the pictures that the panel's handlers use
    IntervalG = placed<QLabel>(p, QStringLiteral("IntervalG"), 0, 0, 480, 480);
    AlarmG = placed<QLabel>(p, QStringLiteral("AlarmG"), 0, 0, 480, 480);
    Interval0 = placed<QLabel>(p, QStringLiteral("Interval0"), 0, 0, 480, 480);
    Alarm0 = placed<QLabel>(p, QStringLiteral("Alarm0"), 0, 0, 480, 480);
    for (QLabel* img : {IntervalG, AlarmG, Interval0, Alarm0}) {
        img->setPixmap(MarkPicture(img->objectName()));
        img->hide();
    }
}

TrendViewChoices LogBrowse::ViewerChoices() const
{
    TrendViewChoices c;
    c.Table = optBrowse[0]->isChecked();
    c.Graph = optBrowse[1]->isChecked();
    for (size_t i = 0; i < c.Checks.size(); ++i)
        c.Checks[i] = chkBrowse[i]->isChecked();
    c.SummaryShown = !vfgSummary->isHidden();
    return c;
}

void LogBrowse::SetCaptions()
{
    auto t = [](int id) { return LoadResText(id); };
    setTitle(t(5151));
    optBrowse[0]->setText(t(5152));
    optBrowse[1]->setText(t(5153));
    // the one gas of the main window: channel 0 only
    chkBrowse[0]->setText(DefaultInstrument().GasName(0));
    chkBrowse[5]->setText(t(5154));
    chkBrowse[6]->setText(t(5155));
    lblTitle->setText(t(5156));
    cmdBrowse[0]->setText(t(5161));
    cmdBrowse[1]->setText(t(5157));
    cmdBrowse[2]->setText(t(5158));
    cmdBrowse[3]->setText(t(5159));
    cmdBrowse[4]->setText(t(9101));
    chkEvent->setText(t(5160));
    chkOutline->setText(t(5164));

    // the zoom caption sizes itself to its text
    lblTitle->adjustSize();
    // A caption longer than its designed box (the Japanese texts often are)
    // widens the box where the layout places the next control after it.
    for (QWidget* w : std::initializer_list<QWidget*> {optBrowse[0], optBrowse[1], chkEvent, chkOutline})
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
}

void LogBrowse::LayoutPanel(const TwipRect& panel)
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
    in.ZoomLabelWidth = WidthTw(lblTitle);
    in.BrowseCols = vfgBrowse->Cols();
    in.SummaryCols = vfgSummary->Cols();
    const BrowseGeometry g = LayoutBrowsePanel(in);

    vfgBrowse->setVisible(g.BrowseVisible);
    zelGraph->setVisible(g.GraphVisible);
    if (g.HideGraphChecks)
        for (QCheckBox* c : chkBrowse)
            c->setVisible(false);
    lblTitle->setVisible(g.ZoomVisible);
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
    MoveTwPos(lblTitle, g.ZoomLabel.Left, g.ZoomLabel.Top);
    MoveTwPos(cmbBrowse, g.Zoom.Left, g.Zoom.Top);
    for (int i : {4, 3, 2, 0})
        MoveTw(cmdBrowse[i], g.Commands[i]);
    // The row of view controls ends before the commands.
    for (QWidget* w : std::initializer_list<QWidget*> {optBrowse[0], optBrowse[1], chkEvent, chkOutline})
        FitCaptionToRoom(w);
    ApplyColumnWidths(vfgBrowse, g.BrowseWidths, false);
    ApplyColumnWidths(vfgSummary, g.SummaryWidths);
}

// The next Export's file dialog starts afresh.
void LogBrowse::InitDefaults() { Context.LastSavePath.clear(); }

void LogBrowse::OpenLogBrowse(const LogSelection& log, bool alarmLog)
{
    // the graph is drawn once the panel is shown and laid out
    const uclZelGraph::DrawingHeld drawing(zelGraph);
    Selection = log;
    if (!optBrowse[0]->isChecked() && !optBrowse[1]->isChecked())
        optBrowse[0]->setChecked(true);
    OpenLogBrowse();
    Context.ShowPanelFrame(3);
    Context.Relayout();
    // row 361, the alarm moment, in the middle of the view as now laid out
    if (alarmLog)
        CentreAlarmRow(vfgBrowse);
}

void LogBrowse::SetGraphValueColor(int channel, int32_t color)
{
    zelGraph->setValueColor(channel, color);
    if (zelGraph->isVisible())
        zelGraph->Refresh();
}

void LogBrowse::SetGraphScaleColor(int32_t color) { zelGraph->setScaleColor(color); }
void LogBrowse::SetGraphBackColor(int32_t color) { zelGraph->setBackColor(color); }
void LogBrowse::SetGraphCursorColor(int32_t color) { zelGraph->setCursorColor(color); }
