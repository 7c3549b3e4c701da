// The single order record: defaults, setters, and the tables of actions and
// request arguments.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "api/entities/ContractImpl.h"
#include "api/entities/SingleOrderImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::OrderAction;
using frontend::OrderField;
using frontend::SingleOrderImpl;

qmx::ZqSharedPtrT<api::ISingleOrder> NewOrder() {
    return SingleOrderImpl::Create(frontend::ContractImpl::Create(
        MakeContract(L"HSIZ4", 'F', MakeCommodity(L"HSI", true, false))));
}

TEST(SingleOrderTest, FreshRecordDefaults) {
    auto order = NewOrder();
    EXPECT_EQ(order->getAction(), 0);
    EXPECT_TRUE(Holds<std::uint32_t>(order->getQuantity(), 0));
    EXPECT_TRUE(Holds<std::uint32_t>(order->getSide(), 0));
    EXPECT_TRUE(Holds<std::uint32_t>(order->getOrderType(), 0));
    EXPECT_TRUE(Holds<std::uint32_t>(order->getAhft(), 0));
    EXPECT_TRUE(Holds(order->getPrice(), 0.0));
    EXPECT_TRUE(Holds(order->getStopPrice(), 0.0));
    EXPECT_EQ(TextOf(order->getOrderNumber()), L"");
    EXPECT_EQ(TextOf(order->getAccount()), L"");
    EXPECT_EQ(TextOf(order->getAe()), L"");
    EXPECT_EQ(TextOf(order->getContractCode()), L"HSIZ4");

    const auto fields = static_cast<SingleOrderImpl*>(order.Get())->fields();
    EXPECT_EQ(fields.inputSource, L"NC");
    EXPECT_FALSE(fields.advisory);
    EXPECT_EQ(fields.triggerContract, L"");
    // A stop order built from the defaults watches the last price, below.
    EXPECT_STREQ(frontend::StopCompareSideText(fields.stopCompareSide), "L");
    EXPECT_STREQ(frontend::StopCompareDirectionText(fields.stopCompareDirection), "<");
}

TEST(SingleOrderTest, SettersStoreWhatTheGuiGives) {
    auto order = NewOrder();
    order->setAction(static_cast<std::int32_t>(OrderAction::kPlace));
    order->setQuantity(3);
    order->setSide(1);
    order->setOrderType(2);
    order->setAhft(1);
    const double price = 0.1 + 0.2;  // not exactly 0.3: the bits must survive
    order->setPrice(price);
    order->setStopPrice(-0.0);
    order->setOrderNumber(L"123");
    order->setOrderNumber(L"456");
    order->setAccount(L"12345");
    order->setAe(L"AE1");
    order->setInputSource(L"QT");
    order->setAdvisory(true);
    order->setTriggerContract(L"HSIF5");
    order->setStopCompareSide(2);
    order->setStopCompareDirection(1);
    order->setAccount(nullptr);  // a null text changes nothing

    EXPECT_EQ(order->getAction(), 1);
    EXPECT_TRUE(Holds<std::uint32_t>(order->getQuantity(), 3));
    EXPECT_TRUE(Holds<std::uint32_t>(order->getSide(), 1));
    EXPECT_TRUE(Holds<std::uint32_t>(order->getOrderType(), 2));
    EXPECT_TRUE(Holds<std::uint32_t>(order->getAhft(), 1));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(order->getPrice().value),
              std::bit_cast<std::uint64_t>(price));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(order->getStopPrice().value),
              std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(TextOf(order->getOrderNumber()), L"456");
    EXPECT_EQ(TextOf(order->getAccount()), L"12345");
    EXPECT_EQ(TextOf(order->getAe()), L"AE1");
    const auto fields = static_cast<SingleOrderImpl*>(order.Get())->fields();
    EXPECT_EQ(fields.inputSource, L"QT");
    EXPECT_STREQ(frontend::AdvisoryText(fields.advisory), "T");
    EXPECT_EQ(fields.triggerContract, L"HSIF5");
    EXPECT_STREQ(frontend::StopCompareSideText(fields.stopCompareSide), "A");
    EXPECT_STREQ(frontend::StopCompareDirectionText(fields.stopCompareDirection), ">");
    EXPECT_STREQ(frontend::StopCompareSideText(1), "B");
    EXPECT_STREQ(frontend::AdvisoryText(false), "F");

    EXPECT_EQ(SingleOrderImpl::Of(order.Get()), order.Get());
    EXPECT_EQ(SingleOrderImpl::Of(nullptr), nullptr);

    // No contract: no contract code.
    EXPECT_TRUE(Absent(SingleOrderImpl::Create({})->getContractCode()));
}

TEST(SingleOrderTest, ActionsReachTheirCalls) {
    struct Case {
        std::int32_t action;
        const char* local1;
        const char* local2;
        const char* foreign;
        OrderAction first;
        OrderAction second;
    };
    using A = OrderAction;
    const Case cases[] = {
        {0, nullptr, nullptr, nullptr, A::kNothing, A::kNothing},
        {1, "InputOrder_MultiCurr_AHFT_NEW", nullptr, "FFInputOrder_NEW", A::kPlace, A::kNothing},
        {2, "InputStopOrder_MultiCurr_AHFT", "MonitorStopOrder", nullptr, A::kStopOrder,
         A::kNothing},
        {3, "ReduceOrder", nullptr, "FFWithdrawOrder", A::kCancel, A::kNothing},
        {4, "WithdrawMonitorStopOrder", nullptr, nullptr, A::kWithdrawStopOrder, A::kNothing},
        {5, "ReInputOrder_MultiCurr_AHFT", nullptr, "FFInputOrder_NEW", A::kReInput, A::kNothing},
        {6, "WithdrawMonitorStopOrder", nullptr, nullptr, A::kWithdrawStopOrder, A::kStopOrder},
        {7, "WithdrawMonitorStopOrder", nullptr, nullptr, A::kWithdrawStopOrder, A::kPlace},
    };
    const auto same = [](const char* a, const char* b) {
        return (a == nullptr && b == nullptr) ||
               (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const auto* row = frontend::FindOrderAction(c.action);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(same(row->localCalls[0], c.local1));
        EXPECT_TRUE(same(row->localCalls[1], c.local2));
        EXPECT_TRUE(same(row->foreignCall, c.foreign));
        EXPECT_EQ(row->first, c.first);
        EXPECT_EQ(row->second, c.second);
    }
    EXPECT_EQ(frontend::FindOrderAction(8), nullptr);
    EXPECT_EQ(frontend::FindOrderAction(-1), nullptr);
}

TEST(SingleOrderTest, FieldsFeedTheirRequestArguments) {
    using F = OrderField;
    const char* const kPlace = "InputOrder_MultiCurr_AHFT_NEW";
    const char* const kReInput = "ReInputOrder_MultiCurr_AHFT";
    const char* const kStop = "InputStopOrder_MultiCurr_AHFT";
    const char* const kForeign = "FFInputOrder_NEW";
    struct Case {
        F field;
        const char* call;
        const char* argument;  // null: the call does not take the field
    };
    const Case cases[] = {
        {F::kAccount, kPlace, "accode"},
        {F::kAccount, kReInput, "accode"},
        {F::kAccount, kStop, "accode"},
        {F::kAccount, kForeign, "accode"},
        {F::kAccount, "MonitorStopOrder", "Acct"},
        {F::kAccount, "WithdrawMonitorStopOrder", "Acct"},
        {F::kQuantity, kPlace, "qty"},
        {F::kQuantity, kForeign, "qty"},
        {F::kQuantity, "ReduceOrder", "reduceQty"},
        {F::kQuantity, "MonitorStopOrder", "o_qty"},
        {F::kSide, kStop, "buy"},
        {F::kSide, kForeign, "buy"},
        {F::kSide, "MonitorStopOrder", "o_buy"},
        {F::kOrderType, kReInput, "ordertype"},
        {F::kOrderType, kForeign, "order_type"},
        {F::kOrderType, "MonitorStopOrder", nullptr},
        {F::kAhft, kPlace, "AHFT"},
        {F::kAhft, kReInput, "AHFT"},
        {F::kAhft, kStop, "AHFT"},
        {F::kAhft, kForeign, nullptr},
        {F::kPrice, kPlace, "price"},
        {F::kPrice, kForeign, "price"},
        {F::kPrice, "MonitorStopOrder", "o_price"},
        {F::kStopPrice, kForeign, "stopprice"},
        {F::kStopPrice, "MonitorStopOrder", "price"},
        {F::kStopPrice, kPlace, nullptr},
        {F::kOrderNumber, "ReduceOrder", "order_no"},
        {F::kOrderNumber, "FFWithdrawOrder", "order_no"},
        {F::kOrderNumber, "WithdrawMonitorStopOrder", "OrderNo"},
        {F::kOrderNumber, kPlace, nullptr},
        {F::kAe, kPlace, "ae"},
        {F::kAe, kForeign, "ae"},
        {F::kAe, "ReduceOrder", nullptr},
        {F::kInputSource, kPlace, "inputsource"},
        {F::kInputSource, kStop, "inputsource"},
        {F::kInputSource, kForeign, nullptr},
        {F::kAdvisory, kPlace, "Advisory"},
        {F::kAdvisory, kForeign, "Advisory"},
        {F::kAdvisory, kReInput, nullptr},
        {F::kAdvisory, kStop, nullptr},
        {F::kTriggerContract, "MonitorStopOrder", "Contract"},
        {F::kTriggerContract, kStop, nullptr},
        {F::kStopCompareSide, "MonitorStopOrder", "Comp_Target"},
        {F::kStopCompareDirection, "MonitorStopOrder", "Comp_Side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.field) << " in " << c.call);
        const char* argument = frontend::OrderArgumentName(c.field, c.call);
        if (c.argument == nullptr) {
            EXPECT_EQ(argument, nullptr);
        } else {
            ASSERT_NE(argument, nullptr);
            EXPECT_STREQ(argument, c.argument);
        }
    }
}

}  // namespace
}  // namespace dorvane::vexa::test
