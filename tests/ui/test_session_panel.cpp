// The Download panel without an instrument: the port choice, the link events,
// the information box, the automatic-mode boxes and the commands' checks.
#include "../e2e/RoadChecks.h"

#include "BusyState.h"
#include "InstrumentSession.h"
#include "IntervalImages.h"
#include "Globals.h"
#include "Language.h"
#include "ResText.h"
#include "SessionWindow.h"
#include "Settings.h"
#include "clsInstrument.h"
#include "DownloadPanel.h"
#include "frmMain.h"
#include "LogLibrary.h"
#include "PanelContext.h"
#include "TestUtil.h"
#include "frmUpload.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <QBitArray>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include <sys/stat.h>

namespace {

// Colour expected for text that arrives from the link itself. The session's own progress and error
// lines are expected in Green and Red instead, so the colour shows which source a line came from.
const QColor LinkBlue(0, 0, 192);

// Every test here starts with a running window and an empty information box, so comparing the
// whole box with an expected list checks exactly the lines the test caused.
class SessionPanel : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        StartWindow();
        // Cleared last, because lines written while the window starts would otherwise lead every
        // InfoLines() comparison.
        w->Download->rtbLog->clear();
    }

    // A lookup that reports these port names (a failed lookup for nullopt).
    void Finder(std::optional<QStringList> names)
    {
        // The lambda holds its own copy of the names, since the session calls it later, after
        // Finder has returned and its argument is gone.
        w->Session->setModuleFinder([names](const QString& id, QList<UsbPortRecord>& table) {
            EXPECT_EQ(id, QStringLiteral("VID_10C4&PID_EA60"));
            // Returning false is a failed lookup. An empty list returns true with an empty table,
            // meaning the lookup worked and found no port; PortChoice expects different results
            // for the two.
            if (!names)
                return false;
            for (const QString& n : *names)
                table.append({ QString(), QString(), n });
            return true;
        });
    }
};

} // namespace

TEST(PortNumber, OfPortNames)
{
    // The expected number is -1 where a name gives none. Zero depends on the form of the name:
    // "COM0" gives -1 while "/dev/ttyUSB0" gives 0. The prefix is case-sensitive ("com3" gives
    // -1), and a blank before the digits is accepted ("COM 4" gives 4).
    const struct {
        const char* name;
        int number;
    } cases[] = { { "COM12", 12 }, { "COM7", 7 }, { "COM", -1 }, { "com3", -1 }, { "COM 4", 4 }, { "COMCOM5", 5 },
        { "COM0", -1 }, { "/dev/ttyUSB0", 0 }, { "/dev/pts/17", 17 }, { "/dev/serial", -1 }, { "", -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(PortNumberOf(QString::fromLatin1(c.name)), c.number) << c.name;
}

// The progress window reads the memory transfer's progress in the user's
// language, the block as a count a user can read, not the link's hex text.
TEST(DumpProgress, TextsInTheUsersLanguage)
{
    // The link counts blocks in hex from 0, the user sees them in decimal from 1: 0083 is 131 and
    // shows as 132, and 03FF is 1023 and shows as 1024 of 1024. A text without a block number gets
    // no block line, and an unknown text passes through unchanged.
    const struct {
        Language lang;
        const char* link;
        QString shown;
    } cases[] = {
        { Language::English, "Get FLASH Image 0083", "Reading the instrument's memory\r\nblock 132 of 1024" },
        { Language::English, "Get FLASH Image 03FF", "Reading the instrument's memory\r\nblock 1024 of 1024" },
        { Language::English, "Get FLASH Image", "Reading the instrument's memory" },
        { Language::English, "Initialize Local Image", "Preparing the memory image" },
        { Language::English, "Get Dump 012340-01243F", "Listing the memory: 012340 to 01243F" },
        { Language::English, "something else", "something else" },
        { Language::Japanese, "Get FLASH Image 0083",
            QString::fromUtf8("機器のメモリーを読み出しています\r\nブロック 132 / 1024") },
        { Language::Japanese, "Initialize Local Image", QString::fromUtf8("メモリーイメージを準備しています") },
    };
    for (const auto& c : cases) {
        SetCurrentLanguage(c.lang);
        EXPECT_EQ(DumpProgressText(QString::fromLatin1(c.link)), c.shown) << c.link;
    }
    // The language is global state, so it goes back to English for the tests that run after this
    // one in the same process.
    SetCurrentLanguage(Language::English);
}

// The port is opened only when the lookup leaves exactly one usable name. Two usable names bring a
// message, and no usable name is passed over silently. In each of these cases IrCommPort is
// rewritten, to 12 for "COM12" and to 0 for the others.
TEST_F(SessionPanel, PortChoice)
{
    const struct {
        std::optional<QStringList> ports;
        bool serial;
        int irComm;
        bool message;
    } cases[] = {
        { QStringList {}, false, 0, false },
        { QStringList { "COM12" }, true, 12, false },
        { QStringList { "/dev/ttyUSB0" }, true, 0, false },
        { QStringList { "/dev/instrument" }, true, 0, false }, // a path is used as given
        { QStringList { "COM3", "COM4" }, false, 0, true },
        { QStringList { "COM" }, false, 0, false },
        { QStringList { "com3" }, false, 0, false },
    };
    for (const auto& c : cases) {
        // Dereferencing is valid because every case in the table holds a list; the failed lookup,
        // which is nullopt, is tried separately after the loop.
        SCOPED_TRACE(c.ports->join(',').toStdString());
        dialogs.asked.clear();
        // The case before may have left the port open, so each one starts from a closed port.
        w->uclZD4400->setPortOpen(false);
        // No case expects 99, so a match below proves that OpenLinkPort wrote the number and did
        // not merely leave an old one.
        IrCommPort = 99;
        Finder(c.ports);
        EXPECT_EQ(w->Session->OpenLinkPort(), c.serial);
        EXPECT_EQ(IrCommPort, c.irComm);
        EXPECT_EQ(w->uclZD4400->SerialComm(), c.serial);
        if (c.serial) {
            EXPECT_EQ(w->uclZD4400->CommPort(), c.ports->first());
            EXPECT_EQ(w->uclZD4400->Settings(), QStringLiteral("921600,n,8,1"));
            EXPECT_TRUE(w->uclZD4400->RTSEnable());
            EXPECT_TRUE(w->uclZD4400->DTREnable());
            EXPECT_EQ(w->uclZD4400->Handshaking(), 2);
        }
        // Must be an ASSERT: the lines below read asked[0], which does not exist if no message was
        // shown.
        ASSERT_EQ(dialogs.asked.size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(dialogs.asked[0].text, LoadResText(20014));
            EXPECT_EQ(dialogs.asked[0].title, LoadResText(20015));
            EXPECT_EQ(dialogs.asked[0].style, int(vbOKOnly) | vbCritical);
        }
    }

    // A lookup that fails opens nothing, keeps the port number and ends nothing.
    IrCommPort = 5;
    // The last case of the loop left this false. Setting it to true first makes it visible if a
    // failed lookup touched the property.
    w->uclZD4400->setSerialComm(true);
    Finder(std::nullopt);
    EXPECT_FALSE(w->Session->OpenLinkPort());
    EXPECT_EQ(IrCommPort, 5);
    EXPECT_TRUE(w->uclZD4400->SerialComm()) << "no property set";
    EXPECT_FALSE(w->uclZD4400->PortOpen());
    // The re-initialisation after a power-off goes on past it.
    w->Session->ReinitAfterPowerOff();
    // The failing finder is still installed here, so the re-initialisation meets the same failed
    // lookup and must still end on panel 0 with the window shown.
    EXPECT_EQ(w->VisiblePanel(), 0);
    EXPECT_TRUE(w->isVisible());
}

// The signals are emitted by hand on the link control, which runs the window's handlers without a
// port or an instrument.
TEST_F(SessionPanel, LinkEvents)
{
    uclZdif* link = w->uclZD4400;
    emit link->ConnectRetry(2);
    emit link->InstMessage(QStringLiteral("inst"));
    emit link->InterMessage(QStringLiteral("inter"));
    // Unlike the plain strings above, a resource text brings an empty line after it in the same
    // colour, hence the extra LinkBlue entry at the end of the expected list.
    emit link->AlarmMessage(LoadResText(5405));
    EXPECT_EQ(InfoLines(),
        (QList<InfoLine> { { QStringLiteral("Connect Sequence ZD-4400 ...(2)"), Green }, { "inst", LinkBlue },
            { "inter", LinkBlue }, { Line(5405), LinkBlue }, { QString(), LinkBlue } }));

    // A connect that the link does not report as connected changes nothing.
    w->Download->rtbLog->clear();
    // The signal alone is not enough. The link's status does not say connected, so no line is
    // written, the second lamp stays grey and the first command stays disabled.
    emit link->OnConnect();
    EXPECT_TRUE(InfoLines().isEmpty());
    EXPECT_EQ(w->Download->shpStatus[1]->FillColor(), QColor(160, 160, 160));
    EXPECT_FALSE(w->Download->cmdDown[0]->isEnabled());

    // IrDA errors: only 10060 and 10048.
    w->Download->cmdDown[2]->setEnabled(true);
    // An error number outside the handled ones must leave both the box and the dialogs untouched.
    // It goes first, while both are still empty.
    emit link->IrDAError(10061);
    EXPECT_TRUE(InfoLines().isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    emit link->IrDAError(10060);
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(5371), Red } }));
    // Only the first lamp turns red; the second keeps the grey it had before the error.
    EXPECT_EQ(w->Download->shpStatus[0]->FillColor(), QColor(254, 0, 0));
    EXPECT_EQ(w->Download->shpStatus[0]->BorderColor(), QColor(192, 0, 0));
    EXPECT_EQ(w->Download->shpStatus[1]->FillColor(), QColor(160, 160, 160));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, LoadResText(5371));
    EXPECT_EQ(dialogs.asked[0].title, LoadResText(5372));
    EXPECT_EQ(dialogs.asked[0].style, int(vbOKOnly));
    EXPECT_TRUE(w->Download->cmdDown[2]->isEnabled()) << "the commands keep their states";

}

TEST_F(SessionPanel, InformationBoxLinesAndIds)
{
    // Each call starts on a line of its own, although "one" carries no line break. The resource
    // text in the middle adds its empty green line before "three".
    w->Session->AppendInfoText(QStringLiteral("one"), QColor(1, 2, 3));
    w->Session->AppendInfoText(LoadResText(5420), Green);
    w->Session->AppendInfoText(QStringLiteral("three"), Red);
    EXPECT_EQ(InfoLines(),
        (QList<InfoLine> { { "one", QColor(1, 2, 3) }, { Line(5420), Green }, { QString(), Green }, { "three", Red } }));

    // Before any read the identity labels stay empty, whatever the model holds.
    w->Instrument().setSerialNo(QStringLiteral("SN-1"));
    // The labels are filled only when several conditions hold together. The test adds them one at
    // a time: first the model's serial number, then the flags and the completed status, and last
    // the note that the instrument was read. The label stays empty until that last step.
    w->Download->ShowDownloadIds();
    EXPECT_TRUE(w->Download->lblStatus[5]->text().isEmpty());
    w->Instrument().setCommFlags(-1);
    w->uclZD4400->setStatus(LinkCompleted);
    w->Download->ShowDownloadIds();
    EXPECT_TRUE(w->Download->lblStatus[5]->text().isEmpty()) << "not read in this connection";
    // This is the missing condition: it records that the identity in the model was read in the
    // present connection, not left from earlier.
    w->Session->NoteInstrumentRead();
    w->Download->ShowDownloadIds();
    EXPECT_EQ(w->Download->lblStatus[5]->text(), QStringLiteral("SN-1"));
    // Takes back the completed status set by hand, so that the window does not close with a link
    // that claims a finished connection.
    w->uclZD4400->setStatus(LinkIdle);
}

// A box filled past its height, as a Complete Download fills it, shows its
// end, and its scroll bar shows the thumb there: the thumb is the darkest part
// of the track, so it cannot be read as the track above it.
TEST_F(SessionPanel, InformationBoxThumbStandsWhereTheTextIs)
{
    QTextEdit* box = w->Download->rtbLog;
    // Each pass adds the text and its empty line, so 60 passes give about 120 lines, more than the
    // box can show.
    for (int i = 0; i < 60; ++i)
        w->Session->AppendInfoText(LoadResText(5420), Green);
    // Lets the pending layout and scroll events run. Without it the scroll bar's range and
    // position could be read before they follow the new text.
    QCoreApplication::processEvents();
    const QScrollBar* bar = box->verticalScrollBar();
    // With no scroll range the thumb would have no position to check, so the test stops here.
    ASSERT_GT(bar->maximum(), 0) << "the lines fill more than the box";
    // Finds the text block drawn 4 pixels above the lower edge of the view, which is the last one
    // the user can see.
    const QTextCursor last = box->cursorForPosition(QPoint(4, box->viewport()->height() - 4));
    // Block numbers start at 0, so with 121 blocks this accepts 118 to 120, the last three. The
    // slack allows for the empty line at the end and a partly visible one.
    EXPECT_GE(last.blockNumber(), box->document()->blockCount() - 3) << "the end is shown";

    // The style option is filled by hand because QScrollBar keeps its own initStyleOption
    // protected. The range, page step and value must be the bar's own, as the style works out the
    // thumb's size and place from them.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    const QRect thumb
        = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    const QRect track
        = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
    // Leaves some track above the thumb, so the brightness sample taken there cannot fall on the
    // thumb itself.
    ASSERT_GT(thumb.top(), track.top() + 4);
    EXPECT_GE(thumb.bottom(), track.bottom() - 2) << "the thumb stands at the end of the track";
    // grab() is not a const method, hence the cast; it draws the bar into a picture and leaves its
    // value alone.
    const QImage picture = const_cast<QScrollBar*>(bar)->grab().toImage();
    auto lightness = [&](int y) { return QColor(picture.pixel(picture.width() / 2, y)).lightness(); };
    ASSERT_TRUE(picture.rect().contains(picture.width() / 2, thumb.center().y()));
    // Compares the middle of the thumb with the point halfway between the track's top and the
    // thumb's top. With a track from row 10 and a thumb from row 90, the second sample is row 50.
    EXPECT_LT(lightness(thumb.center().y()), lightness((track.top() + thumb.top()) / 2))
        << "the thumb is drawn darker than the track above it";
}

TEST_F(SessionPanel, AutomaticModeBoxes)
{
    QCheckBox* load = w->Download->chkAutoLoad[0];
    QCheckBox* remove = w->Download->chkAutoLoad[1];
    // One click, the answers given to it, and the state expected afterwards. Each step begins in
    // the state the one before left, so the steps cannot be reordered or run alone.
    struct Step {
        int box;
        QList<int> answers;
        bool autoLoad, autoRemove, loadChecked, removeChecked, removeEnabled;
        QList<int> asked;
    };
    // Answering No puts the clicked box back as it was. Switching the second box on asks 5333, but
    // switching it off asks nothing, hence the empty lists in the fifth step. Switching the first
    // box off with Yes also clears and disables the second, since removal is only offered while
    // automatic loading is on.
    const Step steps[] = {
        { 0, { vbNo }, false, false, false, false, false, { 5303 } },
        { 0, { vbYes }, true, false, true, false, true, { 5303 } },
        { 1, { vbNo }, true, false, true, false, true, { 5333 } },
        { 1, { vbYes }, true, true, true, true, true, { 5333 } },
        { 1, {}, true, false, true, false, true, {} },
        { 1, { vbYes }, true, true, true, true, true, { 5333 } },
        { 0, { vbNo }, true, true, true, true, true, { 5305 } },
        { 0, { vbYes }, false, false, false, false, false, { 5305 } },
    };
    for (const Step& s : steps) {
        // value(0) gives 0 for the step that asks nothing, where asked[0] would be out of range.
        SCOPED_TRACE(testing::Message() << "box " << s.box << " asked " << s.asked.value(0));
        dialogs.asked.clear();
        dialogs.msgAnswers = s.answers;
        w->Download->chkAutoLoad[s.box]->click();
        EXPECT_EQ(AutoLoad, s.autoLoad);
        EXPECT_EQ(AutoRemove, s.autoRemove);
        EXPECT_EQ(load->isChecked(), s.loadChecked);
        EXPECT_EQ(remove->isChecked(), s.removeChecked);
        EXPECT_EQ(remove->isEnabled(), s.removeEnabled);
        ASSERT_EQ(dialogs.asked.size(), s.asked.size());
        for (int i = 0; i < s.asked.size(); ++i) {
            EXPECT_EQ(dialogs.asked[i].text, LoadResText(s.asked[i]));
            // Each question's title is the resource that follows its text, so 5303 has its title
            // at 5304.
            EXPECT_EQ(dialogs.asked[i].title, LoadResText(s.asked[i] + 1));
            EXPECT_EQ(dialogs.asked[i].style, int(vbYesNo) | vbQuestion);
        }
        // The handler must leave the guard on, also after a No that set the box back; otherwise
        // the next click would be ignored.
        EXPECT_TRUE(w->Download->AutoLoadClicksOn);
    }

    // Without the guard a click changes the box only.
    w->Download->AutoLoadClicksOn = false;
    dialogs.asked.clear();
    load->click();
    EXPECT_FALSE(AutoLoad);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    // The click above checked the box while AutoLoad stayed false. Unchecking it while the guard
    // is still off brings the two together again without a question, so the next click is a switch
    // to on.
    load->setChecked(false);
    w->Download->AutoLoadClicksOn = true;

    // A disconnect leaves the boxes working.
    emit w->uclZD4400->OnDisconnect();
    dialogs.asked.clear();
    dialogs.msgAnswers = { vbYes };
    load->click();
    EXPECT_TRUE(AutoLoad);
    EXPECT_EQ(dialogs.asked.size(), 1);
}

// The expected box is built from the case: each refusal is a red line with an empty red line after
// it, and the clock warning, if due, is one more red line at the end.
TEST_F(SessionPanel, CommandsWithoutAnInstrument)
{
    // Every command refuses with its no-response line; the clock check closes
    // each, from more than one day on.
    const struct {
        int index;
        // The clock difference in days, where 1.0 / 86400 is one second. Exactly 1.0 gives no
        // warning, one second more does, and the sign does not matter: -1 day and -1 second also
        // warns.
        double offset;
        QList<int> lines;
        bool warn;
    } cases[] = {
        { 1, 1.0, { 5417 }, false },
        { 1, 1.0 + 1.0 / 86400, { 5417 }, true },
        { 2, -1.0 - 1.0 / 86400, { 5422 }, true },
        { 0, 0.0, { 5417 }, false },
        { 3, 0.0, { 5436 }, false },
        { 4, 2.0, { 5409 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cmdDown(" << c.index << ") offset " << c.offset);
        w->Download->rtbLog->clear();
        // The commands at index 3 and 4 ask before they act. Yes lets them go on to the missing
        // instrument; the loop further down covers No.
        dialogs.msgAnswers = { vbYes };
        w->Instrument().setSysDateOffset(c.offset);
        // The button at index 3 is enabled only in its own case, so the others run with it
        // disabled.
        for (int i = 0; i < 5; ++i)
            w->Download->cmdDown[i]->setEnabled(i != 3 || c.index == 3);
        w->Download->cmdDown[c.index]->click();
        QList<InfoLine> expected;
        for (int id : c.lines)
            expected << InfoLine { Line(id), Red } << InfoLine { QString(), Red };
        if (c.warn)
            expected << InfoLine { Line(5591), Red };
        EXPECT_EQ(InfoLines(), expected);
        EXPECT_EQ(BusyState(), 0);
        EXPECT_TRUE(w->Download->cmdDown[c.index]->isEnabled()) << "restored";
        // No progress window may remain once a command has ended, also when it ended without a
        // response.
        EXPECT_EQ(w->Session->Upload(), nullptr);
    }

    // Clear and power-off answered No: restored, no clock check.
    for (int index : { 3, 4 }) {
        w->Download->rtbLog->clear();
        // Five days would bring the clock warning in the cases above, so an empty box below proves
        // that a No ends the command before the clock check.
        w->Instrument().setSysDateOffset(5);
        w->Download->cmdDown[index]->setEnabled(true);
        dialogs.msgAnswers = { vbNo };
        w->Download->cmdDown[index]->click();
        EXPECT_TRUE(InfoLines().isEmpty()) << index;
        EXPECT_TRUE(w->Download->cmdDown[index]->isEnabled());
        EXPECT_TRUE(w->Download->chkAutoLoad[0]->isEnabled());
    }
}

// The session makes no window itself: each command's progress window comes
// from the dialogs interface, made while the command's busy state is set, so
// it shows that command's texts; none is left when the command ends.
TEST_F(SessionPanel, ProgressWindowsComeFromTheDialogs)
{
    // Behaves like the scripted dialogs but notes the busy state whenever a progress window is
    // requested. The length of the list therefore also tells how many windows a command made.
    struct Recording : ScriptedDialogs {
        QList<int> made; // the busy state at each window made
        frmUpload* NewProgressWindow(uclZdif* link, QWidget* parent) override
        {
            // Noted before the base class makes the window, so it is the state the new window
            // finds.
            made << BusyState();
            return ScriptedDialogs::NewProgressWindow(link, parent);
        }
    } recording;
    SetAppDialogs(&recording);
    // The busy state expected while each command's window is made. For the command at index 1 it
    // is 0, the same as when idle, so there the check mainly shows that exactly one window was
    // made.
    const struct {
        int index;
        QList<int> made;
    } cases[] = { { 0, { 5 } }, { 1, { 0 } }, { 2, { 1 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cmdDown(" << c.index << ")");
        recording.made.clear();
        w->Download->cmdDown[c.index]->setEnabled(true);
        w->Download->cmdDown[c.index]->click();
        EXPECT_EQ(recording.made, c.made);
        EXPECT_EQ(w->Session->Upload(), nullptr);
        EXPECT_EQ(BusyState(), 0);
    }
    EXPECT_TRUE(recording.asked.isEmpty());
    // The recording object is local to this test. The fixture's dialogs must be back in place
    // before it is destroyed, or the application would keep a pointer to a dead object.
    SetAppDialogs(&dialogs);
}

TEST_F(SessionPanel, ImportButtonStoresTheImageTwiceWithoutDuplicates)
{
    // An erased image: every kind reports no data, and the tree is marked.
    QFile image(w->Download->LocalDumpPath);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(0x80000, char(0xFF)));
    image.close();
    // Set before InitMainDefaults, after which the import button is expected to be there. The
    // other import tests keep the same order.
    DebugMode = true;
    w->InitMainDefaults();
    w->Download->rtbLog->clear();
    w->Context().LogTreeDirty = false;
    // Asks whether the button would show inside the window, which does not depend on the window
    // itself being on the screen.
    ASSERT_TRUE(w->Download->cmdInportDat->isVisibleTo(w.get()));
    w->Download->cmdInportDat_Click();
    // Each of the six kinds writes its heading, its no-data line and an empty line, in this order,
    // which gives 18 texts.
    QStringList expected;
    for (const auto& ids : { std::pair { 5418, 5443 }, std::pair { 5467, 5471 }, std::pair { 5423, 5444 },
             std::pair { 5447, 5451 }, std::pair { 5452, 5456 }, std::pair { 5457, 5461 } })
        expected << Line(ids.first) << Line(ids.second) << QString();
    EXPECT_EQ(InfoTexts(), expected);
    // Entry 1 is the first no-data line. Its colour differs from Red, which keeps "nothing there"
    // apart from a failed step.
    EXPECT_EQ(InfoLines()[1].colour, QColor(192, 64, 64));
    EXPECT_TRUE(w->Context().LogTreeDirty);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head"), 0);
    // The whole import counts as one run in the serial log, with one start and one finish, not one
    // pair for each kind.
    EXPECT_EQ(SerialLogCount(QStringLiteral("Snap Shot start ")), 1);
    EXPECT_EQ(SerialLogCount(QStringLiteral("Snap Shot finished[Time =")), 1);

    // An image with every kind, imported twice: each log stored once.
    const RoadImage spec;
    // Opening with WriteOnly empties the file first, so nothing of the erased image remains.
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(spec.Build());
    image.close();
    // Takes the Log_Head rows in full and the row counts of the eight detail tables. Comparing two
    // such pictures shows a duplicate header as well as detail rows added under an existing one.
    const auto stored = [this] {
        QList<int> counts;
        for (const char* table : { "Interval_Event", "SnapShot", "Leak", "Alarm_Event", "Trouble_Event",
                 "Power_Event", "cHistory", "Bump" })
            counts << db.Count(QString::fromLatin1(table));
        return std::pair { db.Rows("Select SeqNo, Types, Names, Dcount From Log_Head Order By SeqNo"), counts };
    };
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const auto before = stored();
        w->Download->rtbLog->clear();
        w->Download->cmdInportDat_Click();
        for (const InfoLine& l : InfoLines())
            EXPECT_NE(l.colour, Red) << l.text.toStdString();
        ExpectLogHeadsOf(spec, [this](const QString& sql) { return Rows(sql); });
        EXPECT_EQ(db.Count("Power_Event"), spec.powerEvents);
        // The image holds alarm events in blocks of fixed size, and each event must become one
        // row: blocks times events per block.
        EXPECT_EQ(db.Count("Alarm_Event"), spec.alarmEventBlocks * RoadImage::kAlarmEventsPerBlock);
        if (pass == 2)
            EXPECT_EQ(stored(), before) << "the second import stores nothing new";
    }
}

TEST_F(SessionPanel, ImportOfAnImageCutShortFailsEveryStepInRed)
{
    // Records the decoders cannot read are not "no data": each step fails.
    QFile image(w->Download->LocalDumpPath);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    // Keeps only the bytes below 0x40000, so whatever the image held from that address on is gone
    // and reading there runs past the end of the file.
    image.write(RoadImage().Build().left(0x40000));
    image.close();
    DebugMode = true;
    w->InitMainDefaults();
    w->Download->rtbLog->clear();
    w->Download->cmdInportDat_Click();
    const QList<InfoLine> lines = InfoLines();
    // Compares only the first 20 characters of the failure text, because what follows varies with
    // the reason for the failure.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const InfoLine& l) { return l.colour == Red && l.text.startsWith(Line(5472).left(20)); }),
        7);
    for (int noData : { 5443, 5471, 5444, 5451, 5456, 5461 })
        EXPECT_FALSE(InfoTexts().contains(Line(noData))) << noData;
    EXPECT_EQ(Rows("Select Count(*) From Log_Head"), 0);
    EXPECT_EQ(SerialLogCount(QStringLiteral("Update Database Failed")), 7);
}

// A step whose table runs out of row numbers part way (its first records
// fit, a later one is refused) stores nothing of its kind: no row of the
// table, no Log_Head row, no trend file. Its line gives the numbers the
// table holds after it; the other kinds are stored whole.
TEST_F(SessionPanel, AStepRefusedPartWayStoresNothingOfItsKind)
{
    RoadImage spec;
    // A table needs at least two rows in a whole import, or there is no first record that fits and
    // later one that is refused.
    spec.bumpPages = 2;
    QByteArray image = spec.Build();
    {
        // its two interval logs with events of their own
        ImageBuilder intervals;
        RingWriter ring { intervals, 0x40000 };
        ImageHeader h = twoGasHeader();
        // Each log gets a page and a day of its own: log 1 is dated the 6th, log 2 the 7th, so
        // they remain two separate logs.
        for (int l = 1; l <= spec.intervalLogs; ++l) {
            h.date = ImageDate { 13, 10, 5 + l, 8, 0, 0 };
            PutOwnLog(ring, 3, true, l, h);
            ring.NextPage();
        }
        // Swaps the 64 KiB interval area for the new one at the same address. Both pieces have the
        // same length, so everything behind it stays where it was.
        image.replace(0x40000, 0x10000, intervals.Bytes().mid(0x40000, 0x10000));
    }
    ASSERT_TRUE(WriteAll(w->Download->LocalDumpPath, image));
    DebugMode = true;
    w->InitMainDefaults();
    // The list is complete before it is returned, so the clean-up below can delete the files
    // without disturbing a running directory search.
    const auto trendFiles = [] {
        QStringList out;
        QDirIterator it(DataFolder, { "*.Dat" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    };
    // Brings tables and trend files back to nothing. Without it the logs of an earlier import
    // would count as already stored, and the next case would have nothing to insert.
    const auto clean = [&] {
        for (const QString& table : DatabaseTableNames())
            db.Rows(QStringLiteral("Delete From %1").arg(table));
        for (const QString& f : trendFiles())
            QFile::remove(f);
    };
    const auto headsOf = [this](int types) {
        return Rows(QStringLiteral("Select Count(*) From Log_Head Where Types=%1").arg(types));
    };
    const QList<int> kinds { 1, 2, 3, 5, 6, 7, 10, 11, 13 };
    // what a whole import stores
    w->Download->cmdInportDat_Click();
    // The counts of this undisturbed import are the measure for all cases: kinds that are not
    // refused must reach them in full, and the row limits below are derived from them.
    QMap<QString, int> whole;
    for (const QString& table : DatabaseTableNames())
        whole[table] = db.Count(table);
    QMap<int, int> wholeHeads;
    for (int k : kinds)
        wholeHeads[k] = headsOf(k);
    const int wholeFiles = int(trendFiles().size());

    const struct {
        const char* table;
        QList<int> types; // the kinds of the step it keeps from being stored
        int left; // numbers left: the first records fit, a later one not
    } cases[] = {
        // each step takes what is left: the first, of two logs, is refused
        { "Log_Head", { 1 }, spec.intervalLogs - 1 },
        { "Interval_Event", { 1 }, whole["Interval_Event"] - 1 },
        { "SnapShot", { 11, 13 }, whole["SnapShot"] - 1 },
        { "Leak", { 11, 13 }, whole["Leak"] - 1 },
        { "Alarm_Event", { 5 }, whole["Alarm_Event"] - 1 },
        { "Trouble_Event", { 6 }, whole["Trouble_Event"] - 1 },
        { "Power_Event", { 7 }, whole["Power_Event"] - 1 },
        { "cHistory", { 3, 10 }, whole["cHistory"] - 1 },
        { "Bump", { 3, 10 }, whole["Bump"] - 1 },
    };
    // The highest row number a table can give out, 2147483647. A row placed at this value minus 3
    // leaves exactly three numbers for the import.
    const qint64 top = std::numeric_limits<int32_t>::max();
    // besides the last row refused, a refusal drawn anywhere after the first row
    for (const quint32 seed : TestSeeds({ 4400 })) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        QRandomGenerator draw(seed);
        // Each case runs twice: with one number too few, then with a drawn amount. bounded()
        // excludes its upper limit, so a case with 5 left draws from 1 to 5. The max() keeps the
        // limit above 0, because the draw comes before the check that the case is usable.
        for (const auto& c : cases)
            for (const int left : { c.left, 1 + int(draw.bounded(quint32(std::max(c.left, 1)))) }) {
                const QString table = QString::fromLatin1(c.table);
                SCOPED_TRACE(testing::Message() << c.table << ", " << left << " left");
                ASSERT_GE(c.left, 1) << "the case needs a first record that fits";
                clean();
                const qint64 highest = top - left;
                // A single row with a very high SeqNo uses up the numbers below it, so the import
                // has only those above to take.
                db.Rows(QStringLiteral("Insert Into %1 (SeqNo) Values (?)").arg(table), { highest });
                w->Download->rtbLog->clear();
                w->Download->cmdInportDat_Click();
                // All kinds share Log_Head, so when its numbers run out other steps may be refused
                // too. The checks are therefore looser for this table: a kind must be stored whole
                // or not at all.
                const bool logHead = table == QStringLiteral("Log_Head");
                if (!logHead)
                    EXPECT_EQ(db.Count(table), 1) << "the refused step's rows went back";
                // every other step stores its kind whole (with Log_Head pushed: whole or not at all)
                for (int k : kinds) {
                    // A count between 0 and the whole would mean that a refused step left part of
                    // its rows behind.
                    const int heads = headsOf(k);
                    if (c.types.contains(k))
                        EXPECT_EQ(heads, 0) << "Log_Head rows of kind " << k;
                    else if (!logHead || heads != 0)
                        EXPECT_EQ(heads, wholeHeads[k]) << "Log_Head rows of kind " << k;
                }
                // A refused interval step takes its own trend files with it, one for each log, and
                // other refusals leave all files. With Log_Head either no file is left or just
                // those beyond the interval logs, and then heads of kind 2 must exist to own them.
                const qsizetype files = trendFiles().size();
                if (!logHead)
                    EXPECT_EQ(files, c.types.contains(1) ? wholeFiles - spec.intervalLogs : wholeFiles);
                else
                    EXPECT_TRUE(files == 0 || (files == wholeFiles - spec.intervalLogs && headsOf(2) > 0))
                        << files;
                // The numbers are expected in the locale's own form, with its digit grouping, so
                // they are formatted here the same way and not typed in.
                const QString why = QStringLiteral("Table %1 has too few row numbers (SeqNo) left: "
                                                   "its highest is %2, which leaves %3 up to")
                                        .arg(table, QLocale().toString(highest), QLocale().toString(left));
                const QList<InfoLine> lines = InfoLines();
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                    [&](const InfoLine& l) {
                        return l.colour == Red && l.text.startsWith(Line(5472).left(20))
                            && l.text.contains(why);
                    }))
                    << why.toStdString() << "\n"
                    << InfoTexts().join('\n').toStdString();
            }
    }
}

TEST_F(SessionPanel, GroupingBoxesGiveEveryButtonItsStateBack)
{
    // Set and Exit as a running power-off leaves them.
    w->cmdInst_Click(2);
    // The two buttons are disabled beforehand. Simply enabling everything after the click would
    // pass for the other four buttons but wrongly wake these.
    w->cmdInst[4]->setEnabled(false);
    w->cmdInst[5]->setEnabled(false);
    w->Library->chkLog[1]->click();
    EXPECT_FALSE(w->cmdInst[4]->isEnabled());
    EXPECT_FALSE(w->cmdInst[5]->isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(w->cmdInst[i]->isEnabled()) << i;
    // The grouping boxes themselves must also be usable again once the click has been handled.
    for (QCheckBox* b : w->Library->chkLog)
        EXPECT_TRUE(b->isEnabled());
    w->cmdInst[4]->setEnabled(true);
    w->cmdInst[5]->setEnabled(true);
}

// A fetch map beside the image that cannot be used leaves the image not known
// to be whole: the debug import refuses, with the reason, and stores nothing.
// Only an image with no map at all is imported knowingly.
TEST_F(SessionPanel, ImportRefusesAnImageWhoseFetchMapCannotBeUsed)
{
    const RoadImage spec;
    const QString path = w->Download->LocalDumpPath;
    const QString map = DumpFetchMapPath(path);
    QTemporaryDir other;
    // A valid map, but of other image bytes.
    const QString otherImage = other.filePath("ZD4400.DAT");
    ASSERT_TRUE(WriteAll(otherImage, QByteArray(0x80000, char(0xFF))));
    // A map with the first half of the blocks marked as not fetched; the end given to fill() is
    // not included. It belongs to the other image, so its form is right but its bytes do not match
    // the image under test.
    QBitArray half(DumpBlockCount, true);
    half.fill(false, 0, DumpBlockCount / 2);
    ASSERT_TRUE(SetDumpFetchMap(otherImage, half));
    const QByteArray otherMap = ReadAll(DumpFetchMapPath(otherImage));
    ASSERT_FALSE(otherMap.isEmpty());
    DebugMode = true;
    w->InitMainDefaults();
    const struct {
        const char* name;
        // Puts one unusable map beside the image. An ASSERT inside leaves only this function, not
        // the test, so the import that follows still runs and its checks still report.
        std::function<void()> make;
    } cases[] = {
        { "another image's map", [&] { ASSERT_TRUE(WriteAll(map, otherMap)); } },
        { "cut", [&] {
              // The image has to be there first, as the map is made for its present bytes. Only
              // then is the map file shortened to half its length.
              ASSERT_TRUE(WriteAll(path, spec.Build()));
              ASSERT_TRUE(SetDumpFetchMap(path, half));
              ASSERT_TRUE(QFile::resize(map, ReadAll(map).size() / 2));
          } },
        { "junk", [&] { ASSERT_TRUE(WriteAll(map, "junk")); } },
        { "directory", [&] { ASSERT_TRUE(QDir().mkdir(map)); } },
        { "link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", map)); } },
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(map).constData(), 0600), 0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(path, spec.Build()));
        // Both removals are needed: the first clears the case where the map is a directory, the
        // second a file, a link or a FIFO. Removing the link leaves /dev/zero itself alone.
        QDir(map).removeRecursively();
        QFile::remove(map);
        c.make();
        w->Download->rtbLog->clear();
        {
            // Reading /dev/zero never reaches an end, and opening a FIFO to read waits for a
            // writer. The guard limits that wait, and its block ends right after the click, so the
            // checks are not under it.
            HangGuard guard(20, QStringLiteral("importing beside a map: ") + c.name);
            w->Download->cmdInportDat_Click();
        }
        EXPECT_EQ(Rows("Select Count(*) From Log_Head"), 0);
        const QList<InfoLine> lines = InfoLines();
        ASSERT_FALSE(lines.isEmpty());
        // The first line must name the map file, in the platform's path form, so the user can tell
        // which file stops the import.
        EXPECT_TRUE(lines[0].text.contains(QDir::toNativeSeparators(map))) << lines[0].text.toStdString();
        EXPECT_EQ(lines[0].colour, Red);
    }
    // Clears the FIFO of the last case. The image stays as it was, so an import that now succeeds
    // shows that the map alone was the reason for refusing.
    QDir(map).removeRecursively();
    QFile::remove(map);
    w->Download->rtbLog->clear();
    w->Download->cmdInportDat_Click();
    EXPECT_GT(Rows("Select Count(*) From Log_Head"), 0) << "no map: imported knowingly";
}
