/*
 * Keeps the clock as a time and a valid flag: an accepted answer sets both, ticks advance the time
 * while the flag is set, and text() formats it.
 */
#include "gui/services/dialogs/ServerClockRules.h"

#include <cwchar>

#include "api/include/IResults.h"
#include "gui/common/EventBridge.h"

namespace dorvane::vexa::frontend {

bool ServerClockRules::onQueryResult(std::uintptr_t kind, const QueryServerTimeResult* result) {
    if (kind != kQueryServerTime || result == nullptr) return false;
    ::vexa::platform::SYSTEMTIME time{};
    const std::int32_t tag = result->getCookie();
    if (tag != kServerTimeTag) return false;
    // Argument evaluation order is unspecified, but `time` is bound by reference, so onServerTime
    // sees what getTime wrote either way.
    return onServerTime(tag, result->getTime(&time), time);
}

bool ServerClockRules::onServerTime(std::int32_t tag, int readResult,
                                    const ::vexa::platform::SYSTEMTIME& time) {
    if (tag != kServerTimeTag || readResult != 0) return false;
    time_ = time;
    valid_ = true;
    return true;
}

bool ServerClockRules::tick() {
    if (!valid_) return false;
    ::vexa::platform::SYSTEMTIME next{};
    // The sum goes into `next`, so a failed addition leaves time_ as it was.
    if (!::vexa::platform::AddSeconds(time_, 1, next)) return false;
    time_ = next;
    return true;
}

std::wstring ServerClockRules::text() const {
    if (!valid_) return {};
    // Two-digit fields such as 09:05:07 take 9 of the 16 places, terminator included.
    wchar_t buffer[16];
    std::swprintf(buffer, std::size(buffer), L"%02d:%02d:%02d", time_.wHour, time_.wMinute,
                  time_.wSecond);
    return buffer;
}

}  // namespace dorvane::vexa::frontend
