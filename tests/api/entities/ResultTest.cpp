// Result objects: message results over their records, query results, the two
// bounds rules, find and the server time; and the session request records.

#include <gtest/gtest.h>

#include "api/entities/ContractImpl.h"
#include "api/entities/MarketDataPriceDetailImpl.h"
#include "api/entities/OrderDetailImpl.h"
#include "api/entities/PositionImpl.h"
#include "api/entities/ResultImpl.h"
#include "api/entities/SessionMessage.h"
#include "api/entities/SingleOrderImpl.h"
#include "api/entities/ValueListsImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using namespace frontend;

// Checks the result objects handed to the GUI and the SessionMessage requests. Results come in two
// forms: some are created with plain values and then filled, others wrap a message record and read
// from it. List results share one calling pattern, where item() returns a code and writes to an
// out slot only on success, but they differ in the code for a bad index. The session tests check
// how a payload or an explicit kind determines the type number, and that objects held by a result
// or message live exactly as long as something refers to them.
qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> PriceOf(const std::wstring& code) {
    auto record = std::make_shared<entity::MarketDataPrice>();
    record->code = code;
    return MarketDataPriceDetailImpl::Create(record);
}

TEST(ResultTest, BoundsRulesOfEveryList) {
    auto positions = PositionQueryResultImpl::Create(true, true, L"A1", 7);
    // An empty record is enough, as only the number of entries matters in this test.
    positions->AddPosition(PositionImpl::Create(std::make_shared<entity::PositionInfo>(), L"X"));
    auto balances = BalanceQueryResultImpl::Create(true, L"A1", 0.0, 0, 7);
    balances->AddBalance(BalanceImpl::Create(std::make_shared<entity::BalanceInfo>(L"HKD")));
    // The last argument fixes the number of details. SetDetail fills a place by index and returns
    // false for index 1, so this list does not grow the way the Add functions let others grow.
    auto marginCalls = GetMarginCallList_WithNetOptValueResultImpl::Create(7, true, 1);
    EXPECT_TRUE(marginCalls->SetDetail(0, MarginCallDetailImpl::Create({})));
    EXPECT_FALSE(marginCalls->SetDetail(1, MarginCallDetailImpl::Create({})));
    // Sized at creation as well, by the last argument.
    auto stopOrders = StopOrderQueryResultImpl::Create(true, L"q", 7, 1);
    EXPECT_TRUE(stopOrders->SetDetail(0, StopOrderDetailImpl::Create({})));
    auto prices = MarketDataPriceUpdateResultImpl::Create();
    prices->AddPriceDetail(PriceOf(L"HSIZ4"));
    auto rollMessage = std::make_shared<entity::RollTradeInfoQueryResultMessage>(L"q");
    // Goes into the message before the result is made from it; the result has no call here for
    // adding entries.
    rollMessage->positions.push_back(TradePositionImpl::Create(L"X", 1, 1));
    auto roll = RollTradeInfoResultImpl::Create(rollMessage);

    struct Case {
        const char* name;
        std::uint32_t count;
        // A plain function pointer, which lambdas without captures convert to. Passing the result
        // as void* lets one table hold six unrelated result types.
        int (*itemAt)(void* result, std::uint32_t index);
        void* result;
        // Rule B lists report kZqErrPastEnd and rule A lists report kErrIndexOutOfRange, so
        // callers cannot test for one code everywhere.
        int pastEnd;
    };
    const Case cases[] = {
        {"positions (rule B)", positions->count(),
         [](void* r, std::uint32_t i) {
             qmx::ZqSharedPtrT<api::IPosition> out;
             // A void* may only be cast back to the type it was made from, so each lambda must
             // match the result named in its own row. The compiler cannot catch a mix-up.
             return static_cast<PositionQueryResult*>(r)->item(i, std::addressof(out));
         },
         positions.Get(), qmx::kZqErrPastEnd},
        {"balances (rule B)", balances->count(),
         [](void* r, std::uint32_t i) {
             qmx::ZqSharedPtrT<api::IBalance> out;
             return static_cast<BalanceQueryResult*>(r)->item(i, std::addressof(out));
         },
         balances.Get(), qmx::kZqErrPastEnd},
        {"margin calls (rule A)", marginCalls->count(),
         [](void* r, std::uint32_t i) {
             qmx::ZqSharedPtrT<api::IMarginCallDetail> out;
             return static_cast<GetMarginCallList_WithNetOptValueResult*>(r)->item(
                 i, std::addressof(out));
         },
         marginCalls.Get(), api::kErrIndexOutOfRange},
        {"stop orders (rule A)", stopOrders->count(),
         [](void* r, std::uint32_t i) {
             qmx::ZqSharedPtrT<api::IStopOrderDetail> out;
             return static_cast<StopOrderQueryResult*>(r)->item(i, std::addressof(out));
         },
         stopOrders.Get(), api::kErrIndexOutOfRange},
        {"price updates (rule A)", prices->count(),
         [](void* r, std::uint32_t i) {
             qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> out;
             return static_cast<MarketDataPriceUpdateResult*>(r)->item(i, std::addressof(out));
         },
         prices.Get(), api::kErrIndexOutOfRange},
        {"roll trade (rule A)", roll->count(),
         [](void* r, std::uint32_t i) {
             qmx::ZqSharedPtrT<api::ITradePosition> out;
             return static_cast<RollTradeInfoResult*>(r)->item(i, std::addressof(out));
         },
         roll.Get(), api::kErrIndexOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test on any other count, because index 1 is past the end only when there is
        // exactly one entry.
        ASSERT_EQ(c.count, 1u);
        EXPECT_EQ(c.itemAt(c.result, 0), 0);
        EXPECT_EQ(c.itemAt(c.result, 1), c.pastEnd);
    }
    // A failed item leaves the out slot as it was.
    auto kept = PriceOf(L"kept");
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> out = kept;
    EXPECT_EQ(prices->item(5, std::addressof(out)), api::kErrIndexOutOfRange);
    EXPECT_EQ(out.Get(), kept.Get());
    // Index 0 is valid here, so the error is about the null slot alone.
    EXPECT_EQ(prices->item(0, nullptr), api::kErrNotReady);
}

TEST(ResultTest, FindMatchesTheCodeExactly) {
    auto prices = MarketDataPriceUpdateResultImpl::Create();
    qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> out;
    // An empty list is an ordinary miss.
    EXPECT_EQ(prices->find(L"HSIZ4", std::addressof(out)), api::kErrNotFound);
    auto first = PriceOf(L"HSIZ4");
    prices->AddPriceDetail(PriceOf(L"HHIZ4"));
    prices->AddPriceDetail(first);
    // A second entry with the same code. The search must return the one added earlier, which the
    // pointer comparison below can tell apart from this one.
    prices->AddPriceDetail(PriceOf(L"HSIZ4"));
    ASSERT_EQ(prices->find(L"HSIZ4", std::addressof(out)), 0);
    EXPECT_EQ(out.Get(), first.Get());
    // Neither a difference in case nor a mere prefix counts as a match, and a null code is a miss
    // instead of a crash.
    EXPECT_EQ(prices->find(L"hsiz4", std::addressof(out)), api::kErrNotFound);
    EXPECT_EQ(prices->find(L"HSIZ", std::addressof(out)), api::kErrNotFound);
    EXPECT_EQ(prices->find(nullptr, std::addressof(out)), api::kErrNotFound);
    // After three misses the slot still holds the entry found before.
    EXPECT_EQ(out.Get(), first.Get());
}

TEST(ResultTest, QueryResultGetters) {
    auto positions = PositionQueryResultImpl::Create(false, true, L"F0001", 9);
    EXPECT_FALSE(positions->getIsLocal());
    // Two getters exist for one flag; they are only compared with each other, so this does not pin
    // the value.
    EXPECT_EQ(positions->getSecondFlag(), positions->getSecondFlagAgain());
    EXPECT_EQ(positions->getCookie(), 9);
    EXPECT_EQ(TextOf(positions->getAccount()), L"F0001");

    auto balances = BalanceQueryResultImpl::Create(false, L"F0001", 1500.5, 3, 9);
    EXPECT_TRUE(Holds(balances->getAllowance(), 1500.5));
    EXPECT_TRUE(Holds(balances->getAllowanceNumber(), 3));

    // Created with an account and a cookie only; the amounts are public members that are filled in
    // afterwards.
    auto multi = SGetAllBalance_MultiCurrResultImpl::Create(L"A1", 4);
    multi->amount1 = 1;
    multi->amount2 = 2;
    multi->amount3 = 0.1;
    multi->amount4 = 0.2;
    multi->amount5 = 5;
    multi->amount6 = 6;
    multi->amount7 = 7;
    multi->amount8 = 8;
    // Amounts 3 and 4 are reported as one sum. The expectation repeats the addition because 0.1 +
    // 0.2 is not exactly 0.3 in a double.
    EXPECT_TRUE(Holds(multi->getAmount3Plus4(), 0.1 + 0.2));
    EXPECT_TRUE(Holds(multi->getAmount7(), 7.0));
    EXPECT_TRUE(Holds(multi->getAmount6(), 6.0));
    EXPECT_TRUE(Holds(multi->getAmount8(), 8.0));
    EXPECT_EQ(multi->getCookie(), 4);

    auto equity = GetSupervisorEquityResultImpl::Create(L"A1", 5);
    // An equity that was not filled in reads as a present zero, not as absent.
    EXPECT_TRUE(Holds(equity->getEquity1(), 0.0));
    equity->equity3 = 3.0;
    EXPECT_TRUE(Holds(equity->getEquity3(), 3.0));

    auto eval = PositionEvalResultImpl::Create(6, 12345.5);
    EXPECT_EQ(eval->getCookie(), 6);
    EXPECT_TRUE(Holds(eval->getMargin(), 12345.5));

    // A failed query with no details is still a complete result that keeps its text and has a
    // count of 0.
    auto stopOrders = StopOrderQueryResultImpl::Create(false, L"text", 8, 0);
    EXPECT_TRUE(Holds(stopOrders->getSuccess(), false));
    EXPECT_EQ(TextOf(stopOrders->getQueryText()), L"text");
    EXPECT_EQ(stopOrders->count(), 0u);
}

TEST(ResultTest, ServerTimeNeedsAYear) {
    // The members run year, month, day of week, day, hour, minute, second, milliseconds. The 1 is
    // therefore the weekday and 16 the day, as checked below.
    api::SYSTEMTIME time{2024, 12, 1, 16, 9, 30, 0, 500};
    api::SYSTEMTIME out{};
    EXPECT_EQ(QueryServerTimeResultImpl::Create(3, time)->getTime(std::addressof(out)), 0);
    EXPECT_EQ(out.wDay, 16);
    EXPECT_EQ(out.wMilliseconds, 500);
    // Filled with ones so that any write by the failing call would show. A time with year 0 counts
    // as not received and gives kErrNotReady.
    api::SYSTEMTIME untouched{1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(
        QueryServerTimeResultImpl::Create(3, api::SYSTEMTIME{})->getTime(std::addressof(untouched)),
        api::kErrNotReady);
    EXPECT_EQ(untouched.wYear, 1);
    // The time itself is valid here, so the error comes from the null pointer.
    EXPECT_EQ(QueryServerTimeResultImpl::Create(3, time)->getTime(nullptr), api::kErrNotReady);
}

TEST(ResultMessageTest, MessageResultsReadTheirRecords) {
    auto login =
        UserLoginResultImpl::Create(std::make_shared<entity::UserLoginResultMessage>(L"P", L"ok"));
    EXPECT_EQ(TextOf(login->getCode()), L"P");
    EXPECT_EQ(TextOf(login->getMessage()), L"ok");
    EXPECT_EQ(TextOf(login->getExtra()), L"");  // two texts: an empty third
    auto twoFactor = UserLoginResultImpl::Create(
        std::make_shared<entity::UserLoginResultMessage>(L"2FA", L"first", L"second"));
    EXPECT_EQ(TextOf(twoFactor->getExtra()), L"second");
    auto password = PasswordChangeResultImpl::Create(
        std::make_shared<entity::PasswordChangeResultMessage>(L"CHANGED", L"m"));
    EXPECT_EQ(TextOf(password->getCode()), L"CHANGED");
    // A password change with two texts likewise reads an empty third text, not an absent one.
    EXPECT_EQ(TextOf(password->getExtra()), L"");

    auto detail = OrderDetailImpl::Create(std::make_shared<entity::OrderInfo>(), {});
    auto sms = SMSSendResultImpl::Create(
        std::make_shared<entity::SMSSendResultMessage>(L"5550100", detail, true));
    EXPECT_EQ(TextOf(sms->getText()), L"5550100");
    EXPECT_TRUE(sms->getSuccess());
    qmx::ZqSharedPtrT<api::IOrderDetail> smsOrder;
    ASSERT_EQ(sms->getOrder(std::addressof(smsOrder)), 0);
    // The result passes on the same order object that was put into the message, not a copy.
    EXPECT_EQ(smsOrder.Get(), detail.Get());
}

TEST(ResultMessageTest, OrderPlacedForALinkThatIsDownKeepsTheOrderAlive) {
    auto order = SingleOrderImpl::Create({});
    // A plain pointer adds no reference, so it can watch the object without changing the count
    // checked below.
    api::ISingleOrder* raw = order.Get();
    auto message = std::make_shared<entity::OrderPlacedMessage>(
        order, false, static_cast<std::uint8_t>(4), false, 0);
    order = qmx::ZqSharedPtrT<api::ISingleOrder>();  // the GUI dropped its holder
    EXPECT_EQ(RefCount(raw), 1);                     // the record keeps it
    auto result = OrderPlacedResultImpl::Create(message);
    // The test gives up its hold on the message as well, so from here on only the result can keep
    // the record, and through it the order, alive.
    message.reset();
    qmx::ZqSharedPtrT<api::ISingleOrder> out;
    ASSERT_EQ(result->getOrder(std::addressof(out)), 0);
    EXPECT_EQ(out.Get(), raw);
    EXPECT_TRUE(Holds(result->getSuccess(), false));
    // The template argument is needed because the literal 4 is an int while the request kind is a
    // single byte.
    EXPECT_TRUE(Holds<std::uint8_t>(result->getRequestKind(), 4));
    EXPECT_TRUE(Holds(result->getStopOrder(), false));
    EXPECT_TRUE(Holds(result->getCode(), 0));

    // A roll-trade answer without records still makes a result.
    auto roll = RollTradeInfoResultImpl::Create(
        std::make_shared<entity::RollTradeInfoQueryResultMessage>(L"q"));
    EXPECT_EQ(roll->count(), 0u);
    EXPECT_EQ(TextOf(roll->getQueryText()), L"q");
}

TEST(SessionMessageTest, PayloadsAndTypeCodes) {
    using api::SessionMessage;
    const SessionMessage logout(SessionMessage::kLogout);
    EXPECT_EQ(logout.type, 2);
    // The OR is false only if every one of these pointers is null, so a message made from a kind
    // alone must carry no payload at all.
    EXPECT_FALSE(logout.connectionRequest || logout.loginRequest || logout.changePasswordRequest ||
                 logout.placeOrderRequest || logout.assetsQueryRequest ||
                 logout.priceQuoteRequest || logout.smsRequest || logout.positionEvalRequest ||
                 logout.supervisorLimitRequest || logout.approveOrderRequest ||
                 logout.marginCallListRequest || logout.marginCallSmsRequest ||
                 logout.marginCallRemarkRequest || logout.stopOrderQueryRequest);
    EXPECT_TRUE(logout.text.empty());
    EXPECT_EQ(logout.value, 0);
    EXPECT_EQ(logout.flag, 0);

    // 0x101 is 257, and its low byte is 1. For this kind the number goes into the flag and the
    // value stays 0.
    const SessionMessage recover(SessionMessage::kRecoverOrders, 0x101);
    EXPECT_EQ(recover.flag, 1);  // only the low 8 bits
    EXPECT_EQ(recover.value, 0);
    // The same number with another kind goes into the value in full and leaves the flag at 0, so
    // the kind decides where the number is stored.
    const SessionMessage serverTime(SessionMessage::kServerTime, 0x101);
    EXPECT_EQ(serverTime.value, 0x101);
    EXPECT_EQ(serverTime.flag, 0);
    // Wrapped in std::wstring so that the argument is plainly a text and not a pointer.
    const SessionMessage rollTrade(SessionMessage::kRollTradeInfo, std::wstring(L"HSI"));
    EXPECT_EQ(rollTrade.type, 9);
    EXPECT_EQ(rollTrade.text, L"HSI");

    // The request kind is kept in one byte: 0x1FE loses its upper bit and becomes 0xFE.
    auto place =
        std::make_shared<SessionMessage::UserPlaceOrderRequest>(SingleOrderImpl::Create({}), 0x1FE);
    EXPECT_EQ(place->requestKind, 0xFE);
    EXPECT_EQ(SessionMessage(place).type, 5);

    auto approval =
        std::make_shared<SessionMessage::ApproveOrderRequest>(L"v", L"ok", L"d", nullptr, L"0");
    // Approving and rejecting use the same request class, so the payload cannot tell them apart
    // and the kind has to be passed. Both messages share one request object, as the last check
    // shows.
    const SessionMessage approve(SessionMessage::kApproveOrder, approval);
    const SessionMessage reject(SessionMessage::kRejectOrder, approval);
    EXPECT_EQ(approve.type, 12);
    EXPECT_EQ(reject.type, 13);
    EXPECT_EQ(approve.approveOrderRequest, reject.approveOrderRequest);

    struct Case {
        SessionMessage message;
        std::int32_t type;
    };
    // No kind is passed in these rows, so the type number must follow from the class of the
    // payload alone. A new request class needs its own row here.
    const Case cases[] = {
        {SessionMessage(std::make_shared<SessionMessage::ConnectionRequest>(1)), 0},
        {SessionMessage(
             std::make_shared<SessionMessage::UserLoginRequest>(L"u", L"p", L"HK", L"addr", false)),
         1},
        {SessionMessage(std::make_shared<SessionMessage::UserChangePasswordRequest>(
             L"u", L"c", L"old", L"new", true)),
         3},
        {SessionMessage(std::make_shared<SessionMessage::AssetsQueryRequest>(L"A1", true, true,
                                                                             true, false, 3)),
         6},
        {SessionMessage(std::make_shared<SessionMessage::ContractPriceQuoteRequest>(L"HSIZ4")), 7},
        {SessionMessage(std::make_shared<SessionMessage::SMSSendRequest>(L"555", nullptr)), 8},
        {SessionMessage(std::make_shared<SessionMessage::PositionEvalRequest>(nullptr, 1)), 10},
        {SessionMessage(std::make_shared<SessionMessage::SupervisorLimitQueryRequest>(
             L"c", true, L"a", L"r", 1)),
         11},
        {SessionMessage(
             std::make_shared<SessionMessage::MarginCallListRequest>(false, false, false, true, 1)),
         15},
        {SessionMessage(
             std::make_shared<SessionMessage::SMSMargingCallSendRequest>(L"555", L"A1", L"100")),
         16},
        {SessionMessage(std::make_shared<SessionMessage::InputMarginCallRemarkRequest>(
             L"A1", true, false, L"m", L"r", 0.5)),
         17},
        {SessionMessage(
             std::make_shared<SessionMessage::StopOrderQueryRequest>(true, false, L"q", 1)),
         18},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message.type, c.type);

    // Field order differs from argument order where the records say so.
    const SessionMessage::SupervisorLimitQueryRequest limit(L"contract", true, L"account",
                                                            L"reference", 5);
    // The flag stands between the texts in the argument list, so the second text is the third
    // argument. Mixing up account and reference would compile without complaint, as both are
    // texts.
    EXPECT_EQ(limit.text1, L"contract");
    EXPECT_EQ(limit.text2, L"account");
    EXPECT_EQ(limit.text3, L"reference");
    const SessionMessage::InputMarginCallRemarkRequest remark(L"account", true, false, L"method",
                                                              L"remark", 0.25);
    // The method and the remark are texts 2 and 3, after the account. The two bool arguments are
    // stored as numbers and compared as 1 and 0.
    EXPECT_EQ(remark.text2, L"method");
    EXPECT_EQ(remark.text3, L"remark");
    EXPECT_EQ(remark.flag1, 1);
    EXPECT_EQ(remark.flag2, 0);
}

TEST(SessionMessageTest, DestroyingAMessageReleasesItsObjects) {
    using api::SessionMessage;
    auto order = SingleOrderImpl::Create({});
    auto params = PositionEvalParamListImpl::Create();
    {
        // The message holds the request and the request holds the order, so the reference has to
        // pass through two owners before it is released.
        auto message = std::make_shared<SessionMessage>(
            std::make_shared<SessionMessage::UserPlaceOrderRequest>(order, 1));
        auto eval = std::make_shared<SessionMessage>(
            std::make_shared<SessionMessage::PositionEvalRequest>(params, 2));
        // One reference is the test's own and one is the request's; a count of 3 would mean that
        // an extra copy was kept along the way.
        EXPECT_EQ(RefCount(order.Get()), 2);
        EXPECT_EQ(RefCount(params.Get()), 2);
    }
    // Both messages are gone at the end of the block and must have taken their requests with them,
    // leaving only the test's own reference.
    EXPECT_EQ(RefCount(order.Get()), 1);
    EXPECT_EQ(RefCount(params.Get()), 1);
}

TEST(SessionMessageTest, SecretTextsAreWiped) {
    // The text has 42 characters, more than common libraries store inside the string object
    // itself, so it lives in a separate buffer.
    std::wstring secret = L"a long enough password to live on the heap";
    // Clearing a string only resets its length and leaves the old characters in memory, so the
    // wipe has to overwrite them before it empties the string.
    api::WipeSecretText(secret);
    EXPECT_TRUE(secret.empty());
    // The capacity shows that the buffer was kept and not given back, which the loop below depends
    // on. The bound of 40 stays within the 42 characters.
    EXPECT_GE(secret.capacity(), 40u);
    // The buffer is still ours (only cleared): every character is zero now.
    const wchar_t* buffer = secret.data();
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(buffer[i], L'\0') << i;
}

}  // namespace
}  // namespace dorvane::vexa::test
