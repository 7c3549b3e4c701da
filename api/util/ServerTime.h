#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/SystemTime.h"

// The gateway's server-time text and calendar arithmetic on it.
namespace dorvane::vexa::api {

using SYSTEMTIME = ::vexa::platform::SYSTEMTIME;
using ::vexa::platform::AddSeconds;
using ::vexa::platform::FileTimeToSystemTime;
using ::vexa::platform::SystemTimeToFileTime;

// "YYYY-MM-DD hh:mm:ss" at fixed positions (separators not checked); year 1970-3000, month
// 0-12, hour 0-23, minute and second 0-59. The fields go through the local time zone's
// normalisation (a day 31 of a 30-day month moves on); day of week and milliseconds of `out`
// are kept. False leaves `out` unchanged.
bool ParseServerTime(std::wstring_view text, SYSTEMTIME& out);

// Whole seconds from `b` to `a`, as an unsigned difference (a before b gives a huge value).
std::uint64_t SecondsBetween(const SYSTEMTIME& a, const SYSTEMTIME& b);

}  // namespace dorvane::vexa::api
