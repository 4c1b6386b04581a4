// Where the trend graph draws: its own image or a caller's target (a printer
// page, a bitmap), and the repaint onto it.
#include "uclZelGraph.h"

#include "ZelGraphInternal.h"
#include "ZelGraphMath.h"

#include "ResText.h"

#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <utility>

using namespace ZelGraphInternal;

float uclZelGraph::PenWidth(const GraphTarget& t, float width)
{
    // A pen of a few printer dots is a hairline on paper.
    if (!t.IsPrinter() || t.DevicePixelTwips() <= 0)
        return width;
    return std::max(width, static_cast<float>(kPaperLineTwips / t.DevicePixelTwips()));
}

int32_t uclZelGraph::Ink(const GraphTarget& t, int32_t colour)
{
    return t.IsPrinter() ? ZelGraphMath::InkOnWhite(colour) : colour;
}

GraphTarget& uclZelGraph::target() const
{
    if (m_drawObj)
        return *m_drawObj;
    m_own->Font = m_pic->font();
    m_own->BackColor = vbColor(m_backColor);
    return *m_own;
}

float uclZelGraph::CurrentX() const { return static_cast<float>(target().CurrentX); }
float uclZelGraph::CurrentY() const { return static_cast<float>(target().CurrentY); }
float uclZelGraph::TextWidth(const QString& s) const { return static_cast<float>(target().TextWidth(s)); }
float uclZelGraph::TextHeight(const QString& s) const { return static_cast<float>(target().TextHeight(s)); }

void uclZelGraph::resizeEvent(QResizeEvent*)
{
    const int b = m_borderStyle == 1 ? 1 : 0;
    // The surface's border, as a frame around picGraph.
    setContentsMargins(b, b, b, b);
    fitPicture();
    Repaint();
    update();
}

void uclZelGraph::fitPicture()
{
    // picGraph fills the surface, less the scroll bar and 60 while zoomed.
    const QRect inner = contentsRect();
    int picH = inner.height();
    if (m_zoom > 1)
        picH -= m_hsl->sizeHint().height() + TwipsToPixelsY(60);
    m_pic->setGeometry(inner.x(), inner.y(), inner.width(), std::max(1, picH));
    ensureImage();
}

void uclZelGraph::ensureImage()
{
    const QSize s(std::max(1, m_pic->width()), std::max(1, m_pic->height()));
    if (m_image.size() != s) {
        m_image = QImage(s, QImage::Format_RGB32);
        const int dpm = static_cast<int>(std::lround(1440.0 / screenPixelX() / 0.0254));
        m_image.setDotsPerMeterX(dpm);
        m_image.setDotsPerMeterY(static_cast<int>(std::lround(1440.0 / screenPixelY() / 0.0254)));
        m_image.fill(vbColor(m_backColor));
    }
}

void uclZelGraph::Cls()
{
    ensureImage();
    m_image.fill(vbColor(m_backColor));
    m_pic->update();
}

// ---- Repaint ----

void uclZelGraph::Refresh()
{
    m_repainting = true;
    Repaint();
    m_repainting = false;
}

uclZelGraph::DrawingHeld::DrawingHeld(uclZelGraph* graph) : m_graph(graph)
{
    if (m_graph)
        ++m_graph->m_drawHeld;
}

uclZelGraph::DrawingHeld::~DrawingHeld()
{
    if (m_graph && --m_graph->m_drawHeld == 0 && std::exchange(m_graph->m_drawPending, false))
        m_graph->Refresh();
}

void uclZelGraph::Repaint()
{
    if (!m_autoRedraw && !m_repainting)
        return;
    // held: drawn once the hold ends; a printer page is drawn when asked
    if (m_drawHeld > 0 && !m_drawObj) {
        m_drawPending = true;
        return;
    }
    const QRect inner = contentsRect();
    fitPicture();
    if (m_drawWidth == 0)
        m_drawWidth = static_cast<float>(PixelsToTwipsX(m_pic->width()));
    if (m_drawHeight == 0)
        m_drawHeight = static_cast<float>(PixelsToTwipsY(m_pic->height()));
    m_cannotDraw.clear();
    m_marksDrawn = 0;
    m_markShapes = 0;
    // A log (the feeders title it) that cannot be drawn says why; an
    // untitled control (empty, or the demonstration data) stays blank.
    const bool log = !m_titleTop.isEmpty() || !m_titleBottom.isEmpty() || !m_emptyReason.isEmpty();
    if (m_sampleCount <= 0 && !log)
        return;
    Cls();
    GraphTarget& t = target();
    if (!t.Begin())
        return;
    QString why;
    if (m_sampleCount <= 0) {
        why = m_emptyReason.isEmpty() ? LoadResText(22720) : m_emptyReason;
    } else {
        try {
            SetLayout(t);
            if (!m_hsl->isHidden()) {
                const int h = m_hsl->sizeHint().height();
                m_hsl->setGeometry(inner.x(), inner.y() + inner.height() - h - TwipsToPixelsY(60), inner.width(), h);
            }
            if (m_xScale > 0) {
                DrawScale(t);
                DrawSamples(t);
                DrawEvents(t);
                t.End();
                DrawCursor();
            } else {
                why = LoadResText(22721);
            }
        } catch (const GraphFault&) {
            // a value that does not fit: what was drawn of it goes
            why = LoadResText(22722);
        }
    }
    m_cannotDraw = why;
    if (!why.isEmpty()) {
        // no readout of another log stays on it
        m_lblMsg->clear();
        m_markRects.clear();
        m_marksDrawn = 0;
        m_markShapes = 0;
        if (log) {
            if (ownTarget())
                m_image.fill(vbColor(m_backColor));
            DrawCannot(t, why);
        }
    }
    t.End();
    m_pic->update();
}

void uclZelGraph::DrawCannot(GraphTarget& t, const QString& why)
{
    const double left = ownTarget() ? 0.0 : m_drawLeft;
    const double top = ownTarget() ? 0.0 : m_drawTop;
    const double width = ownTarget() ? t.ScaleWidth() : m_drawWidth;
    const double height = ownTarget() ? t.ScaleHeight() : m_drawHeight;
    if (!ownTarget()) // a drawing cut short leaves nothing behind
        t.FillBox(left, top, left + width, top + height, t.IsPrinter() ? QColor(Qt::white) : t.BackColor);
    const double th = t.TextHeight(QStringLiteral("8888"));
    const double pad = 2 * screenPixelX();
    const int32_t scale = Ink(t, m_scaleColor);
    t.DrawWidth = PenWidth(t, m_scaleLineWidth);
    t.ForeColor = vbColor(scale);
    // the frame where the graph would stand, between the titles
    const double frameTop = top + 2 * th, frameBottom = top + height - 2 * th;
    if (frameBottom > frameTop)
        t.Box(left + pad, frameTop, left + width - pad, frameBottom, vbColor(scale));
    if (!m_titleTop.isEmpty())
        PrintCentred(t, m_titleTop, top + 0.5 * th, left + pad, left + width - pad);
    if (!m_titleBottom.isEmpty())
        PrintCentred(t, m_titleBottom, top + height - 1.5 * th, left + pad, left + width - pad);
    const QFont saved = t.Font;
    QFont f = saved;
    f.setBold(false);
    t.Font = f;
    PrintCentred(t, why, top + (height - th) / 2, left + 4 * pad, left + width - 4 * pad);
    t.Font = saved;
}
