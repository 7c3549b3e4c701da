#pragma once
// Contract reference records of the reference store: contracts, commodities,
// exchanges with their order types, and foreign option parameters. Records are
// shared with the objects handed to the GUI and rewritten in place under their
// own lock; readers take the same lock and copy out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/util/RecordLock.h"

namespace dorvane::vexa::api::entity {

struct OrderTypeInfo {
    std::int32_t id = 0;
    std::wstring name;
    std::wstring nameSimplified;
    std::wstring nameTraditional;

    RecordLock lock;
};

struct ExchangeInfo {
    std::wstring code;
    bool local = false;
    bool hasFutures = false;
    bool hasOptions = false;
    bool visible = false;
    std::vector<std::shared_ptr<OrderTypeInfo>> orderTypes;
    std::optional<std::int32_t> subscription;

    RecordLock lock;
};

struct LastTradingDateList;

struct CommodityInfo {
    std::wstring exchangeCode;
    std::wstring code;
    std::wstring name;
    std::wstring nameSimplified;
    std::wstring nameTraditional;
    std::wstring currency;
    std::shared_ptr<ExchangeInfo> exchange;
    std::shared_ptr<LastTradingDateList> tradingDates;
    bool local = false;
    bool stockFuture = false;
    std::optional<double> valuePerPoint;
    std::optional<double> exchangeRate;
    std::optional<std::int32_t> strikeDecimals;
    std::optional<std::int32_t> multiplier;
    std::optional<std::int32_t> infoNumber;
    std::optional<std::int32_t> lotSize;

    RecordLock lock;
};

struct ForeignOptionsInfo {
    std::wstring seriesName;
    std::wstring feedFolder;
    std::optional<std::int32_t> optionValue1;
    std::optional<std::int32_t> optionValue2;
    std::optional<std::int32_t> optionValue3;
    std::optional<std::int32_t> optionValue4;
    std::optional<double> tickSize;
    std::optional<std::int32_t> optionValue5;
    std::wstring optionText;

    RecordLock lock;
};

struct ContractInfo {
    std::wstring code;
    std::wstring exchangeCode;
    std::wstring commodityCode;
    std::wstring strike;
    std::shared_ptr<CommodityInfo> commodity;
    char type = 0;  // 'F' future or spread, 'C' call, 'P' put
    bool tradable = false;
    bool spread = false;
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::int32_t secondMonth = 0;
    std::int32_t secondYear = 0;
    std::optional<double> tickSize = 1.0;
    std::optional<double> margin;
    std::optional<double> settlementPrice;
    std::optional<double> secondPrice;
    std::optional<bool> weekly;
    std::wstring feedCode;
    std::shared_ptr<ForeignOptionsInfo> optionInfo;

    RecordLock lock;
};

}  // namespace dorvane::vexa::api::entity
