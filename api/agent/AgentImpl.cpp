/*
 * Connects the host's calls with the queues and components behind them. Requests for the gateway
 * are packed into a SessionMessage and pushed on the session queue, so their result speaks of the
 * hand-over and not of the gateway's answer. Reference data is read from m_referenceStore on the
 * calling thread, and subscriptions go straight to m_subsProcessor. initialize builds the parts in
 * the order they need each other and starts the queues last; shutdown closes them once, and the
 * destructor releases them. Until initialize has succeeded a part may be null, so the methods that
 * use one test it first.
 */
#include "api/agent/AgentImpl.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <thread>

#include "api/entities/MarketDataPriceDetailImpl.h"
#include "api/entities/ObjectListImpl.h"
#include "api/entities/ReferenceInfoImpl.h"
#include "api/entities/SingleOrderImpl.h"
#include "api/entities/ValueListsImpl.h"
#include "api/include/StartOptions.h"
#include "api/util/Folders.h"
#include "api/util/HttpGet.h"
#include "api/util/LogText.h"
#include "api/util/TextConvert.h"
#include "framework/ZqValueObjects.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace dorvane::vexa::api {
namespace {

// Whether a refused push of the request is reported (kErrNotReady) or reported as queued (0).
// Indexed by the request type; connection, login, logout, password change and order placement
// always report 0.
constexpr std::array<bool, 19> kReportsPushFailure = {
    false,  // 0 connect
    false,  // 1 login
    false,  // 2 logout
    false,  // 3 change password
    true,   // 4 recover orders
    false,  // 5 place order
    true,   // 6 assets query
    true,   // 7 price quote
    true,   // 8 SMS
    true,   // 9 roll trade info
    true,   // 10 position evaluation
    true,   // 11 supervisor limit
    true,   // 12 approve order
    true,   // 13 reject order
    true,   // 14 server time
    true,   // 15 margin-call list
    true,   // 16 margin-call SMS
    true,   // 17 margin-call remark
    true,   // 18 stop-order query
};

// A null text argument is passed on as an empty text.
std::wstring Text(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring();
}
// Borrows the caller's characters, so the view must not be kept past the call. A queued message
// needs Text instead, whose copy outlives the host's buffer.
std::wstring_view View(const wchar_t* text) {
    return text != nullptr ? std::wstring_view(text) : std::wstring_view();
}

// `format` must contain one conversion, for an int: "retcode:%d." with 0 gives "retcode:0.".
// Longer results are cut at 95 characters, which leaves room for the terminator.
std::string Format(const char* format, int code) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, code);
    return buffer;
}

// Builds the record from the arguments and wraps it in a message. No message type is passed, so
// the record's own type is all that tells the message what it is; a record shared by two requests
// cannot be sent through here.
template <typename Record, typename... Args>
std::shared_ptr<SessionMessage> Request(Args&&... args) {
    return std::make_shared<SessionMessage>(std::make_shared<Record>(std::forward<Args>(args)...));
}

}  // namespace

// The components get addresses of sibling members, so they are usable only while this agent lives.
// m_accessorHost points at m_services, a member, and therefore has a deleter that does nothing:
// dropping its last reference must not delete part of the agent. The queues and managers are left
// null for initialize to make.
AgentImpl::AgentImpl(AgentEvent* sink, Environment environment)
    : m_logger(&m_logWriter),
      m_services(&m_referenceStore, &m_logger),
      m_priceStore(&m_services),
      m_environment(std::move(environment)),
      m_notifyChannel(std::make_shared<NotifyChannel>(sink)),
      m_accessorHost(&m_services, [](AccessorHost*) {}) {
    // The messaging password is a setting; without one the built-in default stands.
    if (!m_environment.messaging.password) {
        // Runs when the password is asked for, not here. A password function already supplied in
        // the environment is left in place.
        m_environment.messaging.password = [] {
            std::string password = ::vexa::platform::ReadSetting("Messaging", "Password");
            return password.empty() ? std::string(kDefaultMessagingPassword) : password;
        };
    }
}

// Releases the users of a part before the part. Each of the session and assets queues was built on
// a raw pointer to its manager, so the queue has to go first. The notification channel goes last
// because the managers were handed its queue.
AgentImpl::~AgentImpl() {
    // A host that never shut the agent down still gets no thread left behind.
    if (!m_closed.load()) shutdown(0);
    m_accessorHost.reset();
    m_sessionQueue.reset();
    m_sessionManager.reset();
    m_subsProcessor.reset();
    m_assetsQueue.reset();
    m_assetsManager.reset();
    // Takes back what initialize gave the services, so they neither reach for parts that are gone
    // nor hold a reference that would keep the channel alive.
    m_services.setAssets(nullptr, nullptr);
    m_services.setNotifyQueue(nullptr);
    // This pointer counts the whole channel, not just the queue inside it. While it is set,
    // resetting m_notifyChannel below could not end the channel.
    m_notifyQueue.reset();
    if (m_notifyChannel && m_notifyChannel->relay.onDeliveryThread()) {
        // Released from inside an event: the notification thread cannot wait for itself, so the
        // channel is dropped (and its thread joined) once this event call has returned.
        std::thread([channel = std::move(m_notifyChannel)]() mutable { channel.reset(); }).detach();
    }
    // Does nothing after the move above, which left the pointer null; otherwise the agent's own
    // reference to the channel ends here, on the releasing thread.
    m_notifyChannel.reset();
}

void AgentImpl::log(const char* action, const std::string& description) {
    m_logger.info("AgentImpl", action, description.c_str());
}

// Each step runs only while `code` is still 0, so the first failure skips the rest and arrives at
// the single shutdown near the end. That shutdown sets m_closed, which nothing here clears again:
// after a failed start the requests of this agent answer kErrNotReady.
int AgentImpl::initialize(const void* options) {
    // `options` must be a StartOptions or null, since the cast cannot check it. Null switches all
    // the logging options off and ends in kErrNotReady.
    const auto* start = static_cast<const StartOptions*>(options);
    int code = 0;
    const std::wstring folder = GetModuleFolder();
    const bool logOn = start != nullptr && start->enableLog != 0;
    m_logWriter.Enable(logOn);
    m_logger.setOptions(logOn, start != nullptr && start->enableLogFullResp != 0,
                        start != nullptr && start->enableLogDebug != 0);
    log("initialize", "begin");

    if (start == nullptr) {
        code = kErrNotReady;
    } else {
        log("initialize", "loadBootInfo");
        std::string detail;
        code = m_bootInfo.loadBootInfo(start->productVersion, folder, detail);
        if (code != 0) {
            log("initialize", Format("failed to call loadBootInfo retcode:%d.", code));
        } else {
            log("VEXAIP_TCP.asp", LogValue(detail));
            // Points at the queue but shares ownership of the channel around it. Whoever keeps
            // this pointer keeps the queue and the relay alive together.
            m_notifyQueue = std::shared_ptr<NotifyQueue>(m_notifyChannel, &m_notifyChannel->queue);
            m_services.setNotifyQueue(m_notifyQueue);

            log("initialize", "AssetsManager");
            m_assetsManager =
                std::make_shared<AssetsManager>(&m_logger, m_referenceStore, m_notifyQueue);
            // The manager already has the notification queue at this point, though that queue is
            // not started until every part has been set up.
            code = m_assetsManager->initialize();
            if (code != 0) {
                log("initialize", Format("failed to call AssetsManager retcode:%d.", code));
            }
        }
        if (code == 0) {
            log("initialize", "SubsProcessor");
            m_assetsQueue = std::make_shared<AssetsQueue>(m_assetsManager.get());
            // The services were constructed before these two existed, so they are told of them
            // now, ahead of the SubsProcessor that works through the services.
            m_services.setAssets(m_assetsManager, m_assetsQueue);
            // Built on an empty pointer, so it leads to m_services and counts nothing. The
            // processor therefore does not own the services, and the destructor resets it while
            // the member is still there.
            const std::shared_ptr<AgentServices> services(std::shared_ptr<AgentServices>(),
                                                          &m_services);
            m_subsProcessor =
                std::make_shared<SubsProcessor>(&m_services, &m_priceStore, services, services,
                                                &m_services, m_environment.messaging);

            log("initialize", "SessionManager");
            // Weak, so that the callback kept by the session manager does not hold the processor
            // alive. Once the processor is gone a folder text that still arrives is dropped.
            std::weak_ptr<SubsProcessor> subscriptions = m_subsProcessor;
            m_sessionManager = std::make_shared<SessionManager>(
                &m_bootInfo, &m_logger, &m_referenceStore, m_notifyQueue, m_assetsManager,
                [subscriptions](const std::string& folderText) {
                    if (auto processor = subscriptions.lock())
                        processor->setLocalPrefix(folderText);
                },
                start->skipFFODownload != 0);
            // A library named in the environment is passed on; an empty name leaves the choice to
            // the manager's own initialize.
            code = m_environment.clientLibrary.empty()
                       ? m_sessionManager->initialize()
                       : m_sessionManager->initialize(m_environment.clientLibrary);
            if (code != 0) {
                log("initialize", Format("failed to call SessionManager retcode:%d.", code));
            }
        }
        if (code == 0) {
            // Made only after the session manager has initialized, so until then post finds no
            // queue and refuses. The two handlers below are set before the queues start: a
            // connection request taken from the queue could otherwise bring up a link with nobody
            // there to ask for the books. Both capture `this` and must not run once the agent is
            // gone.
            m_sessionQueue = std::make_shared<SessionQueue>(m_sessionManager.get());
            // A broker that restarted lost the order replies it held, and a gateway link that was
            // down let none through: after every reconnect of either link the order books are
            // fetched again from the gateway.
            m_subsProcessor->setReopenHandler([this] { recoverOrdersAfter("messaging reopened"); });
            m_sessionManager->setLinkBackHandler(
                [this] { recoverOrdersAfter("gateway link back"); });
            // Started from the receiving end backwards. Work on the session queue can lead to
            // assets work and to notifications, so the queues that take those are running before
            // the first request is handled.
            m_notifyQueue->Start(0, false);
            m_assetsQueue->Start(0, false);
            m_sessionQueue->Start(0, false);
        }
    }
    // Safe to reach from a failure at any step, since shutdown tests each part for null before it
    // uses it.
    if (code != 0) shutdown(1);
    log("initialize", Format("retcode:%d.", code));
    return code;
}

// Runs when either link comes back. The claim is taken before the message is posted, so if both
// links return together the first caller posts one fetch and the second, refused the claim, posts
// nothing. When the push is refused the claim is given back; otherwise later recoveries would
// believe a fetch is waiting and join one that was never queued.
void AgentImpl::recoverOrdersAfter(const char* reconnect) {
    log(reconnect, "recovering the order books");
    if (m_sessionManager->claimOrderRecovery() &&
        !post(std::make_shared<SessionMessage>(SessionMessage::kRecoverOrders, 1)))
        m_sessionManager->releaseOrderRecovery();
}

void AgentImpl::shutdown(std::int32_t) {
    // The exchange lets exactly one caller through. A second call, such as the destructor's after
    // the host's own, returns at once, even if the first is still at work on another thread. With
    // the flag set, new requests are refused before the queues go down.
    if (m_closed.exchange(true)) return;
    log("shutdown", "begin");
    if (m_sessionManager) {
        log("shutdown", "SessionManager abort network connection");
        // Comes before the queues are stopped: a session request still busy with the gateway would
        // otherwise keep Stop(true) waiting for it.
        m_sessionManager->abortConnection();
    }
    if (m_assetsQueue) m_assetsQueue->Stop(true);
    if (m_sessionQueue) m_sessionQueue->Stop(true);
    log("shutdown", "SubsProcessor");
    // Closed after the queues have stopped, so no queued work is still using the processor or, one
    // step later, the assets manager.
    if (m_subsProcessor) m_subsProcessor->close();
    log("shutdown", "AssetsManager");
    if (m_assetsManager) m_assetsManager->shutdown();
    log("shutdown", "SessionManager");
    if (m_sessionManager) m_sessionManager->stopStateQueue();
    // Last, because the steps above can still have something to tell the host, and the relay lets
    // nothing through once it is closed.
    stopNotifications();
    log("shutdown", "end");
}

void AgentImpl::stopNotifications() {
    // Null when the start failed before the queue pointer was set, for example in loadBootInfo;
    // there is no notification thread to stop then.
    if (!m_notifyQueue) return;
    EventRelay& relay = m_notifyChannel->relay;
    // Closed before the threads are looked at, so that no new event call can begin between the
    // test and the stop.
    relay.close();
    // A host call still running may be waiting for this very thread (the host's own event
    // bridge), and the notification thread cannot wait for itself: then nothing more reaches the
    // host and the thread is joined when the agent goes.
    if (relay.onDeliveryThread() || relay.inHostCall()) {
        m_notifyJoinPending = true;
        return;
    }
    m_notifyQueue->Stop(true);
}

// A language set before initialize has made the session manager is dropped, not remembered for
// later.
void AgentImpl::setLanguage(std::int32_t language) {
    if (m_sessionManager) m_sessionManager->setLanguage(language);
}

// Lends a pointer to a member without counting a reference, so the host may use the logger only
// while it holds the agent.
int AgentImpl::getLogger(IAppLogger** out) {
    if (out != nullptr) *out = &m_logger;
    return 0;
}

// False in two cases: initialize did not get as far as making the queue, or the queue refused the
// message. Callers cannot tell them apart and need not.
bool AgentImpl::post(std::shared_ptr<SessionMessage> message) {
    return m_sessionQueue && m_sessionQueue->Push(message);
}

// A result of 0 does not prove that the message was queued. A refused SMS (entry 8, true) gives
// kErrNotReady, while a refused login (entry 1, false) gives 0.
int AgentImpl::postRequest(std::shared_ptr<SessionMessage> message, bool reportPushFailure) {
    if (post(std::move(message))) return 0;
    return reportPushFailure ? kErrNotReady : 0;
}

// The type's number is the index, so the table must follow the order of the message types. The 19
// entries cover 0 to 18; a new type needs its own entry at its own position.
#define VEXA_REQUEST_REPORTS(type) kReportsPushFailure[static_cast<std::size_t>(type)]

// The index is stored before the request is queued and stays stored even if the push is refused.
// enableSubscription reads it later to choose the real-time folder, so a host calls connect first.
int AgentImpl::connect(std::int32_t networkIndex) {
    if (m_closed.load()) return kErrNotReady;
    m_networkIndex.store(networkIndex);
    return postRequest(Request<SessionMessage::ConnectionRequest>(networkIndex),
                       VEXA_REQUEST_REPORTS(SessionMessage::kConnect));
}

// A null location, or one of another implementation, fails the cast and is refused before anything
// is queued. Code and address are then read out and moved into the request, which carries plain
// text rather than the location object.
int AgentImpl::login(const wchar_t* userId, const wchar_t* password,
                     const qmx::ZqSharedPtrT<ILocationInfo>& location, bool verifyPasscode) {
    if (m_closed.load()) return kErrNotReady;
    // The location must be one this library handed out: its code and address travel.
    const auto* place = dynamic_cast<const frontend::LocationInfoImpl*>(location.Get());
    if (place == nullptr) return kErrNotReady;
    std::wstring code;
    std::wstring address;
    place->addressOf(code, address);
    return postRequest(
        Request<SessionMessage::UserLoginRequest>(Text(userId), Text(password), std::move(code),
                                                  std::move(address), verifyPasscode),
        VEXA_REQUEST_REPORTS(SessionMessage::kLogin));
}

// Has no result, so a refused push goes unreported. It also makes no test of m_closed and leaves
// the refusal to post.
void AgentImpl::logout() {
    post(std::make_shared<SessionMessage>(SessionMessage::kLogout));
}

int AgentImpl::changePassword(const wchar_t* userId, const wchar_t* securityCode,
                              const wchar_t* oldPassword, const wchar_t* newPassword,
                              bool verifySecurityCode) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(Request<SessionMessage::UserChangePasswordRequest>(
                           Text(userId), Text(securityCode), Text(oldPassword), Text(newPassword),
                           verifySecurityCode),
                       VEXA_REQUEST_REPORTS(SessionMessage::kChangePassword));
}

// kErrNotReady here means that the agent was closed. A push refused after that test still gives 0,
// by entry 5 of the table, so a 0 must not be read as an accepted order.
int AgentImpl::placeOrder(const qmx::ZqSharedPtrT<ISingleOrder>& order, std::int32_t requestKind) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(Request<SessionMessage::UserPlaceOrderRequest>(order, requestKind),
                       VEXA_REQUEST_REPORTS(SessionMessage::kPlaceOrder));
}

int AgentImpl::recoverOrders(bool fetch) {
    if (m_closed.load()) return kErrNotReady;
    // Never a login: the back-off alone sends one, and the trader's reconnectNow brings it
    // forward. The program retries its recoveries by itself, and a retry that found the link
    // about to close sent the saved password long before the back-off would have.
    if (!m_sessionManager)
        return postRequest(
            std::make_shared<SessionMessage>(SessionMessage::kRecoverOrders, fetch ? 1 : 0),
            VEXA_REQUEST_REPORTS(SessionMessage::kRecoverOrders));
    // A fetch already queued or waiting for the gateway answers this request too: a second one
    // would only wait behind it.
    const bool claimed = m_sessionManager->claimOrderRecovery();
    // Four cases follow from `fetch` and the claim. True and claimed posts flag 1; true and not
    // claimed ends here, with nothing posted. False and claimed posts 0; false and not claimed
    // posts 2, because the books must still be announced while the fetch already waiting brings
    // their content.
    if (fetch && !claimed) {
        log("recoverOrders", "joins the order recovery already waiting");
        return 0;
    }
    // Flag 1 fetches; 0 announces the books and fetches them; 2 only announces them.
    const std::int32_t flag = fetch ? 1 : claimed ? 0 : 2;
    if (post(std::make_shared<SessionMessage>(SessionMessage::kRecoverOrders, flag))) return 0;
    // Only the call that won the claim may give it back. Releasing it after a refused flag 2 would
    // free the claim of another caller's fetch that is still waiting, and a second fetch could
    // then be queued beside it.
    if (claimed) m_sessionManager->releaseOrderRecovery();
    return VEXA_REQUEST_REPORTS(SessionMessage::kRecoverOrders) ? kErrNotReady : 0;
}

int AgentImpl::queryRollTradeInfo(const wchar_t* text) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(std::make_shared<SessionMessage>(SessionMessage::kRollTradeInfo, Text(text)),
                       VEXA_REQUEST_REPORTS(SessionMessage::kRollTradeInfo));
}

// connected() tells only how the link stands at this moment. It may fall before the queue reaches
// the message, so 0 still means queued, not approved. Without a session manager the link test is
// passed over and the push is refused instead, as there is no session queue either.
int AgentImpl::approveOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                            const qmx::ZqSharedPtrT<IOrderDetail>& order, const wchar_t* text4) {
    if (m_closed.load()) return kErrNotReady;
    // Nothing would reach the gateway: the caller keeps the order and says so.
    if (m_sessionManager && !m_sessionManager->connected()) return kErrLinkDown;
    // Approval and rejection travel in the same record type, so the message type given here is the
    // only thing that tells them apart.
    return postRequest(std::make_shared<SessionMessage>(
                           SessionMessage::kApproveOrder,
                           std::make_shared<SessionMessage::ApproveOrderRequest>(
                               Text(text1), Text(reason), Text(text3), order, Text(text4))),
                       VEXA_REQUEST_REPORTS(SessionMessage::kApproveOrder));
}

int AgentImpl::rejectOrder(const wchar_t* text1, const wchar_t* reason, const wchar_t* text3,
                           const qmx::ZqSharedPtrT<IOrderDetail>& order, const wchar_t* text4) {
    if (m_closed.load()) return kErrNotReady;
    // Nothing would reach the gateway: the caller keeps the order and says so.
    if (m_sessionManager && !m_sessionManager->connected()) return kErrLinkDown;
    return postRequest(std::make_shared<SessionMessage>(
                           SessionMessage::kRejectOrder,
                           std::make_shared<SessionMessage::ApproveOrderRequest>(
                               Text(text1), Text(reason), Text(text3), order, Text(text4))),
                       VEXA_REQUEST_REPORTS(SessionMessage::kRejectOrder));
}

// A null account is refused, where other requests turn a null text into an empty one. A query that
// finds another for the same book to join returns 0 without posting; one that does not join is the
// query later callers may join.
int AgentImpl::queryAssets(const wchar_t* account, bool local, bool balances, bool positions,
                           bool positionsT, std::int32_t cookie) {
    if (m_closed.load() || account == nullptr) return kErrNotReady;
    auto message = Request<SessionMessage::AssetsQueryRequest>(
        std::wstring(account), local, balances, positions, positionsT, cookie);
    // One query of an account's book asks the gateway for all the windows that want it (after a
    // recovery each window that shows the account asks again).
    if (m_sessionManager && m_sessionManager->joinAssetsQuery(*message->assetsQueryRequest))
        return 0;
    // Copied before the push, because post takes the message over and the request is needed once
    // more if it is refused.
    const SessionMessage::AssetsQueryRequest request = *message->assetsQueryRequest;
    if (post(std::move(message))) return 0;
    // Withdraws the query that never got out. Left in place, it would let later queries of this
    // account join it and wait for an answer nobody had asked for.
    if (m_sessionManager) m_sessionManager->dropAssetsQuery(request);
    return VEXA_REQUEST_REPORTS(SessionMessage::kQueryAssets) ? kErrNotReady : 0;
}

int AgentImpl::requestQuote(const wchar_t* contractCode) {
    if (m_closed.load() || contractCode == nullptr) return kErrNotReady;
    return postRequest(
        Request<SessionMessage::ContractPriceQuoteRequest>(std::wstring(contractCode)),
        VEXA_REQUEST_REPORTS(SessionMessage::kPriceQuote));
}

int AgentImpl::evaluatePosition(const qmx::ZqSharedPtrT<IPositionEvalParamList>& params,
                                std::int32_t cookie) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(Request<SessionMessage::PositionEvalRequest>(params, cookie),
                       VEXA_REQUEST_REPORTS(SessionMessage::kPositionEval));
}

int AgentImpl::querySupervisorLimit(const wchar_t* text1, bool flag, const wchar_t* text2,
                                    const wchar_t* text3, std::int32_t cookie) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(Request<SessionMessage::SupervisorLimitQueryRequest>(
                           Text(text1), flag, Text(text2), Text(text3), cookie),
                       VEXA_REQUEST_REPORTS(SessionMessage::kSupervisorLimit));
}

int AgentImpl::queryServerTime(std::int32_t value) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(std::make_shared<SessionMessage>(SessionMessage::kServerTime, value),
                       VEXA_REQUEST_REPORTS(SessionMessage::kServerTime));
}

int AgentImpl::queryMarginCallList(bool flag1, bool flag2, bool flag3, bool flag4,
                                   std::int32_t cookie) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(
        Request<SessionMessage::MarginCallListRequest>(flag1, flag2, flag3, flag4, cookie),
        VEXA_REQUEST_REPORTS(SessionMessage::kMarginCallList));
}

// At least one side must be wanted: local false with foreign true is posted, both false is refused
// as kErrNotReady because it would ask for nothing.
int AgentImpl::queryStopOrders(bool local, bool foreign, const wchar_t* text, std::int32_t cookie) {
    if (m_closed.load() || (!local && !foreign)) return kErrNotReady;
    return postRequest(
        Request<SessionMessage::StopOrderQueryRequest>(local, foreign, Text(text), cookie),
        VEXA_REQUEST_REPORTS(SessionMessage::kStopOrderQuery));
}

int AgentImpl::sendSMS(const wchar_t* text, const qmx::ZqSharedPtrT<IOrderDetail>& order) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(Request<SessionMessage::SMSSendRequest>(Text(text), order),
                       VEXA_REQUEST_REPORTS(SessionMessage::kSendSMS));
}

int AgentImpl::sendMarginCallSMS(const wchar_t* text1, const wchar_t* text2, const wchar_t* text3) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(
        Request<SessionMessage::SMSMargingCallSendRequest>(Text(text1), Text(text2), Text(text3)),
        VEXA_REQUEST_REPORTS(SessionMessage::kMarginCallSMS));
}

// The three texts and the two flags are matched to the record by position alone. Two of them
// swapped would still compile, so the order here must stay that of the record's constructor.
int AgentImpl::inputMarginCallRemark(const wchar_t* text1, bool flag1, bool flag2,
                                     const wchar_t* text2, const wchar_t* text3, double amount) {
    if (m_closed.load()) return kErrNotReady;
    return postRequest(Request<SessionMessage::InputMarginCallRemarkRequest>(
                           Text(text1), flag1, flag2, Text(text2), Text(text3), amount),
                       VEXA_REQUEST_REPORTS(SessionMessage::kMarginCallRemark));
}

// Answers in three ways: 0 when the link is tried at once, kErrNotFound when there is no round to
// bring forward, and otherwise the milliseconds left until the next try is due.
int AgentImpl::reconnectNow() {
    if (m_closed.load() || !m_sessionManager) return kErrNotReady;
    using Kind = GatewayReconnector::TryNowAnswer::Kind;
    const GatewayReconnector::TryNowAnswer answer = m_sessionManager->tryReconnectNow();
    if (answer.kind == Kind::kNow) {
        log("reconnectNow", "the link is tried at once");
        return 0;
    }
    if (answer.kind == Kind::kNoRound) return kErrNotFound;
    const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    // The values are unsigned, so a due time already past would wrap to a huge number if it were
    // simply subtracted. Due 5000 at 3200 gives 1800; due 5000 at 5000 gives 1 and not 0, since 0
    // tells the host that the link is being tried now.
    const std::uint64_t left = answer.dueMs > now ? answer.dueMs - now : 1;
    // A wait longer than an int can hold is reported as the largest int instead of being garbled
    // by the cast.
    return static_cast<int>(std::min<std::uint64_t>(left, std::numeric_limits<int>::max()));
}

#undef VEXA_REQUEST_REPORTS

// Reference data: straight to the store.

bool AgentImpl::lookupSupervisedLogin(const wchar_t* userId, std::int32_t* out) {
    // A null or empty user is answered without asking the store, and `*out` then keeps its old
    // value.
    if (userId == nullptr || *userId == L'\0') return false;
    return m_referenceStore.isSupervisedLogin(userId, out);
}

// The result points into m_messageText. The member is replaced only when the agreement text has
// changed, so a pointer from an earlier call stays good across calls that find the same text. The
// lock covers the replacement, not the host's reading afterwards.
OptionalText AgentImpl::getMessageText() {
    std::wstring text = m_referenceStore.agreementText();
    std::lock_guard lock(m_textLock);
    if (m_messageText != text) m_messageText = std::move(text);
    return PresentValue(m_messageText.c_str());
}

// Unlike getMessageText, this replaces its buffer on each call, so the host must copy the text
// before it asks again. The lines are gathered before the lock is taken, which keeps the store's
// work outside it.
OptionalText AgentImpl::getTextList(bool newestFirst) {
    std::wstring text;
    m_referenceStore.appendMessageLines(newestFirst, text);
    std::lock_guard lock(m_textLock);
    m_scratchText = std::move(text);
    return PresentValue(m_scratchText.c_str());
}

int AgentImpl::getLocationInfoList(qmx::ZqSharedPtrT<ObjectList<ILocationInfo>>* out) {
    return m_referenceStore.getLocationInfoList(out);
}

int AgentImpl::getDefaultContractInfoList(
    std::int32_t kind, qmx::ZqSharedPtrT<ObjectList<IDefaultContractInfo>>* out) {
    return m_referenceStore.getDefaultContractInfoList(kind, out);
}

int AgentImpl::getOpenInterestList(qmx::ZqSharedPtrT<ObjectList<IOpenInterestInfo>>* out) {
    return m_referenceStore.getOpenInterestList(out);
}

// A rate the store does not have comes back as an empty value, so the host can tell it from a rate
// of zero.
OptionalValue<double> AgentImpl::getReferenceValues() {
    const auto rate = m_referenceStore.getInterestRate();
    return rate ? PresentValue(*rate) : OptionalValue<double>{};
}

int AgentImpl::getContract(const wchar_t* code, qmx::ZqSharedPtrT<IContract>* out) {
    return m_referenceStore.getContract(View(code), out);
}

// All three outputs are required; if one is null the store is not asked and none of them is
// written.
int AgentImpl::getContractFlags(const wchar_t* code, std::uint8_t* first, std::uint8_t* second,
                                std::uint8_t* type) {
    if (first == nullptr || second == nullptr || type == nullptr) return kErrNotReady;
    return m_referenceStore.getContractTypeInfo(View(code), first, second, type);
}

// Local and foreign accounts go into one new list, the local ones first. Having no accounts is no
// error: the host then gets an empty list and 0.
int AgentImpl::getAccounts(bool withForeign, qmx::ZqSharedPtrT<ObjectList<IAccount>>* out) {
    if (out == nullptr) return kErrNotReady;
    *out = CreateObjectList<IAccount>();
    m_referenceStore.getLocalAccounts(out->Get());
    if (withForeign) m_referenceStore.getForeignAccounts(out->Get());
    return 0;
}

int AgentImpl::queryLocalContracts(std::int32_t year, std::int32_t month, wchar_t type,
                                   const wchar_t* commodity, const wchar_t* series,
                                   qmx::ZqSharedPtrT<ObjectList<IContract>>* out) {
    // Type letters are ASCII; anything else selects nothing the store knows.
    const char letter = type >= 0 && type < 0x80 ? static_cast<char>(type) : '\0';
    // The range test above matters because a plain cast would cut a wide character to its low
    // byte: 0x4E43 would become 0x43, the letter C, and select contracts nobody asked for.
    return m_referenceStore.queryLocalContracts(year, month, letter, View(commodity), View(series),
                                                out);
}

int AgentImpl::getExchanges(bool local, bool wantFutures, bool wantOptions,
                            qmx::ZqSharedPtrT<ObjectList<IExchange>>* out) {
    return m_referenceStore.getExchanges(local, wantFutures, wantOptions, out);
}

int AgentImpl::getFuturesOfExchange(const wchar_t* exchange, std::uint32_t mask,
                                    qmx::ZqSharedPtrT<ObjectList<IContract>>* out) {
    return m_referenceStore.getContractsOfExchange(View(exchange), mask, out);
}

int AgentImpl::queryForeignContracts(const wchar_t* exchange, const wchar_t* commodity, bool local,
                                     std::uint32_t mask,
                                     qmx::ZqSharedPtrT<ObjectList<IContract>>* out) {
    return m_referenceStore.queryContracts(View(exchange), View(commodity), local, mask, out);
}

int AgentImpl::getAccount(const wchar_t* code, qmx::ZqSharedPtrT<IAccount>* out) {
    return m_referenceStore.getAccount(View(code), out);
}

int AgentImpl::getTradingDates(const wchar_t* exchange, const wchar_t* commodity,
                               qmx::ZqSharedPtrT<ObjectList<ITradingDate>>* out) {
    return m_referenceStore.getTradingDates(View(exchange), View(commodity), out);
}

int AgentImpl::getAccountProfile(qmx::ZqSharedPtrT<IAccountProfile>* out) {
    return m_referenceStore.getAccountProfile(out);
}

int AgentImpl::getExchangeValue(const wchar_t* exchange, std::int32_t* out) {
    return m_referenceStore.getExchangeSubscription(View(exchange), out);
}

int AgentImpl::queryContractsOfExchange(const wchar_t* exchange, const wchar_t* commodity,
                                        std::int32_t year, std::int32_t month, std::uint32_t mask,
                                        qmx::ZqSharedPtrT<ObjectList<IContract>>* out) {
    return m_referenceStore.queryContractsOfExchange(View(exchange), View(commodity), year, month,
                                                     mask, out);
}

// The answer written to `*out` is the store's black-list answer for the client, so it must be read
// in that sense and not as a permission.
int AgentImpl::checkEstablishClient(const wchar_t* clientId, std::uint8_t* out) {
    return m_referenceStore.isBlackListedClient(View(clientId), out);
}

// Either pointer may be null when only one count is wanted. The counts are read one after the
// other, so a change of the reference data in between can show in just one of them.
int AgentImpl::getAccountCounts(std::int32_t* local, std::int32_t* foreign) {
    if (local != nullptr) *local = m_referenceStore.localAccountCount();
    if (foreign != nullptr) *foreign = m_referenceStore.foreignAccountCount();
    return 0;
}

int AgentImpl::getOptionSeries(const wchar_t* exchange,
                               qmx::ZqSharedPtrT<IUnicodeStringList>* commodities,
                               qmx::ZqSharedPtrT<IUnicodeStringList>* series) {
    return m_referenceStore.getOptionSeries(View(exchange), commodities, series);
}

// The numbers are those of the store's getOptionYears. One of them can then be given as `year` to
// getStrikeValuesOfMonth, which lists the option months of that year.
int AgentImpl::getStrikeValues(const wchar_t* exchange, const wchar_t* commodity,
                               qmx::ZqSharedPtrT<IUnsignedIntList>* out) {
    return m_referenceStore.getOptionYears(View(exchange), View(commodity), out);
}

int AgentImpl::getStrikeValuesOfMonth(const wchar_t* exchange, const wchar_t* commodity,
                                      std::int32_t year, qmx::ZqSharedPtrT<IUnsignedIntList>* out) {
    return m_referenceStore.getOptionMonths(View(exchange), View(commodity), year, out);
}

int AgentImpl::queryOptionContracts(const wchar_t* exchange, const wchar_t* commodity,
                                    std::int32_t year, std::int32_t month,
                                    qmx::ZqSharedPtrT<ObjectList<IContract>>* out) {
    return m_referenceStore.queryOptionContracts(View(exchange), View(commodity), year, month, out);
}

// Trading data, prices and the web.

int AgentImpl::queryOrders(bool local, std::int32_t kind,
                           qmx::ZqSharedPtrT<IOrderDetailView>* out) {
    // Orders are kept by the assets manager, which exists only once initialize has come that far.
    // There is no test of m_closed, so the manager is still asked after a shutdown.
    if (!m_assetsManager) return kErrNotReady;
    return m_assetsManager->queryOrders(local, kind, out);
}

int AgentImpl::getPriceDetail(const wchar_t* code, qmx::ZqSharedPtrT<IMarketDataPriceDetail>* out) {
    if (out == nullptr) return kErrNotReady;
    std::shared_ptr<entity::MarketDataPrice> price;
    // A code other than 0 from the price store is passed on unchanged, and `*out` is then left as
    // it was.
    const int code_ = m_priceStore.get(Text(code), price);
    if (code_ != 0) return code_;
    *out = frontend::MarketDataPriceDetailImpl::Create(std::move(price));
    return 0;
}

// Returns 0 whatever happens, so the host has to judge by the buffer: `*out` is untouched if no
// buffer could be made and holds an empty one if nothing was received.
int AgentImpl::fetchUrl(const wchar_t* url, qmx::ZqSharedPtrT<qmx::IZqBuffer>* out) {
    qmx::ZqSharedPtrT<qmx::IZqBuffer> buffer;
    if (qmx::CreateBufferObject(&buffer) != 0 || buffer.IsNull()) return 0;
    buffer->Allocate(nullptr, 0, true);
    buffer->Reset();
    std::string body;
    // Runs on the calling thread, which waits here until the request has ended. Only a positive
    // result is written to the buffer; zero or an error code leaves it empty.
    const int received = HttpGetUrl(View(url), body);
    if (received > 0) buffer->Write(body.data(), static_cast<std::uint32_t>(body.size()));
    if (out != nullptr) *out = buffer;
    return 0;
}

// Subscriptions.

int AgentImpl::enableSubscription(const wchar_t* userId, bool flag, std::int32_t number) {
    // Opens the messaging side and then subscribes the accounts that the user's type calls for. A
    // failed SubsProcessor::initialize is logged and returned, but the account subscriptions are
    // still handed to the processor; their own results are not reported.
    if (m_closed.load() || !m_subsProcessor) return kErrNotReady;
    log("enableSubscription", "SubsProcessor::initialize");
    const int code =
        m_subsProcessor->initialize(m_bootInfo.messagingServer(), ToUtf8String(View(userId)),
                                    m_bootInfo.realTimeFolder(m_networkIndex.load()), flag, number);
    if (code != 0) {
        log("enableSubscription", Format("failed to call SubsProcessor retcode:%d.", code));
    }

    qmx::ZqSharedPtrT<IAccountProfile> profile;
    m_referenceStore.getAccountProfile(std::addressof(profile));
    // Without a profile the type becomes -1, which matches none of the branches below, so no
    // account is subscribed. The reference data must therefore be loaded before this call.
    const std::int32_t userType = profile ? profile->getUserType() : -1;
    auto accounts = [this](bool local) {
        auto list = CreateObjectList<IAccount>();
        if (local) {
            m_referenceStore.getLocalAccounts(list.Get());
        } else {
            m_referenceStore.getForeignAccounts(list.Get());
        }
        return list;
    };
    // A missing text and a null pointer both become an empty text, which the branches below skip.
    auto text = [](const OptionalText& value) {
        return value.HasValue() && value.value != nullptr ? std::wstring(value.value)
                                                          : std::wstring();
    };
    // Type 0 needs no account list: one subscription to "ALL" for the local side and one for the
    // foreign side.
    if (userType == 0) {
        m_subsProcessor->subscribeAccount(L"ALL", true);
        m_subsProcessor->subscribeAccount(L"ALL", false);
    } else if (userType == 1) {
        // Type 1 subscribes account by account, with the local code on the local side and the
        // foreign code on the other. An entry that cannot be read or has no code is passed over
        // and the loop goes on: two local accounts and one foreign, the latter without a code,
        // make two subscriptions.
        for (bool local : {true, false}) {
            auto list = accounts(local);
            for (std::uint32_t i = 0; i < list->count(); ++i) {
                qmx::ZqSharedPtrT<IAccount> account;
                if (list->item(i, std::addressof(account)) != 0 || !account) continue;
                const std::wstring code_ =
                    text(local ? account->getLocalCode() : account->getForeignCode());
                if (!code_.empty()) m_subsProcessor->subscribeAccount(code_, local);
            }
        }
    } else if (userType == 2) {
        // Type 2 subscribes by AE code, each code once for both sides, although only local
        // accounts are searched for codes. For accounts with the codes A1, A1, none and B2, the
        // set turns the second A1 away and the empty code is skipped, which leaves four
        // subscriptions: A1 and B2, local and foreign.
        std::set<std::wstring> seen;
        auto list = accounts(true);
        for (std::uint32_t i = 0; i < list->count(); ++i) {
            qmx::ZqSharedPtrT<IAccount> account;
            if (list->item(i, std::addressof(account)) != 0 || !account) continue;
            const std::wstring ae = text(account->getAeCode());
            if (ae.empty() || !seen.insert(ae).second) continue;
            m_subsProcessor->subscribeAccount(ae, true);
            m_subsProcessor->subscribeAccount(ae, false);
        }
    }
    return code;
}

// This and the other subscription calls below go to the processor on the calling thread, not
// through the session queue, so the result is the processor's own. They need an initialize that
// got as far as making it.
int AgentImpl::subscribeAccount(const wchar_t* account, bool local) {
    if (!m_subsProcessor) return kErrNotReady;
    return m_subsProcessor->subscribeAccount(Text(account), local);
}

int AgentImpl::unsubscribeAccount(const wchar_t* account, bool local) {
    if (!m_subsProcessor) return kErrNotReady;
    return m_subsProcessor->unsubscribeAccount(Text(account), local);
}

// Any `force` other than 0 counts as true. The last argument is a fixed false in all four contract
// calls, so the host has no say in it.
int AgentImpl::subscribeContract(const wchar_t* code, const wchar_t* kind, std::int32_t force) {
    if (!m_subsProcessor) return kErrNotReady;
    return m_subsProcessor->subscribeContract(Text(code), Text(kind), force != 0, false);
}

int AgentImpl::unsubscribeContract(const wchar_t* code, const wchar_t* kind) {
    if (!m_subsProcessor) return kErrNotReady;
    return m_subsProcessor->unsubscribeContract(Text(code), Text(kind), false);
}

// Takes only a list that Of recognizes, because the texts are read from the implementation and not
// through the interface. A host gets such a list from createUnicodeStringList; any null answer
// from Of is refused before the processor is asked.
int AgentImpl::subscribeContracts(IUnicodeStringList* codes, const wchar_t* kind) {
    const auto* list = frontend::UnicodeStringListImpl::Of(codes);
    if (!m_subsProcessor || list == nullptr) return kErrNotReady;
    return m_subsProcessor->subscribeContracts(list->texts(), Text(kind), false);
}

int AgentImpl::unsubscribeContracts(IUnicodeStringList* codes, const wchar_t* kind) {
    const auto* list = frontend::UnicodeStringListImpl::Of(codes);
    if (!m_subsProcessor || list == nullptr) return kErrNotReady;
    return m_subsProcessor->unsubscribeContracts(list->texts(), Text(kind), false);
}

// Factories.

int AgentImpl::createUnicodeStringList(qmx::ZqSharedPtrT<IUnicodeStringList>* out) {
    // As in the other factories below, a null `out` is no error: nothing is created and the result
    // is still 0.
    if (out != nullptr) *out = frontend::UnicodeStringListImpl::Create();
    return 0;
}

int AgentImpl::createSingleOrder(const qmx::ZqSharedPtrT<IContract>& contract,
                                 qmx::ZqSharedPtrT<ISingleOrder>* out) {
    if (out != nullptr) *out = frontend::SingleOrderImpl::Create(contract);
    return 0;
}

// The accessor is handed m_accessorHost, whose references keep no agent alive because its deleter
// does nothing. The destructor drops that pointer ahead of the other parts.
int AgentImpl::createAccessor(const wchar_t* text, qmx::ZqSharedPtrT<IAccessor>* out) {
    if (out != nullptr) {
        *out = qmx::ZqSharedPtrT<IAccessor>(new AccessorImpl(m_accessorHost, Text(text)));
    }
    return 0;
}

int AgentImpl::createContractList(qmx::ZqSharedPtrT<ObjectList<IContract>>* out) {
    if (out != nullptr) *out = CreateObjectList<IContract>();
    return 0;
}

int AgentImpl::createPositionEvalParamList(qmx::ZqSharedPtrT<IPositionEvalParamList>* out) {
    if (out != nullptr) *out = frontend::PositionEvalParamListImpl::Create();
    return 0;
}

}  // namespace dorvane::vexa::api
