#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "client/foundation/ZqSharedObject.h"

namespace ZqL {

class ZqThreadHandler {
public:
    virtual void Run() = 0;

protected:
    ~ZqThreadHandler() = default;
};

// One operating-system thread running a ZqThreadHandler. Its owner joins it
// (Wait) or lets it go (Detach); the destructor joins a thread nobody waited
// for, so a ZqThread never disappears while its thread still runs.
class ZqThread : public ZqSharedObjectImplT<ZqSharedObject>, public ZqThreadHandler {
public:
    explicit ZqThread(int priority = 0);
    ~ZqThread() override;

    // Starts the thread running handler->Run(), or this object's empty Run when
    // handler is null. False when the thread could not be created or one is
    // already held (joined or detached threads may be started again).
    bool Start(ZqThreadHandler* handler);
    // Waits until the thread ends; returns at once when none was started or
    // when called on the thread itself.
    void Wait();
    // Lets the thread run on its own; afterwards this object holds none.
    void Detach();

    bool IsStarted() const { return m_started; }
    int Priority() const { return m_priority; }
    // The kernel thread id, 0 until the thread has started.
    std::uint32_t ThreadId() const { return m_threadId.load(std::memory_order_relaxed); }

    void Run() override {}

private:
    static void* Entry(void* self);

    int m_priority;
    pthread_t m_handle{};
    bool m_started = false;
    std::atomic<std::uint32_t> m_threadId{0};
    ZqThreadHandler* m_handler = nullptr;
};

}  // namespace ZqL
