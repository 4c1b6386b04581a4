// The link port as the Download panel shows it: the serial-port lamp is green
// only while a port is open; a port that cannot be opened or hangs up is told
// once, in red, and the program keeps looking until it opens again.
#include "Database.h"
#include "InstrumentSession.h"
#include "EmulatorLink.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SessionWindow.h"
#include "TestUtil.h"
#include "Transport.h"
#include "Zd4400Emulator.h"
#include "DownloadPanel.h"
#include "frmMain.h"
#include "frmOpen.h"
#include "uclZdif.h"

#include <QFile>
#include <QScopeGuard>
#include <QDir>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <utility>

#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QColor LinkBlue(0, 0, 192);
const QColor LampGreen(0, 255, 0);
const QColor LampRed(254, 0, 0);
const QColor LampGrey(160, 160, 160);

class PortStates : public SessionWindowTest {
protected:
    // Pumps events past one more look-up of the port scan (counted from
    // CountLookups on).
    void PastOneScan()
    {
        const int before = lookups;
        ASSERT_TRUE(PumpUntil([&] { return lookups > before; }));
    }

    QColor Lamp(int i) const { return w->Download->shpStatus[i]->FillColor(); }

    // Counts the look-ups from now on (the system's, with ZD4400_PORT).
    void CountLookups()
    {
        lookups = 0;
        w->Session->setModuleFinder([this](const QString& id, QList<UsbPortRecord>& table) {
            ++lookups;
            return SystemModuleFinder(id, table);
        });
    }

    QTemporaryDir dir;
    int lookups = 0;
};

} // namespace

// A port that cannot be had is told once, in red; one that may come (a
// converter or device not there yet) is looked for again every few seconds,
// while what is no serial port (a file, a FIFO, a link to one, a device that
// is no terminal such as /dev/null) is never opened read-write and not
// looked at again.
TEST_F(PortStates, APortThatCannotBeHadIsToldOnceAndLookedForAgain)
{
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("instrument")); // a udev-style name: no number
    // What no serial port is: never opened, told as not a serial port.
    const QString file = dir.filePath(QStringLiteral("file"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(WriteAll(file, "not a port"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("to-file"))));
    ASSERT_TRUE(QFile::link(fifo, dir.filePath(QStringLiteral("to-fifo"))));
    const auto notSerial = [](const QString& port) { return LoadResText(20022, port, LoadResText(23503)); };
    const auto noTerminal = [](const QString& port) { return LoadResText(20022, port, LoadResText(23540)); };
    // A node of the null device of its own (as root): the kernel's list of
    // devices tells what it is, so it is not opened at all.
    const QString null = dir.filePath(QStringLiteral("null"));
    const bool ownNull = ::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const struct {
        const char* name;
        QString port; // ZD4400_PORT; empty: the converter search
        QString line;
        QString never; // a file no open may touch
        bool lookAgain = true;
    } cases[] = {
        { "no converter", QString(), LoadResText(20021) },
        { "missing path", missing, LoadResText(20022, missing, LoadResText(20023)) },
        { "missing device", QStringLiteral("/dev/ttyUSB97"), LoadResText(20022, "/dev/ttyUSB97", LoadResText(20023)) },
        { "a regular file", file, notSerial(file), file, false },
        { "a FIFO", fifo, notSerial(fifo), fifo, false },
        { "a link to a file", dir.filePath("to-file"), notSerial(dir.filePath("to-file")), file, false },
        { "a link to a FIFO", dir.filePath("to-fifo"), notSerial(dir.filePath("to-fifo")), fifo, false },
        { "/dev/null", QStringLiteral("/dev/null"), noTerminal(QStringLiteral("/dev/null")), {}, false },
        { "/dev/zero", QStringLiteral("/dev/zero"), noTerminal(QStringLiteral("/dev/zero")), {}, false },
        { "/dev/full", QStringLiteral("/dev/full"), noTerminal(QStringLiteral("/dev/full")), {}, false },
        { "a null device node", ownNull ? null : QString(), noTerminal(null), null, false },
    };
    bool waited = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.never == null && !ownNull)
            continue; // no device node can be made here
        // every open of the file, whatever path it takes
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        if (!c.never.isEmpty())
            ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(c.never).constData(), IN_OPEN), 0);
        if (c.port.isEmpty() && !FindUsbSerialPort().isEmpty())
            GTEST_SKIP() << "a USB serial converter is plugged in here";
        if (c.port.isEmpty())
            qunsetenv("ZD4400_PORT");
        else
            qputenv("ZD4400_PORT", c.port.toLocal8Bit());
        StartWindow();
        EXPECT_FALSE(w->uclZD4400->PortOpen());
        EXPECT_EQ(Lamp(0), LampRed);
        EXPECT_EQ(Lamp(1), LampGrey);
        EXPECT_EQ(InfoLines(), (QList<InfoLine> { { c.line, Red } }));
        EXPECT_EQ(SerialLogCount(c.line), 1);
        EXPECT_EQ(w->Session->PortScanRunning(), c.lookAgain);

        CountLookups();
        if (c.lookAgain) {
            PastOneScan(); // looked for again
        } else if (!std::exchange(waited, true)) {
            // (once: the scan's timer is what would look again)
            EXPECT_FALSE(PumpUntil([&] { return lookups > 0; }, InstrumentSession::PortScanMs + 500))
                << "looked at again";
        }
        EXPECT_EQ(InfoLines(), (QList<InfoLine> { { c.line, Red } })) << "told once";
        EXPECT_EQ(Lamp(0), LampRed);
        alignas(inotify_event) char events[4096];
        EXPECT_LE(::read(watch, events, sizeof events), 0) << "opened";
        w->Unload();
        w.reset();
        ReleaseDatabaseLock();
        ReleaseInstanceLock();
    }
}

TEST_F(PortStates, ABusyOrForbiddenPortSaysWhy)
{
    Zd4400Emulator emu;
    ASSERT_TRUE(emu.Start());
    qputenv("ZD4400_PORT", emu.PortPath().toLocal8Bit());
    {
        // Another program holds the port.
        QSerialPort other(emu.PortPath());
        ASSERT_TRUE(other.open(QIODevice::ReadWrite));
        StartWindow();
        EXPECT_FALSE(w->uclZD4400->PortOpen());
        EXPECT_EQ(Lamp(0), LampRed);
        EXPECT_EQ(InfoLines(),
            (QList<InfoLine> { { LoadResText(20022, emu.PortPath(), LoadResText(20025)), Red } }));
    }
    // It lets go: the next look-up opens the port and the instrument connects.
    ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected(); }));
    EXPECT_EQ(Lamp(0), LampGreen);
    EXPECT_EQ(Lamp(1), LampGreen);
    EXPECT_EQ(InfoLines().mid(1),
        (QList<InfoLine> { { LoadResText(20027, emu.PortPath()), LinkBlue }, { Line(5432), Blue } }));
    EXPECT_FALSE(w->Session->PortScanRunning());

    // A user outside the device's group: the device refuses the open, and
    // the advice names the group the device has, or says that root alone may
    // use it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to open the port as another user";
    const struct group* tty = ::getgrnam("tty");
    if (tty == nullptr)
        GTEST_SKIP() << "no tty group here";
    const struct {
        const char* name;
        gid_t gid;
        mode_t mode;
        QString advice;
    } cases[] = {
        { "group may use it", tty->gr_gid, 0660, LoadResText(20024, QStringLiteral("tty")) },
        { "root alone", 0, 0600, LoadResText(22172, QStringLiteral("root")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(QFile::encodeName(emu.PortPath()).constData(), 0, c.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(emu.PortPath()).constData(), c.mode), 0);
        w->uclZD4400->setPortOpen(false);
        w->Download->rtbLog->clear();
        ASSERT_EQ(::seteuid(65534), 0);
        w->Session->OpenLinkPort();
        ASSERT_EQ(::seteuid(0), 0);
        EXPECT_FALSE(w->uclZD4400->PortOpen());
        EXPECT_EQ(Lamp(0), LampRed);
        EXPECT_EQ(NoPermissionAdvice(emu.PortPath()), c.advice);
        EXPECT_EQ(InfoLines(), (QList<InfoLine> { { LoadResText(20022, emu.PortPath(), c.advice), Red } }));
    }
    EXPECT_TRUE(LoadResText(20024, QStringLiteral("tty")).contains(QLatin1String("usermod -aG tty")));
}

// A relative path in ZD4400_PORT is a path like any other, used as given
// from the current directory: a bare name too, not refused as no port name
// nor looked for among the system's devices.
TEST_F(PortStates, ARelativePortPathIsUsedFromTheCurrentDirectory)
{
    ASSERT_TRUE(dir.isValid());
    Zd4400Emulator emu;
    ASSERT_TRUE(emu.Start());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    for (const QString name : { QStringLiteral("rel.port"), QStringLiteral("sub/rel.port") }) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFile::link(emu.PortPath(), dir.filePath(name)));
        qputenv("ZD4400_PORT", name.toLocal8Bit());
        StartWindow();
        ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected(); })) << InfoTexts().join(u'|').toStdString();
        EXPECT_EQ(Lamp(0), LampGreen);
        EXPECT_EQ(w->uclZD4400->CommPort(), dir.filePath(name));
        EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(5432), Blue } }));
        w->Unload();
        w.reset();
        ReleaseDatabaseLock();
        ReleaseInstanceLock();
    }
}

TEST_F(PortStates, AHungUpPortIsShownLostAndReopenedWhenItReturns)
{
    ASSERT_TRUE(dir.isValid());
    Zd4400Emulator emu;
    ASSERT_TRUE(emu.Start());
    // A stable name for the converter, as udev gives one; used as it stands.
    const QString port = dir.filePath(QStringLiteral("instrument"));
    ASSERT_TRUE(QFile::link(emu.PortPath(), port));
    qputenv("ZD4400_PORT", port.toLocal8Bit());
    StartWindow();
    ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected(); }));
    EXPECT_EQ(Lamp(0), LampGreen);
    EXPECT_EQ(InfoLines(), (QList<InfoLine> { { Line(5432), Blue } }));
    // The other panels hear of the loss and of the return through the context.
    int connected = 0, disconnected = 0;
    QObject::connect(w->Session, &InstrumentSession::InstrumentConnected, [&] { ++connected; });
    QObject::connect(w->Session, &InstrumentSession::InstrumentDisconnected, [&] { ++disconnected; });

    // Unplugged: the lamp shows the loss at once (as the hang-up is seen, not
    // at a later look-up), the box says it once. The name goes with the
    // converter (another terminal may take its number).
    CountLookups();
    int lookupsAtRed = -1;
    QObject::connect(w->Session, &InstrumentSession::LampChanged, w.get(), [&](int i, InstrumentSession::Lamp l) {
        if (i == 0 && l == InstrumentSession::Lamp::Red && lookupsAtRed < 0)
            lookupsAtRed = lookups;
    });
    emu.HangUp();
    ASSERT_TRUE(QFile::remove(port));
    ASSERT_TRUE(PumpUntil([&] { return Lamp(0) == LampRed; }));
    EXPECT_EQ(lookupsAtRed, 0);
    EXPECT_EQ(Lamp(1), LampGrey);
    EXPECT_FALSE(w->uclZD4400->PortOpen());
    const QList<InfoLine> lost { { Line(5432), Blue }, { LoadResText(20026, port), Red } };
    EXPECT_EQ(InfoLines(), lost);
    PastOneScan();
    EXPECT_EQ(InfoLines(), lost) << "its absence is not told again";
    EXPECT_EQ(Lamp(0), LampRed);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(w->Download->cmdDown[i]->isEnabled()) << i;
    EXPECT_EQ(disconnected, 1);
    EXPECT_EQ(connected, 0);

    // Plugged in again: the port opens and the connect polls run as at start-up.
    ASSERT_TRUE(emu.Start());
    ASSERT_TRUE(QFile::link(emu.PortPath(), port));
    ASSERT_TRUE(PumpUntil([&] { return w->uclZD4400->Connected(); }));
    EXPECT_EQ(Lamp(0), LampGreen);
    EXPECT_EQ(Lamp(1), LampGreen);
    const QList<InfoLine> back { { LoadResText(20027, port), LinkBlue }, { Line(5432), Blue } };
    EXPECT_EQ(InfoLines(), lost + back);
    EXPECT_TRUE(w->Download->cmdDown[0]->isEnabled());
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(disconnected, 1);
    EXPECT_GE(emu.ReceivedCount("RC,R"), 1);
}
