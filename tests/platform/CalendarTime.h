#pragma once
// A calendar time written field by field in tests; the day of week is left 0.
#include <cstdint>

#include "platform/SystemTime.h"

namespace vexa_test {

inline vexa::platform::SYSTEMTIME CalendarTime(int y, int mo, int d, int h = 0, int mi = 0,
                                               int s = 0, int ms = 0) {
    vexa::platform::SYSTEMTIME t;
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

}  // namespace vexa_test
