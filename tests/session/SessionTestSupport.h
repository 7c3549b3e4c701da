#pragma once
// A stand-in for the session that owns the work thread and the endpoint: it records the notices
// and the client log lines in an event log with bounded waits. A test clock that stands still.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/session/SessionCallbacks.h"
#include "platform/Clock.h"
#include "tests/io/IOTestSupport.h"

namespace session_test {

class RecordingSession final : public vexa::client::SessionCallbacks,
                               public ZqL::IO::test::EventLog {
public:
    void NotifyLinkState(int state) override { Add("notice:" + std::to_string(state)); }
    void OnForcedLogout() override {
        if (onForcedLogout) onForcedLogout();
        Add("forced");
    }
    void OnLoginAnswer() override { Add("login"); }
    void WriteLog(std::string_view text) override { Add("log:" + std::string(text)); }

    std::function<void()> onForcedLogout;
};

// Steady time that moves only when the test moves it; the clock of the process while it lives.
class StandingClock final : public vexa::platform::Clock {
public:
    StandingClock() { m_previous = vexa::platform::SetClock(this); }
    ~StandingClock() override { vexa::platform::SetClock(m_previous); }
    std::uint64_t SteadyMilliseconds() override { return m_ms.load(); }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(m_ms.load()));
    }
    void Advance(std::uint64_t ms) {
        m_ms += ms;
        vexa::platform::NotifyClockMoved();
    }

private:
    std::atomic<std::uint64_t> m_ms{1'000'000};
    vexa::platform::Clock* m_previous = nullptr;
};

}  // namespace session_test
