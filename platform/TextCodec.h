#pragma once
#include <string>
#include <string_view>

namespace vexa::platform {

// Text conversions at the boundaries. In memory wide text is wchar_t (UTF-32
// here), narrow text is UTF-8, and wire or file fields that are UTF-16 use
// char16_t. Each conversion reads up to the first NUL or the end of the view.
//
// Invalid input (a malformed UTF-8 sequence, a lone surrogate, a code point
// above U+10FFFF) makes the strict forms fail; the lenient forms put U+FFFD in
// its place.

bool Utf8ToWide(std::string_view in, std::wstring& out);
bool WideToUtf8(std::wstring_view in, std::string& out);
bool Utf16ToWide(std::u16string_view in, std::wstring& out);
bool WideToUtf16(std::wstring_view in, std::u16string& out);

std::wstring Utf8ToWide(std::string_view in);
std::string WideToUtf8(std::wstring_view in);
std::wstring Utf16ToWide(std::u16string_view in);
std::u16string WideToUtf16(std::wstring_view in);

}  // namespace vexa::platform
