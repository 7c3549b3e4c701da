#pragma once
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/common/EventBridge.h"
#include "gui/common/ListFreshness.h"
#include "gui/common/PriceSubscriptionSet.h"
#include "gui/controls/UIMetrics.h"
#include "gui/foreign/ForeignRecords.h"
#include "gui/foreign/ForeignSource.h"

// The "FF Positions" page's rules: the two sub-pages (foreign futures positions with a live
// P/L in money: points times the commodity's value per point; foreign option positions) that show
// one account's positions from one assets query, and the container that relays the chosen account
// between them and shows the account's balance summary and allowance line.
namespace dorvane::vexa::frontend {

class AccountQuickSearchTable;

inline constexpr int kFuturesPositionColumns = 12;
inline constexpr int kOptionPositionColumns = 10;
inline constexpr int kBalanceColumns = 7;
// wParam of the notice to the container: which sub-page sent it.
inline constexpr int kFromFuturesPage = 0;
inline constexpr int kFromOptionsPage = 1;
// Background of the "A/C" label: default, light cyan (a foreign account), violet (type "P").
inline constexpr int kAccountColourDefault = 0;
inline constexpr int kAccountColourForeign = 1;
inline constexpr int kAccountColourViolet = 2;

class ForeignPositionSubPageRules {
public:
    using Row = std::vector<std::wstring>;

    // `futures` picks the futures sub-page (live P/L, quote group "FFP" of `windowNumber`) or
    // the option one. None of the references is owned.
    ForeignPositionSubPageRules(ForeignMarketSource& source, EventBridge& bridge,
                                const AccountQuickSearchTable& quickSearch, bool futures,
                                int windowNumber);
    // Releases the quote group.
    ~ForeignPositionSubPageRules();
    ForeignPositionSubPageRules(const ForeignPositionSubPageRules&) = delete;
    ForeignPositionSubPageRules& operator=(const ForeignPositionSubPageRules&) = delete;

    bool IsFutures() const { return futures_; }
    int ColumnCount() const { return futures_ ? kFuturesPositionColumns : kOptionPositionColumns; }

    // The A/C box: its text is the rules'; the widget shows it and reports typing.
    const std::wstring& ComboText() const { return comboText_; }
    // Typing in the box (broadcast as typed once it names an account or is emptied; nothing
    // loads).
    void OnEditChange(const std::wstring& text);
    // The box lost the focus: an account the source knows is broadcast as settled on.
    void OnEditLeft();
    // The user picked a list entry (CBN_SELCHANGE with that text).
    void OnSelChange(const std::wstring& text);
    // The picker's choice: its foreign id is broadcast.
    void OnSearchChosen(const std::wstring& foreignId);
    void OnEnter();
    void OnDisplay();
    // The container switches the page to an account without a query (the account shown stays
    // as it is).
    void SetAccount(const std::wstring& text);
    // The other sub-page of the same page (not owned): its typing loads nothing here either.
    void SetSibling(const ForeignPositionSubPageRules* sibling) { sibling_ = sibling; }
    // The account list of the box: the quick-search accounts (settings changed, kind 1).
    std::vector<std::wstring> ComboItems() const;

    // Events. Another window's account (or the picker's) goes into the box, and its positions
    // are shown: asked for by the futures sub-page, which has the container switch the other
    // one; a text that names no account empties the sub-page.
    void OnAccountChanged(const std::wstring& text);
    void OnPositionAnswer(const PositionAnswer& answer);
    void OnOrderNotice(const OrderNotice& order);
    // The order books were recovered: the account shown is asked again, its rows kept until the
    // answer.
    void OnOrdersRecovered();
    void OnPriceUpdate(const PriceUpdateView& update);

    // A click sends the row's contract to the order panel.
    void OnCellSelected(int row);

    const std::wstring& Account() const { return account_; }
    // The last query for the account shown failed: the rows are those of an earlier answer.
    bool OutOfDate() const { return freshness_.OutOfDate(); }
    int AccountColour() const { return accountColour_; }
    const std::vector<Row>& Rows() const { return rows_; }
    const std::vector<std::wstring>& SubscribedCodes() const { return codes_; }
    const std::wstring& QuoteKey() const { return quoteKey_; }

    // Cell formats (DrawText) and row colours.
    int HeaderFormat(int col) const;
    int CellFormat(int col) const;
    static ColorRef RowColour(int row) { return row % 2 == 1 ? 0xB3E4FF : 0xFFFFFF; }

    std::function<void()> onRowsReset;
    std::function<void(int row)> onRowChanged;
    std::function<void()> onComboTextChanged;
    std::function<void()> onAccountColourChanged;
    std::function<void()> onOutOfDateChanged;
    // The notice to the container (which sub-page, account text or "").
    std::function<void(int which, const std::wstring& account)> onNotifyContainer;

private:
    struct Tracked {
        ForeignPosition position;
        double valuePerPoint = 0;
    };
    void LoadAccount(const std::wstring& text, bool query);
    // A typed or picked number names no account: both sub-pages and the summary are emptied,
    // then it is told.
    void ShowNoAccount();
    // The sub-page's own account to the other windows; its echo is not another window's.
    void Broadcast(const std::wstring& text, bool typed = false);
    void SetOutOfDate(bool outOfDate);
    // Unsubscribes the codes followed (the futures sub-page's) and forgets them.
    void ReleaseCodes();
    void ClearRows();
    void SetComboText(const std::wstring& text);
    void OnPriceChanged(unsigned row, const PriceSubscriptionSet::Price& price);
    Row FuturesRow(const ForeignPosition& p) const;
    Row OptionRow(const ForeignPosition& p) const;
    // The quick-search entry's account for a nick name (ignoring case), else the text.
    std::wstring ResolveNickName(const std::wstring& text);

    ForeignMarketSource& source_;
    EventBridge& bridge_;
    const AccountQuickSearchTable& quickSearch_;
    const bool futures_;
    std::wstring quoteKey_;
    std::wstring comboText_;
    std::wstring account_;
    int accountColour_ = kAccountColourDefault;
    std::vector<Row> rows_;
    std::map<int, Tracked> tracked_;  // by row
    std::vector<std::wstring> codes_;
    PriceSubscriptionSet priceSet_;
    ListFreshness freshness_;
    bool broadcasting_ = false;
    const ForeignPositionSubPageRules* sibling_ = nullptr;
};

// The container: balance summary, allowance line and the relay between the sub-pages.
class ForeignPositionPageRules {
public:
    using Row = std::vector<std::wstring>;

    // A sub-page announced an account: the other sub-page is switched to it.
    void OnPagesNotify(int which, const std::wstring& account);
    // A balance answer: only this page's query (tag 339) for the account shown changes the
    // summary.
    void OnBalanceAnswer(const BalanceAnswer& answer);
    void OnHide() { summaryShown_ = !summaryShown_; }

    const std::wstring& AllowanceText() const { return allowance_; }
    const std::vector<Row>& SummaryRows() const { return rows_; }
    const std::unordered_map<std::wstring, int>& RowsByCurrency() const { return byCurrency_; }
    bool SummaryShown() const { return summaryShown_; }
    // The last balance query for the account shown failed: the summary is an earlier answer's.
    bool OutOfDate() const { return freshness_.OutOfDate(); }
    bool RowIsBold(int row) const { return row + 1 == static_cast<int>(byCurrency_.size()); }
    static int CellFormat(int col) { return col == 0 ? 8 : 10; }
    // The allowance line of an answer.
    static std::wstring AllowanceLine(std::optional<double> allowance,
                                      std::optional<std::int32_t> multiple);

    // The other sub-page's SetAccount: (which page to tell, account).
    std::function<void(int page, const std::wstring& account)> setSubPageAccount;
    std::function<void()> onChanged;

private:
    void ClearSummary();
    std::wstring allowance_ = L"HKD";
    std::wstring account_;
    std::vector<Row> rows_;
    std::unordered_map<std::wstring, int> byCurrency_;
    bool summaryShown_ = true;
    ListFreshness freshness_;
};

// The done-order contract detail: the legs of one order from the roll-trade answers.
class DonePositionRules {
public:
    // The order the window asks about.
    void StartQuery(ForeignMarketSource& source, const std::wstring& orderNo);
    // True when the answer is this window's (its key is the order number) and was taken.
    bool OnRollTradeAnswer(const RollTradeAnswer& answer);

    const std::wstring& OrderNo() const { return orderNo_; }
    int RowCount() const { return static_cast<int>(legs_.size()); }
    std::wstring CellText(int row, int col) const;
    ColorRef RowColour(int row) const;
    static int CellFormat(int col) { return col == 0 ? 8 : col == 3 ? 10 : 9; }

private:
    std::wstring orderNo_;
    std::vector<TradeLeg> legs_;
};

}  // namespace dorvane::vexa::frontend
