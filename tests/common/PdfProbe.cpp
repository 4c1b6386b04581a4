/*
 * Runs poppler's pdftotext and pdftoppm as child processes and turns their output into page texts,
 * words with boxes and page images. A tool that fails shows up as an empty list or a null image,
 * not as an error. RuleRows then finds ruled lines in an image already loaded.
 */
#include "PdfProbe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Blocks for up to 60 seconds; what the tool has written by then is the result, and its exit
    // code is not looked at.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList PdfPages(const QString& file)
{
    QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // pdftotext ends a page with a form feed, so "A\fB\f" splits into A, B and an empty piece,
    // which goes.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<PdfWord> PdfWords(const QString& file)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Page tags and words match in document order, so the counter holds the page of the word
        // that follows.
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble();
        words.append({m.captured(5), page, QRectF(QPointF(x1, y1), QPointF(m.captured(3).toDouble(),
                                                                             m.captured(4).toDouble()))});
    }
    return words;
}

QImage PdfPageImage(const QString& file, int page, bool colour)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString n = QString::number(page);
    QStringList args {QStringLiteral("-r"), QStringLiteral("72")};
    if (!colour)
        args << QStringLiteral("-gray");
    args << QStringLiteral("-png") << QStringLiteral("-singlefile") << QStringLiteral("-f") << n << QStringLiteral("-l")
         << n << file << prefix;
    RunTool(QStringLiteral("pdftoppm"), args);
    // The image must be loaded before dir goes out of scope and deletes the file.
    return QImage(prefix + QStringLiteral(".png"))
        .convertToFormat(colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
}

QList<int> RuleRows(const QImage& image, int top, int bottom, double share)
{
    QList<int> rows;
    for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y) {
        const uchar* line = image.constScanLine(y);
        int dark = 0;
        // Reads one byte per pixel, so the image has to be 8-bit grey.
        for (int x = 0; x < image.width(); ++x)
            dark += line[x] < 128;
        if (dark >= share * image.width())
            rows.append(y);
    }
    return rows;
}
