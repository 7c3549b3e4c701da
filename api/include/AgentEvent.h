#pragma once
// The host's event sink. The API library calls it only from its notification thread, one call
// at a time and in the order the events were raised. Object arguments are borrowed for the
// duration of the call; a host that keeps one copies the smart pointer. Every operation has an
// empty body, so a host overrides only what it needs. The library never deletes the sink.

#include <cstdint>

#include "api/include/ApiTypes.h"
#include "api/include/IOrderDetail.h"
#include "api/include/IResults.h"

namespace dorvane::vexa::api {

// The login's progress stage raised before the login asks the gateway for the messaging
// server's address (an answer that can take the whole wait for a reply); the stages that follow
// replace it.
inline constexpr std::int32_t kStageMessagingAddress = 105;

class VEXA_API_INTERFACE AgentEvent {
public:
    // The gateway link: up (online true), closed (false, false), or a logout forced by the
    // server (false, true).
    virtual void onGatewayState(bool /*online*/, bool /*forced*/) {}
    virtual void onMessagingState(bool /*open*/) {}
    virtual void onLoadProgress(std::int32_t /*stage*/) {}
    virtual void onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& /*result*/) {}
    virtual void onPasswordChangeResult(
        const qmx::ZqSharedPtrT<frontend::PasswordChangeResult>& /*result*/) {}
    virtual void onPriceUpdate(
        const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& /*result*/) {}
    // true after the local order lists were (re)loaded, false after the foreign ones.
    virtual void onOrderListReady(bool /*local*/) {}
    // `previous` is the state the reply replaced; it may wrap no record.
    virtual void onOrderReply(const qmx::ZqSharedPtrT<IOrderDetail>& /*updated*/,
                              const qmx::ZqSharedPtrT<IOrderDetail>& /*previous*/) {}
    virtual void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& /*result*/) {}
    virtual void onPositionResult(
        const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& /*result*/) {}
    virtual void onBalanceResult(
        const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& /*result*/) {}
    virtual void onSMSSendResult(const qmx::ZqSharedPtrT<frontend::SMSSendResult>& /*result*/) {}
    virtual void onRollTradeInfo(
        const qmx::ZqSharedPtrT<frontend::RollTradeInfoResult>& /*result*/) {}
    virtual void onPositionEvalResult(
        const qmx::ZqSharedPtrT<frontend::PositionEvalResult>& /*result*/) {}
    virtual void onMultiCurrencyBalanceResult(
        const qmx::ZqSharedPtrT<frontend::SGetAllBalance_MultiCurrResult>& /*result*/) {}
    virtual void onSupervisorEquityResult(
        const qmx::ZqSharedPtrT<frontend::GetSupervisorEquityResult>& /*result*/) {}
    virtual void onServerTimeResult(
        const qmx::ZqSharedPtrT<frontend::QueryServerTimeResult>& /*result*/) {}
    virtual void onMarginCallListResult(
        const qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult>& /*result*/) {}
    virtual void onStopOrderResult(
        const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>& /*result*/) {}
    // An order recovery from the gateway ended: `answered` false when the gateway did not
    // answer it (time-out or lost link), so the order books may lack live orders.
    virtual void onOrderRecovery(bool /*answered*/) {}
    // Last, after the agreed slots: the gateway refused the login sent again after a lost link,
    // with its answer (the login answer's code, as a refused login has it); the session ends:
    // onGatewayState(false, true) follows at once.
    virtual void onReloginRefused(const wchar_t* /*answer*/) {}

protected:
    ~AgentEvent() = default;
};

}  // namespace dorvane::vexa::api
