/*
 * Presents orders, sortable lists of orders and stop orders as reference-counted objects. An order
 * detail shares its record with the order books: a getter copies what it needs under the record's
 * lock, and texts then go through m_texts, which owns the memory behind the returned pointer.
 * Lookups that go on to the contract, commodity or exchange lock one record at a time. The view
 * sorts its details by keys gathered into one buffer, and keeps supplied order numbers in step
 * with them.
 */
#include "api/entities/OrderDetailImpl.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "api/records/OrderTypes.h"

namespace dorvane::vexa::frontend {

using api::RecordReadLock;
using api::entity::OrderInfo;

namespace {

// Slots in m_texts. Each text getter needs its own, or a call of one would end the life of
// another's pointer. The order type name takes slots 15 to 17, which fills TextSnapshots<18>; it
// must stay last, and a new entry means raising that 18.
enum TextField : std::size_t {
    kOrderNumberText,
    kReferenceNumberText,
    kContractCodeText,
    kText4,
    kText5,
    kStatusText,
    kText7,
    kText8,
    kText9,
    kText10,
    kText11,
    kText12,
    kText13,
    kText14,
    kText15,
    kOrderTypeNameText,  // three slots, one per language
};

}  // namespace

std::optional<std::wstring> OrderTypeName(
    const std::shared_ptr<api::entity::ContractInfo>& contract,
    std::optional<std::int32_t> orderTypeId, std::int32_t language) {
    // Tested before the contract, so an auction order has its name even without one. An absent id
    // never equals the constant.
    if (orderTypeId == api::kAuctionOrderType.id) {
        switch (LanguageIndex(language)) {
            case 1:
                return api::kAuctionOrderType.nameSimplified;
            case 2:
                return api::kAuctionOrderType.nameTraditional;
            default:
                return api::kAuctionOrderType.name;
        }
    }
    if (!contract || !orderTypeId) return std::nullopt;
    std::shared_ptr<api::entity::CommodityInfo> commodity;
    {
        // Only the pointer is copied under the lock. The copy keeps the commodity alive if the
        // contract is given another one, and since no two locks are held together there is no lock
        // order to respect.
        RecordReadLock lock(contract->lock);
        commodity = contract->commodity;
    }
    if (!commodity) return std::nullopt;
    std::shared_ptr<api::entity::ExchangeInfo> exchange;
    {
        RecordReadLock lock(commodity->lock);
        exchange = commodity->exchange;
    }
    if (!exchange) return std::nullopt;
    std::vector<std::shared_ptr<api::entity::OrderTypeInfo>> orderTypes;
    {
        RecordReadLock lock(exchange->lock);
        // The whole list is copied, so the search below runs without the exchange's lock.
        orderTypes = exchange->orderTypes;
    }
    for (const auto& orderType : orderTypes) {
        if (!orderType) continue;
        RecordReadLock lock(orderType->lock);
        // NameOf returns a reference into the record; the result is copied from it before the lock
        // is released.
        if (orderType->id == *orderTypeId) return NameOf(*orderType, language);
    }
    return std::nullopt;
}

qmx::ZqSharedPtrT<api::IOrderDetail> OrderDetailImpl::Create(
    std::shared_ptr<OrderInfo> record, qmx::ZqSharedPtrT<api::IContract> contract) {
    return qmx::ZqSharedPtrT<api::IOrderDetail>(
        new OrderDetailImpl(std::move(record), std::move(contract)));
}

// An empty record takes the place of null, so the getters can lock and read m_record without a
// check.
OrderDetailImpl::OrderDetailImpl(std::shared_ptr<OrderInfo> record,
                                 qmx::ZqSharedPtrT<api::IContract> contract)
    : m_record(record ? std::move(record) : std::make_shared<OrderInfo>()),
      m_contract(std::move(contract)) {}

// Returns by value: the copy is complete before the lock goes, after which the record may be
// rewritten.
template <typename T>
T OrderDetailImpl::Read(T OrderInfo::*member) const {
    RecordReadLock lock(m_record->lock);
    return (*m_record).*member;
}

// Read has released the record's lock by the time Keep takes its mutex, so the two are never
// nested.
OptionalText OrderDetailImpl::Text(std::size_t field, std::wstring OrderInfo::*member) const {
    return m_texts.Keep(field, Read(member));
}

// The record holds unsigned numbers while the interface is signed; values up to 2147483647 pass
// unchanged.
OptionalValue<std::int32_t> OrderDetailImpl::Integer(
    std::optional<std::uint32_t> OrderInfo::*member) const {
    return FromOptionalAs<std::int32_t>(Read(member));
}

// Adds no ending null; the view's sort does that after the call. The text goes straight from the
// record to the buffer, with no copy in between.
void OrderDetailImpl::AppendSortKey(bool byOrderNumber, std::wstring& keys) const {
    RecordReadLock lock(m_record->lock);
    keys.append(byOrderNumber ? m_record->orderNo : m_record->orderTime);
}

// This is the contract object given to Create. getOrderTypeName and getIsLocal go by the record's
// own contract instead.
int OrderDetailImpl::getContract(qmx::ZqSharedPtrT<api::IContract>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = m_contract;
    return 0;
}

OptionalText OrderDetailImpl::getOrderNumber() const {
    return Text(kOrderNumberText, &OrderInfo::orderNo);
}
OptionalText OrderDetailImpl::getReferenceNumber() const {
    return Text(kReferenceNumberText, &OrderInfo::referenceNo);
}
OptionalText OrderDetailImpl::getContractCode() const {
    return Text(kContractCodeText, &OrderInfo::contractCode);
}
OptionalText OrderDetailImpl::getText4() const {
    return Text(kText4, &OrderInfo::account);
}
// Also the view's second sort key, which AppendSortKey reads directly, so both must keep to the
// same member.
OptionalText OrderDetailImpl::getText5() const {
    return Text(kText5, &OrderInfo::orderTime);
}
OptionalText OrderDetailImpl::getStatus() const {
    return Text(kStatusText, &OrderInfo::status);
}
OptionalValue<std::int32_t> OrderDetailImpl::getInteger1() const {
    return Integer(&OrderInfo::side);
}
OptionalValue<std::int32_t> OrderDetailImpl::getOrderTypeId() const {
    return Integer(&OrderInfo::orderType);
}

OptionalText OrderDetailImpl::getOrderTypeName(std::int32_t language) const {
    std::shared_ptr<api::entity::ContractInfo> contract;
    std::optional<std::uint32_t> orderType;
    {
        // Both members are read under one lock, so the type and the contract belong to the same
        // state of the order.
        RecordReadLock lock(m_record->lock);
        contract = m_record->contract;
        orderType = m_record->orderType;
    }
    const std::optional<std::int32_t> id =
        orderType ? std::optional<std::int32_t>(static_cast<std::int32_t>(*orderType))
                  : std::nullopt;
    std::optional<std::wstring> name = OrderTypeName(contract, id, language);
    if (!name) return {};
    // A slot per language keeps the pointer for one language valid when the name is asked for in
    // another.
    return m_texts.Keep(kOrderTypeNameText + LanguageIndex(language), std::move(*name));
}

OptionalValue<std::int32_t> OrderDetailImpl::getInteger3() const {
    return Integer(&OrderInfo::quantity);
}
OptionalValue<std::int32_t> OrderDetailImpl::getInteger4() const {
    return Integer(&OrderInfo::tradedQuantity);
}
OptionalValue<double> OrderDetailImpl::getNumber1() const {
    return FromOptional(Read(&OrderInfo::price));
}
OptionalValue<double> OrderDetailImpl::getNumber2() const {
    return FromOptional(Read(&OrderInfo::executedPrice));
}
OptionalText OrderDetailImpl::getText7() const {
    return Text(kText7, &OrderInfo::executedTime);
}
OptionalText OrderDetailImpl::getText8() const {
    return Text(kText8, &OrderInfo::aeCode);
}
OptionalText OrderDetailImpl::getText9() const {
    return Text(kText9, &OrderInfo::inputBy);
}
OptionalText OrderDetailImpl::getText10() const {
    return Text(kText10, &OrderInfo::withdrawnBy);
}
OptionalText OrderDetailImpl::getText11() const {
    return Text(kText11, &OrderInfo::message);
}

OptionalValue<bool> OrderDetailImpl::getIsLocal() const {
    const auto contract = Read(&OrderInfo::contract);
    if (!contract) return {};
    std::shared_ptr<api::entity::CommodityInfo> commodity;
    {
        RecordReadLock lock(contract->lock);
        commodity = contract->commodity;
    }
    if (!commodity) return {};
    // Declared after `commodity`, so the lock is released before that reference is dropped.
    RecordReadLock lock(commodity->lock);
    return api::PresentValue(commodity->local);
}

OptionalValue<std::int32_t> OrderDetailImpl::getInteger5() const {
    return Integer(&OrderInfo::session);
}
OptionalText OrderDetailImpl::getText12() const {
    return Text(kText12, &OrderInfo::text19);
}
OptionalText OrderDetailImpl::getText13() const {
    return Text(kText13, &OrderInfo::text20);
}
OptionalText OrderDetailImpl::getText14() const {
    return Text(kText14, &OrderInfo::text21);
}
OptionalText OrderDetailImpl::getText15() const {
    return Text(kText15, &OrderInfo::text22);
}
OptionalValue<std::int32_t> OrderDetailImpl::getInteger6() const {
    return Integer(&OrderInfo::number23);
}
OptionalValue<std::int32_t> OrderDetailImpl::getInteger7() const {
    return Integer(&OrderInfo::number24);
}
OptionalValue<double> OrderDetailImpl::getNumber3() const {
    return FromOptional(Read(&OrderInfo::conditionPrice));
}
OptionalValue<double> OrderDetailImpl::getNumber4() const {
    return FromOptional(Read(&OrderInfo::value26));
}

// ---- order view

qmx::ZqSharedPtrT<OrderDetailViewImpl> OrderDetailViewImpl::Create() {
    return qmx::ZqSharedPtrT<OrderDetailViewImpl>(new OrderDetailViewImpl());
}

int OrderDetailViewImpl::item(std::uint32_t index,
                              qmx::ZqSharedPtrT<api::IOrderDetail>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    if (index >= m_details.size()) return qmx::kZqErrPastEnd;
    *out = m_details[index];
    return 0;
}

// Reorders the details in place; a kind outside 0 to 3 changes nothing. Details with equal keys
// have no promised order among themselves, unless the list was already sorted as asked.
void OrderDetailViewImpl::sort(std::int32_t kind) {
    using Kind = OrderSortKind;
    const auto sortKind = static_cast<Kind>(kind);
    if (kind < 0 || kind > static_cast<std::int32_t>(Kind::kSecondKeyDescending)) return;
    const bool byOrderNumber =
        sortKind == Kind::kOrderNumberAscending || sortKind == Kind::kOrderNumberDescending;
    const bool descending =
        sortKind == Kind::kOrderNumberDescending || sortKind == Kind::kSecondKeyDescending;

    // Each key is read once, into one buffer, each ending in a null (the comparison stops at
    // the first null, as it would on the key's own text); comparing re-reads nothing and nothing
    // is allocated per order. The sort moves indexes, not the reference-counted details (each of
    // their moves is a pair of atomic operations).
    constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    // The supplied numbers serve only if every detail came with one, and only for a sort by order
    // number; a sort by time always reads the details.
    const bool given = byOrderNumber && m_numbered && m_numberAt.size() == m_details.size();
    std::wstring read;
    std::vector<std::size_t> readAt;
    if (!given) {
        read.reserve(m_details.size() * 16);
        readAt.assign(m_details.size(), kAbsent);
    }
    const std::wstring& keys = given ? m_numbers : read;
    const std::vector<std::size_t>& start = given ? m_numberAt : readAt;
    for (std::size_t i = 0; !given && i < m_details.size(); ++i) {
        const auto& detail = m_details[i];
        // Offsets are stored because the buffer may move as it grows. Keys "A1" and "B22" are laid
        // out as A1, null, B22, null, with offsets 0 and 3.
        const std::size_t offset = read.size();
        // A null detail also fails this cast; the next test tells it from another implementation
        // of the interface.
        if (const auto* own = dynamic_cast<const OrderDetailImpl*>(detail.Get())) {
            own->AppendSortKey(byOrderNumber, read);
        } else if (detail) {
            const OptionalText text = byOrderNumber ? detail->getOrderNumber() : detail->getText5();
            // Nothing has been appended yet, so skipping leaves the buffer intact and the key
            // marked absent. An empty text, by contrast, is a present key.
            if (!text.HasValue() || text.value == nullptr) continue;
            read.append(text.value);
        } else {
            continue;
        }
        read.push_back(L'\0');
        readAt[i] = offset;
    }
    // Taken only now that the buffer has stopped growing.
    const wchar_t* const base = keys.data();
    std::vector<std::uint32_t> order(m_details.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Locale-aware, case-sensitive comparison. An absent key sorts after every
    // other in ascending order and before every other in descending order.
    const auto before = [&](std::size_t a, std::size_t b) {
        // Two absent keys count as equal, which std::sort needs for a valid ordering.
        if (a == kAbsent || b == kAbsent) return a != kAbsent && b == kAbsent;
        return std::wcscoll(base + a, base + b) < 0;
    };
    // Descending swaps the arguments. Negating the result would put equal keys each before the
    // other, which std::sort does not allow.
    const auto inOrder = [&](std::uint32_t a, std::uint32_t b) {
        return descending ? before(start[b], start[a]) : before(start[a], start[b]);
    };
    // The order books hand their lists out by order number: such a list, asked for the other
    // way round, only needs turning over, and one asked for its own order none. Either is seen
    // in one pass; any other order gets the full sort.
    if (std::is_sorted(order.begin(), order.end(), inOrder)) return;
    // Numbers 1, 2, 3 asked for in descending order fail the first check, become 3, 2, 1 here and
    // pass the second.
    std::reverse(order.begin(), order.end());
    if (!std::is_sorted(order.begin(), order.end(), inOrder))
        std::sort(order.begin(), order.end(), inOrder);
    std::vector<qmx::ZqSharedPtrT<api::IOrderDetail>> sorted;
    sorted.reserve(m_details.size());
    // Position k receives the detail at old index order[k]. Each index occurs once, so no detail
    // is moved from twice.
    for (const std::uint32_t i : order) sorted.push_back(std::move(m_details[i]));
    m_details.swap(sorted);
    // The offsets must follow the details after a sort by time too, or a later sort by number
    // would use the wrong keys. The texts stay where they are: order 2, 0, 1 turns offsets 0, 3, 6
    // into 6, 0, 3.
    if (m_numbered) {
        std::vector<std::size_t> numberAt;
        numberAt.reserve(m_numberAt.size());
        for (const std::uint32_t i : order) numberAt.push_back(m_numberAt[i]);
        m_numberAt.swap(numberAt);
    }
}

// Once a detail has come without a number, later numbers are dropped, as the sort uses them for
// all details or for none.
void OrderDetailViewImpl::append(const qmx::ZqSharedPtrT<api::IOrderDetail>& detail,
                                 const std::wstring& number) {
    m_details.push_back(detail);
    if (!m_numbered) return;
    // The offset is taken before the text is added, so it points to the number's first character.
    m_numberAt.push_back(m_numbers.size());
    m_numbers.append(number);
    m_numbers.push_back(L'\0');
}

// The object holds its own copy of the record, so later changes to the caller's do not show.
qmx::ZqSharedPtrT<api::IStopOrderDetail> StopOrderDetailImpl::Create(
    const api::entity::RecoverStopOrders_AHFTResponse& record) {
    return qmx::ZqSharedPtrT<api::IStopOrderDetail>(new StopOrderDetailImpl(record));
}

}  // namespace dorvane::vexa::frontend
