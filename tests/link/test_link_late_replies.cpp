// Replies that come late against the instrument emulator: a connect poll
// answered after the poll gave up, and a memory block answered after its
// time-out. The late reply lands in later exchanges; every information read,
// complete read and fast read must then end True with exactly the
// instrument's data, or False, never True with a wrong byte.
#include "EmulatorLink.h"
#include "Globals.h"
#include "TestUtil.h"
#include "Zd4400Emulator.h"
#include "clsInstrument.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>

namespace {

enum class Operation { InformationRead, CompleteRead, FastRead };

// What a read of the instrument information leaves in the model.
QStringList Snapshot(const clsInstrument& in)
{
    QStringList s { QString::number(in.RomNumber()), in.SerialNo(), in.UserID(), in.StationID(), in.SUM(),
        QString::number(in.AlarmMode()), QString::number(in.Intervals()), QString::number(in.DispCalLimit()),
        QString::number(in.CalCheck()), QString::number(in.CalLimit()), QString::number(in.Confermation()),
        QString::number(in.LogOverWrite()), QString::number(in.LcdBackLight()), in.GasName(0),
        QString::number(in.GasFullScale(0)), QString::number(in.Warning(0)), QString::number(in.Alarm(0)),
        QString::number(in.AnalogValue(7)), QString::number(in.AutoCalib(0)), QString::number(in.AutoZero()),
        QString::number(in.DemandZero()), QString::number(in.FlowLevel()), QString::number(in.BumpTime()),
        QString::number(in.BumpThreshold()), QString::number(in.AlarmOnOff()),
        QString::number(in.DispBumpLimit()), QString::number(in.BumpLimit()), QString::number(in.BumpCheck()),
        QString::number(in.BumpFunction()) };
    for (int i = 0; i < 128; ++i)
        s << in.StationList(i);
    return s;
}

// Memory whose used parts the fast plan fetches in full; the rest is erased,
// so a fast read that worked equals the memory.
QByteArray FastMemory()
{
    QByteArray m(DumpImageSize, char(0xFF));
    for (qint64 i = 0; i < DumpImageSize; ++i) {
        const bool used = i < 10 * 512 || (i >= 0x10000 + 3 * 0x3000 && i < 0x10000 + 4 * 0x3000)
            || (i >= 0x40000 && i < 0x42000) || (i >= 0x70000 && i < 0x78000);
        if (used)
            m[i] = char((i / 512 * 7 + i % 251) & 0x7F);
    }
    return m;
}

QByteArray PatternMemory()
{
    QByteArray m(DumpImageSize, char(0));
    for (int i = 0; i < m.size(); ++i)
        m[i] = char((i / 512 * 5 + i % 253) & 0x7F);
    return m;
}

class LateReplies : public ::testing::TestWithParam<std::tuple<int, Operation>> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartDir = dir.path();
        image = dir.filePath("ZD4400.DAT");
        ASSERT_TRUE(emu.Start());
        SetUpEmulatorPort(link, emu, 1);
        link.setInstrument(&inst);
    }
    void TearDown() override { StartDir.clear(); }

    // Runs op again and again until the late reply has come and gone: the
    // emulator has sent it, and a run begun after that succeeded. Each run
    // must be right or report failure.
    void RunUntilTheLateReplyIsPast(Operation op, const QByteArray& memory)
    {
        int runs = 0;
        int good = 0;
        while (good == 0) {
            ASSERT_LT(++runs, 400) << "no run succeeded";
            const bool late = emu.HeldRepliesSent() > 0;
            if (op == Operation::InformationRead) {
                clsInstrument read;
                if (link.GetInstrument(&read)) {
                    good += late;
                    ASSERT_EQ(Snapshot(read), reference) << "run " << runs;
                }
            } else {
                QFile::remove(image);
                const bool ok = op == Operation::CompleteRead ? link.GetBinDump(image, 0, DumpBlockCount - 1)
                                                              : link.GetFastBinDump(image);
                if (ok) {
                    good += late;
                    ASSERT_EQ(ReadAll(image), memory) << "run " << runs;
                }
            }
        }
    }

    QTemporaryDir dir;
    QString image;
    Zd4400Emulator emu;
    uclZdif link;
    clsInstrument inst;
    QStringList reference;
};

TEST_P(LateReplies, LateConnectReplyNeverCountsAsAnAnswer)
{
    const auto [after, op] = GetParam();
    const QByteArray memory = op == Operation::FastRead ? FastMemory() : PatternMemory();
    emu.SetMemory(memory);
    if (op == Operation::InformationRead) {
        // What the instrument holds, read from its twin on a clean link.
        Zd4400Emulator twin;
        ASSERT_TRUE(twin.Start());
        uclZdif clean;
        SetUpEmulatorPort(clean, twin, EventBoundMs / 1000);
        ASSERT_TRUE(OpenAndConnect(clean));
        clsInstrument read;
        ASSERT_TRUE(clean.GetInstrument(&read));
        reference = Snapshot(read);
    }
    // The first connect poll is answered after the poll gave up (11 ticks):
    // the next poll connects, and the first answer comes in the middle of
    // what follows, after that many more frames.
    emu.HoldReply("RC,R", after);
    ASSERT_TRUE(OpenAndConnect(link));
    RunUntilTheLateReplyIsPast(op, memory);
}

// A block answered after its time-out comes in the middle of the repeated
// transfer.
class LateBlocks : public LateReplies { };

TEST_P(LateBlocks, LateBlockNeverLandsInAnotherBlock)
{
    const auto [after, op] = GetParam();
    const QByteArray memory = op == Operation::FastRead ? FastMemory() : PatternMemory();
    emu.SetMemory(memory);
    ASSERT_TRUE(OpenAndConnect(link));
    emu.HoldReply("EP,R", after);
    EXPECT_FALSE(link.GetBinDump(image, 0, 3));
    EXPECT_TRUE(link.BinaryRetry());
    RunUntilTheLateReplyIsPast(op, memory);
}

std::string Name(const ::testing::TestParamInfo<std::tuple<int, Operation>>& info)
{
    static const char* const ops[] = { "InformationRead", "CompleteRead", "FastRead" };
    return ops[static_cast<int>(std::get<1>(info.param))] + std::string("_After") + std::to_string(std::get<0>(info.param))
        + "Frames";
}

// The late reply lands at once, or after that many frames of what follows.
INSTANTIATE_TEST_SUITE_P(Late, LateReplies,
    ::testing::Combine(::testing::Values(1, 3, 8, 30),
        ::testing::Values(Operation::InformationRead, Operation::CompleteRead, Operation::FastRead)),
    Name);
INSTANTIATE_TEST_SUITE_P(Late, LateBlocks,
    ::testing::Combine(::testing::Values(1, 3, 8, 30),
        ::testing::Values(Operation::CompleteRead, Operation::FastRead)),
    Name);

} // namespace
