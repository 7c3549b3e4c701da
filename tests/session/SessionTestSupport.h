#pragma once
// A stand-in for the session that owns the work thread and the endpoint: it records the notices
// and the client log lines, with bounded waits.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/SessionCallbacks.h"

namespace session_test {

using namespace std::chrono_literals;

class RecordingSession : public SessionCallbacks {
public:
    void NotifyLinkState(int state) override { Add("notice:" + std::to_string(state)); }
    void OnForcedLogout() override {
        if (onForcedLogout) onForcedLogout();
        Add("forced");
    }
    void WriteLog(std::string_view text) override { Add("log:" + std::string(text)); }

    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    std::size_t Count(const std::string& event) const {
        std::lock_guard<std::mutex> lock(m_lock);
        std::size_t n = 0;
        for (const auto& e : m_events) n += e == event ? 1 : 0;
        return n;
    }
    bool WaitFor(const std::string& event, std::size_t n = 1) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 5s, [&] {
            std::size_t seen = 0;
            for (const auto& e : m_events) seen += e == event ? 1 : 0;
            return seen >= n;
        });
    }

    std::function<void()> onForcedLogout;

private:
    void Add(std::string event) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

}  // namespace session_test
