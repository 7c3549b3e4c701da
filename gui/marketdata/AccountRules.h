#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/ListFreshness.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/services/market/AccountFigures.h"
#include "gui/services/market/CellTable.h"
#include "gui/services/market/MarketDataAgent.h"

// The account half of the "Data,P/L" page: the account shown, its query, the equity grid of one
// currency with the indicative FPL and Equity, and the position list in five display modes with
// its live P/L, deltas and their total.
//
// Units of the position list's last column, one per mode. Rows are repriced only by price
// notices, and only while "UpdateRealtimePosition" is on; until then they show what the query
// delivered.
//   0 "P/L" and 4 "Last": P/L in price points times quantity, from the row's last price; the
//     delivered P/L before any notice;
//   1 "P/L Cash": money in the position's currency after its code: points (live where
//     repriced, as delivered elsewhere) times the multiplier;
//   2 "HSI Delta" and 3 "HHI Delta": net quantity times the contract's delta.
namespace dorvane::vexa::frontend {

inline constexpr wchar_t kPositionKey[] = L"LPO";
inline constexpr int kEquityRows = 9;
inline constexpr int kEquityCurrencyRow = 6;
inline constexpr int kPositionColumns = 8;
inline constexpr int kDisplayModes = 5;
namespace display_mode {
inline constexpr int kPoints = 0, kCash = 1, kHsiDelta = 2, kHhiDelta = 3, kLast = 4;
}
inline constexpr wchar_t kGrandTotal[] = L"Grand Total";
inline constexpr int kTextFormatLeft = 0;
inline constexpr int kTextFormatRight = 2;

// The display name of a currency code (letter case ignored); empty for other codes.
std::wstring CurrencyDisplayName(const std::wstring& code);

class AccountRules {
public:
    struct BalanceRow {
        BalanceRecord balance;
        std::wstring name;
        double Balance() const { return BalanceOf(balance); }
        double Equity() const { return EquityOf(balance); }
    };
    struct PositionRow {
        PositionRecord position;
        int listRow = -1;
        std::optional<double> lastPrice;
        std::optional<double> points;      // P/L in price points times quantity
        std::optional<double> currencyPL;  // in the position's currency
        std::optional<double> basePL;      // in the base currency
    };
    using Rows = std::vector<std::shared_ptr<PositionRow>>;
    struct PositionSet {
        Rows rows;
        std::unordered_map<std::wstring, std::shared_ptr<PositionRow>> byCode;
    };

    // None is owned. `grid` has kEquityRows rows and one column; `positions` the eight columns.
    AccountRules(MarketDataAgent& agent, EventBridge& bridge, CellTable& grid,
                 CellTable& positions);
    ~AccountRules();
    AccountRules(const AccountRules&) = delete;
    AccountRules& operator=(const AccountRules&) = delete;

    // What the rules read of the page and the settings.
    std::function<bool()> dayTradeChecked;
    std::function<bool()> updateRealtimePosition;
    // The grid's currency combo: refilled with the names and the selection, or hidden and
    // emptied.
    std::function<void(const std::vector<std::wstring>& names, const std::wstring& selected)>
        onCurrencyChoices;
    std::function<void()> onCurrencyComboReset;
    // The position list's look changed (highlighted row, column-7 format, captions).
    std::function<void()> onPositionLookChanged;

    // Clears what was shown and queries `account` (nothing for an empty one). The account shown
    // is asked again with its figures kept until the answer.
    void LoadAccount(const std::wstring& account);
    // "Display": the typed account (true), or message 5363 over an emptied page (false).
    bool ShowTypedAccount(const std::wstring& text);
    // A keystroke that names an account, or empties the box, is broadcast as typed; an emptied
    // text clears the page.
    void OnAccountEditChange(const std::wstring& text);
    // The box lost the focus: an account the agent knows is broadcast as settled on.
    void OnAccountEditLeft(const std::wstring& text);
    // The page's own account to the other windows (`typed`: a keystroke's text); while it goes,
    // Broadcasting() is true.
    void Broadcast(const std::wstring& text, bool typed = false);
    bool Broadcasting() const { return broadcasting_; }
    // Another window's account went into the box: its figures are asked for, or, for a text
    // that names no account, the page is emptied. The account shown already stays.
    void OnOtherWindowsAccount(const std::wstring& text);
    // A local order of the shown account that is done or partly done reloads it.
    void OnOrderUpdate(std::optional<bool> local, const std::wstring& status,
                       const std::wstring& account);
    // The order books were recovered: the account shown is asked again.
    void OnOrdersRecovered() { LoadAccount(account_); }
    void OnBalanceUpdate(const BalanceResultRecord& result);
    // The user picked a currency in row 6.
    void OnCurrencyChosen(const std::wstring& name);
    void OnPositionUpdate(const PositionResultRecord& result);
    void OnDisplayModeChange(int mode);
    // The check box changed: the other set is shown without a query.
    void OnDayTradeOnly();
    // Index, then the changed rows of the shown positions.
    void OnPriceUpdate(const PriceUpdateView& update) { subscriptions_.DispatchChanged(update); }
    // A click on a position row: its contract and the last price.
    void OnCellSelected(int row);

    // True from a failed position or balance query of the shown account until an answer of
    // that kind comes: what is shown is the last answer's.
    bool MayBeOutOfDate() const {
        return positionsFreshness_.OutOfDate() || dayTradeFreshness_.OutOfDate() ||
               balancesFreshness_.OutOfDate();
    }
    std::function<void()> onOutOfDateChanged;

    const std::wstring& CurrentAccount() const { return account_; }
    const std::wstring& SelectedCurrency() const { return selectedCurrency_; }
    int DisplayMode() const { return mode_; }
    int HighlightedRow() const { return highlightedRow_; }
    int Column7Format() const {
        return mode_ == display_mode::kCash ? kTextFormatLeft : kTextFormatRight;
    }
    // Captions of columns 6 and 7 in the current mode.
    int Column6TextId() const;
    int Column7TextId() const;
    std::vector<std::wstring> CurrencyNames() const;
    const PositionSet& AllPositions() const { return all_; }
    const PositionSet& DayTradePositions() const { return dayTrade_; }
    // Runs the equity's indicative cells again (after a price moved a row).
    void UpdateIndicativeEquity();

private:
    void ClearShown();
    void QueryShownAccount();
    // Notes a query's outcome; the page hears when the out-of-date state changed.
    void NoteAnswer(ListFreshness& freshness, bool succeeded);
    void RebuildPositionList(const Rows& rows);
    void WritePositionColumns(const PositionRow& row);
    std::wstring Column7Text(const PositionRow& row) const;
    // The agent's last price of a contract, else its previous close.
    std::optional<double> LatestPrice(const std::wstring& code) const;
    bool ApplyPrice(PositionRow& row, double price);
    // The row's P/L in money: repriced, else the delivered points at the value per point.
    static std::optional<double> CurrencyMoney(const PositionRow& row);
    static std::optional<double> BaseMoney(const PositionRow& row);
    void OnPositionPrice(unsigned id, const std::wstring& code,
                         const PriceSubscriptionSet::Price& price);
    void WriteGrid(const BalanceRow& row, const std::optional<std::int32_t>& multiple);
    void DropPositionSubscription();

    MarketDataAgent& agent_;
    EventBridge& bridge_;
    CellTable& grid_;
    CellTable& list_;
    PriceSubscriptionSet subscriptions_;
    std::wstring account_;
    bool dayTradeOfQuery_ = false;
    std::wstring selectedCurrency_;
    std::vector<BalanceRow> balances_;
    std::map<std::wstring, std::wstring> currencyCodes_;  // display name -> code
    PositionSet all_;
    PositionSet dayTrade_;
    std::vector<std::wstring> subscribed_;  // the shown rows' codes under "LPO"
    int mode_ = display_mode::kPoints;
    bool broadcasting_ = false;
    int highlightedRow_ = -1;
    // One per query: a failure of one is mended only by an answer of the same kind.
    ListFreshness positionsFreshness_;
    ListFreshness dayTradeFreshness_;
    ListFreshness balancesFreshness_;
};

}  // namespace dorvane::vexa::frontend
