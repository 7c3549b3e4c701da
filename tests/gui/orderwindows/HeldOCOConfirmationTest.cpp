// The OCO wizard's confirmation asked again after the idle lock: the pair's legs against the
// market now, over a fill as the API library's books list it (the library-books kit).
#include <gtest/gtest.h>

#include "LibraryBooks.h"
#include "OrderTestSupport.h"
#include "gui/orders/windows/OCOWizardRules.h"

namespace vexa_test {
namespace {

using namespace dorvane::vexa::frontend;

// The OCO pair of a BUY filled at 25850 (legs sell: the stop triggers at or below 25800, the
// limit fills at or above 25900), asked again after the market moved: a pair that would act at
// once is told, not set.
TEST(HeldOCOConfirmation, APairThatWouldActAtOnceInTheMarketNowIsTold) {
    OrderWorld world;
    LibraryBooks books;
    books.Attach(*world.agent);
    books.Price(LibraryBooks::kLocalContract, 25850);
    ASSERT_EQ(books.PlaceByHand(1, 25850, 1), "1001");
    books.Price(LibraryBooks::kLocalContract, 25850);
    books.DeliverAll();
    const auto done = books.Details(true, 2);
    ASSERT_EQ(done.size(), 1u);
    OCOWizardRules rules;
    rules.SetOrder(done.front(), nullptr);
    rules.StopDiffChanged(L"50");
    rules.LimitDiffChanged(L"50");
    ASSERT_EQ(rules.StopTriggerText(), L"25800");
    ASSERT_EQ(rules.LimitPriceText(), L"25900");
    const struct {
        double last;
        bool actsAtOnce;
    } cases[] = {{25850, false}, {25801, false}, {25800, true},
                 {25700, true},  {25899, false}, {25900, true}};
    for (const auto& c : cases)
        EXPECT_EQ(!rules.ActsAtOnceText(c.last).empty(), c.actsAtOnce) << c.last;
    EXPECT_EQ(rules.ActsAtOnceText(25700),
              L"The market is at 25700 now: the pair's stop order (trigger 25800) or limit order "
              L"(price 25900) would act at once. Nothing was set: check the prices and confirm "
              L"again.");
}

}  // namespace
}  // namespace vexa_test
