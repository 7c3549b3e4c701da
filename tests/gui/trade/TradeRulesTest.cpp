// The trade windows' rules without a window: the ladder's rows, depth and own orders in whole
// ticks, the centre row and its flashing, clicks and cancels, the scroller, net position and
// equity, the fast-trade markup, the accumulated levels and the window keys.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ApiFakes.h"
#include "Fakes.h"
#include "gui/orders/trade/AccumTradeRules.h"
#include "gui/orders/trade/FastTradeRules.h"
#include "gui/orders/trade/PriceScrollerRules.h"
#include "gui/orders/trade/QuickTradeLadder.h"
#include "gui/orders/trade/TradeRules.h"
#include "gui/settings/SettingsContext.h"

namespace vexa_test {
namespace {

// A quote: best prices and up to five levels a side (price, quantity).
struct Levels {
    // Index 0 is the best level of its side and later entries are worse ones. A quantity may be
    // unset while its price is given, which stands for a level the feed names without a size.
    std::vector<std::pair<double, std::optional<int>>> bids, asks;
};
// Levels the test leaves out keep whatever FakePrice starts with, so a quote can carry best prices
// and no depth. The last price and volume are unset by default, which leaves the centre row out of
// tests that don't need it.
FakePrice Quote(std::optional<double> bid, std::optional<double> ask, const Levels& levels = {},
                std::optional<double> last = std::nullopt, std::optional<int> volume = {}) {
    FakePrice price;
    price.bid = bid;
    price.ask = ask;
    price.last = last;
    price.volume = volume;
    // The loop runs to the end of the test's list and writes by index, so a list must not be
    // longer than FakePrice's level arrays.
    for (std::size_t i = 0; i < levels.bids.size(); ++i) {
        price.bidPrices[i] = levels.bids[i].first;
        price.bidQuantities[i] = levels.bids[i].second;
    }
    for (std::size_t i = 0; i < levels.asks.size(); ++i) {
        price.askPrices[i] = levels.asks[i].first;
        price.askQuantities[i] = levels.asks[i].second;
    }
    return price;
}

// Side 0 is a sell and side 1 a buy throughout these tests. The default account and contract are
// the ones the tests pass to RefreshOrders, so an order counts unless a test changes one of them.
qmx::ZqSharedPtrT<FakeApiOrder> Working(const std::wstring& number, int side, double price,
                                        int quantity, const std::wstring& account = L"ACC1",
                                        const std::wstring& contract = L"HSIZ4") {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = number;
    order->side = side;
    order->price = price;
    order->quantity = quantity;
    order->account = account;
    order->contractCode = contract;
    return order;
}

// The orders go in as given, and that order matters: the ladder keeps the first of two orders with
// the same number, and a cancel walk is expected to follow the list.
qmx::ZqSharedPtrT<FakeOrderDetailView> List(
    const std::vector<qmx::ZqSharedPtrT<FakeApiOrder>>& orders) {
    auto list = MakeApi<FakeOrderDetailView>();
    for (const auto& o : orders) list->orders.emplace_back(o.Get());
    return list;
}

// Widens char by char, which is right for the plain ASCII prices and quantities here and lets the
// case tables hold narrow literals. It is no conversion for multi-byte text.
std::wstring W(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// ---- ladder rows

TEST(QuickTradeLadderRows, StepOneBuildsTwentyFivePricesEachSideFromTheBestPrices) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    ladder.OnPrice(Quote(100, 101));
    // Row 0 is the far ask, 125; row 24 the best ask 101; row 26 the best bid 100; row 50 is 76.
    for (int k = 0; k < 25; ++k) {
        // to_wstring of an int has no decimal point, so this also requires that whole prices are
        // shown as "101" and not "101.0".
        EXPECT_EQ(ladder.Cell(24 - k, kColPrice), std::to_wstring(101 + k)) << k;
        EXPECT_EQ(ladder.Cell(26 + k, kColPrice), std::to_wstring(100 - k)) << k;
    }
    EXPECT_EQ(ladder.Cell(0, kColPrice), L"125");
    EXPECT_EQ(ladder.Cell(50, kColPrice), L"76");
    // The centre row stays empty because this quote carries no last price.
    for (int col = 0; col < kLadderColumns; ++col) EXPECT_EQ(ladder.Cell(25, col), L"");
}

TEST(QuickTradeLadderRows, StepOfFiveHundredthsShowsEveryLevelAndOrderAtItsTick) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(0.05);
    // Levels typed as the feed gives them; a running sum of 0.05 misses several of them.
    const Levels levels{{{100.2, 4}, {100.15, 6}, {100.1, 7}, {100.05, 8}, {100.0, 9}},
                        {{100.25, 1}, {100.3, 2}, {100.35, 3}, {100.4, 4}, {100.45, 5}}};
    // The two sells at 100.35 share row 22 and must add up to 5. The buy at 99.0 is 24 ticks below
    // the best bid of 100.2, which puts it on row 50, the last one of the ladder.
    auto a = Working(L"1", 0, 100.35, 2), b = Working(L"2", 0, 100.35, 3),
         c = Working(L"3", 1, 100.1, 1), d = Working(L"4", 1, 99.0, 6);
    // The orders arrive before the first quote, when no row has a price yet. The ladder has to
    // keep them and place them once OnPrice builds the rows.
    ladder.RefreshOrders(*List({a, b, c, d}), L"ACC1", L"HSIZ4");
    ladder.OnPrice(Quote(100.2, 100.25, levels));
    struct Row {
        int row;
        const char* price;
        const char* depth;
        const char* own;
    };
    // An ask row is 24 minus the ticks above the best ask, a bid row 26 plus the ticks below the
    // best bid. So 100.35 is two ticks over 100.25 and lands on row 22, and 99.2 is twenty ticks
    // under 100.2 and lands on row 46.
    const Row rows[] = {
        {24, "100.25", "1", ""}, {23, "100.3", "2", ""},  {22, "100.35", "3", "5"},
        {21, "100.4", "4", ""},  {20, "100.45", "5", ""}, {19, "100.5", "", ""},
        {0, "101.45", "", ""},   {26, "100.2", "4", ""},  {27, "100.15", "6", ""},
        {28, "100.1", "7", "1"}, {29, "100.05", "8", ""}, {30, "100", "9", ""},
        {46, "99.2", "", ""},    {50, "99", "", "6"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        const bool ask = r.row < kCentreRow;
        EXPECT_EQ(ladder.Cell(r.row, kColPrice), W(r.price));
        EXPECT_EQ(ladder.Cell(r.row, ask ? kColAsk : kColBid), W(r.depth));
        EXPECT_EQ(ladder.Cell(r.row, ask ? kColSellOrders : kColBuyOrders), W(r.own));
        // The other side's columns of a row stay empty.
        EXPECT_EQ(ladder.Cell(r.row, ask ? kColBid : kColAsk), L"");
    }
}

TEST(QuickTradeLadderRows, SameBestPriceRewritesDepthAndOwnCellsButNotPrices) {
    std::vector<std::pair<int, int>> writes;
    // The callback hears of each cell write, which Cell() can't show: a price rewritten with the
    // same text looks untouched there. The vector is captured by reference and is declared first
    // so that it outlives the ladder.
    QuickTradeLadder ladder(
        [&](int row, int col, const std::wstring&) { writes.emplace_back(row, col); });
    ladder.SetPriceStep(1.0);
    ladder.OnPrice(Quote(100, 101, {{{100, 5}}, {{101, 3}}}));
    // The first quote writes the price cells as well, so its writes are dropped before the
    // unchanged best prices are sent again.
    writes.clear();
    ladder.OnPrice(Quote(100, 101, {{{99, 2}}, {{102, 4}}}));
    for (const auto& [row, col] : writes) EXPECT_NE(col, kColPrice) << row;
    // The depth moved from 101 to 102, so the old quantity has to be wiped from row 24 as well as
    // the new one written to row 23. Writing only the levels of the new quote would leave a stale
    // 3 behind.
    EXPECT_EQ(ladder.Cell(24, kColAsk), L"");
    EXPECT_EQ(ladder.Cell(23, kColAsk), L"4");
    EXPECT_EQ(ladder.Cell(27, kColBid), L"2");

    // A new best ask rewrites the side's 25 price cells; the bid side's stay.
    writes.clear();
    ladder.OnPrice(Quote(100, 102));
    int askPrices = 0;
    for (const auto& [row, col] : writes) {
        if (col != kColPrice) continue;
        // A price write at or below the centre row would mean that the bid side was rebuilt
        // although its best price is still 100.
        EXPECT_LT(row, kCentreRow);
        ++askPrices;
    }
    EXPECT_EQ(askPrices, 25);
    EXPECT_EQ(ladder.Cell(24, kColPrice), L"102");
}

TEST(QuickTradeLadderRows, DepthLevelsLandOnOneRowEachAndOffTickLevelsNowhere) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    // Level 1 repeats level 0's price; level 2 is between ticks; level 4 lies beyond row 0.
    ladder.OnPrice(
        Quote(100, 101, {{}, {{101, 3}, {101, 9}, {102.5, 4}, {103, std::nullopt}, {130, 2}}}));
    // Two levels at 101 give 3, the quantity of the first. They are neither summed to 12 nor
    // overwritten with 9.
    EXPECT_EQ(ladder.Cell(24, kColAsk), L"3");
    EXPECT_EQ(ladder.Cell(23, kColAsk), L"");
    EXPECT_EQ(ladder.Cell(22, kColAsk), L"");  // a level without a quantity shows nothing
    // The level at 130 is 29 ticks above the best ask, while row 0 is only 24 ticks away. It must
    // be dropped and not squeezed into the top row or written outside the grid.
    for (int row = 0; row < 22; ++row) EXPECT_EQ(ladder.Cell(row, kColAsk), L"") << row;
}

TEST(QuickTradeLadderRows, MissingBestPriceShowsZeroKeepsTheSideAndRebuildsOnTheNextQuote) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    ladder.OnPrice(Quote(100, 101, {{{100, 5}, {99, 4}}, {}}));
    ladder.OnPrice(Quote(std::nullopt, 101));
    // Only the best row's price cell turns to "0". The rows under it keep the prices built from
    // the last known bid, and BidPrice() still returns that bid.
    EXPECT_EQ(ladder.Cell(26, kColPrice), L"0");
    EXPECT_EQ(ladder.Cell(27, kColPrice), L"99");
    EXPECT_EQ(ladder.Cell(27, kColBid), L"4");  // the rest of the side is unchanged
    EXPECT_EQ(ladder.BidPrice(), std::optional<double>(100));
    // The "0" is no price to trade at.
    EXPECT_EQ(ladder.ClickAt(26, kColAsk).action, QuickTradeLadder::ClickAction::None);
    EXPECT_EQ(ladder.ClickAt(27, kColAsk).action, QuickTradeLadder::ClickAction::Sell);
    // The same best bid as before brings its price back.
    ladder.OnPrice(Quote(100, 101));
    // The stored bid is still 100, so a check for a changed best price alone would see nothing new
    // and leave the "0" standing. The missing quote therefore has to force a rebuild.
    EXPECT_EQ(ladder.Cell(26, kColPrice), L"100");
    EXPECT_EQ(ladder.ClickAt(26, kColAsk).action, QuickTradeLadder::ClickAction::Sell);
}

// An unset, a zero and a negative step must all behave alike: without a usable step there is no
// way to turn a price into a row, so only the two best rows, at distance zero, can be filled.
TEST(QuickTradeLadderRows, WithoutAPriceStepOnlyTheBestRowsAreBuilt) {
    for (const std::optional<double> step :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-1.0)}) {
        QuickTradeLadder ladder;
        ladder.SetPriceStep(step);
        ladder.OnPrice(Quote(100, 101, {{{100, 5}, {99, 4}}, {{101, 3}, {102, 2}}}));
        EXPECT_EQ(ladder.Cell(24, kColPrice), L"101");
        EXPECT_EQ(ladder.Cell(24, kColAsk), L"3");
        EXPECT_EQ(ladder.Cell(26, kColPrice), L"100");
        EXPECT_EQ(ladder.Cell(23, kColPrice), L"");
        // The quote does carry a level at 102, but its distance from 101 can't be counted in
        // ticks, so its quantity is left out too.
        EXPECT_EQ(ladder.Cell(23, kColAsk), L"");
        EXPECT_EQ(ladder.Cell(27, kColPrice), L"");
        EXPECT_FALSE(ladder.ScrollerAvailable());
    }
}

TEST(QuickTradeLadderRows, ResetEmptiesEveryCellAndTheStoredPrices) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    // The quote fills price and depth cells, sets the centre text and starts the flashing, so that
    // Reset has something of each kind to clear.
    ladder.OnPrice(Quote(100, 101, {{{100, 5}}, {}}, 100.5, 2));
    ladder.Reset();
    for (int row = 0; row < kLadderRows; ++row)
        for (int col = 0; col < kLadderColumns; ++col) EXPECT_EQ(ladder.Cell(row, col), L"");
    EXPECT_FALSE(ladder.BidPrice());
    EXPECT_FALSE(ladder.AskPrice());
    EXPECT_EQ(ladder.CentreText(), L"");
    EXPECT_EQ(ladder.FlashCounter(), 0);
}

// ---- centre row

TEST(QuickTradeLadderCentre, LastTradeTextAndFlashDarkAtFourAndTwo) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    // A new last price sets the counter to 5, and each Tick lowers it by one. The colour is still
    // grey at 5, so the first dark phase starts with the first tick.
    ladder.OnPrice(Quote(21349, 21351, {}, 21350, 3));
    EXPECT_EQ(ladder.CentreText(), L"21350(3)");
    EXPECT_EQ(ladder.FlashCounter(), 5);
    EXPECT_EQ(ladder.CentreColour(), kCentreGreyColour);
    // The colours belong to the counter values 4, 3, 2, 1 and 0 in turn. The tick that reaches 0
    // still returns true, and only the next one, with nothing left to count, returns false.
    const ColorRef expected[] = {kCentreDarkColour, kCentreGreyColour, kCentreDarkColour,
                                 kCentreGreyColour, kCentreGreyColour};
    for (ColorRef colour : expected) {
        EXPECT_TRUE(ladder.Tick());
        EXPECT_EQ(ladder.CentreColour(), colour) << ladder.FlashCounter();
    }
    EXPECT_FALSE(ladder.Tick());
    EXPECT_EQ(ladder.CentreColour(), kCentreGreyColour);

    // The same last price never restarts the flashing; a last price without quantity shows
    // the price alone.
    ladder.OnPrice(Quote(21349, 21351, {}, 21350, 7));
    // The volume went from 3 to 7 at an unchanged last price. The ladder compares the price alone,
    // so both the counter and the text "21350(3)" stay as they were.
    EXPECT_EQ(ladder.FlashCounter(), 0);
    EXPECT_EQ(ladder.CentreText(), L"21350(3)");
    ladder.OnPrice(Quote(21349, 21351, {}, 21351.5));
    EXPECT_EQ(ladder.CentreText(), L"21351.5");
    EXPECT_EQ(ladder.FlashCounter(), 5);
}

// ---- own orders, clicks and cancels

TEST(QuickTradeLadderOrders, OwnOrdersCountOnlyOnTheirSideForTheAccountAndContract) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    ladder.OnPrice(Quote(100, 101));
    // Measured from the best bid of 100, this buy is three ticks on the wrong side. It has no row
    // on the bid side and must not slip into the ask rows, although one of them shows 103.
    auto buyAbove = Working(L"1", 1, 103, 4);  // a buy above the best ask: nowhere
    auto sellBelow = Working(L"2", 0, 98, 4);  // a sell below the best bid: nowhere
    auto sell = Working(L"3", 0, 103, 2);
    auto again = Working(L"3", 0, 103, 50);          // the same number again: the first stays
    auto other = Working(L"4", 0, 103, 7, L"ACC2");  // another account
    auto lower = Working(L"5", 0, 103, 1, L"ACC1", L"hsiz4");  // the code in another case
    auto unsetQuantity = Working(L"6", 1, 99, 0);
    unsetQuantity->quantity.reset();
    ladder.RefreshOrders(*List({buyAbove, sellBelow, sell, again, other, lower, unsetQuantity}),
                         L"ACC1", L"HSIZ4");
    // Kept are the numbers 1, 2, 3, 5 and 6. The repeated 3 and the order of ACC2 are dropped,
    // while the two orders without a row still count as working, so the list can hold more than
    // the cells show.
    EXPECT_EQ(ladder.WorkingOrders().size(), 5u);
    // Row 22 is 103, and the figure is 2 from order 3 plus 1 from order 5. The contract code is
    // matched without regard to case here, unlike the position lookup in LadderAccountFigures.
    EXPECT_EQ(ladder.Cell(22, kColSellOrders), L"3");
    EXPECT_EQ(ladder.Cell(22, kColBuyOrders), L"");
    EXPECT_EQ(ladder.Cell(27, kColBuyOrders), L"0");  // counted, with its unset quantity
    EXPECT_EQ(ladder.Cell(28, kColBuyOrders), L"");

    // A list without any order of this account and contract empties the cells at once.
    ladder.RefreshOrders(*List({other}), L"ACC1", L"HSIZ4");
    EXPECT_TRUE(ladder.WorkingOrders().empty());
    EXPECT_EQ(ladder.Cell(22, kColSellOrders), L"");
    EXPECT_EQ(ladder.Cell(27, kColBuyOrders), L"");
}

TEST(QuickTradeLadderOrders, ClicksFollowTheColumnWhateverTheRowsSide) {
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    ladder.OnPrice(Quote(100, 101));
    using A = QuickTradeLadder::ClickAction;
    struct Case {
        int row, col;
        A action;
        const char* price;
    };
    // The column alone picks the action and the row supplies the price. A click in the bid column
    // buys and one in the ask column sells, on either side of the centre, while both own-order
    // columns cancel.
    const Case cases[] = {
        {26, kColBid, A::Buy, "100"},
        {24, kColAsk, A::Sell, "101"},
        {20, kColBid, A::Buy, "105"},  // the empty "Bid" cell of an ask row buys above the ask
        {30, kColAsk, A::Sell, "96"},
        {22, kColBuyOrders, A::Cancel, "103"},
        {28, kColSellOrders, A::Cancel, "98"},
        {24, kColPrice, A::None, "101"},
        {25, kColBid, A::Buy, ""},  // the centre row has no price: the helper refuses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row * 10 + c.col);
        const auto click = ladder.ClickAt(c.row, c.col);
        EXPECT_EQ(click.action, c.action);
        EXPECT_EQ(click.price, W(c.price));
    }
}

TEST(QuickTradeLadderOrders, CancelAtAPriceCancelsBothSidesWithOneConfirmation) {
    struct Case {
        const char* name;
        std::vector<int> answers;  // the cancel results in turn
        int cancelled;
        std::vector<bool> confirmations;
        std::size_t left;
    };
    // Zero from the callback means cancelled, and another value ends the walk at once. In the
    // third case order 1 goes and order 2 fails, so order 4 is never asked about and three orders
    // are left.
    const Case cases[] = {
        {"all confirmed once", {0, 0, 0}, 3, {true, false, false}, 1},
        {"refused first: none", {1}, 0, {true}, 4},
        {"second fails: the walk ends", {0, 1}, 1, {true, false}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuickTradeLadder ladder;
        ladder.SetPriceStep(0.05);
        // Orders 1, 2 and 4 share the price 100.15 on both sides, and order 3 at 100.2 must
        // survive. No quote is sent, so the match has to work on the orders' own prices and not on
        // the ladder's rows.
        ladder.RefreshOrders(*List({Working(L"1", 0, 100.15, 1), Working(L"2", 1, 100.15, 2),
                                    Working(L"3", 0, 100.2, 3), Working(L"4", 1, 100.15, 4)}),
                             L"ACC1", L"HSIZ4");
        std::vector<bool> asked;
        std::size_t call = 0;
        const int cancelled = ladder.CancelAtPrice(
            L"100.15", true, [&](const qmx::ZqSharedPtrT<api::IOrderDetail>&, bool confirm) {
                // The flag is recorded per call: true for the first order and false for the later
                // ones, so the user confirms once for the whole price.
                asked.push_back(confirm);
                // Answers are read by call number without a bound check, so a case needs at least
                // as many answers as the walk makes calls.
                return c.answers[call++];
            });
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(asked, c.confirmations);
        // Cancelled orders leave the list during the walk itself, without waiting for the next
        // RefreshOrders.
        EXPECT_EQ(ladder.WorkingOrders().size(), c.left);
    }
    QuickTradeLadder ladder;
    ladder.RefreshOrders(*List({Working(L"1", 0, 100, 1)}), L"ACC1", L"HSIZ4");
    int calls = 0;
    const auto count = [&](const qmx::ZqSharedPtrT<api::IOrderDetail>&, bool) {
        ++calls;
        return 0;
    };
    EXPECT_EQ(ladder.CancelAtPrice(L"", true, count), 0);  // the centre row's empty price
    EXPECT_EQ(ladder.CancelAtPrice(L"abc", true, count), 0);
    // Text that isn't a price must be turned away before the walk starts. Reading it as 0 or as
    // some other number could cancel orders the user never pointed at.
    EXPECT_EQ(calls, 0);
}

TEST(QuickTradeLadderOrders, ScrollerOpensOnlyOverTheTwoBestCellsWithBothPricesAndAStep) {
    // The result is 1 for the best bid's own cell, 2 for the best ask's and 0 elsewhere. Row and
    // column must both fit: the ask column on the best bid row is no hot cell.
    EXPECT_EQ(QuickTradeLadder::HotCellAt(26, kColBid), 1);
    EXPECT_EQ(QuickTradeLadder::HotCellAt(24, kColAsk), 2);
    EXPECT_EQ(QuickTradeLadder::HotCellAt(26, kColAsk), 0);
    EXPECT_EQ(QuickTradeLadder::HotCellAt(23, kColAsk), 0);
    QuickTradeLadder ladder;
    ladder.SetPriceStep(1.0);
    EXPECT_FALSE(ladder.ScrollerAvailable());
    // With a step but only one best price there is no spread to fill, so the scroller stays
    // unavailable until the ask arrives too.
    ladder.OnPrice(Quote(100, std::nullopt));
    EXPECT_FALSE(ladder.ScrollerAvailable());
    ladder.OnPrice(Quote(100, 105));
    EXPECT_TRUE(ladder.ScrollerAvailable());
    EXPECT_EQ(QuickTradeLadder::CellColour(kColBid), 0xC0C2FCu);
    EXPECT_EQ(QuickTradeLadder::CellColour(kColAsk), 0xBDFDFFu);
    EXPECT_EQ(QuickTradeLadder::CellColour(kColPrice), 0xFFFFFFu);
}

// ---- price scroller

TEST(PriceScroller, PricesInsideTheSpreadNearestAtTheTouchedSide) {
    struct Case {
        const char* name;
        double bid, ask, step;
        bool bidSide;
        std::array<const char*, 5> cells;  // top to bottom
        std::size_t prices;
    };
    // Both best prices are left out, so 100 to 105 gives four prices. From the bid side the
    // nearest one is at the bottom and spare cells are empty at the top, and from the ask side it
    // is the other way round. Between 100 and 130 lie 29 prices, of which the nearest 21 are kept.
    const Case cases[] = {
        {"bid side", 100, 105, 1, true, {"", "104", "103", "102", "101"}, 4},
        {"ask side", 100, 105, 1, false, {"104", "103", "102", "101", ""}, 4},
        {"one step: none", 100, 101, 1, true, {"", "", "", "", ""}, 0},
        {"thirty steps: 21", 100, 130, 1, true, {"105", "104", "103", "102", "101"}, 21},
        {"ticks of 0.05",
         100.05,
         100.35,
         0.05,
         false,
         {"100.3", "100.25", "100.2", "100.15", "100.1"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PriceScrollerRules scroller;
        scroller.Setup(c.bid, c.ask, c.step, c.bidSide);
        EXPECT_EQ(scroller.Prices().size(), c.prices);
        const auto cells = scroller.Cells();
        // In the 0.05 case the texts must come out as "100.3" or "100.15", with no rounding
        // residue from repeated adding.
        for (int i = 0; i < kScrollerCells; ++i) EXPECT_EQ(cells[i], W(c.cells[i])) << i;
    }
    PriceScrollerRules scroller;
    scroller.Setup(100, 130, 1, false);
    // On the ask side the list starts next to the ask and runs down, so 21 prices from 129 end at
    // 109. The cut takes away the prices furthest from the side that was touched.
    EXPECT_EQ(scroller.Prices().front(), L"129");
    EXPECT_EQ(scroller.Prices().back(), L"109");  // the nearest 21 to the ask
}

TEST(PriceScroller, ArrowsMoveOnePriceKeepFiveShownAndStopAtTheEnds) {
    PriceScrollerRules scroller;
    // Seven prices and five cells leave room for two moves. The cells show 101 to 105, then 102 to
    // 106, then 103 to 107, where the next Up is refused because it would leave a cell empty.
    scroller.Setup(100, 108, 1, true);  // 101 .. 107
    EXPECT_FALSE(scroller.Down());      // already nearest
    EXPECT_TRUE(scroller.Up());
    EXPECT_EQ(scroller.Cells()[4], L"102");
    EXPECT_TRUE(scroller.Up());
    EXPECT_EQ(scroller.Cells()[0], L"107");
    EXPECT_FALSE(scroller.Up());  // five still shown
    EXPECT_TRUE(scroller.Down());
    EXPECT_EQ(scroller.Cells()[4], L"102");

    // Setup also puts the view back to the nearest price, so nothing of the earlier scrolling
    // carries over. From 107 to 103, one step down shows 106 to 102.
    scroller.Setup(100, 108, 1, false);  // 107 .. 101, down goes lower
    EXPECT_FALSE(scroller.Up());
    EXPECT_TRUE(scroller.Down());
    EXPECT_EQ(scroller.Cells()[0], L"106");

    scroller.Setup(100, 104, 1, true);  // three prices: neither arrow moves
    EXPECT_FALSE(scroller.Up());
    EXPECT_FALSE(scroller.Down());
}

TEST(PriceScroller, HotCellStaysUntilAnotherAndPicksSendTheSideAndPrice) {
    PriceScrollerRules scroller;
    // Only 101 and 102 lie inside this spread, so on the bid side cells 3 and 4 are filled and
    // cells 0 to 2 are empty.
    scroller.Setup(100, 103, 1, true);
    EXPECT_EQ(scroller.HotCell(), -1);
    // The return value tells whether the highlight moved, so setting the same cell twice gives
    // true and then false.
    EXPECT_TRUE(scroller.SetHotCell(4));
    EXPECT_FALSE(scroller.SetHotCell(4));
    EXPECT_FALSE(scroller.SetHotCell(-1));  // off the cells: the highlight stays
    EXPECT_EQ(scroller.HotCell(), 4);
    // A pick from the bid side is a buy, side 1, and after the second Setup one from the ask side
    // is a sell, side 0. An empty cell and an index of -1 both give no pick, so a caller has to
    // test the result first.
    const auto pick = scroller.PickAt(4);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->side, 1);
    EXPECT_EQ(pick->price, L"101");
    EXPECT_FALSE(scroller.PickAt(0));  // an empty cell
    EXPECT_FALSE(scroller.PickAt(-1));
    scroller.Setup(100, 103, 1, false);
    EXPECT_EQ(scroller.HotCell(), -1);
    EXPECT_EQ(scroller.PickAt(0)->side, 0);
}

// ---- net position and equity

PositionResultRecord Positions(const std::wstring& account,
                               std::vector<std::pair<std::wstring, std::optional<int>>> lines,
                               std::int32_t tag = 403) {
    // The default tag 403 is the one LadderAccountFigures accepts as the window's own, and the
    // cases with 312 show another being ignored. The success flag is left at its default, which
    // counts as a good answer, so a failed one has to clear it.
    PositionResultRecord result;
    result.requesterId = tag;
    result.account = account;
    result.local = true;
    for (auto& [code, net] : lines) {
        PositionRecord position;
        position.code = code;
        position.net = net;
        result.positions.push_back(position);
    }
    return result;
}

// Net: the window's account's position in the ladder's contract, from the window's own answers
// only; a contract the account does not hold shows 0, never the last contract's figure.
TEST(QuickTradeAssets, NetIsTheAccountsPositionInTheLaddersContract) {
    // This one object serves all the cases, so each pass through the loop first has to put back
    // the contract and the starting answer.
    LadderAccountFigures figures;
    EXPECT_EQ(figures.Net(), L"0");
    EXPECT_EQ(figures.Equity(), L"0");
    figures.SetAccount(L"ACC1");
    figures.SetContract(L"HSIZ4");
    struct Case {
        const char* name;
        PositionResultRecord result;
        const wchar_t* contract;
        const wchar_t* net;
    };
    // Both records name the right account and tag. The one thing that can keep the figure at 2 is
    // the flag set on them.
    PositionResultRecord dayTrade = Positions(L"ACC1", {{L"HSIZ4", 7}});
    dayTrade.dayTradeOnly = true;
    PositionResultRecord failed = Positions(L"ACC1", {});
    failed.success = false;
    // Each case starts from the answer {HSIZ4: 2, HHIZ4: -1} on HSIZ4.
    const Case cases[] = {
        {"own answer", Positions(L"ACC1", {{L"HSIF5", 9}, {L"HSIZ4", 3}}), L"HSIZ4", L"3"},
        {"account in another case", Positions(L"acc1", {{L"HSIZ4", 4}}), L"HSIZ4", L"4"},
        {"another window's tag", Positions(L"ACC1", {{L"HSIZ4", 5}}, 312), L"HSIZ4", L"2"},
        {"another account", Positions(L"ACC2", {{L"HSIZ4", 5}}), L"HSIZ4", L"2"},
        {"day-trade positions only", dayTrade, L"HSIZ4", L"2"},
        {"a failed answer keeps the figure", failed, L"HSIZ4", L"2"},
        {"switched to a held contract", {}, L"HHIZ4", L"-1"},
        {"switched to a contract not held", {}, L"MHIZ4", L"0"},
        {"switched to no contract", {}, L"", L"0"},
        {"contract code in another case", {}, L"hsiz4", L"0"},
        {"a position without a net", Positions(L"ACC1", {{L"HSIZ4", std::nullopt}}), L"HSIZ4",
         L"0"},
        {"the contract closed out of the answer", Positions(L"ACC1", {{L"HHIZ4", 1}}), L"HSIZ4",
         L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left another contract selected, and the check for 2 below
        // would then fail for the wrong reason.
        figures.SetContract(L"HSIZ4");
        figures.OnPositions(Positions(L"ACC1", {{L"HSIZ4", 2}, {L"HHIZ4", -1}}));
        ASSERT_EQ(figures.Net(), L"2");
        // A case with an empty record sends no answer and only switches the contract. Its figure
        // must come from the positions already stored, so the whole answer has to be kept and not
        // just the current contract's line.
        if (!c.result.account.empty()) figures.OnPositions(c.result);
        figures.SetContract(c.contract);
        EXPECT_EQ(figures.Net(), c.net);
    }

    // Another account starts over: nothing of ACC1's stays, also for the contracts it held.
    figures.SetContract(L"HSIZ4");
    figures.OnPositions(Positions(L"ACC1", {{L"HSIZ4", 2}}));
    figures.SetAccount(L"ACC2");
    EXPECT_EQ(figures.Net(), L"0");
    // An answer for the old account can still arrive after the switch. It carries the right tag,
    // so the account check has to reject it.
    figures.OnPositions(Positions(L"ACC1", {{L"HSIZ4", 2}}));
    EXPECT_EQ(figures.Net(), L"0");
    figures.OnPositions(Positions(L"ACC2", {{L"HSIZ4", -6}}));
    EXPECT_EQ(figures.Net(), L"-6");
}

// Equity: the first "BASE_HKD" line of the window's own answer, cheque + cash transfer + balance
// + floating P/L as "Data,P/L" adds them, four decimals. The simulator's answer for an account
// holds HKD (cheques 20,000, transfer 5,000, cash 1,000,000, P/L -1,500), USD (cash 10,000) and
// "BASE_HKD" (the USD at 7.78): 1,101,300 of equity, 77,800 above the HKD line's.
TEST(QuickTradeAssets, EquityIsTheBaseCurrencyLineAddedUpAsDataPLAddsIt) {
    // The amounts come in the order cheque, cash transfer, cash balance and floating P/L. An unset
    // one stays unset in the record, so the rule under test has to treat it as 0.
    const auto line = [](const wchar_t* currency, std::optional<double> cheque,
                         std::optional<double> transfer, std::optional<double> cash,
                         std::optional<double> pl) {
        BalanceRecord record;
        record.currency = currency;
        record.cheque = cheque;
        record.cashTransfer = transfer;
        record.cashBalance = cash;
        record.floatingPL = pl;
        record.allowance = 5e6;  // never part of the equity
        record.margin = 3e5;
        return record;
    };
    const auto answer = [](const wchar_t* account, std::vector<BalanceRecord> lines,
                           std::int32_t tag = 403) {
        BalanceResultRecord result;
        result.requesterId = tag;
        result.account = account;
        result.local = true;
        result.balances = std::move(lines);
        return result;
    };
    // The base line alone gives 20,000 + 5,000 + 1,077,800 - 1,500 = 1,101,300. Adding up all
    // three lines would count the same money twice.
    const BalanceResultRecord simulator =
        answer(L"ACC1", {line(L"HKD", 20000, 5000, 1000000, -1500), line(L"USD", 0, 0, 10000, 0),
                         line(L"BASE_HKD", 20000, 5000, 1077800, -1500)});
    // The copy keeps the full balance lines, so an equity still at 7.0000 shows that the success
    // flag was looked at, not that there was nothing to read.
    BalanceResultRecord failed = simulator;
    failed.success = false;
    struct Case {
        const char* name;
        BalanceResultRecord result;
        const wchar_t* contract;
        const wchar_t* equity;
    };
    // A result of 7.0000 means that the answer was ignored and the starting figure stayed. With no
    // base line the HKD line's 10 must not stand in for it, and unlike the account name the code
    // "BASE_HKD" is matched with its case.
    const Case cases[] = {
        {"the simulator's answer", simulator, L"HSIZ4", L"1,101,300.0000"},
        {"unset amounts count 0",
         answer(L"ACC1", {line(L"BASE_HKD", std::nullopt, std::nullopt, std::nullopt, -12.5)}),
         L"HSIZ4", L"-12.5000"},
        {"the first base line",
         answer(L"acc1", {line(L"BASE_HKD", 1, 2, 3, 4), line(L"BASE_HKD", 9, 9, 9, 9)}), L"HSIZ4",
         L"10.0000"},
        {"no base line", answer(L"ACC1", {line(L"HKD", 1, 2, 3, 4)}), L"HSIZ4", L"7.0000"},
        {"base code in another case", answer(L"ACC1", {line(L"base_hkd", 1, 1, 1, 1)}), L"HSIZ4",
         L"7.0000"},
        {"another window's tag", answer(L"ACC1", {line(L"BASE_HKD", 1, 1, 1, 1)}, 312), L"HSIZ4",
         L"7.0000"},
        {"another account", answer(L"ACC2", {line(L"BASE_HKD", 1, 1, 1, 1)}), L"HSIZ4", L"7.0000"},
        {"no contract", answer(L"ACC1", {line(L"BASE_HKD", 1, 1, 1, 1)}), L"", L"7.0000"},
        {"a failed answer", failed, L"HSIZ4", L"7.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LadderAccountFigures figures;
        figures.SetAccount(L"ACC1");
        figures.SetContract(L"HSIZ4");
        figures.OnBalances(answer(L"ACC1", {line(L"BASE_HKD", 1, 2, 4, 0)}));
        ASSERT_EQ(figures.Equity(), L"7.0000");
        // The contract is set before the answer comes, the reverse of the net position test,
        // because an answer that arrives while no contract is chosen must be ignored. The equity
        // already shown stays even then.
        figures.SetContract(c.contract);
        figures.OnBalances(c.result);
        EXPECT_EQ(figures.Equity(), c.equity);
    }
    LadderAccountFigures figures;
    figures.SetAccount(L"ACC1");
    figures.SetContract(L"HSIZ4");
    figures.OnBalances(simulator);
    figures.SetAccount(L"ACC2");
    EXPECT_EQ(figures.Equity(), L"0");
}

// A done or partly done local order of the window's account changes its position and equity:
// the window asks for them again.
TEST(QuickTradeAssets, DoneAndPartlyDoneOrdersOfTheAccountAskAgain) {
    struct Case {
        std::optional<bool> local;
        const wchar_t* status;
        const wchar_t* account;
        bool asks;
    };
    // An order counts when it is marked local, its status is exactly "DN" or "PD" and its account
    // matches in either case. An unset local flag is treated like false, and the lower-case "dn"
    // is no match.
    const Case cases[] = {
        {true, L"DN", L"ACC1", true},   {true, L"PD", L"ACC1", true},
        {true, L"DN", L"acc1", true},   {true, L"Q", L"ACC1", false},
        {true, L"CN", L"ACC1", false},  {true, L"dn", L"ACC1", false},
        {false, L"DN", L"ACC1", false}, {std::nullopt, L"DN", L"ACC1", false},
        {true, L"DN", L"ACC2", false},
    };
    LadderAccountFigures figures;
    // With no account set yet, an order with an empty account name would equal the window's empty
    // one. This must not count as a match.
    EXPECT_FALSE(figures.AsksAgainAfter(true, L"DN", L""));
    figures.SetAccount(L"ACC1");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.status << " " << c.account);
        EXPECT_EQ(figures.AsksAgainAfter(c.local, c.status, c.account), c.asks);
    }
}

// ---- fast trade

TEST(FastTradeRulesTest, MarkupMovesTheBuyUpAndTheSellDown) {
    struct Case {
        const char* name;
        std::optional<double> ask, bid;
        const char* markup;
        std::optional<std::wstring> buy, sell;
    };
    // A buy is priced at the ask plus the markup and a sell at the bid minus it: 21500 + 2 = 21502
    // and 21498 - 2 = 21496. A negative markup turns both round, so 100 and 99 with -1 give a buy
    // at 99 and a sell at 100.
    const Case cases[] = {
        {"no markup", 21500, 21498, "0", L"21500", L"21498"},
        {"markup 2", 21500, 21498, "2", L"21502", L"21496"},
        {"tick of 0.05", 100.25, 100.2, "0.05", L"100.3", L"100.15"},
        {"negative", 100, 99, "-1", L"99", L"100"},
        {"not a number counts 0", 100, 99, "abc", L"100", L"99"},
        {"typed 1.50", 100, 99, "1.50", L"101.5", L"97.5"},
        {"no ask: no buy", std::nullopt, 99, "1", std::nullopt, L"98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FastTradeRules rules;
        // The ask comes first here, while Quote takes the bid first. Swapped arguments would
        // compile without complaint.
        rules.OnPrice(c.ask, c.bid);
        EXPECT_EQ(rules.OrderPrice(1, W(c.markup)), c.buy);
        EXPECT_EQ(rules.OrderPrice(0, W(c.markup)), c.sell);
    }
    FastTradeRules rules;
    rules.OnPrice(21500, 21498);
    const auto buy = rules.Captions(1, L"2");
    ASSERT_TRUE(buy);
    // The word names the user's side and the number comes from the opposite one: the buy caption
    // says "Bid" but shows the ask price it would trade against. The second line is the same price
    // that OrderPrice gives with this markup.
    EXPECT_EQ(buy->first, L"Bid 21500");
    EXPECT_EQ(buy->second, L"(Until 21502)");
    EXPECT_EQ(rules.Captions(0, L"2")->first, L"Ask 21498");
    EXPECT_EQ(rules.Captions(0, L"2")->second, L"(Until 21496)");
    rules.Reset();
    EXPECT_FALSE(rules.Captions(1, L"2"));
    // A value is returned only when the typed text has to be replaced. Nothing returned means
    // leave it alone, so "1.50" isn't rewritten to "1.5" and a negative markup is allowed.
    EXPECT_EQ(FastTradeRules::CorrectedMarkup(L"abc"), std::optional<std::wstring>(L"0"));
    EXPECT_EQ(FastTradeRules::CorrectedMarkup(L""), std::optional<std::wstring>(L"0"));
    EXPECT_FALSE(FastTradeRules::CorrectedMarkup(L"1.50"));
    EXPECT_FALSE(FastTradeRules::CorrectedMarkup(L"-0.5"));
}

// ---- accumulate trade

TEST(AccumTradeRulesTest, LevelsAccumulateFromTheBestAndDoubleClicksTakeTheWholeBook) {
    FakePrice price;
    // The third level loses its price as well further down, so it is a hole in the middle of the
    // book and not just its end.
    const std::optional<std::int32_t> bidQty[] = {5, 3, std::nullopt, 10, 2};
    for (int i = 0; i < 5; ++i) {
        price.bidPrices[i] = 100 - i;
        price.bidQuantities[i] = bidQty[i];
    }
    price.bidPrices[2].reset();
    // Only three ask levels are given. The fourth and fifth show what the ladder does past the end
    // of the book.
    price.askPrices = {101, 102, 103};
    price.askQuantities = {4, 6, 5};
    const AccumLadder bids = FillAccumLadder(price, true);
    const char* qty[] = {"5", "3", "0", "10", "2"};
    // The running sums are 5, 5 + 3 = 8, still 8 over the hole, 8 + 10 = 18 and 18 + 2 = 20. A
    // missing level adds nothing and doesn't stop the sum.
    const char* accum[] = {"5", "8", "8", "18", "20"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bids[i].quantity, W(qty[i])) << i;
        EXPECT_EQ(bids[i].accumulated, W(accum[i])) << i;
    }
    EXPECT_EQ(bids[2].price, L"0");
    const AccumLadder asks = FillAccumLadder(price, false);
    EXPECT_EQ(asks[2].accumulated, L"15");
    EXPECT_EQ(asks[4].price, L"0");
    EXPECT_EQ(asks[4].accumulated, L"15");

    struct Case {
        const char* name;
        bool bidLadder;
        int row, column;
        bool disabled;
        std::optional<int> side;
        const char* price;
        const char* quantity;
    };
    // Column 0 is the price, 1 the quantity and 2 the accumulated quantity. The ask ladder buys
    // and the bid ladder sells, and both quantity columns send the accumulated figure: B2 gives 5
    // + 3 = 8, not its own 3. A5 has 15 accumulated but no price, so it sends nothing.
    const Case cases[] = {
        {"A3 Accum buys 15", false, 2, 2, false, 1, "103", "15"},
        {"A3 price cell: nothing", false, 2, 0, false, std::nullopt, "", ""},
        {"B2 Qty sells the accumulated 8", true, 1, 1, false, 0, "99", "8"},
        {"disabled: nothing", true, 1, 2, true, std::nullopt, "", ""},
        {"A5 shows 0 for no price: nothing", false, 4, 2, false, std::nullopt, "", ""},
        {"B3 shows 0 for no price: nothing", true, 2, 1, false, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto order =
            AccumOrderAt(c.bidLadder, c.column, (c.bidLadder ? bids : asks)[c.row], c.disabled);
        // An ASSERT, since the lines after it read both optionals. A mismatch ends the test here
        // instead of dereferencing an empty one.
        ASSERT_EQ(order.has_value(), c.side.has_value());
        if (!order) continue;
        EXPECT_EQ(order->side, *c.side);
        EXPECT_EQ(order->price, W(c.price));
        EXPECT_EQ(order->quantity, W(c.quantity));
    }
}

// ---- shared rules

TEST(TradeRulesShared, WindowKeysCountPerClassAndAreNeverReused) {
    // Each counter has its own number, so keys taken from one don't move the other on, and the
    // prefix keeps the keys of the two classes apart.
    SubscriberKeyCounter quick(L"QT"), fast(L"FT");
    EXPECT_EQ(quick.Next(), L"QT1");
    EXPECT_EQ(quick.Next(), L"QT2");
    EXPECT_EQ(fast.Next(), L"FT1");
    EXPECT_EQ(fast.Next(), L"FT2");
    // FT2 closing gives nothing back.
    EXPECT_EQ(fast.Next(), L"FT3");
}

TEST(TradeRulesShared, TicksFromABasePrice) {
    struct Case {
        double base, price;
        std::optional<double> step;
        std::optional<long> ticks;
    };
    // A price below the base gives negative ticks: 100.25 to 100.1 is -3. 100.02 is only 0.4 of a
    // tick from 100 and gives no value instead of a rounded one. Equal prices are 0 ticks apart
    // even without a step, but different ones need a step above zero.
    const Case cases[] = {
        {100.25, 100.35, 0.05, 2},         {100.25, 100.1, 0.05, -3},
        {100, 100.02, 0.05, std::nullopt}, {21350, 21352, 1, 2},
        {100, 100, std::nullopt, 0},       {100, 101, std::nullopt, std::nullopt},
        {0.0015, 0.0025, 0.0005, 2},       {100, 101, 0.0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TicksFrom(c.base, c.price, c.step), c.ticks) << c.base << " " << c.price;
}

TEST(TradeRulesShared, QuickOrderIsALimitOrderOfClassNcConfirmedAsSet) {
    // Joins the arguments into one string, so a single comparison checks them all together with
    // their order.
    struct Recorder : QuickOrderPlacer {
        std::vector<std::wstring> calls;
        int PlaceQuickOrder(const std::wstring& contract, const std::wstring& account, int kind,
                            int side, const std::wstring& price, bool hasStop,
                            const std::wstring& stop, const std::wstring& quantity, int flag,
                            const std::wstring& orderClass, bool confirm, int* error) override {
            calls.push_back(contract + L"|" + account + L"|" + std::to_wstring(kind) + L"|" +
                            std::to_wstring(side) + L"|" + price + L"|" + std::to_wstring(hasStop) +
                            L"|" + stop + L"|" + quantity + L"|" + std::to_wstring(flag) + L"|" +
                            orderClass + L"|" + std::to_wstring(confirm));
            *error = 5;
            // This differs from the error value of 5, so the test can tell that the result and the
            // error each come back by their own way and aren't mixed up.
            return 7;
        }
    } placer;
    int error = 0;
    EXPECT_EQ(SendQuickOrder(placer, {L"HSIZ4", L"ACC1", 0, L"100.3", L"2", true}, error), 7);
    EXPECT_EQ(error, 5);
    ASSERT_EQ(placer.calls.size(), 1u);
    // The request supplies contract, account, side, price, quantity and the confirm flag. The kind
    // 2, the absent stop with its empty price, the flag 512 and the class NC are filled in by
    // SendQuickOrder and must stay as they are here.
    EXPECT_EQ(placer.calls[0], L"HSIZ4|ACC1|2|0|100.3|0||2|512|NC|1");
}

}  // namespace
}  // namespace vexa_test
