#pragma once
// Synchronisation and file objects handed out by the foundation. Time-outs are
// milliseconds (kZqInfinite for none); waits answer 0 signalled, 128 abandoned,
// 258 timed out or -1 failed.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx::tbx {

// A re-entrant mutex.
class QMX_INTERFACE IZqMutex : public ISharedObject {
public:
    virtual int Lock() = 0;
    // kZqErrSystem when another thread holds it; the holder may enter again.
    virtual int TryLock() = 0;
    virtual int Unlock() = 0;
    virtual void* NativeHandle() = 0;

protected:
    ~IZqMutex() = default;
};

class QMX_INTERFACE IZqEvent : public ISharedObject {
public:
    virtual int Set() = 0;
    virtual int Reset() = 0;
    // A wait code; an automatic-reset event lets one waiter through per Set.
    virtual int Wait(std::uint32_t timeoutMs) = 0;

protected:
    ~IZqEvent() = default;
};

// The second base of the event implementation, reached by dynamic_cast.
class QMX_INTERFACE ZqEventImplOper {
public:
    virtual int Init(bool manualReset, bool initiallySet) = 0;

protected:
    virtual ~ZqEventImplOper() = default;
};

// What a condition-variable waiter waits for; both run on the waiting thread
// with the condition variable's own lock held.
class QMX_INTERFACE IZqCondVarPredicate {
public:
    virtual bool Check() = 0;
    virtual void OnWaitResult(int waitCode) = 0;

protected:
    ~IZqCondVarPredicate() = default;
};

class QMX_INTERFACE IZqCondVar : public ISharedObject {
public:
    // Wakes every waiter when all is true, else one.
    virtual int Notify(bool all) = 0;
    // 0 once the predicate holds, 258 when a sleep timed out, -1 when one failed.
    virtual int Wait(std::uint32_t timeoutMs) = 0;

protected:
    ~IZqCondVar() = default;
};

// A reader-writer lock, not re-entrant; the owner calls Init once first.
class QMX_INTERFACE IZqRWLock : public ISharedObject {
public:
    virtual int Init() = 0;
    virtual int LockShared() = 0;
    virtual int LockExclusive() = 0;
    virtual int UnlockShared() = 0;
    virtual int UnlockExclusive() = 0;

protected:
    ~IZqRWLock() = default;
};

// A counting semaphore whose initial count is also its maximum.
class QMX_INTERFACE IZqSemaphore : public ISharedObject {
public:
    // Gives one count back; one beyond the maximum is ignored. (Named apart
    // from ISharedObject::Release, which drops a reference.)
    virtual int ReleaseCount() = 0;
    virtual int Wait(std::uint32_t timeoutMs) = 0;

protected:
    ~IZqSemaphore() = default;
};

class QMX_INTERFACE IZqFile : public ISharedObject {
public:
    // Any failure is kZqErrInvalidArg; neither read nor write is a failure.
    virtual int Open(const char* path, bool create, bool read, bool write) = 0;
    virtual void Close() = 0;
    // With all, repeats until length bytes moved or a transfer moves nothing;
    // without, one transfer. The end of the file is not an error.
    virtual int Read(void* buffer, std::uint32_t length, std::uint32_t* transferred, bool all) = 0;
    virtual int Write(const void* buffer, std::uint32_t length, std::uint32_t* transferred,
                      bool all) = 0;
    virtual int Flush() = 0;
    virtual int SeekToBegin() = 0;
    virtual int SeekToEnd() = 0;

protected:
    ~IZqFile() = default;
};

}  // namespace qmx::tbx
