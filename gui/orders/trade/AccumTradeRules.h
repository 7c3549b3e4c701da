#pragma once
#include <array>
#include <optional>
#include <string>

#include "gui/common/EntityViews.h"

// The accumulate-trade window without a window: five levels of each side with price,
// quantity and the quantity accumulated from the best level down, and the one-step order a
// double-click asks for: the whole book up to that level.
namespace dorvane::vexa::frontend {

inline constexpr int kAccumLevels = 5;
inline constexpr int kAccumColPrice = 0;
inline constexpr int kAccumColQuantity = 1;
inline constexpr int kAccumColAccum = 2;

struct AccumLevel {
    std::wstring price;  // "0" without one
    bool priced = false;
    std::wstring quantity;
    std::wstring accumulated;
};
using AccumLadder = std::array<AccumLevel, kAccumLevels>;

// A level without a price or quantity shows "0"; an unset quantity adds nothing.
AccumLadder FillAccumLadder(const PriceDetailView& price, bool bidSide);

struct AccumOrder {
    int side;  // 1 buy (ask ladder), 0 sell (bid ladder)
    std::wstring price;
    std::wstring quantity;
};
// A double-click on a Qty or Accum cell: the level's price for its accumulated quantity;
// nothing on a price cell, on a level without a price (its "0" was never quoted) or while
// trading is disabled.
std::optional<AccumOrder> AccumOrderAt(bool bidLadder, int column, const AccumLevel& level,
                                       bool tradingDisabled);

}  // namespace dorvane::vexa::frontend
