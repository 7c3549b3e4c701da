#pragma once
// What the agent puts between its parts: the relay through which every event reaches the host
// (so that shutdown knows whether the notification thread is inside the host), and the seams
// the subscription processor and the reply accessor reach the agent's stores through.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/diagnostics/PLoggerHelper.h"
#include "api/include/AgentEvent.h"
#include "api/reference/ReferenceStore.h"
#include "api/reference/messaging/NotifyProcessor.h"
#include "api/reference/messaging/SubsProcessor.h"
#include "api/trading/AccessorImpl.h"
#include "api/trading/AssetsManager.h"

namespace dorvane::vexa::api {

// Forwards each event to the host's sink until closed. It records the thread that delivers and
// whether a host call is running, so that a shutdown never waits for a thread that may be
// waiting for the caller.
class EventRelay final : public AgentEvent {
public:
    explicit EventRelay(AgentEvent* sink) : m_sink(sink) {}
    virtual ~EventRelay() = default;

    // No host call begins after this returns.
    void close() { m_closed.store(true); }
    bool closed() const { return m_closed.load(); }
    bool onDeliveryThread() const { return m_deliveryThread.load() == std::this_thread::get_id(); }
    bool inHostCall() const { return m_inCall.load() > 0; }

    void onGatewayState(bool online, bool forced) override;
    void onReloginRefused(const wchar_t* answer) override;
    void onMessagingState(bool open) override;
    void onLoadProgress(std::int32_t stage) override;
    void onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& r) override;
    void onPasswordChangeResult(
        const qmx::ZqSharedPtrT<frontend::PasswordChangeResult>& r) override;
    void onPriceUpdate(const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& r) override;
    void onOrderListReady(bool local) override;
    void onOrderReply(const qmx::ZqSharedPtrT<IOrderDetail>& updated,
                      const qmx::ZqSharedPtrT<IOrderDetail>& previous) override;
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& r) override;
    void onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& r) override;
    void onBalanceResult(const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& r) override;
    void onSMSSendResult(const qmx::ZqSharedPtrT<frontend::SMSSendResult>& r) override;
    void onRollTradeInfo(const qmx::ZqSharedPtrT<frontend::RollTradeInfoResult>& r) override;
    void onPositionEvalResult(const qmx::ZqSharedPtrT<frontend::PositionEvalResult>& r) override;
    void onMultiCurrencyBalanceResult(
        const qmx::ZqSharedPtrT<frontend::SGetAllBalance_MultiCurrResult>& r) override;
    void onSupervisorEquityResult(
        const qmx::ZqSharedPtrT<frontend::GetSupervisorEquityResult>& r) override;
    void onServerTimeResult(const qmx::ZqSharedPtrT<frontend::QueryServerTimeResult>& r) override;
    void onMarginCallListResult(
        const qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult>& r) override;
    void onStopOrderResult(const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>& r) override;
    void onOrderRecovery(bool answered) override;

private:
    template <typename Call>
    void Forward(Call&& call);

    AgentEvent* const m_sink;
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_inCall{0};
    std::atomic<std::thread::id> m_deliveryThread{};
};

// The notification queue with its processor and relay, kept alive together by whoever holds the
// queue (the session manager, the trading data manager and the subscriptions hold it too).
struct NotifyChannel {
    explicit NotifyChannel(AgentEvent* sink) : relay(sink), processor(&relay), queue(&processor) {}

    EventRelay relay;
    NotifyProcessor processor;
    NotifyQueue queue;
};

// The seams of the subscription processor and the accessor, over the agent's parts.
class AgentServices final : public IContractLookup,
                            public INotificationQueue,
                            public ITradingDataQueue,
                            public IMessagingLog,
                            public AccessorHost {
public:
    AgentServices(ReferenceStore* store, PLoggerHelper* logger)
        : m_store(store), m_logger(logger) {}
    virtual ~AgentServices() = default;

    void setNotifyQueue(std::shared_ptr<NotifyQueue> queue) { m_notifyQueue = std::move(queue); }
    void setAssets(std::shared_ptr<AssetsManager> manager,
                   std::shared_ptr<qmx::tbx::QueueThread<AssetsManager>> queue) {
        m_assetsManager = std::move(manager);
        m_assetsQueue = std::move(queue);
    }

    std::shared_ptr<entity::ContractInfo> findContract(const std::wstring& code) override;
    std::shared_ptr<entity::ContractInfo> getContract(const std::wstring& code) override;

    bool pushMessagingState(bool open) override;
    bool pushPriceUpdate(
        const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& result) override;
    bool pushAssetsMessage(int type, const std::wstring& text,
                           const std::wstring& topicAccount) override;

    void plainLine(const std::string& text) override;
    void broadcastLine(const char* level, const std::string& instance,
                       const std::string& text) override;
    void statusLine(const char* level, const std::string& instance, const std::string& lastTopic,
                    const std::string& time, std::int64_t incr, std::int64_t total) override;
    void messagingLine(int form, const char* level, const char* action, const std::string& instance,
                       const std::vector<std::pair<std::string, std::string>>& topics) override;

    ReferenceStore& referenceStore() override { return *m_store; }
    std::shared_ptr<AssetsManager> assetsManager() override { return m_assetsManager; }
    bool expandCompressedReply(std::string_view text, std::string& out) override;

private:
    ReferenceStore* const m_store;
    PLoggerHelper* const m_logger;
    std::shared_ptr<NotifyQueue> m_notifyQueue;
    std::shared_ptr<AssetsManager> m_assetsManager;
    std::shared_ptr<qmx::tbx::QueueThread<AssetsManager>> m_assetsQueue;
};

}  // namespace dorvane::vexa::api
