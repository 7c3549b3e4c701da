#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/common/EntityViews.h"

// The contract codes a window shows and the last price version seen for each; a price update
// reaches the window's handler once per entry whose version changed.
namespace dorvane::vexa::frontend {

class PriceSubscriptionSet {
public:
    using Price = std::shared_ptr<const PriceDetailView>;
    using Handler = std::function<void(unsigned id, const std::wstring& code, const Price& price)>;

    explicit PriceSubscriptionSet(Handler handler);

    // Appends an entry with version 0; duplicates are allowed and handled one by one.
    void Add(const std::wstring& code, unsigned id);
    // Drops every entry and every pending change; the enabled state stays.
    void Clear();
    // The code of the first entry with `id`; false (and `code` untouched) when none has it.
    bool FindCode(unsigned id, std::wstring& code) const;
    // Enabling delivers the pending changes in the order they were last changed.
    void SetEnabled(bool enabled);
    // Runs the update over every entry, in the set's order, reading only the prices the update
    // carries; returns the number of entries.
    int DispatchChanged(const PriceUpdateView& update);

    std::size_t PendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::size_t index;
        Price price;
    };
    // An entry the update has a price for, and that price's position in the update.
    struct Match {
        std::size_t index;
        std::size_t position;
    };
    struct CodeHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view code) const noexcept {
            return std::hash<std::wstring_view>{}(code);
        }
    };
    // The entries in [from, to) that the update has a price for, in the set's order; an entry
    // whose code the update lists twice gets the first.
    std::vector<Match> MatchesOf(const PriceUpdateView& update, std::size_t from,
                                 std::size_t to) const;

    bool enabled_ = true;
    // Grows with every Add and Clear, so that a dispatch sees its handler change the set.
    std::uint64_t generation_ = 0;
    Handler handler_;
    std::vector<std::wstring> codes_;
    std::vector<std::uint64_t> versions_;
    std::vector<unsigned> ids_;
    // Every entry's index under its code, in step with codes_.
    std::unordered_map<std::wstring, std::vector<std::size_t>, CodeHash, std::equal_to<>> indexes_;
    std::list<Pending> pending_;
};

}  // namespace dorvane::vexa::frontend
