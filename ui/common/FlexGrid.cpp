/*
 * Shows a table whose row 0 is the caption row, drawn by the horizontal header, while data row r
 * is view row r - 1, less the rows before the page when only a page is shown. FlexGridModel holds
 * the cells and signals their changes; FlexGrid turns row and column calls into model calls and
 * keeps merging, wrapping, row data and selection itself. A column stores one shared cell until a
 * single cell in it is written, and texts, looks and row data can come from functions instead of
 * storage. During a long fill, setRedraw(false) silences the cell signals, and setRedraw(true)
 * brings the view up to date once.
 */
#include "FlexGrid.h"

#include <QStyle>

#include "ResText.h"
#include "ShellWidgets.h"
#include "Twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

// ---- FlexGridModel ----

FlexGridModel::FlexGridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Reads without unfolding a shared column. alikeRows counts the caption row too: with 4, rows 1 to
// 3 read as the shared cell and later rows as a default one. The range is not checked here, so
// callers test Has() first.
const FlexGridModel::Cell& FlexGridModel::cell(int row, int col) const
{
    if (row == 0)
        return m_caption[static_cast<size_t>(col)];
    const Column& c = m_columns[static_cast<size_t>(col)];
    if (!c.cells.empty())
        return c.cells[static_cast<size_t>(row) - 1];
    static const Cell fresh;
    return row < c.alikeRows ? c.alike : fresh;
}

// The writable form gives the column its own cells on first use, even if the caller then stores
// the same value. With 6 rows and alikeRows 4 it makes 5 cells, copies the shared one into the
// first 3 and leaves 2 at default. Methods that only read must stay const, or they would pick this
// overload and unfold every column they look at.
FlexGridModel::Cell& FlexGridModel::cell(int row, int col)
{
    if (row == 0)
        return m_caption[static_cast<size_t>(col)];
    Column& c = m_columns[static_cast<size_t>(col)];
    if (c.cells.empty()) { // the column's own cells, as they read so far
        c.cells.resize(static_cast<size_t>(m_rows) - 1);
        std::fill(c.cells.begin(), c.cells.begin() + (c.alikeRows - 1), c.alike);
        c.alike = Cell();
        c.alikeRows = 1;
    }
    return c.cells[static_cast<size_t>(row) - 1];
}

// The view's row count, without the caption row. With 101 rows, a page of 20 and 90 rows before
// it, only 10 are left to show.
int FlexGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_page < 0 ? m_rows - 1 : std::max(0, std::min(m_page, m_rows - 1 - m_first));
}

int FlexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_cols; }

QVariant FlexGridModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row() + 1 + m_first;
    const int col = index.column();
    if (!index.isValid() || !Has(row, col))
        return {};
    const Cell& c = cell(row, col);
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, col);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Align(row, col));
    case Qt::BackgroundRole:
        // For the background the cell's own colour wins over a made one; for the alignment,
        // Align() lets the made one win.
        if (c.hasBack)
            return QColor::fromRgb(c.back);
        if (const QColor made = look(row, col).back; made.isValid())
            return made;
        // the fixed column looks like the caption row
        if (col == 0)
            return QApplication::palette().color(QPalette::Button);
        return {};
    default:
        return {};
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !Has(0, section))
        return {};
    if (role == Qt::DisplayRole)
        return cell(0, section).text;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(cell(0, section).align));
    return {};
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString FlexGridModel::Text(int row, int col) const
{
    if (!Has(row, col))
        return QString();
    const QString& text = cell(row, col).text;
    // Only a null text falls back to the made one. An empty but non-null text counts as set and
    // hides it, and storing a null QString brings the made text back.
    if (text.isNull() && row > 0 && static_cast<size_t>(col) < m_made.size() && m_made[static_cast<size_t>(col)])
        return m_made[static_cast<size_t>(col)](row);
    return text;
}

void FlexGridModel::setMadeTexts(int col, std::function<QString(int row)> made)
{
    if (col < 0 || col >= m_cols)
        return;
    // The list is made on first use and grows to the column count, which is why readers check its
    // size before indexing. No signal goes out here, so a view already showing the column learns
    // of the new texts only by Touch() or its next repaint.
    if (m_made.size() < static_cast<size_t>(m_cols))
        m_made.resize(static_cast<size_t>(m_cols));
    m_made[static_cast<size_t>(col)] = std::move(made);
}

void FlexGridModel::setMadeLooks(int col, std::function<MadeLook(int row)> made)
{
    if (col < 0 || col >= m_cols)
        return;
    if (m_madeLooks.size() < static_cast<size_t>(m_cols))
        m_madeLooks.resize(static_cast<size_t>(m_cols));
    m_madeLooks[static_cast<size_t>(col)] = std::move(made);
}

// The function runs on every query and its result is not kept. data() comes here for backgrounds
// and alignments while painting, so the function should be quick.
FlexGridModel::MadeLook FlexGridModel::look(int row, int col) const
{
    if (row > 0 && static_cast<size_t>(col) < m_madeLooks.size() && m_madeLooks[static_cast<size_t>(col)])
        return m_madeLooks[static_cast<size_t>(col)](row);
    return {};
}

void FlexGridModel::setMadeRowData(std::function<QVariant(int row)> made) { m_madeRowData = std::move(made); }

QVariant FlexGridModel::MadeRowData(int row) const
{
    return row > 0 && row < m_rows && m_madeRowData ? m_madeRowData(row) : QVariant();
}

// Text, look and row functions go together, as they speak of the same rows.
void FlexGridModel::clearMade()
{
    m_made.clear();
    m_madeLooks.clear();
    m_madeRowData = nullptr;
}

void FlexGridModel::setRows(int n)
{
    n = std::max(n, 1); // the caption row always stays
    // Tested before the equal-count return below, so setRows(1) drops the functions even when only
    // the caption row is left. Growing keeps them, and they are then asked about the new rows as
    // well.
    if (n <= 1 || n < m_rows)
        clearMade(); // made for the rows of a table being replaced or cut
    if (n == m_rows)
        return;
    if (m_page >= 0) {
        // a page of the rows is shown: it is laid out anew
        beginResetModel();
        for (Column& c : m_columns) {
            // With no data rows left the whole column state goes, alignment included, so rows
            // added later start from default cells.
            if (n == 1)
                c = Column();
            else if (!c.cells.empty())
                c.cells.resize(static_cast<size_t>(n) - 1);
            // The shared range can shrink but does not grow with the table, so added rows read as
            // default cells.
            c.alikeRows = std::min(c.alikeRows, n);
        }
        m_rows = n;
        // Keeps at least one data row on the page: cut to 11 rows with 40 before the page, the
        // first becomes 9, which shows row 10, the last.
        m_first = std::min(m_first, std::max(0, n - 2));
        endResetModel();
        return;
    }
    if (n > m_rows) {
        // The range is in view rows: growing from 4 to 7 rows inserts view rows 3 to 5. m_rows
        // must change between the begin and end calls, as Qt asks of a model.
        beginInsertRows(QModelIndex(), m_rows - 1, n - 2);
        for (Column& c : m_columns)
            if (!c.cells.empty())
                c.cells.resize(static_cast<size_t>(n) - 1);
        m_rows = n;
        endInsertRows();
    } else {
        // The same range backwards: cutting 7 rows to 4 removes view rows 3 to 5.
        beginRemoveRows(QModelIndex(), n - 1, m_rows - 2);
        for (Column& c : m_columns) {
            if (n == 1) {
                c = Column();
                continue;
            }
            if (!c.cells.empty()) {
                c.cells.resize(static_cast<size_t>(n) - 1);
                // resize() alone would keep the memory of the rows cut off.
                c.cells.shrink_to_fit();
            }
            c.alikeRows = std::min(c.alikeRows, n);
        }
        m_rows = n;
        endRemoveRows();
    }
}

void FlexGridModel::setCols(int n)
{
    n = std::max(n, 0);
    if (n == m_cols)
        return;
    Cell caption;
    caption.align = Qt::AlignCenter;
    // The functions are set by column number, so any change in the number of columns drops them
    // and they must be set again.
    clearMade();
    if (n > m_cols) {
        beginInsertColumns(QModelIndex(), m_cols, n - 1);
        // Only the added captions take the centred default; those already there keep their text
        // and alignment.
        m_caption.resize(static_cast<size_t>(n), caption);
        m_columns.resize(static_cast<size_t>(n));
        m_cols = n;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), n, m_cols - 1);
        m_caption.resize(static_cast<size_t>(n));
        m_columns.resize(static_cast<size_t>(n));
        m_cols = n;
        endRemoveColumns();
    }
}

void FlexGridModel::changed(int row, int col, int role)
{
    if (m_quiet)
        return;
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    // A row outside the shown page is stored without a signal, since the view has no index for it.
    const int shown = row - 1 - m_first; // the view's row
    if (shown < 0 || shown >= rowCount())
        return;
    const QModelIndex i = index(shown, col);
    emit dataChanged(i, i, {role});
}

void FlexGridModel::setText(int row, int col, const QString& text)
{
    if (!Has(row, col))
        return;
    cell(row, col).text = text;
    changed(row, col, Qt::DisplayRole);
}

QColor FlexGridModel::Back(int row, int col) const
{
    if (!Has(row, col))
        return {};
    if (!cell(row, col).hasBack)
        return look(row, col).back;
    return QColor::fromRgb(cell(row, col).back);
}

void FlexGridModel::setBack(int row, int col, const QColor& c)
{
    if (!Has(row, col))
        return;
    Cell& x = cell(row, col);
    // An invalid colour takes the cell's own colour away, so a made one or the default shows
    // again. Only the RGB part is stored, without transparency.
    x.hasBack = c.isValid();
    x.back = c.isValid() ? c.rgb() : 0;
    changed(row, col, Qt::BackgroundRole);
}

Qt::Alignment FlexGridModel::Align(int row, int col) const
{
    if (!Has(row, col))
        return Qt::Alignment();
    const Qt::Alignment made = look(row, col).align;
    return made ? made : Qt::Alignment(cell(row, col).align);
}

void FlexGridModel::setAlign(int row, int col, Qt::Alignment a)
{
    if (!Has(row, col))
        return;
    cell(row, col).align = static_cast<quint16>(a.toInt());
    changed(row, col, Qt::TextAlignmentRole);
}

// Aligns the data cells and leaves the caption as it is. Without a data row there is nothing to
// align and the call does nothing.
void FlexGridModel::setColumnAlign(int col, Qt::Alignment a)
{
    if (!Has(1, col))
        return;
    Column& c = m_columns[static_cast<size_t>(col)];
    const auto align = static_cast<quint16>(a.toInt());
    // Aligning a whole column then costs one stored cell however many rows there are. A partly
    // shared column, say alikeRows 4 of 9 after growing, holds two kinds of rows and has to be
    // unfolded below.
    if (c.cells.empty() && (c.alikeRows == 1 || c.alikeRows == m_rows)) {
        // every data cell reads alike: they stay so, aligned
        if (c.alikeRows == 1)
            c.alike = Cell();
        c.alike.align = align;
        c.alikeRows = m_rows;
    } else {
        for (int r = 1; r < m_rows; ++r)
            cell(r, col).align = align;
    }
    // One signal for the whole column instead of one per cell; the caption did not change, so the
    // header is not told.
    if (!m_quiet && rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), { Qt::TextAlignmentRole });
}

// Empties captions and cells but keeps the numbers of rows and columns.
void FlexGridModel::ClearCells()
{
    clearMade();
    for (Cell& c : m_caption)
        c.text = QString(), c.back = 0, c.hasBack = false, c.align = Qt::AlignCenter;
    for (Column& c : m_columns)
        c = Column();
    Touch();
}

// Tells the view that everything shown may have changed. While quiet it does nothing, so quiet has
// to be lifted before the call.
void FlexGridModel::Touch()
{
    if (m_quiet || m_cols == 0)
        return;
    emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1));
}

// ---- FlexGrid ----

namespace {
// The texts of the rows a grid marks wrap; the others stay on one line.
class WrapDelegate : public QStyledItemDelegate {
public:
    explicit WrapDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    // Word wrap is off for the view as a whole, so it is switched on cell by cell for marked rows.
    // Eliding goes off with it, or a long text could still be cut with dots.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->WrapRow(index.row() + 1)) {
            option->features |= QStyleOptionViewItem::WrapText;
            option->textElideMode = Qt::ElideNone;
        }
    }

private:
    const FlexGrid* m_grid;
};
} // namespace

FlexGrid::FlexGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new FlexGridModel(this))
{
    // setModel() creates the selection model, so the connections below must follow it; another
    // setModel() would bring a new selection model without them.
    setModel(m_model);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { KeepSelection(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // On a paged grid the same view row stands for different grid rows as the page moves, so
        // the current cell is remembered by its grid row. Changes made while m_showing is set are
        // not recorded.
        if (m_showing || !m_model->Paged())
            return;
        m_currentRow = RowOf(current);
        m_currentCol = current.isValid() ? current.column() : 0;
    });
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(TwipsToPixelsX(960));
    // the last column reaches the right edge; one line per row, cut texts elided
    horizontalHeader()->setStretchLastSection(true);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new WrapDelegate(this));
    // A narrower column may need more lines and a wider one fewer, so marked rows are measured
    // again at each change of width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FitWrappedRows(); });
    FitRowHeight();
    // the thumb darker than its track, so a grid at its top shows it at the top
    ShowScrollThumbs(this);
}

void FlexGrid::FitRowHeight()
{
    // A font 16 pixels high gives rows of 22 and a caption row of 24. FitWrappedRows() reads the
    // row height as its one-line height, so it comes last.
    const int h = fontMetrics().height() + 6;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(h);
    horizontalHeader()->setFixedHeight(h + 2);
    FitWrappedRows();
}

void FlexGrid::setWrapRow(int row, bool wrap)
{
    if (row <= 0 || row >= Rows())
        return;
    if (wrap)
        m_wrapRows.insert(row);
    else if (m_wrapRows.remove(row))
        verticalHeader()->resizeSection(row - 1, verticalHeader()->defaultSectionSize());
    FitWrappedRows();
}

// Makes each marked row as high as its tallest text needs at the present column widths, and never
// lower than one line.
void FlexGrid::FitWrappedRows()
{
    if (m_model->Paged())
        return;
    const int one = verticalHeader()->defaultSectionSize();
    const QFontMetrics fm = fontMetrics();
    // the item view's text margins on either side, and a little air
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    for (int row : std::as_const(m_wrapRows)) {
        // A mark beyond the last row has no section to resize.
        if (row >= Rows())
            continue;
        int h = one;
        for (int c = 0; c < Cols(); ++c) {
            const QString text = TextMatrix(row, c);
            if (text.isEmpty())
                continue;
            int width = 0;
            // The text of a merged cell has the width of all the columns it covers, and the cells
            // under it are skipped by the step at the end of the loop.
            const int span = std::max(1, columnSpan(row - 1, c));
            for (int k = c; k < c + span && k < Cols(); ++k)
                width += columnWidth(k);
            // The rectangle is far taller than a text needs, so only its width makes the text
            // break.
            const QRect need = fm.boundingRect(
                QRect(0, 0, std::max(1, width - margin), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text);
            // Adds the same spare room a one-line row has: a text 48 pixels high, with a font of
            // 16 and rows of 22, needs 54.
            h = std::max(h, need.height() + one - fm.height());
            c += span - 1;
        }
        if (verticalHeader()->sectionSize(row - 1) != h)
            verticalHeader()->resizeSection(row - 1, h);
    }
}

// Takes a row out and closes the gap: moving 2 to 5 shifts rows 3, 4 and 5 up to 2, 3 and 4 and
// then writes the old row 2 into 5. Text, colour, alignment, merging, wrapping and row data travel
// together. Colours and alignments are read as shown, so those made by a function are written as
// the cells' own.
void FlexGrid::MoveRow(int from, int to)
{
    if (from <= 0 || to <= 0 || from >= Rows() || to >= Rows() || from == to)
        return;
    struct RowState {
        QStringList texts;
        QList<QColor> backs;
        QList<Qt::Alignment> aligns;
        bool merge = false;
        bool wrap = false;
        QVariant data;
    };
    auto take = [this](int r) {
        RowState s;
        for (int c = 0; c < Cols(); ++c) {
            s.texts << TextMatrix(r, c);
            s.backs << CellBackColorAt(r, c);
            s.aligns << CellAlignmentAt(r, c);
        }
        s.merge = MergeRow(r);
        s.wrap = WrapRow(r);
        s.data = RowData(r);
        return s;
    };
    auto put = [this](int r, const RowState& s) {
        m_mergeRows.remove(r);
        for (int c = 0; c < Cols(); ++c) {
            m_model->setText(r, c, s.texts[c]);
            m_model->setBack(r, c, s.backs[c]);
            m_model->setAlign(r, c, s.aligns[c]);
        }
        // Empty data is written only where an older value could remain, so a row past the end of
        // the list adds no entry.
        if (s.data.isValid() || r < m_rowData.size())
            setRowData(r, s.data);
        if (s.wrap)
            m_wrapRows.insert(r);
        else if (m_wrapRows.remove(r))
            verticalHeader()->resizeSection(r - 1, verticalHeader()->defaultSectionSize());
        // Comes after the texts, because merging compares them. The model calls above bypass
        // setTextMatrix(), so spans are worked out once per row and not per cell.
        setMergeRow(r, s.merge);
    };
    // Saved first, as the loop overwrites this row in its first step.
    const RowState moved = take(from);
    const int step = from < to ? 1 : -1;
    for (int r = from; r != to; r += step)
        put(r, take(r + step));
    put(to, moved);
    FitWrappedRows();
}

void FlexGrid::changeEvent(QEvent* e)
{
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        FitRowHeight();
}

void FlexGrid::setCols(int n) { m_model->setCols(n); }

bool FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (!m_model->Has(row, col))
        return false;
    m_model->setText(row, col, text);
    // Spans follow from equal neighbouring texts, so a new text in a merged row can change them.
    // With redrawing off this is only noted and left to Refresh().
    if (m_mergeMode != 0 && m_mergeRows.contains(row)) {
        if (m_redraw)
            ApplyMerge(row);
        else
            m_mergeDirty = true;
    }
    return true;
}

double FlexGrid::ColWidth(int col) const { return PixelsToTwipsX(columnWidth(col)); }

void FlexGrid::setColWidth(int col, double twips)
{
    if (col >= 0 && col < Cols())
        setColumnWidth(col, TwipsToPixelsX(twips));
}

// The width in twips that the column's widest text needs, among the first rowLimit rows with the
// caption counted as one of them.
double FlexGrid::ContentWidth(int col, int rowLimit) const
{
    if (col < 0 || col >= Cols())
        return 0;
    // a cell's text has a few pixels of room on each side
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
    int widest = 0;
    const int rows = std::min(Rows(), rowLimit);
    for (int r = 0; r < rows; ++r) {
        // A merged row's text may run over several columns and would make this one too wide.
        if (MergeRow(r))
            continue;
        const QFontMetrics fm = r == 0 ? horizontalHeader()->fontMetrics() : fontMetrics();
        const QString text = TextMatrix(r, col);
        // Captions get three margins and data cells one: with a margin of 8, a text of 50 pixels
        // needs 74 as a caption and 58 in a cell.
        if (!text.isEmpty())
            widest = std::max(widest, fm.horizontalAdvance(text) + margin + (r == 0 ? 2 * margin : 0));
    }
    return PixelsToTwipsX(widest);
}

void FlexGrid::setFormatString(const QString& format)
{
    const QStringList captions = format.split(QLatin1Char('|'));
    // Adds columns when the format has more captions than the grid, but never removes any;
    // captions past the end of the format stay.
    if (captions.size() > Cols())
        setCols(static_cast<int>(captions.size()));
    for (int c = 0; c < captions.size(); ++c)
        setTextMatrix(0, c, captions[c]);
}

void FlexGrid::Clear()
{
    m_model->ClearCells();
    m_rowData.clear();
    m_mergeRows.clear();
    m_mergeDirty = false;
    // Heights go back before the marks are cleared, since the marks tell which rows were made
    // higher.
    for (int row : std::as_const(m_wrapRows))
        verticalHeader()->resizeSection(row - 1, verticalHeader()->defaultSectionSize());
    m_wrapRows.clear();
    clearSpans();
}

void FlexGrid::setRow(int row) { m_row = row; }
void FlexGrid::setCol(int col) { m_col = col; }

QColor FlexGrid::CellBackColorAt(int row, int col) const { return row == 0 ? QColor() : m_model->Back(row, col); }

bool FlexGrid::setCellBackColorAt(int row, int col, const QColor& c)
{
    // The caption row takes no background colour, so the call reports false for it as for a cell
    // outside the table.
    if (row == 0 || !m_model->Has(row, col))
        return false;
    m_model->setBack(row, col, c);
    return true;
}

Qt::Alignment FlexGrid::CellAlignmentAt(int row, int col) const { return m_model->Align(row, col); }

bool FlexGrid::setCellAlignmentAt(int row, int col, Qt::Alignment a)
{
    if (!m_model->Has(row, col))
        return false;
    m_model->setAlign(row, col, a);
    return true;
}

void FlexGrid::setRangeBackColor(int row1, int col1, int row2, int col2, const QColor& c)
{
    // The corners may come in any order, and cells outside the table are passed over by the
    // setter.
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int k = std::min(col1, col2); k <= std::max(col1, col2); ++k)
            setCellBackColorAt(r, k, c);
}

void FlexGrid::setRangeAlignment(int row1, int col1, int row2, int col2, Qt::Alignment a)
{
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int k = std::min(col1, col2); k <= std::max(col1, col2); ++k)
            setCellAlignmentAt(r, k, a);
}

void FlexGrid::setColAlignment(int col, Qt::Alignment a)
{
    // A negative column stands for all columns.
    if (col < 0) {
        for (int c = 0; c < Cols(); ++c)
            setColAlignment(c, a);
        return;
    }
    m_model->setColumnAlign(col, a);
}

void FlexGrid::setMergeCells(int mode)
{
    // Mode 0 makes ApplyMerge() remove the spans, while the rows stay marked and merge again under
    // any other mode.
    m_mergeMode = mode;
    for (int r : std::as_const(m_mergeRows))
        ApplyMerge(r);
}

void FlexGrid::setMergeRow(int row, bool merge)
{
    if (merge)
        m_mergeRows.insert(row);
    else
        m_mergeRows.remove(row);
    ApplyMerge(row);
}

bool FlexGrid::MergeRow(int row) const { return m_mergeRows.contains(row); }

// Rebuilds one row's spans from its texts: A A B C C becomes a span of two, a single cell and a
// span of two. Empty texts are equal as well, so neighbouring empty cells join. Paged grids are
// left out, as a span belongs to a view row whose content changes with the page.
void FlexGrid::ApplyMerge(int row)
{
    if (row <= 0 || row >= Rows() || m_model->Paged())
        return;
    // Old spans go first, or a run that became shorter would keep its former width. Only real
    // spans are reset, because Qt warns about setting a single-cell one.
    for (int c = 0; c < Cols(); ++c)
        if (rowSpan(row - 1, c) != 1 || columnSpan(row - 1, c) != 1)
            setSpan(row - 1, c, 1, 1);
    if (m_mergeMode == 0 || !m_mergeRows.contains(row))
        return;
    int c = 0;
    while (c < Cols()) {
        int e = c + 1;
        while (e < Cols() && TextMatrix(row, e) == TextMatrix(row, c))
            ++e;
        if (e - c > 1)
            setSpan(row - 1, c, 1, e - c);
        c = e;
    }
}

int FlexGrid::TopRow() const
{
    const int r = rowAt(0);
    // With no row at the top edge the answer is the first data row, or 0 if there is only the
    // caption.
    return r < 0 ? (Rows() > 1 ? 1 : 0) : r + 1 + m_model->PageFirst();
}

void FlexGrid::setTopRow(int row)
{
    // a row beyond the last scrolls as far as the view goes
    row = std::min(row, Rows() - 1);
    if (row < 1)
        return;
    if (m_model->Paged()) {
        updateGeometries();
        // Pages count data rows from 0, so row 1 is place 0.
        MovePage(row - 1);
        return;
    }
    // the scroll range must be current, also in a hidden grid being filled
    executeDelayedItemsLayout();
    updateGeometries();
    scrollTo(m_model->index(row - 1, 0), QAbstractItemView::PositionAtTop);
}

int FlexGrid::BottomRow() const
{
    if (m_model->Paged())
        return m_model->PageFirst() + m_model->rowCount();
    const int r = rowAt(viewport()->height() - 1);
    // No row at the lower edge means that the table ends above it, so the last row is the bottom
    // one.
    return r < 0 ? Rows() - 1 : r + 1;
}

void FlexGrid::setRowSelection(bool wholeRows, bool alwaysHighlight)
{
    setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette p = palette();
    // Either the selection keeps its active colours when the grid loses the focus, or it takes the
    // colours of ordinary cells, so that a row is still selected but not seen to be.
    if (alwaysHighlight) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        for (auto g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::Highlight, p.color(g, QPalette::Base));
            p.setColor(g, QPalette::HighlightedText, p.color(g, QPalette::Text));
        }
    }
    setPalette(p);
}

void FlexGrid::setRedraw(bool on)
{
    // Calls do not nest: a second off changes nothing, and a single on ends it. Inserting and
    // removing rows or columns is signalled even while off, as the view must keep its counts.
    if (on == m_redraw)
        return;
    m_redraw = on;
    // while off, the cells change without a signal each; on tells the view once
    m_model->setQuiet(!on);
    setUpdatesEnabled(on);
    // Comes after quiet is lifted, because Touch() would send nothing before that.
    if (on)
        Refresh();
}

void FlexGrid::Refresh()
{
    if (m_mergeDirty) {
        // The flag does not say which row changed, so all merged rows are worked out again.
        m_mergeDirty = false;
        for (int r : std::as_const(m_mergeRows))
            ApplyMerge(r);
    }
    m_model->Touch();
    viewport()->update();
}

// ---- the grid row writer ----

bool SetGridRowTexts(FlexGrid* grid, int row, int start, bool fillRest, const QVariantList& values)
{
    if (!grid || row < 0 || row >= grid->Rows() || start < 0)
        return false;
    const int cols = grid->Cols();
    // start + highest index, in 64 bits so a large start cannot wrap
    long long last = static_cast<long long>(start) + values.size() - 1;
    // Values that do not fit are dropped: three values from column 2 would end at column 4, but
    // with 4 columns they end at 3.
    if (last >= cols)
        last = cols - 1;
    QString text; // the text of the value written last
    int c = start;
    for (; c <= last; ++c) {
        const QVariant& v = values[c - start];
        // An invalid value is written as an empty text, while a typed null ends the call with
        // false; cells written before it keep their new texts.
        if (v.isValid() && v.isNull())
            return false; // a Null has no text
        text = v.isValid() ? ResTextArg(v) : QString();
        grid->setTextMatrix(row, c, text);
    }
    // The remaining columns repeat the text of the last value written. Without any values that
    // text is empty, so the row is blanked from start on.
    if (fillRest && c < cols)
        for (; c < cols; ++c)
            grid->setTextMatrix(row, c, text);
    return true;
}
