/*
 * Runs one thread that sleeps until a deadline, judges the link by the endpoint's received flag,
 * and moves the deadline on. Start and Stop are serialised by m_lock, while the sleeping thread
 * shares only m_waitLock, the stop flag and the wake signal with them. Where both locks are held,
 * m_lock is taken first. The two round counters live in Run, so each new thread starts them from
 * zero.
 */
#include "client/session/HeartbeatThread.h"

#include "client/session/ClientLog.h"
#include "client/session/ClockWait.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"

namespace vexa::client {

HeartbeatThread::HeartbeatThread(PServerSideWorkThread& work, ResponseStore& store)
    : m_work(work), m_store(store) {
    vexa::platform::AddClockObserver(this);
}

HeartbeatThread::~HeartbeatThread() {
    Stop();
    vexa::platform::RemoveClockObserver(this);
}

// Notifying under m_waitLock means a clock move cannot slip in between the waiter's check and its
// sleep.
void HeartbeatThread::OnClockMoved() {
    std::lock_guard<std::mutex> guard(m_waitLock);
    m_wake.notify_all();
}

void HeartbeatThread::Start() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_thread) return;
    // Stored before the thread starts, because Run reads it once as its first deadline.
    m_firstRoundMs.store(ClockNowMs() + static_cast<std::uint64_t>(m_periodMs.load()));
    ZqL::ZqSharedPtrT<ZqL::ZqThread> thread(new ZqL::ZqThread(0));
    if (thread->Start(this)) m_thread = thread;
}

void HeartbeatThread::Stop() {
    std::lock_guard<std::mutex> guard(m_lock);
    {
        std::lock_guard<std::mutex> wait(m_waitLock);
        m_stopping = true;
        m_wake.notify_all();
    }
    if (m_thread) {
        // Joined with m_lock held, so a concurrent Start or IsRunning blocks until the last round
        // ends.
        m_thread->Wait();
        m_thread.reset();
    }
    std::lock_guard<std::mutex> wait(m_waitLock);
    // Cleared only after the join; otherwise a later Start would get a thread that quits at once.
    m_stopping = false;
}

bool HeartbeatThread::IsRunning() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<bool>(m_thread);
}

void HeartbeatThread::SetPeriod(int milliseconds) {
    m_periodMs.store(milliseconds > 0 ? milliseconds : kDefaultPeriodMs, std::memory_order_relaxed);
}

void HeartbeatThread::SetDeadRounds(int rounds) {
    m_deadRounds.store(rounds >= 0 ? rounds : kDefaultDeadRounds, std::memory_order_relaxed);
}

bool HeartbeatThread::WaitForRound(std::uint64_t deadlineMs) {
    std::unique_lock<std::mutex> lock(m_waitLock);
    while (!m_stopping && WaitUntilClock(lock, m_wake, deadlineMs)) {
    }
    return !m_stopping;
}

void HeartbeatThread::Run() {
    int quietSends = 0;
    int silentRounds = 0;
    std::uint64_t deadline = m_firstRoundMs.load();
    while (WaitForRound(deadline)) {
        Round(quietSends, silentRounds);
        const auto period = static_cast<std::uint64_t>(m_periodMs.load(std::memory_order_relaxed));
        deadline += period;
        // Held up for more than a period (a suspended machine): start afresh rather than send a
        // burst of heartbeats.
        const std::uint64_t now = ClockNowMs();
        // With a 25000 period and a deadline just moved to 125000, a clock at 140000 runs the next
        // round at once, while 160000 moves the deadline to 185000.
        if (now > deadline + period) deadline = now + period;
    }
}

// With the defaults, a link silent since its last reset sends in rounds 1 to 3, skips 4, sends in
// 5 and is closed in 6.
void HeartbeatThread::Round(int& quietSends, int& silentRounds) {
    std::shared_ptr<PServerSideEndpoint> endpoint = m_work.GetEndpoint();
    if (!endpoint || !endpoint->IsOpen()) {
        quietSends = 0;
        silentRounds = 0;
        return;
    }
    if (endpoint->IsReceived()) {
        endpoint->SetReceived(false);
        quietSends = 0;
        silentRounds = 0;
        return;
    }
    const int deadRounds = m_deadRounds.load(std::memory_order_relaxed);
    // A limit of 0 short-circuits, so silent rounds are not even counted.
    if (deadRounds > 0 && ++silentRounds >= deadRounds) {
        m_work.WriteLogLine("client::no data from the server, link closed");
        endpoint->CloseLink();
        quietSends = 0;
        silentRounds = 0;
        return;
    }
    if (quietSends < kSendsBeforePause) {
        try {
            // The heartbeat's answer is owed to no call: it takes the name's turn only when no
            // call of it is under way, and leaves the answer to the grace period.
            ResponseStore::Call call(m_store, "SendHeartbeatMsg", true);
            if (call.HasTurn()) {
                m_work.SendHeartbeatMsg();
                call.Abandon();
            }
        } catch (...) {
            // A model that cannot build the heartbeat leaves the link as it is.
            vexa::client::ReportCaught("heartbeat");
        }
        // Counts the round even when the call had no turn or the send threw.
        ++quietSends;
    } else {
        quietSends = 0;
    }
}

}  // namespace vexa::client
