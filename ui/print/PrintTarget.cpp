/*
 * Draws text and pages on a printer, measures them on a printer without drawing, or draws them on
 * an image in memory. The store base is built first, so its painter exists before PainterTarget
 * receives the pointer; the counting form leaves that painter null. Text goes through Print, which
 * reports progress before it measures or draws. EndDoc or Abort closes a printed document, and the
 * destructor ends a painter still active.
 */
#include "PrintTarget.h"

#include <QPrinter>

#include <cmath>

namespace {

PrintTargetStore PrinterStore(QPrinter* printer, bool& ok)
{
    PrintTargetStore s;
    s.painter = std::make_unique<QPainter>();
    // A null or refusing printer leaves the painter inactive, so a later Print throws.
    ok = printer && s.painter->begin(printer);
    return s;
}

PrintTargetStore ImageStore(double w, double h, double dpi)
{
    PrintTargetStore s;
    // Twips are 1/1440 inch: 11520 at 96 dpi gives 768 pixels. The minimum of 1 keeps a tiny size
    // from making a null image.
    const int pw = std::max(1, static_cast<int>(std::nearbyint(w * dpi / 1440.0)));
    const int ph = std::max(1, static_cast<int>(std::nearbyint(h * dpi / 1440.0)));
    s.image = std::make_unique<QImage>(pw, ph, QImage::Format_RGB32);
    const int dpm = static_cast<int>(std::nearbyint(dpi / 0.0254));
    s.image->setDotsPerMeterX(dpm);
    s.image->setDotsPerMeterY(dpm);
    s.image->fill(Qt::white);
    s.painter = std::make_unique<QPainter>(s.image.get());
    return s;
}

} // namespace

PrintTarget::PrintTarget(QPrinter* printer, bool& ok)
    : PrintTargetStore(PrinterStore(printer, ok)), PainterTarget(painter.get(), true), m_printer(printer)
{
}

// The counting form measures on the printer as a device and never begins
// a painter on it (that would open its file).
PrintTarget::PrintTarget(QPrinter* printer, Counting)
    : PainterTarget(static_cast<QPaintDevice*>(printer), true), m_printer(printer), m_counting(true)
{
}

PrintTarget::PrintTarget(double widthTwips, double heightTwips, double dpi)
    : PrintTargetStore(ImageStore(widthTwips, heightTwips, dpi)), PainterTarget(painter.get(), false)
{
}

PrintTarget::~PrintTarget()
{
    if (painter && painter->isActive())
        painter->end();
}

void PrintTarget::Print(const QString& s)
{
    Tick();
    if (m_counting) {
        PainterTarget::Print(s); // measured only: no painter is begun
        return;
    }
    if (BeforeText)
        BeforeText();
    if (!painter->isActive())
        throw PrintError("the page cannot be drawn on");
    PainterTarget::Print(s);
}

void PrintTarget::PrintLine(const QString& s)
{
    Print(s);
    CurrentY += TextHeight(s);
    CurrentX = 0;
}

void PrintTarget::NewPage()
{
    if (!m_printer)
        return;
    if (!m_counting && !m_printer->newPage())
        throw PrintError("the printer refused a new page");
    ++m_pages;
    CurrentX = 0;
    CurrentY = 0;
    // Comes after the increment, so Pace is told the new page's number.
    Tick();
}

void PrintTarget::EndDoc()
{
    // m_counting is tested before painter, which is null on a counting target.
    if (!m_printer || m_counting || !painter->isActive())
        return;
    if (!painter->end())
        throw PrintError("the printer did not take the document");
}

void PrintTarget::Abort()
{
    if (m_counting)
        return;
    // Aborted before the painter ends, since ending it first would complete the job.
    if (m_printer)
        m_printer->abort();
    if (painter->isActive())
        painter->end();
}
