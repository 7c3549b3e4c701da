/*
 * Sends debug text to the installed sink, or to standard error when there is none; wide text is
 * converted to UTF-8 first.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/TextCodec.h"

namespace vexa::platform {
namespace {

std::mutex g_sinkLock;
DebugSink g_sink;

void Emit(std::string_view text) {
    // Held while the sink runs, so a sink must not write debug output or call SetDebugSink itself:
    // the mutex is not recursive.
    std::lock_guard<std::mutex> guard(g_sinkLock);
    if (g_sink) {
        g_sink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

DebugSink SetDebugSink(DebugSink sink) {
    std::lock_guard<std::mutex> guard(g_sinkLock);
    DebugSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

void OutputDebugStringA(const char* text) { Emit(text ? std::string_view(text) : std::string_view()); }

void OutputDebugStringW(const wchar_t* text) {
    Emit(WideToUtf8(text ? std::wstring_view(text) : std::wstring_view()));
}

}  // namespace vexa::platform
