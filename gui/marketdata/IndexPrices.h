#pragma once
#include <array>
#include <memory>
#include <string>

#include "gui/common/EntityViews.h"

// The latest records of the three index codes, taken from any price update that carries them,
// and the index a futures code is quoted against.
namespace dorvane::vexa::frontend {

class IndexPrices {
public:
    using Price = std::shared_ptr<const PriceDetailView>;
    static constexpr std::array<const wchar_t*, 3> kCodes = {L"HHI_INDEX", L"HSI_INDEX",
                                                             L"HTI_INDEX"};
    // Keeps each index record of the update whose version is new.
    void Update(const PriceUpdateView& update);
    // The index record of a five-character "HSI…", "HHI…" or "HTI…" code; nullptr otherwise or
    // before that index's first record.
    Price Find(const std::wstring& code) const;
    Price Of(int index) const { return prices_[static_cast<std::size_t>(index)]; }

private:
    std::array<Price, 3> prices_;
};

}  // namespace dorvane::vexa::frontend
