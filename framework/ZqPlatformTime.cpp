// Calendar time through the injectable clock, and its text and arithmetic.
#include <cstdio>
#include <string_view>

#include "framework/ZqPlatform.h"
#include "framework/ZqPlatformInternal.h"
#include "platform/SystemTime.h"

using ::vexa::platform::SYSTEMTIME;

void zq_local_time(SYSTEMTIME* out) {
    *out = ::vexa::platform::GetLocalTime();
}

void zq_system_time(SYSTEMTIME* out) {
    *out = ::vexa::platform::GetSystemTime();
}

// Subtracts b from a, so a must be the later time. If a pointer is null or a conversion fails, it
// returns false and leaves the result unwritten.
bool zq_elapsed_ms(const SYSTEMTIME* a, const SYSTEMTIME* b, std::uint64_t* out) {
    if (a == nullptr || b == nullptr || out == nullptr) return false;
    const auto fa = ::vexa::platform::SystemTimeToFileTime(*a);
    const auto fb = ::vexa::platform::SystemTimeToFileTime(*b);
    if (!fa || !fb) return false;
    *out = (*fa - *fb) / 10000ULL;
    return true;
}

std::size_t zq_format_time(const SYSTEMTIME* time, char* out, std::size_t capacity,
                           bool withMilliseconds) {
    char text[64];
    if (withMilliseconds) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", time->wYear,
                      time->wMonth, time->wDay, time->wHour, time->wMinute, time->wSecond,
                      time->wMilliseconds);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time->wYear, time->wMonth,
                      time->wDay, time->wHour, time->wMinute, time->wSecond);
    }
    const std::string_view view(text);
    // The length is returned even when nothing was copied. A four-digit year gives 19 characters,
    // or 23 with milliseconds, so the buffer needs 20 or 24 bytes.
    return zq_detail::HandOut(view, view.size(), capacity, out, capacity);
}
