/*
 * Lays a single line editor over one grid cell at a time and moves text between the two. Double
 * clicks and keys caught by the event filter lead to StartEdit, and Enter or a loss of focus leads
 * to Commit, which asks ValidateEdit before writing the cell and calling AfterEdit. A row above 0
 * in m_row is the sole sign of an open edit, so the order in which it is set and cleared matters.
 */
#include "GridCellEditor.h"

#include "FlexGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

GridCellEditor::GridCellEditor(FlexGrid* grid)
    : QObject(grid)
    , m_grid(grid)
    , m_editor(new QLineEdit(grid->viewport()))
{
    m_editor->setObjectName(grid->objectName() + QStringLiteral("_editor"));
    m_editor->setFrame(false);
    m_editor->hide();
    // One filter watches both widgets: the editor for typing and focus loss, the grid for the keys
    // that open an edit.
    m_editor->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { StartEdit(index.row() + 1, index.column()); });
    // A scrolled or resized grid keeps the editor over its cell.
    const auto follow = [this] {
        if (Editing())
            Place();
    };
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
}

bool GridCellEditor::StartEdit(int row, int col)
{
    // Row 0 is the caption row and also the "not editing" value of m_row, so it can't be edited.
    if (row <= 0 || row >= m_grid->Rows() || col < 0 || col >= m_grid->Cols())
        return false;
    return StartEdit(row, col, m_grid->TextMatrix(row, col));
}

bool GridCellEditor::StartEdit(int row, int col, const QString& initial)
{
    if (row <= 0 || row >= m_grid->Rows() || col < 0 || col >= m_grid->Cols())
        return false;
    // An edit still open elsewhere is committed first; if its text is refused, that editor stays
    // and the new edit doesn't start.
    if (Editing() && !Commit())
        return false;
    if (BeforeEdit && !BeforeEdit(row, col))
        return false;
    m_row = row;
    m_col = col;
    m_editor->setFont(m_grid->font());
    m_editor->setText(initial);
    Place();
    m_editor->show();
    m_editor->setFocus();
    return true;
}

void GridCellEditor::Place()
{
    // The model has no caption row, so grid row 1 is model row 0.
    const QRect cell = m_grid->visualRect(m_grid->model()->index(m_row - 1, m_col));
    m_editor->setGeometry(cell);
}

bool GridCellEditor::Commit()
{
    // ValidateEdit may take the focus away, for instance with a message box, and the resulting
    // FocusOut calls Commit again. The flag turns that nested call away so the hook doesn't run
    // twice for one commit.
    if (!Editing() || m_committing)
        return false;
    m_committing = true;
    QString text = m_editor->text();
    const bool accepted = !ValidateEdit || ValidateEdit(m_row, m_col, text);
    m_committing = false;
    if (!accepted) {
        // Setting the text moves the cursor to the end, so it is done only when the hook rewrote
        // the text.
        if (m_editor->text() != text)
            m_editor->setText(text);
        return false;
    }
    // The cell is remembered and the edit marked closed before hiding, because hiding the focused
    // editor sends FocusOut, which would otherwise commit a second time.
    const int row = m_row;
    const int col = m_col;
    m_row = m_col = 0;
    m_editor->hide();
    m_grid->setTextMatrix(row, col, text);
    if (AfterEdit)
        AfterEdit(row, col);
    return true;
}

void GridCellEditor::CancelEdit()
{
    if (!Editing())
        return;
    // Cleared before hiding, so that the FocusOut this causes doesn't commit the text being
    // dropped.
    m_row = m_col = 0;
    m_editor->hide();
}

bool GridCellEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (watched == m_editor) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (Commit())
                    m_grid->setFocus();
                return true;
            case Qt::Key_Escape:
                CancelEdit();
                m_grid->setFocus();
                return true;
            default: break;
            }
            const QString t = key->text();
            // Shortcuts and keys without a single character, such as the arrows, go to the line
            // editor without asking KeyFilter.
            if (command || t.size() != 1 || !KeyFilter)
                return false;
            const QChar c = t.front();
            const int ascii = key->key() == Qt::Key_Backspace ? 8 : c.unicode();
            if (ascii != 8 && ascii < 32)
                return false;
            if (!KeyFilter(ascii, m_editor->text())) {
                QApplication::beep();
                return true;
            }
            return false;
        }
        if (watched == m_grid && !Editing()) {
            const QModelIndex cur = m_grid->currentIndex();
            if (!cur.isValid())
                return false;
            if (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return StartEdit(cur.row() + 1, cur.column());
            const QString t = key->text();
            if (!command && t.size() == 1 && t.front().isPrint()) {
                // The filter sees an empty text because the typed character replaces the cell's
                // content: typing 7 on a cell holding 12 opens the editor with 7.
                if (KeyFilter && !KeyFilter(t.front().unicode(), QString())) {
                    QApplication::beep();
                    return true;
                }
                return StartEdit(cur.row() + 1, cur.column(), t);
            }
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_editor && Editing()) {
        // Leaving the cell commits it; a refused text keeps the editor open.
        Commit();
    }
    return QObject::eventFilter(watched, event);
}
