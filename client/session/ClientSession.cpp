#include "client/session/ClientSession.h"

#include <strings.h>

#include <cstdio>

#include "client/foundation/ZqPath.h"
#include "client/session/NetworkEvent.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/ResponseStore.h"
#include "client/session/SessionProtocol.h"
#include "platform/IniFile.h"

namespace vexa::client {

namespace {

using vexa::client::kOpenMarker;
constexpr const char* kSessionAnswer = "InitConnectSession";
constexpr const char* kLoginAnswer = "CheckLogin";

void Wipe(std::string& secret) {
    if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

ClientSession::ClientSession(ResponseStore& store, const std::string& logPath)
    : m_store(store), m_work(store, *this), m_heartbeat(m_work, store) {
    m_log.Open(logPath);
}

ClientSession::ClientSession(ResponseStore& store)
    : ClientSession(store, ZqL::ZqGetProgramDir() + kLogTail) {}

ClientSession::~ClientSession() {
    {
        // The host may be gone already: nothing from the final close reaches it.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_sink = nullptr;
    }
    m_post.store(nullptr);
    m_heartbeat.Stop();
    m_work.Close();
    WipeLogin();
    m_log.Close();
}

bool ClientSession::Init(const char* address, dorvane::vexa::network::NetworkEvent* sink) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_sink = sink;
    }
    if (m_linkOpen.load()) Close();
    ApplySettings();
    if (!m_store.LoadProtocol()) {
        std::fputs("Can not load protocol file.Server start up failed.\n", stdout);
        std::fflush(stdout);
        WriteLog("Can not load protocol file.Server start up failed");
        m_linkOpen.store(false);
        return false;
    }
    m_linkOpen.store(m_work.Open(false, address));
    // Started whatever the open gave; it idles while no link is open, and a thread left from an
    // earlier Init is kept rather than joined by a second.
    m_heartbeat.Start();
    return m_linkOpen.load();
}

void ClientSession::Close() {
    m_heartbeat.Stop();
    if (m_linkOpen.load()) m_work.Close();
    m_linkOpen.store(false);
    WipeLogin();
}

void ClientSession::ApplySettings() {
    const ::vexa::platform::IniFile settings = ::vexa::platform::ReadSettingsFile();
    m_work.SetConnectTimeout(static_cast<std::uint32_t>(
        settings.GetInt(kSettingsSection, kConnectTimeoutSetting,
                        PServerSideWorkThread::kDefaultConnectTimeoutSeconds, 1, 3600)));
    m_heartbeat.SetDeadRounds(static_cast<int>(settings.GetInt(
        kSettingsSection, kDeadLinkSetting, HeartbeatThread::kDefaultDeadRounds, 0, 1000)));
    m_store.SetGraceMs(static_cast<int>(settings.GetInt(kSettingsSection, kGraceSetting,
                                                        ResponseStore::kDefaultGraceMs, 0, 60000)));
    if (settings.Has(kSettingsSection, kAnswerWaitSetting)) {
        m_store.SetWaitRounds(static_cast<int>(settings.GetInt(
            kSettingsSection, kAnswerWaitSetting, ResponseStore::kDefaultWaitRounds, 100, 600000)));
    }
    // Any value but 0 asks for TLS: a mistyped switch never falls back to plain TCP.
    m_work.SetTls(settings.Has(kSettingsSection, kTlsSetting) &&
                      settings.GetInt(kSettingsSection, kTlsSetting, 1, 0, 0) != 0,
                  settings.GetString(kSettingsSection, kCaFileSetting, ""));
}

void ClientSession::SetMainFrmHWND(void* window) {
    m_window.store(window);
}

void ClientSession::SetPostMessage(VEXAPostMessageFn post) {
    m_post.store(post);
}

void ClientSession::SaveLogin(const char* user, const char* password, const char* third) {
    std::lock_guard<std::mutex> guard(m_loginLock);
    Wipe(m_savedUser);
    Wipe(m_savedPassword);
    Wipe(m_savedThird);
    m_savedUser = user != nullptr ? user : "";
    m_savedPassword = password != nullptr ? password : "";
    m_savedThird = third != nullptr ? third : "";
}

void ClientSession::WipeLogin() {
    std::lock_guard<std::mutex> guard(m_loginLock);
    Wipe(m_savedUser);
    Wipe(m_savedPassword);
    Wipe(m_savedThird);
}

bool ClientSession::ReopenLink(bool keepAddress, const char* address) {
    ApplySettings();
    m_store.Erase(kOpenMarker);
    m_work.Close();
    m_store.Erase(kOpenMarker);  // the close stores "0" under it, also for a link still connecting
    m_linkOpen.store(m_work.Open(keepAddress, address));
    // The close has disabled the store, so this waits for the attempt's outcome itself rather
    // than returning at once; a start that failed brings no outcome to wait for. The connection
    // attempt's own limit ends the wait for a gateway that never answers the connect.
    return m_linkOpen.load() && m_store.WaitForMarker(kOpenMarker, true) == "1";
}

template <typename Send>
std::string ClientSession::CallAndWait(const char* answerName, Send&& send) {
    ResponseStore::Call call(m_store, answerName);
    if (!call.HasTurn()) return {};
    send();
    return call.Wait();
}

std::string ClientSession::InitialiseSession() {
    return CallAndWait(kSessionAnswer, [this] { m_work.InitConnectSession(); });
}

std::string ClientSession::Connect(const char* address) {
    m_connected.store(false);
    std::string result;
    if (ReopenLink(false, address)) {
        try {
            result = InitialiseSession();
            m_connected.store(true);
        } catch (...) {
            vexa::client::ReportCaught("ConnectToServer");
            result.clear();
        }
    }
    std::puts("m_bhThread.Start");
    std::fflush(stdout);
    return result;
}

bool ClientSession::ReConnect() {
    if (m_forcedLogout.load()) return false;
    {
        // Without a saved login there is nothing to log in with: nothing is reopened or sent.
        std::lock_guard<std::mutex> guard(m_loginLock);
        if (m_savedUser.empty() && m_savedPassword.empty()) return false;
    }
    m_connected.store(false);
    WriteLog("ReConnect");
    m_heartbeat.Stop();
    if (ReopenLink(true, nullptr)) {
        try {
            InitialiseSession();

            const std::string answer = CallAndWait(kLoginAnswer, [this] {
                std::string user, password, third;
                {
                    std::lock_guard<std::mutex> guard(m_loginLock);
                    user = m_savedUser;
                    password = m_savedPassword;
                    third = m_savedThird;
                }
                m_work.CheckLogin(user.c_str(), password.c_str(), third.c_str(), true);
                Wipe(password);
            });
            WriteLog("CheckLogin: " + answer);
            m_connected.store(true);
            NotifyLinkState(1);
        } catch (...) {
            // A model that cannot build the requests: the link stays as it is.
            vexa::client::ReportCaught("ReConnectToServer");
        }
    }
    m_heartbeat.Start();
    return m_connected.load();
}

bool ClientSession::IsConnected() {
    std::shared_ptr<PServerSideEndpoint> endpoint = m_work.GetEndpoint();
    const bool up = endpoint && endpoint->IsOpen();
    m_connected.store(up);
    return up;
}

std::string ClientSession::GetConnectAddress() const {
    return m_work.GetAddress();
}

void ClientSession::NotifyLinkState(int state) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (state != 0 && state != 1) return;
    m_connected.store(state == 1);
    if (m_sink == nullptr) {
        Post(state == 1 ? kServerConnected : kServerDisconnected);
        return;
    }
    try {
        if (state == 1) {
            m_sink->OnConnected();
        } else {
            m_sink->OnDisconnected();
        }
    } catch (...) {
        // The host's exceptions stay out of the library's threads.
        vexa::client::ReportCaught("host's link notice");
    }
}

void ClientSession::OnForcedLogout() {
    m_forcedLogout.store(true);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_sink == nullptr) {
        Post(kForcedLogout);
    } else {
        try {
            m_sink->OnForcedLogout();
        } catch (...) {
            vexa::client::ReportCaught("host's forced-logout notice");
        }
    }
    std::printf("%p\n", m_window.load());
    std::fflush(stdout);
}

void ClientSession::OnLoginAnswer() {
    // The gateway took a login again: a forced logout before it no longer bars a reconnection.
    m_forcedLogout.store(false);
}

void ClientSession::Post(std::uint32_t message) {
    void* window = m_window.load();
    VEXAPostMessageFn post = m_post.load();
    // Without a window the notice is posted nowhere and lost.
    if (window == nullptr || post == nullptr) return;
    post(window, message, 0, 0);
}

void ClientSession::WriteLog(std::string_view text) {
    m_log.Write(text);
}

}  // namespace vexa::client
