#pragma once
// A link control connected to the instrument emulator over a pseudo-terminal,
// for the tests of the instrument commands and the memory transfer.
#include "EmulatorLink.h"
#include "Zd4400Emulator.h"
#include "uclZdif.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

class TransferLinkTest : public ::testing::Test {
protected:
    // StartDir in a temporary folder, emulator started, link opened on it
    // (retry 3, time-out 1 s) and connected; the emulator's record cleared.
    void SetUp() override;
    void TearDown() override;
    void Connect();

    // The command texts the emulator received, without the framing.
    QStringList Sent() const;
    // The memory block numbers requested, in order.
    std::vector<int> Blocks() const;
    QStringList LogLines() const;
    // Serial-log lines whose text (after the time) is exactly text.
    int LogCount(const QString& text) const;

    QTemporaryDir dir;
    Zd4400Emulator emu;
    uclZdif link;
};
