/*
 * Checks the conversions between readings, numeric codes and display text: formatting and parsing
 * values, decoding status bytes and alarm flags, filling a channel from an information string,
 * building titles and rounding to a step. The tests run on a fixture that pins the default locale,
 * because number texts follow it, and restores it afterwards. Besides its returned text,
 * FormatGasValue leaves a class in the shared ValueClass, so a test must read that right after the
 * call it belongs to. Titles are tried both on a real clsInstrument and on a small map-backed
 * record that returns empty values for missing entries.
 */
#include "GasListInfoSource.h"
#include "Numeric.h"
#include "ValueCodes.h"
#include "clsInstrument.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

// Number texts depend on the user's locale: pin it for each test.
class ValueCodes : public ::testing::Test {
protected:
    // Runs after the members are built, so the saved locale is already taken when the default
    // changes here.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Also undoes the locale changes that single tests make in their bodies, so no test hands its
    // locale on to the next.
    void TearDown() override { QLocale::setDefault(saved); }
    // A default-constructed QLocale takes the current default locale. The framework builds a new
    // fixture for each test, before SetUp, so this holds the locale from before pinning.
    QLocale saved;
};

// A log record's gas table as GetGasTitle reads it.
class FakeRecord : public IGasListInfo {
public:
    // Outer key is the channel, inner key the item. The titles test fills item 0 with the name, 1
    // with the full scale, 3 with the decimals and 4 with the unit.
    std::map<int, std::map<int, QVariant>> gases;
    QVariant GasListInfo(int gas, int item) const override
    {
        // Looks up with find because operator[] would insert an entry and cannot be used in a
        // const method. An unknown channel or item gives an invalid QVariant.
        const auto g = gases.find(gas);
        if (g == gases.end())
            return {};
        const auto it = g->second.find(item);
        return it == g->second.end() ? QVariant() : it->second;
    }
};

} // namespace

// Codes match only exactly: -104 is "ALARM", while -104.0001 is an ordinary number shown as
// "-104.0". Values between the code groups, such as -119 and -181, are numbers too.
TEST_F(ValueCodes, FormatGasValueTextsAndClasses)
{
    struct Case {
        float value;
        const char* text;
        int cls;
    } cases[] = {
        { -101, "-----", 9 },
        { -102, "NORMAL", 1 },
        { -103, "WARNING", 1 },
        { -104, "ALARM", 1 },
        { -105, "STEL", 1 },
        { -106, "TWA", 1 },
        { -107, "OVER", 1 },
        { -118, "-----", 9 },
        { -121, "*****", 9 },
        { -130, "Fail(Air)", 2 },
        { -131, "Fail(Span)", 2 },
        { -132, "Fail(Sen.)", 2 },
        { -133, "Fail(Com.)", 2 },
        { -134, "Fail(Ram)", 2 },
        { -135, "Fail(Rom)", 2 },
        { -136, "Fail(Ext.)", 2 },
        { -137, "Fail(Fol.)", 2 },
        { -150, "Fail(ALK.)", 3 },
        { -151, "Fail(Li-ion)", 3 },
        { -152, "Fail(FLOW)", 3 },
        { -153, "Fail(RAM)", 3 },
        { -154, "Fail(ROM)", 3 },
        { -155, "Fail(FRAM)", 3 },
        { -156, "Fail(FLA.)", 3 },
        { -157, "Fail(CLO.)", 3 },
        { -158, "NORMAL", 3 },
        { -170, "CAL ON", 4 },
        { -171, "CAL OFF", 4 },
        { -172, "CLEAR", 4 },
        { -173, "LEL", 4 },
        { -174, "ppm", 4 },
        { -175, "vol", 4 },
        { -176, "ELE ON", 4 },
        { -177, "ELE OFF", 4 },
        { -178, "CAT ON", 4 },
        { -179, "CAT OFF", 4 },
        { -180, "AIR", 4 },
        { -182, "STATION", 4 },
        { -193, "-WARNING", 1 },
        { -194, "-ALARM", 1 },
        { -195, "-STEL", 1 },
        { -196, "-TWA", 1 },
        { -197, "-OVER", 1 },
        // raw two-byte values stored unconverted
        { 65535, "-----", 9 },
        { 65287, "-----", 9 },
        { 56797, "*****", 9 },
        // numbers, with 1 decimal
        { -181, "-181.0", 0 },
        { 12.34f, "12.3", 0 },
        { -104.0001f, "-104.0", 0 },
        { -100, "-100.0", 0 },
        { -119, "-119.0", 0 },
        { 1234.56f, "1234.6", 0 },
    };
    for (const auto& c : cases) {
        // No row expects -1, so a call that fails to set the class is caught instead of passing on
        // the value left by the row before.
        ValueClass = -1;
        EXPECT_EQ(FormatGasValue(c.value, 1), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(ValueClass, c.cls) << c.value;
    }
    // Decimals: 1 to 3 as given, none for any other count.
    EXPECT_EQ(FormatGasValue(5, 4), "5");
    EXPECT_EQ(FormatGasValue(5, 0), "5");
    EXPECT_EQ(FormatGasValue(5, -1), "5");
    EXPECT_EQ(FormatGasValue(5, 2), "5.00");
    EXPECT_EQ(FormatGasValue(0.5f, 3), "0.500");
    // A code's text ignores the requested decimals.
    EXPECT_EQ(FormatGasValue(-104, 3), "ALARM");
}

TEST_F(ValueCodes, NumbersFollowTheUserLocale)
{
    // FormatGasValue must take the default locale at the time of the call, not one remembered from
    // SetUp.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatGasValue(12.5f, 1), "12,5");
    EXPECT_EQ(FormatGasValue(12345.5f, 1), "12345,5"); // no grouping
    // Instrument fields are read in the user's form and in the C form alike.
    EXPECT_FLOAT_EQ(ParseGasValueText("12,5"), 12.5f);
    EXPECT_FLOAT_EQ(ParseGasValueText("12.5"), 12.5f);
    // A text within range comes back as it was, decimal comma included, and is not formatted anew.
    EXPECT_EQ(CheckOverRange("12,5", 100), "12,5");
}

// The table builders take a reading's text and whether it is a number in one
// step; it must be what formatting, the range check and parsing it back give.
TEST_F(ValueCodes, ReadingTextAsFormattedAndParsedBack)
{
    // Many values sit at rounding edges, since the range check sees the rounded text. With one
    // decimal, 100.04 becomes "100.0" and stays within a full scale of 100, though the raw value
    // is above it. The rest cover signed zeros, huge and tiny numbers, infinities, NaN, codes and
    // the raw two-byte values.
    const float values[] = { 0.0f, -0.0f, 0.04f, -0.04f, 0.05f, -0.05f, 0.5f, 1.5f, 2.5f, -0.5f, 12.345f, 12.3456f,
        99.95f, 99.96f, 99.94f, 100.0f, 100.04f, 100.05f, 100.4f, 100.5f, 9999.5f, 10000.0f, 10000.4f, 10000.6f,
        54001.0f, -54001.0f, 65536.0f, 16777216.0f, 123456789.0f, 0.0004f, 0.0005f, 0.00049f, -0.0004f, -0.0006f, 1e14f, 1e15f, 1e20f, -1e20f, 3.4e38f, -3.4e38f,
        1e-30f, -1e-30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(), -101, -102, -107,
        -118, -121, -130, -173, -181, -182, -197, -200, 65535, 65287, 56797, 65534 };
    // 4 and -1 lie outside the accepted 1 to 3 and must act like 0.
    const int16_t decimals[] = { 0, 1, 2, 3, 4, -1 };
    const float fullScales[] = { 100.0f, 10000.0f, 0.0f, -1.0f, 0.05f, 1e30f, ValueCode::NoValue };
    // These differ in more than the decimal sign: Swedish writes another minus sign and Persian
    // its own digits, so parsing a formatted text back is not trivial.
    const QLocale locales[] = { QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
        QLocale(QLocale::French), QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::Swedish),
        QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian), QLocale(QLocale::Hindi),
        QLocale::c() };
    for (const QLocale& locale : locales) {
        QLocale::setDefault(locale);
        // a number is written as the locale writes it, without grouping
        QLocale numbers = locale;
        // Without this option the expected text for 12345.5 would hold a group separator, which
        // FormatGasValue leaves out.
        numbers.setNumberOptions(QLocale::OmitGroupSeparator);
        // The comma expression calls FormatGasValue for its effect on ValueClass and then tests
        // that class. Codes, whose class is not 0, are skipped because their text is a word and
        // not a number.
        for (int16_t d : decimals)
            for (float v : values)
                if (FormatGasValue(v, d), ValueClass == 0)
                    EXPECT_EQ(FormatGasValue(v, d), numbers.toString(double(v), 'f', d >= 1 && d <= 3 ? d : 0))
                        << locale.name().toStdString() << ' ' << v << ' ' << d;
        for (float fs : fullScales)
            for (int16_t d : decimals)
                for (float v : values) {
                    // The reference result is made in separate steps: format, check the range,
                    // then parse back. GasReadingText must agree with it in text, number flag and
                    // class.
                    const QString old = CheckOverRange(FormatGasValue(v, d), fs);
                    // Copied now because the GasReadingText call below overwrites the shared
                    // class.
                    const int16_t oldClass = ValueClass;
                    const bool oldNumber = NumberFromText(old).has_value();
                    // Starts as the opposite of the expected answer, so a call that never writes
                    // the flag fails.
                    bool number = !oldNumber;
                    ValueClass = -1;
                    EXPECT_EQ(GasReadingText(v, d, fs, &number), old) << locale.name().toStdString() << v << ' ' << d;
                    EXPECT_EQ(number, oldNumber) << locale.name().toStdString() << ' ' << v << ' ' << d << ' ' << fs;
                    EXPECT_EQ(ValueClass, oldClass) << v;
                }
    }
}

// This wording is a separate table from FormatGasValue's: -132 is "Fail(Sens.)" here and
// "Fail(Sen.)" there, -121 is "NODATA" and not "*****", and -182 is empty and not "STATION". Codes
// without a text give an empty string.
TEST_F(ValueCodes, EventCodeTexts)
{
    const std::pair<int, const char*> cases[] = {
        { -197, "-OVER" },
        { -196, "-TWA" },
        { -195, "-STEL" },
        { -194, "-ALARM" },
        { -193, "-WARNING" },
        { -182, "" },
        { -181, "" },
        { -180, "AIR" },
        { -179, "CATOFF" },
        { -178, "CATON" },
        { -177, "EL.OFF" },
        { -176, "EL. ON" },
        { -175, "vol" },
        { -174, "ppm" },
        { -173, "LEL" },
        { -172, "CLR" },
        { -171, "CALOFF" },
        { -170, "CALON" },
        { -158, "NORMAL" },
        { -157, "Fail(CLO.)" },
        { -156, "Fail(FLA.)" },
        { -155, "Fail(FRAM)" },
        { -154, "Fail(ROM)" },
        { -153, "Fail(RAM)" },
        { -152, "Fail(FLOW)" },
        { -151, "Fail(Li-ion)" },
        { -150, "Fail(ALK.)" },
        { -137, "Fail(Fol.)" },
        { -136, "Fail(Ext.)" },
        { -135, "Fail(Rom)" },
        { -134, "Fail(Ram)" },
        { -133, "Fail(Com.)" },
        { -132, "Fail(Sens.)" },
        { -131, "Fail(Span)" },
        { -130, "Fail(Air)" },
        { -121, "NODATA" },
        { -118, "*****" },
        { -107, "OVER" },
        { -106, "TWA" },
        { -105, "STEL" },
        { -104, "ALARM" },
        { -103, "WARNING" },
        { -102, "NORMAL" },
        { -101, "" },
        { -100, "" },
        { -198, "" },
        { 0, "" },
        { 65535, "" },
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(GetEventCodeText(code), QString::fromLatin1(text)) << code;
}

TEST_F(ValueCodes, DecodeStatusCode)
{
    // The pairs are mainly the ends of five runs in which the code falls by one as the status
    // rises by one. In the run 6 to 10 the code is -187 minus the status, so 6 gives -193, 7 gives
    // -194 and 10 gives -197.
    const std::pair<int, int> ranges[] = { { 0, -102 }, { 5, -107 }, { 6, -193 }, { 10, -197 }, { 16, -130 },
        { 23, -137 }, { 32, -150 }, { 40, -158 }, { 48, -170 }, { 60, -182 } };
    for (const auto& [status, code] : ranges)
        EXPECT_EQ(DecodeStatusCode(QString::number(status)), code) << status;
    // Numbers in the gaps between the runs, below 0 or above 60 are readable but unassigned, and
    // give -101. 32767 is the largest that still fits in 16 bits.
    for (int s : { 11, 12, 13, 14, 15, 24, 27, 31, 41, 44, 47, 61, 255, -1, 32767 })
        EXPECT_EQ(DecodeStatusCode(QString::number(s)), -101) << s;
    // Text that is no number gives 0, which keeps it apart from the -101 of an unassigned status.
    EXPECT_EQ(DecodeStatusCode("abc"), 0);
    EXPECT_EQ(DecodeStatusCode(""), 0);
    EXPECT_EQ(DecodeStatusCode(" 7 "), -194);
    // Rounded halves to the even neighbour.
    EXPECT_EQ(DecodeStatusCode("2.5"), -104);
    EXPECT_EQ(DecodeStatusCode("3.5"), -106);
    // Beyond 16 bits: an error, not a wrapped value.
    bool ok = true;
    EXPECT_EQ(DecodeStatusCode("40000", &ok), 0);
    EXPECT_FALSE(ok);
    // ok is false from the call before, so this also shows that success sets it back to true.
    DecodeStatusCode("48", &ok);
    EXPECT_TRUE(ok);
}

TEST_F(ValueCodes, DecodeAlarmFlagsAndRawValues)
{
    // The flags are bits with a fixed precedence. Bit 8 wins over 16 and 128 (24 and 254 give
    // -105), 128 over 2, 16 over 1, and 2 over 1. Values with none of these bits, such as 4 and
    // 100, give -101, and so does 255, although it has every bit set.
    const std::pair<int, int> flags[] = { { 9, -105 }, { 4, -101 }, { 255, -101 }, { 0, -101 }, { 1, -103 },
        { 2, -104 }, { 3, -104 }, { 16, -106 }, { 17, -106 }, { 128, -107 }, { 130, -107 }, { 24, -105 },
        { 100, -101 }, { 254, -105 } };
    for (const auto& [f, code] : flags)
        EXPECT_EQ(DecodeAlarmFlags(static_cast<int16_t>(f)), code) << f;

    EXPECT_EQ(DecodeRawValue(0), 0.0f);
    EXPECT_EQ(DecodeRawValue(53248), 53248.0f);
    // Up to 53248 the raw value is the reading. Above that, the results fit 50000 plus 100 for
    // each count past 53248: 53249 gives 50100, and 65535 gives 50000 + 12287 * 100 = 1278700.
    EXPECT_EQ(DecodeRawValue(53249), 50100.0f);
    EXPECT_EQ(DecodeRawValue(65535), 1278700.0f);
}

TEST_F(ValueCodes, ParseGasValueText)
{
    EXPECT_EQ(ParseGasValueText("*****"), -101.0f);
    EXPECT_EQ(ParseGasValueText(""), -101.0f);
    EXPECT_EQ(ParseGasValueText("OVER"), -101.0f);
    EXPECT_EQ(ParseGasValueText("12.5"), 12.5f);
    EXPECT_EQ(ParseGasValueText(" -3 "), -3.0f);
    bool ok = true;
    // 1e39 is a valid number but larger than a float can hold, so it must be reported and not
    // become infinity.
    ParseGasValueText("1e39", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ValueCodes, ParseGasInfoTextFillsTheChannel)
{
    clsInstrument inst;
    // Columns: name 1-10, separator 11, full scale 12-16, step 17-21, unit 22-25.
    ASSERT_TRUE(ParseGasInfoText("CH4         25.0  0.1%LEL", inst, 1));
    EXPECT_EQ(inst.GasName(1), "CH4");
    // Enabled is stored as -1 for on and 0 for off, so compare with 0 and not with 1.
    EXPECT_EQ(inst.GasEnabled(1), -1);
    EXPECT_FLOAT_EQ(inst.GasFullScale(1), 25.0f);
    EXPECT_FLOAT_EQ(inst.GasDesit(1), 0.1f);
    EXPECT_EQ(inst.GasPoint(1), 1);
    EXPECT_EQ(inst.GasUnit(1), "%LEL");
    EXPECT_EQ(GetGasTitle(&inst, 1), "CH4(25.0%LEL)");

    // Decimals come from the full-scale field, trailing blanks included.
    ASSERT_TRUE(ParseGasInfoText("O2         100      1ppm ", inst, 2));
    EXPECT_EQ(inst.GasPoint(2), 0);
    EXPECT_EQ(inst.GasUnit(2), "ppm");
    ASSERT_TRUE(ParseGasInfoText("H2S        5.0    0.01ppm ", inst, 2));
    // The full-scale field is "5.0  ": the zero and the two blanks after the point count as three
    // decimals.
    EXPECT_EQ(inst.GasPoint(2), 3);

    // 25 "*": an empty channel.
    ASSERT_TRUE(ParseGasInfoText(QString(25, u'*'), inst, 1));
    EXPECT_EQ(inst.GasName(1), "");
    EXPECT_EQ(inst.GasEnabled(1), 0);
    // An empty channel is marked by -101 in both full scale and decimals, while the step becomes
    // 0.
    EXPECT_EQ(inst.GasFullScale(1), -101.0f);
    EXPECT_EQ(inst.GasDesit(1), 0.0f);
    EXPECT_EQ(inst.GasPoint(1), -101);
    EXPECT_EQ(GetGasTitle(&inst, 1), "----(---)");

    // A bad full-scale field: name and enabled flag are new, the rest old.
    inst.setGasFullScale(3, 7);
    // Known old values go in first, so the failed parse below can be seen to leave them alone.
    inst.setGasUnit(3, "old");
    EXPECT_FALSE(ParseGasInfoText("CO         abcde    1ppm ", inst, 3));
    EXPECT_EQ(inst.GasName(3), "CO");
    EXPECT_EQ(inst.GasEnabled(3), -1);
    EXPECT_EQ(inst.GasFullScale(3), 7.0f);
    EXPECT_EQ(inst.GasUnit(3), "old");
    // A channel outside the model is ignored, not a fault.
    EXPECT_TRUE(ParseGasInfoText("CO           500    1ppm ", inst, 9));
}

TEST_F(ValueCodes, DecimalsAndFormats)
{
    // Counts the characters behind the first point, whatever they are: "1.2.3" has "2.3" behind
    // it, which makes 3.
    const std::pair<const char*, int> decimals[] = { { "12.5", 1 }, { "5.0  ", 3 }, { "100", 0 },
        { "  100", 0 }, { "1.2.3", 3 }, { ".", 0 }, { "", 0 } };
    for (const auto& [text, n] : decimals)
        EXPECT_EQ(CountDecimals(QString::fromLatin1(text)), n) << text;

    EXPECT_EQ(GetDecimalFormat(0), "#0");
    EXPECT_EQ(GetDecimalFormat(1), "#0.0");
    EXPECT_EQ(GetDecimalFormat(3), "#0.000");
    EXPECT_EQ(GetDecimalFormat(9), "#0.000000000");
    // A format exists for 0 to 9 decimals only; outside that the result is empty.
    EXPECT_EQ(GetDecimalFormat(10), "");
    EXPECT_EQ(GetDecimalFormat(-1), "");

    // Readings are padded on the left to five characters so that columns line up.
    EXPECT_EQ(FormatGasReading(5, 1), "  5.0");
    EXPECT_EQ(FormatGasReading(100, 0), "  100");
    EXPECT_EQ(FormatGasReading(0, 2), " 0.00");
    EXPECT_EQ(FormatGasReading(-101, 1), "*****");
    // Any negative reading is masked, not just the -101 code.
    EXPECT_EQ(FormatGasReading(-0.5f, 1), "*****");
    EXPECT_EQ(FormatGasReading(12.345f, 3), "12.345"); // longer than 5: kept whole

    EXPECT_EQ(GetUnitSuffix(-173, 1, "ppm"), " %LEL");
    EXPECT_EQ(GetUnitSuffix(-174, 0.5f, "ppm"), " ppm");
    EXPECT_EQ(GetUnitSuffix(-175, 2, "ppm"), " vol%");
    EXPECT_EQ(GetUnitSuffix(-101, 2, "ppm"), "");
    EXPECT_EQ(GetUnitSuffix(-173, 0, "%LEL"), " %LEL");
    // With a second argument of 0 the passed unit is used, so -175 does not give " vol%" here.
    // With a nonzero one the code picks the unit, and -101 gives none.
    EXPECT_EQ(GetUnitSuffix(-175, 0, "ppm"), " ppm");

    // Both limits belong to the range: 0.0 and 100 pass, while -0.5 and 100.1 become "OVER". Text
    // that is no number passes unchanged, and a full scale of -101 turns even a good number into
    // dashes.
    const std::tuple<const char*, float, const char*> over[] = {
        { "50.0", -101, "-----" },
        { "ALARM", 100, "ALARM" },
        { "-----", 100, "-----" },
        { "-0.5", 100, "OVER" },
        { "100.1", 100, "OVER" },
        { "100", 100, "100" },
        { "0.0", 100, "0.0" },
        { "50.0", 100, "50.0" },
    };
    for (const auto& [text, fs, expected] : over)
        EXPECT_EQ(CheckOverRange(QString::fromLatin1(text), fs), QString::fromLatin1(expected)) << text;

    // Seconds without an entry of their own, such as 45 and 0, fall back to index 5, the same as
    // 300.
    const std::pair<int, int> intervals[] = { { 10, 0 }, { 20, 1 }, { 30, 2 }, { 60, 3 }, { 180, 4 },
        { 300, 5 }, { 600, 6 }, { 45, 5 }, { 0, 5 } };
    for (const auto& [s, i] : intervals)
        EXPECT_EQ(GetIntervalIndex(static_cast<int16_t>(s)), i) << s;
}

TEST_F(ValueCodes, GasTitles)
{
    EXPECT_EQ(MakeGasTitle("CH4", "%LEL", 100, 0), "CH4(100%LEL)");
    // A full scale of -1 leaves the number out of the title and keeps the unit.
    EXPECT_EQ(MakeGasTitle("O2", "vol%", -1, 1), "O2(vol%)");
    EXPECT_EQ(MakeGasTitle("O2", "vol%", 25, 1), "O2(25.0vol%)");
    EXPECT_EQ(MakeGasTitle("  ", "ppm", 100, 0), "----(---)");
    EXPECT_EQ(MakeGasTitle("", "ppm", 100, 0), "----(---)");
    EXPECT_EQ(MakeGasTitle(" CO", "ppm", 500, 0), " CO(500ppm)"); // name untrimmed
    EXPECT_EQ(MakeGasTitle("X", "u", 25.5f, 12), "X(25.5u)"); // general form beyond 9 decimals

    clsInstrument inst;
    inst.setGasName(0, "CH4");
    inst.setGasFullScale(0, 100);
    inst.setGasPoint(0, 0);
    inst.setGasUnit(0, "%LEL");
    EXPECT_EQ(GetGasTitle(&inst, 0), "CH4(100%LEL)");
    EXPECT_EQ(GetGasTitle(&inst, 7), "----(---)");
    // The cast picks the overload, since a bare nullptr would fit both pointer types.
    EXPECT_EQ(GetGasTitle(static_cast<const clsInstrument*>(nullptr), 0), "----(---)");

    FakeRecord rec;
    // The variants hold the types a record would give: float for the full scale and a 16-bit
    // integer for the decimals. Item 2 is left out because the title does not need it.
    rec.gases[0] = { { 0, QString("CH4") }, { 1, 100.0f }, { 3, int16_t(0) }, { 4, QString("%LEL") } };
    rec.gases[1] = { { 0, QString("H2S") }, { 1, 30.0f }, { 3, int16_t(1) }, { 4, QString("ppm") } };
    rec.gases[2] = { { 0, QString("   ") }, { 1, 30.0f }, { 3, int16_t(1) }, { 4, QString("ppm") } };
    rec.gases[3] = { { 0, QString("O2") }, { 1, -1.0f }, { 3, int16_t(1) }, { 4, QString("vol%") } };
    EXPECT_EQ(GetGasTitle(&rec, 0), "CH4(100%LEL)");
    EXPECT_EQ(GetGasTitle(&rec, 1), "H2S(30.0ppm)");
    EXPECT_EQ(GetGasTitle(&rec, 2), "----(---)");
    EXPECT_EQ(GetGasTitle(&rec, 3), "O2(-1.0vol%)"); // only MakeGasTitle treats -1 apart
    EXPECT_EQ(GetGasTitle(&rec, 5), "----(---)"); // out of range: empty value
    EXPECT_EQ(GetGasTitle(&rec, -1), "----(---)");
    EXPECT_EQ(GetGasTitle(static_cast<const IGasListInfo*>(nullptr), 0), "----(---)");
}

TEST_F(ValueCodes, RoundToStepHalvesToEven)
{
    // The value is divided by the step, rounded with halves to even, and multiplied back. 1.25 /
    // 0.5 = 2.5 rounds to 2 and gives 1.0, while 1.75 / 0.5 = 3.5 rounds to 4 and gives 2.0. A
    // negative value or a step of 0 gives 0 and still counts as success.
    const std::tuple<float, float, float> cases[] = {
        { 2.5f, 1, 2 },
        { 3.5f, 1, 4 },
        { 0.26f, 0.5f, 0.5f },
        { -1, 0.5f, 0 },
        { 5, 0, 0 },
        { 0.75f, 0.5f, 1.0f },
        { 1.25f, 0.5f, 1.0f },
        { 1.75f, 0.5f, 2.0f },
        { 0, 0.1f, 0 },
        { 12, 5, 10 },
    };
    for (const auto& [v, step, expected] : cases) {
        bool ok = false;
        EXPECT_FLOAT_EQ(RoundToStep(v, step, &ok), expected) << v << " / " << step;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // 40000 steps are too many for the function, which reports failure and returns 0 instead of a
    // wrapped number.
    EXPECT_EQ(RoundToStep(40000, 1, &ok), 0.0f);
    EXPECT_FALSE(ok);
    EXPECT_EQ(RoundToStep(std::numeric_limits<float>::quiet_NaN(), 1, &ok), 0.0f);
}
