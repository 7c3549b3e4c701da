#pragma once
// A single-consumer message queue with its own worker thread. Producers Push
// from any thread without blocking (a full queue refuses at once); the worker
// hands messages in push order to the handler's Handle, one at a time, or in
// batches of everything queued at a wake. Handle runs without the lock held.
//
// Calling order: construct, Start, Push from any thread, Stop, destroy; Start
// may run again after Stop. Stop and the destructor must not be called from
// inside Handle: both wait for the worker to end.

#include <cstdint>
#include <exception>
#include <queue>
#include <utility>

#include "framework/ZqPlatform.h"

namespace qmx::tbx {

template <typename M>
class QueueThreadHandler {
public:
    using message_type = M;

    virtual bool Ready() { return true; }
    virtual void Handle(M* message) {}
    virtual void Reserved(M* message) {}

protected:
    ~QueueThreadHandler() = default;
};

namespace detail {

// Logs an exception that escaped a handler; `what` may be null.
void ReportHandlerException(const char* what);

class CsLock {
public:
    explicit CsLock(zq_cs& cs) : m_cs(cs) { zq_cs_enter(&m_cs); }
    ~CsLock() { zq_cs_leave(&m_cs); }
    CsLock(const CsLock&) = delete;
    CsLock& operator=(const CsLock&) = delete;

private:
    zq_cs& m_cs;
};

}  // namespace detail

template <typename Handler, typename Queue = std::queue<typename Handler::message_type>>
class QueueThread {
public:
    using Message = typename Queue::value_type;

    static constexpr std::int32_t kDefaultCapacity = 0x1000000;

    explicit QueueThread(Handler* handler) : m_handler(handler) {
        zq_cs_init(&m_lock, nullptr);
        zq_cond_init(&m_wake);
    }

    ~QueueThread() {
        Stop(true);
        zq_cond_destroy(&m_wake);
        zq_cs_delete(&m_lock);
    }

    QueueThread(const QueueThread&) = delete;
    QueueThread& operator=(const QueueThread&) = delete;

    // Capacity 0 means kDefaultCapacity. False when the worker could not start
    // (the queue thread is then stopped with discard) or one is already running.
    bool Start(std::int32_t capacity, bool batch) {
        if (m_worker != nullptr) return false;
        {
            detail::CsLock lock(m_lock);
            m_running = true;
            m_capacity = capacity == 0 ? kDefaultCapacity : capacity;
        }
        if (zq_thread_create(&m_worker, 0, kZqPriorityNormal, batch ? RunBatch : RunOneAtATime,
                             this, nullptr) != 0) {
            m_worker = nullptr;
            Stop(true);
            return false;
        }
        return true;
    }

    // Queues a copy of the message; false when the messages pushed and not yet
    // finished have reached the capacity.
    bool Push(const Message& message) {
        detail::CsLock lock(m_lock);
        if (Count() >= m_capacity) return false;
        m_pending.push(message);
        zq_atomic_increment(&m_count);
        if (m_pending.size() == 1) zq_cond_signal(&m_wake);
        return true;
    }

    // Asks the worker to end and waits for it. Without discard the queued
    // messages are handled first; with discard they are dropped unhandled
    // (a batch already taken is still finished).
    void Stop(bool discard) {
        Queue dropped;
        {
            detail::CsLock lock(m_lock);
            const bool wasRunning = m_running;
            m_discard = discard;
            if (wasRunning) {
                m_running = false;
                if (discard) {
                    std::swap(dropped, m_pending);
                    Uncount(static_cast<std::int32_t>(dropped.size()));
                }
            }
            zq_cond_signal(&m_wake);
        }
        if (m_worker != nullptr) {
            zq_thread_join(m_worker);
            m_worker = nullptr;
        }
    }

private:
    std::int32_t Count() { return zq_atomic_compare_exchange(&m_count, 0, 0); }

    void Uncount(std::int32_t n) {
        std::int32_t seen = Count();
        for (;;) {
            const std::int32_t found = zq_atomic_compare_exchange(&m_count, seen - n, seen);
            if (found == seen) return;
            seen = found;
        }
    }

    // A handler's exception is logged and the queue goes on.
    void Dispatch(Message* message) {
        try {
            m_handler->Handle(message);
        } catch (const std::exception& e) {
            detail::ReportHandlerException(e.what());
        } catch (...) {
            detail::ReportHandlerException(nullptr);
        }
    }

    // Sleeps until there is work or the queue thread stops; false when the wait failed.
    bool WaitForWork() {
        int waitCode = 0;
        while (m_running && m_pending.empty()) {
            if (zq_cond_wait(&m_wake, &m_lock, kZqInfinite, &waitCode) != 0) return false;
        }
        return true;
    }

    static unsigned RunOneAtATime(void* param) {
        auto* self = static_cast<QueueThread*>(param);
        for (;;) {
            zq_cs_enter(&self->m_lock);
            const bool waited = self->WaitForWork();
            const bool finished = !self->m_running && (self->m_discard || self->m_pending.empty());
            if (!waited || finished) {
                zq_cs_leave(&self->m_lock);
                return 0;
            }
            Message message(std::move(self->m_pending.front()));
            self->m_pending.pop();
            zq_cs_leave(&self->m_lock);
            self->Dispatch(&message);
            zq_atomic_decrement(&self->m_count);
        }
    }

    static unsigned RunBatch(void* param) {
        auto* self = static_cast<QueueThread*>(param);
        for (;;) {
            Queue batch;
            zq_cs_enter(&self->m_lock);
            while (!self->WaitForWork()) {
            }
            if (!self->m_pending.empty()) std::swap(batch, self->m_pending);
            const bool last = !self->m_running;
            zq_cs_leave(&self->m_lock);
            while (!batch.empty()) {
                self->Dispatch(&batch.front());
                batch.pop();
                zq_atomic_decrement(&self->m_count);
            }
            if (last) return 0;
        }
    }

    bool m_running = false;
    bool m_discard = false;
    zq_cs m_lock;
    zq_cond m_wake;
    zq_thread* m_worker = nullptr;
    Queue m_pending;
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
    Handler* const m_handler;
};

}  // namespace qmx::tbx
