/*
 * Turns clock readings and broken-down times into SYSTEMTIME records and does date arithmetic by
 * way of a single count. The current-time calls share one helper that reads the clock once and
 * splits that instant into fields. Shifting a time goes record to count, adds, and goes back, so
 * month ends, leap days and the day of week come out of the calendar conversion instead of being
 * carried by hand.
 */
#include "platform/SystemTime.h"

#include <chrono>
#include <ctime>

#include "platform/Clock.h"

namespace vexa::platform {
namespace {

using namespace std::chrono;

constexpr std::uint64_t kUnitsPerMillisecond = 10000;
constexpr std::uint64_t kUnitsPerSecond = 1000 * kUnitsPerMillisecond;
constexpr std::uint64_t kUnitsPerDay = 86400 * kUnitsPerSecond;
// Day zero of the count. 1970-01-01 lies 134774 days later, which makes 116444736000000000 units.
constexpr sys_days kEpoch1601{year{1601} / January / 1};

SYSTEMTIME FromClock(bool local) {
    const system_clock::time_point now = CurrentClock().Now();
    // Rounds towards the past, so the remainder is never negative: 0.25 s before 1970 gives second
    // -1 and 750 ms.
    const auto whole = floor<seconds>(now);
    const std::time_t stamp = system_clock::to_time_t(whole);
    std::tm parts{};
    if (local) {
        localtime_r(&stamp, &parts);
    } else {
        gmtime_r(&stamp, &parts);
    }
    SYSTEMTIME out;
    SetCalendarFields(parts, out);
    out.wDayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
    out.wMilliseconds =
        static_cast<std::uint16_t>(duration_cast<milliseconds>(now - whole).count());
    return out;
}

}  // namespace

std::optional<std::uint64_t> SystemTimeToFileTime(const SYSTEMTIME& t) {
    if (t.wYear < 1601 || t.wYear > 30827 || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999) {
        return std::nullopt;
    }
    // Catches what the range test above leaves out, such as month 0 or 13 and 30 February.
    const year_month_day date{year{t.wYear}, month{t.wMonth}, day{t.wDay}};
    if (!date.ok()) return std::nullopt;
    const auto days = static_cast<std::uint64_t>((sys_days{date} - kEpoch1601).count());
    // 01:02:03.004 gives 3723004 ms.
    const std::uint64_t ms =
        ((t.wHour * 60ULL + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
    return days * kUnitsPerDay + ms * kUnitsPerMillisecond;
}

std::optional<SYSTEMTIME> FileTimeToSystemTime(std::uint64_t fileTime) {
    // The largest accepted count falls in year 30828, so the year fits its 16 bits.
    if (fileTime >= 0x8000000000000000ULL) return std::nullopt;
    const sys_days date = kEpoch1601 + days{static_cast<days::rep>(fileTime / kUnitsPerDay)};
    const year_month_day calendar{date};
    // Time within the day; units below a millisecond are dropped.
    std::uint64_t ms = fileTime % kUnitsPerDay / kUnitsPerMillisecond;
    SYSTEMTIME out;
    out.wYear = static_cast<std::uint16_t>(static_cast<int>(calendar.year()));
    out.wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(calendar.month()));
    out.wDay = static_cast<std::uint16_t>(static_cast<unsigned>(calendar.day()));
    out.wDayOfWeek = static_cast<std::uint16_t>(weekday{date}.c_encoding());
    out.wMilliseconds = static_cast<std::uint16_t>(ms % 1000);
    ms /= 1000;
    out.wSecond = static_cast<std::uint16_t>(ms % 60);
    ms /= 60;
    out.wMinute = static_cast<std::uint16_t>(ms % 60);
    out.wHour = static_cast<std::uint16_t>(ms / 60);
    return out;
}

bool AddSeconds(const SYSTEMTIME& time, std::int64_t seconds, SYSTEMTIME& out) {
    const std::optional<std::uint64_t> start = SystemTimeToFileTime(time);
    if (!start) return false;
    const std::int64_t moved =
        static_cast<std::int64_t>(*start) + seconds * static_cast<std::int64_t>(kUnitsPerSecond);
    // Signed, so a move back past 1601 shows as a negative count.
    if (moved < 0) return false;
    const std::optional<SYSTEMTIME> result =
        FileTimeToSystemTime(static_cast<std::uint64_t>(moved));
    if (!result) return false;
    out = *result;
    return true;
}

// A tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
void SetCalendarFields(const std::tm& parts, SYSTEMTIME& out) {
    out.wYear = static_cast<std::uint16_t>(parts.tm_year + 1900);
    out.wMonth = static_cast<std::uint16_t>(parts.tm_mon + 1);
    out.wDay = static_cast<std::uint16_t>(parts.tm_mday);
    out.wHour = static_cast<std::uint16_t>(parts.tm_hour);
    out.wMinute = static_cast<std::uint16_t>(parts.tm_min);
    out.wSecond = static_cast<std::uint16_t>(parts.tm_sec);
}

SYSTEMTIME GetLocalTime() {
    return FromClock(true);
}

SYSTEMTIME GetSystemTime() {
    return FromClock(false);
}

}  // namespace vexa::platform
