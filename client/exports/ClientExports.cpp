// The exports of libVEXAClient.so and the library's one store and session. The library's load
// does nothing but make these two objects: the store first, the session after it, so that the
// session goes first at unload.

#include "client/exports/ClientExports.h"

#include "client/exports/ExportRunner.h"
#include "client/session/ClientLog.h"
#include "client/session/ClientSession.h"
#include "client/session/ResponseStore.h"

namespace {

using vexa::client::ClientSession;
using vexa::client::ResponseStore;
using vexa::client::StringToBSTR;

ResponseStore g_store;
ClientSession g_session(g_store);

using vexa::platform::BSTR;
using ZqL::KVX::KVXExportId;

// What an export does between its erase and its build; nothing for all but the login, which
// keeps its strings for a reconnection.
template <KVXExportId Id>
struct BeforeBuild {
    template <typename... Args>
    static void Run(const Args&...) {}
};

template <>
struct BeforeBuild<KVXExportId::CheckLogin> {
    static void Run(const char* user, const char* password, const char* computerName, bool) {
        g_session.SaveLogin(user, password, computerName);
    }
};

// Runs a connection export; an exception gives `failure`.
template <typename R, typename Body>
R Guarded(R failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        vexa::client::ReportCaught("connection export");
        return failure;
    }
}

// A text result; an exception gives the empty text.
template <typename Body>
BSTR GuardedText(Body&& body) noexcept {
    try {
        return StringToBSTR(body());
    } catch (...) {
        vexa::client::ReportCaught("connection export");
        return StringToBSTR({});
    }
}

}  // namespace

namespace vexa::client {

ResponseStore& TheStore() {
    return g_store;
}

ClientSession& TheSession() {
    return g_session;
}

}  // namespace vexa::client

extern "C" {

bool Init(const char* address) {
    return Guarded(false, [&] { return g_session.Init(address, nullptr); });
}

bool InitWithEvent(const char* address, dorvane::vexa::network::NetworkEvent* events) {
    return Guarded(false, [&] { return g_session.Init(address, events); });
}

void CClose() {
    try {
        g_session.Close();
    } catch (...) {
        vexa::client::ReportCaught("CClose");
    }
}

void SetMainFrmHWND(void* window) {
    g_session.SetMainFrmHWND(window);
}

BSTR ConnectToServer(const char* address) {
    return GuardedText([&] { return g_session.Connect(address); });
}

bool ReConnectToServer() {
    return Guarded(false, [] { return g_session.IsConnected() || g_session.ReConnect(); });
}

bool CheckNetwork() {
    return Guarded(false, [] { return g_session.IsConnected(); });
}

BSTR GetConnectAddress() {
    return GuardedText([] { return g_session.GetConnectAddress(); });
}

BSTR GetWDSIP(int, int) {
    return StringToBSTR("GetWDSIP");
}

#define VEXA_EXPORT(name, builder, args, answer, result, link, bound)                      \
    VEXA_RESULT_TYPE_##result name(VEXA_EXPORT_PARAMS(args)) {                             \
        return vexa::client::RunExport<VEXA_RESULT_TYPE_##result>(KVXExportId::name, [&] { \
            BeforeBuild<KVXExportId::name>::Run(VEXA_EXPORT_CALL_ARGS(args));              \
            g_session.WorkThread().builder(VEXA_EXPORT_CALL_ARGS(args));                   \
        });                                                                                \
    }
#include "client/protocol/RequestCatalogue.def"

void VEXAClientSetPostMessage(VEXAPostMessageFn post) {
    g_session.SetPostMessage(post);
}

bool VEXAClientLastCallAnswered() {
    return vexa::client::LastCallAnswered();
}

#ifdef VEXA_CLIENT_TEST_BUILD
void VEXAClientSetTestLimits(int waitRounds, int heartbeatPeriodMs) {
    g_store.SetWaitRounds(waitRounds);
    g_session.Heartbeat().SetPeriod(heartbeatPeriodMs);
}
#endif

}  // extern "C"
