// Deleting stored logs from the Data panel: the password, the confirmation,
// every detail row and the log's own trend file, one transaction.
#include "LibraryFixture.h"

#include "LogDeletion.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutines.h"
#include "TrendDataFile.h"
#include "frmPassword.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

void Exec(const QString& sql)
{
    DbConnection c;
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
}

// Every file below a folder with a hash of its contents.
QMap<QString, QByteArray> Files(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return out;
}

} // namespace

class LibraryDelete : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        Group(false, false, false);
    }
    // The menu entry on a key, the confirmation answered answer.
    void Delete(const QString& key, int answer = vbYes)
    {
        dialogs.msgAnswers = { answer };
        w->Library->mnuDelete->setData(key);
        lib->mnuDelete_Click();
    }
    int Count(const QString& sql, const QVariantList& values = {}) const
    {
        return db.Rows(sql, values).value(0).value(0).toInt();
    }
    // Detail rows of any table whose log is gone.
    int Orphans() const
    {
        int n = 0;
        for (const QString& t : LogDetailTables())
            if (t != "SensorHistory")
                n += Count(QString("Select Count(*) From %1 Where RelNo Not In (Select SeqNo From Log_Head)").arg(t));
        return n;
    }
    QString TrendFileOf(int seq) const
    {
        const auto r = db.Rows("Select FolderID, Names From Log_Head Where SeqNo=?", { seq }).value(0);
        return TrendFilePath(r.value(0).toString(), r.value(1).toString());
    }
};

TEST_F(LibraryDelete, WrongPasswordOrNoChangesNothing)
{
    const QMap<QString, QByteArray> before = Files(db.path());
    passwordAnswer = false;
    Delete("0 #");
    EXPECT_TRUE(dialogs.asked.isEmpty()) << "no confirmation without the password";
    passwordAnswer = true;
    Delete("10/13 M", vbNo);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(5339));
    EXPECT_EQ(dialogs.asked[0].style, vbYesNo | vbQuestion);
    EXPECT_EQ(Files(db.path()), before) << "database and trend files byte for byte";
}

TEST_F(LibraryDelete, OneIntervalTrendTakesOnlyItsOwnFile)
{
    // A1 and A12 start at the same second: "iv04000000_A1" is a prefix of the other's name
    for (const char* serial : { "A1", "A12" }) {
        LibraryImage i;
        i.serial = serial;
        i.intervalLogs = 1;
        i.month = 12;
        i.second = 7;
        ASSERT_TRUE(i.Store(db.filePath("ZD4400.DAT")));
    }
    const int a1 = SeqOf(1, "A1"), a12 = SeqOf(1, "A12");
    const QString f1 = TrendFileOf(a1), f12 = TrendFileOf(a12);
    ASSERT_TRUE(QFile::exists(f1) && QFile::exists(f12));
    ASSERT_TRUE(QFileInfo(f12).fileName().startsWith(QFileInfo(f1).completeBaseName()));
    Exec(QString("Insert Into Interval_Event (SeqNo, RelNo) Values (900, %1)").arg(a1));
    w->Context().LogTreeDirty = true;
    lib->BuildLogTree();
    lib->ShowLogList("12/13 I");
    lib->ShowLogProperties(KeyOf(a1, 'G'));
    ASSERT_EQ(lib->Selection.seqNo, a1);
    Delete(KeyOf(a1, 'G'));
    EXPECT_EQ(dialogs.asked.value(0).text, LoadResText(5327, "iv04000007_A1"));
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SeqNo=?", { a1 }), 0);
    EXPECT_EQ(Count("Select Count(*) From Interval_Event Where RelNo=?", { a1 }), 0);
    EXPECT_FALSE(QFile::exists(f1));
    EXPECT_TRUE(QFile::exists(f12));
    // the list loses the item; nothing names the deleted log any more
    EXPECT_EQ(lib->ListKeys(), QStringList { KeyOf(a12, 'G') });
    EXPECT_EQ(lib->Selection.type, 0);
    EXPECT_EQ(lib->Selection.seqNo, 0);
    EXPECT_FALSE(w->Library->cmdDetail->isEnabled());
    EXPECT_EQ(GridDump(), (QStringList { "Property|Value", "Type|Folder" }));
    EXPECT_TRUE(lib->NodeByKey("12/13 I")) << "the tree is not rebuilt after a single delete";
}

TEST_F(LibraryDelete, GroupDeleteTakesEveryKindUnderTheNode)
{
    Group(true, false, false);
    const QString alarmFile = TrendFileOf(SeqOf(2, "A123"));
    const QString otherAlarm = TrendFileOf(SeqOf(2, "B7"));
    Delete("A123 S");
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SerialNo='A123'"), 0);
    EXPECT_EQ(Count("Select Count(*) From Log_Head"), 2);
    EXPECT_EQ(Orphans(), 0) << "leak, snapshot, event and history rows went with their logs";
    EXPECT_EQ(db.Count("Leak"), 0);
    EXPECT_FALSE(QFile::exists(alarmFile));
    EXPECT_TRUE(QFile::exists(otherAlarm));
    // rebuilt, and the node at the parent's position (the root) listed
    EXPECT_FALSE(lib->NodeByKey("A123 S"));
    EXPECT_EQ(lib->ListKeys(), QStringList { "B7 S" });
    EXPECT_FALSE(w->Context().LogTreeDirty);
}

TEST_F(LibraryDelete, TypeFolderOfLeakChecksAndOneLeakPeriod)
{
    // the item of the first period: its log and Leak rows; the other period stays
    lib->ShowLogList("10/13 Y");
    Delete(KeyOf(6, 'd'));
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SeqNo=6"), 0);
    EXPECT_EQ(Count("Select Count(*) From Leak Where RelNo=6"), 0);
    EXPECT_EQ(Count("Select Count(*) From Leak Where RelNo=7"), 1);
    EXPECT_EQ(lib->ListKeys(), QStringList { KeyOf(7, 'd') });
    // the leak-check folder as a whole
    Delete("10/13 Y");
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where Types=13"), 0);
    EXPECT_EQ(db.Count("Leak"), 0);
    EXPECT_FALSE(lib->NodeByKey("10/13 Y"));
    EXPECT_TRUE(lib->NodeByKey("10/13 O"));
}

TEST_F(LibraryDelete, AllLeavesTheRootAndAnEmptyDataFolder)
{
    Exec("Create Table SensorHistory (SeqNo Integer, RelNo Integer, Dates Date, SensorNo Integer, GasName "
         "Varchar(20), FullScale Float)");
    Exec("Insert Into SensorHistory (SeqNo, RelNo) Values (1, 13)");
    Delete("0 #");
    EXPECT_EQ(dialogs.asked.value(0).text, LoadResText(5317));
    EXPECT_EQ(TreeDump(), QStringList { "0 #|ZD-4400 Data" });
    EXPECT_EQ(lib->ListCount(), 0);
    for (const QString& t : LogDetailTables())
        EXPECT_EQ(db.Count(t), 0) << t.toStdString();
    EXPECT_EQ(db.Count("Log_Head"), 0);
    EXPECT_TRUE(QDir(DataFolder).exists());
    EXPECT_TRUE(QDir(DataFolder).isEmpty());
}

TEST_F(LibraryDelete, NothingOutsideTheDataFolderEvenThroughALinkedMonthFolder)
{
    QTemporaryDir outside;
    const QString file = TrendFileOf(SeqOf(2, "A123"));
    const QString month = QFileInfo(file).absolutePath();
    // the month folder becomes a link to a folder outside holding the same file name
    ASSERT_TRUE(QFile::copy(file, outside.filePath(QFileInfo(file).fileName())));
    ASSERT_TRUE(QDir(month).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), month));
    Delete("10/13 A");
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where Types=2"), 0);
    EXPECT_TRUE(QFile::exists(outside.filePath(QFileInfo(file).fileName())));
    EXPECT_TRUE(OwnTrendFile(DataFolder, "10/13", "al02000000_A123").isEmpty());
    // emptying the data folder removes the link, not what it points to
    EXPECT_TRUE(DeleteAllLogs(DatabasePath, DataFolder).ok);
    EXPECT_TRUE(QFile::exists(outside.filePath(QFileInfo(file).fileName())));
    EXPECT_TRUE(QDir(DataFolder).isEmpty());
}

TEST_F(LibraryDelete, ThePasswordDialogGuardsTheDelete)
{
    const QString saved = SettingsPassword;
    SetSettingsPasswordPlain("Secret");
    lib->AskPassword = AskDeletionPassword;
    frmPassword::SetTestHook(frmPassword::TypeAndContinue("Secre"));
    Delete("10/13 A");
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where Types=2"), 2);
    frmPassword::SetTestHook([](frmPassword&) {}); // the close box
    Delete("10/13 A");
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where Types=2"), 2);
    for (const auto& a : dialogs.asked)
        EXPECT_NE(a.text, LoadResText(5339)) << "no confirmation without the password";
    frmPassword::SetTestHook(frmPassword::TypeAndContinue("sECRET"));
    Delete("10/13 A");
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where Types=2"), 0);
    frmPassword::SetTestHook({});
    SettingsPassword = saved;
}

class LibraryDeleteShown : public LibraryDelete {
protected:
    // A right press on the list item with this key, then Delete, answered Yes.
    void DeleteListed(const QString& key)
    {
        const int row = static_cast<int>(lib->ListKeys().indexOf(key));
        ASSERT_GE(row, 0) << key.toStdString();
        lib->lvwLog_MouseDown(Qt::RightButton, w->Library->lvwLog->visualRect(w->Library->lvwLog->model()->index(row, 0)).center());
        ASSERT_EQ(w->Library->mnuDelete->data().toString(), key);
        dialogs.msgAnswers = { vbYes, vbOK };
        lib->mnuDelete_Click();
    }
    void RightPressNode(const QString& key)
    {
        const LogTreeNode node = lib->NodeByKey(key);
        ASSERT_TRUE(node) << key.toStdString();
        for (LogTreeNode p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        lib->tvwLog_MouseDown(Qt::RightButton, w->Library->tvwLog->visualRect(node.index()).center());
        ASSERT_EQ(w->Library->mnuDelete->data().toString(), key);
    }
};

// The user keys of ST1 / 2X and ST12 / X meet ("A123ST12X"): the one made
// first takes the plain key. A list item still on screen after a rebuild
// that gave its key to the other node deletes the logs it showed; a log gone
// since it was listed (its SeqNo now holding another log) is said to be gone
// and nothing is deleted.
TEST_F(LibraryDeleteShown, AListItemActsOnTheLogsItShowedAfterARebuild)
{
    w->show();
    Exec("Update Log_Head Set StationID='ST9' Where StationID='ST1'");
    Group(true, true, true);
    lib->ShowLogList("A123ST12 T");
    ASSERT_TRUE(lib->ListKeys().contains("A123ST12X U"));
    // a download brings ST1 back: the rebuilt tree gives "A123ST12X U" to ST1 / 2X
    Exec("Update Log_Head Set StationID='ST1' Where StationID='ST9'");
    w->Context().LogTreeDirty = true;
    lib->BuildLogTree();
    ASSERT_EQ(lib->NodeByKey("A123ST12X U")->parent()->text(0), "ST1");
    const int st1 = Count("Select Count(*) From Log_Head Where StationID='ST1'");
    const QString st1Trend = TrendFileOf(SeqOf(1, "A123"));
    ASSERT_GT(st1, 0);
    ASSERT_TRUE(QFile::exists(st1Trend));
    DeleteListed("A123ST12X U");
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where StationID='ST12'"), 0);
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where StationID='ST1'"), st1);
    EXPECT_TRUE(QFile::exists(st1Trend));
    EXPECT_EQ(Orphans(), 0);

    // One log listed, then gone: another log holds its SeqNo now.
    const int seq = SeqOf(1, "A123");
    Group(false, false, false);
    lib->ShowLogList("10/13 I");
    ASSERT_TRUE(lib->ListKeys().contains(KeyOf(seq, 'G')));
    Exec(QString("Update Log_Head Set Names='iv99999999_OTHER' Where SeqNo=%1").arg(seq));
    const int before = db.Count("Log_Head");
    dialogs.asked.clear();
    DeleteListed(KeyOf(seq, 'G'));
    EXPECT_EQ(db.Count("Log_Head"), before);
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[1].text, LoadResText(5353));
}

// A leak-check item deletes the leak checks it joins under its own node,
// not those of the same instrument and power-on period under another
// station's node.
TEST_F(LibraryDeleteShown, ALeakCheckItemKeepsToItsNode)
{
    LibraryImage other;
    other.serial = QStringLiteral("A123");
    other.station = QStringLiteral("ST12");
    other.user = QStringLiteral("X");
    other.leakHours = { 3 }; // in A123's power-on period 1:00 to 5:00
    ASSERT_TRUE(other.Store(db.filePath("ZD4400.DAT")));
    const int st12Leak = Count("Select Max(SeqNo) From Log_Head Where Types=13 And StationID='ST12'");
    ASSERT_GT(st12Leak, 0);
    w->show();
    Group(true, true, false);
    lib->ShowLogList("A123ST110/13 Y");
    const QStringList keys = lib->ListKeys();
    ASSERT_EQ(keys.size(), 2); // two power-on periods of ST1's leak checks
    DeleteListed(keys[0]);
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SeqNo=?", { GetKeyNumber(keys[0]).value() }), 0);
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SeqNo=?", { st12Leak }), 1);
    EXPECT_EQ(Count("Select Count(*) From Leak Where RelNo=?", { st12Leak }), 1);
    EXPECT_EQ(Orphans(), 0);
}

// A leak-check item that stands for two leak checks of one power-on period
// says how many logs its delete removes.
TEST_F(LibraryDeleteShown, ALeakCheckItemOfTwoLogsSaysHowMany)
{
    LibraryImage more;
    more.serial = QStringLiteral("A123");
    more.station = QStringLiteral("ST1");
    more.user = QStringLiteral("2X");
    more.leakHours = { 3 }; // with the one at 2:00, in the power-on period 1:00 to 5:00
    ASSERT_TRUE(more.Store(db.filePath("ZD4400.DAT")));
    w->show();
    lib->ShowLogList("10/13 Y");
    QString two;
    for (const QString& key : lib->ListKeys())
        for (const ConditionTerm& t : lib->ListedLogs(key).value_or(LogCondition {}))
            if (t.column == LogColumn::SeqNo && t.values.size() == 2)
                two = key;
    ASSERT_FALSE(two.isEmpty());
    const QString name = lib->ListText(static_cast<int>(lib->ListKeys().indexOf(two)), 0);
    const int leaks = Count("Select Count(*) From Log_Head Where Types=13");
    dialogs.asked.clear();
    DeleteListed(two);
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(22150, name, QStringLiteral("2")));
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where Types=13"), leaks - 2);
    EXPECT_EQ(Orphans(), 0);
}

// Detail and a double click open only the log the list item showed: one
// deleted by another copy, whose SeqNo a new download took since, is "Data
// not found", and nothing opens.
TEST_F(LibraryDeleteShown, DetailOpensOnlyTheLogItsItemShowed)
{
    w->show();
    const int seq = SeqOf(1, "A123");
    const QString key = KeyOf(seq, 'G');
    lib->ShowLogList("10/13 I");
    const int row = static_cast<int>(lib->ListKeys().indexOf(key));
    ASSERT_GE(row, 0);
    lib->lvwLog_ItemClick(row);
    ASSERT_EQ(lib->Selection.seqNo, seq);
    const QString names = db.Rows("Select Names From Log_Head Where SeqNo=?", { seq }).value(0).value(0).toString();
    Exec(QString("Update Log_Head Set Names='iv99999999_OTHER' Where SeqNo=%1").arg(seq));
    dialogs.asked.clear();
    lib->cmdDetail_Click();
    lib->LastClickedKey = key;
    lib->lvwLog_DblClick();
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(5353));
    EXPECT_EQ(dialogs.asked[1].text, LoadResText(5353));
    EXPECT_TRUE(w->fraMenu[3]->isHidden());

    // the log as listed opens
    Exec(QString("Update Log_Head Set Names='%1' Where SeqNo=%2").arg(names).arg(seq));
    dialogs.asked.clear();
    lib->cmdDetail_Click();
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_FALSE(w->fraMenu[3]->isHidden());
}

// A click on a list item shows the properties of the log it showed, and only
// while that log is stored: one deleted behind the list, or whose SeqNo a
// later download took, is "Data not found" and fills the grid with nothing.
TEST_F(LibraryDeleteShown, AStaleItemsClickShowsNoOtherLog)
{
    w->show();
    const int seq = SeqOf(1, "A123");
    const QString key = KeyOf(seq, 'G');
    const struct {
        const char* name;
        const char* change; // on the log after it was listed
        bool shown;
    } cases[] = {
        { "unchanged", "", true },
        { "number reused", "Update Log_Head Set Names='iv99999999_OTHER', Types=2 Where SeqNo=%1", false },
        { "deleted", "Delete From Log_Head Where SeqNo=%1", false },
    };
    for (const auto& c : cases) {
        lib->ShowLogList("10/13 I");
        const int row = static_cast<int>(lib->ListKeys().indexOf(key));
        ASSERT_GE(row, 0) << c.name;
        const auto saved = db.Rows("Select * From Log_Head Where SeqNo=?", { seq });
        if (*c.change)
            Exec(QString::fromLatin1(c.change).arg(seq));
        dialogs.asked.clear();
        lib->Selection = {};
        lib->lvwLog_ItemClick(row);
        if (c.shown) {
            EXPECT_TRUE(dialogs.asked.isEmpty()) << c.name;
            EXPECT_EQ(lib->Selection.seqNo, seq) << c.name;
            EXPECT_GT(w->Library->vfgLog->Rows(), 2) << c.name;
            EXPECT_TRUE(w->Library->cmdDetail->isEnabled()) << c.name;
        } else {
            ASSERT_EQ(dialogs.asked.size(), 1) << c.name;
            EXPECT_EQ(dialogs.asked[0].text, LoadResText(5353)) << c.name;
            EXPECT_EQ(lib->Selection.seqNo, 0) << c.name;
            EXPECT_EQ(w->Library->vfgLog->Rows(), 1) << c.name;
            EXPECT_FALSE(w->Library->cmdDetail->isEnabled()) << c.name;
            EXPECT_FALSE(lib->ListRowSelected(row)) << c.name;
        }
        // the log as it was, for the next case
        Exec(QString("Delete From Log_Head Where SeqNo=%1").arg(seq));
        ASSERT_EQ(saved.size(), 1);
        DbConnection conn;
        QSqlQuery q(conn.db());
        QStringList marks;
        for (int i = 0; i < saved[0].size(); ++i)
            marks << "?";
        q.prepare("Insert Into Log_Head Values (" + marks.join(',') + ")");
        for (const QVariant& v : saved[0])
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << c.name;
    }
}

// After a Delete no list item stays highlighted while the grid shows the
// folder's rows.
TEST_F(LibraryDeleteShown, NoItemHighlightedAfterDelete)
{
    w->show();
    lib->ShowLogList("10/13 A");
    const QStringList keys = lib->ListKeys();
    ASSERT_GE(keys.size(), 2);
    DeleteListed(keys[0]);
    ASSERT_EQ(lib->ListCount(), keys.size() - 1);
    for (int row = 0; row < lib->ListCount(); ++row)
        EXPECT_FALSE(lib->ListRowSelected(row)) << row;
    EXPECT_FALSE(w->Library->lvwLog->currentIndex().isValid());
    EXPECT_FALSE(w->Library->cmdDetail->isEnabled());
    EXPECT_EQ(w->Library->vfgLog->TextMatrix(1, 0), LoadResText(5622));
}

// IDs holding both quotes: one log, then the node of its serial number,
// delete exactly what they show.
TEST_F(LibraryDeleteShown, QuotedIdsDeleteOnlyWhatIsChosen)
{
    for (const char* serial : { "Q'1\"", "Q1" }) {
        LibraryImage i;
        i.serial = QString::fromLatin1(serial);
        i.station = QStringLiteral("S\"T'");
        i.user = QStringLiteral("U'\"");
        i.intervalLogs = 2;
        i.month = 12;
        ASSERT_TRUE(i.Store(db.filePath("ZD4400.DAT")));
    }
    const auto quoted = db.Rows("Select SeqNo From Log_Head Where SerialNo=? Order By SeqNo", { "Q'1\"" });
    ASSERT_EQ(quoted.size(), 2);
    const int plain = Count("Select Count(*) From Log_Head Where SerialNo='Q1'");
    ASSERT_EQ(plain, 2);
    const int all = db.Count("Log_Head");
    w->show();
    Group(true, false, false);
    const QString folder = lib->TreeKeys().filter(QRegularExpression("^Q'1\"12/13 I$")).value(0);
    ASSERT_FALSE(folder.isEmpty());
    lib->ShowLogList(folder);
    DeleteListed(KeyOf(quoted[0][0].toInt(), 'G'));
    EXPECT_EQ(db.Count("Log_Head"), all - 1);
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SeqNo=?", { quoted[0][0] }), 0);
    // the serial number's node: its other log only
    RightPressNode("Q'1\" S");
    dialogs.msgAnswers = { vbYes };
    lib->mnuDelete_Click();
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SerialNo=?", { "Q'1\"" }), 0);
    EXPECT_EQ(Count("Select Count(*) From Log_Head Where SerialNo='Q1'"), plain);
    EXPECT_EQ(db.Count("Log_Head"), all - 2);
    EXPECT_EQ(Orphans(), 0);
}
