/*
 * Serves contract data from shared, lock-protected records. Constructing a contract object also
 * builds its commodity, that commodity's exchange and the exchange's order types; these links then
 * stay fixed, while plain values are read anew at each call. A record's lock is held only to copy
 * fields and is released before another record is locked, so these methods never hold two record
 * locks at once. Texts go into m_texts after the release, under a slot number that must be unique
 * within the object.
 */
#include "api/entities/ContractImpl.h"

#include <utility>
#include <vector>

#include "api/entities/ObjectListImpl.h"
#include "api/util/TextParse.h"

namespace dorvane::vexa::frontend {

using api::RecordReadLock;
using api::entity::CommodityInfo;
using api::entity::ContractInfo;
using api::entity::ExchangeInfo;
using api::entity::OrderTypeInfo;

namespace {

// Products of the local exchange and of the precious-metal and currency
// contracts whose price step is fixed, whatever the records say.
struct FixedStep {
    const wchar_t* productCode;
    double step;
};
constexpr FixedStep kFixedPriceSteps[] = {
    {L"VHS", 0.05}, {L"CUS", 0.0001}, {L"LRC", 10.0}, {L"LRA", 0.05}, {L"LRZ", 0.05},
};
constexpr double kStockFutureStep = 0.01;
constexpr double kLocalStep = 1.0;

bool IsOption(char type) {
    return type == 'C' || type == 'P';
}

}  // namespace

// The match is exact and case-sensitive: "VHS1" or "vhs" finds no row.
std::optional<double> FixedPriceStep(std::wstring_view productCode) {
    for (const FixedStep& row : kFixedPriceSteps) {
        if (productCode == row.productCode) return row.step;
    }
    return std::nullopt;
}

// "0250" becomes "250", and "00250" becomes "0250" since only one zero goes. "0.25" keeps its zero
// because of the point, and "05" because it is too short. An empty text gives no strike.
std::optional<double> StrikeOfText(std::wstring_view strikeText) {
    if (strikeText.empty()) return std::nullopt;
    if (strikeText.size() >= 3 && strikeText[0] == L'0' && strikeText[1] != L'.')
        strikeText.remove_prefix(1);
    return api::ParseDoubleText(strikeText);
}

// ---- order types

qmx::ZqSharedPtrT<api::IOrderType> OrderTypeImpl::Create(std::shared_ptr<OrderTypeInfo> record) {
    return qmx::ZqSharedPtrT<api::IOrderType>(new OrderTypeImpl(std::move(record)));
}

// A null record is replaced by a default-constructed one, so the getters can lock m_record without
// a test. The other constructors in this file do the same.
OrderTypeImpl::OrderTypeImpl(std::shared_ptr<OrderTypeInfo> record)
    : m_record(record ? std::move(record) : std::make_shared<OrderTypeInfo>()) {}

OptionalValue<std::int32_t> OrderTypeImpl::getId() const {
    RecordReadLock lock(m_record->lock);
    return api::PresentValue(m_record->id);
}

OptionalText OrderTypeImpl::getName(std::int32_t language) const {
    std::wstring name;
    {
        RecordReadLock lock(m_record->lock);
        name = NameOf(*m_record, language);
    }
    // Each language has its own slot. m_texts has three, so LanguageIndex must stay within 0 to 2.
    return m_texts.Keep(LanguageIndex(language), std::move(name));
}

// ---- exchanges

qmx::ZqSharedPtrT<api::IExchange> ExchangeImpl::Create(std::shared_ptr<ExchangeInfo> record) {
    return qmx::ZqSharedPtrT<api::IExchange>(new ExchangeImpl(std::move(record)));
}

ExchangeImpl::ExchangeImpl(std::shared_ptr<ExchangeInfo> record)
    : m_record(record ? std::move(record) : std::make_shared<ExchangeInfo>()),
      m_orderTypes(api::CreateObjectList<api::IOrderType>()) {
    // The list is copied so that the order-type objects are built after the exchange's lock is
    // released. Moving the pointers out below empties only this copy, not the record.
    std::vector<std::shared_ptr<OrderTypeInfo>> orderTypes;
    {
        RecordReadLock lock(m_record->lock);
        orderTypes = m_record->orderTypes;
    }
    for (auto& orderType : orderTypes)
        m_orderTypes->append(OrderTypeImpl::Create(std::move(orderType)));
}

OptionalText ExchangeImpl::getCode() const {
    std::wstring code;
    {
        RecordReadLock lock(m_record->lock);
        code = m_record->code;
    }
    return m_texts.Keep(0, std::move(code));
}

// Hands out the object's own list, so all callers share it. A null out gives kErrNotReady.
int ExchangeImpl::getOrderTypes(qmx::ZqSharedPtrT<OrderTypeList>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = m_orderTypes;
    return 0;
}

// ---- commodities

qmx::ZqSharedPtrT<api::ICommodity> CommodityImpl::Create(std::shared_ptr<CommodityInfo> record) {
    return qmx::ZqSharedPtrT<api::ICommodity>(new CommodityImpl(std::move(record)));
}

CommodityImpl::CommodityImpl(std::shared_ptr<CommodityInfo> record)
    : m_record(record ? std::move(record) : std::make_shared<CommodityInfo>()) {
    std::shared_ptr<ExchangeInfo> exchange;
    {
        RecordReadLock lock(m_record->lock);
        exchange = m_record->exchange;
    }
    // Without an exchange record m_exchange stays empty, and getExchange then reports
    // kErrNotReady.
    if (exchange) m_exchange = ExchangeImpl::Create(std::move(exchange));
}

OptionalText CommodityImpl::getProductCode() const {
    std::wstring code;
    {
        RecordReadLock lock(m_record->lock);
        code = m_record->code;
    }
    return m_texts.Keep(0, std::move(code));
}

// On failure *out is left as it was, so the caller must test the result before using it.
int CommodityImpl::getExchange(qmx::ZqSharedPtrT<api::IExchange>* out) const {
    if (out == nullptr || !m_exchange) return api::kErrNotReady;
    *out = m_exchange;
    return 0;
}

OptionalValue<bool> CommodityImpl::getIsLocal() const {
    RecordReadLock lock(m_record->lock);
    return api::PresentValue(m_record->local);
}

OptionalText CommodityImpl::getName(std::int32_t language) const {
    std::wstring name;
    {
        RecordReadLock lock(m_record->lock);
        name = NameOf(*m_record, language);
    }
    // Slot 0 holds the product code, slots 1 to 3 the names and slot 4 the rate label. Another
    // text would need a new slot and a larger m_texts.
    return m_texts.Keep(1 + LanguageIndex(language), std::move(name));
}

OptionalValue<std::int32_t> CommodityImpl::getMultiplier() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->multiplier);
}

OptionalValue<std::int32_t> CommodityImpl::getLotSize() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->lotSize);
}

OptionalValue<double> CommodityImpl::getRate() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->exchangeRate);
}

OptionalText CommodityImpl::getRateLabel() const {
    std::wstring label;
    {
        RecordReadLock lock(m_record->lock);
        label = m_record->currency;
    }
    return m_texts.Keep(4, std::move(label));
}

OptionalValue<std::int32_t> CommodityImpl::getStrikeDecimals() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->strikeDecimals);
}

OptionalValue<std::int32_t> CommodityImpl::getContractInfoValue() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->infoNumber);
}

OptionalValue<double> CommodityImpl::getValuePerPoint() const {
    RecordReadLock lock(m_record->lock);
    return FromOptional(m_record->valuePerPoint);
}

// ---- contracts

namespace {
// Slots in m_texts: 0 to 3 for the fixed texts, then 4 to 6 for the name, one per language.
enum ContractText : std::size_t { kCodeText, kExchangeText, kProductText, kStrikeText, kNameText };
// 4 + 3 = 7, the first slot after the names by language and the last of the eight.
constexpr std::size_t kOptionNameText = kNameText + 3;
}  // namespace

qmx::ZqSharedPtrT<api::IContract> ContractImpl::Create(std::shared_ptr<ContractInfo> record) {
    return qmx::ZqSharedPtrT<api::IContract>(new ContractImpl(std::move(record)));
}

// The commodity record is remembered so that the name, the price step and the stock-future test
// use the same commodity as m_commodity, even if the contract record is later given another.
ContractImpl::ContractImpl(std::shared_ptr<ContractInfo> record)
    : m_record(record ? std::move(record) : std::make_shared<ContractInfo>()) {
    {
        RecordReadLock lock(m_record->lock);
        m_commodityRecord = m_record->commodity;
    }
    if (m_commodityRecord) m_commodity = CommodityImpl::Create(m_commodityRecord);
}

// Returns by value, so the copy is made while the lock is held; a reference would let the caller
// read the field after the release.
template <typename T>
T ContractImpl::Read(T ContractInfo::*member) const {
    RecordReadLock lock(m_record->lock);
    return (*m_record).*member;
}

OptionalText ContractImpl::Text(std::size_t field, std::wstring ContractInfo::*member) const {
    return m_texts.Keep(field, Read(member));
}

int ContractImpl::getCommodity(qmx::ZqSharedPtrT<api::ICommodity>* out) const {
    if (out == nullptr || !m_commodity) return api::kErrNotReady;
    *out = m_commodity;
    return 0;
}

OptionalText ContractImpl::getCode() const {
    return Text(kCodeText, &ContractInfo::code);
}
OptionalText ContractImpl::getExchangeCode() const {
    return Text(kExchangeText, &ContractInfo::exchangeCode);
}
OptionalText ContractImpl::getProductCode() const {
    return Text(kProductText, &ContractInfo::commodityCode);
}
char ContractImpl::getType() const {
    return Read(&ContractInfo::type);
}
OptionalValue<std::int32_t> ContractImpl::getMonth() const {
    return api::PresentValue(Read(&ContractInfo::month));
}
OptionalValue<std::int32_t> ContractImpl::getYear() const {
    return api::PresentValue(Read(&ContractInfo::year));
}

OptionalValue<std::int32_t> ContractImpl::getSecondMonth() const {
    return api::PresentValue(Read(&ContractInfo::secondMonth));
}

OptionalValue<std::int32_t> ContractImpl::getSecondYear() const {
    return api::PresentValue(Read(&ContractInfo::secondYear));
}

// Without a commodity the answer is a present false, not an empty value.
OptionalValue<bool> ContractImpl::getIsLocal() const {
    if (!m_commodity) return api::PresentValue(false);
    return m_commodity->getIsLocal();
}

OptionalValue<bool> ContractImpl::getIsWSeries() const {
    return FromOptional(Read(&ContractInfo::weekly));
}

// An option is named by its series name, whatever the language, and any other contract by its
// commodity. An option without option info gets an empty result and does not fall back to the
// commodity's name.
OptionalText ContractImpl::getName(std::int32_t language) const {
    char type = 0;
    std::shared_ptr<api::entity::ForeignOptionsInfo> option;
    {
        // Type and option info are copied under one lock, so that they belong to the same state of
        // the record.
        RecordReadLock lock(m_record->lock);
        type = m_record->type;
        option = m_record->optionInfo;
    }
    if (IsOption(type)) {
        if (!option) return {};
        std::wstring name;
        {
            RecordReadLock lock(option->lock);
            name = option->seriesName;
        }
        return m_texts.Keep(kOptionNameText, std::move(name));
    }
    if (!m_commodityRecord) return {};
    std::wstring name;
    {
        RecordReadLock lock(m_commodityRecord->lock);
        name = NameOf(*m_commodityRecord, language);
    }
    return m_texts.Keep(kNameText + LanguageIndex(language), std::move(name));
}

OptionalText ContractImpl::getStrikeText() const {
    return Text(kStrikeText, &ContractInfo::strike);
}

OptionalValue<double> ContractImpl::getStrike() const {
    // StrikeOfText receives a view into the temporary string from Read, which lives until the end
    // of this statement.
    return FromOptional(StrikeOfText(Read(&ContractInfo::strike)));
}

OptionalValue<double> ContractImpl::getValueA() const {
    return FromOptional(Read(&ContractInfo::settlementPrice));
}

OptionalValue<bool> ContractImpl::getIsTradable() const {
    return api::PresentValue(Read(&ContractInfo::tradable));
}

OptionalValue<bool> ContractImpl::getIsSpread() const {
    return api::PresentValue(Read(&ContractInfo::spread));
}

// Only a contract of type 'F' that has a commodity consults the commodity record; otherwise the
// answer is a present false.
OptionalValue<bool> ContractImpl::getIsStockFuture() const {
    if (Read(&ContractInfo::type) != 'F' || !m_commodityRecord) return api::PresentValue(false);
    RecordReadLock lock(m_commodityRecord->lock);
    return api::PresentValue(m_commodityRecord->stockFuture);
}

// The rules are tried in order: the product's fixed step, then for a non-local product the
// option's or the contract's tick size, then 0.01 for a local stock future and 1.0 for other local
// contracts. The commodity test precedes them all, so without a commodity even "LRC" gives an
// empty value.
OptionalValue<double> ContractImpl::getPriceStep() const {
    if (!m_commodityRecord) return {};
    std::wstring productCode;
    std::optional<double> tickSize;
    std::shared_ptr<api::entity::ForeignOptionsInfo> option;
    {
        RecordReadLock lock(m_record->lock);
        productCode = m_record->commodityCode;
        tickSize = m_record->tickSize;
        option = m_record->optionInfo;
    }
    // Must come before the tick sizes: "LRC" steps by 10.0 even if its record holds another
    // tickSize.
    if (const auto fixed = FixedPriceStep(productCode)) return api::PresentValue(*fixed);
    bool local = false;
    {
        RecordReadLock lock(m_commodityRecord->lock);
        local = m_commodityRecord->local;
    }
    if (!local) {
        // Once option info exists only its tick size counts. If that is empty the result is empty,
        // and the contract's own is not tried.
        if (!option) return FromOptional(tickSize);
        RecordReadLock lock(option->lock);
        return FromOptional(option->tickSize);
    }
    // getIsStockFuture takes the contract's and the commodity's lock itself, which is why the
    // scopes above have already released theirs.
    return api::PresentValue(getIsStockFuture().value ? kStockFutureStep : kLocalStep);
}

OptionalValue<double> ContractImpl::getValueB() const {
    return FromOptional(Read(&ContractInfo::secondPrice));
}

OptionalValue<std::int32_t> ContractImpl::getOptionNumber() const {
    char type = 0;
    std::shared_ptr<api::entity::ForeignOptionsInfo> option;
    {
        RecordReadLock lock(m_record->lock);
        type = m_record->type;
        option = m_record->optionInfo;
    }
    // Empty both for a contract that is no option and for an option without option info; the
    // caller cannot tell the two apart.
    if (!IsOption(type) || !option) return {};
    RecordReadLock lock(option->lock);
    return FromOptional(option->optionValue1);
}

OptionalValue<double> ContractImpl::getMarginValue() const {
    return FromOptional(Read(&ContractInfo::margin));
}

}  // namespace dorvane::vexa::frontend
