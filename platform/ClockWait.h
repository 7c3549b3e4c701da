#pragma once
// Waits on a condition variable until a time on the injectable clock. The waiter's owner is a
// clock observer that notifies the condition variable under the same lock whenever the clock
// moves, so a test clock moved past the deadline ends the wait at once, and a clock that stands
// still never ends it, however long the wait really takes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Clock.h"

namespace vexa::platform {

inline std::uint64_t ClockNowMs() {
    return CurrentClock().SteadyMilliseconds();
}

// One wait of the caller's loop: false once the clock has reached `deadlineMs`, true when woken
// before it (the caller looks at its condition again).
inline bool WaitUntilClock(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                           std::uint64_t deadlineMs) {
    const std::uint64_t now = ClockNowMs();
    if (now >= deadlineMs) return false;
    changed.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
    return ClockNowMs() < deadlineMs;
}

}  // namespace vexa::platform
