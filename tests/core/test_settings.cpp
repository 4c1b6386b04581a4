#include "GasTable.h"
#include "Globals.h"
#include "RegularFile.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutines.h"
#include "TestUtil.h"
#include "clsInstrument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <sys/stat.h>

namespace {

// Every settings value back to a plain state, StartDir in a fresh folder and
// a fresh window double.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedStart = StartDir;
        StartDir = dir.path();
        SetSettingsWindow(&window);
        Reset();
    }
    void TearDown() override
    {
        SetSettingsWindow(nullptr);
        StartDir = savedStart;
        QLocale::setDefault(QLocale::c());
    }

    static void Reset()
    {
        ExecuteCount = 0;
        SerialLogEnabled = false;
        FactoryRecordSuffix.clear();
        IrCommPort = 0;
        CommSettings.clear();
        LinkTimeout = LinkRetry = ClearDelay = 0;
        AutoLoad = AutoRemove = false;
        SettingsFont = FontSetting {};
        GasColors = { 0 };
        CalibRange = { 0 };
        GasLocked = { 0, 0 };
        FactAutoCal = { 0 };
        CalUnitOnWait = CalSpanOnWait = CalSpanOffWait = 0;
        PrintLineWidths = { 0, 0 };
        CompletelyView = CompletelyRead = false;
        TrendSearchBefore = TrendSearchAfter = 0;
        SettingsPassword.clear();
        DataLocation.clear();
        LimitDays = 0;
        UserPassword2Setting = "0000";
        DefaultInstrument() = clsInstrument();
        GasTable = GasTableType {};
    }

    void WriteFile(const QStringList& lines)
    {
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join("\r\n") + "\r\n").toUtf8());
    }
    QString FileText() { return QString::fromUtf8(ReadAll(SettingsFilePath())); }

    QTemporaryDir dir;
    QString savedStart;
    StoredSettingsWindow window;
};

} // namespace

TEST_F(SettingsFile, EveryKeyRoundTrips)
{
    ExecuteCount = 41;
    SerialLogEnabled = true;
    FactoryRecordSuffix = "_site A";
    IrCommPort = 4;
    CommSettings = "921600,n,8,1";
    LinkTimeout = 7;
    ClearDelay = 250;
    LinkRetry = 5;
    AutoLoad = true;
    AutoRemove = true;
    SettingsFont = { "MS UI Gothic", 10.5f, true, false, true };
    GasColors[0] = 65280;
    CalibRange[0] = 52.5f; // comes back whole (to even)
    GasLocked = { -1, 0 };
    FactAutoCal[0] = 1.25f;
    CalUnitOnWait = 45;
    CalSpanOnWait = 90;
    CalSpanOffWait = 44;
    PrintLineWidths = { 2.5f, 0.1f };
    CompletelyView = true;
    CompletelyRead = true;
    TrendSearchBefore = -30;
    TrendSearchAfter = 45;
    SetSettingsPasswordPlain("Secret7");
    DataLocation = dir.path() + "/db place";
    UserPassword2Setting = "4321";

    clsInstrument& d = DefaultInstrument();
    d.setCalLimit(180);
    d.setLcdBackLight(20);
    d.setAlarmMode(2);
    d.setIntervals(60);
    d.setDispCalLimit(-1);
    d.setCalCheck(1);
    d.setLogOverWrite(0);
    d.setFlowValue(200);
    d.setAlarmO2(0);
    d.setAutoZero(1);
    d.setDemandZero(0);
    d.setGasName(0, "CH4 gas");
    d.setGasEnabled(0, -1);
    d.setGasPoint(0, 1);
    d.setGasUnit(0, "%LEL");
    d.setWarning(0, 10.0f);
    d.setAlarm(0, 50.0f);
    d.setStel(0, -1.0f); // comes back as -101
    d.setTwa(0, 3.3f);
    d.setGasDesit(0, 0.1f);
    d.setGasFullScale(0, 100.0f);
    d.setAutoCalib(0, 1e-5f);
    for (int c = 0; c < 8; ++c) {
        GasTableEntry& e = GasTable[0][c];
        e.Name = QString("Gas %1").arg(c + 1);
        e.Enabled = (c % 2) ? -1 : 0;
        e.Locked = (c % 3) ? 0 : -1;
        e.Point = int16_t(c % 3);
        e.Unit = "ppm";
        e.Warning = 1.5f * c;
        e.Alarm = 2.0f * c;
        e.Stel = (c == 2) ? -1.0f : 0.25f;
        e.Twa = -101.0f;
        e.Desit = 0.01f;
        e.FullScale = 1000.0f + c;
        e.AutoCal = 123456.7f;
    }
    window.setWindowState(2);
    window.setWidth(9000.5f);
    window.setHeight(6000);
    window.setChkLog(0, 1);
    window.setChkLog(1, 0);
    window.setChkLog(2, 1);
    window.setScaleColor(255);
    window.setBackColor(0);
    window.setCursorColor(16777215);
    const QString hashed = SettingsPassword;

    ASSERT_TRUE(WriteSettingsFile());
    EXPECT_FALSE(FileText().contains("Secret7", Qt::CaseInsensitive));
    EXPECT_FALSE(FileText().contains("SECRET7"));

    const QString expectedDataLocation = DataLocation;
    Reset();
    StoredSettingsWindow fresh;
    SetSettingsWindow(&fresh);
    ReadSettingsFile();

    EXPECT_EQ(ExecuteCount, 42);
    EXPECT_TRUE(SerialLogEnabled);
    EXPECT_EQ(S(FactoryRecordSuffix), "_site A");
    EXPECT_EQ(IrCommPort, 0); // written only
    EXPECT_TRUE(CommSettings.isEmpty()); // written only
    EXPECT_EQ(LinkTimeout, 7);
    EXPECT_EQ(ClearDelay, 250);
    EXPECT_EQ(LinkRetry, 5);
    EXPECT_TRUE(AutoLoad);
    EXPECT_TRUE(AutoRemove);
    EXPECT_EQ(S(SettingsFont.Name), "MS UI Gothic");
    EXPECT_EQ(SettingsFont.Size, 10.5f);
    EXPECT_TRUE(SettingsFont.Bold);
    EXPECT_FALSE(SettingsFont.Italic);
    EXPECT_TRUE(SettingsFont.Underline);
    EXPECT_EQ(GasColors[0], 65280);
    EXPECT_EQ(CalibRange[0], 52.0f);
    EXPECT_EQ(GasLocked[0], -1);
    EXPECT_EQ(FactAutoCal[0], 1.25f);
    EXPECT_EQ(CalUnitOnWait, 45);
    EXPECT_EQ(CalSpanOnWait, 90);
    EXPECT_EQ(CalSpanOffWait, 44);
    EXPECT_EQ(PrintLineWidths[0], 2.5f);
    EXPECT_EQ(PrintLineWidths[1], 0.1f);
    EXPECT_TRUE(CompletelyView);
    EXPECT_TRUE(CompletelyRead);
    EXPECT_EQ(TrendSearchBefore, -30);
    EXPECT_EQ(TrendSearchAfter, 45);
    EXPECT_EQ(S(SettingsPassword), S(hashed));
    EXPECT_TRUE(PasswordMatches("secret7"));
    EXPECT_TRUE(PasswordMatches("SECRET7"));
    EXPECT_FALSE(PasswordMatches("secret"));
    EXPECT_EQ(S(DataLocation), S(expectedDataLocation));
    EXPECT_EQ(S(UserPassword2Setting), "4321");

    const clsInstrument& r = DefaultInstrument();
    EXPECT_EQ(r.CalLimit(), 180);
    EXPECT_EQ(r.LcdBackLight(), 20);
    EXPECT_EQ(r.AlarmMode(), 2);
    EXPECT_EQ(r.Intervals(), 60);
    EXPECT_EQ(r.DispCalLimit(), -1);
    EXPECT_EQ(r.CalCheck(), 1);
    EXPECT_EQ(r.LogOverWrite(), 0);
    EXPECT_EQ(r.FlowValue(), 200);
    EXPECT_EQ(r.AlarmO2(), 0);
    EXPECT_EQ(r.AutoZero(), 1);
    EXPECT_EQ(r.DemandZero(), 0);
    EXPECT_EQ(S(r.GasName(0)), "CH4 gas");
    EXPECT_EQ(r.GasEnabled(0), -1);
    EXPECT_EQ(r.GasPoint(0), 1);
    EXPECT_EQ(S(r.GasUnit(0)), "%LEL");
    EXPECT_EQ(r.Warning(0), 10.0f);
    EXPECT_EQ(r.Alarm(0), 50.0f);
    EXPECT_EQ(r.Stel(0), -101.0f);
    EXPECT_EQ(r.Twa(0), 3.3f);
    EXPECT_EQ(r.GasDesit(0), 0.1f);
    EXPECT_EQ(r.GasFullScale(0), 100.0f);
    EXPECT_EQ(r.AutoCalib(0), 1e-5f);
    EXPECT_TRUE(r.Change_GasPoint(0)); // set through the setters
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        const GasTableEntry& e = GasTable[0][c];
        EXPECT_EQ(S(e.Name), S(QString("Gas %1").arg(c + 1)));
        EXPECT_EQ(e.Enabled, (c % 2) ? -1 : 0);
        EXPECT_EQ(e.Locked, (c % 3) ? 0 : -1);
        EXPECT_EQ(e.Point, c % 3);
        EXPECT_EQ(S(e.Unit), "ppm");
        EXPECT_EQ(e.Warning, 1.5f * c);
        EXPECT_EQ(e.Alarm, 2.0f * c);
        EXPECT_EQ(e.Stel, (c == 2) ? -101.0f : 0.25f);
        EXPECT_EQ(e.Twa, -101.0f);
        EXPECT_EQ(e.Desit, 0.01f);
        EXPECT_EQ(e.FullScale, 1000.0f + c);
        EXPECT_EQ(e.AutoCal, 123456.7f);
    }
    EXPECT_EQ(S(GasTable[0][8].Name), ""); // the ninth preset is never written

    EXPECT_EQ(fresh.WindowState(), 2);
    EXPECT_EQ(fresh.Width(), 9000.5f);
    EXPECT_EQ(fresh.Height(), 6000.0f);
    EXPECT_EQ(fresh.chkLog(0), 1);
    EXPECT_EQ(fresh.chkLog(1), 0);
    EXPECT_EQ(fresh.chkLog(2), 1);
    EXPECT_EQ(fresh.ScaleColor(), 255);
    EXPECT_EQ(fresh.BackColor(), 0);
    EXPECT_EQ(fresh.CursorColor(), 16777215);
}

TEST_F(SettingsFile, WrittenFileHasTheKeysInOrder)
{
    CommSettings = "921600,n,8,1";
    LimitDays = 30;
    ASSERT_TRUE(WriteSettingsFile());
    const QString text = FileText();
    EXPECT_TRUE(text.endsWith("\r\n"));
    QStringList keys;
    QStringList lines = text.split("\r\n");
    EXPECT_EQ(S(lines.at(0)), ";");
    EXPECT_EQ(S(lines.at(1)), ";            ZD-4400 Data logger program");
    EXPECT_TRUE(lines.at(2).startsWith(";      Last update = "));
    for (const QString& l : lines)
        if (!l.isEmpty() && !l.startsWith(';'))
            keys << l.section('\t', 0, 0);
    EXPECT_EQ(S(keys.join('|')),
        "Execute Count|Serial Log File|Factory Record Suffix|IrCOMM Num|COMM Settings|Timeout|Delay|Retry|"
        "Auto Load Mode|Font|Graph Color|Calib. Range|DefaultValue1|DefaultValue2|Gas Inst|"
        "ChgGas|ChgGas|ChgGas|ChgGas|ChgGas|ChgGas|ChgGas|ChgGas|CalUnitOnWait|CalSpanOnWait|CalSpanOffWait|"
        "Data Select|Size Values|Prt Width|Completely View|Trend Search|Completely "
        "Read|ZD-4400|UserPassword2|"
        "DataLocation");
    // Zero link values are written as their working defaults.
    EXPECT_TRUE(lines.contains("Timeout\t3"));
    EXPECT_TRUE(lines.contains("Delay\t300"));
    EXPECT_TRUE(lines.contains("Retry\t3"));
    EXPECT_TRUE(lines.contains("Factory Record Suffix\t")); // empty text: ends with the TAB
    EXPECT_TRUE(lines.contains("Serial Log File\tOFF"));
    EXPECT_TRUE(lines.contains(
        "Gas Inst\t1\t''\tFALSE\tFalse\t-101\t''\t-101\t-101\t-101\t-101\t0\t-101\t-101\t0\t0"));
    EXPECT_TRUE(lines.contains("ChgGas\t1\t8\t''\tFALSE\tFalse\t0\t''\t0\t0\t0\t0\t0\t0\t0"));
    EXPECT_EQ(S(keys.last()), "DataLocation");
}

TEST_F(SettingsFile, RealsUseTheUsersDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PrintLineWidths = { 0.5f, 1.25f };
    ASSERT_TRUE(WriteSettingsFile());
    EXPECT_TRUE(FileText().contains("Prt Width\t0,5\t1,25"));
    PrintLineWidths = { 0, 0 };
    ReadSettingsFile();
    EXPECT_EQ(PrintLineWidths[0], 0.5f);
    EXPECT_EQ(PrintLineWidths[1], 1.25f);
}

TEST_F(SettingsFile, NoFileChangesNothing)
{
    LinkRetry = 9;
    ReadSettingsFile();
    EXPECT_EQ(LinkRetry, 9);
    EXPECT_FALSE(QFile::exists(SettingsFilePath()));
}

// Lines that are read, skipped or end the reading. Each case: the lines, then
// a check of what they did. "Timeout\t9" after them shows whether reading went on.
TEST_F(SettingsFile, LinesReadSkippedOrEndingTheReading)
{
    struct Case {
        const char* name;
        QStringList lines;
        bool goesOn;
        std::function<void()> check;
    };
    const QString q = "'";
    const std::vector<Case> cases = {
        { "non-numeric retry gives 3", { "Retry\tx" }, true, [] { EXPECT_EQ(LinkRetry, 3); } },
        { "non-numeric delay gives 100", { "Delay\t" + q + "x" + q }, true,
            [] { EXPECT_EQ(ClearDelay, 100); } },
        { "fraction rounds half to even", { "Retry\t2.5" }, true, [] { EXPECT_EQ(LinkRetry, 2); } },
        { "lower-case key", { "retry\t7" }, true, [] { EXPECT_EQ(LinkRetry, 7); } },
        { "blank before the TAB is no key", { "Retry \t7" }, true, [] { EXPECT_EQ(LinkRetry, 0); } },
        { "graph colour uses four values", { "Graph Color\t1\t2\t3\t4\t5\t6\t7" }, true,
            [] { EXPECT_EQ(GasColors[0], 4); } },
        { "calib range uses the first", { "Calib. Range\t3.5\t8\t9\t10" }, true,
            [] { EXPECT_EQ(CalibRange[0], 4.0f); } },
        { "empty suffix is skipped", { "Factory Record Suffix\t" }, true,
            [] { EXPECT_EQ(S(FactoryRecordSuffix), "keep"); } },
        { "written-only keys", { "IrCOMM Num\t5", "COMM Settings\t9600" }, true,
            [] {
                EXPECT_EQ(IrCommPort, 0);
                EXPECT_TRUE(CommSettings.isEmpty());
            } },
        { "data select", { "Data Select\ttrue\tFALSE\t1" }, true,
            [] {
                EXPECT_EQ(SettingsWindow().chkLog(0), 1);
                EXPECT_EQ(SettingsWindow().chkLog(1), 0);
                EXPECT_EQ(SettingsWindow().chkLog(2), 0);
            } },
        { "limit days 30", { "LIMITDAYS\t30" }, true, [] { EXPECT_EQ(LimitDays, 30); } },
        { "limit days 32768 ends", { "LIMITDAYS\t32768" }, false, [] { EXPECT_EQ(LimitDays, 0); } },
        { "execute count beyond 32 bits ends", { "Execute Count\t2147483648" }, false,
            [] { EXPECT_EQ(ExecuteCount, 0); } },
        { "gas inst with gas x is ignored", { "Gas Inst\tx\t'N2'\tTRUE" }, true,
            [] { EXPECT_EQ(S(DefaultInstrument().GasName(0)), ""); } },
        { "gas inst gas 2 sets channel 1, then ends",
            { "Gas Inst\t2\t'O2'\tTRUE\tTrue\t1\t'vol%'\t19.5\t18\t0\t0\t0.1\t25\t20.9\t20.9\t255" }, false,
            [] {
                EXPECT_EQ(S(DefaultInstrument().GasName(1)), "O2");
                EXPECT_EQ(GasLocked[1], -1);
                EXPECT_EQ(DefaultInstrument().AutoCalib(1), 20.9f);
                EXPECT_EQ(FactAutoCal[0], 0.0f);
                EXPECT_EQ(GasColors[0], 0);
            } },
        { "chggas choice 9", { "ChgGas\t1\t9\t'H2S'\tTRUE\tFalse\t1\t'ppm'\t5\t10\t-1\t-1\t0.5\t100\t25" },
            true,
            [] {
                EXPECT_EQ(S(GasTable[0][8].Name), "H2S");
                EXPECT_EQ(GasTable[0][8].Stel, -101.0f);
                EXPECT_EQ(GasTable[0][8].AutoCal, 25.0f);
            } },
        { "chggas gas 2 ends, storing nothing", { "ChgGas\t2\t1\t'X'" }, false,
            [] { EXPECT_EQ(S(GasTable[0][0].Name), ""); } },
        { "chggas choice 10 ends", { "ChgGas\t1\t10\t'X'" }, false, [] {} },
        { "window state refused ends", { "Size Values\t5\t100\t100" }, false,
            [] { EXPECT_EQ(SettingsWindow().WindowState(), 0); } },
        { "size values in order", { "Size Values\t1\tx\t3000" }, true,
            [] {
                EXPECT_EQ(SettingsWindow().WindowState(), 1);
                EXPECT_EQ(SettingsWindow().Width(), 7680.0f);
                EXPECT_EQ(SettingsWindow().Height(), 3000.0f);
            } },
        { "undecodable password ends", { "ZD-4400\t!!!!" }, false,
            [] { EXPECT_TRUE(SettingsPassword.isEmpty()); } },
        { "float beyond single range ends", { "Prt Width\t1e39\t1" }, false, [] {} },
        { "font name beyond 255 characters gives the default font",
            { "Font\t'" + QString(100000, QLatin1Char('A')) + "'\t12\tTrue" }, true,
            [] {
                EXPECT_TRUE(SettingsFont.Name.isEmpty());
                EXPECT_EQ(SettingsFont.Size, 12.0f);
            } },
        { "font name of 255 characters is kept", { "Font\t'" + QString(255, QLatin1Char('B')) + "'" }, true,
            [] { EXPECT_EQ(SettingsFont.Name, QString(255, QLatin1Char('B'))); } },
        { "later line wins", { "Retry\t4", "Retry\t6" }, true, [] { EXPECT_EQ(LinkRetry, 6); } },
        { "comment and empty lines", { ";Retry\t4", "", "   " }, true, [] { EXPECT_EQ(LinkRetry, 0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        StoredSettingsWindow w;
        SetSettingsWindow(&w);
        FactoryRecordSuffix = "keep";
        QStringList lines = c.lines;
        lines << "Timeout\t9";
        WriteFile(lines);
        ReadSettingsFile();
        c.check();
        EXPECT_EQ(LinkTimeout, c.goesOn ? 9 : 0);
        SetSettingsWindow(&window);
    }
}

TEST_F(SettingsFile, BadLineKeepsTheValuesBeforeIt)
{
    WriteFile({ "Retry\t5", "Font\t'Arial'\t12\tTrue", "LIMITDAYS\t99999", "Delay\t77" });
    ReadSettingsFile();
    EXPECT_EQ(LinkRetry, 5);
    EXPECT_EQ(S(SettingsFont.Name), "Arial");
    EXPECT_EQ(SettingsFont.Size, 12.0f);
    EXPECT_TRUE(SettingsFont.Bold);
    EXPECT_EQ(ClearDelay, 0); // after the bad line
}

TEST_F(SettingsFile, OldScrambledPasswordIsTakenOnceAndRewrittenHashed)
{
    const QString scrambled = ScrambleText(ScrambleText("qev"));
    EXPECT_EQ(scrambled.size(), 12);
    WriteFile({ ";keep me", "Retry\t4", "ZD-4400\t" + scrambled, "Delay\t9" });
    ReadSettingsFile();
    EXPECT_TRUE(IsHashedSettingsPassword(SettingsPassword));
    EXPECT_TRUE(PasswordMatches("QEV"));
    EXPECT_TRUE(PasswordMatches("qev"));
    EXPECT_FALSE(PasswordMatches("qe"));
    EXPECT_EQ(ClearDelay, 9);

    const QStringList lines = FileText().split("\r\n");
    EXPECT_EQ(S(lines.at(0)), ";keep me");
    EXPECT_EQ(S(lines.at(1)), "Retry\t4");
    EXPECT_EQ(S(lines.at(2)), S("ZD-4400\t" + SettingsPassword));
    EXPECT_EQ(S(lines.at(3)), "Delay\t9");
    EXPECT_FALSE(FileText().contains(scrambled));

    // The hashed line is read as it stands.
    const QString hashed = SettingsPassword;
    SettingsPassword.clear();
    ReadSettingsFile();
    EXPECT_EQ(S(SettingsPassword), S(hashed));
}

TEST_F(SettingsFile, EmptyPasswordKeepsTheDefault)
{
    ASSERT_TRUE(WriteSettingsFile());
    EXPECT_TRUE(FileText().split("\r\n").contains("ZD-4400\t"));
    SetSettingsPasswordPlain("Pomvu");
    ReadSettingsFile();
    EXPECT_TRUE(PasswordMatches("pomvu"));
}

TEST_F(SettingsFile, FailedWriteKeepsTheOldFile)
{
    WriteFile({ "Retry\t4" });
    const QByteArray before = ReadAll(SettingsFilePath());
    // A folder that cannot take the new file: the write fails, nothing is lost.
    StartDir = dir.path() + "/missing";
    EXPECT_FALSE(WriteSettingsFile());
    StartDir = dir.path();
    EXPECT_EQ(ReadAll(SettingsFilePath()), before);
}

// What may lie where the settings file is written: a link is replaced, never
// written through (what it points to stays as it was); a folder or a pipe is
// refused at once with a text naming the path, and stays as it was.
TEST_F(SettingsFile, WriteReplacesALinkAndRefusesWhatIsNoFile)
{
    const QString path = SettingsFilePath();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath("elsewhere.ini");
    const QByteArray theirs = "Retry\t3\r\n";
    const struct {
        const char* name;
        std::function<void()> make;
        bool written;
    } cases[] = {
        { "link to a file outside", [&] {
              ASSERT_TRUE(WriteAll(target, theirs));
              ASSERT_TRUE(QFile::link(target, path));
          }, true },
        { "link to nothing", [&] { ASSERT_TRUE(QFile::link(target, path)); }, true },
        { "private file", [&] {
              ASSERT_TRUE(WriteAll(path, theirs));
              ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
          }, true },
        { "directory", [&] {
              ASSERT_TRUE(QDir().mkdir(path));
              ASSERT_TRUE(WriteAll(path + "/inside", theirs));
          }, false },
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path).removeRecursively();
        QFile::remove(path);
        QFile::remove(target);
        c.make();
        const QFile::Permissions rights = QFileInfo(path).permissions();
        Reset();
        LinkRetry = 9;
        QString error;
        bool written = false;
        {
            HangGuard guard(20, QStringLiteral("writing the settings file over: ") + c.name);
            written = WriteSettingsFile(&error);
        }
        EXPECT_EQ(written, c.written) << S(error);
        if (c.written) {
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_EQ(PathKindOf(path), PathKind::Regular);
            EXPECT_TRUE(FileText().contains("Retry\t9\r\n"));
            if (std::string(c.name) == "private file")
                EXPECT_EQ(QFileInfo(path).permissions(), rights);
        } else {
            EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << S(error);
            EXPECT_EQ(PathKindOf(path), PathKind::Other);
            if (QFileInfo(path).isDir())
                EXPECT_EQ(ReadAll(path + "/inside"), theirs);
        }
        if (std::string(c.name) == "link to a file outside")
            EXPECT_EQ(ReadAll(target), theirs);
        if (std::string(c.name) == "link to nothing")
            EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(QDir(dir.path()).entryList({ "*.new" }, QDir::Files | QDir::System).isEmpty())
            << "no new file left beside it";
    }

    // The password line's rewrite after reading an old scrambled form also
    // replaces the link rather than the file outside.
    QDir(path).removeRecursively();
    QFile::remove(path);
    const QByteArray old = "ZD-4400\t" + ScrambleText(ScrambleText("secret")).toUtf8() + "\r\n";
    ASSERT_TRUE(WriteAll(target, old));
    ASSERT_TRUE(QFile::link(target, path));
    Reset();
    ReadSettingsFile();
    EXPECT_TRUE(PasswordMatches("secret"));
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_FALSE(FileText().contains(ScrambleText(ScrambleText("secret"))));
}

TEST(SettingsPassword, HashIsSaltedAndNeverTheText)
{
    const QString a = HashSettingsPassword("qev");
    const QString b = HashSettingsPassword("qev");
    EXPECT_NE(S(a), S(b));
    EXPECT_TRUE(IsHashedSettingsPassword(a));
    EXPECT_FALSE(a.contains("qev", Qt::CaseInsensitive));
    for (const QChar c : a)
        EXPECT_FALSE(c == '\t' || c == '\'' || c == ';');
    EXPECT_FALSE(IsHashedSettingsPassword("qev"));
    EXPECT_FALSE(IsHashedSettingsPassword("PBKDF2-SHA256$x$AAAA$AAAA"));
    const QString saved = SettingsPassword;
    SettingsPassword = a;
    EXPECT_TRUE(PasswordMatches("QeV"));
    EXPECT_FALSE(PasswordMatches(""));
    SettingsPassword = saved;
}

// Stored hashes are standard PBKDF2-HMAC-SHA256 of the upper-case text: keys
// made elsewhere (here by Python's hashlib) match, one bit off does not.
TEST(SettingsPassword, HashIsStandardPbkdf2)
{
    const QString saved = SettingsPassword;
    for (const auto& [iterations, key] : { std::pair { 1, "AHa+277LEIPLRYhmFpoabsNDUhn9uGOeNH6c37HODb8=" },
             std::pair { 4096, "VFZfa/jFwIUOLQpE02HxNC79xhZkhLE+NOGMD+TOJcs=" } }) {
        SCOPED_TRACE(iterations);
        SettingsPassword = QStringLiteral("PBKDF2-SHA256$%1$c2FsdA==$%2").arg(iterations).arg(key);
        EXPECT_TRUE(PasswordMatches("password"));
        QByteArray other = QByteArray::fromBase64(key);
        other[31] = char(other[31] ^ 1);
        SettingsPassword = QStringLiteral("PBKDF2-SHA256$%1$c2FsdA==$%2")
                               .arg(iterations)
                               .arg(QString::fromLatin1(other.toBase64()));
        EXPECT_FALSE(PasswordMatches("password"));
    }
    SettingsPassword = saved;
}

TEST(SettingsPassword, ScrambleRoundTripsInLetters)
{
    for (const QString t : { QString("qev"), QString("Pomvu"), QString(""), QString("a b;'\t~") }) {
        const QString once = ScrambleText(t);
        const QString twice = ScrambleText(once);
        EXPECT_EQ(once.size(), 2 * t.size());
        for (const QChar c : twice)
            EXPECT_TRUE(c.isLetter()) << S(twice);
        QString back, plain;
        ASSERT_TRUE(UnscrambleText(twice, back));
        ASSERT_TRUE(UnscrambleText(back, plain));
        EXPECT_EQ(S(plain), S(t));
    }
    QString out;
    ASSERT_TRUE(UnscrambleText(ScrambleText("ab") + "Z", out)); // a last unpaired character is dropped
    EXPECT_EQ(S(out), "ab");
    EXPECT_FALSE(UnscrambleText("!!", out));
}

// What may lie where the settings file goes: each is read at once or not at
// all (never waited on, never read whole when huge), and a file not read
// whole is kept as ZD4400.ini.unread, with the user told once.
TEST_F(SettingsFile, HostileOrUnreadableFilesAreKeptAndTold)
{
    const QString path = SettingsFilePath();
    const QString unread = path + ".unread";
    const QByteArray good = "DataLocation\t/data/zd\r\nRetry\t7\r\n";
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : QString::fromLatin1(good))
        utf16 += QByteArray(1, char(c.unicode())) + QByteArray(1, '\0');
    const struct {
        const char* name;
        std::function<void()> make;
        bool kept; // not read whole: kept aside and told
    } cases[] = {
        { "good", [&] { ASSERT_TRUE(WriteAll(path, good)); }, false },
        { "UTF-16", [&] { ASSERT_TRUE(WriteAll(path, utf16)); }, true },
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, true },
        { "directory", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, true },
        { "link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, true },
        { "huge sparse", [&] {
              ASSERT_TRUE(WriteAll(path, good));
              ASSERT_TRUE(QFile::resize(path, qint64(2) << 30));
          }, true },
        { "out-of-range line", [&] { ASSERT_TRUE(WriteAll(path, good + "LimitDays\t99999\r\n")); }, true },
        { "value of 100,000 characters", [&] {
              ASSERT_TRUE(WriteAll(path, good + "UserPassword2\t" + QByteArray(100000, 'x') + "\r\n"));
          }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        QFile::remove(unread);
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.make();
        TakeSettingsReadNotice(); // what earlier readings left
        QByteArray before;
        if (PathKindOf(path) == PathKind::Regular && QFileInfo(path).size() < 1024)
            before = ReadAll(path);
        {
            HangGuard guard(20, QStringLiteral("reading a settings file: ") + c.name);
            ReadSettingsFile();
        }
        const QString notice = TakeSettingsReadNotice();
        EXPECT_EQ(!notice.isEmpty(), c.kept) << S(notice);
        EXPECT_TRUE(TakeSettingsReadNotice().isEmpty()) << "told once";
        const QFileInfo kept(unread);
        EXPECT_EQ(kept.exists() || kept.isSymLink(), c.kept);
        if (c.kept) {
            EXPECT_TRUE(notice.contains(unread)) << S(notice);
            if (!before.isEmpty())
                EXPECT_EQ(ReadAll(unread), before);
            // The exit's write makes a new file beside the one kept.
            EXPECT_TRUE(WriteSettingsFile());
            EXPECT_EQ(PathKindOf(path), PathKind::Regular);
            if (!before.isEmpty())
                EXPECT_EQ(ReadAll(unread), before);
        } else {
            EXPECT_EQ(DataLocation, "/data/zd");
            EXPECT_EQ(LinkRetry, 7);
        }
        QDir(unread).removeRecursively();
        QFile::remove(unread);
    }
}

// A DataLocation longer than any path the system takes is refused with a
// short text; the rest of the file is read.
TEST_F(SettingsFile, PathTooLongForTheSystemIsRefusedShortly)
{
    const QString path = SettingsFilePath();
    // 3000 characters, 6000 bytes: past what the system takes in a path.
    QByteArray long_;
    for (int i = 0; i < 3000; ++i)
        long_ += "\xC3\xA9";
    ASSERT_TRUE(WriteAll(path, "Retry\t7\r\nDataLocation\t/" + long_ + "\r\n"));
    TakeSettingsReadNotice(); // what earlier readings left
    ReadSettingsFile();
    const QString notice = TakeSettingsReadNotice();
    EXPECT_TRUE(DataLocation.isEmpty());
    EXPECT_EQ(LinkRetry, 7);
    EXPECT_TRUE(notice.contains(LoadResText(22248, QString()).trimmed())) << S(notice);
    EXPECT_LT(notice.size(), 2000) << "the whole path is never laid out";
}
