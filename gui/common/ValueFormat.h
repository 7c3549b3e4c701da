#pragma once
#include <string>

#include "gui/common/NumberText.h"

// Number-to-text rules shared by every window. `zeroWhenUnset` picks the text of a missing
// value: "0" when true, the empty text when false.
namespace dorvane::vexa::frontend {

std::wstring FormatOptionalInt(const OptionalInt& value, bool zeroWhenUnset);
// "0" for |v| < 1e-9; otherwise six decimals with trailing zeros (and a bare point) removed.
std::wstring FormatOptionalDouble(const OptionalDouble& value, bool zeroWhenUnset);
// Exactly `decimals` decimals.
std::wstring FormatFixed(double value, int decimals);
// Decimals by size: mode 2 gives 1 from 1000 up, else 2; other modes 1/2/3/4/5 from
// 1000/100/10/1/below. Exactly 0.0 gives the empty text.
std::wstring FormatPrice(double value, int mode);
std::wstring FormatOptionalPrice(const OptionalDouble& value, int mode, bool zeroWhenUnset);
// `decimals` decimals (six when negative) with "," between thousands.
std::wstring FormatGrouped(double value, int decimals);

}  // namespace dorvane::vexa::frontend
