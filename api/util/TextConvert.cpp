/*
 * Moves text between its wide and UTF-8 forms through the platform codec, and formats printf-style
 * text through a fixed stack buffer. Conversions empty the output first and again after a failure,
 * so nothing half-converted reaches the caller. The two wide formatters share one helper that
 * fills the buffer.
 */
#include "api/util/TextConvert.h"

#include <cstdio>
#include <cwchar>

#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

constexpr std::size_t kFormatLimit = 1024;

void FormatWideList(std::wstring& out, const wchar_t* format, va_list args) {
    wchar_t buffer[kFormatLimit] = {};
    // vswprintf fails (-1) on truncation but has written what fitted.
    std::vswprintf(buffer, kFormatLimit, format, args);
    // Guarantees the terminator that assign looks for, whatever vswprintf left behind after a
    // failure.
    buffer[kFormatLimit - 1] = L'\0';
    out.assign(buffer);
}

}  // namespace

void BstrToUtf8(::vexa::platform::BSTR text, std::string& out) {
    out.clear();
    const std::uint32_t length = ::vexa::platform::SysStringLen(text);
    // A zero length leaves the output empty without forming a view over the pointer.
    if (length == 0) return;
    ConvertWideToUtf8(std::wstring_view(text, length), out);
}

int ConvertWideToUtf8(std::wstring_view text, std::string& out) {
    out.clear();
    if (!::vexa::platform::WideToUtf8(text, out)) out.clear();
    return static_cast<int>(out.size());
}

std::string ToUtf8String(std::wstring_view text) {
    std::string out;
    ConvertWideToUtf8(text, out);
    return out;
}

int ConvertUtf8ToWide(std::string_view text, std::wstring& out) {
    out.clear();
    if (!::vexa::platform::Utf8ToWide(text, out)) out.clear();
    return static_cast<int>(out.size());
}

void FormatString(std::string& out, const char* format, ...) {
    char buffer[kFormatLimit] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kFormatLimit, format, args);
    va_end(args);
    // Copied only after formatting has ended, so an argument may point into out itself.
    out.assign(buffer);
}

std::wstring FormatWide(const wchar_t* format, ...) {
    std::wstring out;
    va_list args;
    va_start(args, format);
    FormatWideList(out, format, args);
    va_end(args);
    return out;
}

void FormatWideInto(std::wstring& out, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatWideList(out, format, args);
    va_end(args);
}

}  // namespace dorvane::vexa::api
