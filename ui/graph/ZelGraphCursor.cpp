// The trend graph's cursor and its readout, moved by the mouse and the keys.
#include "uclZelGraph.h"

#include "DateFormat.h"
#include "ValueCodes.h"
#include "ZelGraphInternal.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using namespace ZelGraphInternal;

namespace {

// Translates a Qt key into the Windows virtual-key number that KeyDown and KeyUp carry and
// picKeyDown tests. Digits, capital letters and space pass through because Qt gives them the same
// ASCII values. A key not listed gives 0.
int16_t vbKeyCode(const QKeyEvent* e)
{
    const int k = e->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z) || k == Qt::Key_Space)
        return static_cast<int16_t>(k);
    // The function keys run on from 112, so F5 gives 112 + 4 = 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return static_cast<int16_t>(112 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

// The bits add up, so Shift with Ctrl gives 3; picKeyDown reads Shift from bit 1.
int16_t vbShift(Qt::KeyboardModifiers m)
{
    return static_cast<int16_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0)
                                | (m & Qt::AltModifier ? 4 : 0));
}

int16_t vbButton(Qt::MouseButtons b)
{
    return static_cast<int16_t>((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0)
                                | (b & Qt::MiddleButton ? 4 : 0));
}

} // namespace

// Takes seconds and returns the first sample later than x, not the nearest: with samples at 0, 10
// and 20, an x of 12 gives 2. An x past them all gives the last index, which is -1 when there are
// no samples.
int32_t uclZelGraph::GetSampleIndex(float x) const
{
    if (x <= m_points[0].Seconds)
        return 0;
    const int sc = std::min<int>(m_sampleCount, PointSlots);
    for (int i = 0; i < sc; ++i)
        if (m_points[i].Seconds > x)
            return i;
    return m_sampleCount - 1;
}

// A GraphFault ends the placing here, and the picture is repainted either way.
void uclZelGraph::DrawCursor()
{
    try {
        PlaceCursor();
    } catch (const GraphFault&) {
    }
    m_pic->update();
}

void uclZelGraph::PlaceCursor()
{
    // Stops an index outside the point table before it is read.
    auto secondsAt = [this](float c) {
        const int32_t i = nearestI(c);
        if (i < 0 || i >= PointSlots)
            throw GraphFault{};
        return static_cast<float>(m_points[i].Seconds);
    };
    float c = m_cursorPoint;
    if (m_minX > secondsAt(c)) {
        c = static_cast<float>(GetSampleIndex(m_minX));
        if (m_minX > secondsAt(c))
            c += 1;
        if (m_minX < secondsAt(c))
            c -= 1;
    } else if (m_maxX < secondsAt(c)) {
        // The sample found lies after the edge, hence the step back: with samples 10 s apart and
        // m_maxX at 45, index 5 (50 s) becomes 4 (40 s).
        c = static_cast<float>(GetSampleIndex(m_maxX));
        if (m_maxX > secondsAt(c))
            c += 1;
        if (m_maxX < secondsAt(c))
            c -= 1;
    }
    m_cursorPoint = c;
    const int32_t ci = nearestI(c);
    // Must come before m_points[ci] is read: it checks the same rounded index.
    const float s = secondsAt(c);
    const float x1 = xPos(s);
    m_linCursor.X1 = m_linCursor.X2 = x1;
    m_linCursor.Y1 = m_top + static_cast<float>(screenPixelY());
    m_linCursor.Y2 = m_top + m_height - static_cast<float>(screenPixelY());

    m_formatX = kFormatX;
    QString caption = u'[' + TimeLabel(m_points[ci].Date) + QStringLiteral("]\r\n");
    const int count = SampleDataCount();
    for (int n = 0; n < count; ++n) {
        GraphChannel& ch = m_ch[n];
        if (!ch.SampleVisible)
            continue;
        if (ch.FormatY.isEmpty())
            ch.FormatY = QStringLiteral("##0.0");
        // No value is tested first, so such a sample shows dashes even when its Over flag is set.
        const float v = ch.Values[ci];
        caption += ch.ValueName + QStringLiteral(" : ")
            + (IsNoValue(v)       ? QStringLiteral("-----")
                    : ch.Over[ci] ? ShownFlag(QStringLiteral("OVER"))
                                  : FormatDecimalNumber(v, ch.FormatY))
            + QStringLiteral("\r\n");
    }
    // Twips grow downwards, so the largest yPos is the lowest point on screen, and the readout's
    // bottom edge goes there. Without channels the clamp turns the start value into m_top.
    float d = -1e8f;
    for (int n = 0; n < count; ++n)
        d = std::max(d, yPos(m_ch[n].Values[ci], n));
    d = std::clamp(d, m_top, m_top + m_height);

    // The label shows the lines without the CR of the caption's line ends.
    QString shown = caption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    m_lblMsg->setText(shown);
    m_lblMsg->setProperty("Caption", caption);
    // The size read below is that of the new text only after this.
    m_lblMsg->adjustSize();
    const double hTw = PixelsToTwipsY(m_lblMsg->height());
    const double wTw = PixelsToTwipsX(m_lblMsg->width());
    // Right of the line in the window's left half, else left of it, so the readout opens towards
    // the middle.
    const double left = s <= m_minX + (m_maxX - m_minX) / 2 ? x1 + 2 * screenPixelX() : x1 - wTw - 2 * screenPixelX();
    // The user's offset is added last, so the arrow keys can move the readout back over a mark.
    const double top = ReadoutClearOfMarks(QRectF(left, d - hTw, wTw, hTw)) + m_readoutOffset * screenPixelY();
    m_lblMsg->move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

double uclZelGraph::ReadoutClearOfMarks(const QRectF& box) const
{
    // The readout moves off the event marks and their flags: above them when
    // it fits there, else below them, else it stays.
    const double px = screenPixelY();
    // The rectangles are those DrawEvents last stored, in twips like box.
    auto hit = [this](const QRectF& r) -> const QRectF* {
        for (const QRectF& m : m_markRects)
            if (r.intersects(m))
                return &m;
        return nullptr;
    };
    if (!hit(box))
        return box.top();
    QRectF up = box;
    // Each hit puts the bottom one pixel above that mark, so the box only ever rises and the loop
    // ends. A mark with its top at 500 and a pixel of 15 gives a bottom of 485.
    for (const QRectF* m = hit(up); m && up.top() >= 0; m = hit(up))
        up.moveBottom(m->top() - px);
    if (up.top() >= 0)
        return up.top();
    QRectF down = box;
    const double floor = m_top + m_height;
    for (const QRectF* m = hit(down); m && down.bottom() <= floor; m = hit(down))
        down.moveTop(m->bottom() + px);
    if (down.bottom() <= floor)
        return down.top();
    return box.top();
}

// ---- Input and zoom ----

void uclZelGraph::picMouse(QMouseEvent* e, int kind)
{
    // Press and release report the button that changed, a move all the buttons held.
    int16_t button = vbButton(kind == 2 ? e->button() : (kind == 0 ? e->button() : e->buttons()));
    int16_t shift = vbShift(e->modifiers());
    float x = static_cast<float>(e->position().x() * screenPixelX());
    float y = static_cast<float>(e->position().y() * screenPixelY());
    if (kind == 0) {
        // Emitted before the cursor moves, so a directly connected slot still finds the old
        // m_cursorPoint.
        emit MouseDown(button, shift, x, y);
        try {
            m_cursorPoint = static_cast<float>(GetSampleIndex(xData(x)));
        } catch (const GraphFault&) {
        }
        DrawCursor();
    } else if (kind == 1) {
        emit MouseMove(button, shift, x, y);
    } else {
        emit MouseUp(button, shift, x, y);
    }
}

void uclZelGraph::picKeyDown(QKeyEvent* e)
{
    int16_t code = vbKeyCode(e);
    int16_t shift = vbShift(e->modifiers());
    emit KeyDown(code, shift);
    const bool sh = (shift & 1) != 0;
    const float c = m_cursorPoint;
    const int sc = m_sampleCount;
    // Bounds the readout's offset, but is tested before the step: with a height of 300, Shift
    // takes -299 to -309.
    const double h = m_pic->height(); // picGraph's height in screen pixels
    // A step of ten that would pass the first sample is not shortened: from 7, Shift+Left does
    // nothing.
    if (code == 37 && (sh ? c >= 10 : c > 0))
        m_cursorPoint = c - (sh ? 10 : 1);
    else if (code == 39 && (sh ? c < sc - 11 : c < sc - 1))
        m_cursorPoint = c + (sh ? 10 : 1);
    else if (code == 38 && m_readoutOffset > -h)
        m_readoutOffset -= sh ? 10 : 1;
    else if (code == 40 && m_readoutOffset < h)
        m_readoutOffset += sh ? 10 : 1;
    else
        return;
    // PlaceCursor pulls a point that has left the visible window back to its edge.
    DrawCursor();
}

void uclZelGraph::picKeyUp(QKeyEvent* e)
{
    int16_t code = vbKeyCode(e);
    int16_t shift = vbShift(e->modifiers());
    emit KeyUp(code, shift);
}

void uclZelGraph::picFocus(bool in)
{
    m_linCursor.BorderStyle = in ? 1 : 3;
    m_pic->update();
}
