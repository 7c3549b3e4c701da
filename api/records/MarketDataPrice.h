#pragma once
// The latest prices of one contract as the price store keeps them. The store
// owns the record and hands out copies only; a copy never changes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dorvane::vexa::api::entity {

struct MarketDataPrice {
    static constexpr std::size_t kLevels = 5;

    std::optional<std::int32_t> f004;
    std::optional<std::int32_t> f005;
    std::optional<double> openPrice;
    std::optional<double> highPrice;
    std::optional<double> lowPrice;
    std::optional<double> bestBid;
    std::optional<double> bestAsk;
    std::optional<std::int32_t> turnover;
    std::optional<double> previousClose;  // the reference price
    std::optional<double> lastPrice;
    std::optional<bool> bidIsAo;
    std::optional<bool> askIsAo;
    std::optional<std::int32_t> volume;
    std::array<std::optional<std::int32_t>, kLevels> bidQuantities;
    std::array<std::optional<std::int32_t>, kLevels> askQuantities;
    std::array<std::optional<double>, kLevels> bidPrices;
    std::array<std::optional<double>, kLevels> askPrices;
    std::optional<double> change;
    std::optional<double> f047;
    std::optional<std::int32_t> f002;
    std::wstring f040Text;
    std::wstring f000Text;
    std::wstring f201Text;
    std::wstring code;
    std::int64_t updateCount = 0;  // sequence of the last update applied
};

}  // namespace dorvane::vexa::api::entity
