/*
 * Makes texts fit to be placed in a one-line JSON trace.
 */
#include "api/diagnostics/JsonText.h"

#include <nlohmann/json.hpp>

namespace dorvane::vexa::api {

std::string JsonEscape(std::string_view text) {
    const std::string quoted =
        nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // dump adds surrounding quotes, which are cut off again because the caller writes its own: a"b
    // is dumped as "a\"b" and returned as a\"b.
    return quoted.substr(1, quoted.size() - 2);
}

std::string JsonRaw(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace dorvane::vexa::api
