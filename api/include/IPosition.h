/*
 * Declares the read-only row types that the account query results hand out by index.
 * PositionQueryResult yields IPosition, RollTradeInfoResult yields ITradePosition,
 * BalanceQueryResult yields IBalance and GetMarginCallList_WithNetOptValueResult yields
 * IMarginCallDetail. Of the four only IPosition leads on to a contract object; the others carry
 * plain texts, numbers and flags.
 */
#pragma once
// Trading figures of an account: positions, trade-position legs, balance
// lines and margin-call entries.

#include <cstdint>

#include "api/include/ApiTypes.h"
#include "api/include/IContract.h"

namespace dorvane::vexa::api {

// Check the result of getContract before using the holder: on kErrNotReady it still contains
// whatever the caller had in it.
class VEXA_API_INTERFACE IPosition : public qmx::ISharedObject {
public:
    // 0 and the contract, or kErrNotReady (out untouched) when there is none.
    virtual int getContract(qmx::ZqSharedPtrT<IContract>* out) const = 0;
    virtual OptionalValue<std::int32_t> getLongQuantity() const = 0;
    virtual OptionalValue<std::int32_t> getShortQuantity() const = 0;
    virtual OptionalValue<std::int32_t> getNetQuantity() const = 0;
    // The commodity behind the contract has a getter of the same name, but reading this one needs
    // no contract object.
    virtual OptionalValue<std::int32_t> getMultiplier() const = 0;
    virtual OptionalValue<double> getNumber1() const = 0;
    virtual OptionalValue<double> getNumber2() const = 0;
    virtual OptionalValue<double> getNumber3() const = 0;
    virtual OptionalValue<double> getNumber4() const = 0;
    virtual OptionalValue<double> getValueB() const = 0;
    virtual OptionalValue<double> getRate() const = 0;
    virtual OptionalText getRateLabel() const = 0;
    virtual OptionalValue<std::int32_t> getLotSize() const = 0;
    // These texts can be asked for even when getContract returns kErrNotReady.
    virtual OptionalText getContractCode() const = 0;
    virtual OptionalText getExchangeCode() const = 0;
    virtual OptionalText getProductCode() const = 0;
    virtual OptionalText getStrikeText() const = 0;
    virtual OptionalText getText5() const = 0;
    // Month and year are texts here, while IContract gives them as 32-bit integers, so the two
    // cannot be compared without conversion.
    virtual OptionalText getMonth() const = 0;
    virtual OptionalText getYear() const = 0;
    virtual OptionalText getDisplayCode() const = 0;

protected:
    // Protected and non-virtual, so deleting through an IPosition pointer does not compile;
    // holders release the object instead.
    ~IPosition() = default;
};

class VEXA_API_INTERFACE ITradePosition : public qmx::ISharedObject {
public:
    virtual OptionalText getContractCode() const = 0;
    virtual OptionalValue<double> getPrice() const = 0;
    // An integer, unlike IPosition::getNumber1, which is a double.
    virtual OptionalValue<std::int32_t> getNumber1() const = 0;
    virtual OptionalValue<std::int32_t> getNumber2() const = 0;

protected:
    ~ITradePosition() = default;
};

// A count of 0 alone does not mean an account without balances; BalanceQueryResult::getSuccess is
// false when the gateway gave no answer.
class VEXA_API_INTERFACE IBalance : public qmx::ISharedObject {
public:
    virtual OptionalText getLabel() const = 0;
    virtual OptionalValue<double> getAmount1() const = 0;
    virtual OptionalValue<double> getAmount2() const = 0;
    virtual OptionalValue<double> getAmount3() const = 0;
    virtual OptionalValue<double> getAmount4() const = 0;
    virtual OptionalValue<double> getAmount5() const = 0;
    virtual OptionalValue<double> getAmount6() const = 0;
    virtual OptionalValue<double> getAmount7() const = 0;
    virtual OptionalValue<double> getAmount8() const = 0;
    virtual OptionalValue<double> getAmount9() const = 0;
    virtual OptionalValue<double> getAmount10() const = 0;

protected:
    ~IBalance() = default;
};

// The number in a getter's name is its only label here, so a swap of two getters of the same type
// would still compile.
class VEXA_API_INTERFACE IMarginCallDetail : public qmx::ISharedObject {
public:
    virtual OptionalText getText1() const = 0;
    virtual OptionalText getText2() const = 0;
    virtual OptionalText getText3() const = 0;
    virtual OptionalText getText4() const = 0;
    virtual OptionalText getText5() const = 0;
    virtual OptionalText getText6() const = 0;
    virtual OptionalText getText7() const = 0;
    virtual OptionalValue<double> getFigure1() const = 0;
    virtual OptionalValue<double> getFigure2() const = 0;
    virtual OptionalValue<double> getFigure3() const = 0;
    virtual OptionalValue<double> getFigure4() const = 0;
    virtual OptionalValue<double> getFigure5() const = 0;
    virtual OptionalValue<double> getFigure6() const = 0;
    virtual OptionalValue<double> getFigure7() const = 0;
    virtual OptionalValue<double> getFigure8() const = 0;
    // An absent flag is a third state besides true and false.
    virtual OptionalValue<bool> getFlag1() const = 0;
    virtual OptionalValue<bool> getFlag2() const = 0;

protected:
    ~IMarginCallDetail() = default;
};

}  // namespace dorvane::vexa::api
