#pragma once
// The agent's entry to real-time data: owns the messaging delegate, keeps the
// price store fed, announces changed prices once per interval and routes
// order-reply broadcasts to the trading data manager.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "api/reference/messaging/ClientDelegator.h"
#include "api/reference/messaging/MessagingTypes.h"
#include "framework/ZqSharedPtr.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {
class MarketDataPriceUpdateResult;
}

namespace dorvane::vexa::api {

class MarketDataStore;

// The notification processor's queue: type 1 (messaging state) and type 5 (prices).
class INotificationQueue {
public:
    virtual bool pushMessagingState(bool open) = 0;
    virtual bool pushPriceUpdate(
        const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& result) = 0;

protected:
    ~INotificationQueue() = default;
};

// The trading data manager's queue: order replies (type 3 local, 4 foreign, with the
// reply text and the last part of its topic: the account, AE code or "ALL" it was sent for) and
// changes of immediate codes (the topic kind with the code, no topic account).
class ITradingDataQueue {
public:
    virtual bool pushAssetsMessage(int type, const std::wstring& text,
                                   const std::wstring& topicAccount) = 0;

protected:
    ~ITradingDataQueue() = default;
};

// The worker's ticks and its rebooking run on the injectable clock (platform/Clock.h).
class SubsProcessor final : public ClientDelegatorHandler, private ::vexa::platform::ClockObserver {
public:
    static constexpr int kDefaultIntervalMs = 250;
    static constexpr int kMinimumIntervalMs = 1;

    SubsProcessor(IContractLookup* contracts, MarketDataStore* prices,
                  std::shared_ptr<INotificationQueue> notifications,
                  std::shared_ptr<ITradingDataQueue> tradingData, IMessagingLog* logger,
                  ClientDelegator::Environment environment = {});
    ~SubsProcessor();
    SubsProcessor(const SubsProcessor&) = delete;
    SubsProcessor& operator=(const SubsProcessor&) = delete;

    // Called on the messaging library's thread each time messaging opens again after the
    // first open: the broker may have lost order replies it held. Set before initialize.
    void setReopenHandler(std::function<void()> handler);

    // kErrAlreadyInitialized when it ran before (also after close); kErrNotReady after a close
    // that came first, and when the messaging client did not start (no server address, a client
    // that could not be made): no price and no order reply can arrive, though the processor runs
    // and takes subscriptions.
    int initialize(const std::string& server, const std::string& login, const std::string& prefix,
                   bool extraSwitch, int intervalMs);
    // Stops the worker and the messaging client for good.
    int close();
    void setLocalPrefix(const std::string& prefix);

    int subscribeAccount(const std::wstring& account, bool local);
    int unsubscribeAccount(const std::wstring& account, bool local);
    int subscribeContract(const std::wstring& code, const std::wstring& owner, bool force,
                          bool immediate);
    int subscribeContracts(const std::vector<std::wstring>& codes, const std::wstring& owner,
                           bool immediate);
    int unsubscribeContract(const std::wstring& code, const std::wstring& owner, bool immediate);
    int unsubscribeContracts(const std::vector<std::wstring>& codes, const std::wstring& owner,
                             bool immediate);

    void onConnectionState(int context, bool open) override;
    void onData(int context, int kind, const std::string& topic,
                const TopicUpdate& update) override;

    // Sends the prices changed since the last flush (the worker calls it every interval).
    void flush();
    int interval() const { return m_intervalMs; }
    // The worker's ticks fall on this origin plus whole intervals, in milliseconds of the
    // injectable clock's steady time.
    std::uint64_t tickOrigin() const { return m_tickOrigin; }

private:
    void Worker(const std::shared_ptr<ClientDelegator>& delegate);
    void OnClockMoved() override;
    std::shared_ptr<ClientDelegator> Ready();

    std::mutex m_stateMutex;  // initialized, closed, worker
    bool m_initialized = false;
    bool m_closed = false;
    IContractLookup* m_contracts;
    MarketDataStore* m_prices;
    std::shared_ptr<INotificationQueue> m_notifications;
    std::shared_ptr<ITradingDataQueue> m_tradingData;
    IMessagingLog* m_logger;
    std::shared_ptr<ClientDelegator> m_delegate;
    std::mutex m_immediateMutex;
    std::unordered_set<std::wstring> m_immediate;
    std::mutex m_changedMutex;
    std::unordered_set<std::wstring> m_changed;
    int m_intervalMs = kDefaultIntervalMs;
    std::uint64_t m_tickOrigin = 0;
    std::mutex m_reopenMutex;
    std::function<void()> m_reopened;
    int m_opens = 0;  // under m_reopenMutex
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_worker;
};

}  // namespace dorvane::vexa::api
