#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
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

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

std::mutex g_observersLock;
std::vector<ClockObserver*>& Observers() {
    static std::vector<ClockObserver*> observers;
    return observers;
}

}  // namespace

Clock& CurrentClock() {
    return *g_clock.load(std::memory_order_acquire);
}

Clock* SetClock(Clock* clock) {
    Clock* previous = g_clock.exchange(clock ? clock : &g_systemClock, std::memory_order_acq_rel);
    NotifyClockMoved();
    return previous == &g_systemClock ? nullptr : previous;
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
