#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One line of the call trace of the client library:
//   {"src":"API","request":"<export>","params":{"<key>":"<value>",...}}
//   {"src":"API","response":"<export>","params":{"data_size":"<bytes>","server_data":"<answer>"}}
// Numbers are written as quoted texts; texts are JSON-escaped; a raw field is a JSON value
// passed on unquoted.
namespace dorvane::vexa::api {

class ApiTraceLine {
public:
    static ApiTraceLine Request(std::string_view name);
    static ApiTraceLine Response(std::string_view name, std::size_t dataSize);

    ApiTraceLine& AddText(std::string_view key, std::string_view value);
    ApiTraceLine& AddInt(std::string_view key, std::int32_t value);
    ApiTraceLine& AddLong(std::string_view key, std::int64_t value);
    // Six decimals, whatever the locale.
    ApiTraceLine& AddFloat(std::string_view key, double value);
    ApiTraceLine& AddRaw(std::string_view key, std::string_view value);

    // The finished line.
    const std::string& Close();
    const std::string& Text() const { return m_text; }

private:
    void Key(std::string_view key);

    std::string m_text;
    bool m_hasField = false;
};

}  // namespace dorvane::vexa::api
