/*
 * Turns the last one or two digits of a year into a full year, by placing them in a window of 10
 * or 100 years around the current local year.
 */
#include "api/util/ContractYear.h"

#include <chrono>
#include <ctime>

#include "platform/Clock.h"

namespace dorvane::vexa::api {

std::int32_t CurrentLocalYear() {
    const std::time_t now =
        std::chrono::system_clock::to_time_t(::vexa::platform::CurrentClock().Now());
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 1970;
    return local.tm_year + 1900;
}

std::int32_t YearOfDigits(std::int32_t digits, int digitCount) {
    const std::int32_t period = digitCount == 1 ? 10 : 100;
    const std::int32_t before = digitCount == 1 ? 4 : 49;
    const std::int32_t first = CurrentLocalYear() - before;
    // Reduced first, so no value of the field can overflow the difference.
    std::int32_t offset = (digits % period - first % period) % period;
    // In 2028 the digit 1 gives first = 2024 and 1 - 4 = -3, which becomes 7, hence 2031.
    if (offset < 0) offset += period;
    return first + offset;
}

}  // namespace dorvane::vexa::api
