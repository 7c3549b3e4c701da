#pragma once
// Order-type codes the order-entry windows and the order service share (the gateway's codes;
// ISingleOrder::setOrderType takes them).

namespace dorvane::vexa::frontend {

inline constexpr int kOrderTypeMarket = 1;
inline constexpr int kOrderTypeLimit = 2;
inline constexpr int kOrderTypeAuction = 3;
// Types whose price is a trigger price with a limit price beside it.
inline constexpr int kOrderTypeStopLimit = 16;
inline constexpr int kOrderTypeStopLimitAlt = 50;

}  // namespace dorvane::vexa::frontend
