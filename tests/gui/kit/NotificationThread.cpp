/*
 * Runs a worker thread that calls an event function on a sink, paced or flat out, and counts the
 * calls. Start ends any earlier run first; Stop wakes the paced wait and joins. Start leaves the
 * count alone, so waiters see a total over runs.
 */
#include "NotificationThread.h"

namespace vexa_test {

void FakeNotificationThread::Start(dorvane::vexa::api::AgentEvent& sink, double perSecond,
                                   EventFn event, std::uint64_t limit) {
    Stop();
    stop_.store(false);
    // The sink is captured by reference and must outlive the run.
    thread_ = std::thread([this, &sink, perSecond, event = std::move(event), limit] {
        using Clock = std::chrono::steady_clock;
        // 200 per second gives 5 ms; zero or less means no pacing.
        const auto period = perSecond > 0 ? std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(1.0 / perSecond))
                                          : Clock::duration::zero();
        auto next = Clock::now();
        for (std::uint64_t n = 0; !stop_.load() && (limit == 0 || n < limit); ++n) {
            if (period > Clock::duration::zero()) {
                next += period;
                const auto now = Clock::now();
                if (next > now) {
                    std::unique_lock lock(mutex_);
                    changed_.wait_until(lock, next, [&] { return stop_.load(); });
                    if (stop_.load()) break;
                } else {
                    next = now;  // behind: go on at once, without a burst
                }
            }
            event(sink, n);
            delivered_.fetch_add(1);
            changed_.notify_all();
        }
    });
}

void FakeNotificationThread::Stop() {
    {
        // Without the lock, the flag could change between the paced wait's check and its sleep,
        // and the wake-up would be missed.
        std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool FakeNotificationThread::WaitDelivered(std::uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return delivered_.load() >= count; });
}

}  // namespace vexa_test
