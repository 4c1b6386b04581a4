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
#include "InstrumentSession.h"
#include "InstrumentsPanel.h"
#include "ResText.h"
#include "SessionWindow.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "uclZdif.h"

#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QColor Green(0, 192, 0);
const QColor Red(255, 0, 0);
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
    EXPECT_TRUE(InfoLines().contains(InfoLine { Line(PowerEventsRefusedText), Red })) << Trace();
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
        LoadResText(9216, QString::fromLatin1(SerialA), QString::fromLatin1(SerialA)).trimmed(), Red }))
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
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(toldText(5405)) << Trace();
    EXPECT_FALSE(InfoTexts().join('|').contains("No Response")) << Trace();
}
