#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/include/AgentEvent.h"
#include "api/include/IAgent.h"
#include "framework/IFoundation.h"
#include "gui/common/EventBridge.h"
#include "gui/common/StartOptions.h"

// The GUI's one link to the API library: binds the library and creates the agent with itself as
// the event sink, hands the agent to the windows, turns the agent's events into window messages
// for the windows that subscribed, carries the broadcasts and main-view notices, keeps the
// amends that wait for a withdrawal and owns the quote keep-alive table.
//
// Threads: the AgentEvent operations run on the library's notification thread and only reach
// windows through the router (each event one blocking delivery); everything else runs on the
// GUI thread. Shutdown closes the router before it shuts the agent down, so the notification
// thread can never be left waiting on a GUI thread that waits for it.
namespace dorvane::vexa::frontend {

class ITaskManager;
class AppTaskManager;
class MessageRouter;

// The product name of titles and captions.
inline constexpr wchar_t kProductName[] = L"VEXA 3.2";
// What the user is told once the server ended the session.
inline constexpr int kTextSessionEnded = 9475;
// The gateway link lost after the login (told once while it is brought back), and what an order,
// a withdrawal, an amend or "Recover Order" says while it is down.
inline constexpr int kTextGatewayLinkLost = 9540;
inline constexpr int kTextGatewayLinkDown = 9541;
// What the box about the lost link says once the link is back.
inline constexpr int kTextGatewayLinkBack = 9573;
// The program's product version (empty when the build carries none).
std::wstring GetProductVersion();
// Writes `version` into the options' version field, cut to 31 characters.
void CopyProductVersion(StartOptions& options, const std::wstring& version);

class AgentExecutor final : public api::AgentEvent, public EventBridge {
public:
    // How start-up reaches the framework's foundation factory; tests give their own.
    using FoundationFactoryQuery = int (*)(qmx::tbx::IFoundationFactory** out);

    // The router must outlive the executor.
    explicit AgentExecutor(MessageRouter& router);
    // Shuts down what is still running.
    ~AgentExecutor() override;
    AgentExecutor(const AgentExecutor&) = delete;
    AgentExecutor& operator=(const AgentExecutor&) = delete;

    // Binds "VEXAApi" through the framework and creates the agent; 0 or the failing step's
    // code, which is also traced with the step's text.
    int startup(StartOptions& options);
    int startup(StartOptions& options, FoundationFactoryQuery query);
    // On every ending path: closes the router (blocked senders get 0), shuts the agent down and
    // empties the keep-alive table. Idempotent.
    void shutdown();

    qmx::ZqSharedPtrT<api::IAgent> getAgent() const { return agent_; }
    api::IAppLogger* getLogger() const { return logger_; }
    std::shared_ptr<ITaskManager> getTaskManager() const;
    // The foundation made at start-up (kept whatever the outcome).
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> getFoundation() const { return foundation_; }

    int connect(int networkIndex);
    // Starts the messaging link; its result also answers messagingStarted().
    int enableSubscription();
    // Start without login: replays "Message_Export.log" through an accessor of `userId`; 0 when
    // a record was replayed, 0x83000006 when none was, the agent's code when no accessor came.
    int replayMessageExport(const std::wstring& userId);

    const std::wstring& getLoginId() const { return loginId_; }
    void setLoginId(const std::wstring& loginId) { loginId_ = loginId; }
    // Equal to the login id ignoring case.
    bool isLoginId(const std::wstring& text) const;
    void setUsePort80(bool usePort80) { usePort80_ = usePort80; }
    bool getUsePort80() const { return usePort80_; }
    int getSubscriptionInterval() const { return subscriptionInterval_; }
    void setMainWindow(WindowHandle window) { mainWindow_.store(window); }
    WindowHandle getMainWindow() const { return mainWindow_.load(); }
    // After the exit was confirmed: events and broadcasts reach no window any more (the SMS
    // result and the main-view notices still do). Never cleared.
    void setClosing() { closing_.store(true); }
    // The messaging link as last heard: -1 never heard of, 0 closed, 1 open.
    int messagingState() const { return messagingState_.load(); }
    // False when the messaging link could not be started (no messaging address came): no price
    // and no order reply arrives in this session. True until enableSubscription said otherwise.
    bool messagingStarted() const { return messagingStarted_; }
    // The server ended the session (a forced logout): nothing can be sent any more. Never
    // cleared.
    bool sessionEnded() const { return sessionEnded_.load(); }
    // The gateway link as last heard of (up until it is heard of): what the order service asks
    // before it asks the trader anything about an order.
    bool gatewayUp() const { return gatewayUp_.load(); }
    // Whether the user was told that the session ended; GUI thread.
    bool sessionEndTold() const { return sessionEndTold_; }
    void setSessionEndTold() { sessionEndTold_ = true; }
    // The gateway's answer to the relogin it refused, which ended the session; empty otherwise.
    std::wstring reloginRefusal() const;
    bool isClosing() const { return closing_.load(); }
    static std::wstring getProductName() { return kProductName; }

    // EventBridge.
    MessageRouter& windows() override { return router_; }
    int subscribe(WindowHandle window, unsigned mask) override;
    void unsubscribe(WindowHandle window) override;
    using SubscriberTable = std::unordered_map<WindowHandle, unsigned>;
    // The current table; it never changes once published.
    std::shared_ptr<const SubscriberTable> snapshotSubscribers() const;

    void broadcastAccountChanged(const std::wstring& account) override;
    void broadcastAccountTyped(const std::wstring& text) override;
    void broadcastSettingsChanged(int kind) override;
    // The same two, to the subscribers missing from `known` only: windows made after the
    // broadcast went out catch up without the others hearing it twice.
    void broadcastAccountChangedToNewcomers(const SubscriberTable& known,
                                            const std::wstring& account);
    void broadcastSettingsChangedToNewcomers(const SubscriberTable& known, int kind);
    void broadcastHotKey(WParam virtualKey, LParam keyData) override;
    // The order books were recovered: the subscribers of kEventOrdersRecovered ask again for what
    // a fill changes (positions, balances).
    void broadcastOrdersRecovered();
    void postOrderRulesChanged(int kind) override;

    void notifyMainContractSelected(const std::wstring& code) override;
    void notifyMainContractPrice(const std::wstring& text, int choice) override;
    void notifyMainOrderUpdated(WindowHandle closedProgressWindow) override;
    void notifyMainRequestQuote(const std::wstring& code) override;
    void notifyMainDoneWizardClosed(WindowHandle window) override;
    void notifyMainOCOWizardClosed(WindowHandle window) override;
    void notifyMainDonePositionClosed(WindowHandle window) override;
    void notifyMainContractInfoClosed(WindowHandle window) override;
    void notifyMainWatchDogClosed(WindowHandle window) override;
    void notifyMainAccumTradeClosed(WindowHandle window) override;
    void notifyMainFastTradeClosed(WindowHandle window) override;
    void notifyMainQuickTradeClosed(WindowHandle window) override;
    void notifyMainToggleNavigator() override;

    // An amend waiting for the withdrawal of its order.
    struct PendingAmend {
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        std::optional<double> price;
        std::optional<double> limitPrice;  // only when the amend window showed the field
        std::optional<std::int32_t> quantity;
        // The cancel that withdraws the order for it: the re-input goes only once that cancel
        // was answered accepted (or the books show the order withdrawn by it).
        qmx::ZqSharedPtrT<api::ISingleOrder> cancel;
    };
    // Stored under the order's order number, replacing an entry of the same number. An order
    // without a number is not queued (false).
    bool queuePendingAmend(const qmx::ZqSharedPtrT<api::IOrderDetail>& order,
                           std::optional<double> price, std::optional<double> limitPrice,
                           std::optional<std::int32_t> quantity,
                           qmx::ZqSharedPtrT<api::ISingleOrder> cancel = {});
    // 0 and the entry (erased), or 0x83000010 with `out` unchanged.
    int takePendingAmend(const std::wstring& key, std::shared_ptr<const PendingAmend>& out);
    // The amend of a withdrawn order: looked up by its order number, then by its reference
    // number. 0 or 0x83000010 as takePendingAmend.
    int takePendingAmendFor(const api::IOrderDetail& withdrawn,
                            std::shared_ptr<const PendingAmend>& out);
    bool hasPendingAmend(const std::wstring& key) const;
    // Every amend waiting, in no particular order.
    std::vector<std::shared_ptr<const PendingAmend>> pendingAmends() const;
    void clearPendingAmends();

    // AgentEvent: the notification thread.
    void onGatewayState(bool online, bool forced) override;
    void onReloginRefused(const wchar_t* answer) override;
    void onMessagingState(bool open) override;
    void onLoadProgress(std::int32_t stage) override;
    void onLoginResult(const qmx::ZqSharedPtrT<UserLoginResult>& result) override;
    void onPasswordChangeResult(const qmx::ZqSharedPtrT<PasswordChangeResult>& result) override;
    void onPriceUpdate(const qmx::ZqSharedPtrT<MarketDataPriceUpdateResult>& result) override;
    void onOrderListReady(bool local) override;
    void onOrderReply(const qmx::ZqSharedPtrT<api::IOrderDetail>& updated,
                      const qmx::ZqSharedPtrT<api::IOrderDetail>& previous) override;
    void onOrderPlaced(const qmx::ZqSharedPtrT<OrderPlacedResult>& result) override;
    void onPositionResult(const qmx::ZqSharedPtrT<PositionQueryResult>& result) override;
    void onBalanceResult(const qmx::ZqSharedPtrT<BalanceQueryResult>& result) override;
    void onSMSSendResult(const qmx::ZqSharedPtrT<SMSSendResult>& result) override;
    void onRollTradeInfo(const qmx::ZqSharedPtrT<RollTradeInfoResult>& result) override;
    void onPositionEvalResult(const qmx::ZqSharedPtrT<PositionEvalResult>& result) override;
    void onMultiCurrencyBalanceResult(
        const qmx::ZqSharedPtrT<SGetAllBalance_MultiCurrResult>& result) override;
    void onSupervisorEquityResult(
        const qmx::ZqSharedPtrT<GetSupervisorEquityResult>& result) override;
    void onServerTimeResult(const qmx::ZqSharedPtrT<QueryServerTimeResult>& result) override;
    void onMarginCallListResult(
        const qmx::ZqSharedPtrT<GetMarginCallList_WithNetOptValueResult>& result) override;
    void onStopOrderResult(const qmx::ZqSharedPtrT<StopOrderQueryResult>& result) override;
    void onOrderRecovery(bool answered) override;

private:
    // Sends to every subscriber of `bit` in one delivery, unless closing.
    void deliver(unsigned bit, unsigned message, WParam wParam, LParam lParam,
                 const SubscriberTable* skip = nullptr);
    LResult sendToMain(unsigned message, WParam wParam, LParam lParam);

    MessageRouter& router_;
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    api::IAppLogger* logger_ = nullptr;
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> foundation_;
    std::atomic<WindowHandle> mainWindow_{kNoWindow};
    std::atomic<bool> closing_{false};
    std::atomic<int> messagingState_{-1};
    std::atomic<bool> sessionEnded_{false};
    std::atomic<bool> gatewayUp_{true};
    bool sessionEndTold_ = false;
    bool messagingStarted_ = true;
    mutable std::recursive_mutex mutex_;
    std::shared_ptr<const SubscriberTable> subscribers_;
    std::unordered_map<std::wstring, std::shared_ptr<const PendingAmend>> pendingAmends_;
    std::shared_ptr<AppTaskManager> taskManager_;
    std::wstring loginId_;
    std::wstring reloginRefusal_;  // under mutex_
    std::int32_t subscriptionInterval_ = 250;
    bool usePort80_ = false;
    bool shutDown_ = false;
};

}  // namespace dorvane::vexa::frontend
