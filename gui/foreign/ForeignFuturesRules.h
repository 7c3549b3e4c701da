#pragma once
#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/foreign/ForeignSource.h"

// The "Foreign Futures" page's rules: the futures of one foreign market, or of one of the
// user's foreign watch lists, with live quotes while the price switch is on. Rows are plain
// texts the page's list shows; every change names its row so the list repaints only that.
namespace dorvane::vexa::frontend {

class ContractListSet;

inline constexpr wchar_t kFuturesQuoteKey[] = L"FFM";
inline constexpr wchar_t kCalendarPath[] = L"/FF/FFCalendar.asp";
inline constexpr int kFuturesColumns = 14;
// The watch-list combo offers 1 to 6; the settings hold lists 1 to 5.
inline constexpr int kWatchListChoices = 6;

class ForeignFuturesRules {
public:
    using Row = std::array<std::wstring, kFuturesColumns>;

    // `lists` is the user's foreign watch lists. None is owned; all outlive the rules.
    ForeignFuturesRules(ForeignMarketSource& source, EventBridge& bridge, ContractListSet& lists);
    // Releases the page's quote group.
    ~ForeignFuturesRules();
    ForeignFuturesRules(const ForeignFuturesRules&) = delete;
    ForeignFuturesRules& operator=(const ForeignFuturesRules&) = delete;

    // Fills the market choice (first selected); nothing is listed yet.
    void Create();

    // The user's choices. Each load does nothing while prices are off.
    void OnExchangeChosen(int index);
    void OnPriceSwitch();
    void OnDefaultMarket();
    void OnListChosen(int index);
    void OnShowUserList();
    // After the watch-list editor of the chosen list ended; `accepted` for IDOK.
    void OnUserListEdited(bool accepted);

    // Quotes and the page's visibility.
    void OnPriceUpdate(const PriceUpdateView& update);
    void SetShown(bool shown) { priceSet_.SetEnabled(shown); }

    // A click loads the row's contract and its last price into the order panel; a
    // double-click names the contract whose information window opens (false: none).
    void OnCellSelected(int row);
    bool ContractToOpen(int row, std::wstring& code) const;
    // The smaller font for the listed products; decided once per row until the list empties.
    bool RowUsesSmallFont(int row);

    const std::vector<std::wstring>& Exchanges() const { return exchanges_; }
    int SelectedExchange() const { return exchange_; }
    int SelectedList() const { return list_; }
    bool PricesOn() const { return pricesOn_; }
    // Text id of the price switch's caption.
    int SwitchTextId() const;
    const std::wstring& Caption() const { return caption_; }
    const std::vector<Row>& Rows() const { return rows_; }
    const std::vector<std::wstring>& SubscribedCodes() const { return codes_; }

    // The https address of the expiry calendar on `host`; empty when the host is not a plain
    // host name (with an optional port).
    static std::wstring CalendarAddress(const std::wstring& host);

    // The list's row count changed (every row is new).
    std::function<void()> onRowsReset;
    // One row's texts changed.
    std::function<void(int row)> onRowChanged;
    // The caption or the switch's text changed.
    std::function<void()> onCaptionChanged;

private:
    void LoadExchange();
    void LoadUserList();
    void ClearContractList();
    void Unsubscribe();
    void OnPriceChanged(unsigned id, const PriceSubscriptionSet::Price& price);
    void AppendRow(const ForeignContract& contract, const std::wstring& exchange);

    ForeignMarketSource& source_;
    EventBridge& bridge_;
    ContractListSet& lists_;
    std::vector<std::wstring> exchanges_;
    int exchange_ = -1;
    int list_ = 0;
    bool pricesOn_ = false;
    std::wstring caption_;
    std::vector<Row> rows_;
    std::vector<std::wstring> codes_;
    PriceSubscriptionSet priceSet_;
    std::unordered_map<int, bool> rowFontCache_;
};

}  // namespace dorvane::vexa::frontend
