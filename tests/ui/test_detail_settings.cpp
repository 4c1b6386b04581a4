// The detail-settings dialog: the hidden settings table and what OK, Cancel
// and Esc take over into the model, the station and user lists with their
// name rules, key filter and list files.
#include "Dialogs.h"
#include "GridCellEditor.h"
#include "Globals.h"
#include "Language.h"
#include "ResText.h"
#include "clsInstrument.h"
#include "frmFsDialog.h"
#include "FlexGrid.h"
#include "TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class DetailDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartDir = dir.path();
        SetCurrentLanguage(Language::English);
        SetAppDialogs(&dialogs);
        for (int i = 0; i < 128; ++i) {
            model.setStationList(i, QStringLiteral("ST %1").arg(i));
            model.setUserList(i, QStringLiteral("U_%1").arg(i));
        }
        model.setLogOverWrite(1);
        model.setCalCheck(2);
        model.setHcMode(2);
        model.setFlowLevel(1234);
        model.ClearChangeFlags();
        model.setChange_FlowLevel(false);
    }
    void TearDown() override { SetAppDialogs(nullptr); }

    std::unique_ptr<frmFsDialog> Open()
    {
        auto d = std::make_unique<frmFsDialog>();
        d->setInstrument(&model);
        d->Activate();
        return d;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Flags of the model that are raised.
    static int RaisedStationFlags(const clsInstrument& in)
    {
        int n = 0;
        for (int i = 0; i < 128; ++i)
            n += in.Change_StationList(i) ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    clsInstrument model;
};

const QColor MarkRed(255, 0, 0);
const QColor White(255, 255, 255);

} // namespace

TEST_F(DetailDialog, SettingsTableRowsAndCodes)
{
    auto d = Open();
    EXPECT_EQ(d->Detail(1).Caption, LoadResText(8004));
    EXPECT_EQ(d->Detail(2).Items, "Off|On");
    EXPECT_EQ(d->Detail(2).Value, "On");
    EXPECT_EQ(d->Detail(5).Items, LoadResText(8012) + "|" + LoadResText(8013) + "||" + LoadResText(8014));
    EXPECT_EQ(d->Detail(5).Value, LoadResText(8014)); // empty items are skipped: value 2 is the third
    EXPECT_EQ(d->Detail(6).Value, "vol");
    EXPECT_EQ(d->Detail(21).Value, "1234");
    EXPECT_TRUE(d->Detail(21).Items.isEmpty());
    EXPECT_EQ(d->GetSettingCode(3), -1); // a number row
    d->setDetailValue(12, " 90 ");
    EXPECT_EQ(d->GetSettingCode(12), 3);
    d->setDetailValue(12, "75");
    EXPECT_EQ(d->GetSettingCode(12), 0);
    d->setDetailValue(6, "auto");
    EXPECT_EQ(d->GetSettingCode(6), 0);
    d->setDetailValue(6, "LEL");
    EXPECT_EQ(d->GetSettingCode(6), 1);
    d->setDetailValue(2, "off");
    EXPECT_EQ(d->GetSettingCode(2), 0);
}

TEST_F(DetailDialog, OkWithoutEditsCopiesOnlyTheFlowLevel)
{
    clsInstrument before = model;
    auto d = Open();
    d->cmdOK_Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(model.Change_FlowLevel());
    EXPECT_EQ(model.FlowLevel(), 1234);
    model.setChange_FlowLevel(false);
    EXPECT_EQ(RaisedStationFlags(model), 0);
    EXPECT_FALSE(model.Change_LogOverWrite());
    EXPECT_FALSE(model.Change_StationID());
    EXPECT_FALSE(model.Change_HCMode());
    EXPECT_EQ(model.StationList(3), before.StationList(3));

    // values with no item in their rows keep their values and stay unflagged
    model.setLogOverWrite(2);
    model.setCalCheck(3);
    model.setHcMode(3);
    model.ClearChangeFlags();
    auto again = Open();
    EXPECT_TRUE(again->Detail(2).Value.isEmpty());
    again->cmdOK_Click();
    EXPECT_EQ(model.LogOverWrite(), 2);
    EXPECT_EQ(model.CalCheck(), 3);
    EXPECT_EQ(model.HcMode(), 3);
    EXPECT_FALSE(model.Change_LogOverWrite());
    EXPECT_FALSE(model.Change_CalCheck());
    EXPECT_FALSE(model.Change_HCMode());
}

TEST_F(DetailDialog, CancelAndEscCopyNothing)
{
    for (bool esc : {false, true}) {
        auto d = Open();
        d->SetListName(0, 4, QStringLiteral("CHANGED"));
        if (esc) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d.get(), &key);
        } else {
            d->cmdCancel_Click();
        }
        EXPECT_EQ(d->result(), QDialog::Rejected) << esc;
        EXPECT_EQ(model.StationList(4), "ST 4") << esc;
        EXPECT_FALSE(model.Change_StationList(4)) << esc;
        EXPECT_FALSE(model.Change_FlowLevel()) << esc;
    }
    // reopening shows the model's names; after an OK the taken-over ones
    auto d = Open();
    EXPECT_EQ(d->ListName(0, 4), "ST 4");
    EXPECT_FALSE(d->ListMark(0, 4).isValid()); // names as read carry no mark
    d->SetListName(0, 4, QStringLiteral("Depot-4/B"));
    d->cmdOK_Click();
    EXPECT_EQ(model.StationList(4), "Depot-4/B");
    EXPECT_TRUE(model.Change_StationList(4));
    EXPECT_EQ(RaisedStationFlags(model), 1);
    EXPECT_EQ(Open()->ListName(0, 4), "Depot-4/B");
}

TEST_F(DetailDialog, MarkedNamesRefuseOk)
{
    auto d = Open();
    // a name pasted into the cell editor is judged whole
    GridCellEditor* ed = d->ListEditor(0);
    ASSERT_TRUE(ed->StartEdit(3, 1));
    ed->Editor()->setText(QStringLiteral("A,B"));
    ASSERT_TRUE(ed->Commit());
    EXPECT_EQ(d->ListMark(0, 2), MarkRed);
    // 20 allowed characters are too many
    d->SetListName(0, 7, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(d->ListMark(0, 7), MarkRed);
    d->cmdOK_Click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(8056, LoadResText(8038)));
    EXPECT_EQ(dialogs.asked[0].title, LoadResText(5001));
    EXPECT_EQ(model.StationList(2), "ST 2");
    EXPECT_FALSE(model.Change_StationList(2));

    // mended, the station list alone no longer decides: a marked user name refuses OK too
    d->SetListName(0, 2, QStringLiteral("OK 2"));
    d->SetListName(0, 7, QStringLiteral("OK 7"));
    EXPECT_EQ(d->ListMark(0, 7), White);
    d->SetListName(1, 0, QStringLiteral("who*"));
    d->cmdOK_Click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(8056, LoadResText(8042)));
    EXPECT_EQ(d->vfgUser->currentIndex().row(), 0); // the marked cell is shown
    EXPECT_EQ(model.StationList(2), "ST 2");

    // an emptied name is valid and stores an empty entry
    d->SetListName(1, 0, QString());
    d->cmdOK_Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(model.UserList(0), "");
    EXPECT_EQ(model.StationList(7), "OK 7");
}

TEST_F(DetailDialog, ListKeyFilter)
{
    auto d = Open();
    GridCellEditor* ed = d->ListEditor(0);
    ASSERT_TRUE(ed->StartEdit(1, 1, QString()));
    QLineEdit* box = ed->Editor();
    const auto type = [box](QChar c, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    };
    for (QChar c : QStringLiteral("ab,.*-_/ 9"))
        type(c, c.toUpper().unicode());
    EXPECT_EQ(box->text(), "ab-_/ 9");
    for (QChar c : QStringLiteral("0123456789"))
        type(c, c.unicode());
    EXPECT_EQ(box->text().size(), 16); // the 17th is refused
    type(QChar(8), Qt::Key_Backspace);
    EXPECT_EQ(box->text().size(), 15);
    EXPECT_FALSE(ed->StartEdit(1, 0)); // the number column is fixed
}

// A Japanese session names the lists' file types in Japanese.
TEST_F(DetailDialog, AJapaneseSessionNamesTheListFilesInJapanese)
{
    SetCurrentLanguage(Language::Japanese);
    auto d = Open();
    d->ExportList(0); // both dialogs cancelled: nothing written
    const QStringList exported = dialogs.savedFilters;
    d->ImportList(0);
    const QStringList imported = dialogs.savedFilters;
    SetCurrentLanguage(Language::English);
    for (const QStringList& filters : {exported, imported}) {
        ASSERT_EQ(filters.size(), 2);
        for (const QString& f : filters) // the name before the patterns
            EXPECT_FALSE(f.section(u'(', 0, 0).contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
                << f.toStdString();
    }
}

TEST_F(DetailDialog, ExportThenImportKeepsNamesAndFlagsAll)
{
    auto d = Open();
    dialogs.fileAnswers << Path("Station.csv") << Path("Station.csv");
    d->ExportList(0);
    EXPECT_EQ(dialogs.asked.last().text, "Export Complete");
    const QByteArray written = [&] {
        QFile f(Path("Station.csv"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(written.startsWith("1,ST 0\r\n2,ST 1\r\n"));
    EXPECT_EQ(written.count('\n'), 128);
    d->ImportList(0);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(d->ListName(0, i), QStringLiteral("ST %1").arg(i));
        EXPECT_EQ(d->ListMark(0, i), White);
    }
    EXPECT_EQ(RaisedStationFlags(d->WorkInstrument()), 128);
    d->cmdOK_Click();
    EXPECT_EQ(RaisedStationFlags(model), 128);
    EXPECT_EQ(model.StationList(127), "ST 127");
}

// A list written in a Japanese session opens with the UTF-8 byte-order
// mark (a spreadsheet then reads it right) and reads back the same; the
// mark does not count against the first line's length.
TEST_F(DetailDialog, AJapaneseSessionsListCarriesTheByteOrderMarkAndReadsBack)
{
    SetCurrentLanguage(Language::Japanese);
    auto d = Open();
    dialogs.fileAnswers << Path("Station.csv");
    d->ExportList(0);
    const QByteArray written = ReadAll(Path("Station.csv"));
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF" "1,ST 0\r\n2,ST 1\r\n"));
    // the longest first line a list may hold, after the mark
    Write("long.csv", "\xEF\xBB\xBF" "1," + QByteArray(4094, 'N') + "\r\n2,Two\r\n");
    dialogs.fileAnswers << Path("long.csv");
    d->ImportList(0);
    EXPECT_EQ(d->ListName(0, 0).size(), 4094);
    EXPECT_EQ(d->ListName(0, 1), "Two");
    SetCurrentLanguage(Language::English);
}

TEST_F(DetailDialog, ImportLineRules)
{
    auto d = Open();
    Write("three.csv", "1,,Name One\r\n2,Two,Three,Four\n5\n");
    dialogs.fileAnswers << Path("three.csv");
    d->ImportList(1);
    EXPECT_EQ(d->ListName(1, 0), "Name One");
    EXPECT_EQ(d->ListName(1, 1), "Two,Three,Four");
    EXPECT_EQ(d->ListMark(1, 1), MarkRed);
    EXPECT_EQ(d->ListName(1, 2), "");
    EXPECT_EQ(d->ListMark(1, 2), White);
    EXPECT_EQ(d->ListName(1, 3), "U_3"); // rows after the file keep their text ...
    EXPECT_EQ(d->ListMark(1, 3), White); // ... and are marked too
    EXPECT_TRUE(d->WorkInstrument().Change_UserList(2));
    EXPECT_FALSE(d->WorkInstrument().Change_UserList(3));

    QByteArray many;
    for (int i = 1; i <= 200; ++i)
        many += QByteArray::number(i) + (i == 3 ? ",A\tB" : ",N" + QByteArray::number(i)) + "\r\n";
    Write("many.csv", many);
    dialogs.fileAnswers << Path("many.csv");
    d->ImportList(0);
    EXPECT_EQ(d->ListName(0, 2), "A,B"); // a TAB separates like ","
    EXPECT_EQ(d->ListName(0, 127), "N128");
    EXPECT_EQ(RaisedStationFlags(d->WorkInstrument()), 128);

    // a file that is not text is refused, nothing changes
    Write("binary.dat", QByteArray("1,X\0\1\2", 7));
    dialogs.fileAnswers << Path("binary.dat");
    d->ImportList(0);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(9204));
    EXPECT_EQ(d->ListName(0, 0), "N1");
}

// A list saved under a name typed without extension is a .csv file; a
// completed name that exists is asked about, and a No keeps it.
TEST_F(DetailDialog, ExportGivesTheListItsExtension)
{
    auto d = Open();
    dialogs.fileAnswers << Path("Names");
    d->ExportList(0);
    EXPECT_FALSE(QFile::exists(Path("Names")));
    EXPECT_TRUE(QFile::exists(Path("Names.csv")));
    // the end said in the user's language
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(22474));
    dialogs.fileAnswers << Path("Names.txt");
    d->ExportList(0);
    EXPECT_TRUE(QFile::exists(Path("Names.txt")));
    Write("Names.csv", "kept\r\n");
    dialogs.asked.clear();
    dialogs.msgAnswers = {vbNo};
    dialogs.fileAnswers << Path("Names");
    d->ExportList(0);
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_TRUE(dialogs.asked.last().text.endsWith(LoadResText(5307)));
    QFile f(Path("Names.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept\r\n");
}

TEST_F(DetailDialog, ExportRefusalsKeepFiles)
{
    auto d = Open();
    Write("Station.csv", "old\r\n");
    // a marked list is not written
    d->SetListName(0, 0, QStringLiteral("bad,name"));
    d->ExportList(0);
    EXPECT_EQ(dialogs.asked.last().text, LoadResText(8056, LoadResText(8038)));
    // a write that fails says so (the folder does not exist)
    d->SetListName(0, 0, QStringLiteral("good"));
    dialogs.fileAnswers << Path("missing/Station.csv");
    d->ExportList(0);
    EXPECT_TRUE(dialogs.asked.last().text.startsWith("The file could not be written."));
    dialogs.fileAnswers << QString(); // cancel: nothing happens
    const int asked = dialogs.asked.size();
    d->ExportList(0);
    ASSERT_EQ(dialogs.asked.size(), asked + 1); // the file dialog only
    EXPECT_EQ(dialogs.asked.last().style, -2);
    QFile f(Path("Station.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old\r\n");
}

// Whatever an import put into a row, OK judges it before it reaches the model:
// also when the import stopped before marking, leaving earlier white marks.
TEST_F(DetailDialog, ImportedNamesAreJudgedAtOk)
{
    QByteArray clean;
    for (int i = 1; i <= 6; ++i)
        clean += QByteArray::number(i) + ",GOOD " + QByteArray::number(i) + "\r\n";
    QByteArray fields("9");
    for (int f = 0; f < 52; ++f)
        fields += ",x";
    const struct {
        const char* name;
        QByteArray line;
    } bad[] = {
        {"characters", "1,BAD*NAME.!?\r\n"},
        {"only stars", "1,***\r\n"},
        {"22 characters", "1,ABCDEFGHIJKLMNOPQRSTUV\r\n"},
        {"letters outside the rules", QByteArray("1,") + QString::fromUtf8("ÄÖÜ").toUtf8() + "\r\n"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        auto d = Open();
        Write("clean.csv", clean);
        dialogs.fileAnswers << Path("clean.csv");
        d->ImportList(0);
        ASSERT_EQ(d->ListMark(0, 0), White);
        // the bad name, then a line of more than 51 fields: the import stops unmarked
        Write("bad.csv", b.line + fields + "\r\n");
        dialogs.fileAnswers << Path("bad.csv");
        d->ImportList(0);
        const int row = 0; // the first line read fills the first row
        EXPECT_NE(d->ListName(0, row), QStringLiteral("GOOD %1").arg(row + 1));
        EXPECT_EQ(d->ListName(0, 1), "GOOD 2"); // the long line is not read
        dialogs.asked.clear();
        d->cmdOK_Click();
        EXPECT_NE(d->result(), QDialog::Accepted);
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked[0].text, LoadResText(8056, LoadResText(8038)));
        EXPECT_EQ(d->ListMark(0, row), MarkRed);
        EXPECT_EQ(RaisedStationFlags(model), 0);
        EXPECT_EQ(model.StationList(row), QStringLiteral("ST %1").arg(row));
    }
}

// A line longer than 4 KiB ends the import at that line; one of 4 KiB passes.
TEST_F(DetailDialog, ImportLineLengthLimit)
{
    const struct {
        const char* name;
        int nameBytes; // of the third line's name
        bool read;
    } cases[] = {
        {"4096 bytes with CR LF", 4094, true},
        {"4097 bytes", 4095, false},
        {"far beyond", 9000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Open();
        Write("long.csv", "1,ONE\r\n2,TWO\r\n3," + QByteArray(c.nameBytes, 'L') + "\r\n4,FOUR\r\n");
        dialogs.fileAnswers << Path("long.csv");
        d->ImportList(0);
        EXPECT_EQ(d->ListName(0, 1), "TWO");
        EXPECT_EQ(d->ListName(0, 2).size(), c.read ? c.nameBytes : 4); // "ST 2" kept
        EXPECT_EQ(d->ListName(0, 3), c.read ? "FOUR" : "ST 3");
    }
}

// A FIFO is not read (it would wait for a writer); nothing changes.
TEST_F(DetailDialog, ImportReadsRegularFilesOnly)
{
    const QByteArray fifo = QFile::encodeName(Path("pipe.csv"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    auto d = Open();
    dialogs.fileAnswers << Path("pipe.csv");
    {
        // Were the import to open it for reading, it would wait for a writer.
        HangGuard guard(20, QStringLiteral("importing a station list from a pipe"));
        d->ImportList(0);
    }
    EXPECT_EQ(d->ListName(0, 0), "ST 0");
    EXPECT_FALSE(d->WorkInstrument().Change_StationList(0));
    // a folder is refused alike
    dialogs.fileAnswers << dir.path();
    d->ImportList(0);
    EXPECT_EQ(d->ListName(0, 0), "ST 0");
}

// After "Improper data" the rows under the pointer stay where they were; a
// marked name out of view is brought into view and made current.
TEST_F(DetailDialog, ImproperDataKeepsTheListWhereItIs)
{
    auto d = Open();
    d->show();
    FlexGrid* g = d->vfgStation;
    QApplication::processEvents();
    g->setTopRow(11);
    const int top = g->TopRow();
    ASSERT_GT(g->BottomRow(), 14);
    d->SetListName(0, 12, QStringLiteral("bad*name")); // row 13, in view
    d->cmdOK_Click();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(g->TopRow(), top);
    EXPECT_EQ(g->currentIndex().row(), 12);
    QApplication::processEvents();
    EXPECT_EQ(g->TopRow(), top);

    // out of view: scrolled in, and current
    d->SetListName(0, 12, QStringLiteral("fine"));
    d->SetListName(0, 100, QStringLiteral("bad*name"));
    d->cmdOK_Click();
    QApplication::processEvents();
    EXPECT_LE(g->TopRow(), 101);
    EXPECT_GE(g->BottomRow(), 101);
    EXPECT_EQ(g->currentIndex().row(), 100);
}

// The caller's check comes first at OK: refused, nothing is taken over.
TEST_F(DetailDialog, OkAsksTheCallerFirst)
{
    auto d = Open();
    d->SetListName(0, 4, QStringLiteral("Gate 4"));
    int asked = 0;
    d->TakeOverAllowed = [&](QWidget* dialog) {
        ++asked;
        EXPECT_EQ(dialog, d.get());
        return false;
    };
    d->cmdOK_Click();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(model.StationList(4), "ST 4");
    EXPECT_FALSE(model.Change_FlowLevel());
    d->TakeOverAllowed = [](QWidget*) { return true; };
    d->cmdOK_Click();
    EXPECT_EQ(model.StationList(4), "Gate 4");
}
