// The memory dump transfer against the instrument emulator: complete and fast
// reads, the early end of a block run, time-out, cancel, and the hand-over of
// the image to a log collection.
#include "ImageDecoder.h"
#include "IntervalImages.h"
#include "TestDatabase.h"
#include "clsInterval.h"
#include "LogCollectionContract.h"
#include "SerialLog.h"
#include "SmallTmpfs.h"
#include "TestUtil.h"
#include "TransferLinkFixture.h"
#include "Transport.h"
#include "modBinaryDump.h"

#include <QBitArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

// A memory where block b is filled with one byte that names it.
QByteArray DumpPatternMemory()
{
    QByteArray m(DumpImageSize, char(0));
    for (int i = 0; i < m.size(); ++i)
        m[i] = char((i / 512 * 7 + i % 251) & 0x7F);
    return m;
}

void Fill(QByteArray& m, qint64 from, qint64 count, char v)
{
    for (qint64 i = 0; i < count; ++i)
        m[from + i] = v;
}

class TransferTest : public TransferLinkTest {
protected:
    void SetUp() override
    {
        TransferLinkTest::SetUp();
        image = dir.filePath("ZD4400.DAT");
        QObject::connect(&link, &uclZdif::DumpMessage, [this](const QString& m) { messages << m; });
    }
    QString image;
    QStringList messages;
};

class FakeCollection : public ILogCollection {
public:
    explicit FakeCollection(bool result)
        : m_result(result)
    {
    }
    bool ReadBinaryLog(const QString& path) override
    {
        paths << path;
        return m_result;
    }
    QStringList paths;

private:
    bool m_result;
};
class OtherFakeCollection : public FakeCollection {
public:
    using FakeCollection::FakeCollection;
};

} // namespace

TEST_F(TransferTest, CompleteReadIsByteIdenticalAndBlanksAnOldImage)
{
    emu.SetMemory(DumpPatternMemory());
    QFile old(image);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(DumpImageSize, char(0x55)));
    old.close();

    ASSERT_TRUE(link.GetBinDump(image, 0, 1023));
    EXPECT_EQ(link.Status(), LinkCompleted);
    EXPECT_EQ(ReadAll(image), emu.Memory());
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1024u);
    for (int b = 0; b < 1024; ++b)
        ASSERT_EQ(blocks[b], b);
    EXPECT_EQ(messages.first(), "Initialize Local Image");
    EXPECT_EQ(messages.at(1), "Get FLASH Image");
    EXPECT_EQ(messages.last(), "Get FLASH Image 03FF");
    EXPECT_FALSE(link.BinaryRetry());
}

TEST_F(TransferTest, PartialReadKeepsTheRestOrStartsBlank)
{
    emu.SetMemory(DumpPatternMemory());
    // No file yet: a blank image first.
    ASSERT_TRUE(link.GetBinDump(image, 2, 3));
    QByteArray expected(DumpImageSize, char(0xFF));
    expected.replace(1024, 1024, emu.Memory().mid(1024, 1024));
    EXPECT_EQ(ReadAll(image), expected);

    // An existing image keeps the blocks that are not read.
    QByteArray other(DumpImageSize, char(0x33));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(other);
    f.close();
    ASSERT_TRUE(link.GetBinDump(image, 1023, 1023));
    other.replace(1023 * 512, 512, emu.Memory().mid(1023 * 512, 512));
    EXPECT_EQ(ReadAll(image), other);
}

TEST_F(TransferTest, FastReadOfErasedMemoryFetchesTheProbesOnly)
{
    emu.SetMemory(QByteArray(DumpImageSize, char(0xFF)));
    ASSERT_TRUE(link.GetFastBinDump(image));
    // Each half of a two-half area and each ring: its last block, its run
    // from the start up to the third block with an erased record, then the
    // first block of each other 4 KiB sector; each alarm slot: the first block
    // of each of its sectors. Nothing more where every probe is erased.
    std::vector<int> expected;
    for (const MemoryArea& area : InstrumentMemoryMap) {
        const int stretch = int((area.unit > DumpBlockSize ? area.unit : area.StretchSize()) / DumpBlockSize);
        for (int first = area.FirstBlock(); first <= area.LastBlock(); first += stretch) {
            if (area.unit <= DumpBlockSize)
                expected.insert(expected.end(), { first + stretch - 1, first, first + 1, first + 2 });
            for (int b = first + (area.unit <= DumpBlockSize ? SectorBlocks : 0); b < first + stretch; b += SectorBlocks)
                expected.push_back(b);
        }
    }
    EXPECT_EQ(Blocks(), expected);
    EXPECT_EQ(expected.size(), 156u);
    EXPECT_EQ(LogCount("---"), 7);
    EXPECT_EQ(link.Status(), LinkCompleted);
    EXPECT_EQ(ReadAll(image), QByteArray(DumpImageSize, char(0xFF)));
    EXPECT_TRUE(LogLines().last().contains("--- Dump List Download Finished. ---"));
}

TEST_F(TransferTest, FastReadFetchesTheUsedParts)
{
    QByteArray m(DumpImageSize, char(0xFF));
    Fill(m, 0, 10 * 512, 0x01); // power events: first half, 10 blocks
    Fill(m, 0x10000 + 3 * 0x3000, 0x3000, 0x02); // alarm slot 3 in full
    Fill(m, 0x10000 + 5 * 0x3000, 256, 0x03); // alarm slot 5: one record only
    Fill(m, 0x30000, 0x10000, 0x04); // snapshots: all, last block used
    Fill(m, 0x40000, 0x2000, 0x05); // interval trends from the start
    Fill(m, 0x58000, 0x1000, 0x06); // alarm events: second half
    Fill(m, 0x60000, 256, 0x07); // trouble events: ends in the first block
    Fill(m, 0x70000, 0x8000, 0x08); // history: the first half in full
    Fill(m, 0x2E000, 0x2000, 0x09); // never fetched
    emu.SetMemory(m);

    ASSERT_TRUE(link.GetFastBinDump(image));
    QByteArray expected = m;
    Fill(expected, 0x2E000, 0x2000, char(0xFF));
    const QByteArray got = ReadAll(image);
    ASSERT_EQ(got.size(), expected.size());
    for (qint64 b = 0; b < 1024; ++b)
        ASSERT_EQ(got.mid(b * 512, 512), expected.mid(b * 512, 512)) << "block " << b;

    // Slot 5 holds one used record: blocks f to f + 12 in full, then three
    // with the 16-byte test, and the probe of its third sector.
    int slot5 = 0;
    for (int b : Blocks())
        if (b >= 248 && b < 272)
            ++slot5;
    EXPECT_EQ(slot5, 17);
}

TEST_F(TransferTest, BlockRunEndsOnTheThirdBlockWithAnErasedRecord)
{
    QByteArray m(DumpImageSize, char(0x00));
    for (int b : { 3, 4, 6, 7, 8, 9 })
        Fill(m, b * 512 + 256, 256, char(0xFF));
    emu.SetMemory(m);
    ASSERT_TRUE(CreateBlankDump(image, DumpImageSize));
    link.setBinDumpPath(image);
    EXPECT_TRUE(link.GetBinDump2(0, 9, 256));
    EXPECT_EQ(Blocks(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST_F(TransferTest, ErasedRecordTest)
{
    QByteArray m(DumpImageSize, char(0xFF));
    Fill(m, 0, 256, 0x00); // block 0: used then erased
    Fill(m, 512 + 256, 256, 0); // block 1: erased then used
    Fill(m, 1024, 512, 0); // block 2: used
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(m);
    f.close();
    link.setBinDumpPath(image);
    EXPECT_EQ(link.inRecord(0, 256, false), 3);
    EXPECT_EQ(link.inRecord(512, 256, false), 3);
    EXPECT_EQ(link.inRecord(512, 256, true), 1);
    EXPECT_EQ(link.inRecord(1024, 16, true), 2);
    EXPECT_EQ(link.inRecord(1536, 512, false), 1);
    EXPECT_EQ(link.inRecord(DumpImageSize - 256, 256, false), 0); // past the image
    link.setBinDumpPath(dir.filePath("missing"));
    EXPECT_EQ(link.inRecord(0, 256, false), 0);
}

TEST_F(TransferTest, TimeOutLeavesRetryAndCancelSet)
{
    AnswersMayNotCome();
    emu.SetMemory(QByteArray(DumpImageSize, char(0xFF)));
    // The third block's answer never comes.
    const auto third = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, [this](const QByteArray& f) {
        if (f.mid(5, 9) == "EP,R,0001")
            emu.DropReplies("EP,R", 1);
    });
    EXPECT_FALSE(link.GetFastBinDump(image));
    QObject::disconnect(third);
    EXPECT_EQ(LogCount("= timeout ="), 1);
    EXPECT_TRUE(link.BinaryRetry());
    EXPECT_TRUE(link.Cancel());
    EXPECT_EQ(link.Status(), LinkReady);
    EXPECT_EQ(Blocks(), (std::vector<int> { 63, 0, 1 }));
    EXPECT_EQ(LogCount("---"), 0);

    // The complete read stops at the silent block too.
    emu.ClearReceived();
    QObject::connect(&emu, &Zd4400Emulator::FrameReceived, [this](const QByteArray& f) {
        if (f.mid(5, 9) == "EP,R,0005")
            emu.DropReplies("EP,R", 1);
    });
    EXPECT_FALSE(link.GetBinDump(image, 0, 1023));
    // Soon after a time-out each block counts only when two fetches agree:
    // the late answer could still come.
    EXPECT_EQ(Blocks(), (std::vector<int> { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5 }));
    EXPECT_TRUE(link.BinaryRetry());
    EXPECT_TRUE(link.Cancel());
    EXPECT_EQ(link.Status(), LinkReady);
}

TEST_F(TransferTest, CancelStopsTheTransfer)
{
    QByteArray m(DumpImageSize, char(0xFF));
    Fill(m, 0x10000 + 2 * 0x3000, 0x3000, 0x02); // alarm slot 2 (blocks 176-199) in use
    emu.SetMemory(m);
    // The user cancels while the slot's blocks arrive.
    QObject::connect(&link, &uclZdif::DumpMessage, [this](const QString& msg) {
        if (msg == "Get FLASH Image 00B4")
            link.setCancel(true);
    });
    EXPECT_FALSE(link.GetFastBinDump(image));
    const auto blocks = Blocks();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back(), 180);
    EXPECT_FALSE(link.BinaryRetry());
    EXPECT_TRUE(link.Cancel());
    EXPECT_EQ(link.Status(), LinkReady);
    EXPECT_EQ(LogCount("---"), 1); // the power events only
}

TEST_F(TransferTest, FailedFetchIsNoSuccess)
{
    AnswersMayNotCome();
    // No retries: a silent block fails at once without a cancel, and the
    // plan goes on; the transfer must still report the loss.
    link.setRetry(0);
    emu.SetMemory(QByteArray(DumpImageSize, char(0xFF)));
    QObject::connect(&emu, &Zd4400Emulator::FrameReceived, [this](const QByteArray& f) {
        if (f.mid(5, 9) == "EP,R,0040")
            emu.DropReplies("EP,R", 1);
    });
    EXPECT_FALSE(link.GetFastBinDump(image));
    EXPECT_FALSE(link.Cancel());
    EXPECT_EQ(link.Status(), LinkReady);
    const auto blocks = Blocks();
    EXPECT_EQ(blocks.back(), 1016); // the rest of the plan still ran
    EXPECT_EQ(LogCount("---"), 7);
}

TEST_F(TransferTest, ReadBinDumpPassesTheCollectionResultOn)
{
    auto good = std::make_shared<FakeCollection>(true);
    auto bad = std::make_shared<OtherFakeCollection>(false);
    ImageDecoder decoder;
    EXPECT_TRUE(decoder.ReadBinDump(image, good));
    EXPECT_FALSE(decoder.ReadBinDump(image, bad));
    EXPECT_EQ(good->paths, QStringList { image });
    EXPECT_EQ(bad->paths, QStringList { image });
    EXPECT_FALSE(decoder.ReadBinDump(image, nullptr));

    // The decoder keeps the last collection of each kind until the next one replaces it.
    std::weak_ptr<FakeCollection> first = good;
    good.reset();
    EXPECT_FALSE(first.expired());
    EXPECT_TRUE(decoder.ReadBinDump(image, std::make_shared<FakeCollection>(true)));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(LogLines().filter("--- Dump List Download Started. ---").size(), 4);
}

// A block whose wait ended without the block (here the connect poll took the
// link over after a handshake line changed) is a lost block, even when the
// blocks after it arrive.
TEST_F(TransferTest, BlockEndedWithoutItsBytesIsNoSuccess)
{
    emu.SetMemory(DumpPatternMemory());
    link.setTimerEnabled(false);
    emu.DropReplies("RC,R", -1);
    QObject::connect(&emu, &Zd4400Emulator::FrameReceived, [this](const QByteArray& f) {
        if (f.mid(5, 9) == "EP,R,0001") {
            emu.DropReplies("EP,R", 1);
            link.HandshakeEvent(16); // one line changed: the link polls again
            link.TimerTick();
        }
    });
    EXPECT_FALSE(link.GetBinDump(image, 0, 3));
    EXPECT_EQ(link.Status(), LinkReady);
    EXPECT_NE(ReadAll(image).mid(512, 512), emu.Memory().mid(512, 512));
}

// A cancel that comes in together with the last bytes of an area's probe
// block: the probe counts as stopped, so the next fetch cannot clear the
// cancel and carry on.
TEST_F(TransferTest, CancelWithTheProbeBlockStopsThePlan)
{
    QByteArray m(DumpImageSize, char(0xFF));
    Fill(m, 0, 64 * 512, 0x01); // power events: the first half full, its probe block used
    emu.SetMemory(m);
    QObject::connect(&link, &uclZdif::DumpMessage, [this](const QString& msg) {
        if (msg == "Get FLASH Image 003F")
            link.setCancel(true);
    });
    EXPECT_FALSE(link.GetFastBinDump(image));
    EXPECT_EQ(Blocks(), std::vector<int> { 63 });
    EXPECT_TRUE(link.Cancel());
    EXPECT_FALSE(link.BinaryRetry());
    EXPECT_EQ(link.Status(), LinkReady);
}

// A record can stand in the last block of a half while the run before it has
// ended: the plan fetches those blocks, and a used one brings its whole half.
TEST_F(TransferTest, FastReadFetchesTheLastBlockOfEachHalf)
{
    QByteArray m(DumpImageSize, char(0xFF));
    Fill(m, 0x50000, 4 * 512, 0x06); // alarm events: first half, four blocks
    Fill(m, 0x5FF00, 256, 0x16); // ... and the last record of the second half
    Fill(m, 0x60000 + 0x8000, 512, 0x07); // trouble events: second half
    Fill(m, 0x67E00, 256, 0x17); // ... and the last block of the first half
    Fill(m, 0x70000, 2 * 512, 0x08); // history: first half, two blocks
    Fill(m, 0x7C000, 256, 0x18); // ... and records inside the second half
    Fill(m, 0x7FE00, 256, 0x28); // ... and in its last block
    emu.SetMemory(m);

    ASSERT_TRUE(link.GetFastBinDump(image));
    const QByteArray got = ReadAll(image);
    ASSERT_EQ(got.size(), m.size());
    for (qint64 b = 0; b < 1024; ++b)
        ASSERT_EQ(got.mid(b * 512, 512), m.mid(b * 512, 512)) << "block " << b;
    const auto blocks = Blocks();
    for (int b = 960; b <= 1023; ++b)
        EXPECT_EQ(std::count(blocks.begin(), blocks.end(), b), 1) << "the used second half once, block " << b;
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), 921), 0) << "a half with an erased last block is not read";
}

// Which blocks a fast read fetched is kept with the image: after a restart
// (nothing of the transfer left in memory) the image still tells its
// unfetched blocks from erased memory. Without that record (an image the user
// imports) or once the image changed, every block counts as fetched.
TEST_F(TransferTest, FetchMapOutlivesARestart)
{
    QByteArray m(DumpImageSize, char(0xFF));
    Fill(m, 0x50000, 2 * 512, 0x06);
    Fill(m, 0x70000, 512, 0x08);
    emu.SetMemory(m);
    ASSERT_TRUE(link.GetFastBinDump(image));
    const auto blocks = Blocks();
    ASSERT_LT(blocks.size(), 1024u) << "a fast read leaves blocks out";
    ASSERT_TRUE(QFile::exists(DumpFetchMapPath(image)));

    // The restart: a fresh link and image, the same file.
    {
        uclZdif fresh;
        Q_UNUSED(fresh);
        DumpImage read;
        ASSERT_TRUE(read.Open(image));
        for (int b = 0; b < 1024; ++b)
            ASSERT_EQ(read.BlockFetched(qint64(b) * 512), std::count(blocks.begin(), blocks.end(), b) > 0)
                << "block " << b;
    }

    // Changed after the transfer: the record is not this image's.
    const QByteArray kept = ReadAll(image);
    QByteArray changed = kept;
    changed[0x40000] = 0x01;
    ASSERT_TRUE(WriteAll(image, changed));
    EXPECT_EQ(DumpFetchMap(image), QBitArray(DumpBlockCount)) << "no block known fetched";
    EXPECT_FALSE(DumpImageRefusal(image).isEmpty());
    ASSERT_TRUE(WriteAll(image, kept));
    EXPECT_FALSE(DumpFetchMap(image).isEmpty());

    // Without the record the image reads as a complete one.
    ASSERT_TRUE(QFile::remove(DumpFetchMapPath(image)));
    DumpImage imported;
    ASSERT_TRUE(imported.Open(image));
    EXPECT_TRUE(imported.FetchMap().isEmpty());
    EXPECT_TRUE(imported.BlockFetched(0x60000));

    // A complete read leaves no record behind.
    ASSERT_TRUE(link.GetFastBinDump(image));
    ASSERT_TRUE(QFile::exists(DumpFetchMapPath(image)));
    ASSERT_TRUE(link.GetBinDump(image, 0, 1023));
    EXPECT_FALSE(QFile::exists(DumpFetchMapPath(image)));
}

// A file that cannot take the image's bytes ends the transfer as a failure
// before or at the block that did not land; nothing reports it finished.
TEST_F(TransferTest, ImageWriteFailureEndsTheTransfer)
{
    emu.SetMemory(DumpPatternMemory());
    struct Case {
        const char* name;
        std::function<bool()> run;
        std::vector<int> blocks;
    };
    const QString full = QStringLiteral("/dev/full");
    const Case cases[] = {
        { "one block", [&] {
             link.setBinDumpPath(full);
             link.BeginBlock(0);
             return link.RunExchange(QByteArray("EP,R,0000"), LinkBlockRunning, {}, true) == LinkCompleted;
         },
            { 0 } },
        { "fast read", [&] { return link.GetFastBinDump(full); }, {} },
        { "complete read", [&] { return link.GetBinDump(full, 0, 1023); }, {} },
        { "partial read", [&] { return link.GetBinDump(full, 5, 7); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SerialLogPath());
        emu.ClearReceived();
        EXPECT_FALSE(c.run());
        EXPECT_NE(link.Status(), LinkCompleted);
        EXPECT_TRUE(link.ImageFailed());
        EXPECT_FALSE(link.Cancel()) << "a failure, not the user's cancel";
        EXPECT_FALSE(link.BinaryRetry()) << "no second transfer into the same file";
        EXPECT_EQ(Blocks(), c.blocks);
        EXPECT_EQ(LogLines().filter("not written").size(), 1);
        EXPECT_EQ(LogLines().filter("Download Finished").size(), 0);
    }
}

TEST_F(TransferTest, FullDiskEndsTheTransfer)
{
    SmallTmpfs fs(1 << 20);
    ZD_SKIP_UNLESS_MOUNTED(fs);
    emu.SetMemory(DumpPatternMemory());
    const QString onFull = fs.filePath("ZD4400.DAT");

    // No room for the blank image: no block is asked for, and the serial
    // log gives the system's reason.
    const QString noSpace = qt_error_string(ENOSPC);
    ASSERT_TRUE(fs.Fill(150 * 1024));
    EXPECT_FALSE(link.GetFastBinDump(onFull));
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(LogLines().filter("not written: " + noSpace).size(), 1) << LogLines().join('\n').toStdString();
    EXPECT_FALSE(link.GetBinDump(onFull, 0, 1023));
    EXPECT_TRUE(Blocks().empty());

    // The disk fills while the blocks arrive: the plan ends at the first block
    // the image could not take.
    fs.Free();
    QObject::connect(&link, &uclZdif::DumpMessage, [&](const QString& m) {
        if (m == "Get FLASH Image") {
            QFile::resize(onFull, 0);
            fs.Fill();
        }
    });
    EXPECT_FALSE(link.GetFastBinDump(onFull));
    EXPECT_EQ(Blocks(), std::vector<int> { 63 });
    EXPECT_EQ(link.Status(), LinkReady);
    EXPECT_EQ(LogLines().filter("not written (block 003F): " + noSpace).size(), 1)
        << LogLines().join('\n').toStdString();
    EXPECT_EQ(LogLines().filter("Download Finished").size(), 0);
    EXPECT_EQ(LogCount("---"), 0);
}

// A converter unplugged during the transfer: once the loss is known nothing
// more is asked for, and the serial log ends with the failure line.
TEST_F(TransferTest, LostPortEndsTheTransferWithAFailureLine)
{
    emu.SetMemory(DumpPatternMemory());
    for (const bool fast : { true, false }) {
        SCOPED_TRACE(fast ? "fast read" : "complete read");
        QFile::remove(SerialLogPath());
        bool lost = false;
        const auto onLost
            = QObject::connect(&link.SerialPort(), &SerialTransport::HangUp, [&] { lost = true; });
        const auto unplug = QObject::connect(&link, &uclZdif::DumpMessage, [&](const QString& m) {
            if (m == "Get FLASH Image 0041") {
                emu.HangUp();
                EXPECT_TRUE(PumpUntil([&] { return lost; }));
            }
        });
        EXPECT_FALSE(fast ? link.GetFastBinDump(image) : link.GetBinDump(image, 0, 1023));
        QObject::disconnect(onLost);
        QObject::disconnect(unplug);
        EXPECT_FALSE(link.Cancel());
        const QStringList lines = LogLines();
        ASSERT_TRUE(lost) << "the loss was seen";
        const QStringList requests = lines.filter("EP,R");
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_TRUE(requests.last().contains("EP,R,0041")) << requests.last().toStdString();
        EXPECT_TRUE(lines.last().contains("Dump List Download Failed")) << lines.last().toStdString();
        // plugged in again
        ASSERT_TRUE(emu.Start());
        SetUpEmulatorPort(link, emu, AnswerBoundSeconds);
        Connect();
    }
}

// Before the first block lands the image already has a map that knows of no
// block fetched: a transfer cut at any point (killed) never leaves an image
// that reads as whole.
TEST_F(TransferTest, ACutTransferNeverLeavesAnImageThatReadsWhole)
{
    emu.SetMemory(QByteArray(DumpImageSize, char(0x11)));
    ASSERT_TRUE(WriteAll(image, QByteArray(DumpImageSize, char(0x22))));
    int checked = 0;
    const auto connection = QObject::connect(&link, &uclZdif::DumpMessage, [&](const QString& m) {
        if (!m.startsWith(QStringLiteral("Get FLASH Image")) || checked >= 3)
            return;
        ++checked;
        // Here the process could be killed: what lies on the disk must not read as whole.
        DumpImage read;
        EXPECT_FALSE(read.Open(image) && read.BlockFetched(0) && read.BlockFetched(0x7FFFF)) << m.toStdString();
        EXPECT_TRUE(QFileInfo::exists(DumpFetchMapPath(image))) << m.toStdString();
    });
    EXPECT_TRUE(link.GetBinDump(image, 0, 1023));
    QObject::disconnect(connection);
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(ReadAll(image), emu.Memory());
    EXPECT_FALSE(QFileInfo::exists(DumpFetchMapPath(image))) << "whole: no map";
}

// What may lie at the image's and the map's place: a link is replaced (what
// it points to is never written), a pipe or a folder is refused at once.
TEST_F(TransferTest, HostileFilesAtTheImageAndMapPaths)
{
    emu.SetMemory(QByteArray(DumpImageSize, char(0xFF)));
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim");
    const QByteArray victimBytes = "not the image";
    const QString map = DumpFetchMapPath(image);
    const struct {
        const char* name;
        QString at;
        std::function<void(const QString&)> make;
        bool done;
    } cases[] = {
        { "image: link out", image, [&](const QString& p) { ASSERT_TRUE(QFile::link(victim, p)); }, true },
        { "map: link out", map, [&](const QString& p) { ASSERT_TRUE(QFile::link(victim, p)); }, true },
        { "image: FIFO", image,
            [&](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, false },
        { "map: FIFO", map,
            [&](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, false },
        { "image: directory", image, [&](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, false },
        { "map: directory", map, [&](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& p : { image, map }) {
            QDir(p).removeRecursively();
            QFile::remove(p);
        }
        ASSERT_TRUE(WriteAll(victim, victimBytes));
        c.make(c.at);
        bool done = false;
        {
            HangGuard guard(30, QStringLiteral("a transfer beside ") + c.name);
            done = link.GetFastBinDump(image);
        }
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(ReadAll(victim), victimBytes) << "never written through a link";
        if (c.done) {
            EXPECT_FALSE(QFileInfo(image).isSymLink());
            EXPECT_EQ(ReadAll(image), emu.Memory());
        } else {
            EXPECT_TRUE(LogLines().join('\n').contains(QDir::toNativeSeparators(c.at)));
        }
        link.setStatus(LinkCompleted);
    }
}

namespace {

// What the interval walk made of an image: the logs decoded (key, samples,
// partial) and the records named.
struct WalkResult {
    bool read = false;
    QStringList logs;
    QList<qint64> named;
    bool operator==(const WalkResult&) const = default;
};

WalkResult walkIntervals(const QString& image)
{
    clsIntervals logs;
    WalkResult out;
    out.read = logs.ReadBinaryLog(image);
    for (clsInterval* r : logs)
        out.logs << QStringLiteral("%1 %2 %3").arg(r->Key()).arg(r->SampleCounter(0)).arg(r->Partial());
    for (const UnreadRecord& u : logs.UnreadRecords())
        out.named << u.address;
    return out;
}

// Two logs in the first eight pages of the interval ring, the newest open
// (the second begins in the fourth page).
QByteArray twoIntervalLogs()
{
    ImageBuilder img;
    RingWriter w { img, 0x40000 };
    PutLog(w, 70, true);
    ImageHeader h = twoGasHeader();
    h.date.minute = 9;
    PutLog(w, 70, false, 120, h);
    return img.Bytes();
}

} // namespace

// Damage inside the written part of the interval ring leaves uncertain where
// its data end: the fast read fetches the rest of the area, so the walk
// stores the intact logs and names the damage as after a complete read.
TEST_F(TransferTest, FastReadOfADamagedIntervalRingWalksAsACompleteRead)
{
    const TestDatabase db;
    ASSERT_TRUE(db.ok());
    struct Case {
        const char* what;
        qint64 at;
        int erased;
    };
    const Case cases[] = {
        { "an erased page inside the written part", 0x40100, 0x100 },
        { "a page that begins erased", 0x40100, 4 },
        { "an erased record inside a page", 0x40180, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray m = twoIntervalLogs();
        m.replace(static_cast<int>(c.at), c.erased, QByteArray(c.erased, char(0xFF)));
        emu.SetMemory(m);
        const QString whole = dir.filePath("whole.DAT");
        ASSERT_TRUE(link.GetBinDump(whole, 0, 1023));
        const WalkResult complete = walkIntervals(whole);
        ASSERT_TRUE(complete.read);
        ASSERT_FALSE(complete.named.isEmpty());
        ASSERT_TRUE(link.GetFastBinDump(image));
        EXPECT_EQ(walkIntervals(image), complete);
    }
}
