#pragma once
// The drawing surface of the reports: a printer page (or an image, the print
// window's own surface) with the classic printer operations in twips from the
// printable area's top left. Report lines and the trend graph share it.
//
// Report routines trap no errors: a failing operation throws PrintError, which
// the print command catches (it never leaves ui/print).
#include "GraphTarget.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QPrinter;

struct PrintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The user stopped a long printout (its progress window's Cancel).
struct PrintCancelled : PrintError {
    PrintCancelled() : PrintError("cancelled") {}
};

// Owned before the painter target is built on them.
struct PrintTargetStore {
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> painter;
};

class PrintTarget : private PrintTargetStore, public PainterTarget {
public:
    // A page of a printer that the caller has set up; the painter is begun
    // here (false from ok when the printer refuses).
    PrintTarget(QPrinter* printer, bool& ok);
    // The pages of a printer that the caller has set up, counted and not
    // drawn: laid out as the printer's own target lays them out (its page
    // and text sizes), nothing sent to it.
    struct Counting {};
    PrintTarget(QPrinter* printer, Counting);
    // An image of the given size in twips at dpi: the window target.
    PrintTarget(double widthTwips, double heightTwips, double dpi = 96.0);
    ~PrintTarget() override;

    QPrinter* Printer() const { return m_printer; }
    const QImage* Image() const { return image.get(); }

    // Font shorthand of the reports.
    void setFontName(const QString& name) { Font.setFamily(name); }
    void setFontSize(double points) { Font.setPointSizeF(points); }
    double FontSize() const { return Font.pointSizeF(); }
    void setFontBold(bool bold) { Font.setBold(bold); }

    // The text at CurrentX, CurrentY; the line is kept open.
    void Print(const QString& s) override;
    // The text, then CurrentX = 0 and CurrentY one text line lower.
    void PrintLine(const QString& s);
    // Ends the page (printer only; throws when the printer fails).
    void NewPage();
    // Ends the document (printer only).
    void EndDoc();
    // Printer pages started so far (1 after construction).
    int Pages() const { return m_pages; }

    // Abandons the document: the pages drawn so far are not sent.
    void Abort();

    bool IsCounting() const { return m_counting; }
    // A counting target is never painted on.
    bool Begin() override { return !m_counting && PainterTarget::Begin(); }
    // Told at each text and row, and at each new page: a long printout
    // shows its progress there (it may throw PrintCancelled).
    void Tick()
    {
        if (Pace)
            Pace(m_pages, -1);
    }
    // The same from a pass measuring the rows of a table: done of total.
    void Measuring(int64_t done, int64_t total)
    {
        if (Pace)
            Pace(m_pages, total > 0 ? static_cast<int>(std::min<int64_t>(100, done * 100 / total)) : -1);
    }
    // page: the page drawn; percent: of the rows measured, -1 outside such a pass.
    std::function<void(int page, int percent)> Pace;

    // Test hook: called before each text is drawn; it may throw PrintError
    // to stand for a failing printer.
    std::function<void()> BeforeText;

private:
    QPrinter* m_printer = nullptr;
    int m_pages = 1;
    bool m_ended = false;
    bool m_counting = false;
};
