/*
 * Checks how instrument data goes into and out of the database, with each test working on a new
 * one. Tests of storing fill a clsInstrument, save it through HistoryUpdate or StoreLatestHistory
 * and read the raw columns back with SQL. Tests of reading go the other way: they insert raw rows
 * and then call LoadDatabase or GetPowerOnPeriod. Two tests finish by pointing the global
 * DatabasePath at a file that does not exist, which has to come after the checks that need the
 * real database.
 */
#include "Database.h"
#include "DateFormat.h"
#include "Globals.h"
#include "LatestHistory.h"
#include "OleDate.h"
#include "PowerOnPeriod.h"
#include "StoredInstrument.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "clsInstrument.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A date that cannot be converted marks the test as failed but does not stop it; the caller then
// goes on with whatever is in out, which starts as 0.
double Ole(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    double out = 0;
    EXPECT_TRUE(DateSerialOle(y, mo, d, h, mi, s, out));
    return out;
}

// A new database in a temporary folder as DatabasePath.
class DatabaseRecords : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on an open
    // database.
    void SetUp() override { ASSERT_TRUE(db.ok()); }

    // Runs a statement with bound values.
    void Exec(const QString& sql, const QVariantList& values = {})
    {
        DbConnection c;
        ASSERT_TRUE(c.isOpen());
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.prepare(sql)) << S(sql);
        // Values are bound by position, so their order must match the question marks in the
        // statement.
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << S(sql);
    }
    QList<QVariantList> Rows(const QString& sql, const QVariantList& values = {})
    {
        return db.Rows(sql, values);
    }

    TestDatabase db;
};

// Builds an instrument with only channel 0 in use; channels 1 to 4 are blank and disabled. The
// bump function is on, because without it HistoryUpdate leaves the bump table alone. Enabled is
// -1, not 1, and the tests compare with exactly that number.
clsInstrument Instrument(const QString& station, const QString& user, const QString& serial)
{
    clsInstrument inst;
    inst.setStationID(station);
    inst.setUserID(user);
    inst.setSerialNo(serial);
    inst.setCalLimit(180);
    inst.setBumpLimit(30);
    inst.setBumpFunction(1);
    inst.setGasName(0, "CH4");
    inst.setGasUnit(0, "%LEL");
    inst.setGasEnabled(0, -1);
    inst.setGasDesit(0, 0.1f);
    inst.setGasPoint(0, 1);
    inst.setAutoCalib(0, 50.0f);
    inst.setCalibDate(0, Ole(2026, 3, 4, 10, 20, 30));
    inst.setCalibBefore(0, 48.5f);
    inst.setCalibAfter(0, 50.0f);
    inst.setBumpDates(0, Ole(2026, 5, 6, 7, 8, 9));
    inst.setBumpResult(0, 49.0f);
    inst.setBumpConcentration(0, 50.0f);
    for (int i = 1; i < 5; ++i) {
        inst.setGasName(i, "");
        inst.setGasUnit(i, "");
        inst.setGasEnabled(i, 0);
    }
    return inst;
}

} // namespace

TEST_F(DatabaseRecords, HistoryUpdateStoresOneRowPerInstrumentAndTable)
{
    clsInstrument a = Instrument("ST-1", "USER-1", "SN0001");
    a.HistoryUpdate();
    a.setCalibAfter(0, 51.0f);
    a.HistoryUpdate(); // replaces the row, which had the highest number

    auto cal = Rows("Select SeqNo, StationID, UserID, SerialNo, CalLimit, Gas1Name, Gas1Unit, Gas1Enable, "
                    "Gas1Desit, Gas1CalDate, Gas1After, Gas2Name, Gas2Enable, WriteDates From cLatestHist");
    ASSERT_EQ(cal.size(), 1);
    const QVariantList& r = cal.at(0);
    // Still 1 after two stores: the row being replaced does not count when the next number is
    // chosen, so repeated updates do not use up numbers.
    EXPECT_EQ(r.at(0).toInt(), 1);
    EXPECT_EQ(S(r.at(1).toString()), "ST-1");
    EXPECT_EQ(S(r.at(2).toString()), "USER-1");
    EXPECT_EQ(S(r.at(3).toString()), "SN0001");
    EXPECT_EQ(r.at(4).toInt(), 180);
    EXPECT_EQ(S(r.at(5).toString()), "CH4");
    EXPECT_EQ(S(r.at(6).toString()), "%LEL");
    EXPECT_EQ(r.at(7).toInt(), -1);
    // The model holds the float 0.1f, which widened to double is about 0.1000000015. Equality with
    // 0.1 holds only if the short decimal value is stored, not the widened one.
    EXPECT_EQ(r.at(8).toDouble(), 0.1);
    EXPECT_EQ(S(r.at(9).toString()), "2026-03-04 10:20:30");
    EXPECT_EQ(r.at(10).toDouble(), 51.0);
    EXPECT_FALSE(r.at(11).isNull()); // a channel not in use: empty text
    EXPECT_EQ(S(r.at(11).toString()), "");
    EXPECT_EQ(r.at(12).toInt(), 0);
    double written = 0;
    // The value is not known in advance, so the test only requires that it parses as a date.
    EXPECT_TRUE(DbDateFromText(r.at(13).toString(), written));

    auto bump
        = Rows("Select SeqNo, BumpLimit, Gas1BumpDate, Gas1Result, Gas1Concentration From cLatestBumpHist");
    ASSERT_EQ(bump.size(), 1);
    EXPECT_EQ(bump.at(0).at(0).toInt(), 1);
    EXPECT_EQ(bump.at(0).at(1).toInt(), 30);
    EXPECT_EQ(S(bump.at(0).at(2).toString()), "2026-05-06 07:08:09");
    EXPECT_EQ(bump.at(0).at(3).toDouble(), 49.0);
}

TEST_F(DatabaseRecords, HistoryUpdateKeepsQuotedIdsApartFromOtherInstruments)
{
    clsInstrument a = Instrument("ST-1", "USER-1", "SN0001");
    // Pasted into SQL between quotes, this ID would give 'x' OR ''='', which is true for every
    // row, and replacing this instrument's row would then take SN0001 with it. Two rows at the end
    // show that the IDs are compared as plain values.
    clsInstrument evil = Instrument("x' OR ''='", "x' OR ''='", "x' OR ''='");
    a.HistoryUpdate();
    evil.HistoryUpdate();
    evil.HistoryUpdate();

    for (const char* table : { "cLatestHist", "cLatestBumpHist" }) {
        SCOPED_TRACE(table);
        auto rows
            = Rows(QString("Select SeqNo, StationID, UserID, SerialNo From %1 Order By SeqNo").arg(table));
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(S(rows.at(0).at(3).toString()), "SN0001");
        EXPECT_EQ(rows.at(1).at(0).toInt(), 2);
        EXPECT_EQ(S(rows.at(1).at(1).toString()), "x' OR ''='");
        EXPECT_EQ(S(rows.at(1).at(2).toString()), "x' OR ''='");
        EXPECT_EQ(S(rows.at(1).at(3).toString()), "x' OR ''='");
    }
}

TEST_F(DatabaseRecords, HistoryUpdateEdgeCases)
{
    // Empty IDs are stored under the dash placeholders.
    clsInstrument blank = Instrument("", "  ", "");
    blank.HistoryUpdate();
    auto rows = Rows("Select StationID, UserID, SerialNo From cLatestHist");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(S(rows.at(0).at(0).toString()), std::string(16, '-'));
    EXPECT_EQ(S(rows.at(0).at(1).toString()), std::string(16, '-'));
    EXPECT_EQ(S(rows.at(0).at(2).toString()), std::string(20, '-'));

    // Bump-test function off: the bump row stays as it was.
    blank.setBumpResult(0, 1.0f);
    // The result was just changed to 1, so reading 49 below proves that the second update did not
    // touch the bump row.
    blank.setBumpFunction(0);
    blank.HistoryUpdate();
    rows = Rows("Select Gas1Result From cLatestBumpHist");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).at(0).toDouble(), 49.0);

    // A failing store changes nothing: the old row is not lost.
    Exec("Insert Into cLatestHist (SeqNo, SerialNo) Values (2147483647, 'LAST')");
    // The highest number is now 2147483647, the largest signed 32-bit value, so there is no next
    // number and the store must fail.
    QString error;
    EXPECT_FALSE(StoreLatestHistory(blank, &error));
    EXPECT_FALSE(error.isEmpty());
    // Exactly one row: the old one was neither removed nor doubled by the failed attempt.
    EXPECT_EQ(Rows("Select SeqNo From cLatestHist Where SerialNo = ?", { QString(20, '-') }).size(), 1);

    // No database file: nothing stored, no file made.
    DatabasePath = db.path() + "/none/ZD4400.mdb";
    EXPECT_FALSE(StoreLatestHistory(blank));
    EXPECT_FALSE(QFileInfo::exists(DatabasePath));
}

TEST_F(DatabaseRecords, LoadDatabaseFillsTheModelFromTheHeaderRow)
{
    // The row mixes the cases: a NULL station, a serial with spaces around it, a NULL minimum
    // date, a second gas with a blank name and a third whose columns are not given at all.
    Exec(
        "Insert Into Log_Head (SeqNo, UserID, StationID, SerialNo, Interval, Gas1Name, Gas1Desit, Gas1Point, "
        "Gas1Unit, Gas1Full, Gas1Enable, Gas1Max, Gas1Min, Gas1Avr, Gas1MaxDate, Gas1MinDate, Gas2Name, "
        "Gas2Enable) "
        "Values (7, 'U1', NULL, ' SN9 ', 60, 'O2', 0.1, 1, 'vol%', 25, 0, 21.5, 18.25, 20.5, ?, NULL, ' ', "
        "NULL)",
        { DbDate(Ole(2026, 1, 2, 3, 4, 5)) });

    clsInstrument inst;
    inst.setGasName(0, "before");
    // Flags start cleared, so the checks at the end show only what loading does.
    inst.ClearChangeFlags();
    inst.LoadDatabase(8); // no such row
    EXPECT_EQ(S(inst.GasName(0)), "before");

    inst.LoadDatabase(7);
    EXPECT_EQ(S(inst.UserID()), "U1");
    EXPECT_EQ(S(inst.StationID()), std::string(16, '-'));
    EXPECT_EQ(S(inst.SerialNo()), "SN9");
    EXPECT_EQ(inst.Intervals(), 60);
    EXPECT_EQ(S(inst.GasName(0)), "O2");
    EXPECT_EQ(inst.GasDesit(0), 0.1f);
    EXPECT_EQ(inst.GasPoint(0), 1);
    EXPECT_EQ(S(inst.GasUnit(0)), "vol%");
    EXPECT_EQ(inst.GasFullScale(0), 25.0f);
    // A stored 0 stays 0, whereas the NULL of the second gas is read as -1, enabled.
    EXPECT_EQ(inst.GasEnabled(0), 0);
    EXPECT_EQ(inst.LogMax(0), 21.5f);
    EXPECT_EQ(inst.LogMin(0), 18.25f);
    EXPECT_EQ(inst.LogAvr(0), 20.5f);
    EXPECT_DOUBLE_EQ(inst.LogMaxDate(0), Ole(2026, 1, 2, 3, 4, 5));
    // -101 stands for "no value", for dates as well as for readings.
    EXPECT_EQ(inst.LogMinDate(0), -101.0);
    // Empty slots: name "*", enabled, no values.
    EXPECT_EQ(S(inst.GasName(1)), "*");
    EXPECT_EQ(S(inst.GasName(2)), "*");
    EXPECT_EQ(S(inst.GasUnit(2)), " ");
    EXPECT_EQ(inst.GasEnabled(1), -1);
    EXPECT_EQ(inst.LogMax(2), -101.0f);
    // Copied, not set: no change flag raised.
    EXPECT_FALSE(inst.Change_Interval());
    EXPECT_FALSE(inst.Change_GasPoint(0));
    EXPECT_FALSE(inst.Change_GasEnable(0));
    EXPECT_FALSE(inst.Change_SerialNo());
    EXPECT_FALSE(inst.Change_UserID());
    EXPECT_FALSE(inst.Change_StationID());
}

TEST_F(DatabaseRecords, PowerOnPeriodAroundADate)
{
    const QString dashes(20, '-');
    // Events belong to a header through RelNo. Header 3 has the right serial but type 5, so its
    // event at 12:44 must not count, although it is the closest one before 12:45.
    Exec(
        "Insert Into Log_Head (SeqNo, Types, SerialNo) Values (1, 7, 'SN1'), (2, 7, 'OTHER'), (3, 5, 'SN1'), "
        "(4, 7, ?), (5, 7, 'SN2')",
        { dashes });
    struct Event {
        int rel;
        double date;
        bool on;
    };
    int seq = 0;
    for (const Event& e : { Event { 1, Ole(2026, 6, 1, 10), true }, Event { 1, Ole(2026, 6, 1, 11), false },
             Event { 1, Ole(2026, 6, 1, 12), true }, Event { 1, Ole(2026, 6, 1, 12, 30), true },
             Event { 1, Ole(2026, 6, 1, 13), false }, Event { 1, Ole(2026, 6, 1, 14), false },
             Event { 2, Ole(2026, 6, 1, 12, 40), true }, Event { 2, Ole(2026, 6, 1, 12, 50), false },
             Event { 3, Ole(2026, 6, 1, 12, 44), true }, Event { 4, Ole(2026, 6, 1, 8), true },
             Event { 5, Ole(2026, 3, 4, 10), true }, Event { 5, Ole(2026, 4, 5, 10), false } })
        Exec("Insert Into Power_Event (SeqNo, RelNo, LogCnt, Dates, Power_Type) Values (?, ?, 0, ?, ?)",
            { ++seq, e.rel, DbDate(e.date), DbYesNo(e.on) });

    struct Case {
        const char* name;
        QString serial;
        double at, start, end;
    };
    const double at1245 = Ole(2026, 6, 1, 12, 45);
    // Start is the latest "on" before the date and end the earliest "off" after it; a missing one
    // falls back to the date itself. At 9:00 there is no earlier "on", so end stays 9:00 too,
    // despite the "off" at 11:00. In the last case, day-first text would put 04.03. after 03.04.
    // and miss the "on" of 4 March.
    const std::vector<Case> cases = {
        { "latest on, earliest off", "SN1", at1245, Ole(2026, 6, 1, 12, 30), Ole(2026, 6, 1, 13) },
        { "event at the date counts for neither", "SN1", Ole(2026, 6, 1, 12), Ole(2026, 6, 1, 10),
            Ole(2026, 6, 1, 13) },
        { "no on before", "SN1", Ole(2026, 6, 1, 9), Ole(2026, 6, 1, 9), Ole(2026, 6, 1, 9) },
        { "on before, no off after", "SN1", Ole(2026, 6, 1, 15), Ole(2026, 6, 1, 12, 30),
            Ole(2026, 6, 1, 15) },
        { "no events at all", "NONE", at1245, at1245, at1245 },
        { "empty serial is the placeholder", "", Ole(2026, 6, 1, 9), Ole(2026, 6, 1, 8), Ole(2026, 6, 1, 9) },
        { "quote in the serial matches nothing", "SN1' OR ''='", at1245, at1245, at1245 },
        { "dates compare as dates, not day-first text", "SN2", Ole(2026, 4, 3, 12), Ole(2026, 3, 4, 10),
            Ole(2026, 4, 5, 10) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -1 is none of the expected results, so a value left unset would show up.
        double start = -1, end = -1;
        EXPECT_TRUE(GetPowerOnPeriod(c.serial, c.at, start, end));
        EXPECT_DOUBLE_EQ(start, c.start);
        EXPECT_DOUBLE_EQ(end, c.end);
    }

    DatabasePath = db.path() + "/none.mdb";
    double start = -1, end = -1;
    // Even on failure both outputs are set to the date asked for.
    EXPECT_FALSE(GetPowerOnPeriod("SN1", at1245, start, end));
    EXPECT_EQ(start, at1245);
    EXPECT_EQ(end, at1245);
}
