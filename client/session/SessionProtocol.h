#pragma once
// What the session and the gateway simulator share of the gateway protocol as the session uses
// it: the link state, the marker of the last connection attempt and the Tags that carry more
// than an answer text.

#include <cstdint>

namespace vexa::client {

enum class LinkState : int { Closed = 0, Open = 1 };

// The store's marker of the last connection attempt: "1" opened, "0" failed or closed.
inline constexpr const char* kOpenMarker = "OnOpen";

inline constexpr std::int32_t kLoginAnswerTag = 0;      // brings the account number
inline constexpr std::int32_t kForcedLogoutTag = 5;     // the gateway forced the user out
inline constexpr std::int32_t kHeartbeatTag = 100;
inline constexpr std::int32_t kSessionAnswerTag = 214;  // brings the session id

// The answer messages: the login answer and the text answer of every other Tag.
inline constexpr std::uint32_t kAnswerKind = 17;
inline constexpr std::uint32_t kLoginAnswerId = 3;
inline constexpr std::uint32_t kTextAnswerId = 219;

}  // namespace vexa::client
