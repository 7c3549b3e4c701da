#include <gtest/gtest.h>

#include <algorithm>

#include "Fakes.h"
#include "PopupFakes.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/StartOptions.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controller/MainUXMessageHub.h"
#include "platform/Clock.h"
#include "tests/gui/kit/ApiFakes.h"
#include "tests/gui/kit/FakeAgent.h"
#include "tests/gui/kit/StubWindows.h"

namespace vexa_test {
namespace {

class FakeProgress final : public FakePopup<IOrderProgressReportFrm> {
public:
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    bool sent = false;
    std::wstring endsOn;     // the order number whose update ends it
    bool endsOnAny = false;  // any update ends it (all look alike to it)
    std::function<void()> onUpdate;
    std::vector<std::wstring> statuses;  // the status lines shown over the window's own
    void ShowStatusText(const std::wstring& text) override { statuses.push_back(text); }
    bool OnOrderUpdate(const qmx::ZqSharedPtrT<api::IOrderDetail>& update) override {
        if (onUpdate) onUpdate();
        const auto number = update->getOrderNumber();
        return endsOnAny || (number.HasValue() && endsOn == number.value);
    }
};

struct SentAmend {
    qmx::ZqSharedPtrT<api::IOrderDetail> order;
    std::optional<double> price, stopPrice;
    std::int32_t quantity = 0;
};
class FakeAmendSender final : public PendingAmendSender {
public:
    std::vector<SentAmend> sent;
    int SendPendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                         std::optional<double> price, std::optional<double> stopPrice,
                         std::int32_t quantity) override {
        sent.push_back({order, price, stopPrice, quantity});
        return 0;
    }
};

// A depth descriptor that records the switches the hub passes on.
struct RecordingDescriptor : ListCallbackHandler {
    std::vector<bool> highlight, ownFont;
    void SetHeaderHighlight(bool on) override { highlight.push_back(on); }
    void SetOwnRowFont(bool on) override { ownFont.push_back(on); }
};

qmx::ZqSharedPtrT<FakeApiOrder> Order(const wchar_t* number, const wchar_t* ref,
                                      std::optional<std::int32_t> quantity,
                                      std::optional<std::int32_t> filled) {
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = number;
    if (ref) order->referenceNumber = ref;
    order->quantity = quantity;
    order->filled = filled;
    return order;
}

// The steady clock a test moves by hand.
struct StepClock final : ::vexa::platform::Clock {
    StepClock() : previous(::vexa::platform::SetClock(this)) {}
    ~StepClock() override { ::vexa::platform::SetClock(previous); }
    std::uint64_t SteadyMilliseconds() override { return ms; }
    std::chrono::system_clock::time_point Now() override { return {}; }
    std::uint64_t ms = 1000;
    ::vexa::platform::Clock* previous;
};

class Hub : public ::testing::Test {
protected:
    Hub() {
        executor.setMainWindow(mainView.handle());
        hub.setProgressWindowMaker(
            [this](const qmx::ZqSharedPtrT<api::ISingleOrder>& order, bool sent) {
                auto window = std::make_shared<FakeProgress>();
                window->order = order;
                window->sent = sent;
                progress.push_back(window);
                return window;
            });
    }
    ~Hub() override { executor.shutdown(); }

    qmx::ZqSharedPtrT<FakeOrderPlaced> Placed(std::int32_t action, std::uint8_t requestKind,
                                              bool success) {
        auto order = MakeApi<FakeSingleOrder>();
        order->action = action;
        auto result = MakeApi<FakeOrderPlaced>();
        result->order = As<api::ISingleOrder>(order);
        result->requestKind = requestKind;
        result->success = success;
        return result;
    }

    ScopedPresenter messages;
    MessageRouter router;
    StubWindow mainView{router};
    AgentExecutor executor{router};
    ApplicationController controller;
    FakeAmendSender amends;
    MainUXMessageHub hub{controller, executor, &amends};
    std::vector<std::shared_ptr<FakeProgress>> progress;
};

// ---- amends re-input after the withdrawal

TEST_F(Hub, AWithdrawnOrderReInputsItsQueuedAmendForWhatIsStillOpen) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> queued, total, filled;
        std::int32_t reinput;  // 0: nothing
    };
    const Case cases[] = {
        {"ten on eight with three filled", 10, 8, 3, 5},
        {"the amend's own quantity when smaller", 3, 8, 3, 3},
        {"no quantity in the amend", std::nullopt, 8, 2, 6},
        {"nothing filled", 10, 8, std::nullopt, 8},
        {"fully filled: nothing open", 10, 8, 8, 0},
        {"overfilled: nothing open", 10, 8, 9, 0},
        {"an order without a quantity", 10, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        amends.sent.clear();
        auto working = Order(L"ORD1", L"R1", c.total, std::nullopt);
        ASSERT_TRUE(
            executor.queuePendingAmend(As<api::IOrderDetail>(working), 101.5, 100.0, c.queued));
        hub.onOrderWithdrawn(*Order(L"ORD1", L"R1", c.total, c.filled));
        EXPECT_FALSE(executor.hasPendingAmend(L"ORD1"));
        if (c.reinput == 0) {
            EXPECT_TRUE(amends.sent.empty());
            continue;
        }
        ASSERT_EQ(amends.sent.size(), 1u);
        EXPECT_EQ(amends.sent[0].quantity, c.reinput);
        EXPECT_EQ(amends.sent[0].order.Get(), working.Get());
        EXPECT_EQ(amends.sent[0].price, 101.5);
        EXPECT_EQ(amends.sent[0].stopPrice, 100.0);
    }
}

TEST_F(Hub, TheQueuedAmendIsFoundByOrderNumberThenReferenceAndOtherwiseNothingHappens) {
    auto working = Order(L"ORD1", L"R1", 8, 0);
    // Nothing queued: nothing re-input.
    hub.onOrderWithdrawn(*Order(L"ORD1", L"R1", 8, 0));
    EXPECT_TRUE(amends.sent.empty());
    // The withdrawal carries the order number and a reference that is not the key.
    executor.queuePendingAmend(As<api::IOrderDetail>(working), 100.0, std::nullopt, 2);
    hub.onOrderWithdrawn(*Order(L"ORD1", L"0", 8, 0));
    ASSERT_EQ(amends.sent.size(), 1u);
    // Taken once: a second withdrawal of the same order re-inputs nothing.
    hub.onOrderWithdrawn(*Order(L"ORD1", L"0", 8, 0));
    EXPECT_EQ(amends.sent.size(), 1u);
    // Without an order sender (order entry not there yet) the amend is dropped quietly.
    executor.queuePendingAmend(As<api::IOrderDetail>(working), 100.0, std::nullopt, 2);
    hub.setPendingAmendSender(nullptr);
    hub.onOrderWithdrawn(*Order(L"ORD1", L"R1", 8, 0));
    EXPECT_EQ(amends.sent.size(), 1u);
    EXPECT_FALSE(executor.hasPendingAmend(L"ORD1"));
}

// ---- progress windows

TEST_F(Hub, OnlyRequestsThatAskForItGetAProgressWindow) {
    struct Case {
        std::int32_t action;
        std::uint8_t requestKind;
        bool opens;
    };
    const Case cases[] = {
        {1, 0, false}, {1, 1, true},  {2, 1, true}, {3, 1, false},
        {4, 1, false}, {5, 1, false}, {6, 1, true}, {7, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        progress.clear();
        hub.onOrderPlaced(*Placed(c.action, c.requestKind, true));
        ASSERT_EQ(progress.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_TRUE(progress[0]->sent);
            EXPECT_EQ(progress[0]->lastShow(), kSwShowNormal);
        }
    }
    progress.clear();
    hub.onOrderPlaced(*Placed(1, 1, false));
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_FALSE(progress[0]->sent);
}

TEST_F(Hub, AnUpdateEndsTheOldestMatchingWindowWhichIsDestroyedOnce) {
    for (int i = 0; i < 3; ++i) hub.onOrderPlaced(*Placed(1, 1, true));
    ASSERT_EQ(progress.size(), 3u);
    progress[1]->endsOn = L"A";
    progress[2]->endsOn = L"A";
    // The ended window reports its own closing while it is destroyed.
    for (auto& w : progress) w->onDestroy = [this, h = w->handle] { hub.closeProgressWindow(h); };
    // And the first window closes another one from inside its update handler.
    progress[0]->onUpdate = [this] { hub.closeProgressWindow(progress[2]->handle); };

    hub.onOrderUpdate(As<api::IOrderDetail>(Order(L"A", nullptr, 1, 1)));
    EXPECT_EQ(progress[1]->destroyed, 1);
    EXPECT_EQ(progress[2]->destroyed, 1);
    EXPECT_EQ(progress[0]->destroyed, 0);
    ASSERT_EQ(hub.progressWindows().size(), 1u);
    EXPECT_EQ(hub.progressWindows().front(), progress[0]);

    hub.closeProgressWindow(987654);  // no such window
    EXPECT_EQ(hub.progressWindows().size(), 1u);
    hub.closeProgressWindow(progress[0]->handle);
    EXPECT_TRUE(hub.progressWindows().empty());
    EXPECT_EQ(progress[0]->destroyed, 1);
}

// The order reply comes through messaging, the order-placed answer through the gateway link: the
// reply may be handled first. A window made afterwards takes a recent reply that ended no window,
// but only one of its own order (the number the place answered with, or a fill referring to it):
// an earlier look-alike order's reply or an amend's re-input leaves it open.
TEST_F(Hub, AReplyHandledBeforeItsWindowWasMadeEndsOnlyTheWindowOfItsOwnOrder) {
    StepClock clock;
    auto update = [](const wchar_t* number, const wchar_t* ref, bool local = true) {
        auto order = Order(number, ref, 1, 1);
        order->local = local;
        return As<api::IOrderDetail>(order);
    };
    auto placed = [this](std::optional<std::int32_t> code, bool success = true) {
        auto result = Placed(1, 1, success);
        result->code = code;
        return result;
    };
    // Every window takes any update offered: the updates all look alike (same inputter,
    // contract, side and quantity).
    hub.setProgressWindowMaker([this](const qmx::ZqSharedPtrT<api::ISingleOrder>& order, bool) {
        auto window = std::make_shared<FakeProgress>();
        window->order = order;
        window->endsOnAny = true;
        progress.push_back(window);
        return window;
    });

    // An old reply (too old to count), an earlier order's fill, an amend's re-input, the real
    // reply of order 702, a foreign reply numbered 1 and a fill of order 703.
    hub.onOrderUpdate(update(L"703", L"703"));
    clock.ms += 30000;
    hub.onOrderUpdate(update(L"690", L"689"));
    hub.onOrderUpdate(update(L"701", L"650"));
    hub.onOrderUpdate(update(L"702", L"702"));
    hub.onOrderUpdate(update(L"1", L"1", false));
    struct Case {
        const char* what;
        std::optional<std::int32_t> code;
        bool success;
        bool endsAtOnce;
    };
    const Case cases[] = {
        {"no number in the answer", std::nullopt, true, false},
        {"a failed place", 702, false, false},
        {"the order whose reply came first", 702, true, true},
        {"its reply was taken: a second window of that number stays", 702, true, false},
        {"a look-alike with no reply yet", 704, true, false},
        {"a foreign place answering 1", 1, true, false},
        {"the old reply of 703 is too old", 703, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        progress.clear();
        hub.onOrderPlaced(*placed(c.code, c.success));
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0]->destroyed, c.endsAtOnce ? 1 : 0);
        // Closed by its user, so that the updates below are offered to no open window.
        hub.closeProgressWindow(progress[0]->handle);
    }
    EXPECT_TRUE(hub.progressWindows().empty());
    // A fill referring to order 705 ends its window as well.
    hub.onOrderUpdate(update(L"706", L"705"));
    progress.clear();
    hub.onOrderPlaced(*placed(705));
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0]->destroyed, 1);
}

// A request whose reply was lost with a link (a broker restart): after an answered recovery the
// window shows what the server holds. Any state the books list for the order, or a fill of it,
// answered the request, as its live reply would have: the window closes (a fill's done notice is
// the order panel's). An order the books do not list, an unanswered recovery, a window without
// an order number and a record the window does not take for its own keep the window.
class HubWithBooks : public Hub {
protected:
    HubWithBooks() {
        FakeFoundationQuery::QueryResult() = 0;
        FakeFoundationQuery::Installed() = MakeApi<FakeFoundationFactory>();
        agents = MakeApi<FakeAgentFactory>();
        FakeFoundationQuery::Installed()->foundation->factory = agents.Get();
        StartOptions options = PresetStartOptions();
        started = executor.startup(options, &FakeFoundationQuery::Query) == 0;
        agent = agents->agent;
    }
    ~HubWithBooks() override {
        executor.shutdown();
        FakeFoundationQuery::Installed() = {};
    }
    qmx::ZqSharedPtrT<FakeAgentFactory> agents;
    qmx::ZqSharedPtrT<FakeAgent> agent;
    bool started = false;
};

TEST_F(HubWithBooks, AnAnsweredRecoveryEndsTheWindowOfEveryOrderTheBooksHold) {
    ASSERT_TRUE(started);
    agent->AddAccount(L"A1", true);
    agent->AddAccount(L"F1", false);
    auto record = [](const wchar_t* number, const wchar_t* ref, const wchar_t* status,
                     bool local = true) {
        auto order = Order(number, ref, 1, 0);
        order->status = status;
        order->local = local;
        order->account = local ? L"A1" : L"F1";
        order->contractCode = L"HSIZ6";
        order->side = 1;
        order->price = 25300;
        return qmx::ZqSharedPtrT<api::IOrderDetail>(order.Get());
    };
    using Records = std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>;
    struct Case {
        const char* reply_lost;
        const wchar_t* account;            // A1 local, F1 foreign
        std::int32_t kind;                 // the list the books hold it in
        Records before;                    // listed when the place was answered
        Records recovered;                 // listed after the recovery, besides those
        std::optional<std::int32_t> code;  // the place's answer
        bool answered;
        bool closes;
        bool itsOwn = true;  // the window takes a record for its request's answer
    };
    const Case cases[] = {
        {"recovered as filled", L"A1", 2, {}, {record(L"801", L"800", L"DN")}, 800, true, true},
        {"recovered as refused", L"A1", 2, {}, {record(L"810", L"810", L"RJ")}, 810, true, true},
        {"recovered as working", L"A1", 1, {}, {record(L"820", L"820", L"OS")}, 820, true, true},
        {"recovered as waiting for approval",
         L"A1",
         0,
         {},
         {record(L"830", L"830", L"PA")},
         830,
         true,
         true},
        {"another order's fill only",
         L"A1",
         2,
         {},
         {record(L"841", L"839", L"DN")},
         840,
         true,
         false},
        {"the recovery not answered",
         L"A1",
         2,
         {},
         {record(L"851", L"850", L"DN")},
         850,
         false,
         false},
        // Without a number, its values among the orders entered since its send tell it.
        {"no number in the answer, a new fill of its values",
         L"A1",
         2,
         {},
         {record(L"861", L"860", L"DN")},
         std::nullopt,
         true,
         true},
        {"no number in the answer, only a look-alike's fill listed at the send",
         L"A1",
         2,
         {record(L"861", L"860", L"DN")},
         {},
         std::nullopt,
         true,
         false},
        {"a local order numbered 1, not its own",
         L"A1",
         1,
         {},
         {record(L"1", L"1", L"OS")},
         1,
         true,
         false,
         false},
        // A foreign place answers 1: its order is a new one its window takes for its own.
        {"foreign, recovered as filled",
         L"F1",
         2,
         {},
         {record(L"F71", L"F71", L"DN", false)},
         1,
         true,
         true},
        {"foreign, only a look-alike listed before",
         L"F1",
         2,
         {record(L"F60", L"F60", L"DN", false)},
         {},
         1,
         true,
         false},
        {"foreign, a new order not its own",
         L"F1",
         1,
         {},
         {record(L"F72", L"F72", L"OS", false)},
         1,
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply_lost);
        const bool local = std::wstring(c.account) == L"A1";
        agent->orderLists.clear();
        for (bool market : {true, false})
            for (std::int32_t kind = 0; kind <= 2; ++kind) agent->orderLists[{market, kind}] = {};
        agent->orderLists[{local, c.kind}] = c.before;
        progress.clear();
        auto order = MakeApi<FakeSingleOrder>();
        order->action = 1;
        order->account = c.account;
        order->contractCode = L"HSIZ6";
        order->side = 1;
        order->price = 25300;
        order->quantity = 1;
        // The order service notes it at its send, with the books as they are then.
        Requests().NoteSend(*agent, As<api::ISingleOrder>(order));
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = As<api::ISingleOrder>(order);
        placed->requestKind = 1;
        placed->success = true;
        placed->code = c.code;
        hub.onOrderPlaced(*placed);
        ASSERT_EQ(progress.size(), 1u);
        progress[0]->endsOnAny = c.itsOwn;
        Records listed = c.recovered;
        listed.insert(listed.end(), c.before.begin(), c.before.end());
        agent->orderLists[{local, c.kind}] = listed;
        hub.onOrderRecovery(c.answered);
        EXPECT_EQ(progress[0]->destroyed, c.closes ? 1 : 0);
        EXPECT_EQ(hub.progressWindows().size(), c.closes ? 0u : 1u);
        hub.closeProgressWindow(progress[0]->handle);
    }
}

// What the trader sees of an order request by when the link dropped (before the send: nothing
// sent; after the send, before the answer: unknown; after the answer) and what the books hold
// after the next answered recovery. An unknown outcome is never "Order failed.": its window says
// it is not confirmed, and the books settle it (the order held closes the window as its reply
// would; none held says it never reached the server; more look-alikes than requests are told,
// not guessed). A request without a window says so in a box.
TEST_F(HubWithBooks, AnOrderWhoseAnswerWasLostIsSettledByTheBooksNeverShownAsFailed) {
    ASSERT_TRUE(started);
    StepClock clock;
    agent->AddAccount(L"A1", true);
    using Records = std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>>;
    enum Drop { kBeforeSend, kBeforeAnswer, kAfterAnswer };
    enum Books { kHoldIt, kHoldNone, kHoldOnlyAnEarlierLookAlike, kHoldTwoNewLookAlikes };
    auto record = [](const wchar_t* number) {
        auto order = Order(number, number, 1, 0);
        order->account = L"A1";
        order->contractCode = L"HSIZ6";
        order->side = 1;
        order->price = 25300;
        order->status = L"OS";
        order->local = true;
        return qmx::ZqSharedPtrT<api::IOrderDetail>(order.Get());
    };
    const std::wstring failed = LoadLocalizedString(5399);
    // The fixture's link stays up: an unknown outcome is a call that timed out.
    const std::wstring notConfirmed = LoadLocalizedString(kTextOrderNoAnswerInTime);
    const std::wstring notReached = LoadLocalizedString(kTextOrderNotReached);
    const std::wstring ambiguous = LoadLocalizedString(kTextOrderAmbiguous);
    const std::wstring requestNotConfirmed = LoadLocalizedString(kTextRequestNotConfirmed);
    const std::wstring linkDown = LoadLocalizedString(kTextGatewayLinkDown);
    struct Case {
        const char* request;
        std::int32_t action;
        Drop drop;
        Books books;
        bool window;           // a progress window opens
        std::wstring atOnce;   // its status line over "Sending..." (empty: none)
        std::wstring settled;  // after the recovery (empty: unchanged)
        bool closes;           // the recovery closes it
        std::wstring box;      // what a box tells (empty: none)
    };
    const Case cases[] = {
        {"place", 1, kBeforeSend, kHoldNone, false, L"", L"", false, linkDown},
        {"place", 1, kBeforeAnswer, kHoldIt, true, notConfirmed, L"", true, L""},
        {"place", 1, kBeforeAnswer, kHoldNone, true, notConfirmed, notReached, false, L""},
        {"place", 1, kBeforeAnswer, kHoldOnlyAnEarlierLookAlike, true, notConfirmed, notReached,
         false, L""},
        {"place", 1, kBeforeAnswer, kHoldTwoNewLookAlikes, true, notConfirmed, ambiguous, false,
         L""},
        {"place", 1, kAfterAnswer, kHoldIt, true, L"", L"", true, L""},
        {"place", 1, kAfterAnswer, kHoldNone, true, L"", L"", false, L""},
        {"stop order to order", 7, kBeforeSend, kHoldNone, false, L"", L"", false, linkDown},
        {"stop order to order", 7, kBeforeAnswer, kHoldIt, true, notConfirmed, L"", true, L""},
        {"stop order to order", 7, kBeforeAnswer, kHoldNone, true, notConfirmed, notReached, false,
         L""},
        {"cancel", 3, kBeforeSend, kHoldIt, false, L"", L"", false, linkDown},
        {"cancel", 3, kBeforeAnswer, kHoldIt, false, L"", L"", false, requestNotConfirmed},
        {"cancel", 3, kAfterAnswer, kHoldIt, false, L"", L"", false, L""},
        {"amend's re-input", 5, kBeforeAnswer, kHoldNone, false, L"", L"", false,
         requestNotConfirmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " / drop " + std::to_string(c.drop) + " / books " +
                     std::to_string(c.books));
        agent->orderLists.clear();
        for (bool market : {true, false})
            for (std::int32_t kind = 0; kind <= 3; ++kind) agent->orderLists[{market, kind}] = {};
        if (c.books == kHoldOnlyAnEarlierLookAlike) agent->orderLists[{true, 1}] = {record(L"800")};
        progress.clear();
        messages.presenter.shown.clear();
        agent->ClearCalls();

        auto order = MakeApi<FakeSingleOrder>();
        order->action = c.action;
        order->account = L"A1";
        order->contractCode = L"HSIZ6";
        order->side = 1;
        order->price = 25300;
        order->quantity = 1;
        const auto request = As<api::ISingleOrder>(order);
        // The order service notes the books at the send.
        Requests().NoteSend(*agent, request);
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->order = request;
        placed->requestKind = 1;
        placed->success = c.drop == kAfterAnswer;
        placed->code = c.drop == kBeforeSend     ? api::kOrderNotSentLinkDown
                       : c.drop == kBeforeAnswer ? api::kOrderAnswerUnknown
                                                 : 900;
        hub.onOrderPlaced(*placed);
        ASSERT_EQ(progress.size(), c.window ? 1u : 0u);
        if (c.window) {
            EXPECT_TRUE(progress[0]->sent);  // never "Order failed."
            EXPECT_EQ(progress[0]->statuses, c.atOnce.empty()
                                                 ? std::vector<std::wstring>{}
                                                 : std::vector<std::wstring>{c.atOnce});
        }
        // An unknown outcome asks the books at once: the link may be up (a call timed out).
        EXPECT_EQ(agent->CountCalls(L"recoverOrders"), c.drop == kBeforeAnswer ? 1 : 0);

        Records listed;
        if (c.books == kHoldIt) listed = {record(L"900")};
        if (c.books == kHoldOnlyAnEarlierLookAlike) listed = {record(L"800")};
        if (c.books == kHoldTwoNewLookAlikes) listed = {record(L"900"), record(L"901")};
        agent->orderLists[{true, 1}] = listed;
        // An unanswered recovery settles nothing.
        hub.onOrderRecovery(false);
        if (c.window) {
            EXPECT_EQ(progress[0]->destroyed, 0);
            EXPECT_EQ(progress[0]->statuses.size(), c.atOnce.empty() ? 0u : 1u);
            progress[0]->endsOnAny = c.drop == kAfterAnswer;
        }
        hub.onOrderRecovery(true);
        // The gateway may still book a request whose call timed out: a recovery that misses it
        // within the grace says nothing yet; the first one past it is final.
        if (c.window && c.settled == notReached) {
            EXPECT_EQ(progress[0]->destroyed, 0);
            for (const std::wstring& status : progress[0]->statuses) EXPECT_NE(status, notReached);
        }
        clock.ms += kLateAnswerGraceMs;
        hub.onOrderRecovery(true);
        RunQueuedBoxes();
        if (c.window) {
            EXPECT_EQ(progress[0]->destroyed, c.closes ? 1 : 0);
            if (!c.settled.empty()) {
                ASSERT_FALSE(progress[0]->statuses.empty());
                EXPECT_EQ(progress[0]->statuses.back(), c.settled);
            }
            for (const std::wstring& status : progress[0]->statuses) EXPECT_NE(status, failed);
            hub.closeProgressWindow(progress[0]->handle);
        }
        EXPECT_EQ(messages.presenter.shown,
                  c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box});
    }
}

// ---- the quote lists, the "+" button and the navigator

// A fired automatic OCO rule leaves the F.Keys page's automatic list at once: the windows that
// list the rules hear which list changed, the automatic one, not only the OCO list.
TEST_F(Hub, AFiredAutomaticRuleTellsTheAutomaticListChanged) {
    StubWindow page{router};
    executor.subscribe(page.handle(), kEventOrderRulesChanged);
    auto rule = std::make_shared<OCOAutoContractEntry>();
    rule->Contract = L"HSIZ4";
    rule->Account = L"ACC1";
    rule->CompareOperationForOCO = 1;  // the last price at or above 25000
    rule->CompareLimitPrice = 25000;
    rule->Side = 1;
    rule->Quantity = 1;
    controller.addOCOAutoContractEntry(rule);
    FakeUpdate update;
    auto price = std::make_shared<FakePrice>();
    price->code = L"HSIZ4";
    price->last = 25000;
    update.prices[price->code] = price;
    hub.onPriceUpdate(update);
    OrderRuleStore::OCOAutoContractEntries left;
    controller.getOCOAutoContractEntries(left);
    EXPECT_TRUE(left.empty());
    router.processPending();
    std::vector<WParam> lists;
    for (const ReceivedMessage& m : page.Received())
        if (m.message == WM_VEXA_ORDER_RULES_CHANGED) lists.push_back(m.wParam);
    EXPECT_NE(std::find(lists.begin(), lists.end(), kOrderRulesAutoOCO), lists.end());
    RunQueuedBoxes();  // its order could not be sent here (no order service): told
}

TEST_F(Hub, OnlyAPriceCellOfTheDepthListBecomesTheOrderPrice) {
    struct Case {
        int listId, row, col;
        bool notice;
        int choice;
    };
    const Case cases[] = {
        {kDepthListId, 0, 0, true, 0},  {kDepthListId, 0, 4, true, 0},
        {kDepthListId, 0, 5, true, 1},  {kDepthListId, 0, 9, true, 1},
        {kDepthListId, 1, 5, false, 0}, {kInfoListId, 0, 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listId << " " << c.row << " " << c.col);
        mainView.Clear();
        hub.listCallback().OnCellSelected(c.listId, c.row, c.col, 0, L"23456");
        if (!c.notice) {
            EXPECT_EQ(mainView.Count(WM_VEXA_MAIN_SELECT_CONTRACT_PRICE), 0u);
            continue;
        }
        const auto received = mainView.Received();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].message, WM_VEXA_MAIN_SELECT_CONTRACT_PRICE);
        EXPECT_EQ(received[0].text, L"23456");
        EXPECT_EQ(received[0].lParam, c.choice);
    }
}

TEST_F(Hub, ThePlusButtonShowsADepthWindowAndTheSwitchesReachTheDepthDescriptor) {
    Made<FakeDepth> depths;
    controller.popups().makers().priceDepth5 = std::ref(depths);
    hub.getAddMoreCallback()->OnClicked(nullptr);
    ASSERT_EQ(depths.windows.size(), 1u);
    EXPECT_EQ(depths.windows[0]->lastShow(), kSwShowNormal);
    EXPECT_EQ(depths.windows[0]->onTop, 1);

    auto depth = std::make_unique<RecordingDescriptor>();
    RecordingDescriptor& recorded = *depth;
    hub.setMarkColumns(true);  // no descriptor yet: nothing to tell
    hub.adoptDescriptors(std::make_unique<ListCallbackHandler>(), std::move(depth));
    hub.setMarkColumns(true);
    hub.setUseOwnFont(false);
    EXPECT_EQ(recorded.highlight, std::vector<bool>{true});
    EXPECT_EQ(recorded.ownFont, std::vector<bool>{false});
    EXPECT_EQ(hub.getDepthDescriptor(), &recorded);
}

TEST_F(Hub, TheNavigatorToggleSwapsTheButtonPictureAndShowsOrHidesIt) {
    Made<FakeNavigator> navigators;
    controller.popups().makers().navigator = std::ref(navigators);
    EXPECT_EQ(hub.toggleNavigator(), kBitmapNavigatorShown);
    ASSERT_EQ(navigators.windows.size(), 1u);
    EXPECT_EQ(navigators.windows[0]->lastShow(), kSwShowNormal);
    EXPECT_TRUE(controller.popups().isNavigatorShown());
    EXPECT_EQ(hub.toggleNavigator(), kBitmapNavigatorHidden);
    EXPECT_EQ(navigators.windows[0]->lastShow(), kSwHide);
    EXPECT_FALSE(controller.popups().isNavigatorShown());
}

// Every list descriptor starts from these answers.
TEST(ListCallbackDefaults, EveryOperationHasItsDefaultAnswer) {
    ListCallbackHandler handler;
    EXPECT_EQ(handler.GetRowBkColor(3, 0), 0x00FFFFFFu);
    EXPECT_EQ(handler.GetSelectedRowBkColor(3, 0), 0x00FF0000u);
    EXPECT_EQ(handler.GetCellTextColor(3, 1, 0), 0u);
    EXPECT_EQ(handler.GetHeaderTextColor(1), 0u);
    EXPECT_EQ(handler.GetHeaderTextFormat(1, 0x25), 0x25);
    EXPECT_EQ(handler.GetCellTextFormat(3, 1, 0, 0x24), 0x24);
    EXPECT_EQ(handler.GetCurrentCellBkColor(3, 1, 0), 0x00FF0000u);
    EXPECT_EQ(handler.GetCellBkColor(3, 1, 0), 0x00FFFFFFu);
    EXPECT_EQ(handler.GetHotCellBkColor(3, 1, 0), 0x00FEDFA0u);
    std::wstring accepted;
    EXPECT_TRUE(handler.OnCellEdited(3, 1, 0, L"typed", accepted));
    EXPECT_EQ(accepted, L"typed");
    std::list<std::wstring> choices;
    EXPECT_FALSE(handler.GetComboItems(3, 1, 0, choices));
    FontSpec font;
    EXPECT_FALSE(handler.GetRowFont(3, font));
}

}  // namespace
}  // namespace vexa_test
