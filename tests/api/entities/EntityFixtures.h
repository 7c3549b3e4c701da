#pragma once
// Records as the reference store and the trading data manager build them, for
// the entity tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/include/ApiTypes.h"
#include "api/records/ContractInfo.h"

namespace dorvane::vexa::test {

namespace entity = api::entity;

// The text an optional text result points at; fails the test when absent.
inline std::wstring TextOf(const api::OptionalText& text) {
    EXPECT_TRUE(text.HasValue());
    EXPECT_NE(text.value, nullptr);
    return text.HasValue() && text.value != nullptr ? std::wstring(text.value) : std::wstring();
}

template <typename T>
bool Absent(const api::OptionalValue<T>& value) {
    return !value.HasValue();
}

template <typename T>
::testing::AssertionResult Holds(const api::OptionalValue<T>& actual, T expected) {
    if (!actual.HasValue()) return ::testing::AssertionFailure() << "absent";
    if (!(actual.value == expected))
        return ::testing::AssertionFailure() << actual.value << " != " << expected;
    return ::testing::AssertionSuccess();
}

// The reference count of a shared object, read without changing it.
template <typename T>
int RefCount(T* object) {
    object->AddRef();
    return object->Release();
}

inline std::shared_ptr<entity::ExchangeInfo> MakeExchange(
    const std::wstring& code, std::vector<std::shared_ptr<entity::OrderTypeInfo>> types = {}) {
    auto exchange = std::make_shared<entity::ExchangeInfo>();
    exchange->code = code;
    exchange->orderTypes = std::move(types);
    return exchange;
}

inline std::shared_ptr<entity::OrderTypeInfo> MakeOrderType(std::int32_t id,
                                                            const std::wstring& english,
                                                            const std::wstring& simplified,
                                                            const std::wstring& traditional) {
    auto type = std::make_shared<entity::OrderTypeInfo>();
    type->id = id;
    type->name = english;
    type->nameSimplified = simplified;
    type->nameTraditional = traditional;
    return type;
}

inline std::shared_ptr<entity::CommodityInfo> MakeCommodity(
    const std::wstring& code, bool local, bool stockFuture,
    std::shared_ptr<entity::ExchangeInfo> exchange = {}) {
    auto commodity = std::make_shared<entity::CommodityInfo>();
    commodity->code = code;
    commodity->exchangeCode = local ? L"HKFE" : L"CME";
    commodity->local = local;
    commodity->stockFuture = stockFuture;
    commodity->name = code + L" english";
    commodity->nameSimplified = code + L" simplified";
    commodity->nameTraditional = code + L" traditional";
    commodity->exchange = std::move(exchange);
    return commodity;
}

inline std::shared_ptr<entity::ContractInfo> MakeContract(
    const std::wstring& code, char type, std::shared_ptr<entity::CommodityInfo> commodity) {
    auto contract = std::make_shared<entity::ContractInfo>();
    contract->code = code;
    contract->type = type;
    if (commodity) {
        contract->commodityCode = commodity->code;
        contract->exchangeCode = commodity->exchangeCode;
    }
    contract->commodity = std::move(commodity);
    return contract;
}

// The virtual slot an interface operation occupies (Itanium C++ ABI: a pointer
// to a virtual member function holds 1 + the byte offset into the vtable).
template <typename F>
std::size_t SlotOf(F operation) {
    static_assert(sizeof(F) == 2 * sizeof(void*));
    std::uintptr_t raw = 0;
    std::memcpy(&raw, &operation, sizeof raw);
    return (raw - 1) / sizeof(void*);
}

// The slots of the given operations, which the test lists in the documented
// order starting at slot 2 (after AddRef and Release).
template <typename... F>
std::vector<std::size_t> SlotsOf(F... operations) {
    return {SlotOf(operations)...};
}

inline std::vector<std::size_t> ConsecutiveSlots(std::size_t first, std::size_t count) {
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < count; ++i) slots.push_back(first + i);
    return slots;
}

}  // namespace dorvane::vexa::test
