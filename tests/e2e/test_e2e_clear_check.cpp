// The check before the data clear and the automatic power-off: a record the
// instrument writes after the download, wherever it writes next, keeps its
// memory from being cleared; a block read garbled or lost on the way is read
// again; one that cannot be read is told as such. The real window against
// the emulator, whose memory gains the record after the download.
#include "DownloadPanel.h"
#include "EmulatorLink.h"
#include "ImageBuilder.h"
#include "InstrumentSession.h"
#include "IntervalImages.h"
#include "IntervalRing.h"
#include "KeptBytes.h"
#include "Language.h"
#include "LogRecord.h"
#include "MemoryStates.h"
#include "ResText.h"
#include "RoadImage.h"
#include "SessionWindow.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "frmUpload.h"
#include "uclZdif.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int MemoryDiffersClearText = 22680;
constexpr int UnreadableClearText = 22682;
constexpr int RecordedMoreClearText = 22710;
constexpr int RecordedMorePowerOffText = 22711;
constexpr int AutoCompleteText = 22712;
constexpr int RecordedMoreWhy = 22928;
constexpr int OtherMemoryWhy = 22929;
constexpr int ManualAdvice = 22911;    // download it again, then clear
constexpr int AutomaticAdvice = 22916; // unplug the detector and plug it in again
constexpr int NotTheOneReadText = 9212;
constexpr int NoInstrumentText = 9465;
constexpr int NoAnswerReason = 22800;
constexpr int RefusedReason = 22801;
constexpr int UnsteadyReason = 22803;
constexpr int ClearDoneText = 5434;

// Where the newest record of each event, snapshot and history area ends: in
// the first half of a block (the next record goes into the same block), or
// at a block's end (the next one starts the next block).
enum class Fill { WithinBlock, NextBlock };

int Used(Fill fill) { return fill == Fill::WithinBlock ? 3 : 4; }

ImageHeader Head(int day, int i) { return RoadImage::Header(RoadImage::DateOf(day, i)); }

QByteArray SnapShot(int i, bool leakCheck)
{
    ImageBuilder one(0x100);
    ImageHeader h = Head(3, i);
    h.lunchBreak = leakCheck ? 2 : 0;
    one.PutBytes(one.PutLogHeader(0, h), ImageBuilder::Sample(i));
    return one.Bytes();
}

QByteArray History(int i, bool bump)
{
    return ImageBuilder::HistoryBlock(
        Head(7, i), bump ? QByteArray::fromHex("700064005A01") : QByteArray::fromHex("6000640050"));
}

// The interval ring has wrapped: its gap is the page 0x48100 (the second
// page of its block), the oldest logs run from behind the gap to the area's
// end, the newer ones from the area's start, and the newest is still open,
// its records ending on the page before the gap.
constexpr qint64 RingGap = 0x48100;

// One interval log from start over pages: header, samples and, when
// closed, its summary. Open, it ends one sample short of the closed one.
// Returns the address after its last record.
qint64 PutIntervalLog(ImageBuilder& img, qint64 start, int pages, int index, bool closed)
{
    const qint64 end = start + qint64(pages) * 0x100;
    qint64 a = img.PutLogHeader(start, Head(4, index));
    const auto put = [&](const QByteArray& b) {
        a = RoadImage::Place(a, int(b.size()));
        img.PutBytes(a, b);
        a += b.size();
    };
    put(ImageBuilder::DataMarker());
    for (int n = 0;; ++n) {
        const qint64 after = RoadImage::Place(a, 4) + 4;
        if (RoadImage::Place(after, RoadImage::kTrailerSize) + RoadImage::kTrailerSize > end)
            break;
        // the open log lacks the last sample: the one recorded later
        const qint64 next = RoadImage::Place(after, 4) + 4;
        if (!closed && RoadImage::Place(next, RoadImage::kTrailerSize) + RoadImage::kTrailerSize > end)
            break;
        put(ImageBuilder::ValueRun(0, 1, 100 + n % 50));
    }
    if (closed) {
        ImageTrailerGas g;
        g.average = 120;
        g.maximum = 149;
        g.minimum = 100;
        put(ImageBuilder::Trailer({ g }, RoadImage::DateOf(4, index).Bytes()));
    }
    return a;
}

struct Ring {
    QByteArray bytes;
    qint64 openEnd; // after the open log's last record
};

Ring WrappedRing()
{
    ImageBuilder img;
    int index = 0;
    for (qint64 a = RingGap + 0x100; a < 0x50000; a += 42 * 0x100)
        PutIntervalLog(img, a, 42, index++, true);
    for (qint64 a = 0x40000; a < 0x47800; a += 40 * 0x100)
        PutIntervalLog(img, a, 40, index++, true);
    const qint64 openEnd = PutIntervalLog(img, 0x47800, 9, index, false);
    return { img.Bytes().mid(0x40000, 0x10000), openEnd };
}

// A memory with records in every area.
QByteArray Base(Fill fill)
{
    ImageBuilder img;
    const int n = Used(fill);
    for (int i = 0; i < n; ++i) {
        img.PutBytes(i * 0x100, ImageBuilder::PowerEvent(i, RoadImage::DateOf(1, i), i % 2 == 0));
        img.PutBytes(0x30000 + i * 0x100, SnapShot(i, i % 2 == 1));
        img.PutBytes(0x50000 + i * 0x100, ImageBuilder::EventBlock(Head(5, i), { { 0x70, 2 }, { 0x70, 1 } }));
        img.PutBytes(0x60000 + i * 0x100, ImageBuilder::EventBlock(Head(6, i), { { 0x71, 16 } }));
        img.PutBytes(0x70000 + i * 0x100, History(i, i % 2 == 1));
    }
    for (int slot = 0; slot < 3; ++slot) {
        ImageHeader h = Head(2, slot);
        h.logNo = slot;
        img.PutAlarmTrend(slot, h);
    }
    img.PutBytes(0x40000, WrappedRing().bytes);
    return img.Bytes();
}

// Base's interval ring replaced by a full one written by a writer that
// frees a page at a time: eleven logs round the ring, the newest closed or
// still being recorded (its writer's stop shown either way).
QByteArray FullRingMemory(bool newestClosed)
{
    ImageBuilder img;
    img.Bytes() = Base(Fill::NextBlock);
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x43700, true };
    for (int n = 0; n < 11; ++n) {
        ImageHeader h = twoGasHeader();
        h.serialNo = RoadImage::Serial();
        h.date.day = 1 + n;
        PutOwnLog(ring, 600 + 7 * n, n < 10 || newestClosed, 1 + n, h);
    }
    return img.Bytes();
}

// Base's interval ring full with no erased page: what is left of a log
// written over, a closed log, then the newest still being recorded from a
// page of its own round the area's end up to that leftover. Where the newest
// ends is not shown: only its first page is surely its own.
QByteArray NewestRunsRound(const QString& serial, qint64& ownPage)
{
    ImageBuilder img;
    img.Bytes() = Base(Fill::NextBlock);
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x40000, true };
    ring.Runs(1, 90, 100);
    ImageHeader closed = twoGasHeader();
    closed.serialNo = serial;
    closed.date.day = 1;
    PutOwnLog(ring, 1000, true, 1, closed);
    ring.NextPage();
    ownPage = ring.address;
    ImageHeader open = twoGasHeader();
    open.serialNo = serial;
    open.date.day = 2;
    PutOwnLog(ring, 40, false, 2, open);
    while (ring.address != 0x40000)
        ring.Put(ImageBuilder::ValueRun(0, 1, 101));
    return img.Bytes();
}

// The same instrument later: the newest log went on round the ring up to the
// page before its own, closed there, and the next log began on its header's
// page (freed first), so the log's header is gone and its body is what is
// left behind the next log.
QByteArray NextLogOverItsHeader(const QByteArray& before, qint64 ownPage, const QString& serial)
{
    ImageBuilder img;
    img.Bytes() = before;
    RingWriter ring { img, 0x40000, true };
    while (ring.address < ownPage - 0x100)
        ring.Put(ImageBuilder::ValueRun(0, 1, 102));
    ring.Put(trailer());
    ring.NextPage();
    ImageHeader next = twoGasHeader();
    next.serialNo = serial;
    next.date.day = 20;
    PutOwnLog(ring, 5, true, 3, next);
    return img.Bytes();
}

// The memory with an alarm event unit of bytes that are none after its used
// ones: a record the download reads and cannot store.
QByteArray WithUnreadableAlarmEvent(QByteArray memory)
{
    memory.replace(0x50400, 0x100, QByteArray(4, char(0xFF)) + QByteArray(0xFC, char(0x5A)));
    return memory;
}

// One record written where the instrument writes next.
struct Addition {
    const char* name;
    std::function<void(ImageBuilder&, int n)> put; // n: the units used in the event areas
};

const Addition Additions[] = {
    { "power event",
        [](ImageBuilder& img, int n) {
            img.PutBytes(n * 0x100, ImageBuilder::PowerEvent(n, RoadImage::DateOf(1, n), true));
        } },
    { "snapshot", [](ImageBuilder& img, int n) { img.PutBytes(0x30000 + n * 0x100, SnapShot(n, false)); } },
    { "leak check", [](ImageBuilder& img, int n) { img.PutBytes(0x30000 + n * 0x100, SnapShot(n, true)); } },
    { "alarm event",
        [](ImageBuilder& img, int n) {
            img.PutBytes(0x50000 + n * 0x100, ImageBuilder::EventBlock(Head(5, n), { { 0x70, 2 } }));
        } },
    { "trouble event",
        [](ImageBuilder& img, int n) {
            img.PutBytes(0x60000 + n * 0x100, ImageBuilder::EventBlock(Head(6, n), { { 0x71, 16 } }));
        } },
    { "calibration", [](ImageBuilder& img, int n) { img.PutBytes(0x70000 + n * 0x100, History(n, false)); } },
    { "bump test", [](ImageBuilder& img, int n) { img.PutBytes(0x70000 + n * 0x100, History(n, true)); } },
    { "alarm trend in the next slot",
        [](ImageBuilder& img, int) {
            ImageHeader h = Head(2, 3);
            h.logNo = 3;
            img.PutAlarmTrend(3, h);
        } },
    { "newest interval log grown by one sample and closed",
        [](ImageBuilder& img, int) {
            qint64 a = WrappedRing().openEnd;
            const auto put = [&](const QByteArray& b) {
                a = RoadImage::Place(a, int(b.size()));
                img.PutBytes(a, b);
                a += b.size();
            };
            put(ImageBuilder::ValueRun(0, 1, 149));
            ImageTrailerGas g;
            g.average = 120;
            g.maximum = 149;
            g.minimum = 100;
            put(ImageBuilder::Trailer({ g }, RoadImage::DateOf(4, 99).Bytes()));
        } },
};

QByteArray Added(Fill fill, const Addition& addition)
{
    ImageBuilder img;
    img.Bytes() = Base(fill);
    addition.put(img, Used(fill));
    return img.Bytes();
}

// Memories whose areas do not show by one place where the instrument writes
// next (full, gone round, erased memory inside the data), or show it against
// their trends' dates, or that a fast read of the first half alone would
// leave half fetched: each with the units to write one more record at.
struct Trial {
    MemoryAreaKind area;
    const char* state;
    QList<int> units;
};
using MemoryStates::Restarted50;
using MemoryStates::RestartedAfter;
using MemoryStates::RestartedAt;
const QList<QList<Trial>> PositionMemories = {
    {
        { MemoryAreaKind::PowerEvents, "the first half full, the writer on in the second", { 132 } },
        { MemoryAreaKind::AlarmTrends, "full, the newest recorded after the clock was set back", { 5, 0 } },
        { MemoryAreaKind::SnapShots, "gone round, an erased unit ahead of the newest", { 100 } },
        { MemoryAreaKind::History, "an erased unit inside the data", { 1, 10 } },
    },
    {
        { MemoryAreaKind::AlarmTrends, "full, the newest trend's date bytes all 00", { 5 } },
        { MemoryAreaKind::SnapShots, "gone round, no erased unit", { 10 } },
        { MemoryAreaKind::TroubleEvents, "the second half full, the writer on in the first", { 3 } },
        { MemoryAreaKind::AlarmEvents, "an erased block inside the data", { 4, 12 } },
        { MemoryAreaKind::IntervalTrends, "gone round, an erased unit ahead of the newest", { 100 } },
    },
    {
        // A writer that frees one unit at a time goes on right after the
        // newest, wherever that is.
        { MemoryAreaKind::SnapShots, "gone round, no erased unit, the newest at unit 100", { 101 } },
        { MemoryAreaKind::IntervalTrends, "gone round, no erased unit, the newest at unit 100", { 101 } },
        { MemoryAreaKind::History, "both halves full", { 0, 128 } },
    },
    {
        // Two-half areas both full, a writer that frees one unit at a time
        // standing inside a half: it writes the unit after its newest.
        { MemoryAreaKind::AlarmEvents, "both halves full, the writer inside the second half", { 140 } },
        { MemoryAreaKind::PowerEvents, "both halves full, the writer inside the second half", { 140 } },
        { MemoryAreaKind::History, "both halves full, the writer inside the second half, the clock set back",
            { 140, 128 } },
        { MemoryAreaKind::TroubleEvents, "both halves full, the writer inside the first half", { 40 } },
        { MemoryAreaKind::SnapShots, "gone round, no erased unit, the newest at unit 100, the clock set back",
            { 101, 81 } },
    },
    {
        { MemoryAreaKind::History, "both halves full, the writer inside the second half", { 140 } },
        { MemoryAreaKind::PowerEvents, "both halves full, the writer inside the first half, the clock reset", { 40 } },
        { MemoryAreaKind::AlarmEvents, "both halves full, the writer inside the first half", { 40 } },
        { MemoryAreaKind::TroubleEvents, "both halves full, the writer inside the second half, the clock set back",
            { 140 } },
    },
    // Full areas whose clock and count started again together (a flat
    // battery): they go back at the restart and on at the writer, which
    // goes on after the restart's newest record.
    {
        { MemoryAreaKind::PowerEvents, Restarted50, { 201 } },
        { MemoryAreaKind::AlarmEvents, RestartedAt, { 201 } },
        { MemoryAreaKind::TroubleEvents, RestartedAfter, { 21 } },
        { MemoryAreaKind::History, Restarted50, { 201 } },
        { MemoryAreaKind::SnapShots, RestartedAt, { 201 } },
    },
    {
        { MemoryAreaKind::PowerEvents, RestartedAt, { 201 } },
        { MemoryAreaKind::AlarmEvents, RestartedAfter, { 21 } },
        { MemoryAreaKind::TroubleEvents, Restarted50, { 201 } },
        { MemoryAreaKind::History, RestartedAt, { 201 } },
        { MemoryAreaKind::SnapShots, RestartedAfter, { 21 } },
    },
    {
        { MemoryAreaKind::PowerEvents, RestartedAfter, { 21 } },
        { MemoryAreaKind::AlarmEvents, Restarted50, { 201 } },
        { MemoryAreaKind::TroubleEvents, RestartedAt, { 201 } },
        { MemoryAreaKind::History, RestartedAfter, { 21 } },
        { MemoryAreaKind::SnapShots, Restarted50, { 201 } },
    },
    {
        { MemoryAreaKind::PowerEvents, "full, the clock and the count started again at the newest, unit 200, no date",
            { 201 } },
        { MemoryAreaKind::AlarmEvents,
            "full, the clock and the count started again 50 units before the newest at unit 200, no dates", { 201 } },
        { MemoryAreaKind::History,
            "full, the clock and the count started again at unit 230, after the newest at unit 20, no dates", { 21 } },
    },
};

QByteArray Build(const QList<Trial>& trials)
{
    QList<AreaState> states;
    for (const Trial& t : trials)
        for (const AreaState& s : MemoryStates::Of(t.area))
            if (QLatin1String(s.name) == QLatin1String(t.state))
                states << s;
    EXPECT_EQ(states.size(), trials.size());
    return MemoryStates::Build(states);
}

std::string Named(const Trial& t, int unit)
{
    return std::string(MemoryAreaOf(t.area).name) + ", " + t.state + ", unit " + std::to_string(unit);
}

class ClearCheck : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        SetAppDialogs(&questions);
        ClearDelay = 0;
        ASSERT_TRUE(emu.Start());
        emu.SetOtherInstrument(SerialB, QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
        StartWindow(&emu);
        Fast();
    }
    void TearDown() override
    {
        AutoLoad = AutoRemove = false;
        ClearDelay = 0;
        SessionWindowTest::TearDown();
    }
    // The automatic mode's waits on the main timer, shortened.
    void Fast() { w->tmrInter.setInterval(5); }
    void Click(int command, QList<int> answers = {})
    {
        questions.asked.clear();
        questions.msgAnswers = std::move(answers);
        w->Download->cmdDown[command]->click();
    }
    // Clear Logger Data with the other instrument swapped in at the check's
    // first block read; false when no block was read.
    bool ClearWithASwapAtTheFirstBlockRead()
    {
        bool swapped = false;
        const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
            if (!swapped && f.contains("EP,R")) {
                swapped = true;
                emu.SwapInstrument();
            }
        });
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        Click(3, { vbYes, vbYes });
        QObject::disconnect(hook);
        return swapped;
    }
    // The refusal naming the swapped-in instrument and the one read.
    QString NotTheOneReadLine(const QByteArray& read) const
    {
        QString named = LoadResText(NotTheOneReadText, QString::fromLatin1(SerialB), QString::fromLatin1(read));
        while (named.endsWith(QLatin1Char('\n')) || named.endsWith(QLatin1Char('\r')))
            named.chop(1);
        return named;
    }
    // The instrument on again and connected, the box empty.
    void Ready()
    {
        emu.ClearFaults();
        emu.SwitchOn();
        ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); }));
        Fast();
        // The fresh start after a power-off reads the clear's poll delay back
        // from the settings it wrote.
        ClearDelay = 0;
        emu.ClearReceived();
        w->Download->rtbLog->clear();
    }
    // Complete Download of memory (by the fast read, or the complete read),
    // stored whole.
    void Download(const QByteArray& memory, bool complete = false)
    {
        Ready();
        emu.SetMemory(memory);
        CompletelyRead = complete;
        Click(0);
        CompletelyRead = false;
        ASSERT_TRUE(InfoTexts().contains(Line(5415))) << Trace();
        const QList<InfoLine> lines = InfoLines();
        ASSERT_FALSE(std::any_of(
            lines.begin(), lines.end(), [](const InfoLine& l) { return l.colour == Red && !l.text.isEmpty(); }))
            << Trace();
    }
    // Clear Logger Data after the Instrument Information (which the clear needs
    // again after a refusal).
    void ManualClear()
    {
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        Click(1);
        Click(3, { vbYes, vbYes });
    }
    // The automatic mode with removal; atStore runs once the memory was transferred.
    void Automatic(const std::function<void()>& atStore, bool remove = true)
    {
        Ready();
        bool done = false;
        const auto hook = QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(),
            [&](const QString& text, const QColor&) {
                if (!done && text == LoadResText(5457)) {
                    done = true;
                    if (atStore)
                        atStore();
                }
            });
        AutoLoad = true;
        AutoRemove = remove;
        w->Session->RunAutomaticMode();
        AutoLoad = AutoRemove = false;
        QObject::disconnect(hook);
    }
    // The line of the box told with text (whatever its block and advice)
    // that says saying.
    QString ToldLine(int text, const QColor& colour = Red, const QString& saying = QString()) const
    {
        const QString head = LoadResText(text, QString::fromLatin1(emu.Serial()), QStringLiteral("@"))
                                 .section(QLatin1Char('@'), 0, 0);
        for (const InfoLine& l : InfoLines())
            if (l.colour == colour && l.text.startsWith(head) && l.text.contains(saying))
                return l.text;
        return QString();
    }
    bool Told(int text, const QColor& colour = Red, const QString& saying = QString()) const
    {
        return !ToldLine(text, colour, saying).isEmpty();
    }
    std::string Trace() const
    {
        return ("box: " + InfoTexts().join('|') + "\ngot: " + SentTextsToUnit(emu, "A").join(" | ")).toStdString();
    }

    const QByteArray SerialB = "ZD4400-000999";
    QuestionDialogs questions;
    Zd4400Emulator emu;
};

} // namespace

// After a download the memory gains one record where the instrument writes
// next: Clear Logger Data reads it, erases nothing and says to download
// again. The same memory with nothing added clears.
TEST_F(ClearCheck, ARecordWrittenAfterTheDownloadRefusesTheManualClear)
{
    for (const Fill fill : { Fill::WithinBlock, Fill::NextBlock }) {
        SCOPED_TRACE(fill == Fill::WithinBlock ? "within the last used block" : "starting the next block");
        const QByteArray base = Base(fill);
        Download(base);
        for (const Addition& addition : Additions) {
            SCOPED_TRACE(addition.name);
            const QByteArray grown = Added(fill, addition);
            ASSERT_NE(grown, base);
            emu.SetMemory(grown);
            ManualClear();
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
            EXPECT_EQ(emu.Memory(), grown);
            EXPECT_TRUE(ToldLine(RecordedMoreClearText).endsWith(LoadResText(ManualAdvice))) << Trace();
            EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5435), Red })) << Trace();
        }
        // Nothing added: the memory downloaded is still the one on the cable.
        emu.SetMemory(base);
        ManualClear();
        EXPECT_EQ(questions.asked.size(), 1) << "the memory counts as stored";
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(ClearDoneText), Green })) << Trace();
        EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
    }
}

// The same in the automatic mode: the record comes while the logs are
// stored; the instrument is kept, neither cleared nor switched off, and the
// run's last line names it. Nothing added: cleared and switched off.
TEST_F(ClearCheck, ARecordWrittenAfterTheDownloadKeepsTheInstrumentInTheAutomaticMode)
{
    const QString serial = QString::fromLatin1(emu.Serial());
    for (const Fill fill : { Fill::WithinBlock, Fill::NextBlock }) {
        SCOPED_TRACE(fill == Fill::WithinBlock ? "within the last used block" : "starting the next block");
        for (const Addition& addition : Additions) {
            SCOPED_TRACE(addition.name);
            emu.SetMemory(Base(fill));
            const QByteArray grown = Added(fill, addition);
            Automatic([&] { emu.SetMemory(grown); });
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
            EXPECT_EQ(emu.ReceivedCount("RO,W"), 0) << Trace();
            EXPECT_FALSE(emu.PoweredOff());
            EXPECT_EQ(emu.Memory(), grown);
            // the advice the automatic mode can follow: its commands are grey
            EXPECT_TRUE(ToldLine(RecordedMoreClearText).endsWith(LoadResText(AutomaticAdvice))) << Trace();
            EXPECT_EQ(InfoLines().mid(InfoLines().size() - 2, 1), (QList<InfoLine> { { KeptLine(serial, RecordedMoreWhy), Red } }))
                << Trace();
        }
    }
    // Nothing added (the other fill is the batch's second instrument below).
    emu.SetMemory(Base(Fill::NextBlock));
    Automatic({});
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    EXPECT_TRUE(emu.PoweredOff());
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(AutoCompleteText, serial), QColor(32, 128, 0) })) << Trace();
    // Without removal the power-off waits as well: the instrument stays on
    // with what it recorded.
    emu.SetMemory(Base(Fill::NextBlock));
    const QByteArray grown = Added(Fill::NextBlock, Additions[0]);
    Automatic([&] { emu.SetMemory(grown); }, false);
    EXPECT_EQ(emu.ReceivedCount("RO,W"), 0) << Trace();
    EXPECT_TRUE(Told(RecordedMorePowerOffText)) << Trace();
}

// The automatic mode's advice is one the user can follow with its commands
// grey: the detector unplugged and plugged in again is downloaded again,
// with what it recorded, and cleared.
TEST_F(ClearCheck, TheAutomaticModesAdviceWorks)
{
    emu.SetMemory(Base(Fill::NextBlock));
    const QByteArray grown = Added(Fill::NextBlock, Additions[0]);
    Automatic([&] { emu.SetMemory(grown); });
    ASSERT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    ASSERT_TRUE(ToldLine(RecordedMoreClearText).endsWith(LoadResText(AutomaticAdvice))) << Trace();

    FollowEmulatorLines(*w->uclZD4400, emu);
    emu.SetLines(0);
    ASSERT_TRUE(PumpUntil([&] { return !w->uclZD4400->Connected(); }));
    AutoLoad = AutoRemove = true;
    emu.SetLines(16 | 32);
    ASSERT_TRUE(PumpUntil([&] { return emu.PoweredOff() && !w->Session->Running(); }));
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
}

// A check's block read garbled or lost once is read again and the clear goes
// on; one that cannot be read (each read brings other bytes, none comes, the
// instrument refuses it) is told as such, saying what happened, not as
// another memory nor as no instrument answering (it answers the serial
// number read that follows), and the memory still counts as downloaded and
// stored.
TEST_F(ClearCheck, ABlockReadGarbledOrLostIsReadAgainAndOneThatCannotBeReadIsTold)
{
    const QByteArray base = Base(Fill::NextBlock);
    int reads = 0;
    const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        if (reads > 0 && f.contains("EP,R"))
            emu.ReplaceReply("EP,R", QByteArray(512, char(reads++)));
    });
    const struct {
        const char* name;
        std::function<void()> fault;
        bool clears;
        int reason; // 0: no line of the check
    } cases[] = {
        { "one byte garbled", [&] { emu.CorruptReplies("EP,R", 1); }, true, 0 },
        { "one read lost", [&] { emu.DropReplies("EP,R", 1); }, true, 0 },
        { "each read garbled otherwise", [&] { reads = 1; }, false, UnsteadyReason },
        { "every read lost", [&] { emu.DropReplies("EP,R", -1); }, false, NoAnswerReason },
        { "every read refused",
            [&] { emu.ReplaceReply("EP,R", Zd4400Emulator::Frame(QByteArray("EP,R,") + char(21), 4), -1); }, false,
            RefusedReason },
    };
    const QString noInstrument = LoadResText(NoInstrumentText, QString()).section(QLatin1Char('('), 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download(base);
        w->uclZD4400->setTimeout(1);
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        c.fault();
        Click(3, { vbYes, vbYes });
        reads = 0;
        emu.ClearFaults();
        EXPECT_EQ(questions.asked.size(), 1);
        EXPECT_FALSE(Told(MemoryDiffersClearText)) << Trace();
        EXPECT_FALSE(Told(RecordedMoreClearText)) << Trace();
        if (c.clears) {
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
            continue;
        }
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
        EXPECT_TRUE(Told(UnreadableClearText, Red, LoadResText(c.reason))) << Trace();
        EXPECT_FALSE(InfoTexts().join('|').contains(noInstrument)) << Trace();
        // Read again later: the memory still counts as downloaded and stored.
        ManualClear();
        EXPECT_EQ(questions.asked.size(), 1) << "no question of a memory not downloaded";
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    }
    QObject::disconnect(hook);
}

// Another instrument put in the cradle while the check reads the memory:
// the refusal names the one that answers, and the one read.
TEST_F(ClearCheck, TheRefusalNamesTheInstrumentThatAnswers)
{
    const QByteArray SerialA = emu.Serial();
    Download(Base(Fill::NextBlock));
    ASSERT_TRUE(ClearWithASwapAtTheFirstBlockRead());
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0);
    EXPECT_TRUE(InfoLines().contains(InfoLine { NotTheOneReadLine(SerialA), Red })) << Trace();
    EXPECT_FALSE(Told(MemoryDiffersClearText)) << Trace();
    emu.SwapInstrument();
}

// Where the memory does not show the writer's place, or its dates disagree
// with the positions, or its clock and count started again, a record
// written after the download at a unit the writer may take next by
// position refuses Clear Logger Data, after the fast read and after the
// complete read; the same memory with nothing added clears.
TEST_F(ClearCheck, ARecordWhereTheWriterMayGoByPositionRefusesTheManualClear)
{
    for (const bool complete : { false, true }) {
        SCOPED_TRACE(complete ? "complete read" : "fast read");
        for (const QList<Trial>& trials : PositionMemories) {
            const QByteArray base = Build(trials);
            Download(base, complete);
            for (const Trial& t : trials) {
                for (const int unit : t.units) {
                    SCOPED_TRACE(Named(t, unit));
                    const QByteArray grown = MemoryStates::WithRecord(base, t.area, unit);
                    emu.SetMemory(grown);
                    ManualClear();
                    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
                    EXPECT_EQ(emu.Memory(), grown);
                    // A unit written over holds other data than the download.
                    const bool other = Told(MemoryDiffersClearText);
                    EXPECT_TRUE(Told(RecordedMoreClearText) || other) << Trace();
                    if (other)
                        Download(base, complete);
                }
            }
            emu.SetMemory(base);
            ManualClear();
            EXPECT_EQ(questions.asked.size(), 1) << "the memory counts as stored";
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
            EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
        }
    }
}

// The same in the automatic mode, the record written while the logs are
// stored: the instrument is kept, neither cleared nor switched off. Nothing
// added: cleared and switched off.
TEST_F(ClearCheck, ARecordWhereTheWriterMayGoByPositionKeepsTheInstrumentInTheAutomaticMode)
{
    const QString serial = QString::fromLatin1(emu.Serial());
    for (const QList<Trial>& trials : PositionMemories) {
        const QByteArray base = Build(trials);
        for (const Trial& t : trials) {
            SCOPED_TRACE(Named(t, t.units.first()));
            emu.SetMemory(base);
            const QByteArray grown = MemoryStates::WithRecord(base, t.area, t.units.first());
            Automatic([&] { emu.SetMemory(grown); });
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
            EXPECT_EQ(emu.ReceivedCount("RO,W"), 0) << Trace();
            EXPECT_FALSE(emu.PoweredOff());
            EXPECT_EQ(emu.Memory(), grown);
            EXPECT_TRUE(Told(RecordedMoreClearText) || Told(MemoryDiffersClearText)) << Trace();
            EXPECT_TRUE(InfoLines().contains(InfoLine { KeptLine(serial, RecordedMoreWhy), Red })
                || InfoLines().contains(InfoLine { KeptLine(serial, OtherMemoryWhy), Red }))
                << Trace();
        }
        emu.SetMemory(base);
        Automatic({});
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
        EXPECT_TRUE(emu.PoweredOff()) << Trace();
    }
}

// A flat battery left the clock at zero: the records since are dated alike
// (hundreds of them in each one-record area). The automatic mode stores
// every one of them before it clears the instrument.
TEST_F(ClearCheck, RecordsDatedAlikeAreEveryOneStoredBeforeTheAutomaticClear)
{
    const char* undated
        = "full, the clock and the count started again 50 units before the newest at unit 200, no dates";
    const QByteArray memory = Build({ { MemoryAreaKind::PowerEvents, undated, {} },
        { MemoryAreaKind::AlarmEvents, undated, {} }, { MemoryAreaKind::TroubleEvents, undated, {} },
        { MemoryAreaKind::History, undated, {} }, { MemoryAreaKind::SnapShots, undated, {} } });
    emu.SetMemory(memory);
    Automatic({});
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    // every unit holds one record; an alarm-event block two events
    const struct {
        MemoryAreaKind area;
        const char* sql;
        int perUnit;
    } stored[] = {
        { MemoryAreaKind::PowerEvents, "Select Count(*) From Power_Event", 1 },
        { MemoryAreaKind::AlarmEvents, "Select Count(*) From Alarm_Event", 2 },
        { MemoryAreaKind::TroubleEvents, "Select Count(*) From Trouble_Event", 1 },
        { MemoryAreaKind::History, "Select (Select Count(*) From cHistory) + (Select Count(*) From Bump)", 1 },
        { MemoryAreaKind::SnapShots, "Select (Select Count(*) From SnapShot) + (Select Count(*) From Leak)", 1 },
    };
    for (const auto& s : stored)
        EXPECT_EQ(RowsOf(DatabasePath, QString::fromLatin1(s.sql)).value(0).value(0).toInt(),
            MemoryAreaOf(s.area).Units() * s.perUnit)
            << s.sql;
}

// An interval ring full with no erased page that shows where its writer
// stopped (the newest log's summary, or the erased rest of the page of a log
// still being recorded): the check reads there alone, so a record written
// after the download where the writer goes on (in the rest of that page, or
// on over the next page, which it frees first) keeps the instrument, at
// Clear Logger Data (also when clearing anyway) and in the automatic mode.
// The same memory with nothing added clears.
TEST_F(ClearCheck, ARecordWrittenWhereAFullRingsWriterStoppedKeepsTheInstrument)
{
    for (const bool closed : { true, false }) {
        SCOPED_TRACE(closed ? "the newest log closed" : "the newest log still being recorded");
        const QByteArray base = FullRingMemory(closed);
        const RingWriterStop stop = FullRingWriterStop(DumpImage(base));
        ASSERT_TRUE(stop.Shown());
        ASSERT_EQ(stop.afterSummary, closed);
        const struct {
            const char* what;
            int records; // after a new log's header where the newest is closed
        } additions[] = { { "in the rest of its page", 1 }, { "on over the next page", 120 } };
        for (const auto& a : additions) {
            SCOPED_TRACE(a.what);
            ImageBuilder more;
            more.Bytes() = base;
            RingWriter w { more, stop.end, true };
            if (closed) {
                ImageHeader h = twoGasHeader();
                h.serialNo = RoadImage::Serial();
                h.date.day = 20;
                w.Put(h.Bytes());
                w.Put(ImageBuilder::DataMarker());
            }
            for (int i = 0; i < a.records; ++i)
                w.Put(ImageBuilder::ValueRun(i % 2, 1, 150));
            const QByteArray grown = more.Bytes();
            ASSERT_NE(grown, base);

            Ready();
            emu.SetMemory(base);
            Click(0);
            emu.SetMemory(grown);
            ManualClear();
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
            EXPECT_EQ(emu.Memory(), grown);
            EXPECT_TRUE(Told(RecordedMoreClearText) || Told(MemoryDiffersClearText)) << Trace();

            emu.SetMemory(base);
            Automatic([&] { emu.SetMemory(grown); });
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
            EXPECT_EQ(emu.Memory(), grown);
        }
        Ready();
        emu.SetMemory(base);
        Click(0);
        ManualClear();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    }
}

// A batch in the automatic mode: the instrument kept uncleared stays named
// in the box after the next one was downloaded, cleared and switched off,
// with every line its run ended with: the records it could not read, where
// their copies are kept and the way to clear it anyway.
TEST_F(ClearCheck, ABatchKeepsTheLineOfTheInstrumentKeptUncleared)
{
    const QString serialA = QString::fromLatin1(emu.Serial());
    const QByteArray unreadable = WithUnreadableAlarmEvent(Base(Fill::NextBlock));
    const struct {
        const char* what;
        QByteArray memory;
        QByteArray grown; // the memory once the logs are stored ("": as it was)
        int lines; // the lines its run ended with (blank lines aside)
    } cases[] = {
        { "it recorded more", Base(Fill::NextBlock), Added(Fill::NextBlock, Additions[1]), 1 },
        // its line, the record, where its copy is kept, the way to clear anyway
        { "a record it could not read", unreadable, {}, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emu.SetMemory(c.memory);
        Automatic([&] {
            if (!c.grown.isEmpty())
                emu.SetMemory(c.grown);
        });
        ASSERT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
        // the run's last lines, as shown when it ended
        const QList<InfoLine> ended = InfoLines();
        qsizetype first = -1;
        for (qsizetype i = 0; i < ended.size() && first < 0; ++i)
            if (ended[i].text.startsWith(Line(22714, { serialA, QStringLiteral("@") }).section(u'@', 0, 0)))
                first = i;
        ASSERT_GE(first, 0) << Trace();
        QList<InfoLine> kept = ended.mid(first);
        while (!kept.isEmpty() && kept.last().text.isEmpty())
            kept.removeLast();
        EXPECT_EQ(kept.size() - kept.count(InfoLine { QString(), Red }), c.lines) << Trace();

        // The next detector in the cradle.
        emu.SetOtherInstrument(SerialB, Base(Fill::WithinBlock));
        emu.SwapInstrument();
        Automatic({});
        ASSERT_TRUE(emu.PoweredOff()) << Trace();
        const QList<InfoLine> lines = InfoLines();
        const qsizetype at = lines.indexOf(kept.value(0));
        ASSERT_GE(at, 0) << Trace();
        EXPECT_EQ(lines.mid(at, kept.size()), kept) << Trace();
        // a paragraph of its own: the next detector's lines do not run on from it
        EXPECT_EQ(lines.value(at + kept.size()), (InfoLine { QString(), Red })) << Trace();
        EXPECT_TRUE(lines.contains(InfoLine { Line(AutoCompleteText, QString::fromLatin1(SerialB)), QColor(32, 128, 0) }))
            << Trace();
        if (c.lines > 1)
            EXPECT_EQ(kept.last(), (InfoLine { Line(23456, LoadResText(22922, QStringLiteral("1"))), Red }))
                << Trace();
        // back to the first
        emu.SwapInstrument();
    }
}

namespace {

// The block of each "EP,R" frame the emulator received, in order, up to the
// first "XC,W" (all of them when none came); clearAt: the index of the
// clear among the block reads (-1: none sent).
QList<int> BlocksReadBeforeClear(const Zd4400Emulator& emu, int* clearAt = nullptr)
{
    QList<int> blocks;
    if (clearAt)
        *clearAt = -1;
    for (const QByteArray& f : emu.Received()) {
        if (f.contains("XC,W")) {
            if (clearAt)
                *clearAt = int(blocks.size());
            break;
        }
        const qsizetype at = f.indexOf("EP,R,");
        if (at >= 0)
            blocks << f.mid(at + 5, 4).toInt(nullptr, 16);
    }
    return blocks;
}

// The blocks of the memory's areas that no read before the clear fetched.
QList<int> UnreadAreaBlocks(const QList<int>& read)
{
    QList<int> unread;
    for (const MemoryArea& area : InstrumentMemoryMap)
        for (int b = area.FirstBlock(); b <= area.LastBlock(); ++b)
            if (!read.contains(b))
                unread << b;
    return unread;
}

// A record the fast read does not fetch: a power event in the third sector
// of the area, behind erased memory, the sectors around it erased at their
// first blocks.
QByteArray WithSkippedRecord(const QByteArray& memory, bool readable)
{
    ImageBuilder img;
    img.Bytes() = memory;
    if (readable)
        img.PutBytes(40 * 0x100, ImageBuilder::PowerEvent(40, RoadImage::DateOf(1, 40), true));
    else
        img.PutBytes(40 * 0x100, QByteArray(4, char(0xFF)) + QByteArray(0xFC, char(0x5A)));
    return img.Bytes();
}

} // namespace

// The clear after a fast read reads every block the download skipped before
// it sends anything: data found there is stored first (and the clear goes
// on), data that cannot be stored keeps the memory with a line that says
// what to do. In no case is the clear sent over a block not read in the
// connection, and "Start Data Removal" stands only before a clear sent.
TEST_F(ClearCheck, TheClearReadsWhatTheFastReadSkippedAndStoresItFirst)
{
    const struct {
        const char* name;
        QByteArray memory;
        bool clears;
        bool skippedData;
    } cases[] = {
        { "an erased memory", QByteArray(Zd4400Emulator::MemorySize, char(0xFF)), true, false },
        { "an ordinary memory", Base(Fill::NextBlock), true, false },
        { "a record behind erased memory", WithSkippedRecord(Base(Fill::NextBlock), true), true, true },
        { "bytes behind erased memory that are no record", WithSkippedRecord(Base(Fill::NextBlock), false), false,
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        emu.SetMemory(c.memory);
        Click(0);
        const int before = Rows(QStringLiteral("Select Count(*) From Power_Event"));
        Click(3, { vbYes, vbYes });
        int clearAt = -1;
        const QList<int> read = BlocksReadBeforeClear(emu, &clearAt);
        EXPECT_EQ(emu.ReceivedCount("XC,W"), c.clears ? 1 : 0) << Trace();
        EXPECT_EQ(InfoTexts().contains(Line(5433)), c.clears) << Trace();
        if (clearAt >= 0)
            EXPECT_EQ(UnreadAreaBlocks(read), QList<int>()) << "cleared over blocks never read";
        if (c.skippedData && c.clears) {
            EXPECT_GT(Rows(QStringLiteral("Select Count(*) From Power_Event")), before) << "the skipped record stored first";
            EXPECT_TRUE(InfoTexts().join('|').contains(Line(22949, QStringLiteral("1")))) << Trace();
        }
        if (!c.clears) {
            EXPECT_EQ(emu.Memory(), c.memory);
            // the memory is read whole now: Clear Logger Data again asks whether to clear anyway
            EXPECT_TRUE(Told(22950, Red, LoadResText(23102))) << Trace();
        }
    }
    // The automatic mode: stored first, cleared, switched off.
    const QByteArray skipped = WithSkippedRecord(Base(Fill::NextBlock), true);
    emu.SetMemory(skipped);
    Automatic({});
    int clearAt = -1;
    const QList<int> read = BlocksReadBeforeClear(emu, &clearAt);
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    EXPECT_EQ(UnreadAreaBlocks(read), QList<int>());
    EXPECT_TRUE(emu.PoweredOff()) << Trace();
}

// The places where the instrument may write next are read last, right
// before the clear: a record written into any area after its place was
// read for the last time is written within the last few block reads; one
// written just before is seen, and nothing is erased.
TEST_F(ClearCheck, ThePlacesWhereTheInstrumentWritesNextAreReadLast)
{
    const QByteArray base = Base(Fill::NextBlock);
    Ready();
    emu.SetMemory(base);
    Click(0);
    Click(3, { vbYes, vbYes });
    int clearAt = -1;
    const QList<int> read = BlocksReadBeforeClear(emu, &clearAt);
    ASSERT_GE(clearAt, 0) << Trace();
    int places = 0;
    int lastInterval = -1;
    for (const MemoryArea& area : InstrumentMemoryMap)
        places += int(MemoryWriteBlocks(DumpImage(base), area).size());
    for (const MemoryArea& area : InstrumentMemoryMap) {
        SCOPED_TRACE(area.name);
        const MemoryWritePlace next = MemoryWritePlaces(DumpImage(base), area).first();
        const QByteArray grown
            = MemoryStates::WithRecord(base, area.kind, int((next.next - area.first) / area.unit));
        int last = -1;
        for (int i = 0; i < clearAt; ++i)
            if (grown.mid(read[i] * DumpBlockSize, DumpBlockSize) != base.mid(read[i] * DumpBlockSize, DumpBlockSize))
                last = i;
        ASSERT_GE(last, 0) << "the check never reads where the record goes";
        EXPECT_LE(clearAt - last, places) << "block reads between the last read of the writer's place and the clear";
        if (area.kind == MemoryAreaKind::IntervalTrends) {
            EXPECT_LE(clearAt - last, 3) << "the likeliest place is read last";
            lastInterval = last;
        }
    }
    ASSERT_GE(lastInterval, 0);

    // The record written by the instrument right before the last read of
    // its place: seen, nothing erased.
    const MemoryArea& ring = MemoryAreaOf(MemoryAreaKind::IntervalTrends);
    const MemoryWritePlace next = MemoryWritePlaces(DumpImage(base), ring).first();
    const QByteArray grown = MemoryStates::WithRecord(base, ring.kind, int((next.next - ring.first) / ring.unit));
    Ready();
    emu.SetMemory(base);
    int reads = 0;
    const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        if (f.contains("EP,R") && ++reads == lastInterval + 1)
            emu.SetMemory(grown);
    });
    Click(0);
    Click(3, { vbYes, vbYes });
    QObject::disconnect(hook);
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    EXPECT_EQ(emu.Memory(), grown);
}

// A long check shows its progress in the progress window and stops at
// Cancel: nothing is sent after it, nothing erased, and it is told as a
// cancel, not as a failed removal.
TEST_F(ClearCheck, TheCheckShowsItsProgressAndCanBeCanceled)
{
    const QByteArray erased(Zd4400Emulator::MemorySize, char(0xFF));
    QByteArray memory = Base(Fill::NextBlock);
    Ready();
    emu.SetMemory(memory);
    Click(0);
    const int downloadReads = int(BlocksReadBeforeClear(emu).size());
    int reads = 0;
    QString shown;
    const QString progress = LoadResText(22941, QStringLiteral("@"), QString()).section(QLatin1Char('@'), 0, 0);
    const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        if (!f.contains("EP,R") || ++reads != 40)
            return;
        if (frmUpload* upload = w->Session->Upload()) {
            shown = upload->lblUpload->text();
            upload->cmdUpload->click();
        }
    });
    Click(3, { vbYes, vbYes });
    QObject::disconnect(hook);
    EXPECT_TRUE(shown.startsWith(progress)) << shown.toStdString();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    EXPECT_EQ(emu.Memory(), memory);
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(22943), Red })) << Trace();
    EXPECT_FALSE(InfoTexts().contains(Line(5435))) << Trace();
    EXPECT_FALSE(InfoTexts().contains(Line(5433))) << Trace();
    EXPECT_LE(BlocksReadBeforeClear(emu).size(), downloadReads + 42) << "reads went on after Cancel";
    // Cleared when asked again, the check let run.
    ManualClear();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    EXPECT_EQ(emu.Memory(), erased);
}

// Each failed read is told as what happened on it: a block whose first
// read came garbled and whose reads again got no answer is not told as "no
// answer came, also when read again".
TEST_F(ClearCheck, EachFailedReadIsToldAsWhatHappenedOnIt)
{
    CompletelyRead = true;
    Ready();
    emu.SetMemory(Base(Fill::NextBlock));
    Click(0);
    CompletelyRead = false;
    w->uclZD4400->setTimeout(1);
    int reads = 0;
    const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        if (!f.contains("EP,R"))
            return;
        if (++reads == 1)
            emu.CorruptReplies("EP,R", 1);
        else if (reads == 2)
            emu.DropReplies("EP,R", 2);
    });
    emu.ClearReceived();
    w->Download->rtbLog->clear();
    Click(3, { vbYes, vbYes });
    QObject::disconnect(hook);
    emu.ClearFaults();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    EXPECT_TRUE(Told(UnreadableClearText, Red, LoadResText(22948, LoadResText(NoAnswerReason)))) << Trace();
}

namespace {

constexpr int PartlyReadText = 23100;
constexpr int CheckTitleText = 23101;
constexpr int ClearAgainAdvice = 23102;
constexpr int SerialRefusedText = 23103;
constexpr int SkippedNotStoredText = 22950;
constexpr int UnreadClearQuestion = 23306;
constexpr int UnreadKeptAutomaticText = 23456;
constexpr int UnreadKeptText = 23454;
constexpr int PowerEventsStart = 5457;

// Every unit of every area written: no erased unit anywhere.
QByteArray FullMemory()
{
    ImageBuilder img;
    for (const MemoryArea& area : InstrumentMemoryMap)
        for (int u = 0, k = 0; u < area.Units(); ++u)
            MemoryStates::WriteRecord(img, area.kind, u, k++);
    return img.Bytes();
}

// The blocks of "EP,R" frames in frames[from, to).
QList<int> BlocksIn(const QList<QByteArray>& frames, qsizetype from, qsizetype to)
{
    QList<int> blocks;
    for (qsizetype i = from; i < to && i < frames.size(); ++i) {
        const qsizetype at = frames[i].indexOf("EP,R,");
        if (at >= 0)
            blocks << frames[i].mid(at + 5, 4).toInt(nullptr, 16);
    }
    return blocks;
}

// The index of the first frame with head at or after from (frames.size(): none).
qsizetype FrameAt(const QList<QByteArray>& frames, const char* head, qsizetype from = 0)
{
    for (qsizetype i = from; i < frames.size(); ++i)
        if (frames[i].contains(head))
            return i;
    return frames.size();
}

// The blocks the check before a clear compares of a memory read whole.
QSet<int> ProofOfWhole(const QByteArray& memory)
{
    QSet<int> blocks;
    for (const MemoryArea& area : InstrumentMemoryMap)
        for (const int b : MemoryCheckBlocks(DumpImage(memory), area))
            blocks.insert(b);
    return blocks;
}

// The power event WithSkippedRecord puts behind erased memory, as stored.
constexpr const char* SkippedEventDate = "2013-10-01 00:40:40";

} // namespace

// The automatic mode reads every block of the memory once, whatever the
// fast-read setting: with removal the check then reads only the blocks that
// prove the memory and the places where the instrument writes next, and the
// logs are stored once; without removal the run is complete with every log
// stored, also one the fast read would have skipped.
TEST_F(ClearCheck, TheAutomaticModeReadsEveryBlockOnce)
{
    const QByteArray skipped = WithSkippedRecord(Base(Fill::NextBlock), true);
    const struct {
        const char* name;
        QByteArray memory;
        bool remove;
    } cases[] = {
        { "an erased memory", QByteArray(Zd4400Emulator::MemorySize, char(0xFF)), true },
        { "an ordinary memory", Base(Fill::NextBlock), true },
        { "a full memory", FullMemory(), true },
        { "a record the fast read skips, kept", skipped, false },
        { "a record the fast read skips", skipped, true },
    };
    int stores = 0;
    bool fastTold = false;
    const auto hook = QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(),
        [&](const QString& text, const QColor&) {
            stores += text == LoadResText(PowerEventsStart);
            fastTold = fastTold || text.contains(Line(22949, QStringLiteral("@")).section(QLatin1Char('@'), 1));
        });
    // the skipped record stored from a memory downloaded since the last clear
    bool skippedStored = false;
    const QString skippedRows = QStringLiteral("Select Count(*) From Power_Event Where Dates = '%1'").arg(SkippedEventDate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu.SetMemory(c.memory);
        const int skippedBefore = Rows(skippedRows);
        qsizetype transferEnd = -1;
        stores = 0;
        fastTold = false;
        Automatic([&] { transferEnd = emu.Received().size(); }, c.remove);
        const QList<QByteArray> frames = emu.Received();
        ASSERT_GE(transferEnd, 0) << Trace();
        QList<int> transfer = BlocksIn(frames, 0, transferEnd);
        std::sort(transfer.begin(), transfer.end());
        QList<int> every;
        for (int b = 0; b < DumpBlockCount; ++b)
            every << b;
        EXPECT_EQ(transfer, every) << "every block read once by the download";
        const qsizetype end = FrameAt(frames, c.remove ? "XC,W" : "RO,W", transferEnd);
        const QList<int> check = BlocksIn(frames, transferEnd, end);
        EXPECT_EQ(QSet<int>(check.begin(), check.end()), ProofOfWhole(c.memory));
        EXPECT_EQ(check.size(), ProofOfWhole(c.memory).size()) << "each block of the proof read once";
        EXPECT_EQ(stores, 1) << "the logs stored once";
        EXPECT_FALSE(fastTold) << Trace();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), c.remove ? 1 : 0) << Trace();
        EXPECT_TRUE(emu.PoweredOff()) << Trace();
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(AutoCompleteText, QString::fromLatin1(emu.Serial())),
            QColor(32, 128, 0) }))
            << Trace();
        if (c.memory == skipped) {
            // stored once from this memory (each memory after a clear is another)
            EXPECT_EQ(Rows(skippedRows), skippedBefore + (skippedStored ? 0 : 1));
            skippedStored = true;
        }
        if (c.remove)
            skippedStored = false;
    }
    QObject::disconnect(hook);
}

// Cancel leaves the connection as it was: the next Clear Logger Data, with
// no other command between, runs the check and clears, wherever the cancel
// came (while the check reads the blocks that prove the memory or those the
// fast read skipped; while Download Logger Data transfers the memory, after
// which the clear asks whether to clear what was not stored).
TEST_F(ClearCheck, CancelLeavesTheConnectionAsItWas)
{
    const QByteArray memory = Base(Fill::NextBlock);
    const QString noInstrument = LoadResText(NoInstrumentText, QString()).section(QLatin1Char('('), 0, 0);
    const struct {
        const char* name;
        bool inDownload;
        int at; // the block read cancelled at (0: the serial-number read after the check's block reads)
    } cases[] = {
        { "the download's transfer", true, 20 },
        { "the check, reading the blocks that prove the memory", false, 1 },
        { "the check, reading what the fast read skipped", false, 40 },
        { "the check, reading the serial number", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        emu.SetMemory(memory);
        int reads = 0;
        const auto cancelAt = [&](const QByteArray& f) {
            reads += f.contains("EP,R");
            if (c.at == 0 ? !(reads > 0 && f.contains("IN,R")) : !(f.contains("EP,R") && reads == c.at))
                return;
            if (frmUpload* upload = w->Session->Upload())
                upload->cmdUpload->click();
        };
        auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, cancelAt);
        if (!c.inDownload) {
            QObject::disconnect(hook);
            Click(0);
            hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, cancelAt);
            Click(3, { vbYes, vbYes });
            ASSERT_TRUE(InfoLines().contains(InfoLine { Line(22943), Red })) << Trace();
            EXPECT_FALSE(InfoTexts().join('|').contains(noInstrument)) << Trace();
        } else {
            QObject::disconnect(hook);
            Click(1);
            hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, cancelAt);
            Click(2);
            ASSERT_GE(reads, c.at) << Trace();
        }
        QObject::disconnect(hook);
        ASSERT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
        w->Download->rtbLog->clear();
        emu.ClearReceived();
        ASSERT_TRUE(w->Download->cmdDown[3]->isEnabled());
        Click(3, { vbYes, vbYes });
        EXPECT_FALSE(InfoTexts().join('|').contains(noInstrument)) << Trace();
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
        EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
    }
}

// An instrument put in the cradle while the check reads, whose memory holds
// the same blocks as the one downloaded where the check compares and a
// record where the fast read skipped: nothing of it is stored under the
// serial number of the one read, and the refusal names both.
TEST_F(ClearCheck, AnInstrumentSwappedInDuringTheCheckGetsNothingStored)
{
    const QByteArray serialA = emu.Serial();
    const QByteArray memory = Base(Fill::NextBlock);
    Ready();
    emu.SetMemory(memory);
    Click(0);
    emu.SetOtherInstrument(SerialB, WithSkippedRecord(memory, true));
    const int events = Rows(QStringLiteral("Select Count(*) From Power_Event"));
    const int heads = Rows(QStringLiteral("Select Count(*) From Log_Head"));
    ASSERT_TRUE(ClearWithASwapAtTheFirstBlockRead());
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    EXPECT_EQ(Rows(QStringLiteral("Select Count(*) From Power_Event")), events) << Trace();
    EXPECT_EQ(Rows(QStringLiteral("Select Count(*) From Log_Head")), heads) << Trace();
    EXPECT_TRUE(InfoLines().contains(InfoLine { NotTheOneReadLine(serialA), Red })) << Trace();
    emu.SwapInstrument();
}

// Blocks the fast read skipped hold a record that cannot be stored: the
// refusal says what works, and following it clears. Manual: the memory is
// now read whole, the refusal alone says how to clear anyway: Instrument
// Information, then Clear Logger Data, which asks whether to clear anyway
// (also when the user had already agreed to leave a record the download
// could not read). Automatic: every block is read at the download, the
// instrument is kept and switched off as any other kept one, and its
// advice (untick, switch on, Instrument Information, Clear Logger Data)
// clears.
TEST_F(ClearCheck, ARecordThatCannotBeStoredIsToldAWayToClear)
{
    const QByteArray damaged = WithSkippedRecord(Base(Fill::NextBlock), false);
    // A record the download reads and cannot store as well, in another area
    // (the fast read reads the rest of an area where it meets one): an
    // alarm event unit of bytes that are none.
    const QByteArray both = WithUnreadableAlarmEvent(damaged);
    const struct {
        const char* name;
        QByteArray memory;
        QList<int> firstAnswers;
    } cases[] = {
        { "a damaged record where the fast read skipped", damaged, { vbYes } },
        { "and one the download could not read, agreed to leave", both, { vbYes, vbYes } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        emu.SetMemory(c.memory);
        Click(0);
        Click(3, c.firstAnswers);
        ASSERT_EQ(questions.asked.size(), c.firstAnswers.size()) << Trace();
        ASSERT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
        EXPECT_TRUE(ToldLine(SkippedNotStoredText).endsWith(LoadResText(ClearAgainAdvice))) << Trace();
        // The check's refusal gives the one way to clear anyway: the store
        // inside it adds no other.
        const QStringList box = InfoTexts();
        EXPECT_FALSE(box.mid(box.indexOf(Line(22942)))
                         .contains(LoadResText(UnreadKeptText, LoadResText(22922, QStringLiteral("1")))))
            << Trace();
        // As told: Instrument Information, then Clear Logger Data.
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        Click(1);
        Click(3, { vbYes, vbYes });
        ASSERT_EQ(questions.asked.size(), 2) << Trace();
        EXPECT_TRUE(questions.asked[1].text.startsWith(
            LoadResText(UnreadClearQuestion, QString::fromLatin1(emu.Serial()), QStringLiteral("@"))
                .section(QLatin1Char('@'), 0, 0)));
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
        EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
    }

    // The automatic mode.
    emu.SetMemory(damaged);
    Automatic({});
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    EXPECT_TRUE(emu.PoweredOff()) << Trace();
    const QString advice = Line(UnreadKeptAutomaticText, LoadResText(22922, QStringLiteral("1")));
    ASSERT_TRUE(InfoTexts().contains(advice)) << Trace();
    // As told: untick Automatic Download, switch it on, Instrument
    // Information, Clear Logger Data.
    AutoLoad = AutoRemove = false;
    emu.SwitchOn();
    ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); }));
    Fast();
    ClearDelay = 0;
    emu.ClearReceived();
    w->Download->rtbLog->clear();
    Click(1);
    Click(3, { vbYes, vbYes });
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
}

// A full ring whose writer stops inside a log still being recorded, and a
// record the download cannot read in another area: the bytes behind the
// recording log are kept in the library and keep the instrument no longer;
// the clear's second question and the automatic mode's last line name the
// record alone, with its copy, and the way to clear anyway once.
TEST_F(ClearCheck, AFullRingsKeptStretchAndAnUnreadRecordAreBothNamed)
{
    const QByteArray memory = WithUnreadableAlarmEvent(FullRingMemory(false));
    const QString serial = QString::fromLatin1(emu.Serial());
    const QString behindHead
        = LoadResText(23511, LoadResText(22111), QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    const QString copyHead = LoadResText(23510, QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    const auto told = [&](const QString& head, const QColor& colour) {
        const QList<InfoLine> lines = InfoLines();
        return std::count_if(lines.begin(), lines.end(),
            [&](const InfoLine& l) { return l.text.startsWith(head) && l.colour == colour; });
    };
    // the advice to clear anyway ends the box once
    const auto adviceCount = [&](const QString& advice) {
        const QStringList texts = InfoTexts();
        return std::count_if(
            texts.begin(), texts.end(), [&](const QString& t) { return t.contains(advice); });
    };
    const QString notStored = LoadResText(22922, QStringLiteral("1"));
    const QString noEnd = QStringLiteral("the memory does not show where the newest log ends");

    Ready();
    emu.SetMemory(memory);
    Click(0);
    EXPECT_EQ(told(behindHead, Red), 0) << Trace();
    EXPECT_EQ(told(copyHead, Red), 1) << "the unread record's copy";
    EXPECT_TRUE(InfoTexts().contains(Line(23454, notStored))) << Trace();
    EXPECT_EQ(adviceCount(QStringLiteral("to clear anyway")), 1) << Trace();
    EXPECT_FALSE(InfoTexts().join(u'|').contains(noEnd)) << Trace();
    Click(1);
    Click(3, { vbYes, vbNo });
    ASSERT_EQ(questions.asked.size(), 2) << Trace();
    EXPECT_EQ(questions.asked[1].text.toStdString(), LoadResText(23306, serial, notStored).toStdString());
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();

    emu.SetMemory(memory);
    Automatic({});
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    ASSERT_TRUE(emu.PoweredOff()) << Trace();
    EXPECT_EQ(InfoTexts().value(0).toStdString(), Line(22714, { serial, notStored }).toStdString());
    EXPECT_TRUE(InfoTexts().contains(Line(23456, notStored))) << Trace();
    EXPECT_EQ(adviceCount(QStringLiteral("to clear anyway")), 1) << Trace();
    EXPECT_EQ(adviceCount(QStringLiteral("The instrument was not cleared")), 1) << Trace();
    EXPECT_FALSE(InfoTexts().join(u'|').contains(noEnd)) << Trace();
}

// What is left of an older log behind the newest log still being recorded
// in a full ring is read and is no log: the download keeps a copy of it in
// the library, under the instrument's serial number, the download and its
// address, names it and where it is kept, and is complete; the automatic
// mode clears the instrument, since the clear loses nothing read.
TEST_F(ClearCheck, WhatIsLeftBehindARecordingLogIsKeptInTheLibraryAndCleared)
{
    const QByteArray memory = FullRingMemory(false);
    const QString serial = QString::fromLatin1(emu.Serial());
    const QString folder = KeptBytesFolder(serial);
    // the copies kept, each against the memory at its address
    const auto copies = [&] {
        QStringList names = QDir(folder).entryList({ QStringLiteral("*.bin") }, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            QFile f(folder + QLatin1Char('/') + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray kept = f.readAll();
            bool number = false;
            const qint64 at = name.section(QStringLiteral("-0x"), 1).section(QLatin1Char('.'), 0, 0).toLongLong(&number, 16);
            EXPECT_TRUE(number) << name.toStdString();
            EXPECT_GT(kept.size(), 0);
            const qint64 inArea = qMin<qint64>(kept.size(), 0x50000 - at);
            EXPECT_EQ(kept.left(inArea), memory.mid(at, inArea)) << name.toStdString();
        }
        return names;
    };
    const QString behindHead = LoadResText(23511, LoadResText(22111), QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    const auto behindLine = [&] {
        for (const InfoLine& l : InfoLines())
            if (l.text.startsWith(behindHead))
                return l;
        return InfoLine {};
    };

    Ready();
    emu.SetMemory(memory);
    Click(0);
    EXPECT_TRUE(InfoTexts().contains(Line(5415))) << Trace();
    const InfoLine named = behindLine();
    ASSERT_FALSE(named.text.isEmpty()) << Trace();
    EXPECT_NE(named.colour, Red);
    const QStringList first = copies();
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(named.text.contains(QDir::toNativeSeparators(folder + QLatin1Char('/') + first[0]))) << Trace();
    const QList<InfoLine> lines = InfoLines();
    EXPECT_FALSE(std::any_of(
        lines.begin(), lines.end(), [](const InfoLine& l) { return l.colour == Red && !l.text.isEmpty(); }))
        << Trace();

    emu.SetMemory(memory);
    Automatic({});
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
    EXPECT_EQ(InfoTexts().value(0).toStdString(), Line(22712, serial).toStdString()) << Trace();
    EXPECT_EQ(copies().size(), 2) << "a copy of each download";
}

// "No Data" stands only for an area read whole that holds none. After a fast
// read that did not read an area whole (its only record lying behind erased
// memory, or all of it erased), the line says the part read holds none and
// that the clear reads the rest first, as a step that went well (green);
// after a complete read, an erased area is "No Data".
TEST_F(ClearCheck, NoDataOnlyForAnAreaReadWhole)
{
    const struct {
        int kindText;
        MemoryAreaKind area;
        int noData;
    } kinds[] = {
        { 22111, MemoryAreaKind::IntervalTrends, 5443 },
        { 22112, MemoryAreaKind::SnapShots, 5471 },
        { 22113, MemoryAreaKind::AlarmTrends, 5444 },
        { 22114, MemoryAreaKind::AlarmEvents, 5451 },
        { 22115, MemoryAreaKind::TroubleEvents, 5456 },
        { 22117, MemoryAreaKind::PowerEvents, 5461 },
    };
    const QByteArray erased(Zd4400Emulator::MemorySize, char(0xFF));
    // Bytes in the second block of each area's second sector: no probe of
    // the fast read lands there.
    QByteArray hidden = erased;
    for (const auto& k : kinds)
        hidden.replace((MemoryAreaOf(k.area).FirstBlock() + SectorBlocks + 1) * DumpBlockSize, 16, QByteArray(16, 0x5A));
    const struct {
        const char* name;
        QByteArray memory;
        bool complete;
    } cases[] = {
        { "fast read, data behind erased memory", hidden, false },
        { "fast read, erased", erased, false },
        { "complete read, erased", erased, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        emu.SetMemory(c.memory);
        CompletelyRead = c.complete;
        Click(0);
        CompletelyRead = false;
        for (const auto& k : kinds) {
            SCOPED_TRACE(LoadResText(k.kindText).toStdString());
            EXPECT_EQ(InfoTexts().contains(Line(k.noData)), c.complete) << Trace();
            EXPECT_EQ(InfoLines().contains(InfoLine { Line(PartlyReadText, LoadResText(k.kindText)), Green }), !c.complete)
                << Trace();
        }
    }
}

// A log the instrument began after the download where the download had
// fetched an erased block, going on into a block the fast read skipped
// (the data the fast read skipped ends where it begins): told as recorded
// since the download, not as bytes no log read with the advice to clear
// anyway; nothing is erased.
TEST_F(ClearCheck, ALogBegunAfterTheDownloadOverAFetchedAndASkippedBlockIsRecordedSince)
{
    // Interval logs in the ring's first sector; an older one in its third
    // sector behind the sector's erased first block, ending at the fourth
    // sector's start; the new log from there.
    ImageBuilder img;
    img.Bytes() = Base(Fill::NextBlock);
    img.Fill(0x40000, 0x10000, 0xFF);
    PutIntervalLog(img, 0x40000, 12, 0, true);
    PutIntervalLog(img, 0x42200, 14, 1, true);
    const QByteArray base = img.Bytes();
    for (const int pages : { 3, 6 }) {
        SCOPED_TRACE(std::to_string(pages) + " pages recorded");
        Ready();
        emu.SetMemory(base);
        Click(0);
        const QList<int> fetched = BlocksReadBeforeClear(emu);
        ASSERT_TRUE(fetched.contains(0x218) && !fetched.contains(0x219) && !fetched.contains(0x211)) << Trace();
        ImageBuilder grown;
        grown.Bytes() = base;
        PutIntervalLog(grown, 0x43000, pages, 2, false);
        emu.SetMemory(grown.Bytes());
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        Click(3, { vbYes, vbYes });
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
        EXPECT_EQ(emu.Memory(), grown.Bytes());
        EXPECT_TRUE(ToldLine(RecordedMoreClearText).endsWith(LoadResText(ManualAdvice))) << Trace();
        EXPECT_FALSE(InfoTexts().join('|').contains(Line(22110, { LoadResText(22111), QStringLiteral("@") }).section('@', 0, 0)))
            << Trace();
    }
}

// A serial-number read the instrument refuses (NAK) right before the clear
// is told as refused, not as another instrument of no serial number; the
// same refusal right after the memory transfer keeps the power events, told
// as such; at the Instrument Information, the read failed as refused.
TEST_F(ClearCheck, ARefusedSerialNumberReadIsToldAsRefused)
{
    const QByteArray refusal = Zd4400Emulator::Frame(QByteArray("IN,R,") + char(21), 4);
    const QString dashes = QString(20, QLatin1Char('-'));
    // Before the clear: the serial-number read that follows the check's block reads.
    Download(Base(Fill::NextBlock));
    bool read = false;
    auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        read = read || f.contains("EP,R");
        if (read && f.contains("IN,R"))
            emu.ReplaceReply("IN,R", refusal, -1);
    });
    emu.ClearReceived();
    w->Download->rtbLog->clear();
    Click(3, { vbYes, vbYes });
    QObject::disconnect(hook);
    emu.ClearFaults();
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    EXPECT_TRUE(InfoTexts().join('|').contains(
        Line(SerialRefusedText, { QString(), QString::fromLatin1(emu.Serial()), QStringLiteral("@") })
            .section('@', 0, 0)))
        << Trace();
    EXPECT_FALSE(InfoTexts().join('|').contains(dashes)) << Trace();

    // Right after the transfer: the power events wait.
    Ready();
    Click(1);
    bool transferred = false;
    hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        transferred = transferred || f.contains("EP,R");
        if (transferred && f.contains("IN,R"))
            emu.ReplaceReply("IN,R", refusal, -1);
    });
    Click(2);
    QObject::disconnect(hook);
    emu.ClearFaults();
    EXPECT_TRUE(InfoTexts().join('|').contains(Line(23106, QStringLiteral("@")).section('@', 0, 0))) << Trace();
    EXPECT_FALSE(InfoTexts().join('|').contains(dashes)) << Trace();

    // The Instrument Information: refused, with the reason.
    Ready();
    emu.ReplaceReply("IN,R", refusal, -1);
    Click(1);
    emu.ClearFaults();
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(23110, { LoadResText(23105), LoadResText(22914) }), Red }))
        << Trace();
    EXPECT_FALSE(InfoTexts().contains(Line(5416))) << "failed with no reason";
}

// The check's window is titled for the check, and its count never goes
// past its total, also when what it stores adds blocks to read; while the
// serial number is read it says so.
TEST_F(ClearCheck, TheChecksWindowIsTitledForItAndCountsWithinItsTotal)
{
    const QRegularExpression count(
        QRegularExpression::escape(LoadResText(22941, QStringLiteral("DONEZZ"), QStringLiteral("TOTALZZ")))
            .replace(QStringLiteral("DONEZZ"), QStringLiteral("(\\d+)"))
            .replace(QStringLiteral("TOTALZZ"), QStringLiteral("(\\d+)")));
    QStringList titles;
    QList<QPair<int, int>> shown;
    QStringList whileSerialRead; // what the check's window says while the serial number is read
    // Clear Logger Data: every serial-number read, the first too, waits under
    // the check's window (the instrument may take seconds to answer)
    bool clearing = false;
    QStringList clearSerialReads;
    const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        frmUpload* upload = w->Session->Upload();
        if (clearing && f.contains("IN,R"))
            clearSerialReads << (upload && upload->isVisible()
                    ? upload->windowTitle() + u'|' + upload->lblUpload->text()
                    : QStringLiteral("no window"));
        if (!upload)
            return;
        if (f.contains("IN,R") && upload->windowTitle() == LoadResText(CheckTitleText))
            whileSerialRead << upload->lblUpload->text();
        const QRegularExpressionMatch m = count.match(upload->lblUpload->text());
        if (!m.hasMatch())
            return;
        shown.append({ m.captured(1).toInt(), m.captured(2).toInt() });
        titles << upload->windowTitle();
    });
    for (const bool automatic : { false, true }) {
        SCOPED_TRACE(automatic ? "automatic" : "manual");
        shown.clear();
        titles.clear();
        whileSerialRead.clear();
        const QByteArray memory = WithSkippedRecord(Base(Fill::NextBlock), true);
        if (automatic) {
            emu.SetMemory(memory);
            Automatic({});
        } else {
            Ready();
            emu.SetMemory(memory);
            Click(0);
            clearSerialReads.clear();
            clearing = true;
            Click(3, { vbYes, vbYes });
            clearing = false;
            ASSERT_FALSE(clearSerialReads.isEmpty());
            clearSerialReads.removeDuplicates();
            EXPECT_EQ(clearSerialReads,
                QStringList { LoadResText(CheckTitleText) + u'|' + LoadResText(23344) });
        }
        ASSERT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
        ASSERT_FALSE(shown.isEmpty());
        for (const auto& [done, total] : std::as_const(shown))
            EXPECT_LE(done, total);
        titles.removeDuplicates();
        EXPECT_EQ(titles, QStringList { LoadResText(CheckTitleText) });
        ASSERT_FALSE(whileSerialRead.isEmpty());
        whileSerialRead.removeDuplicates();
        EXPECT_EQ(whileSerialRead, QStringList { LoadResText(23344) });
    }
    QObject::disconnect(hook);
}

// A block the fast read skipped counts on one whole reply, as a block of the
// complete read does: Download Logger Data and Clear Logger Data read no
// more blocks after the fast read than after the complete read (each block
// of the memory once, then the check's own).
TEST_F(ClearCheck, TheClearAfterAFastReadReadsNoMoreThanAfterACompleteRead)
{
    const struct {
        const char* name;
        QByteArray memory;
    } cases[] = {
        { "an erased memory", QByteArray(Zd4400Emulator::MemorySize, char(0xFF)) },
        { "an ordinary memory", Base(Fill::NextBlock) },
        { "a full memory", FullMemory() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int reads[2] = {};
        for (const bool complete : { false, true }) {
            Ready();
            emu.SetMemory(c.memory);
            CompletelyRead = complete;
            Click(0);
            CompletelyRead = false;
            Click(3, { vbYes, vbYes });
            int clearAt = -1;
            const QList<int> read = BlocksReadBeforeClear(emu, &clearAt);
            ASSERT_GE(clearAt, 0) << Trace();
            EXPECT_EQ(UnreadAreaBlocks(read), QList<int>());
            reads[complete] = clearAt;
        }
        EXPECT_LE(reads[0], reads[1]) << "blocks read: fast " << reads[0] << ", complete " << reads[1];
    }
}

// Data the check finds in a block the download fetched erased was recorded
// since the download, in any area and at any place: told so, with the advice
// to download again, never as data no log read nor with a way to clear
// anyway, and nothing is erased. An erased memory read fast; then an
// interval log at 0x42000-0x423FF (its header in the fetched block 0x210,
// the rest in the skipped 0x211), and in each area bytes begun in a fetched
// block going on into a skipped one, or the other way round.
TEST_F(ClearCheck, DataInABlockFetchedErasedIsRecordedSinceTheDownload)
{
    const QByteArray erased(Zd4400Emulator::MemorySize, char(0xFF));
    Ready();
    emu.SetMemory(erased);
    Click(0);
    const QList<int> read = BlocksReadBeforeClear(emu);
    const QSet<int> fetched(read.begin(), read.end());
    ASSERT_TRUE(fetched.contains(0x210) && !fetched.contains(0x211)) << Trace();
    QList<QPair<std::string, QByteArray>> cases;
    {
        ImageBuilder img;
        img.Bytes() = erased;
        PutIntervalLog(img, 0x42000, 4, 0, true);
        cases.append({ "an interval log at 0x42000", img.Bytes() });
    }
    for (const MemoryArea& area : InstrumentMemoryMap) {
        // a fetched block a quarter into the area, the fast read skipped both its neighbours
        int f = -1;
        for (int b = area.FirstBlock() + (area.LastBlock() - area.FirstBlock()) / 4; b < area.LastBlock() && f < 0; ++b)
            if (fetched.contains(b) && !fetched.contains(b - 1) && !fetched.contains(b + 1))
                f = b;
        ASSERT_GE(f, 0) << area.name;
        for (const bool intoSkipped : { true, false }) {
            QByteArray grown = erased;
            grown.replace(qint64(intoSkipped ? f + 1 : f) * DumpBlockSize - 16, 32, QByteArray(32, 0x5A));
            cases.append({ std::string(area.name) + (intoSkipped ? ", begun in the fetched block" : ", begun in the skipped block"),
                grown });
        }
    }
    const QString notRead = LoadResText(22110, { QStringLiteral("@"), QStringLiteral("@"), QStringLiteral("@") })
                                .section(QLatin1Char('@'), 2, 2);
    for (const auto& [name, grown] : std::as_const(cases)) {
        SCOPED_TRACE(name);
        Ready();
        emu.SetMemory(erased);
        Click(0);
        emu.SetMemory(grown);
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        Click(3, { vbYes, vbYes });
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
        EXPECT_EQ(emu.Memory(), grown);
        EXPECT_TRUE(ToldLine(RecordedMoreClearText).endsWith(LoadResText(ManualAdvice))) << Trace();
        EXPECT_FALSE(InfoTexts().join('|').contains(notRead)) << Trace();
        EXPECT_FALSE(InfoTexts().join('|').contains(LoadResText(ClearAgainAdvice))) << Trace();
    }
}

// A log stored only up to its first page keeps its rest on the instrument,
// and a copy of it in the library: its row says so, and while the memory
// holds that log no download of it is complete nor clears it without
// asking, the question naming it. The mark ends once the memory shows the
// rest gone: the next log written over its header, the memory erased, or
// erased by a clear that went out and was never confirmed. That download
// tells how much of the log was never stored and where its copy is, and is
// complete: the automatic mode clears the instrument.
TEST_F(ClearCheck, AKeptRestEndsWhenTheMemoryShowsItGone)
{
    const QString serial = QString::fromLatin1(emu.Serial());
    qint64 ownPage = 0;
    const QByteArray first = NewestRunsRound(serial, ownPage);
    const QByteArray over = NextLogOverItsHeader(first, ownPage, serial);
    const QByteArray erased(Zd4400Emulator::MemorySize, char(0xFF));
    const QString keptOf = QStringLiteral("Select KeptRest, Names From Log_Head Where SerialNo=? And KeptRest <> 0");
    const struct {
        const char* what;
        QByteArray memory; // "": as the unconfirmed clear left it
    } cases[] = { { "the next log over its header", over }, { "the memory erased", erased },
        { "a clear sent and never confirmed", {} } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // each case a library that never saw this instrument: after the
        // last case's clear, the same bytes are another memory's
        db.Rows(QStringLiteral("Delete From Log_Head Where SerialNo=?"), { serial });
        db.Rows(QStringLiteral("Delete From Memory_Clear"));
        Ready();
        emu.SetMemory(first);
        Click(0);
        const auto rows = db.Rows(keptOf, { serial });
        ASSERT_EQ(rows.size(), 1) << Trace();
        const qint64 bytes = rows[0][0].toLongLong();
        const QString name = rows[0][1].toString().trimmed();
        ASSERT_GT(bytes, 0x100) << Trace();
        const QString keptWhat = LoadResText(23453, QStringLiteral("1"), QLocale().toString(bytes));
        EXPECT_TRUE(InfoTexts().contains(Line(23302, keptWhat))) << Trace();
        // its copy holds the rest as the memory did
        const QString copy = KeptCopyOfLog(serial, name);
        ASSERT_FALSE(copy.isEmpty()) << Trace();
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray kept = f.readAll();
        EXPECT_EQ(kept.size(), bytes);
        EXPECT_EQ(kept.left(0x50000 - (ownPage + 0x100)), first.mid(ownPage + 0x100, 0x50000 - (ownPage + 0x100)));
        // the clear's question names it
        Click(1);
        Click(3, { vbYes, vbNo });
        ASSERT_EQ(questions.asked.size(), 2) << Trace();
        EXPECT_EQ(questions.asked[1].text.toStdString(),
            LoadResText(23306, serial, LoadResText(23452, QStringLiteral("1"), QLocale().toString(bytes)))
                .toStdString());
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();

        if (c.memory.isEmpty()) {
            w->uclZD4400->setTimeout(1);
            emu.DropReplies("XC,W", 1);
            Click(3, { vbYes, vbYes });
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
            ASSERT_EQ(emu.Memory(), erased);
            EXPECT_TRUE(InfoTexts().contains(Line(22684))) << Trace();
            emu.ClearFaults();
            w->uclZD4400->setTimeout(3);
        } else {
            emu.SetMemory(c.memory);
        }
        QStringList told;
        const auto hook = QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(),
            [&](const QString& text, const QColor&) { told << text; });
        Automatic({});
        QObject::disconnect(hook);
        EXPECT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
        EXPECT_EQ(InfoTexts().value(0).toStdString(), Line(22712, serial).toStdString()) << Trace();
        EXPECT_TRUE(told.contains(LoadResText(
            23513, name, serial, QLocale().toString(bytes), QDir::toNativeSeparators(copy))))
            << told.join(u'|').toStdString();
        // the row keeps how much of the log was never stored
        const auto after = db.Rows(keptOf, { serial });
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after[0][0].toLongLong(), -bytes);
    }
}

// The same instrument earlier: its newest log still being recorded, the
// pages after it erased, so the memory shows where it stops: stored whole.
QByteArray NewestStopsBeforeRunningRound(const QString& serial)
{
    ImageBuilder img;
    img.Bytes() = Base(Fill::NextBlock);
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x40000, true };
    ring.Runs(1, 90, 100);
    ImageHeader closed = twoGasHeader();
    closed.serialNo = serial;
    closed.date.day = 1;
    PutOwnLog(ring, 1000, true, 1, closed);
    ring.NextPage();
    ImageHeader open = twoGasHeader();
    open.serialNo = serial;
    open.date.day = 2;
    PutOwnLog(ring, 40, false, 2, open);
    while (ring.address < 0x4C000)
        ring.Put(ImageBuilder::ValueRun(0, 1, 101));
    return img.Bytes();
}

// A log stored whole while still being recorded, and found cut at its first
// page by the next download (the ring full since, where it ends no longer
// shown): its row keeps every sample stored and takes the mark of its rest
// kept, as the download's lines and the clear's question say; the automatic
// mode tells the download as every log stored, its rest kept, and not as
// failed, with what ends the kept state (switch the detector off so its log
// closes, then connect it again).
TEST_F(ClearCheck, ALogStoredWholeAndFoundCutKeepsItsRowAsTheTextsSay)
{
    const QString serial = QString::fromLatin1(emu.Serial());
    qint64 ownPage = 0;
    const QByteArray later = NewestRunsRound(serial, ownPage);
    Ready();
    emu.SetMemory(NewestStopsBeforeRunningRound(serial));
    Click(0);
    ASSERT_TRUE(InfoTexts().contains(Line(5415))) << Trace();
    const QString sql = QStringLiteral(
        "Select Dcount, KeptRest, LunchBreak From Log_Head Where SerialNo=? And Types=1 And Dates Like '%-02 %'");
    const auto whole = db.Rows(sql, { serial });
    ASSERT_EQ(whole.size(), 1) << Trace();
    EXPECT_EQ(whole[0][1].toLongLong(), 0);

    Ready();
    emu.SetMemory(later);
    Click(0);
    const auto cut = db.Rows(sql, { serial });
    ASSERT_EQ(cut.size(), 1) << Trace();
    EXPECT_EQ(cut[0][0], whole[0][0]) << "every sample stored stays";
    EXPECT_EQ(cut[0][2].toInt() & kFirstPageLogMark, 0);
    const qint64 bytes = cut[0][1].toLongLong();
    ASSERT_GT(bytes, 0) << "the row says its rest is kept, as the lines do";
    const QString part = LoadResText(23452, QStringLiteral("1"), QLocale().toString(bytes));
    EXPECT_TRUE(InfoTexts().contains(Line(23302, LoadResText(23453, QStringLiteral("1"), QLocale().toString(bytes)))))
        << Trace();
    Click(1);
    Click(3, { vbYes, vbNo });
    ASSERT_EQ(questions.asked.size(), 2) << Trace();
    EXPECT_EQ(questions.asked[1].text.toStdString(), LoadResText(23306, serial, part).toStdString());

    emu.SetMemory(later);
    Automatic({});
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
    EXPECT_EQ(InfoTexts().value(0).toStdString(), Line(23518, { serial, part }).toStdString()) << Trace();
    EXPECT_TRUE(InfoTexts().join(u'|').contains(QStringLiteral("Switch the detector off so that its log closes")))
        << Trace();
}

// At a later connection, without a download (Instrument Information, then
// Clear Logger Data, as the kept line advises), the clear's question names
// each log stored from the instrument in part whose rest stays on it, and
// where the copy of that rest is kept.
TEST_F(ClearCheck, TheQuestionWithoutADownloadNamesTheLogsStoredInPart)
{
    const QString serial = QString::fromLatin1(emu.Serial());
    qint64 ownPage = 0;
    const QByteArray first = NewestRunsRound(serial, ownPage);
    Ready();
    emu.SetMemory(first);
    Click(0);
    const auto rows = db.Rows(
        QStringLiteral("Select KeptRest, Names From Log_Head Where SerialNo=? And KeptRest > 0"), { serial });
    ASSERT_EQ(rows.size(), 1) << Trace();
    const QString name = rows[0][1].toString().trimmed();
    // switched off (by the automatic mode without removal), then on again
    Automatic({}, false);
    ASSERT_TRUE(emu.PoweredOff()) << Trace();
    // the latest copy of its rest
    const QString copy = KeptCopyOfLog(serial, name);
    ASSERT_FALSE(copy.isEmpty());

    Ready();
    Click(1);
    Click(3, { vbYes, vbNo });
    ASSERT_EQ(questions.asked.size(), 2) << Trace();
    const QString item
        = LoadResText(23515, name, QLocale().toString(rows[0][0].toLongLong()), QDir::toNativeSeparators(copy));
    EXPECT_EQ(questions.asked[1].text.toStdString(), LoadResText(23517, serial, item).toStdString());
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
}

// A record that cannot be read and a few bytes that no log read are named as
// what they are, not as two records: in the box, the kept line and the
// clear's question.
TEST_F(ClearCheck, UnreadDataIsCountedByWhatItIs)
{
    const QString serial = QString::fromLatin1(emu.Serial());
    ImageBuilder img;
    img.Bytes() = WithUnreadableAlarmEvent(Base(Fill::NextBlock));
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x40000 };
    ImageHeader h = twoGasHeader();
    h.serialNo = serial;
    PutOwnLog(ring, 20, true, 1, h);
    img.Fill(0x40400, 16, 0x12); // what is left of a log, its page otherwise erased
    const QString unread = LoadResText(23343, LoadResText(22922, QStringLiteral("1")), LoadResText(23451, QStringLiteral("16")));

    Ready();
    emu.SetMemory(img.Bytes());
    Click(0);
    EXPECT_TRUE(InfoTexts().contains(Line(23454, unread))) << Trace();
    Click(1);
    Click(3, { vbYes, vbNo });
    ASSERT_EQ(questions.asked.size(), 2) << Trace();
    EXPECT_EQ(questions.asked[1].text.toStdString(), LoadResText(23306, serial, unread).toStdString());
    EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
}

namespace {

// A memory whose places where the instrument writes next are not all shown
// alone, and per area the unit its next record truly goes to.
struct LateCase {
    const char* name;
    QByteArray memory;
    QList<QPair<MemoryAreaKind, int>> next;
};

// The interval ring of memory full with no erased page, eleven logs round
// it, the newest still being recorded up to its page's end: the memory does
// not show where its writer stopped. nextPage: the page it enters next.
QByteArray WithFullRingNoStop(const QByteArray& memory, int& nextPage)
{
    ImageBuilder img;
    img.Bytes() = memory;
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x43700, true };
    for (int n = 0; n < 11; ++n) {
        ImageHeader h = twoGasHeader();
        h.serialNo = RoadImage::Serial();
        h.date.day = 1 + n;
        PutOwnLog(ring, 600 + 7 * n, n < 10, 1 + n, h);
    }
    do
        ring.Put(ImageBuilder::ValueRun(0, 1, 100));
    while (ring.address % 0x100 != 0 && 0x100 - ring.address % 0x100 >= 4);
    const qint64 page = ring.address % 0x100 == 0 ? ring.address : (ring.address | 0xFF) + 1;
    nextPage = int(((page >= 0x50000 ? 0x40000 : page) - 0x40000) / 0x100);
    return img.Bytes();
}

// The interval ring of memory full with one log still being recorded that
// went round over its own header: no header is left, and its writer stands
// in the middle of a page (its rest erased). nextPage: that page.
QByteArray WithRingOverItsHeader(const QByteArray& memory, int& nextPage)
{
    ImageBuilder img;
    img.Bytes() = memory;
    img.Fill(0x40000, 0x10000, 0xFF);
    RingWriter ring { img, 0x43700, true };
    ImageHeader h = twoGasHeader();
    h.serialNo = RoadImage::Serial();
    PutOwnLog(ring, 5600, false, 1, h);
    EXPECT_GE(0x100 - ring.address % 0x100, 4) << "a record fits in the rest of its page";
    nextPage = int((ring.address - 0x40000) / 0x100);
    return img.Bytes();
}

// The state of each area named, and where its next record goes.
QByteArray StatesOf(const QList<QPair<MemoryAreaKind, const char*>>& states, QList<QPair<MemoryAreaKind, int>>& next)
{
    QList<AreaState> chosen;
    for (const auto& [kind, name] : states)
        for (const AreaState& s : MemoryStates::Of(kind))
            if (QLatin1String(s.name) == QLatin1String(name)) {
                chosen << s;
                next << QPair(kind, s.next.first());
            }
    EXPECT_EQ(chosen.size(), states.size());
    return MemoryStates::Build(chosen);
}

QList<LateCase> LateCases(bool fullRing)
{
    using K = MemoryAreaKind;
    const char* eachStart = MemoryStates::ClockAtEachStart;
    QList<LateCase> cases;
    QList<QPair<K, int>> next;
    const QByteArray eachStartMemory
        = StatesOf({ { K::PowerEvents, eachStart }, { K::AlarmTrends, "full, dates in slot order" },
                       { K::SnapShots, eachStart }, { K::AlarmEvents, eachStart }, { K::TroubleEvents, eachStart },
                       { K::History, eachStart } },
            next);
    // (a full alarm-trend ring in slot order goes on at its first slot)
    next[1].second = 0;
    const QList<QPair<K, int>> eachStartNext = next;
    next.clear();
    const QByteArray roundMemory = StatesOf({ { K::PowerEvents, "the first half full" },
                                                { K::AlarmTrends, "gone round, an erased slot ahead of the newest" },
                                                { K::SnapShots, "gone round, an erased unit ahead of the newest" },
                                                { K::AlarmEvents, "the second half full, the writer on in the first" },
                                                { K::TroubleEvents, "both halves full, the writer inside the first half" },
                                                { K::History, "the second half full" } },
        next);
    const QList<QPair<K, int>> roundNext = next;
    if (!fullRing)
        return { { "full one-record areas whose clock starts again at each start", eachStartMemory, eachStartNext },
            { "areas gone round, or either half full", roundMemory, roundNext } };
    // A full interval ring whose newest log fills its page: nothing shows
    // where its writer stopped, its pages are read last.
    int page = -1;
    cases << LateCase { "full one-record areas whose clock starts again at each start, a full interval ring "
                        "with no stop",
        WithFullRingNoStop(eachStartMemory, page), eachStartNext + QList<QPair<K, int>> { { K::IntervalTrends, page } } };
    // (where nothing shows the interval writer, its true next page lies
    // among the newest log's pages, all read after every other area's
    // places but for their likeliest: not in the window here)
    cases << LateCase { "areas gone round, or either half full, a full interval ring with no stop",
        WithFullRingNoStop(roundMemory, page), roundNext };
    // A full interval ring with no header left: the erased rest of the page
    // its writer stands in shows it.
    cases << LateCase { "areas gone round, or either half full, a full interval ring over its only header",
        WithRingOverItsHeader(roundMemory, page), roundNext + QList<QPair<K, int>> { { K::IntervalTrends, page } } };
    return cases;
}

// How many block reads before the clear the record comes: the window in
// which the check reads every area's likeliest next place, two blocks an
// area.
constexpr int LateReads = 2 * int(std::size(InstrumentMemoryMap));

} // namespace

// The instrument writes a record into the place where its next record truly
// goes, in any area, while the check runs, a few block reads before the
// clear: the check reads that place after it and keeps the memory, at Clear
// Logger Data on memories whose places are not shown alone (full one-record
// areas whose clock starts again at each start, a full interval ring with
// no stop, areas gone round or with either half full).
TEST_F(ClearCheck, ARecordWrittenLateInTheCheckAtTheTrueNextPlaceKeepsTheInstrument)
{
    for (const LateCase& c : LateCases(true)) {
        SCOPED_TRACE(c.name);
        Ready();
        emu.SetMemory(c.memory);
        Click(0);
        // the check once with nothing written: how many blocks it reads
        ManualClear();
        int clearAt = -1;
        BlocksReadBeforeClear(emu, &clearAt);
        ASSERT_GT(clearAt, LateReads) << Trace();
        for (const auto& [kind, unit] : c.next) {
            SCOPED_TRACE(std::string(MemoryAreaOf(kind).name) + ", unit " + std::to_string(unit));
            Ready();
            emu.SetMemory(c.memory);
            Click(0);
            const QByteArray grown = MemoryStates::WithRecord(c.memory, kind, unit);
            ASSERT_NE(grown, c.memory);
            int reads = 0;
            const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
                if (f.contains("EP,R") && ++reads == clearAt - LateReads + 1)
                    emu.SetMemory(grown);
            });
            ManualClear();
            QObject::disconnect(hook);
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
            EXPECT_EQ(emu.Memory(), grown);
            EXPECT_TRUE(Told(RecordedMoreClearText) || Told(MemoryDiffersClearText)) << Trace();
        }
    }
}

// The same in the automatic mode (the interval ring not full: a full one
// still recording is not cleared there).
TEST_F(ClearCheck, ARecordWrittenLateInTheCheckAtTheTrueNextPlaceKeepsTheInstrumentInTheAutomaticMode)
{
    for (const LateCase& c : LateCases(false)) {
        SCOPED_TRACE(c.name);
        // the check's block reads, from its first line to the clear
        int reads = -1, clearAt = -1;
        const QByteArray* grown = nullptr;
        const auto count = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
            if (f.contains("XC,W") && clearAt < 0)
                clearAt = reads;
            if (reads >= 0 && f.contains("EP,R") && ++reads == clearAt - LateReads + 1 && grown)
                emu.SetMemory(*grown);
        });
        const auto start = QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(),
            [&](const QString& text, const QColor&) {
                if (text == LoadResText(22942))
                    reads = 0;
            });
        const auto run = [&](const QByteArray* with) {
            grown = with;
            reads = -1;
            emu.SetMemory(c.memory);
            Automatic({});
        };
        run(nullptr);
        ASSERT_EQ(emu.ReceivedCount("XC,W"), 1) << Trace();
        ASSERT_GT(clearAt, LateReads) << Trace();
        for (const auto& [kind, unit] : c.next) {
            SCOPED_TRACE(std::string(MemoryAreaOf(kind).name) + ", unit " + std::to_string(unit));
            const QByteArray with = MemoryStates::WithRecord(c.memory, kind, unit);
            run(&with);
            EXPECT_EQ(emu.ReceivedCount("XC,W"), 0) << Trace();
            EXPECT_EQ(emu.Memory(), with);
            EXPECT_FALSE(emu.PoweredOff());
        }
        QObject::disconnect(count);
        QObject::disconnect(start);
    }
}
