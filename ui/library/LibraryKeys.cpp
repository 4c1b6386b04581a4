#include "LibraryKeys.h"

#include "Database.h"
#include "DbStatement.h"
#include "SmallRoutines.h"

#include <QHash>
#include <QSet>
#include <QSqlError>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

QString LogColumnName(LogColumn c)
{
    switch (c) {
    case LogColumn::SerialNo: return QStringLiteral("SerialNo");
    case LogColumn::StationID: return QStringLiteral("StationID");
    case LogColumn::UserID: return QStringLiteral("UserID");
    case LogColumn::FolderID: return QStringLiteral("FolderID");
    case LogColumn::Types: return QStringLiteral("Types");
    case LogColumn::SeqNo: return QStringLiteral("SeqNo");
    case LogColumn::Names: return QStringLiteral("Names");
    case LogColumn::Dates: return QStringLiteral("Dates");
    }
    return QString();
}

static bool IsNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString ConditionSql(const LogCondition& condition)
{
    QStringList terms;
    for (const ConditionTerm& t : condition) {
        const QString col = LogColumnName(t.column);
        QStringList alternatives;
        for (const QVariant& v : t.values)
            alternatives << col + (IsNullValue(v) ? QStringLiteral(" Is Null") : QStringLiteral("=?"));
        if (alternatives.isEmpty())
            alternatives << QStringLiteral("0=1");
        terms << (alternatives.size() == 1 ? alternatives[0]
                                           : QLatin1Char('(') + alternatives.join(QStringLiteral(" Or ")) + QLatin1Char(')'));
    }
    return terms.join(QStringLiteral(" And "));
}

namespace {
template <class Query> void BindConditionTo(Query& q, const LogCondition& condition)
{
    for (const ConditionTerm& t : condition)
        for (const QVariant& v : t.values)
            if (!IsNullValue(v))
                q.addBindValue(v);
}
} // namespace

void BindCondition(QSqlQuery& q, const LogCondition& condition) { BindConditionTo(q, condition); }
void BindCondition(DbStatement& q, const LogCondition& condition) { BindConditionTo(q, condition); }

const QList<LogKindInfo>& LogKinds()
{
    static const QList<LogKindInfo> kinds = {
        { 'I', 'G', 1, 5624, "" },
        { 'J', 'a', 9, 5677, "Barhole" },
        { 'N', 'b', 10, 5678, "BumpTest" },
        { 'O', 'c', 11, 5679, "SnapShot" },
        { 'Y', 'd', 13, 5720, "Leak" },
        { 'A', 'K', 2, 5625, "Alarm0" },
        { 'D', 'H', 3, 5673, "History" },
        { 'E', 'V', 5, 5627, "AEvent" },
        { 'B', 'W', 6, 5628, "TEvent" },
        { 'R', 'P', 7, 5629, "PEvent" },
        { 'X', 'Q', 8, 5630, "Change" },
    };
    return kinds;
}

const LogKindInfo* KindByFolder(QChar letter)
{
    for (const LogKindInfo& k : LogKinds())
        if (k.folder == letter)
            return &k;
    return nullptr;
}

const LogKindInfo* KindByLeaf(QChar letter)
{
    for (const LogKindInfo& k : LogKinds())
        if (k.leaf == letter)
            return &k;
    return nullptr;
}

static const LogKindInfo* KindByType(int type)
{
    for (const LogKindInfo& k : LogKinds())
        if (k.type == type)
            return &k;
    return nullptr;
}

int LeafLogType(const QString& letter)
{
    const LogKindInfo* k = letter.size() == 1 ? KindByLeaf(letter[0]) : nullptr;
    return k ? k->type : 0;
}

bool IsGroupLetter(const QString& letter)
{
    return letter.size() == 1 && QStringLiteral("#STUM").contains(letter[0]);
}

bool IsTypeFolderLetter(const QString& letter)
{
    return letter.size() == 1 && KindByFolder(letter[0]) != nullptr;
}

bool IsLeafLetter(const QString& letter)
{
    return letter.size() == 1 && KindByLeaf(letter[0]) != nullptr;
}

QString TreeSourceSql(bool bySerial, bool byStation, bool byUser)
{
    QStringList columns;
    if (bySerial)
        columns << QStringLiteral("SerialNo");
    if (byStation)
        columns << QStringLiteral("StationID");
    if (byUser)
        columns << QStringLiteral("UserID");
    columns << QStringLiteral("FolderID") << QStringLiteral("Types");
    return QStringLiteral("Select Distinct ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" From Log_Head");
}

TreeSourceRow::TreeSourceRow(QVariant serial, QVariant station, QVariant user, QVariant folder, int types)
    : serialNo(std::move(serial))
    , folderID(std::move(folder))
    , types(types)
{
    setIds(std::move(station), std::move(user));
}

void TreeSourceRow::setIds(QVariant station, QVariant user)
{
    m_ids = std::make_shared<const Ids>(Ids { std::move(station), std::move(user) });
}

const QVariant& TreeSourceRow::Unread()
{
    static const QVariant unread;
    return unread;
}

QString TreeNodeText(const QVariant& v, int idKind)
{
    // a stored text without outer blanks is shown as it is: shared, not made again
    if (v.metaType() == QMetaType::fromType<QString>() && !v.isNull()) {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (!s.isEmpty() && s.front() != QLatin1Char(' ') && s.back() != QLatin1Char(' '))
            return s;
    }
    return FormatIdText(v.isNull() ? QString() : v.toString(), idKind);
}

bool ReadTreeSource(QSqlDatabase& db, bool bySerial, bool byStation, bool byUser, QList<TreeSourceRow>& rows,
    QString* error, const std::function<void()>& beforeRows)
{
    bool before = false;
    auto rowsNext = [&] {
        if (!std::exchange(before, true) && beforeRows)
            beforeRows();
    };
    rows.clear();
    const int folder = int(bySerial) + int(byStation) + int(byUser);
    // Folders, stations and users repeat from row to row: a value equal to
    // the last one of its column shares its text, so a library of many
    // serial numbers does not hold a copy of its folder's text a row.
    QVariant lastStation, lastUser, lastFolder;
    bool changed = false; // the last shared value was not the one before
    auto shared = [&changed](QVariant& last, QVariant v) {
        changed = !(v.metaType() == last.metaType() && v.isNull() == last.isNull() && v == last);
        if (changed)
            last = std::move(v);
        return last;
    };
    // Straight on the engine a text equal to the last one of its column is
    // told by its stored bytes, not made and dropped again.
    QByteArray lastStationText, lastUserText, lastFolderText;
    auto sharedColumn = [&](auto& q, int c, QVariant& last, QByteArray& lastText) {
        if constexpr (std::is_same_v<std::decay_t<decltype(q)>, DbStatement>) {
            const QByteArrayView text = q.textBytes(c);
            if (!text.isNull() && last.metaType() == QMetaType::fromType<QString>() && !last.isNull()
                && text == lastText) {
                changed = false;
                return last;
            }
            lastText = text.toByteArray();
        }
        return shared(last, q.value(c));
    };
    auto read = [&](auto& q) {
        qsizetype idsFrom = -1; // the last row given station and user IDs of its own
        while (q.next()) {
            TreeSourceRow& r = rows.emplaceBack();
            int c = 0;
            if (bySerial)
                r.serialNo = q.value(c++);
            if (byStation || byUser) {
                bool same = idsFrom >= 0;
                QVariant station, user;
                if (byStation) {
                    station = sharedColumn(q, c++, lastStation, lastStationText);
                    same = same && !changed;
                }
                if (byUser) {
                    user = sharedColumn(q, c++, lastUser, lastUserText);
                    same = same && !changed;
                }
                if (same) {
                    r.shareIds(rows.at(idsFrom));
                } else {
                    r.setIds(std::move(station), std::move(user));
                    idsFrom = rows.size() - 1;
                }
            }
            r.folderID = sharedColumn(q, folder, lastFolder, lastFolderText);
            if constexpr (std::is_same_v<std::decay_t<decltype(q)>, DbStatement>)
                r.types = q.intValue(folder + 1);
            else
                r.types = q.value(folder + 1).toInt();
        }
    };
    // Straight on the engine, values as Qt's driver reads them: a library of
    // many serial numbers gives a row each, and the driver's copy of every
    // value into its row cache costs a good part of the query again.
    DbStatement fast(db, TreeSourceSql(bySerial, byStation, byUser));
    if (fast.isValid() && fast.exec()) {
        // Grouped by an identifier, a row may stand for one log: room for
        // as many rows as logs is made at once (counted on an index), not
        // moved and faulted in again at each growth.
        qint64 logs = 0;
        if (bySerial || byStation || byUser) {
            DbStatement count(db, QStringLiteral("Select Count(*) From Log_Head"));
            if (count.exec() && count.next())
                logs = count.value(0).toLongLong();
        }
        rowsNext();
        rows.reserve(logs);
        read(fast);
        if (fast.lastError().type() == QSqlError::NoError) {
            if (rows.size() < rows.capacity() / 2)
                rows.squeeze(); // few rows: the tree keeps what they need only
            return true;
        }
        rows.clear();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(TreeSourceSql(bySerial, byStation, byUser))) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    rowsNext();
    read(q);
    return true;
}

namespace {

struct Level {
    QChar letter;
    int idKind;
    TreeSourceRow::Column column;
};

// Values of one level that share one node text ("", a blank and Null all
// show the placeholder) make one node, which stands for all of them.
struct Planner {
    QList<TreeNodePlan> nodes;
    QSet<QString> keys;
    QList<Level> levels;
    bool showPower = false;

    QString UniqueKey(const QString& value, QChar letter)
    {
        QString key = value + QLatin1Char(' ') + letter;
        // Texts joined without a separator can meet ("ST1"+"2X", "ST12"+"X"):
        // a later path gets a number in its value, so each path keeps its node.
        // (A key is new when inserting it grows the set: one look-up a key.)
        for (int n = 2;; ++n) {
            const qsizetype before = keys.size();
            keys.insert(key);
            if (keys.size() != before)
                return key;
            key = value + QLatin1Char('~') + QString::number(n) + QLatin1Char(' ') + letter;
        }
    }

    void AddNode(const QString& text, QChar letter, int parent, const QString& parentValue, QVariantList values)
    {
        TreeNodePlan n;
        n.key = UniqueKey((parent == 0 ? QString() : parentValue) + text, letter);
        n.text = text;
        n.letter = letter;
        n.parent = parent;
        n.values = std::move(values);
        nodes.append(std::move(n));
    }

    void Add(int depth, int parent, const std::vector<const TreeSourceRow*>& rows)
    {
        const QString parentValue = StripKeyKind(nodes[parent].key);
        if (depth < levels.size()) {
            const Level& lv = levels[depth];
            if (rows.size() == 1) { // one node (every log its own serial number)
                const QVariant& v = lv.column(*rows.front());
                AddNode(TreeNodeText(v, lv.idKind), lv.letter, parent, parentValue, { v });
                Add(depth + 1, static_cast<int>(nodes.size()) - 1, rows);
                return;
            }
            // group by the node text, in text order; rows of one text keep
            // their order, so a node's values come as the rows give them
            std::vector<std::pair<QString, const TreeSourceRow*>> byText;
            byText.reserve(rows.size());
            for (const TreeSourceRow* r : rows)
                byText.emplace_back(TreeNodeText(lv.column(*r), lv.idKind), r);
            std::stable_sort(byText.begin(), byText.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<const TreeSourceRow*> sub;
            for (size_t i = 0; i < byText.size();) {
                const QString& text = byText[i].first;
                sub.clear();
                QVariantList values;
                for (; i < byText.size() && byText[i].first == text; ++i) {
                    const TreeSourceRow* r = byText[i].second;
                    sub.push_back(r);
                    const QVariant& v = lv.column(*r);
                    if (!values.contains(v))
                        values.append(v);
                }
                AddNode(text, lv.letter, parent, parentValue, std::move(values));
                Add(depth + 1, static_cast<int>(nodes.size()) - 1, sub);
            }
            return;
        }
        // type folders of a folder node
        const QList<LogKindInfo>& kinds = LogKinds();
        for (const LogKindInfo& k : kinds) {
            if (k.folder == QLatin1Char('R') && !showPower)
                continue;
            if (std::none_of(rows.begin(), rows.end(), [&k](const TreeSourceRow* r) { return r->types == k.type; }))
                continue;
            TreeNodePlan n;
            n.key = UniqueKey(parentValue, k.folder);
            n.text = QString(); // filled by the caller from the string table
            n.letter = k.folder;
            n.parent = parent;
            n.values = { k.type };
            nodes.append(std::move(n));
        }
    }
};

} // namespace

QList<TreeNodePlan> PlanLogTree(const QList<TreeSourceRow>& rows, bool bySerial, bool byStation, bool byUser,
    bool showPowerEvents)
{
    Planner p;
    p.showPower = showPowerEvents;
    if (bySerial)
        p.levels.append({ 'S', IdKindSerial, &TreeSourceRow::SerialOf });
    if (byStation)
        p.levels.append({ 'T', IdKindStation, &TreeSourceRow::StationOf });
    if (byUser)
        p.levels.append({ 'U', IdKindUser, &TreeSourceRow::UserOf });
    p.levels.append({ 'M', IdKindOther, &TreeSourceRow::FolderOf });
    TreeNodePlan root;
    root.key = QStringLiteral("0 #");
    root.letter = QLatin1Char('#');
    p.nodes.append(root);
    p.keys.insert(root.key);
    std::vector<const TreeSourceRow*> all;
    all.reserve(rows.size());
    for (const TreeSourceRow& r : rows)
        all.push_back(&r);
    p.nodes.reserve(1 + rows.size());
    // a node a level and a type folder a row at most as a rule: the key set
    // is not rehashed (every key hashed again) while it grows
    p.keys.reserve(1 + rows.size() * (p.levels.size() + 1));
    if (!all.empty())
        p.Add(0, 0, all);
    return p.nodes;
}

bool OpenDistinctLogHead(QSqlDatabase& db, QSqlQuery& q, const QString& column, const LogCondition& condition,
    const QString& orderBy, QString* error)
{
    static const QSet<QString> allowed = { QStringLiteral("*"), QStringLiteral("SerialNo"),
        QStringLiteral("StationID"), QStringLiteral("UserID"), QStringLiteral("FolderID"),
        QStringLiteral("Types"), QStringLiteral("SeqNo"), QStringLiteral("Dates") };
    if (!allowed.contains(column) || (!orderBy.isEmpty() && !allowed.contains(orderBy))) {
        if (error)
            *error = QStringLiteral("column not allowed");
        return false;
    }
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM Log_Head ").arg(column);
    if (!condition.isEmpty())
        sql += QStringLiteral("WHERE ( ") + ConditionSql(condition) + QStringLiteral(" ) ");
    if (!orderBy.isEmpty())
        sql += QStringLiteral("ORDER BY ") + orderBy;
    q = QSqlQuery(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    BindCondition(q, condition);
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    return true;
}
