// The notification processor: every notification type reaches its one operation of the host's
// sink, in push order, on the queue's one thread; a slow or throwing host loses nothing.

#include "api/reference/messaging/NotifyProcessor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "api/entities/ResultImpl.h"
#include "tests/api/reference/messaging/RecordingHost.h"

namespace {

namespace api = dorvane::vexa::api;
namespace entity = dorvane::vexa::api::entity;
namespace frontend = dorvane::vexa::frontend;
using vexa_test::RecordingHost;

// Interface comes first so that a caller names it and Impl is deduced. In the calls below the
// source pointer is a temporary that lives to the end of the full expression, so the object still
// exists while the new pointer is built from Get().
template <typename Interface, typename Impl>
qmx::ZqSharedPtrT<Interface> As(const qmx::ZqSharedPtrT<Impl>& impl) {
    return qmx::ZqSharedPtrT<Interface>(impl.Get());
}

// One message of each type 0 to 20, in type order, with a payload that names its type.
std::vector<std::shared_ptr<entity::NotifyMessage>> OneOfEachType() {
    using M = entity::NotifyMessage;
    // The position in this vector must equal the message type, because event i is compared with
    // row i of kByType. A message added here needs its row at the same index.
    std::vector<std::shared_ptr<M>> m;
    // The two flags differ so that a swap would show: 01 is expected, and 10 would mean they
    // changed places.
    m.push_back(std::make_shared<M>(std::make_shared<entity::GatewayStateMessage>(false, true)));
    m.push_back(std::make_shared<M>(entity::kNotifyMessagingState, true));
    // The stage is 3 although this is type 2, so the expected text can come only from the payload.
    m.push_back(std::make_shared<M>(entity::LoadProgressTag{}, 3));
    m.push_back(std::make_shared<M>(
        std::make_shared<entity::UserLoginResultMessage>(L"OPENIE", L"https://example.test")));
    m.push_back(std::make_shared<M>(std::make_shared<entity::PasswordChangeResultMessage>(
        L"CHANGED", L"Change password successfully")));
    m.push_back(std::make_shared<M>(As<frontend::MarketDataPriceUpdateResult>(
        frontend::MarketDataPriceUpdateResultImpl::Create())));
    // Types 6 and 7 carry no payload: the type alone decides the bool that onOrderListReady gets.
    m.push_back(std::make_shared<M>(entity::kNotifyLocalOrdersReady));
    m.push_back(std::make_shared<M>(entity::kNotifyForeignOrdersReady));
    // The reply is present and only its two orders are null, so the call is still expected. A
    // missing reply makes no call, as a later test checks.
    m.push_back(std::make_shared<M>(
        entity::kNotifyOrderReply,
        std::make_shared<entity::OrderReplyMessage>(qmx::ZqSharedPtrT<api::IOrderDetail>(),
                                                    qmx::ZqSharedPtrT<api::IOrderDetail>())));
    // The 9 does not show in the expected text, because the host describes this result by count(),
    // which is 0 here.
    m.push_back(std::make_shared<M>(As<frontend::PositionQueryResult>(
        frontend::PositionQueryResultImpl::Create(true, false, L"ACC", 9))));
    m.push_back(std::make_shared<M>(As<frontend::BalanceQueryResult>(
        frontend::BalanceQueryResultImpl::Create(true, L"ACC", 0.0, 0, 10))));
    m.push_back(std::make_shared<M>(std::make_shared<entity::OrderPlacedMessage>(
        qmx::ZqSharedPtrT<api::ISingleOrder>(), true, std::uint8_t{1}, false, 11)));
    m.push_back(std::make_shared<M>(std::make_shared<entity::SMSSendResultMessage>(
        L"sms12", qmx::ZqSharedPtrT<api::IOrderDetail>(), true)));
    m.push_back(
        std::make_shared<M>(std::make_shared<entity::RollTradeInfoQueryResultMessage>(L"roll13")));
    m.push_back(std::make_shared<M>(frontend::PositionEvalResultImpl::Create(14, 1.5)));
    m.push_back(std::make_shared<M>(As<frontend::SGetAllBalance_MultiCurrResult>(
        frontend::SGetAllBalance_MultiCurrResultImpl::Create(L"ACC", 15))));
    m.push_back(std::make_shared<M>(As<frontend::GetSupervisorEquityResult>(
        frontend::GetSupervisorEquityResultImpl::Create(L"ACC", 16))));
    // The host records the cookie 17 and leaves out the zeroed time.
    m.push_back(
        std::make_shared<M>(frontend::QueryServerTimeResultImpl::Create(17, api::SYSTEMTIME{})));
    m.push_back(std::make_shared<M>(As<frontend::GetMarginCallList_WithNetOptValueResult>(
        frontend::GetMarginCallList_WithNetOptValueResultImpl::Create(18, true, 0))));
    m.push_back(std::make_shared<M>(As<frontend::StopOrderQueryResult>(
        frontend::StopOrderQueryResultImpl::Create(true, L"ACC", 19, 0))));
    m.push_back(std::make_shared<M>(entity::kNotifyOrderRecovery, false));
    return m;
}

// The members are plain literals so that the table can be constexpr. They are compared with
// std::string members, so contents are compared, not addresses.
struct Expected {
    const char* op;
    const char* text;
};

// Type i gives row i: the operation and the arguments the host saw.
constexpr Expected kByType[] = {
    {"onGatewayState", "01"},     // forced logout: online false, forced true
    {"onMessagingState", "1"},    //
    {"onLoadProgress", "3"},      //
    {"onLoginResult", "OPENIE"},  //
    {"onPasswordChangeResult", "CHANGED"},
    {"onPriceUpdate", "0"},            // a result without price detail is still delivered
    {"onOrderListReady", "1"},         // type 6: local
    {"onOrderListReady", "0"},         // type 7: foreign
    {"onOrderReply", "null <- null"},  //
    {"onPositionResult", "0"},         //
    {"onBalanceResult", "0"},          //
    {"onOrderPlaced", "11"},           //
    {"onSMSSendResult", "sms12"},      //
    {"onRollTradeInfo", "roll13"},     //
    {"onPositionEvalResult", "14"},    //
    {"onMultiCurrencyBalanceResult", "15"},
    {"onSupervisorEquityResult", "16"},
    {"onServerTimeResult", "17"},     //
    {"onMarginCallListResult", "0"},  //
    {"onStopOrderResult", "0"},       //
    {"onOrderRecovery", "0"},         // not answered
};

// Each member takes the address of the one before it, so the declaration order matters.
// Destruction runs in reverse: the queue goes first, then the processor it was given, then the
// host.
class NotifyProcessorTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test waits for events
    // from a queue that did not start.
    void SetUp() override { ASSERT_TRUE(queue.Start(0, false)); }
    void TearDown() override { queue.Stop(false); }

    RecordingHost host;
    api::NotifyProcessor processor{&host};
    api::NotifyQueue queue{&processor};
};

TEST_F(NotifyProcessorTest, EveryTypeReachesItsOperationInPushOrderOnOneThread) {
    const auto messages = OneOfEachType();
    // kByType has 21 rows, so this count must hold before the loop below uses an event's index to
    // pick a row.
    ASSERT_EQ(messages.size(), 21u);
    for (const auto& m : messages) ASSERT_TRUE(queue.Push(m));
    ASSERT_TRUE(host.WaitFor(21));
    const auto events = host.Events();
    // WaitFor is also met by more than 21 events, so the exact number is checked on the copy.
    ASSERT_EQ(events.size(), 21u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("type " + std::to_string(i));
        EXPECT_EQ(events[i].op, kByType[i].op);
        EXPECT_EQ(events[i].text, kByType[i].text);
        // Equality with the first event's thread proves one thread for all of them; the next check
        // proves that it is not the thread that pushed.
        EXPECT_EQ(events[i].thread, events[0].thread);
        EXPECT_NE(events[i].thread, std::this_thread::get_id());
    }
}

TEST_F(NotifyProcessorTest, GatewayFlagsPassAsTheyAre) {
    // Only the first element names std::pair; the other braces take their type from it.
    for (auto [online, forced] : {std::pair{true, false}, {false, false}, {false, true}}) {
        queue.Push(std::make_shared<entity::NotifyMessage>(
            std::make_shared<entity::GatewayStateMessage>(online, forced)));
    }
    ASSERT_TRUE(host.WaitFor(3));
    const auto events = host.Events();
    // Online is written before forced, so 10 means online and not forced.
    EXPECT_EQ(events[0].text, "10");
    EXPECT_EQ(events[1].text, "00");
    EXPECT_EQ(events[2].text, "01");
}

TEST_F(NotifyProcessorTest, UnknownTypesAndMissingPayloadsMakeNoCall) {
    // Type 6 needs no payload, so once the type is overwritten the bad type is the only thing
    // wrong with this message.
    auto outside = std::make_shared<entity::NotifyMessage>(entity::kNotifyLocalOrdersReady);
    outside->type = entity::kNotifyTypeCount;
    auto negative = std::make_shared<entity::NotifyMessage>(entity::kNotifyLocalOrdersReady);
    negative->type = -1;
    queue.Push(outside);
    queue.Push(negative);
    // The null pointer is typed so that it still selects the gateway state constructor: the
    // message exists and only its payload is missing.
    queue.Push(
        std::make_shared<entity::NotifyMessage>(std::shared_ptr<entity::GatewayStateMessage>()));
    queue.Push(std::make_shared<entity::NotifyMessage>(
        entity::kNotifyOrderReply, std::shared_ptr<entity::OrderReplyMessage>()));
    queue.Push(
        std::make_shared<entity::NotifyMessage>(std::shared_ptr<entity::UserLoginResultMessage>()));
    // Here the message itself is null. The thread must get past it to reach the marker.
    queue.Push(std::shared_ptr<entity::NotifyMessage>());
    // A marker behind them: once it arrives, everything before it has been handled.
    queue.Push(std::make_shared<entity::NotifyMessage>(entity::LoadProgressTag{}, 42));
    ASSERT_TRUE(host.WaitFor(1));
    const auto events = host.Events();
    ASSERT_EQ(events.size(), 1u);
    // A wrong call from one of the six earlier pushes could also end the wait with a single event,
    // so the operation is checked as well as the count.
    EXPECT_EQ(events[0].op, "onLoadProgress");
}

TEST_F(NotifyProcessorTest, SlowHostDelaysButLosesNothing) {
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool open = false;
    // The hook refers to locals of this test, so no call may still be inside it when the body
    // returns. An event is counted only after its hook has returned, so the wait for all 500
    // covers this.
    host.onCall = [&](const std::string&) {
        std::unique_lock<std::mutex> lock(gateMutex);
        // The predicate lets calls that come after the opening pass without a notification, and
        // sends a spurious wake-up back to waiting.
        gateOpened.wait(lock, [&] { return open; });
    };
    constexpr int kMessages = 500;
    // The gate opens only after this loop, so a Push that waited for the host would hang here.
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_TRUE(
            queue.Push(std::make_shared<entity::NotifyMessage>(entity::LoadProgressTag{}, i)));
    }
    EXPECT_EQ(host.Count(), 0u);  // the host holds the first call
    {
        // Setting the flag under the mutex keeps the change from falling between the waiter's
        // check and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gateOpened.notify_all();
    ASSERT_TRUE(host.WaitFor(kMessages));
    const auto events = host.Events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kMessages));
    // Text i at index i rules out loss, repetition and reordering together.
    for (int i = 0; i < kMessages; ++i) EXPECT_EQ(events[i].text, std::to_string(i));
}

TEST_F(NotifyProcessorTest, HostThatThrowsDoesNotStopLaterEvents) {
    host.onCall = [](const std::string& op) {
        // The hook throws before the host records anything, so the failed call leaves no event and
        // the wait for one event is met by the second message.
        if (op == "onMessagingState") throw std::runtime_error("host failed");
    };
    queue.Push(std::make_shared<entity::NotifyMessage>(entity::kNotifyMessagingState, false));
    queue.Push(std::make_shared<entity::NotifyMessage>(entity::kNotifyForeignOrdersReady));
    ASSERT_TRUE(host.WaitFor(1));
    const auto events = host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].op, "onOrderListReady");
    EXPECT_EQ(events[0].text, "0");
}

// The host's interface keeps its operations in the order the GUI's side relies on.
TEST(AgentEventTest, OperationsAreInTheAgreedSlotOrder) {
    // Slot order is observable as the order of the virtual table; compare member pointers'
    // table offsets through their representation (Itanium ABI: offset + 1).
    auto slot = [](auto member) {
        // For a virtual function the first word holds the byte offset in the table plus 1. With
        // 8-byte pointers slot 7 is stored as 57, and (57 - 1) / 8 gives 7.
        std::ptrdiff_t raw = 0;
        // A member pointer is wider than one word here, so only its leading bytes are copied; no
        // cast to an integer exists for it.
        std::memcpy(&raw, &member, sizeof(raw));
        return (raw - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
    };
    using E = api::AgentEvent;
    // Slot 0 also shows that no other virtual member precedes this one; a virtual destructor
    // declared first would take two slots and shift the rest.
    EXPECT_EQ(slot(&E::onGatewayState), 0);
    EXPECT_EQ(slot(&E::onMessagingState), 1);
    EXPECT_EQ(slot(&E::onLoadProgress), 2);
    EXPECT_EQ(slot(&E::onLoginResult), 3);
    EXPECT_EQ(slot(&E::onPasswordChangeResult), 4);
    EXPECT_EQ(slot(&E::onPriceUpdate), 5);
    EXPECT_EQ(slot(&E::onOrderListReady), 6);
    // Slots do not follow the message types: types 6 and 7 share slot 6, so the order reply is
    // type 8 but slot 7.
    EXPECT_EQ(slot(&E::onOrderReply), 7);
    EXPECT_EQ(slot(&E::onOrderPlaced), 8);
    EXPECT_EQ(slot(&E::onPositionResult), 9);
    EXPECT_EQ(slot(&E::onBalanceResult), 10);
    EXPECT_EQ(slot(&E::onSMSSendResult), 11);
    EXPECT_EQ(slot(&E::onRollTradeInfo), 12);
    EXPECT_EQ(slot(&E::onPositionEvalResult), 13);
    EXPECT_EQ(slot(&E::onMultiCurrencyBalanceResult), 14);
    EXPECT_EQ(slot(&E::onSupervisorEquityResult), 15);
    EXPECT_EQ(slot(&E::onServerTimeResult), 16);
    EXPECT_EQ(slot(&E::onMarginCallListResult), 17);
    EXPECT_EQ(slot(&E::onStopOrderResult), 18);
    EXPECT_EQ(slot(&E::onOrderRecovery), 19);
    // No row of kByType leads to this operation. RecordingHost does not override it and can still
    // be created, so it is not pure virtual.
    EXPECT_EQ(slot(&E::onReloginRefused), 20);
}

}  // namespace
