// The grid of every panel: one model of cells under a table view.
#include "FlexGrid.h"
#include "ShellWidgets.h"
#include "Twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <QMouseEvent>
#include <QScopeGuard>

#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

TEST(FlexGridCells, TextColourAlignmentByAddress)
{
    FlexGrid g;
    g.setCols(3);
    g.setRows(4);
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.model()->rowCount(), 3); // the caption row is the header
    g.setFormatString(QStringLiteral("No|Date|Gas|Extra"));
    EXPECT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Gas"));
    EXPECT_TRUE(g.setTextMatrix(3, 3, QStringLiteral("x")));
    EXPECT_FALSE(g.setTextMatrix(4, 0, QStringLiteral("x")));
    EXPECT_FALSE(g.setTextMatrix(1, -1, QStringLiteral("x")));
    EXPECT_EQ(g.TextMatrix(3, 3), QStringLiteral("x"));
    EXPECT_EQ(g.model()->data(g.model()->index(2, 3)).toString(), QStringLiteral("x"));

    // defaults: no colour, data cells left, captions centred
    EXPECT_FALSE(g.CellBackColorAt(1, 1).isValid());
    EXPECT_EQ(g.CellAlignmentAt(1, 1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(g.CellAlignmentAt(0, 1), Qt::AlignCenter);
    // column 0 is drawn as heading cells unless coloured
    EXPECT_TRUE(g.model()->data(g.model()->index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(g.model()->data(g.model()->index(0, 1), Qt::BackgroundRole).isValid());

    g.setRangeBackColor(3, 2, 2, 1, Qt::red); // corners in any order
    for (int r : {2, 3})
        for (int c : {1, 2})
            EXPECT_EQ(g.CellBackColorAt(r, c), QColor(Qt::red)) << r << c;
    EXPECT_FALSE(g.setCellBackColorAt(0, 1, Qt::red)); // the caption row has no colour
    g.setRow(2);
    g.setCol(1);
    g.setCellBackColor(QColor());
    EXPECT_FALSE(g.CellBackColor().isValid());
    g.setColAlignment(-1, Qt::AlignCenter);
    g.setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(g.CellAlignmentAt(3, 2), Qt::AlignCenter);
    EXPECT_EQ(g.CellAlignmentAt(3, 1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(g.CellAlignmentAt(0, 2), Qt::AlignCenter); // column alignment is for data rows
    EXPECT_EQ(g.CellAlignmentAt(9, 9), Qt::Alignment());

    // fewer columns keep the texts of those left; Clear keeps the counts
    g.setCols(2);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("Date"));
    g.Clear();
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(g.TextMatrix(0, 1), QString());
    EXPECT_FALSE(g.CellBackColorAt(3, 1).isValid());
    EXPECT_EQ(g.CellAlignmentAt(3, 1), Qt::AlignLeft | Qt::AlignVCenter);
    g.setRows(0);
    EXPECT_EQ(g.Rows(), 1);
}

// A column aligned as a whole before any of its cells was set alone reads
// as a column whose cells were set one by one, whatever follows: rows added
// (new cells), rows removed, the column aligned again over rows of both
// kinds, a cell set alone, Clear.
TEST(FlexGridCells, ColumnAlignmentReadsAsCellByCell)
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(4);
    g.setTextMatrix(3, 1, QStringLiteral("x")); // column 1 holds cells of its own
    g.setTextMatrix(3, 1, QString());
    const auto both = [&g](const std::function<void(int col)>& f) {
        f(0);
        f(1);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        { "aligned", [&] { both([&](int c) { g.setColAlignment(c, Qt::AlignCenter); }); } },
        { "rows added", [&] { g.setRows(7); } },
        { "aligned over old and new rows",
            [&] { both([&](int c) { g.setColAlignment(c, Qt::AlignRight); }); } },
        { "rows removed, then added", [&] { g.setRows(3), g.setRows(5); } },
        { "aligned, all rows removed, rows added",
            [&] {
                both([&](int c) { g.setColAlignment(c, Qt::AlignBottom); }), g.setRows(1), g.setRows(4);
            } },
        { "aligned, then a cell set alone",
            [&] {
                both([&](int c) {
                    g.setColAlignment(c, Qt::AlignTop);
                    g.setCellBackColorAt(2, c, Qt::red);
                });
            } },
        { "cleared", [&] { g.Clear(); } },
    };
    for (const auto& [name, step] : steps) {
        step();
        for (int r = 0; r < g.Rows(); ++r) {
            EXPECT_EQ(g.CellAlignmentAt(r, 0), g.CellAlignmentAt(r, 1)) << name << " row " << r;
            EXPECT_EQ(g.CellBackColorAt(r, 0), g.CellBackColorAt(r, 1)) << name << " row " << r;
            EXPECT_EQ(g.TextMatrix(r, 0).isNull(), g.TextMatrix(r, 1).isNull()) << name << " row " << r;
        }
    }
    // what the steps leave: the rows of the cleared grid read as new cells
    EXPECT_EQ(g.CellAlignmentAt(3, 0), Qt::AlignLeft | Qt::AlignVCenter);
}

// Marked rows merge equal neighbours, also when their texts change while
// redraw is off; unmarked rows never do.
TEST(FlexGridCells, MergeMarksAsSpans)
{
    FlexGrid g;
    g.setCols(4);
    g.setRows(3);
    for (int c = 0; c < 4; ++c) {
        g.setTextMatrix(1, c, c == 0 ? QStringLiteral("a") : QStringLiteral("v"));
        g.setTextMatrix(2, c, QStringLiteral("v"));
    }
    g.setMergeCells(2);
    g.setMergeRow(1, true);
    EXPECT_EQ(g.columnSpan(0, 1), 3);
    EXPECT_EQ(g.columnSpan(0, 0), 1);
    EXPECT_EQ(g.columnSpan(1, 0), 1);
    g.setRedraw(false);
    g.setTextMatrix(1, 3, QStringLiteral("w"));
    g.setRedraw(true);
    EXPECT_EQ(g.columnSpan(0, 1), 2);
    g.setMergeRow(1, false);
    EXPECT_EQ(g.columnSpan(0, 1), 1);
    EXPECT_FALSE(g.MergeRow(1));
}

// While redraw is off the cells change without a signal each; switching it
// on tells the view once.
TEST(FlexGridCells, QuietFillTellsTheViewOnce)
{
    FlexGrid g;
    g.setCols(3);
    g.setRows(1);
    int changed = 0;
    QObject::connect(g.model(), &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    g.setRedraw(false);
    for (int r = 1; r <= 1000; ++r) {
        g.setRows(r + 1);
        g.setTextMatrix(r, 1, QString::number(r));
        g.setCellBackColorAt(r, 2, Qt::yellow);
    }
    EXPECT_EQ(changed, 0);
    g.setRedraw(true);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(g.TextMatrix(1000, 1), QStringLiteral("1000"));
    g.setTextMatrix(5, 1, QStringLiteral("x"));
    EXPECT_EQ(changed, 2);
}

// A column's texts made when read stand for the cells without a text of
// their own, for the view and TextMatrix alike, and go with the rows they
// were made for: not the caption row, not after the rows were cut or cleared.
TEST(FlexGridCells, MadeTextsStandForCellsWithoutText)
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(4);
    g.setTextMatrix(0, 0, QStringLiteral("No."));
    g.setTextMatrix(2, 0, QStringLiteral("own"));
    g.setMadeTexts(0, [](int row) { return QStringLiteral("made %1").arg(row); });
    g.setMadeTexts(5, [](int) { return QStringLiteral("none"); }); // no such column
    EXPECT_EQ(g.TextMatrix(0, 0), QStringLiteral("No."));
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("made 1"));
    EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("own"));
    EXPECT_EQ(g.model()->data(g.model()->index(2, 0)).toString(), QStringLiteral("made 3"));
    EXPECT_EQ(g.TextMatrix(1, 1), QString());

    g.setRows(5); // more rows keep them
    EXPECT_EQ(g.TextMatrix(4, 0), QStringLiteral("made 4"));
    g.setRows(3); // a cut drops them
    EXPECT_EQ(g.TextMatrix(1, 0), QString());
    g.setMadeTexts(0, [](int row) { return QString::number(row); });
    g.Clear();
    EXPECT_EQ(g.TextMatrix(1, 0), QString());
    g.setMadeTexts(0, [](int row) { return QString::number(row); });
    g.setCols(3);
    EXPECT_EQ(g.TextMatrix(1, 0), QString());
}

TEST(FlexGridCells, FirstAndLastVisibleRow)
{
    FlexGrid g;
    g.resize(300, 200);
    g.setCols(2);
    g.setRows(501);
    g.show();
    QApplication::processEvents();
    EXPECT_EQ(g.TopRow(), 1);
    const int bottom = g.BottomRow();
    EXPECT_GT(bottom, 2);
    EXPECT_LT(bottom, 20);
    g.setTopRow(100);
    EXPECT_EQ(g.TopRow(), 100);
    EXPECT_EQ(g.BottomRow(), 100 + bottom - 1);
    g.setTopRow(5000); // beyond the rows: as far as the view goes
    EXPECT_EQ(g.BottomRow(), 500);
}

// A table of millions of rows is shown a page at a time: the view holds the
// rows in sight, its scroll bar, the wheel and the keys run over the whole
// table, and each row shows its own cells wherever it is scrolled to; made
// looks and row values follow the same rows.
TEST(FlexGridCells, LongTableIsShownAPageAtATime)
{
    constexpr int kRows = 5000000;
    FlexGrid g;
    g.resize(300, 200);
    g.setCols(2);
    g.setRows(kRows + 1);
    g.setMadeTexts(0, [](int row) { return QString::number(row); });
    g.setMadeLooks(1, [](int row) {
        return FlexGridModel::MadeLook { row % 1000 == 0 ? QColor(Qt::red) : QColor(), Qt::AlignRight };
    });
    g.setMadeRowData([](int row) { return QVariant(row * 2); });
    g.show();
    QApplication::processEvents();
    ASSERT_TRUE(g.Paged());
    QAbstractItemModel* m = g.model();
    const int page = m->rowCount();
    EXPECT_GT(page, 2);
    EXPECT_LT(page, 20); // the rows in sight, not millions
    QScrollBar* bar = g.verticalScrollBar();
    const int sight = bar->pageStep();
    EXPECT_EQ(page, sight); // the rows wholly in sight
    EXPECT_EQ(g.BottomRow() - g.TopRow() + 1, sight);
    auto shown = [&](int viewRow, int col = 0) { return m->data(m->index(viewRow, col)).toString(); };
    auto top = [&] { return shown(0).toInt(); };

    EXPECT_EQ(top(), 1);
    g.setTopRow(4000000);
    EXPECT_EQ(g.TopRow(), 4000000);
    EXPECT_EQ(top(), 4000000);
    EXPECT_EQ(g.visualRect(m->index(0, 0)).top(), 0); // not shifted within the page
    EXPECT_EQ(shown(page - 1), QString::number(4000000 + page - 1));
    EXPECT_EQ(g.RowOf(m->index(3, 0)), 4000003);
    EXPECT_EQ(m->data(m->index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(m->data(m->index(1, 1), Qt::BackgroundRole).isValid());
    EXPECT_EQ(g.CellAlignmentAt(4000001, 1), Qt::AlignRight);
    EXPECT_EQ(g.RowData(4000001).toInt(), 8000002);

    // the scroll bar covers every row; the last ends the view at the bottom
    EXPECT_EQ(bar->maximum(), kRows - sight);
    bar->setValue(bar->maximum());
    EXPECT_EQ(g.BottomRow(), kRows);
    EXPECT_EQ(shown(sight - 1), QString::number(kRows));
    bar->setValue(1234567); // as a drag or the wheel moves it
    EXPECT_EQ(top(), 1234568);
    g.scrollToTop();
    EXPECT_EQ(top(), 1);

    // keys move the current row across pages
    auto key = [&g](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(&g, &press);
    };
    g.setCurrentIndex(m->index(sight - 1, 0));
    key(Qt::Key_Down);
    EXPECT_EQ(g.RowOf(g.currentIndex()), sight + 1);
    EXPECT_EQ(top(), 2);
    key(Qt::Key_PageDown);
    EXPECT_EQ(g.RowOf(g.currentIndex()), 2 * sight + 1);
    EXPECT_EQ(shown(g.currentIndex().row()), QString::number(2 * sight + 1));
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g.RowOf(g.currentIndex()), kRows);
    EXPECT_EQ(g.BottomRow(), kRows);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(g.RowOf(g.currentIndex()), 1);
    EXPECT_EQ(top(), 1);

    // a shorter table is a table of every row again
    g.setRows(11);
    EXPECT_FALSE(g.Paged());
    EXPECT_EQ(m->rowCount(), 10);
    EXPECT_EQ(g.TopRow(), 1);
}

// A grid at its top shows its scroll bar's thumb at the top and at its end at
// the bottom: the thumb is the darker part of the bar, as the eye takes it.
TEST(FlexGridCells, ScrollThumbStandsWhereTheGridIs)
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(40);
    for (int r = 0; r < 40; ++r)
        g.setTextMatrix(r, 0, QString::number(r));
    g.resize(200, 150);
    g.show();
    QApplication::processEvents();
    QScrollBar* bar = g.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // the mean grey of the upper and the lower half of the bar's track
    const auto halves = [bar] {
        const QImage shot = bar->grab().toImage();
        const int top = bar->width(), bottom = bar->height() - bar->width(); // inside the arrows
        double upper = 0, lower = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 2; x < shot.width() - 2; ++x)
                (y < (top + bottom) / 2 ? upper : lower) += qGray(shot.pixel(x, y));
        return std::pair {upper, lower};
    };
    const struct {
        const char* where;
        int value;
        bool darkerAbove;
    } cases[] = {{"top", 0, true}, {"end", -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        bar->setValue(c.value < 0 ? bar->maximum() : c.value);
        QApplication::processEvents();
        const auto [upper, lower] = halves();
        EXPECT_EQ(upper < lower, c.darkerAbove) << upper << " " << lower;
    }
}

// A long table's view holds a page of its rows, not one header section per
// row: from 100,001 rows on, whatever the length.
// Columns widened to show their headings whole take the room back from the
// columns with room to spare, so a grid that can hold every heading shows
// them all without scrolling sideways; no column goes below its heading.
TEST(FlexGridCells, WidenedColumnsTakeBackSpareRoom)
{
    const struct {
        const char* what;
        int gridWidth;
        bool holdsAll;
    } cases[] = {
        {"the grid holds every heading", 400, true},
        {"the headings wider than the grid", 150, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlexGrid g;
        g.setCols(3);
        g.setRows(2);
        g.setFormatString(QStringLiteral("Bump Test Due (Days)|No|Gas"));
        g.resize(c.gridWidth, 150);
        g.show();
        // the first column cut, the others far wider than their headings
        ApplyColumnWidths(&g, {300, 2700, 2700});
        QApplication::processEvents();
        for (int col = 0; col < 3; ++col)
            EXPECT_GE(g.ColWidth(col), g.ContentWidth(col)) << col;
        if (c.holdsAll)
            EXPECT_EQ(g.horizontalScrollBar()->maximum(), 0);
    }
}

TEST(FlexGridPaging, ALongTableHoldsAPageOfRows)
{
    for (const int rows : { 100000, 100001, 900000 }) {
        SCOPED_TRACE(rows);
        FlexGrid g;
        g.resize(400, 300);
        g.setCols(2);
        g.setRows(rows + 1);
        EXPECT_EQ(g.Rows(), rows + 1);
        if (rows > 100000)
            EXPECT_LT(g.verticalHeader()->count(), 100);
        else
            EXPECT_EQ(g.verticalHeader()->count(), rows);
    }
}

// A long table's selection and current cell belong to their data rows, as
// in a table of every row: they scroll away with them and come back; a
// change made on a page keeps the selected rows off the page; a shift-click
// reaches from a row scrolled away; keys move from the current data row.
TEST(FlexGridPaging, SelectionStaysWithItsRows)
{
    const int saved = FlexGrid::PagedFrom();
    auto restore = qScopeGuard([saved] { FlexGrid::setPagedFrom(saved); });
    FlexGrid::setPagedFrom(1000);
    FlexGrid g;
    g.resize(300, 200);
    g.setCols(3);
    g.setRows(5001);
    g.show();
    QApplication::processEvents();
    ASSERT_TRUE(g.Paged());
    QAbstractItemModel* m = g.model();
    const int sight = m->rowCount();
    ASSERT_GT(sight, 5);
    auto click = [&](int dataRow, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPoint at = g.visualRect(m->index(dataRow - g.TopRow(), 1)).center();
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, g.viewport()->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
            QApplication::sendEvent(g.viewport(), &e);
        }
    };
    auto selected = [&] {
        std::set<int> rows;
        for (const QModelIndex& i : g.selectionModel()->selectedIndexes())
            rows.insert(g.RowOf(i));
        return rows;
    };
    auto rows = [](int from, int to) {
        std::set<int> r;
        for (int i = from; i <= to; ++i)
            r.insert(i);
        return r;
    };

    click(3);
    g.verticalScrollBar()->setValue(500); // as the wheel or a drag moves it
    EXPECT_EQ(selected(), std::set<int>());
    EXPECT_NE(g.RowOf(g.currentIndex()), 3 + 500);
    g.setTopRow(1);
    EXPECT_EQ(selected(), std::set<int> {3});
    EXPECT_EQ(g.RowOf(g.currentIndex()), 3);

    // rows 2 to 5, then row 7 added on a page showing part of them
    click(2);
    click(5, Qt::ShiftModifier);
    g.setTopRow(4);
    EXPECT_EQ(selected(), rows(4, 5));
    click(7, Qt::ControlModifier);
    g.setTopRow(1);
    EXPECT_EQ(selected(), (std::set<int> {2, 3, 4, 5, 7}));

    // a plain click clears rows off the page too
    g.setTopRow(6);
    click(8);
    g.setTopRow(1);
    EXPECT_EQ(selected(), std::set<int> {8});

    // a shift-click reaches from a row scrolled away
    g.setTopRow(100);
    click(102, Qt::ShiftModifier);
    EXPECT_EQ(selected(), rows(100, 102));
    g.setTopRow(50);
    EXPECT_EQ(selected(), rows(50, 50 + sight - 1));

    // keys move from the current data row, though it is off the page
    g.setTopRow(2000);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&g, &down);
    EXPECT_EQ(g.RowOf(g.currentIndex()), 103);
    EXPECT_EQ(selected(), std::set<int> {103});
}
