/*
 * Serves the log list to its view from small records, making texts, keys and icons only when
 * asked. m_rows keeps the records in query order and m_order maps view rows to them, so sorting or
 * removing a row changes only m_order, and m_own, which goes by record, stays in step. Reset loads
 * a listing; setGroupConditions has to come after it, since Reset clears what that sets. The
 * columns of unread logs come through Fill, a block at a time, when a cell or a row's condition
 * first needs them.
 */
#include "LogListModel.h"

#include "DateFormat.h"
#include "LogExport.h"
#include "ResText.h"

#include <algorithm>

namespace {

QString cellText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Empty for a null and for a text that DbDateFromText does not take as a date.
QString dateText(const QVariant& v)
{
    double d = 0;
    if (v.isNull() || !DbDateFromText(v.toString(), d))
        return QString();
    return ShownDate(d);
}

} // namespace

LogListModel::LogListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void LogListModel::Reset(const QStringList& headings, std::vector<Row> rows, Column4 column4, QChar leaf,
    int logType, QHash<QString, LogCondition> conditions, bool sorted)
{
    beginResetModel();
    const bool columnsChanged = headings.size() != m_headings.size();
    m_headings = headings;
    m_rows = std::move(rows);
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = static_cast<int>(i);
    if (sorted)
        order(false);
    m_column4 = column4;
    m_leaf = leaf;
    m_logType = logType;
    m_conditions = std::move(conditions);
    m_shared.clear();
    m_own.clear();
    m_keyPrefix.clear();
    endResetModel();
    if (columnsChanged)
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(m_headings.size()) - 1);
}

void LogListModel::Release()
{
    if (m_rows.empty() && m_own.empty() && m_conditions.isEmpty())
        return;
    beginResetModel();
    // their room too: a long listing is let go whole
    std::vector<Row>().swap(m_rows);
    std::vector<int>().swap(m_order);
    m_conditions.clear();
    m_shared.clear();
    std::vector<OwnTerm>().swap(m_own);
    m_keyPrefix.clear();
    endResetModel();
}

// Finds the key or appends it. Reset and Release leave the keys alone, so an index stored in a row
// keeps its meaning from one listing to the next.
int LogListModel::ImageIndex(const QString& key)
{
    int i = static_cast<int>(m_imageKeys.indexOf(key));
    if (i < 0) {
        m_imageKeys << key;
        i = static_cast<int>(m_imageKeys.size()) - 1;
    }
    return i;
}

// Persistent indexes (a view's selection and current item) have to follow their records, not their
// row numbers. With texts b, c, a in records 0, 1, 2, an index on row 1 means record 1; the
// ascending sort makes m_order {2, 0, 1}, so where[1] is 2 and the index moves to row 2.
void LogListModel::Sort(bool descending)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read only after the signal above, as a listener may make persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldRows;
    for (const QModelIndex& i : before)
        oldRows.push_back(m_order[static_cast<size_t>(i.row())]);
    order(descending);
    if (!before.isEmpty()) {
        // by record: a removed row's record stays, so records outnumber rows
        std::vector<int> where(m_rows.size());
        // Removed records keep a 0 here that is not looked up, because Qt has already dropped the
        // persistent indexes of removed rows.
        for (size_t v = 0; v < m_order.size(); ++v)
            where[size_t(m_order[v])] = static_cast<int>(v);
        QModelIndexList after;
        for (size_t k = 0; k < oldRows.size(); ++k)
            after << index(where[size_t(oldRows[k])], before[static_cast<qsizetype>(k)].column());
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sends no signal, so it has to run inside a reset or a layout change. Sorting the record numbers
// first undoes any earlier sort. Descending swaps the comparison instead of reversing the result:
// texts a, b, a in records 0, 1, 2 give 1, 0, 2. Texts compare by character code, so "10" comes
// before "9".
void LogListModel::order(bool descending)
{
    // Equal texts keep the order the query gave, either way (of the rows
    // still listed).
    std::sort(m_order.begin(), m_order.end());
    auto sortBy = [this](auto less) {
        // names made from dates are mostly listed in order already
        if (!std::is_sorted(m_order.begin(), m_order.end(), less))
            std::stable_sort(m_order.begin(), m_order.end(), less);
    };
    if (descending)
        sortBy([this](int a, int b) { return m_rows[size_t(b)].text < m_rows[size_t(a)].text; });
    else
        sortBy([this](int a, int b) { return m_rows[size_t(a)].text < m_rows[size_t(b)].text; });
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int LogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

// The three forms are tried in this order; a log with SeqNo 57 and leaf X gets "57 X". RowOf takes
// the same forms apart, so a change here needs one there.
QString LogListModel::keyOf(const Row& r) const
{
    if (!r.key.isEmpty())
        return r.key;
    if (!r.keyLetter.isNull())
        return m_keyPrefix + r.text + QLatin1Char(' ') + r.keyLetter;
    return QString::number(r.seqNo) + QLatin1Char(' ') + m_leaf;
}

QString LogListModel::Key(int row) const
{
    return row >= 0 && row < rowCount() ? keyOf(rowAt(row)) : QString();
}

void LogListModel::fill(int row) const
{
    // a block of rows around the one asked for, as the view paints a page
    constexpr int kBlock = 128;
    // Blocks start at multiples of 128 view rows: row 300 of 320 reads rows 256 to 319.
    const int first = row - row % kBlock;
    const int last = std::min(rowCount(), first + kBlock);
    QList<int> seqNos;
    for (int v = first; v < last; ++v)
        if (!rowAt(v).filled)
            seqNos << rowAt(v).seqNo;
    QHash<int, Columns> read;
    if (!seqNos.isEmpty() && Fill)
        Fill(seqNos, read);
    for (int v = first; v < last; ++v) {
        Row& r = m_rows[static_cast<size_t>(m_order[static_cast<size_t>(v)])];
        if (r.filled)
            continue;
        // a log no longer stored keeps empty cells
        const auto it = read.constFind(r.seqNo);
        if (it != read.constEnd())
            r.cells = std::make_unique<Columns>(*it);
        // Set even when nothing was read, so that a repaint does not ask for the same row again.
        r.filled = true;
    }
}

QString LogListModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QString();
    // The first column came with the listing and needs no read, so sorting on it or showing it
    // alone leaves the logs unread.
    if (column > 0 && !rowAt(row).filled)
        fill(row);
    const Row& r = rowAt(row);
    // The mark of a partial log is added for display only; the sort uses the bare text.
    if (column == 0)
        return r.partial ? LoadResText(22156, r.text) : r.text;
    if (column == 4 && m_column4 == StoredDate)
        return dateText(r.cellValue(3));
    return cellText(r.cellValue(column - 1));
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::ToolTipRole:
        // the whole note of the short mark
        if (index.column() == 0 && rowAt(index.row()).partial) {
            const Row& r = rowAt(index.row());
            const qint64 kept = r.cellValue(4).toLongLong();
            return PartialLogText(MarksOfRow(r.lunchBreak, kept), RestKeptOfRow(kept), false);
        }
        return QVariant();
    case Qt::DecorationRole:
        // The icon map is held by pointer, so it has to outlive its use here. Without a map, or
        // with a key it lacks, no icon shows.
        if (index.column() == 0 && m_images)
            return m_images->value(m_imageKeys.value(rowAt(index.row()).image));
        return QVariant();
    case Qt::UserRole:
        return index.column() == 0 ? QVariant(Key(index.row())) : QVariant();
    default:
        return QVariant();
    }
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Measures the same marked text that Text returns for the first column, so both have to use the
// same resource.
int LogListModel::MarkedTextWidth(const QFontMetrics& fm) const
{
    int widest = 0;
    for (const Row& r : m_rows)
        if (r.partial)
            widest = std::max(widest, fm.horizontalAdvance(LoadResText(22156, r.text)));
    return widest;
}

int LogListModel::RowOf(const QString& key) const
{
    // a log row's key is its SeqNo and the leaf letter: compared by number
    bool isNumber = false;
    // Without a leaf letter, or when the part before it is no number, isNumber stays false and no
    // log row can match.
    const int seqNo = key.endsWith(QLatin1Char(' ') + m_leaf) && !m_leaf.isNull()
        ? QStringView(key).chopped(2).toInt(&isNumber)
        : 0;
    // a group row's made key is compared in its parts, not made a row
    const QStringView k(key);
    // The length test leaves room for the blank and the letter, so the slice below cannot get a
    // negative length. With prefix "ab ", the key "ab cd S" has the middle "cd".
    const bool prefixed = k.size() >= m_keyPrefix.size() + 2 && k.startsWith(m_keyPrefix)
        && k[k.size() - 2] == QLatin1Char(' ');
    const QStringView middle = prefixed ? k.sliced(m_keyPrefix.size(), k.size() - m_keyPrefix.size() - 2) : k;
    for (int v = 0; v < rowCount(); ++v) {
        const Row& r = rowAt(v);
        // The number is a cheap first test; the whole key is then compared because "057 X" also
        // reads as 57 but is not the key "57 X".
        if (!r.key.isEmpty()            ? key == r.key
                : !r.keyLetter.isNull() ? prefixed && r.keyLetter == k.back() && middle == r.text
                                        : isNumber && r.seqNo == seqNo && key == keyOf(r))
            return v;
    }
    return -1;
}

std::optional<LogCondition> LogListModel::Shown(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    // A log's condition is made of its stored values, so they have to be read before it is built.
    if (!rowAt(row).filled)
        fill(row);
    const Row& r = rowAt(row);
    if (!isLogRow(r)) {
        // m_own goes by record, so the view row is translated first; after a sort the two differ.
        const size_t i = static_cast<size_t>(m_order[static_cast<size_t>(row)]);
        if (i < m_own.size()) {
            const OwnTerm& own = m_own[i];
            LogCondition c;
            c.reserve(m_shared.size() + 1);
            // A list is taken as the term's values and a single value is wrapped: 5 becomes {5},
            // while {5, 7} stays. A row without a column adds no term and stands for the shared
            // condition alone.
            if (own.column)
                c.append({ *own.column,
                    own.value.metaType() == QMetaType::fromType<QVariantList>() ? own.value.toList()
                                                                                : QVariantList { own.value } });
            c += m_shared;
            return c;
        }
        // Rows of other listings find their condition by key; nullopt when none was given for it.
        const auto it = m_conditions.constFind(keyOf(r));
        return it == m_conditions.constEnd() ? std::nullopt : std::optional<LogCondition>(*it);
    }
    // a log as listed: every value the item shows, so a delete finds it only
    // while it is still this log
    return LogCondition { { LogColumn::Types, { m_logType } }, { LogColumn::SeqNo, { r.seqNo } },
        { LogColumn::Names, { r.names } }, { LogColumn::SerialNo, { r.cellValue(0) } },
        { LogColumn::StationID, { r.cellValue(1) } }, { LogColumn::UserID, { r.cellValue(2) } },
        { LogColumn::Dates, { r.cellValue(3) } } };
}

// Call after Reset, before keys are asked for. own needs one entry per record, in the order of the
// rows given to Reset; no signal is sent.
void LogListModel::setGroupConditions(LogCondition shared, std::vector<OwnTerm> own, QString keyPrefix)
{
    m_shared = std::move(shared);
    m_own = std::move(own);
    m_keyPrefix = std::move(keyPrefix);
}

// A row out of range is ignored, so the -1 of RowOf does no harm. Removing row 0 from an m_order
// of {2, 0, 1} leaves {0, 1}, with record 2 still in m_rows.
void LogListModel::RemoveRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // the record stays (the indices of the others keep), only its place goes
    m_order.erase(m_order.begin() + row);
    endRemoveRows();
}
