#include "client/foundation/ZqThread.h"

#include <unistd.h>

namespace ZqL {

ZqThread::ZqThread(int priority) : m_priority(priority) {}

ZqThread::~ZqThread() {
    // A thread that destroys its own ZqThread cannot join itself.
    if (m_started && pthread_equal(m_handle, pthread_self())) {
        Detach();
    }
    Wait();
}

void* ZqThread::Entry(void* self) {
    auto* thread = static_cast<ZqThread*>(self);
    thread->m_threadId.store(static_cast<std::uint32_t>(gettid()), std::memory_order_relaxed);
    thread->m_handler->Run();
    return nullptr;
}

bool ZqThread::Start(ZqThreadHandler* handler) {
    if (m_started) return false;
    m_handler = handler ? handler : this;
    m_threadId.store(0, std::memory_order_relaxed);
    // Thread priorities are not applied: Linux gives normal threads one
    // scheduling class, and every thread of this library runs at priority 0.
    // Marked before the thread exists: the thread itself may read it at once
    // (waiting for or destroying its own ZqThread).
    m_started = true;
    if (pthread_create(&m_handle, nullptr, &ZqThread::Entry, this) != 0) {
        m_started = false;
        return false;
    }
    return true;
}

void ZqThread::Wait() {
    if (!m_started) return;
    // A thread cannot wait for its own end. It keeps its handle, so that the
    // owner can still join it or the destructor lets it go.
    if (pthread_equal(m_handle, pthread_self())) return;
    pthread_join(m_handle, nullptr);
    m_started = false;
}

void ZqThread::Detach() {
    if (!m_started) return;
    pthread_detach(m_handle);
    m_started = false;
}

}  // namespace ZqL
