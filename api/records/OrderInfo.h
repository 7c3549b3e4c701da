/*
 * Keeps one order's texts, optional numbers and a shared link to its contract record beside the
 * lock that guards them.
 */
#pragma once
// One order of the trading data manager's order books. Shared with every order
// detail handed to the GUI; rewritten only under its own lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/records/ContractInfo.h"
#include "api/util/RecordLock.h"

namespace dorvane::vexa::api::entity {

struct OrderInfo {
    OrderInfo() = default;
    // Explicit, so a contract pointer never turns into an order silently; the other members keep
    // their defaults.
    explicit OrderInfo(std::shared_ptr<ContractInfo> contractRecord)
        : contract(std::move(contractRecord)) {}

    std::wstring orderNo;
    std::wstring referenceNo;
    std::wstring contractCode;
    std::wstring account;
    std::wstring orderTime;
    std::wstring status;
    // An empty optional means no value was set, which stays distinct from a stored 0.
    std::optional<std::uint32_t> side;
    std::optional<std::uint32_t> orderType;
    std::optional<std::uint32_t> quantity;
    std::optional<std::uint32_t> tradedQuantity;
    std::optional<double> price;
    std::optional<double> executedPrice;
    std::wstring executedTime;
    std::wstring aeCode;
    std::wstring inputBy;
    std::wstring withdrawnBy;
    std::wstring message;
    std::optional<std::uint32_t> session;
    std::wstring text19;
    std::wstring text20;
    std::wstring text21;
    std::wstring text22;
    std::optional<std::uint32_t> number23;
    std::optional<std::uint32_t> number24;
    std::optional<double> conditionPrice;
    std::optional<double> value26;
    // Shared ownership keeps the contract record alive while the order exists. That record has its
    // own lock, so holding this order's lock does not guard the contract's fields.
    std::shared_ptr<ContractInfo> contract;

    RecordLock lock;
};

}  // namespace dorvane::vexa::api::entity
