#include "frmPrint.h"

#include "DateFormat.h"
#include "Dialogs.h"
#include "ExportSave.h"
#include "Globals.h"
#include "FlexGrid.h"
#include "Numeric.h"
#include "OleDate.h"
#include "HeldProgress.h"
#include "Printers.h"
#include "ReadingProgress.h"
#include "RegularFile.h"
#include "SafeSave.h"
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
#include <QDir>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QLocale>

#include <cmath>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double Num(const QVariant& v)
{
    double d = 0;
    VariantNumber(v, d);
    return d;
}

bool IsCellNumber(const QString& s) { return NumberFromText(s.trimmed()).has_value(); }

// A printout of more pages than this asks before it starts (an alarm
// trend's table, the one most printed, makes 13).
constexpr int kFewPages = 20;
// The busy state of a printout.
constexpr int kBusyPrinting = 10;
// How often a long printout handles its events (ms).
constexpr qint64 kPaceEvery = 20;

QString Grouped(int n) { return QLocale().toString(n); }

// Why a file at path may not be replaced by this user ("" when it may, or
// when there is none): a folder, pipe or device in its place, or a file that
// could not be opened for writing. A link is replaced, never followed.
QString ReplaceRefusal(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return QString();
    if (!S_ISREG(st.st_mode))
        return NotRegularFileText(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    ::close(fd);
    return QString();
}

} // namespace

// The pace of one pass over a printout: a pass done within a moment shows
// nothing; a longer one shows the progress window with Cancel, the window's
// input held, and handles its events every few milliseconds. Cancel ends
// the pass (PrintCancelled).
class frmPrint::PrintPace {
public:
    PrintPace(QWidget* parent, std::function<QString(int page, int percent)> text)
        : m_parent(parent)
        , m_text(std::move(text))
    {
        m_clock.start();
    }

    void Step(int page, int percent)
    {
        if (m_held && m_held->Cancelled())
            throw PrintCancelled();
        // each new page is told, and between pages every few milliseconds
        const qint64 now = m_clock.elapsed();
        if (now < ReadingProgress::Moment() || (m_held && page == m_page && now - m_stepped < kPaceEvery))
            return;
        m_stepped = now;
        m_page = page;
        if (!m_held)
            m_held.emplace(m_parent, kBusyPrinting);
        if (!m_held->Step(m_text(page, percent)))
            throw PrintCancelled();
    }

private:
    QWidget* m_parent;
    std::function<QString(int, int)> m_text;
    QElapsedTimer m_clock;
    qint64 m_stepped = 0;
    int m_page = 0;
    std::optional<HeldProgress> m_held;
};

namespace {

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

void frmPrint::LayOut(PrintTarget& t)
{
    m_printedAt = OleNow();
    PrintTitle(t);
    if (m_printType != 0) {
        if (m_dataType == 1 || m_dataType == 2)
            PrintLogInfo(t);
        QPrinter* printer = t.Printer();
        if (!printer)
            throw PrintError("the graph prints on a printer only");
        const double sw = t.ScaleWidth(), sh = t.ScaleHeight();
        zelPrint->setGeometry(TwipsToPixelsX(0.02 * sw), TwipsToPixelsY(0.4 * sh),
                              TwipsToPixelsX(0.95 * printer->width() / t.PixelsPerTwipX()),
                              TwipsToPixelsY(0.45 * printer->height() / t.PixelsPerTwipY()));
        zelPrint->setSetDrawLeft(static_cast<float>(0.02 * sw));
        zelPrint->setSetDrawTop(static_cast<float>(0.4 * sh));
        zelPrint->setSetDrawWidth(static_cast<float>(0.95 * sw));
        zelPrint->setSetDrawHeight(static_cast<float>(0.45 * sh));
        zelPrint->setDrawObj(&t);
        zelPrint->Refresh();
        zelPrint->setDrawObj(nullptr);
    } else {
        switch (m_dataType) {
        case 1: case 2: case 11: case 13:
            PrintLogInfo(t);
            PrintTrendTable(t);
            break;
        case 9: PrintLogInfo(t); break;
        case 3: case 10: PrintHistoryReport(t); break;
        case 4: PrintLastCalibration(t); break;
        case 12: PrintLastBumpTest(t); break;
        default: PrintEventReport(t); break;
        }
    }
    // a trend file changed while read: its pages are not the log's
    if ((m_dataType == 1 || m_dataType == 9) && m_interval && m_interval->FileChanged())
        throw PrintError(m_interval->FileError().toStdString());
}

int frmPrint::CountPages(QPrinter* printer)
{
    // The graph and its block fill one page; a report breaks pages as its
    // rows need, so it is laid out once on a target that only counts.
    if (m_printType != 0)
        return 1;
    PrintTarget counting(printer, PrintTarget::Counting {});
    PrintPace pace(DialogParent(), [](int page, int percent) {
        return percent >= 0 ? LoadResText(23210, percent) : LoadResText(23203, Grouped(page));
    });
    counting.Pace = [&pace](int page, int percent) { pace.Step(page, percent); };
    m_fits.Start(ColumnFits::Mode::Keep);
    LayOut(counting);
    return counting.Pages();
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
    const auto tell = [this](const QString& text, int icon) {
        Unload();
        AppDialogs().MsgBox(DialogParent(), text, icon, QStringLiteral("ZD-4400"));
    };
    const auto failed = [&](const QString& why) { tell(LoadResText(22101, why), static_cast<int>(vbExclamation)); };

    // A PDF file is written aside and renamed over its name only once it is
    // whole: a print that fails or is cancelled leaves no half file, and a
    // file already there stays as it was.
    QString file;
    std::unique_ptr<QPrinter> printer;
    if (entry.Pdf) {
        const QString typed = AppDialogs().SaveFileName(DialogParent(), LoadResText(22102), StartDir,
                                                        LoadResText(22903));
        file = CompletedSavePath(DialogParent(), typed, QStringLiteral("pdf"));
        if (file.isEmpty()) {
            Unload();
            return;
        }
        // one that may not be written is kept (its folder may let it be replaced)
        if (const QString refused = ReplaceRefusal(file); !refused.isEmpty()) {
            failed(refused);
            return;
        }
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(AsidePathOf(file));
    } else {
        printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(entry.DeviceName), QPrinter::HighResolution);
    }
    printer->setDocName(LoadResText(22905));
    // A printer that refuses keeps its own orientation.
    printer->setPageOrientation(m_dataType == 4 || m_dataType == 12 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const bool kept = !file.isEmpty() && QFileInfo::exists(file);
    // page: where the print stopped (0: while its pages were counted, when
    // nothing has gone to the printer). A printer may not take an abandoned
    // job back, so what was drawn may still reach it.
    const auto cancelled = [&](int page, int pages) {
        tell(!file.isEmpty() ? LoadResText(kept ? 23206 : 23205, QDir::toNativeSeparators(file))
                 : page > 0  ? LoadResText(23211, Grouped(page), Grouped(pages))
                             : LoadResText(23204),
             static_cast<int>(vbInformation));
    };

    // A printout of more than a few pages says how many before it starts.
    const auto measureAgain = qScopeGuard([this] { m_fits.Start(ColumnFits::Mode::Measure); });
    int pages = 1;
    m_pageTotal = 0;
    const auto uncounted = qScopeGuard([this] { m_pageTotal = 0; });
    try {
        pages = CountPages(printer.get());
    } catch (const PrintCancelled&) {
        cancelled(0, 0);
        return;
    } catch (const std::exception& e) {
        failed(QString::fromUtf8(e.what()));
        return;
    }
    if (pages > kFewPages
        && AppDialogs().MsgBox(DialogParent(), LoadResText(23201, Grouped(pages)), int(vbYesNo) | vbQuestion,
                               QStringLiteral("ZD-4400"))
            != vbYes) {
        Unload();
        return;
    }

    int aside = -1;
    if (!file.isEmpty()) {
        QString why;
        aside = MakeAsideFile(file, &why);
        if (aside < 0) {
            failed(why);
            return;
        }
    }
    m_pageTotal = pages;
    bool ok = false;
    PrintTarget target(printer.get(), ok);
    std::optional<PrintPace> pace;
    pace.emplace(DialogParent(),
                 [pages](int page, int) { return LoadResText(23202, Grouped(page), Grouped(pages)); });
    target.Pace = [&pace](int page, int percent) { pace->Step(page, percent); };
    // the columns as the count measured them
    m_fits.Start(ColumnFits::Mode::Reuse);
    try {
        if (!ok)
            throw PrintError("the printer could not be opened");
        if (TargetHook)
            TargetHook(target);
        LayOut(target);
        target.EndDoc();
        if (aside >= 0) {
            // The PDF engine does not report a failed write (a full disk): a
            // document without its closing trailer did not reach the file whole.
            if (!PdfFileComplete(AsidePathOf(file)))
                throw PrintError("the PDF file could not be written whole");
            QString why;
            if (!PlaceAsideFile(std::exchange(aside, -1), file, &why))
                throw PrintError(why.toStdString());
            m_lastFile = file;
        }
        target.Pace = nullptr;
        pace.reset();
    } catch (const std::exception& e) {
        // A report that failed half-way or was cancelled is not sent: the
        // pages drawn are dropped.
        zelPrint->setDrawObj(nullptr);
        target.Pace = nullptr;
        target.Abort();
        pace.reset(); // the window's input back before the user is told
        if (aside >= 0) {
            ::close(aside);
            QFile::remove(AsidePathOf(file));
        }
        if (dynamic_cast<const PrintCancelled*>(&e))
            cancelled(target.Pages(), pages);
        else
            failed(QString::fromUtf8(e.what()));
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
    const QString date = FormatOleDate(m_printedAt, QStringLiteral("General Date"));
    const double dateX = t.ScaleWidth() - t.TextWidth(date) - 300;
    // "Page n of m" before the date, on a printout whose pages were counted
    if (t.IsPrinter() && m_pageTotal > 0) {
        const QString page = LoadResText(23520, Grouped(t.Pages()), Grouped(m_pageTotal));
        t.CurrentX = dateX - t.TextWidth(page) - 400;
        t.Print(page);
    }
    t.CurrentX = dateX;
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
    const float rowHeight = static_cast<float>(1.1 * t.TextHeight(QStringLiteral("W")));
    // counted: a row's height is all that matters
    if (t.IsCounting()) {
        t.Tick();
        t.CurrentX = ColumnStops[0];
        t.CurrentY += rowHeight;
        return;
    }
    const QColor plain = t.ForeColor;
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
        case 3: offset = IsCellNumber(s) ? w - tw - 0.2 * w : (w - tw) / 2; break;
        case 4: offset = s.contains(QStringLiteral("---")) || IsCellNumber(s) ? (w - tw) / 2 : 0; break;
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
