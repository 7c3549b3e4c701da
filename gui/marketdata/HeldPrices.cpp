/*
 * Folds successive price notices into one vector, with a map from code to index, and reads back
 * through the same interface as a single notice.
 */
#include "gui/marketdata/HeldPrices.h"

namespace dorvane::vexa::frontend {

void HeldPrices::Merge(const PriceUpdateView& update) {
    const unsigned notice = ++notices_;
    update.forEachCode([&](std::wstring_view code, std::size_t position) {
        std::shared_ptr<const PriceDetailView> price = update.priceAt(position);
        // A code that comes without a record leaves the price already held in place.
        if (!price) return;
        // With two codes held, a new one maps to index 2, the slot the push below fills.
        const auto [it, added] = positions_.try_emplace(std::wstring(code), prices_.size());
        if (added) {
            prices_.push_back({std::wstring(code), std::move(price), notice});
            return;
        }
        Held& held = prices_[it->second];
        if (held.notice == notice) return;  // listed twice in this notice: the first stands
        held.price = std::move(price);
        held.notice = notice;
    });
}

// Both are emptied together: an index left in the map would point past the vector's end.
void HeldPrices::Clear() {
    prices_.clear();
    positions_.clear();
}

std::shared_ptr<const PriceDetailView> HeldPrices::findPrice(const std::wstring& code) const {
    const auto it = positions_.find(code);
    return it == positions_.end() ? nullptr : prices_[it->second].price;
}

void HeldPrices::forEachCode(
    const std::function<void(std::wstring_view code, std::size_t position)>& visit) const {
    for (std::size_t i = 0; i < prices_.size(); ++i) visit(prices_[i].code, i);
}

// Positions stay valid across merges, which only append, until Clear.
std::shared_ptr<const PriceDetailView> HeldPrices::priceAt(std::size_t position) const {
    return position < prices_.size() ? prices_[position].price : nullptr;
}

}  // namespace dorvane::vexa::frontend
