/*
 * Builds the list of prices between bid and ask and maps a five-cell window of it onto the screen.
 * Setup fills prices_ nearest first and rewinds first_; the arrows move only first_, and Cells and
 * PickAt read through it, so a click yields the text its cell shows.
 */
#include "gui/orders/trade/PriceScrollerRules.h"

#include <algorithm>
#include <cmath>

#include "gui/common/ValueFormat.h"
#include "gui/orders/trade/TradeRules.h"

namespace dorvane::vexa::frontend {

void PriceScrollerRules::Setup(double bid, double ask, std::optional<double> step, bool bidSide) {
    bidSide_ = bidSide;
    hot_ = -1;
    prices_.clear();
    first_ = 0;
    const std::optional<double> usable = UsableStep(step);
    // Written as a negation so that a NaN price, like an equal or crossed bid and ask, also leaves
    // the list empty.
    if (!usable || !(ask > bid)) return;
    // The whole ticks strictly between the two prices: a spread of n steps holds n - 1.
    const double spread = (ask - bid) / *usable;
    if (!std::isfinite(spread)) return;
    // Bid 100, ask 105 and step 1 give a spread of 5 and so 4 prices, 101 to 104. The small
    // subtraction keeps a quotient such as 5.0000000001 from rounding up to 6 and offering the ask
    // itself.
    const double inside = std::ceil(spread - 1e-6) - 1;
    const std::size_t count =
        inside <= 0 ? 0 : std::min(kScrollerMaxPrices, static_cast<std::size_t>(inside));
    for (std::size_t k = 1; k <= count; ++k) {
        const long ticks = static_cast<long>(k);
        const double price =
            bidSide ? PriceAtTicks(bid, ticks, *usable) : PriceAtTicks(ask, -ticks, *usable);
        prices_.push_back(FormatOptionalDouble(price, true));
    }
}

// Forward shows prices further from the touched side while five stay shown; back returns.
bool PriceScrollerRules::Forward() {
    // Seven prices let first_ reach 2, which shows indexes 2 to 6.
    if (first_ + kScrollerCells >= prices_.size()) return false;
    ++first_;
    return true;
}

bool PriceScrollerRules::Back() {
    if (first_ == 0) return false;
    --first_;
    return true;
}

bool PriceScrollerRules::Up() {
    return bidSide_ ? Forward() : Back();
}

bool PriceScrollerRules::Down() {
    return bidSide_ ? Back() : Forward();
}

std::array<std::wstring, kScrollerCells> PriceScrollerRules::Cells() const {
    std::array<std::wstring, kScrollerCells> cells;
    for (int i = 0; i < kScrollerCells; ++i) {
        const std::size_t index = first_ + static_cast<std::size_t>(i);
        if (index >= prices_.size()) break;
        // On the bid side the price at first_ lands in cell 4 and the higher ones stack above it;
        // cells without a price stay empty.
        cells[bidSide_ ? kScrollerCells - 1 - i : i] = prices_[index];
    }
    return cells;
}

bool PriceScrollerRules::SetHotCell(int cell) {
    if (cell < 0 || cell >= kScrollerCells || cell == hot_) return false;
    hot_ = cell;
    return true;
}

std::optional<PriceScrollerRules::Pick> PriceScrollerRules::PickAt(int cell) const {
    if (cell < 0 || cell >= kScrollerCells) return std::nullopt;
    std::wstring text = Cells()[cell];
    if (text.empty()) return std::nullopt;
    return Pick{bidSide_ ? 1 : 0, std::move(text)};
}

}  // namespace dorvane::vexa::frontend
