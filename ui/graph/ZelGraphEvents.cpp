// The trend graph's event marks and their labels, and the lookup of the mark
// nearest a point.
#include "uclZelGraph.h"

#include "ResText.h"
#include "ZelGraphInternal.h"

#include <QHash>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

using namespace ZelGraphInternal;

// ---- Events ----

double uclZelGraph::EventX(int ch, int n) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ev.size()) || n < 0 || n >= static_cast<int>(m_ev[ch].Events.size()))
        return 0.0;
    return m_ev[ch].Events[n].Date;
}

int32_t uclZelGraph::EventSeconds(int ch, int n) const
{
    if (ch < 0 || ch >= static_cast<int>(m_ev.size()) || n < 0 || n >= static_cast<int>(m_ev[ch].Events.size()))
        return 0;
    return m_ev[ch].Events[n].Seconds;
}

bool uclZelGraph::setEventX(int ch, int n, double date)
{
    if (ch < 0 || ch >= static_cast<int>(m_ev.size()) || n < 0 || n > MaxEvents())
        return false;
    growEvents(ch, n);
    GraphEvent& e = m_ev[ch].Events[n];
    e.Date = date;
    if (std::nearbyint(m_points[0].Date) == 0) {
        e.Seconds = 0;
    } else {
        bool ok = false;
        const int32_t s = secondsFrom(date, ok);
        if (!ok)
            return false;
        e.Seconds = s;
    }
    if (m_evCount[ch] < n)
        m_evCount[ch] = n;
    return true;
}

void uclZelGraph::growEvents(int ch, int n)
{
    // both tables alike, so a date and its flag are found at one index
    GraphEvents& ev = m_ev[ch];
    if (n >= static_cast<int>(ev.Events.size())) {
        ev.Events.resize(static_cast<size_t>(n) + 1);
        ev.Flags.resize(static_cast<size_t>(n) + 1);
    }
}

QString uclZelGraph::EventFlag(int ch, int n) const
{
    if (ch < 0 || n < 0)
        return QString();
    if (ch >= SampleDataCount())
        return n < PointSlots ? m_globalFlags[n] : QString();
    return n < static_cast<int>(m_ev[ch].Flags.size()) ? m_ev[ch].Flags[n] : QString();
}

bool uclZelGraph::setEventFlag(int ch, int n, const QString& text)
{
    if (ch < 0 || n < 0)
        return false;
    if (ch >= SampleDataCount()) {
        if (n >= PointSlots)
            return false;
        m_globalFlags[n] = text;
        return true;
    }
    if (n > MaxEvents())
        return false;
    growEvents(ch, n);
    m_ev[ch].Flags[n] = text;
    return true;
}

bool uclZelGraph::EventVisible(int ch) const
{
    if (ch < 0)
        return false;
    return ch >= SampleDataCount() ? m_globalVisible : m_ev[ch].EventVisible;
}

bool uclZelGraph::setEventVisible(int ch, bool visible)
{
    if (ch < 0)
        return false;
    if (ch >= SampleDataCount())
        m_globalVisible = visible;
    else
        m_ev[ch].EventVisible = visible;
    return true;
}

int32_t uclZelGraph::EventCount(int ch) const
{
    return ch >= 0 && ch < static_cast<int>(m_evCount.size()) ? m_evCount[ch] : 0;
}

bool uclZelGraph::setEventCount(int ch, int32_t n)
{
    if (ch < 0 || ch >= static_cast<int>(m_evCount.size()))
        return false;
    m_evCount[ch] = n;
    return true;
}

uclZelGraph::MarkKind uclZelGraph::KindOfFlag(const QString& flag)
{
    // the texts of the value codes, the same in every language
    if (flag == QLatin1String("ALARM") || flag == QLatin1String("STEL") || flag == QLatin1String("TWA")
        || flag == QLatin1String("OVER"))
        return MarkAlarm;
    return flag == QLatin1String("WARNING") ? MarkWarning : MarkOther;
}

QString uclZelGraph::ShownFlag(const QString& flag)
{
    static const struct {
        const char* flag;
        int text;
    } kShown[] = { { "NORMAL", 23080 }, { "WARNING", 23081 }, { "ALARM", 23082 }, { "OVER", 23083 },
        { "Alarm", 23084 }, { "STATION", 23207 }, { "CAL ON", 23208 }, { "CAL OFF", 23209 } };
    // a released state ("-WARNING") as its state, marked the same way
    const bool released = flag.startsWith(u'-');
    const QStringView key = released ? QStringView(flag).mid(1) : QStringView(flag);
    for (const auto& s : kShown)
        if (key == QLatin1String(s.flag))
            return (released ? QStringLiteral("-") : QString()) + LoadResText(s.text);
    return flag;
}

float uclZelGraph::SpanStart() const
{
    int32_t first = 0;
    for (int i = 0; i < SampleDataCount(); ++i) {
        const GraphEvents& ev = m_ev[i];
        const int events = std::min<int>(m_evCount[i], static_cast<int>(ev.Events.size()));
        for (int j = 0; j < events; ++j)
            if (!ev.Flags[j].isEmpty())
                first = std::min(first, ev.Events[j].Seconds);
    }
    return static_cast<float>(first);
}

float uclZelGraph::SpanEnd() const
{
    // as the whole window has always been found: the latest point, and -1e11
    // with none
    double last = -1e11;
    for (int i = 0; i < std::min<int>(m_sampleCount, PointSlots); ++i)
        last = std::max(last, static_cast<double>(m_points[i].Seconds));
    if (m_sampleCount <= 0)
        return static_cast<float>(last);
    for (int i = 0; i < SampleDataCount(); ++i) {
        const GraphEvents& ev = m_ev[i];
        const int events = std::min<int>(m_evCount[i], static_cast<int>(ev.Events.size()));
        for (int j = 0; j < events; ++j)
            if (!ev.Flags[j].isEmpty())
                last = std::max(last, static_cast<double>(ev.Events[j].Seconds));
    }
    return static_cast<float>(last);
}

float uclZelGraph::MarkRow(int ch) const
{
    if (ch < 0)
        return 0.0f;
    return ch >= SampleDataCount() ? m_globalRow : m_ev[ch].MarkRow;
}

void uclZelGraph::DrawEvents(GraphTarget& t)
{
    m_markRects.clear();
    m_marksDrawn = 0;
    m_markShapes = 0;
    std::fill(std::begin(m_kindShapes), std::end(m_kindShapes), 0);
    const QFont saved = t.Font;
    // the labels at the graph's own size, so they can be read
    QFont f = t.Font;
    f.setBold(false);
    t.Font = f;
    const double gap = t.TextWidth(QStringLiteral(" "));
    // Texts stay inside the frame, clear of its line.
    const double inset = std::max(gap / 2, 2 * t.DevicePixelTwips());
    const double leftmost = m_left + inset, rightmost = m_left + m_width - inset;
    const auto inside = [&](double left, double w) { return std::max(leftmost, std::min(left, rightmost - w)); };
    // A log holds thousands of marks with a handful of texts: each text is
    // measured once.
    QHash<QString, QSizeF> sizes;
    const auto sizeOf = [&](const QString& text) {
        auto it = sizes.find(text);
        if (it == sizes.end())
            it = sizes.insert(text, QSizeF(t.TextWidth(text), t.TextHeight(text)));
        return *it;
    };
    // Marks closer than a device pixel look as one: one shape stands for
    // them all, so a long log draws as quickly as a short one.
    const double dp = t.DevicePixelTwips() > 0 ? t.DevicePixelTwips() : 1.0;
    const int count = SampleDataCount();
    const int n = nearestI(count / 2.0);
    for (int i = 0; i < count; ++i) {
        GraphEvents& ev = m_ev[i];
        if (!ev.EventVisible)
            continue;
        const QColor colours[3] = {vbColor(Ink(t, m_ch[i].ValueColor)), vbColor(Ink(t, kWarningMarkColour)),
                                   vbColor(Ink(t, kAlarmMarkColour))};
        const int events = std::min<int>(m_evCount[i], static_cast<int>(ev.Events.size()));
        const double r = i / 2.0;
        const double y = i < n ? m_top + (r + 1) * 300 : m_top + m_height - (r + 2) * 300;
        ev.MarkRow = static_cast<float>(y);
        struct Mark {
            int j;
            double x;
            MarkKind kind;
        };
        std::vector<Mark> marks;
        for (int j = 0; j < events; ++j) {
            const float s = static_cast<float>(ev.Events[j].Seconds);
            if (!(s < m_minX || s > m_maxX || ev.Flags[j].isEmpty()))
                marks.push_back({j, xPos(s), KindOfFlag(ev.Flags[j])});
        }
        std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.x < b.x; });
        m_marksDrawn += static_cast<int32_t>(marks.size());
        // One shape a device pixel, of the most severe kind on it; the shapes
        // of a kind drawn after the less severe ones, so a neighbour never
        // covers an alarm.
        std::vector<Mark> shapes;
        for (size_t k = 0; k < marks.size();) {
            const double column = std::floor(marks[k].x / dp);
            Mark shape = marks[k];
            for (++k; k < marks.size() && std::floor(marks[k].x / dp) == column; ++k)
                if (marks[k].kind > shape.kind)
                    shape = marks[k];
            shapes.push_back(shape);
        }
        std::stable_sort(shapes.begin(), shapes.end(), [](const Mark& a, const Mark& b) { return a.kind < b.kind; });
        for (const Mark& m : shapes) {
            const double size = m.kind == MarkAlarm ? kAlarmMarkSize : 50;
            DrawMark(t, m.x, y, false, size, colours[m.kind], m.kind == MarkAlarm);
            ++m_markShapes;
            ++m_kindShapes[m.kind];
            m_markRects.push_back(QRectF(m.x - 0.83 * size, y - 2.2 * size, 1.66 * size, 2.2 * size));
        }
        // The flag texts, the most severe first and each kind from left to
        // right: a text that would overlap one already placed on its side of
        // the marks goes to the other side, then a line further out on
        // either; when all are taken it is left out (its mark stays, and the
        // mark lookup still finds it).
        std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.kind > b.kind; });
        constexpr int kLevels = 4;
        std::map<double, double> taken[kLevels]; // left -> right of the texts on a line
        const auto free = [gap](const std::map<double, double>& line, double left, double right) {
            auto next = line.lower_bound(left);
            if (next != line.end() && next->first < right + gap)
                return false;
            return next == line.begin() || std::prev(next)->second + gap <= left;
        };
        const double markHigh = 2.2 * kAlarmMarkSize;
        for (const Mark& m : marks) {
            const QString text = ShownFlag(ev.Flags[m.j]);
            const QSizeF size = sizeOf(text);
            const double w = size.width(), h = size.height();
            double ty[kLevels];
            if (i < n) {
                ty[0] = y - markHigh - 30 - h;
                ty[1] = y + 30;
                ty[2] = ty[0] - h;
                ty[3] = ty[1] + h;
            } else {
                ty[0] = y + 30;
                ty[1] = y - markHigh - 30 - h;
                ty[2] = ty[0] + h;
                ty[3] = ty[1] - h;
            }
            const double textLeft = inside(m.x - w / 2, w);
            for (int level = 0; level < kLevels; ++level) {
                if (!free(taken[level], textLeft, textLeft + w))
                    continue;
                if (level >= 2 && (ty[level] < m_top + inset || ty[level] + h > m_top + m_height - inset))
                    continue; // a line further out only inside the frame
                taken[level].emplace(textLeft, textLeft + w);
                t.ForeColor = colours[m.kind];
                t.CurrentX = textLeft;
                t.CurrentY = ty[level];
                t.Print(text);
                m_markRects.push_back(QRectF(textLeft, ty[level], w, h));
                break;
            }
        }
    }
    if (m_globalVisible) {
        // The alarm moment's label in the graph's own font, beside its mark on
        // a ground of its own, so the trend never runs through it.
        QFont labelFont = saved;
        labelFont.setBold(false);
        t.Font = labelFont;
        const QColor ground = t.IsPrinter() ? QColor(Qt::white) : t.BackColor;
        const int points = std::min<int>(m_sampleCount, PointSlots);
        for (int i = 0; i < points; ++i) {
            const float s = static_cast<float>(m_points[i].Seconds);
            if (s < m_minX || s > m_maxX || m_globalFlags[i].isEmpty())
                continue;
            const double x = xPos(s);
            const double y = m_top + m_height - 300;
            const QString text = ShownFlag(m_globalFlags[i]);
            const double w = t.TextWidth(text), h = t.TextHeight(text);
            const double markHalf = 0.83 * 50;
            // right of the mark, or left of it at the right edge
            double left = x + markHalf + gap / 2;
            if (left + w > rightmost)
                left = x - markHalf - gap / 2 - w;
            left = inside(left, w);
            const double top = std::max<double>(m_top + inset, std::min(y + 55 - h / 2, m_top + m_height - inset - h));
            t.FillBox(left - gap / 4, top, left + w + gap / 4, top + h, ground);
            DrawMark(t, x, y, true, 50, QColor(1, 0, 0));
            ++m_marksDrawn;
            ++m_markShapes;
            m_globalRow = static_cast<float>(y);
            t.ForeColor = QColor(1, 0, 0);
            t.CurrentX = left;
            t.CurrentY = top;
            t.Print(text);
            m_markRects.push_back(QRectF(x - markHalf, y, 2 * markHalf, 2.2 * 50));
            m_markRects.push_back(QRectF(left, top, w, h));
        }
    }
    t.Font = saved;
}

void uclZelGraph::DrawMark(GraphTarget& t, double x, double y, bool up, double s, const QColor& colour, bool edged)
{
    t.FillColor = colour;
    // an alarm's dark edge sets it apart from a red channel's marks
    t.ForeColor = edged ? QColor(Qt::black) : colour;
    t.FillStyle = 0;
    t.DrawWidth = PenWidth(t, m_drawLineWidth);
    // Corners in the lines' own coordinates, so a mark lands where the line
    // of the same moment lands; the apex one device pixel off the row.
    const double dp = t.DevicePixelTwips();
    const double base = up ? y + 2.2 * s : y - 2.2 * s;
    t.Polygon({QPointF(x, up ? y + dp : y - dp), QPointF(x - 0.83 * s, base), QPointF(x + 0.83 * s, base)});
    t.FillStyle = 1;
}

void uclZelGraph::SearchEvent(float x, int32_t y, double& date, QString& name) const
{
    date = 0;
    name.clear();
    // A mark at an edge of the window is drawn half beyond it: a click on
    // that half finds it too. Only the marks drawn are found.
    const float reach = m_xScale > 0 ? static_cast<float>(0.83 * kAlarmMarkSize / m_xScale) : 0.0f;
    if (!(m_minX - reach <= x && x <= m_maxX + reach))
        return;
    try {
        int32_t bestD = 99999999, bestH = 99999999;
        double foundDate = 0;
        QString foundName;
        const int count = SampleDataCount();
        for (int i = 0; i < count; ++i) {
            const GraphEvents& ev = m_ev[i];
            const int events = std::min<int>(m_evCount[i], static_cast<int>(ev.Events.size()));
            const float dy = std::fabs(ev.MarkRow - static_cast<float>(y));
            for (int j = 0; j < events; ++j) {
                const float s = static_cast<float>(ev.Events[j].Seconds);
                if (ev.Flags[j].isEmpty() || s < m_minX || s > m_maxX)
                    continue;
                const float d = std::fabs(s - x);
                if (d < bestD) {
                    bestD = nearestI(d);
                    foundDate = ev.Events[j].Date;
                    foundName = ev.Flags[j];
                    bestH = nearestI(dy);
                } else if (d == bestD && dy < bestH) {
                    foundDate = ev.Events[j].Date;
                    foundName = ev.Flags[j];
                    bestH = nearestI(dy);
                }
            }
        }
        if ((m_maxX - m_minX) / 40 > bestD && bestH < 180) {
            // A more severe mark drawn under the pointer (it stands for the
            // marks on its pixel) is the one clicked.
            const MarkKind found = KindOfFlag(foundName);
            MarkKind best = found;
            float nearest = std::numeric_limits<float>::infinity();
            for (int i = 0; i < count && found < MarkAlarm; ++i) {
                const GraphEvents& ev = m_ev[i];
                if (!(std::fabs(ev.MarkRow - static_cast<float>(y)) < 180))
                    continue;
                const int events = std::min<int>(m_evCount[i], static_cast<int>(ev.Events.size()));
                for (int j = 0; j < events; ++j) {
                    const MarkKind k = KindOfFlag(ev.Flags[j]);
                    const float s = static_cast<float>(ev.Events[j].Seconds);
                    const float d = std::fabs(s - x);
                    if (k <= found || d > reach || s < m_minX || s > m_maxX)
                        continue;
                    if (k > best || (k == best && d < nearest)) {
                        best = k;
                        nearest = d;
                        foundDate = ev.Events[j].Date;
                        foundName = ev.Flags[j];
                    }
                }
            }
            date = foundDate;
            name = foundName;
        }
    } catch (const GraphFault&) {
    }
}
