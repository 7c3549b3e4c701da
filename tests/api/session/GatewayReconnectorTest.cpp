// The rounds of attempts that bring a lost gateway link back, on a clock the test moves.
#include "api/session/GatewayReconnector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace dorvane::vexa::api::test {
namespace {

using Outcome = GatewayReconnector::Outcome;

// A steady clock that stands still until the test moves it.
class ManualClock final : public ::vexa::platform::Clock {
public:
    ManualClock() : m_previous(::vexa::platform::SetClock(this)) {}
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
    std::atomic<std::uint64_t> m_now{50000};
    ::vexa::platform::Clock* m_previous;
};

// The attempts as they run: the clock's time of each, and the outcomes the test hands them,
// one at a time (an attempt waits for its outcome); and the end of each pause as it begins.
class Attempts {
public:
    void Paused(std::uint64_t dueMs) {
        std::lock_guard lock(m_lock);
        m_dues.push_back(dueMs);
        m_changed.notify_all();
    }
    // The end of pause `n` (from 1) once it has begun; 0 after 10 s.
    std::uint64_t AwaitPause(std::size_t n) {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_dues.size() >= n; });
        return m_dues.size() >= n ? m_dues[n - 1] : 0;
    }
    Outcome Run(ManualClock& clock) {
        std::unique_lock lock(m_lock);
        m_times.push_back(clock.SteadyMilliseconds());
        m_changed.notify_all();
        // An attempt nobody expects ends the round rather than holding its thread.
        if (!m_changed.wait_for(lock, std::chrono::seconds(10),
                                [this] { return !m_outcomes.empty(); }))
            return Outcome::kEnd;
        const Outcome outcome = m_outcomes.front();
        m_outcomes.pop_front();
        return outcome;
    }
    // Waits until `count` attempts have started; false after 10 s.
    bool AwaitStarted(std::size_t count) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_times.size() >= count; });
    }
    void Answer(Outcome outcome) {
        std::lock_guard lock(m_lock);
        m_outcomes.push_back(outcome);
        m_changed.notify_all();
    }
    std::vector<std::uint64_t> Times() {
        std::lock_guard lock(m_lock);
        return m_times;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::uint64_t> m_times;
    std::vector<std::uint64_t> m_dues;
    std::deque<Outcome> m_outcomes;
};

bool AwaitInactive(const GatewayReconnector& reconnector) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reconnector.Active()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

class GatewayReconnectorTest : public ::testing::Test {
protected:
    // Moves the clock to just short of `ms`, then to it: an attempt due earlier would start at the
    // first move.
    void MoveTo(std::uint64_t ms) {
        clock.MoveTo(ms - 1);
        clock.MoveTo(ms);
    }

    ManualClock clock;
    Attempts attempts;
    GatewayReconnector reconnector{[this] { return attempts.Run(clock); },
                                   [this](std::uint64_t due) { attempts.Paused(due); }};
};

// The pause grows after every failed attempt and stays at about 30 s (the rule); each
// counts from the end of the attempt before it, and the round ends with the attempt that brings
// the link back.
TEST_F(GatewayReconnectorTest, PausesGrowToAboutThirtySecondsUntilTheLinkIsBack) {
    std::uint64_t from = clock.SteadyMilliseconds();
    reconnector.OnLinkLost();
    const std::uint64_t pauses[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    std::size_t n = 0;
    for (const std::uint64_t pause : pauses) {
        ++n;
        const std::uint64_t due = attempts.AwaitPause(n);
        ASSERT_EQ(due, from + pause) << "pause " << n;
        MoveTo(due);
        ASSERT_TRUE(attempts.AwaitStarted(n)) << "no attempt at the end of pause " << n;
        EXPECT_EQ(attempts.Times().back(), due) << "attempt " << n;
        // The attempt takes a while.
        from = due + 500;
        clock.MoveTo(from);
        attempts.Answer(n < std::size(pauses) ? Outcome::kFailed : Outcome::kBack);
    }
    ASSERT_TRUE(AwaitInactive(reconnector));
    // Nothing more, however long the clock runs on.
    clock.MoveTo(from + 600000);
    reconnector.Stop();
    EXPECT_EQ(attempts.Times().size(), std::size(pauses));
}

TEST_F(GatewayReconnectorTest, ACancelEndsTheRoundAndALaterLossStartsAFreshOne) {
    reconnector.OnLinkLost();
    MoveTo(attempts.AwaitPause(1));
    ASSERT_TRUE(attempts.AwaitStarted(1));
    attempts.Answer(Outcome::kFailed);
    MoveTo(attempts.AwaitPause(2));
    ASSERT_TRUE(attempts.AwaitStarted(2));
    // Cancelled while an attempt runs: it finishes, and nothing follows it.
    reconnector.Cancel();
    attempts.Answer(Outcome::kFailed);
    ASSERT_TRUE(AwaitInactive(reconnector));

    // A new loss starts from the first pause again.
    const std::uint64_t again = clock.SteadyMilliseconds() + 100000;
    clock.MoveTo(again);
    reconnector.OnLinkLost();
    EXPECT_EQ(attempts.AwaitPause(3), again + 1000);
    MoveTo(again + 1000);
    ASSERT_TRUE(attempts.AwaitStarted(3));
    attempts.Answer(Outcome::kEnd);
    ASSERT_TRUE(AwaitInactive(reconnector));
    reconnector.Stop();
    EXPECT_EQ(attempts.Times().size(), 3u);
}

TEST_F(GatewayReconnectorTest, ALossHeardOfWhileTheLinkCameBackStartsTheNextRound) {
    reconnector.OnLinkLost();
    const std::uint64_t first = attempts.AwaitPause(1);
    MoveTo(first);
    ASSERT_TRUE(attempts.AwaitStarted(1));
    // Lost again before the attempt that brought it back has ended: from the first pause again.
    reconnector.OnLinkLost();
    attempts.Answer(Outcome::kBack);
    EXPECT_EQ(attempts.AwaitPause(2), first + 1000);
    MoveTo(first + 1000);
    ASSERT_TRUE(attempts.AwaitStarted(2));
    attempts.Answer(Outcome::kBack);
    ASSERT_TRUE(AwaitInactive(reconnector));
}

// Shutdown and a forced logout end a round at once, also while it waits out a pause on a clock
// that does not move.
TEST_F(GatewayReconnectorTest, StopEndsAPauseAtOnceAndNothingStartsAfterIt) {
    reconnector.OnLinkLost();
    EXPECT_TRUE(reconnector.Active());
    reconnector.Stop();
    EXPECT_FALSE(reconnector.Active());
    reconnector.OnLinkLost();
    EXPECT_FALSE(reconnector.Active());
    clock.MoveTo(clock.SteadyMilliseconds() + 600000);
    EXPECT_TRUE(attempts.Times().empty());
}

}  // namespace
}  // namespace dorvane::vexa::api::test
