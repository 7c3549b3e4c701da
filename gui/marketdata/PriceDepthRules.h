#pragma once
#include <functional>
#include <optional>
#include <string>

#include "gui/common/EventBridge.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/services/market/CellTable.h"
#include "gui/services/market/MarketDataAgent.h"
#include "gui/settings/UserSettings.h"

// One five-level depth window: the contract it follows under its own key ("PD<n>"), the
// captions and fonts that depend on the contract, what a click hands to the main view, and
// the closed state and saved layout the controller works with.
namespace dorvane::vexa::frontend {

inline constexpr int kInfoListId = 1;
inline constexpr int kDepthListId = 2;

// What the window shows after SetContract.
struct DepthLook {
    std::wstring name;
    bool miniIndex = false;
    bool smallFont = false;
};

class PriceDepthRules {
public:
    // `keyNumber` is the window's number in the run (1 for the first): its key is "PD<n>".
    // None is owned.
    PriceDepthRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& info, CellTable& depth,
                    int keyNumber);
    ~PriceDepthRules();

    const std::wstring& Key() const { return key_; }
    // Follows `code`: empty clears the window; an unknown code shows message 5198. A foreign
    // contract without a feed shows its name only.
    void SetContract(const std::wstring& code);
    void OnPriceUpdate(const PriceUpdateView& update) { subscriptions_.DispatchChanged(update); }
    // A depth cell: the contract, then a price-row cell's text with the side (asks from
    // column 5); a quantity cell selects the contract only.
    void OnCellSelected(int listId, int row, int col, const std::wstring& text);
    void OnQuote();

    bool Reopen();
    bool NeedsPlacement() const { return needsPlacement_; }
    bool IsClosed() const { return closed_; }
    void Shutdown();
    void ClearPlacement() { needsPlacement_ = false; }

    const DepthLook& Look() const { return look_; }
    const std::optional<ContractRecord>& Contract() const { return contract_; }
    // Runs after the look changed (captions, highlight, font, name).
    std::function<void()> onLookChanged;

private:
    void ClearLists();
    void OnPriceDetail(const PriceSubscriptionSet::Price& price);

    MarketDataAgent& agent_;
    EventBridge& bridge_;
    CellTable& info_;
    CellTable& depth_;
    std::wstring key_;
    PriceSubscriptionSet subscriptions_;
    std::optional<ContractRecord> contract_;
    DepthLook look_;
    bool closed_ = true;
    bool needsPlacement_ = true;
};

}  // namespace dorvane::vexa::frontend
