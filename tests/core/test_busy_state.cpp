// The busy state changes only through scopes, and each puts back what it
// found: a save inside a command, and a command's own steps.
#include "BusyState.h"

#include <gtest/gtest.h>

TEST(BusyStateScopes, EachPutsBackWhatItFound)
{
    ASSERT_EQ(BusyState(), 0);
    {
        const BusyStateScope outer(6);
        {
            BusyStateScope command(5);
            EXPECT_EQ(BusyState(), 5);
            command.Set(1);
            EXPECT_EQ(BusyState(), 1);
            {
                const BusyStateScope saving(8);
                EXPECT_EQ(BusyState(), 8);
            }
            EXPECT_EQ(BusyState(), 1);
            command.Set(0);
            EXPECT_EQ(BusyState(), 0);
        }
        EXPECT_EQ(BusyState(), 6);
    }
    EXPECT_EQ(BusyState(), 0);
}
