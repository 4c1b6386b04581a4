#include "LogTreeModel.h"

#include "ResText.h"
#include "SmallRoutines.h"

#include <QSet>
#include <QThreadPool>
#include <QTreeView>

#include <algorithm>

namespace {

const QString RootKey = QStringLiteral("0 #");

QString NodeText(const QVariant& v, int idKind)
{
    return FormatIdText(v.isNull() ? QString() : v.toString(), idKind);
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

void LogTreeModel::Clear()
{
    beginResetModel();
    ++m_generation;
    Release();
    m_levels.clear();
    m_full = false;
    endResetModel();
}

// The rows and nodes of the last build are freed on a worker thread: a tree
// of many nodes takes as long to free as to plan, and the new one waits for
// nothing of it (the texts they share are counted atomically).
void LogTreeModel::Release()
{
    struct Old {
        QList<TreeSourceRow> rows;
        std::vector<const TreeSourceRow*> order;
        std::vector<Node> nodes;
        QHash<QString, int> byKey;
    };
    auto old = std::make_shared<Old>();
    old->rows.swap(m_rows);
    old->order.swap(m_order);
    old->nodes.swap(m_nodes);
    old->byKey.swap(m_byKey);
    if (old->nodes.size() < 1000)
        return; // small: freed here
    QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
}

void LogTreeModel::Begin(const QString& rootText)
{
    ++m_generation;
    Release();
    m_kindTexts.clear();
    m_levels.clear();
    m_full = false;
    Node root;
    root.text = rootText;
    root.key = RootKey;
    root.letter = QLatin1Char('#');
    root.planned = true;
    root.valuesMade = true;
    m_nodes.push_back(std::move(root));
}

void LogTreeModel::ResetRootOnly(const QString& rootText)
{
    beginResetModel();
    Begin(rootText);
    endResetModel();
}

void LogTreeModel::Reset(const QString& rootText, QList<TreeSourceRow> rows, bool bySerial, bool byStation,
    bool byUser, bool showPowerEvents)
{
    beginResetModel();
    Begin(rootText);
    m_showPower = showPowerEvents;
    if (bySerial)
        m_levels.append({ 'S', IdKindSerial, &TreeSourceRow::serialNo });
    if (byStation)
        m_levels.append({ 'T', IdKindStation, &TreeSourceRow::stationID });
    if (byUser)
        m_levels.append({ 'U', IdKindUser, &TreeSourceRow::userID });
    m_levels.append({ 'M', IdKindOther, &TreeSourceRow::folderID });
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
            QList<TreeNodePlan> plan = PlanLogTree(m_rows, bySerial, byStation, byUser, showPowerEvents);
            LoadPlan(plan);
        }
    }
    endResetModel();
}

void LogTreeModel::LoadPlan(const QList<TreeNodePlan>& plan)
{
    const QString rootText = m_nodes.front().text;
    m_nodes.clear();
    m_nodes.resize(plan.size());
    m_byKey.reserve(plan.size());
    for (int i = 0; i < plan.size(); ++i) {
        const TreeNodePlan& p = plan[i];
        Node& n = m_nodes[static_cast<size_t>(i)];
        n.key = p.key;
        n.text = p.text;
        n.letter = p.letter;
        n.values = p.values;
        n.valuesMade = true;
        n.planned = true;
        n.parent = i == 0 ? -1 : p.parent;
        if (i > 0) {
            Node& parent = m_nodes[static_cast<size_t>(p.parent)];
            n.row = static_cast<int>(parent.children.size());
            n.depth = parent.depth + 1;
            parent.children.push_back(i);
        }
        m_byKey.insert(p.key, i);
    }
    m_nodes.front().text = rootText;
    m_full = true;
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
    auto checkPrefixes = [](std::vector<QString>& texts) {
        for (size_t i = 1; i < texts.size(); ++i)
            if (texts[i].startsWith(texts[i - 1]))
                return false;
        return true;
    };
    // the first level: the root's children, distinct and in text order
    {
        const Node& root = m_nodes.front();
        std::vector<QString> texts;
        texts.reserve(root.children.size());
        int length = -1;
        bool same = true;
        for (int c : root.children) {
            texts.push_back(m_nodes[static_cast<size_t>(c)].text);
            if (length >= 0 && texts.back().size() != length)
                same = false;
            length = static_cast<int>(texts.back().size());
        }
        prefixFree[0] = checkPrefixes(texts);
        oneLength[0] = same;
    }
    for (int l = 1; l < levels; ++l) {
        const Level& lv = m_levels[l];
        qsizetype length = -1;
        bool same = true;
        for (const TreeSourceRow& r : m_rows) {
            const qsizetype size = NodeText(r.*lv.column, lv.idKind).size();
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
                distinct.insert(NodeText(r.*lv.column, lv.idKind));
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
    Node& n = m_nodes[static_cast<size_t>(id)];
    if (n.valuesMade)
        return;
    n.valuesMade = true;
    if (n.depth < 1 || n.depth > m_levels.size())
        return;
    const Level& lv = m_levels[n.depth - 1];
    for (int i = n.first; i < n.last; ++i) {
        const QVariant& v = m_order[static_cast<size_t>(i)]->*lv.column;
        if (!n.values.contains(v))
            n.values.append(v);
    }
}

void LogTreeModel::Plan(int id) const
{
    if (m_nodes[static_cast<size_t>(id)].planned)
        return;
    // The values of the node and its parents come from their rows in the
    // order they were grouped: made before the rows are regrouped.
    for (int a = id; a >= 0; a = m_nodes[static_cast<size_t>(a)].parent)
        MakeValues(a);
    Node& n = m_nodes[static_cast<size_t>(id)];
    n.planned = true;
    const int depth = n.depth;
    const int first = n.first, last = n.last;
    if (depth < m_levels.size()) {
        // grouped by the node text, in text order; rows of one text keep
        // their order
        const Level& lv = m_levels[depth];
        std::vector<std::pair<QString, const TreeSourceRow*>> byText;
        byText.reserve(static_cast<size_t>(last - first));
        for (int i = first; i < last; ++i) {
            const TreeSourceRow* r = m_order[static_cast<size_t>(i)];
            byText.emplace_back(NodeText(r->*lv.column, lv.idKind), r);
        }
        const auto less = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(byText.begin(), byText.end(), less))
            std::stable_sort(byText.begin(), byText.end(), less);
        std::vector<int> children;
        // a node a row at most: the nodes are not moved while they are added
        if (m_nodes.capacity() < m_nodes.size() + byText.size())
            m_nodes.reserve(std::max(m_nodes.size() + byText.size(), m_nodes.capacity() * 2));
        for (size_t i = 0; i < byText.size();) {
            Node c;
            c.text = byText[i].first;
            c.letter = lv.letter;
            c.parent = id;
            c.row = static_cast<int>(children.size());
            c.depth = depth + 1;
            c.first = first + static_cast<int>(i);
            for (; i < byText.size() && byText[i].first == c.text; ++i)
                m_order[static_cast<size_t>(first) + i] = byText[i].second;
            c.last = first + static_cast<int>(i);
            children.push_back(static_cast<int>(m_nodes.size()));
            m_nodes.push_back(std::move(c));
        }
        m_nodes[static_cast<size_t>(id)].children = std::move(children);
        return;
    }
    if (depth > m_levels.size())
        return; // a type folder
    // the type folders of a folder node
    std::vector<int> children;
    for (const LogKindInfo& k : LogKinds()) {
        if (k.folder == QLatin1Char('R') && !m_showPower)
            continue;
        bool any = false;
        for (int i = first; i < last && !any; ++i)
            any = m_order[static_cast<size_t>(i)]->types == k.type;
        if (!any)
            continue;
        Node c;
        c.letter = k.folder;
        c.parent = id;
        c.row = static_cast<int>(children.size());
        c.depth = depth + 1;
        c.values = { k.type };
        c.valuesMade = true;
        c.planned = true;
        children.push_back(static_cast<int>(m_nodes.size()));
        m_nodes.push_back(std::move(c));
    }
    m_nodes[static_cast<size_t>(id)].children = std::move(children);
}

const QString& LogTreeModel::NodeKey(int id) const
{
    Node& n = m_nodes[static_cast<size_t>(id)];
    if (n.key.isEmpty()) {
        const QString parentValue = n.parent <= 0 ? QString() : StripKeyKind(NodeKey(n.parent));
        QString key = parentValue;
        if (n.depth <= m_levels.size())
            key += n.text;
        key += QLatin1Char(' ');
        key += n.letter;
        m_nodes[static_cast<size_t>(id)].key = std::move(key);
    }
    return m_nodes[static_cast<size_t>(id)].key;
}

void LogTreeModel::PlanAll() const
{
    for (size_t i = 0; i < m_nodes.size(); ++i) // the list grows as it goes
        Plan(static_cast<int>(i));
}

// The node under id at depth (a level's letter, or a type folder's) whose
// texts joined make rest; -1 when none.
int LogTreeModel::Find(int id, const QString& rest, int depth, QChar letter) const
{
    Plan(id);
    const Node& n = m_nodes[static_cast<size_t>(id)];
    const std::vector<int> children = n.children;
    const int childDepth = n.depth + 1;
    if (childDepth > m_levels.size()) { // type folders
        if (!rest.isEmpty())
            return -1;
        for (int c : children)
            if (m_nodes[static_cast<size_t>(c)].letter == letter)
                return c;
        return -1;
    }
    // the children whose text starts rest, found in their text order
    const auto less = [this](int c, const QString& t) { return m_nodes[static_cast<size_t>(c)].text < t; };
    for (qsizetype length = 1; length <= rest.size(); ++length) {
        if (childDepth == depth && length < rest.size())
            continue; // the node itself: its text is all that is left
        const QString text = rest.left(length);
        const auto at = std::lower_bound(children.begin(), children.end(), text, less);
        if (at == children.end() || m_nodes[static_cast<size_t>(*at)].text != text)
            continue;
        if (childDepth == depth)
            return m_nodes[static_cast<size_t>(*at)].letter == letter ? *at : -1;
        if (const int found = Find(*at, rest.mid(length), depth, letter); found >= 0)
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

QStringList LogTreeModel::Keys() const
{
    QStringList out;
    if (m_nodes.empty())
        return out;
    PlanAll();
    out.reserve(static_cast<qsizetype>(m_nodes.size()));
    std::vector<int> stack { 0 };
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        out << NodeKey(id);
        const std::vector<int>& c = m_nodes[static_cast<size_t>(id)].children;
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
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
    if (target < 0)
        return -1;
    PlanAll();
    std::vector<int> stack { 0 };
    for (int order = 0; !stack.empty(); ++order) {
        const int id = stack.back();
        stack.pop_back();
        if (id == target)
            return order;
        const std::vector<int>& c = m_nodes[static_cast<size_t>(id)].children;
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return -1;
}

QModelIndex LogTreeModel::AtOrder(int order) const
{
    if (m_nodes.empty() || order < 0)
        return QModelIndex();
    PlanAll();
    std::vector<int> stack { 0 };
    for (int at = 0; !stack.empty(); ++at) {
        const int id = stack.back();
        stack.pop_back();
        if (at == order)
            return IndexOf(id);
        const std::vector<int>& c = m_nodes[static_cast<size_t>(id)].children;
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return QModelIndex();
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
    const std::vector<int>& c = m_nodes[static_cast<size_t>(id)].children;
    return row < static_cast<int>(c.size()) ? IndexOf(c[static_cast<size_t>(row)]) : QModelIndex();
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
    return static_cast<int>(m_nodes[static_cast<size_t>(id)].children.size());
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
    return !m_nodes[static_cast<size_t>(id)].children.empty();
}

QVariant LogTreeModel::data(const QModelIndex& index, int role) const
{
    const int id = Id(index);
    if (id < 0)
        return QVariant();
    const Node& n = m_nodes[static_cast<size_t>(id)];
    switch (role) {
    case Qt::DisplayRole:
        if (const LogKindInfo* kind = n.text.isEmpty() && id > 0 ? KindByFolder(n.letter) : nullptr) {
            auto text = m_kindTexts.find(n.letter);
            if (text == m_kindTexts.end())
                text = m_kindTexts.insert(n.letter, LoadResText(kind->textId));
            return *text;
        }
        return n.text;
    case Qt::DecorationRole:
        return id == 0 ? m_rootIcon : m_folderIcon;
    case KeyRole:
        return NodeKey(id);
    case LetterRole:
        return QString(n.letter);
    case ValuesRole:
        MakeValues(id);
        return m_nodes[static_cast<size_t>(id)].values;
    default:
        return QVariant();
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

QString LogTreeNode::text(int column) const
{
    return data(column, Qt::DisplayRole).toString();
}

QVariant LogTreeNode::data(int column, int role) const
{
    const LogTreeModel* model = TreeOf(m_view);
    if (!model || !m_index.isValid() || model->Generation() != m_generation || column != 0)
        return QVariant();
    return model->data(m_index, role);
}

LogTreeNode LogTreeNode::parent() const
{
    const LogTreeModel* model = TreeOf(m_view);
    if (!model || model->Generation() != m_generation)
        return LogTreeNode();
    return LogTreeNode(m_view, model->parent(m_index));
}

int LogTreeNode::childCount() const
{
    const LogTreeModel* model = TreeOf(m_view);
    if (!model || !m_index.isValid() || model->Generation() != m_generation)
        return 0;
    return model->rowCount(m_index);
}

LogTreeNode LogTreeNode::child(int row) const
{
    const LogTreeModel* model = TreeOf(m_view);
    if (!model || !m_index.isValid() || model->Generation() != m_generation)
        return LogTreeNode();
    return LogTreeNode(m_view, model->index(row, 0, m_index));
}

bool LogTreeNode::isExpanded() const
{
    return m_view && m_index.isValid() && m_view->isExpanded(m_index);
}

void LogTreeNode::setExpanded(bool expanded) const
{
    if (m_view && m_index.isValid())
        m_view->setExpanded(m_index, expanded);
}
