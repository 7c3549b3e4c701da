/*
 * Turns notification records into calls on the host's event sink. Handle ignores calls without a
 * sink or message and passes the rest to Dispatch, which checks the type's range and uses it as an
 * index into a constant table of functions. The chosen row calls the sink and answers whether the
 * message was delivered; on false, Handle writes a debug line and returns. All of this runs on the
 * thread that called Handle.
 */
#include "api/reference/messaging/NotifyProcessor.h"

#include <array>

#include "api/entities/ResultImpl.h"
#include "platform/DebugOutput.h"

namespace dorvane::vexa::api {

namespace {

using entity::NotifyMessage;
using Delivery = bool (*)(AgentEvent&, const NotifyMessage&);

// Payload records that the processor wraps in a result object for the host; a missing payload
// (no producer makes one) is dropped rather than dereferenced.
template <typename Result, typename Impl, typename Payload>
bool Wrapped(const std::shared_ptr<Payload>& payload, AgentEvent& sink,
             void (AgentEvent::*operation)(const qmx::ZqSharedPtrT<Result>&)) {
    if (!payload) return false;
    // Declared as a pointer to the Result interface because the sink method takes a reference to
    // exactly that pointer type.
    const qmx::ZqSharedPtrT<Result> result = Impl::Create(payload);
    (sink.*operation)(result);
    return true;
}

// One row per notification type, in type order.
constexpr std::array<Delivery, entity::kNotifyTypeCount> kDeliveries = {
    // 0
    [](AgentEvent& sink, const NotifyMessage& m) {
        if (!m.gatewayState) return false;
        // The refusal text goes out before the state change, and just when the logout was forced
        // and a text exists. The sink then gets two calls; otherwise it gets onGatewayState alone.
        // The character pointer belongs to the message's state record, so a sink that needs the
        // text later must copy it.
        if (m.gatewayState->forcedLogout && !m.gatewayState->reloginRefusal.empty())
            sink.onReloginRefused(m.gatewayState->reloginRefusal.c_str());
        sink.onGatewayState(m.gatewayState->online, m.gatewayState->forcedLogout);
        return true;
    },
    // 1
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onMessagingState(m.state != 0);
        return true;
    },
    // 2
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onLoadProgress(m.progress);
        return true;
    },
    // 3
    [](AgentEvent& sink, const NotifyMessage& m) {
        return Wrapped<frontend::UserLoginResult, frontend::UserLoginResultImpl>(
            m.loginResult, sink, &AgentEvent::onLoginResult);
    },
    // 4
    [](AgentEvent& sink, const NotifyMessage& m) {
        return Wrapped<frontend::PasswordChangeResult, frontend::PasswordChangeResultImpl>(
            m.passwordChangeResult, sink, &AgentEvent::onPasswordChangeResult);
    },
    // 5
    [](AgentEvent& sink, const NotifyMessage& m) {
        // Nothing is dereferenced here or in the other rows that hand on ready results, so an
        // empty pointer also reaches the sink and the row still answers true.
        sink.onPriceUpdate(m.priceUpdate);
        return true;
    },
    // 6
    [](AgentEvent& sink, const NotifyMessage&) {
        // One sink method serves both order lists: true stands for the local list of type 6, false
        // for the foreign list of type 7.
        sink.onOrderListReady(true);
        return true;
    },
    // 7
    [](AgentEvent& sink, const NotifyMessage&) {
        sink.onOrderListReady(false);
        return true;
    },
    // 8
    [](AgentEvent& sink, const NotifyMessage& m) {
        // Tests the reply record that is dereferenced next; the two order details inside it are
        // passed on untested.
        if (!m.orderReply) return false;
        sink.onOrderReply(m.orderReply->newOrder, m.orderReply->previousOrder);
        return true;
    },
    // 9
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onPositionResult(m.positionResult);
        return true;
    },
    // 10
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onBalanceResult(m.balanceResult);
        return true;
    },
    // 11
    [](AgentEvent& sink, const NotifyMessage& m) {
        return Wrapped<frontend::OrderPlacedResult, frontend::OrderPlacedResultImpl>(
            m.orderPlaced, sink, &AgentEvent::onOrderPlaced);
    },
    // 12
    [](AgentEvent& sink, const NotifyMessage& m) {
        return Wrapped<frontend::SMSSendResult, frontend::SMSSendResultImpl>(
            m.smsResult, sink, &AgentEvent::onSMSSendResult);
    },
    // 13
    [](AgentEvent& sink, const NotifyMessage& m) {
        return Wrapped<frontend::RollTradeInfoResult, frontend::RollTradeInfoResultImpl>(
            m.rollTradeInfo, sink, &AgentEvent::onRollTradeInfo);
    },
    // 14
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onPositionEvalResult(m.positionEvalResult);
        return true;
    },
    // 15
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onMultiCurrencyBalanceResult(m.multiCurrencyBalanceResult);
        return true;
    },
    // 16
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onSupervisorEquityResult(m.supervisorEquityResult);
        return true;
    },
    // 17
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onServerTimeResult(m.serverTimeResult);
        return true;
    },
    // 18
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onMarginCallListResult(m.marginCallListResult);
        return true;
    },
    // 19
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onStopOrderResult(m.stopOrderResult);
        return true;
    },
    // 20
    [](AgentEvent& sink, const NotifyMessage& m) {
        sink.onOrderRecovery(m.state != 0);
        return true;
    },
};

}  // namespace

bool NotifyProcessor::Dispatch(AgentEvent& sink, const entity::NotifyMessage& message) {
    // The table lookup has no bounds check of its own and the type is signed, so both ends are
    // tested: -1 and 21 are turned away, 0 and 20 pass.
    if (message.type < 0 || message.type >= entity::kNotifyTypeCount) return false;
    return kDeliveries[static_cast<std::size_t>(message.type)](sink, message);
}

void NotifyProcessor::Handle(std::shared_ptr<entity::NotifyMessage>* message) {
    // The argument points to a shared pointer, so both levels are tested before the double
    // dereference below. A missing sink or message ends here without a debug line.
    if (m_sink == nullptr || message == nullptr || !*message) return;
    // The message is borrowed through the caller's shared pointer, which has to keep it alive
    // until the sink returns.
    if (!Dispatch(*m_sink, **message)) {
        ::vexa::platform::OutputDebugStringA(
            "NotifyProcessor: a notification of an unknown type or without its payload was "
            "dropped\n");
    }
}

}  // namespace dorvane::vexa::api
