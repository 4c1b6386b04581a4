// The Instruments panel's controls as the form design has them, their
// captions and their layout.
#include "InstrumentsPanel.h"

#include "FormBuild.h"
#include "GridLook.h"
#include "InstrumentSession.h"
#include "InstrumentsPanelLayout.h"
#include "PanelContext.h"
#include "ResText.h"
#include "clsInstrument.h"

#include <QLabel>

using namespace form;

// Builds the status frame with its label rows and the three grids, and keeps them in step with the
// instrument. Positions and sizes come from LayoutInstrumentsPanel: LayoutPanel collects its input
// from the controls and the model, then applies the result. Contents go through
// ShowInstrumentInfo, called by Fill and whenever the session reports a changed instrument.
InstrumentsPanel::InstrumentsPanel(PanelContext& context, InstrumentSession& session, QWidget* window)
    : ShellPanel(context, window, 1)
    , Session(session)
{
    QWidget* p = this;
    fraInst = frame(p, QStringLiteral("fraInst"));
    fraInstCeneter = frame(fraInst, QStringLiteral("fraInstCeneter"), true);
    SizeTw(fraInstCeneter, 2415, 3015);
    // captions above their boxed values; rows 6 to 9 stay hidden
    const struct {
        // The index is the place in lblInst, not the order on screen: caption 0 stands above value
        // 3, 1 above 4 and 2 above 5. Each value lies 240 twips below its caption, and the pairs
        // follow at 600 twips.
        int index;
        double top, width, height;
        bool boxed;
    } rows[] = {{0, 60, 2370, 225, false},  {3, 300, 2415, 255, true},  {1, 660, 2370, 225, false},
                {4, 900, 2415, 255, true},  {2, 1260, 2370, 225, false}, {5, 1500, 2415, 255, true},
                {6, 1860, 2370, 225, false}, {7, 2100, 2415, 255, true},  {8, 2460, 2370, 225, false},
                {9, 2700, 2415, 255, true}};
    for (const auto& r : rows) {
        QLabel* lb = r.boxed ? boxedLabel(fraInstCeneter, indexed("lblInst", r.index), 0, r.top, r.width, r.height)
                             : placed<QLabel>(fraInstCeneter, indexed("lblInst", r.index), 0, r.top, r.width, r.height);
        if (!r.boxed)
            lb->setWordWrap(true);
        lblInst[r.index] = lb;
        if (r.index >= 6)
            lb->hide();
    }
    vfgInst = grid(p, QStringLiteral("vfgInst"), 6);
    vfgBump = grid(p, QStringLiteral("vfgBump"), 5);
    // Hidden until a layout pass finds that the instrument has the bump function.
    vfgBump->hide();
    vfgInstSensor = grid(p, QStringLiteral("vfgInstSensor"), 5);

    for (FlexGrid* g : {vfgInst, vfgBump, vfgInstSensor})
        SetDisplayGridLook(g);
    // A read, or a model that no longer holds the connected instrument's.
    connect(&Session, &InstrumentSession::InstrumentChanged, this, [this] { ShowInstrumentInfo(Context.Instrument()); });
}

void InstrumentsPanel::SetCaptions()
{
    // Only caption labels get text here; the boxed values belong to the instrument's data.
    auto t = [](int id) { return LoadResText(id); };
    setTitle(t(5051));
    fraInst->setTitle(t(5052));
    lblInst[0]->setText(t(5053));
    lblInst[1]->setText(t(5054));
    lblInst[2]->setText(t(5055));
    lblInst[6]->setText(t(5056));
    lblInst[8]->setText(t(5060));
}

void InstrumentsPanel::LayoutPanel(const TwipRect& panel)
{
    InstrumentsInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.CenterWidth = WidthTw(fraInstCeneter);
    in.CenterHeight = HeightTw(fraInstCeneter);
    in.BumpFunction = Context.Instrument().BumpFunction();
    in.Language = LoadResText(101);
    in.InstCols = vfgInst->Cols();
    in.BumpCols = vfgBump->Cols();
    in.SensorCols = vfgInstSensor->Cols();
    // The grid's present place goes in, so that a pass that hides it can still compute column
    // widths from the width it kept.
    in.LastBump = RectTw(vfgBump);
    const InstrumentsGeometry g = LayoutInstrumentsPanel(in);

    MoveTw(fraInst, g.Status);
    MoveTwPos(fraInstCeneter, g.Center.Left, g.Center.Top);
    MoveTw(vfgInst, g.Inst);
    // A hidden bump grid is not moved; its old rectangle serves as LastBump in the next pass.
    if (g.BumpVisible)
        MoveTw(vfgBump, g.Bump);
    vfgBump->setVisible(g.BumpVisible);
    ApplyColumnWidths(vfgInst, g.InstWidths);
    ApplyColumnWidths(vfgBump, g.BumpWidths);
    MoveTw(vfgInstSensor, g.Sensor);
    ApplyColumnWidths(vfgInstSensor, g.SensorWidths);
}

void InstrumentsPanel::Fill() { ShowInstrumentInfo(Context.Instrument()); }
