#include "gui/common/ServerText.h"

#include <algorithm>

#include "gui/common/LocalizedText.h"

namespace dorvane::vexa::frontend {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0xA0 || c == 0x3000 ||
           c == kZeroWidthSpace;
}

}  // namespace

std::wstring DisplayServerText(const std::wstring& text) {
    const bool cut = text.size() > kMaxServerTextChars;
    const std::size_t shown = std::min(text.size(), kMaxServerTextChars);
    std::wstring out;
    out.reserve(shown + shown / kMaxUnbrokenRun + 128);
    std::size_t run = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const wchar_t c = text[i];
        if (IsBlank(c)) {
            run = 0;
        } else if (++run > kMaxUnbrokenRun) {
            out += kZeroWidthSpace;
            run = 1;
        }
        out += c;
    }
    if (cut) {
        out += L"\n";
        out += LoadLocalizedString(kTextServerTextCut);
    }
    return out;
}

}  // namespace dorvane::vexa::frontend
