#pragma once
// The API library's only owner of the client library. Request records from the agent run one at
// a time on the session manager's queue thread: each calls the bound exports, decodes the
// answers into the reference store and the trading data manager, and posts its results to the
// notification queue. Gateway link changes arrive from the client library's threads through
// StateWindowHandler and are processed on a queue thread of their own, so a state change never
// waits behind a running request. A link lost after the login is brought back by the client
// library's reconnection (the session and the login again), retried by the GatewayReconnector.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/binding/ClientLibraryBinding.h"
#include "api/entities/ResultMessages.h"
#include "api/entities/SessionMessage.h"
#include "api/reference/messaging/NotifyProcessor.h"
#include "api/session/GatewayReconnector.h"
#include "api/trading/decoder/GatewayDecoderHub.h"
#include "api/util/TextConvert.h"
#include "client/exports/ClientExports.h"
#include "framework/QueueThread.h"

namespace dorvane::vexa::api {

class AssetsManager;
class BootInfo;
class PLoggerHelper;
class ReferenceStore;
class SessionManager;

class SessionStateReceiver final
    : public qmx::tbx::QueueThreadHandler<std::shared_ptr<entity::GatewayStateMessage>> {
public:
    explicit SessionStateReceiver(SessionManager* owner) : m_owner(owner) {}
    void Handle(std::shared_ptr<entity::GatewayStateMessage>* message) override;

private:
    SessionManager* m_owner;
};

using SessionStateQueue = qmx::tbx::QueueThread<SessionStateReceiver>;

// The client library's event sink: each notice becomes one gateway-state record on the state
// queue; nothing else runs on the client library's threads.
class StateWindowHandler final : public dorvane::vexa::network::NetworkEvent {
public:
    explicit StateWindowHandler(std::shared_ptr<SessionStateQueue> queue)
        : m_queue(std::move(queue)) {}
    virtual ~StateWindowHandler() = default;

    void OnConnected() override { Post(true, false); }
    void OnDisconnected() override;
    void OnForcedLogout() override { Post(false, true); }
    // A reconnection attempt reopens the link: the close of the link before it (an earlier
    // attempt's, never logged in again) is not lost now, and is not told.
    void SetReopening(bool reopening) { m_reopening.store(reopening); }

private:
    void Post(bool online, bool forcedLogout);
    std::shared_ptr<SessionStateQueue> m_queue;
    std::atomic<bool> m_reopening{false};
};

// Codes of the login results the library makes itself when the gateway did not answer a step
// of the login or the data load, or the link went during them.
inline constexpr const wchar_t* kLoginNoAnswer = L"NO_ANSWER";
inline constexpr const wchar_t* kLoginNoCheckAnswer = L"NO_CHECK_ANSWER";
inline constexpr const wchar_t* kLoginLinkLost = L"LINK_LOST";
inline constexpr const wchar_t* kLoginNoAgreement = L"NO_AGREEMENT";
inline constexpr const wchar_t* kLoginNoAccounts = L"NO_ACCOUNTS";

// Deployment settings the login and the link use (section "Login" of the settings file).
struct SessionSettings {
    // Host of the broker's trading web site that serves the SMS-verification page.
    std::string smsPageHost = "trade.dorvane-securities.example";

    static SessionSettings FromSettingsFile();
};

class SessionManager final : public qmx::tbx::QueueThreadHandler<std::shared_ptr<SessionMessage>> {
public:
    // Receives the real-time topic folder of the chosen network (the subscription processor's
    // setTopicFolder); may be empty.
    using TopicFolderSink = std::function<void(const std::string&)>;
    // Told on the gateway-state queue thread once a lost link is back and logged in again, after
    // every state change heard of before.
    using LinkBackHandler = std::function<void()>;

    SessionManager(BootInfo* bootInfo, PLoggerHelper* logger, ReferenceStore* referenceStore,
                   std::shared_ptr<NotifyQueue> notifyQueue,
                   std::shared_ptr<AssetsManager> assetsManager, TopicFolderSink topicFolder,
                   bool skipForeignOptionDownload, SessionSettings settings = {});
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Binds libVEXAClient.so from the program's folder (or `libraryPath`) and starts the
    // gateway-state queue. 0, or the binding's failure code.
    int initialize();
    int initialize(const std::wstring& libraryPath);

    void Handle(std::shared_ptr<SessionMessage>* message) override;
    void dispatch(const std::shared_ptr<SessionMessage>& message);
    void onGatewayState(const std::shared_ptr<entity::GatewayStateMessage>& state);

    void InitServerAddress(std::int32_t networkIndex);
    void setLanguage(std::int32_t language) { m_language.store(language); }
    // Set before the queues start.
    void setLinkBackHandler(LinkBackHandler handler) { m_linkBack = std::move(handler); }
    // Also ends the bringing back of a lost link.
    void logout();
    // Ends the reconnection (a running attempt is cut short within a few seconds and sends
    // nothing more) and closes the client's session.
    void abortConnection();
    int stopStateQueue();

    // The sink handed to the client library (null before initialize).
    StateWindowHandler* stateHandler() const { return m_stateHandler.get(); }
    bool connected() const { return m_connected.load(); }
    bool loggedIn() const { return m_loggedIn.load(); }
    // The login and its data load ended well: a lost link is brought back from now on.
    bool loginComplete() const { return m_loginComplete.load(); }
    // A lost link is being brought back.
    bool bringingBack() const { return m_reconnector.Active(); }
    // The trader asked for the link while it is down: the attempt of the pause under way goes at
    // once, unless it went early already (see GatewayReconnector::TryNow). Only the trader's
    // request does so; recoveries, the program's own among them, keep the pauses.
    GatewayReconnector::TryNowAnswer tryReconnectNow();
    // When the next attempt to bring it back is due on the clock; 0 while none waits.
    std::uint64_t nextAttemptMs() const { return m_reconnector.PauseEndMs(); }
    std::string sessionId() const;
    std::string userName() const;

    // The handlers, one per request type; public for the agent's direct calls and for tests.
    bool doUserLogin(const SessionMessage::UserLoginRequest& request);
    void doUserDataLoad();
    void doPasswordChange(const SessionMessage::UserChangePasswordRequest& request);
    // Without `fetch` the books are announced as they are; with it they are fetched from the
    // gateway, and the host hears whether the gateway answered (onOrderRecovery).
    void doOrderRecovery(bool fetch);
    // One book's recovery from the gateway; false when the gateway did not answer (time-out or
    // lost link). An answer without records leaves the book as it was.
    bool recoverForeignOrders(const std::string& user);
    bool recoverLocalOrders(const std::string& user);
    // A fetch of the order books is queued from now on: true when none was queued or running,
    // false when one already waits (a new request joins it rather than queueing behind it).
    bool claimOrderRecovery() { return !m_recoveryClaimed.exchange(true); }
    // The claimed fetch could not be queued.
    void releaseOrderRecovery() { m_recoveryClaimed.store(false); }
    void SubmitOrder(const SessionMessage::UserPlaceOrderRequest& request);
    // An order request while the link is down: its failure, saying so (kOrderNotSentLinkDown).
    void RefuseOrder(const SessionMessage::UserPlaceOrderRequest& request);
    // Without the link every part asked for fails at once, as an unanswered query does.
    void doAssetsQuery(const SessionMessage::AssetsQueryRequest& request, bool linkUp = true);
    // Several queries of one account's book as one: each part any of them asks for is asked of
    // the gateway once, and each hears the parts it asked for, under its own cookie.
    void doAssetsQuery(const std::vector<SessionMessage::AssetsQueryRequest>& requests,
                       bool linkUp);
    // A positions-and-balances query of an account's book joins one for it still waiting in the
    // queue (true: nothing to queue; it hears that query's answer); false when none waits: the
    // caller queues it, and queries asked until it runs join it.
    bool joinAssetsQuery(const SessionMessage::AssetsQueryRequest& request);
    // The query that others joined could not be queued: they are dropped with it.
    void dropAssetsQuery(const SessionMessage::AssetsQueryRequest& request);
    void doQuoteRequest(const SessionMessage::ContractPriceQuoteRequest& request);
    void doRollTradeQuery(const std::wstring& text);
    void doPositionEval(const SessionMessage::PositionEvalRequest& request);
    void doSupervisorLimitQuery(const SessionMessage::SupervisorLimitQueryRequest& request);
    void doServerTimeQuery(std::int32_t tag);
    void doStopOrderQuery(const SessionMessage::StopOrderQueryRequest& request);
    void doApproveOrder(const SessionMessage::ApproveOrderRequest& request, bool approve);
    void doSMSSend(const SessionMessage::SMSSendRequest& request);
    void doMarginCallListQuery(const SessionMessage::MarginCallListRequest& request);
    void doMarginCallSMS(const SessionMessage::SMSMargingCallSendRequest& request);
    void doMarginCallRemark(const SessionMessage::InputMarginCallRemarkRequest& request);

    // The SMS-verification page of a first login (key percent-encoded).
    std::wstring SmsVerificationAddress(const std::string& key) const;

private:
    struct OrderRequestValues {
        std::string classCode;
        std::string uniqueKey;
        std::int32_t delta = 0;
    };
    struct OrderContext;
    struct ActionRow;
    // The steps of an order action; null for one not listed.
    static const ActionRow* FindAction(std::int32_t action);

    OrderRequestValues FillOrderRequest(const OrderContext& order);
    bool PlaceOrder(const OrderContext& order, std::int32_t& code);
    bool ReinputOrder(const OrderContext& order, std::int32_t& code);
    bool CancelOrder(const OrderContext& order, std::int32_t& code);
    bool PlaceStopOrder(const OrderContext& order, std::int32_t& code);
    bool WithdrawStopOrder(const OrderContext& order, std::int32_t& code);
    std::int32_t ForeignPlace(const OrderContext& order);

    // One reconnection attempt, on the reconnector's thread: the link opened again on its address
    // and the saved login sent again ("RELOGIN"), its answer read as the first login's is.
    GatewayReconnector::Outcome reconnect();
    GatewayReconnector::Outcome relogin(const std::string& user, const std::string& password);
    // The gateway refused the relogin: the session ends as one the gateway ended does, with its
    // answer; the refused password is never sent again.
    void refuseRelogin(const std::string& answer);
    // An online record after the login ended: the link counts as up once it is logged in again.
    void onLinkBack(const std::shared_ptr<entity::GatewayStateMessage>& state);
    // The data load ended well: lost links are brought back from now on.
    void completeLogin();

    void postLoginResult(const std::wstring& code, const std::wstring& message,
                         const std::wstring& extra = {});
    void postPasswordResult(const std::wstring& code, const std::wstring& message);
    void postProgress(std::int32_t step);
    void post(std::shared_ptr<entity::NotifyMessage> message);
    void postOrderPlaced(const SessionMessage::UserPlaceOrderRequest& request, bool success,
                         bool stopOrder, std::int32_t code);
    void log(const char* action, const std::string& description);
    bool officeOnlyAllowed() const;
    std::int32_t storedUserType() const;

    // Decodes a UTF-8 answer; the handler runs once per record, before the call returns.
    template <typename T, typename Handler>
    void decodeEach(std::int32_t layout, const std::string& answer, Handler&& handler) {
        std::wstring text;
        ConvertUtf8ToWide(answer, text);
        m_decoder.decode<T>(layout, std::wstring_view(text),
                            ReplyHandler<T>(std::forward<Handler>(handler)));
    }
    // All records of a list layout; empty when the answer holds none.
    template <typename T>
    std::list<T> decodeList(std::int32_t layout, const std::string& answer) {
        std::list<T> records;
        std::wstring text;
        ConvertUtf8ToWide(answer, text);
        m_decoder.decode<T>(
            layout, std::wstring_view(text),
            ReplyHandler<T>([&records](const std::list<T>& all) { records = all; }));
        return records;
    }

    BootInfo* m_bootInfo;
    PLoggerHelper* m_logger;
    ReferenceStore* m_referenceStore;
    ClientLibraryBinding m_binding;
    std::shared_ptr<NotifyQueue> m_notifyQueue;
    std::shared_ptr<AssetsManager> m_assetsManager;
    TopicFolderSink m_topicFolder;
    SessionStateReceiver m_stateReceiver;
    std::shared_ptr<SessionStateQueue> m_stateQueue;
    std::shared_ptr<StateWindowHandler> m_stateHandler;
    GatewayDecoderHub m_decoder;
    SessionSettings m_settings;
    const bool m_skipForeignOptionDownload;

    std::atomic<bool> m_connected{false};
    // Counts the link's losses: a data load stops when the link was lost since it began, also
    // when a new link is up by its next test (that link has not been logged in).
    std::atomic<std::uint32_t> m_linkLosses{0};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_loginComplete{false};
    // A reconnection attempt runs: the link it opens is not logged in before the attempt ends.
    std::atomic<bool> m_reconnecting{false};
    // The gateway refused the relogin: the session ended, and its link's notices are no
    // connection (until a new one is asked for).
    std::atomic<bool> m_reloginRefused{false};
    // The program ends (abortConnection): an attempt sends nothing more.
    std::atomic<bool> m_ending{false};
    // Reconnections that brought the link back, and those the link-back handler heard of (the
    // latter on the gateway-state queue thread only).
    std::atomic<std::uint32_t> m_relinks{0};
    std::uint32_t m_relinksHandled = 0;
    LinkBackHandler m_linkBack;
    std::atomic<bool> m_recoveryClaimed{false};
    // The positions-and-balances queries waiting in the queue, by account and book: the first
    // that was queued and those that joined it.
    std::mutex m_assetsLock;
    std::map<std::pair<std::wstring, bool>, std::vector<SessionMessage::AssetsQueryRequest>>
        m_assetsWaiting;
    std::atomic<std::int32_t> m_language{0};
    std::atomic<std::int32_t> m_networkIndex{0};

    // The link's session and the saved login, read and written from several threads.
    mutable std::mutex m_stateLock;
    std::string m_sessionId;
    std::string m_userName;
    std::string m_password;
    // The last password check and the user it was made for; a passcode record completes only
    // that user's login, and using it clears it.
    std::string m_checkLoginAnswer;
    std::string m_checkLoginUser;

    std::int32_t m_orderSequence = 1;  // session manager's thread only

    // The connection exports (InitWithEvent, CClose, ConnectToServer) one thread at a time; only
    // the exit's close of an attempt's link goes past it, to end the attempt's waits.
    std::mutex m_linkLock;
    // Last: its thread calls into the members above and is joined first.
    GatewayReconnector m_reconnector{[this] { return reconnect(); }};
};

}  // namespace dorvane::vexa::api
