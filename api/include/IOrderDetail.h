#pragma once
// Orders as the GUI reads them: one order of the book, a sortable list of
// them, and one active stop order.

#include <cstdint>

#include "api/include/ApiTypes.h"
#include "api/include/IContract.h"

namespace dorvane::vexa::api {

class VEXA_API_INTERFACE IOrderDetail : public qmx::ISharedObject {
public:
    // Copies the order's contract (possibly empty) into *out: 0; kErrNotReady for a null out.
    virtual int getContract(qmx::ZqSharedPtrT<IContract>* out) const = 0;
    virtual OptionalText getOrderNumber() const = 0;
    virtual OptionalText getReferenceNumber() const = 0;
    virtual OptionalText getContractCode() const = 0;
    virtual OptionalText getText4() const = 0;
    virtual OptionalText getText5() const = 0;
    virtual OptionalText getStatus() const = 0;
    virtual OptionalValue<std::int32_t> getInteger1() const = 0;
    virtual OptionalValue<std::int32_t> getOrderTypeId() const = 0;
    virtual OptionalText getOrderTypeName(std::int32_t language) const = 0;
    virtual OptionalValue<std::int32_t> getInteger3() const = 0;
    virtual OptionalValue<std::int32_t> getInteger4() const = 0;
    virtual OptionalValue<double> getNumber1() const = 0;
    virtual OptionalValue<double> getNumber2() const = 0;
    virtual OptionalText getText7() const = 0;
    virtual OptionalText getText8() const = 0;
    virtual OptionalText getText9() const = 0;
    virtual OptionalText getText10() const = 0;
    virtual OptionalText getText11() const = 0;
    virtual OptionalValue<bool> getIsLocal() const = 0;
    virtual OptionalValue<std::int32_t> getInteger5() const = 0;
    virtual OptionalText getText12() const = 0;
    virtual OptionalText getText13() const = 0;
    virtual OptionalText getText14() const = 0;
    virtual OptionalText getText15() const = 0;
    virtual OptionalValue<std::int32_t> getInteger6() const = 0;
    virtual OptionalValue<std::int32_t> getInteger7() const = 0;
    virtual OptionalValue<double> getNumber3() const = 0;
    virtual OptionalValue<double> getNumber4() const = 0;

protected:
    ~IOrderDetail() = default;
};

class VEXA_API_INTERFACE IOrderDetailView : public qmx::ISharedObject {
public:
    virtual std::uint32_t count() const = 0;
    // 0 and a copy of the detail; 0x8900000f at or past the end; kErrNotReady
    // for a null out. The out slot is untouched on failure.
    virtual int item(std::uint32_t index, qmx::ZqSharedPtrT<IOrderDetail>* out) const = 0;
    // Kinds: 0 order number ascending, 1 descending, 2 second key ascending,
    // 3 descending; any other kind leaves the order as it is.
    virtual void sort(std::int32_t kind) = 0;

protected:
    ~IOrderDetailView() = default;
};

class VEXA_API_INTERFACE IStopOrderDetail : public qmx::ISharedObject {
public:
    virtual OptionalText getOrderNumber() const = 0;
    virtual OptionalText getAccount() const = 0;
    virtual OptionalText getTriggerContract() const = 0;
    virtual OptionalText getOrderContract() const = 0;
    virtual OptionalValue<double> getTriggerPrice() const = 0;
    // 1 for ">", 0 for "<".
    virtual std::int32_t getCompareDirection() const = 0;
    // 0 "L", 1 "B", 2 "A".
    virtual std::int32_t getCompareSide() const = 0;
    virtual OptionalText getStatus() const = 0;
    virtual OptionalValue<double> getOrderPrice() const = 0;
    virtual OptionalValue<std::int32_t> getQuantity() const = 0;
    virtual OptionalValue<std::int32_t> getSide() const = 0;
    virtual OptionalText getInputBy() const = 0;
    virtual OptionalValue<std::int32_t> getLastInteger() const = 0;

protected:
    ~IStopOrderDetail() = default;
};

}  // namespace dorvane::vexa::api
