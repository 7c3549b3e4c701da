// The thread pool: workers grow on demand up to a maximum, go back to an idle
// list, and retire above a minimum after staying idle. Workers report finished
// tasks and idle time-outs to one notification thread, which hands them the
// next waiting task, lists them idle or retires them.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <vector>

#include "framework/QueueThread.h"
#include "framework/ZqPlatform.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/ZqClockWait.h"
#include "framework/host/ZqHostObjects.h"

namespace qmx::tbx {

namespace {

using detail::ClockNowMs;
using detail::CsGuard;

constexpr std::uint32_t kMaxThreads = 1024;
// Replaces a limit of 0 or a larger one, and doubles as a marker: Post without a time-out waits
// for room under this limit but returns kZqErrPoolFull under a smaller one.
constexpr std::uint32_t kDefaultPendingLimit = 0x2000000;
constexpr std::uint32_t kDefaultIdleSeconds = 5;
constexpr std::uint32_t kMaxIdleSeconds = 600;
constexpr int kGateCount = 1024;

// Holds an IZqMutex for a scope.
class MutexGuard {
public:
    // Keeps a plain pointer, so the shared pointer must be set and its mutex must outlive the
    // guard.
    explicit MutexGuard(const ZqSharedPtrT<IZqMutex>& mutex) : m_mutex(mutex.Get()) {
        m_mutex->Lock();
    }
    ~MutexGuard() { m_mutex->Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    IZqMutex* m_mutex;
};

class ZqThreadPoolImpl : public ZqSharedObjectImplT<IZqThreadPool>, public IZqThreadPoolStat {
public:
    // State shared by one worker thread and the pool. The thread gets only a plain pointer to it,
    // so some shared_ptr must be held until the thread is joined.
    struct TPItemContext {
        TPItemContext(ZqThreadPoolImpl* owner, IZqThreadPoolHandler* h, std::uint32_t idleMs)
            : pool(owner), handler(h), idleWaitMs(idleMs) {
            zq_cs_init(&cs, nullptr);
            zq_cond_init(&cond);
        }
        ~TPItemContext() {
            zq_cond_destroy(&cond);
            zq_cs_delete(&cs);
        }
        TPItemContext(const TPItemContext&) = delete;
        TPItemContext& operator=(const TPItemContext&) = delete;

        ZqThreadPoolImpl* const pool;
        IZqThreadPoolHandler* const handler;
        zq_thread* thread = nullptr;
        unsigned threadId = 0;
        const std::uint32_t idleWaitMs;
        zq_cs cs;
        zq_cond cond;
        ZqSharedPtrT<IZqThreadPoolTask> slot;  // guarded by cs, as are the flags
        // True until CreateWorker has stored the thread, and again after the join; StopWorker then
        // has nothing to do.
        bool stopped = true;
        bool stopRequested = false;
        // Claimed by the one caller that will join, so that the thread is not joined twice.
        bool stopping = false;
        bool ended = false;
    };
    using Worker = std::shared_ptr<TPItemContext>;

    struct tagTPAsynNotify {
        Worker worker;
        bool finished = false;  // false: the worker stayed idle for the idle time
    };

    class NotifyFwd final : public QueueThreadHandler<tagTPAsynNotify> {
    public:
        explicit NotifyFwd(ZqThreadPoolImpl* pool) : m_pool(pool) {}
        void Handle(tagTPAsynNotify* message) override { m_pool->OnNotify(*message); }

    private:
        ZqThreadPoolImpl* const m_pool;
    };

    ZqThreadPoolImpl() {
        // Failures are not checked here; Start refuses to run while one of the locks is null.
        CreateMutexObject(false, &m_workersLock);
        CreateMutexObject(false, &m_idleLock);
        CreateMutexObject(false, &m_pendingLock);
        zq_cs_init(&m_spaceCs, nullptr);
        zq_cond_init(&m_spaceCond);
        m_forwarder = std::make_shared<NotifyFwd>(this);
        m_notifications = std::make_shared<QueueThread<NotifyFwd, std::queue<tagTPAsynNotify>>>(
            m_forwarder.get());
    }

    // Worker threads run on this object: none is left running.
    ~ZqThreadPoolImpl() override {
        if (m_running.load()) Stop(false);
        // Stragglers still use the pool's locks on their way out, so they are joined before
        // anything they touch is destroyed.
        for (const Worker& worker : m_stragglers) zq_thread_join(worker->thread);
        m_stragglers.clear();
        m_notifications.reset();
        zq_cond_destroy(&m_spaceCond);
        zq_cs_delete(&m_spaceCs);
    }

    int Start(IZqThreadPoolHandler* handler, int priority, std::uint32_t initialThreads,
              std::uint32_t minimumThreads, std::uint32_t maximumThreads,
              std::uint32_t pendingLimit, std::uint32_t idleSeconds) override {
        if (m_workersLock.IsNull() || m_idleLock.IsNull() || m_pendingLock.IsNull()) {
            return kZqErrOutOfMemory;
        }
        if (handler == nullptr || m_running.load()) return kZqErrInvalidArg;
        m_handler = handler;
        m_priority = priority;
        // Defaults are filled in before the range check. With 8 logical processors, 0 and 0 give 8
        // and 8, while minimum 0 with maximum 4 becomes 8 over 4 and is refused.
        if (minimumThreads == 0) {
            int logical = 1;
            int cores = 1;
            zq_get_system_info(&logical, &cores);
            minimumThreads = static_cast<std::uint32_t>(std::max(logical, 1));
        }
        if (maximumThreads == 0) maximumThreads = minimumThreads;
        maximumThreads = std::min(maximumThreads, kMaxThreads);
        if (initialThreads > maximumThreads || minimumThreads > maximumThreads) {
            return kZqErrInvalidArg;
        }
        if (idleSeconds == 0) idleSeconds = kDefaultIdleSeconds;
        idleSeconds = std::min(idleSeconds, kMaxIdleSeconds);
        if (pendingLimit == 0 || pendingLimit > kDefaultPendingLimit) {
            pendingLimit = kDefaultPendingLimit;
        }
        m_minimum = minimumThreads;
        m_maximum = maximumThreads;
        m_pendingLimit = pendingLimit;
        m_idleSeconds = idleSeconds;

        if (m_gate.IsNull() && CreateSemaphoreObject(kGateCount, &m_gate) != 0) {
            return kZqErrOutOfMemory;
        }
        if (!m_notifications->Start(0, true)) return kZqErrSystem;

        // Set before any worker exists, since OnNotify discards reports while it is false, and a
        // worker whose idle report is lost would stay reserved.
        m_running.store(true);
        for (std::uint32_t i = 0; i < initialThreads; ++i) {
            Worker worker;
            int rc = 0;
            {
                MutexGuard workers(m_workersLock);
                rc = CreateWorker(&worker);
            }
            if (rc != 0) {
                Stop(true);
                return rc;
            }
            MutexGuard idle(m_idleLock);
            m_idle.emplace(worker->threadId, worker);
        }
        if (initialThreads == 0) {
            m_running.store(false);
            return kZqErrNoWorker;
        }
        return 0;
    }

    // Closes the pool in stages: refuse new tasks, fail the waiting ones, stop the workers, then
    // the notification thread. Without terminate it waits for each running task to end.
    int Stop(bool terminate) override {
        m_running.store(false);
        DropPending();

        std::map<unsigned, Worker> workers;
        {
            MutexGuard lock(m_workersLock);
            // The workers are stopped from a copy, with the lock free: one that finishes its task
            // calls Report, which takes this lock, so joining it with the lock held would
            // deadlock.
            workers = m_workers;
        }
        int result = 0;
        for (auto& [id, worker] : workers) {
            if (!StopWorker(worker, terminate)) {
                m_stragglers.push_back(worker);
                result = kZqErrNoWorker;
            }
        }
        {
            MutexGuard lock(m_workersLock);
            m_workers.clear();
            MutexGuard idle(m_idleLock);
            m_idle.clear();
            m_reserved.clear();
        }
        m_notifications->Stop(false);
        // A task the notification thread could not hand to a stopping worker.
        DropPending();
        WakePosters();
        return result;
    }

    // Holds a reference through the retries. A time-out of 0 makes one attempt or, under the
    // default limit, repeats until the pool takes the task or stops. Otherwise kZqErrPostTimeout
    // comes once timeoutMs has passed.
    int Post(IZqThreadPoolTask* task, std::uint32_t timeoutMs) override {
        if (task == nullptr) return kZqErrInvalidArg;
        if (!m_running.load()) return kZqErrWrongKind;
        ZqSharedPtrT<IZqThreadPoolTask> held(task);
        if (timeoutMs == 0) {
            for (;;) {
                const int rc = Attempt(held);
                if (rc != kZqErrPoolFull || m_pendingLimit != kDefaultPendingLimit) return rc;
                WaitForSpace(detail::kClockSliceMs);
            }
        }
        const std::uint64_t start = ClockNowMs();
        std::uint32_t remaining = timeoutMs;
        for (;;) {
            const int waitCode = m_gate->Wait(std::min(remaining, detail::kClockSliceMs));
            if (waitCode == kZqWaitSignalled) {
                const int rc = Attempt(held);
                // Given back before the sleep below, so a poster waiting for room takes up no
                // place at the gate.
                m_gate->ReleaseCount();
                if (rc != kZqErrPoolFull) return rc;
            } else if (waitCode != kZqWaitTimeout) {
                return waitCode;
            }
            // Measured from the start in each round, so the slices add up no error: 180 ms into a
            // 500 ms time-out leaves 320.
            const std::uint64_t elapsed = ClockNowMs() - start;
            if (elapsed >= timeoutMs) return kZqErrPostTimeout;
            remaining = static_cast<std::uint32_t>(timeoutMs - elapsed);
            WaitForSpace(std::min(remaining, detail::kClockSliceMs));
        }
    }

    // Hands out the pool itself without taking a reference, so the pointer is good only as long as
    // the caller keeps the pool.
    int GetStatInterface(IZqThreadPoolStat** out) override {
        if (out == nullptr) return kZqErrInvalidArg;
        *out = this;
        return 0;
    }

    int GetStat(std::uint32_t* busy, std::uint32_t* all, std::uint32_t* pending) override {
        if (!m_running.load()) return kZqErrWrongKind;
        // Where these locks nest, the order is workers, idle, pending; keep to it to avoid
        // deadlock. All three are held here so that the counts belong to one moment.
        MutexGuard workers(m_workersLock);
        MutexGuard idle(m_idleLock);
        MutexGuard pendingLock(m_pendingLock);
        const auto total = static_cast<std::uint32_t>(m_workers.size());
        const auto idleCount = static_cast<std::uint32_t>(m_idle.size());
        // Workers off the idle list count as busy: 8 workers with 3 listed give 5.
        if (busy != nullptr) *busy = total > idleCount ? total - idleCount : 0;
        if (all != nullptr) *all = total;
        if (pending != nullptr) *pending = static_cast<std::uint32_t>(m_pending.size());
        return 0;
    }

private:
    // With the workers lock held.
    int CreateWorker(Worker* out) {
        auto worker = std::make_shared<TPItemContext>(this, m_handler, m_idleSeconds * 1000);
        zq_thread* thread = nullptr;
        unsigned threadId = 0;
        // The lock held by the caller makes the new thread's first Report wait until the worker is
        // in m_workers; otherwise the lookup would fail and the report be lost.
        if (const int rc =
                zq_thread_create(&thread, 0, m_priority, &WorkerThread, worker.get(), &threadId);
            rc != 0) {
            return rc;
        }
        {
            CsGuard lock(worker->cs);
            worker->thread = thread;
            worker->threadId = threadId;
            worker->stopped = false;
        }
        m_workers.emplace(threadId, worker);
        *out = std::move(worker);
        return 0;
    }

    // A worker does not fetch work itself: it runs what lands in its slot, reports, and waits for
    // OnNotify or a poster to fill the slot again. OnExecute is called even when OnThreadStart
    // failed, with started false.
    static unsigned WorkerThread(void* param) {
        auto* worker = static_cast<TPItemContext*>(param);
        ZqThreadPoolImpl* pool = worker->pool;
        const unsigned self = zq_thread_self();
        void* context = nullptr;
        const bool started = worker->handler->OnThreadStart(&context) == 0;
        zq_cs_enter(&worker->cs);
        for (;;) {
            bool timedOut = false;
            while (!worker->stopRequested && worker->slot.IsNull()) {
                int waitCode = 0;
                zq_cond_wait(&worker->cond, &worker->cs, worker->idleWaitMs, &waitCode);
                if (waitCode == kZqWaitTimeout) {
                    timedOut = true;
                    break;
                }
            }
            if (!worker->slot.IsNull()) {
                // A task handed over before a stop request still runs.
                ZqSharedPtrT<IZqThreadPoolTask> task;
                task.Swap(worker->slot);
                zq_cs_leave(&worker->cs);
                const int rc = worker->handler->OnExecute(task.Get(), started, context);
                task->OnComplete(rc == 0);
                task = ZqSharedPtrT<IZqThreadPoolTask>();
                pool->Report(self, true);
                zq_cs_enter(&worker->cs);
                continue;
            }
            if (worker->stopRequested) break;
            if (timedOut) {
                zq_cs_leave(&worker->cs);
                pool->ReportIdle(self);
                zq_cs_enter(&worker->cs);
            }
        }
        zq_cs_leave(&worker->cs);
        worker->handler->OnThreadStop(started, context);
        {
            MutexGuard idle(pool->m_idleLock);
            // Thread ids can be reused; one left here would make TakeIdle refuse a later worker
            // that got the same id.
            pool->m_reserved.erase(self);
        }
        CsGuard lock(worker->cs);
        worker->ended = true;
        zq_cond_broadcast(&worker->cond);
        return 0;
    }

    // Reserving itself keeps posters away while the report is queued. An id already reserved means
    // that a task or an answer is on its way, so no second report is sent.
    void ReportIdle(unsigned threadId) {
        bool fresh = false;
        {
            MutexGuard idle(m_idleLock);
            fresh = m_reserved.insert(threadId).second;
        }
        if (fresh) Report(threadId, false);
    }

    void Report(unsigned threadId, bool finished) {
        MutexGuard lock(m_workersLock);
        const auto found = m_workers.find(threadId);
        // A worker already taken off the list by Stop or Retire sends nothing. Otherwise the
        // message holds a shared_ptr, which keeps the context alive while OnNotify works on it.
        if (found == m_workers.end()) return;
        m_notifications->Push(tagTPAsynNotify{found->second, finished});  // refused: ignored
    }

    // 0 when the task went to the worker; kZqErrSystem when its slot is taken or
    // it is stopping.
    static int Hand(const Worker& worker, const ZqSharedPtrT<IZqThreadPoolTask>& task) {
        // Test and store are one step under cs, so a task accepted here came before any stop
        // request and the worker's loop will run it.
        CsGuard lock(worker->cs);
        if (!worker->slot.IsNull() || worker->stopRequested) return kZqErrSystem;
        worker->slot = task;
        zq_cond_signal(&worker->cond);
        return 0;
    }

    // The idle worker with the lowest id, reserved for the caller; none when
    // the idle list is empty or its first worker is answering its own report.
    Worker TakeIdle() {
        MutexGuard idle(m_idleLock);
        if (m_idle.empty()) return nullptr;
        const auto first = m_idle.begin();
        Worker worker = first->second;
        // Removed even when the reservation then fails; OnNotify lists the worker again unless it
        // retires it or hands it a task.
        m_idle.erase(first);
        return m_reserved.insert(worker->threadId).second ? worker : nullptr;
    }

    void ListIdle(const Worker& worker) {
        MutexGuard idle(m_idleLock);
        m_idle.emplace(worker->threadId, worker);
        m_reserved.erase(worker->threadId);
    }

    // One posting attempt: an idle worker, a new one below the maximum, or the
    // pending list below its limit.
    int Attempt(const ZqSharedPtrT<IZqThreadPoolTask>& task) {
        if (!m_running.load()) return kZqErrWrongKind;
        Worker worker = TakeIdle();
        if (!worker) {
            MutexGuard workers(m_workersLock);
            // m_running is tested again under the lock that Stop holds to copy m_workers, so a new
            // worker is either in that copy or not created.
            if (m_running.load() && m_workers.size() < m_maximum && CreateWorker(&worker) == 0) {
                MutexGuard idle(m_idleLock);
                // Reserved before the hand-over, so that the worker does not report itself idle if
                // its wait times out first.
                m_reserved.insert(worker->threadId);
            }
        }
        if (worker) {
            if (Hand(worker, task) == 0) return 0;
            ListIdle(worker);
        }
        {
            MutexGuard pending(m_pendingLock);
            // Stop clears the flag before it empties the list, so a task that passes this test is
            // on the list in time to be dropped with the rest.
            if (!m_running.load()) return kZqErrWrongKind;
            if (m_pending.size() >= m_pendingLimit) return kZqErrPoolFull;
            m_pending.push_back(task);
        }
        // A worker may have gone idle since the lookup above: hand it the
        // oldest waiting task rather than leave both waiting for its idle time.
        if (Worker late = TakeIdle()) {
            ZqSharedPtrT<IZqThreadPoolTask> oldest = TakeOldest();
            if (oldest.IsNull() || Hand(late, oldest) != 0) {
                if (!oldest.IsNull()) PutBack(oldest);
                ListIdle(late);
            }
        }
        return 0;
    }

    ZqSharedPtrT<IZqThreadPoolTask> TakeOldest() {
        ZqSharedPtrT<IZqThreadPoolTask> task;
        {
            MutexGuard pending(m_pendingLock);
            if (m_pending.empty()) return task;
            task = m_pending.front();
            m_pending.pop_front();
        }
        WakePosters();
        return task;
    }

    // Goes to the front to keep the posting order, and ignores the limit: at a limit of 100 a
    // poster may refill the list after TakeOldest, which makes 101 here. The >= in Attempt still
    // counts that as full.
    void PutBack(const ZqSharedPtrT<IZqThreadPoolTask>& task) {
        MutexGuard pending(m_pendingLock);
        m_pending.push_front(task);
    }

    // Runs on the notification thread and answers a report: a finished worker gets the oldest task
    // or goes on the idle list; an idle one may retire, but only when no task waits.
    void OnNotify(const tagTPAsynNotify& message) {
        if (!m_running.load()) return;
        const Worker& worker = message.worker;
        if (!message.finished) {
            bool pendingEmpty = false;
            {
                MutexGuard pending(m_pendingLock);
                pendingEmpty = m_pending.empty();
            }
            if (pendingEmpty && Retire(worker)) return;
        }
        ZqSharedPtrT<IZqThreadPoolTask> next = TakeOldest();
        if (!next.IsNull()) {
            if (Hand(worker, next) == 0) return;  // it stays reserved
            PutBack(next);
        }
        ListIdle(worker);
    }

    bool Retire(const Worker& worker) {
        {
            MutexGuard workers(m_workersLock);
            // With a minimum of 4, a fifth worker may go but a fourth stays. The count test
            // catches a worker that Stop has already removed.
            if (m_workers.size() <= m_minimum || m_workers.count(worker->threadId) == 0) {
                return false;
            }
            {
                MutexGuard idle(m_idleLock);
                m_idle.erase(worker->threadId);
                m_reserved.erase(worker->threadId);
            }
            m_workers.erase(worker->threadId);
        }
        // Joined after both locks are released, since the leaving thread takes the idle lock.
        StopWorker(worker, false);
        return true;
    }

    // False when terminate was asked and the worker did not end within the
    // grace time: there is no killing a thread, so it is kept to be joined.
    static bool StopWorker(const Worker& worker, bool terminate) {
        zq_thread* thread = nullptr;
        {
            CsGuard lock(worker->cs);
            if (worker->stopped || worker->stopping) return true;
            // Left set after a failed wait, so the worker still ends after its current task.
            worker->stopRequested = true;
            zq_cond_broadcast(&worker->cond);
            if (terminate && !detail::WaitOnClock(&worker->cond, &worker->cs, kZqStopGraceMs,
                                                  [&] { return worker->ended; })) {
                return false;
            }
            worker->stopping = true;
            thread = worker->thread;
        }
        // The thread needs cs to finish, so it is joined with cs released.
        zq_thread_join(thread);
        CsGuard lock(worker->cs);
        worker->thread = nullptr;
        worker->stopped = true;
        return true;
    }

    void DropPending() {
        std::list<ZqSharedPtrT<IZqThreadPoolTask>> dropped;
        {
            MutexGuard pending(m_pendingLock);
            dropped.swap(m_pending);
        }
        // Called with no lock held, so OnComplete may post or ask for statistics without
        // deadlocking.
        for (auto& task : dropped) task->OnComplete(false);
    }

    // Room is not tested under m_spaceCs, so a wake-up can come just before the wait begins;
    // callers pass at most one slice and try again, which bounds the delay.
    void WaitForSpace(std::uint32_t ms) {
        CsGuard lock(m_spaceCs);
        int waitCode = 0;
        zq_cond_wait(&m_spaceCond, &m_spaceCs, ms, &waitCode);
    }

    void WakePosters() {
        CsGuard lock(m_spaceCs);
        zq_cond_broadcast(&m_spaceCond);
    }

    IZqThreadPoolHandler* m_handler = nullptr;
    std::map<unsigned, Worker> m_workers;
    // Ids of workers that hold a task, are being handed one or have a report queued; guarded by
    // m_idleLock.
    std::set<unsigned> m_reserved;
    std::map<unsigned, Worker> m_idle;
    std::list<ZqSharedPtrT<IZqThreadPoolTask>> m_pending;
    ZqSharedPtrT<IZqMutex> m_workersLock;
    ZqSharedPtrT<IZqMutex> m_idleLock;
    ZqSharedPtrT<IZqMutex> m_pendingLock;
    ZqSharedPtrT<IZqSemaphore> m_gate;
    std::shared_ptr<NotifyFwd> m_forwarder;
    std::shared_ptr<QueueThread<NotifyFwd, std::queue<tagTPAsynNotify>>> m_notifications;
    int m_priority = 0;
    std::uint32_t m_minimum = 0;
    std::uint32_t m_maximum = 0;
    std::uint32_t m_pendingLimit = 0;
    std::uint32_t m_idleSeconds = 0;
    std::atomic<bool> m_running{false};
    zq_cs m_spaceCs;
    zq_cond m_spaceCond;
    // Workers that outlived the grace time of a terminating Stop, kept for the destructor to join.
    std::vector<Worker> m_stragglers;
};

}  // namespace

int CreateThreadPoolObject(IZqThreadPool** out) {
    return ZqCreateObject<ZqThreadPoolImpl>(out);
}

}  // namespace qmx::tbx
