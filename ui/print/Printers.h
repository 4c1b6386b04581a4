#pragma once
// The list of installed printers and the program's current printer. The list
// is the system's printers plus one entry for Qt's PDF writer (which asks for
// a file name when it prints). Tests install a list of their own.
#include <QList>
#include <QString>

struct PrinterEntry {
    QString DeviceName;
    bool Pdf = false;       // printed through Qt's PDF writer
    bool Default = false;   // the system's default printer
};

// The printer list in list order.
QList<PrinterEntry> PrinterList();
// Installs list (copied) in place of the system's; nullptr restores the
// system's. Either way the current printer becomes the list's default.
void SetPrinterListOverride(const QList<PrinterEntry>* list);

// The program's current printer: at start the default printer (the PDF writer
// when the system has none).
int CurrentPrinterIndex();
QString CurrentPrinterName();
// Makes entry index current; an index outside the list is ignored.
void SetCurrentPrinter(int index);
// Index of the last entry named name, -1 when none is.
int LastPrinterNamed(const QString& name);
