#pragma once
#include <string>
#include <string_view>

namespace dorvane::vexa::api {

// `text` as the inside of a JSON string: quotes, backslashes and control characters escaped,
// invalid UTF-8 replaced, so that a value from the network cannot end the string or the line.
std::string JsonEscape(std::string_view text);

// A JSON fragment passed on as it is, except that a line break cannot start a new log line.
std::string JsonRaw(std::string_view text);

}  // namespace dorvane::vexa::api
