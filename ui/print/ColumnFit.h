#pragma once
// The column stops a report needs so that none of its texts runs into the
// next one: every cell is measured in the font the report prints with, and
// where a text would reach the next non-empty cell of its row (or a centred
// text would reach left of its own stop), the stops right of it move right,
// only as far as needed. Apply once all rows of the table are added.
//
// A report of many pages is laid out twice, once to count its pages and once
// to print them, on the same printer: the fits the count measured are kept
// and the print takes them in the same order instead of measuring every row
// again (measuring is most of a long report's layout).
#include "PrintTarget.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// The fits of one layout, in the order the report makes them.
struct ColumnFits {
    enum class Mode {
        Measure, // every fit measures (a single layout)
        Keep,    // measured, and kept for a layout that follows
        Reuse,   // the kept fits, in turn
    };
    void Start(Mode m)
    {
        mode = m;
        next = 0;
        if (m != Mode::Reuse)
            kept.clear();
    }
    Mode mode = Mode::Measure;
    std::vector<std::array<std::array<double, 11>, 11>> kept;
    size_t next = 0;
};

class ColumnFit {
public:
    // rows: how many rows the report adds, for the progress (0 when few).
    ColumnFit(PrintTarget& t, ColumnFits& fits, int64_t rows = 0);
    // The fit kept from the count: nothing needs adding.
    bool Kept() const { return m_kept; }

    void Add(const QStringList& cells, const std::array<int32_t, 11>& aligns);
    void Apply(std::array<float, 11>& stops);

private:
    static int Resolved(int32_t code, const QString& s);
    void Require(int a, int b, double distance);

    PrintTarget& m_t;
    ColumnFits& m_fits;
    int64_t m_rows;
    int64_t m_added = 0;
    double m_gap;
    bool m_kept = false;
    size_t m_slot = 0;
    std::array<std::array<double, 11>, 11> m_need {};
};

// Every column aligned by code.
std::array<int32_t, 11> Aligned(int32_t code);
