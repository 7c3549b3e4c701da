// vexa-client-demo: a short scripted session of the client library against a gateway (the
// simulator in the demo). It loads libVEXAClient.so from its own folder, connects, initialises
// the gateway session, logs in, sends a heartbeat, asks for the server time and closes,
// printing each step's result.
//
//   vexa-client-demo <host:port> <user> [<computer name>]
//
// The password comes from the environment variable VEXA_DEMO_PASSWORD (empty when unset), so it
// never shows on a command line.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "client/exports/ClientExports.h"
#include "client/foundation/ZqDynamicLib.h"
#include "client/foundation/ZqPath.h"
#include "platform/TextCodec.h"

namespace {

using vexa::platform::BSTR;

class Notices final : public dorvane::vexa::network::NetworkEvent {
public:
    void OnConnected() override { Note("connected"); }
    void OnDisconnected() override { Note("disconnected"); }
    void OnForcedLogout() override { Note("forced logout"); }

    bool WaitConnected(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, limit, [this] { return m_connected; });
    }

private:
    void Note(const char* what) {
        std::printf("notice: %s\n", what);
        std::fflush(stdout);
        std::lock_guard<std::mutex> lock(m_lock);
        if (std::string(what) == "connected") m_connected = true;
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_connected = false;
};

template <typename F>
F* Bind(const ZqL::ZqDynamicLib& library, const char* name) {
    return reinterpret_cast<F*>(library.GetSymbol(name));
}

// The text of a BSTR result, freed.
std::string Take(BSTR text) {
    if (text == nullptr) return "(null)";
    std::string out = vexa::platform::WideToUtf8(text);
    vexa::platform::SysFreeString(text);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vexa-client-demo <host:port> <user> [<computer name>]\n");
        return 2;
    }
    const char* address = argv[1];
    const char* user = argv[2];
    const char* computer = argc > 3 ? argv[3] : "demo-pc";
    const char* password = std::getenv("VEXA_DEMO_PASSWORD");

    ZqL::ZqDynamicLib library;
    const std::string path = ZqL::ZqGetProgramDir() + "libVEXAClient.so";
    if (!library.Load(path.c_str())) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        return 1;
    }
    auto* initWithEvent = Bind<decltype(InitWithEvent)>(library, "InitWithEvent");
    auto* initSession = Bind<decltype(CInitConnectSession2)>(library, "CInitConnectSession2");
    auto* checkLogin = Bind<decltype(CheckLogin)>(library, "CheckLogin");
    auto* heartbeat = Bind<decltype(SendHeartbeatMsg)>(library, "SendHeartbeatMsg");
    auto* serverTime = Bind<decltype(GetServerTime)>(library, "GetServerTime");
    auto* checkNetwork = Bind<decltype(CheckNetwork)>(library, "CheckNetwork");
    auto* close = Bind<decltype(CClose)>(library, "CClose");
    if (!initWithEvent || !initSession || !checkLogin || !heartbeat || !serverTime ||
        !checkNetwork || !close) {
        std::fprintf(stderr, "libVEXAClient.so lacks an export\n");
        return 1;
    }

    Notices notices;
    std::printf("InitWithEvent(%s) -> %d\n", address, initWithEvent(address, &notices));
    if (!notices.WaitConnected(std::chrono::seconds(10))) {
        std::fprintf(stderr, "no connection to %s\n", address);
        close();
        return 1;
    }
    std::printf("CheckNetwork() -> %d\n", checkNetwork());
    std::printf("CInitConnectSession2() -> \"%s\"\n", Take(initSession()).c_str());
    std::printf("CheckLogin(%s, ***, %s, 0) -> \"%s\"\n", user, computer,
                Take(checkLogin(user, password != nullptr ? password : "", computer, 0)).c_str());
    std::printf("SendHeartbeatMsg() -> \"%s\"\n", Take(heartbeat()).c_str());
    std::printf("GetServerTime() -> \"%s\"\n", Take(serverTime()).c_str());
    std::fflush(stdout);
    close();
    std::printf("CClose() done; CheckNetwork() -> %d\n", checkNetwork());
    return 0;
}
