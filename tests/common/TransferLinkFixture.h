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
    // (retry 3, time-out AnswerBoundSeconds) and connected; the emulator's
    // record cleared.
    void SetUp() override;
    void TearDown() override;
    void Connect();
    // The emulator answers every request it is not told to leave unanswered:
    // the link waits for that answer as for an event, and only a loss of it
    // ends the wait (a loaded machine only delays it).
    static constexpr int AnswerBoundSeconds = EventBoundMs / 1000;
    // For a test of an answer that does not come (dropped or cut): the
    // link's time-out is then what it waits for, and a short one keeps the
    // test short.
    void AnswersMayNotCome() { link.setTimeout(1); }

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
