// The export text of every log kind against golden files, byte for byte, with
// the filter indexes 1 (comma), 2 (TAB) and 4 (unit in its own cell).
// ZD_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
#include "Database.h"
#include "Globals.h"
#include "Language.h"
#include "LogExport.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "clsAlarm.h"
#include "clsHistory.h"
#include "clsInterval.h"
#include "clsLeak.h"
#include "clsSnapShot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

double at(int h, int m, int s, int day = 14) { return DateToOle(QDate(2026, 5, day), QTime(h, m, s)); }

void setGas(LogRecord& r, const QString& name, float fullScale, int16_t point, const QString& unit)
{
    GasInfoRecord& g = r.GasSlot(0);
    g.Name = name;
    g.FullScale = fullScale;
    g.Point = point;
    g.Unit = unit;
}

void setIds(LogRecord& r, const QString& name)
{
    LogHeadInfo& h = r.HeadInfo();
    h.Names = name;
    h.SerialNo = QStringLiteral("SN-0042");
    h.StationID = QString(); // shows the placeholder
    h.UserID = QStringLiteral("OPERATOR 1");
    h.Interval = 10;
}

void addSample(clsInterval& r, double when, float gas0, float gas4 = 0)
{
    const int32_t n = r.DataCount();
    IntervalSample* s = r.SampleEntry(n);
    s->Datetimes = when;
    s->Value[0] = gas0;
    s->Value[4] = gas4;
    r.setDataCount(n + 1);
}

void addEvent(clsInterval& r, double when, float code)
{
    const int32_t m = r.EventCount();
    IntervalEvent* e = r.EventEntry(m);
    e->Datetimes = when;
    e->Code[0] = code;
    r.setEventCount(m + 1);
}

// An interval trend whose name needs quoting under "," separation, whose gas
// has a ratio (units follow the range events), with an over-range value, a
// value code, warning and range events and a sample in the second of an event.
void fillInterval(clsInterval& r)
{
    setIds(r, QStringLiteral("Tank \"A\", north"));
    r.HeadInfo().Dates = at(9, 0, 0);
    r.HeadInfo().Last = at(9, 1, 0);
    setGas(r, QStringLiteral("HC"), 100, 1, QStringLiteral("%LEL"));
    GasInfoRecord& g = r.GasSlot(0);
    g.Avr = 12.25f;
    g.Max = 105;
    g.MaxDate = at(9, 0, 20);
    g.Warning = 10;
    g.Alarm = 20;
    g.Ratio = 1;
    g.Enable = true;
    addSample(r, at(9, 0, 0), 12.5f);
    addSample(r, at(9, 0, 10), 105);  // OVER
    addEvent(r, at(9, 0, 10), -103);  // same second: after the sample
    addSample(r, at(9, 0, 20), -101); // "-----"
    addEvent(r, at(9, 0, 25), -174);  // range: ppm
    addSample(r, at(9, 0, 30), 40);
    addEvent(r, at(9, 0, 35), -175);  // range: vol%
    addSample(r, at(9, 0, 40), 3);
    addEvent(r, at(9, 0, 45), -173);  // range: %LEL again
    addSample(r, at(9, 0, 50), 0);
    addEvent(r, at(9, 0, 55), -104);
}

void fillAlarm(clsAlarm& r)
{
    setIds(r, QStringLiteral("al0007"));
    r.HeadInfo().Dates = at(10, 0, 2);
    setGas(r, QStringLiteral("CO"), 500, 0, QStringLiteral("ppm"));
    GasInfoRecord& g = r.GasSlot(0);
    g.Enable = true;
    g.Warning = 25;
    g.Alarm = 50;
    g.Ratio = 0;
    const float values[] = { 3, 26, -104, 600 };
    r.setDataCount(4);
    for (int16_t i = 0; i < 4; ++i) {
        r.setDateTimes(i, at(10, 0, i));
        r.setValue(0, i, values[i]);
    }
}

// Stores a calibration (3) or bump-test (10) history and reloads it into r,
// so DataCount is the count of the rows read, newest first.
void fillHistory(clsHistory& r, int type, int32_t seqNo)
{
    {
        DbConnection conn;
        auto exec = [&](const QString& sql, const QVariantList& values) {
            QSqlQuery q(conn.db());
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << qPrintable(sql);
        };
        exec("Insert Into Log_Head (SeqNo, Types, SerialNo, StationID, UserID, Dates, Gas1Name, Gas1Full, Gas1Point,"
             " Gas1Unit, Gas1Enable) Values (?, ?, 'SN-0042', '', 'OPERATOR 1', '2026-05-14 11:30:00', 'O2', 25, 1, 'vol%', -1)",
            { seqNo, type });
        const QString table = type == 3 ? "cHistory" : "Bump";
        const QString judgeCol = type == 3 ? "" : ", Gas1Judge";
        const QVariantList before { 20.9, -101, 19 };
        const QVariantList after { 20.9, 30, 18.5 };
        const QVariantList judge { 2, 1, 0 };
        for (int i = 0; i < 3; ++i) {
            QVariantList values { seqNo * 10 + i, seqNo, QStringLiteral("2026-05-14 0%1:15:00").arg(8 - i), before[i], after[i] };
            if (type != 3)
                values << judge[i];
            exec("Insert Into " + table + " (SeqNo, RelNo, Dates, Gas1Name, Gas1Unit, Gas1Point, Gas1Before, Gas1After"
                    + judgeCol + ") Values (?, ?, ?, 'O2', 'vol%', 1, ?, ?" + (type == 3 ? "" : ", ?") + ")",
                values);
        }
    }
    r.ClearDatas();
    r.setSeqNo(seqNo);
    ASSERT_TRUE(r.ReLoad()) << qPrintable(r.LastError());
    ASSERT_EQ(r.DataCount(), 3);
}

void fillSnapShot(clsSnapShot& r)
{
    setIds(r, QStringLiteral("ss0003"));
    r.HeadInfo().Dates = at(12, 0, 0);
    setGas(r, QStringLiteral("H2S"), 30, 1, QStringLiteral("ppm"));
    r.setGasValue(0, 5.5f);
    r.setGasEvent(0, 0, 2); // alarm flag
}

void fillLeak(clsLeak& r)
{
    setIds(r, QStringLiteral("lk0001"));
    r.setGasBaseInfo(4, VariantFromOle(at(7, 0, 0)));
    r.setGasBaseInfo(5, VariantFromOle(at(17, 0, 0)));
    setGas(r, QStringLiteral("HC"), 100, 1, QStringLiteral("%LEL"));
    const float values[] = { 12.5f, 120, -104 };
    r.setLeakCount(3);
    for (int i = 0; i < 3; ++i) {
        LeakRow* row = r.RowEntry(i);
        row->Dates = at(8 + i, 0, 0);
        row->Mode = QStringLiteral("LC");
        row->UserID = QStringLiteral("U%1").arg(i + 1);
        row->StationID = QStringLiteral("ST,%1").arg(i + 1); // needs quoting under ","
        row->Gas[0].FullScale = 100;
        row->Gas[0].Point = 1;
        row->Gas[0].Value = values[i];
    }
}

// Stores the Log_Head row and detail rows of an event log; its SeqNo.
int32_t storeEventLog(TestDatabase& db, int type, int32_t seqNo)
{
    DbConnection conn;
    QSqlQuery q(conn.db());
    q.prepare("Insert Into Log_Head (SeqNo, Types, SerialNo, StationID, UserID, Dates) Values (?, ?, ?, ?, ?, ?)");
    for (const QVariant& v : QVariantList { seqNo, type, "SN-0042", "----------------", "OPERATOR, 1", "2026-05-14 12:00:00" })
        q.addBindValue(v);
    EXPECT_TRUE(q.exec());
    auto exec = [&](const QString& sql, const QVariantList& values) {
        QSqlQuery r(conn.db());
        r.prepare(sql);
        for (const QVariant& v : values)
            r.addBindValue(v);
        EXPECT_TRUE(r.exec()) << qPrintable(sql);
    };
    const QString table = type == 5 ? "Alarm_Event" : "Trouble_Event";
    switch (type) {
    case 5:
    case 6:
        exec("Insert Into " + table + " (SeqNo, RelNo, GasNo, GasName, Alarm_Type, Dates) Values (1, ?, 1, 'CO', -104, '2026-05-14 09:00:00')", { seqNo });
        exec("Insert Into " + table + " (SeqNo, RelNo, GasNo, GasName, Alarm_Type, Dates) Values (2, ?, 0, ?, -132, '2026-05-14 10:00:00')",
            { seqNo, type == 6 ? "Body" : "HC" });
        exec("Insert Into " + table + " (SeqNo, RelNo, GasNo, GasName, Alarm_Type, Dates) Values (3, ?, 0, 'HC', -101, '2026-05-13 10:00:00')", { seqNo });
        break;
    case 7:
        exec("Insert Into Power_Event (SeqNo, RelNo, LogCnt, Dates, Power_Type) Values (1, ?, 1, '2026-05-14 07:00:00', -1)", { seqNo });
        exec("Insert Into Power_Event (SeqNo, RelNo, LogCnt, Dates, Power_Type) Values (2, ?, 2, '2026-05-14 17:00:00', 0)", { seqNo });
        break;
    case 8:
        exec("Create Table SensorHistory (SeqNo Integer Primary Key, RelNo Integer, Dates Date, SensorNo Integer, GasName Varchar(20), FullScale Float)", {});
        exec("Insert Into SensorHistory (SeqNo, RelNo, Dates, SensorNo, GasName, FullScale) Values (1, ?, '2026-05-01 08:00:00', 3, 'CH4', 100)", { seqNo });
        break;
    }
    (void)db;
    return seqNo;
}

class LogExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    // Compares with tests/data/export/<name>.txt (or rewrites it).
    static void golden(const QString& name, const QByteArray& actual)
    {
        const QString path = TestSourceDir() + "/data/export/" + name + ".txt";
        if (qEnvironmentVariableIsSet("ZD_UPDATE_GOLDEN")) {
            QDir().mkpath(TestSourceDir() + "/data/export");
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(actual);
            return;
        }
        const QByteArray expected = ReadAll(path);
        ASSERT_FALSE(expected.isEmpty()) << qPrintable(path);
        EXPECT_EQ(actual, expected) << qPrintable(name) << "\n" << actual.toStdString();
    }

    // The file the Export command writes: the device for kinds 1 and 9, the
    // returned text and one line end for the others.
    static QByteArray run(LogExport& ex, int filterIndex)
    {
        ex.FilterIndex = filterIndex;
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        const QString sep = filterIndex == 2 ? QStringLiteral("\t") : QStringLiteral(",");
        const bool direct = ex.Selection.type == 1 || ex.Selection.type == 9;
        const QString text = ex.ExportLogData(sep, direct ? &buf : nullptr);
        EXPECT_FALSE(ex.Failed()) << qPrintable(ex.ErrorText());
        if (!direct)
            buf.write((text + "\r\n").toUtf8());
        return buf.data();
    }

    void allFilters(LogExport& ex, const QString& name)
    {
        for (int index : { 1, 2, 4 })
            golden(QStringLiteral("%1-f%2").arg(name).arg(index), run(ex, index));
    }

    QLocale m_savedLocale;
};

TEST_F(LogExportTest, IntervalTrendAndBarHole)
{
    clsInterval r;
    fillInterval(r);
    LogExport ex;
    ex.Interval = &r;
    ex.Selection.type = 1;
    int yields = 0;
    ex.Yield = [&](int64_t, int64_t) { return ++yields > 0; };
    allFilters(ex, "interval");
    ex.DebugMode = true;
    golden("interval-debug-f1", run(ex, 1));
    golden("interval-debug-f4", run(ex, 4));
    ex.DebugMode = false;

    ex.Selection.type = 9;
    allFilters(ex, "barhole");
}

// A filled log of each kind the export reads from its object, handed to it
// (the history, which stores rows, is filled by the test).
struct FilledLogs {
    clsInterval interval;
    clsAlarm alarm;
    clsHistory history;
    clsSnapShot snap;
    clsLeak leak;
    explicit FilledLogs(LogExport& ex)
    {
        fillInterval(interval);
        fillAlarm(alarm);
        fillSnapShot(snap);
        fillLeak(leak);
        ex.Interval = &interval;
        ex.Alarm = &alarm;
        ex.History = &history;
        ex.SnapShot = &snap;
        ex.Leak = &leak;
    }
};

TEST_F(LogExportTest, TheOtherKinds)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    LogExport ex;
    FilledLogs logs(ex);
    clsHistory& history = logs.history;
    const struct {
        int kind;
        const char* name;
    } kinds[] = { { 2, "alarm" }, { 3, "calhistory" }, { 10, "bump" }, { 11, "snapshot" }, { 13, "leak" } };
    for (const auto& k : kinds) {
        ex.Selection.type = k.kind;
        if (k.kind == 3 || k.kind == 10)
            fillHistory(history, k.kind, k.kind);
        allFilters(ex, k.name);
    }
}

TEST_F(LogExportTest, EventKindsFromTheDatabase)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    LogExport ex;
    const struct {
        int kind;
        const char* name;
    } kinds[] = { { 5, "alarmevents" }, { 6, "troubleevents" }, { 7, "powerevents" }, { 8, "sensorhistory" } };
    int32_t seqNo = 40000; // above 16 bits: the detail key is 32-bit
    for (const auto& k : kinds) {
        ex.Selection.type = k.kind;
        ex.Selection.seqNo = storeEventLog(db, k.kind, ++seqNo);
        allFilters(ex, k.name);
    }
}

// In a Japanese session the title line and the event headings are Japanese
// but for the instrument's model name.
TEST_F(LogExportTest, AJapaneseSessionWritesJapaneseTitlesAndHeadings)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    LogExport ex;
    FilledLogs logs(ex);
    fillHistory(logs.history, 3, 3);
    const auto japanese = [](const QString& text) {
        const QString rest = QString(text).remove(QStringLiteral("ZD-4400")).remove(QStringLiteral("ZD-4600"));
        return !rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))
            && rest.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]")));
    };
    SetCurrentLanguage(Language::Japanese);
    int32_t seqNo = 40000;
    for (const int kind : { 1, 9, 2, 3, 11, 13, 5, 6, 7, 8 }) {
        SCOPED_TRACE(kind);
        ex.Selection.type = kind;
        if (kind >= 5 && kind <= 8)
            ex.Selection.seqNo = storeEventLog(db, kind, ++seqNo);
        const QStringList lines = QString::fromUtf8(run(ex, 1)).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(japanese(lines.value(0))) << lines.value(0).toStdString();
        if (kind >= 5 && kind <= 8) {
            const QString headings = lines.filter(QRegularExpression(QStringLiteral("^No,"))).value(0);
            for (const QString& h : headings.split(u',').mid(2))
                EXPECT_TRUE(japanese(h)) << headings.toStdString();
        }
    }
    SetCurrentLanguage(Language::English);
}

// Shapes the golden files show, checked by name so a regenerated file that
// lost one of them fails here too.
TEST_F(LogExportTest, LineShapes)
{
    clsInterval r;
    fillInterval(r);
    LogExport ex;
    ex.Interval = &r;
    ex.Selection.type = 1;
    const QByteArray comma = run(ex, 1);
    // Value and unit in one cell; the name with quote and comma as one quoted cell.
    EXPECT_TRUE(comma.contains("\r\n1,2026/05/14 09:00:00,12.5 %LEL\r\n"));
    EXPECT_TRUE(comma.contains("Name,\"Tank \"\"A\"\", north\"\r\n"));
    // After -174 the unit is ppm, after -175 vol%, after -173 %LEL; range
    // events have no line and the numbers run on.
    EXPECT_TRUE(comma.contains("\r\n5,2026/05/14 09:00:30,40.0 ppm\r\n6,2026/05/14 09:00:40,3.0 vol%\r\n"
                               "7,2026/05/14 09:00:50,0.0 %LEL\r\n8,2026/05/14 09:00:55,ALARM\r\n"));
    // The sample of the same second comes before the event.
    EXPECT_TRUE(comma.contains("2,2026/05/14 09:00:10,OVER\r\n3,2026/05/14 09:00:10,WARNING\r\n"));
    const QByteArray tab = run(ex, 2);
    // Under TAB the comma needs no quotes, but the quote marks still do.
    EXPECT_TRUE(tab.contains("Name\t\"Tank \"\"A\"\", north\"\r\n"));
    EXPECT_TRUE(tab.contains("\r\n1\t2026/05/14 09:00:00\t12.5 %LEL\r\n"));
    const QByteArray unitCell = run(ex, 4);
    EXPECT_TRUE(unitCell.contains("\r\n1,2026/05/14 09:00:00,12.5, %LEL\r\n2,2026/05/14 09:00:10,OVER,\r\n"
                                  "3,2026/05/14 09:00:10,,WARNING\r\n"));
    ex.DebugMode = true;
    EXPECT_TRUE(run(ex, 1).contains("\r\n5,2026/05/14 09:00:25,ppm\r\n"));

    // A gas without ratio: a blank and its unit.
    r.GasSlot(0).Ratio = 0;
    r.GasSlot(0).Unit = QStringLiteral("ppm");
    EXPECT_TRUE(run(ex, 1).contains("\r\n1,2026/05/14 09:00:00,12.5 ppm\r\n"));
    // A log without its closing summary (a gas Max of -101, a cleared Last
    // date), still recording or stored up to a record that could not be
    // read: its statistics are "-----", but its alarm points are the gas's
    // own and written as the summary and the printout show them.
    r.GasSlot(0).Max = kNoValue;
    r.HeadInfo().Last = kClearedDate;
    for (const bool partial : { false, true }) {
        if (partial)
            r.setPartial();
        const QByteArray off = run(ex, 1);
        EXPECT_TRUE(off.contains("HC(100.0ppm),-----,-----,-----,10.0 ppm,20.0 ppm,\r\n\r\nNo,")) << off.toStdString();
        // no end: the start alone, without a dangling "to"
        EXPECT_TRUE(off.contains("Sampling Date/Time,2026/05/14 09:00:00\r\n"));
    }

    // The alarm trend's statistics line ends with two separators, the header follows.
    clsAlarm alarm;
    fillAlarm(alarm);
    ex.Alarm = &alarm;
    ex.Selection.type = 2;
    EXPECT_TRUE(run(ex, 1).contains("CO(500ppm),25 ppm,50 ppm,,\r\nNo,Date/Time,CO(500ppm)\r\n"));

    // A snapshot text ends with a separator and no line end; the file with one.
    clsSnapShot snap;
    fillSnapShot(snap);
    ex.SnapShot = &snap;
    ex.Selection.type = 11;
    const QString snapText = ex.ExportLogData(",", nullptr);
    EXPECT_TRUE(snapText.endsWith(",5.5,ALARM,")) << qPrintable(snapText);

    // A bar hole ends with two empty lines.
    ex.Selection.type = 9;
    EXPECT_TRUE(run(ex, 1).endsWith(",\r\n\r\n\r\n"));

    // A kind without a layout: an empty text.
    ex.Selection.type = 4;
    EXPECT_EQ(ex.ExportLogData(",", nullptr), QString());
}

TEST_F(LogExportTest, DecimalCommaIsQuotedOnlyUnderCommaSeparation)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    clsInterval r;
    fillInterval(r);
    LogExport ex;
    ex.Interval = &r;
    ex.Selection.type = 1;
    EXPECT_TRUE(run(ex, 1).contains("\r\n1,2026/05/14 09:00:00,\"12,5 %LEL\"\r\n"));
    EXPECT_TRUE(run(ex, 2).contains("\r\n1\t2026/05/14 09:00:00\t12,5 %LEL\r\n"));
}

TEST(LogExportCells, QuotedOnlyWhenNeeded)
{
    const struct {
        const char* cell;
        char sep;
        const char* out;
    } cases[] = {
        { "plain", ',', "plain" },
        { "", ',', "" },
        { "a,b", ',', "\"a,b\"" },
        { "a,b", '\t', "a,b" },
        { "a\tb", '\t', "\"a\tb\"" },
        { "say \"hi\"", '\t', "\"say \"\"hi\"\"\"" },
        { "two\r\nlines", ',', "\"two\r\nlines\"" },
        { "lf\nonly", '\t', "\"lf\nonly\"" },
        { " 12.5 %LEL", ',', " 12.5 %LEL" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportCell(QString::fromUtf8(c.cell), QChar(c.sep)), QString::fromUtf8(c.out)) << c.cell;
}

TEST_F(LogExportTest, FailuresAreReported)
{
    // A device that refuses the write: nothing but the failure comes back.
    clsInterval r;
    fillInterval(r);
    LogExport ex;
    ex.Interval = &r;
    ex.Selection.type = 1;
    QBuffer closed;
    EXPECT_EQ(ex.ExportLogData(",", &closed), QString());
    EXPECT_TRUE(ex.Failed());

    // An event log whose Log_Head row is missing.
    TestDatabase db;
    ex.Selection.type = 5;
    ex.Selection.seqNo = 7;
    EXPECT_EQ(ex.ExportLogData(",", nullptr), QString());
    EXPECT_TRUE(ex.Failed());

    // Sensor history without its table, and an event log without rows: the
    // text ends with the header line.
    storeEventLog(db, 7, 7);
    ex.Selection.type = 8;
    const QString text = ex.ExportLogData(",", nullptr);
    EXPECT_FALSE(ex.Failed());
    EXPECT_TRUE(text.endsWith("\r\nNo,Date/Time,SensorNO,Gas,FullScale\r\n")) << qPrintable(text);
}

} // namespace
