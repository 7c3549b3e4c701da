/*
 * Cuts a date and time out of fixed text positions, normalises it in the local time zone through
 * the C library, and measures the gap between two calendar times. Fields are parsed and
 * range-checked before any calendar work. The output is written only after every step has
 * succeeded.
 */
#include "api/util/ServerTime.h"

#include <ctime>

#include "api/util/TextParse.h"

namespace dorvane::vexa::api {
namespace {

constexpr std::uint64_t kUnitsPerSecond = 10000000;

std::optional<int> Field(std::wstring_view text, std::size_t at, std::size_t length, int low,
                         int high) {
    // Tested first, as substr would otherwise throw or return a shortened field that might still
    // parse.
    if (text.size() < at + length) return std::nullopt;
    const std::optional<std::int32_t> value = ParseIntText(text.substr(at, length));
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

}  // namespace

bool ParseServerTime(std::wstring_view text, SYSTEMTIME& out) {
    const auto year = Field(text, 0, 4, 1970, 3000);
    // Month 0 becomes tm_mon -1, which mktime carries back: 2024-00-15 turns into 15 December
    // 2023.
    const auto month = Field(text, 5, 2, 0, 12);
    const auto day = Field(text, 8, 2, -9, 99);  // any two-unit number; mktime normalises it
    const auto hour = Field(text, 11, 2, 0, 23);
    const auto minute = Field(text, 14, 2, 0, 59);
    const auto second = Field(text, 17, 2, 0, 59);
    if (!year || !month || !day || !hour || !minute || !second) return false;
    std::tm calendar{};
    calendar.tm_year = *year - 1900;
    calendar.tm_mon = *month - 1;
    calendar.tm_mday = *day;
    calendar.tm_hour = *hour;
    calendar.tm_min = *minute;
    calendar.tm_sec = *second;
    // Lets mktime decide whether summer time applies; a fixed 0 would move summer times by an
    // hour.
    calendar.tm_isdst = -1;
    const std::time_t local = std::mktime(&calendar);
    std::tm normal{};
    if (local == static_cast<std::time_t>(-1) || localtime_r(&local, &normal) == nullptr) {
        return false;
    }
    ::vexa::platform::SetCalendarFields(normal, out);
    return true;
}

std::uint64_t SecondsBetween(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    // A time outside the calendar counts as 0, as a failed conversion leaves its value zeroed.
    const std::uint64_t fa = SystemTimeToFileTime(a).value_or(0);
    const std::uint64_t fb = SystemTimeToFileTime(b).value_or(0);
    return (fa - fb) / kUnitsPerSecond;
}

}  // namespace dorvane::vexa::api
