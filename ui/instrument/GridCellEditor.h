#pragma once
// The cell editor of an editable flex grid: a line editor laid over one cell,
// opened by a double click, F2, Enter or a typed character on the current
// cell, committed by Enter or by leaving it, dropped by Esc. The grid's
// owner decides through the hooks whether an edit may start, which typed
// characters go in, and whether the text may be committed (it may rewrite it).
#include <QObject>
#include <QString>

#include <functional>

class FlexGrid;
class QLineEdit;

class GridCellEditor : public QObject {
    Q_OBJECT
public:
    explicit GridCellEditor(FlexGrid* grid);

    // False refuses the edit of the cell.
    std::function<bool(int row, int col)> BeforeEdit;
    // One typed character (8 for backspace) and the editor's text before it;
    // false discards the character with a beep.
    std::function<bool(int keyAscii, const QString& text)> KeyFilter;
    // False keeps the editor open; the hook may rewrite text either way.
    std::function<bool(int row, int col, QString& text)> ValidateEdit;
    // After an accepted edit has been written into the cell.
    std::function<void(int row, int col)> AfterEdit;

    // Opens the editor on the cell (with the cell's text, or `initial` typed
    // over it); false when BeforeEdit refused or the cell is outside the grid.
    bool StartEdit(int row, int col);
    bool StartEdit(int row, int col, const QString& initial);
    // Validates the editor's text; true when it was accepted and the editor closed.
    bool Commit();
    void CancelEdit();
    bool Editing() const { return m_row > 0; }
    int EditRow() const { return m_row; }
    int EditCol() const { return m_col; }
    QLineEdit* Editor() const { return m_editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    FlexGrid* m_grid;
    QLineEdit* m_editor;
    int m_row = 0;
    int m_col = 0;
    bool m_committing = false;
};
