/*
 * Turns numbers into display text through one swprintf wrapper, then adjusts the result: optional
 * values lose trailing zeros, prices choose their decimals by size, and grouped values gain
 * commas.
 */
#include "gui/common/ValueFormat.h"

#include <cstdio>
#include <cwchar>

namespace dorvane::vexa::frontend {
namespace {

constexpr double kZeroBand = 1e-9;

// Formats with the C library; the buffers are sized for any double, so nothing is cut.
std::wstring Printf(const wchar_t* format, int decimals, double value) {
    wchar_t buffer[400];
    // A negative `decimals` means the format has no "*", so the argument must be left out to keep
    // format and arguments in step.
    int n = decimals < 0 ? std::swprintf(buffer, 400, format, value)
                         : std::swprintf(buffer, 400, format, decimals, value);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::wstring FormatOptionalInt(const OptionalInt& value, bool zeroWhenUnset) {
    if (!value) return zeroWhenUnset ? L"0" : L"";
    return std::to_wstring(*value);
}

std::wstring FormatOptionalDouble(const OptionalDouble& value, bool zeroWhenUnset) {
    if (!value) return zeroWhenUnset ? L"0" : L"";
    double v = *value;
    if (v > -kZeroBand && v < kZeroBand) return L"0";
    std::wstring text = Printf(L"%f", -1, v);
    // The point is looked for from the end down to index 1; the first character never is.
    std::size_t point = std::wstring::npos;
    for (std::size_t i = text.size(); i-- > 1;)
        if (text[i] == L'.') {
            point = i;
            break;
        }
    if (point != std::wstring::npos) {
        std::size_t end = text.size();
        while (end > point + 1 && text[end - 1] == L'0') --end;
        // "12.500000" becomes "12.5"; for "3.000000" the zeros run back to the point, which then
        // goes too, giving "3".
        if (end == point + 1) end = point;
        text.resize(end);
    }
    return text;
}

std::wstring FormatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    return Printf(L"%0.*f", decimals, value);
}

std::wstring FormatPrice(double value, int mode) {
    // Must precede the band test, which would otherwise turn an exact zero into "0".
    if (value == 0.0) return L"";
    if (value > -kZeroBand && value < kZeroBand) return L"0";
    // Truncation toward zero; values beyond the int range take the fewest decimals.
    const double whole = value >= 2147483647.0 ? 2147483647.0 : value;
    // Clamped first because converting a double outside the int range is undefined. Decimals
    // follow the truncated value, not the rounded one: in mode 0, 9.99996 counts as 9, takes 4
    // decimals and prints "10.0000".
    const int i = whole <= -2147483648.0 ? -2147483647 : static_cast<int>(whole);
    int decimals;
    if (mode == 2)
        decimals = i >= 1000 ? 1 : 2;
    else
        decimals = i >= 1000 ? 1 : i >= 100 ? 2 : i >= 10 ? 3 : i >= 1 ? 4 : 5;
    return Printf(L"%0.*f", decimals, value);
}

std::wstring FormatOptionalPrice(const OptionalDouble& value, int mode, bool zeroWhenUnset) {
    if (!value) return zeroWhenUnset ? L"0" : L"";
    return FormatPrice(*value, mode);
}

std::wstring FormatGrouped(double value, int decimals) {
    std::wstring text = decimals > 0    ? Printf(L"%.*f", decimals, value)
                        : decimals == 0 ? Printf(L"%.0f", -1, value)
                                        : Printf(L"%f", -1, value);
    std::size_t dot = text.find(L'.');
    long p = static_cast<long>(dot == std::wstring::npos ? text.size() : dot);
    const long s = !text.empty() && text[0] == L'-' ? 1 : 0;
    // "-1234567.89" has its point at 8, so commas go in at 5 and then 2, giving "-1,234,567.89".
    // Stopping at `s` keeps "-123" from becoming "-,123"; `p` is signed because it can drop below
    // zero.
    for (p -= 3; s < p; p -= 3) text.insert(static_cast<std::size_t>(p), 1, L',');
    return text;
}

}  // namespace dorvane::vexa::frontend
