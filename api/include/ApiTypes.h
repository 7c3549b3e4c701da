#pragma once
// Value types shared by the API library and the program that loads it. Both
// deliverables use this one definition, so the layout of what crosses the
// boundary cannot drift apart.

#include <cstdint>

#include "framework/ISharedObject.h"
#include "framework/ZqSharedPtr.h"
#include "platform/SystemTime.h"

// Interfaces of the API are visible with their type information, so that
// dynamic_cast works across the library boundary; everything else stays hidden.
#define VEXA_API_INTERFACE QMX_INTERFACE

namespace dorvane::vexa::api {

// A value with a one-byte presence flag. When `present` is 0 the value carries
// nothing and must not be read.
template <typename T>
struct OptionalValue {
    T value{};
    std::uint8_t present = 0;

    bool HasValue() const { return present != 0; }
};

template <typename T>
OptionalValue<T> PresentValue(T value) {
    return OptionalValue<T>{value, 1};
}

// Texts: a pointer to NUL-terminated wide text owned by the object that
// returned it. It stays valid, and keeps its value, until the next call of the
// same getter on the same object (a getter with a language argument counts
// once per language) or until the object dies, whichever comes first; copy the
// text to keep it longer. Objects that show a record the library rewrites
// (contracts, accounts, orders ...) read the new value at that next call.
using OptionalText = OptionalValue<const wchar_t*>;

// Result codes of the API library, beside the framework's 0x890000nn codes.
inline constexpr int kErrOrderListKind = static_cast<int>(0x83000002u);
// Refused: agent closed, a required argument null or of the wrong kind, queue
// full, processor not started, a child object missing.
inline constexpr int kErrNotReady = static_cast<int>(0x83000006u);
inline constexpr int kErrInvalidEvalEntry = static_cast<int>(0x8300000eu);
inline constexpr int kErrIndexOutOfRange = static_cast<int>(0x8300000fu);
inline constexpr int kErrNotFound = static_cast<int>(0x83000010u);
inline constexpr int kErrAlreadyInitialized = static_cast<int>(0x83000015u);
// A request that only the gateway can carry out (an approval, a rejection) while its link is
// down: nothing was sent.
inline constexpr int kErrLinkDown = static_cast<int>(0x83000016u);
// The code of an order request's failure when the gateway link was down: nothing was sent. No
// answer of the gateway is this number.
inline constexpr std::int32_t kOrderNotSentLinkDown = static_cast<std::int32_t>(0x80000000u);
// The code of an order request that was sent but never answered (the link dropped, the call timed
// out): the gateway may hold it or not, and only its books can settle which. Never a refusal. No
// answer of the gateway is this number.
inline constexpr std::int32_t kOrderAnswerUnknown = static_cast<std::int32_t>(0x80000001u);

// Language numbers of the getters that pick a name.
inline constexpr std::int32_t kLanguageSimplified = 1;
inline constexpr std::int32_t kLanguageTraditional = 2;

// A date and time in the 16-byte layout of the gateway's system time record.
using SYSTEMTIME = ::vexa::platform::SYSTEMTIME;

}  // namespace dorvane::vexa::api
