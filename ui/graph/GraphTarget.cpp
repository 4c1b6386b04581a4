/*
 * Turns drawing calls given in twips into QPainter calls in device pixels. Begin makes an owned
 * painter ready, the drawing methods use it, and End releases it; a painter lent by the caller is
 * only used. Colours, pen, font and current position are public fields read at each call, so the
 * caller sets them before drawing. Text measurement needs only the device and works outside Begin
 * and End.
 */
#include "GraphTarget.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

// Fallback for targets without a batch call. Line moves the current position, so it is saved and
// put back.
void GraphTarget::Lines(const QVector<QLineF>& lines, const QColor& c)
{
    const double x = CurrentX, y = CurrentY;
    for (const QLineF& l : lines)
        Line(l.x1(), l.y1(), l.x2(), l.y2(), c);
    CurrentX = x;
    CurrentY = y;
}

PainterTarget::PainterTarget(QPaintDevice* device, bool printer)
    : m_device(device), m_ownPainter(true), m_printer(printer)
{
}

// m_ownPainter stays false here, so Begin only reports whether the painter is active and End
// leaves it alone.
PainterTarget::PainterTarget(QPainter* painter, bool printer)
    : m_device(painter ? painter->device() : nullptr), m_painter(painter), m_printer(printer)
{
}

PainterTarget::~PainterTarget()
{
    End();
}

QPaintDevice* PainterTarget::device() const { return m_device; }

double PainterTarget::DpiX() const { return m_device ? m_device->logicalDpiX() : 96.0; }
double PainterTarget::DpiY() const { return m_device ? m_device->logicalDpiY() : 96.0; }
double PainterTarget::PixelsPerTwipX() const { return DpiX() / 1440.0; }
double PainterTarget::PixelsPerTwipY() const { return DpiY() / 1440.0; }
// At 96 dpi this is 1440 / 96 = 15 twips, taken from the vertical resolution.
double PainterTarget::DevicePixelTwips() const { return 1.0 / PixelsPerTwipY(); }

double PainterTarget::ScaleWidth() const
{
    // An 800 pixel wide device at 96 dpi gives 12000 twips.
    return m_device ? m_device->width() / PixelsPerTwipX() : 0.0;
}

double PainterTarget::ScaleHeight() const
{
    return m_device ? m_device->height() / PixelsPerTwipY() : 0.0;
}

const QFontMetricsF& PainterTarget::metrics() const
{
    // Font is a public field that can change without notice, so it is compared at each use. Widths
    // and laid-out texts belong to one font and are dropped together with the old metrics.
    if (!m_metrics || !(m_cacheFont == Font) || m_cacheFont.resolveMask() != Font.resolveMask()) {
        m_cacheFont = Font;
        m_metrics.emplace(Font, m_device);
        m_widths.clear();
        m_texts.clear();
    }
    return *m_metrics;
}

const QStaticText& PainterTarget::staticText(const QString& s) const
{
    // Called for its effect: it empties m_texts if the font has changed, and must come before the
    // lookup.
    const QFontMetricsF& fm = metrics();
    (void)fm;
    auto it = m_texts.find(s);
    if (it == m_texts.end()) {
        // The cache is emptied whole once it holds more than 4096 texts, which bounds its memory.
        // A returned reference is therefore good only until the next call.
        if (m_texts.size() > 4096)
            m_texts.clear();
        QStaticText t(s);
        // Keeps a text that contains markup characters from being laid out as rich text.
        t.setTextFormat(Qt::PlainText);
        t.setPerformanceHint(QStaticText::AggressiveCaching);
        it = m_texts.insert(s, t);
    }
    return *it;
}

double PainterTarget::TextWidth(const QString& s) const
{
    if (!m_device)
        return 0;
    const QFontMetricsF& fm = metrics();
    auto it = m_widths.find(s);
    if (it == m_widths.end()) {
        if (m_widths.size() > 4096)
            m_widths.clear();
        it = m_widths.insert(s, fm.horizontalAdvance(s) / PixelsPerTwipX());
    }
    return *it;
}

double PainterTarget::TextHeight(const QString&) const
{
    if (!m_device)
        return 0;
    return metrics().height() / PixelsPerTwipY();
}

// Returns false when there is no device or the painter can't start on it; m_painter is then null
// and the drawing methods paint nothing.
bool PainterTarget::Begin()
{
    if (!m_ownPainter)
        return m_painter && m_painter->isActive();
    if (m_painter)
        return true;
    if (!m_device)
        return false;
    m_painter = new QPainter();
    if (!m_painter->begin(m_device)) {
        delete m_painter;
        m_painter = nullptr;
        return false;
    }
    return true;
}

void PainterTarget::End()
{
    if (m_ownPainter && m_painter) {
        m_painter->end();
        delete m_painter;
        m_painter = nullptr;
    }
}

void PainterTarget::applyPen(const QColor& c, int style)
{
    QPen pen(c.isValid() ? c : ForeColor);
    // Widths below 1 are raised to 1. The flat cap ends a stroke exactly at its end point.
    pen.setWidthF(DrawWidth > 1 ? DrawWidth : 1);
    pen.setStyle(style == StyleDashDotDot ? Qt::DashDotDotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    m_painter->setPen(pen);
}

void PainterTarget::Line(double x1, double y1, double x2, double y2, const QColor& c)
{
    // The position moves even without a painter, so that code placing things from it gets the same
    // results.
    CurrentX = x2;
    CurrentY = y2;
    if (!m_painter)
        return;
    applyPen(c, DrawStyle);
    const QPointF a(x1 * PixelsPerTwipX(), y1 * PixelsPerTwipY());
    const QPointF b(x2 * PixelsPerTwipX(), y2 * PixelsPerTwipY());
    // Compared after conversion: a line without length would leave no mark with a flat cap, so it
    // is drawn as a point.
    if (a == b)
        m_painter->drawPoint(a);
    else
        m_painter->drawLine(a, b);
}

void PainterTarget::Lines(const QVector<QLineF>& lines, const QColor& c)
{
    if (!m_painter || lines.isEmpty())
        return;
    applyPen(c, StyleSolid);
    const double sx = PixelsPerTwipX(), sy = PixelsPerTwipY();
    // One call for the channel's segments and one for its single points (a
    // zero-length segment marks a reading next to a gap).
    QVector<QLineF> segs;
    QVector<QPointF> points;
    segs.reserve(lines.size());
    for (const QLineF& l : lines) {
        const QLineF d(l.x1() * sx, l.y1() * sy, l.x2() * sx, l.y2() * sy);
        if (d.p1() == d.p2())
            points.append(d.p1());
        else
            segs.append(d);
    }
    if (!segs.isEmpty())
        m_painter->drawLines(segs);
    if (!points.isEmpty())
        m_painter->drawPoints(points.constData(), static_cast<int>(points.size()));
}

void PainterTarget::Box(double x1, double y1, double x2, double y2, const QColor& c)
{
    CurrentX = x2;
    CurrentY = y2;
    if (!m_painter)
        return;
    applyPen(c, DrawStyle);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRectF(QPointF(x1 * PixelsPerTwipX(), y1 * PixelsPerTwipY()),
                               QPointF(x2 * PixelsPerTwipX(), y2 * PixelsPerTwipY())));
}

void GraphTarget::FillBox(double, double, double, double, const QColor&) {}

void PainterTarget::FillBox(double x1, double y1, double x2, double y2, const QColor& c)
{
    if (!m_painter)
        return;
    m_painter->fillRect(QRectF(QPointF(x1 * PixelsPerTwipX(), y1 * PixelsPerTwipY()),
                               QPointF(x2 * PixelsPerTwipX(), y2 * PixelsPerTwipY())),
                        c);
}

void PainterTarget::Print(const QString& s)
{
    // Measured before the painter check, so CurrentX advances by the text's width whether or not
    // anything is painted.
    const double w = TextWidth(s);
    if (m_painter) {
        if (!(m_painter->font() == Font))
            m_painter->setFont(Font);
        m_painter->setPen(ForeColor);
        // A static text is placed by its top left.
        m_painter->drawStaticText(QPointF(CurrentX * PixelsPerTwipX(), CurrentY * PixelsPerTwipY()), staticText(s));
    }
    CurrentX += w;
}

void PainterTarget::Polygon(const QVector<QPointF>& corners)
{
    if (!m_painter)
        return;
    QPolygonF poly;
    for (const QPointF& p : corners)
        poly << QPointF(p.x() * PixelsPerTwipX(), p.y() * PixelsPerTwipY());
    // Built here and not by applyPen, so the outline stays solid even when DrawStyle is
    // dash-dot-dot.
    QPen pen(ForeColor);
    pen.setWidthF(DrawWidth > 1 ? DrawWidth : 1);
    m_painter->setPen(pen);
    m_painter->setBrush(FillStyle == 0 ? QBrush(FillColor) : QBrush(Qt::NoBrush));
    m_painter->drawPolygon(poly);
    // The brush is reset so that later shapes drawn with the same painter, which may be the
    // caller's, are not filled.
    m_painter->setBrush(Qt::NoBrush);
}
