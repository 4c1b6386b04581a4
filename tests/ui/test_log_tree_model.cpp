// The log tree's model against the planner it stands in for: the same nodes,
// keys, texts and values for every grouping, however its nodes come to be
// made (shown from the top, or looked up by key deep down first).
#include "LibraryKeys.h"
#include "LogTreeModel.h"
#include "ResText.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// String literals become QVariants holding a QString, so the tables below can mix plain texts with
// Null in one column.
TreeSourceRow Row(
    const QVariant& serial, const QVariant& station, const QVariant& user, const QVariant& folder, int types)
{
    return { serial, station, user, folder, types };
}

// A null that still carries the string type. It is kept apart from "" because the cases use both,
// and Line prints them differently.
const QVariant Null = QVariant(QMetaType::fromType<QString>());

struct Case {
    const char* name;
    // The order is part of the case: some tables are sorted by their texts, and one breaks that
    // order only in its last rows.
    QList<TreeSourceRow> rows;
};

// Append new cases at the end: KeysWithoutANodeFindNothing takes the serial number case by its
// position, Cases()[1].
QList<Case> Cases()
{
    return {
        { "joined identifiers that meet (ST1+2X, ST12+X)",
            { Row("A123", "ST1", "2X", "10/13", 1), Row("A123", "ST12", "X", "10/13", 2),
                Row("A123", "ST12", "X", "11/13", 1), Row("B7", "x' Or 'a'='a", Null, "10/13", 11),
                Row("A123", "ST1", "2X", "-----", 7) } },
        { "serial numbers that start others",
            { Row("ZD10", "S", "U", "10/13", 1), Row("ZD1", "S", "U", "10/13", 2),
                Row("ZD100", "S", "U", "11/13", 1), Row("ZD1", "S", "U", "11/13", 9),
                Row("ZD2", "S", "U", "10/13", 13), Row("ZD10", "S", "U", "-----", 7),
                Row("ZD1", "S", "U", "-----", 3) } },
        { "blank, padded and missing identifiers",
            { Row(Null, Null, "", "10/13", 1), Row("", " ", Null, "10/13", 2),
                Row("  ", "ST 1", "U1 ", Null, 1), Row(" A1", "ST 1", " U1", "10/13", 5),
                Row("A1", "ST 1", "U1", "", 6), Row("A 1", "ST", "U", "10/13", 8),
                Row("", "ST 1", "U1", "10/13", 10) } },
        { "rows in the order of their texts, as an index reads them (repeats, padding, one text starting the "
          "next)",
            { Row("ZD1", "S", "U", "10/13", 1), Row("ZD1", "S", "U", "11/13", 2),
                Row(" ZD1", "T", "U", "11/13", 3), Row("ZD10", "S", "U", "10/13", 1),
                Row("ZD10 ", "S", "V", "10/13", 2), Row("ZD2", "S", "U", "-----", 7),
                Row("ZD2", "S", "U", "10/13", 1) } },
        { "rows in text order but for the last ones",
            { Row("A1", "S1", "U", "10/13", 1), Row("B2", "S1", "U", "10/13", 2), Row("C3", "S2", "U", "10/13", 1),
                Row("C3", "S1", "U", "11/13", 2), Row("B2", "S0", "U", "09/13", 1) } },
        { "folders without a known type",
            { Row("A", "S", "U", "10/13", 99), Row("A", "S", "U", "11/13", 7),
                Row("B", "S", "U", "10/13", 1) } },
    };
}

// The tree as lines: depth, key, text, letter, values.
QString Line(
    int depth, const QString& key, const QString& text, const QString& letter, const QVariantList& values)
{
    // A null becomes a bare <null> and an empty text becomes '', so a model that turned one into
    // the other fails the comparison.
    QStringList v;
    for (const QVariant& x : values)
        v << (x.isNull() ? QStringLiteral("<null>") : QStringLiteral("'%1'").arg(x.toString()));
    // The four texts go in with one arg call, which fills their places in a single pass. Chained
    // calls would take a "%3" inside a key or text for a placeholder.
    return QStringLiteral("%1 %2|%3|%4|%5").arg(depth).arg(key, text, letter, v.join(','));
}

// Gives the planner's nodes in the form ModelDump gives the model's, so the two lists can be
// compared line by line.
QStringList PlanDump(const QList<TreeNodePlan>& plan, const QString& rootText)
{
    QStringList out;
    QList<int> depth;
    for (const TreeNodePlan& p : plan) {
        // Works only while a parent stands before its children in the plan. The root (parent below
        // 0) gets 0, a node whose parent is entry 0 gets 1, and that node's children get 2.
        depth << (p.parent < 0 ? 0 : depth[p.parent] + 1);
        const LogKindInfo* kind = KindByFolder(p.letter);
        // The plan leaves two texts to be filled in: the root's, which the caller passes, and that
        // of a folder whose letter names a known kind, which comes from the string table.
        const QString text = p.parent < 0 ? rootText : kind ? LoadResText(kind->textId) : p.text;
        out << Line(depth.last(), p.key, text, QString(p.letter), p.values);
    }
    return out;
}

// Depth first through the model as a view reads it.
void ModelDump(const LogTreeModel& m, const QModelIndex& at, int depth, QStringList& out)
{
    // The node's own line is added before its children are visited, which gives the same
    // parent-first order as the plan.
    out << Line(depth, at.data(LogTreeModel::KeyRole).toString(), at.data().toString(),
        at.data(LogTreeModel::LetterRole).toString(), at.data(LogTreeModel::ValuesRole).toList());
    EXPECT_EQ(m.hasChildren(at), m.rowCount(at) > 0) << out.last().toStdString();
    // a list of the children, read in one pass before any child is asked for
    // a role, shows what each child's roles give
    int count = -1;
    QStringList listed, asked;
    m.ChildItems(
        at, [&](int n) { count = n; },
        [&](LogTreeModel::ChildItem& item) {
            // An item carries either a list of values or one bare value. The bare one is wrapped
            // in a list, since ValuesRole is read as a list in both cases.
            const bool several = item.values.metaType() == QMetaType::fromType<QVariantList>();
            listed << Line(depth + 1, item.Key(), item.text, QString(item.letter),
                several ? item.values.toList() : QVariantList { item.values });
        });
    EXPECT_EQ(count, m.rowCount(at));
    for (int r = 0; r < m.rowCount(at); ++r) {
        const QModelIndex c = m.index(r, 0, at);
        asked << Line(depth + 1, c.data(LogTreeModel::KeyRole).toString(), c.data().toString(),
            c.data(LogTreeModel::LetterRole).toString(), c.data(LogTreeModel::ValuesRole).toList());
    }
    EXPECT_EQ(listed, asked);
    for (int r = 0; r < m.rowCount(at); ++r) {
        const QModelIndex c = m.index(r, 0, at);
        // Going down and back up must give the same index, at the root's children as well as
        // deeper.
        EXPECT_EQ(m.parent(c), at);
        ModelDump(m, c, depth + 1, out);
    }
}

} // namespace

TEST(LogTreeModel, MakesThePlannersTreeForEveryGrouping)
{
    const QString rootText = QStringLiteral("ZD-4400 Data");
    for (const Case& c : Cases()) {
        // Each bit of m switches one grouping level, so 0 to 15 covers every combination: m = 5 is
        // 4 + 1, grouping by user and serial number without station or power.
        for (int m = 0; m < 16; ++m) {
            const bool serial = m & 1, station = m & 2, user = m & 4, power = m & 8;
            SCOPED_TRACE(
                QStringLiteral("%1, grouping %2").arg(QString::fromLatin1(c.name)).arg(m).toStdString());
            const QList<TreeNodePlan> plan = PlanLogTree(c.rows, serial, station, user, power);
            const QStringList expected = PlanDump(plan, rootText);
            // Kept in plan order, so a key's position here is also the order number expected of
            // its node below.
            QStringList keys;
            for (const TreeNodePlan& p : plan)
                keys << p.key;

            // shown from the top
            LogTreeModel shown;
            shown.Reset(rootText, c.rows, serial, station, user, power);
            QStringList dump;
            ModelDump(shown, shown.index(0, 0), 0, dump);
            EXPECT_EQ(dump, expected);
            EXPECT_EQ(shown.Keys(), keys);
            EXPECT_EQ(shown.NodeCount(), plan.size());

            // looked up by key, the deepest first, each in a tree where only
            // what the look-ups before made is made
            LogTreeModel looked;
            looked.Reset(rootText, c.rows, serial, station, user, power);
            for (qsizetype i = keys.size() - 1; i >= 0; --i) {
                const QModelIndex at = looked.IndexOfKey(keys[i]);
                ASSERT_TRUE(at.isValid()) << keys[i].toStdString();
                EXPECT_EQ(looked.Key(at), keys[i]);
                // The order number must count the nodes standing before this one even though the
                // look-ups may not have made them yet. AtOrder is checked as the way back.
                EXPECT_EQ(looked.OrderOf(at), i);
                EXPECT_EQ(looked.AtOrder(static_cast<int>(i)), at);
            }
            // ModelDump appends, so the lines of the first model have to go.
            dump.clear();
            ModelDump(looked, looked.index(0, 0), 0, dump);
            EXPECT_EQ(dump, expected);
        }
    }
}

TEST(LogTreeModel, KeysWithoutANodeFindNothing)
{
    LogTreeModel m;
    EXPECT_FALSE(m.IndexOfKey(QStringLiteral("0 #")).isValid()) << "nothing before the first build";
    m.Reset(QStringLiteral("root"), Cases()[1].rows, true, false, false, false);
    ASSERT_FALSE(m.PlannedInFull()) << "this case is meant for look-ups that walk down";
    // Near misses, each wrong in its own way: "ZD3" is in no row, "ZD1011/13" would need a folder
    // 11/13 under ZD10, which has only 10/13 and "-----", and the last key joins two folders.
    for (const char* key : { "", "#", " M", "ZD1 T", "ZD1 M", "ZD1010/13", "ZD1010/13 Z", "ZD1010/13 R",
             "ZD3 S", "ZD110/13 Y", "ZD1011/13 I", "ZD1-----10/13 M" })
        EXPECT_FALSE(m.IndexOfKey(QString::fromLatin1(key)).isValid()) << key;
    // "ZD1010/13" also starts with the serial number ZD1, but only ZD10 followed by 10/13 fits. A
    // look-up that stopped at the first matching start would miss it.
    EXPECT_EQ(m.Key(m.IndexOfKey(QStringLiteral("ZD1010/13 M"))), "ZD1010/13 M");
    EXPECT_EQ(m.IndexOfKey(QStringLiteral("0 #")), m.index(0, 0));
    // The number has to change with a reset, so that a holder of the old one can tell that the
    // tree was replaced.
    const quint64 before = m.Generation();
    m.ResetRootOnly(QStringLiteral("root"));
    EXPECT_NE(m.Generation(), before);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
    EXPECT_FALSE(m.IndexOfKey(QStringLiteral("ZD1 S")).isValid());
}

// The rows of the last tree are freed on a worker: a large tree before the
// rows of the next one are made (two would not fit beside each other), a
// small one once the next is shown (freed beside the read, it slows it).
TEST(LogTreeModel, TheLastTreeIsFreedBeforeTheNextRowsWhenLarge)
{
    struct Size {
        int rows;
        // Whether the old rows are already gone when Released returns.
        bool waited;
    };
    for (const Size& size : { Size { 40000, true }, Size { 2000, false } }) {
        SCOPED_TRACE(size.rows);
        // This string is the probe: isDetached turns true once no other copy shares its data,
        // which here means that the first row has been destroyed.
        const QString serial = QStringLiteral("ZD%1").arg(size.rows); // shared with the rows while they live
        QList<TreeSourceRow> rows;
        for (int i = 0; i < size.rows; ++i)
            rows.append(TreeSourceRow(i == 0 ? serial : QString::number(i), QVariant(), QVariant(), "10/13", 1));
        LogTreeModel m;
        // The rows must be moved in. A list left here would go on sharing the probe, and it would
        // never read as freed.
        m.Reset("root", std::move(rows), true, false, false, false);
        ASSERT_FALSE(serial.isDetached());
        m.BeginRebuild();
        m.Released();
        EXPECT_EQ(serial.isDetached(), size.waited);
        // Events run first, then the pool is waited for. The other way round, a job started by one
        // of those events could still be running at the check.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(serial.isDetached()) << "freed once the next tree is shown";
        m.ResetRootOnly("root");
    }
}
