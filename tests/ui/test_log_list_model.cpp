// The rows of the Data panel's log list: the order the list sorts them in, a
// removed row, and what a row shows and stands for when its columns are read
// only once it is on screen.
#include "DateFormat.h"
#include "LogListModel.h"

#include <gtest/gtest.h>

#include <QPersistentModelIndex>

namespace {

// Log rows in query order: names (untrimmed, as stored) and SeqNos.
std::vector<LogListModel::Row> LogRows(const QList<QPair<QString, int>>& logs)
{
    std::vector<LogListModel::Row> rows;
    for (const auto& [name, seqNo] : logs) {
        LogListModel::Row r;
        r.names = name;
        r.text = name.trimmed();
        r.seqNo = seqNo;
        r.filled = false;
        rows.push_back(std::move(r));
    }
    return rows;
}

const QStringList kHeadings { "Name", "SerialNo", "StationID", "UserID", "Date/Time" };

QStringList Keys(const LogListModel& m)
{
    QStringList out;
    for (int v = 0; v < m.rowCount(); ++v)
        out << m.Key(v);
    return out;
}

} // namespace

TEST(LogListModel, SortsStablyOnTheItemTextEitherWay)
{
    LogListModel m;
    // equal texts (one stored with blanks around it) keep the query order
    const auto rows = [] { return LogRows({ { "b", 1 }, { " a", 2 }, { "b", 3 }, { "a\t", 4 }, { "c", 5 } }); };
    m.Reset(kHeadings, rows(), LogListModel::StoredDate, 'G', 1, {}, true);
    EXPECT_EQ(Keys(m), QStringList({ "2 G", "4 G", "1 G", "3 G", "5 G" }));
    m.Sort(true);
    EXPECT_EQ(Keys(m), QStringList({ "5 G", "1 G", "3 G", "2 G", "4 G" }));
    m.Sort(false);
    EXPECT_EQ(Keys(m), QStringList({ "2 G", "4 G", "1 G", "3 G", "5 G" }));
    // unsorted: query order; rows listed in order already stay so
    m.Reset(kHeadings, rows(), LogListModel::StoredDate, 'G', 1, {});
    EXPECT_EQ(Keys(m), QStringList({ "1 G", "2 G", "3 G", "4 G", "5 G" }));
    m.Reset(kHeadings, LogRows({ { "a", 9 }, { "a", 3 }, { "b", 7 } }), LogListModel::StoredDate, 'G', 1, {}, true);
    EXPECT_EQ(Keys(m), QStringList({ "9 G", "3 G", "7 G" }));
}

TEST(LogListModel, SortAfterARemovedRowKeepsTheOthersAndTheirIndices)
{
    LogListModel m;
    m.Reset(kHeadings, LogRows({ { "e", 1 }, { "d", 2 }, { "c", 3 }, { "b", 4 }, { "a", 5 } }), LogListModel::StoredDate,
        'G', 1, {});
    const QPersistentModelIndex chosen = m.index(3, 0); // "b"
    m.RemoveRow(0);
    ASSERT_EQ(m.Key(chosen.row()), "4 G");
    m.Sort(false);
    EXPECT_EQ(Keys(m), QStringList({ "5 G", "4 G", "3 G", "2 G" }));
    EXPECT_EQ(m.Key(chosen.row()), "4 G");
    m.Sort(true);
    EXPECT_EQ(Keys(m), QStringList({ "2 G", "3 G", "4 G", "5 G" }));
    EXPECT_EQ(m.Key(chosen.row()), "4 G");
}

TEST(LogListModel, ARowShowsAndStandsForTheValuesReadForIt)
{
    LogListModel m;
    QList<QList<int>> asked;
    m.Fill = [&](const QList<int>& seqNos, QHash<int, LogListModel::Columns>& out) {
        asked << seqNos;
        for (int s : seqNos)
            if (s != 2) // no longer stored
                out.insert(s, { QString("ZD%1").arg(s), QVariant(), QString("U"), QString("2013-10-0%1 08:30:00").arg(s) });
        return true;
    };
    m.Reset(kHeadings, LogRows({ { " z ", 1 }, { "y", 2 }, { "x", 3 } }), LogListModel::StoredDate, 'G', 1, {}, true);
    EXPECT_TRUE(asked.isEmpty()); // nothing read before it is shown
    EXPECT_EQ(m.Text(0, 0), "x");
    EXPECT_TRUE(asked.isEmpty()); // the item text comes with the listing

    double when = 0;
    ASSERT_TRUE(DbDateFromText("2013-10-03 08:30:00", when));
    EXPECT_EQ(m.Text(0, 1), "ZD3");
    EXPECT_EQ(m.Text(0, 2), "");
    EXPECT_EQ(m.Text(0, 3), "U");
    EXPECT_EQ(m.Text(0, 4), FormatOleDate(when, "General Date"));
    // one read for the rows around, in the order shown
    EXPECT_EQ(asked, QList<QList<int>>({ { 3, 2, 1 } }));
    EXPECT_EQ(m.Text(1, 1), "");
    EXPECT_EQ(m.Text(2, 1), "ZD1");
    EXPECT_EQ(asked.size(), 1);

    // the stored values as listed, the name untrimmed
    const std::optional<LogCondition> z = m.Shown(2);
    ASSERT_TRUE(z);
    EXPECT_EQ(*z,
        LogCondition({ { LogColumn::Types, { 1 } }, { LogColumn::SeqNo, { 1 } }, { LogColumn::Names, { QString(" z ") } },
            { LogColumn::SerialNo, { QString("ZD1") } }, { LogColumn::StationID, { QVariant() } },
            { LogColumn::UserID, { QString("U") } }, { LogColumn::Dates, { QString("2013-10-01 08:30:00") } } }));
    const std::optional<LogCondition> gone = m.Shown(1);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->at(3), (ConditionTerm { LogColumn::SerialNo, { QVariant() } }));

    // a row listed with its cells shows them as set, the others empty
    std::vector<LogListModel::Row> periods(1);
    periods[0].text = "s";
    periods[0].key = "7 c";
    periods[0].cell(0) = QString("ZD7");
    periods[0].cell(2) = QString("end");
    m.Reset({ "Name", "SerialNo", "Start Date/Time", "End Date/Time" }, std::move(periods), LogListModel::Texts, 'c', 11,
        {});
    EXPECT_EQ(m.Text(0, 1), "ZD7");
    EXPECT_EQ(m.Text(0, 2), "");
    EXPECT_EQ(m.Text(0, 3), "end");
    EXPECT_EQ(asked.size(), 1);
}

// The children of a group node listed with their keys left to be made from
// the listing's prefix, their text and letter: found and shown as if each
// held its key, beside a row that holds its own.
TEST(LogListModel, AGroupRowsKeyIsMadeFromItsText)
{
    std::vector<LogListModel::Row> rows(4);
    const char* texts[] = { "ST12", "ST1", "ST1X", "Alarm" };
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].text = texts[i];
        rows[i].keyLetter = 'T';
    }
    rows[3].keyLetter = QChar();
    rows[3].key = "A1 K"; // a type folder keeps its own
    std::vector<LogListModel::OwnTerm> own(4);
    for (size_t i = 0; i < 3; ++i) {
        own[i].column = LogColumn::StationID;
        own[i].value = QString(texts[i]);
    }
    LogListModel m;
    m.Reset({ "Station", "Type", "Date/Time" }, std::move(rows), LogListModel::Texts, QChar(), 0, {}, true);
    m.setGroupConditions({ { LogColumn::SerialNo, { QString("A1") } } }, std::move(own), "A1");
    EXPECT_EQ(Keys(m), QStringList({ "A1 K", "A1ST1 T", "A1ST12 T", "A1ST1X T" }));
    EXPECT_EQ(m.data(m.index(1, 0), Qt::UserRole).toString(), "A1ST1 T");
    struct Look {
        const char* key;
        int row;
    };
    for (const Look& l : { Look { "A1ST1 T", 1 }, Look { "A1ST12 T", 2 }, Look { "A1ST1X T", 3 },
             Look { "A1 K", 0 }, Look { "A1ST1 U", -1 }, Look { "ST1 T", -1 }, Look { "A1ST1", -1 },
             Look { "A1ST T", -1 }, Look { "B1ST1 T", -1 }, Look { " T", -1 } }) {
        SCOPED_TRACE(l.key);
        EXPECT_EQ(m.RowOf(l.key), l.row);
    }
    const std::optional<LogCondition> st12 = m.Shown(2);
    ASSERT_TRUE(st12);
    EXPECT_EQ(*st12,
        LogCondition(
            { { LogColumn::StationID, { QString("ST12") } }, { LogColumn::SerialNo, { QString("A1") } } }));
    m.Sort(true);
    EXPECT_EQ(m.RowOf("A1ST1 T"), 2);
    EXPECT_EQ(m.Key(2), "A1ST1 T");

    // a listing of logs after it makes log keys again
    m.Reset(kHeadings, LogRows({ { "a", 5 } }), LogListModel::StoredDate, 'G', 1, {});
    EXPECT_EQ(Keys(m), QStringList({ "5 G" }));
    EXPECT_EQ(m.RowOf("5 G"), 0);
}
