#include "api/session/GatewayReconnector.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/ClockWait.h"

namespace dorvane::vexa::api {

std::uint64_t GatewayReconnector::PauseAfter(int failures) {
    std::uint64_t pause = kFirstPauseMs;
    for (int i = 0; i < failures && pause < kLongestPauseMs; ++i) pause *= 2;
    return std::min(pause, kLongestPauseMs);
}

std::uint64_t GatewayReconnector::PauseAfter(int failures, bool loginSent, std::uint64_t outageMs) {
    const std::uint64_t pause = PauseAfter(failures);
    // Nothing but a connection is tried: soon again while the outage is young.
    if (!loginSent && outageMs < kYoungOutageMs) return std::min(pause, kYoungPauseMs);
    return pause;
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
    m_tryNow = false;
    const std::uint64_t now = ::vexa::platform::ClockNowMs();
    if (m_backAtMs != 0 && now - m_backAtMs < kSteadyLinkMs) {
        // Back only a moment: the outage goes on, and the login sent for it failed. The pause
        // grows with such logins, not with the attempts that found the gateway down before.
        m_failures = ++m_loginFailures;
        m_loginSent = true;
    } else {
        m_failures = 0;
        m_loginFailures = 0;
        m_loginSent = false;
        m_outageStartMs = now;
        m_lastDueMs = now;
    }
    m_backAtMs = 0;
    // The first pause counts from the loss, not from when the thread gets to run, and not from
    // before where the last attempt was due, had it not been brought forward.
    const std::uint64_t due =
        std::max(now, m_lastDueMs) + PauseAfter(m_failures, m_loginSent, now - m_outageStartMs);
    m_dueMs = due;
    m_thread = std::thread([this, due] { Run(due); });
}

GatewayReconnector::TryNowAnswer GatewayReconnector::TryNow() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_active || m_cancelled) return {};
    if (m_attempting || m_tryNow) return {TryNowAnswer::Kind::kNow, 0};
    // The attempt of this pause went early already: one more would be a login the back-off
    // does not allow.
    if (::vexa::platform::ClockNowMs() < m_lastDueMs) return {TryNowAnswer::Kind::kLater, m_dueMs};
    m_tryNow = true;
    m_wake.notify_all();
    return {TryNowAnswer::Kind::kNow, 0};
}

std::uint64_t GatewayReconnector::PauseEndMs() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pauseEndMs;
}

bool GatewayReconnector::WaitIdle(std::uint64_t limitMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_idle.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return !m_active; });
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
    m_pauseEndMs = deadlineMs;
    while (!m_cancelled && !m_tryNow &&
           ::vexa::platform::WaitUntilClock(lock, m_wake, deadlineMs)) {
    }
    m_pauseEndMs = 0;
    return !m_cancelled;
}

void GatewayReconnector::Run(std::uint64_t due) {
    std::unique_lock<std::mutex> lock(m_lock);
    while (WaitUntil(lock, due)) {
        m_lostAgain = false;
        // Brought forward or not, this is the attempt due then.
        m_lastDueMs = due;
        m_attempting = true;
        lock.unlock();
        const Outcome outcome = m_attempt();
        lock.lock();
        m_attempting = false;
        // "Try now" asked during the attempt is answered by it.
        m_tryNow = false;
        if (m_cancelled || outcome == Outcome::kEnd) break;
        const std::uint64_t now = ::vexa::platform::ClockNowMs();
        if (outcome == Outcome::kBack && !m_lostAgain) {
            m_backAtMs = now;
            break;
        }
        if (outcome == Outcome::kBack) {
            // Lost again while it came back: a login sent in vain, as a later loss would be.
            m_failures = ++m_loginFailures;
            m_loginSent = true;
        } else {
            ++m_failures;
            m_loginSent = outcome == Outcome::kFailed;
            if (m_loginSent) ++m_loginFailures;
        }
        due =
            std::max(now, m_lastDueMs) + PauseAfter(m_failures, m_loginSent, now - m_outageStartMs);
        m_dueMs = due;
    }
    m_active = false;
    m_idle.notify_all();
}

}  // namespace dorvane::vexa::api
