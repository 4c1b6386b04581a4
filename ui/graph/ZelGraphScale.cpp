// The trend graph's scales and axes: the layout of the frame, the value ranges,
// the time and value labels, and the zoom window.
#include "uclZelGraph.h"

#include "DateFormat.h"
#include "ValueCodes.h"
#include "ZelGraphInternal.h"
#include "ZelGraphMath.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ZelGraphInternal;

QString uclZelGraph::TimeLabel(double date) const
{
    // the samples of such a log are dated from the unread date on
    const std::optional<int64_t> since = SecondsSinceUnreadDate(date);
    return since ? u'+' + ElapsedText(*since) : FormatOleDate(date, m_formatX);
}

bool uclZelGraph::SetLayout(GraphTarget& t)
{
    m_formatX = kFormatX;
    const int titles = (m_titleTop.isEmpty() ? 0 : 1) + (m_titleBottom.isEmpty() ? 0 : 1);
    const int count = SampleDataCount();
    const int half = nearestI(count / 2.0);
    // The value ranges first: the widest value label decides where the
    // frame may stand.
    AutoRangeY();
    double rightSum = 0, leftSum = m_drawLeft;
    double leftColumns = 0, rightColumns = 0;
    m_axisWidth.assign(static_cast<size_t>(count), 530.0);
    for (int n = 0; n < count; ++n) {
        const double w = t.TextWidth(m_ch[n].FormatY);
        rightSum += w + 240;
        if (n <= half)
            leftSum += w + 180;
        if (!m_ch[n].SampleVisible)
            continue;
        const double column = AxisColumnWidth(t, n);
        m_axisWidth[static_cast<size_t>(n)] = column;
        (n <= half ? leftColumns : rightColumns) += column;
    }
    // The value labels stand clear of the frame and its ticks.
    m_axisClear = 4 * screenPixelX() + kAxisGap;
    if (rightColumns > 0)
        rightSum = std::max(rightSum, rightColumns + m_axisClear);
    const double leftNeeded = m_drawLeft + leftColumns + m_axisClear;
    const double h1 = t.TextHeight(m_titleBottom);
    const double top = titles > 0 ? h1 + 120 : 120;
    const double rest = t.TextHeight(QStringLiteral("8")) + (titles + 1) * h1 + 120;
    if (ownTarget()) {
        m_left = static_cast<float>(std::max(leftSum, leftNeeded));
        m_top = static_cast<float>(top);
        m_width = static_cast<float>(t.ScaleWidth() - rightSum - (m_left - leftSum));
        m_height = static_cast<float>(t.ScaleHeight() - rest);
    } else {
        m_left = static_cast<float>(std::max(leftSum + m_drawLeft, leftNeeded));
        m_top = static_cast<float>(m_drawTop + top);
        m_width = static_cast<float>(m_drawWidth - rightSum - (m_left - (leftSum + m_drawLeft)));
        m_height = static_cast<float>(m_drawHeight - rest);
    }
    if (m_width <= 0)
        m_width = 1;
    if (m_height <= 0)
        m_height = 1;
    // Where the time labels may reach.
    m_areaLeft = ownTarget() ? 0.0 : m_drawLeft;
    m_areaRight = std::min(t.ScaleWidth(), static_cast<double>(m_left) + m_width + rightSum);

    // The whole graph spans the log's time: every event has its place in it,
    // also one after the last sample.
    if (m_maxX == 0)
        m_minX = SpanStart();
    if (m_maxX <= 0 || m_minX >= m_maxX)
        m_maxX = SpanEnd();
    m_posXStp = (m_maxX - m_minX) / 10;
    m_xScale = m_maxX != m_minX ? m_width / (m_maxX - m_minX) : 0.0f;
    AutoScaleY();
    return true;
}

void uclZelGraph::PrintCentred(GraphTarget& t, const QString& text, double y, double left, double right)
{
    const QFont saved = t.Font;
    double w = t.TextWidth(text);
    if (w > right - left && w > 0 && saved.pointSizeF() > 0) {
        QFont f = saved;
        f.setPointSizeF(std::max(1.0, saved.pointSizeF() * (right - left) / w));
        t.Font = f;
        w = t.TextWidth(text);
    }
    t.CurrentX = std::max(left, std::min((t.ScaleWidth() - w) / 2, right - w));
    t.CurrentY = y;
    t.Print(text);
    t.Font = saved;
}

double uclZelGraph::AxisColumnWidth(GraphTarget& t, int n) const
{
    const GraphChannel& c = m_ch[n];
    double widest = 0;
    const int32_t labels = c.PosYStp == 0 ? 0 : nearestI((c.MaxY - c.MinY) / c.PosYStp);
    for (int k = 0; k <= labels; ++k)
        widest = std::max(widest, t.TextWidth(FormatDecimalNumber(k * c.PosYStp + c.MinY, c.FormatY)));
    const QFont saved = t.Font;
    if (c.ValueName.size() >= 4 && saved.pointSizeF() > 0) {
        QFont f = t.Font;
        f.setPointSizeF(f.pointSizeF() * 2 / 3);
        t.Font = f;
    }
    widest = std::max(widest, t.TextWidth(c.ValueName));
    t.Font = saved;
    return std::max(530.0, widest + kAxisGap);
}

void uclZelGraph::AutoRangeY()
{
    const int count = SampleDataCount();
    for (int n = 0; n < count; ++n) {
        GraphChannel& c = m_ch[n];
        const int sc = std::min<int>(m_sampleCount, PointSlots);
        if (c.MaxY == 0) {
            float m = 0;
            for (int i = 0; i < sc; ++i)
                m = i == 0 ? c.Values[0] : std::min(m, c.Values[i]);
            const auto v = ZelGraphMath::AutoMinY(m);
            if (!v)
                throw GraphFault{};
            c.MinY = *v;
        }
        if (c.MaxY <= 0 || c.MinY >= c.MaxY) {
            float M = -1e11f;
            for (int i = 0; i < sc; ++i)
                M = std::max(M, c.Values[i]);
            const auto v = ZelGraphMath::AutoMaxY(M, c.FullScale);
            if (!v)
                throw GraphFault{};
            c.MaxY = *v;
        }
        c.PosYStp = (c.MaxY - c.MinY) / 10;
    }
}

void uclZelGraph::AutoScaleY()
{
    for (int n = 0; n < SampleDataCount(); ++n) {
        GraphChannel& c = m_ch[n];
        c.YScale = c.MaxY != c.MinY ? m_height / (c.MaxY - c.MinY) : 0.0f;
    }
}

void uclZelGraph::DrawScale(GraphTarget& t)
{
    const QColor b = t.BackColor;
    const int32_t background = t.IsPrinter() ? 0xFFFFFF : b.red() + 256 * b.green() + 65536 * b.blue();
    t.DrawWidth = PenWidth(t, m_scaleLineWidth);
    const double left = m_left, top = m_top, width = m_width, height = m_height;
    const int32_t scale = Ink(t, m_scaleColor);
    t.Box(left, top, left + width, top + height, vbColor(scale));
    t.ForeColor = vbColor(scale);
    const QColor grid = vbColor(ZelGraphMath::BlendColor(background, scale, 0.8f));

    const double th = t.TextHeight(QStringLiteral("8888"));
    // A title is centred, but kept right of the value axes' names and inside
    // the drawing: a long one (a thinned graph's) is set smaller rather than
    // run into a channel's name.
    const double titleLeft = left + 2 * screenPixelX();
    const double titleRight = (ownTarget() ? t.ScaleWidth() : m_drawLeft + m_drawWidth) - 2 * screenPixelX();
    if (!m_titleTop.isEmpty())
        PrintCentred(t, m_titleTop, top - 1.5 * th, titleLeft, titleRight);
    if (!m_titleBottom.isEmpty())
        PrintCentred(t, m_titleBottom, top + height + 1.5 * th, titleLeft, titleRight);

    // Time labels, each skipped with its tick and grid line when it would
    // overlap the one before; the first and the last are kept inside the
    // drawing rather than cut at its edge.
    const int32_t lines = nearestI((m_maxX - m_minX) / (m_posXStp / m_zoom));
    int32_t step = lines != 0 ? nearestI(static_cast<double>(m_sampleCount) / lines) : 0;
    if (step <= 0)
        step = 1;
    double lastEnd = -std::numeric_limits<double>::infinity();
    for (int i = 0; i <= m_sampleCount - 1 && i < PointSlots; i += step) {
        const float s = static_cast<float>(m_points[i].Seconds);
        if (s < m_minX || s > m_maxX)
            continue;
        const double x = xPos(s);
        const QString text = TimeLabel(m_points[i].Date);
        const double w = t.TextWidth(text);
        const auto at = ZelGraphMath::PlaceTimeLabel(lastEnd, x, w, m_areaLeft, m_areaRight);
        if (!at)
            continue;
        t.Line(x, top + height, x, top + height + 40);
        t.CurrentX = *at;
        t.CurrentY = top + height + 80;
        t.Print(text);
        if (s != m_minX && s != m_maxX) {
            t.DrawStyle = GraphTarget::StyleDashDotDot;
            t.Line(x, top, x, top + height, grid);
            t.DrawStyle = GraphTarget::StyleSolid;
        }
    }

    const double px = 4 * screenPixelX();
    for (int k = 1; k <= 9; ++k) {
        const double y = top + height / 10 * k;
        t.Line(left - px, y, left, y);
        t.Line(left + width, y, left + width + px, y);
        t.DrawStyle = GraphTarget::StyleDashDotDot;
        t.Line(left, y, left + width, y, grid);
        t.DrawStyle = GraphTarget::StyleSolid;
    }

    // Value axes in columns as wide as their widest label (530 at least): the
    // first half of the channels on the left from SetDrawLeft, the rest right
    // of the plot; the labels end clear of the frame and its ticks.
    const int count = SampleDataCount();
    const int half = nearestI(count / 2.0);
    double colLeft = m_drawLeft, colRight = left + width + m_axisClear;
    const double lineH = t.TextHeight(QStringLiteral("00000"));
    for (int n = 0; n < count; ++n) {
        const GraphChannel& c = m_ch[n];
        if (!c.SampleVisible)
            continue;
        const int32_t labels = c.PosYStp == 0 ? 0 : nearestI((c.MaxY - c.MinY) / c.PosYStp);
        const double column = n < static_cast<int>(m_axisWidth.size()) ? m_axisWidth[static_cast<size_t>(n)] : 530.0;
        double& col = n <= half ? colLeft : colRight;
        const double end = col + column;
        t.ForeColor = vbColor(Ink(t, c.ValueColor));
        const QFont saved = t.Font;
        if (c.ValueName.size() >= 4 && saved.pointSizeF() > 0) {
            QFont f = t.Font;
            f.setPointSizeF(f.pointSizeF() * 2 / 3);
            t.Font = f;
        }
        t.CurrentX = end - t.TextWidth(c.ValueName);
        t.CurrentY = m_drawTop + 2 * screenPixelY();
        t.Print(c.ValueName);
        t.Font = saved;
        for (int k = 0; k <= labels; ++k) {
            const float v = k * c.PosYStp + c.MinY;
            const QString text = FormatDecimalNumber(v, c.FormatY);
            t.CurrentX = end - t.TextWidth(text);
            t.CurrentY = yPos(v, n) - lineH / 2;
            t.Print(text);
        }
        col += column;
    }
}

bool uclZelGraph::setZoom(int16_t z)
{
    // A factor below 1 would divide by zero or turn the window inside out.
    if (z < 1)
        return false;
    if (m_sampleCount <= 1)
        return true;
    const double sc = m_sampleCount;
    int32_t max = 0, large = 0, last = 0;
    try {
        max = nearestI(sc - sc / z - 1);
        large = nearestI(sc / z - 1);
        last = nearestI(sc / z - 1);
    } catch (const GraphFault&) {
        return false;
    }
    m_zoom = z;
    const int old = m_hsl->value();
    m_hsl->setVisible(z > 1);
    {
        const QSignalBlocker block(m_hsl);
        m_hsl->setMinimum(0);
        m_hsl->setMaximum(max);
        m_hsl->setPageStep(large);
        m_hsl->setSingleStep(1);
        m_hsl->setValue(0);
    }
    if (old != 0)
        hslWidth_Change(0);
    m_minX = SpanStart();
    m_maxX = last >= m_sampleCount - 1 ? SpanEnd() : static_cast<float>(PointSeconds(last));
    return true;
}

void uclZelGraph::hslWidth_Change(int value)
{
    try {
        const int32_t last = nearestI(static_cast<double>(m_sampleCount) / m_zoom + value);
        if (value < 0 || value >= PointSlots || last < 0 || last >= PointSlots)
            return;
        // the first and the last window reach the log's first and last event
        m_minX = value == 0 ? SpanStart() : static_cast<float>(m_points[value].Seconds);
        m_maxX = last >= m_sampleCount - 1 || value >= m_hsl->maximum() ? SpanEnd()
                                                                          : static_cast<float>(m_points[last].Seconds);
    } catch (const GraphFault&) {
        return;
    }
    Refresh();
}
