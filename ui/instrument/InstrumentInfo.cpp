// The Instruments panel: identity, last calibration and bump test with their
// due days, and the alarm points of gas channel 0.
#include "InstrumentsPanel.h"

#include "InstrumentSession.h"
#include "DueDates.h"
#include "GasTable.h"
#include "GridLook.h"
#include "OptionChecks.h"
#include "PanelContext.h"
#include "ResText.h"
#include "ValueCodes.h"
#include "clsInstrument.h"
#include "uclZdif.h"

#include <QLabel>

namespace {
const QString Dashes = QStringLiteral("-----");

// Clears the grid and writes its two heading rows.
void PrepareGrid(FlexGrid* g, int cols, int titleId, const QList<int>& headings)
{
    g->Clear();
    g->setCols(cols);
    // Row 0 holds the title, row 1 the column headings, and row 2 is left for the caller's values.
    g->setRows(3);
    // Undoes any hiding left from an earlier fill, so a caller that hides columns must do so after
    // this call.
    for (int c = 0; c < cols; ++c)
        g->setColumnHidden(c, false);
    g->setMergeCells(2);
    QVariantList row0 { QString(), LoadResText(titleId) };
    SetGridRowTexts(g, 0, 0, true, row0);
    QVariantList row1;
    for (int id : headings)
        row1 << LoadResText(id);
    SetGridRowTexts(g, 1, 0, false, row1);
    // Colours row 1 across and column 0 of row 2, where the gas title goes.
    PaintFixedCells(g, 1, 1);
}

// The due-days cell: "Now" on red when overdue, "Remaining n Day" on orange
// when fewer than LimitDays remain, else the days as plain digits.
void FillDueCell(FlexGrid* g, int col, double lastDate, int intervalDays)
{
    // Column 1 of the value row holds the date, so the caller must write that row before calling
    // this. An empty date leaves the due cell empty too, whatever lastDate holds.
    if (g->TextMatrix(2, 1).isEmpty()) {
        g->setTextMatrix(2, col, QString());
        return;
    }
    const double left = DueDaysLeft(lastDate, intervalDays);
    switch (GetDueState(lastDate, intervalDays)) {
    case 2:
        g->setTextMatrix(2, col, LoadResText(5637));
        g->setCellBackColorAt(2, col, QColor(255, 0, 0));
        break;
    case 1:
        g->setTextMatrix(2, col, LoadResText(5638, left));
        g->setCellBackColorAt(2, col, QColor(255, 128, 0));
        break;
    default:
        // Rounded to whole days: 45 days left shows as 45, without a decimal point.
        g->setTextMatrix(2, col, QString::number(left, 'f', 0));
        g->setCellBackColorAt(2, col, QColor());
        break;
    }
}
} // namespace

// Rebuilds the three grids from scratch on each call, all for channel 0. Each goes through
// PrepareGrid, then its value row, then merging and alignment; PrepareGrid clears the grid, so
// nothing written before it would last.
void InstrumentsPanel::ShowInstrumentInfo(clsInstrument& instrument)
{
    ShellFrame* panel = this;
    // isHidden tells only whether the panel itself was hidden, so one inside a parent that isn't
    // showing still counts as shown and is restored at the end.
    const bool wasShown = !panel->isHidden();
    panel->hide();

    // Two separate conditions: linked picks the panel title alone, while connected, which also
    // needs a read made in this connection, decides whether the instrument's identity and values
    // appear.
    const bool linked = Context.Link().Status() != LinkIdle && instrument.CommFlags() != 0;
    // An instrument connected since the read is not shown the read values as its own.
    const bool connected = linked && Session.ReadInThisConnection();
    panel->setTitle(LoadResText(linked ? 5059 : 5057));
    if (connected) {
        lblInst[3]->setText(instrument.SerialNo());
        lblInst[4]->setText(instrument.StationID());
        lblInst[5]->setText(instrument.UserID());
    } else {
        // Blanks the labels so that a previous instrument's identity doesn't remain.
        for (int i : { 3, 4, 5 })
            lblInst[i]->clear();
    }
    QString title;
    if (connected) {
        title = GetGasTitle(&instrument, 0);
    } else {
        // Without a connected instrument the gas title comes from the default instrument, while
        // the value cells show dashes or stay empty.
        const clsInstrument& d = DefaultInstrument();
        title = MakeGasTitle(d.GasName(0), d.GasUnit(0), d.GasFullScale(0), d.GasPoint(0));
    }
    // One decimal setting, that of channel 0, formats the readings and alarm points in all three
    // grids.
    const int16_t decimals = instrument.GasPoint(0);
    const auto value = [decimals](float v) { return FormatGasValue(v, decimals); };
    const bool enabled = instrument.GasEnabled(0) != 0;

    // Calibration
    FlexGrid* inst = vfgInst;
    PrepareGrid(inst, 6, 5626, { 5631, 5632, 5633, 5634, 5635, 5636 });
    inst->setCellAlignmentAt(0, 1, Qt::AlignCenter);
    inst->setCellAlignmentAt(1, 0, Qt::AlignCenter);
    // Not connected, channel disabled and channel enabled are told apart in that order; only the
    // last shows readings and computes a due cell.
    if (!connected) {
        SetGridRowTexts(inst, 2, 0, false, { title, QString(), Dashes, Dashes, Dashes, QString() });
        inst->setCellBackColorAt(2, 5, QColor());
    } else if (!enabled) {
        SetGridRowTexts(inst, 2, 0, true, { title, Dashes });
    } else {
        SetGridRowTexts(inst, 2, 0, false,
            { title, FormatValidDate(instrument.CalibDate(0)), value(instrument.CalibBefore(0)),
                value(instrument.CalibAfter(0)), value(instrument.AutoCalib(0)) });
        // Follows the row texts because it reads the date cell just written; the due days take
        // column 5, the last of the six.
        FillDueCell(inst, 5, instrument.CalibDate(0), instrument.CalLimit());
    }
    inst->setMergeRow(0, true);
    for (int r = 1; r < inst->Rows(); ++r)
        inst->setMergeRow(r, false);
    inst->Refresh();

    // Bump test
    FlexGrid* bump = vfgBump;
    // One column fewer than the calibration grid, so the due cell moves to column 4. The same
    // three cases apply, with the bump dates and BumpLimit in place of the calibration ones.
    PrepareGrid(bump, 5, 5684, { 5631, 5685, 5682, 5681, 5686 });
    bump->setCellAlignmentAt(0, 1, Qt::AlignCenter);
    bump->setCellAlignmentAt(1, 0, Qt::AlignCenter);
    if (!connected) {
        SetGridRowTexts(bump, 2, 0, false, { title, QString(), Dashes, Dashes, QString() });
        bump->setCellBackColorAt(2, 4, QColor());
    } else if (!enabled) {
        SetGridRowTexts(bump, 2, 0, true, { title, Dashes });
    } else {
        SetGridRowTexts(bump, 2, 0, false,
            { title, FormatValidDate(instrument.BumpDates(0)), value(instrument.BumpResult(0)),
                value(instrument.BumpConcentration(0)) });
        FillDueCell(bump, 4, instrument.BumpDates(0), instrument.BumpLimit());
    }
    bump->setMergeRow(0, true);
    for (int r = 1; r < bump->Rows(); ++r)
        bump->setMergeRow(r, false);
    bump->Refresh();

    // Alarm points; STEL and TWA are filled but not shown
    FlexGrid* sensor = vfgInstSensor;
    PrepareGrid(sensor, 5, 5672, { 5640, 5642, 5643, 5644, 5645 });
    sensor->setCellAlignmentAt(0, 1, Qt::AlignCenter);
    if (connected)
        sensor->setCellAlignmentAt(1, 0, Qt::AlignCenter);
    // Must come after PrepareGrid, which shows every column again.
    sensor->setColumnHidden(3, true);
    sensor->setColumnHidden(4, true);
    // Alarm points don't depend on whether the channel is enabled, so there are just two cases
    // here and no due cell.
    if (!connected)
        SetGridRowTexts(sensor, 2, 0, true, { title, Dashes });
    else
        SetGridRowTexts(sensor, 2, 0, false,
            { title, value(instrument.Warning(0)), value(instrument.Alarm(0)), value(instrument.Stel(0)),
                value(instrument.Twa(0)) });
    sensor->setMergeRow(0, true);

    inst->setRangeAlignment(0, 0, 1, inst->Cols() - 1, Qt::AlignCenter);
    // Starts at column 2, so the gas title and the date keep the alignment they had.
    inst->setRangeAlignment(2, 2, inst->Rows() - 1, inst->Cols() - 1, Qt::AlignCenter);
    sensor->setRangeAlignment(1, 1, sensor->Rows() - 1, sensor->Cols() - 1, Qt::AlignCenter);
    // The captions are painted by the header, a separate widget, so it is asked to repaint now
    // that the texts and the merging of row 0 are set.
    for (FlexGrid* g : { inst, bump, sensor })
        g->horizontalHeader()->viewport()->update();

    // No path returns early, so the hide at the top is always matched here, and a panel that was
    // hidden stays hidden.
    panel->setVisible(wasShown);
}
