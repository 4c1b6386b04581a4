// An instrument in normal use, downloaded in the automatic mode with removal:
// its clock right, its log numbers counting, logs of hours, now and then a
// flat battery, and docked as often while a log is still being recorded as
// after it was switched off. Every download whose logs were all stored whole
// is complete and clears the instrument, also once its ring has gone round.
// ZD_NORMAL_USE_HISTORIES and ZD_NORMAL_USE_DOWNLOADS make the set larger,
// and ZD_NORMAL_USE_REPORT prints the counts.
#include "DownloadPanel.h"
#include "EmulatorLink.h"
#include "InstrumentModel.h"
#include "InstrumentSession.h"
#include "ResText.h"
#include "SessionWindow.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "Zd4400Emulator.h"
#include "frmMain.h"
#include "uclZdif.h"

#include <QDateTime>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace instrument;

namespace {

int FromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

class NormalUse : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        SetAppDialogs(&questions);
        ClearDelay = 0;
        ASSERT_TRUE(emu.Start());
        StartWindow(&emu);
        w->tmrInter.setInterval(5);
    }
    void TearDown() override
    {
        AutoLoad = AutoRemove = false;
        ClearDelay = 0;
        SessionWindowTest::TearDown();
    }
    // The automatic mode with removal, the instrument docked and on; the
    // lines it told.
    QStringList Automatic()
    {
        emu.ClearFaults();
        emu.SwitchOn();
        EXPECT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected() && !w->Session->Running(); }));
        w->tmrInter.setInterval(5);
        ClearDelay = 0;
        emu.ClearReceived();
        w->Download->rtbLog->clear();
        QStringList told;
        const auto hook = QObject::connect(w->Session, &InstrumentSession::InfoText, w.get(),
            [&](const QString& text, const QColor&) { told << text; });
        AutoLoad = AutoRemove = true;
        w->Session->RunAutomaticMode();
        AutoLoad = AutoRemove = false;
        QObject::disconnect(hook);
        return told;
    }

    QuestionDialogs questions;
    Zd4400Emulator emu;
};

struct Counts {
    int downloads = 0;
    int failedKept = 0; // told "Failed" and not cleared
    int failedKeptWhole = 0; // the same, every log stored whole
    int wentRound = 0;
};

} // namespace

TEST_F(NormalUse, EveryDownloadThatStoredEveryLogWholeClears)
{
    const int histories = FromEnvironment("ZD_NORMAL_USE_HISTORIES", 2);
    const int downloads = FromEnvironment("ZD_NORMAL_USE_DOWNLOADS", 6);
    const QString failedHead
        = LoadResText(22713, QStringLiteral("@"), QString()).section(QLatin1Char(' '), 0, 3); // "ZD-4400 Automatic Download Failed"
    const QString partWords = LoadResText(23300, QStringLiteral("@")).section(QLatin1Char('@'), 1).left(40);
    const QString unreadWords = QStringLiteral("could not be read");
    Counts counts;
    for (int h = 0; h < histories; ++h) {
        SCOPED_TRACE("history " + std::to_string(h));
        std::mt19937_64 rng(0x5EED0000ull + quint64(h));
        const auto Int = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
        const auto Chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
        instrument::Setup s;
        s.eraser = h % 2 == 0 ? Eraser::Pages : Eraser::Sectors;
        s.gases.clear();
        for (const char* name : { "CH4", "O2" }) {
            GasSetup g;
            g.name = name;
            g.fullScale = 1000;
            s.gases.push_back(g);
        }
        s.serial = emu.Serial();
        s.clock = QDateTime(QDate(2024, 4, 1), QTime(7, 0), Qt::UTC).toSecsSinceEpoch()
            - QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        std::optional<InstrumentModel> model;
        model.emplace(s);
        std::vector<quint16> words(2, 20);
        emu.SetMemory(QByteArray(Zd4400Emulator::MemorySize, char(0xFF)));
        for (int d = 0; d < downloads; ++d) {
            // a week or so of shifts: logs of hours, a flat battery now and then
            const int logs = Int(2, 10);
            for (int l = 0; l < logs; ++l) {
                InstrumentModel& m = *model;
                if (m.Recording())
                    m.Close();
                LogSetup setup;
                setup.interval = std::vector<int> { 10, 30, 60 }[size_t(Int(0, 2))];
                m.Begin(setup);
                const int samples = Int(2, 12) * 3600 / setup.interval;
                for (int t = 0; t < samples; ++t) {
                    for (quint16& w : words)
                        if (Chance(0.6))
                            w = quint16(std::clamp(int(w) + Int(-20, 20), 0, 1000));
                    m.Sample(words);
                    if (Chance(0.001))
                        m.Event(0, 1, 0);
                }
                const bool last = l == logs - 1;
                if (last && Chance(0.5))
                    break; // docked while still recording
                if (Chance(0.05)) {
                    m.BatteryDies();
                    m.Pass(qint64(Int(1, 12)) * 3600);
                } else {
                    m.Close();
                    m.Pass(qint64(Int(1, 16)) * 3600);
                }
            }
            counts.wentRound += model->WentRound() ? 1 : 0;
            if (qEnvironmentVariableIsSet("ZD_NORMAL_USE_REPORT"))
                std::printf("download %d of history %d: %lld bytes written since the memory was new%s\n", d, h,
                    model->Written(), model->Recording() ? ", recording" : "");
            emu.SetMemory(model->Image());
            const QStringList told = Automatic();
            ++counts.downloads;
            const bool cleared = emu.ReceivedCount("XC,W") > 0;
            const bool failed = InfoTexts().value(0).startsWith(failedHead);
            const QString all = told.join(u'|');
            const bool whole = !all.contains(partWords) && !all.contains(unreadWords);
            if (failed && !cleared) {
                ++counts.failedKept;
                if (whole)
                    ++counts.failedKeptWhole;
            }
            EXPECT_FALSE(whole && !cleared) << "download " << d << ": " << InfoTexts().join(u'|').toStdString();
            // switched off at the end of the run: its log closed
            if (model->Recording())
                model->Close();
            if (cleared) {
                // the instrument starts its memory afresh, clock and numbers going on
                instrument::Setup next = s;
                next.clock = model->ClockSeconds();
                next.firstNumber = model->NextNumber();
                model.emplace(next);
            }
            model->Pass(qint64(Int(1, 12)) * 3600);
        }
    }
    if (qEnvironmentVariableIsSet("ZD_NORMAL_USE_REPORT"))
        std::printf("normal use: %d downloads, %d failed and not cleared (%d of them with every log stored whole); "
                    "%d with the ring gone round\n",
            counts.downloads, counts.failedKept, counts.failedKeptWhole, counts.wentRound);
    EXPECT_EQ(counts.failedKeptWhole, 0);
}
