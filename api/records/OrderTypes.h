#pragma once
// The order types the library knows without asking the gateway.

#include <cstdint>

namespace dorvane::vexa::api {

struct BuiltInOrderType {
    std::int32_t id;
    const wchar_t* name;  // English
    const wchar_t* nameSimplified;
    const wchar_t* nameTraditional;
};

inline constexpr BuiltInOrderType kDefaultOrderType = {2, L"Limit", L"Limit", L"限價盤"};
inline constexpr BuiltInOrderType kAuctionOrderType = {3, L"AO", L"AO", L"競價盤"};

}  // namespace dorvane::vexa::api
