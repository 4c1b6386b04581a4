// The Data panel's controls as the form design has them, their captions and
// their places.
#include "LogLibrary.h"

#include "FormBuild.h"
#include "Globals.h"
#include "LogLibraryLayout.h"
#include "PanelContext.h"
#include "ResText.h"
#include "ShellWidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QTreeView>

using namespace form;

void LogLibrary::BuildControls()
{
    tvwLog = make<QTreeView>(this, QStringLiteral("tvwLog"));
    tvwLog->setHeaderHidden(true);
    fraLog = frame(this, QStringLiteral("fraLog"));
    fraLogCenter = frame(fraLog, QStringLiteral("fraLogCenter"), true);
    SizeTw(fraLogCenter, 2655, 975);
    for (int i = 0; i < 3; ++i)
        chkLog[i] = placed<QCheckBox>(fraLogCenter, indexed("chkLog", i), 0, 300.0 * i, 2655, 255);
    lvwLog = make<QTreeView>(this, QStringLiteral("lvwLog"));
    lvwLog->setRootIsDecorated(false);
    // Columns fit the texts in view (see SetColumns), not a thousand rows of a long folder.
    lvwLog->header()->setResizeContentsPrecision(0);
    vfgLog = grid(this, QStringLiteral("vfgLog"), 2);
    ShowScrollThumbs(tvwLog);
    ShowScrollThumbs(lvwLog);
    cmdDetail = make<WrapButton>(this, QStringLiteral("cmdDetail"));
    cmdLogInst = make<WrapButton>(this, QStringLiteral("cmdLogInst"));
    cmdLogInst->hide();
    chkRawData = placed<QCheckBox>(this, QStringLiteral("chkRawData"), 0, 0, 1215, 465);
    chkRawData->setText(QStringLiteral("Export Raw Data"));
    chkRawData->hide();
    // The Log Browse panel's Export follows the box.
    connect(chkRawData, &QAbstractButton::toggled, this, [this] { ExportRawData = chkRawData->isChecked(); });
    mnuDelete = new QAction(this);
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
}

LogLibrary::~LogLibrary()
{
    // The controls go while the panel is whole: its filters and handlers
    // must not see them go through a half-destroyed panel.
    tvwLog->viewport()->removeEventFilter(this);
    lvwLog->viewport()->removeEventFilter(this);
    lvwLog->removeEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
}

void LogLibrary::SetCaptions()
{
    auto t = [](int id) { return LoadResText(id); };
    setTitle(t(5101));
    chkLog[0]->setText(t(5102));
    chkLog[1]->setText(t(5104));
    chkLog[2]->setText(t(5103));
    cmdDetail->setText(t(5005));
    cmdLogInst->setText(t(5025));
    mnuDelete->setText(t(22902));
}

void LogLibrary::LayoutPanel(const TwipRect& panel)
{
    DataInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.CenterWidth = WidthTw(fraLogCenter);
    in.CenterHeight = HeightTw(fraLogCenter);
    in.Language = LoadResText(101);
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

void LogLibrary::InitDefaults() { chkRawData->setVisible(DebugMode); }

bool LogLibrary::LogGrouping(int i) const { return i >= 0 && i < 3 && chkLog[i]->isChecked(); }

void LogLibrary::SetLogGrouping(int i, bool on)
{
    if (i >= 0 && i < 3)
        chkLog[i]->setChecked(on);
}

void LogLibrary::Fill()
{
    // the Data button waits for the tree: a second click starts nothing
    Context.EnableStripButton(2, false);
    // what was stored meanwhile shows in the list left open
    RebuildKeepingList();
    RefreshLogViews();
    Context.EnableStripButton(2, true);
}

void LogLibrary::Shown() { lvwLog->setFocus(); }
