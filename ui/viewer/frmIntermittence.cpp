/*
 * Shows one alarm trend in a modal window as a table or a graph, with print, export and summary
 * commands. ShowTrendViewer stores the request, builds the dialog and calls Load, which sizes the
 * window, applies the view settings handed over and reads the log through OpenTrendView; the
 * dialog runs if that left no load error. The loaded clsAlarm then feeds the table, the graph,
 * printing and export alike. LayoutPass collects the state of the controls, gets rectangles from
 * LayoutTrendView and applies them, so it has to run after a change of view or of the summary's
 * visibility.
 */
#include "frmIntermittence.h"

#include "AlarmTrendGrids.h"
#include "BrowseText.h"
#include "DateFormat.h"
#include "DueDates.h"
#include "GasTable.h"
#include "Dialogs.h"
#include "ExportSave.h"
#include "FormBuild.h"
#include "PrintCommands.h"
#include "Globals.h"
#include "LogExport.h"
#include "ShellWidgets.h"
#include "Numeric.h"
#include "ResText.h"
#include "Settings.h"
#include "SettingsFontUi.h"
#include "SmallRoutinesUi.h"
#include "Language.h"
#include "Twips.h"
#include "TrendViewLayout.h"
#include "ValueCodes.h"
#include "clsAlarm.h"
#include "clsInstrument.h"
#include "PanelContext.h"
#include "uclZelGraph.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIODevice>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

// Written by ShowTrendViewer before the dialog is built and read in OpenTrendView, which therefore
// opens whatever was requested last.
TrendViewRequestRecord TrendViewRequest;
QString frmIntermittence::LastSavePath;
// While this is empty, the Print command calls PrintBrowsedLog itself.
std::function<void(const frmIntermittence::PrintRequest&)> frmIntermittence::PrintSeam;

namespace {

// Decimal places of the first gas, or 0 when ToInt16 yields no value.
int16_t decimalsOf(const clsAlarm& log)
{
    return ToInt16(log.GasListInfo(0, GasInfoItem::Point).toDouble()).value_or(0);
}

// Creates a named control owned by its parent through Qt. The size is given in twips; when it is
// left out, the control waits for LayoutPass to size it.
template <typename W> W* child(QWidget* parent, const QString& name, double w = 0, double h = 0)
{
    W* c = new W(parent);
    c->setObjectName(name);
    if (w > 0 && h > 0)
        c->resize(TwipsToPixelsX(w), TwipsToPixelsY(h));
    return c;
}

double twX(int px) { return PixelsToTwipsX(px); }
double twY(int px) { return PixelsToTwipsY(px); }

// With size false the control keeps its own width and height. That is required for rectangles in
// which the layout fills in just Left and Top, since their zero sizes would make the control
// vanish.
void place(QWidget* w, const TwipRect& r, bool size)
{
    if (size)
        w->setGeometry(TwipsRect(r.Left, r.Top, r.Width, r.Height));
    else
        w->move(TwipsToPixelsX(r.Left), TwipsToPixelsY(r.Top));
}

} // namespace

// Only builds the controls; Load must follow before the window is shown. Main is a reference to
// the context's window, so that window has to outlive the viewer.
frmIntermittence::frmIntermittence(const TrendViewChoices& choices, PanelContext& context)
    : QDialog(&context.Window())
    , Choices(choices)
    , Main(context.Window())
{
    setObjectName(QStringLiteral("frmIntermittence"));
    setSizeGripEnabled(true);
    BuildControls();
}

// Defined here, where clsAlarm is a complete type, because the unique_ptr member has to delete it
// and the header merely declares the class.
frmIntermittence::~frmIntermittence() = default;

void frmIntermittence::BuildControls()
{
    fraMenu = child<ShellFrame>(this, QStringLiteral("fraMenu")); // drawn as the main window's frames
    QWidget* f = fraMenu;
    for (int i = 0; i < 2; ++i) {
        optBrowse[i] = child<QRadioButton>(f, form::indexed("optBrowse", i), 1000, 300);
        // The clicked signal comes from the user and not from setChecked, so Load and
        // OpenTrendView can set the buttons without running this handler. With toggled they would
        // trigger it halfway through loading.
        connect(optBrowse[i], &QRadioButton::clicked, this, [this, i] { optBrowse_Click(i); });
    }
    chkEvent = child<QCheckBox>(f, QStringLiteral("chkEvent"), 1500, 300);
    chkEvent->hide(); // never shown in the viewer
    vfgSummary = child<FlexGrid>(f, QStringLiteral("vfgSummary"));
    vfgSummary->hide();
    vfgBrowse = child<FlexGrid>(f, QStringLiteral("vfgBrowse"));
    zelGraph = child<uclZelGraph>(f, QStringLiteral("zelGraph"));
    const double checkWidths[7] = { 1815, 1875, 1995, 2415, 2415, 1515, 1092 };
    for (int i = 0; i < 7; ++i) {
        chkBrowse[i] = child<QCheckBox>(f, form::indexed("chkBrowse", i), checkWidths[i], 252);
        connect(chkBrowse[i], &QCheckBox::clicked, this, [this, i] { chkBrowse_Click(i); });
    }
    chkBrowse[4]->setText(QStringLiteral("Temp"));
    // An alarm trend has one gas: no channel stands behind boxes 1 to 4.
    for (int i = 1; i <= 4; ++i)
        chkBrowse[i]->hide();
    lblTitle1 = child<QLabel>(f, form::indexed("lblTitle", 1));
    cmbBrowse = child<QComboBox>(f, QStringLiteral("cmbBrowse"), 1452, 345);
    // The activated signal likewise reports the user's choice alone, so refilling the list in
    // BuildTrendViewGraph does not change the zoom through this handler.
    connect(cmbBrowse, &QComboBox::activated, this, [this] { cmbBrowse_Click(); });
    for (int i = 0; i < 5; ++i) {
        cmdBrowse[i] = child<QPushButton>(f, form::indexed("cmdBrowse", i), 1200, 300);
        connect(cmdBrowse[i], &QPushButton::clicked, this, [this, i] { cmdBrowse_Click(i); });
    }
    cmdBrowse[1]->hide(); // "To clipboard" is not offered here
}

// Prepares the whole window before it is shown. The order counts: fonts come before the label is
// sized to its text, the size and screen before the first layout, and the layout before
// OpenTrendView fills the table.
void frmIntermittence::Load()
{
    // 1. fonts; the frame bold
    const QFont base = SettingsFontAsQFont(font());
    for (QWidget* w : findChildren<QWidget*>()) {
        QFont ft = w->font();
        ApplyFont(ft, base);
        w->setFont(ft);
    }
    QFont bold = fraMenu->font();
    bold.setBold(true);
    fraMenu->setFont(bold);
    // Qt passes a parent's font on to its children, so the bold set on the frame would reach the
    // controls inside. Setting the weight on them explicitly gives them back the weight of the
    // configured font.
    for (QWidget* w : fraMenu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont ft = w->font();
        ft.setBold(base.bold());
        w->setFont(ft);
    }
    // 2. caption
    const QString part = LoadResText(101) == QLatin1String("JP") ? QStringLiteral("40020") : QStringLiteral("40021");
    setWindowTitle(LoadResText(5001) + QStringLiteral(" [P.No.") + part + QLatin1Char(']'));
    // 3. - 5. size, summary; placed a title bar's height below and right of
    // the main window, so the two are told apart and the main window's
    // command strip stays in sight; kept on the screen
    vfgSummary->setVisible(Choices.SummaryShown);
    // Outer height minus inner height is what the frame adds, title bar included. The floor of 32
    // pixels keeps an offset even when the window system reports no frame.
    const int step = std::max(32, Main.frameGeometry().height() - Main.height());
    QRect place(Main.frameGeometry().topLeft() + QPoint(step, step), Main.size());
    const QScreen* screen = Main.screen() ? Main.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        const QSize frame = Main.frameGeometry().size() - Main.size();
        // QRect's right() is left + width - 1, hence the + 1. On a screen 1920 wide starting at 0,
        // with a left edge of 100 and a frame adding 16, the width is limited to 1920 - 100 - 16 =
        // 1804.
        place.setWidth(std::max(minimumWidth(), std::min(place.width(), avail.right() + 1 - place.left() - frame.width())));
        place.setHeight(
            std::max(minimumHeight(), std::min(place.height(), avail.bottom() + 1 - place.top() - frame.height())));
    }
    resize(place.size());
    move(place.topLeft());
    // Stays null when no screen was found; KeepOnScreen then does nothing and LayoutPass applies
    // the full least size.
    m_placedOn = screen;
    // 6. texts
    fraMenu->setTitle(LoadResText(5151));
    optBrowse[0]->setText(LoadResText(5152));
    optBrowse[1]->setText(LoadResText(5153));
    for (int i = 0; i < 4; ++i)
        chkBrowse[i]->setText(DefaultInstrument().GasName(i));
    chkBrowse[5]->setText(LoadResText(5154));
    chkBrowse[6]->setText(LoadResText(5155));
    lblTitle1->setText(LoadResText(5156));
    lblTitle1->adjustSize();
    const int commandTexts[5] = { 5161, 5157, 5158, 5159, 9101 };
    for (int i = 0; i < 5; ++i)
        cmdBrowse[i]->setText(LoadResText(commandTexts[i]));
    chkEvent->setText(LoadResText(5160));
    // 7. - 9. the view handed over, set without running any handler
    vfgBrowse->setVisible(Choices.Table);
    const bool graph = Choices.Graph;
    zelGraph->setVisible(graph);
    lblTitle1->setVisible(graph);
    cmbBrowse->setVisible(graph);
    for (int i = 0; i < 7; ++i)
        chkBrowse[i]->setChecked(Choices.Checks[i]);
    optBrowse[0]->setChecked(Choices.Table);
    optBrowse[1]->setChecked(graph);
    // Qt holds back a hidden window's resize until it shows: lay the window
    // out now, so the table is filled and centred at its real size.
    LayoutPass();
    // Comes after the layout because LayoutPass may just have enlarged the window beyond the space
    // worked out above.
    KeepOnScreen();
    // 10. - 11.
    OpenTrendView();
    // Asks the button rather than Choices, because OpenTrendView falls back to Table when the
    // trend is too short for a graph. The handler then shows the right view, sets the icon and
    // lays out again.
    optBrowse_Click(optBrowse[1]->isChecked() ? 1 : 0);
}

// Runs twice: from Load with the main window's frame as an estimate, and once more after showing,
// when the real frame can be measured.
void frmIntermittence::KeepOnScreen()
{
    // the layout may have grown the window to its least size: moved back
    // (up or left, never past the screen's edge) so the whole of it shows
    if (!m_placedOn)
        return;
    const QRect avail = m_placedOn->availableGeometry();
    // the window's own frame once it shows, the main window's before
    const QSize frame = isVisible() ? frameGeometry().size() - size() : Main.frameGeometry().size() - Main.size();
    const QRect fit = FitOnScreen(QRect(pos(), size()), frame, avail);
    if (fit.size() != size())
        resize(fit.size());
    move(fit.topLeft());
}

// Example: a screen of 1920 x 1040 at 0,0, a frame adding 16 x 39 and a window of 1200 x 800
// placed at 1000,500. The size fits, the outer size is 1216 x 839, and the window moves to 1920 -
// 1216 = 704 and 1040 - 839 = 201. The max is applied last, so the left and top edges win if both
// sides cannot be met.
QRect frmIntermittence::FitOnScreen(const QRect& placed, const QSize& frame, const QRect& avail)
{
    // never taller or wider than the screen, whatever its least size
    const QSize size = placed.size().boundedTo(avail.size() - frame);
    const QSize outer = size + frame;
    const int x = std::max(avail.left(), std::min(placed.x(), avail.right() + 1 - outer.width()));
    const int y = std::max(avail.top(), std::min(placed.y(), avail.bottom() + 1 - outer.height()));
    return QRect(QPoint(x, y), size);
}

// The zero timer defers the correction until control is back in the event loop. Having this as its
// context, it is dropped if the dialog is destroyed first.
void frmIntermittence::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // the window manager's frame is known only now: kept whole on the screen
    QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
}

// Reloads the requested alarm and fills the views from it, with the frame hidden meanwhile so that
// half-filled controls do not show. A failed reload does not return early: the message is kept in
// m_loadError, and the rest runs on what the object then holds.
void frmIntermittence::OpenTrendView()
{
    fraMenu->hide();
    for (int i = 0; i < 4; ++i)
        chkBrowse[i]->setChecked(Choices.Checks[i]);
    ViewKind = TrendViewRequest.Kind;
    // The object is created on the first call and reused afterwards, so it is cleared before the
    // new SeqNo is set.
    if (!m_viewAlarm)
        m_viewAlarm = std::make_unique<clsAlarm>();
    m_viewAlarm->ClearDatas();
    for (int i = 0; i < 4; ++i)
        cmdBrowse[i]->setEnabled(true);
    chkEvent->setEnabled(false);
    m_viewAlarm->setSeqNo(TrendViewRequest.SeqNo);
    m_loadError.clear();
    if (!m_viewAlarm->ReLoad()) {
        m_loadError = m_viewAlarm->LastError();
        // The error must not stay empty after a failure, since ShowTrendViewer takes an empty text
        // for success; the SeqNo stands in for a missing message.
        if (m_loadError.isEmpty())
            m_loadError = QString::number(TrendViewRequest.SeqNo);
        // A missing or refused trend file says itself what and why; anything
        // else came from the database.
        if (!m_viewAlarm->TrendFileFault())
            m_loadError = LoadResText(22001, m_loadError);
    }
    // A sampling value of 2 selects text 5624 here and the Interval pictures in optBrowse_Click;
    // other values select text 5625 and the Alarm pictures.
    const int sampling = m_viewAlarm->GasBaseInfo(BaseInfoItem::Sampling).toInt();
    // titled by its log: beside the main window it is told apart by its name
    const QString name = m_loadError.isEmpty() ? m_viewAlarm->GasBaseInfo(BaseInfoItem::Names).toString() : QString();
    if (!name.isEmpty())
        setWindowTitle(name + QStringLiteral(" - ") + LoadResText(sampling == 2 ? 5624 : 5625) + QStringLiteral(" - ")
                       + LoadResText(5001).simplified());
    fraMenu->setTitle(LoadResText(5151) + QLatin1Char('(') + LoadResText(sampling == 2 ? 5624 : 5625)
        + QLatin1Char(')'));
    optBrowse[1]->setToolTip(QString());
    // A graph takes at least five rows. With four, the Graph button is disabled and Table is
    // selected, even if the caller asked for Graph.
    if (m_viewAlarm->DataCount() >= 5) {
        optBrowse[1]->setEnabled(true);
        BuildTrendViewTable();
        BuildTrendViewGraph();
    } else {
        optBrowse[0]->setChecked(true);
        optBrowse[1]->setEnabled(false);
        // says why, as the Log Browse panel does
        int readings = 0;
        // Rows without a reading are left out, so the number handed to NoGraphReason can be lower
        // than DataCount.
        for (int16_t i = 0; i < m_viewAlarm->DataCount(); ++i)
            readings += m_viewAlarm->value(0, i) > ValueCode::NoValue ? 1 : 0;
        optBrowse[1]->setToolTip(NoGraphReason(readings));
        fraMenu->setTitle(fraMenu->title() + QStringLiteral("  [") + NoGraphReason(readings, true) + u']');
        BuildTrendViewTable();
    }
    fraMenu->show();
}

void frmIntermittence::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    LayoutPass();
}

// Brings the window up to its least size, then reads the controls, computes the geometry and
// applies it. Sizes go to LayoutTrendView in twips and are turned back into pixels by place.
void frmIntermittence::LayoutPass()
{
    if (isMinimized() || m_inLayout)
        return;
    // the outer size never below 11640 x 8250
    const QSize outer = frameGeometry().size();
    int minW = TwipsToPixelsX(MinWindowWidth), minH = TwipsToPixelsY(MinWindowHeight);
    if (m_placedOn) { // a small screen holds the window whole rather than its least size
        minW = std::min(minW, m_placedOn->availableGeometry().width());
        minH = std::min(minH, m_placedOn->availableGeometry().height());
    }
    // Only the missing part is added to the inner size: an outer width of 700 against a least
    // width of 776 adds 76. The resize can raise resizeEvent at once, and m_inLayout stops that
    // nested pass.
    if (outer.width() < minW || outer.height() < minH) {
        m_inLayout = true;
        resize(width() + std::max(0, minW - outer.width()), height() + std::max(0, minH - outer.height()));
        m_inLayout = false;
    }
    TrendViewInput in;
    in.InnerWidth = twX(width());
    in.InnerHeight = twY(height());
    in.Graph = optBrowse[1]->isChecked();
    // Tests isHidden because isVisible is false for a child as long as its window is not shown.
    // The pass that Load runs would otherwise leave out the summary.
    in.SummaryVisible = !vfgSummary->isHidden();
    in.OptionWidth = twX(optBrowse[0]->width());
    in.OptionHeight = twY(optBrowse[0]->height());
    in.EventWidth = twX(chkEvent->width());
    in.EventHeight = twY(chkEvent->height());
    in.CheckHeight = twY(chkBrowse[0]->height());
    in.ZoomLabelWidth = twX(lblTitle1->width());
    in.BrowseCols = vfgBrowse->Cols();
    in.SummaryCols = vfgSummary->Cols();
    const TrendViewGeometry g = LayoutTrendView(in);

    // This pass hides the boxes but does not bring them back; BuildTrendViewGraph shows the ones
    // that apply when Graph is chosen.
    if (g.HideChecks)
        for (QCheckBox* c : chkBrowse)
            c->hide();
    lblTitle1->setVisible(g.ZoomVisible);
    cmbBrowse->setVisible(g.ZoomVisible);
    place(fraMenu, g.Frame, true);
    place(optBrowse[0], g.Options[0], false);
    place(optBrowse[1], g.Options[1], false);
    place(chkEvent, g.Event, false);
    if (in.SummaryVisible)
        place(vfgSummary, g.Summary, true);
    place(vfgBrowse, g.Browse, true);
    place(zelGraph, g.Graph, true);
    for (int i = 0; i < 7; ++i)
        place(chkBrowse[i], g.Checks[i], false);
    place(lblTitle1, g.ZoomLabel, false);
    place(cmbBrowse, g.Zoom, false);
    // Button 1 is hidden and gets no rectangle from the layout, so it is left out.
    for (int i : { 0, 2, 3, 4 })
        place(cmdBrowse[i], g.Commands[i], true);
    // A width without a value leaves that column as it is, which is also how the summary columns
    // stay untouched while the summary is hidden.
    for (size_t c = 0; c < g.BrowseWidths.size(); ++c)
        if (g.BrowseWidths[c])
            vfgBrowse->setColWidth(static_cast<int>(c), *g.BrowseWidths[c]);
    for (size_t c = 0; c < g.SummaryWidths.size(); ++c)
        if (g.SummaryWidths[c])
            vfgSummary->setColWidth(static_cast<int>(c), *g.SummaryWidths[c]);
}

// Fills the summary and the table from the loaded alarm, with drawing off so the grids do not
// repaint during the fill. OpenTrendView calls this even when Graph is chosen, which is why
// switching to Table later just shows the grid. Override cursors stack in Qt, so the one set here
// needs its own restore.
void frmIntermittence::BuildTrendViewTable()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    vfgSummary->setRedraw(false);
    FillAlarmTrendSummary(vfgSummary, *m_viewAlarm);
    vfgSummary->setRedraw(true);
    vfgBrowse->setRedraw(false);
    FillAlarmTrendTable(vfgBrowse, *m_viewAlarm);
    vfgBrowse->setRedraw(true);
    // scrolled again now that the rows are drawn: the alarm row in the middle
    CentreAlarmRow(vfgBrowse);
    vfgBrowse->Refresh();
    QApplication::restoreOverrideCursor();
}

// Clears the graph and draws the first gas as its single curve. It runs on opening and again at
// each switch to Graph, so the zoom and the box of the gas start afresh. It reads the times of
// rows 0 and n - 1 and so needs at least one row, which the five-row limit in OpenTrendView
// provides.
void frmIntermittence::BuildTrendViewGraph()
{
    const clsAlarm& log = *m_viewAlarm;
    uclZelGraph* g = zelGraph;
    g->Clear();
    g->setCursorVisible(chkBrowse[6]->isChecked());
    QFont gf = g->font();
    gf.setBold(true);
    g->setFont(gf);

    const int16_t decimals = decimalsOf(log);
    const float fullScale = log.GasListInfo(0, GasInfoItem::FullScale).toFloat();
    const bool enabled = log.GasListInfo(0, GasInfoItem::Enable).toBool();
    const double ratio = log.GasListInfo(0, GasInfoItem::Ratio).toDouble();
    const double fifthFullScale = log.GasListInfo(4, GasInfoItem::FullScale).toDouble();
    chkBrowse[0]->setText(GetGasTitle(&log, 0));
    QPalette pal = chkBrowse[0]->palette();
    pal.setColor(QPalette::WindowText, ColorFromVb(GasColors[0]));
    chkBrowse[0]->setPalette(pal);
    g->AddSample(log.GasListInfo(0, GasInfoItem::Name).toString(), GasColors[0],
        QStringLiteral("#") + GetDecimalFormat(decimals), fullScale);
    g->setEventVisible(0, chkBrowse[5]->isChecked());

    g->setTitleTop(LoadResText(5602, log.GasBaseInfo(BaseInfoItem::Names).toString()) + QStringLiteral(" - ")
        + LoadResText(5625));
    const int16_t n = log.DataCount();
    g->setTitleBottom(GraphPeriodTitle(log.DateTimes(0), log.DateTimes(n - 1), QString()));
    g->setFormatX(QStringLiteral("hh:nn:ss"));

    // A text that is no number, or a ratio of 0, has no point to draw.
    auto asPoint = [](const QString& text) {
        // Points are parsed back from the formatted text, so the curve follows the value as
        // printed and not the raw float.
        const auto v = NumberFromText(text);
        return v ? static_cast<float>(*v) : uclZelGraph::NoValue();
    };
    for (int16_t i = 0; i < n; ++i) {
        g->setValueX(i, log.DateTimes(i));
        const float v = log.value(0, i);
        float point;
        bool over = false;
        // At or above full scale the fifth value is tried first. If it is above 0 and within its
        // own full scale, it is converted: 2.5 with a ratio of 50 gives 2.5 * 1000000 / 50 =
        // 50000. Otherwise the point is held at full scale, and the over flag is set if
        // CheckOverRange says OVER.
        if (v >= fullScale && enabled) {
            const double w = log.value(4, i);
            if (w > 0 && w <= fifthFullScale) {
                point = ratio != 0 ? static_cast<float>(w * 1000000.0 / ratio) : uclZelGraph::NoValue();
            } else {
                point = asPoint(FormatGasValue(fullScale, decimals));
                // the readout says OVER where the table does
                over = CheckOverRange(FormatGasValue(v, decimals), fullScale) == QLatin1String("OVER");
            }
        } else if (static_cast<double>(v) > -101.0) {
            // Moderate negative readings are drawn too: -5 gets a point, while -101 and anything
            // below leave a gap.
            point = asPoint(FormatGasValue(v, decimals));
        } else {
            point = uclZelGraph::NoValue();
        }
        g->setValueY(0, i, point);
        g->setValueOver(0, i, over);
    }
    g->setSampleCount(n);
    // The Enable setting of the gas decides this box whenever the graph is built, replacing the
    // handed-over choice and earlier clicks.
    chkBrowse[0]->setChecked(enabled);
    chkBrowse[0]->setVisible(enabled);
    g->setSampleVisible(0, enabled);
    // LayoutPass hid these boxes if Table was showing, so they have to be shown again here.
    if (optBrowse[1]->isChecked()) {
        chkBrowse[5]->show();
        chkBrowse[6]->show();
    }
    // A trend that stops before the alarm moment gets no flag. Event number 1000 is kept apart
    // from the numbers of the curves, so chkBrowse_Click can switch it through box 5 alone.
    if (n > kAlarmMomentRow) {
        g->setEventFlag(1000, kAlarmMomentRow - 1, QStringLiteral("Alarm"));
        g->setEventVisible(1000, chkBrowse[5]->isChecked());
    }
    cmbBrowse->clear();
    cmbBrowse->addItem(QStringLiteral("1"));
    const int16_t count = g->SampleCount();
    // A factor is offered when the reading count exceeds ten times its value: 120 readings give 1,
    // 3, 5 and 10, but not 20.
    const std::pair<int, const char*> zooms[] = { { 30, "3" }, { 50, "5" }, { 100, "10" }, { 200, "20" },
        { 300, "30" }, { 500, "50" } };
    for (const auto& [above, item] : zooms)
        if (count > above)
            cmbBrowse->addItem(QLatin1String(item));
    cmbBrowse->setCurrentIndex(0);
    // Selecting the first entry does not run cmbBrowse_Click, so the graph's zoom is set to match
    // it here.
    g->setZoom(1);
    g->setMinX(0);
    g->setMaxX(0);
    g->setMinY(0);
    g->setMaxY(0);
    g->Refresh();
}

// Does nothing in Table view. In Graph view it also gives the graph the keyboard focus, which the
// clicked control may have taken.
void frmIntermittence::RefreshGraphIfShown()
{
    if (!zelGraph->isHidden()) {
        zelGraph->Refresh();
        zelGraph->setFocus();
    }
}

void frmIntermittence::chkBrowse_Click(int index)
{
    const bool on = chkBrowse[index]->isChecked();
    if (index <= 4) {
        zelGraph->setSampleVisible(index, on);
        // Event marks of a gas need both its own box and box 5 to be on.
        zelGraph->setEventVisible(index, on && chkBrowse[5]->isChecked());
    } else if (index == 5) {
        for (int c = 0; c < zelGraph->SampleDataCount(); ++c)
            zelGraph->setEventVisible(c, on);
        zelGraph->setEventVisible(1000, on);
    } else {
        zelGraph->setCursorVisible(on);
    }
    RefreshGraphIfShown();
}

void frmIntermittence::cmbBrowse_Click()
{
    // A text that does not convert falls back to a zoom of 1.
    zelGraph->setZoom(ToInt16(cmbBrowse->currentText().toDouble()).value_or(1));
    RefreshGraphIfShown();
}

// The argument is ignored and the state of the buttons decides, so they must be set before a call.
// The graph is rebuilt on each switch to it, while the table is shown as it was filled. LayoutPass
// comes last because the choice of view decides whether the boxes and the zoom list show.
void frmIntermittence::optBrowse_Click(int)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool interval = m_viewAlarm && m_viewAlarm->GasBaseInfo(BaseInfoItem::Sampling).toInt() == 2;
    QString picture;
    if (optBrowse[0]->isChecked()) {
        zelGraph->hide();
        vfgBrowse->show();
        picture = QLatin1String(interval ? "IntervalG" : "AlarmG");
    } else {
        vfgBrowse->hide();
        zelGraph->show();
        if (m_viewAlarm)
            BuildTrendViewGraph();
        picture = QLatin1String(interval ? "Interval0" : "Alarm0");
    }
    setWindowIcon(QIcon(MarkPicture(picture)));
    LayoutPass();
    QApplication::restoreOverrideCursor();
}

void frmIntermittence::cmdBrowse_Click(int index)
{
    switch (index) {
    case 0: {
        PrintRequest r;
        r.PrintType = optBrowse[0]->isChecked() ? 0 : -1;
        r.DataType = ViewKind;
        r.SeqNo = 0;
        // The alarm is lent and stays owned by the viewer, so the receiver must not delete it or
        // keep it beyond the dialog's life.
        r.AlarmData = m_viewAlarm.get();
        r.frmObj = this;
        if (PrintSeam) {
            PrintSeam(r);
        } else {
            BrowsedLogs logs;
            logs.Alarm = m_viewAlarm.get();
            PrintBrowsedLog(this, r.DataType, r.SeqNo, r.PrintType == 0, logs);
        }
        break;
    }
    case 2: ExportCommand(); break;
    case 3:
        // The summary takes 30 percent of the frame's height from the table and graph, so toggling
        // it needs a new layout.
        vfgSummary->setVisible(vfgSummary->isHidden());
        LayoutPass();
        break;
    // Ends the modal loop and returns directly, as a closing window needs no graph refresh.
    case 4: done(QDialog::Accepted); return;
    default: return;
    }
    RefreshGraphIfShown();
}

// Exports what is on view: text when Table is chosen, otherwise the graph's picture as a bitmap.
// The job carries a write callback that works on the device handed to it, so choosing and opening
// the file stays with RunExportSave.
void frmIntermittence::ExportCommand()
{
    if (!m_viewAlarm)
        return;
    // The same save step as the browse panel's, with the viewer's own last path.
    const bool text = optBrowse[0] && optBrowse[0]->isChecked();
    ExportSaveJob job;
    job.parent = this;
    // Points at a static member, so the path outlasts this dialog and is there for the next
    // viewer.
    job.lastSavePath = &LastSavePath;
    job.startDir = StartDir;
    job.bitmap = !text;
    job.quiet = true; // the viewer shows no progress window and keeps BusyState
    job.filterList = LoadResText(text ? 5703 : 5712);
    if (text) {
        job.write = [this](QIODevice& out, int index, QString& error, const ExportStep&) {
            // Filter 2 separates the columns with tabs, the others with commas.
            const QString sep = index == 2 ? QStringLiteral("\t") : QStringLiteral(",");
            const QByteArray bytes
                = PeopleTextMark() + (ExportTrendViewData(sep, index) + QStringLiteral("\r\n")).toUtf8();
            // Comparing the written count with the full size catches a partial write as well as an
            // outright failure.
            if (out.write(bytes) != bytes.size()) {
                error = out.errorString();
                return false;
            }
            return true;
        };
    } else {
        job.write = [this](QIODevice& out, int, QString& error, const ExportStep&) {
            QImageWriter writer(&out, "BMP");
            if (!zelGraph || !writer.write(zelGraph->Picture())) {
                error = writer.errorString();
                return false;
            }
            return true;
        };
    }
    RunExportSave(job);
}

// Works from the loaded alarm rather than from the grid, and lends it to a LogExport that lives
// for this call.
QString frmIntermittence::ExportTrendViewData(const QString& s, int filterIndex) const
{
    // The export format of the Log Browse panel, for the same alarm trend.
    LogExport ex;
    ex.Selection.type = LogType::AlarmTrend;
    ex.FilterIndex = filterIndex;
    ex.Alarm = m_viewAlarm.get();
    return ex.ExportLogData(s, nullptr);
}

void ShowTrendViewer(const TrendViewChoices& choices, PanelContext& context, int32_t seqNo, double eventDate)
{
    // Must be set before Load, which reads it through OpenTrendView.
    TrendViewRequest = { seqNo, 2, eventDate };
    frmIntermittence viewer(choices, context);
    viewer.Load();
    // On a failed load the dialog is never shown, so the message box is placed over the main
    // window instead.
    if (!viewer.LoadError().isEmpty()) {
        AppDialogs().MsgBox(&context.Window(), viewer.LoadError(), int(vbExclamation),
            LoadResText(5163));
        return;
    }
    viewer.exec();
}
