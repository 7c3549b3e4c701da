/*
 * Gives callers read-only objects for contracts, commodities, exchanges and order types, backed by
 * shared records. The constructors are private, so objects come from each class's Create, and each
 * shares ownership of its record. A contract holds its commodity, the commodity its exchange and
 * the exchange its list of order types, so one contract object keeps the whole chain alive.
 * Getters with an out parameter return 0 on success and an error code when there is nothing to
 * hand out.
 */
#pragma once
// Contract, commodity, exchange and order-type objects: live views over the
// reference store's records, built eagerly as one chain when a contract
// object is made.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/entities/EntitySupport.h"
#include "api/include/IContract.h"
#include "api/records/ContractInfo.h"

namespace dorvane::vexa::frontend {

class OrderTypeImpl final : public qmx::ZqSharedObjectImplT<api::IOrderType> {
public:
    static qmx::ZqSharedPtrT<api::IOrderType> Create(
        std::shared_ptr<api::entity::OrderTypeInfo> record);

    OptionalValue<std::int32_t> getId() const override;
    OptionalText getName(std::int32_t language) const override;

    ~OrderTypeImpl() override = default;

private:
    explicit OrderTypeImpl(std::shared_ptr<api::entity::OrderTypeInfo> record);

    std::shared_ptr<api::entity::OrderTypeInfo> m_record;
    // One slot for each language of getName.
    TextSnapshots<3> m_texts;
};

class ExchangeImpl final : public qmx::ZqSharedObjectImplT<api::IExchange> {
public:
    using OrderTypeList = api::IObjectList<qmx::ZqSharedPtrT<api::IOrderType>>;

    static qmx::ZqSharedPtrT<api::IExchange> Create(
        std::shared_ptr<api::entity::ExchangeInfo> record);

    OptionalText getCode() const override;
    int getOrderTypes(qmx::ZqSharedPtrT<OrderTypeList>* out) const override;

    ~ExchangeImpl() override = default;

private:
    explicit ExchangeImpl(std::shared_ptr<api::entity::ExchangeInfo> record);

    std::shared_ptr<api::entity::ExchangeInfo> m_record;
    // Filled in the constructor and not refreshed, so a later change to the record's set of order
    // types shows only in a newly created object.
    qmx::ZqSharedPtrT<OrderTypeList> m_orderTypes;
    TextSnapshots<1> m_texts;
};

class CommodityImpl final : public qmx::ZqSharedObjectImplT<api::ICommodity> {
public:
    static qmx::ZqSharedPtrT<api::ICommodity> Create(
        std::shared_ptr<api::entity::CommodityInfo> record);

    OptionalText getProductCode() const override;
    int getExchange(qmx::ZqSharedPtrT<api::IExchange>* out) const override;
    OptionalValue<bool> getIsLocal() const override;
    OptionalText getName(std::int32_t language) const override;
    OptionalValue<std::int32_t> getMultiplier() const override;
    OptionalValue<std::int32_t> getLotSize() const override;
    OptionalValue<double> getRate() const override;
    OptionalText getRateLabel() const override;
    OptionalValue<std::int32_t> getStrikeDecimals() const override;
    OptionalValue<std::int32_t> getContractInfoValue() const override;
    OptionalValue<double> getValuePerPoint() const override;

    ~CommodityImpl() override = default;

private:
    explicit CommodityImpl(std::shared_ptr<api::entity::CommodityInfo> record);

    std::shared_ptr<api::entity::CommodityInfo> m_record;
    // Empty when the commodity record had no exchange at construction.
    qmx::ZqSharedPtrT<api::IExchange> m_exchange;
    // Product code, three names and rate label: 1 + 3 + 1 = 5 slots.
    TextSnapshots<5> m_texts;
};

class ContractImpl final : public qmx::ZqSharedObjectImplT<api::IContract> {
public:
    // Null record: a contract whose fields are all empty.
    static qmx::ZqSharedPtrT<api::IContract> Create(
        std::shared_ptr<api::entity::ContractInfo> record);

    int getCommodity(qmx::ZqSharedPtrT<api::ICommodity>* out) const override;
    OptionalText getCode() const override;
    OptionalText getExchangeCode() const override;
    OptionalText getProductCode() const override;
    // A plain char has no empty form, so a contract made from a null record returns the initial
    // type of a default record.
    char getType() const override;
    OptionalValue<std::int32_t> getMonth() const override;
    OptionalValue<std::int32_t> getYear() const override;
    OptionalValue<std::int32_t> getSecondMonth() const override;
    OptionalValue<std::int32_t> getSecondYear() const override;
    OptionalValue<bool> getIsLocal() const override;
    OptionalValue<bool> getIsWSeries() const override;
    OptionalText getName(std::int32_t language) const override;
    OptionalText getStrikeText() const override;
    // Parsed from the text at each call, while getStrikeText returns that text unchanged, leading
    // zero included.
    OptionalValue<double> getStrike() const override;
    OptionalValue<double> getValueA() const override;
    OptionalValue<bool> getIsTradable() const override;
    OptionalValue<bool> getIsSpread() const override;
    OptionalValue<bool> getIsStockFuture() const override;
    // Computed from the product code, the commodity and the option info together, so it can differ
    // from the tick size in the contract's record.
    OptionalValue<double> getPriceStep() const override;
    OptionalValue<double> getValueB() const override;
    OptionalValue<std::int32_t> getOptionNumber() const override;
    OptionalValue<double> getMarginValue() const override;

    ~ContractImpl() override = default;

private:
    explicit ContractImpl(std::shared_ptr<api::entity::ContractInfo> record);
    // Defined in ContractImpl.cpp and therefore usable only there, which is enough for a private
    // member.
    template <typename T>
    T Read(T api::entity::ContractInfo::*member) const;
    OptionalText Text(std::size_t field, std::wstring api::entity::ContractInfo::*member) const;

    std::shared_ptr<api::entity::ContractInfo> m_record;
    // The commodity record the chain was built over (null without commodity).
    std::shared_ptr<api::entity::CommodityInfo> m_commodityRecord;
    // Built from m_commodityRecord in the constructor, so both are set or both are null; the
    // methods test whichever of the two they use.
    qmx::ZqSharedPtrT<api::ICommodity> m_commodity;
    // Four fixed texts, three names by language and one option name: 4 + 3 + 1 = 8. The count must
    // grow with the slot numbers in ContractImpl.cpp.
    TextSnapshots<8> m_texts;
};

// The strike of an option's strike text: one leading '0' is dropped from a
// text of three or more characters whose second is not '.'; the rest must be
// a whole decimal number.
std::optional<double> StrikeOfText(std::wstring_view strikeText);

// The fixed price step of a product, when the product has one.
std::optional<double> FixedPriceStep(std::wstring_view productCode);

}  // namespace dorvane::vexa::frontend
