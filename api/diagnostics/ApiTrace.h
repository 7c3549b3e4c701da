#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "api/exporttable/BoundExports.h"

// What the call trace writes for each bound export: the request and response names and, per
// argument, the key and form of its field. Derived from the client's export catalogue.
namespace dorvane::vexa::api {

// The mask written in place of a secret.
inline constexpr std::string_view kTraceMask = "******";

// One argument of a wrapper as the trace sees it.
struct TraceValue {
    TraceValue(const char* value) : text(value) {}
    TraceValue(int value) : integer(value) {}
    TraceValue(double value) : number(value) {}
    // A window or an event interface: only a window is traced, as its handle value.
    template <typename T>
    TraceValue(T* pointer)
        : integer(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(pointer))) {}

    const char* text = nullptr;
    std::int64_t integer = 0;
    double number = 0;
};

// The request line of export `id` with its arguments, in the export's order.
std::string TraceRequestLine(BoundExport id, std::span<const TraceValue> args);
// The name the response line carries.
const char* TraceResponseName(BoundExport id);
// True when the answer is a secret (a session id, a password key, the second factor's
// enrolment texts) and is written masked.
bool TraceMasksResponse(BoundExport id);

}  // namespace dorvane::vexa::api
