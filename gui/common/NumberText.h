#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SystemTime.h"

// Numbers, switches and time stamps as text.
namespace dorvane::vexa::frontend {

using OptionalInt = std::optional<std::int32_t>;
using OptionalDouble = std::optional<double>;

std::wstring FormatInt(int value);
// Six decimals ("%f").
std::wstring FormatDouble(double value);

// Base 10; set only when the text is not null, not empty and consumed to its end. Leading
// white space and a sign are accepted; anything after the digits, a blank too, is not.
OptionalInt ParseOptionalInt(const wchar_t* text);
OptionalInt ParseOptionalInt(const std::wstring& text);
// The parsed value, or `fallback` when the text does not parse.
OptionalInt ParseIntOr(const wchar_t* text, int fallback);
// The same rule for decimal numbers (C locale).
OptionalDouble ParseOptionalDouble(const wchar_t* text);
OptionalDouble ParseOptionalDouble(const std::wstring& text);
// True for "true" or "yes" in any letter case; false for null and everything else.
bool ParseBool(const wchar_t* text);

using SYSTEMTIME = ::vexa::platform::SYSTEMTIME;
// The local time of the current clock (platform/Clock.h).
using ::vexa::platform::GetLocalTime;
// "YYYY-MM-DD hh:mm:ss".
std::wstring FormatSystemTime(const SYSTEMTIME& time);

}  // namespace dorvane::vexa::frontend
