// The property grid of the Data panel, cell by cell, for every kind of log.
#include "LibraryFixture.h"

#include "ResText.h"
#include "TrendDataFile.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLocale>
#include <QScrollBar>

#include <QSqlQuery>
#include <QTreeView>

namespace {

void ExecSql(const QString& sql)
{
    DbConnection c;
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
}

} // namespace

TEST_F(LibraryFixture, GridOfEveryKind)
{
    const struct {
        int seq;
        char leaf;
        QStringList grid;
    } cases[] = {
        { 1, 'G',
            { "Property|Value", "Name|iv04000000_A123", "Sampling Date/Time|4 Oct 2013 to 4 Oct 2013",
                "Serial No.|A123", "Station ID|ST1", "User ID|2X", "Data Count|20", "Interval Time (sec)|10",
                "Gas(FullScale)|CH4(100.0%LEL)", "Avg|11.0 %LEL", "Max|11.9 %LEL", "Max Date/Time|5 Oct 2013 14:03:09",
                "Warning|10.0 %LEL", "Alarm|20.0 %LEL", "How it ended|Closed by its summary" } },
        { 2, 'a',
            { "Property|Value", "Name|iv05000000_A123", "Sampling Date/Time|5 Oct 2013 to 5 Oct 2013",
                "Serial No.|A123", "Station ID|ST1", "User ID|2X", "-----|-----", "Interval Time (sec)|10",
                "Gas(FullScale)|CH4(100.0%LEL)", "Avg|11.0 %LEL", "Max|11.9 %LEL", "Max Date/Time|5 Oct 2013 14:03:09",
                "Warning|10.0 %LEL", "Alarm|20.0 %LEL", "How it ended|Closed by its summary" } },
        { 8, 'K',
            { "Property|Value", "Name|al02000000_A123", "Alarm Date/Time|2 Oct 2013", "Serial No.|A123",
                "Station ID|ST1", "User ID|2X", "Data Count|720", "Interval Time (sec)|10",
                "Gas(FullScale)|CH4(100.0%LEL)", "Value|52.0 %LEL", "Warning|10.0 %LEL", "Alarm|20.0 %LEL" } },
        { 16, 'c',
            { "Property|Value", "Name|ss03040000_B7", "Sampling Date/Time|3 Oct 2013 04:00:00", "Serial No.|B7",
                "Station ID|x' Or 'a'='a", "User ID|----------------", "-----|-----", "-----|-----",
                "Gas(FullScale)|CH4(100.0%LEL)", "Concentration|0.0 %LEL" } },
        { 7, 'd',
            { "Property|Value", "Name|lk03100400_A123", "Sampling Date/Time|3 Oct 2013 10:04:00",
                "Serial No.|A123", "Station ID|ST1", "User ID|2X", "-----|-----", "-----|-----",
                "Gas(FullScale)|CH4(100.0%LEL)", "PEAK|0.4 %LEL" } },
        // 12 alarm events: the 8 newest, an empty row, the total
        { 9, 'V',
            { "DateTime|Gas|Event", "6 Oct 2013 00:05:00|CH4(100.0%LEL)|WARNING",
                "6 Oct 2013 00:05:00|CH4(100.0%LEL)|ALARM", "6 Oct 2013 00:04:00|CH4(100.0%LEL)|WARNING",
                "6 Oct 2013 00:04:00|CH4(100.0%LEL)|ALARM", "6 Oct 2013 00:03:00|CH4(100.0%LEL)|WARNING",
                "6 Oct 2013 00:03:00|CH4(100.0%LEL)|ALARM", "6 Oct 2013 00:02:00|CH4(100.0%LEL)|WARNING",
                "6 Oct 2013 00:02:00|CH4(100.0%LEL)|ALARM", "||", "...|Total|12 Datas" } },
        { 10, 'W',
            { "DateTime|Gas/Body|Event", "7 Oct 2013 00:01:00|----(---)|Fail(Air)", "7 Oct 2013|----(---)|Fail(Air)" } },
        // 11 calibrations: all 11, an empty row, the total
        { 11, 'H',
            { "DateTime|Gas|Before|After", "8 Oct 2013 00:10:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:09:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:08:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:07:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:06:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:05:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:04:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:03:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:02:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "8 Oct 2013 00:01:00|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL", "8 Oct 2013|CH4(100.0%LEL)|10.0 %LEL|8.0 %LEL",
                "|||", "...|Total|11|Datas" } },
        { 13, 'P',
            { "DateTime|Power", "3 Oct 2013 12:00:00|OFF", "3 Oct 2013 08:00:00|ON", "3 Oct 2013 05:00:00|OFF",
                "3 Oct 2013 01:00:00|ON" } },
        // 11 power events: the 8 newest, an empty row, the total
        { 15, 'P',
            { "DateTime|Power", "3 Nov 2013 10:00:00|ON", "3 Nov 2013 09:00:00|OFF", "3 Nov 2013 08:00:00|ON",
                "3 Nov 2013 07:00:00|OFF", "3 Nov 2013 06:00:00|ON", "3 Nov 2013 05:00:00|OFF",
                "3 Nov 2013 04:00:00|ON", "3 Nov 2013 03:00:00|OFF", "|", "...|Total 11 Datas" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KeyOf(c.seq, c.leaf).toStdString());
        lib->ShowLogProperties(KeyOf(c.seq, c.leaf));
        EXPECT_EQ(GridDump(), c.grid);
        EXPECT_TRUE(w->Library->cmdDetail->isEnabled());
    }
}

TEST_F(LibraryFixture, SelectionAlignmentMergeAndColour)
{
    lib->Selection = { 3, 11 };
    lib->ShowLogProperties(KeyOf(7, 'd')); // leak checks and sensor histories select nothing
    EXPECT_EQ(lib->Selection.type, 3);
    lib->ShowLogProperties(KeyOf(1, 'G'));
    EXPECT_EQ(lib->Selection.type, 1);
    EXPECT_EQ(lib->Selection.seqNo, 1);
    FlexGrid* g = w->Library->vfgLog;
    EXPECT_TRUE(g->MergeRow(0));
    EXPECT_TRUE(g->MergeRow(7));
    EXPECT_FALSE(g->MergeRow(8));
    EXPECT_EQ(g->CellBackColorAt(8, 1), QColor(224, 224, 224));
    EXPECT_EQ(g->CellAlignmentAt(9, 1), Qt::AlignCenter);
    EXPECT_EQ(g->CellAlignmentAt(11, 1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(g->CellAlignmentAt(3, 1), Qt::AlignLeft | Qt::AlignVCenter);

    lib->ShowLogProperties(KeyOf(12, 'b'));
    EXPECT_EQ(lib->Selection.type, 10);
    ASSERT_EQ(g->Rows(), 19) << "3 tests, six rows each";
    EXPECT_EQ(GridDump().value(7), "9 Oct 2013 00:12:00|CH4(100.0%LEL)|10.0 %LEL|9.0 %LEL|PASS");
    EXPECT_EQ(g->CellAlignmentAt(1, 4), Qt::AlignCenter);
    EXPECT_EQ(g->CellAlignmentAt(1, 1), Qt::AlignLeft | Qt::AlignVCenter);

    for (const char* key : { "0 #", "A123 S", "10/13 M", "10/13 I", "10/13 O", "----- X" }) {
        w->Library->cmdDetail->setEnabled(true);
        lib->ShowLogProperties(key);
        EXPECT_EQ(GridDump(), (QStringList { "Property|Value", "Type|Folder" })) << key;
        EXPECT_FALSE(w->Library->cmdDetail->isEnabled()) << key;
    }
}

TEST_F(LibraryFixture, AlarmMomentAtRecord361)
{
    DbConnection c;
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec("Select FolderID, Names From Log_Head Where SeqNo=8") && q.next());
    const QString path = TrendFilePath(q.value(0).toString(), q.value(1).toString());
    const struct {
        const char* name;
        int records; // the file cut to this many
        float value; // record 361 set to this
        const char* shown;
    } cases[] = {
        { "a stored -100 reads zero", 720, -100.0f, "0.0 %LEL" },
        { "a stored 0 reads no value", 720, 0.0f, "-----" },
        { "361 records", 361, -100.0f, "0.0 %LEL" },
        { "exactly 360 records", 360, -100.0f, "-----" },
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(360 * 28 + 8));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(&t.value), 4), 4);
        ASSERT_TRUE(f.resize(t.records * 28));
        f.close();
        lib->ShowLogProperties(KeyOf(8, 'K'));
        EXPECT_EQ(GridDump().value(9).toStdString(), std::string("Value|") + t.shown);
    }
    // no trend file at all
    ASSERT_TRUE(QFile::remove(path));
    lib->ShowLogProperties(KeyOf(8, 'K'));
    EXPECT_EQ(GridDump().value(9), "Value|-----");
}

TEST_F(LibraryFixture, NullsLargeNumbersAndMissingTables)
{
    // a SeqNo beyond 16 bits
    ExecSql("Update Log_Head Set SeqNo=40000 Where SeqNo=8");
    lib->ShowLogProperties(KeyOf(40000, 'K'));
    EXPECT_EQ(lib->Selection.seqNo, 40000);
    EXPECT_EQ(GridDump().value(9), "Value|52.0 %LEL");
    EXPECT_EQ(GridDump().value(1), "Name|al02000000_A123");

    // a count of thousands, grouped as the view and its summary group it
    // (in a locale that groups: C, as a bare test machine has, does not)
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ExecSql("Update Log_Head Set Dcount=120000 Where SeqNo=1");
    lib->ShowLogProperties(KeyOf(1, 'G'));
    EXPECT_TRUE(GridDump().value(6).startsWith("Data Count|")) << GridDump().value(6).toStdString();
    EXPECT_TRUE(GridDump().value(6).contains(QLocale().toString(120000))) << GridDump().value(6).toStdString();
    EXPECT_FALSE(GridDump().value(6).contains("120000")) << GridDump().value(6).toStdString();
    QLocale::setDefault(before);

    // Null fields
    ExecSql("Update Log_Head Set Gas1Avr=Null, Gas1MaxDate=Null, Dcount=Null, Last=Null, Gas1Point=Null "
            "Where SeqNo=1");
    lib->ShowLogProperties(KeyOf(1, 'G'));
    const QStringList g = GridDump();
    EXPECT_EQ(g.value(2), "Sampling Date/Time|4 Oct 2013"); // no end: no "to" either
    EXPECT_EQ(g.value(6), "Data Count|-----");
    EXPECT_EQ(g.value(9), "Avg|-----");
    EXPECT_EQ(g.value(10), "Max|12 %LEL") << "no decimals for a Null point";
    EXPECT_EQ(g.value(11), "Max Date/Time|-----");

    // gas disabled; a reading above the full scale
    ExecSql("Update Log_Head Set Gas1Enable=0 Where SeqNo=2");
    ExecSql("Update Log_Head Set Gas1Max=150 Where SeqNo=14");
    lib->ShowLogProperties(KeyOf(2, 'a'));
    EXPECT_EQ(GridDump().mid(8), (QStringList { "Gas(FullScale)|CH4(100.0%LEL)", "Avg|-----", "Max|-----",
                                      "Max Date/Time|-----", "Warning|-----", "Alarm|-----",
                                      "How it ended|Closed by its summary" }));
    lib->ShowLogProperties(KeyOf(14, 'G'));
    EXPECT_EQ(GridDump().value(10), "Max|OVER");
    EXPECT_EQ(GridDump().value(12), "Warning|10.0 %LEL");

    // the sensor change history: the table is made by no writer
    lib->ShowLogProperties("13 Q");
    EXPECT_EQ(GridDump(), (QStringList { "DateTime|SensorNO|Gas|FullScale", "-----|-----|-----|-----" }));
    // a log whose row is gone: the header and one empty row
    lib->ShowLogProperties(KeyOf(999, 'V'));
    EXPECT_EQ(GridDump(), (QStringList { "DateTime|Gas|Event", "||" }));
    lib->ShowLogProperties(KeyOf(999, 'c'));
    EXPECT_EQ(GridDump().value(1), "|");
    EXPECT_EQ(w->Library->vfgLog->Rows(), 10);
}

TEST_F(LibraryFixture, HistoryRowsShortAndFullForms)
{
    // bump tests: the result -101 shows no unit and no judgement
    ExecSql("Update Bump Set Gas1Before=-101 Where Dates='2013-10-09 00:13:00'");
    ExecSql("Update cHistory Set Gas1After=-104 Where Dates='2013-10-08 00:10:00'");
    lib->ShowLogProperties(KeyOf(12, 'b'));
    EXPECT_EQ(GridDump().value(1), "9 Oct 2013 00:13:00|CH4(100.0%LEL)|----- |9.0 %LEL|-----");
    lib->ShowLogProperties(KeyOf(11, 'H'));
    EXPECT_EQ(GridDump().value(1), "8 Oct 2013 00:10:00|CH4(100.0%LEL)|10.0 %LEL|ALARM ");
    // a blank gas name in the log's row: every row in the short form
    ExecSql("Update Log_Head Set Gas1Name=' ' Where SeqNo=12");
    lib->ShowLogProperties(KeyOf(12, 'b'));
    EXPECT_EQ(GridDump().value(1), "9 Oct 2013 00:13:00|----(---)|-----|-----|");
    // up to ten records: the title from each record, at the log's full scale
    ExecSql("Update Log_Head Set Gas1Full=50 Where SeqNo=11");
    ExecSql("Delete From cHistory Where Dates<'2013-10-08 00:05:00'");
    lib->ShowLogProperties(KeyOf(11, 'H'));
    EXPECT_EQ(w->Library->vfgLog->Rows(), 7);
    EXPECT_EQ(GridDump().value(2), "8 Oct 2013 00:09:00|CH4(50.0%LEL)|10.0 %LEL|8.0 %LEL");
}

// The grid of an interval log and of a bar hole says how the log ended, by
// the marks its row keeps beside the header's byte and by its closing date
// (a row stored before the closed mark was kept says so only by a date).
TEST_F(LibraryFixture, ATrendLogsGridSaysHowItEnded)
{
    const struct {
        int seq;
        char leaf;
        int marks;
        const char* last;
        int text;
        qint64 kept = 0; // the KeptRest column
    } cases[] = {
        { 1, 'G', kClosedLogMark, "1900-01-01 00:00:00", 22833 },
        { 1, 'G', 0, "2013-10-04 02:00:00", 22833 },
        { 1, 'G', kEndedLogMark, "1900-01-01 00:00:00", 22836 },
        { 1, 'G', kRecordingLogMark, "1900-01-01 00:00:00", 22834 },
        { 2, 'a', kRecordingLogMark, "1900-01-01 00:00:00", 22835 },
        // a row stored before the ending was kept
        { 1, 'G', 0, "1900-01-01 00:00:00", 22982 },
        { 2, 'a', 0, "1900-01-01 00:00:00", 22982 },
        { 2, 'a', kPartialLogMark, "1900-01-01 00:00:00", 22154 },
        // a full ring's log stored up to its first page, its rest kept or cleared since
        { 1, 'G', kPartialLogMark | kFirstPageLogMark, "1900-01-01 00:00:00", 23457, 16249 },
        { 1, 'G', kPartialLogMark | kFirstPageLogMark, "1900-01-01 00:00:00", 23458 },
    };
    w->resize(813, 651); // the window's first size on a 1366 x 768 screen
    w->show();
    w->cmdInst_Click(2);
    FlexGrid* g = w->Library->vfgLog;
    for (const Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        for (const auto& c : cases) {
            SCOPED_TRACE(LoadResText(c.text).toStdString());
            ExecSql(QStringLiteral("Update Log_Head Set LunchBreak=%1, Last='%2', KeptRest=%4 Where SeqNo=%3")
                     .arg(c.marks)
                     .arg(QLatin1String(c.last))
                     .arg(c.seq)
                     .arg(c.kept));
            lib->ShowLogProperties(KeyOf(c.seq, c.leaf));
            QApplication::processEvents();
            EXPECT_EQ(GridDump().last(), LoadResText(22832) + "|" + LoadResText(c.text));
            // read whole at the grid's width, however long the language makes it
            const int row = g->Rows() - 1;
            int width = 0; // the text's columns, merged
            for (int col = 1; col < g->Cols(); ++col)
                width += g->columnWidth(col);
            const QRect need = g->fontMetrics().boundingRect(
                QRect(0, 0, width - 8, 1 << 20), Qt::TextWordWrap, LoadResText(c.text));
            EXPECT_GE(g->rowHeight(row - 1), need.height()) << "the text is cut";
        }
    }
    SetCurrentLanguage(Language::English);
}

// An interval log or bar hole stored only up to a record that could not be
// read says so in its count row; the mark beside the header's own byte.
// A log stored up to a record that could not be read: the count carries a
// short mark, the whole note is the grid's first row, wrapped so that it is
// read whole at the grid's width, and the log's list row is marked as well.
TEST_F(LibraryFixture, APartialLogIsMarkedWholeInItsGridAndOnItsListRow)
{
    ExecSql("Update Log_Head Set LunchBreak=LunchBreak+256 Where SeqNo In (1,2)");
    const QString note = LoadResText(22155);
    w->resize(1000, 700);
    w->show();
    w->cmdInst_Click(2);
    FlexGrid* g = w->Library->vfgLog;
    for (const char leaf : { 'G', 'a' }) {
        SCOPED_TRACE(leaf);
        lib->ShowLogProperties(KeyOf(leaf == 'G' ? 1 : 2, leaf));
        QApplication::processEvents();
        const QStringList grid = GridDump();
        ASSERT_GE(grid.size(), 8);
        EXPECT_EQ(grid[1], LoadResText(5695) + "|" + note);
        EXPECT_EQ(grid[7], leaf == 'G' ? QStringLiteral("Data Count|20 (partial)") : QStringLiteral("-----|-----"));
        EXPECT_EQ(g->CellBackColorAt(1, 1), QColor(255, 0, 0));
        const int width = g->columnWidth(0) + g->columnWidth(1);
        const QRect need = g->fontMetrics().boundingRect(QRect(0, 0, width - 8, 1 << 20), Qt::TextWordWrap, note);
        EXPECT_GE(g->rowHeight(0), need.height()) << "the note is cut";
        EXPECT_GT(g->rowHeight(0), g->rowHeight(1));
    }
    // the list rows of the interval trend and the bar hole, and no other
    int listed = 0;
    for (const QString& key : lib->TreeKeys()) {
        if (!key.endsWith(QLatin1String(" I")) && !key.endsWith(QLatin1String(" J")))
            continue;
        lib->ShowLogList(key);
        for (const QString& row : ListDump()) {
            const QString name = key.endsWith(QLatin1String(" I")) ? "iv04000000_A123" : "iv05000000_A123";
            if (row.startsWith(name) && row.contains(QLatin1String("|ST1|"))) {
                EXPECT_TRUE(row.startsWith(name + " (partial)|")) << row.toStdString();
                ++listed;
            } else {
                EXPECT_FALSE(row.contains(QLatin1String("(partial)"))) << row.toStdString();
            }
        }
    }
    EXPECT_EQ(listed, 2);

    // a full ring's log stored up to its first page: its list row's note
    // says where its rest is
    ExecSql(QStringLiteral("Update Log_Head Set LunchBreak=%1, KeptRest=16249 Where SeqNo=1")
                .arg(kPartialLogMark | kFirstPageLogMark));
    int noted = 0;
    for (const QString& key : lib->TreeKeys()) {
        if (!key.endsWith(QLatin1String(" I")))
            continue;
        lib->ShowLogList(key);
        const QAbstractItemModel* model = lib->lvwLog->model();
        for (int i = 0; i < lib->ListCount(); ++i) {
            if (!lib->ListText(i, 0).startsWith(QLatin1String("iv04000000_A123")) || lib->ListText(i, 2) != "ST1")
                continue;
            EXPECT_EQ(model->data(model->index(i, 0), Qt::ToolTipRole).toString(),
                LoadResText(23459, QLocale().toString(16249)));
            ++noted;
        }
    }
    EXPECT_GT(noted, 0);

    ExecSql("Update Log_Head Set LunchBreak=255 Where SeqNo=1");
    lib->ShowLogProperties(KeyOf(1, 'G'));
    EXPECT_EQ(GridDump().value(6), "Data Count|20") << "any byte of the header is no mark";
    EXPECT_FALSE(g->WrapRow(1));
}

// The property grid of each log opens at its top, however the grid of the
// last one was scrolled and however small the window.
TEST_F(LibraryFixture, PropertiesOpenAtTheirTop)
{
    w->show();
    w->resize(813, 651);
    w->cmdInst_Click(2);
    FlexGrid* g = w->Library->vfgLog;
    for (const QString& key : { KeyOf(1, 'G'), KeyOf(2, 'a'), KeyOf(1, 'G') }) {
        SCOPED_TRACE(key.toStdString());
        lib->ShowLogProperties(key);
        QApplication::processEvents();
        ASSERT_GT(g->verticalScrollBar()->maximum(), 0) << "the grid must be taller than its view here";
        EXPECT_EQ(g->verticalScrollBar()->value(), 0);
        g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    }
}

// A Japanese session's Data panel has no English headings or totals left.
TEST_F(LibraryFixture, JapaneseHeadingsAndTotals)
{
    SetCurrentLanguage(Language::Japanese);
    lib->ShowLogProperties(KeyOf(9, 'V'));
    const QStringList grid = GridDump();
    EXPECT_EQ(grid.value(0), QStringLiteral("日時|ガス|イベント"));
    EXPECT_EQ(grid.value(grid.size() - 1), QStringLiteral("...|合計|12 件"));
    lib->ShowLogProperties(KeyOf(11, 'H'));
    EXPECT_EQ(GridDump().value(0), QStringLiteral("日時|ガス|校正前|校正後"));
    Group(true, false, false);
    lib->NodeByKey("A123 S")->setExpanded(true);
    lib->NodeByKey("A12310/13 M")->setExpanded(true);
    bool listed = false;
    for (const QString& key : lib->TreeKeys()) {
        if (!key.endsWith(QLatin1String(" I")))
            continue;
        listed = true;
        lib->ShowLogList(key);
        QStringList headings;
        for (int c = 0; c < lib->ListColumns(); ++c)
            headings << lib->ListHeading(c);
        EXPECT_EQ(headings.join(u'|'), QStringLiteral("名前|シリアル番号|ステーションID|ユーザーID|日時"));
        break;
    }
    EXPECT_TRUE(listed);
    SetCurrentLanguage(Language::English);
}
