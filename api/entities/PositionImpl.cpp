/*
 * Builds the read-only objects that hand positions, trade legs, balance lines and margin-call
 * entries to API callers. A position draws on two sources: quantities and prices come from its
 * record, while codes, month and year come from the contract when there is one and from the record
 * otherwise. Figures such as the multiplier and the rate are fetched through the contract at each
 * call and are empty without it. The factories that take a shared record replace a null one with
 * an empty one, so the getters can read it unchecked.
 */
#include "api/entities/PositionImpl.h"

#include <utility>

namespace dorvane::vexa::frontend {

using api::entity::PositionInfo;
using api::entity::TradePositionInfo;

// ---- positions

qmx::ZqSharedPtrT<api::IPosition> PositionImpl::Create(std::shared_ptr<PositionInfo> record,
                                                       qmx::ZqSharedPtrT<api::IContract> contract) {
    // An empty display code makes getDisplayCode fall back to the contract's own code.
    return qmx::ZqSharedPtrT<api::IPosition>(
        new PositionImpl(std::move(record), std::move(contract), {}));
}

qmx::ZqSharedPtrT<api::IPosition> PositionImpl::Create(std::shared_ptr<PositionInfo> record,
                                                       std::wstring displayCode) {
    // With an empty contract, the code getters read the record, and the figures that need a
    // contract or commodity come back empty.
    return qmx::ZqSharedPtrT<api::IPosition>(
        new PositionImpl(std::move(record), {}, std::move(displayCode)));
}

PositionImpl::PositionImpl(std::shared_ptr<PositionInfo> record,
                           qmx::ZqSharedPtrT<api::IContract> contract, std::wstring displayCode)
    : m_record(record ? std::move(record) : std::make_shared<PositionInfo>()),
      m_contract(std::move(contract)),
      m_displayCode(std::move(displayCode)) {
    // The two texts are made here, once, because getMonth and getYear are const and pass on a
    // string held by the object. Without a contract they stay empty and are not used.
    if (m_contract) {
        // Plain decimal, as "%d" writes it: March is "3", not "03".
        m_monthText = std::to_wstring(m_contract->getMonth().value);
        m_yearText = std::to_wstring(m_contract->getYear().value);
    }
}

qmx::ZqSharedPtrT<api::ICommodity> PositionImpl::Commodity() const {
    qmx::ZqSharedPtrT<api::ICommodity> commodity;
    // The call's return value is not looked at: callers test the returned pointer instead.
    // std::addressof yields the address of the smart pointer itself even if its class overloads
    // the & operator.
    if (m_contract) m_contract->getCommodity(std::addressof(commodity));
    return commodity;
}

int PositionImpl::getContract(qmx::ZqSharedPtrT<api::IContract>* out) const {
    // A position without a contract always ends here, with out left as it was.
    if (out == nullptr || !m_contract) return api::kErrNotReady;
    *out = m_contract;
    return 0;
}

OptionalValue<std::int32_t> PositionImpl::getMultiplier() const {
    const auto commodity = Commodity();
    return commodity ? commodity->getMultiplier() : OptionalValue<std::int32_t>{};
}

OptionalValue<double> PositionImpl::getValueB() const {
    return m_contract ? m_contract->getValueB() : OptionalValue<double>{};
}

OptionalValue<double> PositionImpl::getRate() const {
    const auto commodity = Commodity();
    return commodity ? commodity->getRate() : OptionalValue<double>{};
}

// The text lives in the commodity object, which this position keeps alive
// through its contract.
OptionalText PositionImpl::getRateLabel() const {
    const auto commodity = Commodity();
    return commodity ? commodity->getRateLabel() : OptionalText{};
}

OptionalValue<std::int32_t> PositionImpl::getLotSize() const {
    const auto commodity = Commodity();
    return commodity ? commodity->getLotSize() : OptionalValue<std::int32_t>{};
}

OptionalText PositionImpl::getContractCode() const {
    // The contract wins whenever there is one, even if the record carries a code too. The three
    // getters below choose in the same way.
    return m_contract ? m_contract->getCode() : OwnText(m_record->contractCode);
}

OptionalText PositionImpl::getExchangeCode() const {
    return m_contract ? m_contract->getExchangeCode() : OwnText(m_record->exchange);
}

OptionalText PositionImpl::getProductCode() const {
    return m_contract ? m_contract->getProductCode() : OwnText(m_record->commodity);
}

OptionalText PositionImpl::getStrikeText() const {
    return m_contract ? m_contract->getStrikeText() : OwnText(m_record->strike);
}

OptionalText PositionImpl::getMonth() const {
    // The choice hangs on the contract and not on whether m_monthText is empty, so the two sources
    // are never mixed.
    return OwnText(m_contract ? m_monthText : m_record->month);
}

OptionalText PositionImpl::getYear() const {
    return OwnText(m_contract ? m_yearText : m_record->year);
}

OptionalText PositionImpl::getDisplayCode() const {
    // A foreign position created with an empty display code ends up showing the contract code of
    // its record.
    return m_displayCode.empty() ? getContractCode() : OwnText(m_displayCode);
}

// ---- trade positions

qmx::ZqSharedPtrT<api::ITradePosition> TradePositionImpl::Create(std::wstring contractCode,
                                                                 std::int32_t number1,
                                                                 std::int32_t number2) {
    // The null record is what marks an entry as holding its own code and numbers; the getters test
    // for it.
    return qmx::ZqSharedPtrT<api::ITradePosition>(
        new TradePositionImpl(nullptr, std::move(contractCode), number1, number2));
}

qmx::ZqSharedPtrT<api::ITradePosition> TradePositionImpl::CreateFromRecord(
    std::shared_ptr<const TradePositionInfo> record) {
    // Without this replacement a null record would look like an entry made by Create.
    if (!record) record = std::make_shared<const TradePositionInfo>();
    return qmx::ZqSharedPtrT<api::ITradePosition>(
        new TradePositionImpl(std::move(record), {}, 0, 0));
}

TradePositionImpl::TradePositionImpl(std::shared_ptr<const TradePositionInfo> record,
                                     std::wstring contractCode, std::int32_t number1,
                                     std::int32_t number2)
    : m_record(std::move(record)),
      m_contractCode(std::move(contractCode)),
      m_number1(number1),
      m_number2(number2) {}

OptionalText TradePositionImpl::getContractCode() const {
    return OwnText(m_record ? m_record->contractCode : m_contractCode);
}

OptionalValue<double> TradePositionImpl::getPrice() const {
    // An entry without a record has no price field, so it passes 0.0 to PresentValue.
    return api::PresentValue(m_record ? m_record->price : 0.0);
}

OptionalValue<std::int32_t> TradePositionImpl::getNumber1() const {
    return api::PresentValue(m_record ? m_record->number1 : m_number1);
}

OptionalValue<std::int32_t> TradePositionImpl::getNumber2() const {
    return api::PresentValue(m_record ? m_record->number2 : m_number2);
}

// ---- balances and margin calls

qmx::ZqSharedPtrT<api::IBalance> BalanceImpl::Create(
    std::shared_ptr<const api::entity::BalanceInfo> record) {
    if (!record) record = std::make_shared<const api::entity::BalanceInfo>();
    return qmx::ZqSharedPtrT<api::IBalance>(new BalanceImpl(std::move(record)));
}

qmx::ZqSharedPtrT<api::IMarginCallDetail> MarginCallDetailImpl::Create(
    const api::entity::GetMarginCallList_WithNetOptValueResponse& record) {
    // The constructor copies the record, so the caller may change or drop its own afterwards.
    return qmx::ZqSharedPtrT<api::IMarginCallDetail>(new MarginCallDetailImpl(record));
}

}  // namespace dorvane::vexa::frontend
