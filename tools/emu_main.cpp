// The instrument emulator program: prints its port path and serves until
// stopped (Ctrl+C or SIGTERM). Point the program at it with ZD4400_PORT.
//   zd4400-emu [--image FILE | --demo] [--baud N] [--link PATH] [--other SERIAL]
//              [--on-after SECONDS] [--later IMAGE]
// With --other, SIGUSR1 moves the cable to the other instrument (and back),
// the port staying open. Switched off by the program ("RO,W"), the
// instrument stays silent until SIGUSR2 (its power key) or, with --on-after,
// until that many seconds have passed. With --later, SIGHUP puts that image
// in place of the memory, as the instrument records more on the cable.
#include "DemoMemory.h"
#include "Zd4400Emulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = { -1, -1 };

void OnSignal(int sig)
{
    const char c = sig == SIGUSR1 ? 2 : sig == SIGUSR2 ? 3 : sig == SIGHUP ? 4 : 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}
// What a symbolic link names, as written in it ("" when it is none).
QString LinkTarget(const QString& path)
{
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, static_cast<int>(n))) : QString();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription("ZD-4400 instrument emulator on a pseudo-terminal");
    cli.addHelpOption();
    cli.addOption({ "image", "Memory image served to EP,R and EF,R requests.", "file" });
    cli.addOption({ "demo", "Serve a demonstration instrument: a few days of use with every log kind, dated up to now." });
    cli.addOption({ "link",
        "Make PATH a symbolic link to the terminal (a stable name, as udev gives a converter); removed at exit.",
        "path" });
    cli.addOption({ "baud", "Pace output at this baud rate (10 bits a byte); 0 = unpaced.", "rate", "0" });
    cli.addOption({ "other",
        "A second instrument with this serial number and an erased memory behind the same port; SIGUSR1 swaps "
        "the one answering.",
        "serial" });
    cli.addOption({ "on-after",
        "Switched off by the program, switch on again by itself after this many seconds (0: only "
        "SIGUSR2, the power key, switches it on).",
        "seconds", "0" });
    cli.addOption({ "later",
        "The memory as it is after the instrument recorded more: SIGHUP serves this image from then on.", "file" });
    cli.process(app);
    bool onAfterOk = false;
    const int onAfter = cli.value("on-after").toInt(&onAfterOk);
    if (!onAfterOk || onAfter < 0) {
        std::fprintf(stderr, "--on-after takes a number of seconds\n");
        return 1;
    }

    Zd4400Emulator emu;
    if (cli.isSet("image") && cli.isSet("demo")) {
        std::fprintf(stderr, "--image and --demo exclude each other\n");
        return 1;
    }
    if (cli.isSet("demo"))
        DemoMemory(QDateTime::currentDateTime()).ApplyTo(emu);
    if (cli.isSet("image") && !emu.LoadMemoryImage(cli.value("image"))) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(cli.value("image")));
        return 1;
    }
    emu.SetBaudRate(cli.value("baud").toInt());
    if (cli.isSet("other"))
        emu.SetOtherInstrument(cli.value("other").toLatin1(), QByteArray());
    if (!emu.Start()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }

    const QString link = cli.value("link");
    const auto makeLink = [&link, &emu] {
        // Only a link (of an earlier run) is replaced, never a file.
        if (QFileInfo(link).isSymLink())
            QFile::remove(link);
        return QFile::link(emu.PortPath(), link);
    };
    // A pseudo-terminal carries no handshake lines, so the program cannot see
    // the instrument come on; with --link the terminal is opened anew under
    // the same name, which it does see.
    const auto switchOn = [&] {
        const QString old = emu.PortPath();
        emu.SwitchOn();
        if (link.isEmpty() || LinkTarget(link) != old)
            return;
        emu.Stop();
        if (!emu.Start() || !makeLink())
            std::fprintf(stderr, "cannot open the terminal again\n");
        std::printf("%s\n", qPrintable(emu.PortPath()));
        std::fflush(stdout);
    };

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            char c = 0;
            const bool got = ::read(g_signalPipe[0], &c, 1) == 1;
            if (got && c == 3) {
                if (emu.PoweredOff())
                    switchOn();
                return;
            }
            if (got && c == 4) {
                const bool loaded = emu.LoadMemoryImage(cli.value("later"));
                std::printf(loaded ? "memory now %s\n" : "cannot read %s\n", qPrintable(cli.value("later")));
                std::fflush(stdout);
                return;
            }
            if (got && c == 2) {
                emu.SwapInstrument();
                std::printf("now %s\n", emu.Serial().constData());
                std::fflush(stdout);
                return;
            }
            QCoreApplication::quit();
        });
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        if (cli.isSet("other"))
            std::signal(SIGUSR1, OnSignal);
        std::signal(SIGUSR2, OnSignal);
        if (cli.isSet("later"))
            std::signal(SIGHUP, OnSignal);
    }
    // The power state as the user would see it on the instrument, and the
    // switch-on after --on-after seconds.
    QTimer powerWatch;
    QElapsedTimer offFor;
    bool wasOff = false;
    QObject::connect(&powerWatch, &QTimer::timeout, &app, [&] {
        const bool off = emu.PoweredOff();
        if (off != wasOff) {
            wasOff = off;
            std::printf("%s\n", off ? "switched off" : "switched on");
            std::fflush(stdout);
            if (off)
                offFor.start();
        }
        if (off && onAfter > 0 && offFor.elapsed() >= qint64(onAfter) * 1000)
            switchOn();
    });
    powerWatch.start(200);
    if (!link.isEmpty() && !makeLink()) {
        std::fprintf(stderr, "cannot make the link %s\n", qPrintable(link));
        return 1;
    }
    std::printf("%s\n", qPrintable(emu.PortPath()));
    std::fflush(stdout);
    const int rc = app.exec();
    // The link goes while it still names this terminal (a later run may
    // have taken the name over).
    if (!link.isEmpty() && LinkTarget(link) == emu.PortPath())
        QFile::remove(link);
    emu.Stop();
    return rc;
}
