// The order book's rules without windows: cells, colours, alignment and sort of the order
// lists, the sub-pages, the panels' update pipeline, the done view, the approval window and
// the stop-limit page, over the fake agent.
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

#include "OrderBookTestSupport.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/LocalizedText.h"
#include "gui/orderbook/ApprovalRules.h"
#include "gui/orderbook/OrderBookRules.h"
#include "gui/orderbook/StopLimitRules.h"
#include "gui/services/orders/RequestLedger.h"
#include "platform/TextCodec.h"
#include "tests/foundation/FixedDateClock.h"

namespace vexa_test {
namespace {

using api::IOrderDetail;

// The view gets a second shared pointer built from the raw Get(), so the order has to carry its
// own reference count. That is what lets callers pass a temporary, as in View(MakeOrder(spec)),
// and keep nothing but the view, while tests that hold the fake can still reach the same object.
std::shared_ptr<const OrderView> View(const qmx::ZqSharedPtrT<FakeApiOrder>& order) {
    return std::make_shared<ApiOrderView>(qmx::ZqSharedPtrT<IOrderDetail>(order.Get()));
}

// Answers every lookup with null, so cell texts that need an account take their not-found path.
// The client name is then expected to be empty instead of the account code.
struct NoAccounts : AccountDirectory {
    std::shared_ptr<const AccountView> getAccount(const std::wstring&) const override {
        return nullptr;
    }
};

// ---- cells, colours, alignment

TEST(OrderListCells, FieldTextsFollowTheRowRules) {
    // The table leans on the defaults of OrderSpec: with nothing set it is a buy in session 0,
    // which is why the first case reads "T" and why the partly filled order has a bid quantity and
    // no ask quantity. Changing those defaults in the support header changes what several cases
    // prove.
    const NoAccounts accounts;
    struct Case {
        const char* name;
        OrderSpec spec;
        int kind;
        bool open;
        std::wstring text;
    };
    OrderSpec unsetSession;
    unsetSession.session.reset();
    OrderSpec t1;
    t1.session = 2;
    // Ten ordered and three filled: with the open flag the bid cell reads 10 - 3 = 7, without it
    // the full 10. The flag is what separates the working list from the others, so the same order
    // is run through both ways.
    OrderSpec partly;
    partly.quantity = 10;
    partly.filled = 3;
    // The price is not zero but far below the digits a cell shows. It has to come out as a plain
    // "0", not in scientific notation, as an empty cell or as a row of zeros.
    OrderSpec tiny;
    tiny.price = 0.0000000001;
    OrderSpec round;
    round.price = 100.000;
    OrderSpec noPrice;
    noPrice.price.reset();
    OrderSpec rejected;
    rejected.status = L"RJ";
    OrderSpec odd;
    odd.status = L"XX";
    OrderSpec noSide;
    noSide.side.reset();
    const Case cases[] = {
        {"session 0 is T", OrderSpec{}, kKindMarker, false, L"T"},
        {"unset session is T1", unsetSession, kKindMarker, false, L"T1"},
        {"session 2 is T1", t1, kKindMarker, false, L"T1"},
        {"working list shows the open part", partly, kKindBidQuantity, true, L"7"},
        {"other lists show the quantity", partly, kKindBidQuantity, false, L"10"},
        {"a buy has no ask quantity", partly, kKindAskQuantity, false, L""},
        {"an unset side has no bid quantity", noSide, kKindBidQuantity, false, L""},
        {"a tiny price is 0", tiny, kKindOrderPrice, false, L"0"},
        {"trailing zeros go", round, kKindOrderPrice, false, L"100"},
        {"an unset price is empty", noPrice, kKindOrderPrice, false, L""},
        {"RJ shows its text", rejected, kKindStatus, false, LoadLocalizedString(5304)},
        {"an unknown status shows itself", odd, kKindStatus, false, L"XX"},
        {"no client for an unknown account", OrderSpec{}, kKindClientName, false, L""},
    };
    for (const auto& c : cases) {
        const auto order = MakeOrder(c.spec);
        EXPECT_EQ(OrderFieldText(accounts, *View(order), c.kind, c.open), c.text) << c.name;
    }
    // The RJ case above compares the cell with the same lookup the cell is expected to match, so a
    // wrong table entry would satisfy both sides. Checking the literal text here ties string 5304
    // to what the trader reads.
    EXPECT_EQ(LoadLocalizedString(5304), L"Reject");
}

// Three states of the type are told apart: a number with a name shows the name, a number without
// one shows the number itself (7 gives "7"), and an order with no type set shows an empty cell.
// The sort test for this column relies on the same fallback.
TEST(OrderListCells, TypeShowsTheNameOrTheNumber) {
    const NoAccounts accounts;
    auto named = MakeOrder({});
    named->orderType = 2;
    named->typeNames[0] = L"Limit";
    auto unnamed = MakeOrder({});
    unnamed->orderType = 7;
    auto none = MakeOrder({});
    EXPECT_EQ(OrderFieldText(accounts, *View(named), kKindOrderType), L"Limit");
    EXPECT_EQ(OrderFieldText(accounts, *View(unnamed), kKindOrderType), L"7");
    EXPECT_EQ(OrderFieldText(accounts, *View(none), kKindOrderType), L"");
}

// Two rules meet here. The side picks the colour, with one pair for the local lists and another
// for the foreign ones, and an unset side takes the colour of side 0. In the done lists an order
// whose status is not exactly "DN" turns grey whatever its side; the lower-case "dn" row shows
// that the comparison minds the case.
TEST(OrderListCells, RowColoursByListSideAndDoneRule) {
    struct Case {
        OrderListKind list;
        std::wstring status;
        std::optional<std::int32_t> side;
        ColorRef colour;
    };
    const Case cases[] = {
        {OrderListKind::Working, L"OS", 1, 0xC0C0FF},
        {OrderListKind::Working, L"OS", 0, 0xC0FFFF},
        {OrderListKind::Pending, L"PA", std::nullopt, 0xC0FFFF},
        {OrderListKind::ForeignOutstanding, L"OS", 1, 0xEEDDFF},
        {OrderListKind::ForeignPending, L"PE", 0, 0xF0FFFF},
        {OrderListKind::LocalDone, L"WD", 1, 0xAFAFAF},
        {OrderListKind::DoneView, L"RJ", 0, 0xAFAFAF},
        {OrderListKind::LocalDone, L"DN", 1, 0xC0C0FF},
        {OrderListKind::ForeignDone, L"DN", 0, 0xF0FFFF},
        {OrderListKind::ForeignDone, L"dn", 0, 0xAFAFAF},
    };
    for (const auto& c : cases) {
        OrderSpec spec;
        spec.status = c.status;
        spec.side = c.side;
        EXPECT_EQ(OrderRowColour(c.list, *View(MakeOrder(spec))), c.colour)
            << static_cast<int>(c.list) << " " << ::vexa::platform::WideToUtf8(c.status);
    }
}

// A column named in neither list has to be left aligned, so the table gives just the exceptions
// and the loop checks the rest too. For Working that means column 0 is centred, 1 left, 2 right, 3
// and 4 centred, and 5 to 12 left.
TEST(OrderListCells, EachListAlignsItsColumns) {
    struct Case {
        OrderListKind list;
        std::vector<int> centre, right;
        int columns;
    };
    const Case cases[] = {
        {OrderListKind::Working, {0, 3, 4}, {2}, 13},
        {OrderListKind::Approval, {0, 3, 4}, {2}, 13},
        {OrderListKind::ForeignOutstanding, {2, 3}, {1}, 11},
        {OrderListKind::LocalDone, {0, 4, 5}, {2, 3}, 17},
        {OrderListKind::ForeignDone, {3, 4}, {1, 2, 7, 8}, 15},
        {OrderListKind::DoneView, {0, 4, 5}, {2, 3, 9, 10}, 17},
    };
    for (const auto& c : cases) {
        // The column count is asserted before the loop, because the loop runs to the expected
        // count: with another number of columns the alignment checks would ask about columns the
        // list does not have, or leave out some it does.
        ASSERT_EQ(static_cast<int>(OrderListColumns(c.list).size()), c.columns);
        for (int col = 0; col < c.columns; ++col) {
            int expected = kAlignLeft;
            if (std::find(c.centre.begin(), c.centre.end(), col) != c.centre.end())
                expected = kAlignCentre;
            if (std::find(c.right.begin(), c.right.end(), col) != c.right.end())
                expected = kAlignRight;
            EXPECT_EQ(OrderColumnAlignment(c.list, col), expected)
                << static_cast<int>(c.list) << " column " << col;
        }
    }
}

// ---- sort

class ListSource : public OrderListSource {
public:
    // Public so that a test can replace the rows between two refreshes and play the agent's
    // changing book. A store or page sees the change when it is refreshed from this source again,
    // not before.
    std::vector<std::shared_ptr<const OrderView>> rows;
    int getCount() const override { return static_cast<int>(rows.size()); }
    // The index is used unchecked, so callers must stay within 0 to getCount() - 1.
    std::shared_ptr<const OrderView> getItem(int i) const override {
        return rows[static_cast<std::size_t>(i)];
    }
};

// Reads one column from top to bottom as the list would draw it. Going through CellText and not
// through the source means the result shows both the sort order and the text of each cell. With no
// accounts behind it, it suits columns that need no client data.
std::vector<std::wstring> Column(const OrderRowStore& store, int column) {
    const NoAccounts accounts;
    std::vector<std::wstring> texts;
    for (int r = 0; r < store.Count(); ++r) texts.push_back(store.CellText(r, column, accounts));
    return texts;
}

// The direction is one toggle shared by the headers, not one per column. Traced: click 1 on price
// sorts up, click 2 on column 1 sorts down, click 3 on price is up again, click 4 is down. With a
// direction kept per column, click 3 would already have sorted price downwards. An unset price
// counts as larger than any number, so it is last going up and first going down.
TEST(OrderListSort, HeaderClicksAlternateAndRefreshKeepsTheDirection) {
    const NoAccounts accounts;
    ListSource source;
    for (auto price : {std::optional<double>(2), std::optional<double>(), std::optional<double>(3),
                       std::optional<double>(1)}) {
        OrderSpec spec;
        spec.price = price;
        source.rows.push_back(View(MakeOrder(spec)));
    }
    OrderRowStore store(OrderListKind::Working);
    store.Refresh(&source, {}, {}, false, accounts);
    const int priceColumn = 2;
    store.SortByColumn(priceColumn, accounts);
    EXPECT_EQ(Column(store, priceColumn), (std::vector<std::wstring>{L"1", L"2", L"3", L""}));
    store.SortByColumn(1, accounts);  // another header: the direction still alternates
    store.SortByColumn(priceColumn, accounts);
    EXPECT_EQ(Column(store, priceColumn), (std::vector<std::wstring>{L"1", L"2", L"3", L""}));
    store.SortByColumn(priceColumn, accounts);
    EXPECT_EQ(Column(store, priceColumn), (std::vector<std::wstring>{L"", L"3", L"2", L"1"}));
    // The source still holds its rows in the original order 2, unset, 3, 1. Getting the descending
    // order back therefore proves that a refresh sorts again by the remembered column and
    // direction, and that it does so without flipping the toggle.
    store.Refresh(&source, {}, {}, false, accounts);
    EXPECT_EQ(Column(store, priceColumn), (std::vector<std::wstring>{L"", L"3", L"2", L"1"}));
}

// What the cell shows and what the sort compares differ on purpose here. Order a shows 10 - 8 = 2
// but sorts as 10, order b shows and sorts as 5, so ascending order puts "5" above "2". Sorting by
// the shown number would give the opposite.
TEST(OrderListSort, BidQuantitySortsByTheWholeQuantity) {
    const NoAccounts accounts;
    ListSource source;
    OrderSpec a;
    a.quantity = 10;
    a.filled = 8;  // shows 2
    OrderSpec b;
    b.quantity = 5;  // shows 5
    source.rows = {View(MakeOrder(a)), View(MakeOrder(b))};
    OrderRowStore store(OrderListKind::Working);
    store.Refresh(&source, {}, {}, false, accounts);
    store.SortByColumn(3, accounts);
    EXPECT_EQ(Column(store, 3), (std::vector<std::wstring>{L"5", L"2"}));
}

// The order without a name shows "7", which as text would come before "Limit". It is expected
// after it instead, so the sort treats a type without a name as larger than the named ones, and
// the second click moves it to the top.
TEST(OrderListSort, OrdersWithoutATypeNameGoLastThenFirst) {
    const NoAccounts accounts;
    ListSource source;
    auto named = MakeOrder({});
    named->orderType = 2;
    named->typeNames[0] = L"Limit";
    auto unnamed = MakeOrder({});
    unnamed->orderType = 7;
    source.rows = {View(unnamed), View(named)};
    OrderRowStore store(OrderListKind::Working);
    store.Refresh(&source, {}, {}, false, accounts);
    store.SortByColumn(11, accounts);
    EXPECT_EQ(Column(store, 11), (std::vector<std::wstring>{L"Limit", L"7"}));
    store.SortByColumn(11, accounts);
    EXPECT_EQ(Column(store, 11), (std::vector<std::wstring>{L"7", L"Limit"}));
}

// ---- the world of the panels

class BookTest : public ::testing::Test {
protected:
    // USER2 is entered as a supervised login for the whole fixture. The test of the done notice by
    // hours depends on it: it sends USER2's orders while the trader is someone else.
    BookTest() : host(world) { world.agent->supervisedLogins[L"USER2"] = 0; }

    // A fake order with the local contract, usable where an API order is wanted.
    struct OrderRef {
        qmx::ZqSharedPtrT<FakeApiOrder> fake;
        // The two implicit conversions let one object go where the rules want an OrderPtr and
        // where SetList wants the fake itself, so a test can list an order and also send it as an
        // update. The explicit constructor calls take a further reference, so the result does not
        // depend on this wrapper's lifetime.
        operator OrderPtr() const { return OrderPtr(fake.Get()); }         // NOLINT
        operator qmx::ZqSharedPtrT<FakeApiOrder>() const { return fake; }  // NOLINT
        FakeApiOrder* operator->() const { return fake.Get(); }
        FakeApiOrder& operator*() const { return *fake.Get(); }
    };
    // Orders made here carry the fixture's local contract. A test that needs an order without a
    // contract, or with a spread contract, calls MakeOrder directly.
    OrderRef Order(OrderSpec spec) { return {MakeOrder(spec, world.local.Get())}; }
    // Replaces the agent's book for one market and kind; nothing is added to what was there. The
    // panels are not told of it: a test still has to call OnOrderListReady, OnOrderUpdate,
    // ReloadOrderLists or OnOrdersRecovered before the new rows can appear. The element is built
    // from the raw pointer and takes its own reference.
    void SetList(bool local, int kind, std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> orders) {
        auto& list = world.agent->orderLists[{local, kind}];
        list.clear();
        for (auto& o : orders) list.emplace_back(o.Get());
    }

    // Must stay declared before the host, since members are built in the order of their
    // declaration and the host is built from the world. Destruction runs the other way, so the
    // host goes while the world still exists.
    OrderWorld world;
    BookHost host;
};

// Picking and activating are separate. A click on row 1 picks 1001; activating row 0 opens 1002
// for its price but leaves the pick alone, which the Cancel after the next refresh shows by still
// naming 1001. A click outside the rows picks nothing and must not reach the source.
TEST_F(BookTest, SubPagesCancelThePickedOrderAndNeverOnNeedApproval) {
    OrderSubPageRules working(host, OrderListKind::Working);
    ListSource source;
    auto first = Order({.no = L"1002"});
    auto second = Order({.no = L"1001"});
    source.rows = {View(first), View(second)};
    working.Refresh(&source, {}, {});
    working.OnCancelRequest();  // nothing picked
    working.OnCellClicked(5);   // outside the rows: nothing picked
    working.OnCancelRequest();
    EXPECT_TRUE(host.calls.empty());
    working.OnCellClicked(1);
    working.OnCancelRequest();
    working.OnCellActivated(0);
    EXPECT_EQ(host.calls,
              (std::vector<std::wstring>{L"amend L 1001 cancel", L"amend L 1002 price"}));

    // A refresh moves the picked order to another row: Cancel still names it; once it is no
    // longer listed, Cancel does nothing (whatever now sits at its old row).
    host.calls.clear();
    auto third = Order({.no = L"1003"});
    // The picked 1001 moves from row 1 to row 2 when 1003 arrives on top. A pick kept as a row
    // number would now cancel 1002, another trader's order perhaps, so the pick has to follow the
    // order itself.
    source.rows = {View(third), View(first), View(second)};
    working.Refresh(&source, {}, {});
    working.OnCancelRequest();
    source.rows = {View(third), View(first)};
    working.Refresh(&source, {}, {});
    working.OnCancelRequest();
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"amend L 1001 cancel"}));

    host.calls.clear();
    OrderSubPageRules approval(host, OrderListKind::Approval);
    // The two texts match no order in the source, so the count of 2 can only come from ignoring
    // them. Below, the click and the Cancel request leave no call behind, and activating row 0
    // opens the approval window for 1003, the newest.
    approval.Refresh(&source, L"OTHER", L"NOBODY");  // its filters are ignored
    EXPECT_EQ(approval.store().Count(), 2);
    approval.OnCellClicked(0);
    approval.OnCancelRequest();
    approval.OnCellActivated(0);
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"approval 1003"}));
}

// Nothing stops the reminder but an empty list: two ticks with one waiting order play the sound
// twice. The host's record is not cleared in between, so the last count of 2 means that the third
// tick added nothing.
TEST_F(BookTest, ApprovalReminderPlaysEachTickUntilTheListIsEmpty) {
    OrderSubPageRules approval(host, OrderListKind::Approval);
    ListSource source;
    source.rows = {View(Order({.no = L"1001", .status = L"PA"}))};
    approval.Refresh(&source, {}, {});
    approval.OnTimer();
    approval.OnTimer();
    EXPECT_EQ(host.Count(L"sound Approval.wav"), 2);
    source.rows.clear();
    approval.Refresh(&source, {}, {});
    approval.OnTimer();
    EXPECT_EQ(host.Count(L"sound"), 2);
}

// The first click comes with the setting at its default and does nothing. Once it is switched on,
// the click on row 0 selects the order's contract, while row 3 lies outside the single row and is
// ignored, so one call is recorded in all.
TEST_F(BookTest, WorkingClickSelectsTheContractOnlyWhenTheSettingAsks) {
    OrderSubPageRules working(host, OrderListKind::Working);
    ListSource source;
    source.rows = {View(Order({.no = L"1001"}))};
    working.Refresh(&source, {}, {});
    working.OnCellClicked(0);
    EXPECT_TRUE(host.calls.empty());
    host.userSettings.setMouseClickDisplayOutstandingOrderPrice(true);
    working.OnCellClicked(0);
    working.OnCellClicked(3);
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"select HSIZ4"}));
}

// An indicator tells of news on a tab the trader is not looking at. With tab 0 shown, Working
// stays dark though it has an order, Pending lights up, and the empty approval list stays dark.
// Selecting a tab puts its light out.
TEST_F(BookTest, IndicatorsLightOnlyForListsOffTheShownTab) {
    OrderPanelRules panel(host, true, true);
    SetList(true, kOrderListWorking, {Order({.no = L"1"})});
    SetList(true, kOrderListPending, {Order({.no = L"2", .status = L"PA"})});
    SetList(true, kOrderListApproval, {});
    SetList(true, kOrderListFinished, {});
    // The argument names the market whose lists are ready: 1 is local, 0 foreign. A local panel
    // ignores 0, so its working list is still null after this call and is first loaded by the next
    // one.
    panel.OnOrderListReady(0);  // the foreign lists
    EXPECT_FALSE(panel.List(kOrderListWorking));
    panel.OnOrderListReady(1);
    EXPECT_EQ(panel.indicators, (std::array<bool, 3>{false, true, false}));
    panel.OnTabSelected(1);
    EXPECT_EQ(panel.indicators, (std::array<bool, 3>{false, false, false}));
    // The same count but another first order lights Pending again from Working.
    panel.OnTabSelected(0);
    // Pending still holds one order, 3 in place of 2, so comparing counts alone would see no
    // change. Working grows from one to two in the same reload but stays dark, because tab 0 is
    // the shown one.
    SetList(true, kOrderListPending, {Order({.no = L"3", .status = L"PA"})});
    SetList(true, kOrderListWorking, {Order({.no = L"1"}), Order({.no = L"4"})});
    panel.ReloadOrderLists();
    EXPECT_EQ(panel.indicators, (std::array<bool, 3>{false, true, false}));
}

// The orders are spread so that each filter moves a different count. Orders 5, 6 and 7 are on
// ACC1, the default account, so the account filter leaves the done list at 3 while it cuts Working
// from 2 to 1 and Pending from 1 to 0.
TEST_F(BookTest, FiltersApplyToWorkingPendingAndDoneButNotToNeedApproval) {
    OrderPanelRules panel(host, true, true);
    SetList(true, kOrderListWorking,
            {Order({.no = L"1", .account = L"ACC1"}), Order({.no = L"2", .account = L"ACC2"})});
    SetList(true, kOrderListPending, {Order({.no = L"3", .account = L"ACC2", .status = L"PA"})});
    SetList(true, kOrderListApproval, {Order({.no = L"4", .account = L"ACC2", .status = L"PA"})});
    SetList(true, kOrderListFinished,
            {Order({.no = L"5", .status = L"DN"}), Order({.no = L"6", .status = L"WD"}),
             Order({.no = L"7", .status = L"RJ", .inputer = L"demo01"})});
    panel.OnOrderListReady(1);
    EXPECT_EQ(panel.Page(0).store().Count(), 2);
    EXPECT_EQ(panel.doneStore().Count(), 3);

    // The blanks around the code are trimmed before the comparison; otherwise no order would
    // match. The approval list keeps its ACC2 order throughout, since a waiting order hidden by a
    // filter could be overlooked.
    panel.accountText = L" ACC1 ";
    panel.accountChecked = true;
    panel.ApplyFilters();
    EXPECT_EQ(panel.Page(0).store().Count(), 1);
    EXPECT_EQ(panel.Page(1).store().Count(), 0);
    EXPECT_EQ(panel.Page(2).store().Count(), 1);
    EXPECT_EQ(panel.doneStore().Count(), 3);

    panel.accountChecked = false;
    // The comparison of logins minds the case, so order 7 drops out and 5 and 6 remain. After that
    // the done-only filter keeps just the DN order 5, out of DN, WD and RJ, and it leaves the
    // working list at its full 2.
    panel.myOrder = true;  // "demo01" is not "DEMO01"
    panel.ApplyFilters();
    EXPECT_EQ(panel.doneStore().Count(), 2);
    panel.myOrder = false;
    panel.doneOnly = true;
    panel.ApplyFilters();
    EXPECT_EQ(panel.doneStore().Count(), 1);
    EXPECT_EQ(panel.Page(0).store().Count(), 2);
}

// The account another window settled on (picked, Enter, a known account left) is the one the box
// names and a checked "A/C" filter lists; a keystroke typed there, which may be half an account,
// changes neither. An unchecked filter lists every account's orders whatever the box names.
TEST_F(BookTest, TheAccountAnotherWindowSettledOnIsTheOneACheckedFilterLists) {
    OrderPanelRules panel(host, true, false);
    SetList(true, kOrderListWorking,
            {Order({.no = L"1", .account = L"ACC1"}), Order({.no = L"2", .account = L"ACC2"})});
    SetList(true, kOrderListPending, {Order({.no = L"3", .account = L"ACC2", .status = L"PA"})});
    SetList(true, kOrderListFinished, {Order({.no = L"5", .account = L"ACC1", .status = L"DN"})});
    panel.OnOrderListReady(1);
    panel.accountText = L"ACC1";
    panel.accountChecked = true;
    panel.ApplyFilters();
    // The steps run on one panel and build on each other. The fourth types the whole code ACC1 and
    // still changes nothing, because what counts is how the account arrived and not whether it
    // exists. The sixth and seventh run with the filter off: settling ACC2 renames the box, but
    // both accounts stay listed.
    const struct {
        const wchar_t* account;
        LParam how;
        bool checked;
        const wchar_t* box;
        std::vector<std::wstring> working;
        int pending, done;
    } steps[] = {
        {L"ACC2", kAccountSettled, true, L"ACC2", {L"2"}, 1, 0},
        {L"A", kAccountTyped, true, L"ACC2", {L"2"}, 1, 0},
        {L"ACC", kAccountTyped, true, L"ACC2", {L"2"}, 1, 0},
        {L"ACC1", kAccountTyped, true, L"ACC2", {L"2"}, 1, 0},
        {L"ACC1", kAccountSettled, true, L"ACC1", {L"1"}, 0, 1},
        {L"ACC2", kAccountTyped, false, L"ACC1", {L"2", L"1"}, 1, 1},
        {L"ACC2", kAccountSettled, false, L"ACC2", {L"2", L"1"}, 1, 1},
    };
    for (const auto& step : steps) {
        // The checkbox is changed before the account arrives, and the filter is applied at that
        // moment. The step's expectations then hold for the state after both, so a row that
        // switches the box off also tests that the lists open up again.
        if (panel.accountChecked != step.checked) {
            // As the box's click does.
            panel.accountChecked = step.checked;
            panel.ApplyFilters();
        }
        panel.OnAccountChanged(step.account, step.how);
        EXPECT_EQ(panel.accountText, step.box) << step.account;
        std::vector<std::wstring> working;
        for (int row = 0; row < panel.Page(0).store().Count(); ++row)
            working.push_back(BookHost::No(panel.Page(0).store().Order(row)));
        EXPECT_EQ(working, step.working) << step.account;
        EXPECT_EQ(panel.Page(1).store().Count(), step.pending) << step.account;
        EXPECT_EQ(panel.doneStore().Count(), step.done) << step.account;
    }
}

// Filtered or not, the lists show the agent's orders newest first, and what is drawn, exported
// and sorted is the same rows.
TEST_F(BookTest, ListsShowTheSameRowsFilteredOrNot) {
    // The agent hands the orders over as 12, 11, 13, so neither its order nor the reverse of it
    // (13, 11, 12) passes for newest first. The lists have to sort by order number on their own,
    // with the filter on and off alike.
    const std::vector<std::wstring> newestFirst{L"13", L"12", L"11"};
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(testing::Message() << "filtered " << filtered);
        std::vector<qmx::ZqSharedPtrT<IOrderDetail>> orders;
        for (const wchar_t* no : {L"12", L"11", L"13"})
            orders.emplace_back(Order({.no = no, .account = L"ACC1", .status = L"DN"}).fake.Get());
        world.agent->orderLists[{true, kOrderListWorking}] = orders;
        world.agent->orderLists[{true, kOrderListFinished}] = orders;
        world.agent->orderLists[{true, kOrderListPending}] = {};
        // A new panel for each pass, with the filter set before the lists are loaded. That way the
        // filtered pass tests filtering during the load, not a later ApplyFilters on rows that are
        // already in place.
        OrderPanelRules panel(host, true, false);
        panel.accountText = L"ACC1";
        panel.accountChecked = filtered;
        panel.OnOrderListReady(1);
        for (OrderRowStore* store : {&panel.Page(0).store(), &panel.doneStore()}) {
            // The order number sits in a different column in the working and done lists, so it is
            // looked up by its kind. If no column had that kind, -1 would be passed on and the
            // comparison below would fail.
            int orderNoColumn = -1;
            for (const auto& [column, kind] : store->columnKinds())
                if (kind == kKindOrderNo) orderNoColumn = column;
            EXPECT_EQ(Column(*store, orderNoColumn), newestFirst);
            std::vector<std::wstring> rows;
            for (const auto& row : store->rows()) rows.push_back(row->getOrderNo().value_or(L""));
            EXPECT_EQ(rows, newestFirst);
            // One past the last row has to give null, not a read beyond the end. Callers can then
            // ask for a row that a refresh has just removed and test the result.
            EXPECT_EQ(store->Row(store->Count()), nullptr);
        }
        panel.OnPrint();
        // The export takes the done list's rows as shown, newest first. The same host serves both
        // passes, so the size of 3 in the second pass also means that an export replaces the
        // earlier one and does not add to it.
        ASSERT_EQ(host.exported.size(), newestFirst.size());
        EXPECT_EQ(host.exported.front()->getOrderNo().value_or(L""), L"13");
        panel.OnDoneHeaderClicked(0);  // ascending by contract: all alike
        EXPECT_EQ(panel.doneStore().Count(), 3);
    }
}

// Each update goes through two decisions: whether the lists are queried again, and whether the
// trader is told. Foreign orders and stop statuses stop at the first for a local panel, a working
// order reloads silently, and a done order of the trader's own login reloads, plays the sound and
// opens the notice.
TEST_F(BookTest, UpdatesReloadFillTheAccountAndOpenTheDoneNotice) {
    OrderPanelRules panel(host, true, false);
    host.userSettings.setPopupForDoneOrder(true);
    host.userSettings.setSoundMode(true);
    SetList(true, kOrderListFinished, {Order({.no = L"9", .status = L"DN"})});
    struct Case {
        const char* name;
        OrderSpec spec;
        bool reloads;
        std::vector<std::wstring> calls;
    };
    const Case cases[] = {
        {"a foreign order", {.no = L"9", .status = L"DN", .local = false}, false, {}},
        {"a stop status", {.no = L"9", .status = L"SP"}, false, {}},
        {"a working order", {.no = L"9", .status = L"OS"}, true, {}},
        {"a done order",
         {.no = L"9", .status = L"DN"},
         true,
         {L"sound aetrade.wav", L"notice 9 per-order"}},
        {"someone else's done order", {.no = L"9", .status = L"DN", .inputer = L"USER3"}, true, {}},
    };
    for (const auto& c : cases) {
        host.calls.clear();
        world.agent->ClearCalls();
        panel.OnOrderUpdate(Order(c.spec));
        EXPECT_EQ(world.agent->CountCalls(L"queryOrders") > 0, c.reloads) << c.name;
        EXPECT_EQ(host.calls, c.calls) << c.name;
    }
    // The box was empty at the start and took the account of an order that came in. From then on
    // it is left alone: the ACC2 update that follows must not replace what the trader may be
    // working with.
    EXPECT_EQ(panel.accountText, L"ACC1");
    panel.OnOrderUpdate(Order({.no = L"9", .account = L"ACC2", .status = L"DN"}));
    EXPECT_EQ(panel.accountText, L"ACC1");

    host.calls.clear();
    // When the OCO rules report that the order was theirs, their own message replaces the usual
    // ones: the list has neither the sound nor the done notice, though both settings are still on.
    host.ocoChanged = true;
    panel.OnOrderUpdate(Order({.no = L"9", .status = L"DN"}));
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"rules-changed"}));
}

// A fill whose reply was lost with a link comes back with the recovered books: it gets the
// done notice a live reply would have brought, once, oldest first; a fill the trader was told
// of, one listed before the panel showed anything, a refusal, a working order and an OCO rule's
// fill (the rules tell of it themselves) get none, and the live reply that comes late tells
// nothing again.
TEST_F(BookTest, AFillThatCameBackWithARecoveryGetsItsDoneNoticeOnce) {
    host.userSettings.setPopupForDoneOrder(true);
    OrderPanelRules panel(host, true, false);
    // Listed when the panel first looked: the day's fills before it.
    SetList(true, kOrderListFinished, {Order({.no = L"500", .status = L"DN"})});
    SetList(true, kOrderListWorking, {});
    SetList(true, kOrderListPending, {});
    // The first load sets the baseline: order 500 is noted as already there, so no later recovery
    // reports it as news. Without this call before the loss of the link, the day's earlier fills
    // could come up as if they were new.
    panel.OnOrderListReady(1);
    // Told live.
    SetList(true, kOrderListFinished,
            {Order({.no = L"510", .status = L"DN"}), Order({.no = L"500", .status = L"DN"})});
    panel.OnOrderUpdate(Order({.no = L"510", .status = L"DN"}));
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"notice 510 per-order"}));

    struct Case {
        const char* reply_lost;
        std::vector<OrderSpec> finished, working;
        bool ocoRule = false;
        std::vector<std::wstring> notices;
    };
    const Case cases[] = {
        {"recovered as filled",
         {{.no = L"521", .status = L"DN"}},
         {},
         false,
         {L"notice 521 per-order"}},
        {"recovered as refused", {{.no = L"530", .status = L"RJ"}}, {}, false, {}},
        {"recovered as working", {}, {{.no = L"540", .status = L"OS"}}, false, {}},
        {"two fills, oldest first",
         {{.no = L"552", .status = L"DN"}, {.no = L"551", .status = L"DN"}},
         {},
         false,
         {L"notice 551 per-order", L"notice 552 per-order"}},
        {"another login's fill, which the done-notice gate holds back",
         {{.no = L"561", .status = L"DN", .inputer = L"USER3"}},
         {},
         false,
         {}},
        {"an OCO rule order's fill", {{.no = L"571", .status = L"DN"}}, {}, true, {}},
    };
    // The cases share one panel, so what it has told in one case still counts in the next. Orders
    // 510 and 500 are put back under the new ones in each round: one was told live and the other
    // is from the baseline, and neither may appear in the notices.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply_lost);
        std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> finished, working;
        for (const OrderSpec& spec : c.finished) finished.push_back(Order(spec));
        // What the books held before stays listed, below the newer orders.
        finished.push_back(Order({.no = L"510", .status = L"DN"}));
        finished.push_back(Order({.no = L"500", .status = L"DN"}));
        for (const OrderSpec& spec : c.working) working.push_back(Order(spec));
        // The books list the newest first, 552 above 551, while the notices are expected as 551
        // and then 552. The recovery therefore has to walk the new fills from the bottom of the
        // list upwards.
        SetList(true, kOrderListFinished, finished);
        SetList(true, kOrderListWorking, working);
        host.ocoChanged = c.ocoRule;
        host.calls.clear();
        panel.OnOrdersRecovered();
        EXPECT_EQ(host.calls, c.notices);
        // A second recovery of the same books tells nothing again.
        host.calls.clear();
        panel.OnOrdersRecovered();
        EXPECT_TRUE(host.calls.empty());
    }
    // Reset before the late reply, since a host that still claimed the order for an OCO rule would
    // hold the notice back by itself and the check would prove nothing about order 521 having been
    // told.
    host.ocoChanged = false;
    // The lost reply of 521 arrives after all: told already.
    host.calls.clear();
    panel.OnOrderUpdate(Order({.no = L"521", .status = L"DN"}));
    EXPECT_EQ(host.Count(L"notice"), 0);
}

// The foreign books list a filled order done beside its fill record (the record refers to it):
// one fill, one notice. A fill told live is not told again when a recovery lists its order
// done, and a fill whose reply was lost is told once, as its record, not also as its order.
TEST_F(BookTest, AForeignOrderListedDoneBesideItsFillIsNotASecondFill) {
    host.userSettings.setPopupForDoneOrder(true);
    OrderPanelRules panel(host, false, false);
    // Gives an order number and the number it refers to. A record whose reference is another
    // order, such as F11 with F10, is the fill; one that refers to itself, such as F20 with F20,
    // stands for the filled order.
    const auto fill = [this](const wchar_t* no, const wchar_t* ref) {
        return Order({.no = no, .status = L"DN", .local = false, .ref = ref});
    };
    SetList(false, kOrderListFinished, {});
    panel.OnOrderListReady(0);
    SetList(false, kOrderListFinished, {fill(L"F11", L"F10")});
    panel.OnOrderUpdate(fill(L"F11", L"F10"));
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"notice F11 per-order"}));
    host.calls.clear();
    // F10's reply (its fill F11) was told; F20's fill F21 was lost with the link.
    SetList(
        false, kOrderListFinished,
        {fill(L"F21", L"F20"), fill(L"F20", L"F20"), fill(L"F11", L"F10"), fill(L"F10", L"F10")});
    // Four done rows come back and one notice is due. F11 was told live, F10 is the order behind
    // it, F20 is the order behind F21, and that leaves F21. Comparing by number alone would also
    // have reported F10 and F20, since neither number was told before.
    panel.OnOrdersRecovered();
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"notice F21 per-order"}));
}

// The gate is asked about the login that entered the order. USER2 is supervised, so its fill is
// held back at 10:00 and told at 17:15 and at 3:59. The same order 9 brings a notice at both of
// the later times, so one live notice does not hold back another live one.
TEST_F(BookTest, TheDoneNoticeGateOfAnotherLoginFollowsTheHours) {
    world.profile->supervisor = 1;
    host.userSettings.setPopupForDoneOrder(true);
    host.gate = [this](const std::wstring& inputer) {
        return OrderActionHelper::IsOutsideCheckedHours(world.executor, world.profile.Get(),
                                                        inputer);
    };
    OrderPanelRules panel(host, true, false);
    struct Case {
        int hour, minute;
        bool notice;
    };
    for (const Case& c : {Case{10, 0, false}, Case{17, 15, true}, Case{3, 59, true}}) {
        // The clock has to exist while the update is handled, because the gate reads the hour at
        // that moment. It is local to the pass, so the next case starts with its own time.
        FixedDateClock clock(2024, 6, 12, c.hour, c.minute);
        host.calls.clear();
        panel.OnOrderUpdate(Order({.no = L"9", .status = L"DN", .inputer = L"USER2"}));
        EXPECT_EQ(host.Count(L"notice"), c.notice ? 1 : 0) << c.hour << ":" << c.minute;
    }
}

// Cancel looks at the right of the panel's own market. Taking away the local right disables the
// local panel and leaves the foreign one enabled, and the swapped rights show that neither falls
// back on the other.
TEST_F(BookTest, CancelFollowsTheMarketsRight) {
    host.profileRights.localTrading = false;
    EXPECT_FALSE(OrderPanelRules(host, true, false).CancelEnabled());
    EXPECT_TRUE(OrderPanelRules(host, false, false).CancelEnabled());
    host.profileRights.foreignTrading = false;
    host.profileRights.localTrading = true;
    EXPECT_FALSE(OrderPanelRules(host, false, false).CancelEnabled());
}

// A foreign panel has two tabs, without the approval list, but queries three books on a reload:
// working, pending and finished. The ready signal with 1 is for the local lists, and an unknown
// value such as 2 must not be taken for "not local" and cause a reload.
TEST_F(BookTest, ForeignPanelReloadsOnZeroAndOnForeignUpdatesOnly) {
    OrderPanelRules panel(host, false, false);
    ASSERT_EQ(panel.TabCount(), 2);
    SetList(false, kOrderListWorking, {Order({.no = L"F1", .local = false})});
    SetList(false, kOrderListFinished,
            {Order({.no = L"F2", .status = L"DN", .local = false}),
             Order({.no = L"F3", .status = L"WD", .local = false})});
    panel.OnOrderListReady(1);
    EXPECT_EQ(world.agent->CountCalls(L"queryOrders"), 0);
    panel.OnOrderListReady(2);
    EXPECT_EQ(world.agent->CountCalls(L"queryOrders"), 0);
    panel.OnOrderListReady(0);
    EXPECT_EQ(world.agent->CountCalls(L"queryOrders 0"), 3);
    world.agent->ClearCalls();
    panel.OnOrderUpdate(Order({.no = L"L1", .status = L"DN"}));
    EXPECT_EQ(world.agent->CountCalls(L"queryOrders"), 0);
    // Status "SP" reloads a foreign panel, whereas a local panel skips it. So the rule about stop
    // statuses belongs to the local market and must not be applied before the market is known.
    panel.OnOrderUpdate(Order({.no = L"F1", .account = L"FACC", .status = L"SP", .local = false}));
    EXPECT_EQ(world.agent->CountCalls(L"queryOrders"), 3);
    EXPECT_EQ(panel.accountText, L"FACC");
    // Printing exports the done list, so the 2 stands for F2 and F3 and not for the single working
    // order.
    panel.OnPrint();
    EXPECT_EQ(host.calls.back(), L"export F 2");
    EXPECT_EQ(panel.Page(0).store().Count(), 1);
}

TEST_F(BookTest, DoneRowsOpenTheirWindowsByKindAndColumn) {
    auto spreadContract = world.agent->AddContract(L"HSIZ4-H5");
    spreadContract->spread = true;
    auto done = Order({.no = L"D1", .status = L"DN"});
    auto spread =
        MakeOrder({.no = L"D2", .contract = L"HSIZ4-H5", .status = L"DN"}, spreadContract.Get());
    auto withdrawn = Order({.no = L"D3", .status = L"WD"});
    auto noContract = MakeOrder({.no = L"D4", .status = L"DN"});
    // Three orders that open nothing: one withdrawn and so not done, one without a contract, and a
    // null pointer. The null has to be tested before anything is read from the order, and the
    // contract before it is asked whether it is a spread.
    OpenDoneOrder(host, withdrawn, true, 0);
    OpenDoneOrder(host, OrderPtr(noContract.Get()), true, 0);
    OpenDoneOrder(host, nullptr, true, 0);
    EXPECT_TRUE(host.calls.empty());
    // A done spread goes to the position window, since it has legs instead of one plain price, and
    // a done order on a single contract goes to the shared notice. With the OCO window open, the
    // column and the flag also have a say in where the order goes.
    OpenDoneOrder(host, OrderPtr(spread.Get()), true, 3);
    OpenDoneOrder(host, done, true, 3);
    host.ocoOpen = true;
    OpenDoneOrder(host, done, true, 3);
    OpenDoneOrder(host, done, false, 5);
    OpenDoneOrder(host, done, false, 1);
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"position D2", L"notice D1 shared", L"oco D1",
                                                     L"notice D1 shared"}));
}

// The view queries when a local update comes, and the foreign order leaves it empty. The first
// local update does two things in one go: it fills the empty account box with ACC2, and as the
// filter is already checked, the list comes out with order 2 alone.
TEST_F(BookTest, DoneViewFollowsLocalUpdatesAndItsFilters) {
    DoneOrderViewRules view(host);
    SetList(true, kOrderListFinished,
            {Order({.no = L"1", .account = L"ACC1", .status = L"DN"}),
             Order({.no = L"2", .account = L"ACC2", .status = L"RJ"})});
    view.OnOrderUpdate(Order({.no = L"X", .local = false}));
    EXPECT_EQ(view.store().Count(), 0);
    view.accountChecked = true;
    view.OnOrderUpdate(Order({.no = L"2", .account = L"ACC2", .status = L"RJ"}));
    EXPECT_EQ(view.accountText, L"ACC2");
    EXPECT_EQ(view.store().Count(), 1);
    // A keystroke in another window changes nothing; the account it settled on is applied.
    view.OnAccountChanged(L"ACC", kAccountTyped);
    EXPECT_EQ(view.accountText, L"ACC2");
    ASSERT_EQ(view.store().Count(), 1);
    EXPECT_EQ(BookHost::No(view.store().Order(0)), L"2");
    view.OnAccountChanged(L"ACC1", kAccountSettled);
    ASSERT_EQ(view.store().Count(), 1);
    EXPECT_EQ(BookHost::No(view.store().Order(0)), L"1");
    // Enter first turns a quick-search name into its account, ignoring case, so NICK becomes ACC1
    // and the list follows. An unknown text returns false, is reported, and stays in the box so
    // that the trader can correct it.
    host.userSettings.getAccountQuickSearchTable().add(L"nick", L"ACC1", L"");
    view.accountText = L"NICK";
    EXPECT_TRUE(view.OnAccountEnter());
    EXPECT_EQ(view.accountText, L"ACC1");
    EXPECT_EQ(view.store().Count(), 1);
    EXPECT_EQ(BookHost::No(view.store().Order(0)), L"1");
    view.accountText = L"NOSUCH";
    EXPECT_FALSE(view.OnAccountEnter());
    EXPECT_EQ(view.accountText, L"NOSUCH");
    EXPECT_EQ(world.Shown().back(), L"Can not find account number");
}

// ---- approval

class ApprovalTest : public BookTest {
protected:
    // The third flag gives the kind of contract, C, P and F for the call, the put and the future.
    // The test of the long-options warning needs all three, since options and futures are netted
    // apart there.
    ApprovalTest() {
        world.agent->contractFlags[L"HSI23000C4"] = {'Y', 'Y', 'C'};
        world.agent->contractFlags[L"HSI22000P4"] = {'Y', 'Y', 'P'};
        world.agent->contractFlags[L"HSIZ4"] = {'Y', 'Y', 'F'};
    }
    // Delivers a position answer straight to the rules, with the defaults of an answer they
    // accept: account ACC1, cookie 390, success. A test changes one of these to make an answer
    // that is to be ignored or that counts as failed.
    void Positions(std::vector<std::pair<std::wstring, int>> nets, std::wstring account = L"ACC1",
                   int cookie = 390, bool success = true) {
        auto result = MakeApi<FakePositionResult>();
        result->cookie = cookie;
        result->account = account;
        result->success = success;
        for (auto& [code, net] : nets) {
            auto p = MakeApi<FakeApiPosition>();
            p->contractCode = code;
            p->netQuantity = net;
            result->positions.emplace_back(p.Get());
        }
        rules.OnPositionResult(*result);
    }
    // Delivers a balance answer as query 1. Cookie and success keep the fake's defaults, so the
    // account is the one thing here that can make the rules ignore it. Approve and Reject send
    // nothing until such an answer has come.
    void Balance(double equity, double allowance, double withOS, std::wstring account = L"ACC1") {
        auto b = MakeApi<FakeBalanceAnswer>();
        b->account = account;
        b->equity = equity;
        b->allowance = allowance;
        b->marginWithOS = withOS;
        rules.OnQueryResult(1, b.Get());
    }
    ApprovalWizardRules rules{host};
};

// SetOrder returns the control that should have the focus: 0 when the window may not open, Cancel
// as a rule, and Reject when the account is on the black record. Without the right, the order is
// not kept and nothing should be queried, which is why one query of each kind is counted after the
// second call.
TEST_F(ApprovalTest, OpensOnlyForASupervisorWithTheLocalRight) {
    host.profileRights.canApprove = false;
    EXPECT_EQ(rules.SetOrder(Order({.no = L"1"})), 0);
    EXPECT_FALSE(rules.HoldsOrder());
    host.profileRights.canApprove = true;
    EXPECT_EQ(rules.SetOrder(Order({.no = L"1"})), approval::kCancel);
    EXPECT_TRUE(rules.HoldsOrder());
    EXPECT_EQ(world.agent->CountCalls(L"queryAssets ACC1 1011 390"), 0);
    EXPECT_EQ(world.agent->CountCalls(L"queryAssets ACC1 1010 390"), 1);
    EXPECT_EQ(world.agent->CountCalls(L"querySupervisorLimit 390"), 1);
    world.agent->blackRecords.push_back(L"ACC1");
    EXPECT_EQ(rules.SetOrder(Order({.no = L"1"})), approval::kReject);
    EXPECT_EQ(rules.Field(approval::kBlackRecord), L"YES");
}

// After a recovery of the order books (a fill may have come back with them) the positions and
// balances of the order's account are asked again; the rows and nets stay until the answer.
TEST_F(ApprovalTest, ARecoveryOfTheOrderBooksAsksTheAccountsFiguresAgain) {
    // Without an order there is no account to ask about, so the recovery is ignored. With one, the
    // counts go from 1, asked by SetOrder, to 2. The old row stays until the next answer replaces
    // it: one position becomes two, not three.
    rules.OnOrdersRecovered();
    EXPECT_EQ(world.agent->CountCalls(L"queryAssets"), 0);  // no order shown
    rules.SetOrder(Order({.no = L"1"}));
    Positions({{L"HSIZ4", 1}});
    rules.OnOrdersRecovered();
    EXPECT_EQ(world.agent->CountCalls(L"queryAssets ACC1 1010 390"), 2);
    EXPECT_EQ(world.agent->CountCalls(L"querySupervisorLimit 390"), 2);
    EXPECT_EQ(rules.PositionCount(), 1);
    Positions({{L"HSIZ4", 2}, {L"HSI23000C4", 1}});
    EXPECT_EQ(rules.PositionCount(), 2);
}

TEST_F(ApprovalTest, AnswersCountOnlyWith390AndTheOrdersAccount) {
    rules.SetOrder(Order({.no = L"1"}));
    // Each answer below differs from a good one in a single point: the first in its account, the
    // second and the position answer in the cookie 312. They must leave the fields at "-", or
    // figures asked for by another window would be taken as this order's.
    Balance(1000, 100, 1000, L"ACC2");
    auto other = MakeApi<FakeBalanceAnswer>();
    other->cookie = 312;
    other->equity = 5;
    rules.OnQueryResult(1, other.Get());
    EXPECT_EQ(rules.Field(approval::kEquity), L"-");
    Positions({{L"HSIZ4", 1}}, L"ACC1", 312);
    EXPECT_EQ(rules.PositionCount(), 0);
    Balance(1000, 100, 1000);
    EXPECT_EQ(rules.Field(approval::kEquity), L"1,000");
}

TEST_F(ApprovalTest, TheLastPositionOfTheOrdersContractIsHighlighted) {
    rules.SetOrder(Order({.no = L"1"}));
    // The order's contract appears at rows 0 and 2, and 2 is expected. The search must not stop at
    // the first match, nor run past it to the last row of the list.
    Positions({{L"HSIZ4", 1}, {L"HSI23000C4", 2}, {L"HSIZ4", -1}, {L"MHIZ4", 3}});
    EXPECT_EQ(rules.PositionCount(), 4);
    EXPECT_EQ(rules.HighlightedPosition(), 2);
}

// What the server holds: an answer with no positions empties the position list; a query that
// failed keeps the rows (and the highlighted one) and says they may be out of date, until an
// answer comes or another order is set.
TEST_F(ApprovalTest, NoPositionsEmptiesTheListAndAFailedQueryKeepsItAndTells) {
    enum Step { Failed, Empty, Answered, NewOrder };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int rows;
        int highlighted;
        bool outOfDate;
    };
    const Case cases[] = {
        {"an answer with no positions", {Answered, Empty}, 0, -1, false},
        {"a failed query", {Answered, Failed}, 2, 0, true},
        {"failed before any answer", {Failed}, 0, -1, true},
        {"failed, then answered", {Answered, Failed, Answered}, 2, 0, false},
        {"failed, then no positions", {Answered, Failed, Empty}, 0, -1, false},
        {"failed, then another order", {Answered, Failed, NewOrder}, 0, -1, false},
    };
    // SetOrder at the top of each case clears rows, highlight and the out-of-date mark, so the
    // cases do not lean on each other. NewOrder uses the same call in the middle of a case to show
    // that a failure belonging to the previous order is forgotten.
    for (const Case& c : cases) {
        rules.SetOrder(Order({.no = L"1"}));
        for (const Step step : c.steps) {
            switch (step) {
                case Failed:
                    // Empty as well, and different from the next step in the success flag alone.
                    // If the rules looked at the rows first, a timed-out query would wipe the list
                    // and read as "no positions".
                    Positions({}, L"ACC1", 390, false);
                    break;
                case Empty:
                    Positions({});
                    break;
                case Answered:
                    Positions({{L"HSIZ4", 1}, {L"HSI23000C4", 2}});
                    break;
                case NewOrder:
                    rules.SetOrder(Order({.no = L"2"}));
                    break;
            }
        }
        EXPECT_EQ(rules.PositionCount(), c.rows) << c.what;
        EXPECT_EQ(rules.HighlightedPosition(), c.highlighted) << c.what;
        EXPECT_EQ(rules.PositionsOutOfDate(), c.outOfDate) << c.what;
    }
}

TEST_F(ApprovalTest, LongOptionsWarning) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, int>> positions;
        std::wstring orderContract;
        int orderSide;
        std::vector<std::pair<std::wstring, int>> working;  // contract, side
        bool warning;
    };
    // The first case gives the warning and the others take away one condition at a time: positions
    // to speak of, a futures net of zero, no short option, an order that does not sell an option,
    // and no working order that sells one. The order and the working orders count along with the
    // positions.
    const Case cases[] = {
        {"long calls and a bought call", {{L"HSI23000C4", 2}}, L"HSI23000C4", 1, {}, true},
        {"no positions", {}, L"HSI23000C4", 1, {}, false},
        {"a futures net", {{L"HSI23000C4", 2}, {L"HSIZ4", 1}}, L"HSI23000C4", 1, {}, false},
        {"a short put", {{L"HSI23000C4", 2}, {L"HSI22000P4", -1}}, L"HSI23000C4", 1, {}, false},
        {"the order sells an option", {{L"HSI23000C4", 2}}, L"HSI23000C4", 0, {}, false},
        {"a working option sell",
         {{L"HSI23000C4", 2}},
         L"HSI23000C4",
         1,
         {{L"HSI22000P4", 0}},
         false},
        {"options net of zero", {{L"HSI23000C4", 1}}, L"HSI23000C4", 0, {}, false},
    };
    for (const auto& c : cases) {
        std::vector<qmx::ZqSharedPtrT<FakeApiOrder>> working;
        for (auto& [code, side] : c.working)
            working.push_back(Order({.no = L"W", .contract = code, .side = side}));
        // The working list is set before the order and the answer arrive, because the working
        // orders enter the count too. Cases without any pass an empty list, which also clears the
        // one left by the case before.
        SetList(true, kOrderListWorking, working);
        rules.SetOrder(Order({.no = L"1", .contract = c.orderContract, .side = c.orderSide}));
        Positions(c.positions);
        EXPECT_EQ(rules.LongOptionsWarning(), c.warning) << c.name;
        // A second answer counts afresh instead of adding to the first.
        Positions(c.positions);
        EXPECT_EQ(rules.LongOptionsWarning(), c.warning) << c.name << " (again)";
    }
}

TEST_F(ApprovalTest, TwoPositionAnswersDoNotDoubleCount) {
    // Long 1 call, short futures 1: nets -1/+1 would turn +2 options after a double count of
    // the call and still no warning; a bought future of 1 zeroes the futures net only once.
    rules.SetOrder(Order({.no = L"1", .contract = L"HSIZ4", .side = 1}));
    Positions({{L"HSI23000C4", 1}, {L"HSIZ4", -1}});
    EXPECT_TRUE(rules.LongOptionsWarning());
    // Setting the order again starts a new count. The first answer gives a futures net of -2 + 1 =
    // -1 and so no warning; the second must replace it and give -1 + 1 = 0. Adding the two answers
    // would give -3 + 1 = -2, and the warning would not appear.
    rules.SetOrder(Order({.no = L"1", .contract = L"HSIZ4", .side = 1}));
    Positions({{L"HSI23000C4", 1}, {L"HSIZ4", -2}});
    Positions({{L"HSI23000C4", 1}, {L"HSIZ4", -1}});
    EXPECT_TRUE(rules.LongOptionsWarning());
}

TEST_F(ApprovalTest, MarginRatioAndColours) {
    EXPECT_EQ(rules.WindowColour(), 0xC0C0FFu);
    rules.SetOrder(Order({.no = L"1", .side = 0}));
    EXPECT_EQ(rules.WindowColour(), 0xC0FFFFu);
    struct Case {
        double equity, allowance, withOS;
        std::wstring ratio;
    };
    // The results fit (equity + the smaller of the allowance and a quarter of the equity) / margin
    // with open orders. 1000 and 100 give 1100 / 1000 = 1.1; with 400 the allowance is cut to 250,
    // giving 1.25; with equity -1000 the quarter is -250, giving -1.25. A margin of zero or less
    // shows "---", which avoids the division.
    for (const Case& c : {Case{1000, 100, 1000, L"1.10000"}, Case{1000, 400, 1000, L"1.25000"},
                          Case{1000, 100, 0, L"---"}, Case{1000, 100, -5, L"---"},
                          Case{-1000, 100, 1000, L"-1.25000"}}) {
        Balance(c.equity, c.allowance, c.withOS);
        EXPECT_EQ(rules.Field(approval::kMarginRatio), c.ratio) << c.equity << " " << c.allowance;
    }
    auto limits = MakeApi<FakeLimitsAnswer>();
    limits->single = 50000;
    limits->limit = 1000000;
    limits->today = 250000.5;
    // Query 2 is the supervisor's limits. What remains is the limit less what was approved today:
    // 1000000 - 250000.5 = 749999.5, shown with three decimals and no thousands separators, unlike
    // the equity field.
    rules.OnQueryResult(2, limits.Get());
    EXPECT_EQ(rules.Field(approval::kTodayApproved), L"$250000.500");
    EXPECT_EQ(rules.Field(approval::kEquityRemaining), L"$749999.500");
    EXPECT_EQ(rules.Field(approval::kSingleTradeLimit), L"$50000.000");
    // A reset clears the order, balance and limit fields together and brings back the colour of
    // the empty window, which is the same as that of a buy. The login stays, because it belongs to
    // the trader and not to the order.
    rules.Reset();
    for (int id : {approval::kOrderNo, approval::kMarginRatio, approval::kTodayApproved,
                   approval::kEquityRemaining, approval::kApprovalReason})
        EXPECT_EQ(rules.Field(id), L"-") << id;
    EXPECT_EQ(rules.WindowColour(), 0xC0C0FFu);
    EXPECT_EQ(rules.Field(approval::kLoginId), L"DEMO01");
}

TEST_F(ApprovalTest, TheRecordOfABuyOfTwoAt23000) {
    // ACC9 is not among the accounts the fixture knows, so the name comes out as "-" and the ae
    // field empty. No limits answer is delivered either, which leaves the three limit fields of
    // the record at "-".
    rules.SetOrder(Order({.no = L"1001", .account = L"ACC9", .inputer = L"USER2", .quantity = 2}));
    auto b = MakeApi<FakeBalanceAnswer>();
    b->account = L"ACC9";
    b->cheque = 100000;
    b->cash = 0;
    b->balance = 100000;
    b->fpl = -500;
    b->equity = 99500;
    b->allowance = 1234.5;
    b->marginLimit = 500000;
    b->margin = 20000;
    b->marginWithOS = 25000;
    rules.OnQueryResult(1, b.Get());
    // The window rounds for display, while the record below keeps 1234.5. The record must be built
    // from the figures of the answer and not from the field texts, which have lost the half and
    // gained a separator.
    EXPECT_EQ(rules.Field(approval::kAllowance), L"1,234");  // "%.0f" rounds half to even
    // The record is compared as one string, so the order of the keys and their spelling,
    // "equtityremain" included, are part of the format. The ratio can be checked by hand: the
    // allowance is below a quarter of the equity, so (99500 + 1234.5) / 25000 = 4.02938.
    EXPECT_EQ(
        rules.BuildApprovalRecord(),
        L"{\"ordernumber\":\"1001\",\"contract\":\"HSIZ4\",\"buysell\":\"Buy\",\"price\":\"23000\","
        L"\"quantity\":\"2\",\"inputby\":\"USER2\",\"code\":\"ACC9\",\"name\":\"-\",\"ae\":\"\","
        L"\"cheque\":\"100000\",\"cashtrf\":\"0\",\"balance\":\"100000\",\"fpl\":\"-500\","
        L"\"equity\":\"99500\",\"allowance\":\"1234.5\",\"marginlimit\":\"500000\","
        L"\"margin\":\"20000\",\"marginwos\":\"25000\",\"marginratio\":\"4.02938\","
        L"\"currentaccount\":\"DEMO01\",\"todayapproval\":\"-\",\"postil\":\"\","
        L"\"equtityremain\":\"-\",\"singletradelimit\":\"-\",\"approvalreason\":\"\","
        L"\"approvereason\":\"Released Margin\",\"rejectreason\":\"Not Enough Margin\"}");
    EXPECT_EQ(rules.Approve(), ApprovalOutcome::Sent);
    const auto decisions = world.agent->Decisions();
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_TRUE(decisions[0].approve);
    EXPECT_EQ(decisions[0].reason, L"Released Margin");
    // The deficit sent along is the equity less the margin with open orders, 99500 - 25000 =
    // 74500; the allowance plays no part in it. After a decision that was sent, the window lets go
    // of the order, so it cannot be decided twice.
    EXPECT_EQ(decisions[0].deficit, L"74500");
    EXPECT_EQ(decisions[0].orderNo, L"1001");
    EXPECT_FALSE(rules.HoldsOrder());
}

TEST_F(ApprovalTest, QuotesAndBackslashesAreEscapedIntoValidJson) {
    // Quotes and backslashes are placed in text from four sources: the login, the order's message,
    // the trader's remark and the reason. The parse throws if one of them is left bare, and the
    // number of keys shows that none of the texts has broken up into extra fields.
    auto order = Order({.no = L"1", .inputer = L"a\"b"});
    order->message = L"say \"hi\", C:\\dir";
    rules.SetOrder(order);
    Balance(1000, 0, 500);
    rules.postil = L"x\"y\\z";
    rules.approveReasons = {L"reason \"quoted\""};
    const std::wstring record = rules.BuildApprovalRecord();
    const auto json = nlohmann::json::parse(::vexa::platform::WideToUtf8(record));
    EXPECT_EQ(json.size(), 27u);
    EXPECT_EQ(json["approvalreason"], "say \"hi\", C:\\dir");
    EXPECT_EQ(json["inputby"], "a\"b");
    // The remark is treated differently from the other texts: its quote is replaced by a blank and
    // not escaped, while the backslash survives. The other three fields come back exactly as they
    // went in.
    EXPECT_EQ(json["postil"], "x y\\z");
    EXPECT_EQ(json["approvereason"], "reason \"quoted\"");
}

// Approve and Reject while the gateway link is down: nothing can reach the gateway, the trader
// is told so (not only that it failed), and the window keeps the order and its figures.
TEST_F(ApprovalTest, ADecisionWhileTheLinkIsDownSaysSoAndKeepsTheOrder) {
    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve ? "approve" : "reject");
        rules.SetOrder(Order({.no = L"7"}));
        Balance(1000, 0, 500);
        // The host still believes that the link is up here; it is the agent that answers the
        // decision with the link error. That is why the outcome is Refused and not NotSent, and
        // why the same message has to be reached on this second way as well. The figures stay:
        // (1000 + 0) / 500 = 2.
        world.agent->SetResult(approve ? "approveOrder" : "rejectOrder", api::kErrLinkDown);
        EXPECT_EQ(approve ? rules.Approve() : rules.Reject(), ApprovalOutcome::Refused);
        EXPECT_EQ(world.Shown().back(), LoadLocalizedString(kTextGatewayLinkDown));
        EXPECT_TRUE(rules.HoldsOrder());
        EXPECT_EQ(rules.Field(approval::kMarginRatio), L"2.00000");
    }
}

// Approve and Reject say at once why nothing was sent, whatever the window loaded before: the
// link down (said first: in an outage the balance never comes), or the balance not come yet.
TEST_F(ApprovalTest, NothingSentIsAlwaysToldWhy) {
    // The second row is the one that fixes the order of the checks: its balance is there, so only
    // the link can be the reason. The first row has both reasons and must name the link, since
    // waiting for the balance would be pointless advice during an outage.
    const struct {
        const char* what;
        bool linkUp;
        bool balance;
        std::wstring told;
    } cases[] = {
        {"link down, no balance", false, false, LoadLocalizedString(kTextGatewayLinkDown)},
        {"link down, balance loaded before", false, true,
         LoadLocalizedString(kTextGatewayLinkDown)},
        {"link up, no balance yet", true, false, LoadLocalizedString(9595)},
    };
    for (const auto& c : cases) {
        for (const bool approve : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (approve ? " / approve" : " / reject"));
            host.linkUp = c.linkUp;
            // The reset drops the balance left by the previous round; without it the rows without
            // a balance would be tested with one. The messages are cleared after the setup, so the
            // single text compared below comes from the decision itself.
            rules.Reset();
            rules.SetOrder(Order({.no = L"7"}));
            if (c.balance) Balance(1000, 0, 500);
            world.Shown().clear();
            EXPECT_EQ(approve ? rules.Approve() : rules.Reject(), ApprovalOutcome::NotSent);
            EXPECT_EQ(world.Shown(), std::vector<std::wstring>{c.told});
            EXPECT_TRUE(world.agent->Decisions().empty());
            EXPECT_TRUE(rules.HoldsOrder());
        }
    }
}

TEST_F(ApprovalTest, DecisionsAndTheirRefusals) {
    rules.SetOrder(Order({.no = L"1"}));
    int focus = 0;
    // Without a balance nothing is sent, and the caller learns through the pointer which control
    // gets the focus. The pointer is optional: Reject is called without it in the next check but
    // one.
    EXPECT_EQ(rules.Approve(&focus), ApprovalOutcome::NotSent);  // no balance yet
    EXPECT_EQ(focus, approval::kApproveReasons);
    EXPECT_EQ(rules.Reject(), ApprovalOutcome::NotSent);
    Balance(1000, 0, 500);

    world.agent->blackRecords.push_back(L"ACC1");
    // Approving for an account on the black record asks first, and "No" ends it before the agent
    // is called. The answer stays at "No" for the rest of the test, so the Reject calls that
    // follow also show that they ask no such question.
    world.presenter.presenter.answer = kIdNo;
    EXPECT_EQ(rules.Approve(), ApprovalOutcome::NotSent);
    EXPECT_EQ(world.Shown().back(), approval::kBlackRecordQuestion);
    EXPECT_TRUE(world.agent->Decisions().empty());

    // The code has its top bit set and needs the cast to fit the int. The agent refuses, the
    // general failure text is shown, and the order with its balance stays so that the trader can
    // try again.
    world.agent->SetResult("rejectOrder", static_cast<int>(0x83000006u));
    EXPECT_EQ(rules.Reject(), ApprovalOutcome::Refused);  // no black-record question
    EXPECT_EQ(world.Shown().back(), LoadLocalizedString(5399));
    EXPECT_TRUE(rules.HoldsOrder());
    EXPECT_EQ(rules.Field(approval::kMarginRatio), L"2.00000");

    world.agent->SetResult("rejectOrder", 0);
    rules.rejectIndex = 1;
    EXPECT_EQ(rules.Reject(), ApprovalOutcome::Sent);
    const auto decisions = world.agent->Decisions();
    // Two decisions, because the refused one was handed to the agent as well; the one held back by
    // the black-record question is not among them. Index 1 picks the second of the reject reasons.
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_FALSE(decisions[1].approve);
    EXPECT_EQ(decisions[1].reason, L"Over Margin Limit");
    EXPECT_FALSE(rules.HoldsOrder());
}

// ---- stop-limit

class StopLimitTest : public BookTest {
protected:
    // The defaults give a standing stop on ACC1 at 100. Tests change the returned object before it
    // goes into an answer; the page gets pointers to these same fakes, not copies.
    qmx::ZqSharedPtrT<FakeStopOrder> Stop(std::wstring no, std::wstring account = L"ACC1",
                                          double trigger = 100) {
        auto s = MakeApi<FakeStopOrder>();
        s->no = no;
        s->account = account;
        s->triggerPrice = trigger;
        return s;
    }
    // Delivers a stop-order answer straight to the page. Cookie 335 is the page's own; with
    // another one the answer belongs to some other window and must not touch the list.
    void Answer(std::vector<qmx::ZqSharedPtrT<FakeStopOrder>> stops, int cookie = 335,
                bool success = true) {
        auto answer = MakeApi<FakeStopAnswer>();
        answer->cookie = cookie;
        answer->success = success;
        for (auto& s : stops) answer->orders.emplace_back(s.Get());
        page.OnStopOrderUpdate(*answer);
    }
    std::vector<std::wstring> Row(int row) {
        std::vector<std::wstring> cells;
        for (int c = 0; c < 10; ++c) cells.push_back(page.CellText(row, c));
        return cells;
    }
    // One page for the whole test, kept by the fixture, so several answers in a row act on the
    // same rows. Amend windows made in the tests point at its full list, so the page has to
    // outlive them.
    StopLimitPageRules page{host};
};

// Three stops survive a foreign cookie and a failed query, then an answer with one replaces them,
// and an empty answer that succeeded clears the page. An empty list means "none left" when the
// query succeeded and "not known" when it failed.
TEST_F(StopLimitTest, AnswersFillOrLeaveTheList) {
    Answer({Stop(L"S1"), Stop(L"S2"), Stop(L"S3")});
    EXPECT_EQ(page.Count(), 3);
    Answer({Stop(L"S4")}, 312);
    EXPECT_EQ(page.Count(), 3);
    // A failed (timed-out) query says nothing about the server's stop orders: keep them.
    Answer({}, 335, false);
    EXPECT_EQ(page.Count(), 3);
    EXPECT_EQ(page.CellText(2, 3), L"ACC1");
    Answer({Stop(L"S4")});
    EXPECT_EQ(page.Count(), 1);
    Answer({});
    EXPECT_EQ(page.Count(), 0);
}

// A failed query keeps the rows and says the list may be out of date, until an answer comes;
// an answer with no stop orders empties the list and is no failure.
TEST_F(StopLimitTest, AFailedQueryKeepsTheRowsAndTellsUntilAnAnswerComes) {
    struct Step {
        const char* what;
        std::vector<const wchar_t*> stops;
        int cookie;
        bool success;
        int rows;
        bool outOfDate;
    };
    const Step steps[] = {
        {"two stops", {L"S1", L"S2"}, 335, true, 2, false},
        {"failed", {}, 335, false, 2, true},
        {"another window's answer", {L"S9"}, 312, true, 2, true},
        {"failed again", {}, 335, false, 2, true},
        {"the last stop", {L"S2"}, 335, true, 1, false},
        {"failed", {}, 335, false, 1, true},
        {"none left", {}, 335, true, 0, false},
    };
    // The state carries over from step to step. The answer for another window comes right after a
    // failure: it must neither fill in its row nor lift the out-of-date mark, since it says
    // nothing about this page's query. The mark goes with the next successful answer, even an
    // empty one.
    for (const Step& step : steps) {
        std::vector<qmx::ZqSharedPtrT<FakeStopOrder>> stops;
        for (const wchar_t* no : step.stops) stops.push_back(Stop(no));
        Answer(stops, step.cookie, step.success);
        EXPECT_EQ(page.Count(), step.rows) << step.what;
        EXPECT_EQ(page.MayBeOutOfDate(), step.outOfDate) << step.what;
    }
}

TEST_F(StopLimitTest, CellsAndColours) {
    // Kind 0 with condition 1 reads "Last>=", and kind 1 with the default condition reads "Bid<=".
    // The quantity goes to column 6 for a buy and to column 7 for a sell, and with side 2, which
    // is neither, both stay empty. An unset trigger leaves its cell empty and does not show 0.
    auto buy = Stop(L"S1");
    buy->kind = 0;
    buy->condition = 1;
    buy->quantity = 3;
    auto sell = Stop(L"S2");
    sell->side = 0;
    sell->session = 1;
    sell->kind = 1;
    sell->triggerPrice.reset();
    auto neither = Stop(L"S3");
    neither->side = 2;
    Answer({buy, sell, neither});
    EXPECT_EQ(Row(0), (std::vector<std::wstring>{L"HSIZ4", L"Last>=", L"100", L"ACC1", L"HSIZ4",
                                                 L"99", L"3", L"", L"DEMO01", L"T"}));
    EXPECT_EQ(Row(1), (std::vector<std::wstring>{L"HSIZ4", L"Bid<=", L"", L"ACC1", L"HSIZ4", L"99",
                                                 L"", L"1", L"DEMO01", L"T+1"}));
    EXPECT_EQ(page.CellText(2, 6) + page.CellText(2, 7), L"");
    EXPECT_EQ(page.RowColour(0), 0xEEDDFFu);
    EXPECT_EQ(page.RowColour(1), 0xF0FFFFu);
}

TEST_F(StopLimitTest, FilterIgnoresCaseAndBlanks) {
    Answer({Stop(L"S1", L"ACC1"), Stop(L"S2", L"ACC2")});
    page.filterText = L" acc2 ";
    page.RefreshList();
    ASSERT_EQ(page.Count(), 1);
    EXPECT_EQ(page.CellText(0, 3), L"ACC2");
    // Blanks alone count as no filter. The text has to be trimmed before it is tested for being
    // empty; otherwise it would be compared with the accounts and hide them all.
    page.filterText = L"   ";
    page.RefreshList();
    EXPECT_EQ(page.Count(), 2);
}

// The codes are joined with "','" between them, so a quote inside a code would be read as the end
// of one; A'2 is left out for that reason. ACC4 arrives after the text was built and does not
// appear in the second query, which repeats the first word for word.
TEST_F(StopLimitTest, TheAccountTextIsBuiltOnceAndLeavesOutUnsafeCodes) {
    world.agent->AddAccount(L"A'2");
    world.agent->AddAccount(L"ACC3");
    page.QueryStopOrders();
    world.agent->AddAccount(L"ACC4");
    page.QueryStopOrders();
    EXPECT_EQ(world.agent->CountCalls(L"queryStopOrders 335 ACC1','ACC3"), 2);
    EXPECT_EQ(page.accountText(), L"ACC1','ACC3");

    // The new page is made after the user type has changed, because the first one already holds
    // its text. For type 0 the query carries the word "Supervisor" and no list of accounts.
    host.profileRights.userType = 0;
    StopLimitPageRules supervisor(host);
    supervisor.QueryStopOrders();
    EXPECT_EQ(world.agent->CountCalls(L"queryStopOrders 335 Supervisor"), 1);
}

TEST_F(StopLimitTest, ASellStopWithMarkupTwoOrdersAtTheTriggerLessTwo) {
    // The markup moves the order price to the worse side of the trigger so that the order can
    // fill: a sell goes out at 100 - 2 = 98. Side index 1 in the fields is the sell, while the
    // request uses 0 for it, so the two numberings must not be mixed up.
    TestField contract(L"HSIZ4"), account(L"ACC1"), trigger(L"100"), quantity(L"1"), markup(L"2");
    EXPECT_EQ(page.Add(world.Helper(), {contract, account, trigger, quantity, markup, 1, false}),
              StopAction::Sent);
    auto sent = world.SentOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->action, kRequestPlaceStop);
    EXPECT_EQ(sent[0]->side, 0u);
    EXPECT_EQ(sent[0]->price, 98.0);
    EXPECT_EQ(sent[0]->stopPrice, 100.0);
    EXPECT_EQ(sent[0]->stopCompareDirection, 0);  // "<="
    EXPECT_EQ(sent[0]->stopCompareSide, 0);       // last price
    // No query: the list follows the server.
    EXPECT_EQ(world.agent->CountCalls(L"queryStopOrders"), 0);
}

// "Add" never refuses without a word: a markup that is no number (the empty "Markup By") and a
// contract of another market are told, and the field that holds them takes the focus.
TEST_F(StopLimitTest, AddTellsWhatItCannotTake) {
    world.agent->contractFlags[L"CLF5"] = {0, 'Y', 'F'};  // a foreign contract
    const struct {
        const wchar_t* contract;
        const wchar_t* markup;
        const wchar_t* told;
    } cases[] = {
        {L"HSIZ4", L"", L"Please enter number for Markup By."},
        {L"HSIZ4", L"two", L"Please enter number for Markup By."},
        {L"CLF5", L"0", L"Stop orders on this page are for local contracts only."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.contract) + L" markup \"" + c.markup + L"\"");
        world.Shown().clear();
        TestField contract(c.contract), account(L"ACC1"), trigger(L"100"), quantity(L"1"),
            markup(c.markup);
        EXPECT_EQ(
            page.Add(world.Helper(), {contract, account, trigger, quantity, markup, 0, false}),
            StopAction::Refused);
        EXPECT_EQ(world.Shown(), std::vector<std::wstring>{c.told});
        // The sum is 1 when exactly one of the two fields took the focus. The foreign contract
        // comes with a valid markup of "0", so its refusal can have no other cause.
        EXPECT_EQ(contract.focused + markup.focused, 1);
        EXPECT_EQ(world.SentCount(), 0);
    }
}

TEST_F(StopLimitTest, AddRefusesADuplicateOfAnotherAccountCase) {
    // The listed stop has its account in lower case and the new one in upper case, with the same
    // contract and trigger. Comparing the codes letter by letter would let the second stop
    // through.
    Answer({Stop(L"S1", L"acc1", 100)});
    TestField contract(L"HSIZ4"), account(L"ACC1"), trigger(L"100"), quantity(L"1"), markup(L"0");
    EXPECT_EQ(page.Add(world.Helper(), {contract, account, trigger, quantity, markup, 0, false}),
              StopAction::Refused);
    EXPECT_EQ(world.Shown().back(), L"This order is already exists");
    EXPECT_EQ(world.SentCount(), 0);
}

// Only a standing stop order makes a new one a duplicate: one the gateway still lists though it
// fired or was withdrawn is no longer there to repeat, on the page and in the amend window.
TEST_F(StopLimitTest, OnlyAStandingStopOrderIsADuplicate) {
    const struct {
        const wchar_t* status;
        bool refused;
    } cases[] = {{L"SO", true}, {L"", true}, {L"SP", false}, {L"sw", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(L"listed as \"") + c.status + L"\"");
        auto listed = Stop(L"S1", L"ACC1", 100);
        listed->status = c.status;
        // S2 stands at 300, out of the way of the new stop, and is there to be moved onto S1's
        // trigger by the amend window further down. Status "SO" and an empty status count as
        // standing; "SP" and "SW" do not, in either case of letters.
        Answer({listed, Stop(L"S2", L"ACC1", 300)});
        world.Shown().clear();
        const int sent = world.SentCount();
        TestField contract(L"HSIZ4"), account(L"ACC1"), trigger(L"100"), quantity(L"1"),
            markup(L"0");
        EXPECT_EQ(
            page.Add(world.Helper(), {contract, account, trigger, quantity, markup, 0, false}),
            c.refused ? StopAction::Refused : StopAction::Sent);
        EXPECT_EQ(world.SentCount(), sent + (c.refused ? 0 : 1));
        // The last message is tested and not the whole list, because a stop that is sent may leave
        // its question among the messages. The test for an empty list comes first, as back() on an
        // empty vector is undefined.
        EXPECT_EQ(!world.Shown().empty() && world.Shown().back() == L"This order is already exists",
                  c.refused);

        // S2 changed to S1's trigger in the amend window.
        StopLimitAmendRules amend(host, &page.all(), [] {});
        amend.Load(page.all()[1]);
        TestField condition(L"HSIZ4"), moved(L"100"), amendAccount(L"ACC1"),
            orderContract(L"HSIZ4"), price(L"99"), amendQuantity(L"1");
        world.Shown().clear();
        const int before = world.SentCount();
        EXPECT_EQ(amend.Amend(world.Helper(), {condition, moved, amendAccount, orderContract, price,
                                               amendQuantity, 0, 0, 1, false}),
                  c.refused ? StopAction::Refused : StopAction::Sent);
        EXPECT_EQ(world.SentCount(), before + (c.refused ? 0 : 1));
    }
}

// While the gateway link is down every action of the page and its amend window says so before
// its question, and sends nothing.
TEST_F(StopLimitTest, WhileTheLinkIsDownTheActionsSaySoBeforeTheirQuestion) {
    Answer({Stop(L"S1", L"ACC1", 100)});
    // The link goes down after the answer, so the page has a row to cancel and the amend windows a
    // stop to change. The triggers 120 and 110 repeat no listed stop, which leaves the link as the
    // only ground for a refusal.
    world.executor.onGatewayState(false, false);
    TestField contract(L"HSIZ4"), account(L"ACC1"), trigger(L"120"), quantity(L"1"), markup(L"0");
    StopLimitAmendRules amend(host, &page.all(), [] {});
    amend.Load(page.all()[0]);
    TestField condition(L"HSIZ4"), amendTrigger(L"110"), amendAccount(L"ACC1"),
        orderContract(L"HSIZ4"), price(L"99"), amendQuantity(L"1");
    // Builds the fields anew for each call, because the actions take them by value while the text
    // boxes stay in this scope. The numbers at the end are the trigger kind, the condition and the
    // side, followed by the T+1 flag.
    const auto fields = [&] {
        return StopLimitAmendRules::Fields{
            condition, amendTrigger, amendAccount, orderContract, price, amendQuantity, 0, 0,
            1,         false};
    };
    const struct {
        const char* what;
        std::function<StopAction()> run;
    } actions[] = {
        {"add",
         [&] {
             return page.Add(world.Helper(),
                             {contract, account, trigger, quantity, markup, 0, false});
         }},
        {"cancel", [&] { return page.Withdraw(world.Helper(), 0); }},
        {"order now", [&] { return amend.Place(world.Helper(), fields()); }},
        {"change", [&] { return amend.Amend(world.Helper(), fields()); }},
        {"amend window's cancel", [&] { return amend.Withdraw(world.Helper()); }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.what);
        world.Shown().clear();
        EXPECT_EQ(a.run(), StopAction::Refused);
        // The presenter would have recorded the question before anything else.
        ASSERT_EQ(world.Shown().size(), 1u);
        EXPECT_EQ(world.Shown()[0], LoadLocalizedString(kTextGatewayLinkDown));
    }
    EXPECT_EQ(world.SentCount(), 0);
}

// A withdrawal asks for the list whether it went through or not, and says nothing at this point. A
// failed placement or conversion says 5399 and a failed change 5401. The plain order request in
// the last row is not the page's business, so its failure brings neither a query nor a message.
TEST_F(StopLimitTest, TheServersVerdicts) {
    struct Case {
        std::int32_t action;
        bool success;
        bool queries;
        int message;  // 0: none
    };
    const Case cases[] = {
        {kRequestWithdrawStop, true, true, 0},   {kRequestPlaceStop, true, false, 0},
        {kRequestPlaceStop, false, false, 5399}, {kRequestStopToOrder, false, false, 5399},
        {kRequestWithdrawStop, false, true, 0},  {kRequestReplaceStop, false, false, 5401},
        {kRequestPlace, false, false, 0},
    };
    EXPECT_EQ(LoadLocalizedString(5400), L"Order failed.");
    for (const auto& c : cases) {
        world.agent->ClearCalls();
        world.Shown().clear();
        auto sent = MakeApi<FakeSingleOrder>();
        sent->action = c.action;
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = sent.Get();
        placed->success = c.success;
        // An event: what it tells comes after it.
        page.OnOrderPlaced(*placed);
        EXPECT_TRUE(world.Shown().empty()) << c.action;
        RunQueuedBoxes();
        EXPECT_EQ(world.agent->CountCalls(L"queryStopOrders"), c.queries ? 1 : 0) << c.action;
        EXPECT_EQ(world.Shown(), c.message
                                     ? std::vector<std::wstring>{LoadLocalizedString(c.message)}
                                     : std::vector<std::wstring>{})
            << c.action;
    }
    // One query for three updates: the local stop status counts in either case of letters, while a
    // foreign order and a status that is no stop's leave the page alone.
    auto local = Order({.status = L"sp"});
    world.agent->ClearCalls();
    page.OnOrderUpdate(*local);
    page.OnOrderUpdate(*Order({.status = L"SP", .local = false}));
    page.OnOrderUpdate(*Order({.status = L"OS"}));
    EXPECT_EQ(world.agent->CountCalls(L"queryStopOrders"), 1);
}

TEST_F(StopLimitTest, TheAmendDialogLoadsChangesAndRefreshesAfterOrderAndChangeOnly) {
    auto own = Stop(L"S1", L"ACC1", 100);
    own->kind = 1;
    own->condition = 0;
    own->orderPrice = 99;
    own->quantity = 3;
    own->session = 1;
    auto other = Stop(L"S2", L"ACC1", 105);
    auto hidden = Stop(L"S3", L"ACC2", 110);
    Answer({own, other, hidden});
    page.filterText = L"ACC1";
    page.RefreshList();
    int refreshes = 0;
    // The amend window gets the full list and not the filtered one, so that it can see S3, which
    // the page hides. The callback counts how often the page is asked to refresh: after a change
    // and after an order, but not after a withdrawal.
    StopLimitAmendRules amend(host, &page.all(), [&] { ++refreshes; });
    amend.Load(own.Get());
    const auto& f = amend.form();
    EXPECT_EQ(f.triggerKindIndex, 1);  // "Bid"
    EXPECT_EQ(f.conditionIndex, 0);    // "<="
    EXPECT_EQ(f.trigger, L"100");
    EXPECT_EQ(f.orderPrice, L"99");
    EXPECT_EQ(f.quantity, L"3");
    EXPECT_EQ(f.sideIndex, 0);  // "BID"
    EXPECT_TRUE(f.tPlusOne);

    TestField condition(L"HSIZ4"), trigger(L"100"), account(L"ACC1"), contract(L"HSIZ4"),
        price(L"99"), quantity(L"3");
    // The fields refer to the text boxes, so a value changed below is seen by the next call
    // without building them by hand. The side index is 1 although the loaded stop is a buy, and
    // the request must still carry the stop's own side.
    auto fields = [&] {
        return StopLimitAmendRules::Fields{condition, trigger, account, contract, price,
                                           quantity,  1,       0,       1,        true};
    };
    // A hidden duplicate (filtered out of the list) still refuses the change.
    account.value = L"ACC2";
    trigger.value = L"110";
    EXPECT_EQ(amend.Amend(world.Helper(), fields()), StopAction::Refused);
    account.value = L"ACC1";
    trigger.value = L"105";
    EXPECT_EQ(amend.Amend(world.Helper(), fields()), StopAction::Refused);
    EXPECT_EQ(world.Shown().back(), L"This order is already exists");
    // The stop being changed is itself in the list at 100. The search for duplicates has to leave
    // it out, or a change of nothing but the price or quantity would be refused as a copy of
    // itself.
    trigger.value = L"100";  // its own trigger passes
    EXPECT_EQ(amend.Amend(world.Helper(), fields()), StopAction::Sent);
    auto sent = world.SentOrders();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->action, kRequestReplaceStop);
    EXPECT_EQ(sent[0]->side, 1u);  // the stop's side, though the box shows "ASK"
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(amend.Place(world.Helper(), fields()), StopAction::Sent);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(amend.Withdraw(world.Helper()), StopAction::Sent);
    EXPECT_EQ(refreshes, 2);
    world.presenter.presenter.answer = kIdNo;
    EXPECT_EQ(amend.Withdraw(world.Helper()), StopAction::Refused);
    // The change, the order and the first withdrawal make three. The two refused changes and the
    // withdrawal answered with "No" never reached the agent.
    EXPECT_EQ(world.SentCount(), 3);
}

// The amend window's "Change" and "Place Order".
const struct {
    // Both actions take the same arguments and return the same type, so they can be held as member
    // pointers and run through the same cases. The object they act on is supplied at the call, as
    // in (amend.*a.action)(...).
    const char* what;
    StopAction (StopLimitAmendRules::*action)(OrderActionHelper&, StopLimitAmendRules::Fields);
} kAmendActions[] = {{"Change", &StopLimitAmendRules::Amend},
                     {"Place Order", &StopLimitAmendRules::Place}};

// The amend window's "Change" and "Place Order" check the fields before they ask "Are you
// sure?": a refused field is told alone, nothing is sent, and the window stays open (Refused);
// "Order failed." is said only when the request itself failed.
TEST_F(StopLimitTest, TheAmendWindowChecksItsFieldsBeforeItAsks) {
    auto own = Stop(L"S1");
    own->orderPrice = 99;
    own->quantity = 3;
    Answer({own});
    StopLimitAmendRules amend(host, &page.all(), [] {});
    amend.Load(own.Get());
    const struct {
        const char* what;
        const wchar_t* trigger;
        const wchar_t* price;
        const wchar_t* quantity;
        int agentResult;  // placeOrder's
        std::vector<std::wstring> told;
        StopAction result;
    } cases[] = {
        {"a price that is no number",
         L"100",
         L"abc",
         L"3",
         0,
         {L"Please enter number for price."},
         StopAction::Refused},
        {"no quantity", L"100", L"99", L"", 0, {L"Please input quantity"}, StopAction::Refused},
        {"the request failed",
         L"100",
         L"99",
         L"3",
         -5,
         {L"Are you sure?", L"Order failed."},
         StopAction::Failed},
        {"sent", L"100", L"99", L"3", 0, {L"Are you sure?"}, StopAction::Sent},
    };
    for (const auto& a : kAmendActions) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(a.what) + ": " + c.what);
            world.agent->SetResult("placeOrder", c.agentResult);
            world.Shown().clear();
            const int sent = world.SentCount();
            TestField condition(L"HSIZ4"), trigger(c.trigger), account(L"ACC1"), contract(L"HSIZ4"),
                price(c.price), quantity(c.quantity);
            const StopAction result = (amend.*a.action)(
                world.Helper(),
                {condition, trigger, account, contract, price, quantity, 1, 0, 1, false});
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(world.Shown(), c.told);
            // A refusal hands nothing to the agent; a failed request was handed and refused there.
            EXPECT_EQ(world.SentCount(), sent + (c.result == StopAction::Refused ? 0 : 1));
        }
    }
    // The last case has already set 0; the line keeps that true if the cases are reordered.
    world.agent->SetResult("placeOrder", 0);
}

// The amend window's check of its fields sends nothing, and nothing else: a stop that goes out
// through the same order service while the check's refusal is open (an OCO stop leg, placed as a
// fill is delivered meanwhile) is sent, and said to be sent only when it was.
TEST_F(StopLimitTest, TheAmendWindowsCheckHoldsBackNoOtherStopOrder) {
    auto own = Stop(L"S1");
    Answer({own});
    StopLimitAmendRules amend(host, &page.all(), [] {});
    amend.Load(own.Get());
    // Plays something that happens while a message box is open. The function is taken out of the
    // member before it runs, so a second box opened from inside it, or after it, does not start it
    // again.
    struct PresenterMeanwhile : RecordingPresenter {
        std::function<void()> run;
        int infoDialog(const std::wstring& text) override {
            if (run) std::exchange(run, nullptr)();
            return RecordingPresenter::infoDialog(text);
        }
    } presenter;
    UserMessagePresenter* previous = SetUserMessagePresenter(&presenter);
    for (const auto& a : kAmendActions) {
        SCOPED_TRACE(a.what);
        const int sent = world.SentCount();
        // Starts at -1, a value the call does not leave behind on success, so the 0 checked below
        // shows both that the leg was placed while the box was open and that it was accepted.
        int legResult = -1;
        presenter.run = [&] {
            legResult =
                world.Helper().PlaceStopOrderValues(1, L"ACC1", L"HSIZ4", 100, 0, 0, 99, 1, 0);
        };
        TestField condition(L"HSIZ4"), trigger(L"100"), account(L"ACC1"), contract(L"HSIZ4"),
            price(L"abc"), quantity(L"3");
        EXPECT_EQ((amend.*a.action)(world.Helper(), {condition, trigger, account, contract, price,
                                                     quantity, 1, 0, 1, false}),
                  StopAction::Refused);
        // The leg sent in the meantime must not leave a message of its own here, and the refusal
        // must appear once. Clearing the list afterwards gives the second action an empty record
        // to start from.
        EXPECT_EQ(presenter.shown, std::vector<std::wstring>{L"Please enter number for price."});
        presenter.shown.clear();
        EXPECT_EQ(legResult, 0);
        EXPECT_EQ(world.SentCount(), sent + 1);  // the stop leg, and only it
    }
    // The presenter is a local object, so the previous one has to be put back before the test
    // ends; otherwise later messages would go to a destroyed object.
    SetUserMessagePresenter(previous);
}

// A stop order the gateway lists though it fired ("SP") or was withdrawn ("SW") says so in its
// row and is drawn grey; "Cancel" on it says it no longer stands and sends nothing.
TEST_F(StopLimitTest, AStopThatNoLongerStandsSaysSoAndCancelSendsNothing) {
    auto standing = Stop(L"S1");
    standing->status = L"SO";
    auto fired = Stop(L"S2");
    fired->status = L"SP";
    auto withdrawn = Stop(L"S3");
    withdrawn->status = L"sw";
    Answer({standing, fired, withdrawn});
    const struct {
        const wchar_t* contract;
        ColorRef colour;
        const wchar_t* cancel;  // what Cancel says; nullptr: it asks and sends
    } rows[] = {
        {L"HSIZ4", 0xEEDDFF, nullptr},
        {L"HSIZ4 (Fired)", 0xE0E0E0,
         L"This stop order has fired: it no longer stands, and there is nothing to cancel."},
        {L"HSIZ4 (Withdrawn)", 0xE0E0E0,
         L"This stop order was withdrawn: it no longer stands, and there is nothing to cancel."},
    };
    for (int row = 0; row < 3; ++row) {
        const auto& expected = rows[row];
        world.Shown().clear();
        const int sent = world.SentCount();
        EXPECT_EQ(page.CellText(row, 0), expected.contract);
        EXPECT_EQ(page.RowColour(row), expected.colour) << row;
        // The status is looked at before the question is asked. For the two stops that no longer
        // stand the message is therefore the single entry, and the count of sent requests does not
        // move, while the standing one is asked about and sent.
        const StopAction action = page.Withdraw(world.Helper(), row);
        if (expected.cancel == nullptr) {
            EXPECT_EQ(action, StopAction::Sent);
            EXPECT_EQ(world.SentCount(), sent + 1);
        } else {
            EXPECT_EQ(action, StopAction::Refused) << row;
            EXPECT_EQ(world.SentCount(), sent) << row;
            EXPECT_EQ(world.Shown(), std::vector<std::wstring>{expected.cancel}) << row;
        }
    }
    // The amend window's withdrawal says the same.
    StopLimitAmendRules amend(host, &page.all(), [] {});
    amend.Load(fired.Get());
    world.Shown().clear();
    EXPECT_EQ(amend.Withdraw(world.Helper()), StopAction::Refused);
    EXPECT_EQ(world.Shown().size(), 1u);
}

// A withdrawal the gateway refuses asks for the list and is told nothing until it comes: a stop
// order that no longer stands had nothing to cancel; one still standing was refused for
// another reason ("Order failed."), as when the list does not come.
TEST_F(StopLimitTest, ARefusedCancelIsToldByTheListThatFollows) {
    const struct {
        const char* what;
        const wchar_t* status;  // of S1 in the answer; nullptr: not listed
        bool answered;
        const wchar_t* told;
    } cases[] = {
        {"gone from the list", nullptr, true,
         L"This stop order no longer stands (it has fired or was withdrawn): there is nothing to "
         L"cancel."},
        {"listed as fired", L"SP", true,
         L"This stop order has fired: it no longer stands, and there is nothing to cancel."},
        {"still standing", L"SO", true, L"Order failed."},
        {"no answer", L"SO", false, L"Order failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The page starts each round knowing S1, so its absence from the later answer means
        // something. S2 is in every answer, which keeps "gone from the list" apart from "the list
        // is empty".
        Answer({Stop(L"S1")});
        world.agent->ClearCalls();
        world.Shown().clear();
        page.OnOrderPlaced(*RefusedStopWithdrawal(L"S1"));
        EXPECT_EQ(world.agent->CountCalls(L"queryStopOrders"), 1);
        RunQueuedBoxes();
        EXPECT_TRUE(world.Shown().empty());
        std::vector<qmx::ZqSharedPtrT<FakeStopOrder>> listed{Stop(L"S2")};
        if (c.status != nullptr) {
            listed.push_back(Stop(L"S1"));
            listed.back()->status = c.status;
        }
        // The verdict depends on S1 in this answer. If it is gone or listed as "SP" there was
        // nothing to cancel, if it is "SO" the refusal had another reason, and if the query failed
        // nothing is known about the stop and the plain failure text is used.
        Answer(listed, 335, c.answered);
        EXPECT_TRUE(world.Shown().empty());  // once the answer's delivery has returned
        RunQueuedBoxes();
        EXPECT_EQ(world.Shown(), std::vector<std::wstring>{c.told});
        // Told once: the next answer says nothing.
        Answer(listed);
        RunQueuedBoxes();
        EXPECT_EQ(world.Shown().size(), 1u);
    }
}

// A stop order request sent and never answered is not a failure: the trader is told it is not
// confirmed and that the list shows what the server holds once the link is back.
TEST_F(StopLimitTest, AnUnansweredStopRequestIsNotConfirmedNeverFailed) {
    for (const std::int32_t kind : {kRequestPlaceStop, kRequestWithdrawStop, kRequestReplaceStop}) {
        SCOPED_TRACE(kind);
        world.Shown().clear();
        auto sent = MakeApi<FakeSingleOrder>();
        sent->action = kind;
        sent->orderNumber = std::wstring(L"S1");
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = sent.Get();
        placed->success = false;
        // Success is false here as for a real refusal, so the code has to be looked at first. The
        // failed answer that follows would turn a refused withdrawal into "Order failed."; an
        // unanswered one must keep to the single text that nothing is confirmed yet.
        placed->code = api::kOrderAnswerUnknown;
        page.OnOrderPlaced(*placed);
        Answer({Stop(L"S1")}, 335, false);
        RunQueuedBoxes();
        EXPECT_EQ(world.Shown(),
                  std::vector<std::wstring>{LoadLocalizedString(kTextStopRequestNotConfirmed)});
    }
}

TEST_F(StopLimitTest, WithdrawAsksAndToldOnFailure) {
    Answer({Stop(L"S1")});
    // Row -1 stands for no row selected and is refused before the list is touched. The agent's
    // result 5 further down shows that a positive code is a failure as well: 0 alone counts as
    // sent.
    EXPECT_EQ(page.Withdraw(world.Helper(), -1), StopAction::Refused);
    EXPECT_EQ(page.Withdraw(world.Helper(), 0), StopAction::Sent);
    world.agent->SetResult("placeOrder", 5);
    EXPECT_EQ(page.Withdraw(world.Helper(), 0), StopAction::Failed);
    EXPECT_EQ(world.Shown().back(), LoadLocalizedString(5401));
}

}  // namespace
}  // namespace vexa_test
