#include "gui/common/OptionPriceRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "tests/foundation/FixedDateClock.h"

namespace {

using dorvane::vexa::frontend::OptionPriceRule;
using vexa_test::FixedDateClock;

TEST(OptionPricing, NormalCdfAgainstTableValues) {
    EXPECT_NEAR(OptionPriceRule::NormalCdf(0), 0.5, 1e-7);
    EXPECT_NEAR(OptionPriceRule::NormalCdf(1.96), 0.9750021, 1e-7);
    EXPECT_NEAR(OptionPriceRule::NormalCdf(-1), 0.1586553, 1e-7);
    EXPECT_NEAR(OptionPriceRule::NormalCdf(3), 0.9986501, 1e-7);
}

// Published European option values (Hull, "Options, Futures, and Other Derivatives"): the
// Black-Scholes example S=42, K=40, r=10%, sigma=20%, T=0.5 gives c=4.76 and p=0.81; the
// Greek-letters example S=49, K=50, r=5%, sigma=20%, T=20 weeks gives c=2.40, delta=0.522,
// gamma=0.066 and vega=12.1.
TEST(OptionPricing, PricesAgainstTextbookValues) {
    OptionPriceRule hull(1.99, 0.10);
    hull.SetUnderlying(42);
    hull.SetStrikeAndYears(40, 0.5);
    EXPECT_NEAR(hull.Price(true, 0.2), 4.76, 0.005);
    EXPECT_NEAR(hull.Price(false, 0.2), 0.81, 0.005);

    OptionPriceRule greeks(1.99, 0.05);
    greeks.SetUnderlying(49);
    greeks.SetStrikeAndYears(50, 20.0 / 52);
    EXPECT_NEAR(greeks.Price(true, 0.2), 2.40, 0.005);
    double gamma = 0, delta = 0, vega = 0;
    greeks.Greeks(true, 0.2, gamma, delta, vega);
    EXPECT_NEAR(delta, 0.522, 0.0005);
    EXPECT_NEAR(gamma, 0.066, 0.0005);
    EXPECT_NEAR(vega, 12.1, 0.05);
    greeks.Greeks(false, 0.2, gamma, delta, vega);
    EXPECT_NEAR(delta, 0.522 - 1, 0.0005);  // put delta = call delta - 1
    EXPECT_NEAR(gamma, 0.066, 0.0005);
}

TEST(OptionPricing, NothingWithoutPositiveInputs) {
    OptionPriceRule fresh(1.99, 0.05);
    double gamma = 1, delta = 1, vega = 1;
    fresh.Greeks(true, 0.2, gamma, delta, vega);  // T is still 0
    EXPECT_EQ(gamma, 0);
    EXPECT_EQ(delta, 0);
    EXPECT_EQ(vega, 0);
    fresh.SetUnderlying(100);
    fresh.SetStrikeAndYears(100, 1);
    EXPECT_EQ(fresh.Price(true, 0), 0);
    EXPECT_EQ(fresh.Price(true, -0.1), 0);
}

TEST(OptionPricing, ImpliedVolatilityRecoversThePricingVolatility) {
    FixedDateClock today(2024, 1, 2);
    const double years = 181 / 365.0;  // 2 January to 1 July 2024
    struct Case {
        double spot, strike;
        bool call;
        double sigma;
    } cases[] = {
        {100, 100, true, 0.30}, {100, 110, false, 0.25}, {23000, 22000, true, 0.18},
        {50, 45, false, 0.60},  {1.2, 1.25, true, 0.10},
    };
    for (const Case& c : cases) {
        OptionPriceRule rule(OptionPriceRule::MaxVolatility(), 0.04);
        rule.SetExpiry(2024, 7, 1);
        rule.SetUnderlying(c.spot);
        rule.SetStrikeAndYears(c.strike, years);
        const double market = rule.Price(c.call, c.sigma);
        EXPECT_NEAR(rule.ImpliedVolatility(c.strike, c.call, market), c.sigma, 1e-6) << c.spot;
        EXPECT_DOUBLE_EQ(rule.YearsToExpiry(), years);
    }
}

// Black-Scholes with the exact normal distribution, N(x) = erfc(-x / sqrt 2) / 2, and its
// implied volatility by plain bisection: the reference the search is held against.
double ReferencePrice(bool call, double s, double k, double t, double r, double sigma) {
    const auto n = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double d1 = (std::log(s / k) + (r + sigma * sigma / 2) * t) / (sigma * std::sqrt(t));
    const double d2 = d1 - sigma * std::sqrt(t);
    const double discount = k * std::exp(-r * t);
    return call ? s * n(d1) - discount * n(d2) : discount * n(-d2) - s * n(-d1);
}

double ReferenceVolatility(bool call, double s, double k, double t, double r, double price) {
    double low = 1e-4, high = 3;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (ReferencePrice(call, s, k, t, r, mid) < price ? low : high) = mid;
    }
    return (low + high) / 2;
}

// Quotes whose search ends its 50 rounds short of the 5e-9 tolerance but within 0.1% of the
// price: the volatility found is shown, not 0.
TEST(OptionPricing, ImpliedVolatilityNearEnoughAfterFiftyRounds) {
    FixedDateClock today(2024, 1, 2);
    const struct {
        double strike;
        bool call;
        double price, rate;
        int expiryMonth, expiryDay, days;
    } cases[] = {
        {90, true, 10.20, 0.02, 2, 1, 30},
        {92, true, 8.03, 0, 1, 9, 7},
        {104, false, 4.02, 0, 1, 9, 7},
    };
    for (const auto& c : cases) {
        OptionPriceRule rule(OptionPriceRule::MaxVolatility(), c.rate);
        rule.SetUnderlying(100);
        rule.SetExpiry(2024, c.expiryMonth, c.expiryDay);
        const double t = c.days / 365.0;
        const double found = rule.ImpliedVolatility(c.strike, c.call, c.price);
        SCOPED_TRACE(c.strike);
        ASSERT_NE(found, 0);
        EXPECT_NEAR(found, ReferenceVolatility(c.call, 100, c.strike, t, c.rate, c.price), 1e-3);
        EXPECT_NEAR(ReferencePrice(c.call, 100, c.strike, t, c.rate, found) / c.price, 1, 1e-3);
    }
}

TEST(OptionPricing, ImpliedVolatilityGivesZeroOutsideTheSearch) {
    FixedDateClock today(2024, 1, 2);
    OptionPriceRule rule(OptionPriceRule::MaxVolatility(), 0.04);
    rule.SetUnderlying(100);
    rule.SetExpiry(2024, 7, 1);
    EXPECT_EQ(rule.ImpliedVolatility(100, true, 0), 0);  // no market price
    EXPECT_EQ(rule.ImpliedVolatility(100, true, -1), 0);
    EXPECT_EQ(rule.ImpliedVolatility(100, true, 99), 0);  // above the price at 1.99
    // Deep in the money, a price under the lower bound's price (below intrinsic value) has
    // no volatility in the search range: 0, as specified.
    EXPECT_EQ(rule.ImpliedVolatility(50, true, 45), 0);
    rule.SetExpiry(2024, 1, 2);  // expires today
    EXPECT_EQ(rule.ImpliedVolatility(100, true, 5), 0);
    rule.SetExpiry(2023, 12, 1);  // already expired
    EXPECT_EQ(rule.ImpliedVolatility(100, true, 5), 0);
}

TEST(OptionPricing, CalendarDays) {
    struct Case {
        int y1, m1, d1, y2, m2, d2, days;
    } cases[] = {
        {2024, 2, 28, 2024, 3, 1, 2},  {2023, 2, 28, 2023, 3, 1, 1},
        {2024, 3, 1, 2024, 2, 28, -2}, {2024, 1, 1, 2024, 1, 1, 0},
        {2023, 12, 31, 2024, 1, 1, 1}, {2000, 1, 1, 2100, 1, 1, 36525},
        {1900, 2, 28, 1900, 3, 1, 1},  {2000, 2, 28, 2000, 3, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionPriceRule::DaysBetween(c.y1, c.m1, c.d1, c.y2, c.m2, c.d2), c.days)
            << c.y1 << "-" << c.m1 << "-" << c.d1;
    EXPECT_TRUE(OptionPriceRule::IsLeapYear(2000));
    EXPECT_FALSE(OptionPriceRule::IsLeapYear(1900));
    EXPECT_TRUE(OptionPriceRule::IsLeapYear(2024));
    EXPECT_FALSE(OptionPriceRule::IsLeapYear(2023));
}

}  // namespace
