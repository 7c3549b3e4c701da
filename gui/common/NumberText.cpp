#include "gui/common/NumberText.h"

#include <cwchar>
#include <cwctype>
#include <ctime>

#include "api/util/TextParse.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {

std::wstring FormatInt(int value) { return std::to_wstring(value); }

std::wstring FormatDouble(double value) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%f", value);
    return buffer;
}

OptionalInt ParseOptionalInt(const wchar_t* text) {
    return text ? api::ParseIntText(std::wstring_view(text)) : std::nullopt;
}
OptionalInt ParseOptionalInt(const std::wstring& text) { return ParseOptionalInt(text.c_str()); }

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
        for (; *t && *word; ++t, ++word)
            if (static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(*t))) != *word) return false;
        return *t == *word;
    };
    return equalsIgnoringCase(L"true") || equalsIgnoringCase(L"yes");
}

SystemTime GetLocalTime() {
    auto now = ::vexa::platform::CurrentClock().Now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm tm {};
    localtime_r(&seconds, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    SystemTime out;
    out.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    out.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    out.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    out.day = static_cast<std::uint16_t>(tm.tm_mday);
    out.hour = static_cast<std::uint16_t>(tm.tm_hour);
    out.minute = static_cast<std::uint16_t>(tm.tm_min);
    out.second = static_cast<std::uint16_t>(tm.tm_sec);
    out.milliseconds = static_cast<std::uint16_t>(ms.count() < 0 ? 0 : ms.count());
    return out;
}

std::wstring FormatSystemTime(const SystemTime& time) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second);
    return buffer;
}

}  // namespace dorvane::vexa::frontend
