// Every writer that replaces a whole file, on a full file system: the old
// bytes survive and the failure reaches the user (or the caller that tells
// the user). Each writer is one row of the table.
#include "Database.h"
#include "Dialogs.h"
#include "ExportSave.h"
#include "Globals.h"
#include "LibraryImages.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallTmpfs.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TransferLinkFixture.h"
#include "TrendDataFile.h"
#include "clsAlarm.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "frmFsDialog.h"
#include "frmMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QByteArray kOld("old contents that must survive\r\n");
const QString kNoSpace = QStringLiteral("No space left on device");

// What one row may need besides the full file system.
struct Context {
    SmallTmpfs& fs;
    ScriptedDialogs& dialogs;
    QString target; // the file the writer replaces
    std::optional<TestDatabase> db;
    std::unique_ptr<frmMain> main;
    int seqNo = 0;

    QString LastAsked() const { return dialogs.asked.isEmpty() ? QString() : dialogs.asked.last().text; }
    bool AskedWriteFailure(int id) const
    {
        const QString path = QDir::toNativeSeparators(target);
        return LastAsked() == LoadResText(id, path, kNoSpace);
    }
    // A stored log of the given kind, its raw-data copy's name as the target.
    int StoreLog(int type)
    {
        db.emplace();
        LibraryImage image;
        image.intervalLogs = type == LogType::IntervalTrend ? 1 : 0;
        image.alarmTrends = type == LogType::AlarmTrend ? 1 : 0;
        if (!db->ok() || !image.Store(db->filePath(QStringLiteral("ZD4400.DAT"))))
            return 0;
        const auto rows = db->Rows(QStringLiteral("Select SeqNo, Names From Log_Head Where Types=?"), { type });
        if (rows.size() != 1)
            return 0;
        StartDir = fs.path(); // where the copy goes
        target = fs.filePath(TrendFileName(rows[0][1].toString()) + QStringLiteral(".csv"));
        return rows[0][0].toInt();
    }
};

struct Writer {
    const char* name;
    const char* file;                       // in the full file system
    std::function<void(Context&)> prepare;  // before the old file is written and the disk filled
    QByteArray old;                         // the old file (kOld when empty)
    std::function<bool(Context&)> run;      // true when the failure was reported
};

const Writer kWriters[] = {
    { "ExportStepOfBrowsePanelAndViewer", "Sample.csv", nullptr, {},
        [](Context& c) {
            QWidget window;
            c.dialogs.fileAnswers = { c.target };
            c.dialogs.msgAnswers = { vbYes, vbOK }; // overwrite, then the message
            ExportSaveJob job;
            job.parent = &window;
            job.startDir = c.fs.path();
            job.filterList = LoadResText(5703);
            // Larger than the write buffer: a block, then lines, each write checked.
            job.write = [](QIODevice& out, int, QString& error, const ExportStep&) {
                const QByteArray block = QByteArray("new,text\r\n").repeated(2000);
                bool ok = out.write(block) == block.size();
                for (int i = 0; ok && i < 2000; ++i)
                    ok = out.write("new,line\r\n") == 10;
                if (!ok)
                    error = out.errorString();
                return ok;
            };
            return RunExportSave(job) == ExportSaveOutcome::Failed
                && c.LastAsked() == ExportFailureText(c.target, kNoSpace);
        } },
    { "StationListExport", "Station.csv", nullptr, {},
        [](Context& c) {
            clsInstrument model;
            frmFsDialog d;
            d.setInstrument(&model);
            d.Activate();
            c.dialogs.fileAnswers = { c.target };
            c.dialogs.msgAnswers = { vbYes }; // replace the list there
            d.ExportList(0);
            return c.LastAsked() == ExportFailureText(c.target, kNoSpace);
        } },
    { "SettingsFile", "ZD4400.ini", nullptr, {},
        [](Context&) {
            QString error;
            return !WriteSettingsFile(&error) && error.contains(kNoSpace);
        } },
    { "SettingsFileAtExit", "ZD4400.ini",
        [](Context& c) {
            c.main = std::make_unique<frmMain>();
            c.main->Load();
        },
        {},
        [](Context& c) { return !c.main->SaveDisplaySettings() && c.AskedWriteFailure(5716);
        } },
    // The reader reports nothing (a failed rewrite only waits for the next reading).
    { "SettingsPasswordRewrite", "ZD4400.ini", nullptr,
        "ZD-4400\t" + ScrambleText(ScrambleText(QStringLiteral("secret"))).toUtf8() + "\r\n",
        [](Context&) {
            ReadSettingsFile();
            return PasswordMatches(QStringLiteral("secret"));
        } },
    { "IntervalRawDataCopy", "", [](Context& c) { c.seqNo = c.StoreLog(LogType::IntervalTrend); },
        {},
        [](Context& c) {
            ExportRawData = true;
            clsInterval log;
            log.setSeqNo(c.seqNo);
            const bool loaded = log.ReLoad();
            ExportRawData = false;
            return !loaded && log.LastError().contains(kNoSpace);
        } },
    { "AlarmRawDataCopy", "", [](Context& c) { c.seqNo = c.StoreLog(LogType::AlarmTrend); },
        {},
        [](Context& c) {
            ExportRawData = true;
            clsAlarm log;
            log.setSeqNo(c.seqNo);
            const bool loaded = log.ReLoad();
            ExportRawData = false;
            return !loaded && log.LastError().contains(kNoSpace);
        } },
};

void PrintTo(const Writer& w, std::ostream* os)
{
    *os << w.name;
}

class FullDiskSave : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override
    {
        if (!fs.ok())
            GTEST_SKIP() << fs.skipReason().toStdString();
        saved[0] = StartDir;
        saved[1] = DataLocation;
        saved[2] = DataFolder;
        saved[3] = DatabasePath;
        StartDir = fs.path();
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(fs.path());
        SetAppDialogs(&dialogs);
    }
    void TearDown() override
    {
        if (!fs.ok())
            return;
        ReleaseDatabaseLock();
        SetAppDialogs(nullptr);
        QDir::setCurrent(oldCurrent);
        StartDir = saved[0];
        DataLocation = saved[1];
        DataFolder = saved[2];
        DatabasePath = saved[3];
    }
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    SmallTmpfs fs;
    ScriptedDialogs dialogs;
    QString saved[4];
    QString oldCurrent;
};

// The disk fills at every page of the new file in turn: a failure in the
// middle of the writes and one in the last flush alone (the one Qt's commit
// does not see) are both among them.
TEST_P(FullDiskSave, KeepsTheOldFileAndReportsTheFailure)
{
    const Writer& w = GetParam();
    Context c { fs, dialogs, fs.filePath(QString::fromLatin1(w.file)) };
    if (w.prepare)
        w.prepare(c);
    ASSERT_FALSE(c.target.isEmpty());
    const QByteArray old = w.old.isEmpty() ? kOld : w.old;
    WriteFile(c.target, old);
    w.run(c); // with room: the new file's size
    const qint64 size = QFileInfo(c.target).size();
    ASSERT_GT(size, 0);
    ASSERT_NE(ReadAll(c.target), old);
    for (qint64 room = 0; room < size; room += 4096) {
        SCOPED_TRACE(room);
        WriteFile(c.target, old);
        ASSERT_TRUE(fs.Fill(room));
        dialogs.asked.clear();
        EXPECT_TRUE(w.run(c)) << "last message: " << c.LastAsked().toStdString();
        EXPECT_EQ(ReadAll(c.target), old);
        // No half-made file is left beside it.
        for (const QString& name : QDir(fs.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(name.startsWith(QFileInfo(c.target).fileName() + u'.')) << name.toStdString();
        fs.Free();
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDiskSave, ::testing::ValuesIn(kWriters),
    [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// The memory dump list needs the instrument: the emulator's link, start folder
// on the full file system.
class FullDiskDumpList : public TransferLinkTest {
protected:
    void SetUp() override
    {
        if (!fs.ok())
            GTEST_SKIP() << fs.skipReason().toStdString();
        TransferLinkTest::SetUp();
    }
    void TearDown() override
    {
        if (fs.ok())
            TransferLinkTest::TearDown();
    }
    SmallTmpfs fs;
};

TEST_F(FullDiskDumpList, KeepsTheOldListAndFails)
{
    emu.SetDumpListFrames(3);
    const QString path = fs.filePath(QStringLiteral("DumpEF.dat"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    ASSERT_TRUE(fs.Fill());
    EXPECT_FALSE(link.GetRomDump2(path));
    EXPECT_EQ(ReadAll(path), kOld);
    EXPECT_TRUE(LogLines().join(u'\n').contains(kNoSpace));
    fs.Free();
    EXPECT_TRUE(link.GetRomDump2(path));
    EXPECT_TRUE(ReadAll(path).startsWith(";\tZD-4400 Data Logger Program"));
}

} // namespace
