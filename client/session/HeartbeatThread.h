#pragma once
// Keeps an idle link alive: every period it looks at the current endpoint and, when nothing has
// arrived from the gateway for a round, sends the heartbeat request; after three such sends it
// skips one round. A link on which nothing at all arrives for a number of rounds (a gateway
// that accepts but never answers) is closed, so the host hears of the dead link. Rounds are
// measured on the injectable clock (platform/Clock.h), one period apart; rounds missed while the
// thread was held up are caught up one at a time, but never more than one period behind.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "client/foundation/ZqSharedObject.h"
#include "client/foundation/ZqThread.h"
#include "platform/Clock.h"

namespace vexa::client {

class PServerSideWorkThread;
class ResponseStore;

class HeartbeatThread final : private ZqL::ZqThreadHandler, private vexa::platform::ClockObserver {
public:
    static constexpr int kDefaultPeriodMs = 25000;
    // Sends in a row without inbound traffic before one round is skipped.
    static constexpr int kSendsBeforePause = 3;
    // Rounds without any inbound byte after which the link counts as dead. A gateway that
    // answers its heartbeats is heard from every second round at least.
    static constexpr int kDefaultDeadRounds = 6;

    HeartbeatThread(PServerSideWorkThread& work, ResponseStore& store);
    ~HeartbeatThread();
    HeartbeatThread(const HeartbeatThread&) = delete;
    HeartbeatThread& operator=(const HeartbeatThread&) = delete;

    // Starts the thread, its first round one period from now; does nothing while one runs, so
    // there is never a second.
    void Start();
    // Ends the thread and waits for it to finish its current round.
    void Stop();
    bool IsRunning() const;

    // The period of one round; 0 or less restores the default. Takes effect from the next round.
    void SetPeriod(int milliseconds);
    // Silent rounds before the link is closed; 0 never closes it, less restores the default.
    void SetDeadRounds(int rounds);

private:
    void Run() override;  // the heartbeat loop
    // One round: sends, skips or closes a dead link.
    void Round(int& quietSends, int& silentRounds);
    // Waits until `deadlineMs` on the clock; false when stopped first.
    bool WaitForRound(std::uint64_t deadlineMs);
    void OnClockMoved() override;

    PServerSideWorkThread& m_work;
    ResponseStore& m_store;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    bool m_stopping = false;  // under m_waitLock
    std::atomic<std::uint64_t> m_firstRoundMs{0};
    mutable std::mutex m_lock;  // Start and Stop, from host threads
    ZqL::ZqSharedPtrT<ZqL::ZqThread> m_thread;
    std::atomic<int> m_periodMs{kDefaultPeriodMs};
    std::atomic<int> m_deadRounds{kDefaultDeadRounds};
};

}  // namespace vexa::client
