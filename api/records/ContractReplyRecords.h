#pragma once
#include <cstdint>
#include <string>

// Records decoded from the reference-data answers about contracts. The comment after a
// member names the reply field that fills it.
namespace dorvane::vexa::api::entity {

// One local contract with its settlement price (GetContracts).
struct LocalContractSettlementPriceResponse {
    std::wstring contractCode;     // 0
    double settlementPrice = 0.0;  // 1
    double secondPrice = 0.0;      // 2

    bool operator==(const LocalContractSettlementPriceResponse&) const = default;
};

// The contract multiplier of a local product (GetContractMultiplier).
struct LocalContractMultiplierResponse {
    std::wstring productCode;     // 0
    std::int32_t multiplier = 0;  // 1

    bool operator==(const LocalContractMultiplierResponse&) const = default;
};

// One default contract (GetDefaultContracts); fields 3 and 4 are not read.
struct GetDefaultContractsResponse {
    std::wstring contractCode;  // 0
    std::int32_t group = 0;     // 1
    std::int32_t value = 0;     // 2

    bool operator==(const GetDefaultContractsResponse&) const = default;
};

// The names of one stock-future product (GetStockFutureName).
struct GetStockFutureNameResponse {
    std::wstring productCode;      // 0
    std::wstring name;             // 3, trailing white space removed
    std::wstring nameSimplified;   // 2
    std::wstring nameTraditional;  // 1

    bool operator==(const GetStockFutureNameResponse&) const = default;
};

// The lot size of one stock-future product (GetStockFutureLotSize).
struct GetStockFutureLotSizeResponse {
    std::wstring productCode;  // 0
    std::int32_t lotSize = 0;  // 1

    bool operator==(const GetStockFutureLotSizeResponse&) const = default;
};

// One foreign futures contract (FFGetDefaultContract), written as an opening mark, the
// exchange code, "]", the contract code and one closing character.
struct ForeignFuturesResponse {
    std::wstring exchangeCode;
    std::wstring contractCode;

    bool operator==(const ForeignFuturesResponse&) const = default;
};

// The names of one foreign commodity (FFGetContractInfo).
struct FFGetContractInfoResponse {
    std::wstring commodityCode;   // 0
    std::wstring name;            // 2, English
    std::wstring nameChinese;     // 1
    std::int32_t infoNumber = 0;  // 3

    bool operator==(const FFGetContractInfoResponse&) const = default;
};

// The names of one foreign commodity with its exchange (FFGetContractInfo_WithEx).
struct FFGetContractInfo_WithExResponse {
    std::wstring exchangeCode;    // 4
    std::wstring commodityCode;   // 0
    std::wstring name;            // 2, English
    std::wstring nameChinese;     // 1
    std::int32_t infoNumber = 0;  // 3

    bool operator==(const FFGetContractInfo_WithExResponse&) const = default;
};

// One foreign option series (FFGetOptionContract, FFGetOptionContractCompact). Fields 12 and
// 18 are not read.
struct FFGetOptionContractResponse {
    std::wstring exchangeCode;      // 0
    std::wstring commodityCode;     // 1
    std::wstring type;              // 4: "C" call, "P" put
    std::wstring strike;            // 5
    std::wstring feedCode;          // 6 without its first character and its "]"
    std::wstring contractCode;      // 7
    std::wstring seriesName;        // 8
    std::wstring feedFolder;        // 13
    std::wstring optionText;        // 17
    std::int32_t year = 0;          // 2 (two digits) plus the current century
    std::int32_t month = 0;         // 3
    std::int32_t optionValue4 = 0;  // 14
    std::int32_t optionValue5 = 0;  // 16
    std::int32_t optionValue1 = 0;  // 9
    std::int32_t optionValue2 = 0;  // 10
    std::int32_t optionValue3 = 0;  // 11
    double tickSize = 0.0;          // 15

    bool operator==(const FFGetOptionContractResponse&) const = default;
};

// One order type of a foreign exchange (FFGetOrderType).
struct FFGetOrderTypeResponse {
    std::wstring exchangeCode;     // 0
    std::wstring name;             // 2, English
    std::wstring nameSimplified;   // 4
    std::wstring nameTraditional;  // 3
    std::int32_t orderTypeId = 0;  // 1

    bool operator==(const FFGetOrderTypeResponse&) const = default;
};

// The price step of a foreign contract (FFGetSpread).
struct FFGetSpreadResponse {
    std::wstring contractCode;  // 0
    double tickSize = 0.0;      // 1

    bool operator==(const FFGetSpreadResponse&) const = default;
};

// The strike-price decimals of a foreign commodity (initFFStrikePriceDecimal).
struct InitFFStrikePriceDecimalRepsonse {
    std::wstring commodityCode;       // 0
    std::int32_t strikeDecimals = 0;  // 1

    bool operator==(const InitFFStrikePriceDecimalRepsonse&) const = default;
};

// The same with the exchange (initFFStrikePriceDecimal_WithEx).
struct InitFFStrikePriceDecimal_WithExRepsonse {
    std::wstring exchangeCode;        // 2
    std::wstring commodityCode;       // 0
    std::int32_t strikeDecimals = 0;  // 1

    bool operator==(const InitFFStrikePriceDecimal_WithExRepsonse&) const = default;
};

// The value per point of a foreign commodity (FFGetValPerPoint_WithEx).
struct FFGetValPerPointResponse {
    std::wstring exchangeCode;   // 0
    std::wstring commodityCode;  // 1
    std::wstring currency;       // 3
    double valuePerPoint = 0.0;  // 2
    double exchangeRate = 0.0;   // 4

    bool operator==(const FFGetValPerPointResponse&) const = default;
};

// The exchange rate of a local product (GetExchRate).
struct GetExchRateResponse {
    std::wstring productCode;   // 0
    std::wstring currency;      // 1
    double exchangeRate = 0.0;  // 2

    bool operator==(const GetExchRateResponse&) const = default;
};

// The margin of a local contract (GetMarginTable).
struct GetMarginTableResponse {
    std::wstring contractCode;  // 0
    double margin = 0.0;        // 1

    bool operator==(const GetMarginTableResponse&) const = default;
};

// One last trading date of the local market (GetLastTradingDate).
struct GetLastTradingDateResponse {
    std::int32_t year = 0;   // 0
    std::int32_t month = 0;  // 1
    std::int32_t day = 0;    // 2

    bool operator==(const GetLastTradingDateResponse&) const = default;
};

// One last trading date of a foreign product (FFGetLastTradingDate); fields 3 and 4 are not
// read.
struct FFGetLastTradingDateResponse {
    std::wstring listKey;    // 0
    std::int32_t year = 0;   // 1
    std::int32_t month = 0;  // 2
    std::int32_t day = 0;    // 5

    bool operator==(const FFGetLastTradingDateResponse&) const = default;
};

// The same with the exchange (FFGetLastTradingDate_WithEx); fields 3 and 4 are not read.
struct FFGetLastTradingDate_WithExResponse {
    std::wstring exchangeCode;   // 6
    std::wstring commodityCode;  // 0
    std::int32_t year = 0;       // 1
    std::int32_t month = 0;      // 2
    std::int32_t day = 0;        // 5

    bool operator==(const FFGetLastTradingDate_WithExResponse&) const = default;
};

// The open interest of a contract (GetOpenInterest).
struct GetOpenInterestResponse {
    std::wstring contractCode;      // 0
    std::int32_t openInterest = 0;  // 1

    bool operator==(const GetOpenInterestResponse&) const = default;
};

// A previous index closing (GetIndexPreviousClosing).
struct GetIndexPreviousClosingResponse {
    std::int32_t value1 = 0;  // 0
    std::int32_t value2 = 0;  // 1

    bool operator==(const GetIndexPreviousClosingResponse&) const = default;
};

}  // namespace dorvane::vexa::api::entity
