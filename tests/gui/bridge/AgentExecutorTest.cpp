// The agent executor: routing of the 19 events, the closing flag and its SMS exception, the
// withdrawal rule, the stop-order split, the quote release, start-up traces, subscriptions,
// pending amends and a shutdown that never deadlocks.
#include "gui/common/AgentExecutor.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "FakeAgent.h"
#include "NotificationThread.h"
#include "StubWindows.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/TaskManager.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;
using namespace std::chrono_literals;

// Has bits 1 to 18 set and bit 0 clear. Clearing one more bit gives a window that wants everything
// but a single event.
constexpr unsigned kAllEvents = 0x7FFFE;

// An executor started over the fake agent, with a main view and one window per mask.
class Executor : public ::testing::Test {
protected:
    // Builds the chain that startup() walks: the query function hands out the installed foundation
    // factory, its foundation hands out the agent factory, and that makes the agent.
    void SetUp() override {
        // This result and the installed factory are static and shared by the tests in the program,
        // so both are set anew here.
        FakeFoundationQuery::QueryResult() = 0;
        FakeFoundationQuery::Installed() = MakeApi<FakeFoundationFactory>();
        agents = MakeApi<FakeAgentFactory>();
        FakeFoundationQuery::Installed()->foundation->factory = agents.Get();
        StartOptions options = PresetStartOptions();
        ASSERT_EQ(executor.startup(options, &FakeFoundationQuery::Query), 0);
        // Taken after startup(), which is what makes the agent.
        agent = agents->agent;
        executor.setMainWindow(main.handle());
    }
    void TearDown() override {
        // Tests that end with a shutdown of their own get a second one here, so shutdown() has to
        // accept being called twice. The static factory is dropped afterwards.
        executor.shutdown();
        FakeFoundationQuery::Installed() = {};
    }

    // The executor and the windows keep a reference to the router, so it is declared first and
    // destroyed last.
    MessageRouter router;
    AgentExecutor executor{router};
    qmx::ZqSharedPtrT<FakeAgentFactory> agents;
    qmx::ZqSharedPtrT<FakeAgent> agent;
    StubWindow main{router};
};

// Text can be absent, and the tests need absent ({}), empty (L"") and L"0" as three different
// values, so status and reference are passed as Text and not as plain strings.
qmx::ZqSharedPtrT<FakeApiOrder> Order(const wchar_t* number, Text status, Text reference) {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = number;
    order->status = std::move(status);
    order->referenceNumber = std::move(reference);
    return order;
}

// One row per AgentEvent operation: what it sends, to whom, with which parameters.
struct EventRow {
    const char* name;
    std::function<void(api::AgentEvent&)> raise;
    unsigned message;
    unsigned bit;  // 0: the main view only
    WParam wParam;
    LParam lParam;
};

// Raises the events of the table twice, before and after the closing flag is set, and looks at
// four windows: the main view, one with the full mask, one with an empty mask, and one that lacks
// just the bit under test.
TEST_F(Executor, EveryEventReachesItsWindowsAndTheClosingFlagStopsAllButTheSMSResult) {
    auto login = MakeApi<FakeLoginResult>(L"P");
    auto password = MakeApi<FakePasswordChangeResult>(L"CHANGED");
    auto prices = MakeApi<FakePriceUpdate>(std::vector<std::wstring>{L"HSIZ4"});
    // Two states of one order: the reply carries the new state in wParam and the one before it in
    // lParam.
    auto updated = Order(L"7", L"OS", L"0");
    auto previous = Order(L"7", L"PE", L"0");
    auto placed = MakeApi<FakeOrderPlaced>();
    placed->stopOrder = false;
    auto stopPlaced = MakeApi<FakeOrderPlaced>();
    stopPlaced->stopOrder = true;
    auto positions = MakeApi<FakePositionResult>();
    auto balances = MakeApi<FakeBalanceResult>();
    auto sms = MakeApi<FakeSMSResult>();
    auto roll = MakeApi<FakeRollTradeResult>();
    auto eval = MakeApi<FakePositionEvalResult>();
    auto multi = MakeApi<FakeMultiCurrencyResult>();
    auto equity = MakeApi<FakeSupervisorEquityResult>();
    auto time = MakeApi<FakeServerTimeResult>();
    auto margin = MakeApi<FakeMarginCallListResult>();
    auto stops = MakeApi<FakeStopOrderResult>();
    auto W = [](const auto& p) { return reinterpret_cast<WParam>(p.Get()); };
    auto L = [](const auto& p) { return reinterpret_cast<LParam>(p.Get()); };
    // The executor passes a price view whose address the test cannot know beforehand.
    constexpr WParam kAny = ~WParam{0};  // the price view: checked by what it finds
    // An order reply has two rows because it sends two messages, one to subscribers with both
    // states and one to the main view. A placed order has two because stopOrder decides who gets
    // it. The five query results share one message and one bit, and wParam 0 to 4 tells them
    // apart.
    const EventRow rows[] = {
        {"gateway", [](auto& s) { s.onGatewayState(true, true); }, WM_VEXA_GATEWAY_STATE, 0x2, 1,
         1},
        {"gateway down", [](auto& s) { s.onGatewayState(false, false); }, WM_VEXA_GATEWAY_STATE,
         0x2, 0, 0},
        {"messaging", [](auto& s) { s.onMessagingState(true); }, WM_VEXA_MESSAGING_STATE, 0x4, 1,
         0},
        {"progress", [](auto& s) { s.onLoadProgress(3); }, WM_VEXA_LOGIN_PROGRESS, 0x10, 3, 0},
        {"login", [&](auto& s) { s.onLoginResult(login.Get()); }, WM_VEXA_LOGIN_RESULT, 0x8,
         W(login), 0},
        {"password", [&](auto& s) { s.onPasswordChangeResult(password.Get()); },
         WM_VEXA_PASSWORD_CHANGE_RESULT, 0x20, W(password), 0},
        {"price", [&](auto& s) { s.onPriceUpdate(prices.Get()); }, WM_VEXA_PRICE_UPDATE, 0x200,
         kAny, 0},
        {"local list", [](auto& s) { s.onOrderListReady(true); }, WM_VEXA_ORDER_LIST_READY, 0x400,
         1, 0},
        {"foreign list", [](auto& s) { s.onOrderListReady(false); }, WM_VEXA_ORDER_LIST_READY,
         0x400, 0, 0},
        {"reply", [&](auto& s) { s.onOrderReply(updated.Get(), previous.Get()); },
         WM_VEXA_ORDER_UPDATE, 0x80, W(updated), L(previous)},
        {"reply to main", [&](auto& s) { s.onOrderReply(updated.Get(), previous.Get()); },
         WM_VEXA_MAIN_ORDER_UPDATED, 0, W(updated), 1},
        {"placed", [&](auto& s) { s.onOrderPlaced(placed.Get()); }, WM_VEXA_MAIN_ORDER_PLACED, 0,
         W(placed), 0},
        {"stop placed", [&](auto& s) { s.onOrderPlaced(stopPlaced.Get()); }, WM_VEXA_ORDER_PLACED,
         0x20000, W(stopPlaced), 0},
        {"positions", [&](auto& s) { s.onPositionResult(positions.Get()); },
         WM_VEXA_POSITION_UPDATE, 0x100, W(positions), 0},
        {"balances", [&](auto& s) { s.onBalanceResult(balances.Get()); }, WM_VEXA_BALANCE_UPDATE,
         0x40, W(balances), 0},
        {"sms", [&](auto& s) { s.onSMSSendResult(sms.Get()); }, WM_VEXA_SMS_SEND_RESULT, 0, W(sms),
         0},
        {"roll", [&](auto& s) { s.onRollTradeInfo(roll.Get()); }, WM_VEXA_ROLL_TRADE_INFO, 0x4000,
         0, L(roll)},
        {"eval", [&](auto& s) { s.onPositionEvalResult(eval.Get()); }, WM_VEXA_QUERY_RESULT, 0x8000,
         0, L(eval)},
        {"multi", [&](auto& s) { s.onMultiCurrencyBalanceResult(multi.Get()); },
         WM_VEXA_QUERY_RESULT, 0x8000, 1, L(multi)},
        {"equity", [&](auto& s) { s.onSupervisorEquityResult(equity.Get()); }, WM_VEXA_QUERY_RESULT,
         0x8000, 2, L(equity)},
        {"time", [&](auto& s) { s.onServerTimeResult(time.Get()); }, WM_VEXA_QUERY_RESULT, 0x8000,
         3, L(time)},
        {"margin", [&](auto& s) { s.onMarginCallListResult(margin.Get()); }, WM_VEXA_QUERY_RESULT,
         0x8000, 4, L(margin)},
        {"stops", [&](auto& s) { s.onStopOrderResult(stops.Get()); }, WM_VEXA_STOP_ORDER_UPDATE,
         0x10000, W(stops), 0},
    };
    for (const bool closing : {false, true}) {
        for (const EventRow& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (closing ? " closing" : ""));
            // New windows for each row, so their counts start at zero. The main view is shared by
            // the rows and has to be cleared instead.
            StubWindow all(router), none(router), others(router);
            executor.subscribe(all.handle(), kAllEvents);
            executor.subscribe(none.handle(), 0);
            // For rows with bit 0 this mask is the full one, which proves that even a window
            // subscribed to everything does not get a message meant for the main view.
            executor.subscribe(others.handle(), kAllEvents & ~row.bit);
            main.Clear();
            // Raised on a notification thread, as the library does; the test pumps.
            auto raised = std::async(std::launch::async, [&] { row.raise(executor); });
            // A message sent from another thread waits until this thread handles it. Waiting for
            // the future without pumping would therefore block both sides.
            ASSERT_TRUE(PumpUntil(
                router, [&] { return raised.wait_for(0s) == std::future_status::ready; }));
            // Passes on an exception thrown on the other thread.
            raised.get();

            StubWindow& target = row.bit == 0 ? main : all;
            // After the closing flag the SMS result is the one event still delivered.
            const bool expected = !closing || row.message == WM_VEXA_SMS_SEND_RESULT;
            ASSERT_EQ(target.Count(row.message), expected ? 1u : 0u);
            if (expected) {
                for (const auto& m : target.Received()) {
                    // One event can bring a window more than one kind of message, so the others
                    // are passed over.
                    if (m.message != row.message) continue;
                    if (row.wParam == kAny)
                        EXPECT_EQ(m.text, L"HSIZ4");
                    else
                        EXPECT_EQ(m.wParam, row.wParam);
                    EXPECT_EQ(m.lParam, row.lParam);
                }
            }
            EXPECT_EQ(none.Received().size(), 0u);
            EXPECT_EQ(others.Count(row.message), 0u);
            if (row.bit != 0) {
                // An event with a bit of its own does not reach the main view under the same
                // message.
                EXPECT_EQ(main.Count(row.message), 0u);
            }
            // The windows end with this round, so their handles must leave the subscriber table
            // first.
            for (StubWindow* w : {&all, &none, &others}) executor.unsubscribe(w->handle());
        }
        // Set after the first pass, so the second runs with it. Setting it again at the end
        // changes nothing.
        executor.setClosing();
    }
}

// The withdrawn notice needs the status WD in capitals and, besides that, either a reference that
// is neither absent, empty nor "0", or an amend queued for the order. An amend does not make up
// for "wd" in small letters.
TEST_F(Executor, AWithdrawalReachesTheMainViewOnlyForUpperCaseWDWithARealReference) {
    struct Case {
        Text status, reference;
        bool queuedAmend;
        bool withdrawn;
    } cases[] = {
        {L"WD", L"R55", false, true},
        {L"WD", L"0", false, false},
        {L"WD", {}, false, false},
        {L"WD", L"", false, false},
        {L"wd", L"R55", false, false},
        {L"OS", L"R55", false, false},
        // An amend queued under the order's own number is served even without a reference.
        {L"WD", L"0", true, true},
        {L"WD", {}, true, true},
        {L"wd", {}, true, false},
    };
    StubWindow orders(router);
    executor.subscribe(orders.handle(), 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(::vexa::platform::WideToUtf8(c.status.value.value_or(L"-") + L"/" +
                                                  c.reference.value.value_or(L"<absent>")));
        main.Clear();
        orders.Clear();
        // The cases share order number 55, so an amend left over from one of them would turn a
        // later one into a withdrawal.
        executor.clearPendingAmends();
        auto order = Order(L"55", c.status, c.reference);
        if (c.queuedAmend) executor.queuePendingAmend(order.Get(), 101.0, std::nullopt, 2);
        // Called on this thread, so the messages have been handled when it returns and no pumping
        // is needed.
        executor.onOrderReply(order.Get(), nullptr);
        // The order matters too: the main view hears of the update before the withdrawal it may
        // act on.
        const std::vector<unsigned> expected =
            c.withdrawn
                ? std::vector<unsigned>{WM_VEXA_MAIN_ORDER_UPDATED, WM_VEXA_MAIN_ORDER_WITHDRAWN}
                : std::vector<unsigned>{WM_VEXA_MAIN_ORDER_UPDATED};
        EXPECT_EQ(main.Messages(), expected);
        // Subscribers get the plain update in every case, withdrawn or not.
        ASSERT_EQ(orders.Count(WM_VEXA_ORDER_UPDATE), 1u);
        EXPECT_EQ(orders.Received()[0].lParam, 0);  // no previous state
    }
}

TEST_F(Executor, AStopOrderResultGoesToItsSubscribersAndAnyOtherToTheMainViewOnly) {
    StubWindow stopPage(router);
    // Of the bits in this mask, 0x20000 is the one that matters here: it is the bit of a placed
    // stop order.
    executor.subscribe(stopPage.handle(), 0x31880);
    for (const std::optional<bool> stop :
         {std::optional<bool>{}, std::optional<bool>(false), std::optional<bool>(true)}) {
        main.Clear();
        stopPage.Clear();
        auto result = MakeApi<FakeOrderPlaced>();
        result->stopOrder = stop;
        executor.onOrderPlaced(result.Get());
        // An absent flag counts as an ordinary order, so of the three values only an explicit true
        // goes to the stop page.
        const bool toStopPage = stop.value_or(false);
        EXPECT_EQ(stopPage.Count(WM_VEXA_ORDER_PLACED), toStopPage ? 1u : 0u);
        EXPECT_EQ(main.Count(WM_VEXA_MAIN_ORDER_PLACED), toStopPage ? 0u : 1u);
        EXPECT_EQ(stopPage.Count(WM_VEXA_MAIN_ORDER_PLACED), 0u);
    }
}

// A contract is kept alive until its first price arrives; then the executor drops the agent's
// subscription for it. Once the program is closing, prices neither release contracts nor reach the
// windows.
TEST_F(Executor, APriceUpdateReleasesItsContractsUntilTheExitIsConfirmed) {
    auto tasks = executor.getTaskManager();
    ASSERT_TRUE(tasks);
    tasks->keepAlive(L"HSIZ4");
    tasks->keepAlive(L"MHIZ4");
    tasks->keepAlive(L"HHIZ4");
    // Clears what keepAlive() may have sent, so the release is the one call left to compare.
    agent->ClearCalls();
    StubWindow quotes(router);
    executor.subscribe(quotes.handle(), 0x200);

    // Contract codes are compared letter by letter: "hhiz4" does not release HHIZ4, so just one
    // unsubscribe goes out.
    executor.onPriceUpdate(
        MakeApi<FakePriceUpdate>(std::vector<std::wstring>{L"HSIZ4", L"hhiz4"}).Get());
    EXPECT_EQ(agent->Calls(), std::vector<std::wstring>{L"unsubscribeContract HSIZ4 QRC:HSIZ4"});
    EXPECT_EQ(quotes.Count(WM_VEXA_PRICE_UPDATE), 1u);

    executor.setClosing();
    agent->ClearCalls();
    executor.onPriceUpdate(MakeApi<FakePriceUpdate>(std::vector<std::wstring>{L"MHIZ4"}).Get());
    EXPECT_TRUE(agent->Calls().empty());
    EXPECT_EQ(quotes.Count(WM_VEXA_PRICE_UPDATE), 1u);
    // MHIZ4 was not released by the update after the flag, and HHIZ4 was not matched before it, so
    // the manager still holds contracts.
    EXPECT_FALSE(tasks->isEmpty());
}

TEST_F(Executor, ASecondSubscribeKeepsTheFirstMaskAndADeliveryUnderWayMissesANewWindow) {
    StubWindow page(router), late(router);
    executor.subscribe(page.handle(), 0x200);
    // A window already in the table keeps its mask, so this call does not add order updates. The
    // order reply below shows that, as it does not reach the page.
    executor.subscribe(page.handle(), 0x80);
    // Subscribes another window from within a delivery. The executor walks the table as it stood
    // when the event came in, so late misses this update and gets the next one.
    page.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        executor.subscribe(late.handle(), 0x200);
        return 0;
    };
    const auto update = MakeApi<FakePriceUpdate>(std::vector<std::wstring>{L"HSIZ4"});
    executor.onPriceUpdate(update.Get());
    executor.onOrderReply(Order(L"1", L"OS", {}).Get(), nullptr);
    EXPECT_EQ(page.Messages(), std::vector<unsigned>{WM_VEXA_PRICE_UPDATE});
    EXPECT_EQ(late.Count(WM_VEXA_PRICE_UPDATE), 0u);
    executor.onPriceUpdate(update.Get());
    EXPECT_EQ(late.Count(WM_VEXA_PRICE_UPDATE), 1u);

    // The table is replaced on a change and not edited in place, so a thread that is walking an
    // older one is undisturbed. Holding before keeps its memory in use, so a different address
    // proves that a new table was made.
    const auto before = executor.snapshotSubscribers();
    executor.unsubscribe(kNoWindow + 12345);  // absent: same content, a new table
    const auto after = executor.snapshotSubscribers();
    EXPECT_NE(before.get(), after.get());
    EXPECT_EQ(*before, *after);
}

TEST_F(Executor, BroadcastsFollowTheirBitsAndThePostArrivesAfterTheCallerReturned) {
    StubWindow settingsPage(router), keysPage(router);
    // Each of the two masks holds two bits: account and settings changes here, hot keys and order
    // rules for the other page.
    executor.subscribe(settingsPage.handle(), 0x1800);
    executor.subscribe(keysPage.handle(), 0x42000);
    executor.broadcastAccountChanged(L"A100");
    executor.broadcastSettingsChanged(1);
    executor.broadcastHotKey(kVirtualKeyF5, 77);
    // Queued and not sent, so the page has seen nothing but the hot key until processPending()
    // runs.
    executor.postOrderRulesChanged(4);
    EXPECT_EQ(settingsPage.Messages(),
              (std::vector<unsigned>{WM_VEXA_ACCOUNT_CHANGED, WM_VEXA_SETTINGS_CHANGED}));
    EXPECT_EQ(settingsPage.Received()[0].text, L"A100");
    EXPECT_EQ(settingsPage.Received()[1].wParam, 1u);
    EXPECT_EQ(keysPage.Messages(), std::vector<unsigned>{WM_VEXA_HOTKEY});
    EXPECT_EQ(keysPage.Received()[0].wParam, kVirtualKeyF5);
    EXPECT_EQ(keysPage.Received()[0].lParam, 77);
    router.processPending();
    EXPECT_EQ(keysPage.Count(WM_VEXA_ORDER_RULES_CHANGED), 1u);

    // Main-view notices ignore the closing flag; broadcasts do not.
    executor.setClosing();
    // Dropped because of the closing flag: the count of settings messages below is still the 1
    // from the first broadcast.
    executor.broadcastSettingsChanged(0);
    executor.notifyMainRequestQuote(L"HSIZ4");
    executor.notifyMainDoneWizardClosed(settingsPage.handle());
    EXPECT_EQ(settingsPage.Count(WM_VEXA_SETTINGS_CHANGED), 1u);
    EXPECT_EQ(main.Messages(),
              (std::vector<unsigned>{WM_VEXA_MAIN_REQUEST_QUOTE, WM_VEXA_DONE_WIZARD_CLOSED}));
    EXPECT_EQ(main.Received()[0].text, L"HSIZ4");
    EXPECT_EQ(main.Received()[1].wParam, settingsPage.handle());
}

// Amends are kept by order number. A withdrawal is matched by its own number first and then by its
// reference number, and a match takes the amend out of the store.
TEST_F(Executor, AQueuedAmendIsFoundByOrderNumberThenReferenceNumberAndTakenOnce) {
    auto working = Order(L"100", L"OS", L"R9");
    ASSERT_TRUE(executor.queuePendingAmend(working.Get(), 10.0, std::nullopt, 3));
    ASSERT_TRUE(executor.queuePendingAmend(working.Get(), 11.0, 12.0, 4));  // replaces
    // An order without a number has no key to be found by, so it is not queued.
    EXPECT_FALSE(executor.queuePendingAmend(Order(L"", L"OS", {}).Get(), 1.0, {}, 1));

    std::shared_ptr<const AgentExecutor::PendingAmend> amend;
    // Returns 0 for a hit. The values that come back, 11, 12 and 4, are those of the second call,
    // so it replaced the first.
    EXPECT_EQ(executor.takePendingAmendFor(*Order(L"100", L"WD", L"R9"), amend), 0);
    ASSERT_TRUE(amend);
    EXPECT_EQ(amend->price, 11.0);
    EXPECT_EQ(amend->limitPrice, 12.0);
    EXPECT_EQ(amend->quantity, 4);
    EXPECT_EQ(amend->order.Get(), working.Get());
    // Keeps the pointer, to show that a miss leaves the caller's variable as it was instead of
    // clearing it.
    auto kept = amend;
    EXPECT_EQ(executor.takePendingAmendFor(*Order(L"100", L"WD", L"R9"), amend),
              static_cast<int>(0x83000010u));
    EXPECT_EQ(amend, kept);  // untouched on a miss

    // A withdrawal that carries the amended order's number as its reference number.
    executor.queuePendingAmend(working.Get(), 10.0, std::nullopt, 3);
    // Order X1 has no amend of its own; its reference number 100 leads to the queued one. The
    // lookup by number that follows misses, because this call has already taken it.
    EXPECT_EQ(executor.takePendingAmendFor(*Order(L"X1", L"WD", L"100"), amend), 0);
    EXPECT_EQ(executor.takePendingAmend(L"100", amend), static_cast<int>(0x83000010u));

    executor.queuePendingAmend(working.Get(), 10.0, std::nullopt, 3);
    executor.clearPendingAmends();
    EXPECT_FALSE(executor.hasPendingAmend(L"100"));
}

// Start-up: each failing step is traced with its code in hexadecimal and ends the start.
TEST(ExecutorStartup, EachFailingStepIsTracedWithItsCode) {
    struct Case {
        const char* step;
        int code;
        std::string trace;
    } cases[] = {
        {"query", static_cast<int>(0x89000008u),
         "ZqQueryFoundationFactory failed. retcode:89000008"},
        {"create", static_cast<int>(0x89000001u), "CreateFoundation failed. retcode:89000001"},
        {"register", static_cast<int>(0x8900000au),
         "RegisterComponent json failed. retcode:8900000a"},
        {"load", static_cast<int>(0x89000009u), "LoadFactory failed. retcode:89000009"},
        {"agent", static_cast<int>(0x89000015u), "createAgent failed. retcode:89000015"},
    };
    // One step fails per round and the others succeed, so the start gets exactly as far as the
    // step under test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<std::string> traces;
        // The sink writes into traces, a local, so the old sink is put back right after startup().
        // That comes before the assertions, one of which may leave the function early.
        auto previous = ::vexa::platform::SetDebugSink(
            [&](std::string_view text) { traces.emplace_back(text); });
        auto foundations = MakeApi<FakeFoundationFactory>();
        auto agents = MakeApi<FakeAgentFactory>();
        foundations->foundation->factory = agents.Get();
        FakeFoundationQuery::Installed() = foundations;
        FakeFoundationQuery::QueryResult() = std::string(c.step) == "query" ? c.code : 0;
        if (std::string(c.step) == "create") foundations->createResult = c.code;
        if (std::string(c.step) == "register") foundations->foundation->registerResult = c.code;
        if (std::string(c.step) == "load") foundations->foundation->loadResult = c.code;
        if (std::string(c.step) == "agent") agents->result = c.code;

        MessageRouter router;
        AgentExecutor executor(router);
        StartOptions options = PresetStartOptions();
        EXPECT_EQ(executor.startup(options, &FakeFoundationQuery::Query), c.code);
        ::vexa::platform::SetDebugSink(previous);
        ASSERT_FALSE(traces.empty());
        // The last trace is that of the failing step, so no later step has reported anything.
        EXPECT_EQ(traces.back(), c.trace);
        // A failed start leaves no agent, logger or task manager behind for a caller to use by
        // mistake.
        EXPECT_FALSE(executor.getAgent());
        EXPECT_EQ(executor.getLogger(), nullptr);
        EXPECT_FALSE(executor.getTaskManager());
        // Statics again: they are emptied for the next round and for the tests that come after.
        FakeFoundationQuery::Installed() = {};
        FakeFoundationQuery::QueryResult() = 0;
    }
}

TEST(ExecutorStartup, ASuccessfulStartBindsTheComponentAndHandsOverTheVersionAndItself) {
    auto foundations = MakeApi<FakeFoundationFactory>();
    auto agents = MakeApi<FakeAgentFactory>();
    foundations->foundation->factory = agents.Get();
    FakeFoundationQuery::Installed() = foundations;
    MessageRouter router;
    AgentExecutor executor(router);
    StartOptions options = PresetStartOptions();
    // A value to recognise: it comes back as the last number of the enableSubscription call below.
    options.subscriptionInterval = 300;
    ASSERT_EQ(executor.startup(options, &FakeFoundationQuery::Query), 0);
    EXPECT_EQ(foundations->name, "VEXAApi");
    // The component has to be registered before its factory can be loaded, so the order of the two
    // calls is part of the check.
    EXPECT_EQ(foundations->foundation->calls,
              (std::vector<std::string>{"RegisterComponent VEXAApi 0 VEXAApi.dll",
                                        "LoadFactory VEXAApi 0"}));
    // The cast takes the address of the AgentEvent part of the executor, which is what the agent
    // was given as its event sink.
    EXPECT_EQ(agents->sink, static_cast<api::AgentEvent*>(&executor));
    EXPECT_EQ(agents->productVersion, GetProductVersion());
    EXPECT_EQ(executor.getAgent().Get(), agents->agent.Get());
    EXPECT_NE(executor.getLogger(), nullptr);
    ASSERT_TRUE(executor.getTaskManager());

    executor.setLoginId(L"Demo");
    executor.setUsePort80(true);
    // Letter case is ignored but the whole text has to match: "Demo2" is refused although it
    // begins with the login.
    EXPECT_TRUE(executor.isLoginId(L"dEMO"));
    EXPECT_FALSE(executor.isLoginId(L"Demo2"));
    executor.enableSubscription();
    // The call carries the login as it was set, then 1 for port 80, then the interval of 300 from
    // the start options.
    EXPECT_EQ(agents->agent->Calls(), std::vector<std::wstring>{L"enableSubscription Demo 1 300"});
    executor.shutdown();
    EXPECT_TRUE(agents->agent->IsShutDown());
    // The task manager goes with the shutdown, so code that asks for it later has to expect null.
    EXPECT_FALSE(executor.getTaskManager());
    FakeFoundationQuery::Installed() = {};
}

TEST(ExecutorStartup, AProductVersionLongerThan31CharactersIsCut) {
    StartOptions options = PresetStartOptions();
    // The field holds 32 UTF-16 units, and the last is needed for the terminating zero, so 31 of
    // the 40 characters fit.
    CopyProductVersion(options, std::wstring(40, L'9'));
    EXPECT_EQ(Utf16FieldText(options.productVersion, 32), std::wstring(31, L'9'));
    // An empty version has to overwrite the 31 characters left by the call before.
    CopyProductVersion(options, L"");
    EXPECT_EQ(Utf16FieldText(options.productVersion, 32), L"");
}

// Shutdown while the notification thread sends at full rate: no deadlock, no thread left.
class ExecutorShutdown : public Executor {
protected:
    // Subscribes the windows, starts the thread and pumps on this thread until 300 events have
    // been delivered. The thread is still sending when it returns, so the shutdown that follows
    // meets events under way. The windows come first because later subscribers would miss the
    // early events.
    void RunAtFullRate(unsigned mask, int windows, FakeNotificationThread::EventFn event) {
        for (int i = 0; i < windows; ++i) {
            pages.push_back(std::make_unique<StubWindow>(router));
            executor.subscribe(pages.back()->handle(), mask);
        }
        // Ties the thread to the agent; after executor.shutdown() the tests expect it to have
        // ended.
        agent->AttachNotificationThread(&notifications);
        notifications.Start(executor, 0, std::move(event));
        // The GUI thread handles a few hundred events, then ends while more are on the way.
        ASSERT_TRUE(PumpUntil(router, [&] { return notifications.Delivered() >= 300; }));
    }
    // Belongs to the derived class, so it is destroyed before the executor it sends to. By then
    // TearDown() has shut the executor down.
    FakeNotificationThread notifications;
    std::vector<std::unique_ptr<StubWindow>> pages;
};

TEST_F(ExecutorShutdown, AtExitWithTheMainViewUp) {
    auto update = MakeApi<FakePriceUpdate>(std::vector<std::wstring>{L"HSIZ4"});
    // Two kinds of event are mixed: one in seven is a withdrawal with a real reference, which goes
    // to the main view, and the rest are prices for 20 windows. Both ways of delivery are thus
    // busy when the shutdown comes.
    RunAtFullRate(0x200, 20, [&](api::AgentEvent& sink, std::uint64_t n) {
        if (n % 7 == 0)
            sink.onOrderReply(Order(L"1", L"WD", L"R1").Get(), nullptr);
        else
            sink.onPriceUpdate(update.Get());
    });
    // The order of a normal exit: first the flag that stops deliveries, then the shutdown.
    executor.setClosing();
    executor.shutdown();
    EXPECT_FALSE(notifications.Running());
    EXPECT_TRUE(agent->IsShutDown());
    // Nothing is left in the router's queue for windows that are about to go.
    EXPECT_EQ(router.processPending(), 0u);
}

TEST_F(ExecutorShutdown, WhenTheLoginIsCancelled) {
    auto refused = MakeApi<FakeLoginResult>(L"F");
    // The mask 0x1A is 0x2, 0x8 and 0x10: gateway state, login result and login progress. Progress
    // values from 100 to 104 alternate with refused logins.
    RunAtFullRate(0x1A, 1, [&](api::AgentEvent& sink, std::uint64_t n) {
        if (n % 2 == 0)
            sink.onLoadProgress(100 + static_cast<int>(n % 5));
        else
            sink.onLoginResult(refused.Get());
    });
    executor.shutdown();  // no main view, no closing flag
    EXPECT_FALSE(notifications.Running());
    EXPECT_TRUE(agent->IsShutDown());
}

TEST_F(ExecutorShutdown, WithTheAgreementOpenInAHandler) {
    // The login window shows the agreement modally from its progress handler (the
    // notification thread waits meanwhile); the user declines and the program ends.
    bool agreementShown = false;
    RunAtFullRate(0x1A, 1, [&](api::AgentEvent& sink, std::uint64_t) { sink.onLoadProgress(1); });
    // Set while the thread is already sending. That is no race, because the handler runs when this
    // thread pumps, and it is not pumping here.
    pages[0]->onMessage = [&](unsigned message, WParam stage, LParam) -> LResult {
        // The loop below delivers further stage 1 messages to this same handler. The flag, set
        // before the loop, keeps them from opening the agreement again and nesting without end.
        if (message == WM_VEXA_LOGIN_PROGRESS && stage == 1 && !agreementShown) {
            agreementShown = true;
            for (int i = 0; i < 10; ++i) router.processPending();  // the dialog's own loop
        }
        return 0;
    };
    // Handlers run inside the pumping on this thread, so when this returns the agreement's loop is
    // over and the shutdown starts outside the handler.
    ASSERT_TRUE(PumpUntil(router, [&] { return agreementShown; }));
    executor.shutdown();
    EXPECT_FALSE(notifications.Running());
}

}  // namespace
