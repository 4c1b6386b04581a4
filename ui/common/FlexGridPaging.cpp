// The paging of a long FlexGrid: past PagedFrom rows the view holds only the
// rows in sight, its scroll bar runs over the whole table, and the selection
// and current cell are kept by data row so they stay with their rows as the
// page moves.
#include "FlexGrid.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <utility>

// ---- FlexGridModel ----

void FlexGridModel::setPage(int first, int count)
{
    first = count < 0 ? 0 : std::clamp(first, 0, std::max(0, m_rows - 1));
    if (count == m_page && first == m_first)
        return;
    if (count == m_page) {
        // the same rows of the view read other data rows
        m_first = first;
        Touch();
        return;
    }
    beginResetModel();
    m_first = first;
    m_page = count;
    endResetModel();
}

// ---- FlexGrid ----

namespace {
// Past this many rows a table is paged: the view's row header keeps one
// section per row it holds, and that grows with the log.
int g_pagedFrom = 100000;
} // namespace

void FlexGrid::setPagedFrom(int rows) { g_pagedFrom = rows; }
int FlexGrid::PagedFrom() { return g_pagedFrom; }

void FlexGrid::setRows(int n)
{
    // A long table is paged before its rows are laid out: the view never
    // holds them all.
    if (n != Rows())
        ForgetSelection(); // the view's is cleared with the rows
    if (n - 1 > g_pagedFrom && !m_model->Paged())
        SetPage(0, RowsInSight() + 1);
    m_model->setRows(n);
    FitPage();
}

int FlexGrid::RowsInSight() const
{
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

void FlexGrid::FitPage()
{
    const int data = Rows() - 1;
    if (data <= g_pagedFrom) {
        SetPage(0, -1);
        return;
    }
    // The rows wholly in sight: a page the view could scroll within would
    // be shifted by it.
    const int sight = RowsInSight();
    SetPage(std::clamp(m_model->PageFirst(), 0, std::max(0, data - sight)), sight);
    updateGeometries();
}

void FlexGrid::MovePage(int first) { verticalScrollBar()->setValue(first); }

void FlexGrid::SetPage(int first, int count)
{
    m_showing = true; // a new page's layout clears the view's selection
    m_model->setPage(first, count);
    m_showing = false;
    if (m_model->Paged())
        ShowSelection();
    else
        ForgetSelection();
}

void FlexGrid::ForgetSelection()
{
    m_selected.clear();
    m_selectedBefore.clear();
    m_currentRow = m_anchorRow = 0;
    m_extending = m_clearing = false;
}

namespace {
// The parts of r outside cut.
void CutOut(const QRect& r, const QRect& cut, QList<QRect>& out)
{
    const QRect in = r.intersected(cut);
    if (in.isEmpty()) {
        out << r;
        return;
    }
    if (r.top() < in.top())
        out << QRect(QPoint(r.left(), r.top()), QPoint(r.right(), in.top() - 1));
    if (in.bottom() < r.bottom())
        out << QRect(QPoint(r.left(), in.bottom() + 1), QPoint(r.right(), r.bottom()));
    if (r.left() < in.left())
        out << QRect(QPoint(r.left(), in.top()), QPoint(in.left() - 1, in.bottom()));
    if (in.right() < r.right())
        out << QRect(QPoint(in.right() + 1, in.top()), QPoint(r.right(), in.bottom()));
}
} // namespace

void FlexGrid::KeepSelection()
{
    if (m_showing || !m_model->Paged())
        return;
    // the view's selection stands for the page's rows; the rest stays
    // unless the user's command cleared all
    const int first = m_model->PageFirst() + 1;
    const int last = m_model->PageFirst() + m_model->rowCount();
    QList<QRect> kept;
    if (!m_clearing)
        for (const QRect& r : std::as_const(m_selected))
            CutOut(r, QRect(QPoint(r.left(), first), QPoint(r.right(), last)), kept);
    m_clearing = m_extending = false;
    const QItemSelection shown = selectionModel()->selection();
    for (const QItemSelectionRange& range : shown)
        kept << QRect(QPoint(range.left(), range.top() + first), QPoint(range.right(), range.bottom() + first));
    m_selected = kept;
}

void FlexGrid::ShowSelection()
{
    const int first = m_model->PageFirst() + 1;
    const int last = m_model->PageFirst() + m_model->rowCount();
    QItemSelection shown;
    for (const QRect& r : std::as_const(m_selected)) {
        const int top = std::max(r.top(), first), bottom = std::min(r.bottom(), last);
        const int left = std::max(r.left(), 0), right = std::min(r.right(), Cols() - 1);
        if (top <= bottom && left <= right)
            shown.merge(QItemSelection(m_model->index(top - first, left), m_model->index(bottom - first, right)),
                QItemSelectionModel::Select);
    }
    const QModelIndex current = m_currentRow >= first && m_currentRow <= last
        ? m_model->index(m_currentRow - first, m_currentCol)
        : QModelIndex();
    // re-showing the current cell must not scroll the view sideways
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    m_showing = true;
    selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_showing = false;
    setAutoScroll(autoScroll);
}

QItemSelectionModel::SelectionFlags FlexGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (m_model->Paged() && index.isValid() && command != QItemSelectionModel::NoUpdate
        && !(command & QItemSelectionModel::Current)) {
        // a new start: a later shift-extension reaches from here
        m_anchorRow = RowOf(index);
        m_anchorCol = index.column();
        m_extending = false;
        m_clearing = command.testFlag(QItemSelectionModel::Clear);
    }
    return command;
}

void FlexGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // the view's own start is a place on the page, gone when the page
    // moved: an extension runs from the start's data row to the point
    const QModelIndex end = indexAt(rect.bottomRight());
    if (!m_model->Paged() || !(command & QItemSelectionModel::Current) || m_anchorRow <= 0 || !end.isValid()) {
        QTableView::setSelection(rect, command);
        return;
    }
    if (!m_extending) {
        m_selectedBefore = m_selected;
        m_extending = true;
    }
    const int endRow = RowOf(end);
    QRect span(QPoint(std::min(m_anchorCol, end.column()), std::min(m_anchorRow, endRow)),
        QPoint(std::max(m_anchorCol, end.column()), std::max(m_anchorRow, endRow)));
    if (command & QItemSelectionModel::Rows || selectionBehavior() == SelectRows) {
        span.setLeft(0);
        span.setRight(Cols() - 1);
    }
    QList<QRect> selected;
    if (!(command & QItemSelectionModel::Clear))
        selected = m_selectedBefore;
    if (command & QItemSelectionModel::Deselect) {
        QList<QRect> kept;
        for (const QRect& r : std::as_const(selected))
            CutOut(r, span, kept);
        selected = kept;
    } else if (command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)) {
        selected << span;
    }
    m_selected = selected;
    ShowSelection();
}

void FlexGrid::selectAll()
{
    if (!m_model->Paged() || selectionMode() == SingleSelection || selectionMode() == NoSelection) {
        QTableView::selectAll();
        return;
    }
    m_selected = {QRect(QPoint(0, 1), QPoint(Cols() - 1, Rows() - 1))};
    ShowSelection();
}

void FlexGrid::updateGeometries()
{
    if (!m_model->Paged()) {
        QTableView::updateGeometries();
        return;
    }
    // The view sets the scroll bar for the page's rows; it runs over the
    // whole table, its value the data rows above the page.
    m_fitting = true;
    QTableView::updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    const int sight = RowsInSight();
    bar->setRange(0, std::max(0, Rows() - 1 - sight));
    bar->setPageStep(sight);
    bar->setSingleStep(1);
    bar->setValue(m_model->PageFirst());
    m_fitting = false;
}

void FlexGrid::scrollContentsBy(int dx, int dy)
{
    if (!m_model->Paged()) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    if (dx)
        QTableView::scrollContentsBy(dx, 0);
    if (dy && !m_fitting) {
        SetPage(verticalScrollBar()->value(), m_model->PageRows());
        viewport()->update();
    }
}

void FlexGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (m_model->Paged())
        FitPage();
}

QModelIndex FlexGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (!m_model->Paged())
        return QTableView::moveCursor(action, modifiers);
    const int data = Rows() - 1;
    const int sight = RowsInSight();
    // a move along the row starts from the current cell, brought in sight
    auto inRow = [&] {
        const int first = m_model->PageFirst();
        if (m_currentRow > 0 && (m_currentRow - 1 < first || m_currentRow - 1 >= first + sight))
            MovePage(std::max(0, m_currentRow - 1 - sight / 2));
        return QTableView::moveCursor(action, modifiers);
    };
    // the current cell may be off the page: keys move from its data row
    int row = m_currentRow > 0 ? m_currentRow : m_model->PageFirst() + 1;
    const int col = m_currentRow > 0 ? m_currentCol : 0;
    switch (action) {
    case MoveUp: row -= 1; break;
    case MoveDown: row += 1; break;
    case MovePageUp: row -= sight; break;
    case MovePageDown: row += sight; break;
    case MoveHome:
    case MoveEnd:
        if (!(modifiers & Qt::ControlModifier))
            return inRow();
        row = action == MoveHome ? 1 : data;
        break;
    default:
        return inRow();
    }
    row = std::clamp(row, 1, std::max(1, data));
    int first = m_model->PageFirst();
    if (row - 1 < first)
        first = row - 1;
    else if (row - 1 >= first + sight)
        first = row - sight;
    MovePage(first);
    return m_model->index(row - 1 - m_model->PageFirst(), col);
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!m_model->Paged() || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    const int row = RowOf(index) - 1;
    const int sight = RowsInSight();
    int first = m_model->PageFirst();
    switch (hint) {
    case PositionAtTop: first = row; break;
    case PositionAtBottom: first = row - sight + 1; break;
    case PositionAtCenter: first = row - sight / 2; break;
    default:
        if (row < first)
            first = row;
        else if (row >= first + sight)
            first = row - sight + 1;
        break;
    }
    // the view brings the column in sight; the page brings the row
    m_fitting = true;
    QTableView::scrollTo(index, hint);
    m_fitting = false;
    MovePage(first);
}
