// Two instruments behind one port, swapped the way a cradle swap looks when
// the instrument drives no handshake line: nothing tells the port that the
// instrument changed. An instrument is cleared only once its own memory is
// stored, and its power events go under its own name. The real window
// against the emulator; the frames each instrument answered are recorded
// (ctest's XML output) and checked.
#include "Database.h"
#include "DownloadPanel.h"
#include "EmulatorLink.h"
#include "ImageBuilder.h"
#include "Language.h"
#include "RoadImage.h"
#include "InstrumentSession.h"
#include "InstrumentsPanel.h"
#include "ResText.h"
#include "SessionWindow.h"
#include "Settings.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "uclZdif.h"

#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const QByteArray SerialA = "ZD4400-000123";
const QByteArray SerialB = "ZD4400-000999";
constexpr int NotStoredClearText = 22443;
constexpr int PowerEventsRefusedText = 22560;

// A memory holding only power events, n of them on the given day.
QByteArray PowerEventsOnly(int n, int day)
{
    ImageBuilder img;
    for (int i = 0; i < n; ++i)
        img.PutBytes(i * 0x100, ImageBuilder::PowerEvent(i, ImageDate { 13, 10, day, 8, i, 0 }, i % 2 == 0));
    return img.Bytes();
}

class CradleSwap : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        SetAppDialogs(&questions);
        ASSERT_TRUE(emu.Start());
        emu.SetMemory(PowerEventsOnly(4, 1));
        memoryA = emu.Memory();
        emu.SetOtherInstrument(SerialB, PowerEventsOnly(2, 2));
        memoryB = emu.OtherMemory();
        ASSERT_EQ(emu.Serial(), SerialA);
        // The lines stay as they are unless a test follows the emulator's.
        StartWindow(&emu);
        emu.ClearReceived();
    }
    void TearDown() override
    {
        // The frames each instrument answered, for the record.
        RecordProperty("framesA", SentTextsTo(emu, SerialA).join(" | ").toStdString());
        RecordProperty("framesB", SentTextsTo(emu, SerialB).join(" | ").toStdString());
        SessionWindowTest::TearDown();
    }

    void Click(int command, QList<int> answers = {})
    {
        questions.asked.clear();
        questions.msgAnswers = std::move(answers);
        w->Download->cmdDown[command]->click();
    }
    QByteArray MemoryOf(const QByteArray& serial) const
    {
        return emu.Serial() == serial ? emu.Memory() : emu.OtherMemory();
    }
    int ClearsTo(const QByteArray& serial) const { return SentTextsTo(emu, serial).filter("XC,W").size(); }
    int PowerEventsOf(const QByteArray& serial) const
    {
        return Rows("Select Count(*) From Power_Event p Join Log_Head h On h.SeqNo = p.RelNo Where h.Types = 7 "
                    "And h.SerialNo = '"
            + QString::fromLatin1(serial) + "'");
    }
    QStringList Asked() const
    {
        QStringList out;
        for (const auto& a : questions.asked)
            out << a.text;
        return out;
    }
    std::string Trace() const
    {
        return ("box: " + InfoTexts().join('|') + "\nA got: " + SentTextsTo(emu, SerialA).join(" | ")
            + "\nB got: " + SentTextsTo(emu, SerialB).join(" | "))
            .toStdString();
    }

    QuestionDialogs questions;
    Zd4400Emulator emu;
    QByteArray memoryA;
    QByteArray memoryB;
};

} // namespace

// Complete Download of A; B put in the cradle and read: the clear asks once
// more, naming B and saying its logs were not downloaded; No erases nothing.
TEST_F(CradleSwap, ClearOfAnInstrumentWhoseMemoryWasNotStoredAsksNamingIt)
{
    Click(0);
    ASSERT_EQ(PowerEventsOf(SerialA), 4) << Trace();
    emu.SwapInstrument();
    Click(1);
    ASSERT_EQ(w->Instruments->lblInst[3]->text(), QString::fromLatin1(SerialB));
    ASSERT_TRUE(w->Download->cmdDown[3]->isEnabled());

    Click(3, { vbYes, vbNo });
    ASSERT_EQ(Asked().size(), 2) << Trace();
    EXPECT_EQ(Asked()[1], LoadResText(NotStoredClearText, QString::fromLatin1(SerialB)));
    EXPECT_EQ(ClearsTo(SerialB), 0) << Trace();
    EXPECT_EQ(emu.Memory(), memoryB);

    // Once B's memory is stored, the one question of old.
    Click(2);
    ASSERT_EQ(PowerEventsOf(SerialB), 2) << Trace();
    Click(3, { vbYes });
    EXPECT_EQ(Asked().size(), 1) << Asked().join('|').toStdString();
    EXPECT_EQ(ClearsTo(SerialB), 1) << Trace();
    EXPECT_EQ(ClearsTo(SerialA), 0);
    EXPECT_EQ(emu.OtherMemory(), memoryA) << "A keeps its memory";
}

// B read, A in the cradle: Download Logger Data reads the serial number on
// the wire once after the memory, stores none of A's power events under B's
// name, fails in red, and the panel shows nothing read; A read, they go
// under A's.
TEST_F(CradleSwap, PowerEventsGoOnlyUnderTheInstrumentThatAnswersAfterTheDownload)
{
    emu.SwapInstrument();
    Click(1);
    ASSERT_EQ(w->Instruments->lblInst[3]->text(), QString::fromLatin1(SerialB));
    emu.SwapInstrument();
    emu.ClearReceived();
    w->Download->rtbLog->clear();

    Click(2);
    EXPECT_EQ(db.Count("Power_Event"), 0) << Trace();
    EXPECT_EQ(PowerEventsOf(SerialB), 0);
    const QStringList toA = SentTextsTo(emu, SerialA);
    ASSERT_FALSE(toA.isEmpty());
    EXPECT_EQ(toA.last(), "IN,R,") << "the check follows the memory";
    EXPECT_EQ(toA.filter("IN,R").size(), 1);
    EXPECT_TRUE(InfoLines().contains(
        InfoLine { LoadResText(9212, QString::fromLatin1(SerialA), QString::fromLatin1(SerialB)).trimmed(), Red }))
        << Trace();
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(PowerEventsRefusedText, LoadResText(22915)), Red })) << Trace();
    EXPECT_FALSE(InfoTexts().contains(Line(5459))) << "not told stored";
    EXPECT_FALSE(w->Session->ReadInThisConnection());
    EXPECT_TRUE(w->Instruments->lblInst[3]->text().isEmpty()) << "not read";
    EXPECT_FALSE(w->Download->cmdDown[3]->isEnabled()) << "the clear waits for a read";

    // A read: its own power events under its own name, green.
    Click(1);
    w->Download->rtbLog->clear();
    Click(2);
    EXPECT_EQ(PowerEventsOf(SerialA), 4) << Trace();
    EXPECT_EQ(PowerEventsOf(SerialB), 0);
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5459), Green })) << Trace();
    for (const InfoLine& l : InfoLines())
        EXPECT_NE(l.colour, Red) << l.text.toStdString();
}

// A swap at each moment: nothing sends XC,W to an instrument whose memory
// is not stored (and that no question named), whatever is answered.
TEST_F(CradleSwap, ASwapAtAnyMomentClearsNoInstrumentWhoseMemoryIsNotStored)
{
    const struct {
        const char* name;
        std::function<void()> before; // with A on the cable
        QString swapWhileOpen;        // the question during which B comes (empty: B comes before the clear)
    } cases[] = {
        // First while A's memory is not stored: the second question names A.
        { "while the second question is open", [&] { Click(1); },
            LoadResText(NotStoredClearText, QString::fromLatin1(SerialA)) },
        { "after the read", [&] { Click(1); }, QString() },
        // Then A downloaded and stored: one question.
        { "after the download", [&] { Click(0); }, QString() },
        { "while the clear question is open", [&] { Click(0); }, LoadResText(5343) },
        { "after the download and another read", [&] { Click(0); Click(1); }, QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (emu.Serial() != SerialA)
            emu.SwapInstrument();
        c.before();
        ASSERT_TRUE(w->Download->cmdDown[3]->isEnabled());
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        if (c.swapWhileOpen.isEmpty())
            emu.SwapInstrument();
        questions.whileOpen = [&](const QString& text) {
            if (text == c.swapWhileOpen)
                emu.SwapInstrument();
        };
        Click(3, { vbYes, vbYes });
        questions.whileOpen = nullptr;
        ASSERT_EQ(emu.Serial(), SerialB);
        EXPECT_EQ(ClearsTo(SerialB), 0) << Trace();
        EXPECT_EQ(ClearsTo(SerialA), 0) << Trace();
        EXPECT_EQ(emu.Memory(), memoryB);
        EXPECT_EQ(SentTextsTo(emu, SerialB), QStringList { "IN,R," }) << "the check alone";
        EXPECT_TRUE(SentTextsTo(emu, SerialA).isEmpty());
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5435), Red })) << Trace();
        EXPECT_FALSE(InfoTexts().contains(Line(5434)));
    }
}

// The texts of the clear and the power-off say what happened.
TEST_F(CradleSwap, ClearAndPowerOffTellWhatHappened)
{
    // The lines drop and rise while the clear question is open: the
    // instrument read is no longer known to be on the cable, so no second
    // question claims anything of its memory; the clear is refused, naming it.
    FollowEmulatorLines(*w->uclZD4400, emu);
    Click(1);
    questions.whileOpen = [&](const QString& text) {
        if (text != LoadResText(5343))
            return;
        emu.SetLines(0);
        ASSERT_TRUE(PumpUntil([&] { return !w->uclZD4400->Connected(); }));
        emu.SetLines(16 | 32);
    };
    Click(3, { vbYes, vbYes });
    questions.whileOpen = nullptr;
    EXPECT_EQ(Asked().size(), 1) << Trace();
    EXPECT_EQ(ClearsTo(SerialA), 0) << "connected anew: read first";
    EXPECT_TRUE(InfoLines().contains(InfoLine {
        LoadResText(9216, QString::fromLatin1(SerialA), QString::fromLatin1(SerialA), LoadResText(22914)).trimmed(), Red }))
        << Trace();

    // The port hangs up while the clear question is open: the loss is told,
    // then the clear's failure; no "No Response".
    ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); }));
    Click(1);
    w->Download->rtbLog->clear();
    const int failedBefore = SerialLogCount("Data Remove Failed");
    questions.whileOpen = [&](const QString& text) {
        if (text != LoadResText(5343))
            return;
        emu.HangUp();
        ASSERT_TRUE(PumpUntil([&] { return !w->uclZD4400->Connected(); }));
    };
    Click(3, { vbYes, vbYes });
    questions.whileOpen = nullptr;
    EXPECT_TRUE(InfoLines().contains(InfoLine { LoadResText(20026, emu.PortPath()), Red })) << Trace();
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5435), Red })) << Trace();
    EXPECT_FALSE(InfoTexts().join('|').contains("No Response")) << Trace();
    EXPECT_EQ(SerialLogCount("Data Remove Failed"), failedBefore + 1);
}

// The Power Off button is told as such, not as the automatic power-off; once
// the instrument is off, the link's unanswered connect polls are not told as
// "No Response".
TEST_F(CradleSwap, PowerOffByTheButtonIsToldAsSuchAndOffIsNoNews)
{
    QList<InfoLine> told;
    QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(),
        [&](const QString& text, const QColor& colour) { told << InfoLine { text, colour }; });
    Click(4, { vbYes });
    ASSERT_TRUE(emu.PoweredOff());
    const auto toldText = [&](int id) {
        return std::any_of(told.begin(), told.end(), [&](const InfoLine& l) { return l.text == LoadResText(id); });
    };
    EXPECT_TRUE(toldText(22561));
    EXPECT_TRUE(toldText(22562));
    EXPECT_FALSE(toldText(5406)) << "not the automatic power-off";
    EXPECT_FALSE(toldText(5407));
    // The re-opened port polls the instrument, which stays off, until the
    // link gives up.
    ASSERT_TRUE(PumpUntil(
        [&] { return emu.ReceivedCount("RC,R") >= 3 && w->uclZD4400->ConnectState() == ConnectOffline; }, 20000));
    w->uclZD4400->WaitTicks(3);
    EXPECT_FALSE(toldText(5405)) << Trace();
    EXPECT_FALSE(InfoTexts().join('|').contains("No Response")) << Trace();
}

// ---- the memory on the cable is the one downloaded and stored ----

namespace {

constexpr int MemoryDiffersText = 22680;
constexpr int ClearUnconfirmedText = 22684;
constexpr int UnknownClearText = 22687;
constexpr int ClearedClearText = 22686;
constexpr int ReadMixedText = 22690;
constexpr int PowerOffUnconfirmedText = 22692;

// Runs body once in English and once in Japanese: the lines are looked up
// in the language they are told in.
void InBothLanguages(const std::function<void()>& body)
{
    for (const Language language : { Language::English, Language::Japanese }) {
        SCOPED_TRACE(language == Language::English ? "English" : "Japanese");
        SetCurrentLanguage(language);
        body();
    }
    SetCurrentLanguage(Language::English);
}

class ClearProof : public CradleSwap {
protected:
    // A on the cable with its own memory; B (serial number serialB) with another.
    void Reset(const QByteArray& serialB)
    {
        if (emu.Unit() != "A")
            emu.SwapInstrument();
        emu.SetMemory(memoryA);
        emu.SetOtherInstrument(serialB, memoryB);
        emu.ClearFaults();
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); }));
    }
    QStringList To(const QByteArray& unit) const { return SentTextsToUnit(emu, unit); }
    // Runs the automatic mode, the instrument swapped once where the box
    // first shows text textId (-1: never); true when it was swapped.
    bool RunAutomaticSwappingAt(int textId)
    {
        bool swapped = false;
        const auto hook = QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(),
            [&](const QString& text, const QColor&) {
                if (textId >= 0 && !swapped && text == LoadResText(textId)) {
                    swapped = true;
                    emu.SwapInstrument();
                }
            });
        AutoLoad = AutoRemove = true;
        w->Session->RunAutomaticMode();
        AutoLoad = AutoRemove = false;
        QObject::disconnect(hook);
        return swapped;
    }
    std::string UnitTrace() const
    {
        return ("box: " + InfoTexts().join('|') + "\nA got: " + To("A").join(" | ") + "\nB got: "
            + To("B").join(" | "))
            .toStdString();
    }
    // The refusal of the memory check, as told for the instrument on the cable.
    bool ToldMemoryDiffers(const QByteArray& serial) const
    {
        const QString head = LoadResText(MemoryDiffersText, QString::fromLatin1(serial), QStringLiteral("@"))
                                 .section(QLatin1Char('@'), 0, 0);
        const QList<InfoLine> lines = InfoLines();
        return std::any_of(
            lines.begin(), lines.end(), [&](const InfoLine& l) { return l.colour == Red && l.text.startsWith(head); });
    }
    void TearDown() override
    {
        RecordProperty("framesUnitA", To("A").join(" | ").toStdString());
        RecordProperty("framesUnitB", To("B").join(" | ").toStdString());
        RecordProperty("lines", InfoTexts().join(" | ").toStdString());
        AutoLoad = AutoRemove = false;
        CradleSwap::TearDown();
    }
};

} // namespace

// A downloaded and stored; B, with A's serial number and another memory,
// put in the cradle and read: Clear Logger Data reads a few blocks, finds
// another memory, and sends B nothing that changes it.
TEST_F(ClearProof, ManualClearOfAnotherMemoryUnderTheSameSerialNumberIsRefused)
{
    InBothLanguages([&] {
        Reset(SerialA);
        // (the round before cleared A: its memory now is another)
        const int before = PowerEventsOf(SerialA);
        Click(0);
        ASSERT_EQ(PowerEventsOf(SerialA), before + 4) << UnitTrace();
        emu.SwapInstrument();
        Click(1);
        ASSERT_EQ(w->Instruments->lblInst[3]->text(), QString::fromLatin1(SerialA));
        w->Download->rtbLog->clear();
        Click(3, { vbYes, vbYes });
        EXPECT_EQ(Asked().size(), 1) << "A's memory was stored: one question";
        EXPECT_FALSE(To("B").contains("XC,W,")) << UnitTrace();
        EXPECT_TRUE(To("B").filter("EP,R").size() > 0) << "the memory read again";
        EXPECT_LE(To("B").filter("EP,R").size(), 21) << "a few blocks";
        EXPECT_EQ(emu.Memory(), memoryB);
        EXPECT_TRUE(ToldMemoryDiffers(SerialA)) << UnitTrace();
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5435), Red }));
        EXPECT_FALSE(InfoTexts().contains(Line(5434)));

        // Once B is read again, its memory counts as not downloaded.
        Click(1);
        Click(3, { vbYes, vbNo });
        ASSERT_EQ(Asked().size(), 2) << UnitTrace();
        EXPECT_EQ(Asked()[1], LoadResText(22443, QString::fromLatin1(SerialA)));

        // A back on the cable, read and downloaded: its clear goes through.
        emu.SwapInstrument();
        Click(1);
        Click(0);
        Click(3, { vbYes });
        EXPECT_EQ(Asked().size(), 1);
        EXPECT_EQ(To("A").filter("XC,W").size(), 1) << UnitTrace();
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5434), Green })) << UnitTrace();
    });
}

// The automatic mode with removal: B (A's serial number, another memory)
// comes while A's logs are being stored; the check before the clear finds
// another memory: B receives neither XC,W nor RO,W.
TEST_F(ClearProof, AutomaticModeSwappedDuringTheStoreClearsAndSwitchesOffNothing)
{
    InBothLanguages([&] {
        Reset(SerialA);
        ASSERT_TRUE(RunAutomaticSwappingAt(5457));
        EXPECT_FALSE(To("B").contains("XC,W,")) << UnitTrace();
        EXPECT_FALSE(To("B").contains("RO,W,")) << UnitTrace();
        EXPECT_FALSE(To("A").contains("XC,W,"));
        EXPECT_FALSE(emu.PoweredOff());
        EXPECT_EQ(emu.Memory(), memoryB);
        EXPECT_EQ(emu.OtherMemory(), memoryA);
        EXPECT_TRUE(ToldMemoryDiffers(SerialA)) << UnitTrace();
        EXPECT_TRUE(InfoLines().contains(InfoLine { KeptLine(QString::fromLatin1(SerialA), 22929), Red })) << UnitTrace();
    });
}

// Every log stored and the memory cleared, then only the power-off fails
// (another instrument in the cradle in the pause before it, or the
// instrument refuses it): the run's last line says what is so, not that
// the download failed.
TEST_F(ClearProof, APowerOffThatFailsAfterTheClearIsToldAsThatAlone)
{
    const struct {
        const char* name;
        bool swap;
        int why;
    } cases[] = {
        { "another instrument in the pause", true, 22925 },
        { "refused", false, 22933 },
    };
    InBothLanguages([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Reset(SerialB);
            if (!c.swap)
                emu.RefuseWrites("RO,W", -1);
            EXPECT_EQ(RunAutomaticSwappingAt(c.swap ? 5434 : -1), c.swap);
            EXPECT_EQ(To("A").filter("XC,W").size(), 1) << UnitTrace();
            EXPECT_FALSE(To("B").contains("RO,W,")) << UnitTrace();
            const QString last = Line(23501, { QString::fromLatin1(SerialA), LoadResText(c.why) });
            EXPECT_TRUE(InfoTexts().contains(last)) << UnitTrace();
            const QString failed = LoadResText(22713, QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
            EXPECT_FALSE(InfoTexts().join(u'|').contains(failed)) << UnitTrace();
        }
    });
}

// Two swaps within one download: B answers the memory's first block, A the
// rest and the check after the transfer. What was stored is not A's whole
// memory: A is neither cleared nor switched off.
TEST_F(ClearProof, TwoSwapsWithinOneDownloadClearNothing)
{
    InBothLanguages([&] {
        Reset(SerialB);
        int swaps = 0;
        const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
            // B answers block 0, A the blocks before it in the plan and from the next on
            if (f.contains("EP,R") && (swaps == 1 || (swaps == 0 && f.contains("EP,R,0000")))) {
                ++swaps;
                emu.SwapInstrument();
            }
        });
        AutoLoad = AutoRemove = true;
        w->Session->RunAutomaticMode();
        AutoLoad = AutoRemove = false;
        QObject::disconnect(hook);
        ASSERT_EQ(emu.Unit(), "A");
        ASSERT_EQ(To("B"), QStringList { "EP,R,0000" }) << UnitTrace();
        EXPECT_FALSE(To("A").contains("XC,W,")) << UnitTrace();
        EXPECT_FALSE(To("A").contains("RO,W,")) << UnitTrace();
        EXPECT_EQ(emu.Memory(), memoryA);
        EXPECT_FALSE(emu.PoweredOff());
        EXPECT_TRUE(ToldMemoryDiffers(SerialA)) << UnitTrace();
    });
}

// The clear was sent and its end is not confirmed (its polls unanswered, or
// its acknowledgement lost): told as sent and not confirmed, never as
// failed; the next question says the memory is unknown.
TEST_F(ClearProof, ClearNotConfirmedIsToldAsSuchAndTheNextQuestionSaysUnknown)
{
    const struct {
        const char* name;
        QByteArray drop;
        int count;
    } cases[] = { { "status polls unanswered", "XC,C", -1 }, { "acknowledgement lost", "XC,W", 1 } };
    InBothLanguages([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Reset(SerialB);
            w->uclZD4400->setTimeout(1);
            Click(1);
            Click(0);
            emu.DropReplies(c.drop, c.count);
            w->Download->rtbLog->clear();
            Click(3, { vbYes });
            EXPECT_EQ(To("A").filter("XC,W").size(), 1) << UnitTrace();
            EXPECT_EQ(emu.Memory(), QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
            EXPECT_TRUE(InfoLines().contains(InfoLine { Line(ClearUnconfirmedText), Red })) << UnitTrace();
            EXPECT_FALSE(InfoTexts().contains(Line(5435))) << UnitTrace();
            EXPECT_FALSE(InfoTexts().contains(Line(5434)));
            emu.ClearFaults();
            ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); }));
            Click(3, { vbYes, vbNo });
            ASSERT_EQ(Asked().size(), 2) << UnitTrace();
            EXPECT_EQ(Asked()[1], LoadResText(UnknownClearText, QString::fromLatin1(SerialA)));
            EXPECT_EQ(To("A").filter("XC,W").size(), 1);
        }
    });
}

// A confirmed clear (here of an instrument never downloaded): the next
// question says it was cleared, not that logs were not downloaded.
TEST_F(ClearProof, AfterAClearTheNextQuestionSaysSo)
{
    InBothLanguages([&] {
        Reset(SerialB);
        Click(1);
        Click(3, { vbYes, vbYes });
        ASSERT_TRUE(InfoLines().contains(InfoLine { Line(5434), Green })) << UnitTrace();
        Click(3, { vbYes, vbNo });
        ASSERT_EQ(Asked().size(), 2) << UnitTrace();
        EXPECT_EQ(Asked()[1], LoadResText(ClearedClearText, QString::fromLatin1(SerialA)));
    });
}

// B comes in the middle of the information read: one instrument's serial
// number with the other's IDs is never kept; the read is refused and told.
TEST_F(ClearProof, ASwapInsideTheInformationReadIsRefused)
{
    InBothLanguages([&] {
        for (const char* at : { "XS,R,****", "BO,R," }) {
            SCOPED_TRACE(at);
            Reset(SerialB);
            bool swapped = false;
            const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
                if (!swapped && f.contains(at)) {
                    swapped = true;
                    emu.SwapInstrument();
                }
            });
            Click(1);
            QObject::disconnect(hook);
            ASSERT_TRUE(swapped);
            const QString first = QString::fromLatin1(SerialA);
            const QString then = QString::fromLatin1(SerialB);
            EXPECT_TRUE(InfoLines().contains(InfoLine { LoadResText(ReadMixedText, first, then, LoadResText(22914)).trimmed(), Red }))
                << UnitTrace();
            EXPECT_FALSE(InfoTexts().contains(Line(5415)));
            EXPECT_FALSE(w->Session->ReadInThisConnection());
            EXPECT_TRUE(w->Instruments->lblInst[3]->text().isEmpty());
            EXPECT_FALSE(w->Download->cmdDown[3]->isEnabled());
            // Power events are not filed under a mixed identity.
            Click(2);
            EXPECT_EQ(db.Count("Power_Event"), 0) << UnitTrace();
            EXPECT_TRUE(InfoLines().contains(InfoLine { Line(22689, LoadResText(22915)), Red })) << UnitTrace();
        }
    });
}

// The power events' refusal says what the check found: no answer.
TEST_F(ClearProof, PowerEventsRefusalSaysNoAnswerWhenNoneAnswered)
{
    Reset(SerialB);
    w->uclZD4400->setTimeout(1);
    Click(1);
    // The check right after the memory goes unanswered.
    int blocks = 0;
    const auto hook = QObject::connect(&emu, &Zd4400Emulator::FrameReceived, &emu, [&](const QByteArray& f) {
        if (f.contains("EP,R"))
            ++blocks;
        else if (blocks > 0 && f.contains("IN,R"))
            emu.DropReplies("IN,R", 10);
    });
    Click(2);
    QObject::disconnect(hook);
    emu.ClearFaults();
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(22688, LoadResText(22915)), Red })) << UnitTrace();
    EXPECT_FALSE(InfoTexts().contains(Line(PowerEventsRefusedText, LoadResText(22915))));
    EXPECT_EQ(db.Count("Power_Event"), 0);
}

// Power Off whose acknowledgement is lost: told once, as sent and not
// confirmed; the link's unanswered polls add no "No Response". An accepted
// one leaves its line in view.
TEST_F(ClearProof, PowerOffLinesSayWhatHappenedOnce)
{
    // The instrument switched on again, and the cable put back (the port
    // opened afresh, so the link polls again).
    const auto backOn = [&] {
        emu.SwitchOn();
        emu.ClearFaults();
        w->uclZD4400->setPortOpen(false);
        w->uclZD4400->WaitTicks(1); // a link tick sees it closed
        w->uclZD4400->setPortOpen(true);
        return PumpUntil([&] { return w->Download->cmdDown[4]->isEnabled(); });
    };
    InBothLanguages([&] {
        Reset(SerialB);
        w->uclZD4400->setTimeout(1);
        emu.DropReplies("RO,W", 1);
        Click(4, { vbYes });
        ASSERT_TRUE(emu.PoweredOff());
        ASSERT_TRUE(PumpUntil(
            [&] { return emu.ReceivedCount("RC,R") >= 3 && w->uclZD4400->ConnectState() == ConnectOffline; },
            20000));
        EXPECT_EQ(InfoTexts().count(Line(PowerOffUnconfirmedText)), 1) << UnitTrace();
        EXPECT_FALSE(InfoTexts().contains(Line(5409))) << UnitTrace();
        EXPECT_FALSE(InfoTexts().contains(Line(5405))) << UnitTrace();
        EXPECT_FALSE(InfoTexts().contains(Line(22562)));

        ASSERT_TRUE(backOn());
        Click(4, { vbYes });
        ASSERT_TRUE(emu.PoweredOff());
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(22562), Green })) << UnitTrace();
        ASSERT_TRUE(backOn());
    });
}

// A download that stored everything but a record it could not read: the
// second question says how many were left unread, not that nothing was
// downloaded; Yes clears the memory found again on the cable.
TEST_F(ClearProof, AfterADownloadWithUnreadRecordsTheQuestionCountsThem)
{
    InBothLanguages([&] {
        Reset(SerialB);
        // A snapshot whose gas blocks run past the area's end.
        ImageBuilder img;
        img.Bytes() = memoryA;
        img.PutBytes(0x3FF00, RoadImage::Header(RoadImage::DateOf(3, 200)).Bytes().left(60));
        img.Fill(0x3FF00 + 60, 0x100 - 60, 0x02);
        emu.SetMemory(img.Bytes());
        Click(0);
        ASSERT_TRUE(InfoLines().contains(
            InfoLine { LoadResText(23454, LoadResText(22922, QStringLiteral("1"))), Red }))
            << UnitTrace();
        Click(1);
        Click(3, { vbYes, vbNo });
        ASSERT_EQ(Asked().size(), 2) << UnitTrace();
        const QString head
            = LoadResText(23306, QString::fromLatin1(SerialA), QStringLiteral("@")).section('@', 0, 0);
        EXPECT_TRUE(Asked()[1].startsWith(head)) << Asked()[1].toStdString();
        EXPECT_FALSE(To("A").contains("XC,W,"));
        Click(3, { vbYes, vbYes });
        EXPECT_EQ(To("A").filter("XC,W").size(), 1) << UnitTrace();
        EXPECT_TRUE(InfoLines().contains(InfoLine { Line(5434), Green })) << UnitTrace();
    });
}
