#pragma once
// The one session of the client library with the trading gateway: it owns the work thread (and
// through it the IO manager, the socket and the endpoint), the heartbeat thread and the client
// log, remembers the gateway address and the last login, and tells the host when the link opens,
// closes or when the gateway forces the user out: through the host's NetworkEvent when it gave
// one, otherwise by posting a window message through the host's post function.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "client/session/ClientLog.h"
#include "client/session/HeartbeatThread.h"
#include "client/session/NetworkEvent.h"
#include "client/session/PServerSideWorkThread.h"
#include "client/session/SessionCallbacks.h"

namespace vexa::client {

class ResponseStore;

class ClientSession final : public SessionCallbacks {
public:
    static constexpr std::uint32_t kServerConnected = 0x48A5;
    static constexpr std::uint32_t kServerDisconnected = 0x48A4;
    static constexpr std::uint32_t kForcedLogout = 100000;
    static constexpr const char* kLogTail = "log/VEXAClient.log";
    // The settings of the user's settings file that the session reads at every Init, in its
    // section "Client": the connection attempt's limit in seconds, the silent heartbeat rounds
    // after which a link counts as dead (0: never), the grace period in milliseconds for a
    // late answer after a call gave up (0: none), the wait for one answer in milliseconds (when
    // absent, the library's own limit stands), whether the link runs over TLS (0: plain TCP,
    // as the gateway has it by default) and the CA file that verifies the gateway's certificate
    // then (empty: the system's trust store); the certificate must name the address's host.
    static constexpr const char* kSettingsSection = "Client";
    static constexpr const char* kConnectTimeoutSetting = "ConnectTimeout";
    static constexpr const char* kDeadLinkSetting = "DeadLinkHeartbeats";
    static constexpr const char* kGraceSetting = "LateAnswerGraceMs";
    static constexpr const char* kAnswerWaitSetting = "AnswerWaitMs";
    static constexpr const char* kTlsSetting = "TLS";
    static constexpr const char* kCaFileSetting = "CAFile";

    // Opens the client log at `logPath` when the "log" folder is there.
    ClientSession(ResponseStore& store, const std::string& logPath);
    // The client log beside the host program.
    explicit ClientSession(ResponseStore& store);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Loads the protocol description and opens the link on `address`; the outcome of the
    // connection comes later as a notice. `sink` replaces the event sink (null: window messages).
    bool Init(const char* address, dorvane::vexa::network::NetworkEvent* sink);
    // Stops the heartbeat, closes the link and wipes the saved login.
    void Close();
    void SetMainFrmHWND(void* window);
    void SetPostMessage(VEXAPostMessageFn post);
    // Keeps copies of the login strings for a reconnection; null counts as empty.
    void SaveLogin(const char* user, const char* password, const char* third);
    // Reopens the link on `address`, waits for it and initialises the gateway session; the
    // initialisation's answer, or empty when the link did not open.
    std::string Connect(const char* address);
    // Reopens the link on the last address, initialises the session and logs in again with the
    // saved login. Refused after a forced logout that no login answer has followed, and when
    // there is no saved login (nothing is sent then).
    bool ReConnect();
    // The link check: true while the current endpoint's link is open.
    bool IsConnected();
    std::string GetConnectAddress() const;

    // SessionCallbacks.
    void NotifyLinkState(int state) override;
    void OnForcedLogout() override;
    void OnLoginAnswer() override;
    void WriteLog(std::string_view text) override;

    // Reads the user's settings file and applies its settings.
    void ApplySettings();

    PServerSideWorkThread& WorkThread() { return m_work; }
    HeartbeatThread& Heartbeat() { return m_heartbeat; }
    ResponseStore& Store() { return m_store; }
    bool IsLinkOpen() const { return m_linkOpen.load(); }
    bool IsForcedOut() const { return m_forcedLogout.load(); }

private:
    // Closes the link and opens it again, on `address` unless keepAddress; true once the new
    // link is open.
    bool ReopenLink(bool keepAddress, const char* address);
    // Sends the session initialisation and waits for its answer.
    std::string InitialiseSession();
    void Post(std::uint32_t message);
    // Sends a request through `send` as a call of `answerName` and waits for its answer.
    template <typename Send>
    std::string CallAndWait(const char* answerName, Send&& send);
    void WipeLogin();

    ResponseStore& m_store;
    ClientLog m_log;
    std::atomic<bool> m_linkOpen{false};
    std::mutex m_loginLock;
    std::string m_savedUser;
    std::string m_savedPassword;
    std::string m_savedThird;
    std::atomic<bool> m_connected{true};
    std::atomic<bool> m_forcedLogout{false};
    std::atomic<void*> m_window{nullptr};
    std::atomic<VEXAPostMessageFn> m_post{nullptr};
    std::recursive_mutex m_lock;  // the sink, and every notice as a whole
    dorvane::vexa::network::NetworkEvent* m_sink = nullptr;
    PServerSideWorkThread m_work;
    HeartbeatThread m_heartbeat;
};

}  // namespace vexa::client
