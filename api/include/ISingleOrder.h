#pragma once
// The record the GUI fills for every order action and hands to the agent.

#include <cstdint>

#include "api/include/ApiTypes.h"

namespace dorvane::vexa::api {

class VEXA_API_INTERFACE ISingleOrder : public qmx::ISharedObject {
public:
    // Text setters copy the text; a null text leaves the field as it was.
    virtual void setAction(std::int32_t action) = 0;
    virtual void setOrderNumber(const wchar_t* orderNumber) = 0;
    virtual void setQuantity(std::uint32_t quantity) = 0;
    virtual void setSide(std::uint32_t side) = 0;
    virtual void setOrderType(std::uint32_t orderType) = 0;
    virtual void setAhft(std::uint32_t ahft) = 0;
    virtual void setPrice(double price) = 0;
    virtual void setStopPrice(double stopPrice) = 0;
    virtual void setAccount(const wchar_t* account) = 0;
    virtual void setAe(const wchar_t* ae) = 0;
    virtual void setInputSource(const wchar_t* inputSource) = 0;
    virtual void setAdvisory(bool advisory) = 0;
    virtual void setTriggerContract(const wchar_t* triggerContract) = 0;
    virtual void setStopCompareSide(std::int32_t stopCompareSide) = 0;
    virtual void setStopCompareDirection(std::int32_t stopCompareDirection) = 0;
    virtual std::int32_t getAction() const = 0;
    // Text results stay valid until the same field is set again.
    virtual OptionalText getOrderNumber() const = 0;
    virtual OptionalValue<std::uint32_t> getQuantity() const = 0;
    virtual OptionalValue<std::uint32_t> getSide() const = 0;
    virtual OptionalValue<std::uint32_t> getOrderType() const = 0;
    virtual OptionalValue<std::uint32_t> getAhft() const = 0;
    virtual OptionalValue<double> getPrice() const = 0;
    virtual OptionalValue<double> getStopPrice() const = 0;
    virtual OptionalText getAccount() const = 0;
    virtual OptionalText getAe() const = 0;
    virtual OptionalText getContractCode() const = 0;

protected:
    ~ISingleOrder() = default;
};

}  // namespace dorvane::vexa::api
