/*
 * Turns mouse input over the browsed log into a search for the alarm trend stored at an event's
 * moment. Graph input comes in through signals of zelGraph, table input through an event filter on
 * the grid's viewport. On each side press and hover share one hit test, GraphMarkAt or
 * TableCellAt, so the picture cursor follows the same test as the press. Both presses end in
 * LookUp, which takes the log from the panel's current Selection and hands a match to OpenViewer.
 */
#include "EventMarkLookup.h"

#include "Database.h"
#include "Dialogs.h"
#include "Globals.h"
#include "LogRecord.h"
#include "FlexGrid.h"
#include "Numeric.h"
#include "ResText.h"
#include "TrendLookup.h"
#include "frmIntermittence.h"
#include "LogBrowse.h"
#include "PanelContext.h"
#include "uclZelGraph.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSqlQuery>

#include <cmath>

namespace {

QString storedSerialNo(int32_t seqNo)
{
    // A connection that does not open, a failed query and a missing row all come back as the same
    // empty string.
    DbConnection conn;
    if (!conn.isOpen())
        return {};
    QSqlQuery q(conn.db());
    q.prepare(QStringLiteral("Select SerialNo From Log_Head Where SeqNo = ?"));
    q.addBindValue(seqNo);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

QCursor pictureCursor(const QLabel* picture)
{
    return picture ? QCursor(picture->pixmap()) : QCursor(Qt::ArrowCursor);
}

} // namespace

// The graph and table must exist by now because they are hooked up here; LogBrowse creates this
// object at the end of its constructor, after BuildControls.
EventMarkLookup::EventMarkLookup(LogBrowse& panel, PanelContext& context)
    : QObject(&panel)
    , Panel(panel)
    , Context(context)
{
    // Selection is read at each call, not captured, so one object serves every log opened later in
    // the panel.
    BrowsedSerialNo = [this] { return storedSerialNo(Panel.Selection.seqNo); };
    OpenViewer = [this](int32_t seqNo, double date) { ShowTrendViewer(Panel.ViewerChoices(), Context, seqNo, date); };
    connect(Panel.zelGraph, &uclZelGraph::MouseDown, this,
        [this](int16_t&, int16_t&, float& x, float& y) { GraphMouseDown(x, y); });
    connect(Panel.zelGraph, &uclZelGraph::MouseMove, this,
        [this](int16_t&, int16_t&, float& x, float& y) { GraphMouseMove(x, y); });
    Panel.vfgBrowse->viewport()->installEventFilter(this);
    // Without tracking, Qt sends moves only while a button is held, and hovering would not change
    // the cursor.
    Panel.vfgBrowse->viewport()->setMouseTracking(true);
}

bool EventMarkLookup::IsEventFlag(const QString& flag)
{
    return flag == QLatin1String("WARNING") || flag == QLatin1String("ALARM") || flag == QLatin1String("OVER");
}

bool EventMarkLookup::IsEventCellText(const QString& text)
{
    // Matches by prefix and case: "WARNING" and "WARN" both pass, "Warning" does not.
    return text.startsWith(QLatin1String("WARN")) || text.startsWith(QLatin1String("ALAR"))
        || text.startsWith(QLatin1String("OVER"));
}

bool EventMarkLookup::LookUp(double eventDate)
{
    QString error;
    const int32_t n = FindAlarmTrendAt(Panel.Selection.seqNo, BrowsedSerialNo(), eventDate, &error);
    // The error is tested before the number, so a failed search is not reported as no trend found.
    if (!error.isEmpty()) {
        AppDialogs().MsgBox(&Context.Window(), LoadResText(22001, error), int(vbExclamation), LoadResText(5163));
        return false;
    }
    if (n < 0) {
        AppDialogs().MsgBox(&Context.Window(), LoadResText(5162), int(vbInformation), LoadResText(5163));
        return false;
    }
    OpenViewer(n, eventDate);
    return true;
}

bool EventMarkLookup::GraphMarkAt(float x, float y, double& date)
{
    uclZelGraph* g = Panel.zelGraph;
    if (!Panel.chkBrowse[5]->isChecked())
        return false;
    QString flag;
    g->SearchEvent(g->xData(x), static_cast<int32_t>(RoundHalfEven(y)), date, flag);
    return IsEventFlag(flag);
}

void EventMarkLookup::GraphMouseDown(float x, float y)
{
    uclZelGraph* g = Panel.zelGraph;
    double date = 0;
    const bool events = Panel.chkBrowse[5]->isChecked();
    if (!GraphMarkAt(x, y, date)) {
        // With the box ticked, a press that misses leaves the pointer alone; unticked, it goes
        // back to the default.
        if (!events)
            g->setMousePointer(0);
        return;
    }
    g->setMousePointer(11); // hourglass
    LookUp(date);
    g->setMousePointer(0);
}

void EventMarkLookup::GraphMouseMove(float x, float y)
{
    uclZelGraph* g = Panel.zelGraph;
    double date = 0;
    if (GraphMarkAt(x, y, date)) {
        g->setMouseIcon(pictureCursor(Panel.Alarm0));
        g->setMousePointer(99);
    } else {
        g->setMousePointer(0);
    }
}

bool EventMarkLookup::TableCellAt(const QPoint& pos, int& row, int& col) const
{
    FlexGrid* t = Panel.vfgBrowse;
    const QModelIndex i = t->indexAt(pos);
    if (!i.isValid() || Panel.Selection.type != LogType::IntervalTrend)
        return false;
    row = t->RowOf(i); // the view's rows start under the caption row (and a long table's page)
    col = i.column();
    // Row 0 and column 0 never count, and event text needs a cell colour as well. The outputs may
    // be set even when the result is false.
    return row > 0 && col > 0 && t->CellBackColorAt(row, col).isValid()
        && IsEventCellText(t->TextMatrix(row, col));
}

void EventMarkLookup::TableMouseDown(int button, const QPoint& pos)
{
    if (button == 2)
        return;
    int row = 0, col = 0;
    if (!TableCellAt(pos, row, col))
        return;
    FlexGrid* t = Panel.vfgBrowse;
    // the row's date as the table keeps it, not read back from display text
    bool ok = false;
    const double date = t->RowData(row).toDouble(&ok);
    // A row without a usable date is ignored silently, before the wait cursor is set.
    if (!ok || date <= 0)
        return;
    t->viewport()->setCursor(Qt::WaitCursor);
    LookUp(date);
    t->viewport()->unsetCursor();
}

void EventMarkLookup::TableMouseMove(const QPoint& pos)
{
    int row = 0, col = 0;
    if (TableCellAt(pos, row, col))
        Panel.vfgBrowse->viewport()->setCursor(pictureCursor(Panel.AlarmG));
    else
        Panel.vfgBrowse->viewport()->unsetCursor();
}

bool EventMarkLookup::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Panel.vfgBrowse->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            // Any button but the right one is passed as 1, so a middle press also looks up.
            TableMouseDown(m->button() == Qt::RightButton ? 2 : 1, m->position().toPoint());
        } else if (e->type() == QEvent::MouseMove) {
            TableMouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
        }
    }
    // The base returns false, so the grid still handles the press or move itself.
    return QObject::eventFilter(watched, e);
}
