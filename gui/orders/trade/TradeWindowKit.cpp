/*
 * Compares codes by their upper-case letters and reads an edit as a trimmed wide string.
 */
#include "gui/orders/trade/TradeWindowKit.h"

#include <algorithm>
#include <cwctype>

namespace dorvane::vexa::frontend::trade_kit {

bool SameCode(const std::wstring& a, const std::wstring& b) {
    // Sizes come first: std::equal here reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

std::wstring Trimmed(const QLineEdit& edit) {
    return edit.text().trimmed().toStdWString();
}

}  // namespace dorvane::vexa::frontend::trade_kit
