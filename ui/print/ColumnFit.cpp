/*
 * Collects the least distances a table's texts need between column stops and moves the stops right
 * to match. Constructing a fit reserves a slot or takes over kept distances; Add raises the
 * distances row by row, and Apply turns them into positions and, in Keep mode, stores them. A
 * reusing layout must construct its fits in the same order as the keeping one, as they are matched
 * by position alone.
 */
#include "ColumnFit.h"

#include "Numeric.h"

#include <algorithm>

namespace {
bool IsNumber(const QString& s) { return NumberFromText(s.trimmed()).has_value(); }
} // namespace

ColumnFit::ColumnFit(PrintTarget& t, ColumnFits& fits, int64_t rows)
    : m_t(t)
    , m_fits(fits)
    , m_rows(rows)
    , m_gap(t.TextWidth(QStringLiteral("0")))
{
    switch (fits.mode) {
    case ColumnFits::Mode::Keep:
        // Reserved here, so the kept fits follow construction order, whatever order Apply runs in.
        m_slot = fits.kept.size();
        fits.kept.emplace_back();
        break;
    case ColumnFits::Mode::Reuse:
        // Once the kept fits run out, m_kept stays false and this fit measures its rows itself.
        if (fits.next < fits.kept.size()) {
            m_need = fits.kept[fits.next++];
            m_kept = true;
        }
        break;
    case ColumnFits::Mode::Measure:
        break;
    }
}

void ColumnFit::Add(const QStringList& cells, const std::array<int32_t, 11>& aligns)
{
    if (m_kept)
        return;
    if (m_rows > 0)
        m_t.Measuring(++m_added, m_rows);
    else
        m_t.Tick();
    // Ten cells at most: cell i needs stop i + 1, and the last stop is 10.
    const int last = std::min<int>(static_cast<int>(cells.size()), 10) - 1;
    for (int i = 0; i <= last; ++i) {
        const QString& s = cells[i];
        if (s.isEmpty())
            continue;
        int next = i + 1;
        while (next <= last && cells[next].isEmpty())
            ++next;
        const bool followed = next <= last;
        const double tw = m_t.TextWidth(s);
        switch (Resolved(aligns[static_cast<size_t>(i)], s)) {
        case 1: // centred: inside its own column
            Require(i, i + 1, followed ? tw + 2 * m_gap : tw);
            break;
        case 2: // ends at 80 % of its column
            // The free fifth right of the text must hold one gap: with gap 10 and text 30, 37.5
            // fits the text but 50 is required.
            Require(i, i + 1, followed ? std::max(tw / 0.8, 5 * m_gap) : tw / 0.8);
            break;
        default: // from its stop, possibly over empty cells
            if (followed)
                Require(i, next, tw + m_gap);
            break;
        }
    }
}

void ColumnFit::Apply(std::array<float, 11>& stops)
{
    if (m_fits.mode == ColumnFits::Mode::Keep && !m_kept && m_slot < m_fits.kept.size())
        m_fits.kept[m_slot] = m_need;
    // Left to right, as each stop builds on the final places before it: 0, 10, 20 with 15 needed
    // between the first two becomes 0, 15, 20.
    for (int b = 1; b < 11; ++b) {
        double x = std::max(stops[static_cast<size_t>(b)], stops[static_cast<size_t>(b - 1)]);
        for (int a = 0; a < b; ++a)
            x = std::max(x, stops[static_cast<size_t>(a)] + m_need[static_cast<size_t>(a)][static_cast<size_t>(b)]);
        stops[static_cast<size_t>(b)] = static_cast<float>(x);
    }
}

int ColumnFit::Resolved(int32_t code, const QString& s)
{
    switch (code) {
    case 3: return IsNumber(s) ? 2 : 1;
    case 4: return s.contains(QStringLiteral("---")) || IsNumber(s) ? 1 : 0;
    default: return code;
    }
}

void ColumnFit::Require(int a, int b, double distance)
{
    double& n = m_need[static_cast<size_t>(a)][static_cast<size_t>(b)];
    n = std::max(n, distance);
}

std::array<int32_t, 11> Aligned(int32_t code)
{
    std::array<int32_t, 11> a;
    a.fill(code);
    return a;
}
