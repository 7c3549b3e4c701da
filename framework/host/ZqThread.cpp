// Thread and timer objects.
#include <cstdint>

#include "framework/ZqPlatform.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/ZqClockWait.h"
#include "framework/host/ZqHostObjects.h"

namespace qmx::tbx {

namespace {

using detail::ClockNowMs;
using detail::CsGuard;

// Runs a caller's handler on one platform thread and can be started again once Stop has joined it.
// m_cs covers only m_ended; m_thread and m_tid are used without it, so Start and Stop must not
// overlap.
class ZqThreadImpl : public ZqSharedObjectImplT<IZqThread> {
public:
    ZqThreadImpl() {
        zq_cs_init(&m_cs, nullptr);
        zq_cond_init(&m_endedCond);
    }

    // The thread runs on this object: it is joined, never left running.
    ~ZqThreadImpl() override {
        if (m_thread != nullptr) zq_thread_join(m_thread);
        zq_cond_destroy(&m_endedCond);
        zq_cs_delete(&m_cs);
    }

    int Start(std::uint32_t stackSize, int priority, IZqThreadHandler* handler) override {
        if (handler == nullptr || m_thread != nullptr) return kZqErrInvalidArg;
        m_handler = handler;
        {
            // Cleared before the thread exists: a flag left from an earlier run would end the next
            // terminating Stop's wait at once, and clearing it later could wipe out the flag of a
            // thread that finished quickly.
            CsGuard lock(m_cs);
            m_ended = false;
        }
        zq_thread* thread = nullptr;
        unsigned tid = 0;
        if (const int rc = zq_thread_create(&thread, stackSize, priority, &Body, this, &tid);
            rc != 0) {
            return rc;
        }
        m_thread = thread;
        m_tid = tid;
        return 0;
    }

    unsigned ThreadId() override { return m_tid; }

    // Without terminate this waits as long as the handler runs; with it, the wait ends after
    // kZqStopGraceMs. The handler is told of neither, so its Run has to end by other means.
    int Stop(bool terminate) override {
        if (m_thread == nullptr) return 0;
        if (zq_thread_self() == m_tid) return kZqErrInvalidArg;  // would wait for itself
        if (terminate) {
            CsGuard lock(m_cs);
            // After a time-out m_thread stays set, so Stop can be called again and the destructor
            // still joins.
            if (!detail::WaitOnClock(&m_endedCond, &m_cs, kZqStopGraceMs,
                                     [this] { return m_ended; })) {
                return kZqErrSystem;
            }
        }
        zq_thread_join(m_thread);
        m_thread = nullptr;
        return 0;
    }

private:
    static unsigned Body(void* param) {
        auto* self = static_cast<ZqThreadImpl*>(param);
        void* context = nullptr;
        const bool started = self->m_handler->OnThreadStart(&context) == 0;
        // Run and OnThreadStop are called even when OnThreadStart failed; the handler tells the
        // cases apart by started.
        self->m_handler->Run(started, context);
        self->m_handler->OnThreadStop(started, context);
        // The thread's last act, done under the lock the waiter holds while testing m_ended, so
        // the wake-up cannot be missed.
        CsGuard lock(self->m_cs);
        self->m_ended = true;
        zq_cond_broadcast(&self->m_endedCond);
        return 0;
    }

    zq_thread* m_thread = nullptr;
    unsigned m_tid = 0;
    IZqThreadHandler* m_handler = nullptr;
    zq_cs m_cs;
    zq_cond m_endedCond;
    bool m_ended = false;
};

class ZqTimerImpl : public ZqSharedObjectImplT<IZqTimer> {
public:
    ZqTimerImpl() {
        zq_cs_init(&m_cs, nullptr);
        zq_cond_init(&m_wake);
    }

    // The timer thread runs on this object: it is stopped before it goes.
    ~ZqTimerImpl() override {
        Stop();
        zq_cond_destroy(&m_wake);
        zq_cs_delete(&m_cs);
    }

    // Accepted once per object: m_setUp is not cleared by Stop, nor when the thread cannot be
    // created, so later runs go through Resume with the stored times.
    int Start(int delay, int period, bool startNow, IZqTimerHandler* handler) override {
        CsGuard lock(m_cs);
        if (m_setUp) return kZqErrTimerStarted;
        // A negative time would wait for years; refuse it.
        if (delay < 0 || period < 0 || handler == nullptr) return kZqErrInvalidArg;
        m_delay = delay;
        m_period = period;
        m_handler = handler;
        m_setUp = true;
        return startNow ? StartThread() : 0;
    }

    bool IsActive() override {
        CsGuard lock(m_cs);
        return m_active;
    }

    int Resume() override {
        CsGuard lock(m_cs);
        if (m_active) return 0;
        if (!m_setUp) return kZqErrInvalidArg;
        return StartThread();
    }

    int Stop() override {
        zq_thread* thread = nullptr;
        {
            CsGuard lock(m_cs);
            if (!m_active) return 0;
            if (zq_thread_self() == m_tid) return kZqErrInvalidArg;  // from inside OnTimer
            m_stopRequested = true;
            zq_cond_broadcast(&m_wake);
            thread = m_thread;
            m_thread = nullptr;
        }
        // Joined with m_cs released, because Loop needs it to leave its wait and return. m_active
        // stays true until the thread is gone, so a Resume meanwhile starts no second one.
        const int rc = zq_thread_join(thread);
        CsGuard lock(m_cs);
        m_active = false;
        return rc;
    }

private:
    // With m_cs held.
    int StartThread() {
        m_stopRequested = false;
        m_setAt = ClockNowMs();
        zq_thread* thread = nullptr;
        unsigned tid = 0;
        // The new thread blocks on m_cs in Loop until the caller lets go, so m_tid and m_active
        // are set before the first OnTimer.
        if (const int rc = zq_thread_create(&thread, 0, kZqPriorityNormal, &Run, this, &tid);
            rc != 0) {
            return rc;
        }
        m_thread = thread;
        m_tid = tid;
        m_active = true;
        return 0;
    }

    static unsigned Run(void* param) {
        static_cast<ZqTimerImpl*>(param)->Loop();
        return 0;
    }

    // Expiries are reckoned on the clock from Start or Resume: the first
    // after delay tenths of a millisecond, then one per period. Periods missed
    // while the handler ran are skipped, not called in a burst.
    void Loop() {
        CsGuard lock(m_cs);
        // Rounded up to whole milliseconds: a delay of 25 gives 3, and 0 is due at once.
        std::uint64_t due = m_setAt + (static_cast<std::uint64_t>(m_delay) + 9) / 10;
        bool pending = true;
        while (!m_stopRequested) {
            const std::uint64_t now = ClockNowMs();
            if (pending && now >= due) {
                IZqTimerHandler* handler = m_handler;
                zq_cs_leave(&m_cs);
                handler->OnTimer(0);
                zq_cs_enter(&m_cs);
                if (m_period == 0) {
                    pending = false;
                } else {
                    const auto period = static_cast<std::uint64_t>(m_period);
                    due += period;
                    const std::uint64_t after = ClockNowMs();
                    // Moves due past the present on its original grid: due 1000, period 100 and a
                    // handler back at 1350 make 1100, then (250 / 100 + 1) * 100 = 300 is added
                    // for 1400.
                    if (due < after) due += ((after - due) / period + 1) * period;
                }
                continue;
            }
            int waitCode = 0;
            // After a single-shot expiry nothing is due, so the thread sleeps until Stop and
            // IsActive stays true. Otherwise the wait is cut into slices and the clock is read
            // again after each.
            const std::uint32_t wait = pending ? static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                     due - now, detail::kClockSliceMs))
                                               : kZqInfinite;
            zq_cond_wait(&m_wake, &m_cs, wait, &waitCode);
        }
    }

    bool m_active = false;
    bool m_setUp = false;
    bool m_stopRequested = false;
    zq_thread* m_thread = nullptr;
    unsigned m_tid = 0;
    IZqTimerHandler* m_handler = nullptr;
    int m_delay = 0;
    int m_period = 0;
    std::uint64_t m_setAt = 0;
    zq_cs m_cs;
    zq_cond m_wake;
};

}  // namespace

int CreateThreadObject(IZqThread** out) {
    return ZqCreateObject<ZqThreadImpl>(out);
}

int CreateTimerObject(IZqTimer** out) {
    return ZqCreateObject<ZqTimerImpl>(out);
}

}  // namespace qmx::tbx
