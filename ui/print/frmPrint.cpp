#include "frmPrint.h"

#include "DateFormat.h"
#include "Dialogs.h"
#include "ExportSave.h"
#include "Globals.h"
#include "FlexGrid.h"
#include "Numeric.h"
#include "OleDate.h"
#include "Printers.h"
#include "ResText.h"
#include "SettingsFontUi.h"
#include "SmallRoutinesUi.h"
#include "Twips.h"
#include "ValueCodes.h"
#include "frmSetPrinter.h"
#include "uclZelGraph.h"

#include "LogRecord.h"
#include "clsAlarm.h"
#include "clsInterval.h"
#include "clsLeak.h"
#include "clsSnapShot.h"

#include <QApplication>
#include <QFileInfo>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <cmath>

namespace {

double Num(const QVariant& v)
{
    double d = 0;
    VariantNumber(v, d);
    return d;
}

bool IsNumber(const QString& s) { return NumberFromText(s.trimmed()).has_value(); }

// True when the file ends with the PDF trailer, the last thing written.
bool PdfFileComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 16 || !f.seek(f.size() - 16))
        return false;
    return f.read(16).trimmed().endsWith("%%EOF");
}

} // namespace

frmPrint& frmPrint::Instance()
{
    static QPointer<frmPrint> form;
    if (!form) {
        form = new frmPrint;
        QObject::connect(qApp, &QObject::destroyed, [] { delete form.data(); });
    }
    return *form;
}

frmPrint::frmPrint(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    zelPrint = new uclZelGraph(this);
    zelPrint->setObjectName(QStringLiteral("zelPrint"));
    cmdPrint = new QPushButton(QStringLiteral("Print"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrint::cmdPrint_Click);
}

void frmPrint::Load()
{
    m_remembered = LastPrinterNamed(CurrentPrinterName());
    for (QWidget* w : {static_cast<QWidget*>(zelPrint), static_cast<QWidget*>(cmdPrint)})
        w->setFont(SettingsFontAsQFont(w->font()));
}

void frmPrint::Unload()
{
    if (m_remembered >= 0 && m_remembered < PrinterList().size())
        SetCurrentPrinter(m_remembered);
}

QWidget* frmPrint::DialogParent() const
{
    // This window is never shown: the chooser, the file dialog and the
    // messages open over the window that asked for the print.
    QWidget* caller = m_dataType == 4 || m_dataType == 12 ? MainForm : frmObj;
    return caller ? caller->window() : nullptr;
}

void frmPrint::GoPrinter()
{
    zelPrint->setVisible(false);
    if ((m_dataType == 1 || m_dataType == 2 || m_dataType == 9) && m_printType != 0)
        SetPrintGraph();
    cmdPrint_Click();
}

void frmPrint::cmdPrint_Click()
{
    m_lastFile.clear();
    frmSetPrinter::ShowModal(DialogParent());
    const int32_t sel = frmSetPrinter::SelNo();
    const QList<PrinterEntry> list = PrinterList();
    if (sel < 0 || sel >= list.size()) {
        Unload();
        return;
    }
    SetCurrentPrinter(sel);
    const PrinterEntry entry = list[sel];

    std::unique_ptr<QPrinter> printer;
    if (entry.Pdf) {
        const QString typed = AppDialogs().SaveFileName(DialogParent(), LoadResText(22102), StartDir,
                                                        LoadResText(22903));
        const QString file = CompletedSavePath(DialogParent(), typed, QStringLiteral("pdf"));
        if (file.isEmpty()) {
            Unload();
            return;
        }
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        m_lastFile = file;
    } else {
        printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(entry.DeviceName), QPrinter::HighResolution);
    }
    printer->setDocName(LoadResText(22905));
    // A printer that refuses keeps its own orientation.
    printer->setPageOrientation(m_dataType == 4 || m_dataType == 12 ? QPageLayout::Landscape : QPageLayout::Portrait);

    bool ok = false;
    PrintTarget target(printer.get(), ok);
    // Only a file this print opened is its own to remove on failure: one it
    // could not open (read-only, a folder in its place) stays as it was.
    const bool ownsFile = ok && !m_lastFile.isEmpty();
    try {
        if (!ok)
            throw PrintError("the printer could not be opened");
        if (TargetHook)
            TargetHook(target);
        PrintTitle(target);
        if (m_printType != 0) {
            if (m_dataType == 1 || m_dataType == 2)
                PrintLogInfo(target);
            const double sw = target.ScaleWidth(), sh = target.ScaleHeight();
            zelPrint->setGeometry(TwipsToPixelsX(0.02 * sw), TwipsToPixelsY(0.4 * sh),
                                  TwipsToPixelsX(0.95 * printer->width() / target.PixelsPerTwipX()),
                                  TwipsToPixelsY(0.45 * printer->height() / target.PixelsPerTwipY()));
            zelPrint->setSetDrawLeft(static_cast<float>(0.02 * sw));
            zelPrint->setSetDrawTop(static_cast<float>(0.4 * sh));
            zelPrint->setSetDrawWidth(static_cast<float>(0.95 * sw));
            zelPrint->setSetDrawHeight(static_cast<float>(0.45 * sh));
            zelPrint->setDrawObj(&target);
            zelPrint->Refresh();
            zelPrint->setDrawObj(nullptr);
        } else {
            switch (m_dataType) {
            case 1: case 2: case 11: case 13:
                PrintLogInfo(target);
                PrintTrendTable(target);
                break;
            case 9: PrintLogInfo(target); break;
            case 3: case 10: PrintHistoryReport(target); break;
            case 4: PrintLastCalibration(target); break;
            case 12: PrintLastBumpTest(target); break;
            default: PrintEventReport(target); break;
            }
        }
        // a trend file changed while read: its pages are not the log's
        if ((m_dataType == 1 || m_dataType == 9) && m_interval && m_interval->FileChanged())
            throw PrintError(m_interval->FileError().toStdString());
        target.EndDoc();
        // The PDF engine does not report a failed write (a full disk): a
        // document without its closing trailer did not reach the file whole.
        if (ownsFile && !PdfFileComplete(m_lastFile))
            throw PrintError("the PDF file could not be written whole");
    } catch (const std::exception& e) {
        // A report that failed half-way is not sent: the pages drawn are
        // dropped and the user is told.
        zelPrint->setDrawObj(nullptr);
        target.Abort();
        if (ownsFile)
            QFile::remove(m_lastFile);
        m_lastFile.clear();
        Unload();
        AppDialogs().MsgBox(DialogParent(), LoadResText(22101, QString::fromUtf8(e.what())), static_cast<int>(vbExclamation),
                            QStringLiteral("ZD-4400"));
        return;
    }
    Unload();
}

void frmPrint::SetAligns(int32_t code) { ColumnAligns.fill(code); }

void frmPrint::Rule(PrintTarget& t, float width)
{
    t.DrawWidth = width;
    t.CurrentX = 0;
    t.Line(0, t.CurrentY + 30, t.ScaleWidth(), t.CurrentY + 30, Qt::black);
    if (width != 1)
        t.DrawWidth = 1;
}

bool frmPrint::PageCheck(PrintTarget& t, bool more)
{
    if (!t.IsPrinter() || !more || !(t.CurrentY > 0.95 * t.ScaleHeight()))
        return false;
    t.NewPage();
    PrintTitle(t);
    t.CurrentY = static_cast<float>(0.1 * t.ScaleWidth());
    return true;
}

// ---- page title and rows ----

void frmPrint::PrintTitle(PrintTarget& t)
{
    t.ForeColor = Qt::black;
    if (t.IsPrinter())
        t.setFontName(font().family());
    t.setFontSize(12);
    t.setFontBold(true);
    t.CurrentX = 10 + 0.02 * t.ScaleWidth();
    t.CurrentY = 10;
    t.Print(LoadResText(22905));
    // the kind's name, by data type 1 to 12; an alarm trend recorded at the
    // interval is told as an interval trend
    int kind = m_dataType;
    if (kind == 2 && m_alarm && Num(m_alarm->GasBaseInfo(BaseInfoItem::Sampling)) == 2)
        kind = 1;
    if (kind >= 1 && kind <= 12)
        t.Print(LoadResText(22906, LoadResText(22907).split(u'|').value(kind - 1)));
    t.setFontSize(9);
    const QString date = FormatOleDate(OleNow(), QStringLiteral("General Date"));
    t.CurrentX = t.ScaleWidth() - t.TextWidth(date) - 300;
    t.PrintLine(date);
    t.setFontBold(false);
}

void frmPrint::PrintNoteRow(PrintTarget& t, const QString& label, const QString& note)
{
    const double room = t.ScaleWidth() - ColumnStops[1];
    const QStringList lines = WrapToWidth(note, room, [&t](const QString& s) { return t.TextWidth(s); });
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int saved = ColumnAligns[1];
        ColumnAligns[1] = 0;
        PrintRow(t, {i == 0 ? label : QString(), lines[i]});
        ColumnAligns[1] = saved;
    }
}

void frmPrint::PrintRow(PrintTarget& t, const QStringList& cells) { PrintRow(t, cells, {}); }

void frmPrint::PrintRow(PrintTarget& t, const QStringList& cells, const QList<QColor>& inks)
{
    const QColor plain = t.ForeColor;
    const float rowHeight = static_cast<float>(1.1 * t.TextHeight(QStringLiteral("W")));
    t.CurrentX = ColumnStops[0];
    const double y = t.CurrentY;
    for (int i = 0; i < cells.size() && i < 10; ++i) {
        const QString& s = cells[i];
        const double w = ColumnStops[i + 1] - ColumnStops[i];
        const double tw = t.TextWidth(s);
        double offset = 0;
        switch (ColumnAligns[i]) {
        case 1: offset = (w - tw) / 2; break;
        case 2: offset = w - tw - 0.2 * w; break;
        case 3: offset = IsNumber(s) ? w - tw - 0.2 * w : (w - tw) / 2; break;
        case 4: offset = s.contains(QStringLiteral("---")) || IsNumber(s) ? (w - tw) / 2 : 0; break;
        default: break;
        }
        t.CurrentX = ColumnStops[i] + offset;
        t.CurrentY = y;
        t.ForeColor = inks.value(i).isValid() ? inks.value(i) : plain;
        if (!s.isEmpty())
            t.Print(s);
    }
    t.ForeColor = plain;
    t.CurrentY = y + rowHeight;
}
