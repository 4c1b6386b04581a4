#pragma once
// The look of the panels' flex grids: fixed heading cells, a caption row whose
// equal neighbouring captions show as one cell, and a grid that never
// highlights a selection.
#include <QColor>
#include <QHeaderView>

class FlexGrid;

// The back colour of fixed cells; a cell of this colour is also read-only
// for the grids' edit handlers.
QColor FixedCellColor(const FlexGrid* grid);

// A display-only look: no focus frame, no highlighted selection, the caption
// row merging equal neighbours while the grid marks row 0 to merge.
void SetDisplayGridLook(FlexGrid* grid);

// Gives the fixed colour to rows first..last of every column and to column 0
// of the other data rows.
void PaintFixedCells(FlexGrid* grid, int firstFixedRow, int lastFixedRow);

// The caption row of a flex grid: side-by-side sections of equal text are
// drawn as one section while the grid merges row 0.
class MergingHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit MergingHeader(FlexGrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    FlexGrid* m_grid;
};
