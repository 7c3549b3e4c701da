#pragma once
#include <cstdint>
#include <string>

#include "platform/SystemTime.h"

namespace dorvane::vexa::frontend {
class QueryServerTimeResult;
}

// The server clock's rules: the answer of its own query sets the time, each timer tick moves it
// on by one second, and closing blanks it until the next answer.
namespace dorvane::vexa::frontend {

// The query tag of the server clock: answers with another tag belong to other windows.
inline constexpr std::int32_t kServerTimeTag = 396;

class ServerClockRules {
public:
    // Before the query of a "T" press: true when the one-second timer must start (the clock
    // is not running).
    bool startClock() const { return !valid_; }
    // A query result (WM_VEXA_QUERY_RESULT's kind and object): only a server-time answer
    // tagged 396 whose time reads is taken. True when taken (repaint).
    bool onQueryResult(std::uintptr_t kind, const QueryServerTimeResult* result);
    // The same with the answer's parts, for callers that read the result themselves.
    bool onServerTime(std::int32_t tag, int readResult, const ::vexa::platform::SYSTEMTIME& time);
    // One timer tick: one second more while running. True when the text changed.
    bool tick();
    // Closing blanks the clock.
    void close() { valid_ = false; }

    bool valid() const { return valid_; }
    const ::vexa::platform::SYSTEMTIME& time() const { return time_; }
    // "HH:MM:SS" while running, else empty.
    std::wstring text() const;

private:
    ::vexa::platform::SYSTEMTIME time_{};
    bool valid_ = false;
};

}  // namespace dorvane::vexa::frontend
