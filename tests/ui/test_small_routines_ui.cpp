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
