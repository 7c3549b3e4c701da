#pragma once
// Calendar time in the 16-byte record the Windows calls fill (eight unsigned 16-bit fields, day
// of week 0 = Sunday), and its file-time form: 100-nanosecond units since 1601-01-01.

#include <cstdint>
#include <ctime>
#include <optional>

namespace vexa::platform {

struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// Empty for a field out of range (years 1601-30827) or a day the month does not have; the day of
// week is not read.
std::optional<std::uint64_t> SystemTimeToFileTime(const SYSTEMTIME& time);
// Sets the day of week too; empty when `fileTime` is at or past 2^63.
std::optional<SYSTEMTIME> FileTimeToSystemTime(std::uint64_t fileTime);
// `time` moved by `seconds` through its file time; false (and `out` unchanged) when either
// conversion fails.
bool AddSeconds(const SYSTEMTIME& time, std::int64_t seconds, SYSTEMTIME& out);

// Year, month, day, hour, minute and second of `parts`; day of week and milliseconds are kept.
void SetCalendarFields(const std::tm& parts, SYSTEMTIME& out);

// The current clock's time (platform/Clock.h) in the local time zone, and in UTC.
SYSTEMTIME GetLocalTime();
SYSTEMTIME GetSystemTime();

}  // namespace vexa::platform
