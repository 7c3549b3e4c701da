#pragma once
// A steady clock that stands still until the test moves it; the clock of the process while it
// lives (a client library keeps its own).

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/Clock.h"

namespace dorvane::vexa::api::test {

class ManualClock final : public ::vexa::platform::Clock {
public:
    explicit ManualClock(std::uint64_t startMs)
        : m_now(startMs), m_previous(::vexa::platform::SetClock(this)) {}
    ~ManualClock() override { ::vexa::platform::SetClock(m_previous); }
    std::uint64_t SteadyMilliseconds() override { return m_now.load(); }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now();
    }
    void MoveTo(std::uint64_t ms) {
        m_now.store(ms);
        ::vexa::platform::NotifyClockMoved();
    }

private:
    std::atomic<std::uint64_t> m_now;
    ::vexa::platform::Clock* m_previous;
};

}  // namespace dorvane::vexa::api::test
