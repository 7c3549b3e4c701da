#pragma once
// A position line and a balance line of the trading data manager's answers.
// Each is built once by a handler and then only read, inside the object made
// from it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/records/ContractInfo.h"

namespace dorvane::vexa::api::entity {

struct PositionInfo {
    std::wstring contractCode;
    std::wstring exchange;
    std::wstring commodity;
    std::wstring strike;
    std::wstring productType;
    std::wstring month;
    std::wstring year;
    std::optional<std::int32_t> boughtQuantity;
    std::optional<std::int32_t> soldQuantity;
    std::optional<std::int32_t> netQuantity;  // signed: bought minus sold may be negative
    std::optional<double> boughtPrice;
    std::optional<double> soldPrice;
    std::optional<double> netPrice;
    std::optional<double> profitLoss;
    std::shared_ptr<ContractInfo> contract;
};

struct BalanceInfo {
    BalanceInfo() = default;
    explicit BalanceInfo(std::wstring keyText) : key(std::move(keyText)) {}

    std::wstring key;
    std::optional<double> cheque;
    std::optional<double> cashTransfer;
    std::optional<double> baseBalance;
    std::optional<double> floatingPL;
    std::optional<double> allowance;
    std::optional<double> marginLimit;
    std::optional<double> margin;
    std::optional<double> balance8;
    std::optional<double> balance9;
    std::optional<double> balance10;
};

}  // namespace dorvane::vexa::api::entity
