#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/ZqPlatform.h"

// The gateway's server-time text and calendar arithmetic on it.
namespace dorvane::vexa::api {

using SYSTEMTIME = zq_systemtime;

// "YYYY-MM-DD hh:mm:ss" at fixed positions (separators not checked); year 1970-3000, month
// 0-12, hour 0-23, minute and second 0-59. The fields go through the local time zone's
// normalisation (a day 31 of a 30-day month moves on); day of week and milliseconds of `out`
// are kept. False leaves `out` unchanged.
bool ParseServerTime(std::wstring_view text, SYSTEMTIME& out);

// Whole seconds from `b` to `a`, as an unsigned difference (a before b gives a huge value).
std::uint64_t SecondsBetween(const SYSTEMTIME& a, const SYSTEMTIME& b);

// `time` moved by `seconds`; false when the result is outside the calendar.
bool AddSeconds(const SYSTEMTIME& time, std::int64_t seconds, SYSTEMTIME& out);

// 100-ns units since 1601-01-01; empty for a field out of range.
std::optional<std::uint64_t> SystemTimeToFileTime(const SYSTEMTIME& time);
// Also sets the day of week; empty when `fileTime` is at or past 2^63.
std::optional<SYSTEMTIME> FileTimeToSystemTime(std::uint64_t fileTime);

}  // namespace dorvane::vexa::api
