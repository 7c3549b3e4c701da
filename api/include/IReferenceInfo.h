#pragma once
// Small reference objects of the agent's list queries.

#include <cstdint>

#include "api/include/ApiTypes.h"

namespace dorvane::vexa::api {

class VEXA_API_INTERFACE ILocationInfo : public qmx::ISharedObject {
public:
    // 1 simplified Chinese, 2 traditional Chinese, anything else English.
    virtual OptionalText getName(std::int32_t language) const = 0;

protected:
    ~ILocationInfo() = default;
};

class VEXA_API_INTERFACE IDefaultContractInfo : public qmx::ISharedObject {
public:
    virtual OptionalText getCode() const = 0;

protected:
    ~IDefaultContractInfo() = default;
};

class VEXA_API_INTERFACE IOpenInterestInfo : public qmx::ISharedObject {
public:
    virtual OptionalText getContractCode() const = 0;
    virtual OptionalValue<std::int32_t> getOpenInterest() const = 0;

protected:
    ~IOpenInterestInfo() = default;
};

// One contract month: its year, month and latest last-trading day.
class VEXA_API_INTERFACE ITradingDate : public qmx::ISharedObject {
public:
    virtual OptionalValue<std::int32_t> getDay() const = 0;
    virtual OptionalValue<std::int32_t> getMonth() const = 0;
    virtual OptionalValue<std::int32_t> getYear() const = 0;

protected:
    ~ITradingDate() = default;
};

}  // namespace dorvane::vexa::api
