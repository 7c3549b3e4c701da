#pragma once
// Reference data of one contract: the contract, its commodity, the commodity's
// exchange and the exchange's order types. Objects are live views: a record
// the reference store rewrites later shows its new values.

#include <cstdint>

#include "api/include/ApiTypes.h"
#include "api/include/IObjectList.h"

namespace dorvane::vexa::api {

class VEXA_API_INTERFACE IOrderType : public qmx::ISharedObject {
public:
    virtual OptionalValue<std::int32_t> getId() const = 0;
    // 1 simplified Chinese, 2 traditional Chinese, anything else English.
    virtual OptionalText getName(std::int32_t language) const = 0;

protected:
    ~IOrderType() = default;
};

class VEXA_API_INTERFACE IExchange : public qmx::ISharedObject {
public:
    virtual OptionalText getCode() const = 0;
    // The same list object on every call; possibly empty. kErrNotReady for a null out.
    virtual int getOrderTypes(
        qmx::ZqSharedPtrT<IObjectList<qmx::ZqSharedPtrT<IOrderType>>>* out) const = 0;

protected:
    ~IExchange() = default;
};

class VEXA_API_INTERFACE ICommodity : public qmx::ISharedObject {
public:
    virtual OptionalText getProductCode() const = 0;
    // 0 and the exchange, or kErrNotReady (out untouched) when there is none.
    virtual int getExchange(qmx::ZqSharedPtrT<IExchange>* out) const = 0;
    virtual OptionalValue<bool> getIsLocal() const = 0;
    virtual OptionalText getName(std::int32_t language) const = 0;
    virtual OptionalValue<std::int32_t> getMultiplier() const = 0;
    virtual OptionalValue<std::int32_t> getLotSize() const = 0;
    virtual OptionalValue<double> getRate() const = 0;
    virtual OptionalText getRateLabel() const = 0;
    virtual OptionalValue<std::int32_t> getStrikeDecimals() const = 0;
    virtual OptionalValue<std::int32_t> getContractInfoValue() const = 0;
    // Money per price point of a foreign commodity, in its rate label's currency.
    virtual OptionalValue<double> getValuePerPoint() const = 0;

protected:
    ~ICommodity() = default;
};

class VEXA_API_INTERFACE IContract : public qmx::ISharedObject {
public:
    // 0 and the commodity, or kErrNotReady (out untouched) when there is none.
    virtual int getCommodity(qmx::ZqSharedPtrT<ICommodity>* out) const = 0;
    virtual OptionalText getCode() const = 0;
    virtual OptionalText getExchangeCode() const = 0;
    virtual OptionalText getProductCode() const = 0;
    // 'F' future or spread, 'C' call, 'P' put.
    virtual char getType() const = 0;
    virtual OptionalValue<std::int32_t> getMonth() const = 0;
    virtual OptionalValue<std::int32_t> getYear() const = 0;
    virtual OptionalValue<std::int32_t> getSecondMonth() const = 0;
    virtual OptionalValue<std::int32_t> getSecondYear() const = 0;
    virtual OptionalValue<bool> getIsLocal() const = 0;
    virtual OptionalValue<bool> getIsWSeries() const = 0;
    virtual OptionalText getName(std::int32_t language) const = 0;
    virtual OptionalText getStrikeText() const = 0;
    virtual OptionalValue<double> getStrike() const = 0;
    virtual OptionalValue<double> getValueA() const = 0;
    virtual OptionalValue<bool> getIsTradable() const = 0;
    virtual OptionalValue<bool> getIsSpread() const = 0;
    virtual OptionalValue<bool> getIsStockFuture() const = 0;
    virtual OptionalValue<double> getPriceStep() const = 0;
    virtual OptionalValue<double> getValueB() const = 0;
    virtual OptionalValue<std::int32_t> getOptionNumber() const = 0;
    virtual OptionalValue<double> getMarginValue() const = 0;

protected:
    ~IContract() = default;
};

}  // namespace dorvane::vexa::api
