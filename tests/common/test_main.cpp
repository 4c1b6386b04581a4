// Test entry: one QApplication on the offscreen platform, so widget tests and
// event-pumping link tests run headless in any test program.
#include "Language.h"
#include "uclZdif.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
// Every test starts in the session's language and the machine's code page,
// whatever the test before it chose: in one process, as ctest runs a shard
// or a program runs whole, no test depends on those before it.
class SessionLanguage : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        SetCurrentLanguage(LanguageFromEnvironment());
        SetInstrumentCodePage(std::nullopt);
    }
};

// A test that leaves a cursor set (the busy hourglass) fails, and the cursor
// is taken back, so the tests after it see the program's own state whatever
// their order.
class LeftCursorCheck : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        int left = 0;
        for (; QApplication::overrideCursor() && left < 1000; ++left)
            QApplication::restoreOverrideCursor();
        EXPECT_EQ(left, 0) << "override cursors the test left set";
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The emulator is off the moment it is told and answers at once: the
    // program's pauses for a real instrument are a tick here (a test of a
    // pause sets it back).
    Pauses() = { 2, 1 };
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SessionLanguage);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftCursorCheck);
    return RUN_ALL_TESTS();
}
