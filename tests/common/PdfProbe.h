#pragma once
// Reading printed PDF files back with poppler's command-line tools.
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// The standard output of program run with args ("" when it cannot run).
QString RunTool(const QString& program, const QStringList& args);
// The text of each page, laid out as printed.
QStringList PdfPages(const QString& file);

// A word of the PDF and its box in points on its page (page from 1).
struct PdfWord {
    QString text;
    int page = 0;
    QRectF box;
};
QList<PdfWord> PdfWords(const QString& file);
// Page page (from 1) drawn in grey (or in colour) at 72 dpi, so a pixel is
// a point.
QImage PdfPageImage(const QString& file, int page, bool colour = false);
// The pixel rows of image between top and bottom in which dark pixels cover
// at least share of the width: the horizontal rules drawn there.
QList<int> RuleRows(const QImage& image, int top, int bottom, double share);
