#include "api/session/SessionManager.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "api/boot/BootInfo.h"
#include "api/diagnostics/PLoggerHelper.h"
#include "api/entities/ResultImpl.h"
#include "api/reference/ReferenceStore.h"
#include "api/trading/AssetsManager.h"
#include "api/util/Folders.h"
#include "api/util/LogText.h"
#include "api/util/RecordLock.h"
#include "api/util/TextConvert.h"
#include "api/util/TextParse.h"
#include "platform/IniFile.h"

namespace dorvane::vexa::api {

SessionSettings SessionSettings::FromSettingsFile() {
    SessionSettings settings;
    const std::string host = ::vexa::platform::ReadSetting("Login", "SMSPageHost");
    if (!host.empty()) settings.smsPageHost = host;
    return settings;
}

void SessionStateReceiver::Handle(std::shared_ptr<entity::GatewayStateMessage>* message) {
    if (message != nullptr && *message) m_owner->onGatewayState(*message);
}

void StateWindowHandler::OnDisconnected() {
    // The reopen waits for the old link's close and its notice. Heard later, that notice would
    // count as a loss of the link the attempt brings back, which then is closed for another
    // attempt. A new link that closes before the reopen returns is seen by the attempt itself.
    if (m_reopening.load()) return;
    Post(false, false);
}

void StateWindowHandler::Post(bool online, bool forcedLogout) {
    if (m_queue) m_queue->Push(std::make_shared<entity::GatewayStateMessage>(online, forcedLogout));
}

SessionManager::SessionManager(BootInfo* bootInfo, PLoggerHelper* logger,
                               ReferenceStore* referenceStore,
                               std::shared_ptr<NotifyQueue> notifyQueue,
                               std::shared_ptr<AssetsManager> assetsManager,
                               TopicFolderSink topicFolder, bool skipForeignOptionDownload,
                               SessionSettings settings)
    : m_bootInfo(bootInfo),
      m_logger(logger),
      m_referenceStore(referenceStore),
      m_binding(logger),
      m_notifyQueue(std::move(notifyQueue)),
      m_assetsManager(std::move(assetsManager)),
      m_topicFolder(std::move(topicFolder)),
      m_stateReceiver(this),
      m_settings(std::move(settings)),
      m_skipForeignOptionDownload(skipForeignOptionDownload) {}

SessionManager::~SessionManager() {
    m_reconnector.Stop();
    stopStateQueue();
    m_binding.Unload();
    m_stateHandler.reset();
    std::fill(m_password.begin(), m_password.end(), '\0');
}

int SessionManager::initialize() {
    return initialize(GetModuleFolder() + L"libVEXAClient.so");
}

int SessionManager::initialize(const std::wstring& libraryPath) {
    const std::int32_t result = m_binding.Load(libraryPath);
    if (result != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%d", result);
        log("initialize", std::string("VEXAClient cannot load retcode:") + text +
                              ". path: " + ToUtf8String(libraryPath));
        return result;
    }
    m_stateQueue = std::make_shared<SessionStateQueue>(&m_stateReceiver);
    m_stateHandler = std::make_shared<StateWindowHandler>(m_stateQueue);
    m_stateQueue->Start(0, false);
    return 0;
}

void SessionManager::logout() {
    m_loggedIn.store(false);
    m_loginComplete.store(false);
    m_reconnector.Cancel();
}

void SessionManager::abortConnection() {
    m_ending.store(true);
    m_loginComplete.store(false);
    m_reconnector.Cancel();
    // An attempt under way waits for the gateway: a close ends its wait, and it sends nothing
    // once it has seen the end. The close is made again for a link it opened meanwhile.
    constexpr int kCloseRounds = 60;
    constexpr std::uint64_t kCloseRoundMs = 50;
    const bool attempting = m_reconnector.Active();
    for (int round = 0; round < kCloseRounds && m_reconnector.Active(); ++round) {
        if (m_binding.Loaded()) m_binding.CClose();
        m_reconnector.WaitIdle(kCloseRoundMs);
    }
    m_reconnector.Stop();
    std::lock_guard lock(m_linkLock);
    if (attempting && m_binding.Loaded()) m_binding.CClose();
    m_binding.Unload();
}

GatewayReconnector::TryNowAnswer SessionManager::tryReconnectNow() {
    if (m_connected.load() || !m_loginComplete.load()) return {};
    return m_reconnector.TryNow();
}

bool SessionManager::joinAssetsQuery(const SessionMessage::AssetsQueryRequest& request) {
    std::lock_guard lock(m_assetsLock);
    auto& waiting = m_assetsWaiting[{request.account, request.local != 0}];
    waiting.push_back(request);
    return waiting.size() > 1;
}

void SessionManager::dropAssetsQuery(const SessionMessage::AssetsQueryRequest& request) {
    std::lock_guard lock(m_assetsLock);
    m_assetsWaiting.erase({request.account, request.local != 0});
}

void SessionManager::completeLogin() {
    m_loginComplete.store(true);
    // A loss heard of before this took no notice of the login.
    if (!m_connected.load()) m_reconnector.OnLinkLost();
}

GatewayReconnector::Outcome SessionManager::reconnect() {
    if (m_ending.load() || !m_loginComplete.load() || !m_binding.Loaded())
        return GatewayReconnector::Outcome::kEnd;
    std::string user;
    std::string password;
    {
        std::lock_guard lock(m_stateLock);
        user = m_userName;
        password = m_password;
    }
    log("reconnect", "the gateway link is being brought back");
    m_reconnecting.store(true);
    const GatewayReconnector::Outcome outcome = relogin(user, password);
    std::fill(password.begin(), password.end(), '\0');
    if (outcome == GatewayReconnector::Outcome::kBack) m_relinks.fetch_add(1);
    m_reconnecting.store(false);
    if (outcome != GatewayReconnector::Outcome::kBack) return outcome;
    // Told on the state thread after every change queued before it, so that the link counts as
    // up there before anything is asked of it.
    if (m_stateHandler) m_stateHandler->OnConnected();
    return outcome;
}

void SessionManager::refuseRelogin(const std::string& answer) {
    log("reconnect", "the gateway refused the login: " + LogValue(answer));
    m_reloginRefused.store(true);
    m_loginComplete.store(false);
    m_loggedIn.store(false);
    {
        std::lock_guard lock(m_stateLock);
        std::fill(m_password.begin(), m_password.end(), '\0');
        m_password.clear();
    }
    // Before the close's own notice, which then tells nothing new.
    std::wstring reason;
    ConvertUtf8ToWide(answer, reason);
    if (m_stateQueue)
        m_stateQueue->Push(std::make_shared<entity::GatewayStateMessage>(false, true, reason));
    std::lock_guard lock(m_linkLock);
    if (!m_ending.load()) m_binding.CClose();
}

int SessionManager::stopStateQueue() {
    if (m_stateQueue) {
        m_stateQueue->Stop(true);
        m_stateQueue.reset();
    }
    return 0;
}

std::string SessionManager::sessionId() const {
    std::lock_guard lock(m_stateLock);
    return m_sessionId;
}

std::string SessionManager::userName() const {
    std::lock_guard lock(m_stateLock);
    return m_userName;
}

void SessionManager::Handle(std::shared_ptr<SessionMessage>* message) {
    if (message != nullptr && *message) dispatch(*message);
}

void SessionManager::dispatch(const std::shared_ptr<SessionMessage>& message) {
    const SessionMessage& m = *message;
    const bool up = m_connected.load();
    switch (m.type) {
        case SessionMessage::kConnect:
            if (m.connectionRequest) InitServerAddress(m.connectionRequest->networkIndex);
            return;
        case SessionMessage::kLogin:
            // A login of its own: the link it runs on is no logged-in one to bring back.
            m_loginComplete.store(false);
            m_reconnector.Cancel();
            if (m.loginRequest && doUserLogin(*m.loginRequest)) {
                m_loggedIn.store(true);
                doUserDataLoad();
            }
            return;
        case SessionMessage::kLogout:
            logout();
            return;
        case SessionMessage::kChangePassword:
            if (up && m.changePasswordRequest) doPasswordChange(*m.changePasswordRequest);
            return;
        case SessionMessage::kRecoverOrders:
            // Flag 0 announces the books and fetches them, 1 fetches them, 2 only announces them
            // (a fetch already waits).
            if (m.flag != 1) doOrderRecovery(false);
            if (m.flag != 2) doOrderRecovery(true);
            return;
        case SessionMessage::kPlaceOrder:
            if (!m.placeOrderRequest) return;
            if (up) {
                SubmitOrder(*m.placeOrderRequest);
            } else {
                RefuseOrder(*m.placeOrderRequest);
            }
            return;
        case SessionMessage::kQueryAssets:
            // Without the link the query fails at once: a window keeps what it shows and says so.
            if (m.assetsQueryRequest) {
                // Those that joined it while it waited are answered with it.
                std::vector<SessionMessage::AssetsQueryRequest> requests;
                {
                    std::lock_guard lock(m_assetsLock);
                    const auto it = m_assetsWaiting.find(
                        {m.assetsQueryRequest->account, m.assetsQueryRequest->local != 0});
                    if (it != m_assetsWaiting.end()) {
                        requests = std::move(it->second);
                        m_assetsWaiting.erase(it);
                    }
                }
                // One queued without joining (none other does) is answered all the same.
                const auto& own = *m.assetsQueryRequest;
                const bool listed =
                    std::any_of(requests.begin(), requests.end(), [&own](const auto& r) {
                        return r.cookie == own.cookie && r.balances == own.balances &&
                               r.positions == own.positions && r.positionsT == own.positionsT;
                    });
                if (!listed) requests.insert(requests.begin(), own);
                doAssetsQuery(requests, up);
            }
            return;
        case SessionMessage::kPriceQuote:
            if (up && m.priceQuoteRequest) doQuoteRequest(*m.priceQuoteRequest);
            return;
        case SessionMessage::kSendSMS:
            if (!m.smsRequest) return;
            if (up) {
                doSMSSend(*m.smsRequest);
            } else {
                post(std::make_shared<entity::NotifyMessage>(
                    std::make_shared<entity::SMSSendResultMessage>(m.smsRequest->text,
                                                                   m.smsRequest->order, false)));
            }
            return;
        case SessionMessage::kRollTradeInfo:
            if (up) doRollTradeQuery(m.text);
            return;
        case SessionMessage::kPositionEval:
            if (!m.positionEvalRequest) return;
            if (up) {
                doPositionEval(*m.positionEvalRequest);
            } else {
                post(std::make_shared<entity::NotifyMessage>(
                    frontend::PositionEvalResultImpl::Create(m.positionEvalRequest->cookie, 0.0)));
            }
            return;
        case SessionMessage::kSupervisorLimit:
            if (up && m.supervisorLimitRequest) doSupervisorLimitQuery(*m.supervisorLimitRequest);
            return;
        case SessionMessage::kApproveOrder:
        case SessionMessage::kRejectOrder:
            if (up && m.approveOrderRequest) {
                doApproveOrder(*m.approveOrderRequest, m.type == SessionMessage::kApproveOrder);
            }
            return;
        case SessionMessage::kServerTime:
            if (up) {
                doServerTimeQuery(m.value);
            } else {
                post(std::make_shared<entity::NotifyMessage>(
                    frontend::QueryServerTimeResultImpl::Create(m.value, SYSTEMTIME{})));
            }
            return;
        case SessionMessage::kMarginCallList:
            if (!m.marginCallListRequest) return;
            if (up) {
                doMarginCallListQuery(*m.marginCallListRequest);
            } else if (m_assetsManager) {
                m_assetsManager->onMarginCallList(m.marginCallListRequest->cookie, false, {});
            }
            return;
        case SessionMessage::kMarginCallSMS:
            if (up && m.marginCallSmsRequest) doMarginCallSMS(*m.marginCallSmsRequest);
            return;
        case SessionMessage::kMarginCallRemark:
            if (up && m.marginCallRemarkRequest) doMarginCallRemark(*m.marginCallRemarkRequest);
            return;
        case SessionMessage::kStopOrderQuery:
            if (!m.stopOrderQueryRequest) return;
            if (up) {
                doStopOrderQuery(*m.stopOrderQueryRequest);
            } else if (m_assetsManager) {
                m_assetsManager->onStopOrders(false, m.stopOrderQueryRequest->text,
                                              m.stopOrderQueryRequest->cookie, {});
            }
            return;
        default:
            return;
    }
}

void SessionManager::InitServerAddress(std::int32_t networkIndex) {
    // A new link is not logged in: the link of a session before is not brought back.
    m_loginComplete.store(false);
    m_reloginRefused.store(false);
    m_reconnector.Cancel();
    m_networkIndex.store(networkIndex);
    const std::string address =
        m_bootInfo != nullptr ? m_bootInfo->gatewayAddress(networkIndex) : std::string();
    std::lock_guard lock(m_linkLock);
    m_binding.CClose();
    if (!m_binding.InitWithEvent(address.c_str(), m_stateHandler.get())) {
        log("InitServerAddress failed", LogValue(address));
        return;
    }
    if (m_topicFolder && m_bootInfo != nullptr)
        m_topicFolder(m_bootInfo->realTimeFolder(networkIndex));
}

void SessionManager::onGatewayState(const std::shared_ptr<entity::GatewayStateMessage>& state) {
    if (state->online && m_loginComplete.load()) {
        onLinkBack(state);
        return;
    }
    // The open notice of a refused relogin's link, heard late: that link is no new connection.
    if (state->online && m_reloginRefused.load()) {
        log("Gateway State changed", "Online, the relogin was refused");
        return;
    }
    // The open notice of an attempt's link, heard once the exit has begun (it clears the login
    // after it sets the end): that link is being closed, and nothing more is sent on it.
    if (state->online && m_ending.load()) {
        log("Gateway State changed", "Online, the session is ending");
        return;
    }
    // The state changes before the host hears of it, so a host that asks on the event sees it.
    if (!state->online) m_linkLosses.fetch_add(1);
    m_connected.store(state->online);
    if (!state->online) {
        std::lock_guard lock(m_stateLock);
        m_sessionId.clear();
    }
    if (state->forcedLogout) {
        // The gateway ended the session: nothing is brought back.
        m_loginComplete.store(false);
        m_reconnector.Cancel();
    } else if (!state->online && m_loginComplete.load()) {
        m_reconnector.OnLinkLost();
    }
    post(std::make_shared<entity::NotifyMessage>(state));
    log("Gateway State changed", state->online ? "Online" : "Offline");
    if (!state->online) return;
    const std::string id = m_binding.CInitConnectSession2();
    {
        std::lock_guard lock(m_stateLock);
        m_sessionId = id;
    }
    // The session id is a session key: the log only says whether one came.
    log("connect session ID", id.empty() ? "" : "***");
    if (id.empty()) {
        // The dialog would wait for the locations forever.
        if (!m_binding.LastCallAnswered() && m_connected.load())
            postLoginResult(kLoginNoAnswer, L"The server did not answer");
        return;
    }
    const std::string locations = m_binding.GetVEXALocationInfo_QMX();
    if (!m_binding.LastCallAnswered()) {
        if (m_connected.load()) postLoginResult(kLoginNoAnswer, L"The server did not answer");
        return;
    }
    if (m_referenceStore != nullptr) {
        decodeEach<entity::VEXALocationResponse>(
            14, locations,
            [this](const entity::VEXALocationResponse& r) { m_referenceStore->onLocation(r); });
    }
    postProgress(0);
}

void SessionManager::onLinkBack(const std::shared_ptr<entity::GatewayStateMessage>& state) {
    // A link a reconnection opens is logged in only once the attempt has ended, and only a
    // relogin the gateway accepted brings it back, whatever the link's own notices say.
    const std::uint32_t relinks = m_relinks.load();
    if (m_reconnecting.load() || relinks == m_relinksHandled || !m_binding.CheckNetwork()) {
        log("Gateway State changed", "Online, not logged in yet");
        return;
    }
    m_connected.store(true);
    post(std::make_shared<entity::NotifyMessage>(state));
    log("Gateway State changed", "Online");
    // The reconnection initialised the session and logged in again: a session made now would
    // not be logged in.
    m_relinksHandled = relinks;
    log("reconnect", "the gateway link is back");
    if (m_linkBack) m_linkBack();
}

// ---- posting and logging ----

void SessionManager::post(std::shared_ptr<entity::NotifyMessage> message) {
    if (m_notifyQueue) m_notifyQueue->Push(message);
}

void SessionManager::postProgress(std::int32_t step) {
    post(std::make_shared<entity::NotifyMessage>(entity::LoadProgressTag{}, step));
}

void SessionManager::postLoginResult(const std::wstring& code, const std::wstring& message,
                                     const std::wstring& extra) {
    post(std::make_shared<entity::NotifyMessage>(
        std::make_shared<entity::UserLoginResultMessage>(code, message, extra)));
}

void SessionManager::postPasswordResult(const std::wstring& code, const std::wstring& message) {
    post(std::make_shared<entity::NotifyMessage>(
        std::make_shared<entity::PasswordChangeResultMessage>(code, message)));
}

void SessionManager::postOrderPlaced(const SessionMessage::UserPlaceOrderRequest& request,
                                     bool success, bool stopOrder, std::int32_t code) {
    post(std::make_shared<entity::NotifyMessage>(std::make_shared<entity::OrderPlacedMessage>(
        request.order, success, request.requestKind, stopOrder, code)));
}

void SessionManager::log(const char* action, const std::string& description) {
    if (m_logger != nullptr) m_logger->info("SessionManager", action, description.c_str());
}

std::int32_t SessionManager::storedUserType() const {
    if (m_referenceStore == nullptr) return 0;
    const entity::AccountProfile* profile = m_referenceStore->getProfileBlock();
    RecordReadLock lock(profile->lock);
    return profile->userType;
}

}  // namespace dorvane::vexa::api
