/*
 * Keeps the newest record per index in slots numbered as in kCodes, which Update fills and Find
 * reads by code prefix.
 */
#include "gui/marketdata/IndexPrices.h"

namespace dorvane::vexa::frontend {

void IndexPrices::Update(const PriceUpdateView& update) {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        Price price = update.findPrice(kCodes[i]);
        if (!price) continue;
        if (!prices_[i] || prices_[i]->getVersion() != price->getVersion())
            prices_[i] = std::move(price);
    }
}

IndexPrices::Price IndexPrices::Find(const std::wstring& code) const {
    if (code.size() != 5) return nullptr;
    // Slots follow kCodes, not the order of these tests: "HSIF5" reads slot 1.
    if (code.starts_with(L"HSI")) return prices_[1];
    if (code.starts_with(L"HHI")) return prices_[0];
    if (code.starts_with(L"HTI")) return prices_[2];
    return nullptr;
}

}  // namespace dorvane::vexa::frontend
