/*
 * Gives grids their display look and draws equal neighbouring captions as one. SetDisplayGridLook
 * installs a MergingHeader, which reads the caption texts and merge settings from the grid at each
 * paint, so changing them needs no call to the header but does need a repaint.
 */
#include "GridLook.h"

#include "FlexGrid.h"

#include <QPainter>

QColor FixedCellColor(const FlexGrid* grid) { return grid->palette().color(QPalette::Button); }

void SetDisplayGridLook(FlexGrid* grid)
{
    grid->setRowSelection(false, false);
    grid->setFocusPolicy(Qt::NoFocus);
    // A header already of this type is kept, so calling this again doesn't discard its state.
    if (!qobject_cast<MergingHeader*>(grid->horizontalHeader()))
        grid->setHorizontalHeader(new MergingHeader(grid));
}

void PaintFixedCells(FlexGrid* grid, int firstFixedRow, int lastFixedRow)
{
    const QColor fixed = FixedCellColor(grid);
    if (lastFixedRow >= firstFixedRow)
        grid->setRangeBackColor(firstFixedRow, 0, lastFixedRow, grid->Cols() - 1, fixed);
    // Starts below the heading rows and never at caption row 0. For heading rows 1 to 1 in a
    // three-row grid, row 1 is coloured across and row 2 only in column 0; a last row below the
    // first means no heading rows.
    for (int r = std::max(1, lastFixedRow + 1); r < grid->Rows(); ++r)
        grid->setCellBackColorAt(r, 0, fixed);
}

MergingHeader::MergingHeader(FlexGrid* grid)
    : QHeaderView(Qt::Horizontal, grid)
    , m_grid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setDefaultAlignment(Qt::AlignCenter);
}

void MergingHeader::paintSection(QPainter* painter, const QRect& rect, int section) const
{
    if (!m_grid || !m_grid->MergeCells() || !m_grid->MergeRow(0)) {
        QHeaderView::paintSection(painter, rect, section);
        return;
    }
    // The run of shown sections with this section's text, in visual order.
    const QString text = m_grid->TextMatrix(0, section);
    const int visual = visualIndex(section);
    int first = visual;
    int last = visual;
    for (int v = visual - 1; v >= 0; --v) {
        const int l = logicalIndex(v);
        // A hidden section neither ends the run nor extends it, so equal captions on both sides of
        // it still join.
        if (isSectionHidden(l))
            continue;
        if (m_grid->TextMatrix(0, l) != text)
            break;
        first = v;
    }
    for (int v = visual + 1; v < count(); ++v) {
        const int l = logicalIndex(v);
        if (isSectionHidden(l))
            continue;
        if (m_grid->TextMatrix(0, l) != text)
            break;
        last = v;
    }
    if (first == last) {
        QHeaderView::paintSection(painter, rect, section);
        return;
    }
    // Every section of the run draws its part of one section spanning the run.
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    const QRect whole(left, rect.top(), right - left, rect.height());
    painter->save();
    // Each section paints the full run but is clipped to its own rectangle, so the pieces fit
    // together. With three equal captions 100 wide starting at 40, the run spans 40 to 340 and the
    // second section shows only 140 to 240, the middle of the centred text.
    painter->setClipRect(rect);
    QHeaderView::paintSection(painter, whole, logicalIndex(first));
    painter->restore();
}
