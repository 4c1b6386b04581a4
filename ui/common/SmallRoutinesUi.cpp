/*
 * Copies font attributes, packs colours into one integer and back, and breaks text into lines.
 * Each function works only on its arguments and keeps nothing between calls. WrapToWidth leaves
 * the measuring to a callback, so the caller decides font and unit.
 */
#include "SmallRoutinesUi.h"

#include <QTextBoundaryFinder>

void ApplyFont(QFont& target, const QFont& source)
{
    target.setBold(source.bold());
    target.setItalic(source.italic());
    target.setFamily(source.family());
    // A QFont is sized in points or in pixels and the unit not in use reads -1, so only the one in
    // use is copied.
    if (source.pointSizeF() > 0)
        target.setPointSizeF(source.pointSizeF());
    else if (source.pixelSize() > 0)
        target.setPixelSize(source.pixelSize());
    target.setStrikeOut(source.strikeOut());
    target.setUnderline(source.underline());
    // Last, as the weight also decides boldness.
    target.setWeight(source.weight());
}

QColor ColorFromVb(int32_t rgb)
{
    // Black packs to 0 as well, so it comes back as no colour; 33023 gives red 255, green 128,
    // blue 0.
    if (rgb == 0)
        return {};
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

int32_t VbFromColor(const QColor& c)
{
    return c.isValid() ? c.red() + 256 * c.green() + 65536 * c.blue() : 0;
}

QStringList WrapToWidth(const QString& text, double width, const std::function<double(const QString&)>& measure)
{
    QStringList lines;
    QString line;
    // a line's trailing blanks take no room
    auto fits = [&](QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return measure(s) <= width;
    };
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = breaks.toNextBoundary();
        if (to < 0)
            to = text.size();
        const QString piece = text.mid(from, to - from);
        from = to;
        if (fits(line + piece)) {
            line += piece;
            continue;
        }
        if (!line.isEmpty()) {
            lines << line.trimmed();
            line.clear();
        }
        // a piece wider than a whole line is cut where it must be
        for (QChar c : piece) {
            // An empty line takes its first character unmeasured, so one wider than the room
            // stands alone and no empty line is put before it.
            if (!line.isEmpty() && !fits(line + c)) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    // Empty text still gives one line, an empty one.
    if (!line.trimmed().isEmpty() || lines.isEmpty())
        lines << line.trimmed();
    return lines;
}
