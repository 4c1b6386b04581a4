/*
 * Checks small helpers for ID text, keys, hex floats, peak dates, locale strings and communication
 * settings, mostly by comparing literal inputs with exact results. Several tests walk a local
 * table of cases and print the input on failure, so a new case is usually one more row. The tests
 * share no fixture and can run in any order. The last one overwrites the global CommSettings and
 * leaves the defaults in it.
 */
#include "OleDate.h"
#include "SmallRoutines.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

TEST(SmallRoutines, FormatIdTextPlaceholders)
{
    // The kind matters only when nothing is left after trimming: "   " as a station gives sixteen
    // dashes, while " Site A " gives "Site A" even for the unknown kind 7.
    const QString d16(16, QLatin1Char('-'));
    const QString d20(20, QLatin1Char('-'));
    struct Case {
        QString text;
        int32_t kind;
        QString expected;
    } cases[] = {
        {"", IdKindUser, d16},
        {"   ", IdKindStation, d16},
        {"   ", IdKindSerial, d20},
        {"", IdKindDummySerial, d20},
        {"", IdKindOther, "*"},
        {"", 99, "*"},
        {"", -1, "*"},
        {" Site A ", IdKindStation, "Site A"},
        {" Site A ", IdKindSerial, "Site A"},
        {" Site A ", 7, "Site A"},
        {"\tTab\t", IdKindUser, "\tTab\t"}, // only blanks are trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatIdText(c.text, c.kind), c.expected) << c.text.toStdString() << " kind " << c.kind;
}

TEST(SmallRoutines, KeyParts)
{
    // Empty text counts as key 0, whereas text without a blank is a failure, so callers must tell
    // 0 from nullopt.
    EXPECT_EQ(GetKeyNumber(""), 0);
    EXPECT_EQ(GetKeyNumber("12 S"), 12);
    EXPECT_EQ(GetKeyNumber("  12  L"), std::nullopt); // the part before the first blank is empty
    EXPECT_EQ(GetKeyNumber("2147483647 L"), 2147483647);
    EXPECT_EQ(GetKeyNumber("2147483648 L"), std::nullopt); // overflow is a failure, not a wrap
    EXPECT_EQ(GetKeyNumber("12"), std::nullopt);           // no blank
    EXPECT_EQ(GetKeyNumber("ABC S"), std::nullopt);

    EXPECT_EQ(StripKeyKind("12 S"), "12");
    EXPECT_EQ(StripKeyKind("ST 01 A I"), "ST 01 A");
    // The last two characters go, whatever they are: cutting at the blank would leave "1" here.
    EXPECT_EQ(StripKeyKind("1 "), "");
    EXPECT_EQ(StripKeyKind(""), "");
    EXPECT_EQ(GetKeyKind("12 S"), "S");
    EXPECT_EQ(GetKeyKind("ST 01 A I"), "I");
    // With no blank to split at, the whole text is returned as the kind.
    EXPECT_EQ(GetKeyKind("ABC"), "ABC");
}

TEST(SmallRoutines, KeyFilters)
{
    // The two filters differ in three rows: '*' passes only for IDs, '_' and '/' only for lists.
    struct Case {
        int code;
        bool id;
        bool list;
    } cases[] = {
        {8, true, true}, {' ', true, true}, {'*', true, false}, {'-', true, true}, {'_', false, true},
        {'/', false, true}, {'0', true, true}, {'9', true, true}, {'A', true, true}, {'Z', true, true},
        {'a', true, true}, {'z', true, true}, {'.', false, false}, {13, false, false}, {0, false, false},
        {'@', false, false}, {0x3042, false, false}, {-1, false, false}, {-32768, false, false},
    };
    for (const auto& c : cases) {
        // Every code in the table fits in int16_t, so the cast changes none of them.
        EXPECT_EQ(IsIdKeyAllowed(int16_t(c.code)), c.id) << c.code;
        EXPECT_EQ(IsListKeyAllowed(int16_t(c.code)), c.list) << c.code;
    }
}

TEST(SmallRoutines, TextChecks)
{
    EXPECT_TRUE(IsValidListText(""));
    EXPECT_TRUE(IsValidListText("Site-1 a_b/c"));
    EXPECT_FALSE(IsValidListText("Site*1"));
    EXPECT_FALSE(IsValidListText(QString::fromUtf8("現場")));
    EXPECT_FALSE(IsValidListText(QString::fromUtf8("Caf\u00e9")));
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits(" 1"));
    EXPECT_FALSE(IsAllDigits(QString::fromUtf8("１２"))); // full-width digits
}

TEST(SmallRoutines, HexToSingle)
{
    struct Case {
        const char* hex;
        float expected;
    } cases[] = {
        {"3DCCCCCD", 0.1f},
        {"C2F20000", -121.0f},
        {"3f800000", 1.0f},
        {"00000000", 0.0f},
        {"7F7FFFFF", 3.4028235e38f},
        {"3DCCCCCD99", 0.1f}, // characters beyond the eighth are not read
    };
    // The digits are the bits of an IEEE 754 single, high byte first. C2F20000 has the sign set,
    // exponent 133 - 127 = 6 and fraction 1.890625, so -1.890625 * 64 = -121.
    for (const auto& c : cases) {
        const auto v = HexToSingle(c.hex);
        // Must stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(v.has_value()) << c.hex;
        EXPECT_EQ(*v, c.expected) << c.hex;
    }
    // Negative zero equals 0.0f, so only the sign bit can show that it was kept.
    EXPECT_TRUE(std::signbit(*HexToSingle("80000000")));
    EXPECT_TRUE(std::isinf(*HexToSingle("FF800000")));
    // A short last pair still counts as a byte.
    EXPECT_EQ(HexToSingle("3F80000"), std::make_optional(1.0f));
    // Six digits fail because the fourth byte has no digit at all. A sign or leading blank fails
    // too, though common number parsers accept them.
    for (const char* bad : {"", "3DCCCC", "3DCCCCCG", "ZZ000000", "-1000000", " 3DCCCCC"})
        EXPECT_EQ(HexToSingle(bad), std::nullopt) << bad;
}

TEST(SmallRoutines, FormatPeakDate)
{
    double when = 0;
    // Fills the moment that the later checks format, so a failure ends the test.
    ASSERT_TRUE(DateSerialOle(2024, 2, 29, 7, 5, 9, when));
    EXPECT_EQ(FormatPeakDate(-118.0f, when), "-----");
    EXPECT_EQ(FormatPeakDate(-118.0f, 2.0), "-----");
    // one placeholder for a peak without its value or its moment
    EXPECT_EQ(FormatPeakDate(12.0f, 2.0), "-----");
    EXPECT_EQ(FormatPeakDate(-101.0f, 2.0), "-----");
    EXPECT_EQ(FormatPeakDateOnScreen(-101.0f, when), "-----");
    EXPECT_EQ(FormatPeakDate(12.0f, when), "02/29 07:05:09");
    EXPECT_EQ(FormatPeakDateAlt(12.0f, when), FormatPeakDate(12.0f, when));
}

TEST(SmallRoutines, LocaleStringsAndCommSettings)
{
    EXPECT_EQ(GetLocaleString(LocaleCalendarType), "1");
    // The expected format is read at run time, so the check holds under any system locale.
    EXPECT_EQ(GetLocaleString(LocaleShortDate), QLocale().dateFormat(QLocale::ShortFormat));
    EXPECT_FALSE(GetLocaleString(LocaleDateSeparator).isEmpty());
    EXPECT_TRUE(GetLocaleString(0x7FFF).isEmpty());

    // Emptied first so that a value set earlier cannot satisfy the check.
    CommSettings.clear();
    SetDefaultCommSettings();
    EXPECT_EQ(CommSettings, "921600,n,8,1");
}
