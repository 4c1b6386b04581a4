#pragma once
// The table grid of the panels and windows, addressed like a flex grid: cell
// texts, back colours and alignments by row and column, column widths in twips.
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QItemSelectionModel>
#include <QRect>
#include <QSet>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <vector>

// The cells of a FlexGrid: text, back colour and alignment of every cell,
// row 0 included, kept in one array a column so that a builder can fill tens
// of thousands of rows without one object per cell. A column whose data
// cells were never set one by one holds no array: its cells read alike (as
// a column's alignment leaves them), so a long table's columns whose texts
// are made when read cost nothing a row. Row 0 is served as the horizontal
// header, rows from 1 as the view's rows. A cell not aligned is left-aligned
// (the caption row centred), as a text cell of the flex grid.
class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FlexGridModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Counts with the caption row.
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    void setRows(int n);
    void setCols(int n);
    bool Has(int row, int col) const { return row >= 0 && row < m_rows && col >= 0 && col < m_cols; }
    QString Text(int row, int col) const;
    // A column whose data cells without a text of their own read as
    // made(row), made when read: a long table's row numbers and dates cost
    // nothing until they are shown. Set last: cleared with the cells, when
    // rows are taken away or when the columns change.
    void setMadeTexts(int col, std::function<QString(int row)> made);
    // What a made cell of a column shows besides its text: a back colour
    // (invalid: the cell's own) and an alignment (none: the cell's own).
    struct MadeLook {
        QColor back;
        Qt::Alignment align;
    };
    void setMadeLooks(int col, std::function<MadeLook(int row)> made);
    // The value of a data row that holds none of its own, made when read.
    void setMadeRowData(std::function<QVariant(int row)> made);
    QVariant MadeRowData(int row) const;
    void setText(int row, int col, const QString& text);
    QColor Back(int row, int col) const;
    void setBack(int row, int col, const QColor& c);
    Qt::Alignment Align(int row, int col) const;
    void setAlign(int row, int col, Qt::Alignment a);
    // The alignment of every data cell of a column.
    void setColumnAlign(int col, Qt::Alignment a);
    void ClearCells();
    // While quiet no change is signalled; Touch then tells the views once.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    void Touch();
    // A page of the data rows for the views: count rows from data row
    // first + 1 (count -1: every row, the page from the first). A view
    // then holds what a page costs, whatever the table's length.
    void setPage(int first, int count);
    int PageFirst() const { return m_first; }
    int PageRows() const { return m_page; }
    bool Paged() const { return m_page >= 0; }

private:
    struct Cell {
        QString text;
        QRgb back = 0;
        bool hasBack = false;
        quint16 align = Qt::AlignLeft | Qt::AlignVCenter;
    };
    // The data cells of a column: an array once one was set alone; before,
    // rows 1 to alikeRows - 1 read as `alike` and the rows added since as
    // new cells.
    struct Column {
        std::vector<Cell> cells; // from row 1
        Cell alike;
        int alikeRows = 1;
    };
    Cell& cell(int row, int col);
    const Cell& cell(int row, int col) const;
    void changed(int row, int col, int role);
    std::vector<Cell> m_caption; // row 0, by column
    std::vector<Column> m_columns;
    // the made look of a cell (none where its column has no made looks)
    MadeLook look(int row, int col) const;
    void clearMade();
    std::vector<std::function<QString(int)>> m_made; // by column
    std::vector<std::function<MadeLook(int)>> m_madeLooks; // by column
    std::function<QVariant(int)> m_madeRowData;
    int m_rows = 1;
    int m_cols = 0;
    int m_first = 0; // data rows before the page
    int m_page = -1; // rows of the page; -1: every row
    bool m_quiet = false;
};

// A table grid addressed like the flex grid of the panels: row 0 is the fixed
// caption row (shown as the header), data rows follow from 1; column 0 is the
// fixed column, drawn as heading cells. Column widths are in twips. A back
// colour that is not valid means "none" (the grid's own colour).
class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    int Cols() const { return m_model->Cols(); }
    void setCols(int n);
    int Rows() const { return m_model->Rows(); } // with the caption row
    void setRows(int n);
    QString TextMatrix(int row, int col) const { return m_model->Text(row, col); }
    // False for a row or column outside the grid.
    bool setTextMatrix(int row, int col, const QString& text);
    double ColWidth(int col) const;
    void setColWidth(int col, double twips);
    // Twips the column needs to show every text of its first rows whole
    // (rows whose texts merge across columns left out).
    double ContentWidth(int col, int rowLimit = 200) const;
    // Column captions separated by "|"; sets Cols when it has more.
    void setFormatString(const QString& format);

    // Clears the text and formatting of every cell; the counts stay.
    void Clear();
    // The current cell (Row 0 is the caption row).
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    void setRow(int row);
    void setCol(int col);
    // Back colour and alignment of the current cell.
    QColor CellBackColor() const { return CellBackColorAt(m_row, m_col); }
    void setCellBackColor(const QColor& c) { setCellBackColorAt(m_row, m_col, c); }
    Qt::Alignment CellAlignment() const { return CellAlignmentAt(m_row, m_col); }
    void setCellAlignment(Qt::Alignment a) { setCellAlignmentAt(m_row, m_col, a); }
    // The same by address; outside the grid: nothing stored, none read.
    QColor CellBackColorAt(int row, int col) const;
    bool setCellBackColorAt(int row, int col, const QColor& c);
    Qt::Alignment CellAlignmentAt(int row, int col) const;
    bool setCellAlignmentAt(int row, int col, Qt::Alignment a);
    // A rectangular range, corners in any order.
    void setRangeBackColor(int row1, int col1, int row2, int col2, const QColor& c);
    void setRangeAlignment(int row1, int col1, int row2, int col2, Qt::Alignment a);
    // Alignment of a whole column's data rows; -1 every column.
    void setColAlignment(int col, Qt::Alignment a);
    // Merge mode 2 (free, by row): rows marked merge equal neighbouring texts.
    void setMergeCells(int mode);
    int MergeCells() const { return m_mergeMode; }
    void setMergeRow(int row, bool merge);
    bool MergeRow(int row) const;
    // A row whose texts wrap: it grows as tall as its longest text needs at
    // the columns' widths (merged cells as one), so a note is read whole.
    void setWrapRow(int row, bool wrap);
    bool WrapRow(int row) const { return m_wrapRows.contains(row); }
    // Moves a data row (texts, colours, alignments, merge and wrap marks,
    // row value) to another place; the rows between shift by one.
    void MoveRow(int from, int to);
    // First and last data row (1-based like Row) in view; setTopRow scrolls.
    int TopRow() const;
    void setTopRow(int row);
    int BottomRow() const;
    // A table of more data rows than this is shown a page at a time: the
    // view holds the rows in sight only, its scroll bar runs over the whole
    // table (a long log's millions of rows cost what a page costs). Merged
    // and wrapped rows are not drawn so then. Tests set a small number.
    static void setPagedFrom(int rows);
    static int PagedFrom();
    bool Paged() const { return m_model->Paged(); }
    // The data row (1-based like Row) a view index stands for; 0 for none.
    int RowOf(const QModelIndex& index) const
    {
        return index.isValid() ? index.row() + 1 + m_model->PageFirst() : 0;
    }
    // Whole-row selection, with the selection always highlighted or never.
    void setRowSelection(bool wholeRows, bool alwaysHighlight);
    // Redraw off while a builder fills the grid; on repaints once.
    void setRedraw(bool on);
    bool Redraw() const { return m_redraw; }
    void Refresh();
    FlexGridModel* Model() const { return m_model; }
    void setMadeTexts(int col, std::function<QString(int row)> made) { m_model->setMadeTexts(col, std::move(made)); }
    void setMadeLooks(int col, std::function<FlexGridModel::MadeLook(int row)> made)
    {
        m_model->setMadeLooks(col, std::move(made));
    }
    // Row values made when read (a long log's sample dates), for rows
    // without one of their own; cleared with the made texts.
    void setMadeRowData(std::function<QVariant(int row)> made) { m_model->setMadeRowData(std::move(made)); }
    // Room for the values of this many rows at once, not grown row by row.
    void ReserveRowData(int rows) { m_rowData.reserve(rows); }
    // A value a builder keeps with a row (a sample's date, so a handler need
    // not read it back from display text); invalid when none. Clear drops all.
    QVariant RowData(int row) const
    {
        if (row < 0 || row >= Rows())
            return QVariant();
        return row < m_rowData.size() && m_rowData[row].isValid() ? m_rowData[row] : m_model->MadeRowData(row);
    }
    void setRowData(int row, const QVariant& v)
    {
        if (row < 0)
            return;
        if (row >= m_rowData.size())
            m_rowData.resize(row + 1);
        m_rowData[row] = v;
    }

protected:
    void changeEvent(QEvent* e) override;
    // Paged: the scroll bar moves the page, keys move across pages.
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // Paged: a selection reaching off the page is kept by data row.
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;

public:
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void selectAll() override;

private:
    // Whether the table is paged, and the page's size and place.
    void FitPage();
    // Rows wholly in sight.
    int RowsInSight() const;
    // Pages so that data row first + 1 is at the top (clamped).
    void MovePage(int first);
    // Shows another page, the selection and current cell with their rows.
    void SetPage(int first, int count);
    bool m_fitting = false; // the view sets its own scroll range: not a move
    // A paged view holds its selection and current cell by place on the
    // page; the grid keeps them by data row (rects of columns x data rows,
    // rows 1-based) so they stay with their rows as the page moves.
    void KeepSelection();
    void ShowSelection();
    void ForgetSelection();
    QList<QRect> m_selected;
    QList<QRect> m_selectedBefore; // as it was when a shift-extension began
    int m_currentRow = 0; // 0: none
    int m_currentCol = 0;
    mutable int m_anchorRow = 0; // where a shift-extension starts; 0: none
    mutable int m_anchorCol = 0;
    mutable bool m_extending = false;
    mutable bool m_clearing = false; // the user's next selection replaces all
    bool m_showing = false; // the grid sets the view's selection itself
    void ApplyMerge(int row);
    void FitRowHeight();
    void FitWrappedRows();
    FlexGridModel* m_model;
    QList<QVariant> m_rowData; // by row
    int m_row = 0;
    int m_col = 0;
    int m_mergeMode = 0;
    bool m_redraw = true;
    bool m_mergeDirty = false;
    QSet<int> m_mergeRows;
    QSet<int> m_wrapRows;
};

// Writes values into one row from column start, never beyond the last
// column; with fillRest the last value written (or the empty text when none
// was) is repeated up to the last column. False, with the cells written
// before kept, for a row the grid lacks, a negative start or a Null value.
bool SetGridRowTexts(FlexGrid* grid, int row, int start, bool fillRest, const QVariantList& values);
