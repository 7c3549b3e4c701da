#include "api/entities/SingleOrderImpl.h"

#include <utility>

namespace dorvane::vexa::frontend {

namespace {

constexpr const char* kPlaceLocal = "InputOrder_MultiCurr_AHFT_NEW";
constexpr const char* kReInputLocal = "ReInputOrder_MultiCurr_AHFT";
constexpr const char* kStopLocal = "InputStopOrder_MultiCurr_AHFT";
constexpr const char* kMonitorStop = "MonitorStopOrder";
constexpr const char* kWithdrawStop = "WithdrawMonitorStopOrder";
constexpr const char* kReduce = "ReduceOrder";
constexpr const char* kPlaceForeign = "FFInputOrder_NEW";
constexpr const char* kWithdrawForeign = "FFWithdrawOrder";

using A = OrderAction;
constexpr OrderActionRow kOrderActions[] = {
    {A::kNothing, A::kNothing, A::kNothing, {nullptr, nullptr}, nullptr},
    {A::kPlace, A::kPlace, A::kNothing, {kPlaceLocal, nullptr}, kPlaceForeign},
    {A::kStopOrder, A::kStopOrder, A::kNothing, {kStopLocal, kMonitorStop}, nullptr},
    {A::kCancel, A::kCancel, A::kNothing, {kReduce, nullptr}, kWithdrawForeign},
    {A::kWithdrawStopOrder, A::kWithdrawStopOrder, A::kNothing, {kWithdrawStop, nullptr}, nullptr},
    {A::kReInput, A::kReInput, A::kNothing, {kReInputLocal, nullptr}, kPlaceForeign},
    {A::kWithdrawThenStopOrder,
     A::kWithdrawStopOrder,
     A::kStopOrder,
     {kWithdrawStop, nullptr},
     nullptr},
    {A::kWithdrawThenPlace, A::kWithdrawStopOrder, A::kPlace, {kWithdrawStop, nullptr}, nullptr},
};

struct ArgumentRow {
    OrderField field;
    const char* call;
    const char* argument;
};
using F = OrderField;
// Which field feeds which argument of which call.
constexpr ArgumentRow kOrderArguments[] = {
    {F::kAccount, kPlaceLocal, "accode"},
    {F::kAccount, kReInputLocal, "accode"},
    {F::kAccount, kStopLocal, "accode"},
    {F::kAccount, kPlaceForeign, "accode"},
    {F::kAccount, kMonitorStop, "Acct"},
    {F::kAccount, kWithdrawStop, "Acct"},
    {F::kQuantity, kPlaceLocal, "qty"},
    {F::kQuantity, kReInputLocal, "qty"},
    {F::kQuantity, kStopLocal, "qty"},
    {F::kQuantity, kPlaceForeign, "qty"},
    {F::kQuantity, kReduce, "reduceQty"},
    {F::kQuantity, kMonitorStop, "o_qty"},
    {F::kSide, kPlaceLocal, "buy"},
    {F::kSide, kReInputLocal, "buy"},
    {F::kSide, kStopLocal, "buy"},
    {F::kSide, kPlaceForeign, "buy"},
    {F::kSide, kMonitorStop, "o_buy"},
    {F::kOrderType, kPlaceLocal, "ordertype"},
    {F::kOrderType, kReInputLocal, "ordertype"},
    {F::kOrderType, kStopLocal, "ordertype"},
    {F::kOrderType, kPlaceForeign, "order_type"},
    {F::kAhft, kPlaceLocal, "AHFT"},
    {F::kAhft, kReInputLocal, "AHFT"},
    {F::kAhft, kStopLocal, "AHFT"},
    {F::kPrice, kPlaceLocal, "price"},
    {F::kPrice, kReInputLocal, "price"},
    {F::kPrice, kStopLocal, "price"},
    {F::kPrice, kPlaceForeign, "price"},
    {F::kPrice, kMonitorStop, "o_price"},
    {F::kStopPrice, kPlaceForeign, "stopprice"},
    {F::kStopPrice, kMonitorStop, "price"},
    {F::kOrderNumber, kReduce, "order_no"},
    {F::kOrderNumber, kWithdrawForeign, "order_no"},
    {F::kOrderNumber, kWithdrawStop, "OrderNo"},
    {F::kAe, kPlaceLocal, "ae"},
    {F::kAe, kReInputLocal, "ae"},
    {F::kAe, kStopLocal, "ae"},
    {F::kAe, kPlaceForeign, "ae"},
    {F::kInputSource, kPlaceLocal, "inputsource"},
    {F::kInputSource, kReInputLocal, "inputsource"},
    {F::kInputSource, kStopLocal, "inputsource"},
    {F::kAdvisory, kPlaceLocal, "Advisory"},
    {F::kAdvisory, kPlaceForeign, "Advisory"},
    {F::kTriggerContract, kMonitorStop, "Contract"},
    {F::kStopCompareSide, kMonitorStop, "Comp_Target"},
    {F::kStopCompareDirection, kMonitorStop, "Comp_Side"},
};

enum TextField : std::size_t { kOrderNumberText, kAccountText, kAeText };

}  // namespace

const OrderActionRow* FindOrderAction(std::int32_t action) {
    for (const OrderActionRow& row : kOrderActions) {
        if (static_cast<std::int32_t>(row.action) == action) return &row;
    }
    return nullptr;
}

const char* OrderArgumentName(OrderField field, std::string_view call) {
    for (const ArgumentRow& row : kOrderArguments) {
        if (row.field == field && call == row.call) return row.argument;
    }
    return nullptr;
}

const char* StopCompareSideText(std::int32_t stopCompareSide) {
    if (stopCompareSide == 1) return "B";
    if (stopCompareSide == 2) return "A";
    return "L";
}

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

void SingleOrderImpl::SetText(std::wstring SingleOrderFields::*member, const wchar_t* text) {
    if (text == nullptr) return;
    std::wstring copy(text);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_fields.*member = std::move(copy);
}

template <typename T>
void SingleOrderImpl::Set(T SingleOrderFields::*member, T value) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_fields.*member = value;
}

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
    return m_texts.Keep(kOrderNumberText, Get(&SingleOrderFields::orderNumber));
}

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
    return m_texts.Keep(kAccountText, Get(&SingleOrderFields::account));
}
OptionalText SingleOrderImpl::getAe() const {
    return m_texts.Keep(kAeText, Get(&SingleOrderFields::ae));
}

OptionalText SingleOrderImpl::getContractCode() const {
    if (!m_contract) return {};
    return m_contract->getCode();
}

SingleOrderFields SingleOrderImpl::fields() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fields;
}

}  // namespace dorvane::vexa::frontend
