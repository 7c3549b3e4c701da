#pragma once

// Traces to the debugger-output channel (platform/DebugOutput.h). With glibc a wide string
// argument of the wide format is "%ls".
namespace dorvane::vexa::frontend {

void DebugTraceW(const wchar_t* text);
// Formats into 512 units (the text is cut at 511 characters) and traces the result.
void DebugPrintfW(const wchar_t* format, ...);
void DebugTraceA(const char* text);
// Formats into 1024 bytes (the text is cut at 1023 characters) and traces the result.
void DebugPrintfA(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dorvane::vexa::frontend
