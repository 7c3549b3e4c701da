// The list and window helpers: time arithmetic, order-list filters and change test, sorting
// with refresh, contract input and subscription, searches and the current account.
#include <gtest/gtest.h>

#include "../controls/QtTestApp.h"
#include "Fakes.h"
#include "gui/common/ColumnTables.h"
#include "gui/common/ListHelpers.h"
#include "gui/common/LocalizedText.h"
#include "gui/controls/ListCtrlEx.h"
#include "tests/platform/CalendarTime.h"

namespace {

using namespace vexa_test;

// SecondsBetween gives the first time minus the second. In the first case one second ends 28
// February, the whole of the 29th adds 86400 and five more follow midnight: 86406. A difference of
// 1.999 s is cut to 1. A date that does not exist yields 0, the same answer as two equal times, so
// the result alone does not tell them apart.
TEST(TimeHelpers, SecondsBetweenAndAddSeconds) {
    struct Case {
        SYSTEMTIME a, b;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {CalendarTime(2024, 3, 1, 0, 0, 5), CalendarTime(2024, 2, 28, 23, 59, 59),
         86400 + 6},  // leap day
        {CalendarTime(2024, 1, 1, 9, 0, 0, 999), CalendarTime(2024, 1, 1, 8, 59, 59, 0),
         1},  // truncated
        {CalendarTime(2024, 1, 1, 8, 0, 0), CalendarTime(2024, 1, 1, 9, 0, 0),
         -3600},                                                    // earlier first: negative
        {CalendarTime(2023, 2, 29), CalendarTime(2023, 2, 28), 0},  // no such day
    };
    for (const Case& c : cases) EXPECT_EQ(SecondsBetween(c.a, c.b), c.seconds);

    SYSTEMTIME out;
    ASSERT_TRUE(AddSeconds(CalendarTime(2023, 12, 31, 23, 59, 30), 45, out));
    EXPECT_EQ(out.wYear, 2024);
    EXPECT_EQ(out.wMonth, 1);
    EXPECT_EQ(out.wDay, 1);
    EXPECT_EQ(out.wSecond, 15);
    // A negative amount goes backwards: 20 seconds before 00:00:10 is 23:59:50 on the day before,
    // here the leap day.
    ASSERT_TRUE(AddSeconds(CalendarTime(2024, 3, 1, 0, 0, 10), -20, out));
    EXPECT_EQ(out.wMonth, 2);
    EXPECT_EQ(out.wDay, 29);
    EXPECT_EQ(out.wSecond, 50);
    // Unlike SecondsBetween, AddSeconds reports a date that does not exist, through its return
    // value.
    EXPECT_FALSE(AddSeconds(CalendarTime(2024, 2, 30), 1, out));
}

// Setting failAt makes one index fail as if that order could not be fetched, while getCount still
// counts it. The default of -1 matches no valid index, so nothing fails.
struct FakeOrderList : OrderListSource {
    std::vector<std::shared_ptr<FakeOrder>> orders;
    int failAt = -1;
    int getCount() const override { return int(orders.size()); }
    std::shared_ptr<const OrderView> getItem(int index) const override {
        if (index == failAt) return nullptr;
        return orders.at(std::size_t(index));
    }
    void add(const std::wstring& no, const std::wstring& account, const std::wstring& inputer,
             const std::wstring& status) {
        auto order = std::make_shared<FakeOrder>();
        order->orderNo = no;
        order->accountId = account;
        order->inputer = inputer;
        order->status = status;
        orders.push_back(order);
    }
};

std::vector<std::wstring> Numbers(const OrderList& list) {
    std::vector<std::wstring> numbers;
    for (const auto& order : list) numbers.push_back(order->getOrderNo().value_or(L"?"));
    return numbers;
}

TEST(OrderListHelpers, Filters) {
    FakeOrderList list;
    list.add(L"1", L"A1", L"bob", L"DN");
    list.add(L"2", L"A2", L"bob", L"DN");
    list.add(L"3", L"A1", L"amy", L"WA");
    list.add(L"4", L"a1", L"bob", L"DN");
    struct Case {
        std::wstring account, inputer;
        bool doneOnly;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {L"", L"", false, {L"1", L"2", L"3", L"4"}},
        {L"A1", L"", false, {L"1", L"3"}},  // exact, case-sensitive
        {L"", L"bob", false, {L"1", L"2", L"4"}},
        {L"A1", L"", true, {L"1"}},
        {L"", L"", true, {L"1", L"2", L"4"}},
    };
    OrderList out;
    // The same output list goes into every case, so a call must replace what the previous one
    // left: four orders after the first case, two after the second. In the case for A1 with
    // doneOnly, order 3 drops out for its status WA and order 4 because a1 is not A1.
    for (const Case& c : cases) {
        FilterOrderList(list, c.account, c.inputer, c.doneOnly, out);
        EXPECT_EQ(Numbers(out), c.expected);
    }
    // Index 2 is order 3; order 4 could be fetched but is not reached.
    list.failAt = 2;  // the walk stops at the first order that cannot be fetched
    FilterOrderList(list, L"", L"", false, out);
    EXPECT_EQ(Numbers(out), (std::vector<std::wstring>{L"1", L"2"}));
}

TEST(OrderListHelpers, ChangeTest) {
    FakeOrderList list;
    // Carries the count and the first order number from one call to the next. The last two
    // arguments of OrderListChanged are compared: when they are equal the answer is false, but the
    // snapshot is still brought up to date.
    OrderListSnapshot snapshot;
    EXPECT_FALSE(OrderListChanged(list, snapshot, 0, 1));  // empty, unchanged
    list.add(L"7", L"A", L"x", L"DN");
    EXPECT_FALSE(OrderListChanged(list, snapshot, 1, 1));  // changed, but its tab is shown
    EXPECT_EQ(snapshot.count, 1);
    EXPECT_EQ(snapshot.firstOrderNo, L"7");
    list.orders[0]->orderNo = L"8";  // same count, another first order
    EXPECT_TRUE(OrderListChanged(list, snapshot, 0, 1));
    // The call above stored number 8 in the snapshot, so the same list no longer counts as
    // changed.
    EXPECT_FALSE(OrderListChanged(list, snapshot, 0, 1));
    list.orders.clear();
    EXPECT_TRUE(OrderListChanged(list, snapshot, 0, 1));  // through its count
    EXPECT_EQ(snapshot.firstOrderNo, L"");
}

struct CountSource : ListDisplayInfoSource {
    void OnGetDispInfo(int, int, std::wstring& text) override { text = L"x"; }
};

// The ascending flag is read for the sort and then flipped for the next call. Starting from true,
// the first call sorts 1, 2, 3 and leaves false; the second sorts 3, 2, 1 and leaves true. A
// column of -1 neither sorts nor flips.
TEST(OrderListHelpers, SortFlipsDirectionAndRefreshesTheList) {
    // Qt widgets need the application object first, so this comes before the list control is
    // built.
    TestApp();
    FakeOrderList source;
    source.add(L"2", L"A", L"x", L"DN");
    source.add(L"1", L"A", L"x", L"DN");
    source.add(L"3", L"A", L"x", L"DN");
    OrderList rows(source.orders.begin(), source.orders.end());
    FakeAccounts accounts;
    CountSource texts;
    CListCtrlEx list(MakeStandardListStyle(), nullptr);
    list.InsertColumn(0, L"No", 0, 50);
    list.SetOwnerData(&texts);
    const std::unordered_map<int, int> kinds{{0, kKindOrderNo}};
    bool ascending = true;
    int remembered = -1;
    SortAndRefreshList(accounts, true, rows, 0, kinds, ascending, remembered, list);
    EXPECT_EQ(Numbers(rows), (std::vector<std::wstring>{L"1", L"2", L"3"}));
    EXPECT_FALSE(ascending);
    EXPECT_EQ(remembered, 0);
    EXPECT_EQ(list.GetItemCount(), 3);
    SortAndRefreshList(accounts, true, rows, 0, kinds, ascending, remembered, list);
    EXPECT_EQ(Numbers(rows), (std::vector<std::wstring>{L"3", L"2", L"1"}));
    EXPECT_TRUE(ascending);
    SortAndRefreshList(accounts, true, rows, -1, kinds, ascending, remembered, list);
    EXPECT_EQ(Numbers(rows), (std::vector<std::wstring>{L"3", L"2", L"1"}));
    EXPECT_TRUE(ascending);
}

struct FakeText : TextControl {
    std::wstring text;
    std::wstring GetText() const override { return text; }
    void SetText(const std::wstring& t) override { text = t; }
};

// Records in log the calls whose number or order the tests check: contract lookups, subscriptions
// and account fetches. isLocal and getAccountCounts leave no entry, so an empty log does not mean
// that the agent was not asked at all.
struct FakeAgent : ContractAgent {
    std::map<std::wstring, std::shared_ptr<FakeContract>> contracts;
    std::set<std::wstring> local;
    std::vector<std::string> log;
    int localAccounts = 0;
    std::vector<std::shared_ptr<const AccountView>> accounts;
    static std::string N(const std::wstring& s) { return std::string(s.begin(), s.end()); }
    std::shared_ptr<const ContractView> getContract(const std::wstring& code) override {
        // Logged before the lookup, so a request for an unknown code is visible too.
        log.push_back("get " + N(code));
        auto it = contracts.find(code);
        return it == contracts.end() ? nullptr : it->second;
    }
    bool isLocal(const ContractView& c) const override { return local.count(c.getCode()) > 0; }
    void subscribeContract(const std::wstring& code, const std::wstring& kind, int) override {
        log.push_back("sub " + N(code) + " " + N(kind));
    }
    void unsubscribeContract(const std::wstring& code, const std::wstring& kind) override {
        log.push_back("unsub " + N(code) + " " + N(kind));
    }
    // The foreign count is a fixed 3, so a test with one local account also shows that foreign
    // ones do not enter the decision.
    bool getAccountCounts(int& l, int& f) override {
        l = localAccounts;
        f = 3;
        return true;
    }
    // The includeForeign argument only changes the log entry; the returned list is the same for
    // both values.
    bool getAccounts(bool includeForeign,
                     std::vector<std::shared_ptr<const AccountView>>& out) override {
        log.push_back(includeForeign ? "accounts all" : "accounts local");
        out = accounts;
        return true;
    }
    void add(const std::wstring& code) {
        auto c = std::make_shared<FakeContract>();
        c->code = code;
        contracts[code] = c;
    }
};

struct FakeExecutor : ContractAgentSource {
    std::shared_ptr<FakeAgent> agent = std::make_shared<FakeAgent>();
    std::shared_ptr<ContractAgent> getAgent() override { return agent; }
};

struct FakeProfile : AccountProfile {
    bool localRight = true, foreignRight = false;
    bool hasLocalTradingRight() const override { return localRight; }
    bool hasForeignTradingRight() const override { return foreignRight; }
};

struct FakeApp : AppContext {
    std::shared_ptr<FakeProfile> profile = std::make_shared<FakeProfile>();
    std::shared_ptr<const AccountProfile> getAccountProfile() const override { return profile; }
};

TEST(ContractInput, ResolveChecksTradingRights) {
    FakeApp app;
    FakeExecutor executor;
    executor.agent->add(L"HSIZ4");
    executor.agent->add(L"ESZ24");
    executor.agent->local.insert(L"HSIZ4");
    FakeText edit;
    struct Case {
        const wchar_t* text;
        bool expected;
        std::size_t agentCalls;
    };
    // An empty text and the short HSI are accepted without a lookup. The longer codes cost one
    // lookup each, and then the rights decide: HSIZ4 is local and passes, ESZ24 is known but not
    // local and fails while the foreign right is off. NOPE5 fails because the agent does not know
    // it.
    const Case cases[] = {
        {L"", true, 0},       {L" HSI ", true, 0},  {L"HSIZ4", true, 1},
        {L"ESZ24", false, 1}, {L"NOPE5", false, 1},
    };
    for (const Case& c : cases) {
        executor.agent->log.clear();
        edit.text = c.text;
        EXPECT_EQ(ResolveContractCode(app, executor, edit), c.expected) << edit.GetText().size();
        EXPECT_EQ(executor.agent->log.size(), c.agentCalls);
    }
    app.profile->foreignRight = true;
    edit.text = L"ESZ24";
    EXPECT_TRUE(ResolveContractCode(app, executor, edit));

    // Starts with a contract so that the failing call shows the pointer being cleared, not merely
    // left empty. ResolveContractForControl takes no AppContext, so the trading rights play no
    // part in it.
    std::shared_ptr<const ContractView> held = executor.agent->contracts[L"HSIZ4"];
    edit.text = L"HSI";
    EXPECT_FALSE(ResolveContractForControl(executor, edit, held));
    EXPECT_EQ(held, nullptr);
    edit.text = L" ESZ24 ";
    EXPECT_TRUE(ResolveContractForControl(executor, edit, held));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getCode(), L"ESZ24");
}

// Switching codes must first end the old subscription, then refresh with nothing held, then look
// up and subscribe the new contract. Agent calls and refreshes go into one log, so the log proves
// that order. Of the five calls, only the switch from one contract to another returns false.
TEST(ContractInput, SubscriptionFollowsTheTypedCode) {
    FakeExecutor executor;
    FakeAgent& agent = *executor.agent;
    agent.add(L"HSIZ4");
    agent.add(L"MHIZ4");
    PriceSubscriptionSet prices(
        [](unsigned, const std::wstring&, const PriceSubscriptionSet::Price&) {});
    std::shared_ptr<const ContractView> held;
    std::vector<std::string> seenByRefresh;
    // The held pointer is captured by reference, so the entry shows its state at the moment of the
    // refresh: it must already be empty then.
    auto refresh = [&] { agent.log.push_back(held ? "refresh with contract" : "refresh empty"); };
    FakeText edit;

    edit.text = L"HSIZ4";
    EXPECT_TRUE(ApplyContractInput(executor, edit, L"FT1", held, prices, refresh));
    EXPECT_EQ(agent.log, (std::vector<std::string>{"get HSIZ4", "sub HSIZ4 FT1"}));
    std::wstring code;
    EXPECT_TRUE(prices.FindCode(0, code));

    agent.log.clear();
    edit.text = L"hsiz4";  // the same contract typed in lower case
    EXPECT_TRUE(ApplyContractInput(executor, edit, L"FT1", held, prices, refresh));
    // The same contract in another case causes neither a lookup nor a new subscription.
    EXPECT_TRUE(agent.log.empty());

    edit.text = L"MHIZ4";  // a switch: old one gone before the refresh, new one after
    EXPECT_FALSE(ApplyContractInput(executor, edit, L"FT1", held, prices, refresh));
    EXPECT_EQ(agent.log, (std::vector<std::string>{"unsub HSIZ4 FT1", "refresh empty", "get MHIZ4",
                                                   "sub MHIZ4 FT1"}));
    agent.log.clear();
    edit.text = L"";
    EXPECT_TRUE(ApplyContractInput(executor, edit, L"FT1", held, prices, refresh));
    EXPECT_EQ(agent.log, (std::vector<std::string>{"unsub MHIZ4 FT1", "refresh empty"}));
    EXPECT_EQ(held, nullptr);
    EXPECT_FALSE(prices.FindCode(0, code));

    agent.log.clear();
    // An unknown code is looked up but not subscribed, and as nothing was held there is no
    // refresh.
    edit.text = L"NOPE5";
    EXPECT_TRUE(ApplyContractInput(executor, edit, L"FT1", held, prices, refresh));
    EXPECT_EQ(agent.log, (std::vector<std::string>{"get NOPE5"}));
    EXPECT_EQ(held, nullptr);
}

// Both searches write the prepared item even when ok is false. That way the cancel case shows that
// the caller, not the dialog, keeps an unconfirmed choice from reaching the output.
struct FakeDialogs : SearchDialogs {
    std::shared_ptr<const ContractView> contract;
    std::shared_ptr<const AccountView> account;
    bool ok = true;
    bool RunContractSearch(bool, std::shared_ptr<const ContractView>& chosen) override {
        chosen = contract;
        return ok;
    }
    bool RunAccountSearch(std::shared_ptr<const AccountView>& chosen) override {
        chosen = account;
        return ok;
    }
};

struct FakeTopmost : TopmostWindow {
    std::vector<bool> calls;
    void SetTopmost(bool topmost) override { calls.push_back(topmost); }
};

TEST(Searches, ChosenItemsFillTheTargetCancelWritesNothing) {
    FakeDialogs dialogs;
    auto contract = std::make_shared<FakeContract>();
    contract->code = L"HSIZ4";
    dialogs.contract = contract;
    FakeTopmost window;
    FakeText target;
    std::shared_ptr<const ContractView> chosen;
    EXPECT_TRUE(OpenContractSearch(dialogs, false, &window, target, true, chosen));
    EXPECT_EQ(target.text, L"HSIZ4");
    EXPECT_EQ(chosen, contract);
    // Topmost is switched on and then off again, so the window does not stay above the others; the
    // cancelled search below makes neither call.
    EXPECT_EQ(window.calls, (std::vector<bool>{true, false}));

    dialogs.ok = false;
    target.text = L"keep";
    chosen.reset();
    window.calls.clear();
    EXPECT_FALSE(OpenContractSearch(dialogs, true, &window, target, true, chosen));
    EXPECT_EQ(target.text, L"keep");
    EXPECT_EQ(chosen, nullptr);
    EXPECT_TRUE(window.calls.empty());

    auto account = std::make_shared<FakeAccount>();
    account->id = L"ACC01";
    dialogs.account = account;
    dialogs.ok = true;
    std::shared_ptr<const AccountView> chosenAccount;
    // The window pointer is optional: a null one must not stop the account from being filled in.
    EXPECT_TRUE(OpenAccountSearch(dialogs, true, nullptr, target, chosenAccount));
    EXPECT_EQ(target.text, L"ACC01");
}

TEST(CurrentAccount, OnlyASingleLocalAccountCounts) {
    FakeExecutor executor;
    auto account = std::make_shared<FakeAccount>();
    account->id = L"ACC01";
    executor.agent->accounts = {account};
    // A stale id, to show that it is cleared when two local accounts leave no single choice. The
    // account list is not fetched in that case.
    std::wstring id = L"old";
    executor.agent->localAccounts = 2;
    GetCurrentAccount(id, executor);
    EXPECT_EQ(id, L"");
    EXPECT_TRUE(executor.agent->log.empty());
    executor.agent->localAccounts = 1;
    GetCurrentAccount(id, executor);
    EXPECT_EQ(id, L"ACC01");
    EXPECT_EQ(executor.agent->log, (std::vector<std::string>{"accounts local"}));
}

struct FakeCaption : TextControl {
    std::wstring text;
    std::wstring GetText() const override { return text; }
    void SetText(const std::wstring& t) override { text = t; }
};

TEST(ListAndCaptionHelpers, CaptionsAndSelection) {
    TestApp();
    CListCtrlEx list(MakeStandardListStyle(), nullptr);
    list.InsertColumn(0, L"A", 0, 50);
    for (int r = 0; r < 5; ++r) list.InsertItem(r, L"x");
    // Of the 70 characters given, 63 remain in the caption.
    SetListColumnCaption(list, 0, std::wstring(70, L'c'));
    EXPECT_EQ(list.GetColumnCaption(0), std::wstring(63, L'c'));
    list.SetRowSelected(1, true);
    list.SetRowSelected(3, true);
    // Both input and output: the search starts after this row, so -1 starts at the top. When no
    // further row is selected, the function returns false and the row keeps its last value, 3
    // here.
    int row = -1;
    EXPECT_TRUE(FindNextSelectedRow(list, row));
    EXPECT_EQ(row, 1);
    EXPECT_TRUE(FindNextSelectedRow(list, row));
    EXPECT_EQ(row, 3);
    EXPECT_FALSE(FindNextSelectedRow(list, row));
    EXPECT_EQ(row, 3);
}

}  // namespace
