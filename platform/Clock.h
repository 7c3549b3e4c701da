#pragma once
#include <chrono>
#include <cstdint>

namespace vexa::platform {

// Source of elapsed and calendar time. Everything that measures intervals or
// reads the date goes through the current clock, so tests can replace it.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock; only differences are meaningful.
    virtual std::uint64_t SteadyMilliseconds() = 0;
    // Wall-clock time.
    virtual std::chrono::system_clock::time_point Now() = 0;
};

// The clock in use; the system clock unless a test installed another.
Clock& CurrentClock();

// Installs `clock` (not owned) and returns the previous one; nullptr restores
// the system clock. Tests install a clock before starting threads that read it.
Clock* SetClock(Clock* clock);

// Milliseconds of the current steady clock, wrapping at 32 bits.
std::uint32_t GetTickCount();

// Told when the time jumps: a clock was installed, or a test moved its clock on. Waits that
// sleep until a time on the clock (timers of an event loop) look at it again; nothing else
// wakes them early.
class ClockObserver {
public:
    virtual void OnClockMoved() = 0;

protected:
    ~ClockObserver() = default;
};

// Observers are called on the thread that moved the clock, under a lock that Add and Remove
// also take: OnClockMoved must be short and must not add or remove observers. Once Remove
// returns, the observer is not called again.
void AddClockObserver(ClockObserver* observer);
void RemoveClockObserver(ClockObserver* observer);
// A clock that jumps calls this after each move.
void NotifyClockMoved();

}  // namespace vexa::platform
