/*
 * Keeps the texts of the quick-trade ladder and the two account figures under it, with no window
 * code of its own. A quote goes through OnPrice to BuildSide for each side, which places prices
 * and depth by tick distance from the best price and then has WriteOwnOrders add the working
 * orders. RefreshOrders, ClearOrders and Reset change the same cells, and every change passes
 * through Write, which tells the cell writer only about real differences. LadderAccountFigures is
 * separate: it takes query answers, drops those that are not its own, and tracks whether each
 * figure is still current.
 */
#include "gui/orders/trade/QuickTradeLadder.h"

#include <algorithm>
#include <cwctype>

#include "gui/common/ApiViews.h"
#include "gui/common/NumberText.h"
#include "gui/common/ValueFormat.h"
#include "gui/orders/trade/TradeRules.h"
#include "gui/services/market/AccountFigures.h"

namespace dorvane::vexa::frontend {

namespace {

constexpr wchar_t kBaseCurrency[] = L"BASE_HKD";
// The values an order's getInteger1 is compared with in WriteOwnOrders to put it on the sell or
// the buy side.
constexpr int kSellSide = 0;
constexpr int kBuySide = 1;
constexpr unsigned kDepthLevels = 5;

// The size test must come first: std::equal gets only the start of b and would read past its end
// if b were shorter.
bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// Prefers the code of the order's contract object and falls back to the code stored on the order
// when that object cannot be had. The result is a string of its own, so it outlives the contract
// released on return.
std::wstring OrderContractCode(const api::IOrderDetail& order) {
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (order.getContract(std::addressof(contract)) == 0 && contract)
        return TextOrEmpty(contract->getCode());
    return TextOrEmpty(order.getContractCode());
}

// The whole ticks from a side's best price towards its far end (up for asks, down for bids).
std::optional<long> SideTicks(bool askSide, double best, double price, std::optional<double> step) {
    const std::optional<long> ticks = TicksFrom(best, price, step);
    if (!ticks) return std::nullopt;
    // Bid rows run downwards, so the sign is turned: best 100, price 98 and step 1 give -2 from
    // TicksFrom and 2 here. A negative result means a price better than the best one, which the
    // callers skip.
    return askSide ? *ticks : -*ticks;
}

}  // namespace

QuickTradeLadder::QuickTradeLadder(CellWriter writer) : writer_(std::move(writer)) {}

void QuickTradeLadder::Write(int row, int col, const std::wstring& text) {
    std::wstring& cell = cells_[row][col];
    // cells_ is the record of what the writer was last told. Stopping here on equal text is what
    // lets callers rewrite whole sides on every quote without redrawing unchanged cells.
    if (cell == text) return;
    cell = text;
    if (writer_) writer_(row, col, cell);
}

void QuickTradeLadder::OnPrice(const PriceDetailView& price) {
    const std::optional<double> last = price.getLastPrice();
    // A quote without a last price is no change, so the stored trade stays on the centre row. The
    // first price after a Reset counts as a change and starts the flashing.
    const bool changed = last_ ? (last && *last != *last_) : last.has_value();
    if (changed) {
        last_ = last;
        lastQuantity_ = price.getVolume();
        flash_ = kFlashCount;
    }
    BuildSide(price, true);
    BuildSide(price, false);
}

void QuickTradeLadder::BuildSide(const PriceDetailView& price, bool askSide) {
    Side& side = askSide ? ask_ : bid_;
    const int bestRow = askSide ? kBestAskRow : kBestBidRow;
    const std::optional<double> best = askSide ? price.getBestAsk() : price.getBestBid();
    if (!best) {
        // The stored price stays; the next best price rebuilds the side's price cells, so the
        // "0" never stays beside a real price.
        Write(bestRow, kColPrice, L"0");
        side.placeholder = true;
        return;
    }
    // The placeholder test is needed when the same price comes back. With 100 stored, a quote
    // without a best price writes "0"; if 100 then returns, comparing prices alone would see no
    // change and leave the "0".
    const bool isNew = !side.price || *side.price != *best || side.placeholder;
    const std::optional<double> step = UsableStep(step_);
    // Without a usable step no price but the best can be given a row, so only k = 0 is built and
    // the loop below empties the rest.
    const int rows = step ? kSideRows : 1;

    // Each depth level lands on the row of its tick; a level whose row another level already
    // took (the same price twice) is not shown.
    std::array<std::optional<std::int32_t>, kSideRows> depth{};
    // Kept apart from depth because a level may have a price but no quantity; such a level still
    // takes its row.
    std::array<bool, kSideRows> depthTaken{};
    for (unsigned level = 0; level < kDepthLevels; ++level) {
        const std::optional<double> levelPrice =
            askSide ? price.getAskPrice(level) : price.getBidPrice(level);
        if (!levelPrice) continue;
        const std::optional<long> ticks = SideTicks(askSide, *best, *levelPrice, step);
        // Levels beyond the side's 25 rows are dropped. For asks with best 100 and step 0.5, a
        // level at 101 is tick 2 and lands on row 22; one at 112.5 is tick 25 and no longer fits.
        if (!ticks || *ticks < 0 || *ticks >= rows || depthTaken[*ticks]) continue;
        depthTaken[*ticks] = true;
        depth[*ticks] = askSide ? price.getAskQuantity(level) : price.getBidQuantity(level);
    }

    // The 0.0 is used only when rows is 1, where k = 0 multiplies no step.
    const double stepValue = step.value_or(0.0);
    for (int k = 0; k < kSideRows; ++k) {
        const int row = RowOf(askSide, k);
        if (k >= rows) {
            if (isNew) Write(row, kColPrice, std::wstring());
            Write(row, askSide ? kColAsk : kColBid, std::wstring());
            Write(row, askSide ? kColSellOrders : kColBuyOrders, std::wstring());
            continue;
        }
        const double rowPrice = PriceAtTicks(*best, askSide ? k : -k, stepValue);
        if (isNew) Write(row, kColPrice, FormatOptionalDouble(rowPrice, true));
        Write(row, askSide ? kColAsk : kColBid,
              depthTaken[k] ? FormatOptionalInt(depth[k], false) : std::wstring());
    }
    // Stored only now because isNew compares against the old price, and before WriteOwnOrders
    // because that measures its ticks from side.price.
    side.price = best;
    side.placeholder = false;
    WriteOwnOrders(askSide);
}

// Rebuilds one side's own-order column from working_, so it can run after a quote as well as after
// a change of the orders. Before the side has had a best price there is nothing to measure from,
// and the cells stay as they are.
void QuickTradeLadder::WriteOwnOrders(bool askSide) {
    const Side& side = askSide ? ask_ : bid_;
    if (!side.price) return;
    const std::optional<double> step = UsableStep(step_);
    const int rows = step ? kSideRows : 1;
    std::array<std::int64_t, kSideRows> sums{};
    std::array<bool, kSideRows> counted{};
    for (const auto& order : working_) {
        const auto orderSide = order->getInteger1();
        const auto orderPrice = order->getNumber1();
        if (!orderSide.HasValue() || !orderPrice.HasValue()) continue;
        if (orderSide.value != (askSide ? kSellSide : kBuySide)) continue;
        const std::optional<long> ticks = SideTicks(askSide, *side.price, orderPrice.value, step);
        // An order outside the visible rows is not shown but stays in working_, where
        // CancelAtPrice can still find it by price.
        if (!ticks || *ticks < 0 || *ticks >= rows) continue;
        // Tells a row with orders that add up to 0, shown as "0", from a row without orders, shown
        // empty.
        counted[*ticks] = true;
        sums[*ticks] += order->getInteger3().value;  // as the order gives it, set or not
    }
    const int col = askSide ? kColSellOrders : kColBuyOrders;
    for (int k = 0; k < kSideRows; ++k)
        Write(RowOf(askSide, k), col, counted[k] ? std::to_wstring(sums[k]) : std::wstring());
}

// Unsetting both sides makes the next quote count as new in BuildSide, so all price cells are
// written again even if the new best price equals the old one. The price step is not touched; it
// is set through SetPriceStep.
void QuickTradeLadder::Reset() {
    flash_ = 0;
    bid_ = Side{};
    ask_ = Side{};
    last_.reset();
    lastQuantity_.reset();
    for (int row = 0; row < kLadderRows; ++row)
        for (int col = 0; col < kLadderColumns; ++col) Write(row, col, std::wstring());
}

void QuickTradeLadder::RefreshOrders(const api::IOrderDetailView& list, const std::wstring& account,
                                     const std::wstring& contractCode) {
    working_.clear();
    std::vector<std::wstring> numbers;
    const std::uint32_t count = list.count();
    for (std::uint32_t i = 0; i < count; ++i) {
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        // An entry that cannot be read is passed over, and the rest of the list is still taken.
        if (list.item(i, std::addressof(order)) != 0 || !order) continue;
        // The account has to match exactly here, unlike the contract code on the next line.
        if (TextOrEmpty(order->getText4()) != account) continue;
        if (!SameIgnoringCase(OrderContractCode(*order), contractCode)) continue;
        const std::wstring number = TextOrEmpty(order->getOrderNumber());
        // CancelAtPrice looks orders up by number, so a number may stand in working_ only once.
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) continue;
        numbers.push_back(number);
        working_.push_back(order);
    }
    // Both sides are rewritten, also when no order is left: a withdrawn order's quantity never
    // stays on the ladder until the next quote.
    WriteOwnOrders(true);
    WriteOwnOrders(false);
}

void QuickTradeLadder::ClearOrders() {
    working_.clear();
    WriteOwnOrders(true);
    WriteOwnOrders(false);
}

// Counts the flash down one step per call. After a price change it returns true five times, the
// last time as the counter reaches 0, so the centre row is also drawn in its resting colour.
bool QuickTradeLadder::Tick() {
    if (flash_ <= 0) return false;
    --flash_;
    return true;
}

std::wstring QuickTradeLadder::CentreText() const {
    if (!last_) return std::wstring();
    std::wstring text = FormatOptionalDouble(last_, true);
    if (lastQuantity_) text += L"(" + std::to_wstring(*lastQuantity_) + L")";
    return text;
}

ColorRef QuickTradeLadder::CentreColour() const {
    // With the counter starting at 5 the row is grey at 5, dark at 4, grey at 3, dark at 2, and
    // grey at 1 and 0: two dark flashes, ending on grey.
    return flash_ != 0 && flash_ % 2 == 0 ? kCentreDarkColour : kCentreGreyColour;
}

ColorRef QuickTradeLadder::CellColour(int col) {
    if (col == kColBid) return kBuySideCellColour;
    if (col == kColAsk) return kSellSideCellColour;
    return kLadderPlainColour;
}

QuickTradeLadder::Click QuickTradeLadder::ClickAt(int row, int col) const {
    Click click;
    if (row < 0 || row >= kLadderRows || col < 0 || col >= kLadderColumns) return click;
    // The "0" of a missing best price is no price to trade at, so the click is returned with no
    // action and no price text.
    if ((row == kBestAskRow && ask_.placeholder) || (row == kBestBidRow && bid_.placeholder))
        return click;
    // The price is taken as the text shown, which CancelAtPrice parses back into a number.
    click.price = cells_[row][kColPrice];
    switch (col) {
        case kColBuyOrders:
        case kColSellOrders:
            click.action = ClickAction::Cancel;
            break;
        case kColBid:
            click.action = ClickAction::Buy;
            break;
        case kColAsk:
            click.action = ClickAction::Sell;
            break;
        default:
            break;
    }
    return click;
}

int QuickTradeLadder::CancelAtPrice(
    const std::wstring& priceText, bool confirm,
    const std::function<int(const qmx::ZqSharedPtrT<api::IOrderDetail>&, bool)>& cancel) {
    const OptionalDouble target = ParseOptionalDouble(priceText);
    if (!target) return 0;
    // The orders at the price when clicked, by number: a question's event loop may deliver an
    // update that refills the working list, so each is looked up again before it is cancelled.
    std::vector<std::wstring> numbers;
    for (const auto& order : working_) {
        const auto price = order->getNumber1();
        const std::optional<long> ticks =
            price.HasValue() ? TicksFrom(*target, price.value, UsableStep(step_)) : std::nullopt;
        // Orders match when they lie zero ticks from the clicked price, so the comparison follows
        // the ladder's rows and not the exact equality of two doubles.
        if (ticks && *ticks == 0) numbers.push_back(TextOrEmpty(order->getOrderNumber()));
    }
    const auto find = [this](const std::wstring& number) {
        return std::find_if(working_.begin(), working_.end(), [&number](const auto& order) {
            return TextOrEmpty(order->getOrderNumber()) == number;
        });
    };
    int cancelled = 0;
    for (const std::wstring& number : numbers) {
        const auto it = find(number);
        if (it == working_.end()) continue;  // gone meanwhile
        // A copy of the pointer, not a reference into working_: a refill during the call clears
        // the vector, and the copy keeps the order alive until cancel returns.
        const qmx::ZqSharedPtrT<api::IOrderDetail> order = *it;
        if (cancel(order, confirm) != 0) break;
        confirm = false;
        ++cancelled;
        // Searched anew because the iterator from before the call is invalid if working_ was
        // refilled meanwhile. The refilled list may also have lost the order already.
        if (const auto left = find(number); left != working_.end()) working_.erase(left);
    }
    return cancelled;
}

int QuickTradeLadder::HotCellAt(int row, int col) {
    if (row == kBestBidRow && col == kColBid) return 1;
    if (row == kBestAskRow && col == kColAsk) return 2;
    return 0;
}

bool QuickTradeLadder::ScrollerAvailable() const {
    return UsableStep(step_).has_value() && bid_.price && ask_.price;
}

void LadderAccountFigures::SetAccount(const std::wstring& account) {
    if (account == account_) return;
    account_ = account;
    // The positions go with the account; otherwise the next SetContract would work out Net from
    // the previous account's holdings.
    positions_.clear();
    net_ = L"0";
    equity_ = L"0";
    netFreshness_.Reset();
    equityFreshness_.Reset();
}

// Net is worked out at once from the positions already stored, without waiting for a new answer.
void LadderAccountFigures::SetContract(const std::wstring& code) {
    contract_ = code;
    ShowNet();
}

// Other windows' answers are told apart by the request tag. With no account set nothing is ours,
// so an answer with an empty account name cannot match an empty account_.
bool LadderAccountFigures::Ours(std::int32_t requesterId, const std::wstring& account) const {
    return requesterId == kQuickTradeAssetTag && !account_.empty() &&
           SameIgnoringCase(account, account_);
}

void LadderAccountFigures::OnPositions(const PositionResultRecord& result) {
    // Leaves before the freshness is touched: an answer with day-trade positions alone neither
    // replaces the full list nor counts as news about it.
    if (!Ours(result.requesterId, result.account) || result.dayTradeOnly) return;
    // A failed answer says nothing of the positions: the figure stays, marked.
    netFreshness_.OnAnswer(result.success);
    if (!result.success) return;
    positions_ = result.positions;
    ShowNet();
}

void LadderAccountFigures::OnLinkLost() {
    netFreshness_.OnAnswer(false);
    equityFreshness_.OnAnswer(false);
}

void LadderAccountFigures::ShowNet() {
    // A contract missing from the answer is one the account holds none of.
    std::optional<std::int32_t> net;
    if (!contract_.empty()) {
        const auto held = std::find_if(positions_.begin(), positions_.end(),
                                       [this](const auto& p) { return p.code == contract_; });
        if (held != positions_.end()) net = held->net;
    }
    // net is unset both without a contract and for one that is not held, so the two cases read the
    // same.
    net_ = FormatOptionalInt(net, true);
}

void LadderAccountFigures::OnBalances(const BalanceResultRecord& result) {
    if (!Ours(result.requesterId, result.account) || contract_.empty()) return;
    // Noted before the success test, so a failed answer marks the equity as out of date while its
    // old text stays.
    equityFreshness_.OnAnswer(result.success);
    if (!result.success) return;
    const auto base = std::find_if(result.balances.begin(), result.balances.end(),
                                   [](const auto& line) { return line.currency == kBaseCurrency; });
    if (base != result.balances.end()) equity_ = FormatGrouped(EquityOf(*base), 4);
}

bool LadderAccountFigures::AsksAgainAfter(std::optional<bool> local, const std::wstring& status,
                                          const std::wstring& account) const {
    return !account_.empty() && SameIgnoringCase(account, account_) &&
           ChangesAccountAssets(local, status);
}

}  // namespace dorvane::vexa::frontend
