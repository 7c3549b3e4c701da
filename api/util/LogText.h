#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Values from outside (order replies, gateway answers, address pages, a server's redirects) go
// into log lines through LogValue, so that no value can make a log line of any size.
namespace dorvane::vexa::api {

// Bytes (wide characters for wide text) of an outside value that a log line keeps.
inline constexpr std::size_t kLogValueLimit = 512;

// `value` when it fits the limit; otherwise its head up to the limit (never splitting a UTF-8
// sequence) followed by "...[<whole size> bytes]", or "...[<n> characters]" for wide text.
std::string LogValue(std::string_view value);
std::wstring LogValue(std::wstring_view value);

}  // namespace dorvane::vexa::api
