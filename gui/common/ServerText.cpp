/*
 * Prepares a server text for display in one pass, copying it character by character while two
 * counters, the current run and the current paragraph, decide where breaks go in. Line breaks
 * already in the text reset both.
 */
#include "gui/common/ServerText.h"

#include <algorithm>

#include "gui/common/LocalizedText.h"

namespace dorvane::vexa::frontend {
namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0xA0 || c == 0x3000 ||
           c == kZeroWidthSpace;
}

// A blank a line break can stand in for.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == 0x3000 || c == kZeroWidthSpace;
}

}  // namespace

std::wstring DisplayServerText(const std::wstring& text) {
    const bool cut = text.size() > kMaxServerTextChars;
    const std::size_t shown = std::min(text.size(), kMaxServerTextChars);
    std::wstring out;
    out.reserve(shown + shown / kMaxUnbrokenRun + 128);
    std::size_t run = 0;        // characters since the last blank
    std::size_t paragraph = 0;  // characters since the last line break
    for (std::size_t i = 0; i < shown; ++i) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            run = 0;
            paragraph = 0;
        } else if (IsBlank(c)) {
            run = 0;
            // No-break spaces and carriage returns end a run but are kept, since only the blanks
            // of IsSpace may become a line break.
            if (paragraph >= kMaxParagraphChars && IsSpace(c)) {
                out += L'\n';  // in place of the blank
                paragraph = 0;
                continue;
            }
        } else if (++run > kMaxUnbrokenRun) {
            // The break goes before this character, which then starts the new run: 600 characters
            // without a blank get breaks before the 257th and the 513th.
            if (paragraph >= kMaxParagraphChars) {
                out += L'\n';
                paragraph = 0;
            } else {
                out += kZeroWidthSpace;
                ++paragraph;
            }
            run = 1;
        }
        out += c;
        ++paragraph;
    }
    if (cut) {
        out += L"\n";
        out += LoadLocalizedString(kTextServerTextCut);
    }
    return out;
}

}  // namespace dorvane::vexa::frontend
