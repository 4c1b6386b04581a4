/*
 * Runs the Qt event loop in steps for code that waits synchronously, and lets a thread block on a
 * descriptor instead. WaitForReadable polls that descriptor beside one eventfd shared by the
 * process, and WakeWaiter writes to the eventfd to end the poll.
 */
#include "EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

int WakeFd()
{
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

} // namespace

void PumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void PumpPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PumpWhile(const std::function<bool()>& cond, const std::function<void()>& onPump)
{
    while (cond()) {
        if (onPump)
            onPump();
        // onPump may have turned the condition false; PumpEvents would then block for an event
        // that need not come.
        if (!cond())
            break;
        PumpEvents();
    }
}

WaitResult WaitForReadable(int fd, int ms)
{
    const int wake = WakeFd();
    pollfd fds[2] = { { fd, POLLIN, 0 }, { wake, POLLIN, 0 } };
    int n;
    do
        n = ::poll(fds, wake >= 0 ? 2 : 1, ms);
    while (n < 0 && errno == EINTR);
    // Data goes before a wake; the wake is not read here and so ends the next wait.
    if (n > 0 && fds[0].revents)
        return WaitResult::Readable;
    if (n > 0 && fds[1].revents) {
        std::uint64_t count = 0;
        // Reading sets the counter back to 0, so several wakes before it count as one.
        [[maybe_unused]] const auto r = ::read(wake, &count, sizeof count);
        return WaitResult::Woken;
    }
    // A failed poll counts as a quiet slice: the caller pumps and comes back.
    return WaitResult::TimedOut;
}

void WakeWaiter()
{
    const int wake = WakeFd();
    if (wake < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto w = ::write(wake, &one, sizeof one);
}
