// The largest interval trend table (56,050 rows: samples and event rows)
// printed to a PDF file through the print window, its pages counted first. Goal: under 10 s and under
// 200 MiB peak memory (reported as the counter peak_rss_mib).
#include "BenchSupport.h"
#include "Dialogs.h"
#include "FlexGrid.h"
#include "Printers.h"
#include "clsInterval.h"
#include "frmPrint.h"
#include "frmSetPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void BM_PrintIntervalTable(benchmark::State& state)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    SetAppDialogs(&dialogs);
    // Both overrides are handed over as pointers to locals of this function, so they are set back
    // to null before it returns.
    const QList<PrinterEntry> printers {{QStringLiteral("PDF"), true, true}};
    SetPrinterListOverride(&printers);
    // The cast is unchecked: a modal dialog answered here has to be the printer chooser. Index 0
    // is the single PDF entry listed above.
    dialogs.modalAnswer = [](QDialog* d) {
        auto* chooser = static_cast<frmSetPrinter*>(d);
        chooser->cmbList->setCurrentIndex(0);
        chooser->cmdOk->click();
        return d->result();
    };

    QWidget caller;
    auto* grid = new FlexGrid(&caller);
    grid->setObjectName(QStringLiteral("vfgBrowse"));
    const int rows = 56050;
    grid->setCols(3);
    // One row more than the data, since row 0 holds the headings.
    grid->setRows(rows + 1);
    grid->setTextMatrix(0, 0, QStringLiteral("No"));
    for (int r = 1; r <= rows; ++r) {
        grid->setTextMatrix(r, 0, QString::number(r));
        // The row number serves as seconds of the day: row 3661 reads 01:01:01, and the last row,
        // 56050, reads 15:34:10, so no time repeats.
        grid->setTextMatrix(r, 1, QStringLiteral("2025/06/01 %1:%2:%3")
                                      .arg(r / 3600 % 24, 2, 10, QLatin1Char('0'))
                                      .arg(r / 60 % 60, 2, 10, QLatin1Char('0'))
                                      .arg(r % 60, 2, 10, QLatin1Char('0')));
        // Every 500th row is an event, 112 in all; the others show 0 to 96, within the full scale
        // of 100.
        const bool event = r % 500 == 0;
        grid->setTextMatrix(r, 2, event ? QStringLiteral("ALARM") : QString::number(r % 97));
        if (event)
            grid->setCellBackColorAt(r, 2, Qt::red);
    }
    clsInterval log;
    log.GasSlot(0).Name = QStringLiteral("CH4");
    log.GasSlot(0).FullScale = 100;
    log.GasSlot(0).Unit = QStringLiteral("%LEL");
    log.GasSlot(0).Enable = true;

    frmPrint& form = frmPrint::Instance();
    form.frmObj = &caller;
    form.setIntervalData(&log);
    int n = 0;
    for (auto _ : state) {
        // A new name each pass, so an earlier pass's file cannot satisfy the size test below.
        const QString pdf = dir.filePath(QStringLiteral("table%1.pdf").arg(++n));
        dialogs.fileAnswers = {pdf};
        dialogs.msgAnswers = {vbYes}; // its page count asked first
        form.setDataType(1);
        form.setPrintType(0);
        form.Load();
        form.GoPrinter();
        // The size is 0 for a missing file as well as an empty one.
        if (QFileInfo(pdf).size() == 0) {
            state.SkipWithError("nothing was printed");
            break;
        }
    }
    struct rusage use {};
    getrusage(RUSAGE_SELF, &use);
    // Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB. It is the peak of the whole
    // process, filling the grid included.
    state.counters["peak_rss_mib"] = static_cast<double>(use.ru_maxrss) / 1024.0;
    state.counters["rows"] = rows;
    SetAppDialogs(nullptr);
    SetPrinterListOverride(nullptr);
}
BENCHMARK(BM_PrintIntervalTable)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this comes first.
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    return RunRegisteredBenchmarks(argc, argv);
}
