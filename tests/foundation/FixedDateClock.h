#pragma once
// The program's clock standing at a local date and time for the scope: the wall clock reads
// that moment, the steady clock 0.

#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/Clock.h"

namespace vexa_test {

// A local date and time as the wall clock gives it (daylight saving as the zone has it then).
inline std::chrono::system_clock::time_point LocalTimePoint(int year, int month, int day,
                                                            int hour = 12, int minute = 0,
                                                            int second = 0) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

class FixedDateClock : public vexa::platform::Clock {
public:
    FixedDateClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
        : now_(LocalTimePoint(year, month, day, hour, minute, second)),
          previous_(vexa::platform::SetClock(this)) {}
    ~FixedDateClock() override { vexa::platform::SetClock(previous_); }
    FixedDateClock(const FixedDateClock&) = delete;
    FixedDateClock& operator=(const FixedDateClock&) = delete;

    std::uint64_t SteadyMilliseconds() override { return 0; }
    std::chrono::system_clock::time_point Now() override { return now_; }

private:
    std::chrono::system_clock::time_point now_;
    vexa::platform::Clock* previous_;
};

}  // namespace vexa_test
