/*
 * Stores one order's values behind a mutex so that one thread can fill the record while another
 * reads it. Setters go through Set or SetText and numeric getters through Get, each taking the
 * lock for a single field; fields() takes it once for the whole record. Text getters also pass
 * their copy to a snapshot slot, so the pointer they return does not refer to the live field. The
 * contract is fixed at construction and is read without the lock.
 */
#include "api/entities/SingleOrderImpl.h"

#include <utility>

namespace dorvane::vexa::frontend {

namespace {

// Slot numbers in m_texts, one per text getter, so that fetching one text does not replace
// another. The header sizes m_texts for three slots; a new entry here needs a larger size there.
enum SingleOrderText : std::size_t { kSingleOrderNumberText, kSingleAccountText, kSingleAeText };

}  // namespace

// A record whose compare side was never set holds 0 and so gives "L".
const char* StopCompareSideText(std::int32_t stopCompareSide) {
    if (stopCompareSide == 1) return "B";
    if (stopCompareSide == 2) return "A";
    return "L";
}

// Only 1 gives ">"; an unset direction (0) gives "<".
const char* StopCompareDirectionText(std::int32_t stopCompareDirection) {
    return stopCompareDirection == 1 ? ">" : "<";
}

const char* AdvisoryText(bool advisory) {
    return advisory ? "T" : "F";
}

qmx::ZqSharedPtrT<api::ISingleOrder> SingleOrderImpl::Create(
    qmx::ZqSharedPtrT<api::IContract> contract) {
    return qmx::ZqSharedPtrT<api::ISingleOrder>(new SingleOrderImpl(std::move(contract)));
}

// Null leaves the old text in place, so a caller clears a field by passing an empty string. The
// copy is built before the lock is taken, which keeps its allocation out of the locked section.
void SingleOrderImpl::SetText(std::wstring SingleOrderFields::*member, const wchar_t* text) {
    if (text == nullptr) return;
    std::wstring copy(text);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_fields.*member = std::move(copy);
}

// T is deduced from both arguments, so the value's type must match the field's exactly.
template <typename T>
void SingleOrderImpl::Set(T SingleOrderFields::*member, T value) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_fields.*member = value;
}

// Returns by value: the copy is complete before the guard releases the lock. A reference would let
// callers read the field unlocked.
template <typename T>
T SingleOrderImpl::Get(T SingleOrderFields::*member) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fields.*member;
}

void SingleOrderImpl::setAction(std::int32_t action) {
    Set(&SingleOrderFields::action, action);
}
void SingleOrderImpl::setOrderNumber(const wchar_t* orderNumber) {
    SetText(&SingleOrderFields::orderNumber, orderNumber);
}
void SingleOrderImpl::setQuantity(std::uint32_t quantity) {
    Set(&SingleOrderFields::quantity, quantity);
}
void SingleOrderImpl::setSide(std::uint32_t side) {
    Set(&SingleOrderFields::side, side);
}
void SingleOrderImpl::setOrderType(std::uint32_t orderType) {
    Set(&SingleOrderFields::orderType, orderType);
}
void SingleOrderImpl::setAhft(std::uint32_t ahft) {
    Set(&SingleOrderFields::ahft, ahft);
}
void SingleOrderImpl::setPrice(double price) {
    Set(&SingleOrderFields::price, price);
}
void SingleOrderImpl::setStopPrice(double stopPrice) {
    Set(&SingleOrderFields::stopPrice, stopPrice);
}
void SingleOrderImpl::setAccount(const wchar_t* account) {
    SetText(&SingleOrderFields::account, account);
}
void SingleOrderImpl::setAe(const wchar_t* ae) {
    SetText(&SingleOrderFields::ae, ae);
}
// Null keeps the current source, which is "NC" on a new record. This field and the four set below
// have no getter; readers get them through fields().
void SingleOrderImpl::setInputSource(const wchar_t* inputSource) {
    SetText(&SingleOrderFields::inputSource, inputSource);
}
void SingleOrderImpl::setAdvisory(bool advisory) {
    Set(&SingleOrderFields::advisory, advisory);
}

void SingleOrderImpl::setTriggerContract(const wchar_t* triggerContract) {
    SetText(&SingleOrderFields::triggerContract, triggerContract);
}

void SingleOrderImpl::setStopCompareSide(std::int32_t stopCompareSide) {
    Set(&SingleOrderFields::stopCompareSide, stopCompareSide);
}

void SingleOrderImpl::setStopCompareDirection(std::int32_t stopCompareDirection) {
    Set(&SingleOrderFields::stopCompareDirection, stopCompareDirection);
}

std::int32_t SingleOrderImpl::getAction() const {
    return Get(&SingleOrderFields::action);
}

OptionalText SingleOrderImpl::getOrderNumber() const {
    return m_texts.Keep(kSingleOrderNumberText, Get(&SingleOrderFields::orderNumber));
}

// The value is marked present even if it was never set, so a new record yields a present 0, not an
// absent value.
OptionalValue<std::uint32_t> SingleOrderImpl::getQuantity() const {
    return api::PresentValue(Get(&SingleOrderFields::quantity));
}
OptionalValue<std::uint32_t> SingleOrderImpl::getSide() const {
    return api::PresentValue(Get(&SingleOrderFields::side));
}
OptionalValue<std::uint32_t> SingleOrderImpl::getOrderType() const {
    return api::PresentValue(Get(&SingleOrderFields::orderType));
}
OptionalValue<std::uint32_t> SingleOrderImpl::getAhft() const {
    return api::PresentValue(Get(&SingleOrderFields::ahft));
}
OptionalValue<double> SingleOrderImpl::getPrice() const {
    return api::PresentValue(Get(&SingleOrderFields::price));
}
OptionalValue<double> SingleOrderImpl::getStopPrice() const {
    return api::PresentValue(Get(&SingleOrderFields::stopPrice));
}
OptionalText SingleOrderImpl::getAccount() const {
    return m_texts.Keep(kSingleAccountText, Get(&SingleOrderFields::account));
}
OptionalText SingleOrderImpl::getAe() const {
    return m_texts.Keep(kSingleAeText, Get(&SingleOrderFields::ae));
}

// A record may be created without a contract; the code is then absent.
OptionalText SingleOrderImpl::getContractCode() const {
    if (!m_contract) return {};
    return m_contract->getCode();
}

// One lock covers the whole copy, so no setter can run halfway through it. Setters lock
// separately, though: a copy taken between setPrice and setQuantity has the new price with the old
// quantity.
SingleOrderFields SingleOrderImpl::fields() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fields;
}

}  // namespace dorvane::vexa::frontend
