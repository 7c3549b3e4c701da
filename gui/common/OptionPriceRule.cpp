/*
 * Computes option prices and Greeks from the stored underlying, strike, years and rate, and
 * searches for the volatility that gives a market price. SetUnderlying and SetExpiry must come
 * before ImpliedVolatility, which overwrites strike and years and calls Price in each round; later
 * Price and Greeks calls use the values it left. volatility_ keeps the last volatility priced,
 * which need not be the one the search returned.
 */
#include "gui/common/OptionPriceRule.h"

#include <cmath>

#include "gui/common/NumberText.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr double kInvSqrt2Pi = 0.3989422804;
// The relative price error the option pages accept from the implied-volatility search.
constexpr double kNearEnough = 0.001;

int MonthLength(int year, int month) {
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && OptionPriceRule::IsLeapYear(year)) return 29;
    return month >= 1 && month <= 12 ? kLengths[month - 1] : 31;
}

// Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm): the same count as
// stepping one calendar day at a time, without a loop as long as the span.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, which puts a leap day at the end
    // of the shifted year.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years too, so yoe stays within 0
    // to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the shifted year is 1969: era 4, yoe 369, doy 306, doe 135080. 4 * 146097 +
    // 135080 is 719468, so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

OptionPriceRule::OptionPriceRule(double upperVolatility, double interestRate)
    : upperVolatility_(upperVolatility), interestRate_(interestRate) {}

void OptionPriceRule::SetExpiry(int year, int month, int day) {
    expiryYear_ = year;
    expiryMonth_ = month;
    expiryDay_ = day;
}

void OptionPriceRule::SetUnderlying(double price) {
    underlying_ = price;
}

void OptionPriceRule::SetStrikeAndYears(double strike, double years) {
    strike_ = strike;
    years_ = years;
}

double OptionPriceRule::NormalCdf(double x) {
    const double a = std::fabs(x);
    // The polynomial gives the upper tail beyond |x|, and symmetry supplies the other side. At x =
    // 0, k is 1 and the tail comes to about 0.5.
    const double k = 1.0 / (1.0 + 0.2316419 * a);
    const double n = kInvSqrt2Pi * std::exp(-a * a / 2.0);
    const double e = n * k *
                     (0.31938153 + k * (-0.356563782 +
                                        k * (1.781477937 + k * (-1.821255978 + k * 1.330274429))));
    return x >= 0 ? 1.0 - e : e;
}

bool OptionPriceRule::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int OptionPriceRule::DaysBetween(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                                 int toDay) {
    // Out-of-range months and days are brought into their month first, so that a bad date
    // gives a bounded answer instead of an endless walk.
    auto normal = [](int y, int m, int d) {
        if (m < 1) m = 1;
        if (m > 12) m = 12;
        if (d < 1) d = 1;
        // The month must be clamped before this, since the limit depends on it: 31 February 2023
        // becomes the 28th.
        if (d > MonthLength(y, m)) d = MonthLength(y, m);
        return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    };
    const long long diff = normal(toYear, toMonth, toDay) - normal(fromYear, fromMonth, fromDay);
    return static_cast<int>(diff);
}

double OptionPriceRule::Price(bool call, double volatility) {
    const double s = underlying_, k = strike_, t = years_, r = interestRate_;
    // The logarithm and the division by volatility * sqrtT need all four to be positive. This exit
    // leaves volatility_ unchanged.
    if (s <= 0 || k <= 0 || volatility <= 0 || t <= 0) return 0;
    volatility_ = volatility;
    const double sqrtT = std::sqrt(t);
    const double d1 =
        (std::log(s / k) + (volatility * volatility / 2 + r) * t) / (volatility * sqrtT);
    const double d2 = d1 - volatility * sqrtT;
    const double discount = k * std::exp(-r * t);
    return call ? s * NormalCdf(d1) - discount * NormalCdf(d2)
                : discount * NormalCdf(-d2) - s * NormalCdf(-d1);
}

void OptionPriceRule::Greeks(bool call, double volatility, double& gamma, double& delta,
                             double& vega) {
    // Cleared before the check, so the caller gets zeros on the early return as well.
    gamma = delta = vega = 0;
    const double s = underlying_, k = strike_, t = years_, r = interestRate_;
    if (s <= 0 || k <= 0 || volatility <= 0 || t <= 0) return;
    volatility_ = volatility;
    const double sqrtT = std::sqrt(t);
    const double d1 =
        (std::log(s / k) + (volatility * volatility / 2 + r) * t) / (volatility * sqrtT);
    const double density = kInvSqrt2Pi / std::exp(d1 * d1 / 2);
    // The put delta equals the call delta minus 1; gamma and vega are the same for both.
    delta = call ? NormalCdf(d1) : -NormalCdf(-d1);
    gamma = density / (s * volatility * sqrtT);
    vega = s * density * sqrtT;
}

double OptionPriceRule::ImpliedVolatility(double strike, bool call, double marketPrice) {
    double low = 0.01, high = upperVolatility_;
    strike_ = strike;
    const SYSTEMTIME today = GetLocalTime();
    // Whole days over 365, so 73 days give 0.2. An expiry of today or earlier gives zero or less;
    // both end prices are then 0 and the check below returns 0.
    years_ =
        DaysBetween(today.wYear, today.wMonth, today.wDay, expiryYear_, expiryMonth_, expiryDay_) /
        365.0;
    const double c = marketPrice;
    double fLow = Price(call, low), fHigh = Price(call, high);
    double a = std::fabs(fLow), b = std::fabs(fHigh);
    const double absC = std::fabs(c);
    // The product is negative when the market price lies outside the two end prices. With ends 2
    // and 10, a price of 12 gives -10 * 2 = -20 and no search, while 5 gives -3 * -5 = 15.
    if ((fLow - c) * (c - fHigh) < 0 || c <= 0) return 0;
    // The approximated normal distribution can keep the search from reaching 5e-9; the closest
    // volatility still serves when its price is within 0.1% of the market's.
    double closest = 0, closestError = kNearEnough;
    for (int round = 0; round < 50; ++round) {
        double mid;
        // Interpolates between the ends by their price errors: with prices 2 and 10 at
        // volatilities 0.2 and 0.6, a market price of 4 gives (2 * 0.6 + 6 * 0.2) / 8 = 0.3. Once
        // an end is within 0.1% of the target, interpolation would barely move away from it, so
        // the interval is halved instead.
        if (a > 1 && b > 1 && std::fabs((a - absC) / absC) > 0.001 &&
            std::fabs((b - absC) / absC) > 0.001)
            mid = (std::fabs(a - absC) * high + std::fabs(b - absC) * low) /
                  (std::fabs(a - absC) + std::fabs(b - absC));
        else
            mid = (low + high) / 2;
        const double fMid = Price(call, mid);
        const double m = std::fabs(fMid);
        const double error = std::fabs((m - absC) / absC);
        if (error < 5e-9) return mid;
        if (error < closestError) {
            closest = mid;
            closestError = error;
        }
        // The end on the same side of the market price as mid is replaced, which keeps the target
        // between low and high.
        if ((fLow - c) * (fMid - c) > 0) {
            low = mid;
            fLow = fMid;
            a = m;
        } else {
            high = mid;
            fHigh = fMid;
            b = m;
        }
    }
    return closest;
}

}  // namespace dorvane::vexa::frontend
