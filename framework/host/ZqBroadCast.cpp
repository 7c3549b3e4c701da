// Counter, broadcaster and keyed lock.
#include <cstdint>
#include <list>
#include <map>
#include <unordered_set>
#include <vector>

#include "framework/ZqPlatform.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/ZqClockWait.h"
#include "framework/host/ZqHostObjects.h"

namespace qmx::tbx {

namespace {

// Passes posted arguments to registered handlers, and adds two smaller helpers: an atomic counter,
// which numbers those handlers, and a lock taken per integer key. A post is delivered on the
// caller's thread or, after a threaded start, stored under the queue lock for the delivery thread,
// either in a queue or as just the newest one. Handlers are called under a separate re-entrant
// lock. The broadcaster's own code does not take that lock while it holds the queue lock, so a
// handler may post.
class ZqIncIntegerImpl : public ZqSharedObjectImplT<IZqIncInteger> {
public:
    int Increment() override { return zq_atomic_increment(&m_value); }
    int Set(int value) override {
        __atomic_store_n(&m_value, value, __ATOMIC_SEQ_CST);
        return zq_atomic_compare_exchange(&m_value, value, value);
    }
    int Query() override { return -1; }

private:
    std::int32_t m_value = 0;
};

using detail::CsGuard;

class ZqBroadCastImpl : public ZqSharedObjectImplT<IZqBroadCast> {
public:
    static constexpr int kModeSynchronous = 0;
    static constexpr int kModeLatestOnly = 1;
    static constexpr int kModeQueued = 2;

    ZqBroadCastImpl() {
        zq_cs_init(&m_queueLock, nullptr);
        zq_cond_init(&m_wake);
        // Creation failures surface later as null members: Start and Register then return
        // kZqErrOutOfMemory, while Unregister and Deliver do nothing.
        CreateMutexObject(false, &m_handlerLock);
        CreateIncIntegerObject(&m_ids);
    }

    // The delivery thread reads this object: it is stopped before it goes.
    ~ZqBroadCastImpl() override {
        Stop();
        zq_cond_destroy(&m_wake);
        zq_cs_delete(&m_queueLock);
    }

    int Start(bool threaded, bool latestOnly) override {
        if (m_handlerLock.IsNull() || m_ids.IsNull()) return kZqErrOutOfMemory;
        {
            CsGuard lock(m_queueLock);
            if (m_started) return kZqErrBroadcastStarted;
            m_started = true;
        }
        // Without a thread the mode stays synchronous, so Post calls the handlers itself, just as
        // it does before a Start.
        if (!threaded) return 0;
        {
            CsGuard lock(m_queueLock);
            m_mode = latestOnly ? kModeLatestOnly : kModeQueued;
        }
        if (const int rc =
                zq_thread_create(&m_thread, 0, kZqPriorityNormal, &DeliveryThread, this, nullptr);
            rc != 0) {
            m_thread = nullptr;
            // Puts m_started and m_mode back so that a later Start can try again. It also calls
            // OnStop on the handlers registered so far and drops them.
            Stop();
            return rc;
        }
        return 0;
    }

    void Stop() override {
        if (!m_handlerLock.IsNull()) {
            std::map<std::uint32_t, ZqSharedPtrT<IZqBroadCastHandler>> handlers;
            m_handlerLock->Lock();
            for (auto& [id, handler] : m_handlers) handler->OnStop();
            // The swap moves the references to a local map that dies after the unlock, so they are
            // not released under the handler lock.
            handlers.swap(m_handlers);
            m_handlerLock->Unlock();
        }
        // Declared outside the locked block so that undelivered arguments are released after the
        // queue lock is left.
        std::list<ZqSharedPtrT<IZqBroadCastArg>> dropped;
        ZqSharedPtrT<IZqBroadCastArg> latest;
        {
            CsGuard lock(m_queueLock);
            m_started = false;
            // Posts after a stop are delivered at once (to no handler), not
            // stored for a thread that does not run.
            m_mode = kModeSynchronous;
            dropped.swap(m_pending);
            latest.Swap(m_latest);
            zq_cond_broadcast(&m_wake);
        }
        if (m_thread != nullptr) {
            // The handler lock must be free here: the thread may need it to finish a Deliver
            // before it can see the stop. Stop must not run on the delivery thread itself, which
            // would wait for its own end.
            zq_thread_join(m_thread);
            m_thread = nullptr;
        }
    }

    int Post(IZqBroadCastArg* arg) override {
        ZqSharedPtrT<IZqBroadCastArg> held(arg);
        {
            CsGuard lock(m_queueLock);
            if (m_mode == kModeLatestOnly) {
                // Replaces an argument the thread has not taken yet. If 1, 2 and 3 are posted
                // while a handler is busy, only 3 is delivered next.
                m_latest = held;
                zq_cond_signal(&m_wake);
                return 0;
            }
            if (m_mode == kModeQueued) {
                m_pending.push_back(held);
                // One signal per batch is enough, because the thread takes the whole list at once.
                // Of three posts to an empty queue only the first signals; the other two find a
                // size of 2 and 3.
                if (m_pending.size() == 1) zq_cond_signal(&m_wake);
                return 0;
            }
        }
        Deliver(held.Get());
        return 0;
    }

    int Register(IZqBroadCastHandler* handler, std::uint32_t* id) override {
        if (handler == nullptr || id == nullptr) return kZqErrInvalidArg;
        if (m_handlerLock.IsNull() || m_ids.IsNull()) return kZqErrOutOfMemory;
        m_handlerLock->Lock();
        const auto next = static_cast<std::uint32_t>(m_ids->Increment());
        m_handlers[next] = ZqSharedPtrT<IZqBroadCastHandler>(handler);
        // Once the lock is free another thread may deliver to the new handler, even before the
        // caller has read its id.
        m_handlerLock->Unlock();
        *id = next;
        return 0;
    }

    // Also safe from inside OnBroadCast: the handler lock is re-entrant and a
    // delivery walks a copy of the table.
    void Unregister(std::uint32_t id) override {
        if (m_handlerLock.IsNull()) return;
        ZqSharedPtrT<IZqBroadCastHandler> removed;
        m_handlerLock->Lock();
        if (const auto found = m_handlers.find(id); found != m_handlers.end()) {
            // Keeps the handler referenced until after the unlock. On another thread the lock also
            // makes this call wait for a walk in progress, so the handler is not called after
            // Unregister returns.
            removed = found->second;
            m_handlers.erase(found);
        }
        m_handlerLock->Unlock();
    }

private:
    void Deliver(IZqBroadCastArg* arg) {
        if (m_handlerLock.IsNull()) return;
        m_handlerLock->Lock();
        std::vector<std::pair<std::uint32_t, ZqSharedPtrT<IZqBroadCastHandler>>> walk(
            m_handlers.begin(), m_handlers.end());
        for (auto& [id, handler] : walk) {
            // A handler unregistered by an earlier one during this walk is skipped.
            if (m_handlers.find(id) == m_handlers.end()) continue;
            // The walk goes in id order and a false answer ends it. With ids 3, 5 and 9, a false
            // from 5 keeps the argument from 9.
            if (!handler->OnBroadCast(arg)) break;
        }
        m_handlerLock->Unlock();
    }

    static unsigned DeliveryThread(void* param) {
        auto* self = static_cast<ZqBroadCastImpl*>(param);
        for (;;) {
            ZqSharedPtrT<IZqBroadCastArg> latest;
            std::list<ZqSharedPtrT<IZqBroadCastArg>> taken;
            bool last = false;
            {
                CsGuard lock(self->m_queueLock);
                int waitCode = 0;
                // Checked again after each wake, since a wake alone does not prove that there is
                // work or a stop.
                while (self->m_started && self->m_pending.empty() && self->m_latest.IsNull()) {
                    zq_cond_wait(&self->m_wake, &self->m_queueLock, kZqInfinite, &waitCode);
                }
                last = !self->m_started;
                if (!self->m_latest.IsNull()) {
                    latest.Swap(self->m_latest);
                } else {
                    // Taking the list by swap lets the handlers run without the queue lock, so a
                    // slow one does not hold up Post.
                    taken.swap(self->m_pending);
                }
            }
            if (!latest.IsNull()) self->Deliver(latest.Get());
            for (auto& arg : taken) self->Deliver(arg.Get());
            if (last) return 0;
        }
    }

    bool m_started = false;
    zq_cs m_queueLock;
    zq_cond m_wake;
    ZqSharedPtrT<IZqMutex> m_handlerLock;
    zq_thread* m_thread = nullptr;
    ZqSharedPtrT<IZqIncInteger> m_ids;
    std::list<ZqSharedPtrT<IZqBroadCastArg>> m_pending;
    int m_mode = kModeSynchronous;
    ZqSharedPtrT<IZqBroadCastArg> m_latest;
    std::map<std::uint32_t, ZqSharedPtrT<IZqBroadCastHandler>> m_handlers;
};

// A lock per key: a key in m_taken is held, and Wait sleeps until it can insert its own. It is not
// re-entrant, so a second Wait(7) on one thread sleeps until another thread calls Notify(7).
// m_waitLock is always taken before m_setLock.
class SychronizedObjectImpl : public ZqSharedObjectImplT<IZqSychronizedObject> {
public:
    SychronizedObjectImpl() {
        zq_cond_init(&m_cond);
        zq_cs_init(&m_waitLock, nullptr);
        zq_cs_init(&m_setLock, nullptr);
    }
    ~SychronizedObjectImpl() override {
        zq_cond_destroy(&m_cond);
        zq_cs_delete(&m_waitLock);
        zq_cs_delete(&m_setLock);
    }

    int Wait(int key) override {
        const auto wide = static_cast<std::int64_t>(key);
        CsGuard wait(m_waitLock);
        for (;;) {
            {
                CsGuard set(m_setLock);
                if (m_taken.insert(wide).second) return 0;
            }
            int waitCode = 0;
            // A failed wait returns -1 without the key, so the caller must not Notify for it.
            if (zq_cond_wait(&m_cond, &m_waitLock, kZqInfinite, &waitCode) != 0) return -1;
        }
    }

    void Notify(int key) override {
        CsGuard wait(m_waitLock);
        {
            CsGuard set(m_setLock);
            m_taken.erase(static_cast<std::int64_t>(key));
        }
        // Waiters for all keys share one condition. A single signal could wake a waiter for
        // another key and leave the right one asleep, so all are woken and try their insert again.
        zq_cond_broadcast(&m_cond);
    }

private:
    zq_cond m_cond;
    zq_cs m_waitLock;
    zq_cs m_setLock;
    std::unordered_set<std::int64_t> m_taken;
};

}  // namespace

int CreateIncIntegerObject(IZqIncInteger** out) {
    return ZqCreateObject<ZqIncIntegerImpl>(out);
}

int CreateBroadCastObject(IZqBroadCast** out) {
    return ZqCreateObject<ZqBroadCastImpl>(out);
}

int CreateSychronizedObject(IZqSychronizedObject** out) {
    return ZqCreateObject<SychronizedObjectImpl>(out);
}

}  // namespace qmx::tbx
