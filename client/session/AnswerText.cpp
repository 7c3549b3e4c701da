/*
 * Converts an answer's text into a BSTR, an integer, a number or a flag; text that does not parse
 * gives 0 or false, not an error.
 */
#include "client/session/AnswerText.h"

#include <locale.h>

#include <climits>
#include <cstdlib>

#include "platform/TextCodec.h"

namespace vexa::client {

vexa::platform::BSTR StringToBSTR(const std::string& text) noexcept {
    try {
        const std::wstring wide = vexa::platform::Utf8ToWide(text.c_str());
        return vexa::platform::SysAllocString(wide.c_str());
    } catch (...) {
        // An exception must not leave a noexcept function, so a failed conversion shows as null.
        return nullptr;
    }
}

int AnswerToInteger(const std::string& text) {
    // "12ab" gives 12 and "abc" gives 0. Values beyond long long are already held at its limits,
    // so the clamping below still works.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double AnswerToNumber(const std::string& text) {
    // The gateway writes a point whatever locale the host has set.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // Without the "C" locale, the decimal mark follows the current locale.
    if (c == static_cast<locale_t>(nullptr)) return std::strtod(text.c_str(), nullptr);
    return strtod_l(text.c_str(), nullptr, c);
}

bool AnswerToFlag(const std::string& text, bool acceptOne) {
    return text == "true" || text == "TRUE" || (acceptOne && text == "1");
}

}  // namespace vexa::client
