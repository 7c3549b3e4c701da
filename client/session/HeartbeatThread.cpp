#include "client/session/HeartbeatThread.h"

#include "client/session/PServerSideEndpoint.h"
#include "client/session/PServerSideWorkThread.h"

HeartbeatThread::HeartbeatThread(PServerSideWorkThread& work)
    : m_work(work), m_stop(new ZqL::ZqEvent(true, false)) {}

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

void HeartbeatThread::Run() {
    int quietSends = 0;
    // A signalled stop event or a failed wait ends the loop like a stop.
    while (m_stop->Wait(m_periodMs.load(std::memory_order_relaxed)) == 0) {
        std::shared_ptr<PServerSideEndpoint> endpoint = m_work.GetEndpoint();
        if (!endpoint || endpoint->GetState() != 1) {
            quietSends = 0;
        } else if (endpoint->IsReceived()) {
            endpoint->SetReceived(false);
            quietSends = 0;
        } else if (quietSends < kSendsBeforePause) {
            try {
                m_work.SendHeartbeatMsg();
            } catch (...) {
                // A model that cannot build the heartbeat leaves the link as it is.
            }
            ++quietSends;
        } else {
            quietSends = 0;
        }
    }
}
