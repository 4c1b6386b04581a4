#include "LogTreeModel.h"

#include "ResText.h"
#include "SmallRoutines.h"

#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

const QString RootKey = QStringLiteral("0 #");

// A tree of this many rows is not held twice while the next is read.
constexpr qsizetype kLargeTree = 32768;

// A stored text without its outer blanks, as TreeNodeText shows it, read in
// place; empty when the value is no text or only blanks (TreeNodeText makes those).
QStringView StoredText(const QVariant& v)
{
    if (v.isNull() || v.metaType() != QMetaType::fromType<QString>())
        return QStringView();
    QStringView s(*static_cast<const QString*>(v.constData()));
    while (!s.isEmpty() && s.front() == QLatin1Char(' '))
        s = s.mid(1);
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

qsizetype NodeTextSize(const QVariant& v, int idKind)
{
    const QStringView s = StoredText(v);
    return s.isEmpty() ? TreeNodeText(v, idKind).size() : s.size();
}

} // namespace

LogTreeModel::LogTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void LogTreeModel::setIcons(const QIcon& root, const QIcon& folder)
{
    m_rootIcon = root;
    m_folderIcon = folder;
}

// The rows and texts of the last build are freed on a worker thread: a tree
// of many serial numbers takes long to free, and the next read begins
// meanwhile (the texts they share are counted atomically).
struct LogTreeModel::Freeing {
    struct Old {
        QList<TreeSourceRow> rows;
        QHash<int, QString> keys;
        QHash<int, QVariantList> values;
        std::vector<QString> texts;
        QHash<QString, int> byKey;
    };
    std::mutex lock;
    std::condition_variable done;
    std::unique_ptr<Old> old; // until one side takes it
    bool busy = false; // the worker frees it now
    qsizetype rows = 0;

    // The worker frees the tree unless the model took it first; the model
    // frees it unless the worker did, or waits until the worker is done.
    void Free(bool worker)
    {
        std::unique_ptr<Old> mine;
        {
            std::unique_lock<std::mutex> l(lock);
            mine = std::move(old);
            if (worker)
                busy = mine != nullptr;
            else
                done.wait(l, [this] { return !busy; });
        }
        mine.reset();
        if (worker) {
            std::lock_guard<std::mutex> l(lock);
            busy = false;
            done.notify_all();
        }
    }
};

void LogTreeModel::Release()
{
    m_order.clear();
    m_nodes.clear();
    const qsizetype size = m_rows.size() + m_keys.size();
    if (size < 1000) { // small: freed here
        m_rows = {};
        m_keys = {};
        m_values = {};
        m_texts = {};
        m_byKey = {};
        return;
    }
    WaitFreed(); // one old tree at a time
    auto old = std::make_unique<Freeing::Old>();
    old->rows.swap(m_rows);
    old->keys.swap(m_keys);
    old->values.swap(m_values);
    old->texts.swap(m_texts);
    old->byKey.swap(m_byKey);
    auto freeing = std::make_shared<Freeing>();
    freeing->rows = old->rows.size();
    freeing->old = std::move(old);
    m_freeing = freeing;
    auto start = [freeing] { QThreadPool::globalInstance()->start([freeing] { freeing->Free(true); }); };
    if (freeing->rows >= kLargeTree)
        start(); // beside the start of the next read, which waits for it
    else
        QTimer::singleShot(0, this, start); // once the next tree is shown: freed beside the read, it slows it
}

void LogTreeModel::Released()
{
    // a library of many serial numbers is not held twice
    if (m_freeing && m_freeing->rows >= kLargeTree)
        WaitFreed();
}

void LogTreeModel::WaitFreed()
{
    // what the worker has not begun is freed here: no wait for a busy pool
    if (const std::shared_ptr<Freeing> freeing = std::exchange(m_freeing, nullptr))
        freeing->Free(false);
}

void LogTreeModel::Begin(const QString& rootText)
{
    ++m_generation;
    Release();
    m_kindTexts.clear();
    m_levels.clear();
    m_full = false;
    m_rootText = rootText;
    Node root;
    root.letter = QLatin1Char('#');
    root.planned = true;
    m_nodes.push_back(root);
}

void LogTreeModel::BeginRebuild()
{
    if (m_resetting)
        return;
    beginResetModel();
    m_resetting = true;
    Begin(QString()); // the old rows are freed while the next are read
}

void LogTreeModel::ResetRootOnly(const QString& rootText)
{
    if (!std::exchange(m_resetting, false))
        beginResetModel();
    Begin(rootText);
    endResetModel();
}

void LogTreeModel::Reset(const QString& rootText, QList<TreeSourceRow> rows, bool bySerial, bool byStation,
    bool byUser, bool showPowerEvents)
{
    if (!std::exchange(m_resetting, false))
        beginResetModel();
    Begin(rootText);
    m_showPower = showPowerEvents;
    if (bySerial)
        m_levels.append({ 'S', IdKindSerial, &TreeSourceRow::SerialOf });
    if (byStation)
        m_levels.append({ 'T', IdKindStation, &TreeSourceRow::StationOf });
    if (byUser)
        m_levels.append({ 'U', IdKindUser, &TreeSourceRow::UserOf });
    m_levels.append({ 'M', IdKindOther, &TreeSourceRow::FolderOf });
    m_rows = std::move(rows);
    m_order.reserve(m_rows.size());
    for (const TreeSourceRow& r : m_rows)
        m_order.push_back(&r);
    Node& root = m_nodes.front();
    root.last = static_cast<int>(m_order.size());
    if (!m_order.empty()) {
        root.planned = false;
        Plan(0);
        if (KeysMayMeet()) {
            // A key is its path's texts joined: where two paths may join to one
            // text the planner numbers the later key, which needs every node.
            LoadPlan(PlanLogTree(m_rows, bySerial, byStation, byUser, showPowerEvents));
        }
    }
    endResetModel();
}

// Every node of the plan, numbered anew so that the children of a node come
// one after the other.
void LogTreeModel::LoadPlan(const QList<TreeNodePlan>& plan)
{
    std::vector<std::vector<int>> children(plan.size());
    for (int i = 1; i < plan.size(); ++i)
        children[static_cast<size_t>(plan[i].parent)].push_back(i);
    m_nodes.clear();
    m_keys.clear();
    m_values.clear();
    m_nodes.resize(plan.size());
    m_texts.resize(plan.size());
    m_byKey.reserve(plan.size());
    m_keys.reserve(plan.size());
    m_values.reserve(plan.size());
    std::vector<int> idOf(plan.size(), 0); // plan index -> node id
    m_nodes[0].letter = QLatin1Char('#');
    int next = 1;
    // breadth first: a node's children get consecutive ids
    std::vector<int> queue { 0 };
    queue.reserve(plan.size());
    for (size_t q = 0; q < queue.size(); ++q) {
        const int pi = queue[q];
        const int id = idOf[static_cast<size_t>(pi)];
        Node& n = m_nodes[static_cast<size_t>(id)];
        n.planned = true;
        n.firstChild = next;
        n.children = static_cast<int>(children[static_cast<size_t>(pi)].size());
        int row = 0;
        for (int ci : children[static_cast<size_t>(pi)]) {
            const int cid = next++;
            idOf[static_cast<size_t>(ci)] = cid;
            Node& c = m_nodes[static_cast<size_t>(cid)];
            c.parent = id;
            c.row = row++;
            c.depth = m_nodes[static_cast<size_t>(id)].depth + 1;
            c.letter = plan[ci].letter;
            queue.push_back(ci);
        }
    }
    for (int pi = 0; pi < plan.size(); ++pi) {
        const int id = idOf[static_cast<size_t>(pi)];
        const TreeNodePlan& p = plan[pi];
        m_texts[static_cast<size_t>(id)] = p.text;
        m_keys.insert(id, p.key);
        m_values.insert(id, p.values);
        m_byKey.insert(p.key, id);
    }
    m_full = true;
}

int LogTreeModel::CompareText(int id, QStringView text) const
{
    const Node& n = m_nodes[static_cast<size_t>(id)];
    if (id > 0 && !m_full && n.depth <= m_levels.size()) {
        const QStringView s
            = StoredText(m_levels[n.depth - 1].column(*m_order[static_cast<size_t>(n.first)]));
        if (!s.isEmpty())
            return s.compare(text);
    }
    return QStringView(Text(id)).compare(text);
}

QString LogTreeModel::Text(int id) const
{
    if (id == 0)
        return m_rootText;
    if (m_full)
        return m_texts[static_cast<size_t>(id)];
    const Node& n = m_nodes[static_cast<size_t>(id)];
    if (n.depth > m_levels.size())
        return QString(); // a type folder
    const Level& lv = m_levels[n.depth - 1];
    return TreeNodeText(lv.column(*m_order[static_cast<size_t>(n.first)]), lv.idKind);
}

// Whether two nodes of one level may have keys of one text. A node's key is
// the texts of its path joined; paths of distinct texts still join to one
// text when a text of a level is the start of another of that level and the
// texts of the levels below differ in length ("ST1"+"2X", "ST12"+"X"). From
// the top, a level where no text starts another fixes its part; from the
// bottom, a level of texts of one length fixes its part; one level left in
// between is then fixed too.
bool LogTreeModel::KeysMayMeet() const
{
    const int levels = static_cast<int>(m_levels.size());
    std::vector<char> prefixFree(levels, 0), oneLength(levels, 0);
    auto checkPrefixes = [](const std::vector<QString>& texts) {
        for (size_t i = 1; i < texts.size(); ++i)
            if (texts[i].startsWith(texts[i - 1]))
                return false;
        return true;
    };
    // the first level: as the root's children were grouped
    prefixFree[0] = m_firstLevelPrefixFree;
    for (int l = 1; l < levels; ++l) {
        const Level& lv = m_levels[l];
        qsizetype length = -1;
        bool same = true;
        for (const TreeSourceRow& r : m_rows) {
            const qsizetype size = NodeTextSize(lv.column(r), lv.idKind);
            same = length < 0 || size == length;
            if (!same)
                break;
            length = size;
        }
        oneLength[l] = same;
        prefixFree[l] = same; // distinct texts of one length: none starts another
        if (!same) {
            QSet<QString> distinct;
            for (const TreeSourceRow& r : m_rows)
                distinct.insert(TreeNodeText(lv.column(r), lv.idKind));
            std::vector<QString> texts(distinct.begin(), distinct.end());
            std::sort(texts.begin(), texts.end());
            prefixFree[l] = checkPrefixes(texts);
        }
    }
    for (int depth = 1; depth <= levels; ++depth) {
        int top = 0;
        while (top < depth && prefixFree[top])
            ++top;
        int bottom = depth;
        while (bottom > top && oneLength[bottom - 1])
            --bottom;
        if (bottom - top > 1)
            return true;
    }
    return false;
}

void LogTreeModel::MakeValues(int id) const
{
    if (!m_values.contains(id))
        m_values.insert(id, Values(id));
}

// A node's values: kept once made; else read from its rows, which are in
// the order they were grouped in until the node's children are grouped.
QVariantList LogTreeModel::Values(int id) const
{
    if (const auto made = m_values.constFind(id); made != m_values.constEnd())
        return *made;
    const Node& n = m_nodes[static_cast<size_t>(id)];
    QVariantList values;
    if (n.depth > m_levels.size()) {
        if (const LogKindInfo* k = KindByFolder(n.letter))
            values = { k->type };
    } else if (n.depth > 0) {
        const Level& lv = m_levels[n.depth - 1];
        for (int i = n.first; i < n.last; ++i) {
            const QVariant& v = lv.column(*m_order[static_cast<size_t>(i)]);
            if (!values.contains(v))
                values.append(v);
        }
    }
    return values;
}

void LogTreeModel::Plan(int id) const
{
    if (m_nodes[static_cast<size_t>(id)].planned)
        return;
    const Node n = m_nodes[static_cast<size_t>(id)];
    // A node's values come from its rows in the order they were grouped:
    // made before its rows are regrouped (its parents' were made before theirs).
    if (id > 0 && n.depth < m_levels.size())
        MakeValues(id);
    m_nodes[static_cast<size_t>(id)].planned = true;
    const int firstChild = static_cast<int>(m_nodes.size());
    int count = 0;
    auto add = [&](int first, int last, QChar letter) {
        Node c;
        c.parent = id;
        c.row = count++;
        c.first = first;
        c.last = last;
        c.depth = n.depth + 1;
        c.letter = letter;
        c.planned = c.depth > m_levels.size(); // a type folder has no children
        m_nodes.push_back(c);
    };
    if (n.depth < m_levels.size()) {
        // grouped by the node text, in text order; rows of one text keep
        // their order
        const Level& lv = m_levels[n.depth];
        const size_t rows = static_cast<size_t>(n.last - n.first);
        // a node a row at most: reserved, so the nodes are not moved one by one
        if (m_nodes.capacity() < m_nodes.size() + rows)
            m_nodes.reserve(std::max(m_nodes.size() + rows, m_nodes.capacity() * 2));
        bool prefixFree = true; // no text the start of the next
        // Makes a node of each run of one text. With inOrder the texts must
        // come in text order, none empty: false, and no node, when they do not.
        auto group = [&](auto textAt, bool inOrder) {
            QStringView next = rows > 0 ? textAt(0) : QStringView();
            if (inOrder && rows > 0 && next.isEmpty())
                return false;
            for (size_t i = 0; i < rows;) {
                const size_t start = i;
                const QStringView text = next;
                for (++i; i < rows && (next = textAt(i)) == text; ++i) { }
                if (inOrder && i < rows && (next.isEmpty() || next < text)) {
                    m_nodes.resize(static_cast<size_t>(firstChild));
                    count = 0;
                    prefixFree = true;
                    return false;
                }
                add(n.first + static_cast<int>(start), n.first + static_cast<int>(i), lv.letter);
                if (i < rows && next.startsWith(text))
                    prefixFree = false;
            }
            return true;
        };
        // Rows read in the order of their stored texts (as the index gives
        // serial numbers) are grouped where they stand.
        auto stored = [&](size_t i) { return StoredText(lv.column(*m_order[n.first + i])); };
        if (!group(stored, true)) {
            // kept between groupings: the top level's is as long as the rows;
            // stored texts are read in place, other texts made once a row
            auto& byText = m_byText;
            auto& made = m_madeTexts;
            byText.clear();
            made.clear();
            byText.reserve(rows);
            made.reserve(rows); // views into it stay valid
            for (int i = n.first; i < n.last; ++i) {
                const TreeSourceRow* r = m_order[static_cast<size_t>(i)];
                QStringView text = StoredText(lv.column(*r));
                if (text.isEmpty()) {
                    made.push_back(TreeNodeText(lv.column(*r), lv.idKind));
                    text = made.back();
                }
                byText.emplace_back(text, r);
            }
            const auto less = [](const auto& a, const auto& b) { return a.first < b.first; };
            if (!std::is_sorted(byText.begin(), byText.end(), less))
                std::stable_sort(byText.begin(), byText.end(), less);
            for (size_t i = 0; i < rows; ++i)
                m_order[static_cast<size_t>(n.first) + i] = byText[i].second;
            group([&byText](size_t i) { return byText[i].first; }, false);
            byText.clear();
            made.clear();
            if (id == 0) { // as long as the rows: not kept for the small groupings below
                byText.shrink_to_fit();
                made.shrink_to_fit();
            }
        }
        if (id == 0)
            m_firstLevelPrefixFree = prefixFree;
    } else if (n.depth == m_levels.size()) {
        // the type folders of a folder node
        for (const LogKindInfo& k : LogKinds()) {
            if (k.folder == QLatin1Char('R') && !m_showPower)
                continue;
            bool any = false;
            for (int i = n.first; i < n.last && !any; ++i)
                any = m_order[static_cast<size_t>(i)]->types == k.type;
            if (any)
                add(n.first, n.last, k.folder);
        }
    }
    m_nodes[static_cast<size_t>(id)].firstChild = firstChild;
    m_nodes[static_cast<size_t>(id)].children = count;
}

// Planned in full, the planner's key; else the texts of its path joined.
QString LogTreeModel::NodeKey(int id) const
{
    if (id == 0)
        return RootKey;
    if (m_full)
        return m_keys.value(id);
    const Node& n = m_nodes[static_cast<size_t>(id)];
    // made at its size at once: a list of many serial numbers keeps a key
    // a row, which growing would leave with room to spare
    QString path[4]; // a text a level, from the bottom
    int parts = 0;
    qsizetype size = 2;
    for (int a = id; a > 0 && parts < 4; a = m_nodes[static_cast<size_t>(a)].parent)
        if (m_nodes[static_cast<size_t>(a)].depth <= m_levels.size()) {
            path[parts] = Text(a);
            size += path[parts++].size();
        }
    QString key;
    key.reserve(size);
    while (parts > 0)
        key += path[--parts];
    key += QLatin1Char(' ');
    key += n.letter;
    return key;
}

void LogTreeModel::PlanAll() const
{
    for (size_t i = 0; i < m_nodes.size(); ++i) // the list grows as it goes
        Plan(static_cast<int>(i));
}

// The node under id at depth (a level's letter, or a type folder's) whose
// texts joined make rest; -1 when none.
int LogTreeModel::Find(int id, QStringView rest, int depth, QChar letter) const
{
    Plan(id);
    const Node n = m_nodes[static_cast<size_t>(id)];
    const int childDepth = n.depth + 1;
    const int begin = n.firstChild, end = n.firstChild + n.children;
    if (childDepth > m_levels.size()) { // type folders
        if (!rest.isEmpty())
            return -1;
        for (int c = begin; c < end; ++c)
            if (m_nodes[static_cast<size_t>(c)].letter == letter)
                return c;
        return -1;
    }
    // the children whose text starts rest, found in their text order
    auto exact = [&](QStringView text) {
        int lo = begin, hi = end;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (CompareText(mid, text) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < end && CompareText(lo, text) == 0 ? lo : -1;
    };
    if (childDepth == depth) {
        const int c = exact(rest);
        return c >= 0 && m_nodes[static_cast<size_t>(c)].letter == letter ? c : -1;
    }
    for (qsizetype length = 1; length <= rest.size(); ++length) {
        const int c = exact(rest.left(length));
        if (c < 0)
            continue;
        if (const int found = Find(c, rest.mid(length), depth, letter); found >= 0)
            return found;
    }
    return -1;
}

QModelIndex LogTreeModel::IndexOfKey(const QString& key) const
{
    if (m_nodes.empty())
        return QModelIndex();
    if (key == RootKey)
        return IndexOf(0);
    if (m_full) {
        const auto it = m_byKey.constFind(key);
        return it == m_byKey.constEnd() ? QModelIndex() : IndexOf(*it);
    }
    if (key.size() < 3 || key[key.size() - 2] != QLatin1Char(' '))
        return QModelIndex();
    const QChar letter = key.back();
    int depth = -1;
    for (int l = 0; l < m_levels.size(); ++l)
        if (m_levels[l].letter == letter)
            depth = l + 1;
    if (depth < 0 && KindByFolder(letter))
        depth = static_cast<int>(m_levels.size()) + 1;
    if (depth < 0)
        return QModelIndex();
    const int found = Find(0, StripKeyKind(key), depth, letter);
    return found < 0 ? QModelIndex() : IndexOf(found);
}

QString LogTreeModel::Key(const QModelIndex& index) const
{
    const int id = Id(index);
    return id < 0 ? QString() : NodeKey(id);
}

// Walks the tree depth first until visit returns true; every node is made.
template <class F> void LogTreeModel::DepthFirst(F visit) const
{
    if (m_nodes.empty())
        return;
    PlanAll();
    std::vector<int> stack { 0 };
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        if (visit(id))
            return;
        const Node& n = m_nodes[static_cast<size_t>(id)];
        for (int c = n.firstChild + n.children - 1; c >= n.firstChild; --c)
            stack.push_back(c);
    }
}

QStringList LogTreeModel::Keys() const
{
    QStringList out;
    DepthFirst([&](int id) {
        out << NodeKey(id);
        return false;
    });
    return out;
}

int LogTreeModel::NodeCount() const
{
    PlanAll();
    return static_cast<int>(m_nodes.size());
}

int LogTreeModel::OrderOf(const QModelIndex& index) const
{
    const int target = Id(index);
    int order = -1, at = 0;
    if (target >= 0)
        DepthFirst([&](int id) {
            if (id == target)
                order = at;
            ++at;
            return order >= 0;
        });
    return order;
}

QModelIndex LogTreeModel::AtOrder(int order) const
{
    int found = -1, at = 0;
    if (order >= 0)
        DepthFirst([&](int id) {
            if (at++ == order)
                found = id;
            return found >= 0;
        });
    return found < 0 ? QModelIndex() : IndexOf(found);
}

int LogTreeModel::Id(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const quintptr id = index.internalId();
    return id < m_nodes.size() ? static_cast<int>(id) : -1;
}

QModelIndex LogTreeModel::IndexOf(int id) const
{
    return createIndex(m_nodes[static_cast<size_t>(id)].row, 0, static_cast<quintptr>(id));
}

QModelIndex LogTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || m_nodes.empty())
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 ? IndexOf(0) : QModelIndex();
    const int id = Id(parent);
    if (id < 0)
        return QModelIndex();
    Plan(id);
    const Node& n = m_nodes[static_cast<size_t>(id)];
    return row < n.children ? IndexOf(n.firstChild + row) : QModelIndex();
}

QModelIndex LogTreeModel::parent(const QModelIndex& child) const
{
    const int id = Id(child);
    if (id <= 0)
        return QModelIndex();
    return IndexOf(m_nodes[static_cast<size_t>(id)].parent);
}

int LogTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_nodes.empty() ? 0 : 1;
    const int id = Id(parent);
    if (id < 0 || parent.column() != 0)
        return 0;
    Plan(id);
    return m_nodes[static_cast<size_t>(id)].children;
}

int LogTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool LogTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_nodes.empty();
    const int id = Id(parent);
    if (id < 0 || parent.column() != 0)
        return false;
    const Node& n = m_nodes[static_cast<size_t>(id)];
    if (!n.planned && n.depth < m_levels.size())
        return true; // a group of rows has one child at least
    Plan(id);
    return m_nodes[static_cast<size_t>(id)].children > 0;
}

QVariant LogTreeModel::data(const QModelIndex& index, int role) const
{
    const int id = Id(index);
    if (id < 0)
        return QVariant();
    const Node& n = m_nodes[static_cast<size_t>(id)];
    switch (role) {
    case Qt::DisplayRole:
        if (id > 0 && n.letter != QLatin1Char('M') && KindByFolder(n.letter))
            return KindText(n.letter);
        return Text(id);
    case Qt::ToolTipRole:
        // the folder of the logs filed under no month says what it holds
        if (id > 0 && n.letter == QLatin1Char('M') && Text(id) == kNoMonthFolder)
            return LoadResText(23522);
        return QVariant();
    case Qt::DecorationRole:
        return id == 0 ? m_rootIcon : m_folderIcon;
    case KeyRole:
        return NodeKey(id);
    case LetterRole:
        return QString(n.letter);
    case ValuesRole:
        return Values(id);
    default:
        return QVariant();
    }
}

// A type folder's text, by its letter.
QString LogTreeModel::KindText(QChar letter) const
{
    auto text = m_kindTexts.find(letter);
    if (text == m_kindTexts.end()) {
        const LogKindInfo* kind = KindByFolder(letter);
        text = m_kindTexts.insert(letter, kind ? LoadResText(kind->textId) : QString());
    }
    return *text;
}

void LogTreeModel::ChildItems(const QModelIndex& parent, const std::function<void(int count)>& begin,
    const std::function<void(ChildItem& item)>& each) const
{
    const int id = Id(parent);
    if (id < 0) {
        begin(0);
        return;
    }
    Plan(id);
    const Node n = m_nodes[static_cast<size_t>(id)];
    begin(n.children);
    ChildItem item;
    // a child's key is the texts of its path joined: its parent's part once
    item.above = id == 0 || m_full ? QString() : StripKeyKind(NodeKey(id));
    for (int c = n.firstChild; c < n.firstChild + n.children; ++c) {
        const Node& cn = m_nodes[static_cast<size_t>(c)];
        item.letter = cn.letter;
        const bool typeFolder = cn.depth > m_levels.size();
        item.text = typeFolder ? KindText(cn.letter) : Text(c);
        item.key = QString();
        if (m_full)
            item.key = m_keys.value(c);
        else if (typeFolder)
            item.key = item.above + QLatin1Char(' ') + cn.letter;
        // a node of one row stands for its value (no list made a child)
        if (!typeFolder && cn.last - cn.first == 1 && !m_values.contains(c)) {
            item.values = m_levels[cn.depth - 1].column(*m_order[static_cast<size_t>(cn.first)]);
        } else {
            QVariantList values = Values(c);
            item.values = values.size() == 1 ? values.front() : QVariant(std::move(values));
        }
        each(item);
    }
}

Qt::ItemFlags LogTreeModel::flags(const QModelIndex& index) const
{
    return Id(index) < 0 ? Qt::NoItemFlags : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---- the node handle ----

namespace {

const LogTreeModel* TreeOf(const QTreeView* view)
{
    return view ? qobject_cast<const LogTreeModel*>(view->model()) : nullptr;
}

} // namespace

LogTreeNode::LogTreeNode(QTreeView* view, const QModelIndex& index)
    : m_view(view)
{
    const LogTreeModel* model = TreeOf(view);
    if (model && index.isValid() && index.model() == model) {
        m_index = index;
        m_generation = model->Generation();
    }
}

const LogTreeModel* LogTreeNode::Model() const
{
    const LogTreeModel* model = TreeOf(m_view);
    return model && m_index.isValid() && model->Generation() == m_generation ? model : nullptr;
}

QString LogTreeNode::text(int column) const
{
    return data(column, Qt::DisplayRole).toString();
}

QVariant LogTreeNode::data(int column, int role) const
{
    const LogTreeModel* model = Model();
    return model && column == 0 ? model->data(m_index, role) : QVariant();
}

LogTreeNode LogTreeNode::parent() const
{
    return Model() ? LogTreeNode(m_view, m_index.parent()) : LogTreeNode();
}

int LogTreeNode::childCount() const
{
    const LogTreeModel* model = Model();
    return model ? model->rowCount(m_index) : 0;
}

LogTreeNode LogTreeNode::child(int row) const
{
    const LogTreeModel* model = Model();
    return model ? LogTreeNode(m_view, model->index(row, 0, m_index)) : LogTreeNode();
}

bool LogTreeNode::isExpanded() const
{
    return Model() && m_view->isExpanded(m_index);
}

void LogTreeNode::setExpanded(bool expanded) const
{
    if (Model())
        m_view->setExpanded(m_index, expanded);
}
