#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::vexa::api {
class IOrderDetail;
class IPosition;
}  // namespace dorvane::vexa::api
namespace dorvane::vexa::frontend {
class BalanceQueryResult;
class PositionQueryResult;
class RollTradeInfoResult;
}  // namespace dorvane::vexa::frontend

// The answers the foreign position pages and the done-order detail take, as plain records read
// once from the API library's result objects (which are borrowed for one message only).
namespace dorvane::vexa::frontend {

// The request tag of the foreign position pages' queries.
inline constexpr std::int32_t kForeignPositionTag = 339;

struct ForeignPosition {
    std::wstring contractCode, exchange, displayCode, commodityCode, strikeText, callPut, monthText,
        yearText;
    std::optional<std::int32_t> bought, sold, net;
    std::optional<double> buyAverage, sellAverage, netPrice, profitLoss;
};

struct PositionAnswer {
    std::int32_t tag = 0;
    bool local = false;
    bool futures = false;
    std::optional<std::wstring> account;
    std::vector<ForeignPosition> positions;
    // False when the query failed (no answer, lost link): no positions, and nothing known.
    bool succeeded = true;
};

struct BalanceLine {
    std::wstring currency;
    std::optional<double> balanceCF, unrealizedPL, equity, initialMargin, maintenanceMargin,
        maintenanceExcess;
};

struct BalanceAnswer {
    std::int32_t tag = 0;
    bool local = false;
    std::optional<std::wstring> account;
    std::optional<double> allowance;
    std::optional<std::int32_t> multiple;
    std::vector<BalanceLine> lines;
    // False when the query failed (no answer, lost link): no lines, and nothing known.
    bool succeeded = true;
};

// One leg of a roll-trade answer; `present` false for a leg that could not be read.
struct TradeLeg {
    bool present = false;
    std::wstring contractCode;
    std::optional<double> price;
    std::optional<std::int32_t> bidQuantity, askQuantity;
};

struct RollTradeAnswer {
    std::optional<std::wstring> key;  // the order number it answers
    std::vector<TradeLeg> legs;
};

struct OrderNotice {
    std::optional<bool> local;
    std::wstring status;
    std::wstring account;
    std::wstring orderNo;
    bool hasContract = false;
    wchar_t contractType = 0;
};

ForeignPosition ReadPosition(const api::IPosition& position);
PositionAnswer ReadPositionAnswer(const PositionQueryResult& result);
BalanceAnswer ReadBalanceAnswer(const BalanceQueryResult& result);
RollTradeAnswer ReadRollTradeAnswer(const RollTradeInfoResult& result);
OrderNotice ReadOrderNotice(const api::IOrderDetail& order);

}  // namespace dorvane::vexa::frontend
