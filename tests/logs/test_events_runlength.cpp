#include "modRunLength.h"

#include <gtest/gtest.h>

TEST(RunLength, Expansion)
{
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        {"C!\"", "00FF00FF00FF"},
        {"C!\"1234", "00FF00FF00FF1234"},
        {"@!!12", ""},             // count 0 drops the group; "12" stays incomplete
        {"", ""},
        {"!(\"", "00FF"},          // a blank-like byte code without entry adds nothing
        {"12 34", "1234"},         // between two nibble pairs
        {"$%&'#", "010203FE"},     // the trailing byte code stays an incomplete group
        {"1 34", ""},              // a blank as the second character of a pair breaks the group
        {"!\"12", "00FF"},         // a group can't outlive a completed one: 12 is incomplete
        {"!12\"", "0012"},         // one byte code and one nibble pair make a group
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(RunLengthDecode(c.text, &ok), c.expected) << c.text.toStdString();
        EXPECT_TRUE(ok) << c.text.toStdString();
    }
}

TEST(RunLength, CountsAndCutText)
{
    bool ok = true;
    // "A" and "B" form the count 66.
    EXPECT_EQ(RunLengthDecode("AB1234", &ok).size(), 66 * 4);
    EXPECT_TRUE(ok);
    EXPECT_EQ(RunLengthDecode("AB1234", &ok), QString("1234").repeated(66));
    // A count or a nibble pair cut at the end fails.
    RunLengthDecode("12C", &ok);
    EXPECT_FALSE(ok);
    RunLengthDecode("1", &ok);
    EXPECT_FALSE(ok);
    RunLengthDecode(QString(32768, QChar('!')), &ok);
    EXPECT_FALSE(ok);
}

TEST(RunLength, Readings)
{
    EXPECT_FLOAT_EQ(RunLengthReading("0123", 0, "CH4", 1, 100.0f), 29.1f);
    EXPECT_FLOAT_EQ(RunLengthReading("0123", 4, "TMP", 1, 25.0f), 4.1f);
    EXPECT_FLOAT_EQ(RunLengthReading("FEFE", 0, "", 1, 0.0f), -118.0f);
    EXPECT_FLOAT_EQ(RunLengthReading("FFFF", 0, "CH4", 1, 0.0f), -101.0f);
    EXPECT_FLOAT_EQ(RunLengthReading("0123", 0, "", 1, 0.0f), -101.0f);
    bool ok = true;
    RunLengthReading("01G3", 0, "CH4", 1, 0.0f, &ok);
    EXPECT_FALSE(ok);
}
