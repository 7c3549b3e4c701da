#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/controls/UIMetrics.h"
#include "gui/marketdata/IndexPrices.h"
#include "gui/services/market/CellTable.h"
#include "gui/services/market/MarketDataAgent.h"

// The quote board of the "Data,P/L" page: which set it shows (a default set of the reference
// data or a local watch list), one row per code following that contract's price record, the
// premium or discount of index futures, the row colours, the open-interest line and what a
// click hands to the main view.
namespace dorvane::vexa::frontend {

class ContractListSet;

// The page's dialog id: the requester id of its queries.
inline constexpr int kMarketDataPageId = 312;
// Balances, order updates, positions, prices, account changes, settings changes.
inline constexpr unsigned kMarketDataEventMask = 0x1BC0;
inline constexpr wchar_t kQuoteBoardKey[] = L"LMF";
inline constexpr wchar_t kIndexKey[] = L"SYS";
// Price choices of WM_VEXA_MAIN_SELECT_CONTRACT_PRICE.
inline constexpr int kChoiceBestAsk = 16;
inline constexpr int kChoiceBestBid = 17;
inline constexpr int kChoiceLast = 18;

inline constexpr int kQuoteColumns = 11;
inline constexpr int kOpenInterestColumns = 6;
namespace quote_col {
inline constexpr int kContract = 0, kOpen = 1, kHigh = 2, kLow = 3, kBuy = 4, kSell = 5, kLast = 6,
                     kTurnover = 7, kPreviousClose = 8, kChange = 9, kPremium = 10;
}

// The time part of an update-time text: what follows its first blank when that blank is not
// the first character, else the whole text.
std::wstring TimeOfUpdateText(const std::wstring& text);
// The ten values of the tendency bar: bid quantities of levels 4..0, then ask quantities of
// levels 0..4; a missing record or quantity counts 0.
std::array<int, 10> TendencyValues(const PriceDetailView* price);

class QuoteBoardRules {
public:
    // None is owned; all outlive the rules.
    QuoteBoardRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& quotes,
                    CellTable& openInterest);
    // Drops the board's and the indexes' subscriptions.
    ~QuoteBoardRules();
    QuoteBoardRules(const QuoteBoardRules&) = delete;
    QuoteBoardRules& operator=(const QuoteBoardRules&) = delete;

    // The indexes under "SYS" in one call, the open-interest line, default set 1. With
    // `deferBoard` the set's rows are there but their subscription waits for
    // SubscribeDeferredBoard: the page sends it once it is on screen, as a large set pauses the
    // calling thread.
    void Start(bool deferBoard = false);
    // The deferred subscription, of the rows the board shows now; nothing when none waits (a set
    // loaded meanwhile subscribed its own rows).
    void SubscribeDeferredBoard();
    void LoadDefaultSet(int n);
    // Watch list n of the local set (none for numbers outside 1..5); the label is not changed.
    void LoadUserDefinedSet(int n, const ContractListSet& lists);
    // The list combo's text ("1".."6"): the label "Default n", then that list.
    void ShowUserDefined(const std::wstring& comboText, const ContractListSet& lists);
    // After the editor stored list n.
    void ShowEditedList(int n, const ContractListSet& lists);

    // Index records first, then the rows whose record has a new version.
    void OnPriceUpdate(const PriceUpdateView& update);
    // A hidden page collects; shown, each changed row is written once with its newest record.
    void SetEnabled(bool enabled);

    ColorRef RowBackColor(int row) const;
    // A click: the row's contract and price choice 16 (columns 5 and on) or 17; nothing for an
    // index or a row without a code.
    void OnCellSelected(int row, int col);
    // The code of a row, for a double click.
    bool CodeOfRow(int row, std::wstring& code) const;

    const std::wstring& SetName() const { return setName_; }
    const std::wstring& UpdateTime() const { return updateTime_; }
    const IndexPrices& Indexes() const { return indexes_; }
    const std::vector<std::wstring>& RowCodes() const { return rowCodes_; }
    // Runs after the set name or the update time changed.
    std::function<void()> onLabelsChanged;

private:
    void ClearBoard();
    // Default set n; with `deferSubscription` its rows wait for SubscribeDeferredBoard.
    void ShowDefaultSet(int n, bool deferSubscription);
    void AddRow(const std::wstring& code);
    void OnQuoteRowPrice(unsigned id, const std::wstring& code,
                         const PriceSubscriptionSet::Price& price);
    void SetLabel(std::wstring name);
    // The labels once after the rows a notice wrote, not once per row.
    void ShowChangedLabels();

    MarketDataAgent& agent_;
    EventBridge& bridge_;
    CellTable& table_;
    CellTable& openInterest_;
    PriceSubscriptionSet quotes_;
    IndexPrices indexes_;
    std::vector<std::wstring> rowCodes_;
    bool boardSubscribed_ = false;
    bool boardDeferred_ = false;
    bool indexesSubscribed_ = false;
    std::wstring setName_;
    std::wstring updateTime_;
    bool updateTimeChanged_ = false;
};

}  // namespace dorvane::vexa::frontend
