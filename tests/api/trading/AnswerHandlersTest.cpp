// Position, balance, supervisor, margin-call and stop-order answers: every handler posts its
// result type to the host with the contents the records carry.

#include <gtest/gtest.h>

#include <memory>

#include "tests/api/trading/TradingTestSupport.h"

namespace {

using namespace vexa_test;
using dorvane::vexa::api::kErrIndexOutOfRange;

class AnswerHandlersTest : public ::testing::Test, public TradingFixture {
protected:
    // The one event the last handler posted.
    HostEvent Only(const char* op) {
        auto events = Drain();
        EXPECT_EQ(events.size(), 1u);
        if (events.empty()) return HostEvent("missing", "");
        EXPECT_EQ(events[0].op, op);
        return events[0];
    }

    template <typename Result, typename Item>
    static qmx::ZqSharedPtrT<Item> At(const Result& result, std::uint32_t i) {
        qmx::ZqSharedPtrT<Item> item;
        EXPECT_EQ(result->item(i, std::addressof(item)), 0);
        return item;
    }
};

TEST_F(AnswerHandlersTest, LocalPositionsSkipUnknownContractsAndCarryTheSessionFlag) {
    entity::GetAvgPriceResponse known{L"HSIZ6", 3, 1, 2, 20010.0, 20050.0, 19990.0, 1200.0};
    entity::GetAvgPriceResponse unknown{L"XXXZ9", 1, 0, 1, 1.0, 0.0, 1.0, 0.0};
    manager.onAvgPrice(L"ACC1", false, 7, true, {known, unknown});
    manager.onAvgPrice(L"ACC1", true, 7, true, {unknown});

    const auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    const auto& first = events[0].positions;
    EXPECT_TRUE(first->getIsLocal());
    EXPECT_FALSE(first->getSecondFlag());
    EXPECT_EQ(first->getCookie(), 7);
    EXPECT_EQ(Narrow(first->getAccount()), "ACC1");
    ASSERT_EQ(first->count(), 1u);
    auto p = At<decltype(first), api::IPosition>(first, 0);
    EXPECT_EQ(Narrow(p->getContractCode()), "HSIZ6");
    EXPECT_EQ(p->getLongQuantity().value, 3);
    EXPECT_EQ(p->getShortQuantity().value, 1);
    EXPECT_EQ(p->getNetQuantity().value, 2);
    EXPECT_EQ(p->getNumber1().value, 20010.0);
    EXPECT_EQ(p->getNumber2().value, 20050.0);
    EXPECT_EQ(p->getNumber3().value, 19990.0);
    EXPECT_EQ(p->getNumber4().value, 1200.0);
    qmx::ZqSharedPtrT<api::IContract> contract;
    ASSERT_EQ(p->getContract(std::addressof(contract)), 0);
    EXPECT_TRUE(contract);
    // The second-session answer: flag true, and nothing known in it, still one notification.
    EXPECT_TRUE(events[1].positions->getSecondFlag());
    EXPECT_EQ(events[1].positions->count(), 0u);
}

TEST_F(AnswerHandlersTest, ForeignFuturesNetQuantityIsSigned) {
    entity::FFGetOpenPosition_WithLME_FFResponse longer{L"NYMEX", L"CL", L"2026", L"12", 7,  3, 0,
                                                        71.0,     72.0,  71.5,    300.0, L""};
    entity::FFGetOpenPosition_WithLME_FFResponse shorter = longer;
    shorter.boughtQuantity = 3;
    shorter.soldQuantity = 7;
    entity::FFGetOpenPosition_WithLME_FFResponse badMonth = longer;
    badMonth.month = L"13";
    manager.onForeignFuturesPositions(L"FACC1", 4, true, {longer, shorter, badMonth});

    const auto result = Only("onPositionResult").positions;
    EXPECT_FALSE(result->getIsLocal());
    EXPECT_TRUE(result->getSecondFlag());
    EXPECT_EQ(result->getCookie(), 4);
    ASSERT_EQ(result->count(), 2u);  // the month 13 line cannot be coded
    auto a = At<decltype(result), api::IPosition>(result, 0);
    auto b = At<decltype(result), api::IPosition>(result, 1);
    EXPECT_EQ(Narrow(a->getContractCode()), "CLZ26");
    EXPECT_EQ(Narrow(a->getDisplayCode()), "CLZ26");
    EXPECT_EQ(Narrow(a->getText5()), "F");
    EXPECT_EQ(a->getNetQuantity().value, 4);
    EXPECT_EQ(b->getNetQuantity().value, -4);
    EXPECT_EQ(a->getNumber3().value, 71.5);
    EXPECT_EQ(a->getNumber4().value, 300.0);
}

TEST_F(AnswerHandlersTest, ForeignOptionPositionsAreCodedWithoutNetPrice) {
    entity::FFGetOpenPosition_WithLME_FFOResponse call{
        L"NYMEX", L"CL", L"C", L"3500", L"2026", L"3", 2, 5, 1.5, 2.5, -40.0};
    manager.onForeignOptionPositions(L"FACC1", 5, true, {call});
    const auto result = Only("onPositionResult").positions;
    EXPECT_FALSE(result->getSecondFlag());
    ASSERT_EQ(result->count(), 1u);
    auto p = At<decltype(result), api::IPosition>(result, 0);
    EXPECT_EQ(Narrow(p->getContractCode()), "CLC26_3500C");  // March call: letter C
    EXPECT_EQ(p->getNetQuantity().value, -3);
    EXPECT_FALSE(p->getNumber3().HasValue());
    EXPECT_EQ(p->getNumber4().value, -40.0);
}

TEST_F(AnswerHandlersTest, BalancesMapTheirFieldsPerSource) {
    entity::GetAllBalance_MultiCurrResponse hkd{L"HKD", 1, 2, 3, 4, 5, 6, 7, L""};
    manager.onAllBalance(L"ACC1", entity::GetAllowanceResponse{}, 8, true, {hkd});
    entity::FFGetEquityResponse usd{L"x", L"USD", 10, 11, 12, 13, 14, 15};
    manager.onForeignEquity(L"FACC1", entity::FFGetAllowanceResponse{2500.5, 3}, 9, true, {usd});

    const auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    const auto& local = events[0].balances;
    EXPECT_TRUE(local->getIsLocal());
    EXPECT_EQ(local->getCookie(), 8);
    EXPECT_EQ(local->getAllowance().value, 0.0);
    auto l = At<decltype(local), api::IBalance>(local, 0);
    EXPECT_EQ(Narrow(l->getLabel()), "HKD");
    const double localAmounts[] = {1, 2, 3, 4, 5, 6, 7};
    const api::OptionalValue<double> localGot[] = {
        l->getAmount1(), l->getAmount2(), l->getAmount3(), l->getAmount4(),
        l->getAmount5(), l->getAmount6(), l->getAmount7()};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(localGot[i].value, localAmounts[i]) << i;
    EXPECT_FALSE(l->getAmount8().HasValue());

    const auto& foreign = events[1].balances;
    EXPECT_FALSE(foreign->getIsLocal());
    EXPECT_EQ(foreign->getAllowance().value, 2500.5);
    EXPECT_EQ(foreign->getAllowanceNumber().value, 3);
    auto f = At<decltype(foreign), api::IBalance>(foreign, 0);
    EXPECT_EQ(Narrow(f->getLabel()), "USD");
    EXPECT_FALSE(f->getAmount1().HasValue());  // cheque
    EXPECT_EQ(f->getAmount2().value, 12.0);    // cash transfer, field 4
    EXPECT_EQ(f->getAmount3().value, 10.0);    // base balance, field 2
    EXPECT_EQ(f->getAmount4().value, 11.0);    // floating P/L, field 3
    EXPECT_FALSE(f->getAmount5().HasValue());
    EXPECT_EQ(f->getAmount8().value, 13.0);
    EXPECT_EQ(f->getAmount9().value, 14.0);
    EXPECT_EQ(f->getAmount10().value, 15.0);
}

TEST_F(AnswerHandlersTest, SupervisorFigures) {
    manager.onSupervisorBalance(L"ACC1", 15, {1, 2, 3, 4, 5, 6, 7, 8});
    const auto balance = Only("onMultiCurrencyBalanceResult").multiCurrency;
    EXPECT_EQ(Narrow(balance->getAccount()), "ACC1");
    EXPECT_EQ(balance->getCookie(), 15);
    EXPECT_EQ(balance->getAmount1().value, 1.0);        // cheque
    EXPECT_EQ(balance->getAmount2().value, 2.0);        // cash transfer
    EXPECT_EQ(balance->getAmount3().value, 6.0);        // balance = 3 + 1 + 2
    EXPECT_EQ(balance->getAmount3Plus4().value, 10.0);  // equity
    EXPECT_EQ(balance->getAmount4().value, 4.0);        // floating P/L
    EXPECT_EQ(balance->getAmount5().value, 5.0);        // allowance
    EXPECT_EQ(balance->getAmount6().value, 6.0);        // margin limit
    EXPECT_EQ(balance->getAmount7().value, 7.0);        // margin
    EXPECT_EQ(balance->getAmount8().value, 8.0);        // margin with outstanding

    manager.onSupervisorEquity(L"ACC1", 16, {100000.0, 50000.0, 20000.0});
    const auto equity = Only("onSupervisorEquityResult").supervisorEquity;
    EXPECT_EQ(equity->getCookie(), 16);
    EXPECT_EQ(equity->getEquity1().value, 100000.0);
    EXPECT_EQ(equity->getEquity2().value, 50000.0);
    EXPECT_EQ(equity->getEquity3().value, 20000.0);
}

TEST_F(AnswerHandlersTest, MarginCallsKeepTheirOrderAndBounds) {
    entity::GetMarginCallList_WithNetOptValueResponse a;
    a.text1 = L"ACC1";
    auto b = a;
    b.text1 = L"ACC2";
    auto c = a;
    c.text1 = L"ACC3";
    manager.onMarginCallList(18, true, {a, b, c});
    const auto result = Only("onMarginCallListResult").marginCalls;
    EXPECT_EQ(result->getCookie(), 18);
    EXPECT_TRUE(result->getSuccess().value);
    ASSERT_EQ(result->count(), 3u);
    EXPECT_EQ(Narrow((At<decltype(result), api::IMarginCallDetail>(result, 2))->getText1()),
              "ACC3");
    qmx::ZqSharedPtrT<api::IMarginCallDetail> past;
    EXPECT_EQ(result->item(3, std::addressof(past)), kErrIndexOutOfRange);
    EXPECT_FALSE(past);

    manager.onMarginCallList(19, false, {});  // not connected
    const auto empty = Only("onMarginCallListResult").marginCalls;
    EXPECT_FALSE(empty->getSuccess().value);
    EXPECT_EQ(empty->count(), 0u);
}

TEST_F(AnswerHandlersTest, StopOrdersCarryTheirAccountTextAndTag) {
    entity::RecoverStopOrders_AHFTResponse stop;
    stop.orderNumber = L"S1";
    stop.status = L"SW";
    manager.onStopOrders(true, L"ACC1,ACC2", 21, {stop});
    const auto result = Only("onStopOrderResult").stopOrders;
    EXPECT_EQ(Narrow(result->getQueryText()), "ACC1,ACC2");
    EXPECT_EQ(result->getCookie(), 21);
    EXPECT_TRUE(result->getSuccess().value);
    ASSERT_EQ(result->count(), 1u);
    EXPECT_EQ(Narrow((At<decltype(result), api::IStopOrderDetail>(result, 0))->getOrderNumber()),
              "S1");

    manager.onStopOrders(false, L"ACC9", 22, {});  // not connected
    const auto empty = Only("onStopOrderResult").stopOrders;
    EXPECT_FALSE(empty->getSuccess().value);
    EXPECT_EQ(Narrow(empty->getQueryText()), "ACC9");
    EXPECT_EQ(empty->getCookie(), 22);
    EXPECT_EQ(empty->count(), 0u);
}

// A full notification queue refuses the result: the handler still returns normally and the
// loss is written to the log.
TEST(AnswerHandlersRefusedTest, RefusedNotificationIsLogged) {
    RecordingHost host;
    RecordingLogger logger;
    api::ReferenceStore store;
    api::NotifyProcessor processor(&host);
    auto queue = std::make_shared<api::NotifyQueue>(&processor);  // never started: capacity 0
    api::AssetsManager manager(&logger, store, queue);
    manager.onSupervisorEquity(L"ACC1", 1, {1, 2, 3});
    const auto lines = logger.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "AssetsManager|notification dropped|type:16");
}

}  // namespace
