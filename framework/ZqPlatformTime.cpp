// Calendar time through the injectable clock, and its text and arithmetic.
#include <chrono>
#include <ctime>
#include <string>

#include "framework/ZqPlatform.h"
#include "framework/ZqPlatformInternal.h"
#include "platform/Clock.h"

namespace {

void FillTime(bool local, zq_systemtime* out) {
    using namespace std::chrono;
    const system_clock::time_point now = vexa::platform::CurrentClock().Now();
    const time_t seconds = system_clock::to_time_t(
        time_point_cast<system_clock::duration>(floor<std::chrono::seconds>(now)));
    const auto millis = duration_cast<milliseconds>(now - floor<std::chrono::seconds>(now));
    tm parts{};
    if (local) {
        localtime_r(&seconds, &parts);
    } else {
        gmtime_r(&seconds, &parts);
    }
    out->wYear = static_cast<std::uint16_t>(parts.tm_year + 1900);
    out->wMonth = static_cast<std::uint16_t>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
    out->wDay = static_cast<std::uint16_t>(parts.tm_mday);
    out->wHour = static_cast<std::uint16_t>(parts.tm_hour);
    out->wMinute = static_cast<std::uint16_t>(parts.tm_min);
    out->wSecond = static_cast<std::uint16_t>(parts.tm_sec);
    out->wMilliseconds = static_cast<std::uint16_t>(millis.count());
}

// 100-nanosecond units since 1601-01-01, the Win32 FILETIME; false for a
// time that names no real moment.
bool ToFileTime(const zq_systemtime& t, std::uint64_t* out) {
    using namespace std::chrono;
    if (t.wYear < 1601 || t.wYear > 30827 || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999) {
        return false;
    }
    const year_month_day date{year{t.wYear}, month{t.wMonth}, day{t.wDay}};
    if (!date.ok()) return false;
    constexpr sys_days kEpoch1601{year{1601} / January / 1};
    const auto days = (sys_days{date} - kEpoch1601).count();
    const std::uint64_t ms =
        ((static_cast<std::uint64_t>(days) * 24 + t.wHour) * 60 + t.wMinute) * 60000ULL +
        t.wSecond * 1000ULL + t.wMilliseconds;
    *out = ms * 10000ULL;
    return true;
}

}  // namespace

void zq_local_time(zq_systemtime* out) {
    FillTime(true, out);
}

void zq_system_time(zq_systemtime* out) {
    FillTime(false, out);
}

bool zq_elapsed_ms(const zq_systemtime* a, const zq_systemtime* b, std::uint64_t* out) {
    if (a == nullptr || b == nullptr || out == nullptr) return false;
    std::uint64_t fa = 0;
    std::uint64_t fb = 0;
    if (!ToFileTime(*a, &fa) || !ToFileTime(*b, &fb)) return false;
    *out = (fa - fb) / 10000ULL;
    return true;
}

std::size_t zq_format_time(const zq_systemtime* time, char* out, std::size_t capacity,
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
    return zq_detail::HandOut(view, view.size(), capacity, out, capacity);
}
