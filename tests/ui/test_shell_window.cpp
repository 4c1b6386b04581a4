// The main window shell offscreen, in a temporary start folder: start-up,
// refusals, defaults, captions, panel switching, layout and shutdown.
#include "CalHistoryPanel.h"
#include "Database.h"
#include "Dialogs.h"
#include "GasTable.h"
#include "Globals.h"
#include "InstrumentsPanel.h"
#include "Language.h"
#include "LockFile.h"
#include "LogBrowse.h"
#include "RegularFile.h"
#include "ResText.h"
#include "SetPanel.h"
#include "ShellWidgets.h"
#include "TestUtil.h"
#include "Settings.h"
#include "SmallTmpfs.h"
#include "Twips.h"
#include "clsInstrument.h"
#include "frmFsDialog.h"
#include "DownloadPanel.h"
#include "frmMain.h"
#include "LogLibrary.h"
#include "frmPassword.h"
#include "frmSetPrinter.h"
#include "frmOpen.h"
#include "uclZdif.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

namespace {
QString ReadText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

class ShellWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        StartDir = m_dir.path();
        SetCurrentLanguage(Language::English);
        SetAppDialogs(&m_dialogs);
        SetInstanceLockPath(m_dir.filePath(QStringLiteral("instance.lock")));
        // values that the defaults set only when they are still unset
        SettingsPassword.clear();
        CalibRange[0] = 0;
        PrintLineWidths = {0, 0};
        CalSpanOffWait = CalSpanOnWait = CalUnitOnWait = 0;
        ExecuteCount = 0;
        DebugMode = PowerEventMode = false;
    }
    void TearDown() override
    {
        ReleaseDatabaseLock();
        ReleaseInstanceLock();
        SetAppDialogs(nullptr);
        QDir::setCurrent(m_oldCurrent);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QStringList Asked() const
    {
        QStringList texts;
        for (const auto& a : m_dialogs.asked)
            texts << a.text;
        return texts;
    }
    int VisibleFrames(const frmMain& w) const
    {
        int n = 0;
        for (ShellFrame* f : w.fraMenu)
            n += f->isHidden() ? 0 : 1;
        return n;
    }

    QTemporaryDir m_dir;
    QString m_oldCurrent;
    ScriptedDialogs m_dialogs;
};
} // namespace

TEST_F(ShellWindow, FirstStartMakesDataFolderDatabaseAndLock)
{
    frmMain w;
    ASSERT_TRUE(w.Load());
    EXPECT_TRUE(QDir(Path("Data")).exists());
    EXPECT_TRUE(QFile::exists(Path("ZD4400.mdb")));
    const QStringList lock = ReadText(Path("ZD4400.LCK")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lock.size(), 2);
    EXPECT_EQ(lock[0].trimmed(), LockFile::computerName());
    EXPECT_EQ(lock[1].trimmed(), LockFile::userName());
    EXPECT_TRUE(Asked().isEmpty());
    EXPECT_EQ(w.Download->LocalDumpPath, Path("ZD4400.DAT"));

    // the first activation shows the Download panel and notes the standby
    w.Activate();
    EXPECT_FALSE(w.FirstActivation);
    EXPECT_EQ(VisibleFrames(w), 1);
    EXPECT_EQ(w.VisiblePanel(), 0);
    EXPECT_TRUE(ReadText(Path("SerialLog.log")).contains(QLatin1String("Serial Port Standby. Date = ")));
}

TEST_F(ShellWindow, SecondCopyIsRefusedWithText99)
{
    frmOpen first;
    first.setTickInterval(1);
    ASSERT_TRUE(first.Load({QStringLiteral("zd4400")}));
    frmOpen second;
    EXPECT_FALSE(second.Load({QStringLiteral("zd4400")}));
    ASSERT_EQ(m_dialogs.asked.size(), 1);
    EXPECT_EQ(m_dialogs.asked[0].text, QStringLiteral("It has already started."));
    EXPECT_EQ(m_dialogs.asked[0].title, QStringLiteral("ZD-4400  - Data Logger Management Program"));
    EXPECT_EQ(m_dialogs.asked[0].style & 0xF0, int(vbCritical));
    EXPECT_EQ(QDir(StartDir).canonicalPath(), QDir(m_dir.path()).canonicalPath());
}

// A one-copy mark that no running copy holds is stale, whatever lies there:
// the copy starts without reading it (a huge one included, never waited on)
// and takes it over; anything but a file is set aside under a free name, as
// it was. Only a copy that holds the mark refuses the start with text 99.
TEST_F(ShellWindow, StaleOneCopyMarksNeverKeepTheProgramFromStarting)
{
    const QString mark = Path("instance.lock");
    const QString pipe = Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 7919 + 13) & 0xFF);
    const struct {
        const char* name;
        std::function<void()> make;
        bool setAside;
    } cases[] = {
        { "empty (a power cut before its write)", [&] { ASSERT_TRUE(WriteAll(mark, QByteArray())); }, false },
        { "random bytes", [&] { ASSERT_TRUE(WriteAll(mark, junk)); }, false },
        { "100 MB", [&] { ASSERT_TRUE(WriteAll(mark, junk)); ASSERT_TRUE(QFile::resize(mark, qint64(100) << 20)); }, false },
        { "2 GiB", [&] { ASSERT_TRUE(WriteAll(mark, junk)); ASSERT_TRUE(QFile::resize(mark, qint64(2) << 30)); }, false },
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(mark).constData(), 0600), 0); }, true },
        { "link to a FIFO", [&] { ASSERT_TRUE(QFile::link(pipe, mark)); }, true },
        { "directory", [&] { ASSERT_TRUE(QDir().mkpath(mark + "/inside")); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& p : { mark, mark + ".stale" }) {
            QDir(p).removeRecursively();
            QFile::remove(p);
        }
        c.make();
        const bool madeLink = QFileInfo(mark).isSymLink(), madeDir = QFileInfo(mark).isDir();
        m_dialogs.asked.clear();
        bool loaded = false;
        {
            frmOpen splash;
            HangGuard guard(20, QStringLiteral("starting over a one-copy mark that is: ") + c.name);
            loaded = splash.Load({ QStringLiteral("zd4400") });
        }
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(Asked().isEmpty()) << Asked().join('|').toStdString();
        EXPECT_EQ(PathKindOf(mark), PathKind::Regular);
        EXPECT_LT(QFileInfo(mark).size(), 1024);
        const QFileInfo aside(mark + ".stale");
        EXPECT_EQ(aside.exists() || aside.isSymLink(), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(aside.isSymLink(), madeLink);
            EXPECT_EQ(aside.isDir(), madeDir);
        }
        // The mark is live now: a second copy is refused.
        frmOpen second;
        EXPECT_FALSE(second.Load({ QStringLiteral("zd4400") }));
        EXPECT_EQ(Asked(), QStringList { LoadResText(99) });
        ReleaseInstanceLock();
        EXPECT_FALSE(QFileInfo::exists(mark)) << "a copy that ends takes its mark away";
    }
}

// A mark that cannot be written (its folder full) names the mark and the
// reason, in the session's language, never "It has already started."
TEST_F(ShellWindow, OneCopyMarkThatCannotBeWrittenNamesTheReason)
{
    SmallTmpfs fs(Path("run"), 256 * 1024);
    ZD_SKIP_UNLESS_MOUNTED(fs);
    const QString mark = fs.filePath("instance.lock");
    SetInstanceLockPath(mark);
    ASSERT_TRUE(fs.Fill());
    for (Language lang : { Language::English, Language::Japanese }) {
        SCOPED_TRACE(lang == Language::English ? "EN" : "JP");
        SetCurrentLanguage(lang);
        m_dialogs.asked.clear();
        frmOpen splash;
        EXPECT_FALSE(splash.Load({ QStringLiteral("zd4400") }));
        EXPECT_EQ(Asked(), QStringList { LoadResText(22252, QDir::toNativeSeparators(mark), qt_error_string(ENOSPC)) });
        ASSERT_FALSE(m_dialogs.asked.empty());
        EXPECT_EQ(m_dialogs.asked[0].style & 0xF0, int(vbCritical));
    }
    SetCurrentLanguage(Language::English);
    fs.Free();
    frmOpen splash;
    EXPECT_TRUE(splash.Load({ QStringLiteral("zd4400") }));
    ReleaseInstanceLock();
    SetInstanceLockPath(Path("instance.lock"));
}

TEST_F(ShellWindow, SplashOpensTheMainWindowAfterItsWait)
{
    frmOpen splash;
    splash.setTickInterval(1);
    ASSERT_TRUE(splash.Load({QStringLiteral("zd4400"), QStringLiteral("-debugX"), QStringLiteral("-zd4400")}));
    EXPECT_EQ(QDir(StartDir).canonicalPath(), QDir(m_dir.path()).canonicalPath());
    EXPECT_TRUE(DebugMode);
    EXPECT_TRUE(PowerEventMode);
    std::unique_ptr<frmMain> w = splash.Activate();
    ASSERT_TRUE(w);
    EXPECT_GE(splash.Ticks(), 5);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(w->VisiblePanel(), 0); // its first activation ran
    EXPECT_FALSE(w->Download->cmdInportDat->isHidden()); // "-debugX" holds "-DEBUG"
}

// The start says on the splash that it checks the whole database file
// while it does (here at once: no moment to wait), and says nothing when it
// knows the file again after a clean end.
TEST_F(ShellWindow, SplashSaysWhileTheStartChecksTheWholeDatabase)
{
    for (const bool cleanEnd : { false, true }) {
        SCOPED_TRACE(cleanEnd ? "after a clean end" : "a new file");
        frmOpen splash;
        splash.setTickInterval(1);
        splash.setCheckingMoment(0);
        ASSERT_TRUE(splash.Load({ QStringLiteral("zd4400") }));
        std::unique_ptr<frmMain> w = splash.Activate();
        ASSERT_TRUE(w);
        const QLabel* checking = splash.findChild<QLabel*>(QStringLiteral("lblChecking"));
        ASSERT_TRUE(checking);
        EXPECT_EQ(checking->isHidden(), cleanEnd);
        EXPECT_EQ(checking->text(), cleanEnd ? QString() : LoadResText(22790));
        m_dialogs.msgAnswers = { vbYes }; // "End ?": a clean end
        w->close();
        ASSERT_FALSE(DatabaseLockHeld());
        ReleaseInstanceLock();
    }
}

TEST_F(ShellWindow, CommandLineSwitches)
{
    struct Case {
        const char* line;
        bool debug, power;
    } cases[] = {{"", false, false},
                 {"-debug -zd4400", true, true},
                 {"-ZD4400 -DEBUG", true, true},
                 {"-DEBUGGING", true, false},
                 {"file.txt -Zd44001", false, true},
                 {"debug zd4400", false, false}};
    for (const auto& c : cases) {
        ReadCommandLineSwitches(QString::fromLatin1(c.line));
        EXPECT_EQ(DebugMode, c.debug) << c.line;
        EXPECT_EQ(PowerEventMode, c.power) << c.line;
    }
}

TEST_F(ShellWindow, CopyFacingAnotherLockGetsText300AndLeavesIt)
{
    // another running copy holds the lock of this folder
    QDir().mkpath(Path("Data"));
    ASSERT_TRUE(CreateDatabase(Path("ZD4400.mdb")));
    LockFile other;
    ASSERT_EQ(other.take(Path("ZD4400.LCK"), QStringLiteral("PC-OTHER"), QStringLiteral("someone")),
              LockFile::Result::Taken);

    frmMain w;
    EXPECT_FALSE(w.Load());
    ASSERT_EQ(m_dialogs.asked.size(), 1);
    EXPECT_EQ(m_dialogs.asked[0].text, LoadResText(300, QStringLiteral("PC-OTHER"), QStringLiteral("someone")));
    EXPECT_TRUE(m_dialogs.asked[0].text.startsWith(QStringLiteral("A database is being used by someone on PC-OTHER.")));
    EXPECT_EQ(m_dialogs.asked[0].style, int(vbOKOnly)); // OK only, no icon
    EXPECT_TRUE(QFile::exists(Path("ZD4400.LCK")));
    QString computer, user;
    ASSERT_TRUE(LockFile::readNames(Path("ZD4400.LCK"), computer, user));
    EXPECT_EQ(computer, QStringLiteral("PC-OTHER"));
    EXPECT_EQ(user, QStringLiteral("someone"));
}

TEST_F(ShellWindow, StartWithoutUsableDataFolderWarnsOnce)
{
    {
        QFile f(Path("ZD4400.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DataLocation\t" + Path("missing/deeper").toUtf8() + "\r\n");
    }
    frmMain w;
    ASSERT_TRUE(w.Load());
    w.Activate();
    ASSERT_EQ(m_dialogs.asked.size(), 1);
    EXPECT_EQ(m_dialogs.asked[0].text,
              LoadResText(22201, QDir::toNativeSeparators(Path("missing/deeper/Data")),
                          QStringLiteral("No such file or directory")));
    EXPECT_EQ(m_dialogs.asked[0].style, int(vbOKOnly) | vbExclamation);
    EXPECT_FALSE(QFile::exists(Path("missing")));
    EXPECT_FALSE(DatabaseLockHeld());
}

TEST_F(ShellWindow, EndAnsweredYesSavesSettingsAndRemovesLock)
{
    frmMain w;
    ASSERT_TRUE(w.Load());
    w.show();
    w.Activate();
    // the colour the user chose on the Option panel goes to the file
    w.Set->cmdOptionDisp[1]->setBackColor(QColor(10, 20, 30));
    m_dialogs.msgAnswers = {vbNo};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QFile::exists(Path("ZD4400.LCK")));
    EXPECT_FALSE(QFile::exists(Path("ZD4400.ini")));
    EXPECT_TRUE(w.tmrInter.isActive());

    m_dialogs.msgAnswers = {vbYes};
    EXPECT_TRUE(w.close());
    ASSERT_EQ(m_dialogs.asked.size(), 2);
    for (const auto& a : m_dialogs.asked) {
        EXPECT_EQ(a.text, QStringLiteral("End ?"));
        EXPECT_EQ(a.title, QStringLiteral("ZD-4400"));
        EXPECT_EQ(a.style, vbYesNo | vbQuestion);
    }
    EXPECT_FALSE(w.tmrInter.isActive());
    EXPECT_FALSE(w.uclZD4400->TimerEnabled());
    EXPECT_TRUE(QFile::exists(Path("ZD4400.ini")));
    EXPECT_FALSE(QFile::exists(Path("ZD4400.LCK")));
    EXPECT_EQ(GasColors[0], 10 + 256 * 20 + 65536 * 30);
}

TEST_F(ShellWindow, CloseRefusedWithoutQuestionWhileExitIsDisabled)
{
    frmMain w;
    ASSERT_TRUE(w.Load());
    w.show();
    w.Activate();
    w.cmdInst[5]->setEnabled(false);
    EXPECT_FALSE(w.close());
    w.cmdInst_Click(5);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(m_dialogs.asked.isEmpty());
    EXPECT_TRUE(w.tmrInter.isActive());
    EXPECT_TRUE(QFile::exists(Path("ZD4400.LCK")));
    w.cmdInst[5]->setEnabled(true);
    m_dialogs.msgAnswers = {vbYes};
    w.cmdInst_Click(5);
    EXPECT_EQ(Asked(), QStringList {QStringLiteral("End ?")});
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ShellWindow, CaptionsInBothLanguages)
{
    struct Case {
        Language lang;
        const char* title;
    } cases[] = {{Language::English, "ZD-4400  - Data Logger Management Program [P.No.40021]"},
                 {Language::Japanese, "[P.No.40020]"}};
    for (const auto& c : cases) {
        SetCurrentLanguage(c.lang);
        frmMain w;
        w.SetCaptions();
        if (c.lang == Language::English) {
            EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.title));
            EXPECT_EQ(w.cmdInst[3]->text(), QStringLiteral("Last Calibration"));
            EXPECT_EQ(w.fraMenu[4]->title(), QStringLiteral("Last Calibration"));
            EXPECT_EQ(w.Set->cmdOptionDisp[1]->text(), QStringLiteral("Graph Color"));
            EXPECT_EQ(w.Browse->cmdBrowse[4]->text(), QStringLiteral("Return"));
            EXPECT_EQ(w.Set->vfgCal->TextMatrix(0, 2), QStringLiteral("Current Reading"));
            EXPECT_EQ(w.Set->cmdOptionDisp[6]->text(), QStringLiteral("FRAM DUMP")); // design caption kept
        } else {
            EXPECT_TRUE(w.windowTitle().endsWith(QString::fromUtf8(c.title)));
            EXPECT_EQ(w.windowTitle(), LoadResText(5001) + QStringLiteral(" [P.No.40020]"));
            EXPECT_EQ(w.cmdInst[0]->text(), LoadResText(5002));
        }
    }
}

// Every text of a Japanese session is Japanese but for the instrument's own
// names: the printer chooser, the right-click Delete of the Data and Last
// Calibration panels, the password window.
TEST_F(ShellWindow, AJapaneseSessionShowsNoEnglishText)
{
    SetCurrentLanguage(Language::Japanese);
    frmMain w;
    w.SetCaptions();
    frmSetPrinter chooser;
    frmPassword password;
    const QStringList texts { chooser.windowTitle(), chooser.lblTitle->text(), chooser.cmdCan->text(),
        w.Library->mnuDelete->text(), w.History->mnuHistDel->text(), password.windowTitle() };
    SetCurrentLanguage(Language::English);
    for (const QString& text : texts)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"))))
            << text.toStdString();
}

TEST_F(ShellWindow, DefaultsWithoutSettingsFile)
{
    for (Language lang : {Language::English, Language::Japanese}) {
        SetCurrentLanguage(lang);
        SettingsPassword.clear();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        frmMain w;
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(GasColors[0], 0x00FF00);
        EXPECT_EQ(SettingsFont.Size, 9.f);
        EXPECT_EQ(CalibRange[0], 50.f);
        EXPECT_EQ(PrintLineWidths[0], 1.f);
        EXPECT_EQ(PrintLineWidths[1], 1.f);
        EXPECT_EQ(CalSpanOffWait, 45);
        EXPECT_EQ(CalSpanOnWait, 90);
        EXPECT_EQ(CalUnitOnWait, 45);
        EXPECT_TRUE(CompletelyView);
        EXPECT_FALSE(CompletelyRead);
        EXPECT_EQ(LinkRetry, 3);
        EXPECT_EQ(LinkTimeout, 3);
        EXPECT_EQ(TrendSearchBefore, -30);
        EXPECT_EQ(TrendSearchAfter, 45);
        // the password is kept hashed; the language's default word matches
        EXPECT_TRUE(IsHashedSettingsPassword(SettingsPassword));
        const bool en = lang == Language::English;
        EXPECT_EQ(PasswordMatches(QStringLiteral("qev")), en);
        EXPECT_EQ(PasswordMatches(QStringLiteral("Pomvu")), !en);
        // gas presets, lamps, boxes
        EXPECT_EQ(GasTable[0][0].Name, QStringLiteral("CH4"));
        EXPECT_EQ(GasTable[0][1].Name, QStringLiteral("HC "));
        EXPECT_EQ(GasTable[0][1].AutoCal, 10.f);
        EXPECT_TRUE(GasTable[0][2].Name.isEmpty());
        // green only while a port is open (none here without a converter)
        EXPECT_EQ(w.Download->shpStatus[0]->FillColor(), w.uclZD4400->PortOpen() ? QColor(0, 255, 0) : QColor(254, 0, 0));
        EXPECT_EQ(w.Download->shpStatus[1]->BorderColor(), QColor(128, 128, 128));
        EXPECT_EQ(w.Download->LampRed.Fill, QColor(254, 0, 0));
        EXPECT_TRUE(w.Download->shpStatus[2]->isHidden());
        EXPECT_TRUE(w.Download->lblStatus[9]->isHidden());
        EXPECT_FALSE(w.Download->chkAutoLoad[0]->isChecked());
        EXPECT_FALSE(w.Download->chkAutoLoad[1]->isChecked());
        EXPECT_FALSE(w.Download->chkAutoLoad[1]->isEnabled());
        EXPECT_TRUE(w.Download->AutoLoadClicksOn);
        EXPECT_FALSE(w.Set->cmdOption[0]->isEnabled());
        EXPECT_TRUE(w.History->optHistory[0]->isChecked());
        EXPECT_TRUE(w.History->optBumpHistory[0]->isChecked());
        EXPECT_TRUE(w.Download->cmdInportDat->isHidden());
        EXPECT_TRUE(w.Library->chkRawData->isHidden());
        EXPECT_EQ(w.tmrInter.interval(), 100);
        EXPECT_TRUE(w.tmrInter.isActive());
        EXPECT_TRUE(w.Set->fraOption[2]->isHidden());
        EXPECT_FALSE(w.Set->fraOption[1]->isHidden());
        EXPECT_EQ(w.Set->cmdOptionDisp[0]->text(), SettingsFont.Name + QStringLiteral("(9)"));
        EXPECT_EQ(w.uclZD4400->Retry(), 3);
        EXPECT_FALSE(w.uclZD4400->SerialComm());
        // a new default instrument keeps its channel (full scale -101)
        EXPECT_EQ(DefaultInstrument().GasFullScale(0), -101.f);
        w.Unload();
    }
}

TEST_F(ShellWindow, SettingsPasswordFromTheFileIsKept)
{
    SetSettingsPasswordPlain(QStringLiteral("secret"));
    frmMain w;
    w.InitMainDefaults();
    EXPECT_TRUE(PasswordMatches(QStringLiteral("SECRET")));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("qev")));
}

TEST_F(ShellWindow, DebugModeShowsTheDebugControls)
{
    DebugMode = true;
    frmMain w;
    w.InitMainDefaults();
    EXPECT_FALSE(w.Download->cmdInportDat->isHidden());
    EXPECT_FALSE(w.Library->chkRawData->isHidden());
    DebugMode = false;
}

TEST_F(ShellWindow, PreviousSerialLogIsGoneAfterStart)
{
    for (bool keep : {false, true}) {
        QFile::remove(Path("SerialLog1.log"));
        QFile f(Path("SerialLog.log"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous run\n");
        f.close();
        SerialLogEnabled = keep;
        frmMain w;
        // the settings file is read in the load sequence: keep the switch there
        StoredSettingsWindow holder;
        SetSettingsWindow(&holder);
        WriteSettingsFile();
        SetSettingsWindow(nullptr);
        ASSERT_TRUE(w.Load());
        EXPECT_FALSE(QFile::exists(Path("SerialLog.log")));
        EXPECT_EQ(QFile::exists(Path("SerialLog1.log")), keep);
        if (keep)
            EXPECT_EQ(ReadText(Path("SerialLog1.log")), QStringLiteral("previous run\n"));
        w.Unload();
    }
}

TEST_F(ShellWindow, RotateKeepsNineCopies)
{
    for (int n = 0; n <= 9; ++n) {
        QFile f(Path(n == 0 ? QStringLiteral("SerialLog.log") : QStringLiteral("SerialLog%1.log").arg(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(n));
    }
    RotateSerialLogs();
    EXPECT_FALSE(QFile::exists(Path("SerialLog.log")));
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(ReadText(Path(QStringLiteral("SerialLog%1.log").arg(n))), QString::number(n - 1));
    EXPECT_FALSE(QFile::exists(Path("SerialLog10.log")));
}

// A copy that cannot take its new number ends the rotation there: no older
// copy is deleted to make room for a move that did not happen.
TEST_F(ShellWindow, RotateStopsAtACopyThatCannotMove)
{
    for (int n : {0, 1}) {
        QFile f(Path(n == 0 ? QStringLiteral("SerialLog.log") : QStringLiteral("SerialLog%1.log").arg(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(n));
    }
    // folders in the places of copies 2 to 9: the top one can be neither
    // removed as a file nor replaced, so no copy can move up
    for (int n = 2; n <= 9; ++n)
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("SerialLog%1.log/inner").arg(n))));
    RotateSerialLogs();
    EXPECT_EQ(ReadText(Path("SerialLog1.log")), QStringLiteral("1"));
    EXPECT_EQ(ReadText(Path("SerialLog.log")), QStringLiteral("0"));
}

TEST_F(ShellWindow, UndeletableSerialLogDoesNotHoldStartUp)
{
    // a folder of that name cannot be removed as a file; without the
    // rotation (an earlier test may have left it on) it stays in place
    ASSERT_TRUE(QDir().mkpath(Path("SerialLog.log/inner")));
    SerialLogEnabled = false;
    frmMain w;
    // what the start says when it gives the file up
    static QStringList warned;
    warned.clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warned << m;
    });
    const bool loaded = w.Load();
    qInstallMessageHandler(before);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(warned.filter(QStringLiteral("could not be deleted")).size(), 1) << "given up, not waited for";
    EXPECT_EQ(w.Download->LocalDumpPath, Path("ZD4400.DAT")); // the steps after it ran
}

TEST_F(ShellWindow, ExactlyOnePanelAfterEachSwitch)
{
    frmMain w;
    ASSERT_TRUE(w.Load());
    w.show();
    w.Activate();
    const int target[5] = {0, 1, 2, 4, 5};
    for (int round = 0; round < 2; ++round)
        for (int i : {2, 0, 4, 1, 3, 3}) {
            w.cmdInst_Click(i);
            EXPECT_EQ(VisibleFrames(w), 1) << i;
            EXPECT_EQ(w.VisiblePanel(), target[i]) << i;
        }
    EXPECT_TRUE(w.cmdInst[2]->isEnabled());
    // the library's Detail command shows the Log Browse panel; Return goes back
    for (ShellFrame* f : w.fraMenu)
        f->hide();
    w.fraMenu[3]->show();
    w.Resize();
    EXPECT_EQ(w.VisiblePanel(), 3);
    w.cmdInst_Click(2);
    EXPECT_EQ(w.VisiblePanel(), 2);
    // Exit answered No keeps the panel
    m_dialogs.msgAnswers = {vbNo};
    w.cmdInst_Click(5);
    EXPECT_EQ(w.VisiblePanel(), 2);
    EXPECT_EQ(VisibleFrames(w), 1);
    // out of range
    w.cmdInst_Click(6);
    w.cmdInst_Click(-1);
    EXPECT_EQ(w.VisiblePanel(), 2);
}

namespace {
// A fill step that waits for the instrument: clicks arrive inside it.
class WaitingWindow : public frmMain {
public:
    int fills = 0;
    void FillPanel(int panel) override
    {
        if (panel != 4) {
            frmMain::FillPanel(panel);
            return;
        }
        ++fills;
        cmdInst_Click(1); // a second click, handled inside the wait
        cmdInst_Click(3);
    }
};
} // namespace

TEST_F(ShellWindow, ClickInsideAWaitStartsNoSecondOperation)
{
    WaitingWindow w;
    ASSERT_TRUE(w.Load());
    w.show();
    w.Activate();
    w.cmdInst_Click(3);
    EXPECT_EQ(w.fills, 1);
    EXPECT_EQ(w.VisiblePanel(), 4);
    EXPECT_EQ(VisibleFrames(w), 1);
    // a disabled strip button does nothing, also when its click was queued
    w.cmdInst[4]->setEnabled(false);
    w.cmdInst_Click(4);
    EXPECT_EQ(w.VisiblePanel(), 4);
}

TEST_F(ShellWindow, FrameLayoutOnTheWindow)
{
    frmMain w;
    ASSERT_TRUE(w.Load());
    w.show();
    w.Activate();
    // 800 x 536 pixels are 12000 x 8040 twips at 96 dpi
    w.resize(TwipsToPixelsX(12000), TwipsToPixelsY(8040));
    w.Resize();
    const FrameGeometry g = LayoutFrame(PixelsToTwipsX(w.width()), PixelsToTwipsY(w.height()));
    for (ShellFrame* f : w.fraMenu)
        EXPECT_EQ(f->geometry(), TwipsRect(g.Panel.Left, g.Panel.Top, g.Panel.Width, g.Panel.Height));
    for (int k = 0; k < 6; ++k) {
        const TwipRect& b = g.Buttons[k];
        EXPECT_EQ(w.cmdInst[k]->geometry(), TwipsRect(b.Left, b.Top, b.Width, b.Height));
    }
    // too small a window snaps back to the minimum
    w.resize(100, 100);
    w.Resize();
    // the outer size, frame included
    EXPECT_GE(w.frameGeometry().width(), TwipsToPixelsX(MinWindowWidth) - 1);
    EXPECT_GE(w.frameGeometry().height(), TwipsToPixelsY(MinWindowHeight) - 1);
    // the Download panel's layout hides the sixth command and the suffix box
    w.Download->cmdDown[5]->show();
    w.Download->picOptionToVelmor->show();
    w.Resize();
    EXPECT_TRUE(w.Download->cmdDown[5]->isHidden());
    EXPECT_TRUE(w.Download->picOptionToVelmor->isHidden());
}

TEST(ShellGridRow, SetGridRowTexts)
{
    struct Case {
        const char* what;
        int start;
        bool fillRest;
        QVariantList values;
        QStringList expected; // columns 0..5 of row 1, "x" = kept
    };
    const QVariant empty;
    const Case cases[] = {
        {"three at 1", 1, false, {"a", "b", "c"}, {"x", "a", "b", "c", "x", "x"}},
        {"three at 1, fill", 1, true, {"a", "b", "c"}, {"x", "a", "b", "c", "c", "c"}},
        {"ten at 2", 2, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {"x", "x", "0", "1", "2", "3"}},
        {"start at Cols", 6, true, {"a"}, {"x", "x", "x", "x", "x", "x"}},
        {"start beyond", 9, false, {"a"}, {"x", "x", "x", "x", "x", "x"}},
        {"empty list", 2, false, {}, {"x", "x", "x", "x", "x", "x"}},
        {"empty list, fill", 2, true, {}, {"x", "x", "", "", "", ""}},
        {"one value fills the row", 0, true, {"v"}, {"v", "v", "v", "v", "v", "v"}},
        {"empty value", 0, false, {empty, 2.5}, {"", "2.5", "x", "x", "x", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlexGrid g;
        g.setCols(6);
        g.setRows(3);
        for (int col = 0; col < 6; ++col)
            g.setTextMatrix(1, col, QStringLiteral("x"));
        EXPECT_TRUE(SetGridRowTexts(&g, 1, c.start, c.fillRest, c.values));
        QStringList row;
        for (int col = 0; col < 6; ++col)
            row << g.TextMatrix(1, col);
        EXPECT_EQ(row, c.expected);
    }
}

TEST(ShellGridRow, FailuresKeepWhatWasWritten)
{
    FlexGrid g;
    g.setCols(4);
    g.setRows(2);
    const QVariant null = QVariant::fromValue(nullptr);
    EXPECT_FALSE(SetGridRowTexts(&g, 1, 0, true, {"a", null, "c"}));
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("a"));
    EXPECT_EQ(g.TextMatrix(1, 1), QString());
    EXPECT_FALSE(SetGridRowTexts(&g, 2, 0, false, {"a"})); // no such row
    EXPECT_FALSE(SetGridRowTexts(&g, -1, 0, false, {"a"}));
    EXPECT_FALSE(SetGridRowTexts(&g, 1, -1, false, {"a"}));
    EXPECT_TRUE(SetGridRowTexts(&g, 1, 2147483647, true, {"a", "b"})); // no overflow
    // row 0 is the caption row
    EXPECT_TRUE(SetGridRowTexts(&g, 0, 0, false, {"Gas", "Value"}));
    EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
}

// Each panel in both languages, grabbed offscreen. With ZD4400_SHOT_DIR set
// the pictures are kept there to be looked at.
TEST_F(ShellWindow, PanelPictures)
{
    const QString keep = qEnvironmentVariable("ZD4400_SHOT_DIR");
    const char* names[6] = {"download", "instruments", "data", "browse", "history", "option"};
    for (Language lang : {Language::English, Language::Japanese}) {
        SetCurrentLanguage(lang);
        frmMain w;
        ASSERT_TRUE(w.Load());
        w.show();
        w.Activate();
        SizeTw(&w, 12195, 9765);
        for (int panel = 0; panel < 6; ++panel) {
            for (ShellFrame* f : w.fraMenu)
                f->hide();
            w.fraMenu[panel]->show();
            w.Resize();
            const QImage shot = w.grab().toImage();
            ASSERT_FALSE(shot.isNull());
            if (!keep.isEmpty()) {
                const QString file = QStringLiteral("%1/%2_%3.png")
                                         .arg(keep, QLatin1String(names[panel]),
                                              lang == Language::English ? QStringLiteral("en") : QStringLiteral("jp"));
                EXPECT_TRUE(shot.save(file));
            }
        }
        w.Unload();
        ReleaseDatabaseLock();
    }
}

// The window opens at the size it was saved with on every start, the one
// after the first save included; only a settings file with the count 1 and
// no size sizes it for the screen.
TEST_F(ShellWindow, WindowSizeAcrossStarts)
{
    const QSize sizes[] = { { TwipsToPixelsX(12600), TwipsToPixelsY(9000) },
        { TwipsToPixelsX(12195), TwipsToPixelsY(9765) }, { TwipsToPixelsX(12900), TwipsToPixelsY(9300) } };
    QSize saved;
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        frmMain w;
        ASSERT_TRUE(w.Load());
        w.show();
        w.Activate();
        EXPECT_EQ(ExecuteCount, start - 1);
        if (saved.isValid()) {
            EXPECT_NEAR(w.frameGeometry().width(), saved.width(), 1);
            EXPECT_NEAR(w.frameGeometry().height(), saved.height(), 1);
        }
        saved = sizes[(start - 1) % 3];
        w.resize(saved - (w.frameGeometry().size() - w.size()));
        ASSERT_EQ(w.frameGeometry().size(), saved);
        m_dialogs.msgAnswers = {vbYes};
        ASSERT_TRUE(w.close());
        EXPECT_FALSE(QFile::exists(Path("ZD4400.LCK")));
    }
    ASSERT_TRUE(WriteAll(Path("ZD4400.ini"), "Execute Count\t1\r\n"));
    frmMain w;
    ASSERT_TRUE(w.Load());
    w.show();
    w.Activate();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    double tw = 0, th = 0;
    FirstRunWindowSize(PixelsToTwipsX(screen.width()), PixelsToTwipsY(screen.height()), tw, th);
    EXPECT_NEAR(w.frameGeometry().width(), TwipsToPixelsX(tw), 1);
    EXPECT_NEAR(w.frameGeometry().height(), TwipsToPixelsY(th), 1);
    w.Unload();
}

TEST_F(ShellWindow, SecondCloseRequestWhileEndIsAskedAsksNothing)
{
    frmMain w;
    ASSERT_TRUE(w.Load());
    w.show();
    w.Activate();
    // the question's own wait lets a second request in
    struct Nested : ScriptedDialogs {
        frmMain* w = nullptr;
        bool inner = true;
        int MsgBox(QWidget* p, const QString& text, int style, const QString& title) override
        {
            ScriptedDialogs::MsgBox(p, text, style, title);
            if (w)
                inner = w->QueryUnload();
            return vbNo;
        }
    } nested;
    nested.w = &w;
    SetAppDialogs(&nested);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(nested.asked.size(), 1);
    EXPECT_FALSE(nested.inner);
    EXPECT_TRUE(w.isVisible());
    SetAppDialogs(&m_dialogs);
}

TEST_F(ShellWindow, DoubleClickDuringTheSplashWaitShowsPause)
{
    frmOpen splash;
    splash.setTickInterval(1);
    ASSERT_TRUE(splash.Load({QStringLiteral("zd4400")}));
    QTimer::singleShot(0, &splash, [&splash] {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(&splash, &dbl);
    });
    std::unique_ptr<frmMain> w = splash.Activate();
    ASSERT_TRUE(w);
    ASSERT_EQ(m_dialogs.asked.size(), 1);
    EXPECT_EQ(m_dialogs.asked[0].text, QStringLiteral("Pause!!"));
    EXPECT_EQ(m_dialogs.asked[0].title, QStringLiteral("Pause"));
    EXPECT_EQ(m_dialogs.asked[0].style, vbOKOnly | vbInformation);
}

TEST(ShellSplash, LayoutFollowsTheTexts)
{
    SplashSizes s;
    s.TitleWidth = 3000;
    s.TitleHeight = 390;
    s.PcsWidth = 1500;
    s.PcsHeight = 330;
    s.VersionWidth = 1200;
    s.CompanyWidth = 4000;
    s.CompanyHeight = 330;
    s.CopyrightWidth = 2500;
    s.CopyrightHeight = 225;
    s.PictureWidth = 1800; // 120 x 180 pixels at 15 twips a pixel
    s.PictureHeight = 2700;
    const SplashPlaces p = LayoutSplashPlaces(s);
    EXPECT_DOUBLE_EQ(p.WindowWidth, 4000 + 1800 + 360);
    EXPECT_DOUBLE_EQ(p.WindowHeight, 390 + 2700 + 450);
    EXPECT_DOUBLE_EQ(p.FrameWidth, p.WindowWidth - 120);
    EXPECT_DOUBLE_EQ(p.FrameHeight, p.WindowHeight - 120);
    EXPECT_DOUBLE_EQ(p.TMLeft, 240 + 3000 + 120);
    EXPECT_DOUBLE_EQ(p.Border0Top, 240 + 390 + 60);
    EXPECT_DOUBLE_EQ(p.Border1Top, p.Border0Top + 15);
    EXPECT_DOUBLE_EQ(p.BorderWidth, p.FrameWidth - 240);
    // right-aligned with a 120 twip margin
    EXPECT_DOUBLE_EQ(p.PcsLeft + 1500, p.FrameWidth - 120);
    EXPECT_DOUBLE_EQ(p.CompanyLeft + 4000, p.FrameWidth - 120);
    EXPECT_DOUBLE_EQ(p.PcsTop, p.Border0Top);
    EXPECT_DOUBLE_EQ(p.VersionTop, p.PcsTop + 330 + 120);
    EXPECT_DOUBLE_EQ(p.CopyrightTop + 225, p.FrameHeight - 120);
    EXPECT_DOUBLE_EQ(p.CompanyTop + 330 + 120, p.CopyrightTop);
    // a longer company name widens the window
    s.CompanyWidth = 6000;
    EXPECT_DOUBLE_EQ(LayoutSplashPlaces(s).WindowWidth, 6000 + 1800 + 360);
}

TEST_F(ShellWindow, SplashShowsThePartNumberOfTheLanguage)
{
    for (Language lang : {Language::English, Language::Japanese}) {
        SetCurrentLanguage(lang);
        frmOpen splash;
        ASSERT_TRUE(splash.Load({QStringLiteral("zd4400")}));
        const QLabel* version = splash.findChild<QLabel*>(QStringLiteral("lblVersion"));
        ASSERT_TRUE(version);
        EXPECT_EQ(version->text(), lang == Language::English ? QStringLiteral("P.No.40021") : QStringLiteral("P.No.40020"));
        ReleaseInstanceLock();
    }
}

// The texts of the splash stand clear of the product picture and inside the
// frame in both languages (the company name sets the window's width); none
// says the program is for Windows.
TEST_F(ShellWindow, SplashTextsClearThePicture)
{
    for (Language lang : {Language::English, Language::Japanese}) {
        SCOPED_TRACE(lang == Language::English ? "EN" : "JP");
        SetCurrentLanguage(lang);
        frmOpen splash;
        ASSERT_TRUE(splash.Load({QStringLiteral("zd4400")}));
        const QWidget* frame = splash.findChild<QWidget*>(QStringLiteral("fraOpen"));
        const QLabel* picture = splash.findChild<QLabel*>(QStringLiteral("imgPlumeo"));
        ASSERT_TRUE(frame && picture);
        for (const char* name : {"lblTitle", "lblTM", "lblVersion", "lblCompany", "lblCopyright"}) {
            const QLabel* l = splash.findChild<QLabel*>(QLatin1String(name));
            ASSERT_TRUE(l) << name;
            EXPECT_FALSE(l->geometry().intersects(picture->geometry())) << name;
            EXPECT_TRUE(QRect(QPoint(0, 0), frame->size()).contains(l->geometry())) << name;
        }
        // no line names a platform this program is not made for
        for (const QLabel* l : splash.findChildren<QLabel*>())
            EXPECT_FALSE(!l->isHidden() && l->text().contains(QStringLiteral("Windows"))) << l->objectName().toStdString();
        ReleaseInstanceLock();
    }
}

TEST_F(ShellWindow, GraphColoursAndGroupingSurviveARun)
{
    {
        frmMain w;
        ASSERT_TRUE(w.Load());
        w.show();
        w.Activate();
        w.Library->chkLog[1]->setChecked(true);
        m_dialogs.msgAnswers = {vbYes};
        ASSERT_TRUE(w.close());
    }
    // without a graph yet, the colours written are the defaults, not zeros
    StoredSettingsWindow defaults, holder;
    holder.setBackColor(0);
    holder.setScaleColor(0);
    holder.setCursorColor(0);
    SetSettingsWindow(&holder);
    ReadSettingsFile();
    SetSettingsWindow(nullptr);
    EXPECT_EQ(holder.BackColor(), defaults.BackColor());
    EXPECT_EQ(holder.ScaleColor(), defaults.ScaleColor());
    EXPECT_EQ(holder.CursorColor(), defaults.CursorColor());
    EXPECT_EQ(holder.chkLog(1), 1);
    EXPECT_EQ(holder.chkLog(0), 0);

    frmMain again;
    ASSERT_TRUE(again.Load());
    EXPECT_TRUE(again.Library->chkLog[1]->isChecked());
    EXPECT_FALSE(again.Library->chkLog[2]->isChecked());
}

// A settings file that could not be read whole, nor set aside, was named at
// the start with word that the exit leaves it alone: the exit keeps it and
// shows no second box that would read as a new failure.
TEST_F(ShellWindow, ASettingsFileKeptInPlaceGetsNoSecondBoxAtTheExit)
{
    const QString path = SettingsFilePath();
    const QByteArray bad = "Retry\t7\r\nLimitDays\t99999\r\n"; // a line out of range
    ASSERT_TRUE(WriteAll(path, bad));
    ASSERT_TRUE(QDir().mkdir(path + ".unread"));
    for (int n = 2; n <= 1000; ++n)
        ASSERT_TRUE(QDir().mkdir(path + ".unread." + QString::number(n)));
    StoredSettingsWindow holder;
    SetSettingsWindow(&holder);
    ReadSettingsFile();
    ASSERT_TRUE(SettingsFileKeptInPlace());
    TakeSettingsReadNotice();
    {
        frmMain w;
        m_dialogs.asked.clear();
        EXPECT_FALSE(w.SaveDisplaySettings());
        EXPECT_EQ(Asked(), QStringList());
    }
    EXPECT_EQ(ReadAll(path), bad);
    // read whole again, the hold is lifted
    ASSERT_TRUE(WriteAll(path, "Retry\t5\r\n"));
    ReadSettingsFile();
    SetSettingsWindow(nullptr);
    EXPECT_FALSE(SettingsFileKeptInPlace());
}

// ---- Panel layout tables: the real widgets of one panel laid out at the
// client size 12000 x 8040 twips, some rectangles against the layout rules,
// and every visible caption as wide as its text and free of its siblings. ----
namespace {

struct Expected {
    const char* name;
    QWidget* widget;
    TwipRect rect; // twips inside the widget's container
};

// A rectangle within a pixel of the twip rule at each edge (the rule's inputs
// are read back from pixels).
void ExpectNear(const Expected& e)
{
    const QRect want = TwipsRect(e.rect.Left, e.rect.Top, e.rect.Width, e.rect.Height);
    const QRect got = e.widget->geometry();
    const bool near = std::abs(got.left() - want.left()) <= 1 && std::abs(got.top() - want.top()) <= 1
        && std::abs(got.width() - want.width()) <= 1 && std::abs(got.height() - want.height()) <= 1;
    EXPECT_TRUE(near) << e.name << ": got " << got.x() << "," << got.y() << " " << got.width() << "x"
                      << got.height() << ", want " << want.x() << "," << want.y() << " " << want.width() << "x"
                      << want.height();
}

// The box that a caption's text needs: its width, and its lines centred in
// the control's height (from the top for a wrapped label); empty for a
// control that shows no caption.
QRect TextBox(QWidget* w)
{
    const int line = w->fontMetrics().height();
    QSize need;
    bool fromTop = false;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty())
            return {};
        fromTop = l->wordWrap();
        need = fromTop ? QSize(l->width(), l->heightForWidth(l->width())) : QSize(l->sizeHint().width(), line);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        if (static_cast<QAbstractButton*>(w)->text().isEmpty())
            return {};
        need = QSize(w->sizeHint().width(), line);
    } else {
        return {};
    }
    return QRect(w->x(), fromTop ? w->y() : w->y() + std::max(0, w->height() - need.height()) / 2, need.width(),
        need.height());
}

// Every visible label, check box and option button of the panel shows its
// whole text, and no visible sibling (another caption's text, or any other
// control) lies over the part that the text needs.
void ExpectCaptionsFit(QWidget* panel, const QString& where)
{
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(panel) || w->objectName().isEmpty())
            continue;
        if (auto* b = qobject_cast<WrapButton*>(w)) {
            // A button's caption wraps inside it: every line shows whole.
            const QRect need = b->CaptionTextRect(), box = b->CaptionBox();
            EXPECT_TRUE(box.contains(need)) << qPrintable(where + w->objectName()) << ": the caption needs "
                                            << need.width() << "x" << need.height() << " in " << box.width()
                                            << "x" << box.height();
            continue;
        }
        const QRect text = TextBox(w);
        if (text.isEmpty())
            continue;
        const QString name = where + w->objectName();
        EXPECT_GE(w->width(), text.width()) << qPrintable(name) << " is narrower than its text";
        EXPECT_GE(w->y() + w->height(), text.bottom() + 1) << qPrintable(name) << " is lower than its text";
        if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap())
            EXPECT_GE(l->width(), l->minimumSizeHint().width()) << qPrintable(name) << ": a word is cut";
        for (QObject* o : w->parentWidget()->children()) {
            auto* s = qobject_cast<QWidget*>(o);
            if (!s || s == w || !s->isVisibleTo(panel))
                continue;
            const QRect other = TextBox(s).isEmpty() ? s->geometry() : TextBox(s);
            EXPECT_FALSE(text.intersects(other)) << qPrintable(name) << " is overlapped by " << qPrintable(s->objectName());
        }
    }
}

} // namespace

class PanelLayout : public ShellWindow {
protected:
    // Shows panel in a window of client size 12000 x 8040 twips; P is the
    // panel frame's rectangle.
    void Show(frmMain& w, int panel)
    {
        ASSERT_TRUE(w.Load());
        w.show();
        w.Activate();
        for (ShellFrame* f : w.fraMenu)
            f->hide();
        w.fraMenu[panel]->show();
        w.resize(TwipsToPixelsX(12000), TwipsToPixelsY(8040));
        w.Resize();
        P = RectTw(w.fraMenu[panel]);
    }
    template <typename Check> void ForBothLanguages(int panel, Check check)
    {
        for (Language lang : {Language::English, Language::Japanese}) {
            SetCurrentLanguage(lang);
            frmMain w;
            Show(w, panel);
            check(w);
            ExpectCaptionsFit(w.fraMenu[panel], lang == Language::English ? "EN " : "JP ");
            w.Unload();
            ReleaseDatabaseLock();
        }
        SetCurrentLanguage(Language::English);
    }
    TwipRect P;
};

TEST_F(PanelLayout, DownloadPanel)
{
    ForBothLanguages(0, [this](frmMain& w) {
        const TwipRect B = RectTw(w.Download->fraDown[0]), T = RectTw(w.Download->lblTitle), R = RectTw(w.Download->rtbLog),
                       A = RectTw(w.Download->fraDown[1]), D = RectTw(w.Download->fraDown[2]);
        const double h = (D.Height - 900) / 9;
        for (const Expected& e : std::initializer_list<Expected> {
                 {"fraDown(0)", w.Download->fraDown[0], {120, 240, P.Width * 0.6, B.Height}},
                 {"shpStatus(0)", w.Download->shpStatus[0], {120, 240, 200, 200}},
                 {"lblTitle(0)", w.Download->lblTitle, {120, B.Top + B.Height + 60, T.Width, T.Height}},
                 {"rtbLog", w.Download->rtbLog, {120, T.Top + T.Height + 120, P.Width * 0.6, P.Height * 0.55}},
                 {"fraDown(3)", w.Download->fraDown[3],
                     {120, R.Top + R.Height + 120, P.Width * 0.6, P.Height - R.Top - R.Height - 240}},
                 {"fraDown(1)", w.Download->fraDown[1], {R.Left + R.Width + 60, 240, P.Width - R.Width - 240, A.Height}},
                 {"fraDown(2)", w.Download->fraDown[2],
                     {R.Left + R.Width + 60, A.Top + A.Height, P.Width - R.Width - 240,
                         P.Height - A.Top - A.Height - 120}},
                 {"cmdDown(0)", w.Download->cmdDown[0], {120, 240, D.Width - 240, h}},
             })
            ExpectNear(e);
    });
}

TEST_F(PanelLayout, InstrumentsPanel)
{
    ForBothLanguages(1, [this](frmMain& w) {
        const TwipRect F = RectTw(w.Instruments->fraInst);
        for (const Expected& e : std::initializer_list<Expected> {
                 {"fraInst", w.Instruments->fraInst, {120, 240, P.Width * 0.25, P.Height * 0.45}},
                 {"vfgInstSensor", w.Instruments->vfgInstSensor,
                     {120, F.Top + F.Height + 120, P.Width - 240, P.Height - F.Top - F.Height - 360}},
             })
            ExpectNear(e);
    });
}

TEST_F(PanelLayout, DataPanel)
{
    ForBothLanguages(2, [this](frmMain& w) {
        const TwipRect T = RectTw(w.Library->tvwLog);
        for (const Expected& e : std::initializer_list<Expected> {
                 {"tvwLog", w.Library->tvwLog, {120, 240, P.Width * 0.35, P.Height * 0.75}},
                 {"fraLog", w.Library->fraLog, {120, T.Top + T.Height, T.Width, P.Height - T.Top - T.Height - 120}},
             })
            ExpectNear(e);
    });
}

TEST_F(PanelLayout, BrowsePanel)
{
    ForBothLanguages(3, [this](frmMain& w) {
        // Two view buttons of different widths: each next control follows
        // the width of the one just before it.
        w.Browse->optBrowse[1]->resize(w.Browse->optBrowse[0]->width() + TwipsToPixelsX(300), w.Browse->optBrowse[1]->height());
        w.Resize();
        const TwipRect O0 = RectTw(w.Browse->optBrowse[0]), O1 = RectTw(w.Browse->optBrowse[1]), E = RectTw(w.Browse->chkEvent);
        for (const Expected& e : std::initializer_list<Expected> {
                 {"optBrowse(0)", w.Browse->optBrowse[0], {120, 240, O0.Width, O0.Height}},
                 {"optBrowse(1)", w.Browse->optBrowse[1], {O0.Left + O0.Width + 120, 240, O1.Width, O1.Height}},
                 {"chkEvent", w.Browse->chkEvent, {O1.Left + O1.Width + 120, 240, E.Width, E.Height}},
                 {"chkOutline", w.Browse->chkOutline,
                     {E.Left + E.Width + 120, 240, RectTw(w.Browse->chkOutline).Width, RectTw(w.Browse->chkOutline).Height}},
             })
            ExpectNear(e);
    });
}

TEST_F(PanelLayout, HistoryPanel)
{
    ForBothLanguages(4, [this](frmMain& w) {
        if (!w.History->fraMenu42->isHidden())
            return; // the rule below is the one of an empty bump-test history
        ExpectNear({"fraMenu41", w.History->fraMenu41, {P.Left, P.Top, P.Width, P.Height - 120}});
    });
}

TEST_F(PanelLayout, OptionPanel)
{
    ForBothLanguages(5, [this](frmMain& w) {
        const TwipRect F0 = RectTw(w.Set->fraOption[0]), F1 = RectTw(w.Set->fraOption[1]),
                       C0 = RectTw(w.Set->cmdOption[0]);
        for (const Expected& e : std::initializer_list<Expected> {
                 {"fraOption(0)", w.Set->fraOption[0], {120, 240, P.Width * 0.3, P.Height * 0.7}},
                 {"fraOption(1)", w.Set->fraOption[1],
                     {F0.Left + F0.Width + 120, 240, P.Width - F0.Left - F0.Width - 360,
                         F0.Height - C0.Height - 120}},
                 {"cmdOption(0)", w.Set->cmdOption[0],
                     {F1.Left, F1.Top + F1.Height + 120, F1.Width / 4.2, C0.Height}},
             })
            ExpectNear(e);
    });
}

// The dialogs of the panels in both languages: every caption (a button's too)
// shows whole.
TEST_F(ShellWindow, DialogCaptionsFit)
{
    for (Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        const QString where = lang == Language::English ? "EN " : "JP ";
        frmMain w;
        ASSERT_TRUE(w.Load());
        w.show();
        {
            frmFsDialog detail(&w);
            detail.show();
            ExpectCaptionsFit(&detail, where + "frmFsDialog ");
        }
        {
            frmPassword password(&w);
            password.show();
            ExpectCaptionsFit(&password, where + "frmPassword ");
        }
        {
            frmSetPrinter printers(&w);
            printers.show();
            ExpectCaptionsFit(&printers, where + "frmSetPrinter ");
        }
        w.Unload();
        ReleaseDatabaseLock();
    }
    SetCurrentLanguage(Language::English);
}

namespace {

// The main window in either language, on a 1366 x 768 screen (its client
// below the title bar) and at its first-start size, shown and active.
void ForEachShownWindow(const std::function<void(frmMain& w, Language lang, QSize size)>& check)
{
    for (Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        for (const QSize size : { QSize(1366, 740), QSize(813, 651) }) {
            frmMain w;
            ASSERT_TRUE(w.Load());
            w.SetCaptions();
            w.show();
            w.resize(size);
            w.Activate();
            check(w, lang, size);
        }
    }
    SetCurrentLanguage(Language::English);
}

} // namespace

// On a 1366 x 768 screen (the main window's client below its title bar),
// and at the window's first-start size, every panel in either language shows
// its grid headings whole: each heading's text, in the header's font, fits
// its column (a heading merged over neighbours that read the same, the run).
TEST_F(ShellWindow, GridHeadingsAreWholeOnA1366By768Screen)
{
    ForEachShownWindow([&](frmMain& w, Language lang, QSize size) {
    for (int panel = 0; panel < 5; ++panel) {
        w.cmdInst_Click(panel);
        QApplication::processEvents();
        for (QHeaderView* h : w.findChildren<QHeaderView*>()) {
            if (!h->isVisible() || h->orientation() != Qt::Horizontal || !h->model())
                continue;
            const QFontMetrics fm(h->font());
            // the header's own margins on either side of its text
            const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int s = 0; s < h->count();) {
                const QString text = h->model()->headerData(s, Qt::Horizontal).toString();
                int room = 0;
                int e = s;
                for (; e < h->count() && h->model()->headerData(e, Qt::Horizontal).toString() == text; ++e)
                    room += h->isSectionHidden(e) ? 0 : h->sectionSize(e);
                if (room > 0 && !text.isEmpty())
                    EXPECT_LE(fm.horizontalAdvance(text) + margin, room)
                        << (lang == Language::English ? "EN " : "JP ") << size.width() << " panel " << panel
                        << " " << qPrintable(h->parentWidget()->objectName()) << ": " << text.toStdString();
                s = e;
            }
        }
        // labels, boxes and buttons as wide and as tall as their texts
        const auto where = [&](QWidget* c) {
            return QStringLiteral("%1 %2 panel %3 %4")
                .arg(lang == Language::English ? "EN" : "JP")
                .arg(size.width())
                .arg(panel)
                .arg(c->objectName())
                .toStdString();
        };
        for (QLabel* l : w.findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull())
                continue;
            const QSize need = l->fontMetrics().size(Qt::TextShowMnemonic, l->text());
            EXPECT_LE(need.width(), l->contentsRect().width()) << where(l) << ": " << l->text().toStdString();
            EXPECT_LE(need.height(), l->contentsRect().height()) << where(l) << ": " << l->text().toStdString();
        }
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
            // a wrapping button breaks its text into its room
            if (!b->isVisible() || b->text().isEmpty() || b->inherits("WrapButton"))
                continue;
            EXPECT_LE(b->sizeHint().width(), b->width()) << where(b) << ": " << b->text().toStdString();
        }
    }
    });
}

// The second status lamp stands clear of the first lamp's caption in either
// language and at either size: a long caption (the Japanese "Serial Port")
// pushes it right with room, so it is not read as the caption's own.
TEST_F(ShellWindow, StatusLampsStandClearOfTheCaptionBefore)
{
    ForEachShownWindow([&](frmMain& w, Language lang, QSize size) {
    w.cmdInst_Click(0);
    QApplication::processEvents();
    const QLabel* caption = w.Download->lblStatus[0];
    const int textEnd = caption->x() + caption->sizeHint().width();
    EXPECT_GE(w.Download->shpStatus[1]->x() - textEnd, TwipsToPixelsX(240))
        << (lang == Language::English ? "EN " : "JP ") << size.width();
    });
}

// A frame's caption shows whole: a long one (the log view's heading with its
// note, in Japanese) is set smaller rather than cut with "…"; one that fits
// keeps the frame's face.
TEST(ShellFrameCaption, LongCaptionIsSetSmallerNotCut)
{
    SetCurrentLanguage(Language::Japanese);
    const QString heading = LoadResText(5151) + u'(' + LoadResText(5624) + QStringLiteral(")  [")
        + LoadResText(22152, QStringLiteral("4,170,000"), QStringLiteral("123,456")) + QStringLiteral("; ")
        + LoadResText(22154) + u']';
    SetCurrentLanguage(Language::English);
    ShellFrame frame;
    frame.setTitle(heading);
    const int plain = QFontMetrics(frame.font()).horizontalAdvance(heading);
    const struct {
        int width;
        bool smaller;
    } cases[] = {{plain + 40, false}, {plain * 4 / 5 + 16, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        frame.resize(c.width, 200);
        const QFont face = frame.CaptionFont();
        EXPECT_LE(QFontMetrics(face).horizontalAdvance(heading), c.width - 16);
        EXPECT_EQ(face.pointSizeF() < frame.font().pointSizeF(), c.smaller);
    }
}
