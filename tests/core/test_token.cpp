#include "clsToken.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The settings-file tables: TAB delimiter, "'" quote, ";" comment.
void settingsTables(clsToken& t)
{
    t.ClearDelimiters();
    t.ClearStrings();
    t.ClearComments();
    t.AddComments(";");
    t.AddDelimiters("\t");
    t.AddStrings("'");
}

QStringList counted(const clsToken& t)
{
    QStringList out;
    for (int i = 0; i < t.TokenCount(); ++i)
        out << t.Tokens(i);
    return out;
}

} // namespace

TEST(Token, SplitsLinesAsTheTablesSay)
{
    struct Case {
        const char* line;
        QStringList tokens;
        const char* afterCount; // the slot at TokenCount, where a remark lands
    } cases[] = {
        {"Font\t'MS Sans Serif'\t9", {"Font", "MS Sans Serif", "9"}, nullptr},
        {";            ZD-4400 Data logger program", {}, "            ZD-4400 Data logger program"},
        // A key straight before ";" is lost with the remark.
        {"Timeout; remark", {}, " remark"},
        // The value straight before ";" is lost, the key stays.
        {"Timeout\t3; remark", {"Timeout"}, " remark"},
        {"''", {""}, nullptr},
        // Characters before an opening quote are dropped; after a closing one
        // they start a new token.
        {"ab'cd'ef", {"cd", "ef"}, nullptr},
        // Delimiters and comments inside quotes are text.
        {"'a\tb;c'", {"a\tb;c"}, nullptr},
        // An unclosed quote keeps its text.
        {"x\t'open", {"x", "open"}, nullptr},
        {"\t\tA\t\t", {"A"}, nullptr},
        {"", {}, nullptr},
    };
    for (const auto& c : cases) {
        clsToken t;
        settingsTables(t);
        EXPECT_TRUE(t.setSource(QString::fromUtf8(c.line))) << c.line;
        EXPECT_EQ(counted(t), c.tokens) << c.line;
        if (c.afterCount)
            EXPECT_EQ(t.Tokens(t.TokenCount()), QString::fromUtf8(c.afterCount)) << c.line;
    }
}

TEST(Token, CommaDelimitedRunsMakeNoEmptyTokens)
{
    clsToken t;
    t.AddDelimiters(",");
    ASSERT_TRUE(t.setSource(",a,,b,"));
    EXPECT_EQ(counted(t), (QStringList {"a", "b"}));
}

TEST(Token, AnyQuoteCharacterCloses)
{
    clsToken t;
    t.AddStrings("'");
    t.AddStrings("\"");
    t.AddDelimiters(" ");
    ASSERT_TRUE(t.setSource("'abc\" d"));
    EXPECT_EQ(counted(t), (QStringList {"abc", "d"}));
}

TEST(Token, LaterTableWins)
{
    clsToken t;
    t.AddDelimiters(";");
    t.AddComments(";");
    t.AddDelimiters(",");
    t.AddStrings(",");
    ASSERT_TRUE(t.setSource("a,b,c;rest"));
    // "," is a quote, ";" a comment.
    EXPECT_EQ(t.TokenCount(), 1);
    EXPECT_EQ(t.Tokens(0), "b");
    EXPECT_EQ(t.Tokens(1), "rest");
}

TEST(Token, SlotsAreNotClearedBetweenLines)
{
    clsToken t;
    t.AddDelimiters(",");
    ASSERT_TRUE(t.setSource("a,b,c"));
    ASSERT_TRUE(t.setSource("x"));
    EXPECT_EQ(t.TokenCount(), 1);
    EXPECT_EQ(t.Tokens(0), "x");
    EXPECT_EQ(t.Tokens(1), "b");
    EXPECT_EQ(t.Tokens(2), "c");
    // A caller blanks them itself.
    EXPECT_TRUE(t.setTokens(1, QString()));
    EXPECT_TRUE(t.Tokens(1).isEmpty());
}

TEST(Token, TablesHoldTenEntriesOfOneCharacter)
{
    clsToken t;
    for (const char* c : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        t.AddDelimiters(c);
    t.AddDelimiters(","); // eleventh: ignored
    ASSERT_TRUE(t.setSource("a,b9c"));
    EXPECT_EQ(counted(t), (QStringList {"a,b", "c"}));

    clsToken multi;
    multi.AddDelimiters(", "); // never matches a single character
    ASSERT_TRUE(multi.setSource("a, b"));
    EXPECT_EQ(counted(multi), (QStringList {"a, b"}));

    // Matching is exact: case counts.
    clsToken cased;
    cased.AddDelimiters("x");
    ASSERT_TRUE(cased.setSource("aXbxc"));
    EXPECT_EQ(counted(cased), (QStringList {"aXb", "c"}));

    t.ClearDelimiters();
    ASSERT_TRUE(t.setSource("a,b9c"));
    EXPECT_EQ(counted(t), (QStringList {"a,b9c"}));
}

TEST(Token, SlotLimits)
{
    auto line = [](int n, const QString& tail = QString()) {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << QString::number(i);
        return parts.join(',') + tail;
    };
    clsToken t;
    t.AddDelimiters(",");
    t.AddComments(";");

    // 51 tokens fit, the last is stored but not readable.
    ASSERT_TRUE(t.setSource(line(51)));
    EXPECT_EQ(t.TokenCount(), 51);
    EXPECT_EQ(t.Tokens(49), "49");
    EXPECT_TRUE(t.Tokens(50).isEmpty());

    // A 52nd token fails; what was stored stays.
    EXPECT_FALSE(t.setSource(line(52)));
    EXPECT_EQ(t.TokenCount(), 51);
    EXPECT_EQ(t.Tokens(0), "0");

    // So does a remark after 51 tokens.
    EXPECT_FALSE(t.setSource(line(51, ",;remark")));
    EXPECT_EQ(t.TokenCount(), 51);

    EXPECT_TRUE(t.setTokens(50, "z"));
    EXPECT_FALSE(t.setTokens(51, "z"));
    EXPECT_FALSE(t.setTokens(-1, "z"));
    EXPECT_TRUE(t.Tokens(-1).isEmpty());
}
