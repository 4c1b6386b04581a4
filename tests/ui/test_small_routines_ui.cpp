#include "SmallRoutinesUi.h"

#include <gtest/gtest.h>

TEST(SmallRoutinesUi, ApplyFontCopiesEveryStyleAndKeepsNothingOfTheTarget)
{
    QFont source(QStringLiteral("Serif"), 14);
    source.setItalic(true);
    source.setUnderline(true);
    source.setStrikeOut(true);
    source.setWeight(QFont::DemiBold);

    QFont target(QStringLiteral("Monospace"), 8);
    target.setBold(true);
    ApplyFont(target, source);
    EXPECT_EQ(target.family(), source.family());
    EXPECT_EQ(target.pointSizeF(), 14.0);
    EXPECT_TRUE(target.italic());
    EXPECT_TRUE(target.underline());
    EXPECT_TRUE(target.strikeOut());
    EXPECT_EQ(target.weight(), QFont::DemiBold);

    // A plain source clears the styles again.
    ApplyFont(target, QFont(QStringLiteral("Sans"), 9));
    EXPECT_FALSE(target.italic() || target.underline() || target.strikeOut() || target.bold());
    EXPECT_EQ(target.pointSizeF(), 9.0);
}

// A note broken into lines of a room, measured here one unit a character:
// at spaces, between Japanese characters, inside a word only when it alone
// is wider than the room; nothing lost, no line wider than the room.
TEST(SmallRoutinesUi, WrapToWidthBreaksWhereALineMay)
{
    const auto chars = [](const QString& s) { return double(s.size()); };
    const struct {
        QString text;
        double width;
        QStringList lines;
    } cases[] = {
        { "Partial log: stored up to a record", 14, { "Partial log:", "stored up to a", "record" } },
        { "short", 14, { "short" } },
        { "", 14, { "" } },
        { "abcdefghij klm", 4, { "abcd", "efgh", "ij", "klm" } },
        { QString::fromUtf8("一部のみのログ: 読み取れなかった"), 6,
            { QString::fromUtf8("一部のみのロ"), QString::fromUtf8("グ: 読み取"), QString::fromUtf8("れなかった") } },
    };
    for (const auto& c : cases) {
        const QStringList lines = WrapToWidth(c.text, c.width, chars);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
        for (const QString& l : lines)
            EXPECT_LE(l.size(), c.width) << l.toStdString();
    }
}
