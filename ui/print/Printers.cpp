/*
 * Builds the printer list afresh on each request, from the override when one is installed and
 * otherwise from the system, and keeps the current choice as an index into it. The index is
 * settled only when asked for: a negative or outdated one is replaced by the list's default.
 */
#include "Printers.h"

#include <QPrinterInfo>

#include <optional>

namespace {

std::optional<QList<PrinterEntry>> g_override;
int g_currentPrinter = -2; // -2: not chosen yet (the default printer)

QList<PrinterEntry> SystemPrinters()
{
    QList<PrinterEntry> list;
    const QString def = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        list.append({info.printerName(), false, info.printerName() == def});
    // isEmpty is read before the append, so PDF is the default only when the system has no
    // printers.
    list.append({QStringLiteral("PDF"), true, list.isEmpty()});
    return list;
}

int DefaultIndex(const QList<PrinterEntry>& list)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Default)
            return i;
    // With no entry marked default the first is taken; -1 means an empty list.
    return list.isEmpty() ? -1 : 0;
}

} // namespace

QList<PrinterEntry> PrinterList()
{
    return g_override ? *g_override : SystemPrinters();
}

void SetPrinterListOverride(const QList<PrinterEntry>* list)
{
    if (list)
        g_override = *list;
    else
        g_override.reset();
    g_currentPrinter = -2;
}

int CurrentPrinterIndex()
{
    const QList<PrinterEntry> list = PrinterList();
    if (g_currentPrinter < 0 || g_currentPrinter >= list.size())
        g_currentPrinter = DefaultIndex(list);
    return g_currentPrinter;
}

QString CurrentPrinterName()
{
    const QList<PrinterEntry> list = PrinterList();
    const int i = CurrentPrinterIndex();
    return i >= 0 && i < list.size() ? list[i].DeviceName : QString();
}

void SetCurrentPrinter(int index)
{
    if (index >= 0 && index < PrinterList().size())
        g_currentPrinter = index;
}

int LastPrinterNamed(const QString& name)
{
    const QList<PrinterEntry> list = PrinterList();
    // Searched backwards so duplicates give the last: A, B, A returns 2 for A.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
        if (list[i].DeviceName == name)
            return i;
    return -1;
}
