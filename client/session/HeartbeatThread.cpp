#include "client/session/HeartbeatThread.h"

#include "client/session/ClientLog.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"

namespace vexa::client {

HeartbeatThread::HeartbeatThread(PServerSideWorkThread& work, ResponseStore& store)
    : m_work(work), m_store(store), m_stop(new ZqL::ZqEvent(true, false)) {}

HeartbeatThread::~HeartbeatThread() {
    Stop();
}

void HeartbeatThread::Start() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_thread) return;
    ZqL::ZqSharedPtrT<ZqL::ZqThread> thread(new ZqL::ZqThread(0));
    if (thread->Start(this)) m_thread = thread;
}

void HeartbeatThread::Stop() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop->Set();
    if (m_thread) {
        m_thread->Wait();
        m_thread.reset();
    }
    m_stop->Reset();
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

void HeartbeatThread::Run() {
    int quietSends = 0;
    int silentRounds = 0;
    // A signalled stop event or a failed wait ends the loop like a stop.
    while (m_stop->Wait(m_periodMs.load(std::memory_order_relaxed)) == 0) {
        std::shared_ptr<PServerSideEndpoint> endpoint = m_work.GetEndpoint();
        if (!endpoint || !endpoint->IsOpen()) {
            quietSends = 0;
            silentRounds = 0;
            continue;
        }
        if (endpoint->IsReceived()) {
            endpoint->SetReceived(false);
            quietSends = 0;
            silentRounds = 0;
            continue;
        }
        const int deadRounds = m_deadRounds.load(std::memory_order_relaxed);
        if (deadRounds > 0 && ++silentRounds >= deadRounds) {
            m_work.WriteLogLine("client::no data from the server, link closed");
            endpoint->CloseLink();
            quietSends = 0;
            silentRounds = 0;
            continue;
        }
        if (quietSends < kSendsBeforePause) {
            try {
                // The heartbeat's answer is owed to no call: it takes the name's turn only when
                // no call of it is under way, and leaves the answer to the grace period.
                ResponseStore::Call call(m_store, "SendHeartbeatMsg", true);
                if (call.HasTurn()) {
                    m_work.SendHeartbeatMsg();
                    call.Abandon();
                }
            } catch (...) {
                // A model that cannot build the heartbeat leaves the link as it is.
                vexa::client::ReportCaught("heartbeat");
            }
            ++quietSends;
        } else {
            quietSends = 0;
        }
    }
}

}  // namespace vexa::client
