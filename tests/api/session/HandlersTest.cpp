// Queries, approvals, SMS and margin calls: the exact calls and what reaches the host.
#include <gtest/gtest.h>

#include <atomic>

#include "api/entities/ValueListsImpl.h"
#include "platform/Clock.h"
#include "tests/api/session/SessionTestSupport.h"

namespace dorvane::vexa::api::test {
namespace {

using Strings = std::vector<std::string>;
using SM = SessionMessage;

// Builds the order that the approval and SMS tests send. The expected strings below depend on
// these values: the approval log prints order number and raw side (1 or 0), while the SMS uses the
// reference number, so 123 becomes R123, and a letter for the side, B for 1 and A for 0.
qmx::ZqSharedPtrT<IOrderDetail> OrderDetail(const std::wstring& number, std::uint32_t side) {
    auto record = std::make_shared<entity::OrderInfo>();
    record->orderNo = number;
    record->referenceNo = L"R" + number;
    record->contractCode = L"HSIZ6";
    record->account = L"ACC1";
    record->inputBy = L"DEALER";
    record->side = side;
    record->quantity = 3;
    record->executedPrice = 23000.5;
    return frontend::OrderDetailImpl::Create(record, MakeContract(L"HSIZ6", 'F', true));
}

// Wall time of the machine's, and a steady clock that moves `step` ms at every reading.
class SteppingClock final : public ::vexa::platform::Clock {
public:
    // Installs itself as the platform clock while it is constructed and keeps the one it
    // displaced. m_previous is declared last, so it is initialised last: step and start value are
    // already set when SetClock makes this object reachable.
    explicit SteppingClock(std::uint64_t step)
        : m_step(step), m_previous(::vexa::platform::SetClock(this)) {}
    // Puts the displaced clock back, so the object's scope bounds the time during which the code
    // under test sees stepped time.
    ~SteppingClock() override { ::vexa::platform::SetClock(m_previous); }
    // fetch_add returns the value before the addition: with a step of 3000 the readings are
    // 100000, 103000, 106000. Two successive readings therefore always differ by exactly one step,
    // and a step of 0 freezes the clock.
    std::uint64_t SteadyMilliseconds() override { return m_now.fetch_add(m_step); }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now();
    }

private:
    std::uint64_t m_step;
    std::atomic<std::uint64_t> m_now{100000};
    ::vexa::platform::Clock* m_previous;
};

// The tests share one way of checking: Dispatch runs a message, then Calls() gives the gateway
// calls and Events() what the host was told. Both hand over what gathered since they were last
// read, so an expectation lists new entries alone, and an unread entry shows up in the next
// comparison.
class HandlersTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        Connect();
        LogIn();
        // Three local contracts: a future, a December call and a December put.
        GatewayDecoderHub decoder;
        // The text holds three fields a contract, the code and two prices, and the lambda passes
        // what is decoded to the store. The position and supervisor tests rely on these three
        // codes being known there and on NOPE being absent.
        decoder.decode<entity::LocalContractSettlementPriceResponse>(
            164,
            std::wstring_view(
                L"HSIZ6~:~25630~:~25580~:~HSI25000L6~:~810~:~786~:~HSI25000X6~:~180~:~175~:~"),
            [this](const entity::LocalContractSettlementPriceResponse& r) {
                m_store.onLocalContract(r);
            });
    }
};

TEST_F(HandlersTest, ApproveAndReject) {
    // The scripted "true" is what turns the log entry below into Successful. RejectOrder_WithLimit
    // is left unscripted here, and its entry reads Failed.
    Script("ApproveOrder_WIthLimit", "true");
    Dispatch(std::make_shared<SM>(SM::kApproveOrder,
                                  std::make_shared<SM::ApproveOrderRequest>(
                                      L"v1", L"ok", L"data", OrderDetail(L"123", 1), L"500")));
    // The order matters: the request is logged first, then the order call goes out, and the
    // approval log comes last because it carries the outcome. The limit, 500, appears in that log
    // and not in the approval call itself.
    EXPECT_EQ(Calls(),
              (Strings{"LogData(Approval Order|ABCDEFGHIJKL|v1|data)",
                       "ApproveOrder_WIthLimit(123|Approved by ABCDEFGHIJKL - ok|ABCDEFGHIJKL)",
                       "WriteApproveLog(Approve|Successful|123|HSIZ6|1|3|ACC1|DEALER|500|"
                       "ABCDEFGHIJKL|ok)"}));
    Dispatch(std::make_shared<SM>(
        SM::kRejectOrder, std::make_shared<SM::ApproveOrderRequest>(L"v1", L"late", L"data",
                                                                    OrderDetail(L"124", 0), L"")));
    // The empty limit still takes its place in the log, as the empty field between DEALER and the
    // user name; without it the fields after it would shift.
    EXPECT_EQ(Calls(),
              (Strings{"LogData(Reject Order|ABCDEFGHIJKL|v1|data)",
                       "RejectOrder_WithLimit(124|Rejected by ABCDEFGHIJKL - late|ABCDEFGHIJKL)",
                       "WriteApproveLog(Reject|Failed|124|HSIZ6|0|3|ACC1|DEALER||"
                       "ABCDEFGHIJKL|late)"}));
    // Sent and never answered: the approval log is not told it failed (the books settle it).
    for (const char* call : {"ApproveOrder_WIthLimit", "RejectOrder_WithLimit"}) {
        Silent(call);
        // The first letter tells the two call names apart, so one loop body covers both message
        // kinds.
        const bool approve = call[0] == 'A';
        Dispatch(std::make_shared<SM>(approve ? SM::kApproveOrder : SM::kRejectOrder,
                                      std::make_shared<SM::ApproveOrderRequest>(
                                          L"v1", L"ok", L"d", OrderDetail(L"125", 1), L"")));
        const Strings calls = Calls();
        // Two calls means LogData and the order call, with no WriteApproveLog after them. The
        // assertion also guards the index below: with fewer calls, calls[1] would read past the
        // end.
        ASSERT_EQ(calls.size(), 2u) << call;
        EXPECT_EQ(calls[1].substr(0, calls[1].find('(')), call);
        // Ends the silence for this call, so the gateway answers it again in the rest of the test.
        Script(call, "true");
    }
    // An order number that is no number would approve another order: nothing is sent.
    for (const wchar_t* number : {L"12a", L"", L"abc"}) {
        // A parser that stops at the first non-digit would read 12a as 12 and the other two as 0.
        // The check has to come before everything else, since not even the LogData entry is
        // expected.
        Dispatch(std::make_shared<SM>(SM::kApproveOrder,
                                      std::make_shared<SM::ApproveOrderRequest>(
                                          L"v1", L"ok", L"d", OrderDetail(number, 1), L"")));
        EXPECT_EQ(Calls(), Strings{});
    }
    // Nothing was read from Events() until here, so this covers all the approvals and rejections
    // above: none of them tells the host anything.
    EXPECT_EQ(Events(), Strings{});
}

TEST_F(HandlersTest, SmsAndMarginCalls) {
    Script("SMSNotify", "true");
    Dispatch(std::make_shared<SM>(
        std::make_shared<SM::SMSSendRequest>(L"5551234", OrderDetail(L"123", 1))));
    // The price 23000.5 goes out with six decimals, and the phone number comes last. The event
    // then repeats the phone number with 1 for the answer "true"; the second round gives 0 for
    // "false".
    EXPECT_EQ(Calls(), Strings{"SMSNotify(R123|B|HSIZ6|23000.500000|3|ACC1|DEALER|5551234)"});
    EXPECT_EQ(Events(), Strings{"sms 5551234|1"});
    Script("SMSNotify", "false");
    Dispatch(std::make_shared<SM>(
        std::make_shared<SM::SMSSendRequest>(L"5551234", OrderDetail(L"123", 0))));
    EXPECT_EQ(Calls(), Strings{"SMSNotify(R123|A|HSIZ6|23000.500000|3|ACC1|DEALER|5551234)"});
    EXPECT_EQ(Events(), Strings{"sms 5551234|0"});

    // No answer fails; an empty answer is no margin call.
    Silent("GetMarginCallList_WithNetOptValue");
    // The event for this request reads cookie, answered, rows: 9|0|0 for the silent gateway,
    // against 10|1|0 for the empty answer. Scripting the call again after Silent is what makes it
    // answer.
    Dispatch(std::make_shared<SM>(
        std::make_shared<SM::MarginCallListRequest>(false, false, false, true, 9)));
    Script("GetMarginCallList_WithNetOptValue", "");
    Dispatch(std::make_shared<SM>(
        std::make_shared<SM::MarginCallListRequest>(true, true, true, false, 10)));
    // The two requests have opposite flags, yet the calls differ in one field, F against T; the 1
    // before it is the same in both.
    EXPECT_EQ(Calls(), (Strings{"GetMarginCallList_WithNetOptValue(ABCDEFGHIJKL|1|F|)",
                                "GetMarginCallList_WithNetOptValue(ABCDEFGHIJKL|1|T|)"}));
    EXPECT_EQ(Events(), (Strings{"margincalls 9|0|0", "margincalls 10|1|0"}));

    // The request takes phone, account and amount in that order, but the call sends account,
    // amount, phone. A mix-up of these strings would compile, so the expected text is what pins
    // the order.
    Dispatch(std::make_shared<SM>(
        std::make_shared<SM::SMSMargingCallSendRequest>(L"555", L"ACC1", L"1000")));
    Dispatch(std::make_shared<SM>(std::make_shared<SM::InputMarginCallRemarkRequest>(
        L"ACC1", true, false, L"phone", L"called", 1.5)));
    EXPECT_EQ(Calls(),
              (Strings{"SMSMarginCall(ACC1|1000|555|ABCDEFGHIJKL)",
                       "InputMarginCallRemark(ACC1|T|F|phone|called|1.500000|ABCDEFGHIJKL)"}));
    // Neither the margin call SMS nor the remark reports back to the host, unlike the order SMS
    // above.
    EXPECT_EQ(Events(), Strings{});
}

// Three positions go in and two come out. Each one sent takes four fields: the code, the two
// numbers as given, and the contract type, F for the future and P for the put. NOPE is dropped
// while the positions around it keep their order.
TEST_F(HandlersTest, PositionEvaluationLeavesUnknownContractsOut) {
    auto params = frontend::PositionEvalParamListImpl::Create();
    params->addPosition(L"HSIZ6", 2, 1);
    params->addPosition(L"NOPE", 1, 1);
    params->addPosition(L"HSI25000X6", 1, 0);
    Script("GetMarginByMarginCalculator", "1234.5");
    Dispatch(std::make_shared<SM>(std::make_shared<SM::PositionEvalRequest>(params, 77)));
    EXPECT_EQ(Calls(), Strings{"GetMarginByMarginCalculator(ABCDEFGHIJKL|HSIZ6~:~2~:~1~:~F~:~"
                               "HSI25000X6~:~1~:~0~:~P~:~)"});
    EXPECT_EQ(Events(), Strings{"eval 77|1234.5"});

    // With no known contract left there is nothing to ask, so no call is made. The host still gets
    // a result of 0 under cookie 78, and the asker is not left without an answer.
    auto unknown = frontend::PositionEvalParamListImpl::Create();
    unknown->addPosition(L"NOPE", 1, 1);
    Dispatch(std::make_shared<SM>(std::make_shared<SM::PositionEvalRequest>(unknown, 78)));
    EXPECT_EQ(Calls(), Strings{});
    EXPECT_EQ(Events(), Strings{"eval 78|0"});
}

TEST_F(HandlersTest, SupervisorLimitDelta) {
    struct Case {
        const wchar_t* contract;
        bool flag;
        Strings calls;
    };
    // The last field of the balance call depends on contract and flag together. For the future it
    // follows the flag (false gives 0, true gives 1); the call with false gives 1 and the put with
    // true gives 0. An unknown contract stops the query before either call.
    const Case cases[] = {
        {L"HSIZ6",
         false,
         {"SGetAllBalance_MultiCurr(ACC1|0)", "GetSupervisorEquity(ABCDEFGHIJKL)"}},
        {L"HSIZ6", true, {"SGetAllBalance_MultiCurr(ACC1|1)", "GetSupervisorEquity(ABCDEFGHIJKL)"}},
        {L"HSI25000L6",
         false,
         {"SGetAllBalance_MultiCurr(ACC1|1)", "GetSupervisorEquity(ABCDEFGHIJKL)"}},
        {L"HSI25000X6",
         true,
         {"SGetAllBalance_MultiCurr(ACC1|0)", "GetSupervisorEquity(ABCDEFGHIJKL)"}},
        {L"NOPE", true, {}},
    };
    for (const Case& c : cases) {
        Dispatch(std::make_shared<SM>(std::make_shared<SM::SupervisorLimitQueryRequest>(
            c.contract, c.flag, L"ACC1", L"REF", 6)));
        EXPECT_EQ(Calls(), c.calls);
    }
    EXPECT_EQ(Events(), Strings{});  // empty answers hold no record
}

// A query the gateway did not answer (time-out, lost link) gives a result that says it failed,
// with no rows, so a window keeps what it shows; an empty answer, or one without a complete
// record, is a real empty list.
TEST_F(HandlersTest, AssetsQueries) {
    // One complete record for each kind of answer, every field closed by the separator. The case
    // with incomplete records cuts three of them down to their first one or two fields.
    const std::string avgPrice = "HSIZ6~:~2~:~1~:~1~:~25000~:~25100~:~25000~:~100~:~";
    const std::string balance = "HKD~:~0~:~0~:~100000~:~0~:~100000~:~100000~:~0~:~~:~";
    const std::string allowance = "2500.5~:~3~:~";
    const std::string equity = "FF1~:~USD~:~100000~:~0~:~0~:~100000~:~0~:~0~:~";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> answers;
        // An event reads account, cookie, answered, rows. Positions come twice for each account
        // because they are fetched in two calls, and each call reports its own result.
        Strings events;
        Strings silent;
    };
    const Strings all = {"GetAvgPrice", "GetAllBalance_MultiCurr", "FFGetAllowance", "FFGetEquity",
                         "FFGetOpenPosition_WithLME"};
    // In the case with records, FFGetOpenPosition_WithLME keeps its empty answer, hence no foreign
    // position rows. In the last case the equity does arrive, but the foreign balances need the
    // allowance as well, so the result says failed; the positions do not depend on it and succeed.
    const Case cases[] = {
        {"no answers",
         {},
         {"balances ACC1|5|0|0", "positions ACC1|5|0|0", "positions ACC1|5|0|0",
          "balances FF1|6|0|0", "positions FF1|6|0|0", "positions FF1|6|0|0"},
         all},
        {"empty answers",
         {},
         {"balances ACC1|5|1|0", "positions ACC1|5|1|0", "positions ACC1|5|1|0",
          "balances FF1|6|1|0", "positions FF1|6|1|0", "positions FF1|6|1|0"},
         {}},
        {"answers with records",
         {{"GetAvgPrice", avgPrice},
          {"GetAllBalance_MultiCurr", balance},
          {"FFGetAllowance", allowance},
          {"FFGetEquity", equity}},
         {"balances ACC1|5|1|1", "positions ACC1|5|1|1", "positions ACC1|5|1|1",
          "balances FF1|6|1|1", "positions FF1|6|1|0", "positions FF1|6|1|0"},
         {}},
        {"answers without a complete record",
         {{"GetAvgPrice", "HSIZ6~:~2~:~"},
          {"GetAllBalance_MultiCurr", "HKD~:~"},
          {"FFGetAllowance", allowance},
          {"FFGetEquity", "FF1~:~USD~:~"},
          {"FFGetOpenPosition_WithLME", "CME~:~"}},
         {"balances ACC1|5|1|0", "positions ACC1|5|1|0", "positions ACC1|5|1|0",
          "balances FF1|6|1|0", "positions FF1|6|1|0", "positions FF1|6|1|0"},
         {}},
        {"foreign allowance unanswered",
         {{"FFGetEquity", equity}},
         {"balances ACC1|5|1|0", "positions ACC1|5|1|0", "positions ACC1|5|1|0",
          "balances FF1|6|0|0", "positions FF1|6|1|0", "positions FF1|6|1|0"},
         {"FFGetAllowance"}},
    };
    for (const Case& c : cases) {
        // The order of these three loops matters. Resetting all calls to an empty answer clears
        // what the previous case left, including its silence; then the case's own answers go in,
        // and Silent comes last so that it wins over the reset.
        for (const std::string& name : all) Script(name, "");
        for (const auto& [name, answer] : c.answers) Script(name, answer);
        for (const std::string& name : c.silent) Silent(name);
        // The flags after the account choose the book (true for the local one), then balances,
        // then positions. This request leaves positions out and the next leaves balances out, so
        // the calls of each part can be checked apart.
        Dispatch(std::make_shared<SM>(
            std::make_shared<SM::AssetsQueryRequest>(L"ACC1", true, true, false, true, 5)));
        EXPECT_EQ(Calls(), Strings{"GetAllBalance_MultiCurr(ACC1)"});
        Dispatch(std::make_shared<SM>(
            std::make_shared<SM::AssetsQueryRequest>(L"ACC1", true, false, true, true, 5)));
        EXPECT_EQ(Calls(), (Strings{"GetAvgPrice(ACC1|F)", "GetAvgPrice(ACC1|T)"}));
        Dispatch(std::make_shared<SM>(
            std::make_shared<SM::AssetsQueryRequest>(L"FF1", false, true, true, true, 6)));
        EXPECT_EQ(Calls(), (Strings{"FFGetAllowance(FF1)", "FFGetEquity(FF1)",
                                    "FFGetOpenPosition_WithLME(FF1|1)",
                                    "FFGetOpenPosition_WithLME(FF1|2)"}));
        EXPECT_EQ(Events(), c.events) << c.name;
    }
}

// Queries of one account asked while the first still waits in the queue (after a recovery every
// window that shows the account asks again) join it: the gateway is asked for each part once,
// and each asker hears the parts it asked for under its own cookie. Another account, the other
// book, or a query asked once the first has run goes on its own.
TEST_F(HandlersTest, QueriesOfOneAccountWaitingTogetherAskTheGatewayOnce) {
    for (const std::string name : {"GetAvgPrice", "GetAllBalance_MultiCurr", "FFGetAllowance",
                                   "FFGetEquity", "FFGetOpenPosition_WithLME"})
        Script(name, "");
    using Query = SM::AssetsQueryRequest;
    // The flag before the cookie decides whether the second positions call, GetAvgPrice with T, is
    // made. The page wants it and the ladder does not.
    const Query page(L"ACC1", true, true, true, true, 5);     // "Data,P/L"
    const Query ladder(L"ACC1", true, true, true, false, 7);  // the quick-trade ladder
    const Query approval(L"ACC1", true, false, true, false, 9);
    const Query other(L"ACC2", true, true, false, false, 5);
    const Query foreign(L"ACC1", false, true, false, false, 6);
    // False means that no waiting query could take this one in, so the caller has to send it; it
    // then waits for others to join. That is why ladder and approval, which get true, are not
    // dispatched in this round.
    EXPECT_FALSE(m_session->joinAssetsQuery(page));
    EXPECT_TRUE(m_session->joinAssetsQuery(ladder));
    EXPECT_TRUE(m_session->joinAssetsQuery(approval));
    EXPECT_FALSE(m_session->joinAssetsQuery(other));
    EXPECT_FALSE(m_session->joinAssetsQuery(foreign));

    Dispatch(std::make_shared<SM>(std::make_shared<Query>(page)));
    EXPECT_EQ(Calls(), (Strings{"GetAvgPrice(ACC1|F)", "GetAvgPrice(ACC1|T)",
                                "GetAllBalance_MultiCurr(ACC1)"}));
    // The page gets both positions results and the balances. The ladder gets one positions result,
    // having asked without the second call, and the balances; the approval window gets positions
    // alone. All three are served from the same three gateway calls.
    EXPECT_EQ(Events(),
              (Strings{"positions ACC1|5|1|0", "positions ACC1|5|1|0", "balances ACC1|5|1|0",
                       "positions ACC1|7|1|0", "balances ACC1|7|1|0", "positions ACC1|9|1|0"}));
    // Asked once that one has run: a query of its own.
    EXPECT_FALSE(m_session->joinAssetsQuery(ladder));
    Dispatch(std::make_shared<SM>(std::make_shared<Query>(ladder)));
    EXPECT_EQ(Calls(), (Strings{"GetAvgPrice(ACC1|F)", "GetAllBalance_MultiCurr(ACC1)"}));
    // Reads and drops the ladder's events; the checks that follow look at calls alone.
    Events();
    Dispatch(std::make_shared<SM>(std::make_shared<Query>(other)));
    EXPECT_EQ(Calls(), Strings{"GetAllBalance_MultiCurr(ACC2)"});
    Dispatch(std::make_shared<SM>(std::make_shared<Query>(foreign)));
    EXPECT_EQ(Calls(), (Strings{"FFGetAllowance(ACC1)", "FFGetEquity(ACC1)"}));
}

TEST_F(HandlersTest, QuoteRollTradeAndStopOrders) {
    Dispatch(std::make_shared<SM>(std::make_shared<SM::ContractPriceQuoteRequest>(L"HSIZ6")));
    EXPECT_EQ(Calls(), Strings{"QuoteRequest(HSIZ6|ABCDEFGHIJKL)"});

    // Eight fields make two records of four, which gives the 2 in the event for R1. The empty
    // answer for R2 still produces an event, with 0.
    Script("RollTradeInfo", "HSIZ6~:~23000~:~1~:~2~:~HSIF7~:~23050~:~1~:~2~:~");
    Dispatch(std::make_shared<SM>(SM::kRollTradeInfo, std::wstring(L"R1")));
    Script("RollTradeInfo", "");
    Dispatch(std::make_shared<SM>(SM::kRollTradeInfo, std::wstring(L"R2")));
    // Stop orders: no answer is a failed query; an answer is a list, empty or not.
    Silent("RecoverStopOrders_AHFT");
    Dispatch(
        std::make_shared<SM>(std::make_shared<SM::StopOrderQueryRequest>(true, true, L"ACC1", 7)));
    Script("RecoverStopOrders_AHFT", "");
    Dispatch(
        std::make_shared<SM>(std::make_shared<SM::StopOrderQueryRequest>(true, true, L"ACC1", 8)));
    Script("RecoverStopOrders_AHFT",
           "S1~:~ACC1~:~HSIZ6~:~25000~:~>~:~L~:~SO~:~HSIZ6~:~25010~:~1~:~1~:~ABCDEFGHIJKL~:~0~:~");
    Dispatch(
        std::make_shared<SM>(std::make_shared<SM::StopOrderQueryRequest>(true, true, L"ACC1", 9)));
    // Two fields are too few for a stop order. The event for cookie 10 therefore says answered
    // with no rows, the same as for the empty answer, and not failed.
    Script("RecoverStopOrders_AHFT", "S1~:~ACC1~:~");
    Dispatch(
        std::make_shared<SM>(std::make_shared<SM::StopOrderQueryRequest>(true, true, L"ACC1", 10)));
    EXPECT_EQ(Calls(), (Strings{"RollTradeInfo(R1)", "RollTradeInfo(R2)",
                                "RecoverStopOrders_AHFT(ACC1)", "RecoverStopOrders_AHFT(ACC1)",
                                "RecoverStopOrders_AHFT(ACC1)", "RecoverStopOrders_AHFT(ACC1)"}));
    // Events() is read here for the first time in this test, so the list also shows that the price
    // quote request raised no event of its own.
    EXPECT_EQ(Events(),
              (Strings{"roll R1|2", "roll R2|0", "stoporders 7|ACC1|0|0", "stoporders 8|ACC1|1|0",
                       "stoporders 9|ACC1|1|1", "stoporders 10|ACC1|1|0"}));
}

TEST_F(HandlersTest, ServerTimeIsMovedByHalfTheRoundTrip) {
    Script("GetServerTime", "2026-12-14 10:00:00");
    {
        // Request and answer are one step apart, 3000 ms, so the server time moves on by 1500 ms:
        // 10:00:00 becomes 10:00:01.5, shown in whole seconds as 10:00:01.
        SteppingClock clock(3000);  // the answer arrives 3 s after the request
        Dispatch(std::make_shared<SM>(SM::kServerTime, 42));
    }
    EXPECT_EQ(Events(), Strings{"time 42|2026-12-14 10:00:01"});
    {
        // A frozen clock makes the round trip 0, so the server's time must arrive unchanged. This
        // shows that the second added above comes from the measured delay and is not a fixed
        // offset.
        SteppingClock clock(0);
        Dispatch(std::make_shared<SM>(SM::kServerTime, 43));
    }
    EXPECT_EQ(Events(), Strings{"time 43|2026-12-14 10:00:00"});
}

}  // namespace
}  // namespace dorvane::vexa::api::test
