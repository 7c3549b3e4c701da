#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/OptionPriceRule.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/marketdata/IndexPrices.h"
#include "gui/services/market/OptionChainRules.h"

// The "Option" page: the local option chain of one product and month around a chosen strike,
// its underlying futures row, live quotes with the risk columns, and what a click hands to the
// main view.
namespace dorvane::vexa::frontend {

inline constexpr wchar_t kUnderlyingKey[] = L"OPI";
inline constexpr wchar_t kOptionsKey[] = L"OMI";
inline constexpr std::array<const wchar_t*, 6> kOptionProducts = {L"HSI", L"MHI", L"HHI",
                                                                  L"MCH", L"HTI", L"CUS"};

class LocalOptionsRules {
public:
    // None is owned. `chain` has the 13 chain columns, `futures` the 11 futures columns.
    LocalOptionsRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& chain,
                      CellTable& futures);
    // Drops the chain's subscriptions.
    ~LocalOptionsRules();
    LocalOptionsRules(const LocalOptionsRules&) = delete;
    LocalOptionsRules& operator=(const LocalOptionsRules&) = delete;

    // The futures row, the trading dates, and the months of the first product as of the date.
    void Start(int year, int month);
    // The months of a product from (year, month) on; the first month's strikes.
    void LoadMonths(const std::wstring& product, int year, int month);
    // The strikes of a month; the underlying is that month's futures (for a weekly label, the
    // futures of its month), else the one kept from an earlier label of the same product
    // (none at all: no strikes).
    void LoadChain(const std::wstring& label);
    // The chain around a strike text; `title` is shown above it.
    void Show(const std::wstring& strikeText, const std::wstring& title);
    void Clear();
    void OnViewModeChanged(int mode);
    void OnPriceUpdate(const PriceUpdateView& update);
    void SetEnabled(bool enabled) { subscriptions_.SetEnabled(enabled); }
    void OnChainCellSelected(int row, int col, const std::wstring& text);
    void OnFuturesCellSelected(int col);

    const std::vector<std::wstring>& MonthLabels() const { return labels_; }
    std::vector<std::wstring> StrikeTexts() const;
    int PreselectedStrike() const { return preselected_; }
    const std::wstring& Title() const { return title_; }
    int ViewMode() const { return viewMode_; }
    const std::optional<ContractRecord>& Underlying() const { return underlying_; }
    const StrikeList& ChainRows() const { return rows_; }
    OptionPriceRule& Model() { return *model_; }
    // Runs after the title changed.
    std::function<void()> onTitleChanged;

private:
    void OnPriceChanged(unsigned id, const std::wstring& code,
                        const PriceSubscriptionSet::Price& quote);
    void UpdateChainRow(unsigned id, const std::wstring& code, const PriceDetailView& quote,
                        bool full);
    const ContractRecord* ContractOf(unsigned id) const;
    void SetTitle(std::wstring title);

    MarketDataAgent& agent_;
    EventBridge& bridge_;
    CellTable& chain_;
    CellTable& futures_;
    PriceSubscriptionSet subscriptions_;
    std::map<std::wstring, std::vector<ContractRecord>> months_;
    std::vector<std::wstring> labels_;
    std::wstring product_;  // whose months and underlying are held
    StrikeList strikes_;
    int preselected_ = -1;
    std::optional<ContractRecord> underlying_;
    StrikeList rows_;
    IndexPrices indexes_;
    std::vector<std::wstring> underlyingCodes_;
    std::vector<std::wstring> optionCodes_;
    int viewMode_ = view_mode::kPrice;
    std::vector<TradingDateRecord> tradingDates_;
    std::unique_ptr<OptionPriceRule> model_;
    std::unordered_map<unsigned, PriceSubscriptionSet::Price> latest_;
    std::wstring title_;
};

}  // namespace dorvane::vexa::frontend
