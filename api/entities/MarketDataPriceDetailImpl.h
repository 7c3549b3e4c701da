#pragma once
// The price detail object (a snapshot of one price record) and the rules that
// merge one received price update into the stored record.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/entities/EntitySupport.h"
#include "api/include/IMarketDataPriceDetail.h"
#include "api/records/MarketDataPrice.h"

namespace dorvane::vexa::frontend {

class MarketDataPriceDetailImpl final
    : public qmx::ZqSharedObjectImplT<api::IMarketDataPriceDetail> {
public:
    // `snapshot` must be the caller's own copy, made under the price store's
    // lock; the object never changes afterwards. Null: an empty record.
    static qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> Create(
        std::shared_ptr<api::entity::MarketDataPrice> snapshot);

    OptionalValue<std::int32_t> getF004() const override { return FromOptional(m_price->f004); }
    OptionalValue<std::int32_t> getF005() const override { return FromOptional(m_price->f005); }
    OptionalValue<double> getOpenPrice() const override { return FromOptional(m_price->openPrice); }
    OptionalValue<double> getHighPrice() const override { return FromOptional(m_price->highPrice); }
    OptionalValue<double> getLowPrice() const override { return FromOptional(m_price->lowPrice); }
    OptionalValue<double> getBestBid() const override { return FromOptional(m_price->bestBid); }
    OptionalValue<double> getBestAsk() const override { return FromOptional(m_price->bestAsk); }
    OptionalValue<std::int32_t> getTurnover() const override {
        return FromOptional(m_price->turnover);
    }
    OptionalValue<double> getPreviousClose() const override {
        return FromOptional(m_price->previousClose);
    }
    OptionalValue<double> getLastPrice() const override { return FromOptional(m_price->lastPrice); }
    OptionalValue<bool> getBidIsAo() const override { return FromOptional(m_price->bidIsAo); }
    OptionalValue<bool> getAskIsAo() const override { return FromOptional(m_price->askIsAo); }
    OptionalValue<std::int32_t> getVolume() const override { return FromOptional(m_price->volume); }
    OptionalValue<double> getChange() const override { return FromOptional(m_price->change); }
    OptionalValue<double> getF047() const override { return FromOptional(m_price->f047); }
    OptionalValue<std::int32_t> getF002() const override { return FromOptional(m_price->f002); }
    OptionalText getF040Text() const override { return OwnText(m_price->f040Text); }
    OptionalText getF201Text() const override { return OwnText(m_price->f201Text); }
    OptionalValue<std::int32_t> getBidQuantity(std::uint32_t level) const override;
    OptionalValue<double> getBidPrice(std::uint32_t level) const override;
    OptionalValue<std::int32_t> getAskQuantity(std::uint32_t level) const override;
    OptionalValue<double> getAskPrice(std::uint32_t level) const override;
    OptionalText getCode() const override { return OwnText(m_price->code); }
    OptionalText getF000Text() const override { return OwnText(m_price->f000Text); }
    std::uint64_t getUpdateCount() const override {
        return static_cast<std::uint64_t>(m_price->updateCount);
    }

    ~MarketDataPriceDetailImpl() override = default;

private:
    explicit MarketDataPriceDetailImpl(std::shared_ptr<const api::entity::MarketDataPrice> snapshot)
        : m_price(std::move(snapshot)) {}

    std::shared_ptr<const api::entity::MarketDataPrice> m_price;
};

// One received field of a price update: its common id ("F000" to "F201") and
// its UTF-8 text.
using PriceField = std::pair<std::string, std::string>;

// Applies the fields of one update, in order, to the stored record, then
// recomputes the change; the caller holds the price store's lock. Fields
// whose id the record does not keep are ignored.
void MergePriceFields(api::entity::MarketDataPrice& record, const std::vector<PriceField>& fields);

}  // namespace dorvane::vexa::frontend
