// Mutex, event, condition variable, reader-writer lock, semaphore and file objects.
#include <new>

#include "framework/ZqPlatform.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/ZqHostObjects.h"

namespace qmx::tbx {

namespace {

// Wraps the platform layer's synchronisation and file primitives in shared objects, which the
// creation functions at the end hand out. Destructors release the primitives, so an object must
// outlive its waiters and lock holders. Waits return a wait code, not an error code. An event is
// initialised by its creation function, but a reader-writer lock needs a call to Init before its
// first use. File objects use the mutex made here to keep transfers apart.
class ZqMutexImpl : public ZqSharedObjectImplT<IZqMutex> {
public:
    explicit ZqMutexImpl(bool flag) {
        zq_cs_attr attr{};
        zq_cs_attr_init(&attr, flag ? 1 : 0);  // every mutex is re-entrant
        zq_cs_init(&m_cs, &attr);
        // The attributes are needed only while the lock is being initialised.
        zq_cs_attr_destroy(&attr);
    }
    ~ZqMutexImpl() override { zq_cs_delete(&m_cs); }

    int Lock() override { return zq_cs_enter(&m_cs); }
    int TryLock() override { return zq_cs_try_enter(&m_cs); }
    int Unlock() override { return zq_cs_leave(&m_cs); }
    // The pointer leads into this object, so it is valid only while the mutex object lives.
    void* NativeHandle() override { return &m_cs; }

private:
    zq_cs m_cs;
};

class ZqEventImpl : public ZqSharedObjectImplT<IZqEvent>, public ZqEventImplOper {
public:
    ~ZqEventImpl() override { zq_event_destroy(m_event); }

    // Kept apart from construction so that a failure can be returned as a code. A second call is
    // refused, because it would overwrite the event already held.
    int Init(bool manualReset, bool initiallySet) override {
        if (m_event != nullptr) return kZqErrInvalidArg;
        return zq_event_create(manualReset, initiallySet, &m_event) == 0 ? 0 : kZqErrSystem;
    }
    int Set() override { return zq_event_set(m_event) == 0 ? 0 : kZqErrSystem; }
    int Reset() override { return zq_event_reset(m_event) == 0 ? 0 : kZqErrSystem; }
    int Wait(std::uint32_t timeoutMs) override {
        // Preset to failure, so a wait that returns without writing a code is not taken for a
        // signal.
        int waitCode = kZqWaitFailed;
        zq_event_wait(m_event, timeoutMs, &waitCode);
        return waitCode;
    }

private:
    zq_event* m_event = nullptr;
};

// Sleeps until the caller's predicate holds. The predicate is a bare pointer that is not owned and
// must outlive this object. Both Check and OnWaitResult run with m_cs held, so they should be
// short.
class ZqCondVarImpl : public ZqSharedObjectImplT<IZqCondVar> {
public:
    explicit ZqCondVarImpl(IZqCondVarPredicate* predicate) : m_predicate(predicate) {
        zq_cond_init(&m_cond);
        zq_cs_init(&m_cs, nullptr);
    }
    ~ZqCondVarImpl() override {
        zq_cond_destroy(&m_cond);
        zq_cs_delete(&m_cs);
    }

    // Taken under the waiters' lock, so a notification cannot fall between a
    // waiter's Check and its sleep.
    int Notify(bool all) override {
        zq_cs_enter(&m_cs);
        all ? zq_cond_broadcast(&m_cond) : zq_cond_signal(&m_cond);
        zq_cs_leave(&m_cs);
        return 0;
    }

    int Wait(std::uint32_t timeoutMs) override {
        if (m_predicate == nullptr) return kZqWaitFailed;
        zq_cs_enter(&m_cs);
        int result = kZqWaitSignalled;
        // Check comes first, so a condition that already holds returns signalled without a sleep,
        // even with a timeout of 0. Each wake leads back to Check, since another waiter may have
        // used up what was signalled.
        while (!m_predicate->Check()) {
            int waitCode = kZqWaitFailed;
            // timeoutMs applies to each sleep, not to the whole call. With 100, a waiter woken
            // after 80 whose Check still fails may sleep up to 100 more.
            zq_cond_wait(&m_cond, &m_cs, timeoutMs, &waitCode);
            if (waitCode != kZqWaitSignalled) {
                result = waitCode == kZqWaitTimeout ? kZqWaitTimeout : kZqWaitFailed;
                break;
            }
        }
        // Reported before the lock is left, so the predicate can update its state before another
        // waiter runs Check.
        m_predicate->OnWaitResult(result);
        zq_cs_leave(&m_cs);
        return result;
    }

private:
    zq_cond m_cond;
    IZqCondVarPredicate* const m_predicate;
    zq_cs m_cs;
};

class ZqRWLockImpl : public ZqSharedObjectImplT<IZqRWLock> {
public:
    ~ZqRWLockImpl() override {
        // CreateRWLockObject does not call Init, so a lock may be dropped that was never set up.
        if (m_initialised) zq_srw_destroy(&m_lock);
    }
    int Init() override {
        // A repeated Init changes nothing, which keeps a lock already in use from being set up
        // again.
        if (m_initialised) return 0;
        zq_srw_init(&m_lock);
        m_initialised = true;
        return 0;
    }
    int LockShared() override { return zq_srw_lock_shared(&m_lock); }
    int LockExclusive() override { return zq_srw_lock_exclusive(&m_lock); }
    int UnlockShared() override { return zq_srw_unlock_shared(&m_lock); }
    int UnlockExclusive() override { return zq_srw_unlock_exclusive(&m_lock); }

private:
    zq_srw m_lock{};
    bool m_initialised = false;
};

class ZqSemaphoreImpl : public ZqSharedObjectImplT<IZqSemaphore> {
public:
    explicit ZqSemaphoreImpl(int count) { zq_sem_create(&m_sem, count); }
    ~ZqSemaphoreImpl() override {
        // m_sem stays null unless zq_sem_create has filled it in.
        if (m_sem != nullptr) zq_sem_close(&m_sem);
    }
    int ReleaseCount() override {
        zq_sem_release(&m_sem);  // beyond the maximum: ignored
        return 0;
    }
    int Wait(std::uint32_t timeoutMs) override {
        int waitCode = kZqWaitFailed;
        zq_sem_wait(&m_sem, timeoutMs, &waitCode);
        return waitCode;
    }

private:
    zq_sem* m_sem = nullptr;
};

class ZqFileImpl : public ZqSharedObjectImplT<IZqFile> {
public:
    ZqFileImpl() { CreateMutexObject(false, &m_lock); }
    ~ZqFileImpl() override { Close(); }

    int Open(const char* path, bool create, bool read, bool write) override {
        // An object holds one file at a time: Close must come before another Open. A null path, a
        // file already open and a failure of the platform call all return kZqErrInvalidArg.
        if (path == nullptr || m_file != kZqNoFile) return kZqErrInvalidArg;
        zq_file file = kZqNoFile;
        if (zq_file_open(path, create, read, write, &file) != 0) return kZqErrInvalidArg;
        m_file = file;
        return 0;
    }

    void Close() override {
        if (m_file == kZqNoFile) return;
        zq_file_close(m_file);
        // Makes a second Close harmless, including the one from the destructor, and lets the
        // object be opened again.
        m_file = kZqNoFile;
    }

    int Read(void* buffer, std::uint32_t length, std::uint32_t* transferred, bool all) override {
        return Transfer(
            static_cast<unsigned char*>(buffer), length, transferred, all,
            [](zq_file f, unsigned char* p, std::uint32_t n) { return zq_file_read(f, p, n); });
    }

    int Write(const void* buffer, std::uint32_t length, std::uint32_t* transferred,
              bool all) override {
        return Transfer(static_cast<const unsigned char*>(buffer), length, transferred, all,
                        [](zq_file f, const unsigned char* p, std::uint32_t n) {
                            return zq_file_write(f, p, n);
                        });
    }

    int Flush() override {
        if (m_file == kZqNoFile) return kZqErrInvalidArg;
        // The flush and seek calls answer true on success, unlike the event calls above, where 0
        // means success.
        return zq_file_flush(m_file) ? 0 : kZqErrSystem;
    }
    int SeekToBegin() override {
        if (m_file == kZqNoFile) return kZqErrInvalidArg;
        return zq_file_seek_begin(m_file) ? 0 : kZqErrSystem;
    }
    int SeekToEnd() override {
        if (m_file == kZqNoFile) return kZqErrInvalidArg;
        return zq_file_seek_end(m_file) ? 0 : kZqErrSystem;
    }

private:
    // Common loop of Read and Write. With all set it repeats until length bytes have moved or a
    // move returns 0; otherwise it makes one move. For a length of 10 and moves of 4, 4 and 0,
    // total ends at 8.
    template <typename Byte, typename Move>
    int Transfer(Byte* buffer, std::uint32_t length, std::uint32_t* transferred, bool all,
                 Move move) {
        if (m_file == kZqNoFile || buffer == nullptr || m_lock.IsNull()) return kZqErrInvalidArg;
        // Held over the whole loop, so the parts of one transfer are not mixed with another Read
        // or Write on this object.
        m_lock->Lock();
        std::uint32_t total = 0;
        while (total < length) {
            const std::uint32_t n = move(m_file, buffer + total, length - total);
            if (n == 0) break;
            total += n;
            if (!all) break;
        }
        m_lock->Unlock();
        if (transferred != nullptr) *transferred = total;
        // A short transfer also returns 0, so callers that need the full length must compare
        // transferred with it. The error return above leaves transferred unwritten.
        return 0;
    }

    zq_file m_file = kZqNoFile;
    ZqSharedPtrT<IZqMutex> m_lock;
};

}  // namespace

int CreateMutexObject(bool flag, IZqMutex** out) {
    return ZqCreateObject<ZqMutexImpl>(out, flag);
}

int CreateFileObject(IZqFile** out) {
    return ZqCreateObject<ZqFileImpl>(out);
}

int CreateEventObject(bool manualReset, bool initiallySet, IZqEvent** out) {
    ZqSharedPtrT<IZqEvent> event;
    if (const int rc = ZqCreateObject<ZqEventImpl>(static_cast<IZqEvent**>(&event)); rc != 0) {
        return rc;
    }
    // Init is reached through ZqEventImplOper, the implementation's second base, so the pointer is
    // cast across to it.
    auto* oper = dynamic_cast<ZqEventImplOper*>(event.Get());
    if (oper == nullptr) return kZqErrWrongKind;
    if (const int rc = oper->Init(manualReset, initiallySet); rc != 0) return rc;
    // Handed out only after Init has succeeded; on the earlier returns event drops the object and
    // *out is not written.
    return event.CopyTo(out);
}

int CreateCondVarObject(IZqCondVarPredicate* predicate, IZqCondVar** out) {
    return ZqCreateObject<ZqCondVarImpl>(out, predicate);
}

int CreateRWLockObject(IZqRWLock** out) {
    return ZqCreateObject<ZqRWLockImpl>(out);
}

int CreateSemaphoreObject(int count, IZqSemaphore** out) {
    return ZqCreateObject<ZqSemaphoreImpl>(out, count);
}

}  // namespace qmx::tbx
