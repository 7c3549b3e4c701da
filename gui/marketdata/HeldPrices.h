#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/common/EntityViews.h"

// Price notices held between event-loop turns: the latest record of each code, in the order the
// codes first came. Within one notice a code listed twice keeps its first record, as the notice
// itself is read; a later notice replaces it.
namespace dorvane::vexa::frontend {

class HeldPrices final : public PriceUpdateView {
public:
    void Merge(const PriceUpdateView& update);
    bool Empty() const { return prices_.empty(); }
    void Clear();

    std::shared_ptr<const PriceDetailView> findPrice(const std::wstring& code) const override;
    void forEachCode(const std::function<void(std::wstring_view code, std::size_t position)>& visit)
        const override;
    std::shared_ptr<const PriceDetailView> priceAt(std::size_t position) const override;

private:
    struct Held {
        std::wstring code;
        std::shared_ptr<const PriceDetailView> price;
        unsigned notice = 0;  // the merge that wrote it
    };
    std::vector<Held> prices_;
    std::unordered_map<std::wstring, std::size_t> positions_;
    unsigned notices_ = 0;
};

}  // namespace dorvane::vexa::frontend
