/*
 * Carries events out to the host and gives the subscription processor and the reply accessor their
 * way into the agent's store, queues and log. Each relay event is a lambda run through Forward,
 * which checks the closed flag and counts calls in progress, so that close() followed by
 * inHostCall() tells a shutdown whether the host is still busy. The service methods are thin
 * adapters: a failing store code becomes null, and a push gives false until setNotifyQueue or
 * setAssets has supplied its queue.
 */
#include "api/agent/AgentServices.h"

#include <memory>

#include "api/util/CompressedText.h"

namespace dorvane::vexa::api {

// Runs the call at once on the calling thread, which is why the lambdas can capture their
// arguments by reference. With the relay closed or no sink, the event is dropped and the caller is
// not told.
template <typename Call>
void EventRelay::Forward(Call&& call) {
    // Stored before the early return, so onDeliveryThread() knows the thread even when this event
    // goes no further.
    m_deliveryThread.store(std::this_thread::get_id());
    // A host that gave no sink hears nothing.
    if (m_closed.load() || m_sink == nullptr) return;
    // The count rises before the flag is read again, and a shutdown must likewise call close()
    // before it reads the count. The pairing relies on the atomics' default sequentially
    // consistent order; with a weaker one, each side could miss the other's write.
    m_inCall.fetch_add(1);
    // Checked again after announcing the call: a shutdown that closed the relay in between either
    // sees the call running or this call sees the relay closed.
    if (!m_closed.load()) call(*m_sink);
    // A count rather than a flag keeps inHostCall() true through nested events: one raised inside
    // a host callback takes it from 1 to 2 and back to 1.
    m_inCall.fetch_sub(1);
}

void EventRelay::onGatewayState(bool online, bool forced) {
    Forward([&](AgentEvent& s) { s.onGatewayState(online, forced); });
}

void EventRelay::onReloginRefused(const wchar_t* answer) {
    Forward([&](AgentEvent& s) { s.onReloginRefused(answer); });
}
void EventRelay::onMessagingState(bool open) {
    Forward([&](AgentEvent& s) { s.onMessagingState(open); });
}
void EventRelay::onLoadProgress(std::int32_t stage) {
    Forward([&](AgentEvent& s) { s.onLoadProgress(stage); });
}
void EventRelay::onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& r) {
    Forward([&](AgentEvent& s) { s.onLoginResult(r); });
}
void EventRelay::onPasswordChangeResult(
    const qmx::ZqSharedPtrT<frontend::PasswordChangeResult>& r) {
    Forward([&](AgentEvent& s) { s.onPasswordChangeResult(r); });
}
void EventRelay::onPriceUpdate(const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& r) {
    Forward([&](AgentEvent& s) { s.onPriceUpdate(r); });
}
void EventRelay::onOrderListReady(bool local) {
    Forward([&](AgentEvent& s) { s.onOrderListReady(local); });
}
void EventRelay::onOrderReply(const qmx::ZqSharedPtrT<IOrderDetail>& updated,
                              const qmx::ZqSharedPtrT<IOrderDetail>& previous) {
    Forward([&](AgentEvent& s) { s.onOrderReply(updated, previous); });
}
void EventRelay::onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& r) {
    Forward([&](AgentEvent& s) { s.onOrderPlaced(r); });
}
void EventRelay::onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& r) {
    Forward([&](AgentEvent& s) { s.onPositionResult(r); });
}
void EventRelay::onBalanceResult(const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& r) {
    Forward([&](AgentEvent& s) { s.onBalanceResult(r); });
}
void EventRelay::onSMSSendResult(const qmx::ZqSharedPtrT<frontend::SMSSendResult>& r) {
    Forward([&](AgentEvent& s) { s.onSMSSendResult(r); });
}
void EventRelay::onRollTradeInfo(const qmx::ZqSharedPtrT<frontend::RollTradeInfoResult>& r) {
    Forward([&](AgentEvent& s) { s.onRollTradeInfo(r); });
}
void EventRelay::onPositionEvalResult(const qmx::ZqSharedPtrT<frontend::PositionEvalResult>& r) {
    Forward([&](AgentEvent& s) { s.onPositionEvalResult(r); });
}
void EventRelay::onMultiCurrencyBalanceResult(
    const qmx::ZqSharedPtrT<frontend::SGetAllBalance_MultiCurrResult>& r) {
    Forward([&](AgentEvent& s) { s.onMultiCurrencyBalanceResult(r); });
}
void EventRelay::onSupervisorEquityResult(
    const qmx::ZqSharedPtrT<frontend::GetSupervisorEquityResult>& r) {
    Forward([&](AgentEvent& s) { s.onSupervisorEquityResult(r); });
}
void EventRelay::onServerTimeResult(const qmx::ZqSharedPtrT<frontend::QueryServerTimeResult>& r) {
    Forward([&](AgentEvent& s) { s.onServerTimeResult(r); });
}
void EventRelay::onMarginCallListResult(
    const qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult>& r) {
    Forward([&](AgentEvent& s) { s.onMarginCallListResult(r); });
}
void EventRelay::onStopOrderResult(const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>& r) {
    Forward([&](AgentEvent& s) { s.onStopOrderResult(r); });
}

void EventRelay::onOrderRecovery(bool answered) {
    Forward([&](AgentEvent& s) { s.onOrderRecovery(answered); });
}

std::shared_ptr<entity::ContractInfo> AgentServices::findContract(const std::wstring& code) {
    std::shared_ptr<entity::ContractInfo> record;
    if (m_store->findContract(code, &record) != 0) return nullptr;
    return record;
}

// The first look-up is made for its effect on the store, and its object is released on return; the
// second fetches the record. If the first fails, the second is not tried.
std::shared_ptr<entity::ContractInfo> AgentServices::getContract(const std::wstring& code) {
    // The contract object is made and cached as the agent's query would; the record is shared.
    qmx::ZqSharedPtrT<IContract> contract;
    if (m_store->getContract(code, std::addressof(contract)) != 0) return nullptr;
    return findContract(code);
}

// False means that no queue is set or that the queue refused the message; true means only that it
// was queued, not that the host has heard it.
bool AgentServices::pushMessagingState(bool open) {
    if (!m_notifyQueue) return false;
    return m_notifyQueue->Push(
        std::make_shared<entity::NotifyMessage>(entity::kNotifyMessagingState, open));
}

bool AgentServices::pushPriceUpdate(
    const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& result) {
    if (!m_notifyQueue) return false;
    return m_notifyQueue->Push(std::make_shared<entity::NotifyMessage>(result));
}

// Uses the queue from setAssets, not the notification queue, so this push can fail while the other
// two succeed.
bool AgentServices::pushAssetsMessage(int type, const std::wstring& text,
                                      const std::wstring& topicAccount) {
    if (!m_assetsQueue) return false;
    return m_assetsQueue->Push(std::make_shared<AssetsSubscriptMessage>(type, text, topicAccount));
}

void AgentServices::plainLine(const std::string& text) {
    m_logger->qmxInfo(text.c_str());
}

void AgentServices::broadcastLine(const char* level, const std::string& instance,
                                  const std::string& text) {
    m_logger->broadcast(level, instance.c_str(), text.c_str());
}

// Both counters are narrowed to 32 bits for the logger; values up to 2,147,483,647 pass unchanged.
void AgentServices::statusLine(const char* level, const std::string& instance,
                               const std::string& lastTopic, const std::string& time,
                               std::int64_t incr, std::int64_t total) {
    m_logger->status(level, instance.c_str(), lastTopic.c_str(), time.c_str(),
                     static_cast<std::int32_t>(incr), static_cast<std::int32_t>(total));
}

// Topics are added in the order given and the finished line is written in one call; an empty list
// adds no topics.
void AgentServices::messagingLine(int form, const char* level, const char* action,
                                  const std::string& instance,
                                  const std::vector<std::pair<std::string, std::string>>& topics) {
    MessagingLogLine line(form, level, action, instance.c_str());
    for (const auto& [topic, misc] : topics) line.AddTopic(topic.c_str(), misc.c_str());
    m_logger->writeRaw(line.Finish());
}

bool AgentServices::expandCompressedReply(std::string_view text, std::string& out) {
    return DecodeCompressedText(text, out);
}

}  // namespace dorvane::vexa::api
