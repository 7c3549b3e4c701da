/*
 * Hands out what the fakes hold: a linked object, an item of a list, or a name in a given
 * language. Objects go through an out pointer, with 0 for success; on an error code the out
 * pointer's target is left as it was. The small templates at the top keep these checks the same
 * across the classes, and the price update and the order view add a search and a sort.
 */
#include "ApiFakes.h"

#include <algorithm>

namespace vexa_test {

namespace {

// The caller chooses the code for an empty pointer, so an unset link is reported as an error and
// not as a null object with success.
template <typename T>
int CopyOut(const qmx::ZqSharedPtrT<T>& held, qmx::ZqSharedPtrT<T>* out, int missing) {
    if (out == nullptr) return api::kErrNotReady;
    if (!held) return missing;
    *out = held;
    return 0;
}

// The null check comes first, so a null out with a bad index gives kErrNotReady. An index equal to
// the size is already past the end.
template <typename T>
int ItemOf(const std::vector<qmx::ZqSharedPtrT<T>>& items, std::uint32_t index,
           qmx::ZqSharedPtrT<T>* out, int pastEnd) {
    if (out == nullptr) return api::kErrNotReady;
    if (index >= items.size()) return pastEnd;
    *out = items[index];
    return 0;
}

// Languages 1 and 2 look up their own name, any other number, say 5, the one under 0. A missing
// name is absent, with no fall back to English. The text is copied to scratch, so the pointer
// holds until the next lookup through the same scratch.
api::OptionalText NameOf(const std::map<int, std::wstring>& names, int language,
                         std::wstring& scratch) {
    auto it = names.find(language == 1 || language == 2 ? language : 0);
    if (it == names.end()) return {};
    scratch = it->second;
    return api::OptionalText{scratch.c_str(), 1};
}

}  // namespace

int FakeApiExchange::getOrderTypes(
    qmx::ZqSharedPtrT<api::IObjectList<qmx::ZqSharedPtrT<api::IOrderType>>>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = orderTypes.Get();
    return 0;
}

int FakeApiCommodity::getExchange(qmx::ZqSharedPtrT<api::IExchange>* out) const {
    return CopyOut(exchange, out, api::kErrNotReady);
}

api::OptionalText FakeApiCommodity::getName(std::int32_t language) const {
    return NameOf(names, language, nameScratch_);
}

int FakeApiContract::getCommodity(qmx::ZqSharedPtrT<api::ICommodity>* out) const {
    return CopyOut(commodity, out, api::kErrNotReady);
}

api::OptionalText FakeApiContract::getName(std::int32_t language) const {
    return NameOf(names, language, nameScratch_);
}

// An unset contract is handed out as null with 0, unlike the commodity of a contract, which gives
// an error.
int FakeApiOrder::getContract(qmx::ZqSharedPtrT<api::IContract>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = contract;
    return 0;
}

api::OptionalText FakeApiOrder::getOrderTypeName(std::int32_t language) const {
    return NameOf(typeNames, language, nameScratch_);
}

FakePriceUpdate::FakePriceUpdate(const std::vector<std::wstring>& codes) {
    for (const std::wstring& code : codes) {
        auto price = MakeApi<FakeApiPrice>();
        price->code = code;
        prices.emplace_back(price.Get());
    }
}

// Compares whole codes, case included, and stops at the first match; prices without a code are
// passed over.
int FakePriceUpdate::find(const wchar_t* code,
                          qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const {
    if (code == nullptr || out == nullptr) return api::kErrNotFound;
    for (const auto& price : prices) {
        const api::OptionalText c = price->getCode();
        if (c.HasValue() && c.value != nullptr && std::wstring(c.value) == code) {
            *out = price;
            return 0;
        }
    }
    return api::kErrNotFound;
}

int FakePriceUpdate::item(std::uint32_t index,
                          qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const {
    return ItemOf(prices, index, out, api::kErrIndexOutOfRange);
}

int FakeOrderPlaced::getOrder(qmx::ZqSharedPtrT<api::ISingleOrder>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = order;
    return 0;
}

int FakeSMSResult::getOrder(qmx::ZqSharedPtrT<api::IOrderDetail>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = order;
    return 0;
}

int FakePositionResult::item(std::uint32_t index, qmx::ZqSharedPtrT<api::IPosition>* out) const {
    return ItemOf(positions, index, out, static_cast<int>(0x8900000fu));
}

int FakeBalanceResult::item(std::uint32_t index, qmx::ZqSharedPtrT<api::IBalance>* out) const {
    return ItemOf(balances, index, out, static_cast<int>(0x8900000fu));
}

int FakeOrderView::item(std::uint32_t index, qmx::ZqSharedPtrT<api::IOrderDetail>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    if (index >= orders.size()) return static_cast<int>(0x8900000fu);
    *out = orders[index];
    return 0;
}

// Bit 0 is the direction and the upper half the key: 0 and 1 sort by number, 2 and 3 by time, odd
// kinds descending. Other kinds leave the order alone.
void FakeOrderView::sort(std::int32_t kind) {
    if (kind < 0 || kind > 3) return;
    const bool byTime = kind >= 2;
    const bool descending = kind % 2 == 1;
    auto key = [byTime](const qmx::ZqSharedPtrT<api::IOrderDetail>& order) {
        const api::OptionalText text = byTime ? order->getText5() : order->getOrderNumber();
        return text.HasValue() && text.value != nullptr ? std::optional<std::wstring>(text.value)
                                                        : std::nullopt;
    };
    // Orders without the key go last when ascending and first when descending; ties keep their
    // order. Keys compare as text, so "10" comes before "9".
    std::stable_sort(orders.begin(), orders.end(), [&](const auto& a, const auto& b) {
        const auto x = key(a), y = key(b);
        if (!x || !y) return descending ? !x && y.has_value() : x.has_value() && !y;
        return descending ? *y < *x : *x < *y;
    });
}

}  // namespace vexa_test
