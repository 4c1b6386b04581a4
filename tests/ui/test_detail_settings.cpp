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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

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

const QColor Red(255, 0, 0);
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
    EXPECT_EQ(d->ListMark(0, 2), Red);
    // 20 allowed characters are too many
    d->SetListName(0, 7, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(d->ListMark(0, 7), Red);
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

TEST_F(DetailDialog, ImportLineRules)
{
    auto d = Open();
    Write("three.csv", "1,,Name One\r\n2,Two,Three,Four\n5\n");
    dialogs.fileAnswers << Path("three.csv");
    d->ImportList(1);
    EXPECT_EQ(d->ListName(1, 0), "Name One");
    EXPECT_EQ(d->ListName(1, 1), "Two,Three,Four");
    EXPECT_EQ(d->ListMark(1, 1), Red);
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
