#pragma once
// Brings a lost gateway link back: after a loss it tries again and again, each pause twice the
// last (1 s, 2 s, 4 s ... up to 30 s), until an attempt brings the link back or the owner ends
// the round. An attempt that sent the saved login in vain makes the pause grow to its cap; while
// the outage is young and no attempt reached the gateway, the pause stays short, so that the
// link is back soon after the gateway listens again. A link back for less than a while before
// it is lost again is a failed attempt too: the count of failures goes on across such flaps.
// The trader may bring the attempt of the pause under way forward, once a pause: the schedule
// stays as it was, so he can choose when the logins go but not make more of them.
// The pauses are measured on the injectable clock (platform/Clock.h). One thread of its own runs
// the attempts; the reconnector owns it, and Stop (or the destructor) joins it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Clock.h"

namespace dorvane::vexa::api {

class GatewayReconnector final : private ::vexa::platform::ClockObserver {
public:
    enum class Outcome {
        kBack,       // the link is back and logged in again
        kUnreached,  // the gateway was not reached: no login was sent
        kFailed,     // a login was sent and not accepted (no answer, the link lost meanwhile)
        kEnd,        // nothing more to try (the session ended, or the link is up already)
    };
    using Attempt = std::function<Outcome()>;
    // What a request to try at once got.
    struct TryNowAnswer {
        enum class Kind {
            kNoRound,  // no lost link is being brought back
            kNow,      // an attempt starts now, or runs already
            kLater,    // this pause's attempt went early already: the next is due at dueMs
        };
        Kind kind = Kind::kNoRound;
        std::uint64_t dueMs = 0;
    };
    // Told on the reconnector's thread as each pause begins, with the time on the clock it ends.
    using PauseListener = std::function<void(std::uint64_t dueMs)>;

    static constexpr std::uint64_t kFirstPauseMs = 1000;
    static constexpr std::uint64_t kLongestPauseMs = 30000;
    // The longest pause while the outage is young and the last attempt sent no login.
    static constexpr std::uint64_t kYoungPauseMs = 8000;
    static constexpr std::uint64_t kYoungOutageMs = 180000;
    // A link back for less than this before it is lost again did not come back.
    static constexpr std::uint64_t kSteadyLinkMs = 60000;
    // The pause before the attempt that follows `failures` failed ones.
    static std::uint64_t PauseAfter(int failures);
    // The same, with the cap of a young outage (`outageMs` old) whose last attempt sent no login.
    static std::uint64_t PauseAfter(int failures, bool loginSent, std::uint64_t outageMs);

    // `attempt` runs on the reconnector's thread, one at a time.
    explicit GatewayReconnector(Attempt attempt, PauseListener onPause = {});
    ~GatewayReconnector();
    GatewayReconnector(const GatewayReconnector&) = delete;
    GatewayReconnector& operator=(const GatewayReconnector&) = delete;

    // The link was lost: a round of attempts starts, the first after the first pause. During a
    // round it starts nothing, except that a loss heard of while an attempt ran that brought the
    // link back starts the next round at once after that attempt.
    void OnLinkLost();
    // Ends the round: no attempt starts any more; one already running finishes. A later loss
    // starts a new round.
    void Cancel();
    // Cancels and waits for the thread to end; nothing starts after it.
    void Stop();
    // A round is under way.
    bool Active() const;
    // A round waiting out a pause tries at once, unless the attempt of this pause went early
    // already: an attempt brought forward counts where it was due, and the next pause begins
    // there, so an early attempt is one of the back-off's, never one more.
    TryNowAnswer TryNow();
    // The time on the clock when the pause under way ends; 0 when none is under way.
    std::uint64_t PauseEndMs() const;
    // Waits up to `limitMs` (real time) for the round to end; true when none runs.
    bool WaitIdle(std::uint64_t limitMs);

private:
    // One round, its first attempt at `due` on the clock.
    void Run(std::uint64_t due);
    // Waits until `deadlineMs` on the clock; false when cancelled first. Under m_lock.
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::uint64_t deadlineMs);
    void OnClockMoved() override;

    const Attempt m_attempt;
    const PauseListener m_onPause;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_active = false;      // a round runs on m_thread
    bool m_cancelled = false;   // the round ends at its next look
    bool m_lostAgain = false;   // a loss was heard of during the round's last attempt
    bool m_stopped = false;     // for good
    bool m_tryNow = false;      // the pause under way ends at once
    bool m_attempting = false;  // an attempt runs
    std::uint64_t m_pauseEndMs = 0;
    std::uint64_t m_dueMs = 0;  // when the round's next attempt is due
    // When the last attempt was due on the back-off's schedule (later than it went when it was
    // brought forward): the next pause begins there, and no attempt goes early before it.
    std::uint64_t m_lastDueMs = 0;
    // The outage as it goes on across rounds: failures so far, the logins among them sent in vain
    // (the returns it did not keep count too), whether the last one sent a login, when it began,
    // and when the link last came back (0: not since).
    int m_failures = 0;
    int m_loginFailures = 0;
    bool m_loginSent = false;
    std::uint64_t m_outageStartMs = 0;
    std::uint64_t m_backAtMs = 0;
    std::thread m_thread;  // joined by the next round, Stop or the destructor
};

}  // namespace dorvane::vexa::api
