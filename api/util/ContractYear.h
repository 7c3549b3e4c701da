#pragma once
// The year that the last year digits of a contract stand for: local codes carry one digit,
// foreign codes and option series records two.
#include <cstdint>

namespace dorvane::vexa::api {

// The current local calendar year of the injectable clock.
std::int32_t CurrentLocalYear();

// Of the years ending in `digits` (taken modulo 10 for one digit, 100 for two), the one within
// [Y - 4, Y + 5] (one digit) or [Y - 49, Y + 50] (two digits), Y the current local year. So the
// next contracts keep their real year across a decade or century change. `digitCount` is 1 or 2.
std::int32_t YearOfDigits(std::int32_t digits, int digitCount);

}  // namespace dorvane::vexa::api
