/*
 * Turns a price view into the texts of one ladder side and decides whether a double-clicked cell
 * makes an order, without touching a widget.
 */
#include "gui/orders/trade/AccumTradeRules.h"

#include <cstdint>

#include "gui/common/ValueFormat.h"

namespace dorvane::vexa::frontend {

AccumLadder FillAccumLadder(const PriceDetailView& price, bool bidSide) {
    AccumLadder ladder;
    std::int64_t running = 0;
    for (unsigned level = 0; level < kAccumLevels; ++level) {
        const auto levelPrice = bidSide ? price.getBidPrice(level) : price.getAskPrice(level);
        const auto quantity = bidSide ? price.getBidQuantity(level) : price.getAskQuantity(level);
        // The sum carries on through unset levels: quantities 10, unset and 5 accumulate to 10, 10
        // and 15.
        running += quantity.value_or(0);
        ladder[level].price = FormatOptionalDouble(levelPrice, true);
        ladder[level].priced = levelPrice.has_value();
        ladder[level].quantity = FormatOptionalInt(quantity, true);
        ladder[level].accumulated = std::to_wstring(running);
    }
    return ladder;
}

std::optional<AccumOrder> AccumOrderAt(bool bidLadder, int column, const AccumLevel& level,
                                       bool tradingDisabled) {
    if (tradingDisabled || !level.priced || column == kAccumColPrice || column < 0 ||
        column > kAccumColAccum)
        return std::nullopt;
    // Both values are the displayed texts, so in that example the third ask level buys 15 at its
    // own price.
    return AccumOrder{bidLadder ? 0 : 1, level.price, level.accumulated};
}

}  // namespace dorvane::vexa::frontend
