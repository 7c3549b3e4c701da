#include "api/session/GatewayReconnector.h"

#include <algorithm>
#include <utility>

#include "platform/ClockWait.h"

namespace dorvane::vexa::api {

std::uint64_t GatewayReconnector::PauseAfter(int failures) {
    std::uint64_t pause = kFirstPauseMs;
    for (int i = 0; i < failures && pause < kLongestPauseMs; ++i) pause *= 2;
    return std::min(pause, kLongestPauseMs);
}

GatewayReconnector::GatewayReconnector(Attempt attempt, PauseListener onPause)
    : m_attempt(std::move(attempt)), m_onPause(std::move(onPause)) {
    ::vexa::platform::AddClockObserver(this);
}

GatewayReconnector::~GatewayReconnector() {
    Stop();
    ::vexa::platform::RemoveClockObserver(this);
}

void GatewayReconnector::OnClockMoved() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_wake.notify_all();
}

void GatewayReconnector::OnLinkLost() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopped) return;
    if (m_active) {
        m_lostAgain = true;
        m_cancelled = false;
        return;
    }
    // The last round's thread has set m_active for the last time and touches nothing else.
    if (m_thread.joinable()) m_thread.join();
    m_active = true;
    m_cancelled = false;
    m_lostAgain = false;
    // The first pause counts from the loss, not from when the thread gets to run.
    const std::uint64_t due = ::vexa::platform::ClockNowMs() + PauseAfter(0);
    m_thread = std::thread([this, due] { Run(due); });
}

void GatewayReconnector::Cancel() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cancelled = true;
    m_wake.notify_all();
}

void GatewayReconnector::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = true;
        m_cancelled = true;
        m_wake.notify_all();
        thread = std::move(m_thread);
    }
    if (thread.joinable()) thread.join();
}

bool GatewayReconnector::Active() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active;
}

bool GatewayReconnector::WaitUntil(std::unique_lock<std::mutex>& lock, std::uint64_t deadlineMs) {
    if (m_onPause) m_onPause(deadlineMs);
    while (!m_cancelled && ::vexa::platform::WaitUntilClock(lock, m_wake, deadlineMs)) {
    }
    return !m_cancelled;
}

void GatewayReconnector::Run(std::uint64_t due) {
    int failures = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    while (WaitUntil(lock, due)) {
        m_lostAgain = false;
        lock.unlock();
        const Outcome outcome = m_attempt();
        lock.lock();
        if (m_cancelled || outcome == Outcome::kEnd) break;
        if (outcome == Outcome::kBack) {
            if (!m_lostAgain) break;
            // Lost again while it came back: a new round.
            failures = 0;
        } else {
            ++failures;
        }
        due = ::vexa::platform::ClockNowMs() + PauseAfter(failures);
    }
    m_active = false;
}

}  // namespace dorvane::vexa::api
