// Test entry: one QApplication on the offscreen platform, so widget tests and
// event-pumping link tests run headless in any test program.
#include "uclZdif.h"

#include <QApplication>
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
