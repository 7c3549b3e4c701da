#pragma once
// A real thread that plays the API library's notification thread: it calls an AgentEvent sink
// one event at a time, at a chosen rate (0: as fast as the sink returns), until stopped. Each
// event is made by the test's function from its sequence number.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "api/include/AgentEvent.h"

namespace vexa_test {

class FakeNotificationThread {
public:
    using EventFn = std::function<void(dorvane::vexa::api::AgentEvent& sink, std::uint64_t n)>;

    FakeNotificationThread() = default;
    ~FakeNotificationThread() { Stop(); }
    FakeNotificationThread(const FakeNotificationThread&) = delete;
    FakeNotificationThread& operator=(const FakeNotificationThread&) = delete;

    // Starts calling `event` `perSecond` times a second (paced on the steady clock; a slow sink
    // is not caught up with a burst). `limit` events at most (0: no limit).
    void Start(dorvane::vexa::api::AgentEvent& sink, double perSecond, EventFn event,
               std::uint64_t limit = 0);
    // Stops after the event in progress and joins. Idempotent.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Events whose call has returned.
    std::uint64_t Delivered() const { return delivered_.load(); }
    // Waits until `count` events have returned; false on time-out.
    bool WaitDelivered(std::uint64_t count, std::chrono::milliseconds timeout);

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> delivered_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace vexa_test
