/*
 * Builds one trace line by appending to a single string. Request and Response open two JSON
 * objects, the Add methods append fields in call order, and Close ends both objects. Close
 * therefore belongs last and once, as it appends its braces on each call.
 */
#include "api/diagnostics/ApiTraceLine.h"

#include <charconv>

#include "api/diagnostics/JsonText.h"

namespace dorvane::vexa::api {

ApiTraceLine ApiTraceLine::Request(std::string_view name) {
    ApiTraceLine line;
    line.m_text = "{\"src\":\"API\",\"request\":\"" + JsonEscape(name) + "\",\"params\":{";
    return line;
}

ApiTraceLine ApiTraceLine::Response(std::string_view name, std::size_t dataSize) {
    ApiTraceLine line;
    line.m_text = "{\"src\":\"API\",\"response\":\"" + JsonEscape(name) +
                  "\",\"params\":{\"data_size\":\"" + std::to_string(dataSize) + "\"";
    // data_size is already a field, so the next key needs a comma before it.
    line.m_hasField = true;
    return line;
}

void ApiTraceLine::Key(std::string_view key) {
    if (m_hasField) m_text += ',';
    m_hasField = true;
    m_text += '"';
    m_text += JsonEscape(key);
    m_text += "\":";
}

ApiTraceLine& ApiTraceLine::AddText(std::string_view key, std::string_view value) {
    Key(key);
    m_text += '"';
    m_text += JsonEscape(value);
    m_text += '"';
    return *this;
}

ApiTraceLine& ApiTraceLine::AddInt(std::string_view key, std::int32_t value) {
    return AddText(key, std::to_string(value));
}

ApiTraceLine& ApiTraceLine::AddLong(std::string_view key, std::int64_t value) {
    return AddText(key, std::to_string(value));
}

ApiTraceLine& ApiTraceLine::AddFloat(std::string_view key, double value) {
    // The longest finite value takes 309 digits, a sign, a point and 6 decimals, 317 characters,
    // so the conversion fits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // to_chars writes no terminating NUL; the length comes from its end pointer.
    return AddText(key, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

ApiTraceLine& ApiTraceLine::AddRaw(std::string_view key, std::string_view value) {
    Key(key);
    m_text += JsonRaw(value);
    return *this;
}

const std::string& ApiTraceLine::Close() {
    m_text += "}}";
    return m_text;
}

}  // namespace dorvane::vexa::api
