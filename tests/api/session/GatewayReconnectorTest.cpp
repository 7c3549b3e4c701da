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

#include "tests/api/session/ManualClock.h"

namespace dorvane::vexa::api::test {
namespace {

using Outcome = GatewayReconnector::Outcome;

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

    ManualClock clock{50000};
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

TEST_F(GatewayReconnectorTest, ALossHeardOfWhileTheLinkCameBackCountsAsAFailure) {
    reconnector.OnLinkLost();
    const std::uint64_t first = attempts.AwaitPause(1);
    MoveTo(first);
    ASSERT_TRUE(attempts.AwaitStarted(1));
    // Lost again before the attempt that brought it back has ended: the pause grows.
    reconnector.OnLinkLost();
    attempts.Answer(Outcome::kBack);
    EXPECT_EQ(attempts.AwaitPause(2), first + 2000);
    MoveTo(first + 2000);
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

// A link that comes back and is lost again soon after, again and again (a gateway that takes the
// login and closes): the pauses grow across the returns, and a minute sees five attempts, not
// sixty. A link that then stays up a while starts its next outage from the first pause.
TEST_F(GatewayReconnectorTest, ALinkLostSoonAfterEveryReturnIsTriedLessAndLessOften) {
    const std::uint64_t start = clock.SteadyMilliseconds();
    reconnector.OnLinkLost();
    std::size_t n = 0;
    std::uint64_t due = 0;
    while ((due = attempts.AwaitPause(n + 1)) < start + 60000) {
        ASSERT_NE(due, 0u);
        ++n;
        MoveTo(due);
        ASSERT_TRUE(attempts.AwaitStarted(n));
        attempts.Answer(Outcome::kBack);
        ASSERT_TRUE(AwaitInactive(reconnector));
        // Lost again a second after its return.
        clock.MoveTo(due + 1000);
        reconnector.OnLinkLost();
    }
    EXPECT_EQ(n, 5u);
    const std::vector<std::uint64_t> times = attempts.Times();
    EXPECT_EQ(times, (std::vector<std::uint64_t>{start + 1000, start + 4000, start + 9000,
                                                 start + 18000, start + 35000}));
    EXPECT_EQ(due, start + 35000 + 1000 + 30000);
    MoveTo(due);
    ASSERT_TRUE(attempts.AwaitStarted(n + 1));
    attempts.Answer(Outcome::kBack);
    ASSERT_TRUE(AwaitInactive(reconnector));

    // Up for a minute and more: the next loss is a new outage.
    clock.MoveTo(due + 61000);
    reconnector.OnLinkLost();
    EXPECT_EQ(attempts.AwaitPause(n + 2), due + 61000 + 1000);
    reconnector.Stop();
}

// A gateway that cannot be reached is tried at least every 8 s while the outage is young (the
// first three minutes), so the link is back soon after it listens again; then the pause grows.
// An attempt that sent a login in vain makes it grow at once.
TEST_F(GatewayReconnectorTest, AYoungOutageIsTriedEveryEightSecondsAtMost) {
    const std::uint64_t start = clock.SteadyMilliseconds();
    reconnector.OnLinkLost();
    std::vector<std::uint64_t> pauses;
    std::uint64_t from = start;
    for (std::size_t n = 1; n <= 40; ++n) {
        const std::uint64_t due = attempts.AwaitPause(n);
        ASSERT_NE(due, 0u);
        pauses.push_back(due - from);
        if (due > start + 240000) break;
        MoveTo(due);
        ASSERT_TRUE(attempts.AwaitStarted(n));
        from = due;
        attempts.Answer(Outcome::kUnreached);
    }
    ASSERT_GE(pauses.size(), 8u);
    EXPECT_EQ(std::vector<std::uint64_t>(pauses.begin(), pauses.begin() + 6),
              (std::vector<std::uint64_t>{1000, 2000, 4000, 8000, 8000, 8000}));
    // Past three minutes the pauses are the long ones.
    EXPECT_EQ(pauses.back(), 30000u);

    reconnector.Stop();
}

TEST_F(GatewayReconnectorTest, ALoginSentInVainLetsThePauseGrowInAYoungOutage) {
    const std::uint64_t start = clock.SteadyMilliseconds();
    reconnector.OnLinkLost();
    std::uint64_t from = start;
    const Outcome outcomes[] = {Outcome::kUnreached, Outcome::kUnreached, Outcome::kUnreached,
                                Outcome::kUnreached, Outcome::kFailed};
    const std::uint64_t expected[] = {1000, 2000, 4000, 8000, 8000};
    std::size_t n = 0;
    for (const Outcome outcome : outcomes) {
        ++n;
        const std::uint64_t due = attempts.AwaitPause(n);
        EXPECT_EQ(due - from, expected[n - 1]) << "pause " << n;
        MoveTo(due);
        ASSERT_TRUE(attempts.AwaitStarted(n));
        from = due;
        attempts.Answer(outcome);
    }
    // After five failures the pause would be 32 s: its cap is 30 s.
    EXPECT_EQ(attempts.AwaitPause(n + 1) - from, 30000u);
    reconnector.Stop();
}

// A link lost again soon after an outage in which the gateway could not be reached: the pause
// grows with the logins sent in vain (one), not with the attempts that found the gateway down.
TEST_F(GatewayReconnectorTest, AReturnNotKeptCountsTheLoginsSentNotTheGatewayDown) {
    reconnector.OnLinkLost();
    std::uint64_t due = 0;
    for (std::size_t n = 1; n <= 5; ++n) {
        MoveTo(due = attempts.AwaitPause(n));
        ASSERT_TRUE(attempts.AwaitStarted(n));
        attempts.Answer(n < 5 ? Outcome::kUnreached : Outcome::kBack);
    }
    ASSERT_TRUE(AwaitInactive(reconnector));
    clock.MoveTo(due + 20000);
    reconnector.OnLinkLost();
    EXPECT_EQ(attempts.AwaitPause(6), due + 20000 + 2000);
    reconnector.Stop();
}

// "Try now" ends the pause under way: the attempt starts without the clock moving.
TEST_F(GatewayReconnectorTest, TryNowEndsThePauseUnderWay) {
    reconnector.OnLinkLost();
    MoveTo(attempts.AwaitPause(1));
    ASSERT_TRUE(attempts.AwaitStarted(1));
    const std::uint64_t at = clock.SteadyMilliseconds();
    attempts.Answer(Outcome::kUnreached);
    EXPECT_EQ(attempts.AwaitPause(2), at + 2000);
    reconnector.TryNow();
    ASSERT_TRUE(attempts.AwaitStarted(2));
    EXPECT_EQ(attempts.Times().back(), at);
    attempts.Answer(Outcome::kBack);
    ASSERT_TRUE(AwaitInactive(reconnector));
    // Without a round there is nothing to hurry.
    reconnector.TryNow();
    EXPECT_FALSE(reconnector.Active());
}

// The trader's "try now" brings the attempt of the pause under way forward, once a pause: the
// attempt counts where it was due, the next pause begins there, and a second request before
// then is told when the next attempt is due instead.
TEST_F(GatewayReconnectorTest, TryNowBringsOnlyThePausesOwnAttemptForward) {
    using Kind = GatewayReconnector::TryNowAnswer::Kind;
    const std::uint64_t start = clock.SteadyMilliseconds();
    reconnector.OnLinkLost();
    ASSERT_EQ(attempts.AwaitPause(1), start + 1000);
    // At once, in the first pause.
    EXPECT_EQ(reconnector.TryNow().kind, Kind::kNow);
    ASSERT_TRUE(attempts.AwaitStarted(1));
    // Asked again while that attempt runs: it answers this request too.
    EXPECT_EQ(reconnector.TryNow().kind, Kind::kNow);
    attempts.Answer(Outcome::kUnreached);
    // The next pause begins where the attempt was due: 1 s, then 2 s.
    EXPECT_EQ(attempts.AwaitPause(2), start + 3000);
    const GatewayReconnector::TryNowAnswer again = reconnector.TryNow();
    EXPECT_EQ(again.kind, Kind::kLater);
    EXPECT_EQ(again.dueMs, start + 3000);
    clock.MoveTo(start + 999);
    EXPECT_EQ(reconnector.TryNow().kind, Kind::kLater);
    // From where the early attempt was due, this pause's attempt may go early.
    clock.MoveTo(start + 1000);
    EXPECT_EQ(reconnector.TryNow().kind, Kind::kNow);
    ASSERT_TRUE(attempts.AwaitStarted(2));
    attempts.Answer(Outcome::kUnreached);
    EXPECT_EQ(attempts.AwaitPause(3), start + 3000 + 4000);
    // Left alone, the schedule goes on.
    MoveTo(start + 7000);
    ASSERT_TRUE(attempts.AwaitStarted(3));
    attempts.Answer(Outcome::kBack);
    ASSERT_TRUE(AwaitInactive(reconnector));
    EXPECT_EQ(attempts.Times(), (std::vector<std::uint64_t>{start, start + 1000, start + 7000}));
    EXPECT_EQ(reconnector.TryNow().kind, Kind::kNoRound);
}

// A link that comes back and is lost a second later, again and again, while the trader asks for
// it every three seconds: the logins of a minute are one a pause of the back-off (1, 2, 4, 8, 16,
// 30 s: six pauses begin in the minute), however often he asks.
TEST_F(GatewayReconnectorTest, AFlappingLinkAndTryNowEveryThreeSecondsSendOneLoginAPause) {
    const std::uint64_t start = clock.SteadyMilliseconds();
    const std::uint64_t minute = start + 60000;
    reconnector.OnLinkLost();
    std::size_t pauses = 1;
    std::uint64_t due = attempts.AwaitPause(pauses);
    ASSERT_NE(due, 0u);
    bool waiting = true;  // a round waits out a pause ending at `due`
    std::uint64_t lossAt = 0;
    std::uint64_t press = start + 3000;
    std::size_t logins = 0;
    for (;;) {
        const std::uint64_t next = std::min(press, waiting ? due : lossAt);
        if (next >= minute) break;
        clock.MoveTo(next);
        bool attempt = waiting && next == due;
        if (next == press) {
            press += 3000;
            // Only the answer says whether an attempt starts; nothing waits on the clock here.
            if (reconnector.TryNow().kind == GatewayReconnector::TryNowAnswer::Kind::kNow)
                attempt = attempt || waiting;
        }
        if (!waiting && next == lossAt) {
            reconnector.OnLinkLost();
            due = attempts.AwaitPause(++pauses);
            ASSERT_NE(due, 0u);
            waiting = true;
            continue;
        }
        if (!attempt) continue;
        ASSERT_TRUE(attempts.AwaitStarted(++logins)) << "login " << logins;
        attempts.Answer(Outcome::kBack);
        ASSERT_TRUE(AwaitInactive(reconnector));
        waiting = false;
        lossAt = next + 1000;
    }
    reconnector.Stop();
    EXPECT_LE(attempts.Times().size(), 6u);
    // The trader's requests did bring logins forward: not all went when a pause ended.
    EXPECT_GT(attempts.Times().size(), 5u);
}

}  // namespace
}  // namespace dorvane::vexa::api::test
