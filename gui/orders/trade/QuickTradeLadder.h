#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IOrderDetail.h"
#include "gui/common/EntityViews.h"
#include "gui/common/ListFreshness.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/market/MarketDataAgent.h"

// The rows of the quick-trade ladder without a window: 51 rows of five cells, the ask side
// (rows 24 up to 0, best ask first) above the centre row 25 and the bid side (rows 26 down to
// 50, best bid first) below it. Row prices are the side's best price plus or minus whole
// ticks of the contract's step; depth levels and own working orders land on the row of their
// tick. The centre row shows the last trade and flashes after it changed. Clicks are read
// here, and the net position and equity of the window's account.
namespace dorvane::vexa::frontend {

inline constexpr int kLadderRows = 51;
inline constexpr int kLadderColumns = 5;
inline constexpr int kLadderTopRow = 0;
inline constexpr int kBestAskRow = 24;
inline constexpr int kCentreRow = 25;
inline constexpr int kBestBidRow = 26;
inline constexpr int kLadderBottomRow = 50;
inline constexpr int kSideRows = 25;
inline constexpr int kColBuyOrders = 0;
inline constexpr int kColBid = 1;
inline constexpr int kColPrice = 2;
inline constexpr int kColAsk = 3;
inline constexpr int kColSellOrders = 4;
inline constexpr int kFlashCount = 5;
inline constexpr ColorRef kLadderPlainColour = 0xFFFFFF;
inline constexpr ColorRef kCentreDarkColour = 0x306B64;
inline constexpr ColorRef kCentreGreyColour = 0xDCDCDC;
// The request tag of the window's asset queries (its dialog number).
inline constexpr std::int32_t kQuickTradeAssetTag = 403;

class QuickTradeLadder {
public:
    // Called for every cell whose text changes.
    using CellWriter = std::function<void(int row, int col, const std::wstring& text)>;
    explicit QuickTradeLadder(CellWriter writer = {});

    // The contract's price step (unset or not above zero: only the best rows are built).
    void SetPriceStep(std::optional<double> step) { step_ = step; }
    std::optional<double> PriceStep() const { return step_; }

    // A quote of the contract: last trade, then the ask side, then the bid side. Price cells
    // are rewritten when their side's best price changed, depth and own-order cells always.
    void OnPrice(const PriceDetailView& price);
    // A contract change: every cell empty, the stored prices unset, no flashing. The working
    // orders stay until the next RefreshOrders.
    void Reset();

    // The agent's working list, filtered to the account and contract (by code, letter case
    // ignored); a second order with the same number keeps the first. The own-order cells of a
    // side with a stored price are rewritten.
    void RefreshOrders(const api::IOrderDetailView& list, const std::wstring& account,
                       const std::wstring& contractCode);
    // No account: no own orders, and their cells emptied.
    void ClearOrders();
    const std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>& WorkingOrders() const {
        return working_;
    }

    // The timer: true when the centre row must be drawn again.
    bool Tick();
    int FlashCounter() const { return flash_; }
    // "21350(3)"; empty before any last price.
    std::wstring CentreText() const;
    ColorRef CentreColour() const;

    // Every cell's background by its column.
    static ColorRef CellColour(int col);

    // What a click on a cell asks for; a click on the price column, on the centre row, or on
    // a best row whose price is only the "0" of a missing best price asks nothing.
    enum class ClickAction { None, Buy, Sell, Cancel };
    struct Click {
        ClickAction action = ClickAction::None;
        std::wstring price;  // the row's price text
    };
    Click ClickAt(int row, int col) const;

    // Cancels every working order at the price (buy and sell alike) through `cancel` (the
    // order service's CancelOrder with its confirmation flag). The orders are those at the
    // price when called, each found again by its number in the working list as it is then
    // (an update may come while a question is open); one no longer listed is skipped. The
    // first cancellation asks as `confirm` says, the later ones never ask; a non-zero result
    // ends the walk. Cancelled orders leave the working list. Returns how many were cancelled.
    int CancelAtPrice(const std::wstring& priceText, bool confirm,
                      const std::function<int(const qmx::ZqSharedPtrT<api::IOrderDetail>&,
                                              bool confirm)>& cancel);

    // 1 for the "Bid" cell of the best-bid row, 2 for the "Ask" cell of the best-ask row, else 0.
    static int HotCellAt(int row, int col);
    // The scroller may open: a step, and both best prices stored.
    bool ScrollerAvailable() const;
    std::optional<double> BidPrice() const { return bid_.price; }
    std::optional<double> AskPrice() const { return ask_.price; }
    std::optional<double> LastPrice() const { return last_; }

    const std::wstring& Cell(int row, int col) const { return cells_[row][col]; }

private:
    struct Side {
        std::optional<double> price;
        // The best row shows the "0" of a quote without this side's best price.
        bool placeholder = false;
    };
    void BuildSide(const PriceDetailView& price, bool askSide);
    void WriteOwnOrders(bool askSide);
    void Write(int row, int col, const std::wstring& text);
    static int RowOf(bool askSide, int ticks) {
        return askSide ? kBestAskRow - ticks : kBestBidRow + ticks;
    }

    CellWriter writer_;
    std::optional<double> step_;
    Side bid_, ask_;
    std::optional<double> last_;
    std::optional<std::int32_t> lastQuantity_;
    int flash_ = 0;
    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> working_;
    std::array<std::array<std::wstring, kLadderColumns>, kLadderRows> cells_{};
};

// The "Net" and "Equity" values under the ladder: what the window's account holds of the
// ladder's contract and the account's equity. The window asks for them (tag 403) whenever its
// account or contract changes and after every fill of the account; until an answer comes, and
// for a contract the account does not hold, Net reads "0", so it never shows another account's
// or another contract's figure.
class LadderAccountFigures {
public:
    // Another account drops everything known of the last one: both values back to "0".
    void SetAccount(const std::wstring& account);
    // Net becomes the position in `code` (exact) of the account's last answer.
    void SetContract(const std::wstring& code);
    // Answers to the window's own query for its account (letter case ignored); a failed answer,
    // one of the day-trade positions alone and, for the equity, one without a contract shown
    // change nothing.
    void OnPositions(const PositionResultRecord& result);
    // Equity: the first "BASE_HKD" line added up as "Data,P/L" adds up a line's equity, grouped
    // with four decimals.
    void OnBalances(const BalanceResultRecord& result);
    // An order update after which the window asks again: a fill of its account.
    bool AsksAgainAfter(std::optional<bool> local, const std::wstring& status,
                        const std::wstring& account) const;
    // The gateway link lost: neither figure can follow the server until an answer comes after
    // its return.
    void OnLinkLost();

    const std::wstring& Account() const { return account_; }
    const std::wstring& Net() const { return net_; }
    const std::wstring& Equity() const { return equity_; }
    // The figure shown may not be the server's: the link was lost, or the query failed, and no
    // answer came since (never for a window without an account or a contract: nothing is asked).
    bool NetOutOfDate() const { return Asked() && netFreshness_.OutOfDate(); }
    bool EquityOutOfDate() const { return Asked() && equityFreshness_.OutOfDate(); }

private:
    bool Ours(std::int32_t requesterId, const std::wstring& account) const;
    bool Asked() const { return !account_.empty() && !contract_.empty(); }
    void ShowNet();

    std::wstring account_;
    std::wstring contract_;
    // The account's last answer of all its positions.
    std::vector<PositionRecord> positions_;
    std::wstring net_ = L"0";
    std::wstring equity_ = L"0";
    ListFreshness netFreshness_;
    ListFreshness equityFreshness_;
};

}  // namespace dorvane::vexa::frontend
