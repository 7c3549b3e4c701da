#pragma once
// Waits measured on the injectable clock. The clock gives no signal when it
// moves, so a wait sleeps in short slices and reads the clock again after each;
// a test that moves a manual clock is seen within one slice.

#include <algorithm>
#include <cstdint>

#include "framework/ZqPlatform.h"
#include "platform/Clock.h"

namespace qmx::tbx::detail {

inline constexpr std::uint32_t kClockSliceMs = 25;

inline std::uint64_t ClockNowMs() {
    return vexa::platform::CurrentClock().SteadyMilliseconds();
}

// With cs held: sleeps on cond until done() or until timeoutMs have passed on
// the clock. True when done() holds.
template <typename Done>
bool WaitOnClock(zq_cond* cond, zq_cs* cs, std::uint32_t timeoutMs, Done done) {
    const std::uint64_t start = ClockNowMs();
    while (!done()) {
        const std::uint64_t elapsed = ClockNowMs() - start;
        if (elapsed >= timeoutMs) return false;
        const auto left = static_cast<std::uint32_t>(timeoutMs - elapsed);
        int waitCode = 0;
        zq_cond_wait(cond, cs, std::min(left, kClockSliceMs), &waitCode);
    }
    return true;
}

class CsGuard {
public:
    explicit CsGuard(zq_cs& cs) : m_cs(cs) { zq_cs_enter(&m_cs); }
    ~CsGuard() { zq_cs_leave(&m_cs); }
    CsGuard(const CsGuard&) = delete;
    CsGuard& operator=(const CsGuard&) = delete;

private:
    zq_cs& m_cs;
};

}  // namespace qmx::tbx::detail
