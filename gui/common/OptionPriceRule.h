#pragma once
#include <cstdint>

// European option prices (Black-Scholes), implied volatility and Greeks for the risk columns
// of the option chains.
namespace dorvane::vexa::frontend {

class OptionPriceRule {
public:
    OptionPriceRule(double upperVolatility, double interestRate);

    // The upper volatility bound the option pages use.
    static double MaxVolatility() { return 1.99; }

    void SetExpiry(int year, int month, int day);
    void SetUnderlying(double price);

    // Stores the strike and the years to expiry from today's local date (the current clock),
    // then searches the volatility that reproduces `marketPrice`. When 50 rounds do not reach
    // a relative error of 5e-9, the closest volatility within 0.1% of the price; else 0.
    double ImpliedVolatility(double strike, bool call, double marketPrice);
    // At the strike and years to expiry of the last ImpliedVolatility call; zeros when any
    // of S, K, sigma, T is not positive. Vega is per unit of volatility.
    void Greeks(bool call, double volatility, double& gamma, double& delta, double& vega);
    // 0 when any of S, K, sigma, T is not positive.
    double Price(bool call, double volatility);

    // Standard normal distribution (Abramowitz and Stegun 26.2.17).
    static double NormalCdf(double x);
    // Signed number of calendar days from the first date to the second.
    static int DaysBetween(int fromYear, int fromMonth, int fromDay, int toYear, int toMonth,
                           int toDay);
    static bool IsLeapYear(int year);

    // For the pages' tests and diagnostics.
    double Strike() const { return strike_; }
    double YearsToExpiry() const { return years_; }
    double Volatility() const { return volatility_; }
    // Sets K and T directly, as ImpliedVolatility would.
    void SetStrikeAndYears(double strike, double years);

private:
    double upperVolatility_;
    double interestRate_;
    std::int32_t expiryYear_ = 0;
    std::int32_t expiryMonth_ = 0;
    std::int32_t expiryDay_ = 0;
    double underlying_ = 0;
    double strike_ = 0;
    double years_ = 0;
    double volatility_ = 0;
};

}  // namespace dorvane::vexa::frontend
