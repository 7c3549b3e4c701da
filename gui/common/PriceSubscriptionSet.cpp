#include "gui/common/PriceSubscriptionSet.h"

#include <utility>

namespace dorvane::vexa::frontend {

PriceSubscriptionSet::PriceSubscriptionSet(Handler handler) : handler_(std::move(handler)) {}

void PriceSubscriptionSet::Add(const std::wstring& code, unsigned id) {
    codes_.push_back(code);
    versions_.push_back(0);
    ids_.push_back(id);
}

void PriceSubscriptionSet::Clear() {
    codes_.clear();
    versions_.clear();
    ids_.clear();
    pending_.clear();
}

bool PriceSubscriptionSet::FindCode(unsigned id, std::wstring& code) const {
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) {
            code = codes_[i];
            return true;
        }
    return false;
}

void PriceSubscriptionSet::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) return;
    // The handler may change the set; deliver from a list taken out first.
    std::list<Pending> pending;
    pending.swap(pending_);
    for (const Pending& entry : pending)
        if (entry.index < codes_.size() && handler_)
            handler_(ids_[entry.index], codes_[entry.index], entry.price);
}

int PriceSubscriptionSet::DispatchChanged(const PriceUpdateView& update) {
    const std::size_t count = codes_.size();
    for (std::size_t i = 0; i < count && i < codes_.size(); ++i) {
        Price price = update.findPrice(codes_[i]);
        if (!price) continue;
        const std::uint64_t version = price->getVersion();
        if (version == versions_[i]) continue;
        versions_[i] = version;
        if (enabled_) {
            if (handler_) handler_(ids_[i], codes_[i], price);
        } else {
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->index == i) {
                    pending_.erase(it);
                    break;
                }
            pending_.push_back({i, std::move(price)});
        }
    }
    return static_cast<int>(codes_.size());
}

}  // namespace dorvane::vexa::frontend
