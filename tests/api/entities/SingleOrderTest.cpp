// The single order record: defaults, setters and the argument texts of its
// flags; what the actions call is tested with the session's order path.

#include <gtest/gtest.h>

#include <bit>

#include "api/entities/ContractImpl.h"
#include "api/entities/SingleOrderImpl.h"
#include "tests/api/entities/EntityFixtures.h"

namespace dorvane::vexa::test {
namespace {

using frontend::OrderAction;
using frontend::SingleOrderImpl;

// Checks a single order record from creation through its setters to the texts made from its flags.
// Each test starts with a new order over a Hang Seng style futures contract, writes through the
// interface and reads back through the getters. Values without a getter in use here are read from
// a copy of the implementation's fields, and free functions turn the stored flags into their short
// argument texts.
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
    // The code was never set on the order; it comes from the contract given to Create.
    EXPECT_EQ(TextOf(order->getContractCode()), L"HSIZ4");

    // The cast reaches fields(), which belongs to the implementation. The result is held by value,
    // so it shows the order as it was at this call.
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
    // The second call replaces the first text, so 456 is expected below and not 123456.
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
    // Comparing bit patterns rejects a price that was rounded or went through text on its way,
    // even if it would print the same.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(order->getPrice().value),
              std::bit_cast<std::uint64_t>(price));
    // -0.0 == 0.0 is true, so an ordinary comparison would miss a lost sign; the bit patterns
    // differ.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(order->getStopPrice().value),
              std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(TextOf(order->getOrderNumber()), L"456");
    EXPECT_EQ(TextOf(order->getAccount()), L"12345");
    EXPECT_EQ(TextOf(order->getAe()), L"AE1");
    // Taken after the last setter, because a copy made earlier would not show later changes.
    const auto fields = static_cast<SingleOrderImpl*>(order.Get())->fields();
    EXPECT_EQ(fields.inputSource, L"QT");
    EXPECT_STREQ(frontend::AdvisoryText(fields.advisory), "T");
    EXPECT_EQ(fields.triggerContract, L"HSIF5");
    // The record keeps the number and the text is made on demand: side 2 gives A, side 1 gives B,
    // and the default gives L.
    EXPECT_STREQ(frontend::StopCompareSideText(fields.stopCompareSide), "A");
    EXPECT_STREQ(frontend::StopCompareDirectionText(fields.stopCompareDirection), ">");
    EXPECT_STREQ(frontend::StopCompareSideText(1), "B");
    EXPECT_STREQ(frontend::AdvisoryText(false), "F");

    // Of gives back the same object for an order made by Create, and null for null.
    EXPECT_EQ(SingleOrderImpl::Of(order.Get()), order.Get());
    EXPECT_EQ(SingleOrderImpl::Of(nullptr), nullptr);

    // No contract: no contract code.
    EXPECT_TRUE(Absent(SingleOrderImpl::Create({})->getContractCode()));
}

}  // namespace
}  // namespace dorvane::vexa::test
