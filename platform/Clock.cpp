#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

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

std::mutex g_observersLock;
std::vector<ClockObserver*>& Observers() {
    static std::vector<ClockObserver*> observers;
    return observers;
}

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
    Observers().push_back(observer);
}

void RemoveClockObserver(ClockObserver* observer) {
    std::lock_guard<std::mutex> guard(g_observersLock);
    std::erase(Observers(), observer);
}

void NotifyClockMoved() {
    std::lock_guard<std::mutex> guard(g_observersLock);
    for (ClockObserver* observer : Observers()) observer->OnClockMoved();
}

std::uint32_t GetTickCount() {
    return static_cast<std::uint32_t>(CurrentClock().SteadyMilliseconds());
}

}  // namespace vexa::platform
