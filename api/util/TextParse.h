#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Whole-text parsers for numbers and flags that arrive as text from the gateway, the
// messaging broker and the settings files. A text parses only when it is not empty and the
// conversion consumes all of it; leading white space and a sign are accepted, as the C
// library's conversions accept them.
namespace dorvane::vexa::api {

// Base 10; values beyond the 32-bit range saturate at its limits.
std::optional<std::int32_t> ParseIntText(std::wstring_view text);
std::optional<std::int32_t> ParseIntText(std::string_view text);

// Decimal conversion in the "C" locale, whatever locale the host set.
std::optional<double> ParseDoubleText(std::wstring_view text);
std::optional<double> ParseDoubleText(std::string_view text);

// The strict forms, for texts that must be numbers as they stand (order replies): a value
// beyond the 32-bit range is refused, not saturated; "nan", "inf" and values beyond the range
// of a double are refused.
std::optional<std::int32_t> ParseExactIntText(std::wstring_view text);
std::optional<double> ParseFiniteDoubleText(std::wstring_view text);

// The forms for price fields from the feed: an optional "-", digits, and for the real form an
// optional "." with digits; nothing else (no white space, exponent, hexadecimal, "nan" or
// "inf"). A value beyond the 32-bit range or beyond a double's is refused.
std::optional<std::int32_t> ParsePlainIntText(std::string_view text);
std::optional<double> ParsePlainDecimalText(std::string_view text);

// True for "T", "1" or "true" in any letter case; every other text is false.
bool ParseBoolText(std::wstring_view text);

// 0-9 only, whatever the locale.
constexpr bool IsDecimalDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The text without white space at either end.
std::wstring TrimText(std::wstring_view text);

// Every backslash doubled, for values written into JSON log lines by hand.
std::string EscapeBackslashes(std::string_view text);

}  // namespace dorvane::vexa::api
