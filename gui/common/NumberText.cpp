/*
 * Formats integers, decimals and time stamps as wide text, and reads numbers and switches from it.
 * Parsing is left to the api text functions; the code here adds the null check and the fallback.
 */
#include "gui/common/NumberText.h"

#include <cwchar>
#include <cwctype>

#include "api/util/TextParse.h"

namespace dorvane::vexa::frontend {

std::wstring FormatInt(int value) {
    return std::to_wstring(value);
}

std::wstring FormatDouble(double value) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%f", value);
    return buffer;
}

OptionalInt ParseOptionalInt(const wchar_t* text) {
    return text ? api::ParseIntText(std::wstring_view(text)) : std::nullopt;
}
OptionalInt ParseOptionalInt(const std::wstring& text) {
    // Goes through the pointer overload, so the text ends at the first null character even if the
    // string is longer.
    return ParseOptionalInt(text.c_str());
}

OptionalInt ParseIntOr(const wchar_t* text, int fallback) {
    OptionalInt value = ParseOptionalInt(text);
    return value ? value : OptionalInt(fallback);
}

OptionalDouble ParseOptionalDouble(const wchar_t* text) {
    return text ? api::ParseDoubleText(std::wstring_view(text)) : std::nullopt;
}
OptionalDouble ParseOptionalDouble(const std::wstring& text) {
    return ParseOptionalDouble(text.c_str());
}

bool ParseBool(const wchar_t* text) {
    if (!text) return false;
    auto equalsIgnoringCase = [text](const wchar_t* word) {
        const wchar_t* t = text;
        // Stops at the end of the shorter text; both must end together, so "tru" and "truest"
        // fail. Only the input is lowered, so the words compared with must be lower case.
        for (; *t && *word; ++t, ++word)
            if (static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(*t))) != *word)
                return false;
        return *t == *word;
    };
    return equalsIgnoringCase(L"true") || equalsIgnoringCase(L"yes");
}

std::wstring FormatSystemTime(const SYSTEMTIME& time) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay,
                  time.wHour, time.wMinute, time.wSecond);
    return buffer;
}

}  // namespace dorvane::vexa::frontend
