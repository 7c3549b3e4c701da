/*
 * Keeps codes, ids and last seen versions in parallel vectors, with indexes_ leading from a code
 * to its entries. DispatchChanged matches an update against that index, skips versions already
 * seen, and either calls the handler or, while disabled, stores the price in pending_ for
 * SetEnabled to deliver. A change of generation_ during a handler call makes it rebuild the
 * remaining matches.
 */
#include "gui/common/PriceSubscriptionSet.h"

#include <algorithm>
#include <utility>

namespace dorvane::vexa::frontend {

PriceSubscriptionSet::PriceSubscriptionSet(Handler handler) : handler_(std::move(handler)) {}

void PriceSubscriptionSet::Add(const std::wstring& code, unsigned id) {
    // Taken before codes_ grows, so the size is the new entry's index.
    indexes_[code].push_back(codes_.size());
    codes_.push_back(code);
    versions_.push_back(0);
    ids_.push_back(id);
    ++generation_;
}

void PriceSubscriptionSet::Clear() {
    codes_.clear();
    versions_.clear();
    ids_.clear();
    indexes_.clear();
    // Pending changes refer to entries by index and would otherwise attach to whatever is added
    // next.
    pending_.clear();
    ++generation_;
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

std::vector<PriceSubscriptionSet::Match> PriceSubscriptionSet::MatchesOf(
    const PriceUpdateView& update, std::size_t from, std::size_t to) const {
    std::vector<Match> matches;
    if (from >= to) return matches;
    // Walks the codes of the update rather than the entries, so entries it does not mention cost
    // nothing.
    update.forEachCode([&](std::wstring_view code, std::size_t position) {
        const auto found = indexes_.find(code);
        if (found == indexes_.end()) return;
        for (std::size_t index : found->second)
            if (index >= from && index < to) matches.push_back({index, position});
    });
    // Ordering by position within an index lets unique keep the earliest: (2,5), (0,1), (2,3)
    // becomes (0,1), (2,3).
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.index != b.index ? a.index < b.index : a.position < b.position;
    });
    matches.erase(std::unique(matches.begin(), matches.end(),
                              [](const Match& a, const Match& b) { return a.index == b.index; }),
                  matches.end());
    return matches;
}

int PriceSubscriptionSet::DispatchChanged(const PriceUpdateView& update) {
    // Entries added by a handler during the update wait for the next one.
    const std::size_t count = codes_.size();
    std::vector<Match> matches = MatchesOf(update, 0, count);
    std::uint64_t generation = generation_;
    std::size_t next = 0;
    while (next < matches.size()) {
        // A copy, because matches may be replaced below while i is still in use.
        const Match match = matches[next++];
        const std::size_t i = match.index;
        Price price = update.priceAt(match.position);
        if (!price) continue;
        const std::uint64_t version = price->getVersion();
        // Entries start at version 0, so a price whose version is 0 does not count as a change for
        // a new entry.
        if (version == versions_[i]) continue;
        // Stored before the handler runs, so a nested dispatch of the same version does not
        // deliver it again.
        versions_[i] = version;
        if (enabled_) {
            if (handler_) handler_(ids_[i], codes_[i], price);
        } else {
            // Keeps one pending price per entry and moves it to the back: with A and B waiting, a
            // new change of A leaves B, A.
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->index == i) {
                    pending_.erase(it);
                    break;
                }
            pending_.push_back({i, std::move(price)});
        }
        if (generation != generation_) {
            // The handler changed the set: the rest of the update goes to the entries after
            // this one as they now stand.
            generation = generation_;
            // If the handler cleared the set, the upper bound falls to the new size; with i = 2
            // and two entries left, the range from 3 to 2 is empty and the loop ends.
            matches = MatchesOf(update, i + 1, std::min(count, codes_.size()));
            next = 0;
        }
    }
    return static_cast<int>(codes_.size());
}

}  // namespace dorvane::vexa::frontend
