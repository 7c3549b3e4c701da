#include "api/util/ServerTime.h"

#include <ctime>

#include "api/util/TextParse.h"

namespace dorvane::vexa::api {
namespace {

constexpr std::int64_t kUnitsPerSecond = 10000000;
constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::optional<int> Field(std::wstring_view text, std::size_t at, std::size_t length, int low,
                         int high) {
    if (text.size() < at + length) return std::nullopt;
    const std::optional<std::int32_t> value = ParseIntText(text.substr(at, length));
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

}  // namespace

bool ParseServerTime(std::wstring_view text, SYSTEMTIME& out) {
    const auto year = Field(text, 0, 4, 1970, 3000);
    const auto month = Field(text, 5, 2, 0, 12);
    const auto day = Field(text, 8, 2, -9, 99);  // any two-unit number; mktime normalises it
    const auto hour = Field(text, 11, 2, 0, 23);
    const auto minute = Field(text, 14, 2, 0, 59);
    const auto second = Field(text, 17, 2, 0, 59);
    if (!year || !month || !day || !hour || !minute || !second) return false;
    std::tm calendar{};
    calendar.tm_year = *year - 1900;
    calendar.tm_mon = *month - 1;
    calendar.tm_mday = *day;
    calendar.tm_hour = *hour;
    calendar.tm_min = *minute;
    calendar.tm_sec = *second;
    calendar.tm_isdst = -1;
    const std::time_t local = std::mktime(&calendar);
    std::tm normal{};
    if (local == static_cast<std::time_t>(-1) || localtime_r(&local, &normal) == nullptr) {
        return false;
    }
    out.wYear = static_cast<std::uint16_t>(normal.tm_year + 1900);
    out.wMonth = static_cast<std::uint16_t>(normal.tm_mon + 1);
    out.wDay = static_cast<std::uint16_t>(normal.tm_mday);
    out.wHour = static_cast<std::uint16_t>(normal.tm_hour);
    out.wMinute = static_cast<std::uint16_t>(normal.tm_min);
    out.wSecond = static_cast<std::uint16_t>(normal.tm_sec);
    return true;
}

std::optional<std::uint64_t> SystemTimeToFileTime(const SYSTEMTIME& time) {
    if (time.wYear < 1601 || time.wYear > 30827 || time.wMonth < 1 || time.wMonth > 12 ||
        time.wDay < 1 || time.wDay > DaysInMonth(time.wYear, time.wMonth) || time.wHour > 23 ||
        time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
        return std::nullopt;
    }
    const std::int64_t days = DaysFromCivil(time.wYear, time.wMonth, time.wDay) + kDays1601To1970;
    const std::int64_t seconds =
        days * kSecondsPerDay + time.wHour * 3600 + time.wMinute * 60 + time.wSecond;
    return static_cast<std::uint64_t>(seconds * kUnitsPerSecond +
                                      static_cast<std::int64_t>(time.wMilliseconds) * 10000);
}

std::optional<SYSTEMTIME> FileTimeToSystemTime(std::uint64_t fileTime) {
    if (fileTime >= 0x8000000000000000ull) return std::nullopt;
    const auto units = static_cast<std::int64_t>(fileTime);
    const std::int64_t totalSeconds = units / kUnitsPerSecond;
    const std::int64_t days = totalSeconds / kSecondsPerDay;
    const std::int64_t inDay = totalSeconds % kSecondsPerDay;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days - kDays1601To1970, year, month, day);
    SYSTEMTIME out{};
    out.wYear = static_cast<std::uint16_t>(year);
    out.wMonth = static_cast<std::uint16_t>(month);
    out.wDay = static_cast<std::uint16_t>(day);
    out.wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
    out.wHour = static_cast<std::uint16_t>(inDay / 3600);
    out.wMinute = static_cast<std::uint16_t>(inDay / 60 % 60);
    out.wSecond = static_cast<std::uint16_t>(inDay % 60);
    out.wMilliseconds = static_cast<std::uint16_t>(units % kUnitsPerSecond / 10000);
    return out;
}

std::uint64_t SecondsBetween(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    // A time outside the calendar counts as 0, as a failed conversion leaves its value zeroed.
    const std::uint64_t fa = SystemTimeToFileTime(a).value_or(0);
    const std::uint64_t fb = SystemTimeToFileTime(b).value_or(0);
    return (fa - fb) / static_cast<std::uint64_t>(kUnitsPerSecond);
}

bool AddSeconds(const SYSTEMTIME& time, std::int64_t seconds, SYSTEMTIME& out) {
    const std::optional<std::uint64_t> start = SystemTimeToFileTime(time);
    if (!start) return false;
    const std::int64_t moved = static_cast<std::int64_t>(*start) + seconds * kUnitsPerSecond;
    if (moved < 0) return false;
    const std::optional<SYSTEMTIME> result = FileTimeToSystemTime(static_cast<std::uint64_t>(moved));
    if (!result) return false;
    out = *result;
    return true;
}

}  // namespace dorvane::vexa::api
