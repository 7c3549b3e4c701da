#pragma once
#include <cwctype>
#include <string_view>

// Codes, options and ids compared as the user may type them: letter by letter, case ignored.
namespace dorvane::vexa::frontend {

inline bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

}  // namespace dorvane::vexa::frontend
