#pragma once
#include <functional>
#include <string_view>

namespace vexa::platform {

// The debugger-output channel. Text goes to one replaceable sink, standard
// error by default; tests install a sink to capture it.
using DebugSink = std::function<void(std::string_view text)>;

// Installs `sink` and returns the previous one; an empty sink restores standard error.
DebugSink SetDebugSink(DebugSink sink);

void OutputDebugStringA(const char* text);
void OutputDebugStringW(const wchar_t* text);

}  // namespace vexa::platform
