#pragma once
// The one helper through which synchronous link operations wait: it runs the
// event loop (receive events, timer ticks, window events) until the condition
// turns false. Waits nest: a handler that runs inside one may wait again.
#include <functional>

// Processes events once, blocking until at least one event arrives.
void PumpEvents();
// Pumps events while cond() is true; onPump runs before each step.
void PumpWhile(const std::function<bool()>& cond, const std::function<void()>& onPump = {});
