/*
 * Places widgets in twips and draws the shell's frame, lamp, button and grid on top of Qt's own
 * widgets. The grid counts its header as row 0, so body row r is table row r - 1, and its methods
 * convert between the two. Cell items are made on first write, and reads treat a missing item as
 * empty. Merging works from the texts present when it is applied, so fill a row before flagging it
 * with setMergeRow. SetGridRowTexts fills part of a row through setTextMatrix.
 */
#include "MainShellWidgets.h"

#include "ResText.h"
#include "Twips.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

void MoveTw(QWidget* w, const TwipRect& r) { w->setGeometry(TwipsRect(r.Left, r.Top, r.Width, r.Height)); }

// Takes the height from the larger of the twip rectangle and the size hint, so a large font is not
// cut off; the widget can then reach below r, while left, top and width stay as asked.
void MoveTwFit(QWidget* w, const TwipRect& r)
{
    QRect g = TwipsRect(r.Left, r.Top, r.Width, r.Height);
    g.setHeight(std::max(g.height(), w->sizeHint().height()));
    w->setGeometry(g);
}

void MoveTwPos(QWidget* w, double left, double top) { w->move(TwipsToPixelsX(left), TwipsToPixelsY(top)); }

void SizeTw(QWidget* w, double width, double height) { w->resize(TwipsToPixelsX(width), TwipsToPixelsY(height)); }

// These readers convert whole pixels back, so a value set in twips may come back slightly
// different; don't compare the two for equality.
double LeftTw(const QWidget* w) { return PixelsToTwipsX(w->x()); }
double TopTw(const QWidget* w) { return PixelsToTwipsY(w->y()); }
double WidthTw(const QWidget* w) { return PixelsToTwipsX(w->width()); }
double HeightTw(const QWidget* w) { return PixelsToTwipsY(w->height()); }
TwipRect RectTw(const QWidget* w) { return {LeftTw(w), TopTw(w), WidthTw(w), HeightTw(w)}; }

// ---- ShellFrame ----

ShellFrame::ShellFrame(QWidget* parent, bool borderless)
    : QGroupBox(parent)
    , m_borderless(borderless)
{
}

void ShellFrame::paintEvent(QPaintEvent*)
{
    if (m_borderless)
        return;
    // an etched border through the middle of the caption, the caption on it;
    // the inside starts at the top, so children keep their twip places
    QPainter p(this);
    const QFontMetrics fm(font());
    // Half the caption height puts the top border behind the middle of the text: with a 16 pixel
    // font height it starts at y = 8.
    const int y = fm.height() / 2;
    const QRect box = rect().adjusted(0, y, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    // The Mid and Light rectangles lie one pixel apart, which gives the etched look. In a frame
    // 100 pixels wide the first covers columns 0 to 98 and the second 1 to 99, so neither is
    // clipped.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(box.adjusted(1, 1, 0, 0));
    if (title().isEmpty())
        return;
    // The text may take the width less 16. At 100 pixels that is 84, and the box below then runs
    // from 6 to 94, leaving the same margin on both sides; max keeps a very narrow frame from
    // asking for a negative width.
    const QString text = fm.elidedText(title(), Qt::ElideRight, std::max(0, width() - 16));
    const QRect cap(6, 0, fm.horizontalAdvance(text) + 4, fm.height());
    // Erases the border behind the caption, so it has to come after both rectangles and before the
    // text.
    p.fillRect(cap, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(cap, Qt::AlignCenter, text);
}

// ---- ShellLamp ----

ShellLamp::ShellLamp(QWidget* parent)
    : QWidget(parent)
{
}

void ShellLamp::setFillColor(const QColor& c)
{
    m_fill = c;
    update();
}

void ShellLamp::setBorderColor(const QColor& c)
{
    m_border = c;
    update();
}

void ShellLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_border, 2));
    p.setBrush(m_fill);
    // The pen is 2 pixels wide and centred on the outline, so an inset of 1 keeps its outer half
    // inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// ---- WrapButton ----

WrapButton::WrapButton(QWidget* parent)
    : QPushButton(parent)
{
}

void WrapButton::setBackColor(const QColor& c)
{
    m_back = c;
    update();
}

QSize WrapButton::sizeHint() const { return QPushButton::sizeHint(); }

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // The style draws the button without its text, because the caption is painted below with word
    // wrap; leaving it in would draw it twice.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    // An invalid colour means no fill. The 4 pixel inset leaves the style's edge visible, and the
    // caption comes afterwards so the fill cannot cover it.
    if (m_back.isValid())
        p.fillRect(rect().adjusted(4, 4, -4, -4), m_back);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().adjusted(3, 1, -3, -1), Qt::AlignCenter | Qt::TextWordWrap, caption);
}

// ---- FlexGrid ----

FlexGrid::FlexGrid(QWidget* parent)
    : QTableWidget(parent)
{
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    // Lets setColWidth make columns narrower than the style's usual minimum.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(TwipsToPixelsX(960));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FlexGrid::setCols(int n)
{
    // A negative count becomes 0. New columns get an empty header item, since Qt shows the column
    // number where there is none.
    setColumnCount(n < 0 ? 0 : n);
    for (int c = 0; c < columnCount(); ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
}

// n includes the header row: 5 gives four table rows, while 1, 0 and negative counts give none.
void FlexGrid::setRows(int n) { setRowCount(n > 1 ? n - 1 : 0); }

QString FlexGrid::TextMatrix(int row, int col) const
{
    if (col < 0 || col >= columnCount())
        return {};
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return it ? it->text() : QString();
}

// Returns false and changes nothing when the cell lies outside the grid. Spans are not recomputed
// here, so a merged row whose text changes needs setMergeRow again.
bool FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= columnCount())
        return false;
    if (row == 0) {
        QTableWidgetItem* h = horizontalHeaderItem(col);
        if (!h)
            setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        else
            h->setText(text);
        return true;
    }
    QTableWidgetItem* it = item(row - 1, col);
    if (!it)
        setItem(row - 1, col, new QTableWidgetItem(text));
    else
        it->setText(text);
    return true;
}

double FlexGrid::ColWidth(int col) const { return PixelsToTwipsX(columnWidth(col)); }

void FlexGrid::setColWidth(int col, double twips)
{
    if (col >= 0 && col < columnCount())
        setColumnWidth(col, TwipsToPixelsX(twips));
}

void FlexGrid::setFormatString(const QString& format)
{
    const QStringList captions = format.split(QLatin1Char('|'));
    // Columns are only added, never removed: "A|B|C" widens a two-column grid to three, but in a
    // five-column grid it leaves the last two captions alone. Widening comes first because
    // setTextMatrix refuses a column that does not exist.
    if (captions.size() > columnCount())
        setCols(static_cast<int>(captions.size()));
    for (int c = 0; c < captions.size(); ++c)
        setTextMatrix(0, c, captions[c]);
}

namespace {
// Returns the cell's item, making it if needed, or null outside the grid. The table owns the item.
// A new body item is centred, matching what CellAlignmentAt reports for a cell without one.
QTableWidgetItem* cellItem(FlexGrid* g, int row, int col)
{
    if (row < 0 || row >= g->Rows() || col < 0 || col >= g->Cols())
        return nullptr;
    if (row == 0) {
        QTableWidgetItem* h = g->horizontalHeaderItem(col);
        if (!h) {
            h = new QTableWidgetItem(QString());
            g->setHorizontalHeaderItem(col, h);
        }
        return h;
    }
    QTableWidgetItem* it = g->item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem(QString());
        it->setTextAlignment(Qt::AlignCenter);
        g->setItem(row - 1, col, it);
    }
    return it;
}
} // namespace

void FlexGrid::Clear()
{
    // takeItem hands the item over to the caller, hence the delete. Colours and alignments go with
    // the items; row and column counts and the merge mode stay.
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            delete takeItem(r, c);
    for (int c = 0; c < columnCount(); ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    m_mergeRows.clear();
    clearSpans();
}

// Only stores the number: there is no range check, and the table's own current cell does not move.
void FlexGrid::setRow(int row) { m_row = row; }
void FlexGrid::setCol(int col) { m_col = col; }

// An invalid colour stands for the header, a cell outside the grid and a cell with no background
// of its own.
QColor FlexGrid::CellBackColorAt(int row, int col) const
{
    if (row <= 0 || row >= Rows() || col < 0 || col >= Cols())
        return {};
    const QTableWidgetItem* it = item(row - 1, col);
    if (!it)
        return {};
    const QVariant v = it->data(Qt::BackgroundRole);
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

bool FlexGrid::setCellBackColorAt(int row, int col, const QColor& c)
{
    QTableWidgetItem* it = cellItem(this, row, col);
    if (!it || row == 0)
        return false;
    if (c.isValid())
        it->setBackground(c);
    else
        it->setData(Qt::BackgroundRole, QVariant());
    return true;
}

Qt::Alignment FlexGrid::CellAlignmentAt(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return {};
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return it ? Qt::Alignment(it->textAlignment()) : Qt::Alignment(Qt::AlignCenter);
}

bool FlexGrid::setCellAlignmentAt(int row, int col, Qt::Alignment a)
{
    QTableWidgetItem* it = cellItem(this, row, col);
    if (!it)
        return false;
    it->setTextAlignment(a);
    return true;
}

// The corners may come in either order, and cells outside the grid are skipped because the cell
// setter refuses them.
void FlexGrid::setRangeBackColor(int row1, int col1, int row2, int col2, const QColor& c)
{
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
    setRangeAlignment(1, col, Rows() - 1, col, a);
}

// 0 turns merging off; other values act alike. ApplyMerge only reads the row set, so looping over
// it here is sound.
void FlexGrid::setMergeCells(int mode)
{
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
    // Runs after the set has changed, since ApplyMerge looks the row up there: a removed row just
    // loses its spans.
    ApplyMerge(row);
}

bool FlexGrid::MergeRow(int row) const { return m_mergeRows.contains(row); }

void FlexGrid::ApplyMerge(int row)
{
    if (row <= 0 || row >= Rows())
        return;
    // Old spans go first, as they may come from earlier texts or a mode now switched off.
    for (int c = 0; c < Cols(); ++c)
        if (rowSpan(row - 1, c) != 1 || columnSpan(row - 1, c) != 1)
            setSpan(row - 1, c, 1, 1);
    if (m_mergeMode == 0 || !m_mergeRows.contains(row))
        return;
    int c = 0;
    while (c < Cols()) {
        int e = c + 1;
        // Finds the run of equal texts starting at c. For A A B B B C it sets a span of 2 at
        // column 0 and 3 at column 2, and leaves C alone. Neighbouring empty cells count as equal
        // and merge too.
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
    // rowAt gives -1 when no row lies there; the answer is then the first body row, or 0 without
    // body rows.
    return r < 0 ? (rowCount() > 0 ? 1 : 0) : r + 1;
}

void FlexGrid::setTopRow(int row)
{
    if (row >= 1 && row < Rows())
        scrollTo(model()->index(row - 1, 0), QAbstractItemView::PositionAtTop);
}

int FlexGrid::BottomRow() const
{
    const int r = rowAt(viewport()->height() - 1);
    // With rows ending above the viewport's lower edge rowAt gives -1, and the last row is the
    // answer: 3 for three body rows.
    return r < 0 ? rowCount() : r + 1;
}

void FlexGrid::setRowSelection(bool wholeRows, bool alwaysHighlight)
{
    setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette p = palette();
    if (alwaysHighlight) {
        // Copies the active colours, so the selection keeps its look when the window loses the
        // focus.
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        // Painting the selection in the normal base and text colours hides it, though the row or
        // cell is still selected.
        for (auto g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::Highlight, p.color(g, QPalette::Base));
            p.setColor(g, QPalette::HighlightedText, p.color(g, QPalette::Text));
        }
    }
    setPalette(p);
}

// Calls are not counted: one setRedraw(true) resumes painting however often it was switched off.
void FlexGrid::setRedraw(bool on)
{
    m_redraw = on;
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

void FlexGrid::Refresh() { viewport()->update(); }

// ---- the grid row writer ----

bool SetGridRowTexts(FlexGrid* grid, int row, int start, bool fillRest, const QVariantList& values)
{
    if (!grid || row < 0 || row >= grid->Rows() || start < 0)
        return false;
    const int cols = grid->Cols();
    // start + highest index, in 64 bits so a large start cannot wrap
    long long last = static_cast<long long>(start) + values.size() - 1;
    // Values beyond the last column are dropped: start 6 with five values gives 10, cut to 7 in an
    // eight-column grid.
    if (last >= cols)
        last = cols - 1;
    QString text; // the text of the value written last
    int c = start;
    for (; c <= last; ++c) {
        // An invalid value writes an empty text, whereas a valid but null one stops the call;
        // cells already written keep their new text. isValid has to be tested too, because an
        // invalid QVariant also reports null.
        const QVariant& v = values[c - start];
        if (v.isValid() && v.isNull())
            return false; // a Null has no text
        text = v.isValid() ? ResTextArg(v) : QString();
        grid->setTextMatrix(row, c, text);
    }
    // Repeats the last text to the row's end: with eight columns, start 2 and three values,
    // columns 5 to 7 get the third text. With no values, text is still empty and the row is
    // blanked from start on.
    if (fillRest && c < cols)
        for (; c < cols; ++c)
            grid->setTextMatrix(row, c, text);
    return true;
}
