/*
 * Checks the indexed data of an instrument object: gas channels, alarm points, sensor tables and
 * readings. Most channel members go through one table of set, get and flag functions, which the
 * tests run with valid and invalid channels. Two styles of range check are told apart: guarded
 * members silently ignore a bad channel and read as zero or empty, while alarm points, sensor
 * tables and readings report it through a bool. Clearing covers channels 0 to 4 and leaves bump
 * results and log statistics alone.
 */
#include "clsInstrument.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Inst = clsInstrument;

// A guarded channel member: writes a distinct value, reads it back as double.
struct ChannelMember {
    // Printed in failure messages and also used for its "Change_" prefix, which marks rows whose
    // member is itself a flag.
    const char* name;
    // Takes only the channel; the value written is fixed inside the lambda and is not zero, so
    // reading 0.0 afterwards means that nothing was stored.
    std::function<void(Inst&, int)> set;
    std::function<double(const Inst&, int)> get;
    std::function<bool(const Inst&, int)> flag; // null when the member has none
};

std::vector<ChannelMember> guardedMembers()
{
// Expands to two initialisers, the setter and the getter, so a row is filled in the order name,
// set, get, flag. NUM(Ratio, 0.75f) calls setRatio(ch, 0.75f) and reads Ratio(ch) back as a
// double.
#define NUM(Member, Value)                                                                                   \
    [](Inst& m, int ch) { m.set##Member(ch, Value); }, [](const Inst& m, int ch) { return double(m.Member(ch)); }
// Text members share the numeric getter type by reading as 1.0 when filled and 0.0 when empty.
#define TXT(Member)                                                                                          \
    [](Inst& m, int ch) { m.set##Member(ch, QStringLiteral("x")); },                                         \
        [](const Inst& m, int ch) { return m.Member(ch).isEmpty() ? 0.0 : 1.0; }
#define FLAG(Flag) [](const Inst& m, int ch) { return m.Flag(ch); }
    // Flag names do not follow from member names: GasEnabled goes with Change_GasEnable and
    // AutoCalib with Change_AutoCal. Warning, Alarm, Stel and Twa have no row because they accept
    // slot 5 and return a bool; only their flags are listed.
    return {
        {"GasName", TXT(GasName), nullptr},
        {"GasDesit", NUM(GasDesit, 0.5f), nullptr},
        {"GasPoint", NUM(GasPoint, int16_t(2)), FLAG(Change_GasPoint)},
        {"GasUnit", TXT(GasUnit), nullptr},
        {"GasFullScale", NUM(GasFullScale, 100.0f), nullptr},
        {"GasEnabled", NUM(GasEnabled, int16_t(-1)), FLAG(Change_GasEnable)},
        {"CalibDate", NUM(CalibDate, 45000.5), nullptr},
        {"CalibBefore", NUM(CalibBefore, 1.5f), nullptr},
        {"CalibAfter", NUM(CalibAfter, 2.5f), nullptr},
        {"AutoCalib", NUM(AutoCalib, 50.0f), FLAG(Change_AutoCal)},
        {"BumpDates", NUM(BumpDates, 45001.0), nullptr},
        {"BumpResult", NUM(BumpResult, 3.0f), nullptr},
        {"BumpConcentration", NUM(BumpConcentration, 4.0f), nullptr},
        {"Zero", NUM(Zero, int16_t(1)), FLAG(Change_Zero)},
        {"OverScale", NUM(OverScale, int16_t(1)), FLAG(Change_OverScale)},
        {"Ratio", NUM(Ratio, 0.75f), nullptr},
        {"LogMax", NUM(LogMax, 9.0f), nullptr},
        {"LogMin", NUM(LogMin, 8.0f), nullptr},
        {"LogAvr", NUM(LogAvr, 7.0f), nullptr},
        {"LogMaxDate", NUM(LogMaxDate, 45002.0), nullptr},
        {"LogMinDate", NUM(LogMinDate, 45003.0), nullptr},
        {"Change_GasPoint", NUM(Change_GasPoint, true), nullptr},
        {"Change_GasEnable", NUM(Change_GasEnable, true), nullptr},
        {"Change_Warn", NUM(Change_Warn, true), nullptr},
        {"Change_Alarm", NUM(Change_Alarm, true), nullptr},
        {"Change_Stel", NUM(Change_Stel, true), nullptr},
        {"Change_Twa", NUM(Change_Twa, true), nullptr},
        {"Change_AutoCal", NUM(Change_AutoCal, true), nullptr},
        {"Change_Zero", NUM(Change_Zero, true), nullptr},
        {"Change_OverScale", NUM(Change_OverScale, true), nullptr},
    };
#undef NUM
#undef TXT
#undef FLAG
}

// Joins the nine flags of one channel, including the four for alarm points that have no flag
// column in the table above.
bool anyChannelFlag(const Inst& m, int ch)
{
    return m.Change_GasPoint(ch) || m.Change_GasEnable(ch) || m.Change_Warn(ch) || m.Change_Alarm(ch)
        || m.Change_Stel(ch) || m.Change_Twa(ch) || m.Change_AutoCal(ch) || m.Change_Zero(ch)
        || m.Change_OverScale(ch);
}

} // namespace

TEST(InstrumentChannels, GuardedMembersTakeChannelsZeroToFourOnly)
{
    for (const auto& member : guardedMembers()) {
        Inst m;
        // 5 is the first channel past the end, and 32768 would turn negative if it were cut to 16
        // bits.
        for (int ch : {-1, 5, 6, 32768}) {
            member.set(m, ch);
            EXPECT_EQ(member.get(m, ch), 0.0) << member.name << " " << ch;
        }
        // A rejected write must not land in a valid channel either, so the flags of channels 0 to
        // 4 are checked before the first valid write.
        for (int ch = 0; ch < 5; ++ch)
            EXPECT_FALSE(anyChannelFlag(m, ch)) << member.name;
        member.set(m, 4);
        EXPECT_NE(member.get(m, 4), 0.0) << member.name;
        // Rows without a flag hold an empty std::function, and calling one would throw.
        if (member.flag)
            EXPECT_TRUE(member.flag(m, 4)) << member.name;
    }
}

TEST(InstrumentChannels, OnlyFlaggedMembersRaiseTheirOwnFlag)
{
    for (const auto& member : guardedMembers()) {
        // The Change_ rows write a flag directly and have no flag function of their own.
        // Change_GasPoint would be counted once through the GasPoint row while the expected count
        // is 0.
        if (QByteArray(member.name).startsWith("Change_"))
            continue;
        Inst m;
        member.set(m, 0);
        int raised = 0;
        for (const auto& other : guardedMembers()) {
            if (other.flag && other.flag(m, 0))
                ++raised;
        }
        EXPECT_EQ(raised, member.flag ? 1 : 0) << member.name;
        // The write went to channel 0, so a flag on channel 1 would mean that the flag was stored
        // under the wrong index.
        EXPECT_FALSE(anyChannelFlag(m, 1)) << member.name;
    }
}

// Runs the same checks on the four alarm points through member pointers. Default arguments do not
// apply through such pointers, so the bool pointer is passed in these calls although m.Warning(5)
// alone compiles elsewhere.
TEST(InstrumentChannels, AlarmPointsTakeSlotsZeroToFiveAndReportRangeErrors)
{
    using Setter = bool (Inst::*)(int, float);
    using Getter = float (Inst::*)(int, bool*) const;
    using Flag = bool (Inst::*)(int) const;
    struct Row {
        const char* name;
        Setter set;
        Getter get;
        Flag flag;
    } rows[] = {
        {"Warning", &Inst::setWarning, &Inst::Warning, &Inst::Change_Warn},
        {"Alarm", &Inst::setAlarm, &Inst::Alarm, &Inst::Change_Alarm},
        {"Stel", &Inst::setStel, &Inst::Stel, &Inst::Change_Stel},
        {"Twa", &Inst::setTwa, &Inst::Twa, &Inst::Change_Twa},
    };
    for (const auto& r : rows) {
        Inst m;
        bool ok = false;
        // The same value still raises the flag.
        const float current = (m.*r.get)(0, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE((m.*r.set)(0, current)) << r.name;
        EXPECT_TRUE((m.*r.flag)(0)) << r.name;

        // Slot 5 takes and returns a value, but the flag accessor accepts only channels 0 to 4 and
        // gives false for it. A caller cannot learn from the flag that slot 5 was written.
        EXPECT_TRUE((m.*r.set)(5, 12.5f)) << r.name;
        EXPECT_EQ((m.*r.get)(5, &ok), 12.5f) << r.name;
        EXPECT_TRUE(ok);
        EXPECT_FALSE((m.*r.flag)(5)) << "slot 5 flags read through the guarded accessor";

        for (int bad : {-1, 6, 100000}) {
            EXPECT_FALSE((m.*r.set)(bad, 1.0f)) << r.name << bad;
            // Set to true beforehand, so the check below passes only if the getter itself writes
            // false.
            ok = true;
            EXPECT_EQ((m.*r.get)(bad, &ok), 0.0f);
            EXPECT_FALSE(ok) << r.name << bad;
        }
    }
}

// Fills the five channels with values unlike the cleared ones, so that both a missed reset and an
// unwanted one would show.
TEST(InstrumentChannels, ClearDatasEmptiesChannelsAndKeepsResultsAndStatistics)
{
    Inst m;
    for (int ch = 0; ch < 5; ++ch) {
        m.setGasName(ch, "CH4");
        m.setGasUnit(ch, "%LEL");
        m.setGasEnabled(ch, -1);
        m.setGasFullScale(ch, 100);
        m.setGasDesit(ch, 1);
        m.setGasPoint(ch, 1);
        m.setWarning(ch, 10);
        m.setAlarm(ch, 50);
        m.setStel(ch, 1);
        m.setTwa(ch, 2);
        m.setAutoCalib(ch, 50);
        m.setCalibBefore(ch, 48);
        m.setCalibAfter(ch, 50);
        m.setRatio(ch, 1.2f);
        m.setCalibDate(ch, 45000);
        m.setZero(ch, 1);
        m.setOverScale(ch, 1);
        m.setBumpDates(ch, 45010);
        m.setBumpResult(ch, 1);
        m.setBumpConcentration(ch, 49);
        m.setLogMax(ch, 70);
        m.setLogMin(ch, 1);
        m.setLogAvr(ch, 20);
        m.setLogMaxDate(ch, 45020);
        m.setLogMinDate(ch, 45021);
    }

    m.ClearDatas();

    // Most numbers clear to -101, while GasDesit, GasEnabled, Zero and OverScale clear to 0 and
    // the texts become empty. The last eight checks are the opposite case: bump and log values
    // must still be those set above.
    for (int ch = 0; ch < 5; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_TRUE(m.GasName(ch).isEmpty());
        EXPECT_TRUE(m.GasUnit(ch).isEmpty());
        EXPECT_EQ(m.GasEnabled(ch), 0);
        EXPECT_EQ(m.GasFullScale(ch), -101.0f);
        EXPECT_EQ(m.GasDesit(ch), 0.0f);
        EXPECT_EQ(m.GasPoint(ch), -101);
        EXPECT_EQ(m.Warning(ch), -101.0f);
        EXPECT_EQ(m.Alarm(ch), -101.0f);
        EXPECT_EQ(m.Stel(ch), -101.0f);
        EXPECT_EQ(m.Twa(ch), -101.0f);
        EXPECT_EQ(m.AutoCalib(ch), -101.0f);
        EXPECT_EQ(m.CalibBefore(ch), -101.0f);
        EXPECT_EQ(m.CalibAfter(ch), -101.0f);
        EXPECT_EQ(m.Ratio(ch), -101.0f);
        EXPECT_EQ(m.CalibDate(ch), -101.0); // 20 September 1899
        EXPECT_EQ(m.Zero(ch), 0);
        EXPECT_EQ(m.OverScale(ch), 0);
        EXPECT_FALSE(anyChannelFlag(m, ch));
        EXPECT_EQ(m.BumpDates(ch), 45010.0);
        EXPECT_EQ(m.BumpResult(ch), 1.0f);
        EXPECT_EQ(m.BumpConcentration(ch), 49.0f);
        EXPECT_EQ(m.LogMax(ch), 70.0f);
        EXPECT_EQ(m.LogMin(ch), 1.0f);
        EXPECT_EQ(m.LogAvr(ch), 20.0f);
        EXPECT_EQ(m.LogMaxDate(ch), 45020.0);
        EXPECT_EQ(m.LogMinDate(ch), 45021.0);
    }
}

// Construction gives channels 0 to 4 the cleared value -101, but slot 5 and the bump results start
// at 0. Channel 7 does not exist and reads as 0.0, which differs from the -101 of a cleared
// channel.
TEST(InstrumentChannels, NewInstanceSlotFiveIsUntouchedByConstruction)
{
    Inst m;
    EXPECT_EQ(m.Warning(5), 0.0f);
    EXPECT_EQ(m.Alarm(5), 0.0f);
    EXPECT_EQ(m.Warning(4), -101.0f);
    EXPECT_EQ(m.BumpResult(0), 0.0f);
    EXPECT_EQ(m.CalibDate(7), 0.0);
}

TEST(InstrumentSensors, TablesCheckTheirIndexAndOnlySettingsRaiseTheFlag)
{
    Inst m;
    bool ok = false;
    // 200 is the last LI_ index, so that table has 201 entries. The setter reports a bad index
    // through its result, the getter through the bool pointer.
    EXPECT_TRUE(m.setLI_Unit(200, "ppm"));
    EXPECT_EQ(m.LI_Unit(200, &ok), "ppm");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(m.setLI_Unit(201, "ppm"));
    EXPECT_TRUE(m.LI_Unit(201, &ok).isEmpty());
    EXPECT_FALSE(ok);
    // Writing to the LI_ table has no effect on the change flags, which belong to the two LS_
    // entries.
    EXPECT_FALSE(m.Change_LSData(0) || m.Change_LSData(1));

    EXPECT_TRUE(m.setLS_Unit(1, "ppm"));
    EXPECT_TRUE(m.Change_LSData(1));
    EXPECT_FALSE(m.Change_LSData(0));
    EXPECT_FALSE(m.setLS_Unit(2, "x"));
    m.Change_LSData(2, &ok);
    EXPECT_FALSE(ok);
    // The flag setter checks its index too and returns false, here for a negative one.
    EXPECT_FALSE(m.setChange_LSData(-1, true));

    // Every LS_ setter raises the flag of its own entry.
    using Raise = std::function<void(Inst&)>;
    const Raise raisers[] = {
        [](Inst& i) { i.setLS_Name(0, "a"); },
        [](Inst& i) { i.setLS_FullScale(0, 1); },
        [](Inst& i) { i.setLS_Digit(0, 0.1f); },
        [](Inst& i) { i.setLS_Point(0, 1); },
        [](Inst& i) { i.setLS_Unit(0, "u"); },
        [](Inst& i) { i.setLS_elem_vol(0, 5); },
        [](Inst& i) { i.setLS_Ratio(0, 1.5f); },
    };
    // A new object for each setter, because one flag serves the whole entry and would otherwise
    // still be up from the setter before.
    for (const auto& r : raisers) {
        Inst i;
        r(i);
        EXPECT_TRUE(i.Change_LSData(0));
        EXPECT_FALSE(i.Change_LSData(1));
    }
}

// The two tables differ in range: LS_elem_vol has to hold 100000, which needs more than 16 bits,
// while LI_elem_vol is tried at the two ends of the signed 16-bit range.
TEST(InstrumentSensors, ElemVolWidths)
{
    Inst m;
    EXPECT_TRUE(m.setLS_elem_vol(0, 100000));
    EXPECT_EQ(m.LS_elem_vol(0), 100000);
    EXPECT_TRUE(m.setLI_elem_vol(3, -32768));
    bool ok = false;
    EXPECT_EQ(m.LI_elem_vol(3, &ok), -32768);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(m.setLI_elem_vol(3, 32767));
    EXPECT_EQ(m.LI_elem_vol(3), 32767);
}

// Analog values take indexes 0 to 8 and limit values only 0 to 5. Index 6 is therefore accepted by
// one and refused by the other, which would show if they shared a bound.
TEST(InstrumentReadings, RangesOfTheReadings)
{
    Inst m;
    struct Case {
        int index;
        bool analogOk;
        bool limitOk;
    } cases[] = {{0, true, true}, {5, true, true}, {6, true, false}, {8, true, false}, {9, false, false},
        {-1, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(m.setAnalogValue(c.index, 7), c.analogOk) << c.index;
        EXPECT_EQ(m.setLimitValue(c.index, 1.5f), c.limitOk) << c.index;
        // Starts as the opposite of the expected result, so a getter that left it untouched would
        // fail. For index 6 it starts false here and true before the limit value is read.
        bool ok = !c.analogOk;
        EXPECT_EQ(m.AnalogValue(c.index, &ok), c.analogOk ? 7 : 0);
        EXPECT_EQ(ok, c.analogOk) << c.index;
        ok = !c.limitOk;
        EXPECT_EQ(m.LimitValue(c.index, &ok), c.limitOk ? 1.5f : 0.0f);
        EXPECT_EQ(ok, c.limitOk) << c.index;
    }
}
