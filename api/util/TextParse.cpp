/*
 * Turns whole texts into numbers and flags, and trims or escapes text. Integers go through one
 * template that either saturates or refuses values outside 32 bits; reals go through the C library
 * under a fixed locale. The stricter functions wrap these paths with a shape test on the
 * characters before, a finiteness test on the result after, or both. A refusal is an empty
 * optional, so zero stays a valid answer.
 */
#include "api/util/TextParse.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <limits>

namespace dorvane::vexa::api {
namespace {

template <typename Char>
bool IsSpace(Char c) {
    if constexpr (sizeof(Char) == 1) {
        // Independent of the locale; bytes of multi-byte UTF-8 sequences never match.
        return c == ' ' || (c >= '\t' && c <= '\r');
    } else {
        return std::iswspace(static_cast<std::wint_t>(c)) != 0;
    }
}

template <typename Char>
std::optional<std::int32_t> ParseInt(std::basic_string_view<Char> text, bool saturate = true) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Refuses an empty text, white space alone and a lone sign.
    if (i == text.size()) return std::nullopt;
    // Accumulate in 64 bits and clamp, so an overlong number saturates instead of wrapping.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const Char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        // Stops growing once past 2147483648, so 64 bits suffice for a text of any length, while
        // later characters must still be digits: 99999999999 stays at 9999999999 after its tenth
        // digit.
        if (magnitude <= -kMin) magnitude = magnitude * 10 + (c - '0');
    }
    // The negative side reaches one further: -2147483648 passes, while 2147483648 is refused here
    // or becomes 2147483647 below.
    if (!saturate && (negative ? -magnitude < kMin : magnitude > kMax)) return std::nullopt;
    if (negative) return static_cast<std::int32_t>(-magnitude < kMin ? kMin : -magnitude);
    return static_cast<std::int32_t>(magnitude > kMax ? kMax : magnitude);
}

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::optional<std::int32_t> ParseIntText(std::wstring_view text) {
    return ParseInt(text);
}
std::optional<std::int32_t> ParseIntText(std::string_view text) {
    return ParseInt(text);
}

std::optional<double> ParseDoubleText(std::wstring_view text) {
    if (text.empty()) return std::nullopt;
    const std::wstring copy(text);  // the conversion needs a terminated text
    wchar_t* end = nullptr;
    const double value = wcstod_l(copy.c_str(), &end, CLocale());
    // The first test catches a text with no number, the second trailing characters; an embedded
    // NUL also ends the conversion early and is refused.
    if (end == copy.c_str() || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseDoubleText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, CLocale());
    if (end == copy.c_str() || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseExactIntText(std::wstring_view text) {
    return ParseInt(text, false);
}

std::optional<double> ParseFiniteDoubleText(std::wstring_view text) {
    const std::optional<double> value = ParseDoubleText(text);
    // Catches inf and nan written as words, and overflow such as 1e999, which the conversion
    // returns as infinity.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

namespace {

// "-"? digits ("." digits?)?, or "-"? "." digits: at least one digit.
bool IsPlainDecimal(std::string_view text, bool allowPoint) {
    std::size_t i = text.empty() || text.front() != '-' ? 0 : 1;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && allowPoint && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // False for a lone minus or point, which the loop lets through; 5. and .5 both pass.
    return digits;
}

}  // namespace

std::optional<std::int32_t> ParsePlainIntText(std::string_view text) {
    // Needed first, since ParseInt alone would take leading white space and a plus sign.
    if (!IsPlainDecimal(text, false)) return std::nullopt;
    return ParseInt(text, false);
}

std::optional<double> ParsePlainDecimalText(std::string_view text) {
    if (!IsPlainDecimal(text, true)) return std::nullopt;
    const std::optional<double> value = ParseDoubleText(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool ParseBoolText(std::wstring_view text) {
    auto equals = [text](std::wstring_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Only the text is lowered, so the words compared with must be lower case.
            if (std::towlower(static_cast<std::wint_t>(text[i])) !=
                static_cast<std::wint_t>(word[i])) {
                return false;
            }
        }
        return true;
    };
    return equals(L"t") || equals(L"1") || equals(L"true");
}

std::wstring TrimText(std::wstring_view text) {
    // The second loop stops at begin, so white space alone gives an empty result.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return std::wstring(text.substr(begin, end - begin));
}

std::string EscapeBackslashes(std::string_view text) {
    std::string out;
    // A lower bound only, as each backslash adds one more byte.
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

}  // namespace dorvane::vexa::api
