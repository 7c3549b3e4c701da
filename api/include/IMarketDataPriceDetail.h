/*
 * Gives read access to one contract's prices through an abstract interface whose getters are all
 * const. MarketDataPriceUpdateResult hands these objects out, by index or by contract code, in a
 * qmx::ZqSharedPtrT holder. To see later prices a caller needs a newer object, not a second read
 * of the one it holds.
 */
#pragma once
// A snapshot of one contract's latest prices; it never changes after it is made.

#include <cstdint>

#include "api/include/ApiTypes.h"

namespace dorvane::vexa::api {

// Callers reach these methods by virtual slot, so reordering or inserting one breaks binaries
// built against the earlier order.
class VEXA_API_INTERFACE IMarketDataPriceDetail : public qmx::ISharedObject {
public:
    virtual OptionalValue<std::int32_t> getF004() const = 0;
    virtual OptionalValue<std::int32_t> getF005() const = 0;
    virtual OptionalValue<double> getOpenPrice() const = 0;
    virtual OptionalValue<double> getHighPrice() const = 0;
    virtual OptionalValue<double> getLowPrice() const = 0;
    virtual OptionalValue<double> getBestBid() const = 0;
    virtual OptionalValue<double> getBestAsk() const = 0;
    virtual OptionalValue<std::int32_t> getTurnover() const = 0;
    virtual OptionalValue<double> getPreviousClose() const = 0;
    virtual OptionalValue<double> getLastPrice() const = 0;
    virtual OptionalValue<bool> getBidIsAo() const = 0;
    virtual OptionalValue<bool> getAskIsAo() const = 0;
    virtual OptionalValue<std::int32_t> getVolume() const = 0;
    virtual OptionalValue<double> getChange() const = 0;
    virtual OptionalValue<double> getF047() const = 0;
    virtual OptionalValue<std::int32_t> getF002() const = 0;
    virtual OptionalText getF040Text() const = 0;
    virtual OptionalText getF201Text() const = 0;
    // Levels 0 to 4; absent above.
    virtual OptionalValue<std::int32_t> getBidQuantity(std::uint32_t level) const = 0;
    // The level is unsigned, so -1 arrives as 4294967295, far outside levels 0 to 4.
    virtual OptionalValue<double> getBidPrice(std::uint32_t level) const = 0;
    virtual OptionalValue<std::int32_t> getAskQuantity(std::uint32_t level) const = 0;
    virtual OptionalValue<double> getAskPrice(std::uint32_t level) const = 0;
    virtual OptionalText getCode() const = 0;
    virtual OptionalText getF000Text() const = 0;
    // A plain integer, so unlike the optional getters it cannot report absence.
    virtual std::uint64_t getUpdateCount() const = 0;

protected:
    ~IMarketDataPriceDetail() = default;
};

}  // namespace dorvane::vexa::api
