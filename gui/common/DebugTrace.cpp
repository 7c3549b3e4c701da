/*
 * Sends text to the platform's debug-output channel, either as given or after printf-style
 * formatting into a fixed stack buffer. Null text is traced as an empty string, but a format must
 * not be null.
 */
#include "gui/common/DebugTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "platform/DebugOutput.h"

namespace dorvane::vexa::frontend {

void DebugTraceW(const wchar_t* text) {
    ::vexa::platform::OutputDebugStringW(text ? text : L"");
}

void DebugPrintfW(const wchar_t* format, ...) {
    wchar_t buffer[1024] = {};
    va_list args;
    va_start(args, format);
    // vswprintf fails on truncation, leaving an unterminated prefix: terminate at the cut.
    if (std::vswprintf(buffer, 512, format, args) < 0) buffer[511] = L'\0';
    va_end(args);
    ::vexa::platform::OutputDebugStringW(buffer);
}

void DebugTraceA(const char* text) {
    ::vexa::platform::OutputDebugStringA(text ? text : "");
}

void DebugPrintfA(const char* format, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    // Given the full size, vsnprintf terminates a cut text itself, so no repair is needed here.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    ::vexa::platform::OutputDebugStringA(buffer);
}

}  // namespace dorvane::vexa::frontend
