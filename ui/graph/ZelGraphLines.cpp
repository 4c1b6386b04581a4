// The trend graph's lines: the channels, their points, the coordinates of a
// value and the drawing of the lines.
#include "uclZelGraph.h"

#include "ZelGraphInternal.h"

#include <QLabel>

#include <algorithm>
#include <cstring>

using namespace ZelGraphInternal;

// The marker is defined by its bits and copied byte for byte. IsNoValue compares the same way, so
// a reading that is merely close to the marker still counts as a reading.
float uclZelGraph::NoValue()
{
    float f;
    const uint32_t bits = NoValueBits;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool uclZelGraph::IsNoValue(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == NoValueBits;
}

// ---- Channels ----

int32_t uclZelGraph::AddSample(const QString& name, int32_t colour, const QString& format, float fullScale)
{
    // The last entry of m_ch is a spare that SampleDataCount leaves out. The first named channel
    // fills entry 0; a later one takes the spare and appends a new one, so with two entries the
    // second channel gets index 1 and m_ch grows to three. m_ev and m_evCount grow in step.
    int r = 0;
    if (!m_ch[0].ValueName.isEmpty()) {
        r = static_cast<int>(m_ch.size()) - 1;
        m_ch.emplace_back();
        m_ev.emplace_back();
        m_evCount.push_back(0);
    }
    GraphChannel& c = m_ch[r];
    c.ValueName = name;
    c.ValueColor = colour;
    c.SampleVisible = true;
    c.FullScale = fullScale;
    if (!format.isEmpty())
        c.FormatY = format;
    m_ev[r].EventVisible = false;
    return r;
}

void uclZelGraph::Clear()
{
    // The two entries are the still unnamed first channel and the spare, so SampleDataCount is 1
    // straight after this, not 0, and AddSample can read m_ch[0].
    m_ch.clear();
    m_ch.resize(2);
    m_ev.clear();
    m_ev.resize(2);
    m_evCount.assign(2, 0);
    m_sampleCount = 0;
    m_cursorPoint = 0;
    m_readoutOffset = 0;
    std::fill(m_globalFlags.begin(), m_globalFlags.end(), QString());
    m_emptyReason.clear();
    // no readout of the points gone stays on it
    m_lblMsg->clear();
}

int32_t uclZelGraph::SampleDataCount() const { return static_cast<int32_t>(m_ch.size()) - 1; }

QString uclZelGraph::ValueName(int ch) const
{
    return ch >= 0 && ch < SampleDataCount() ? m_ch[ch].ValueName : QString();
}

bool uclZelGraph::setValueName(int ch, const QString& name)
{
    // Only a negative index is refused; one past the last channel is ignored and still reported as
    // success. The setters for colour, visibility, minimum and maximum follow the same rule.
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].ValueName = name;
    return true;
}

int32_t uclZelGraph::ValueColor(int ch) const
{
    return ch >= 0 && ch < SampleDataCount() ? m_ch[ch].ValueColor : 0;
}

bool uclZelGraph::setValueColor(int ch, int32_t colour)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].ValueColor = colour;
    return true;
}

bool uclZelGraph::SampleVisible(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) && m_ch[ch].SampleVisible;
}

bool uclZelGraph::setSampleVisible(int ch, bool visible)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].SampleVisible = visible;
    return true;
}

QString uclZelGraph::FormatY(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].FormatY : QString();
}

bool uclZelGraph::setFormatY(const QString& format, int ch)
{
    // Stricter than the other channel setters: an index past the end fails, while the spare entry
    // may be given a format.
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()))
        return false;
    m_ch[ch].FormatY = format;
    return true;
}

float uclZelGraph::MinY(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].MinY : 0.0f;
}

float uclZelGraph::MaxY(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].MaxY : 0.0f;
}

bool uclZelGraph::setMinY(float v, int ch)
{
    if (ch < 0)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].MinY = v;
    return true;
}

bool uclZelGraph::setMaxY(float v, int ch)
{
    if (ch < 0)
        return false;
    // A maximum of 0 asks for automatic scaling, and AutoRangeY then replaces MinY as well. A
    // maximum that is negative or not above MinY is also replaced, but MinY stays as set.
    if (ch < SampleDataCount())
        m_ch[ch].MaxY = v;
    return true;
}

float uclZelGraph::PosYStp(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].PosYStp : 0.0f;
}

// ---- Points ----

int32_t uclZelGraph::secondsFrom(double date, bool& ok) const
{
    // In 64 bits first: a date far from point 0 (point 0 never set) must not
    // wrap; it is refused as an overflow.
    const auto r = ToInt32((date - m_points[0].Date) * 86400.0);
    ok = r.has_value();
    return r.value_or(0);
}

double uclZelGraph::valueX(int n) const
{
    return n >= 0 && n < PointSlots ? m_points[n].Date : 0.0;
}

bool uclZelGraph::setValueX(int n, double date)
{
    if (n < 0 || n >= PointSlots)
        return false;
    // The date is stored before it is checked. Seconds are worked out once, against the date point
    // 0 has now, so point 0 must be set first: moving it later leaves the other points' seconds as
    // they were. With point 0 at 100.0, a date of 100.5 gives 43200.
    m_points[n].Date = date;
    if (n == 0) {
        m_points[0].Seconds = 0;
        return true;
    }
    bool ok = false;
    const int32_t s = secondsFrom(date, ok);
    if (!ok)
        return false; // the date stays, its seconds are not valid
    m_points[n].Seconds = s;
    return true;
}

bool uclZelGraph::setDataX(int n, double date)
{
    if (n < 0)
        return false;
    if (n >= MaxSamples())
        return true;
    const bool ok = setValueX(n, date);
    if (m_sampleCount < n)
        m_sampleCount = static_cast<int16_t>(n);
    return ok;
}

int32_t uclZelGraph::PointSeconds(int n) const
{
    return n >= 0 && n < PointSlots ? m_points[n].Seconds : 0;
}

float uclZelGraph::valueY(int ch, int n) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()) || n < 0 || n >= PointSlots)
        return 0.0f;
    return m_ch[ch].Values[n];
}

bool uclZelGraph::setValueY(int ch, int n, float v)
{
    if (ch < 0 || n < 0 || n >= PointSlots)
        return false;
    if (ch >= SampleDataCount())
        return true;
    GraphChannel& c = m_ch[ch];
    c.Values[n] = v;
    // DrawSamples stops at LastPoint, so it only rises here; rewriting an earlier point does not
    // shorten the line.
    if (c.LastPoint < n)
        c.LastPoint = static_cast<int16_t>(n);
    return true;
}

bool uclZelGraph::ValueOver(int ch, int n) const
{
    return ch >= 0 && ch < SampleDataCount() && n >= 0 && n < PointSlots && m_ch[ch].Over[n];
}

bool uclZelGraph::setValueOver(int ch, int n, bool over)
{
    if (ch < 0 || n < 0 || n >= PointSlots)
        return false;
    if (ch < SampleDataCount())
        m_ch[ch].Over[n] = over;
    return true;
}

int uclZelGraph::LastPoint(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_ch.size()) ? m_ch[ch].LastPoint : 0;
}

bool uclZelGraph::setSampleCount(int16_t n)
{
    // More points than the table holds would make every drawing read past it.
    if (n > PointSlots)
        return false;
    m_sampleCount = n;
    return true;
}

// ---- Coordinates ----

float uclZelGraph::xPos(float x) const { return (x - m_minX) * m_xScale + m_left; }

float uclZelGraph::yPos(float value, int ch) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()))
        return m_top + m_height;
    const GraphChannel& c = m_ch[ch];
    // Drawing coordinates grow downwards, so the value is taken off the bottom edge: with m_top
    // 100, m_height 1000, MinY 0 and YScale 100, a value of 3 lands at 800.
    return m_top + m_height - (value - c.MinY) * c.YScale;
}

float uclZelGraph::xData(float x) const
{
    if (m_xScale == 0)
        return m_minX;
    return (x - m_left) / m_xScale + m_minX;
}

float uclZelGraph::yData(float y, int ch) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ch.size()))
        return 0.0f;
    const GraphChannel& c = m_ch[ch];
    if (c.YScale == 0)
        return c.MinY;
    return (m_top + m_height - y) / c.YScale + c.MinY;
}

void uclZelGraph::DrawSamples(GraphTarget& t)
{
    t.DrawWidth = PenWidth(t, m_drawLineWidth);
    t.DrawStyle = GraphTarget::StyleSolid;
    const int count = SampleDataCount();
    QVector<QLineF> segs;
    for (int n = 0; n < count; ++n) {
        const GraphChannel& c = m_ch[n];
        if (!c.SampleVisible)
            continue;
        segs.clear();
        // Each step also reads point j + 1, so the loop ends one short of the last point, which is
        // itself capped to the table.
        const int last = std::min<int>(c.LastPoint, PointSlots - 1);
        for (int j = 0; j < last; ++j) {
            const float sj = static_cast<float>(m_points[j].Seconds);
            // Only a segment's start is tested: one that begins inside the window is drawn whole,
            // even past m_maxX, and one that begins before m_minX is left out.
            if (!(m_minX <= sj && sj < m_maxX))
                continue;
            const float v0 = c.Values[j], v1 = c.Values[j + 1];
            const double x0 = xPos(sj), x1 = xPos(static_cast<float>(m_points[j + 1].Seconds));
            // With the later value missing, the segment shrinks to zero length at the earlier
            // point, so the line does not run to the marker as if it were a reading.
            if (IsNoValue(v1)) {
                const double y = yPos(v0, n);
                segs.append(QLineF(x0, y, x0, y));
            } else if (IsNoValue(v0)) {
                // The value before is missing, so the interval is drawn flat at the height of the
                // value that ends it.
                const double y = yPos(v1, n);
                segs.append(QLineF(x0, y, x1, y));
            } else {
                segs.append(QLineF(x0, yPos(v0, n), x1, yPos(v1, n)));
            }
        }
        t.Lines(segs, vbColor(Ink(t, c.ValueColor)));
    }
    t.FillStyle = 1;
}
