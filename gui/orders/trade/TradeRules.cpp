/*
 * Turns a price into a whole number of ticks from a base and back, and adds the fixed arguments to
 * a one-click order. Both directions count from the same base, so a count and its price stay in
 * step.
 */
#include "gui/orders/trade/TradeRules.h"

#include <cmath>

#include "gui/settings/SettingsContext.h"

namespace dorvane::vexa::frontend {

namespace {
// How far from a whole tick a price may lie and still count as on it (in ticks).
constexpr double kTickNoise = 1e-6;
constexpr double kPriceNoise = 1e-9;
constexpr int kOrderTypeLimitOrder = 2;
constexpr int kTPlusOneFlag = 512;
}  // namespace

std::optional<double> UsableStep(std::optional<double> step) {
    // The negated comparison also turns away NaN; the finite test turns away infinity.
    if (!step || !(*step > 0) || !std::isfinite(*step)) return std::nullopt;
    return step;
}

std::optional<long> TicksFrom(double base, double price, std::optional<double> step) {
    const std::optional<double> usable = UsableStep(step);
    if (!usable) {
        // The tolerance grows with the base: at 20000 it is 0.00002.
        if (std::fabs(price - base) <= kPriceNoise * std::max(1.0, std::fabs(base))) return 0;
        return std::nullopt;
    }
    // With base 100 and step 0.2, 100.6 gives 3, while 100.5 gives 2.5 and so no count.
    const double ticks = (price - base) / *usable;
    // The bound keeps the cast below within a 32-bit long.
    if (!std::isfinite(ticks) || std::fabs(ticks) > 1e9) return std::nullopt;
    const double whole = std::round(ticks);
    if (std::fabs(ticks - whole) > kTickNoise) return std::nullopt;
    return static_cast<long>(whole);
}

double PriceAtTicks(double base, long ticks, double step) {
    return base + static_cast<double>(ticks) * step;
}

int SendQuickOrder(QuickOrderPlacer& placer, const QuickOrder& order, int& fieldError) {
    fieldError = 0;
    return placer.PlaceQuickOrder(order.contract, order.account, kOrderTypeLimitOrder, order.side,
                                  order.price, false, std::wstring(), order.quantity,
                                  order.tPlusOne ? kTPlusOneFlag : 0, L"NC", true, &fieldError);
}

}  // namespace dorvane::vexa::frontend
