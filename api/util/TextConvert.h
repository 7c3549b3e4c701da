#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/Bstr.h"

// Text conversions between wide text, UTF-8 and the client library's BSTR, and bounded printf
// formatting. Every conversion ends the text at its first NUL and replaces the output's contents;
// a text that does not convert gives an empty output.
namespace dorvane::vexa::api {

void BstrToUtf8(::vexa::platform::BSTR text, std::string& out);
// Byte count of the result; 0 for an empty or unconvertible input.
int ConvertWideToUtf8(std::wstring_view text, std::string& out);
std::string ToUtf8String(std::wstring_view text);
// Unit count of the result; 0 for an empty or unconvertible input.
int ConvertUtf8ToWide(std::string_view text, std::wstring& out);

// printf into at most 1023 bytes (or wide units); longer output is cut there.
void FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::wstring FormatWide(const wchar_t* format, ...);
void FormatWideInto(std::wstring& out, const wchar_t* format, ...);

}  // namespace dorvane::vexa::api
