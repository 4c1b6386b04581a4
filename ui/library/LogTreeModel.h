#pragma once
// The log tree of the Data panel as a model over the rows of its source
// query: a node's children are grouped from its rows when the view (or a
// look-up) first needs them, so a library of many serial numbers costs its
// top level only until a node is opened.
#include "LibraryKeys.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QTreeView;

class LogTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Data roles of a node besides its text and icon.
    enum Role { KeyRole = Qt::UserRole, LetterRole, ValuesRole };

    explicit LogTreeModel(QObject* parent = nullptr);

    // The icons: the root's, and the folder's (closed, open when selected).
    void setIcons(const QIcon& root, const QIcon& folder);
    // The root alone (no database).
    void ResetRootOnly(const QString& rootText);
    // Frees the current tree before the rows of the next one are read, so a
    // library of many serial numbers is not held twice; Reset or
    // ResetRootOnly follows and ends it. A large tree is freed on a worker
    // while the next read begins; Released(), before the next rows are made,
    // waits until it is gone when two of its size would weigh (a smaller one
    // may go on being freed beside the read).
    void BeginRebuild();
    void Released();
    // The tree of rows grouped by the boxes chosen, as PlanLogTree plans it.
    void Reset(const QString& rootText, QList<TreeSourceRow> rows, bool bySerial, bool byStation, bool byUser,
        bool showPowerEvents);

    // What a list of a node's children shows of each: its key, text and
    // letter, and the values it stands for (one value as itself, several as
    // one list), handed to each in turn. Made in one pass, so a node of many
    // children costs neither a look-up and a text per role and child nor a
    // copy of them all beside the list they go to.
    // A child of a group level leaves its key empty: it is the parent's
    // path (above), its text, a blank and its letter, made only if asked for.
    struct ChildItem {
        QString key;
        QString text;
        QChar letter;
        QVariant values;
        QString above;
        QString Key() const { return key.isEmpty() ? above + text + QLatin1Char(' ') + letter : key; }
    };
    // The number of children, then each child's item.
    void ChildItems(const QModelIndex& parent, const std::function<void(int count)>& begin,
        const std::function<void(ChildItem& item)>& each) const;

    // The node with this key; invalid when no node has it.
    QModelIndex IndexOfKey(const QString& key) const;
    QString Key(const QModelIndex& index) const;
    // Every key, depth first; every node is made.
    QStringList Keys() const;
    // A node's place depth first, and the node at a place (-1 / invalid when none).
    int OrderOf(const QModelIndex& index) const;
    QModelIndex AtOrder(int order) const;
    int NodeCount() const;
    // Counts rebuilds: a node of an earlier build is not a node of this one.
    quint64 Generation() const { return m_generation; }
    // Whether every node was planned at once (identifiers whose joined texts may meet).
    bool PlannedInFull() const { return m_full; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Level {
        QChar letter;
        int idKind;
        TreeSourceRow::Column column;
    };
    // A node: its place and its rows; its text, key and values are read from
    // its rows when asked, so a node costs a few numbers.
    struct Node {
        int parent = -1;
        int row = 0;
        int first = 0, last = 0; // its rows: m_order[first, last)
        int firstChild = 0, children = 0; // its children: made one after the other
        int depth = 0; // 0 the root, then one a level; type folders below the last
        QChar letter;
        bool planned = false; // children made
    };

    void Begin(const QString& rootText);
    void Release();
    struct Freeing;
    void WaitFreed();
    std::shared_ptr<Freeing> m_freeing; // the last tree, while a worker may free it
    void Plan(int id) const;
    void MakeValues(int id) const;
    QString NodeKey(int id) const;
    QVariantList Values(int id) const;
    int Id(const QModelIndex& index) const;
    QModelIndex IndexOf(int id) const;
    bool KeysMayMeet() const;
    void PlanAll() const;
    template <class F> void DepthFirst(F visit) const;
    int Find(int id, QStringView rest, int depth, QChar letter) const;
    // <0, 0, >0 as the node's text sorts before, as, after text
    int CompareText(int id, QStringView text) const;
    void LoadPlan(const QList<TreeNodePlan>& plan);

    QString Text(int id) const;
    QString KindText(QChar letter) const;

    QList<TreeSourceRow> m_rows;
    mutable std::vector<const TreeSourceRow*> m_order;
    mutable std::vector<Node> m_nodes;
    QHash<int, QString> m_keys; // planned in full only
    mutable QHash<int, QVariantList> m_values; // made before the node's rows are regrouped
    std::vector<QString> m_texts; // planned in full only
    QHash<QString, int> m_byKey; // planned in full only
    mutable QHash<QChar, QString> m_kindTexts;
    mutable std::vector<std::pair<QStringView, const TreeSourceRow*>> m_byText;
    mutable std::vector<QString> m_madeTexts;
    mutable bool m_firstLevelPrefixFree = true;
    QString m_rootText;
    QList<Level> m_levels;
    QIcon m_rootIcon, m_folderIcon;
    bool m_showPower = false;
    bool m_full = false;
    bool m_resetting = false; // BeginRebuild without its Reset yet
    quint64 m_generation = 0;
};

// A node of the log tree as callers hold it: its place in the model and the
// view that shows it; false when no node was found. Used as item pointers
// were (node->text(0), node->parent(), ...).
class LogTreeNode {
public:
    LogTreeNode() = default;
    LogTreeNode(QTreeView* view, const QModelIndex& index);

    explicit operator bool() const { return m_index.isValid(); }
    const LogTreeNode* operator->() const { return this; }
    bool operator==(const LogTreeNode& o) const
    {
        return m_index == o.m_index && m_generation == o.m_generation;
    }

    QModelIndex index() const { return m_index; }
    QString text(int column = 0) const;
    QVariant data(int column, int role) const;
    LogTreeNode parent() const;
    int childCount() const;
    LogTreeNode child(int row) const;
    bool isExpanded() const;
    void setExpanded(bool expanded) const;

private:
    // The model of the view, when the node is one of its current build.
    const LogTreeModel* Model() const;

    QPointer<QTreeView> m_view;
    QModelIndex m_index;
    quint64 m_generation = 0;
};
