// Dispatch, gateway state and the results of requests made while the link is down.
#include <gtest/gtest.h>

#include "tests/api/session/SessionTestSupport.h"

namespace dorvane::vexa::api::test {
namespace {

using Strings = std::vector<std::string>;
using Message = std::shared_ptr<SessionMessage>;

// Builds the order that the sms, approve and reject records carry. The reference is derived from
// the number, so 123 gives R123, and the contract is local to match the HSIZ6 code in the record.
qmx::ZqSharedPtrT<IOrderDetail> MakeOrderDetail(const std::wstring& number) {
    auto record = std::make_shared<entity::OrderInfo>();
    record->orderNo = number;
    record->referenceNo = L"R" + number;
    record->contractCode = L"HSIZ6";
    record->account = L"ACC1";
    record->inputBy = L"DEALER";
    record->side = 1;
    record->quantity = 3;
    record->executedPrice = 23000.5;
    return frontend::OrderDetailImpl::Create(record, MakeContract(L"HSIZ6", 'F', true));
}

// One record of every type that has a payload, as the agent would post it.
struct Request {
    // Doubles as the key into firstCalls in the link-up test, so a new or renamed request needs
    // its entry there as well.
    const char* name;
    // A factory and not a ready record: the record is built when a test dispatches it, so the two
    // tests that walk the list do not share one.
    std::function<Message()> make;
    // The exact lines the host must receive, in order, with the link down. An empty list means
    // that the request ends without an event.
    Strings linkDownEvents;
};

// Order matters to the link-up test, which sends the whole list through one session: logout stands
// after the requests meant to find a user logged in, and only the unknown type follows it.
std::vector<Request> AllRequests() {
    using Msg = SessionMessage;
    auto order = [] {
        auto single = frontend::SingleOrderImpl::Create(MakeContract(L"HSIZ6", 'F', true));
        single->setAction(2);
        return single;
    };
    return {
        {"password",
         [] {
             return std::make_shared<Msg>(std::make_shared<Msg::UserChangePasswordRequest>(
                 L"U", L"", L"old", L"new", false));
         },
         {}},
        {"recover with fetch", [] { return std::make_shared<Msg>(Msg::kRecoverOrders, 1); }, {}},
        // The failure says the link was down, and goes where a stop order's result goes.
        {"stop order while down",
         [&] {
             return std::make_shared<Msg>(std::make_shared<Msg::UserPlaceOrderRequest>(order(), 2));
         },
         {"placed 0|2|1|-2147483648"}},
        // Each part asked for fails, as an unanswered query does: a window keeps what it shows.
        {"assets",
         [] {
             // Cookie 5, the last argument, comes back in each line, followed by success 0 and a
             // count of 0. Positions come before balances, in step with the calls expected when
             // the link is up.
             return std::make_shared<Msg>(
                 std::make_shared<Msg::AssetsQueryRequest>(L"ACC1", true, true, true, true, 5));
         },
         {"positions ACC1|5|0|0", "positions ACC1|5|0|0", "balances ACC1|5|0|0"}},
        {"foreign assets",
         [] {
             // Here balances come first and positions follow twice, again the order of the link-up
             // calls. Both cases compare whole lists, so swapping the parts in the handler fails
             // the test.
             return std::make_shared<Msg>(
                 std::make_shared<Msg::AssetsQueryRequest>(L"FACC1", false, true, true, false, 7));
         },
         {"balances FACC1|7|0|0", "positions FACC1|7|0|0", "positions FACC1|7|0|0"}},
        {"quote",
         [] {
             return std::make_shared<Msg>(
                 std::make_shared<Msg::ContractPriceQuoteRequest>(L"HSIZ6"));
         },
         {}},
        {"sms",
         [] {
             return std::make_shared<Msg>(
                 std::make_shared<Msg::SMSSendRequest>(L"5551234", MakeOrderDetail(L"123")));
         },
         {"sms 5551234|0"}},
        {"roll trade",
         [] { return std::make_shared<Msg>(Msg::kRollTradeInfo, std::wstring(L"R1")); },
         {}},
        {"position eval",
         [] {
             // The parameter list is a null pointer, yet the result still carries cookie 77, with
             // a margin of 0.
             return std::make_shared<Msg>(std::make_shared<Msg::PositionEvalRequest>(
                 qmx::ZqSharedPtrT<IPositionEvalParamList>(), 77));
         },
         {"eval 77|0"}},
        {"supervisor",
         [] {
             // This record expects no event here and no library call in the link-up test either.
             return std::make_shared<Msg>(std::make_shared<Msg::SupervisorLimitQueryRequest>(
                 L"HSIZ6", false, L"ACC1", L"REF", 6));
         },
         {}},
        {"approve",
         [] {
             // Approval and rejection share one payload type, so the payload cannot tell them
             // apart and the record type has to be passed explicitly.
             return std::make_shared<Msg>(Msg::kApproveOrder,
                                          std::make_shared<Msg::ApproveOrderRequest>(
                                              L"v", L"ok", L"d", MakeOrderDetail(L"123"), L"0"));
         },
         {}},
        {"reject",
         [] {
             return std::make_shared<Msg>(Msg::kRejectOrder,
                                          std::make_shared<Msg::ApproveOrderRequest>(
                                              L"v", L"no", L"d", MakeOrderDetail(L"123"), L"0"));
         },
         {}},
        {"server time",
         [] { return std::make_shared<Msg>(Msg::kServerTime, 42); },
         {"time 42|none"}},
        {"margin calls",
         [] {
             return std::make_shared<Msg>(
                 std::make_shared<Msg::MarginCallListRequest>(true, false, false, true, 9));
         },
         {"margincalls 9|0|0"}},
        {"margin call sms",
         [] {
             return std::make_shared<Msg>(
                 std::make_shared<Msg::SMSMargingCallSendRequest>(L"555", L"ACC1", L"1000"));
         },
         {}},
        {"margin call remark",
         [] {
             return std::make_shared<Msg>(std::make_shared<Msg::InputMarginCallRemarkRequest>(
                 L"ACC1", true, false, L"phone", L"remark", 1.5));
         },
         {}},
        {"stop order query",
         [] {
             // This line puts the cookie before the account text, the reverse of the positions and
             // balances lines: 8|ACC1 here, ACC1|5 there.
             return std::make_shared<Msg>(
                 std::make_shared<Msg::StopOrderQueryRequest>(true, false, L"ACC1", 8));
         },
         {"stoporders 8|ACC1|0|0"}},
        {"logout", [] { return std::make_shared<Msg>(Msg::kLogout); }, {}},
        {"unknown type", [] { return std::make_shared<Msg>(Msg::kLogout + 100); }, {}},
    };
}

class SessionManagerTest : public SessionFixture {};

// The fixture binds the library but does not connect, so the link is down from the start. Events()
// and Calls() both empty what they read, which lets each request be judged by itself in one loop.
TEST_F(SessionManagerTest, WhileTheLinkIsDownNothingReachesTheClientLibrary) {
    for (const Request& request : AllRequests()) {
        Dispatch(request.make());
        EXPECT_EQ(Events(), request.linkDownEvents) << request.name;
        EXPECT_EQ(Calls(), Strings{}) << request.name;
    }
}

// Sends the same records through a connected, logged-in session. The answers scripted by Connect()
// and LogIn() stay in force after each reading of the calls, so the password request's own
// CheckLogin gets the accepted answer again.
TEST_F(SessionManagerTest, WhileTheLinkIsUpEveryRequestReachesItsHandler) {
    Connect();
    LogIn();
    // Holds the complete list of calls for each request, since the comparison is for equality. An
    // empty list means the request makes no library call, and a name without an entry makes at()
    // throw.
    const std::map<std::string, Strings> firstCalls = {
        {"password", {"CheckLogin", "TwoFA_CheckUserExist", "ChangePwd"}},
        {"recover with fetch", {"FFAllOrder_By_UserId", "RecoverOrders_VEXA_AHFT"}},
        {"stop order while down", {"InputStopOrder_MultiCurr_AHFT"}},
        {"assets", {"GetAvgPrice", "GetAvgPrice", "GetAllBalance_MultiCurr"}},
        {"foreign assets",
         {"FFGetAllowance", "FFGetEquity", "FFGetOpenPosition_WithLME",
          "FFGetOpenPosition_WithLME"}},
        {"quote", {"QuoteRequest"}},
        {"sms", {"SMSNotify"}},
        {"roll trade", {"RollTradeInfo"}},
        {"position eval", {}},
        {"supervisor", {}},
        {"approve", {"LogData", "ApproveOrder_WIthLimit", "WriteApproveLog"}},
        {"reject", {"LogData", "RejectOrder_WithLimit", "WriteApproveLog"}},
        {"server time", {"GetServerTime"}},
        {"margin calls", {"GetMarginCallList_WithNetOptValue"}},
        {"margin call sms", {"SMSMarginCall"}},
        {"margin call remark", {"InputMarginCallRemark"}},
        {"stop order query", {"RecoverStopOrders_AHFT"}},
        {"logout", {}},
        {"unknown type", {}},
    };
    for (const Request& request : AllRequests()) {
        Dispatch(request.make());
        // Drops the result lines, as only the calls are compared here.
        Events();
        EXPECT_EQ(CallNames(), firstCalls.at(request.name)) << request.name;
    }
    EXPECT_FALSE(m_session->loggedIn());  // the logout record
}

// The record carries 0 where AllRequests() uses 1, and the same two calls are expected in the same
// order, foreign orders before local ones.
TEST_F(SessionManagerTest, RecoveryWithoutFetchAnnouncesTheListsFirst) {
    Connect();
    LogIn();
    Script("FFAllOrder_By_UserId", "");
    Dispatch(std::make_shared<SessionMessage>(SessionMessage::kRecoverOrders, 0));
    EXPECT_EQ(CallNames(), (Strings{"FFAllOrder_By_UserId", "RecoverOrders_VEXA_AHFT"}));
}

// One local order in the "~:~" recovery form (19 fields) and one foreign order (23 fields).
std::string LocalRecoveryText(const std::string& number) {
    // The order number fills fields 1 and 12, and field 15 is the user that LogIn() uses by
    // default. The text ends with a separator after the 19th field, so keep the empty fields when
    // editing it.
    return number + "~:~ACC1~:~HSIZ6~:~09:15:00~:~1~:~20000~:~2~:~0~:~~:~OS~:~AE1~:~" + number +
           "~:~~:~~:~ABCDEFGHIJKL~:~~:~1~:~ok~:~0~:~";
}
std::string ForeignRecoveryText(const std::string& number) {
    // Here the number fills fields 1 and 2 and the user stands in field 20, so the two texts
    // cannot stand in for each other.
    return number + "~:~" + number +
           "~:~FACC1~:~~:~~:~0~:~0~:~CLZ26~:~OS~:~0~:~1~:~0~:~71.5~:~~:~2~:~~:~~:~21:00:00~:~"
           "msg~:~ABCDEFGHIJKL~:~~:~AE2~:~0~:~";
}

// The client library answers "" on a time-out or a lost link as well as when there is nothing:
// an empty recovery answer never blanks the order lists, in the data load or in a recovery.
TEST_F(SessionManagerTest, AnEmptyRecoveryAnswerLeavesTheOrderBooksAsTheyWere) {
    Connect();
    LogIn();
    // Registers the two contracts that the recovery texts name, HSIZ6 and CLZ26, before orders for
    // them arrive.
    m_store.onLocalContract({L"HSIZ6", 20000.0, 0.0});
    m_store.onForeignFuture({L"NYMEX", L"CLZ26"});
    // Writes the seven lists as one string of kind:key items, each followed by a blank. Local
    // order L1 under kind 2 and foreign order F1 under kind 6 give "2:L1 6:F1 ", trailing blank
    // included.
    auto lists = [this] {
        std::string out;
        for (int kind = 1; kind <= 7; ++kind) {
            for (const auto& entry : m_assets->listSnapshot(kind)) {
                out += std::to_string(kind) + ":" + ::vexa::platform::WideToUtf8(entry.first) + " ";
            }
        }
        return out;
    };
    auto recover = [this] {
        Dispatch(std::make_shared<SessionMessage>(SessionMessage::kRecoverOrders, 1));
    };
    // A second login of the user already logged in. It reaches the data load because the accepted
    // login answers from LogIn() are still scripted.
    auto load = [this] {
        Dispatch(
            std::make_shared<SessionMessage>(std::make_shared<SessionMessage::UserLoginRequest>(
                L"ABCDEFGHIJKL", L"secret", L"SG", L"10.0.0.9:1883", false)));
    };
    // Counts over the whole log, which is not cleared between cases, so the expected numbers add
    // up: two empty answers take the count from 0 to 2, one more makes it 3.
    auto keptLines = [this] {
        int kept = 0;
        for (const std::string& line : m_log.Lines()) {
            if (line.find("order book kept") != std::string::npos) ++kept;
        }
        return kept;
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string foreign, local;
        std::string lists;
        Strings orderEvents;
        int keptLines;  // log lines saying a book was kept, so far
    };
    // The cases share one session and each starts from the lists the one before it left, so they
    // cannot be reordered or run alone. In "foreign empty", L2 replaces L1 under kind 2 while F1
    // stays under kind 6, only the local list is announced, and the count goes from 2 to 3.
    const Case cases[] = {
        {"recovery with orders",
         recover,
         ForeignRecoveryText("F1"),
         LocalRecoveryText("L1"),
         "2:L1 6:F1 ",
         {"orders 0", "orders 1"},
         0},
        {"both answers empty", recover, "", "", "2:L1 6:F1 ", {}, 2},
        {"foreign empty", recover, "", LocalRecoveryText("L2"), "2:L2 6:F1 ", {"orders 1"}, 3},
        {"local empty", recover, ForeignRecoveryText("F2"), "", "2:L2 6:F2 ", {"orders 0"}, 4},
        {"data load, both empty", load, "", "", "2:L2 6:F2 ", {}, 6},
        {"data load with orders",
         load,
         ForeignRecoveryText("F3"),
         LocalRecoveryText("L3"),
         "2:L3 6:F3 ",
         {"orders 0", "orders 1"},
         6},
    };
    for (const Case& c : cases) {
        // Both answers must be in place before the run, because one recovery or load asks for
        // both.
        Script("FFAllOrder_By_UserId", c.foreign);
        Script("RecoverOrders_VEXA_AHFT", c.local);
        c.run();
        EXPECT_EQ(lists(), c.lists) << c.name;
        Strings orderEvents;
        for (const std::string& event : Events()) {
            if (event.rfind("orders ", 0) == 0) orderEvents.push_back(event);
        }
        EXPECT_EQ(orderEvents, c.orderEvents) << c.name;
        EXPECT_EQ(keptLines(), c.keptLines) << c.name;
    }
}

TEST_F(SessionManagerTest, GatewayStateReachesTheHostAsNotificationZero) {
    Script("CInitConnectSession2", "SESSION-9");
    Script("GetVEXALocationInfo_QMX", "1~:~HK~:~Hong Kong~:~HK~:~HK~:~127.0.0.1:1883~:~X~:~");
    m_session->stateHandler()->OnConnected();
    // The state handler works through a queue of its own, so the events may not be posted yet when
    // OnConnected() returns. Draining the notification queue alone would not wait for them.
    ASSERT_TRUE(m_host.WaitFor(2));  // the state, then the progress step
    EXPECT_EQ(Events(), (Strings{"state 1|0", "progress 0"}));
    EXPECT_TRUE(m_session->connected());
    EXPECT_EQ(m_session->sessionId(), "SESSION-9");
    EXPECT_EQ(CallNames(), (Strings{"CInitConnectSession2", "GetVEXALocationInfo_QMX"}));
    bool logged = false;
    for (const std::string& line : m_log.Lines()) {
        if (line.find("connect session ID") == std::string::npos) continue;
        // Records that the line was found at all; without this flag the two checks below would
        // pass when nothing was logged.
        logged = true;
        EXPECT_EQ(line.find("SESSION-9"), std::string::npos) << line;  // a session key
        EXPECT_NE(line.find("***"), std::string::npos) << line;
    }
    EXPECT_TRUE(logged);

    // A forced logout reads as offline and forced, 0|1. It also clears the session id and makes no
    // library call.
    m_session->stateHandler()->OnForcedLogout();
    ASSERT_TRUE(m_host.WaitFor(1));
    EXPECT_EQ(Events(), Strings{"state 0|1"});
    EXPECT_FALSE(m_session->connected());
    EXPECT_EQ(m_session->sessionId(), "");
    EXPECT_EQ(Calls(), Strings{});

    // A reconnect without a session id fetches no locations and posts no progress.
    Script("CInitConnectSession2", "");
    m_session->stateHandler()->OnConnected();
    ASSERT_TRUE(m_host.WaitFor(1));
    // The state line arrives before the rest of the change is done. Checking straight after the
    // wait could miss a late progress step or location call, so the queue is stopped first.
    m_session->stopStateQueue();  // lets the change in hand finish
    EXPECT_EQ(Events(), Strings{"state 1|0"});
    EXPECT_TRUE(m_session->connected());
    EXPECT_EQ(CallNames(), Strings{"CInitConnectSession2"});
}

TEST_F(SessionManagerTest, ConnectionRecordOpensTheLinkAndSetsTheTopicFolder) {
    Script("InitWithEvent", "true");
    Dispatch(
        std::make_shared<SessionMessage>(std::make_shared<SessionMessage::ConnectionRequest>(0)));
    // Whole lines are compared here, arguments included, to show that the link is closed before it
    // is opened again.
    EXPECT_EQ(Calls(), (Strings{"CClose()", "InitWithEvent(|ptr)"}));
    EXPECT_EQ(m_folders, Strings{"\\RealTime\\FUTADVNET\\"});
    EXPECT_FALSE(m_session->connected());  // only the state notice changes it

    Script("InitWithEvent", "false");
    Dispatch(
        std::make_shared<SessionMessage>(std::make_shared<SessionMessage::ConnectionRequest>(1)));
    // A failed open must not set the folder: the size stays at the 1 left by the successful open
    // above, since m_folders is not cleared in between.
    EXPECT_EQ(m_folders.size(), 1u);
    EXPECT_EQ(Events(), Strings{});
}

TEST_F(SessionManagerTest, MissingClientLibraryFailsTheStart) {
    // Uses a session of its own, because SetUp() has already bound m_session to the fake library.
    SessionManager session(&m_boot, &m_log.logger, &m_store, m_notify, m_assets, {}, false);
    EXPECT_EQ(session.initialize(Beside(L"libVEXAClientMissing.so")), kBindingLoadFailed);
    EXPECT_EQ(session.stateHandler(), nullptr);
}

}  // namespace
}  // namespace dorvane::vexa::api::test
