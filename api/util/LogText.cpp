#include "api/util/LogText.h"

namespace dorvane::vexa::api {

std::string LogValue(std::string_view value) {
    if (value.size() <= kLogValueLimit) return std::string(value);
    std::size_t cut = kLogValueLimit;
    // Back off over continuation bytes so the head stays whole UTF-8 for the JSON log.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return std::string(value.substr(0, cut)) + "...[" + std::to_string(value.size()) + " bytes]";
}

std::wstring LogValue(std::wstring_view value) {
    if (value.size() <= kLogValueLimit) return std::wstring(value);
    return std::wstring(value.substr(0, kLogValueLimit)) + L"...[" + std::to_wstring(value.size()) +
           L" characters]";
}

}  // namespace dorvane::vexa::api
