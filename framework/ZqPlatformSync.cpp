// Critical sections, condition variables, events, semaphores, reader-writer
// locks, threads and processor counts.
#include <dirent.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "framework/ZqPlatform.h"
#include "framework/ZqPlatformInternal.h"
#include "framework/ZqResult.h"

using zq_detail::SetLastError;
using zq_detail::Win32FromErrno;

namespace {

// Absolute CLOCK_MONOTONIC deadline `ms` milliseconds from now.
timespec DeadlineAfter(std::uint32_t ms) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    // With ms = 1500 and a clock at 10 s and 700000000 ns, the sums are 11 s and 1200000000 ns,
    // which the carry below turns into 12 s and 200000000 ns. The carry is needed because
    // pthread_cond_timedwait rejects a nanosecond field of 1000000000 or more.
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// Condition variables measure against CLOCK_REALTIME by default. DeadlineAfter reads the monotonic
// clock, so the condition must use that clock too, or timed waits would end at the wrong moment.
void InitMonotonicCond(pthread_cond_t* cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

// Waits on `cond` (with `mutex` held) until `ready()` or the time-out.
// Returns the wait code: signalled or timed out.
template <typename Ready>
int WaitUntil(pthread_cond_t* cond, pthread_mutex_t* mutex, std::uint32_t timeoutMs, Ready ready) {
    // The deadline is absolute and fixed before the loop, so spurious wake-ups do not lengthen the
    // wait. An infinite wait does not use it.
    const timespec deadline = DeadlineAfter(timeoutMs == kZqInfinite ? 0 : timeoutMs);
    while (!ready()) {
        const int rc = timeoutMs == kZqInfinite ? pthread_cond_wait(cond, mutex)
                                                : pthread_cond_timedwait(cond, mutex, &deadline);
        // The state may have changed while the mutex was being taken back, so it is tested once
        // more before a time-out is reported. A time-out of 0 therefore works as a poll.
        if (rc == ETIMEDOUT && !ready()) return kZqWaitTimeout;
    }
    return kZqWaitSignalled;
}

// A counter guarded by a mutex and a condition: the state of events and semaphores.
struct Waitable {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    Waitable() {
        pthread_mutex_init(&mutex, nullptr);
        InitMonotonicCond(&cond);
    }
    ~Waitable() {
        pthread_cond_destroy(&cond);
        pthread_mutex_destroy(&mutex);
    }
    // A pthread mutex or condition must not be used through a copy, so its holder cannot be copied
    // either.
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;
};

// Win32 priorities by level, and the nice value standing for each.
struct PriorityMapping {
    int level;
    int win32;
    int nice;
};

constexpr PriorityMapping kPriorities[] = {
    {kZqPriorityIdle, -15, 19},      {kZqPriorityLowest, -2, 10},
    {kZqPriorityBelowNormal, -1, 5}, {kZqPriorityAboveNormal, 1, -5},
    {kZqPriorityHighest, 2, -10},    {kZqPriorityTimeCritical, 15, -20},
};

// A level missing from the table yields 0, which ThreadStart takes as nothing to apply.
int NiceForLevel(int level) {
    for (const PriorityMapping& p : kPriorities) {
        if (p.level == level) return p.nice;
    }
    return 0;
}

int ApplyNice(unsigned tid, int nice) {
    // On Linux, PRIO_PROCESS with a thread id changes that thread alone. Negative nice values
    // normally need a privilege, so this call can fail for the levels above normal.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0) {
        return Win32FromErrno(errno);
    }
    return 0;
}

}  // namespace

struct zq_event {
    Waitable state;
    bool manualReset = false;
    bool signalled = false;
};

struct zq_sem {
    Waitable state;
    int count = 0;
    int maximum = 0;
};

// Record shared by creator and thread. zq_thread_create fills in routine, arg and nice before the
// start, the new thread writes tid and then posts started, and zq_thread_join frees the record.
struct zq_thread {
    pthread_t thread{};
    zq_thread_routine routine = nullptr;
    void* arg = nullptr;
    int nice = 0;
    std::atomic<unsigned> tid{0};
    sem_t started;
};

// Critical sections.

int zq_cs_attr_init(zq_cs_attr* attr, int flag) {
    return 0;
}

int zq_cs_attr_destroy(zq_cs_attr* attr) {
    return 0;
}

// The attributes are ignored: a section can be re-entered by its holder in any case, through owner
// and recursion kept on top of a plain mutex. Owner 0 means that nobody holds it.
int zq_cs_init(zq_cs* cs, const zq_cs_attr* attr) {
    pthread_mutex_init(&cs->mutex, nullptr);
    cs->owner.store(0, std::memory_order_relaxed);
    cs->recursion = 0;
    return 0;
}

int zq_cs_enter(zq_cs* cs) {
    const unsigned self = zq_thread_self();
    // Relaxed order is enough, because a thread's id is stored and cleared by that thread alone. A
    // match means it is the holder; any other value, even an outdated one, just leads to the
    // mutex.
    if (cs->owner.load(std::memory_order_relaxed) == self) {
        ++cs->recursion;
        return 0;
    }
    pthread_mutex_lock(&cs->mutex);
    cs->owner.store(self, std::memory_order_relaxed);
    cs->recursion = 1;
    return 0;
}

// Like zq_cs_enter, but a section held by another thread gives kZqErrSystem instead of blocking.
// Each success, nested ones included, needs its own zq_cs_leave.
int zq_cs_try_enter(zq_cs* cs) {
    const unsigned self = zq_thread_self();
    if (cs->owner.load(std::memory_order_relaxed) == self) {
        ++cs->recursion;
        return 0;
    }
    if (pthread_mutex_trylock(&cs->mutex) != 0) return qmx::kZqErrSystem;
    cs->owner.store(self, std::memory_order_relaxed);
    cs->recursion = 1;
    return 0;
}

int zq_cs_leave(zq_cs* cs) {
    // Only the holder may leave; anything else would corrupt the lock.
    if (cs->owner.load(std::memory_order_relaxed) != zq_thread_self()) return 0;
    if (--cs->recursion == 0) {
        // The owner is cleared while the mutex is still held. After the unlock another thread may
        // already have stored its id, and a late 0 would wipe it out.
        cs->owner.store(0, std::memory_order_relaxed);
        pthread_mutex_unlock(&cs->mutex);
    }
    return 0;
}

int zq_cs_delete(zq_cs* cs) {
    pthread_mutex_destroy(&cs->mutex);
    return 0;
}

// Condition variables.

int zq_cond_init(zq_cond* cond) {
    if (cond == nullptr) return qmx::kZqErrInvalidArg;
    InitMonotonicCond(&cond->cond);
    return 0;
}

void zq_cond_destroy(zq_cond* cond) {}

int zq_cond_signal(zq_cond* cond) {
    if (cond == nullptr) return qmx::kZqErrInvalidArg;
    pthread_cond_signal(&cond->cond);
    return 0;
}

int zq_cond_broadcast(zq_cond* cond) {
    if (cond == nullptr) return qmx::kZqErrInvalidArg;
    pthread_cond_broadcast(&cond->cond);
    return 0;
}

// The caller must hold the section. A spurious wake-up is also reported as kZqWaitSignalled, so
// callers must test their condition again after each return. Unlike the event and semaphore waits,
// a time-out gives a nonzero return value as well as a wait code.
int zq_cond_wait(zq_cond* cond, zq_cs* cs, std::uint32_t timeoutMs, int* waitCode) {
    if (cond == nullptr || cs == nullptr || waitCode == nullptr) return qmx::kZqErrInvalidArg;
    // The wait releases the section whatever its depth and restores it after.
    const unsigned self = cs->owner.load(std::memory_order_relaxed);
    // The mutex is locked once however deep the nesting, so the pthread wait frees it fully. Other
    // holders overwrite recursion meanwhile: a caller at depth 3 keeps the 3 here and gets it back
    // after the wait.
    const int depth = cs->recursion;
    cs->recursion = 0;
    cs->owner.store(0, std::memory_order_relaxed);
    int rc;
    if (timeoutMs == kZqInfinite) {
        rc = pthread_cond_wait(&cond->cond, &cs->mutex);
    } else {
        const timespec deadline = DeadlineAfter(timeoutMs);
        rc = pthread_cond_timedwait(&cond->cond, &cs->mutex, &deadline);
    }
    // The pthread wait holds the mutex again when it returns, after a time-out too, so owner and
    // recursion can be written here.
    cs->owner.store(self, std::memory_order_relaxed);
    cs->recursion = depth;
    if (rc == 0) {
        *waitCode = kZqWaitSignalled;
        return 0;
    }
    const int error = SetLastError(Win32FromErrno(rc));
    *waitCode = error == kZqErrorTimeout ? kZqWaitTimeout : kZqWaitFailed;
    return error;
}

// Events.

int zq_event_create(bool manualReset, bool initiallySet, zq_event** out) {
    zq_set_last_error();
    zq_event* event = new (std::nothrow) zq_event;
    // On failure the out-parameter is left as it was, whereas zq_sem_create sets it to null.
    if (event == nullptr) return SetLastError(kZqErrorNotEnoughMemory);
    event->manualReset = manualReset;
    event->signalled = initiallySet;
    *out = event;
    return 0;
}

void zq_event_destroy(zq_event* event) {
    delete event;
}

int zq_event_set(zq_event* event) {
    if (event == nullptr) return SetLastError(kZqErrorInvalidHandle);
    pthread_mutex_lock(&event->state.mutex);
    event->signalled = true;
    // A manual-reset event lets all waiters pass, so all are woken. With an auto-reset event the
    // first one to get the mutex clears the flag, and the others find it false and wait on.
    pthread_cond_broadcast(&event->state.cond);
    pthread_mutex_unlock(&event->state.mutex);
    return 0;
}

int zq_event_reset(zq_event* event) {
    if (event == nullptr) return SetLastError(kZqErrorInvalidHandle);
    pthread_mutex_lock(&event->state.mutex);
    event->signalled = false;
    pthread_mutex_unlock(&event->state.mutex);
    return 0;
}

// A time-out still returns 0, so callers must look at the wait code, whose pointer may not be
// null.
int zq_event_wait(zq_event* event, std::uint32_t timeoutMs, int* waitCode) {
    if (event == nullptr) {
        *waitCode = kZqWaitFailed;
        return SetLastError(kZqErrorInvalidHandle);
    }
    pthread_mutex_lock(&event->state.mutex);
    *waitCode = WaitUntil(&event->state.cond, &event->state.mutex, timeoutMs,
                          [event] { return event->signalled; });
    // This runs under the mutex that WaitUntil held when it saw the flag, so one set releases a
    // single waiter of an auto-reset event.
    if (*waitCode == kZqWaitSignalled && !event->manualReset) event->signalled = false;
    pthread_mutex_unlock(&event->state.mutex);
    return 0;
}

// Reader-writer locks: writers are not starved by a stream of readers.

int zq_srw_init(zq_srw* lock) {
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    // With this kind a thread must not take the shared lock again while it holds it: a writer
    // queued in between would block the second request, and both would wait forever.
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock->lock, &attr);
    pthread_rwlockattr_destroy(&attr);
    return 0;
}

int zq_srw_destroy(zq_srw* lock) {
    return 0;
}

int zq_srw_lock_shared(zq_srw* lock) {
    pthread_rwlock_rdlock(&lock->lock);
    return 0;
}

int zq_srw_lock_exclusive(zq_srw* lock) {
    pthread_rwlock_wrlock(&lock->lock);
    return 0;
}

int zq_srw_unlock_shared(zq_srw* lock) {
    pthread_rwlock_unlock(&lock->lock);
    return 0;
}

int zq_srw_unlock_exclusive(zq_srw* lock) {
    pthread_rwlock_unlock(&lock->lock);
    return 0;
}

// Semaphores.

int zq_sem_create(zq_sem** cell, int count) {
    zq_set_last_error();
    *cell = nullptr;
    if (count <= 0) return SetLastError(kZqErrorInvalidParameter);
    zq_sem* sem = new (std::nothrow) zq_sem;
    if (sem == nullptr) return SetLastError(kZqErrorNotEnoughMemory);
    sem->count = count;
    sem->maximum = count;
    *cell = sem;
    return zq_get_last_error();
}

int zq_sem_close(zq_sem** cell) {
    // Deleting null does nothing, so a cell that was already closed may be closed again. No thread
    // may still be waiting on the semaphore.
    delete *cell;
    *cell = nullptr;
    return 0;
}

int zq_sem_wait(zq_sem** cell, std::uint32_t timeoutMs, int* waitCode) {
    zq_sem* sem = cell == nullptr ? nullptr : *cell;
    if (sem == nullptr) {
        *waitCode = kZqWaitFailed;
        return SetLastError(kZqErrorInvalidHandle);
    }
    pthread_mutex_lock(&sem->state.mutex);
    *waitCode =
        WaitUntil(&sem->state.cond, &sem->state.mutex, timeoutMs, [sem] { return sem->count > 0; });
    // Test and decrement happen under one hold of the mutex, so two waiters cannot both take the
    // last unit.
    if (*waitCode == kZqWaitSignalled) --sem->count;
    pthread_mutex_unlock(&sem->state.mutex);
    return 0;
}

int zq_sem_release(zq_sem** cell) {
    zq_sem* sem = cell == nullptr ? nullptr : *cell;
    if (sem == nullptr) return SetLastError(kZqErrorInvalidHandle);
    pthread_mutex_lock(&sem->state.mutex);
    // A semaphore created with 2 drops to 1 after one wait. One release brings it back to 2, and a
    // further one changes nothing and reports kZqErrorTooManyPosts.
    const bool full = sem->count >= sem->maximum;
    if (!full) {
        ++sem->count;
        // One added unit can let only one waiter through, so waking one is enough.
        pthread_cond_signal(&sem->state.cond);
    }
    pthread_mutex_unlock(&sem->state.mutex);
    return full ? SetLastError(kZqErrorTooManyPosts) : 0;
}

// Threads.

namespace {

void* ThreadStart(void* param) {
    zq_thread* thread = static_cast<zq_thread*>(param);
    const unsigned tid = zq_thread_self();
    // Stored before the post below, so zq_thread_create reads a valid id once its wait on started
    // ends.
    thread->tid.store(tid);
    // Best effort: a priority the system refuses leaves the thread at normal.
    if (thread->nice != 0) ApplyNice(tid, thread->nice);
    zq_thread_routine routine = thread->routine;
    void* arg = thread->arg;
    sem_post(&thread->started);
    routine(arg);
    return nullptr;
}

}  // namespace

// On success the caller owns the record until zq_thread_join frees it. The out-parameter is
// written only after the thread has started, so the routine cannot count on finding it set and
// should get its data through arg.
int zq_thread_create(zq_thread** out, std::size_t stackSize, int priority,
                     zq_thread_routine routine, void* arg, unsigned* threadId) {
    zq_set_last_error();
    zq_thread* thread = new (std::nothrow) zq_thread;
    if (thread == nullptr) return SetLastError(kZqErrorNotEnoughMemory);
    thread->routine = routine;
    thread->arg = arg;
    thread->nice = NiceForLevel(priority);
    sem_init(&thread->started, 0, 0);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0) {
        // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so smaller requests are
        // raised to it. A size of 0 keeps the system default.
        pthread_attr_setstacksize(&attr, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
    }
    const int rc = pthread_create(&thread->thread, &attr, ThreadStart, thread);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        sem_destroy(&thread->started);
        delete thread;
        return SetLastError(rc == EAGAIN ? kZqErrorNotEnoughMemory : Win32FromErrno(rc));
    }
    // The id is known once the thread runs; its routine may already be going.
    while (sem_wait(&thread->started) != 0 && errno == EINTR) {
    }
    *out = thread;
    if (threadId != nullptr) *threadId = thread->tid.load();
    return 0;
}

int zq_thread_join(zq_thread* thread) {
    zq_set_last_error();
    // The join comes before the clean-up because the running thread uses the record. If it fails,
    // the record stays allocated and the handle remains valid.
    const int rc = pthread_join(thread->thread, nullptr);
    if (rc != 0) return SetLastError(Win32FromErrno(rc));
    sem_destroy(&thread->started);
    delete thread;
    return zq_get_last_error();
}

int zq_thread_set_priority(zq_thread* thread, int priority) {
    zq_set_last_error();
    return SetLastError(ApplyNice(thread->tid.load(), NiceForLevel(priority)));
}

unsigned zq_thread_self() {
    // The kernel is asked once per thread and the answer is kept. Thread ids are never 0, which
    // lets critical sections use 0 for no owner.
    thread_local const unsigned tid = static_cast<unsigned>(syscall(SYS_gettid));
    return tid;
}

int zq_thread_terminate(zq_thread* thread) {
    return SetLastError(kZqErrorCallNotImplemented);
}

void zq_sleep(std::uint32_t milliseconds) {
    timespec t{static_cast<time_t>(milliseconds / 1000),
               static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the remaining time back into t, so the
    // loop sleeps only the rest.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Processors.

namespace {

// The results below are written inside call_once and read after it, so they need no lock. A failed
// count is remembered too and not tried again.
std::once_flag g_processorOnce;
bool g_processorKnown = false;
int g_logical = 0;
int g_cores = 0;

bool ReadInt(const std::string& path, long* value) {
    FILE* f = std::fopen(path.c_str(), "re");
    // The value stays untouched when the file is missing, which CountProcessors relies on for its
    // default of online.
    if (f == nullptr) return false;
    const bool ok = std::fscanf(f, "%ld", value) == 1;
    std::fclose(f);
    return ok;
}

// Logical processors online and distinct (package, core) pairs among them.
bool CountProcessors(int* logical, int* cores) {
    DIR* dir = opendir("/sys/devices/system/cpu");
    if (dir == nullptr) return false;
    std::set<std::pair<long, long>> coreIds;
    int cpus = 0;
    while (const dirent* entry = readdir(dir)) {
        int index = 0;
        char tail = 0;
        // Exactly one conversion must succeed: "cpu3" gives 1 and is kept, "cpufreq" gives 0, and
        // "cpu3x" gives 2 because of the trailing character.
        if (std::sscanf(entry->d_name, "cpu%d%c", &index, &tail) != 1) continue;
        const std::string base = std::string("/sys/devices/system/cpu/") + entry->d_name;
        // Some processors, often cpu0, have no online file; they count as online.
        long online = 1;
        if (ReadInt(base + "/online", &online) && online == 0) continue;
        long package = 0;
        long core = 0;
        if (!ReadInt(base + "/topology/physical_package_id", &package) ||
            !ReadInt(base + "/topology/core_id", &core)) {
            continue;
        }
        ++cpus;
        // Core ids can repeat in different packages, so the pair is the key. Eight processors
        // sharing four cores in pairs give cpus = 8 and a set of 4.
        coreIds.emplace(package, core);
    }
    closedir(dir);
    if (cpus == 0) return false;
    *logical = cpus;
    *cores = static_cast<int>(coreIds.size());
    return true;
}

}  // namespace

bool zq_logical_processor_count(int* logicalProcessors, int* processorCores) {
    std::call_once(g_processorOnce,
                   [] { g_processorKnown = CountProcessors(&g_logical, &g_cores); });
    if (!g_processorKnown) return false;
    *logicalProcessors = g_logical;
    *processorCores = g_cores;
    return true;
}

// Always succeeds: without usable topology data it falls back to sysconf, with at least 1
// processor, and reports 1 core.
bool zq_get_system_info(int* logicalProcessors, int* processorCores) {
    if (zq_logical_processor_count(logicalProcessors, processorCores)) return true;
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    *logicalProcessors = n > 0 ? static_cast<int>(n) : 1;
    *processorCores = 1;
    return true;
}
