#pragma once
// The result objects that reach the GUI through its event sink.

#include <cstdint>

#include "api/include/ApiTypes.h"
#include "api/include/IMarketDataPriceDetail.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IPosition.h"
#include "api/include/ISingleOrder.h"

namespace dorvane::vexa::frontend {

// Item operations copy the element into *out and return 0. Out of range they
// return kErrIndexOutOfRange (0x8300000f) or 0x8900000f, as noted per
// interface; a null out gives kErrNotReady. On failure *out is untouched.

class VEXA_API_INTERFACE UserLoginResult : public qmx::ISharedObject {
public:
    virtual api::OptionalText getCode() const = 0;
    virtual api::OptionalText getMessage() const = 0;
    virtual api::OptionalText getExtra() const = 0;

protected:
    ~UserLoginResult() = default;
};

class VEXA_API_INTERFACE PasswordChangeResult : public qmx::ISharedObject {
public:
    virtual api::OptionalText getCode() const = 0;
    virtual api::OptionalText getMessage() const = 0;
    virtual api::OptionalText getExtra() const = 0;

protected:
    ~PasswordChangeResult() = default;
};

class VEXA_API_INTERFACE OrderPlacedResult : public qmx::ISharedObject {
public:
    virtual int getOrder(qmx::ZqSharedPtrT<api::ISingleOrder>* out) const = 0;
    virtual api::OptionalValue<bool> getSuccess() const = 0;
    virtual api::OptionalValue<std::uint8_t> getRequestKind() const = 0;
    virtual api::OptionalValue<bool> getStopOrder() const = 0;
    virtual api::OptionalValue<std::int32_t> getCode() const = 0;

protected:
    ~OrderPlacedResult() = default;
};

class VEXA_API_INTERFACE SMSSendResult : public qmx::ISharedObject {
public:
    virtual api::OptionalText getText() const = 0;
    virtual int getOrder(qmx::ZqSharedPtrT<api::IOrderDetail>* out) const = 0;
    virtual bool getSuccess() const = 0;

protected:
    ~SMSSendResult() = default;
};

class VEXA_API_INTERFACE RollTradeInfoResult : public qmx::ISharedObject {
public:
    virtual api::OptionalText getQueryText() const = 0;
    virtual std::uint32_t count() const = 0;
    // kErrIndexOutOfRange past the end.
    virtual int item(std::uint32_t index, qmx::ZqSharedPtrT<api::ITradePosition>* out) const = 0;

protected:
    ~RollTradeInfoResult() = default;
};

class VEXA_API_INTERFACE PositionQueryResult : public qmx::ISharedObject {
public:
    virtual bool getIsLocal() const = 0;
    virtual bool getSecondFlag() const = 0;
    virtual bool getSecondFlagAgain() const = 0;
    virtual std::int32_t getCookie() const = 0;
    virtual api::OptionalText getAccount() const = 0;
    virtual std::uint32_t count() const = 0;
    // 0x8900000f past the end.
    virtual int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IPosition>* out) const = 0;
    // False when the gateway gave no answer (time-out, lost link): the result holds no rows and
    // says nothing about the account's positions.
    virtual api::OptionalValue<bool> getSuccess() const = 0;

protected:
    ~PositionQueryResult() = default;
};

class VEXA_API_INTERFACE BalanceQueryResult : public qmx::ISharedObject {
public:
    virtual bool getIsLocal() const = 0;
    virtual std::int32_t getCookie() const = 0;
    virtual api::OptionalText getAccount() const = 0;
    virtual api::OptionalValue<double> getAllowance() const = 0;
    virtual api::OptionalValue<std::int32_t> getAllowanceNumber() const = 0;
    virtual std::uint32_t count() const = 0;
    // 0x8900000f past the end.
    virtual int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IBalance>* out) const = 0;
    // False when the gateway gave no answer (time-out, lost link): the result holds no rows and
    // says nothing about the account's balances.
    virtual api::OptionalValue<bool> getSuccess() const = 0;

protected:
    ~BalanceQueryResult() = default;
};

class VEXA_API_INTERFACE SGetAllBalance_MultiCurrResult : public qmx::ISharedObject {
public:
    virtual std::int32_t getCookie() const = 0;
    virtual api::OptionalText getAccount() const = 0;
    virtual api::OptionalValue<double> getAmount1() const = 0;
    virtual api::OptionalValue<double> getAmount2() const = 0;
    virtual api::OptionalValue<double> getAmount3() const = 0;
    virtual api::OptionalValue<double> getAmount3Plus4() const = 0;
    virtual api::OptionalValue<double> getAmount4() const = 0;
    virtual api::OptionalValue<double> getAmount5() const = 0;
    virtual api::OptionalValue<double> getAmount7() const = 0;
    virtual api::OptionalValue<double> getAmount6() const = 0;
    virtual api::OptionalValue<double> getAmount8() const = 0;

protected:
    ~SGetAllBalance_MultiCurrResult() = default;
};

class VEXA_API_INTERFACE GetSupervisorEquityResult : public qmx::ISharedObject {
public:
    virtual std::int32_t getCookie() const = 0;
    virtual api::OptionalText getAccount() const = 0;
    virtual api::OptionalValue<double> getEquity1() const = 0;
    virtual api::OptionalValue<double> getEquity2() const = 0;
    virtual api::OptionalValue<double> getEquity3() const = 0;

protected:
    ~GetSupervisorEquityResult() = default;
};

class VEXA_API_INTERFACE GetMarginCallList_WithNetOptValueResult : public qmx::ISharedObject {
public:
    virtual std::int32_t getCookie() const = 0;
    virtual api::OptionalValue<bool> getSuccess() const = 0;
    virtual std::uint32_t count() const = 0;
    // kErrIndexOutOfRange past the end.
    virtual int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IMarginCallDetail>* out) const = 0;

protected:
    ~GetMarginCallList_WithNetOptValueResult() = default;
};

class VEXA_API_INTERFACE StopOrderQueryResult : public qmx::ISharedObject {
public:
    virtual std::int32_t getCookie() const = 0;
    virtual api::OptionalText getQueryText() const = 0;
    virtual api::OptionalValue<bool> getSuccess() const = 0;
    virtual std::uint32_t count() const = 0;
    // kErrIndexOutOfRange past the end.
    virtual int item(std::uint32_t index, qmx::ZqSharedPtrT<api::IStopOrderDetail>* out) const = 0;

protected:
    ~StopOrderQueryResult() = default;
};

class VEXA_API_INTERFACE PositionEvalResult : public qmx::ISharedObject {
public:
    virtual std::int32_t getCookie() const = 0;
    virtual api::OptionalValue<double> getMargin() const = 0;

protected:
    ~PositionEvalResult() = default;
};

class VEXA_API_INTERFACE QueryServerTimeResult : public qmx::ISharedObject {
public:
    virtual std::int32_t getCookie() const = 0;
    // 0 and a copy of the time; kErrNotReady when its year is 0 or out is null.
    virtual int getTime(api::SYSTEMTIME* out) const = 0;

protected:
    ~QueryServerTimeResult() = default;
};

class VEXA_API_INTERFACE MarketDataPriceUpdateResult : public qmx::ISharedObject {
public:
    virtual std::uint32_t count() const = 0;
    // 0 and the first detail whose code equals `code`; kErrNotFound otherwise
    // (also for a null code).
    virtual int find(const wchar_t* code,
                     qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const = 0;
    // kErrIndexOutOfRange past the end.
    virtual int item(std::uint32_t index,
                     qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const = 0;

protected:
    ~MarketDataPriceUpdateResult() = default;
};

}  // namespace dorvane::vexa::frontend
