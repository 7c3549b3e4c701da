#pragma once
// Counter, broadcaster, keyed lock, thread, timer and thread pool objects
// handed out by the foundation.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx::tbx {

class QMX_INTERFACE IZqIncInteger : public ISharedObject {
public:
    virtual int Increment() = 0;
    // Stores the value and answers what an interlocked read then sees.
    virtual int Set(int value) = 0;
    // Always -1.
    virtual int Query() = 0;

protected:
    ~IZqIncInteger() = default;
};

// Whatever a poster delivers; the broadcaster only holds it.
class QMX_INTERFACE IZqBroadCastArg : public ISharedObject {
protected:
    ~IZqBroadCastArg() = default;
};

class QMX_INTERFACE IZqBroadCastHandler : public ISharedObject {
public:
    // False keeps this argument from the handlers registered after this one.
    virtual bool OnBroadCast(IZqBroadCastArg* arg) = 0;
    // The broadcaster stops and forgets this handler.
    virtual void OnStop() = 0;

protected:
    ~IZqBroadCastHandler() = default;
};

// Delivers each posted argument to the handlers in registration order: on the
// poster's thread (not threaded), or on a thread of its own delivering the
// latest argument only or every argument in posting order.
class QMX_INTERFACE IZqBroadCast : public ISharedObject {
public:
    virtual int Start(bool threaded, bool latestOnly) = 0;
    virtual void Stop() = 0;
    virtual int Post(IZqBroadCastArg* arg) = 0;
    virtual int Register(IZqBroadCastHandler* handler, std::uint32_t* id) = 0;
    virtual void Unregister(std::uint32_t id) = 0;

protected:
    ~IZqBroadCast() = default;
};

// A keyed lock: Wait takes a key (blocking while another holder has it),
// Notify gives it back, from whichever thread.
class QMX_INTERFACE IZqSychronizedObject : public ISharedObject {
public:
    virtual int Wait(int key) = 0;
    virtual void Notify(int key) = 0;

protected:
    ~IZqSychronizedObject() = default;
};

class QMX_INTERFACE IZqThreadHandler {
public:
    // 0 when set-up succeeded; may store a per-thread context.
    virtual int OnThreadStart(void** context) = 0;
    virtual int Run(bool started, void* context) = 0;
    virtual void OnThreadStop(bool started, void* context) = 0;

protected:
    ~IZqThreadHandler() = default;
};

class QMX_INTERFACE IZqThread : public ISharedObject {
public:
    // priority: a level of zq_thread_create.
    virtual int Start(std::uint32_t stackSize, int priority, IZqThreadHandler* handler) = 0;
    virtual unsigned ThreadId() = 0;
    // Waits for the handler to return. There is no killing a thread here: with
    // terminate the wait is bounded, and kZqErrSystem says it did not end in
    // time (the object then joins it when destroyed).
    virtual int Stop(bool terminate) = 0;

protected:
    ~IZqThread() = default;
};

class QMX_INTERFACE IZqTimerHandler {
public:
    virtual int OnTimer(int reserved) = 0;

protected:
    ~IZqTimerHandler() = default;
};

// A timer whose expiries call the handler on a thread of the timer's own. The
// first expiry comes delay tenths of a millisecond after the thread starts,
// later ones every period milliseconds (period 0: once). Time is read from the
// injectable clock.
class QMX_INTERFACE IZqTimer : public ISharedObject {
public:
    virtual int Start(int delay, int period, bool startNow, IZqTimerHandler* handler) = 0;
    virtual bool IsActive() = 0;
    virtual int Resume() = 0;
    virtual int Stop() = 0;

protected:
    ~IZqTimer() = default;
};

class QMX_INTERFACE IZqThreadPoolTask : public ISharedObject {
public:
    // Not called by the pool: a handler's OnExecute may run the task through it.
    virtual int Execute(void* context) = 0;
    // executed: the handler ran the task successfully; false when it failed or
    // the pool dropped the task at Stop.
    virtual void OnComplete(bool executed) = 0;

protected:
    ~IZqThreadPoolTask() = default;
};

class QMX_INTERFACE IZqThreadPoolHandler {
public:
    virtual int OnThreadStart(void** context) = 0;
    virtual int OnExecute(IZqThreadPoolTask* task, bool started, void* context) = 0;
    virtual void OnThreadStop(bool started, void* context) = 0;

protected:
    ~IZqThreadPoolHandler() = default;
};

class QMX_INTERFACE IZqThreadPoolStat {
public:
    // busy = all workers - idle ones; kZqErrWrongKind when the pool is not running.
    virtual int GetStat(std::uint32_t* busy, std::uint32_t* all, std::uint32_t* pending) = 0;

protected:
    ~IZqThreadPoolStat() = default;
};

class QMX_INTERFACE IZqThreadPool : public ISharedObject {
public:
    virtual int Start(IZqThreadPoolHandler* handler, int priority, std::uint32_t initialThreads,
                      std::uint32_t minimumThreads, std::uint32_t maximumThreads,
                      std::uint32_t pendingLimit, std::uint32_t idleSeconds) = 0;
    virtual int Stop(bool terminate) = 0;
    // timeoutMs 0: no time-out.
    virtual int Post(IZqThreadPoolTask* task, std::uint32_t timeoutMs) = 0;
    // The pool's statistics interface, without an added reference.
    virtual int GetStatInterface(IZqThreadPoolStat** out) = 0;

protected:
    ~IZqThreadPool() = default;
};

}  // namespace qmx::tbx
