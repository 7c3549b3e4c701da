#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

namespace vexa::platform {
namespace {

class SystemClock final : public Clock {
public:
    std::uint64_t SteadyMilliseconds() override {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now();
    }
};

// Never destroyed: code run by other statics' destructors at exit (a library's session closing
// its link) still reads the clock.
alignas(SystemClock) unsigned char g_systemClockStorage[sizeof(SystemClock)];

SystemClock& TheSystemClock() {
    static SystemClock* clock = new (g_systemClockStorage) SystemClock();
    return *clock;
}

// Null: the system clock.
std::atomic<Clock*> g_clock{nullptr};

// Plain static storage with no destructor: an IO manager closed by a static destructor at exit
// still leaves this list. Observers are IO managers, a handful at a time.
constexpr std::size_t kMaxObservers = 256;
std::mutex g_observersLock;
ClockObserver* g_observers[kMaxObservers];
std::size_t g_observerCount = 0;

}  // namespace

Clock& CurrentClock() {
    Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : TheSystemClock();
}

Clock* SetClock(Clock* clock) {
    Clock* previous = g_clock.exchange(clock, std::memory_order_acq_rel);
    NotifyClockMoved();
    return previous;
}

void AddClockObserver(ClockObserver* observer) {
    std::lock_guard<std::mutex> guard(g_observersLock);
    // A manager past the limit is only not woken early; its timers still fire when it next runs.
    if (g_observerCount < kMaxObservers) g_observers[g_observerCount++] = observer;
}

void RemoveClockObserver(ClockObserver* observer) {
    std::lock_guard<std::mutex> guard(g_observersLock);
    auto* end = std::remove(g_observers, g_observers + g_observerCount, observer);
    g_observerCount = static_cast<std::size_t>(end - g_observers);
}

void NotifyClockMoved() {
    std::lock_guard<std::mutex> guard(g_observersLock);
    for (std::size_t i = 0; i < g_observerCount; ++i) g_observers[i]->OnClockMoved();
}

std::uint32_t GetTickCount() {
    return static_cast<std::uint32_t>(CurrentClock().SteadyMilliseconds());
}

}  // namespace vexa::platform
