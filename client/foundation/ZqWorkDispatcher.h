#pragma once
// Work queue and dispatchers: any number of producer threads post items, one
// consumer handles them in the order they were queued. Producers append to a
// pending vector under a short lock; the consumer swaps the whole vector out
// and handles the batch without the lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "client/foundation/ZqEvent.h"
#include "client/foundation/ZqSharedObject.h"
#include "client/foundation/ZqThread.h"
#include "platform/Clock.h"

namespace ZqL {

class ZqWorkSignalHandler {
public:
    // Takes and handles everything pending; false once the queue has stopped.
    virtual bool ProcessPending(int idleInterval, std::uint32_t* lastIdleTick) = 0;

protected:
    ~ZqWorkSignalHandler() = default;
};

class ZqWorkSignaler {
public:
    // Wakes the consumer of `queue`.
    virtual bool Signal(ZqWorkSignalHandler* queue) = 0;

protected:
    ~ZqWorkSignaler() = default;
};

// The code that handles items. Every operation runs on the consumer thread.
template <typename Item>
class ZqWorkDispatchHandlerT {
public:
    virtual void HandleItem(Item& item) = 0;
    virtual void OnIdle() = 0;

    // Handles `items` in order. With a positive idle interval OnIdle also runs
    // between items once the interval has passed, so a steady stream of work
    // does not starve it. Returns the number of items.
    virtual std::size_t HandleBatch(std::vector<Item>& items, int idleInterval,
                                    std::uint32_t* lastIdleTick) {
        for (Item& item : items) {
            if (idleInterval > 0) {
                const std::uint32_t now = vexa::platform::GetTickCount();
                // Elapsed ticks in unsigned arithmetic stay right across the
                // 32-bit wrap of the tick count.
                if (now - *lastIdleTick >= static_cast<std::uint32_t>(idleInterval)) {
                    *lastIdleTick = now;
                    OnIdle();
                }
            }
            HandleItem(item);
        }
        return items.size();
    }

    // Runs first on the consumer thread; false aborts the start.
    virtual bool OnStart() = 0;
    // Runs last on the consumer thread.
    virtual void OnStop() = 0;

protected:
    ~ZqWorkDispatchHandlerT() = default;
};

// The queue lives as long as its dispatcher and is opened by each Start and
// closed by each Stop, so a producer posting while the owner stops never
// touches a freed queue.
template <typename Item>
class ZqWorkQueueT : public ZqWorkSignalHandler {
public:
    using Handler = ZqWorkDispatchHandlerT<Item>;

    explicit ZqWorkQueueT(ZqWorkSignaler* signaler) : m_signaler(signaler) {}
    ZqWorkQueueT(const ZqWorkQueueT&) = delete;
    ZqWorkQueueT& operator=(const ZqWorkQueueT&) = delete;
    virtual ~ZqWorkQueueT() = default;

    // Starts accepting items for `handler`. Called by the owner while no
    // consumer runs.
    void Open(Handler* handler, int reserve) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = false;
        m_handler = handler;
        if (reserve > 0) {
            m_pending.reserve(static_cast<std::size_t>(reserve));
            m_work.reserve(static_cast<std::size_t>(reserve));
        }
    }

    bool Push(const Item& item) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopped) return false;
        m_pending.push_back(item);
        // Only the empty-to-one edge wakes the consumer: with more items
        // pending, a wake-up is already outstanding.
        return m_pending.size() == 1 ? m_signaler->Signal(this) : true;
    }

    // Refuses further items and wakes the consumer for its last swap. False
    // when the queue had already stopped.
    bool Stop() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopped) return false;
        m_stopped = true;
        return m_pending.empty() ? m_signaler->Signal(this) : true;
    }

    // Called by the owner once no consumer runs: drops items nobody will
    // handle. They are destroyed outside the lock, since releasing them may
    // run code that posts again.
    void Close() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopped = true;
            m_handler = nullptr;
            m_pending.swap(m_work);
        }
        m_work.clear();
    }

    bool ProcessPending(int idleInterval, std::uint32_t* lastIdleTick) override {
        Handler* handler;
        bool stopped;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pending.swap(m_work);
            stopped = m_stopped;
            handler = m_handler;
        }
        if (!m_work.empty()) {
            handler->HandleBatch(m_work, idleInterval, lastIdleTick);
            m_work.clear();
        }
        return !stopped;
    }

    // The handler given to Open; null while closed. Read by the consumer.
    Handler* GetHandler() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_handler;
    }

private:
    bool m_stopped = true;  // a queue that was never opened refuses items
    Handler* m_handler = nullptr;
    ZqWorkSignaler* m_signaler;
    std::mutex m_lock;
    std::vector<Item> m_pending;
    std::vector<Item> m_work;
};

template <typename Item>
class ZqWorkDispatcherBaseT : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    virtual bool Start(int reserve, ZqWorkDispatchHandlerT<Item>* handler) = 0;
    virtual bool Post(const Item& item) = 0;
    virtual void Stop() = 0;
    virtual void Notify(bool wait) = 0;
    virtual void SetIdleInterval(int milliseconds) = 0;
    virtual int GetIdleInterval() = 0;
};

// A dispatcher pumped by its owner's own thread through WaitAndProcess. Start,
// Stop and WaitAndProcess belong to that thread; Post may come from any.
template <typename Item>
class ZqEventWorkDispatcherT : public ZqWorkDispatcherBaseT<Item>, public ZqWorkSignaler {
public:
    using Handler = ZqWorkDispatchHandlerT<Item>;

    // idleInterval in milliseconds: OnIdle runs only when it is above 0; -1
    // waits for work without a limit; 0 polls.
    explicit ZqEventWorkDispatcherT(int idleInterval)
        : m_idleInterval(idleInterval), m_lastIdleTick(vexa::platform::GetTickCount()) {}
    ~ZqEventWorkDispatcherT() override { ZqEventWorkDispatcherT::Stop(); }

    // False when already started or `handler` is null.
    bool Start(int reserve, Handler* handler) override {
        if (m_started.load(std::memory_order_acquire) || handler == nullptr) return false;
        m_lastIdleTick.store(vexa::platform::GetTickCount(), std::memory_order_relaxed);
        m_queue.Open(handler, reserve);
        m_started.store(true, std::memory_order_release);
        return true;
    }

    // False before Start and after Stop; the item is then not queued.
    bool Post(const Item& item) override { return m_queue.Push(item); }

    // Items still pending are dropped, not handled.
    void Stop() override {
        if (!m_started.load(std::memory_order_acquire)) return;
        m_queue.Stop();
        m_queue.Close();
        m_started.store(false, std::memory_order_release);
    }

    void Notify(bool wait) override {
        if (wait) {
            m_notifyEvent.Wait(-1);
        } else {
            m_notifyEvent.Set();
        }
    }

    // A positive interval also wakes a waiting consumer so that its next wait
    // uses the new interval.
    void SetIdleInterval(int milliseconds) override {
        m_idleInterval.store(milliseconds, std::memory_order_relaxed);
        m_lastIdleTick.store(vexa::platform::GetTickCount(), std::memory_order_relaxed);
        if (milliseconds > 0) m_workEvent.Set();
    }

    int GetIdleInterval() override { return m_idleInterval.load(std::memory_order_relaxed); }

    bool Signal(ZqWorkSignalHandler*) override {
        m_workEvent.Set();
        return true;
    }

    // One consumer step: waits for work (calling OnIdle on each idle time-out)
    // and handles one batch. False once the queue has stopped.
    bool WaitAndProcess() {
        for (;;) {
            const int interval = m_idleInterval.load(std::memory_order_relaxed);
            const int r = m_workEvent.Wait(interval);
            const bool started = m_started.load(std::memory_order_acquire);
            if (r == 0) {
                if (interval > 0 && started) {
                    if (Handler* handler = m_queue.GetHandler()) {
                        m_lastIdleTick.store(vexa::platform::GetTickCount(),
                                             std::memory_order_relaxed);
                        handler->OnIdle();
                    }
                }
                continue;
            }
            if (started) {
                std::uint32_t lastIdleTick = m_lastIdleTick.load(std::memory_order_relaxed);
                const bool more = m_queue.ProcessPending(interval, &lastIdleTick);
                m_lastIdleTick.store(lastIdleTick, std::memory_order_relaxed);
                return more;
            }
        }
    }

protected:
    bool IsStarted() const { return m_started.load(std::memory_order_acquire); }
    ZqWorkQueueT<Item>& Queue() { return m_queue; }

private:
    ZqEvent m_workEvent{false, false};
    ZqEvent m_notifyEvent{false, false};
    // Atomic because SetIdleInterval may come from another thread.
    std::atomic<int> m_idleInterval;
    std::atomic<std::uint32_t> m_lastIdleTick;
    std::atomic<bool> m_started{false};
    ZqWorkQueueT<Item> m_queue{this};
};

// A dispatcher with its own worker thread. Start and Stop belong to the
// owner; Stop must not be called from the worker thread (it joins it).
template <typename Item>
class ZqSingleThreadWorkDispatcherT : public ZqEventWorkDispatcherT<Item>,
                                      public ZqWorkDispatchHandlerT<Item>,
                                      public ZqThreadHandler {
    using Base = ZqEventWorkDispatcherT<Item>;

public:
    using Handler = ZqWorkDispatchHandlerT<Item>;

    explicit ZqSingleThreadWorkDispatcherT(int idleInterval) : Base(idleInterval) {}
    // An owner whose handler overrides OnStop stops the dispatcher before its
    // own destruction; this only makes sure no thread outlives the object.
    ~ZqSingleThreadWorkDispatcherT() override { ZqSingleThreadWorkDispatcherT::Stop(); }

    // Runs handler->OnStart() on the new worker thread and returns its
    // result; a null handler means this object's own operations. False
    // without waiting when the worker thread cannot be started.
    bool Start(int reserve, Handler* handler) override {
        if (!Base::Start(reserve, handler ? handler : this)) return false;
        m_startState.store(kStartPending, std::memory_order_relaxed);
        m_startedEvent = new ZqEvent(true, false);
        if (!m_startedEvent->IsValid() || !m_thread.Start(this)) {
            m_startedEvent.reset();
            Base::Stop();
            return false;
        }
        const bool signalled = m_startedEvent->Wait(-1) == 1;
        const bool started =
            signalled && m_startState.load(std::memory_order_acquire) == kStartSucceeded;
        // The worker has ended OnStart (or, when the wait failed, ends once
        // stopped); either way the queue refuses items from here on.
        if (!started) Stop();
        m_startedEvent.reset();
        return started;
    }

    // Refuses new items, lets the worker handle every item still pending and
    // run OnStop, and joins it.
    void Stop() override {
        if (!Base::IsStarted()) return;
        Base::Queue().Stop();
        m_thread.Wait();
        Base::Stop();
    }

    // Defaults used when Start is given no handler.
    void HandleItem(Item&) override {}
    void OnIdle() override {}
    bool OnStart() override { return true; }
    void OnStop() override {}

private:
    enum : int { kStartPending, kStartSucceeded, kStartFailed };

    void Run() override {
        // Our own reference: the owner drops its pointer as soon as it has
        // seen the start result.
        ZqSharedPtrT<ZqEvent> started = m_startedEvent;
        Handler* handler = Base::Queue().GetHandler();
        const bool ok = handler->OnStart();
        m_startState.store(ok ? kStartSucceeded : kStartFailed, std::memory_order_release);
        started->Set();
        started.reset();
        if (ok) {
            while (Base::WaitAndProcess()) {
            }
        }
        handler->OnStop();
    }

    ZqSharedPtrT<ZqEvent> m_startedEvent;
    std::atomic<int> m_startState{kStartPending};
    ZqThread m_thread{0};
};

}  // namespace ZqL
