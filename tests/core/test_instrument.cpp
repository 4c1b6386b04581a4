/*
 * Checks what an instrument object holds when new, what its setters store and which change flags
 * they raise, and what the clearing calls undo. A table of setter and flag pairs drives most of
 * the flag checks, each pair run against fresh objects. Flags fall into two groups: those that
 * SetChangeFlags reaches and a few that keep their state through it and through the clearing
 * calls. The user password's default comes from a global setting read during construction. The
 * last test checks the bounds of the gas table look-up.
 */
#include "GasTable.h"
#include "clsInstrument.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Cleared or blank identifiers read as dashes, not as empty text: 20 for the two serial numbers,
// 16 for station and user identifiers and their lists.
const QString Dash16(16, QLatin1Char('-'));
const QString Dash20(20, QLatin1Char('-'));

// Joins a setter with the flag it should raise, so that the tests can loop over members that have
// different types.
struct FlaggedSetting {
    const char* name;
    std::function<void(clsInstrument&)> set; // sets the value the member already holds
    std::function<bool(const clsInstrument&)> flag;
};

// Each setter is given the value the member already holds: the flag must rise anyway.
std::vector<FlaggedSetting> flaggedSettings()
{
// ROW(HcMode, Change_HCMode) becomes the name "HcMode", a call of setHcMode with the current
// HcMode(), and a read of Change_HCMode(). The flag is a separate argument because its spelling
// can differ from the member's. The name is also compared as text in
// SetChangeFlagsCoversItsListOnly, so a renamed row may need a change there.
#define ROW(Member, Flag)                                                                                    \
    FlaggedSetting                                                                                           \
    {                                                                                                        \
        #Member, [](clsInstrument& m) { m.set##Member(m.Member()); },                                        \
            [](const clsInstrument& m) { return m.Flag(); }                                                  \
    }
    // Intervals is left out because its flag rises only when the value changes, which would break
    // the rule these rows share. Indexed members are left out as well, since the lambdas take no
    // index.
    return {
        ROW(SerialNo, Change_SerialNo),
        ROW(DummySerial, Change_DummySerial),
        ROW(StationID, Change_StationID),
        ROW(UserID, Change_UserID),
        ROW(HcMode, Change_HCMode),
        ROW(AlarmMode, Change_AlarmMode),
        ROW(DispCalLimit, Change_DispCalLimit),
        ROW(CalLimit, Change_CalLimit),
        ROW(CalCheck, Change_CalCheck),
        ROW(Confermation, Change_Confermation),
        ROW(LogOverWrite, Change_LogOverWrite),
        ROW(LcdBackLight, Change_LcdBackLight),
        ROW(autoBackLight, Change_autoBackLight),
        ROW(AlarmOnOff, Change_AlarmOnOff),
        ROW(StelTwaOnOff, Change_StelTwaOnOff),
        ROW(BumpFunction, Change_BumpFunction),
        ROW(DispBumpLimit, Change_DispBumpLimit),
        ROW(BumpLimit, Change_BumpLimit),
        ROW(BumpCheck, Change_BumpCheck),
        ROW(BumpTime, Change_BumpTime),
        ROW(BumpThreshold, Change_BumpThreshold),
        ROW(BumpFailAfter, Change_BumpFailAfter),
        ROW(BumpFailCalTime, Change_BumpFailCalTime),
        ROW(LcBhMode, Change_LcBhMode),
        ROW(BhTime, Change_BhTime),
        ROW(LcBuzzer, Change_LcBuzzer),
        ROW(AlarmO2, Change_AlarmO2),
        ROW(AutoZero, Change_AutoZero),
        ROW(DemandZero, Change_DemandZero),
        ROW(UseUserPassword, Change_UseUserPassword),
        ROW(UserPassword2, Change_UserPassword2),
        ROW(SpecType, Change_SpecType),
        ROW(FlowLevel, Change_FlowLevel),
    };
#undef ROW
}

// Flags that SetChangeFlags does not cover.
bool anyUncoveredFlag(const clsInstrument& m)
{
    // The first five have rows in the table above; the two LSData entries take an index and are
    // reached only here. Tests use this to show that none of them rises by itself.
    return m.Change_BumpFunction() || m.Change_DispBumpLimit() || m.Change_BumpLimit() || m.Change_BumpCheck()
        || m.Change_FlowLevel() || m.Change_LSData(0) || m.Change_LSData(1);
}

} // namespace

TEST(Instrument, NewInstanceReadsClearedState)
{
    clsInstrument m;
    EXPECT_EQ(m.SerialNo(), Dash20);
    EXPECT_EQ(m.DummySerial(), Dash20);
    EXPECT_EQ(m.StationID(), Dash16);
    EXPECT_EQ(m.UserID(), Dash16);
    // ASSERT ends the test at the first wrong entry, so a broken default does not print up to 256
    // failures.
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(m.StationList(i), Dash16) << i;
        ASSERT_EQ(m.UserList(i), Dash16) << i;
    }
    EXPECT_EQ(m.CalLimit(), 1);
    EXPECT_EQ(m.AlarmO2(), 1);
    EXPECT_EQ(m.BumpTime(), 2);
    EXPECT_EQ(m.autoBackLight(), 1);
    EXPECT_EQ(m.AlarmOnOff(), 1);
    EXPECT_EQ(m.StelTwaOnOff(), 1);
    EXPECT_EQ(m.BumpThreshold(), 1);
    EXPECT_EQ(m.BumpFailAfter(), 1);
    EXPECT_EQ(m.SpecType(), "0");
    // Compared with the global setting, not with fixed text, because the setting can be changed;
    // only its length of four is fixed here.
    EXPECT_EQ(m.UserPassword2(), UserPassword2Setting);
    EXPECT_EQ(m.UserPassword2().size(), 4);
    EXPECT_EQ(m.Confermation(), 0);
    EXPECT_TRUE(m.SUM().isEmpty());
    EXPECT_TRUE(m.FailLine().isEmpty());
    // Several defaults are not zero, such as BumpTime 2, yet filling them in must leave the flags
    // down, or a new object would look edited.
    for (const auto& row : flaggedSettings())
        EXPECT_FALSE(row.flag(m)) << row.name;
    EXPECT_FALSE(m.Change_Interval());
    EXPECT_FALSE(anyUncoveredFlag(m));
    // Slot 5 and the sensor tables start empty.
    EXPECT_EQ(m.Warning(5), 0.0f);
    EXPECT_EQ(m.LS_elem_vol(1), 0);
    EXPECT_TRUE(m.LI_Name(200).isEmpty());
}

TEST(Instrument, EverySetterRaisesItsFlagEvenForTheSameValue)
{
    // A fresh object for each row keeps a flag raised by an earlier setter out of the count.
    for (const auto& row : flaggedSettings()) {
        clsInstrument m;
        row.set(m);
        EXPECT_TRUE(row.flag(m)) << row.name;
        // Only its own flag.
        int raised = 0;
        // Counts over the whole table, so a setter that also raised another row's flag would give
        // 2 instead of 1.
        for (const auto& other : flaggedSettings())
            raised += other.flag(m) ? 1 : 0;
        EXPECT_EQ(raised, 1) << row.name;
    }
}

TEST(Instrument, SettersWithoutFlagOnlyStore)
{
    clsInstrument m;
    // 70000 does not fit in 16 bits, so reading it back also shows that the number is held in a
    // wider type.
    m.setRomNumber(70000);
    m.setSUM("AB12");
    m.setSysDate(45000.5);
    m.setCommFlags(-1);
    m.setFlowValue(128);
    m.setAdrealValue(1.5f);
    EXPECT_EQ(m.RomNumber(), 70000);
    EXPECT_EQ(m.SUM(), "AB12");
    EXPECT_EQ(m.FlowValue(), 128);
    EXPECT_FALSE(m.Change_Interval());
    for (const auto& row : flaggedSettings())
        EXPECT_FALSE(row.flag(m)) << row.name;
}

TEST(Instrument, IntervalsRaisesItsFlagOnlyOnChange)
{
    clsInstrument m;
    m.setIntervals(0); // the stored value
    EXPECT_FALSE(m.Change_Interval());
    m.setIntervals(60);
    EXPECT_EQ(m.Intervals(), 60);
    EXPECT_TRUE(m.Change_Interval());
    // Equal value: the flag keeps whatever it holds, raised or lowered.
    m.setIntervals(60);
    EXPECT_TRUE(m.Change_Interval());
    // Lowers the flag by hand while 60 stays stored. Setting 60 again leaves it down, which shows
    // that the setter compares with the stored value and does not look at the flag.
    m.setChange_Interval(false);
    m.setIntervals(60);
    EXPECT_FALSE(m.Change_Interval());
}

// Outer blanks are cut and inner ones kept, so " ST A " becomes "ST A". When nothing is left, the
// member's dashes are stored: 20 for a serial number, 16 for a station or user.
TEST(Instrument, IdentifiersPassThroughFormatIdText)
{
    struct Case {
        // Pointers to member functions let one loop call different setters and getters, which
        // works only because they share these exact signatures.
        void (clsInstrument::*set)(const QString&);
        QString (clsInstrument::*get)() const;
        QString input;
        QString expected;
    } cases[] = {
        {&clsInstrument::setSerialNo, &clsInstrument::SerialNo, "  SN123  ", "SN123"},
        {&clsInstrument::setSerialNo, &clsInstrument::SerialNo, "   ", Dash20},
        {&clsInstrument::setDummySerial, &clsInstrument::DummySerial, "", Dash20},
        {&clsInstrument::setStationID, &clsInstrument::StationID, "", Dash16},
        {&clsInstrument::setStationID, &clsInstrument::StationID, " ST A ", "ST A"},
        {&clsInstrument::setUserID, &clsInstrument::UserID, "  ", Dash16},
    };
    for (const auto& c : cases) {
        clsInstrument m;
        (m.*c.set)(c.input);
        EXPECT_EQ((m.*c.get)(), c.expected) << c.input.toStdString();
    }
    clsInstrument m;
    // On a new object the blank text becomes the same dashes that are already stored, and the flag
    // rises all the same.
    m.setSerialNo("   ");
    EXPECT_TRUE(m.Change_SerialNo());
}

// Unlike setStationID, the list setters neither trim nor replace: blanks around "Site 5" survive
// and an empty text stays empty.
TEST(Instrument, ListsStoreUnchangedAndGuardTheirIndex)
{
    clsInstrument m;
    m.setStationList(5, "  Site 5 ");
    EXPECT_EQ(m.StationList(5), "  Site 5 ");
    EXPECT_TRUE(m.Change_StationList(5));
    EXPECT_FALSE(m.Change_StationList(4));
    // 127 is the last valid index. The empty text differs from the 16 dashes of a cleared entry,
    // and the raised flag confirms that the write was taken.
    m.setUserList(127, "");
    EXPECT_EQ(m.UserList(127), "");
    EXPECT_TRUE(m.Change_UserList(127));

    // Indexes outside 0 to 127 are ignored on writing and give empty text or false on reading.
    // Setting the flag directly is guarded in the same way as setting the text.
    for (int i : {-1, 128, 129, 200, 70000}) {
        m.setStationList(i, "X");
        m.setUserList(i, "X");
        m.setChange_StationList(i, true);
        m.setChange_UserList(i, true);
        EXPECT_TRUE(m.StationList(i).isEmpty()) << i;
        EXPECT_TRUE(m.UserList(i).isEmpty()) << i;
        EXPECT_FALSE(m.Change_StationList(i)) << i;
        EXPECT_FALSE(m.Change_UserList(i)) << i;
    }
}

TEST(Instrument, SetChangeFlagsCoversItsListOnly)
{
    clsInstrument m;
    m.SetChangeFlags(true);
    for (const auto& row : flaggedSettings()) {
        // Copied into a std::string so that == compares characters; on the bare const char* it
        // would compare addresses.
        const std::string n = row.name;
        const bool uncovered = n == "BumpFunction" || n == "DispBumpLimit" || n == "BumpLimit"
            || n == "BumpCheck" || n == "FlowLevel";
        // Checks both directions: a covered flag must have risen and an uncovered one must have
        // stayed down.
        EXPECT_EQ(row.flag(m), !uncovered) << n;
    }
    EXPECT_TRUE(m.Change_Interval());
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(m.Change_StationList(i));
        ASSERT_TRUE(m.Change_UserList(i));
    }
    for (int ch = 0; ch < 5; ++ch) {
        EXPECT_TRUE(m.Change_GasPoint(ch) && m.Change_GasEnable(ch) && m.Change_Warn(ch) && m.Change_Alarm(ch)
            && m.Change_Stel(ch) && m.Change_Twa(ch) && m.Change_AutoCal(ch) && m.Change_Zero(ch)
            && m.Change_OverScale(ch))
            << ch;
    }
    EXPECT_FALSE(anyUncoveredFlag(m));

    // Lowers what the call above raised. The uncovered flags are down too, but only because
    // nothing in this test raised them.
    m.ClearChangeFlags();
    for (const auto& row : flaggedSettings())
        EXPECT_FALSE(row.flag(m)) << row.name;
    EXPECT_FALSE(m.Change_GasPoint(0));
}

// Raises the flags outside the common list through their setters, then runs both clearing calls
// before looking, so the flags must outlast the two together.
TEST(Instrument, UncoveredFlagsSurviveClearChangeFlagsAndClearDatas)
{
    clsInstrument m;
    m.setBumpFunction(1);
    m.setDispBumpLimit(1);
    m.setBumpLimit(30);
    m.setBumpCheck(1);
    m.setFlowLevel(100000);
    // Any LS_ setter would do here, as it marks its whole entry as changed; entry 0 is left alone
    // for comparison.
    m.setLS_Unit(1, "ppm");
    m.setWarning(5, 3.0f);
    m.setAlarm(5, 4.0f);
    m.setStel(5, 5.0f);
    m.setTwa(5, 6.0f);
    m.ClearChangeFlags();
    m.ClearDatas();
    EXPECT_TRUE(m.Change_BumpFunction());
    EXPECT_TRUE(m.Change_DispBumpLimit());
    EXPECT_TRUE(m.Change_BumpLimit());
    EXPECT_TRUE(m.Change_BumpCheck());
    EXPECT_TRUE(m.Change_FlowLevel());
    EXPECT_TRUE(m.Change_LSData(1));
    EXPECT_FALSE(m.Change_LSData(0));
    // Slot 5 keeps its values.
    EXPECT_EQ(m.Warning(5), 3.0f);
    EXPECT_EQ(m.Twa(5), 6.0f);
}

// Values are chosen to differ from the cleared state, so a member that ClearDatas missed would
// show. AlarmO2 and autoBackLight are therefore set to 0, because they clear to 1.
TEST(Instrument, ClearDatasResetsWhatItCoversAndKeepsTheRest)
{
    clsInstrument m;
    m.setMessageString("msg");
    m.setCommFlags(-1);
    m.setSerialNo("SN1");
    m.setDummySerial("D1");
    m.setStationID("ST1");
    m.setUserID("U1");
    m.setRomNumber(7);
    m.setSysDate(45000.25);
    m.setSysDateOffset(0.5);
    m.setHcMode(2);
    m.setIntervals(30);
    m.setCalLimit(90);
    m.setAlarmO2(0);
    m.setBumpTime(3);
    m.setautoBackLight(0);
    m.setBumpThreshold(4);
    m.setUserPassword2("9876");
    m.setSpecType("1");
    m.setStationList(0, "Home");
    m.setUserList(3, "Bob");
    // Kept by ClearDatas.
    m.setSUM("SUMX");
    m.setFailLine("HC,R");
    m.setConfermation(5);
    m.setFlowLevel(40000);
    m.setFlowValue(128);
    m.setBumpFunction(1);
    m.setDispBumpLimit(1);
    m.setBumpLimit(30);
    m.setBumpCheck(2);
    m.setAnalogValue(8, -5);
    m.setLimitValue(5, 2.5f);
    m.setAdrealValue(3.5f);
    m.setLI_Name(200, "LIB");
    m.setLS_elem_vol(0, 100000);

    // Must reset values and lower their flags in one call: the setters above raised the flags for
    // StationID, Intervals and StationList(0), which are expected down below.
    m.ClearDatas();

    EXPECT_TRUE(m.MessageString().isEmpty());
    EXPECT_EQ(m.CommFlags(), 0);
    EXPECT_EQ(m.SerialNo(), Dash20);
    EXPECT_EQ(m.DummySerial(), Dash20);
    EXPECT_EQ(m.UserID(), Dash16);
    // Entry 0 held "Home" and StationID held "ST1"; after clearing they have to agree with each
    // other as well as be dashes.
    EXPECT_EQ(m.StationID(), m.StationList(0));
    EXPECT_EQ(m.StationID(), Dash16);
    EXPECT_EQ(m.UserList(3), Dash16);
    EXPECT_EQ(m.RomNumber(), 0);
    EXPECT_EQ(m.SysDate(), 0.0);
    EXPECT_EQ(m.SysDateOffset(), 0.0);
    EXPECT_EQ(m.HcMode(), 0);
    EXPECT_EQ(m.Intervals(), 0);
    EXPECT_EQ(m.CalLimit(), 1);
    EXPECT_EQ(m.AlarmO2(), 1);
    EXPECT_EQ(m.BumpTime(), 2);
    EXPECT_EQ(m.autoBackLight(), 1);
    EXPECT_EQ(m.BumpThreshold(), 1);
    EXPECT_EQ(m.UserPassword2(), UserPassword2Setting);
    EXPECT_EQ(m.SpecType(), "0");
    EXPECT_FALSE(m.Change_StationID());
    EXPECT_FALSE(m.Change_Interval());
    EXPECT_FALSE(m.Change_StationList(0));

    // From here on the values must be the ones set above. Code that reuses an object after
    // ClearDatas has to overwrite these itself if it needs them fresh.
    EXPECT_EQ(m.SUM(), "SUMX");
    EXPECT_EQ(m.FailLine(), "HC,R");
    EXPECT_EQ(m.Confermation(), 5);
    EXPECT_EQ(m.FlowLevel(), 40000);
    EXPECT_EQ(m.FlowValue(), 128);
    EXPECT_EQ(m.BumpFunction(), 1);
    EXPECT_EQ(m.DispBumpLimit(), 1);
    EXPECT_EQ(m.BumpLimit(), 30);
    EXPECT_EQ(m.BumpCheck(), 2);
    EXPECT_EQ(m.AnalogValue(8), -5);
    EXPECT_EQ(m.LimitValue(5), 2.5f);
    EXPECT_EQ(m.AdrealValue(), 3.5f);
    EXPECT_EQ(m.LI_Name(200), "LIB");
    EXPECT_EQ(m.LS_elem_vol(0), 100000);
}

TEST(Instrument, DefaultUserPasswordIsASetting)
{
    // The setting is global, so it is saved and put back for the tests that follow. EXPECT does
    // not leave the function on failure, so the restoring line is still reached; ASSERT here would
    // skip it.
    const QString saved = UserPassword2Setting;
    UserPassword2Setting = "4321";
    // Created after the setting was changed, because the default is taken over when the object is
    // built.
    clsInstrument m;
    EXPECT_EQ(m.UserPassword2(), "4321");
    UserPassword2Setting = saved;
}

TEST(Instrument, DefaultInstrumentIsOneSharedInstance)
{
    // Compares addresses, since two separate but equal objects would pass a comparison of values.
    // The second check needs the shared object to be unmodified, so a test that writes to it has
    // to restore it.
    EXPECT_EQ(&DefaultInstrument(), &DefaultInstrument());
    EXPECT_EQ(DefaultInstrument().SerialNo(), Dash20);
}

// Row 0 has columns 0 to 8. A row or column outside the table gives a null pointer, so callers
// have to test the result before using it.
TEST(GasTable, EntriesAreReachedOnlyInsideTheTable)
{
    // Expects the address of the table's own entry, so a pointer to a copy would fail.
    EXPECT_EQ(GasTableAt(0, 0), &GasTable[0][0]);
    EXPECT_EQ(GasTableAt(0, 8), &GasTable[0][8]);
    EXPECT_EQ(GasTableAt(0, 9), nullptr);
    EXPECT_EQ(GasTableAt(1, 0), nullptr);
    EXPECT_EQ(GasTableAt(-1, 0), nullptr);
    EXPECT_EQ(GasTableAt(0, -1), nullptr);
}
