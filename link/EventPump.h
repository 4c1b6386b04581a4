#pragma once
// The one helper through which synchronous link operations wait: it runs the
// event loop (receive events, timer ticks, window events) until the condition
// turns false. Waits nest: a handler that runs inside one may wait again.
// A memory block is awaited in the port itself (WaitForReadable), with the
// event loop run between blocks and whenever the port stays quiet for a while.
#include <functional>

// Processes events once, blocking until at least one event arrives.
void PumpEvents();
// Processes the events that are due, without blocking.
void PumpPendingEvents();
// Pumps events while cond() is true; onPump runs before each step.
void PumpWhile(const std::function<bool()>& cond, const std::function<void()>& onPump = {});

enum class WaitResult { Readable, Woken, TimedOut };
// Blocks until fd is readable (or hung up), WakeWaiter() is called, or ms
// have passed.
WaitResult WaitForReadable(int fd, int ms);
// Ends a WaitForReadable of the event thread early so it runs its events;
// for work handed to that thread from another one. Safe from any thread.
void WakeWaiter();
